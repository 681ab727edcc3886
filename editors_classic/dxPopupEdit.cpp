#include "dxPopupEdit.h"

#include "Application.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace tvk {

TdxInplacePopupEdit::TdxInplacePopupEdit(TComponent* owner) : TdxInplaceDropDownEdit(owner) {
  FSendChildrenStyle = false;  // the form takes the focus
}

TdxInplacePopupEdit::~TdxInplacePopupEdit() {
  if (FFreedFlag) *FFreedFlag = true;
  if (FShownForm && FPopupForm) {
    // Freed from a message that the form's own loop dispatched: the loop ends
    // once it sees its owner gone, and the form is freed after it returns.
    TdxPopupEditForm& form = *FPopupForm;
    form.SetOwnerControl(nullptr);
    form.ClosePopup(false);
    RestorePopupControl();
    *FShownForm = std::move(FPopupForm);
    FActiveList = nullptr;
  }
  FPopupForm.reset();
  RemoveFreeNotifications();
}

void TdxInplacePopupEdit::SetHideEditCursor(bool value) {
  if (FHideEditCursor == value) return;
  FHideEditCursor = value;
  FImmediatePopupStyle = value;  // a click anywhere on the cell opens the form
  if (HandleAllocated()) RecreateWnd();
}

void TdxInplacePopupEdit::SetPopupControl(TControl* value) {
  // The open form's control, given back when it closes, may be the old one.
  ReleaseFreeNotification(std::exchange(FPopupControl, value));
  if (value) value->FreeNotification(this);
}

bool TdxInplacePopupEdit::HoldsReferenceTo(const TComponent* component) const {
  return component == FPopupControl || component == FInitedPopupControl ||
         TdxInplaceDropDownEdit::HoldsReferenceTo(component);
}

void TdxInplacePopupEdit::SetPopupHeight(int value) {
  FPopupHeight = ClampSize(value, FPopupMinHeight);
}

void TdxInplacePopupEdit::SetPopupWidth(int value) {
  FPopupWidth = ClampSize(value, FPopupMinWidth);
}

void TdxInplacePopupEdit::SetPopupMinHeight(int value) {
  FPopupMinHeight = ClampSize(value);
  SetPopupHeight(FPopupHeight);
}

void TdxInplacePopupEdit::SetPopupMinWidth(int value) {
  FPopupMinWidth = ClampSize(value);
  SetPopupWidth(FPopupWidth);
}

void TdxInplacePopupEdit::Notification(TComponent* component, TOperation operation) {
  TdxInplaceDropDownEdit::Notification(component, operation);
  if (operation != TOperation::opRemove) return;
  if (component == FInitedPopupControl) FInitedPopupControl = nullptr;
  if (component == FPopupControl) {
    FPopupControl = nullptr;
    if (FInitedPopupControl == component) FInitedPopupControl = nullptr;
  }
}

bool TdxInplacePopupEdit::SwallowsOwnClick() { return FActiveButton >= 0 || FImmediatePopupStyle; }

void TdxInplacePopupEdit::DropDown() {
  if (HandleAllocated()) PostMessageW(Handle(), WM_SHOWPOPUPFORM, 0, 0);
}

TVK_MESSAGE_MAP(TdxInplacePopupEdit, {WM_SHOWPOPUPFORM, &TdxInplacePopupEdit::WMShowPopupForm})

void TdxInplacePopupEdit::WMShowPopupForm(TMessage& message) {
  message.Result = 0;
  ShowPopupForm();
}

void TdxInplacePopupEdit::DoInitPopup() {
  if (FOnInitPopup) CallHandler(FOnInitPopup, this);
}

void TdxInplacePopupEdit::DoPopup() {
  if (FOnPopup) CallHandler(FOnPopup, this, Text());
}

bool TdxInplacePopupEdit::DoCloseQuery() {
  bool canClose = true;
  if (FOnCloseQuery) CallHandler(FOnCloseQuery, this, canClose);
  return canClose;
}

void TdxInplacePopupEdit::DoCloseUp(TdxPopupEditForm& form, WideString& text, bool& accept) {
  // The user's size is remembered within the minimum sizes.
  SetPopupHeight(form.Height());
  SetPopupWidth(form.Width());
  if (FOnCloseUp) CallHandler(FOnCloseUp, this, text, accept);
}

bool TdxInplacePopupEdit::ShownAndFocused() {
  return HandleAllocated() && IsWindowVisible(Handle()) && GetFocus() == Handle();
}

