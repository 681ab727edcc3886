/*
 * Runs a pop-up window for an in-place editor and draws its frame. ShowPopup lists the form and
 * runs a message loop of its own, in which outside clicks, modal results and loss of activation
 * lead to ClosePopup, which hides the form and hands the text to the owner. Nested forms share one
 * list of open forms, oldest first, so closing one takes the newer ones with it. The corner the
 * form is sized by decides where the system panel lies, which edges may be dragged and how the
 * frame is painted. Painting stores the grip and close button rectangles that the mouse handlers
 * test.
 */
#include "dxPopupEditForm.h"

#include "Application.h"
#include "dxCntner.h"
#include "dxExUtils.h"
#include "dxPopupEdits.h"

#include <algorithm>
#include <array>
#include <memory>

namespace tvk {

namespace {

// The pointers are not owned. The list is null until the first ShowPopup and again after
// FreeOpenPopupForms, so code that reads it tests for null first, and again after calls that may
// run handlers.
std::unique_ptr<std::vector<TdxPopupEditForm*>> gOpenPopupForms;

// The mouse presses that may land outside an open form.
constexpr std::array<UINT, 4> kPopupClickMessages{WM_NCLBUTTONDOWN, WM_NCLBUTTONDBLCLK, WM_LBUTTONDOWN,
                                                  WM_LBUTTONDBLCLK};

// Relies on the eight sizing codes being consecutive, from HTLEFT (10) to HTBOTTOMRIGHT (17);
// HTBORDER (18) falls just outside.
bool IsSizingCode(int code) { return code >= HTLEFT && code <= HTBOTTOMRIGHT; }

// The sizing codes and sizing edges each grip corner allows.
struct TCornerSizing {
  TdxCorner Corner;
  // Codes WM_NCHITTEST may answer with.
  std::array<int, 3> HitTests;
  // The same three directions as WM_SIZING names them in its WParam.
  std::array<WPARAM, 3> Edges;
};
// Each corner allows its two adjoining sides and itself, so the opposite corner, the one next to
// the cell, stays put. A form opened below the cell and reaching right has coBottomRight and can
// be dragged by its right and bottom sides.
constexpr std::array<TCornerSizing, 4> kCornerSizing{{
    {coTopLeft, {HTLEFT, HTTOP, HTTOPLEFT}, {WMSZ_LEFT, WMSZ_TOP, WMSZ_TOPLEFT}},
    {coTopRight, {HTRIGHT, HTTOP, HTTOPRIGHT}, {WMSZ_RIGHT, WMSZ_TOP, WMSZ_TOPRIGHT}},
    {coBottomLeft, {HTLEFT, HTBOTTOM, HTBOTTOMLEFT}, {WMSZ_LEFT, WMSZ_BOTTOM, WMSZ_BOTTOMLEFT}},
    {coBottomRight, {HTRIGHT, HTBOTTOM, HTBOTTOMRIGHT}, {WMSZ_RIGHT, WMSZ_BOTTOM, WMSZ_BOTTOMRIGHT}},
}};

// A corner not in the table is treated as coBottomRight, the last row. The reference stays valid
// because the table is static.
const TCornerSizing& SizingOf(TdxCorner corner) {
  for (const TCornerSizing& row : kCornerSizing)
    if (row.Corner == corner) return row;
  return kCornerSizing.back();
}

// PtInRect leaves out the right and bottom edges, so an empty rectangle contains no point;
// clearing a stored rectangle is enough to switch its area off.
bool PointIn(const RECT& r, POINT p) { return PtInRect(&r, p) != FALSE; }

}  // namespace

std::vector<TdxPopupEditForm*>* OpenPopupForms() { return gOpenPopupForms.get(); }
void FreeOpenPopupForms() { gOpenPopupForms.reset(); }

namespace {

// The drop-down control Window belongs to (a pop-up calculator, calendar or
// blob pop-up, or a pop-up list), or null.
TWinControl* DropDownOf(HWND window) {
  // GetParent gives the owner window for a pop-up, so the climb goes on from a child window
  // through its top-level window to whatever owns that.
  for (HWND w = window; w; w = GetParent(w)) {
    TWinControl* control = TWinControl::FindControl(w);
    if (dynamic_cast<TdxInplacePopupControl*>(control) || dynamic_cast<TCustomdxPopupListBox*>(control))
      return control;
  }
  return nullptr;
}

}  // namespace

// Tells whether a window is part of a drop-down opened by an editor in the form, or by the form
// itself. Such a drop-down need not be a child window of the form, so IsChild on the drop-down
// alone would take it for outside.
bool IsDropDownInside(HWND window, HWND form) {
  TWinControl* dropDown = DropDownOf(window);
  if (!dropDown) return false;
  // A pick list always counts as inside.
  if (dynamic_cast<TdxPopupPickListBox*>(dropDown)) return true;
  auto* popup = dynamic_cast<TdxInplacePopupControl*>(dropDown);
  // A pop-up control is judged by the editor it serves, a list box by its parent. If that is gone
  // or has no window, the drop-down counts as outside.
  TWinControl* editor = popup ? popup->OwnerControl.Get() : dropDown->Parent();
  if (!editor || !editor->HandleAllocated() || !form) return false;
  return editor->Handle() == form || IsChild(form, editor->Handle());
}

TdxPopupEditForm::TdxPopupEditForm(TComponent* owner) : TCustomForm(owner, kCreateNew) {
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetVisible(false);
}

TdxPopupEditForm::~TdxPopupEditForm() {
  // A form freed while listed would leave a dangling pointer; loops working on a copy of the list
  // look each form up in it again before using it.
  RemoveFromOpenForms();
  RemoveFreeNotifications();
}

// Accepts null to detach the form. The owner is kept as a component too, because Notification
// compares components, and the edit mark taken here lets ClosePopup tell whether the editor still
// edits the same cell.
void TdxPopupEditForm::SetOwnerControl(TdxPopupEditFormOwner* owner) {
  if (FOwnerComponent) RemoveFreeNotification(FOwnerComponent);
  FOwner = owner;
  FOwnerComponent = owner ? &owner->PopupOwnerEdit() : nullptr;
  if (FOwnerComponent) FreeNotification(FOwnerComponent);
  FOwnerEdit = owner ? owner->PopupOwnerEdit().EditMark() : 0;
}

// Clearing both pointers is what makes the repeated FOwner tests in ClosePopup work when a handler
// frees the editor.
void TdxPopupEditForm::Notification(TComponent* component, TOperation operation) {
  TCustomForm::Notification(component, operation);
  if (operation == TOperation::opRemove && component == FOwnerComponent) {
    FOwner = nullptr;
    FOwnerComponent = nullptr;
  }
}

// Does nothing for a form that is not listed, so ClosePopup, the loop's end and the destructor can
// each call it.
void TdxPopupEditForm::RemoveFromOpenForms() {
  if (!gOpenPopupForms) return;
  auto& forms = *gOpenPopupForms;
  forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
}

void TdxPopupEditForm::SetClientEdge(bool value) {
  if (FClientEdge == value) return;
  FClientEdge = value;
  // The edge, border and sizing flags take effect in CreateParams, so an existing window has to be
  // made anew. Without a window the value is just stored.
  if (HandleAllocated()) RecreateWnd();
}

void TdxPopupEditForm::SetFlatBorder(bool value) {
  if (FFlatBorder == value) return;
  FFlatBorder = value;
  if (HandleAllocated()) RecreateWnd();
}

void TdxPopupEditForm::SetSizeable(bool value) {
  if (FSizeable == value) return;
  FSizeable = value;
  if (HandleAllocated()) RecreateWnd();
}

void TdxPopupEditForm::SetPopupFormBorderStyle(TdxPopupEditFormBorderStyle value) {
  if (FPopupFormBorderStyle == value) return;
  FPopupFormBorderStyle = value;
  // The two dialog styles get the system's dialog frame; the others start from bsNone and get
  // their frame from CreateParams, WMNCCalcSize and WMNCPaint.
  const bool dialog = value == pbsDialog || value == pbsDialogHelp;
  SetBorderStyle(dialog ? TFormBorderStyle::bsDialog : TFormBorderStyle::bsNone);
  SetBorderIcons(value == pbsDialogHelp ? BorderIcons() | biHelp : BorderIcons() & ~TBorderIcons(biHelp));
  if (HandleAllocated()) RecreateWnd();
}

// --- the loop

void TdxPopupEditForm::ShowPopup() {
  if (!gOpenPopupForms) gOpenPopupForms = std::make_unique<std::vector<TdxPopupEditForm*>>();
  // Added at the back, since the closing code takes the back of the list for the newest form.
  gOpenPopupForms->push_back(this);
  // An error out of the loop (a close query that raises) leaves no form shown
  // and listed with no loop to run it; the error goes on to the caller.
  try {
    RunPopupLoop();
  } catch (...) {
    CallGuarded(this, [this] { Hide(); });
    RemoveFromOpenForms();
    throw;
  }
}

void TdxPopupEditForm::RunPopupLoop() {
  Show();
  // Cleared after Show, so a result left from an earlier showing does not close the form on the
  // first pass.
  SetModalResult(mrNone);
  MSG quit;
  while (Visible() && OwnerAlive() && !Application().Terminated()) {
    // The host's WM_QUIT ends the loop and stays queued for the host's own loop.
    if (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE)) break;
    // Looks at a mouse press while it is still queued, before HandleMessage dispatches it to the
    // window clicked.
    PeekClick();
    // Takes Alt+Enter out of the queue. The first look leaves the message there, because other
    // system keys must still reach HandleMessage.
    if (PeekMessageW(&quit, nullptr, WM_SYSKEYDOWN, WM_SYSKEYDOWN, PM_NOREMOVE) && quit.wParam == VK_RETURN)
      PeekMessageW(&quit, quit.hwnd, WM_SYSKEYDOWN, WM_SYSKEYDOWN, PM_REMOVE);
    // Taking the click out activated the window clicked, which closed the
    // form already: it closes once.
    if (!Visible()) break;
    // Inactivity is tested before the modal result, so even a pending mrOk is dropped when the
    // application loses activation. Otherwise mrOk accepts and other results cancel. If the close
    // query refuses, the form is still visible and the loop goes on.
    if (!ApplicationActive())
      ClosePopup(false);
    else if (ModalResult() != mrNone)
      ClosePopup(ModalResult() == mrOk);
    // A closed form must not wait for a message that may never come.
    if (!Visible()) break;
    Application().HandleMessage();
  }
  // Reached with the form still showing after WM_QUIT, termination or the loss of the owner.
  // Without an owner there is nobody to report the close to, so the form is just hidden.
  if (Visible()) {
    if (OwnerAlive())
      ClosePopup(false);
    else
      Hide();
  }
  RemoveFromOpenForms();
}

