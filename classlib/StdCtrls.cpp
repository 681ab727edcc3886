/*
 * Turns the system's list box, button and edit windows into controls and paints a label without a
 * window of its own. Properties live in fields, so they can be set before a window exists: making
 * the window applies them, and destroying it first saves what the window held, such as the
 * selection. A change the window can take goes to it as a message, while others make the window
 * anew. Notifications arrive through the message maps and lead on to methods and event handlers.
 * List items and memo lines sit behind string-list classes that keep the window up to date.
 */
#include "StdCtrls.h"

#include "Clipbrd.h"
#include "Convert.h"
#include "Forms.h"

#include <richedit.h>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace tvk {

UINT AlignmentTextFlags(TAlignment alignment) {
  switch (alignment) {
    case TAlignment::taRightJustify: return DT_RIGHT;
    case TAlignment::taCenter: return DT_CENTER;
    default: return DT_LEFT;
  }
}

TCustomLabel::TCustomLabel(TComponent* owner) : TGraphicControl(owner) {
  SetControlStyle(ControlStyle() | csOpaque);
  FWidth = 65;
  FHeight = 17;
}

void TCustomLabel::SetAlignment(TAlignment value) {
  if (value == FAlignment) return;
  FAlignment = value;
  Invalidate();
}

// Switching it off keeps the present size, since AdjustBounds then returns at once. Nothing
// follows that call, because its resize may free the label.
void TCustomLabel::SetAutoSize(bool value) {
  if (value == FAutoSize) return;
  FAutoSize = value;
  AdjustBounds();
}

void TCustomLabel::SetLayout(TTextLayout value) {
  if (value == FLayout) return;
  FLayout = value;
  Invalidate();
}

void TCustomLabel::SetWordWrap(bool value) {
  if (value == FWordWrap) return;
  FWordWrap = value;
  // Its resize handler may free the label: nothing of it is painted then.
  if (LivesThrough(*this, [this] { AdjustBounds(); })) Invalidate();
}

void TCustomLabel::SetShowAccelChar(bool value) {
  if (value == FShowAccelChar) return;
  FShowAccelChar = value;
  // "&&" and a lone "&" measure differently with the prefixes shown or not.
  if (LivesThrough(*this, [this] { AdjustBounds(); })) Invalidate();
}

void TCustomLabel::SetTransparent(bool value) {
  if (value == FTransparent) return;
  FTransparent = value;
  if (value) SetControlStyle(ControlStyle() & ~csOpaque);
  else SetControlStyle(ControlStyle() | csOpaque);
  Invalidate();
}

// The label registers with its focus control so that Notification can clear the pointer when that
// control goes; without it HasAccel would call a freed object.
void TCustomLabel::SetFocusControl(TWinControl* control) {
  if (control == FFocusControl) return;
  if (FFocusControl) FFocusControl->RemoveFreeNotification(this);
  FFocusControl = control;
  if (control) control->FreeNotification(this);
}

void TCustomLabel::Notification(TComponent* component, TOperation operation) {
  TGraphicControl::Notification(component, operation);
  if (operation == TOperation::opRemove && component == FFocusControl) FFocusControl = nullptr;
}

void TCustomLabel::Loaded() {
  TGraphicControl::Loaded();
  AdjustBounds();
}

WideString TCustomLabel::GetLabelText() { return Caption(); }

void TCustomLabel::DoDrawText(RECT& rect, UINT flags) {
  WideString text = GetLabelText();
  // An empty text (or a lone accelerator mark) still measures one line.
  if ((flags & DT_CALCRECT) && (text.empty() || (FShowAccelChar && text == L"&"))) text += L" ";
  if (!FShowAccelChar) flags |= DT_NOPREFIX;
  TCanvas& canvas = Canvas();
  canvas.Font().Assign(Font());
  // Disabled text is drawn twice, a highlight copy one pixel right and down, then a shadow copy
  // over it, which looks engraved. The second offset undoes the first, so a measured rect keeps
  // its origin.
  if (!Enabled()) {
    OffsetRect(&rect, 1, 1);
    canvas.Font().SetColor(clBtnHighlight);
    canvas.DrawText(rect, text, flags);
    OffsetRect(&rect, -1, -1);
    canvas.Font().SetColor(clBtnShadow);
    canvas.DrawText(rect, text, flags);
  } else {
    canvas.DrawText(rect, text, flags);
  }
}

void TCustomLabel::Paint() {
  TCanvas& canvas = Canvas();
  if (!FTransparent) {
    canvas.Brush().SetColor(Color());
    canvas.FillRect(ClientRect());
  }
  canvas.Brush().SetStyle(TBrushStyle::bsClear);
  RECT rect = ClientRect();
  UINT style = DT_EXPANDTABS | WordWrapTextFlags(FWordWrap) | AlignmentTextFlags(FAlignment);
  // The text is measured first: in a label 40 high, a text 16 high moves down 24 for the bottom
  // layout and 12 for the centre. A taller text gives a negative offset and starts above the top
  // edge.
  if (FLayout != TTextLayout::tlTop) {
    RECT calc = rect;
    DoDrawText(calc, style | DT_CALCRECT);
    int dy = FLayout == TTextLayout::tlBottom ? Height() - calc.bottom : (Height() - calc.bottom) / 2;
    OffsetRect(&rect, 0, dy);
  }
  DoDrawText(rect, style);
}

// The client width goes in as the wrapping width, so wrapped text grows in height, while unwrapped
// text sets the width by its longest line.
void TCustomLabel::AdjustBounds() {
  if ((ComponentState() & csReading) || !FAutoSize) return;
  RECT rect = ClientRect();
  {
    // The screen canvas is given up before the bounds change, because a resize handler may free
    // the label it was made from.
    TScreenCanvas screen(&Canvas());
    DoDrawText(rect, DT_EXPANDTABS | DT_CALCRECT | WordWrapTextFlags(FWordWrap));
  }
  SetAutoSizeBounds(rect.right, rect.bottom);
}