void TdxInplacePopupEdit::ShowPopupForm() {
  if (FPopupFormVisible) return;
  SetFocus();
  if (!HandleAllocated() || GetFocus() != Handle()) return;
  if (!DropDownGoesOn() || !ShownAndFocused()) return;
  if (!FPopupForm) FPopupForm = std::make_unique<TdxPopupEditForm>(nullptr);
  FPopupForm->SetOwnerControl(this);
  FActiveList = FPopupForm.get();
  // Receives the form when this editor is freed while the form's loop runs;
  // then nothing here may touch the editor any more.
  std::unique_ptr<TdxPopupEditForm> orphan;
  FShownForm = &orphan;
  TFinally end([this, &orphan] {
    if (orphan) return;
    FShownForm = nullptr;
    FPopupFormVisible = false;
    RestorePopupControl();
    FActiveList = nullptr;
  });
  const TControlFreeWatch watch(*this);
  InitPopup(*FPopupForm);
  // A handler freed or hid the editor, or took its focus: no form; the control goes back.
  if (watch.Freed() || !ShownAndFocused()) return;
  FListVisible = false;
  FPopupFormVisible = true;
  FPopupForm->ShowPopup();
}

void TdxInplacePopupEdit::InitPopup(TdxPopupEditForm& form) {
  // The program's control resized, hidden and moved into the form runs its handlers, which may
  // free this editor (the form then goes with ShowPopupForm's end): nothing of it is touched after.
  const TControlFreeWatch watch(*this);
  DoInitPopup();
  // Nothing is moved into a form that will not open.
  if (watch.Freed() || !ShownAndFocused()) return;
  if (FPopupControl) {
    bool circular = FPopupControl == &form || FPopupControl == this;
    for (TWinControl* p = Parent(); p && !circular; p = p->Parent()) circular = p == FPopupControl;
    if (circular) throw Exception(L"Circular referencing is not allowed");
  }
  form.SetFlatBorder(true);
  form.SetSizeable(true);
  form.SetBorderStyle(TFormBorderStyle::bsDialog);
  form.SetClientEdge(false);
  form.SetPopupFormBorderStyle(pbsDialog);
  form.SetPopupMinWidth(100);
  form.SetPopupMinHeight(100);
  form.SetPopupFormBorderStyle(FPopupFormBorderStyle);
  form.SetClientEdge(FPopupClientEdge);
  form.SetFlatBorder(FPopupFlatBorder);
  form.SetSizeable(FPopupSizeable);
  form.SetCaption(FPopupFormCaption);
  form.SetPopupMinWidth(FPopupMinWidth);
  form.SetPopupMinHeight(FPopupMinHeight);
  if (TControl* control = FPopupControl) {
    FInitedPopupControl = control;
    FPopupControlAlign = control->Align();
    FPopupControlBoundsRect = control->BoundsRect();
    FPopupControlParent = control->Parent();
    FPopupControlVisible = control->Visible();
    if (auto* controlForm = dynamic_cast<TCustomForm*>(control)) {
      FPopupControlBorderStyle = controlForm->BorderStyle();
      controlForm->SetBorderStyle(TFormBorderStyle::bsNone);
    }
    control->Hide();
    if (watch.Freed()) return;
    // Freed while the control is asked about its new place, the editor gave the control back
    // before the place was taken: it goes back there again.
    const RECT given = FPopupControlBoundsRect;
    const TControlFreeWatch controlWatch(*control);
    control->SetBounds(0, 0, control->Width(), control->Height());
    if (watch.Freed()) {
      if (!controlWatch.Freed())
        control->SetBounds(given.left, given.top, given.right - given.left, given.bottom - given.top);
      return;
    }
    if (FPopupAutoSize) {
      // The form's client area takes the control's size.
      RECT window, client;
      GetWindowRect(form.Handle(), &window);
      GetClientRect(form.Handle(), &client);
      form.SetBounds(form.Left(), form.Top(), control->Width() + (window.right - window.left) - client.right,
                     control->Height() + (window.bottom - window.top) - client.bottom);
    } else {
      form.SetBounds(form.Left(), form.Top(), FPopupWidth, FPopupHeight);
    }
    if (watch.Freed()) return;
    control->SetAlign(TAlign::alClient);
    if (watch.Freed()) return;
    control->SetParent(&form);
    if (watch.Freed()) return;
    control->Show();
  } else {
    form.SetBounds(form.Left(), form.Top(), FPopupWidth, FPopupHeight);
  }
  if (watch.Freed()) return;
  CalcPopupPosition(form);
  if (watch.Freed()) return;
  PlacePopup(&form, false);
  if (watch.Freed()) return;
  if (!FDoNotRecreateWnd && form.HandleAllocated()) form.RecreateWnd();
  if (watch.Freed()) return;
  DoPopup();
}

