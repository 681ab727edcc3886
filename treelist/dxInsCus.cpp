/*
 * Shows the rows and categories an inspector hides, in two owner-drawn lists on a tabbed tool
 * window, where they can be dragged back, created or deleted. An item carries its row's index, and
 * the rows version noted at the fill tells whether that index still holds. Refresh hands the
 * inspector to both lists and rebuilds them. The window and the inspector know each other, so
 * hiding, closing and freeing undo that link; while the New Category dialog runs, the window's own
 * release waits for the end of the click that opened it.
 */
#include "dxInsCus.h"

#include "Application.h"

#include <algorithm>
#include <utility>

#include "TreeListCustomize.h"
#include "dxInCNew.h"
#include "dxUtils.h"

namespace tvk {

namespace {

void BuildInspectorCustomizeForm(TComponent& root) {
  auto& form = static_cast<TdxInspectorCustomizeForm&>(root);
  form.SetCaption(L"Customize");
  form.SetBounds(490, 111, 188, 247);
  form.SetBorderIcons(biSystemMenu);
  form.SetBorderStyle(TFormBorderStyle::bsSizeToolWin);
  form.SetFormStyle(TFormStyle::fsStayOnTop);
  form.SetColor(clBtnFace);
  form.Font().SetName(L"MS Sans Serif");
  form.Font().SetHeight(-11);
  form.Font().SetColor(clWindowText);
  form.OnClose = [&form](TObject* sender, TCloseAction& action) { form.FormClose(sender, action); };
  form.OnCreate = [&form](TObject* sender) { form.FormCreate(sender); };
  form.OnHide = [&form](TObject* sender) { form.FormHide(sender); };
  form.OnShow = [&form](TObject* sender) { form.FormShow(sender); };

  form.PageControl = CreateComponent<TPageControl>(&form);
  form.PageControl->SetName(L"PageControl");
  form.PageControl->SetParent(&form);
  form.PageControl->SetAlign(TAlign::alClient);
  auto sheet = [&form](TTabSheet*& field, const wchar_t* name, const wchar_t* caption) {
    field = CreateComponent<TTabSheet>(&form);
    field->SetName(name);
    field->SetCaption(caption);
    field->SetPageControl(form.PageControl);
  };
  sheet(form.tsRows, L"tsRows", L"  Rows  ");
  sheet(form.tsCategories, L"tsCategories", L"  Categories  ");
  form.PageControl->SetActivePage(form.tsRows);

  form.Panel = CreateComponent<TPanel>(&form);
  form.Panel->SetName(L"Panel");
  form.Panel->SetParent(form.tsCategories);
  form.Panel->SetAlign(TAlign::alBottom);
  form.Panel->SetBounds(0, 0, 100, 35);
  form.Panel->SetBevelOuter(TBevelCut::bvNone);
  // The member pointer is copied into the handler, since this helper's parameters are gone by the
  // time the button is pressed.
  auto button = [&form](TButton*& field, const wchar_t* name, const wchar_t* caption, int left,
                        void (TdxInspectorCustomizeForm::*click)(TObject*)) {
    field = CreateComponent<TButton>(&form);
    field->SetName(name);
    field->SetParent(form.Panel);
    field->SetBounds(left, 7, 75, 23);
    field->SetCaption(caption);
    field->OnClick = [&form, click](TObject* sender) { (form.*click)(sender); };
  };
  button(form.BNew, L"BNew", L"&New...", 7, &TdxInspectorCustomizeForm::BNewClick);
  button(form.BDelete, L"BDelete", L"&Delete", 90, &TdxInspectorCustomizeForm::BDeleteClick);
}

}  // namespace

TVK_DESIGN(TdxInspectorCustomizeForm, BuildInspectorCustomizeForm);

// ---- lists

TdxInspectorCustomizingListBox::TdxInspectorCustomizingListBox(TComponent* owner) : TListBox(owner) {
  // Items of one fixed height that the list draws itself; CMFontChanged supplies the height,
  // DrawItem the look.
  SetStyle(TListBoxStyle::lbOwnerDrawFixed);
  SetControlStyle(ControlStyle() | csDisplayDragImage);
}

void TdxInspectorCustomizingListBox::CreateParams(TCreateParams& params) {
  TListBox::CreateParams(params);
  // An item's frame is as wide as the list, so a change of size has to repaint the items whole,
  // not just the strip newly uncovered.
  params.WindowClassStyle |= CS_HREDRAW | CS_VREDRAW;
  if (FFlat) {
    params.Style &= ~WS_BORDER;
    params.ExStyle &= ~WS_EX_CLIENTEDGE;
  }
}

void TdxInspectorCustomizingListBox::SetFlat(bool value) {
  if (value == FFlat) return;
  FFlat = value;
  // The border styles are decided in CreateParams, so the window has to be made again for the new
  // value to show.
  RecreateWnd();
}

void TdxInspectorCustomizingListBox::CMFontChanged(TMessage& message) {
  TVK_INHERITED(message);
  Canvas().Font().Assign(Font());
  TScreenCanvas screen;
  TCanvas& measure = screen.Canvas();
  measure.Font().Assign(Font());
  // A text 13 pixels high gives items of 17: DrawItem leaves one line below the frame, the frame
  // takes two, and 14 remain for the text.
  SetItemHeight(measure.TextHeight(L"Wg") + 4);
}

// The free notification moves along with the pointer. Without it the list would keep the address
// of an inspector destroyed before it.
void TdxInspectorCustomizingListBox::SetInspector(TCustomdxInspectorControl* value) {
  if (value == FInspector) return;
  if (FInspector) FInspector->RemoveFreeNotification(this);
  FInspector = value;
  if (FInspector) FInspector->FreeNotification(this);
}

void TdxInspectorCustomizingListBox::Notification(TComponent* component, TOperation operation) {
  TListBox::Notification(component, operation);
  if (operation != TOperation::opRemove || !FInspector || component != FInspector) return;
  FInspector = nullptr;
  // A waiting press would start its drag on the inspector that is going, so it ends here. The
  // items are left alone when the list itself is being destroyed.
  EndPress();
  if (!IsDestroying()) Items().Clear();
}

// Collected rather than added to the list at once, because Rebuild sorts the whole batch first.
void TdxInspectorCustomizingListBox::AddRowItem(const WideString& text, int rowIndex) {
  FPending.push_back({text, rowIndex});
}

int TdxInspectorCustomizingListBox::RowIndexOf(int index) {
  if (index < 0 || index >= Items().Count()) return -1;
  return int(reinterpret_cast<intptr_t>(Items().Objects(index)));
}

TdxInspectorRow* TdxInspectorCustomizingListBox::RowOf(int index) {
  const int rowIndex = RowIndexOf(index);
  // Equal versions mean the index was taken from the present set of rows; a stale list answers
  // null until it is rebuilt, and callers must expect that.
  if (!FInspector || FInspector->RowsVersion() != FFilledVersion || rowIndex < 0 ||
      rowIndex >= FInspector->TotalRowCount())
    return nullptr;
  return FInspector->Rows(rowIndex);
}

// Refills the list and puts the scroll position and the selection back. The selection is kept by
// position, not by row: with item 4 selected and three items left, item 2 is selected, so after a
// deletion a neighbour is at hand. Click() lets the form's Delete button follow. A list that had
// no selection gets none.
void TdxInspectorCustomizingListBox::Rebuild() {
  if (FInspector) {
    SetColor(FInspector->Color());
    SetFlat(FInspector->Flat());
  }
  const int top = TopIndex();
  const int selected = ItemIndex();
  // Noted before the items are cleared, because the pressed row may stand at another index after
  // the refill.
  TPressedItem pressed(Items(), FDragFlag ? FDragItemIndex : -1);
  WithinUpdate(Items(), [&] {
    Items().Clear();
    FPending.clear();
    FillItems();
    // Alphabetical, whatever order the rows have.
    std::stable_sort(FPending.begin(), FPending.end(), [](const auto& a, const auto& b) {
      return CompareTextOrdinal(a.first, b.first, true) < 0;
    });
    for (const auto& [text, rowIndex] : FPending)
      Items().AddObject(text, reinterpret_cast<TObject*>(static_cast<intptr_t>(rowIndex)));
    FPending.clear();
  });
  // The version is noted together with the fill; from here RowOf answers rows until another one
  // joins or leaves.
  if (FInspector) FFilledVersion = FInspector->RowsVersion();
  if (selected >= 0 && Items().Count() > 0) {
    SetTopIndex(top);
    SetItemIndex(std::min(selected, Items().Count() - 1));
    Click();
  }
  // A press waiting to start a drag follows its row, or ends when the row went.
  if (FDragFlag) {
    FDragItemIndex = pressed.IndexIn(Items());
    FDragFlag = FDragItemIndex >= 0;
  }
}

// Selects the item of the given row and runs its click. A row that is not listed leaves the
// selection as it was.
void TdxInspectorCustomizingListBox::LocateByRowIndex(int rowIndex) {
  if (rowIndex == -1) return;
  for (int i = 0; i < Items().Count(); ++i)
    if (RowIndexOf(i) == rowIndex) {
      SetItemIndex(i);
      Click();
      return;
    }
}

void TdxInspectorRowsCustomizingListBox::FillItems() {
  TCustomdxInspectorControl* insp = Inspector();
  if (!insp) return;
  for (int i = 0; i < insp->TotalRowCount(); ++i) {
    TdxInspectorRow* row = insp->Rows(i);
    // The index stored is the one among all the inspector's rows, not the position in this list,
    // which sorting changes. Rows inside a complex row are left out.
    if (!row->Visible() && !row->IsCategory() && !insp->RowInComplexRow(row))
      AddRowItem(insp->RowDisplayCaption(row), i);
  }
}

void TdxInspectorCategoriesCustomizingListBox::FillItems() {
  TCustomdxInspectorControl* insp = Inspector();
  if (!insp) return;
  for (int i = 0; i < insp->TotalRowCount(); ++i) {
    TdxInspectorRow* row = insp->Rows(i);
    if (!row->Visible() && row->IsCategory() && !insp->RowInComplexRow(row)) AddRowItem(row->Caption(), i);
  }
}

// Draws an item as a framed box with one line of background below it, which keeps neighbouring
// boxes apart. Each pixel of the item is painted here, so no separate erasing is needed.
void TdxInspectorCustomizingListBox::DrawItem(int index, const RECT& rect, TOwnerDrawState state) {
  TCanvas& canvas = Canvas();
  HDC dc = canvas.Handle();
  const bool selected = (state & odSelected) != 0;
  HBRUSH back = CreateSolidBrush(ColorToRGB(Color()));
  RECT bottom{rect.left, rect.bottom - 1, rect.right, rect.bottom};
  FillRect(dc, &bottom, back);
  RECT r{rect.left, rect.top, rect.right, rect.bottom - 1};
  // This brush draws the frame and also fills a selected item, so both brushes are deleted only
  // after the last fill.
  HBRUSH shadow = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
  FrameRect(dc, &r, shadow);
  InflateRect(&r, -1, -1);
  FillRect(dc, &r, selected ? shadow : back);
  DeleteObject(shadow);
  DeleteObject(back);
  canvas.Font().Assign(Font());
  SetTextColor(dc, selected ? GetSysColor(COLOR_BTNHIGHLIGHT) : ColorToRGB(Font().Color()));
  SetBkMode(dc, TRANSPARENT);
  InflateRect(&r, -1, 0);
  {
    // The block ends before the focus rectangle is drawn, so the font is selected into the device
    // context just for the text.
    const TSelectedObject font(dc, canvas.Font().Handle());
    const WideString text = index >= 0 && index < Items().Count() ? Items().Get(index) : WideString();
    DrawTextW(dc, text.c_str(), int(text.size()), &r, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  }
  if (state & odFocused) DrawFocusRect(dc, &rect);
}

void TdxInspectorCustomizingListBox::EndPress() {
  FDragFlag = false;
  FDragItemIndex = -1;
}

// Arms a drag without starting it. The inherited handler runs first, so ItemIndex already names
// the item under the pointer. The inspector's window has to be visible, for it is the place to
// drop on.
void TdxInspectorCustomizingListBox::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TListBox::MouseDown(button, shift, x, y);
  if (button != TMouseButton::mbLeft) {
    EndPress();
    return;
  }
  const int at = ItemAtPos(POINT{x, y}, true);
  if (at >= 0 && at == ItemIndex() && FInspector && FInspector->HandleAllocated() &&
      IsWindowVisible(FInspector->Handle())) {
    FPointDragging = POINT{x, y};
    FDragFlag = true;
    FDragItemIndex = at;
  }
}

void TdxInspectorCustomizingListBox::MouseMove(TShiftState shift, int x, int y) {
  TListBox::MouseMove(shift, x, y);
  // The press turns into a drag beyond 3 pixels on either axis: pressed at (10, 10), a move to
  // (13, 13) still waits and one to (14, 10) starts it.
  if (!FDragFlag || (std::abs(x - FPointDragging.x) <= 3 && std::abs(y - FPointDragging.y) <= 3)) return;
  // Cleared before the drag begins, so that further moves do not start a second one.
  FDragFlag = false;
  // Items filled before rows came or went wait for their rebuild: no drag of another row.
  TdxInspectorRow* row = RowOf(FDragItemIndex);
  if (!row) return;
  // The inspector, not this list, is the source of the drag. It has to know the row before it
  // begins, and both lists later recognise the drag by that source.
  FInspector->SetDragRow(row);
  FInspector->BeginDrag(false);
}

void TdxInspectorCustomizingListBox::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TListBox::MouseUp(button, shift, x, y);
  EndPress();
}