// Finds a waiting mouse press, trying the message numbers in table order rather than by arrival,
// and leaves it queued unless the editor swallows it.
void TdxPopupEditForm::PeekClick() {
  MSG msg{};
  bool found = false;
  for (UINT number : kPopupClickMessages)
    if (PeekMessageW(&msg, nullptr, number, number, PM_NOREMOVE)) {
      found = true;
      break;
    }
  if (!found) return;
  // The editor concerned: the owner of the newest form whose editor was clicked, else this form's.
  TdxPopupEditForm* editorForm = this;
  if (gOpenPopupForms)
    for (auto it = gOpenPopupForms->rbegin(); it != gOpenPopupForms->rend(); ++it) {
      TdxPopupEditForm* form = *it;
      if (form->FOwner && form->FOwner->PopupOwnerEdit().HandleAllocated() &&
          form->FOwner->PopupOwnerEdit().Handle() == msg.hwnd) {
        editorForm = form;
        break;
      }
    }
  if (TdxPopupEditFormOwner* owner = editorForm->FOwner) {
    TdxInplaceMaskEdit& edit = owner->PopupOwnerEdit();
    // The press on the editor's own window is removed, or it would reach the editor after the
    // close and could open the form again. CheckOutsideClick still gets the window clicked, so the
    // form closes all the same.
    if (edit.HandleAllocated() && edit.Handle() == msg.hwnd && editorForm->Visible() && owner->SwallowsOwnClick()) {
      MSG removed;
      PeekMessageW(&removed, msg.hwnd, msg.message, msg.message, PM_REMOVE);
    }
  }
  CheckOutsideClick(msg.hwnd);
}