// Alignment decides which measure may follow the text: at the top or bottom only the height, at
// the sides only the width, and with client or custom alignment neither.
void TCustomLabel::SetAutoSizeBounds(int width, int height) {
  switch (Align()) {
    case TAlign::alTop:
    case TAlign::alBottom: width = Width(); break;
    case TAlign::alLeft:
    case TAlign::alRight: height = Height(); break;
    case TAlign::alClient:
    case TAlign::alCustom:
      width = Width();
      height = Height();
      break;
    case TAlign::alNone: break;
  }
  // The width the constraints leave, so a right-aligned label keeps its right edge.
  ApplyConstraints(width, height);
  // With Left 10 and a width going from 65 to 40, x becomes 35 and the right edge stays at 75.
  int x = Left();
  // A right-aligned label keeps its right edge.
  if (FAlignment == TAlignment::taRightJustify) x += Width() - width;
  SetBounds(x, Top(), width, height);
}

void TCustomLabel::CMTextChanged(TMessage&) {
  Invalidate();
  AdjustBounds();
}

void TCustomLabel::CMFontChanged(TMessage&) {
  if (LivesThrough(*this, [this] { AdjustBounds(); })) Invalidate();
}

bool TCustomLabel::HasAccel(wchar_t key) {
  return FFocusControl && FShowAccelChar && ShownAndEnabled() && FFocusControl->CanFocus() && IsAccel(key, Caption());
}

void TCustomLabel::CMDialogChar(TMessage& message) {
  if (!HasAccel(wchar_t(message.WParam))) return;
  FFocusControl->SetFocus();
  message.Result = 1;
}

TVK_MESSAGE_MAP(TCustomLabel, {CM_TEXTCHANGED, &TCustomLabel::CMTextChanged},
                {CM_FONTCHANGED, &TCustomLabel::CMFontChanged}, {CM_DIALOGCHAR, &TCustomLabel::CMDialogChar})

// --- TCustomListBox

namespace {

LRESULT SendToList(TCustomListBox* listBox, UINT msg, WPARAM wParam, LPARAM lParam) {
  return SendMessageW(listBox->Handle(), msg, wParam, lParam);
}

}  // namespace

// The list changes first and the window second, because InsertToWindow reads the row back from the
// list. Without a window the list alone holds it until CreateWnd sends the items.
void TListBoxStrings::InsertItem(int index, const WideString& s, TObject* object) {
  TStringList::InsertItem(index, s, object);
  if (FListBox->HandleAllocated()) FListBox->InsertToWindow(index);
}