void TdxInplacePopupEdit::CalcPopupPosition(TdxPopupEditForm& form) {
  RECT r;
  GetWindowRect(Handle(), &r);
  RECT f{r.left, r.top + Height(), r.left + form.Width(), r.top + Height() + form.Height()};
  bool below = true, right = true;
  RECT wa;
  GetMonitorWorkArea(POINT{form.Left(), form.Top()}, wa);
  if (Width() < form.Width() && f.right > wa.right && std::abs(wa.right - r.left) < std::abs(wa.left - r.right)) {
    OffsetRect(&f, r.right - f.right, 0);
    right = false;
  }
  if (f.bottom > wa.bottom && std::abs(wa.bottom - r.bottom) < std::abs(r.top - wa.top)) {
    OffsetRect(&f, 0, r.top - f.bottom);
    below = false;
  }
  form.FSizingCorner = below ? (right ? coBottomRight : coBottomLeft) : (right ? coTopRight : coTopLeft);
  form.SetBounds(f.left, f.top, form.Width(), form.Height());
}

void TdxInplacePopupEdit::RestorePopupControl() {
  TControl* control = FInitedPopupControl;
  if (!control) return;
  FInitedPopupControl = nullptr;
  if (auto* controlForm = dynamic_cast<TCustomForm*>(control)) controlForm->SetBorderStyle(FPopupControlBorderStyle);
  control->SetAlign(FPopupControlAlign);
  const RECT& b = FPopupControlBoundsRect;
  control->SetBounds(b.left, b.top, b.right - b.left, b.bottom - b.top);
  control->SetVisible(FPopupControlVisible);
  control->SetParent(FPopupControlParent.Get());
}

void TdxInplacePopupEdit::Hide() {
  if (FPopupFormVisible && FPopupForm && FPopupForm->Visible()) FPopupForm->ClosePopup(false);
  TdxInplaceDropDownEdit::Hide();
}

bool TdxInplacePopupEdit::IsOpenedFromThisForm() {
  std::vector<TdxPopupEditForm*>* forms = OpenPopupForms();
  if (!forms || forms->empty()) return false;
  TdxPopupEditForm* newest = forms->back();
  if (!newest->HandleAllocated() || GetActiveWindow() != newest->Handle()) return false;
  TCustomForm* mine = GetParentForm(this);
  for (TdxPopupEditForm* form = newest; form;) {
    TdxPopupEditFormOwner* owner = form->OwnerControl();
    if (!owner) return false;
    TCustomForm* ownerForm = GetParentForm(&owner->PopupOwnerEdit());
    if (ownerForm == mine) return true;
    form = dynamic_cast<TdxPopupEditForm*>(ownerForm);
  }
  return false;
}

bool TdxInplacePopupEdit::IsFocused() {
  if (TdxInplaceDropDownEdit::IsFocused()) return true;
  if (FPopupFormVisible && FPopupForm && FPopupForm->HandleAllocated() && GetActiveWindow() == FPopupForm->Handle())
    return true;
  return IsOpenedFromThisForm();
}

void TdxInplacePopupEdit::WndProc(TMessage& message) {
  if (!FHideEditCursor) return TdxInplaceDropDownEdit::WndProc(message);
  bool freed = false;
  bool* outer = std::exchange(FFreedFlag, &freed);
  TdxInplaceDropDownEdit::WndProc(message);
  if (freed) {
    if (outer) *outer = true;
    return;
  }
  FFreedFlag = outer;
  // A cell whose text cannot be edited has no caret. The rich edit makes and
  // shows one whenever it places it, so it goes again after every message.
  if (!HandleAllocated()) return;
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (GetGUIThreadInfo(GetCurrentThreadId(), &info) && info.hwndCaret == Handle()) DestroyCaret();
}

void TdxInplacePopupEdit::KeyPress(wchar_t& key) {
  // A cell whose text cannot be edited takes no typing.
  if (FHideEditCursor && key >= 32) key = 0;
  TdxInplaceDropDownEdit::KeyPress(key);
}

}  // namespace tvk