// Records mrCancel and closes nothing itself; RunPopupLoop acts on the result in the same pass.
void TdxPopupEditForm::CheckOutsideClick(HWND target) {
  if (!HandleAllocated()) return;
  if (IsDropDownInside(target, Handle())) return;
  if (target != Handle() && !IsChild(Handle(), target)) SetModalResult(mrCancel);
}

void TdxPopupEditForm::ClosePopup(bool accept) {
  // Hiding the form changes the activation and handlers run during the close, either of which can
  // lead back here; the flag makes such a nested call return at once.
  if (FClosePopup) return;
  TValueScope guard(FClosePopup, true);

  // The query is asked here only when accepting. A refusal resets the result, or the loop would
  // ask again on each pass.
  if (accept && FOwner && !FOwner->DoCloseQuery()) {
    SetModalResult(mrNone);
    return;
  }
  // Forms opened after this one close first, newest first, each once: one
  // that is closing already (its close query may be what closes this form)
  // leaves the list when its own close ends.
  if (gOpenPopupForms) {
    const auto& forms = *gOpenPopupForms;
    const auto self = std::find(forms.begin(), forms.end(), this);
    // A copy, because each close changes the list. With A, B and C open and A closing, it holds B
    // and C, and the loop closes C, then B. If this form is not listed the copy is empty.
    const std::vector<TdxPopupEditForm*> newer(self == forms.end() ? forms.end() : self + 1, forms.end());
    for (auto it = newer.rbegin(); it != newer.rend(); ++it) {
      TdxPopupEditForm* form = *it;
      if (!gOpenPopupForms) break;
      const auto& open = *gOpenPopupForms;
      if (std::find(open.begin(), open.end(), form) == open.end()) continue;
      // A form whose window is disabled, as under a modal dialog, is not closed, only taken off
      // the list.
      if (form->HandleAllocated() && IsWindowEnabled(form->Handle()))
        form->ClosePopup(false);
      else
        form->RemoveFromOpenForms();
    }
  }
  Hide();
  RemoveFromOpenForms();
  if (!FOwner) return;
  TdxInplaceMaskEdit& edit = FOwner->PopupOwnerEdit();
  WideString text = edit.Text();
  // The handler may change both text and accept, which are passed by reference, and may also free
  // the editor; FOwner is therefore tested again before edit is used.
  FOwner->DoCloseUp(*this, text, accept);
  if (!FOwner) return;
  // A handler that closed the editor, or moved it to another cell, gets no text.
  if (accept && edit.StillEdits(FOwnerEdit) && edit.CanModify() && text != edit.Text() && edit.CanEditValue()) {
    // Reached only when the text differs from the editor's, so accepting an unchanged text does
    // not mark the editor as modified.
    edit.SetText(text);
    edit.SetEditModified(true);
  }
}