void TdxInspectorCustomizingListBox::KeyDown(WORD& key, TShiftState shift) {
  if (key == VK_ESCAPE) EndPress();
  TListBox::KeyDown(key, shift);
}

void TdxInspectorCustomizingListBox::WMCaptureChanged(TMessage& message) {
  // Once the capture has gone elsewhere the button's release may not arrive here, so the waiting
  // press is dropped now.
  EndPress();
  TVK_INHERITED(message);
}

void TdxInspectorCustomizingListBox::DragOver(TObject* source, int x, int y, TDragState state, bool& accept) {
  (void)x;
  (void)y;
  (void)state;
  accept = IsInspectorDrag(source);
}

// The drag comes from the inspector with its own drag object (which it holds only while it drags for the window).
bool TdxInspectorCustomizingListBox::IsInspectorDrag(TObject* source) const {
  return FInspector && source == FInspector && FInspector->CurrentDragObject();
}

void TdxInspectorCustomizingListBox::DragDrop(TObject* source, int x, int y) {
  if (IsInspectorDrag(source)) {
    // The drop is answered by the inspector. The two windows have different origins, so the point
    // goes through screen coordinates.
    const POINT screen = ClientToScreen(POINT{x, y});
    const POINT p = FInspector->ScreenToClient(screen);
    FInspector->DropAtClientPoint(p);
    return;
  }
  TListBox::DragDrop(source, x, y);
}