// A list box has no message to replace a string, so the row is deleted and inserted again. That
// drops its selection, which is therefore read beforehand and set again if it was on this row.
void TListBoxStrings::Put(int index, const WideString& s) {
  TStringList::Put(index, s);
  if (!FListBox->HandleAllocated()) return;
  const int selected = FListBox->ItemIndex();
  SendToList(FListBox, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
  FListBox->InsertToWindow(index);
  if (selected == index) FListBox->SetItemIndex(index);
}

void TListBoxStrings::PutObject(int index, TObject* object) {
  TStringList::PutObject(index, object);
  if (FListBox->HandleAllocated())
    SendToList(FListBox, LB_SETITEMDATA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(object));
}

void TListBoxStrings::Delete(int index) {
  TStringList::Delete(index);
  if (FListBox->HandleAllocated()) SendToList(FListBox, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
}

void TListBoxStrings::Clear() {
  TStringList::Clear();
  FListBox->FItemIndex = -1;
  if (FListBox->HandleAllocated()) SendToList(FListBox, LB_RESETCONTENT, 0, 0);
}

// Each row is put back before the next is deleted, so the window is at full length again and b
// still names the right row.
void TListBoxStrings::Exchange(int a, int b) {
  TStringList::Exchange(a, b);
  if (!FListBox->HandleAllocated()) return;
  for (int index : {a, b}) {
    SendToList(FListBox, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
    FListBox->InsertToWindow(index);
  }
}

void TListBoxStrings::SetUpdateState(bool updating) {
  if (!FListBox->HandleAllocated()) return;
  SendToList(FListBox, WM_SETREDRAW, updating ? FALSE : TRUE, 0);
  if (!updating) InvalidateRect(FListBox->Handle(), nullptr, TRUE);
}

TCustomListBox::TCustomListBox(TComponent* owner)
    : TWinControl(owner), FItems(std::make_unique<TListBoxStrings>(this)) {
  SetBounds(0, 0, 121, 97);
  SetTabStop(true);
  SetColor(clWindow);
}

TCustomListBox::~TCustomListBox() = default;

// LBS_SORT is left out because the list does the sorting and rows go in by index, which keeps both
// numberings equal. LBS_NODATA needs fixed owner drawing and no LBS_HASSTRINGS, hence the choice
// below.
void TCustomListBox::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  params.SubClassName = L"LISTBOX";
  params.Style |= WS_VSCROLL | WS_BORDER | LBS_NOTIFY;
  // A virtual list keeps no data in the window: its items are drawn from OnData.
  params.Style |= IsVirtual() ? LBS_NODATA | LBS_OWNERDRAWFIXED : LBS_HASSTRINGS;
  if (!FIntegralHeight) params.Style |= LBS_NOINTEGRALHEIGHT;
  if (FMultiSelect) params.Style |= LBS_EXTENDEDSEL;
  if (FStyle == TListBoxStyle::lbOwnerDrawFixed) params.Style |= LBS_OWNERDRAWFIXED;
  if (FStyle == TListBoxStyle::lbOwnerDrawVariable) params.Style |= LBS_OWNERDRAWVARIABLE;
}

void TCustomListBox::SetSorted(bool value) {
  if (value == Sorted() || IsVirtual()) return;
  FItems->SetDuplicates(TDuplicates::dupAccept);  // two items may share a caption, as in the system's sorted list
  FItems->SetSorted(value);
  // The window shows the items in their new order.
  if (value && HandleAllocated()) RecreateWnd();
}

// The order matters: the row height comes before the rows, the rows go in with redrawing off, and
// the kept index comes last because its row must exist to be selected.
void TCustomListBox::CreateWnd() {
  TWinControl::CreateWnd();
  if (!HandleAllocated()) return;  // a handler moved it where no window is made yet
  if (FStyle == TListBoxStyle::lbOwnerDrawFixed || IsVirtual()) SendToList(this, LB_SETITEMHEIGHT, 0, FItemHeight);
  WithinBracket([this] { SendToList(this, WM_SETREDRAW, FALSE, 0); },
                [this] { SendToList(this, WM_SETREDRAW, TRUE, 0); },
                [this] {
                  if (IsVirtual())
                    SendToList(this, LB_SETCOUNT, static_cast<WPARAM>(FCount), 0);
                  else
                    for (int i = 0; i < FItems->Count(); ++i) InsertToWindow(i);
                });
  SetItemIndex(FItemIndex);
}

// The current item is asked for while the window can still answer, and CreateWnd selects it again.
void TCustomListBox::DestroyWindowHandle() {
  FItemIndex = ItemIndex();
  TWinControl::DestroyWindowHandle();
}

void TCustomListBox::InsertToWindow(int index) {
  if (IsVirtual()) return;
  SendToList(this, LB_INSERTSTRING, static_cast<WPARAM>(index),
             reinterpret_cast<LPARAM>(FItems->Get(index).c_str()));
  SendToList(this, LB_SETITEMDATA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(FItems->Objects(index)));
  // MeasureItem may change the height it is handed, or leave the common one. The result stays
  // within a list box's row limit of 255, so 300 becomes 255 and 0 becomes 1.
  if (FStyle == TListBoxStyle::lbOwnerDrawVariable) {
    // Measured here rather than through the parent, which a list shown as a pop-up may not have.
    int height = FItemHeight;
    MeasureItem(index, height);
    SendToList(this, LB_SETITEMHEIGHT, static_cast<WPARAM>(index), std::clamp(height, 1, 255));
  }
}

int TCustomListBox::Count() const { return IsVirtual() ? FCount : FItems->Count(); }

void TCustomListBox::SetCount(int value) {
  if (!IsVirtual()) return;
  FCount = ClampSize(value, 0, INT_MAX);
  if (HandleAllocated()) SendToList(this, LB_SETCOUNT, static_cast<WPARAM>(value), 0);
}

int TCustomListBox::ItemIndex() {
  if (!HandleAllocated()) return FItemIndex;
  const LRESULT index = SendToList(this, FMultiSelect ? LB_GETCARETINDEX : LB_GETCURSEL, 0, 0);
  return index == LB_ERR ? -1 : static_cast<int>(index);
}

// An index outside the list becomes -1, no selection: with 3 items, 2 is taken but 3 is not. The
// field is set even without a window, for CreateWnd to apply.
void TCustomListBox::SetItemIndex(int index) {
  if (index < -1 || index >= Count()) index = -1;
  FItemIndex = index;
  if (!HandleAllocated()) return;
  if (FMultiSelect)
    SendToList(this, LB_SETCARETINDEX, static_cast<WPARAM>(index), 0);
  else
    SendToList(this, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void TCustomListBox::SetMultiSelect(bool value) {
  if (value == FMultiSelect) return;
  FMultiSelect = value;
  if (HandleAllocated()) RecreateWnd();
}

bool TCustomListBox::Selected(int index) {
  if (!HandleAllocated()) return FItemIndex >= 0 && index == FItemIndex;
  return SendToList(this, LB_GETSEL, static_cast<WPARAM>(index), 0) > 0;
}

int TCustomListBox::TopIndex() {
  if (!HandleAllocated()) return 0;
  return static_cast<int>(SendToList(this, LB_GETTOPINDEX, 0, 0));
}

void TCustomListBox::SetTopIndex(int index) { SendToList(this, LB_SETTOPINDEX, static_cast<WPARAM>(index), 0); }

WideString TCustomListBox::ItemText(int index) {
  if (!IsVirtual()) return index >= 0 && index < FItems->Count() ? FItems->Get(index) : WideString();
  WideString data;
  if (OnData) CallHandler(OnData, this, index, data);
  return data;
}

int TCustomListBox::DoFindData(const WideString& text) {
  return OnDataFind ? CallHandler(OnDataFind, this, text) : -1;
}

void TCustomListBox::SetStyle(TListBoxStyle value) {
  if (value == FStyle) return;
  FStyle = value;
  if (HandleAllocated()) RecreateWnd();
}

void TCustomListBox::SetItemHeight(int value) {
  value = ClampSize(value, 1);
  if (value == FItemHeight) return;
  FItemHeight = value;
  if (HandleAllocated()) RecreateWnd();
}

void TCustomListBox::SetIntegralHeight(bool value) {
  if (value == FIntegralHeight) return;
  FIntegralHeight = value;
  if (HandleAllocated()) RecreateWnd();
}

// Walks down from the first visible row and stops at a row that starts below the point. With rows
// 16 high and row 2 on top, a y of 20 is past row 2 (0 to 16) and hits row 3 (16 to 32).
int TCustomListBox::ItemAtPos(POINT p, bool existing) {
  const int count = Count();
  if (count == 0) return existing ? -1 : 0;
  const int top = static_cast<int>(SendToList(this, LB_GETTOPINDEX, 0, 0));
  for (int i = std::max(top, 0); i < count; ++i) {
    RECT r = ItemRect(i);
    if (r.top > p.y) break;
    if (PtInRect(&r, p)) return i;
  }
  return existing ? -1 : count - 1;
}

RECT TCustomListBox::ItemRect(int index) {
  RECT r{};
  if (SendToList(this, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)) == LB_ERR)
    return RECT{};
  return r;
}

// The system compares beginnings without regard to case, starts after the given index and wraps
// round to the top, so a start of -1 searches the list from its first item.
int TCustomListBox::SelectString(int start, const WideString& text) {
  const LRESULT found =
      SendToList(this, LB_SELECTSTRING, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text.c_str()));
  return found == LB_ERR ? -1 : static_cast<int>(found);
}

void TCustomListBox::MeasureItem(int index, int& height) { (void)index; (void)height; }

void TCustomListBox::DrawItem(int index, const RECT& rect, TOwnerDrawState state) {
  (void)state;
  FCanvas.FillRect(rect);
  if (index >= 0 && index < Count()) FCanvas.TextOut(rect.left + 2, rect.top, ItemText(index));
}

TVK_MESSAGE_MAP(TCustomListBox, {CN_DRAWITEM, &TCustomListBox::CNDrawItem})

void TCustomListBox::CNDrawItem(TMessage& message) {
  const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(message.LParam);
  const TOwnerDrawState state = OwnerDrawStateOf(item.itemState);
  // The item's context is lent to the canvas for the drawing only, an error's way out included.
  int saved = 0;
  WithinBracket(
      [&] {
        saved = SaveDC(item.hDC);
        FCanvas.SetHandle(item.hDC);
      },
      [&] {
        FCanvas.SetHandle(nullptr);
        RestoreDC(item.hDC, saved);
      },
      [&] {
        // The font is copied afresh for each row, so a selected row's highlight colour does not
        // carry over to the next.
        FCanvas.Font().Assign(Font());
        if (state & odSelected) {
          FCanvas.Brush().SetColor(clHighlight);
          FCanvas.Font().SetColor(clHighlightText);
        } else {
          FCanvas.Brush().SetColor(Color());
        }
        // An empty list with the focus reports item -1, whose row is only filled and given the
        // focus rectangle.
        const int index = static_cast<int>(item.itemID);
        if (index >= 0 && index < Count())
          DrawItem(index, item.rcItem, state);
        else
          FCanvas.FillRect(item.rcItem);
        if (state & odFocused) DrawFocusRect(item.hDC, &item.rcItem);
      });
  message.Result = 1;
}

TOwnerDrawState OwnerDrawStateOf(UINT itemState) {
  static constexpr std::pair<UINT, TOwnerDrawStateFlag> kMap[] = {
      {ODS_SELECTED, odSelected}, {ODS_GRAYED, odGrayed},       {ODS_DISABLED, odDisabled},
      {ODS_CHECKED, odChecked},   {ODS_FOCUS, odFocused},       {ODS_DEFAULT, odDefault},
      {ODS_HOTLIGHT, odHotLight}, {ODS_INACTIVE, odInactive},   {ODS_NOACCEL, odNoAccel},
      {ODS_NOFOCUSRECT, odNoFocusRect}, {ODS_COMBOBOXEDIT, odComboBoxEdit}};
  TOwnerDrawState state = 0;
  for (const auto& [system, flag] : kMap)
    if (itemState & system) state |= flag;
  return state;
}

// ---- TButton

TButton::TButton(TComponent* owner) : TWinControl(owner) {
  // The system button reports its clicks itself (BN_CLICKED).
  SetControlStyle(ControlStyle() & ~(csClickEvents | csDoubleClicks | csCaptureMouse));
  SetBounds(0, 0, 75, 25);
  SetTabStop(true);
}

void TButton::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  params.SubClassName = L"BUTTON";
  params.Style |= FActive ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
}

void TButton::CreateWnd() {
  TWinControl::CreateWnd();
  HandFont(false);
}

// The window draws with the handle it is given and does not copy the font, so the button keeps its
// own font object for it.
void TButton::HandFont(bool redraw) {
  if (!HandleAllocated()) return;
  FWindowFont.Assign(Font());
  SendMessageW(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(FWindowFont.Handle()), redraw);
}

void TButton::CMFontChanged(TMessage& message) {
  HandFont(true);
  TVK_INHERITED(message);
}

// A focused button takes the default look from the default one. With OK as default and Cancel
// focused, Cancel is active; when no button has the focus, OK is.
void TButton::SetDefault(bool value) {
  FDefault = value;
  TCustomForm* form = GetParentForm(this);
  auto* focused = form ? dynamic_cast<TButton*>(form->ActiveControl()) : nullptr;
  SetActive(focused ? focused == this : FDefault);
}

void TButton::SetActive(bool value) {
  FActive = value;
  if (HandleAllocated()) SendMessageW(Handle(), BM_SETSTYLE, value ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

void TButton::Click() {
  // The form gets the result before the inherited click, so a click handler that sets another one
  // has the last word.
  if (FModalResult != 0)
    if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(FModalResult);
  TWinControl::Click();
}

void TButton::CNCommand(TMessage& message) {
  if (HIWORD(message.WParam) == BN_CLICKED) Click();
}

// Enter goes to the active button and Escape to the cancel button, both without Shift, Alt or
// Ctrl. Result 1 marks the key as used.
void TButton::CMDialogKey(TMessage& message) {
  const WORD key = WORD(message.WParam);
  const TShiftState shift = KeyboardShiftState(message.LParam) & (ssShift | ssAlt | ssCtrl);
  if (Enabled() && Visible() && shift == 0 && ((key == VK_RETURN && FActive) || (key == VK_ESCAPE && FCancel))) {
    Click();
    message.Result = 1;
    return;
  }
  TVK_INHERITED(message);
}

void TButton::CMDialogChar(TMessage& message) {
  if (!HasAccel(wchar_t(message.WParam))) {
    TVK_INHERITED(message);
    return;
  }
  // The focus moves first and there is a click only if it arrived; the key counts as used either
  // way.
  SetFocus();
  if (Focused()) Click();
  message.Result = 1;
}

void TButton::CMFocusChanged(TMessage& message) {
  auto* focused = reinterpret_cast<TWinControl*>(message.LParam);
  SetActive(dynamic_cast<TButton*>(focused) ? focused == this : FDefault);
  TVK_INHERITED(message);
}

TVK_MESSAGE_MAP(TButton, {CN_COMMAND, &TButton::CNCommand}, {CM_DIALOGKEY, &TButton::CMDialogKey},
                {CM_DIALOGCHAR, &TButton::CMDialogChar},
                {CM_FOCUSCHANGED, &TButton::CMFocusChanged}, {CM_FONTCHANGED, &TButton::CMFontChanged})

// ---- edit

namespace {

#ifndef EM_SETCUEBANNER
constexpr UINT EM_SETCUEBANNER = 0x1501;
#endif

DWORD AlignmentEditStyle(TAlignment alignment) {
  switch (alignment) {
    case TAlignment::taRightJustify: return ES_RIGHT;
    case TAlignment::taCenter: return ES_CENTER;
    default: return ES_LEFT;
  }
}

}  // namespace

// ---- the length limit by whole characters

namespace {

// A rich edit answers for its text mode; a plain edit knows no such message.
bool IsRichEditWindow(HWND window) { return SendMessageW(window, EM_GETTEXTMODE, 0, 0) != 0; }

// The units the window holds as its limit counts them (a rich edit's line
// break is one).
std::int64_t LimitedUnits(HWND window) {
  if (IsRichEditWindow(window)) {
    GETTEXTLENGTHEX query{GTL_DEFAULT | GTL_NUMCHARS, 1200};
    return SendMessageW(window, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&query), 0);
  }
  return GetWindowTextLengthW(window);
}

// A rich edit pastes on Ctrl+V and Shift+Insert itself, past WM_PASTE.
bool IsRichEditPasteKey(HWND window, const TMessage& message) {
  // A negative state means the key is down. Alt rules a paste out, because AltGr reads as Ctrl
  // with Alt and types a character.
  if (message.Msg != WM_KEYDOWN || GetKeyState(VK_MENU) < 0) return false;
  const bool control = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
  const bool paste = (message.WParam == 'V' && control) || (message.WParam == VK_INSERT && shift && !control);
  return paste && IsRichEditWindow(window);
}

}  // namespace

// Answers true when the message is dealt with, swallowed or replaced by a shortened text through
// passOn, and false when the window should handle it as usual. The window's own limit counts
// single units and could keep half a surrogate pair or half a CR LF.
bool TLimitKeepsPairs::Filter(HWND window, TMessage& message, const std::function<void(TMessage&)>& passOn) {
  // The units the window's limit leaves for what replaces the selection.
  const auto room = [window] {
    // The selection is about to be replaced, so its units count as free: with a limit of 10, a
    // text of 9 and 2 selected, 7 are kept and 3 are left.
    DWORD start = 0, end = 0;
    SendMessageW(window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const std::int64_t kept = LimitedUnits(window) - (std::int64_t(end) - start);
    return std::int64_t(DWORD(SendMessageW(window, EM_GETLIMITTEXT, 0, 0))) - std::max<std::int64_t>(kept, 0);
  };
  // A plain multi-line edit's line break is CR LF, two units (a rich edit's is one).
  const auto twoUnitBreaks = [window] {
    return (GetWindowLongW(window, GWL_STYLE) & ES_MULTILINE) && !IsRichEditWindow(window);
  };
  if (message.Msg == WM_CHAR) {
    const auto key = wchar_t(message.WParam);
    // Whatever character comes next clears the flag, so only a low half directly after a refused
    // high half is dropped.
    const bool dropLow = std::exchange(FDropLowHalf, false);
    if (dropLow && IS_LOW_SURROGATE(key)) return true;
    // Enter types a whole break or none.
    if (key == L'\r' && twoUnitBreaks()) return room() < 2;
    // A high half needs room for its partner too. With one unit left it is refused, and the flag
    // makes the low half in the next WM_CHAR go with it.
    if (!IS_HIGH_SURROGATE(key) || room() >= 2) return false;
    FDropLowHalf = true;
    return true;
  }
  const LONG style = GetWindowLongW(window, GWL_STYLE);
  WideString text;
  if (message.Msg == EM_REPLACESEL && message.LParam) {
    text = reinterpret_cast<const wchar_t*>(message.LParam);
  } else if (message.Msg == WM_PASTE || IsRichEditPasteKey(window, message)) {
    if (style & ES_READONLY) return false;
    text = Clipboard().AsText();
    // A single line takes the clipboard's first line only.
    if (!(style & ES_MULTILINE)) text.resize(std::min(text.size(), text.find_first_of(L"\r\n")));
  } else {
    return false;
  }
  // A text that just fits, 3 units with 3 left, passes unchanged. The room can be negative when
  // the limit was lowered below the text already held, so it is raised to 0 before it becomes an
  // unsigned size.
  const std::int64_t left = room();
  if (std::int64_t(text.size()) <= left) return false;
  const std::size_t units = std::size_t(std::max<std::int64_t>(left, 0));
  const WideString cut = text.substr(0, twoUnitBreaks() ? WholeLineBreakCut(text, units) : WholeCharCut(text, units));
  // The cut text goes in as EM_REPLACESEL whatever came: a paste can be undone, while a
  // replacement keeps the caller's choice. The pointer is into cut, which outlives the call.
  TMessage replace{EM_REPLACESEL, message.Msg == EM_REPLACESEL ? message.WParam : WPARAM(TRUE),
                   reinterpret_cast<LPARAM>(cut.c_str()), 0};
  passOn(replace);
  message.Result = message.Msg == EM_REPLACESEL ? replace.Result : 0;
  return true;
}

TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner) {
  SetBounds(Left(), Top(), 121, 21);
  SetTabStop(true);
  SetColor(clWindow);
  SetParentColor(false);
}

// While there is a window its text counts and FText is a copy refreshed on each call. The
// reference is to that field, so a later call can change what it shows.
const WideString& TCustomEdit::Text() {
  if (HandleAllocated()) ReadWindowText();
  return FText;
}

// The buffer has one place more for the closing null, 4 for "abc", and the resize keeps just the
// units copied, which can be fewer than announced.
void TCustomEdit::ReadWindowText() {
  WideString text(std::size_t(GetWindowTextLengthW(Handle())) + 1, L'\0');
  text.resize(std::size_t(GetWindowTextW(Handle(), text.data(), int(text.size()))));
  FText = std::move(text);
}

DWORD TCustomEdit::EditStyle() const {
  DWORD style = 0;
  if (FCharCase == TEditCharCase::ecUpperCase) style |= ES_UPPERCASE;
  if (FCharCase == TEditCharCase::ecLowerCase) style |= ES_LOWERCASE;
  if (FOEMConvert) style |= ES_OEMCONVERT;
  if (!FHideSelection) style |= ES_NOHIDESEL;
  if (FReadOnly) style |= ES_READONLY;
  if (FPasswordChar != 0) style |= ES_PASSWORD;
  return style;
}

void TCustomEdit::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  params.SubClassName = L"EDIT";
  params.Style |= ES_AUTOHSCROLL | ES_LEFT | EditStyle();
  params.ExStyle |= WS_EX_CLIENTEDGE;
}

namespace {

// Where a selection of Length from Start ends, summed in 64 bits and kept
// within an int: a length up to INT_MAX reaches the end of the text.
int SelectionEnd(int start, int length) { return ClampSize(std::int64_t(start) + length, INT_MIN, INT_MAX); }

}  // namespace

void TCustomEdit::CreateWnd() {
  TWinControl::CreateWnd();
  if (!HandleAllocated()) return;  // a handler moved it where no window is made yet
  HWND window = Handle();
  HandFont(false);
  // A limit of 0 asks for the system's largest, not for an empty edit.
  SendMessageW(window, EM_LIMITTEXT, WPARAM(FMaxLength), 0);
  if (FPasswordChar != 0) SendMessageW(window, EM_SETPASSWORDCHAR, WPARAM(FPasswordChar), 0);
  if (!FTextHint.empty()) SendMessageW(window, EM_SETCUEBANNER, FALSE, reinterpret_cast<LPARAM>(FTextHint.c_str()));
  SendMessageW(window, EM_SETMODIFY, FModified, 0);
  // Only a selection kept by DestroyWindowHandle is restored, and just once.
  if (FSelectionKept) {
    SendMessageW(window, EM_SETSEL, WPARAM(FSelStart), LPARAM(SelectionEnd(FSelStart, FSelLength)));
    FSelectionKept = false;
  }
}

// The filter sits at the last step, after the message handlers. Its shortened text goes straight
// to the inherited handler, since coming back through here would filter it again.
void TCustomEdit::DefaultHandler(TMessage& message) {
  if (HandleAllocated() &&
      FLimitKeepsPairs.Filter(Handle(), message, [this](TMessage& m) { TWinControl::DefaultHandler(m); }))
    return;
  TWinControl::DefaultHandler(message);
}

// Everything is read before the inherited call, after which the window can no longer answer. The
// fields then serve the getters and the next CreateWnd.
void TCustomEdit::DestroyWindowHandle() {
  if (HandleAllocated()) {
    ReadWindowText();
    FModified = SendMessageW(Handle(), EM_GETMODIFY, 0, 0) != 0;
    FSelStart = SelStart();
    FSelLength = SelLength();
    FSelectionKept = true;
  }
  TWinControl::DestroyWindowHandle();
}

void TCustomEdit::HandFont(bool redraw) {
  if (!HandleAllocated()) return;
  FWindowFont.Assign(Font());
  SendMessageW(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(FWindowFont.Handle()), redraw);
}

// The case is a style given at creation, so a change makes the window anew; DestroyWindowHandle
// and CreateWnd carry the selection and the modified flag across.
void TCustomEdit::SetCharCase(TEditCharCase value) {
  if (value == FCharCase) return;
  FCharCase = value;
  RecreateWnd();
}

void TCustomEdit::SetMaxLength(int value) {
  FMaxLength = std::max(value, 0);
  if (HandleAllocated()) SendMessageW(Handle(), EM_LIMITTEXT, WPARAM(FMaxLength), 0);
}

void TCustomEdit::SetOEMConvert(bool value) {
  if (value == FOEMConvert) return;
  FOEMConvert = value;
  RecreateWnd();
}

void TCustomEdit::SetHideSelection(bool value) {
  if (value == FHideSelection) return;
  FHideSelection = value;
  RecreateWnd();
}

void TCustomEdit::SetPasswordChar(wchar_t value) {
  if (value == FPasswordChar) return;
  FPasswordChar = value;
  if (!HandleAllocated()) return;
  SendMessageW(Handle(), EM_SETPASSWORDCHAR, WPARAM(value), 0);
  Invalidate();
}

void TCustomEdit::SetReadOnly(bool value) {
  if (value == FReadOnly) return;
  FReadOnly = value;
  if (HandleAllocated()) SendMessageW(Handle(), EM_SETREADONLY, value, 0);
}

bool TCustomEdit::Modified() {
  return HandleAllocated() ? SendMessageW(Handle(), EM_GETMODIFY, 0, 0) != 0 : FModified;
}

void TCustomEdit::SetModified(bool value) {
  FModified = value;
  if (HandleAllocated()) SendMessageW(Handle(), EM_SETMODIFY, value, 0);
}

void TCustomEdit::SetTextHint(const WideString& value) {
  if (value == FTextHint) return;
  FTextHint = value;
  if (HandleAllocated()) SendMessageW(Handle(), EM_SETCUEBANNER, FALSE, reinterpret_cast<LPARAM>(FTextHint.c_str()));
}

// The position comes through the pointer because the message's return value has only 16 bits for
// it.
int TCustomEdit::SelStart() {
  if (!HandleAllocated()) return FSelStart;
  DWORD start = 0;
  SendMessageW(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
  return int(start);
}

void TCustomEdit::SetSelStart(int value) {
  FSelStart = value;
  FSelLength = 0;
  if (HandleAllocated()) SendMessageW(Handle(), EM_SETSEL, WPARAM(value), LPARAM(value));
}

int TCustomEdit::SelLength() {
  if (!HandleAllocated()) return FSelLength;
  DWORD start = 0, end = 0;
  SendMessageW(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return int(end - start);
}

void TCustomEdit::SetSelLength(int value) {
  FSelLength = value;
  if (!HandleAllocated()) return;
  const int start = SelStart();
  // A start of 5 with a length of INT_MAX would pass the int range; SelectionEnd holds it at
  // INT_MAX, which selects to the end.
  SendMessageW(Handle(), EM_SETSEL, WPARAM(start), LPARAM(SelectionEnd(start, value)));
}

// The start is held within the text because substr raises beyond it, while too long a length is
// cut: in "hello", start 3 and length 10 give "lo".
WideString TCustomEdit::SelText() {
  const WideString& text = Text();
  const std::size_t start = std::min(std::size_t(std::max(SelStart(), 0)), text.size());
  return text.substr(start, std::size_t(std::max(SelLength(), 0)));
}

void TCustomEdit::SetSelText(const WideString& value) {
  if (HandleAllocated()) {
    SendMessageW(Handle(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(value.c_str()));
    return;
  }
  // Without a window the kept selection is replaced in the kept text.
  const std::size_t start = std::min(std::size_t(std::max(FSelStart, 0)), FText.size());
  // The change goes through SetText like any text set from code. In "hello", start 1 and length 3
  // replaced by "a" give "hao" with the caret at 2.
  WideString text = FText;
  text.replace(start, std::size_t(std::max(FSelLength, 0)), value);
  SetText(text);
  FSelStart = int(start + value.size());
  FSelLength = 0;
}

void TCustomEdit::SelectAll() {
  if (HandleAllocated()) SendMessageW(Handle(), EM_SETSEL, 0, -1);
}

void TCustomEdit::ClearSelection() { Perform(WM_CLEAR); }
void TCustomEdit::CopyToClipboard() { Perform(WM_COPY); }
void TCustomEdit::CutToClipboard() { Perform(WM_CUT); }
void TCustomEdit::PasteFromClipboard() { Perform(WM_PASTE); }
bool TCustomEdit::CanUndo() { return HandleAllocated() && SendMessageW(Handle(), EM_CANUNDO, 0, 0) != 0; }
void TCustomEdit::Undo() { Perform(WM_UNDO); }

void TCustomEdit::ClearUndo() {
  if (HandleAllocated()) SendMessageW(Handle(), EM_EMPTYUNDOBUFFER, 0, 0);
}

void TCustomEdit::DoEnter() {
  // A click places the caret itself; a multi-line edit keeps its caret.
  if (FAutoSelect && !(ControlState() & csLButtonDown) && HandleAllocated() &&
      !(GetWindowLongW(Handle(), GWL_STYLE) & ES_MULTILINE))
    SelectAll();
  TWinControl::DoEnter();
}

void TCustomEdit::Change() {
  if (OnChange) CallHandler(OnChange, this);
}

void TCustomEdit::CNCommand(TMessage& message) {
  if (HIWORD(message.WParam) == EN_CHANGE) {
    ReadWindowText();
    Change();
  }
  message.Result = 0;
}

// A text set from code while there is no window changes it too, and so does
// one set into a multi-line window, which reports no EN_CHANGE for it.
void TCustomEdit::CMTextChanged(TMessage& message) {
  // A single-line window sends EN_CHANGE for such a text and CNCommand reports it, so calling
  // Change here too would raise the event twice.
  TVK_INHERITED(message);
  if (!HandleAllocated() || (GetWindowLongW(Handle(), GWL_STYLE) & ES_MULTILINE)) Change();
}

void TCustomEdit::CMFontChanged(TMessage& message) {
  HandFont(true);
  TVK_INHERITED(message);
}

TVK_MESSAGE_MAP(TCustomEdit, {CN_COMMAND, &TCustomEdit::CNCommand}, {CM_TEXTCHANGED, &TCustomEdit::CMTextChanged},
                {CM_FONTCHANGED, &TCustomEdit::CMFontChanged})

// ---- memo lines

namespace {

// A memo's text as lines: split at CR LF, LF or CR; a last line break ends
// the last line rather than starting an empty one.
std::vector<WideString> SplitMemoLines(std::wstring_view text) {
  // The text a, CR LF, CR LF, b, LF gives a, an empty line and b. LF followed by CR counts as two
  // breaks, and an empty text has no lines.
  std::vector<WideString> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of(L"\r\n", start);
    if (end == std::wstring_view::npos) end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    start = end;
    if (start < text.size() && text[start] == L'\r') ++start;
    if (start < text.size() && text[start] == L'\n') ++start;
  }
  return lines;
}

// The lines joined by CR LF, without one after the last.
WideString JoinMemoLines(const std::vector<WideString>& lines) {
  WideString text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) text += L"\r\n";
    text += lines[i];
  }
  return text;
}

}  // namespace

// Each call gives a fresh copy, split from the whole text or taken from the update's lines, so
// Count and Get in a loop cost a full pass every time.
std::vector<WideString> TMemoStrings::Lines() const {
  if (FUpdating) return *FUpdating;
  return SplitMemoLines(FMemo->Text());
}

// Put, Insert, Delete and Clear hand over their changed copy here. Within an update it just
// replaces the working lines; otherwise the joined text goes to the memo at once and Changed
// reports it.
void TMemoStrings::Store(std::vector<WideString> lines) {
  if (FUpdating) {
    *FUpdating = std::move(lines);
    return;
  }
  FMemo->SetText(JoinMemoLines(lines));
  Changed();
}

int TMemoStrings::Count() const { return int(Lines().size()); }

WideString TMemoStrings::Get(int index) const {
  const auto lines = Lines();
  if (index < 0 || index >= int(lines.size())) Error(L"List index out of bounds (%d)", index);
  return lines[std::size_t(index)];
}

void TMemoStrings::Put(int index, const WideString& s) {
  auto lines = Lines();
  if (index < 0 || index >= int(lines.size())) Error(L"List index out of bounds (%d)", index);
  lines[std::size_t(index)] = s;
  Store(std::move(lines));
}

void TMemoStrings::Insert(int index, const WideString& s) {
  auto lines = Lines();
  // An index equal to the count appends; Put and Delete need an existing line.
  if (index < 0 || index > int(lines.size())) Error(L"List index out of bounds (%d)", index);
  lines.insert(lines.begin() + index, s);
  Store(std::move(lines));
}

void TMemoStrings::Delete(int index) {
  auto lines = Lines();
  if (index < 0 || index >= int(lines.size())) Error(L"List index out of bounds (%d)", index);
  lines.erase(lines.begin() + index);
  Store(std::move(lines));
}

void TMemoStrings::Clear() { Store({}); }

// An update works on a copy of the lines and writes the text once at its end.
void TMemoStrings::SetUpdateState(bool updating) {
  if (updating) {
    FUpdating = SplitMemoLines(FMemo->Text());
    return;
  }
  // An update must have been begun, as the copy is read unchecked. It is reset before the text is
  // set, so a change handler reads the memo's new text and not the emptied copy.
  std::vector<WideString> lines = std::move(*FUpdating);
  FUpdating.reset();
  FMemo->SetText(JoinMemoLines(lines));
}

// ---- memo

TCustomMemo::TCustomMemo(TComponent* owner) : TCustomEdit(owner), FLines(std::make_unique<TMemoStrings>(this)) {
  SetBounds(Left(), Top(), 185, 89);
  SetAutoSelect(false);
}

void TCustomMemo::CreateParams(TCreateParams& params) {
  TCustomEdit::CreateParams(params);
  // Sideways scrolling from the inherited styles would turn word wrap off, and two alignment bits
  // must not meet, so all are cleared before the memo sets its own.
  params.Style &= ~DWORD(ES_AUTOHSCROLL | ES_LEFT | ES_RIGHT | ES_CENTER);
  params.Style |= ES_MULTILINE | ES_AUTOVSCROLL | AlignmentEditStyle(FAlignment);
  if (FScrollBars == TScrollStyle::ssHorizontal || FScrollBars == TScrollStyle::ssBoth) params.Style |= WS_HSCROLL;
  if (FScrollBars == TScrollStyle::ssVertical || FScrollBars == TScrollStyle::ssBoth) params.Style |= WS_VSCROLL;
  // Without word wrap long lines scroll; a horizontal bar scrolls them too.
  if (!FWordWrap || (params.Style & WS_HSCROLL)) params.Style |= ES_AUTOHSCROLL;
}

void TCustomMemo::SetAlignment(TAlignment value) {
  if (value == FAlignment) return;
  FAlignment = value;
  RecreateWnd();
}

void TCustomMemo::SetScrollBars(TScrollStyle value) {
  if (value == FScrollBars) return;
  FScrollBars = value;
  RecreateWnd();
}

void TCustomMemo::SetWordWrap(bool value) {
  if (value == FWordWrap) return;
  FWordWrap = value;
  RecreateWnd();
}

POINT TCustomMemo::CaretPos() {
  if (!HandleAllocated()) return POINT{};
  const int start = SelStart();
  const int line = int(SendMessageW(Handle(), EM_LINEFROMCHAR, WPARAM(start), 0));
  const int lineStart = int(SendMessageW(Handle(), EM_LINEINDEX, WPARAM(line), 0));
  return POINT{start - lineStart, line};
}

void TCustomMemo::SetCaretPos(POINT value) {
  if (!HandleAllocated()) return;
  // A line past the end answers -1 and leaves the caret alone. EM_LINELENGTH takes a character
  // position, not a line number, hence lineStart. The column stays in the line: 10 on 3 characters
  // starting at 4 gives 7.
  const int lineStart = int(SendMessageW(Handle(), EM_LINEINDEX, WPARAM(value.y), 0));
  if (lineStart < 0) return;
  const int lineLength = int(SendMessageW(Handle(), EM_LINELENGTH, WPARAM(lineStart), 0));
  SetSelStart(lineStart + std::clamp(int(value.x), 0, lineLength));
}

void TCustomMemo::KeyPress(wchar_t& key) {
  // The inherited call comes first, so a key handler still sees an Enter or Tab that is dropped
  // afterwards.
  TCustomEdit::KeyPress(key);
  // What the memo does not want reaches the form instead of the text.
  if ((key == L'\r' && !FWantReturns) || (key == L'\t' && !FWantTabs)) key = 0;
}

void TCustomMemo::CNCommand(TMessage& message) {
  const WORD code = HIWORD(message.WParam);
  if (code == EN_HSCROLL && OnHScroll) CallHandler(OnHScroll, this);
  if (code == EN_VSCROLL && OnVScroll) CallHandler(OnVScroll, this);
  // The inherited call must follow, because the edit handles EN_CHANGE there.
  TVK_INHERITED(message);
}

// The window's answer is taken first and then narrowed. DLGC_WANTALLKEYS claims Tab as well, so
// clearing DLGC_WANTTAB alone would not let it go; WParam names the key asked about.
void TCustomMemo::WMGetDlgCode(TMessage& message) {
  TVK_INHERITED(message);
  // The system edit asks for every key; Tab and Enter (with Escape) only when wanted.
  if (FWantTabs) {
    message.Result |= DLGC_WANTTAB;
  } else {
    message.Result &= ~LRESULT(DLGC_WANTTAB);
    if (message.WParam == VK_TAB) message.Result &= ~LRESULT(DLGC_WANTALLKEYS);
  }
  if (!FWantReturns) message.Result &= ~LRESULT(DLGC_WANTALLKEYS);
}

TVK_MESSAGE_MAP(TCustomMemo, {CN_COMMAND, &TCustomMemo::CNCommand}, {WM_GETDLGCODE, &TCustomMemo::WMGetDlgCode})

}  // namespace tvk