void TdxPopupEditForm::Deactivate(HWND activated) {
  // ClosePopup's own Hide deactivates the window, and the flag keeps that from starting a second
  // close.
  if (FClosePopup || !Visible() || !gOpenPopupForms) return;
  // Activation that leaves this thread means another application: the loop
  // closes the forms when it sees the application inactive.
  if (!activated || GetWindowThreadProcessId(activated, nullptr) != GetCurrentThreadId()) return;
  // Copied because closing forms removes them from the shared list; the second loop looks each one
  // up again and goes from newest to oldest.
  std::vector<TdxPopupEditForm*> forms = *gOpenPopupForms;
  // An open form, or a drop-down that an editor inside one opened, is inside the chain.
  for (TdxPopupEditForm* form : forms)
    if (form->HandleAllocated() && (form->Handle() == activated || IsDropDownInside(activated, form->Handle())))
      return;
  for (auto it = forms.rbegin(); it != forms.rend(); ++it) {
    TdxPopupEditForm* form = *it;
    if (!gOpenPopupForms) break;
    const auto& open = *gOpenPopupForms;
    if (std::find(open.begin(), open.end(), form) == open.end()) continue;
    if (form->HandleAllocated() && IsWindowEnabled(form->Handle())) form->ClosePopup(false);
  }
  // Forms passed over above, such as disabled ones, may still be listed; this form then closes,
  // which also deals with those opened after it.
  if (gOpenPopupForms && !gOpenPopupForms->empty()) ClosePopup(false);
}

// --- messages