void TdxInspectorCustomizingListBox::WMNCCalcSize(TMessage& message) {
  TVK_INHERITED(message);
  // With a zero WParam the message carries a plain rectangle instead of the larger structure; that
  // form is passed over.
  if (FFlat && message.WParam) ShrinkClientByThinEdge(message);
}

void TdxInspectorCustomizingListBox::WMNCPaint(TMessage& message) {
  TVK_INHERITED(message);
  if (FFlat) PaintThinSunkenEdge(Handle());
}

TVK_MESSAGE_MAP(TdxInspectorCustomizingListBox, {CM_FONTCHANGED, &TdxInspectorCustomizingListBox::CMFontChanged},
                {WM_CAPTURECHANGED, &TdxInspectorCustomizingListBox::WMCaptureChanged},
                {WM_NCCALCSIZE, &TdxInspectorCustomizingListBox::WMNCCalcSize},
                {WM_NCPAINT, &TdxInspectorCustomizingListBox::WMNCPaint})

// ---- the window

TdxInspectorCustomizeForm::~TdxInspectorCustomizeForm() {
  // Hiding or closing has already cleared the pointer. It is still set when the window is
  // destroyed directly, and then the inspector must drop its own pointer to it.
  if (FInspector) FInspector->ForgetCustomizeForm(this);
}