TVK_MESSAGE_MAP(TdxPopupEditForm, {WM_ACTIVATE, &TdxPopupEditForm::WMActivate},
                {WM_CLOSE, &TdxPopupEditForm::WMClose}, {WM_QUERYENDSESSION, &TdxPopupEditForm::WMQueryEndSession},
                {WM_SYSCOMMAND, &TdxPopupEditForm::WMSysCommand}, {WM_SYSKEYDOWN, &TdxPopupEditForm::WMSysKeyDown},
                {WM_NCCREATE, &TdxPopupEditForm::WMNCCreate}, {WM_NCCALCSIZE, &TdxPopupEditForm::WMNCCalcSize},
                {WM_GETMINMAXINFO, &TdxPopupEditForm::WMGetMinMaxInfo},
                {WM_NCHITTEST, &TdxPopupEditForm::WMNCHitTest}, {WM_SIZING, &TdxPopupEditForm::WMSizing},
                {WM_NCLBUTTONDOWN, &TdxPopupEditForm::WMNCLButtonDown},
                {WM_NCLBUTTONDBLCLK, &TdxPopupEditForm::WMNCLButtonDown},
                {WM_LBUTTONUP, &TdxPopupEditForm::WMLButtonUp},
                {WM_CAPTURECHANGED, &TdxPopupEditForm::WMCaptureChanged},
                {CM_MOUSELEAVE, &TdxPopupEditForm::CMMouseLeave}, {WM_NCPAINT, &TdxPopupEditForm::WMNCPaint})

void TdxPopupEditForm::CreateParams(TCreateParams& params) {
  TCustomForm::CreateParams(params);
  switch (FPopupFormBorderStyle) {
    case pbsDialog:
    case pbsDialogHelp:
      if (FClientEdge) params.ExStyle |= WS_EX_CLIENTEDGE;
      if (FSizeable) params.Style |= WS_THICKFRAME;
      break;
    case pbsSimple:
    case pbsSysPanel:
      // With both a client edge and a flat border no border style is added: WMNCCalcSize reserves
      // that edge and WMNCPaint draws it.
      if (!(FClientEdge && FFlatBorder)) {
        if (FFlatBorder) {
          params.Style |= WS_BORDER;
        } else {
          params.ExStyle |= WS_EX_WINDOWEDGE | WS_EX_DLGMODALFRAME;
          params.Style |= WS_THICKFRAME;
        }
      }
      break;
  }
  // CS_SAVEBITS has the system keep the screen area under the window, so closing the form need not
  // make the windows below repaint.
  params.WindowClassStyle |= CS_SAVEBITS;
}

void TdxPopupEditForm::WMActivate(TMessage& message) {
  TVK_INHERITED(message);
  const bool active = LOWORD(message.WParam) != WA_INACTIVE;
  if (gOpenPopupForms) {
    // Copied, since the messages sent in the loop run other handlers that may open or close forms.
    const std::vector<TdxPopupEditForm*> forms = *gOpenPopupForms;
    for (TdxPopupEditForm* form : forms) {
      if (!form->FOwner) continue;
      TdxInplaceMaskEdit& edit = form->FOwner->PopupOwnerEdit();
      // Draws the host form's caption as active while the pop-up has the activation, so the two
      // look like one window, and as inactive when the pop-up loses it.
      if (TCustomForm* hostForm = GetParentForm(&edit); hostForm && hostForm->HandleAllocated())
        SendMessageW(hostForm->Handle(), WM_NCACTIVATE, active ? TRUE : FALSE, 0);
      if (TCustomdxContainer* container = edit.Container()) container->InplaceEditFocusChanged();
    }
  }
  // On deactivation LParam is the window being activated, null when it belongs to another
  // application in many cases; Deactivate handles null.
  if (!active) Deactivate(reinterpret_cast<HWND>(message.LParam));
}

void TdxPopupEditForm::WMClose(TMessage& message) {
  message.Result = 0;
  // The query is asked here because ClosePopup(false) does not ask it. The form closes without
  // accepting the text.
  if (FOwner && !FOwner->DoCloseQuery()) return;
  ClosePopup(false);
}

void TdxPopupEditForm::WMQueryEndSession(TMessage& message) {
  message.Result = !FOwner || FOwner->DoCloseQuery() ? TRUE : FALSE;
}

void TdxPopupEditForm::WMSysCommand(TMessage& message) {
  // The system uses the low four bits of the command itself, so they are masked off. Swallowing
  // SC_KEYMENU keeps the Alt key from starting menu mode.
  if ((message.WParam & 0xFFF0) == SC_KEYMENU) {
    message.Result = 0;
    return;
  }
  TVK_INHERITED(message);
}

void TdxPopupEditForm::WMSysKeyDown(TMessage& message) {
  if (message.WParam == VK_RETURN || message.WParam == VK_MENU) {
    message.Result = 0;
    return;
  }
  TVK_INHERITED(message);
}

void TdxPopupEditForm::WMNCCreate(TMessage& message) {
  TVK_INHERITED(message);
  if (FSizeable) {
    if (HMENU menu = GetSystemMenu(Handle(), FALSE)) {
      DeleteMenu(menu, SC_MOVE, MF_BYCOMMAND);
      // GetMenuState gives -1 for a missing item, so Size is added only where the system menu
      // lacks it.
      if (GetMenuState(menu, SC_SIZE, MF_BYCOMMAND) == UINT(-1))
        InsertMenuW(menu, 0, MF_BYPOSITION | MF_STRING, SC_SIZE, L"&Size");
    }
  }
  // Worked out at WM_NCCREATE, which comes before the window's first WM_NCCALCSIZE, and reset
  // because a recreated window may have another style.
  FSysPanelHeight = 0;
  FSysPanelBorder = 0;
  if (FPopupFormBorderStyle == pbsSysPanel) {
    // With a scroll bar height of 17 and a caption height of 16 this is max(19, 15) = 19. A flat
    // border without client edge adds one pixel for the dividing line, giving 20.
    FSysPanelHeight = std::max(GetSystemMetrics(SM_CYHSCROLL) + 2, GetPopupCaptionHeight() - 1);
    if (FFlatBorder && !FClientEdge) {
      ++FSysPanelHeight;
      FSysPanelBorder = 1;
    }
  }
}

void TdxPopupEditForm::WMNCCalcSize(TMessage& message) {
  TVK_INHERITED(message);
  if (FPopupFormBorderStyle != pbsSimple && FPopupFormBorderStyle != pbsSysPanel) return;
  // LParam points to a RECT or to NCCALCSIZE_PARAMS, whose first member is the same rectangle, so
  // one cast serves both.
  RECT& r = *reinterpret_cast<RECT*>(message.LParam);
  if (FClientEdge) {
    // Flat takes 3 pixels, a two-pixel raised edge and a one-pixel sunken line; otherwise 2 for
    // the sunken edge. WMNCPaint must draw to the same widths.
    const int edge = FFlatBorder ? 3 : 2;
    InflateRect(&r, -edge, -edge);
  }
  if (FPopupFormBorderStyle == pbsSysPanel) {
    if (IsBottomCorner(FSizingCorner))
      r.bottom -= FSysPanelHeight;
    else
      r.top += FSysPanelHeight;
    // A window shorter than the panel would give an inverted rectangle: top 0, bottom 10 and panel
    // 19 give top 19, so bottom is raised to 19.
    if (r.bottom < r.top) r.bottom = r.top;
  }
}

void TdxPopupEditForm::WMGetMinMaxInfo(TMessage& message) {
  auto& info = *reinterpret_cast<MINMAXINFO*>(message.LParam);
  // Set before the inherited handler, which can therefore still change it.
  info.ptMinTrackSize = POINT{FPopupMinWidth, FPopupMinHeight};
  TVK_INHERITED(message);
}

int TdxPopupEditForm::HitTestFrame(POINT p) {
  RECT w;
  GetWindowRect(Handle(), &w);
  const int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
  // The areas overlap and the first match wins, so each corner stands before the sides it shares.
  // Near the upper right corner a point lies in HTTOPRIGHT, HTTOP and HTRIGHT and must give the
  // first.
  const struct {
    RECT Area;
    int Code;
  } rows[] = {
      {{w.left, w.top, w.left + cx, w.top + cy}, HTTOPLEFT},
      {{w.right - cx, w.top, w.right, w.top + cy}, HTTOPRIGHT},
      {{w.left, w.top, w.right, w.top + cy}, HTTOP},
      {{w.right - cx, w.bottom - cy, w.right, w.bottom}, HTBOTTOMRIGHT},
      {{w.right - cx, w.top, w.right, w.bottom}, HTRIGHT},
      {{w.left, w.bottom - cy, w.left + cx, w.bottom}, HTBOTTOMLEFT},
      {{w.left, w.bottom - cy, w.right, w.bottom}, HTBOTTOM},
      {{w.left, w.top, w.left + cx, w.bottom}, HTLEFT},
  };
  for (const auto& row : rows)
    if (PointIn(row.Area, p)) return row.Code;
  return HTNOWHERE;
}

bool TdxPopupEditForm::CornerAllows(int hitTest) const {
  const auto& allowed = SizingOf(FSizingCorner).HitTests;
  return std::find(allowed.begin(), allowed.end(), hitTest) != allowed.end();
}