void TdxInspectorCustomizeForm::FormCreate(TObject* sender) {
  (void)sender;
  // Each list is owned by its page. Until this has run both pointers are null, which is why other
  // methods test them.
  FRowsCustomizingListBox = CreateComponent<TdxInspectorRowsCustomizingListBox>(tsRows);
  FRowsCustomizingListBox->SetParent(tsRows);
  FRowsCustomizingListBox->SetAlign(TAlign::alClient);
  FCategoriesCustomizingListBox = CreateComponent<TdxInspectorCategoriesCustomizingListBox>(tsCategories);
  FCategoriesCustomizingListBox->SetParent(tsCategories);
  FCategoriesCustomizingListBox->SetAlign(TAlign::alClient);
  FCategoriesCustomizingListBox->OnClick = [this](TObject* s) { CategoriesListBoxClick(s); };
}

void TdxInspectorCustomizeForm::SetInspector(TCustomdxInspectorControl* value) {
  if (value == FInspector) return;
  FInspector = value;
  Refresh();
}

void TdxInspectorCustomizeForm::Refresh() {
  ++RebuildCount;
  if (FInspector) Font().SetName(FInspector->Font().Name());
  if (FRowsCustomizingListBox) {
    // The inspector goes in before the rebuild, which reads its rows, colour and flat setting.
    FRowsCustomizingListBox->SetInspector(FInspector);
    FRowsCustomizingListBox->Rebuild();
  }
  if (FCategoriesCustomizingListBox) {
    FCategoriesCustomizingListBox->SetInspector(FInspector);
    FCategoriesCustomizingListBox->Rebuild();
  }
  // Rebuild runs a click only if an item was selected before, so the button is set here for the
  // other cases, such as a list that was or has become empty.
  BDelete->SetEnabled(FCategoriesCustomizingListBox && FCategoriesCustomizingListBox->ItemIndex() >= 0);
}