void TdxPopupEditForm::WMNCHitTest(TMessage& message) {
  TVK_INHERITED(message);
  // The casts to short keep the sign: on a monitor left of the primary one, 0xFFF6 means -10, not
  // 65526.
  const POINT p{short(LOWORD(message.LParam)), short(HIWORD(message.LParam))};
  int code = int(message.Result);
  if (FSizeable && (code == HTNOWHERE || code == HTBORDER)) code = HitTestFrame(p);
  // Also rejects sizing codes the inherited handler gave, so the system's own frame obeys the grip
  // corner too.
  if (IsSizingCode(code) && (!FSizeable || !CornerAllows(code))) code = HTNOWHERE;
  if (FPopupFormBorderStyle == pbsSysPanel) {
    if (FSizeable && PointIn(FGripRect, p)) {
      code = CornerToHitTest(FSizingCorner);
    } else if (!GetCapture() || FCloseButtonIsTracking) {
      const bool above = PointIn(FCloseButtonRect, p);
      // HTBORDER makes a press on the button arrive as WM_NCLBUTTONDOWN, where tracking starts.
      // The frame is repainted only when the hover state changes, not on each mouse move.
      if (above) code = HTBORDER;
      if (above != FMouseAboveCloseButton) {
        FMouseAboveCloseButton = above;
        RepaintFrame();
      }
    }
  }
  message.Result = code;
}

void TdxPopupEditForm::WMSizing(TMessage& message) {
  TVK_INHERITED(message);
  const auto& edges = SizingOf(FSizingCorner).Edges;
  const bool allowed = FSizeable && std::find(edges.begin(), edges.end(), message.WParam) != edges.end();
  if (!allowed) {
    // For an edge the corner does not allow, the proposed rectangle is replaced by the current
    // one, so the window keeps its size.
    RECT current;
    GetWindowRect(Handle(), &current);
    *reinterpret_cast<RECT*>(message.LParam) = current;
  }
  message.Result = TRUE;
}

// Also the quick second press (the system's double click): a double click means nothing on
// the close button, so it presses the button again.
void TdxPopupEditForm::WMNCLButtonDown(TMessage& message) {
  const POINT p{short(LOWORD(message.LParam)), short(HIWORD(message.LParam))};
  if (FPopupFormBorderStyle == pbsSysPanel && PointIn(FCloseButtonRect, p)) {
    FCloseButtonIsTracking = true;
    // With the capture, the release reaches WMLButtonUp even when the mouse has left the button or
    // the form.
    SetCapture(Handle());
    RepaintFrame();
    message.Result = 0;
    return;
  }
  TVK_INHERITED(message);
}

void TdxPopupEditForm::WMLButtonUp(TMessage& message) {
  if (!FCloseButtonIsTracking) {
    TVK_INHERITED(message);
    return;
  }
  // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED; that handler would otherwise
  // take the release for a cancelled press and drop the hover state.
  FCloseButtonIsTracking = false;
  ReleaseCapture();
  POINT p{short(LOWORD(message.LParam)), short(HIWORD(message.LParam))};
  ::ClientToScreen(Handle(), &p);
  // The release came in client coordinates and is converted, as the button rectangle is in screen
  // ones. WM_CLOSE is posted, so the close starts after this handler has finished with the form.
  if (PointIn(FCloseButtonRect, p)) PostMessageW(Handle(), WM_CLOSE, 0, 0);
  RepaintFrame();
  message.Result = 0;
}

void TdxPopupEditForm::WMCaptureChanged(TMessage& message) {
  TVK_INHERITED(message);
  // Capture lost before the release cancels the press, and the form stays open.
  if (FCloseButtonIsTracking) {
    FCloseButtonIsTracking = false;
    FMouseAboveCloseButton = false;
    RepaintFrame();
  }
}

void TdxPopupEditForm::CMMouseLeave(TMessage& message) {
  TVK_INHERITED(message);
  if (FMouseAboveCloseButton) {
    FMouseAboveCloseButton = false;
    RepaintFrame();
  }
}

void TdxPopupEditForm::RepaintFrame() {
  // SWP_FRAMECHANGED makes the system work out the non-client area again; the other flags keep
  // position, size, order and activation as they are.
  if (HandleAllocated())
    SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

void TdxPopupEditForm::WMNCPaint(TMessage& message) {
  TVK_INHERITED(message);
  if (FPopupFormBorderStyle != pbsSimple && FPopupFormBorderStyle != pbsSysPanel) return;
  HWND wnd = Handle();
  HDC dc = GetWindowDC(wnd);
  if (!dc) return;
  TFinally release([&] { ReleaseDC(wnd, dc); });
  RECT windowRect;
  GetWindowRect(wnd, &windowRect);
  // A window DC counts from the window's upper left corner, hence the zero origin.
  RECT w{0, 0, windowRect.right - windowRect.left, windowRect.bottom - windowRect.top};
  int frame = 0;
  const LONG style = GetWindowLongW(wnd, GWL_STYLE);
  if (style & WS_THICKFRAME)
    frame = GetSystemMetrics(SM_CXFRAME);
  else if (style & WS_BORDER)
    frame = GetSystemMetrics(SM_CXBORDER);
  InflateRect(&w, -frame, -frame);
  const bool bottom = IsBottomCorner(FSizingCorner);
  const int panel = FPopupFormBorderStyle == pbsSysPanel ? FSysPanelHeight : 0;
  auto cutPanel = [&](RECT r) {
    if (bottom)
      r.bottom -= panel;
    else
      r.top += panel;
    return r;
  };
  if (FClientEdge) {
    if (FFlatBorder) {
      RECT outer = w;
      InflateRect(&outer, frame, frame);
      DrawEdge(dc, &outer, EDGE_RAISED, BF_RECT);
      RECT inner = outer;
      InflateRect(&inner, -2, -2);
      inner = cutPanel(inner);
      DrawEdge(dc, &inner, BDR_SUNKENOUTER, BF_RECT);
    } else {
      RECT sunken = w;
      InflateRect(&sunken, 2, 2);
      sunken = cutPanel(sunken);
      DrawEdge(dc, &sunken, EDGE_SUNKEN, BF_RECT);
    }
  }
  if (FPopupFormBorderStyle == pbsSysPanel) {
    if (FClientEdge) {
      const int grow = FFlatBorder ? 1 : 2;
      InflateRect(&w, grow, 0);
      if (bottom)
        w.bottom += grow;
      else
        w.top -= grow;
    }
    RECT strip = w;
    const int stripHeight = FSysPanelHeight - FSysPanelBorder;
    if (bottom)
      strip.top = strip.bottom - stripHeight;
    else
      strip.bottom = strip.top + stripHeight;
    if (FSysPanelBorder > 0 && !(FFlatBorder && FClientEdge)) {
      RECT line = strip;
      if (bottom) {
        line.bottom = strip.top;
        line.top = line.bottom - FSysPanelBorder;
      } else {
        line.top = strip.bottom;
        line.bottom = line.top + FSysPanelBorder;
      }
      FillRect(dc, &line, GetSysColorBrush(FFlatBorder ? COLOR_WINDOWFRAME : COLOR_BTNFACE));
    }
    RECT work = strip;
    if (!FFlatBorder) OffsetRect(&work, IsRightCorner(FSizingCorner) ? 1 : -1, bottom ? 1 : -1);
    TSavedDC saved(dc);
    const POINT origin{windowRect.left, windowRect.top};
    if (FSizeable) {
      RECT grip = work;
      DrawCornerSizeGrip(dc, grip, FSizingCorner);
      // The grip, and the button further down, are cut out of the clip region so that the strip's
      // fill at the end does not paint over them.
      ExcludeClipRect(dc, grip.left, grip.top, grip.right, grip.bottom);
      // The area that reacts to the mouse is two pixels larger on each side than the excluded one,
      // but stays within the strip.
      InflateRect(&grip, 2, 2);
      IntersectRect(&grip, &grip, &strip);
      FGripRect = grip;
      OffsetRect(&FGripRect, origin.x, origin.y);
    } else {
      FGripRect = RECT{};
    }
    RECT button = work;
    // Drawn highlighted while hovered or tracked, and pressed only while both hold, so dragging
    // off the button shows that releasing there will not close.
    DrawPopupCloseButton(dc, button, FMouseAboveCloseButton || FCloseButtonIsTracking, FSizingCorner,
                         FMouseAboveCloseButton && FCloseButtonIsTracking ? 1 : 0);
    ExcludeClipRect(dc, button.left, button.top, button.right, button.bottom);
    FCloseButtonRect = button;
    OffsetRect(&FCloseButtonRect, origin.x, origin.y);
    FillRect(dc, &strip, GetSysColorBrush(COLOR_BTNFACE));
  }
}

}  // namespace tvk