void TdxInspectorCustomizeForm::WMSelectPage(TMessage& message) {
  if (FCategoriesCustomizingListBox) PageControl->SetActivePage(message.WParam ? tsCategories : tsRows);
  message.Result = 0;
}

void TdxInspectorCustomizeForm::WMRebuildLists(TMessage& message) {
  Refresh();
  message.Result = 0;
}

void TdxInspectorCustomizeForm::FormShow(TObject* sender) {
  (void)sender;
  if (!FInspector) return;
  RECT r{};
  GetWindowRect(FInspector->Handle(), &r);
  RECT work{};
  GetMonitorWorkArea(POINT{Left(), Top()}, work);
  int left = r.right;
  // The window goes to the right of the inspector unless there is more room on its left. An
  // inspector from 600 to 1000 in a work area from 0 to 1200 has 200 on the right and 600 on the
  // left, so a window 188 wide starts at 412. The bottom edges are aligned.
  if (work.right - r.right < r.left - work.left) left = r.left - Width();
  const int top = r.bottom - Height();
  SetBounds(std::max(left, 0), std::max(top, 0), Width(), Height());
  FInspector->DoShowCustomizeForm();
}

void TdxInspectorCustomizeForm::FormHide(TObject* sender) {
  (void)sender;
  // Closing calls this directly and the hiding may call it again; the second call finds no
  // inspector and does nothing.
  if (!FInspector) return;
  // The inspector is told while the link still stands; after that both sides forget each other.
  FInspector->DoHideCustomizeForm();
  FInspector->ForgetCustomizeForm(this);
  FInspector = nullptr;
}

void TdxInspectorCustomizeForm::FormClose(TObject* sender, TCloseAction& action) {
  // Closing hides: the inspector remembers the place and forgets the window, which then goes.
  FormHide(sender);
  action = TCloseAction::caFree;
}

void TdxInspectorCustomizeForm::BNewClick(TObject* sender) {
  (void)sender;
  if (!FInspector || FInNewCategory) return;
  // The dialog's loop runs the program's messages: the window may be closed or hidden, or its
  // inspector freed. The window's freeing waits until this click is over (its button's click is
  // still running), and only a window merely hidden still makes the category.
  TComponentRef<TCustomdxInspectorControl> inspector;
  inspector = FInspector;
  FInNewCategory = true;
  // Runs on each way out, an exception included. The mark is reset as it is read, so one waiting
  // release leads to one Release().
  TFinally releaseAfter(
      [this] {
        FInNewCategory = false;
        if (std::exchange(FReleaseWaits, false)) Release();
      },
      this);
  WideString caption;
  if (!dxInspectorNewCategory(this, caption)) return;
  // The local reference is asked, not FInspector: hiding the window clears FInspector although the
  // inspector still lives.
  if (FReleaseWaits || !inspector) return;
  int rowIndex = -1;
  {
    TUpdateScope update(inspector.Get());
    TdxInspectorRow* row = inspector->CreateRow(inspector->GetDefaultRowClass());
    row->SetCaption(caption);
    row->SetIsCategory(true);
    // Hidden, so that the categories list takes it up; that list shows hidden categories alone.
    row->SetVisible(false);
    rowIndex = inspector->IndexOfRow(row);
  }
  // Making the row or ending the update may have led to the window's release, and then its lists
  // are left as they are.
  if (FReleaseWaits) return;
  Refresh();
  // Sorting decides where the new category lands, so it is looked up by its row index.
  if (FCategoriesCustomizingListBox) FCategoriesCustomizingListBox->LocateByRowIndex(rowIndex);
}

void TdxInspectorCustomizeForm::CMRelease(TMessage& message) {
  if (FInNewCategory) {
    FReleaseWaits = true;
    // Returning without the inherited handling is what keeps the window alive; BNewClick releases
    // it later.
    return;
  }
  TVK_INHERITED(message);
}

bool TdxInspectorCustomizeForm::LetGoOfInspector() {
  if (!FInNewCategory) return false;
  // Cleared before Hide, so that FormHide finds no inspector and does not call back into the one
  // that is going. The mark set next also stops BNewClick from making a category.
  FInspector = nullptr;
  FReleaseWaits = true;
  Hide();
  return true;
}

void TdxInspectorCustomizeForm::CategoriesListBoxClick(TObject* sender) {
  (void)sender;
  BDelete->SetEnabled(FCategoriesCustomizingListBox->ItemIndex() >= 0);
}

void TdxInspectorCustomizeForm::BDeleteClick(TObject* sender) {
  (void)sender;
  if (!FInspector || !FCategoriesCustomizingListBox) return;
  // Items filled before rows came or went are rebuilt, not trusted to name their row.
  if (TdxInspectorRow* row = FCategoriesCustomizingListBox->RowOf(FCategoriesCustomizingListBox->ItemIndex())) delete row;
  Refresh();
}

TVK_MESSAGE_MAP(TdxInspectorCustomizeForm, {WM_DXINSPECTOR_SELECTPAGE, &TdxInspectorCustomizeForm::WMSelectPage},
                {CM_RELEASE, &TdxInspectorCustomizeForm::CMRelease},
                {WM_DXINSPECTOR_REBUILDLISTS, &TdxInspectorCustomizeForm::WMRebuildLists})

}  // namespace tvk
