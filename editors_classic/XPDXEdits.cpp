/*
 * Implements a single-line text editor that draws itself, the drawing of the same value in cells
 * without a window, and a variant with a button at its right edge. FText holds the stored form of
 * the text, and FDisplayText, rebuilt by StoreText, is what gets measured and painted. Typing,
 * pasting and deleting go through InsertText, DeleteForward and DeleteBackward, which store the
 * text, restore scroll and caret, and call Change last. Program assignments go through
 * SetUnicodeText, whose CM_TEXTCHANGED resets the view and calls Change. The caret, the selection
 * ends and the first shown character are indexes into FDisplayText, and the visible counts are
 * refreshed by SetFirstChar once a window exists.
 */
#include "XPDXEdits.h"

#include "Application.h"
#include "Clipbrd.h"
#include "Convert.h"
#include "Forms.h"
#include "XPControlUtils.h"
#include "XPEditText.h"
#include "XPTypes.h"
#include "dxEditor.h"
#include "dxUtils.h"

#include <imm.h>

#include <algorithm>

namespace tvk {

namespace {

constexpr TColor kDxEditFrameColor = 0x00B99D7F;
constexpr int kDxEditButtonWidth = 19;

// Reads the keyboard itself, because MoveCaret gets no shift state from its callers.
bool DxShiftDown() { return (KeyboardShiftState() & ssShift) != 0; }

void DxFillSolid(HDC dc, const RECT& r, TColor color) {
  HBRUSH brush = CreateSolidBrush(ColorToRGB(color));
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// FrameRect draws its line just inside the rectangle, one unit wide, so PaintEdit can nest several
// rings by shrinking the rectangle by 1 after each.
void DxFrameSolid(HDC dc, const RECT& r, TColor color) {
  HBRUSH brush = CreateSolidBrush(ColorToRGB(color));
  FrameRect(dc, &r, brush);
  DeleteObject(brush);
}

// Turns any exception into E_FAIL, so that none crosses the HRESULT interface into a caller that
// expects result codes.
template <class F>
HRESULT DxGuardedCommand(F&& body) {
  try {
    body();
    return S_OK;
  } catch (...) {
    return E_FAIL;
  }
}

}  // namespace

// These pages are shared by all editors. Replacing one while an OEM-converted editor holds text
// makes UsersForm decode that text with another page than StoredForm encoded it with.
UINT TCustomXPDXEdit::OemCodePage = CP_OEMCP;
UINT TCustomXPDXEdit::AnsiCodePage = CP_ACP;

// ---- Windowless cells

const TXPDXEditClass& TXPDXEditClass::Instance() {
  static const TXPDXEditClass instance;
  return instance;
}

// Does two jobs with one layout: it paints the cell or, with CalcHeight, measures it and returns
// the result in LineHeight, LineTextHeight and LineCount. Both passes use the same insets and
// flags, so what is measured matches what is painted.
void TXPDXEditClass::DrawClientArea(HDC dc, const RECT& rect, TdxEditViewData& viewData, bool isControl) const {
  if (IsEditClass() && isControl) return;  // the live window paints itself
  TdxEditViewData& vd = viewData;
  const WideString value = EditValueText(vd.Data);
  // A DataLength of 0 stands for the whole value; a longer one is cut to the string so that
  // drawing cannot read past its end.
  int length = vd.DataLength == 0 ? int(value.size()) : std::min<int>(vd.DataLength, int(value.size()));
  RECT r = rect;
  if (vd.FocusRect) {
    InflateRect(&r, -2, -2);
  } else {
    InflateRect(&r, -1, -1);
    r.left += vd.OffsetSize.left;
    r.top += vd.OffsetSize.top;
    r.right -= vd.OffsetSize.right;
    if (vd.Alignment == TAlignment::taRightJustify) r.right -= 1;
  }
  // The value as it is: no case conversion, password, selection bar or ellipsis.
  WORD flags = TextCellDrawFlags(vd, false, false);
  if (!vd.CalcHeight) {
    DrawAlignedText(dc, value, length, rect, r, flags, vd.Brush, vd.Font, vd.BkColor, vd.TextColor, nullptr);
    return;
  }
  // Both are cleared first, as the measuring call fills LineTextHeight only through the pointer
  // and the division below is skipped while it is 0.
  vd.LineCount = 0;
  vd.LineTextHeight = 0;
  int h = DrawAlignedText(dc, value, length, rect, r, flags | kDrawTextMeasure, vd.Brush, vd.Font, vd.BkColor,
                          vd.TextColor, &vd.LineTextHeight);
  vd.LineHeight = h;
  // The insets are taken off the measured height again. With h = 18, no focus rectangle and a top
  // offset of 1, LineHeight is 18 - 1 - 2 = 15; a text line of 15 then gives a LineCount of 1.
  if (h != 0) vd.LineHeight = vd.FocusRect ? h - 2 : h - vd.OffsetSize.top - 2;
  if (vd.LineTextHeight != 0) vd.LineCount = vd.LineHeight / vd.LineTextHeight;
}

// ---- The command interface

HRESULT TXPDXEditCommands::QueryInterface(const GUID& iid, void** obj) {
  if (IsEqualGUID(iid, IXPEditCommands::Iid) || IsEqualGUID(iid, IID_IUnknown)) {
    *obj = this;
    return S_OK;
  }
  *obj = nullptr;
  return E_NOINTERFACE;
}

HRESULT TXPDXEditCommands::Undo() { return DxGuardedCommand([&] { FEdit.Undo(); }); }
HRESULT TXPDXEditCommands::CutToClipboard() { return DxGuardedCommand([&] { FEdit.CutToClipboard(); }); }
HRESULT TXPDXEditCommands::CopyToClipboard() { return DxGuardedCommand([&] { FEdit.CopyToClipboard(); }); }
HRESULT TXPDXEditCommands::PasteFromClipboard() { return DxGuardedCommand([&] { FEdit.PasteFromClipboard(); }); }
HRESULT TXPDXEditCommands::DeleteSelection() { return DxGuardedCommand([&] { FEdit.DeleteSelection(); }); }
HRESULT TXPDXEditCommands::SelectAll() { return DxGuardedCommand([&] { FEdit.SelectAll(); }); }

// ---- TCustomXPDXEdit

TCustomXPDXEdit::TCustomXPDXEdit(TComponent* owner)
    : TdxInplaceEdit(owner), FCanvas(std::make_unique<TControlCanvas>()) {
  FCanvas->SetControl(this);
  FBorderStyle = TBorderStyle::bsSingle;
  SetControlStyle((ControlStyle() | csClickEvents | csDoubleClicks) & ~csOpaque);
  SetBounds(Left(), Top(), 121, 21);
  SetColor(clWindow);
  SetCursor(crDefault);
  SetTabStop(true);
  FFrameSize = 0;
  FBorderSize = 1;
  ClearUndo();
}

TCustomXPDXEdit::~TCustomXPDXEdit() {
  // The standard menu is shared and remembers the edit it was last bound to by GetPopupMenu.
  // Without this, it would keep a pointer to a destroyed edit.
  if (TXPEditResourceManager::BoundComponent() == this) TXPEditResourceManager::BindStandardMenu(nullptr);
}

// Hands out the command object embedded in the edit, so the pointer is good only as long as the
// edit lives.
bool TCustomXPDXEdit::GetInterface(const GUID& iid, void** obj) {
  if (IsEqualGUID(iid, IXPEditCommands::Iid)) {
    *obj = static_cast<IXPEditCommands*>(&FCommands);
    return true;
  }
  return TdxInplaceEdit::GetInterface(iid, obj);
}

void TCustomXPDXEdit::CreateParams(TCreateParams& params) {
  TdxInplaceEdit::CreateParams(params);
  // A bordered editor has the system's sunken edge with Ctl3D (which stands for the plain
  // border too), the plain border without.
  if (FBorderStyle == TBorderStyle::bsSingle && !FTransparent) {
    if (Ctl3D())
      params.ExStyle |= WS_EX_CLIENTEDGE;
    else
      params.Style |= WS_BORDER;
  }
  // With this style the system paints the sibling windows beneath first, so that their pixels are
  // there when the editor draws its text over them.
  if (FTransparent) params.ExStyle |= WS_EX_TRANSPARENT;
}

// SetCaretPosition and SetFirstChar just store their values while there is no window. They are
// repeated here to count the visible characters and place the caret, and CM_FONTCHANGED then
// measures the font and fits the height.
void TCustomXPDXEdit::CreateWnd() {
  TdxInplaceEdit::CreateWnd();
  SetCaretPosition(FCaretPos);
  SetFirstChar(FFirstChar);
  UpdateCaret();
  Perform(CM_FONTCHANGED);
}

// Setting properties during loading may have recorded undo text; a loaded editor starts with
// nothing to undo and unmodified.
void TCustomXPDXEdit::Loaded() {
  TdxInplaceEdit::Loaded();
  ClearUndo();
  SetEditModified(false);
}

// ---- Text

WideString TCustomXPDXEdit::StoredForm(const WideString& text) const {
  return FOEMConvert ? TextToOemForm(text, OemCodePage, AnsiCodePage) : text;
}

WideString TCustomXPDXEdit::UsersForm(const WideString& stored) const {
  return FOEMConvert ? OemFormToText(stored, OemCodePage, AnsiCodePage) : stored;
}

// For text in the user's form. Text that is already stored, such as an undo snapshot, goes to
// StoreText directly.
void TCustomXPDXEdit::SetInternalText(const WideString& text) { StoreText(StoredForm(text)); }

// The stored form goes in as it is: converting it again would turn what the
// user typed into what the OEM form of its OEM form reads as. Copied first:
// the undo snapshot it may come from changes below.
void TCustomXPDXEdit::StoreText(const WideString& stored) {
  WideString value = stored;
  // Equal text returns before the undo record hears of it, so a store without effect leaves the
  // undo state alone.
  if (value == FText) return;
  // The undo record must get the old text before it is replaced on the next line.
  FUndo.TextChanging(FText);
  FText = std::move(value);
  UpdateDisplayText();
}

// The password form has one character for each unit of FText: \"abc\" with '*' shows as \"***\".
// Equal lengths are what lets the caret and selection indexes serve both strings.
void TCustomXPDXEdit::UpdateDisplayText() {
  FDisplayText = FPasswordChar ? WideString(FText.size(), FPasswordChar) : FText;
}

WideString TCustomXPDXEdit::GetText() { return UsersForm(FText); }

// An assignment by the program cannot be undone by the user: the undo record is cleared once the
// text is in.
void TCustomXPDXEdit::SetText(const WideString& value) {
  // OnChange may free the edit (with its form).
  const TControlFreeWatch watch(*this);
  SetUnicodeText(value);
  if (!watch.Freed()) ClearUndo();
}

void TCustomXPDXEdit::SetUnicodeText(const WideString& value) {
  WideString old = FText;
  SetInternalText(value);
  // The stored forms are compared, so assigning text that is stored the same way sends no
  // notification and leaves caret and scroll where they are.
  if (FText != old) {
    // OnChange may free the edit (with its form): nothing of it is touched then.
    TControlFreeWatch watch(*this);
    Perform(CM_TEXTCHANGED);
    if (!watch.Freed()) Invalidate();
  }
}

// Answers a text change that did not come from editing: the view returns to the start, the
// selection collapses at the end of the text, and Change runs with FExternalTextChanging raised.
// While InsertText or a deletion has FInTextChanging raised it does nothing more, since those
// place the caret themselves.
void TCustomXPDXEdit::CMTextChanged(TMessage& message) {
  TVK_INHERITED(message);
  if (FInTextChanging) return;
  SetFirstChar(0);
  CollapseCaretTo(int(FDisplayText.size()));
  FExternalTextChanging = true;
  TControlFreeWatch watch(*this);
  // Declared after the watch, so it is destroyed before it and can still ask whether the edit was
  // freed before it lowers the flag.
  TClearUnlessFreed reset{FExternalTextChanging, watch};
  Change();
}

// Silent while the component loads or FSuppressChange is raised: neither the modified mark nor
// OnChange is touched then.
void TCustomXPDXEdit::Change() {
  if (Loading() || FSuppressChange > 0) return;
  SetEditModified(true);
  if (OnChange) CallHandler(OnChange, this);
}

// Changes the 26 plain Latin letters in place and keeps the length: 'a' (97) becomes 'A' (65).
// Accented and other letters stay as they are.
void TCustomXPDXEdit::ApplyCharCase(WideString& text) const {
  for (wchar_t& c : text) {
    if (FCharCase == TEditCharCase::ecUpperCase && c >= L'a' && c <= L'z') c = wchar_t(c - 32);
    if (FCharCase == TEditCharCase::ecLowerCase && c >= L'A' && c <= L'Z') c = wchar_t(c + 32);
  }
}

// Converts the text already present as well. It goes through StoreText, so the old text is
// reported to the undo record, but OnChange does not run.
void TCustomXPDXEdit::SetCharCase(TEditCharCase value) {
  if (value == FCharCase) return;
  FCharCase = value;
  WideString text = FText;
  ApplyCharCase(text);
  StoreText(text);
}

void TCustomXPDXEdit::Clear() {
  SetInternalText(L"");
  // No notification moves the caret here, so the positions follow the shorter text
  // themselves: the next key must not edit past its end.
  const int length = int(FDisplayText.size());
  FCaretPos = std::min(FCaretPos, length);
  FSelBegin = std::min(FSelBegin, length);
  FSelEnd = std::min(FSelEnd, length);
  // The first shown character goes through its setter because the visible counts have to be taken
  // anew.
  if (FFirstChar > length) SetFirstChar(length);
  UpdateCaret();
}

void TCustomXPDXEdit::ClearSelection() { DeleteSelection(); }

void TCustomXPDXEdit::ClearUndo() {
  FUndo.Clear();
}

void TCustomXPDXEdit::SetPasswordChar(wchar_t value) {
  if (value == FPasswordChar) return;
  FPasswordChar = value;
  UpdateDisplayText();
  // Other widths: the shown range is counted again and the caret kept inside it.
  SetFirstChar(FFirstChar);
  SetCaretPosition(FCaretPos);
  Invalidate();
}

// ---- Measuring

HDC TCustomXPDXEdit::MeasureDC() {
  // During painting FCanvas holds the paint context, so measuring and drawing use the same one,
  // and PaintText relies on that to draw. At other times a separate measuring canvas serves. The
  // font is assigned on each call, so a changed font needs no further step here.
  TCanvas* canvas = FCanvas->HandleAllocated() ? static_cast<TCanvas*>(FCanvas.get()) : &FMeasure;
  canvas->Font().Assign(Font());
  return canvas->StateHandle();
}

int TCustomXPDXEdit::TextWidth(int start, int count) {
  return EditTextWidth(MeasureDC(), FDisplayText, start, count);
}

int TCustomXPDXEdit::GetTextAreaWidth(bool partial) {
  RECT r;
  GetTextRect(r);
  return EditTextAreaWidth(MeasureDC(), r, partial);
}

int TCustomXPDXEdit::CountVisibleChars(int first, bool partial) {
  // At or past the end there is nothing to count; this also covers an empty text.
  if (first >= int(FDisplayText.size())) return 0;
  int room = GetTextAreaWidth(partial);
  return EditCountFittingChars(MeasureDC(), FDisplayText, first, room, partial);
}

int TCustomXPDXEdit::FirstCharForCaret(int pos) {
  int room = GetTextAreaWidth(false);
  return EditFirstCharForCaret(MeasureDC(), FDisplayText, pos, room);
}

// Call it also with an unchanged index whenever the text, font or room has changed: it is what
// recounts the visible characters. The partial count includes a character cut at the right edge
// and limits painting and hit tests; the other count holds whole characters and decides when the
// caret must scroll.
void TCustomXPDXEdit::SetFirstChar(int index) {
  FFirstChar = index;
  if (HandleAllocated()) {
    FCharPartialVisibleCount = CountVisibleChars(index, true);
    FCharVisibleCount = CountVisibleChars(index, false);
    Invalidate();
  }
}

void TCustomXPDXEdit::SetCaretPosition(int pos) {
  FCaretPos = pos;
  if (!HandleAllocated()) return;
  // Scrolls only when the caret leaves the shown range. With the first character 4 and 10 whole
  // characters visible, positions 4 to 14 keep the scroll, 3 makes 3 the first character, and 15
  // picks a new first character that brings the caret into view.
  if (pos < FFirstChar)
    SetFirstChar(pos);
  else if (pos > FFirstChar + FCharVisibleCount)
    SetFirstChar(FirstCharForCaret(pos));
  UpdateCaret();
}

// Chooses the first character from the caret even if the caret is already visible, unlike
// SetCaretPosition.
void TCustomXPDXEdit::ScrollToCaret() {
  SetFirstChar(FirstCharForCaret(FCaretPos));
  UpdateCaret();
}

void TCustomXPDXEdit::UpdateCaret() {
  if (!HandleAllocated()) return;
  int o = FFrameSize + FBorderSize;
  // The caret stands after the characters between the first shown one and itself. With an inset of
  // 1, a first character 2 and the caret at 5, x is 1 plus the width of characters 2, 3 and 4.
  int x = o + TextWidth(FFirstChar, FCaretPos - FFirstChar);
  // The system caret is shared by the windows of the thread, so it is moved only while this one
  // has the focus.
  if (Focused()) SetCaretPos(x, o);
  if (HIMC context = ImmGetContext(Handle())) {
    COMPOSITIONFORM form{};
    // The input method's composition window is put where the caret is, so that text being composed
    // appears at the insertion point.
    form.dwStyle = CFS_POINT;
    form.ptCurrentPos = POINT{x, o};
    ImmSetCompositionWindow(context, &form);
    ImmReleaseContext(Handle(), context);
  }
}

// Creates the caret on gaining the focus, as tall as the text area. A new caret is hidden, so it
// is placed first and shown last, and does not flash at an old position.
void TCustomXPDXEdit::ShowTextCaret() {
  RECT r;
  GetTextRect(r);
  CreateCaret(Handle(), nullptr, 1, r.bottom - r.top);
  UpdateCaret();
  ShowCaret(Handle());
}

void TCustomXPDXEdit::HideTextCaret() {
  HideCaret(Handle());
  DestroyCaret();
}

// Here x is counted from the left edge of the text area, not of the client area; callers subtract
// it first.
int TCustomXPDXEdit::CharIndexAt(int x) {
  return EditCharIndexAt(x, FFirstChar, FCharPartialVisibleCount, int(FDisplayText.size()),
                         [this](int index) { return TextWidth(index, 1); });
}

bool TCustomXPDXEdit::PtInTextRect(int x, int y) {
  RECT r;
  GetTextRect(r);
  POINT p{x, y};
  return PtInRect(&r, p) != 0;
}

// Everything that measures, scrolls or tests the mouse starts from this rectangle, so a descendant
// that reserves room overrides it here. With no frame and a border of 1, a client area of 100 by
// 20 gives (1, 1) to (99, 19).
void TCustomXPDXEdit::GetTextRect(RECT& rect) {
  rect = ClientRect();
  int inset = FFrameSize + FBorderSize;
  InflateRect(&rect, -inset, -inset);
}

// ---- Caret and selection

void TCustomXPDXEdit::ClampPosition(int& pos) const { pos = std::clamp(pos, 0, int(FDisplayText.size())); }

// The common way for keys and mouse to move the caret. With Shift down or during a mouse
// selection, FSelBegin stays as the anchor and FSelEnd follows the caret; otherwise the selection
// collapses to the new position. Positions outside the text are clamped, so callers may pass
// FCaretPos - 1 at the start.
void TCustomXPDXEdit::MoveCaret(int pos) {
  ClampPosition(pos);
  // A surrogate pair is one character: a step into it goes on past it.
  if (SplitsSurrogatePair(FText, std::size_t(pos))) pos += pos < FCaretPos ? -1 : 1;
  const bool extend = FCollapsingMoves == 0 && (DxShiftDown() || FMouseSelect);
  if (!extend) {
    // Dropping the length through the setter repaints if something was selected; the assignment
    // after it then moves both ends.
    SetSelLength(0);
    FSelBegin = FSelEnd = pos;
  }
  if (pos == FCaretPos) {
    UpdateCaret();
    return;
  }
  if (extend) {
    FSelEnd = pos;
    Invalidate();
  }
  SetCaretPosition(pos);
}

// Moves without extending the selection even if Shift is held, as it is for Shift+Delete. The
// counter is lowered on every way out, also when the move throws.
void TCustomXPDXEdit::CollapseCaretTo(int pos) {
  ++FCollapsingMoves;
  TFinally lower{[this] { --FCollapsingMoves; }};
  MoveCaret(pos);
}

void TCustomXPDXEdit::SetSelStart(int value) {
  ClampPosition(value);
  if (value == SelStart()) return;
  // The caret must be set before SetSelLength, which may take it as the start. From a selection of
  // 2 to 4, SetSelStart(6) gives a begin of 6 and an end of 4; SetSelLength(0) sees the reversed
  // pair, starts from the caret at 6 and sets both ends to 6.
  SetCaretPosition(value);
  FSelBegin = value;
  SetSelLength(0);
}

void TCustomXPDXEdit::SetSelLength(int value) {
  value = std::clamp(value, 0, int(FDisplayText.size()) - SelStart());
  if (value == SelLength()) return;
  // After a backward selection the caret is the lower end. With the anchor at 8 and the caret at
  // 3, a new length of 2 selects 3 to 5.
  if (FSelEnd < FSelBegin) FSelBegin = FCaretPos;
  FSelEnd = FSelBegin + value;
  Invalidate();
}

// Returns the stored form, which CopyToClipboard converts for the user. The start is limited
// because substr throws when it lies past the end.
WideString TCustomXPDXEdit::SelText() const {
  return FText.substr(std::size_t(std::min<int>(SelStart(), int(FText.size()))), std::size_t(SelLength()));
}

// An empty value has its own branch because InsertText ignores empty text and would leave the
// selection in place.
void TCustomXPDXEdit::SetSelText(const WideString& value) {
  if (value.empty())
    DeleteSelection();
  else
    InsertText(value);
}

void TCustomXPDXEdit::SelectAll() {
  // The start comes first, since SetSelLength allows no more than the characters from SelStart to
  // the end.
  SetSelStart(0);
  SetSelLength(int(FDisplayText.size()));
  SetCaretPosition(SelLength());
}

bool TCustomXPDXEdit::GetCaretSelection(TSelection& selection) {
  selection = TSelection{FSelBegin != FSelEnd ? FSelBegin : FCaretPos, FCaretPos};
  return true;
}

// The direction is kept: anchor 8 and caret 3 restore a backward selection. Both are clamped
// because the text may be shorter than when the selection was taken.
void TCustomXPDXEdit::SetCaretSelection(const TSelection& selection) {
  int anchor = selection.Anchor, caret = selection.Caret;
  ClampPosition(anchor);
  ClampPosition(caret);
  FSelBegin = anchor;
  FSelEnd = caret;
  SetCaretPosition(caret);
  Invalidate();
}

int TCustomXPDXEdit::PrevWordPos() { return EditPrevWordPos(FDisplayText, FCaretPos); }

int TCustomXPDXEdit::NextWordPos() { return EditNextWordPos(FDisplayText, FCaretPos); }

void TCustomXPDXEdit::SelectWordAt(int pos) {
  int start = 0, end = 0;
  // With no word at the position, the selection and caret stay as they were.
  if (!EditWordAt(FDisplayText, pos, start, end)) return;
  FSelBegin = start;
  FSelEnd = end;
  Invalidate();
  SetCaretPosition(end);
}

// ---- Editing

void TCustomXPDXEdit::InsertText(WideString text) {
  // Refused before anything changes, so a read-only edit keeps its selection too.
  if (FReadOnly || text.empty() || text[0] == 0) return;
  // Raised so that CMTextChanged leaves caret and scroll to this method. It is lowered before
  // Change, and also when something throws, so that an OnChange handler that assigns Text gets the
  // full treatment.
  FInTextChanging = true;
  try {
    // The new text is put together in a copy: the selection is cut out, the insertion fitted and
    // added, and StoreText called once. The undo record thus hears of a replacement as one change.
    WideString rest = FText;
    int start = SelStart();
    rest.erase(std::size_t(start), std::size_t(SelLength()));
    MoveCaret(start);
    // Each control character becomes one space, so a pasted line break of two characters becomes
    // two spaces.
    for (wchar_t& c : text)
      if (c < 32) c = L' ';
    // The limit counts what remains after the selection is removed; 0 means no limit. With a limit
    // of 10 and 8 characters left, a paste of 5 is cut to 2. With no room left the text becomes
    // empty, and the selection is still removed.
    if (FMaxLength > 0 && int(rest.size() + text.size()) > FMaxLength) {
      // The cut keeps whole characters: never the first half of a surrogate pair.
      text.resize(WholeCharCut(text, std::size_t(std::max(FMaxLength - int(rest.size()), 0))));
    }
    ApplyCharCase(text);
    text = StoredForm(text);  // only the new text comes from outside
    // FCaretPos was clamped against the old, possibly longer text, while the insertion goes into
    // the shortened copy.
    int caret = std::min(FCaretPos, int(rest.size()));
    rest.insert(std::size_t(caret), text);
    FSelBegin = FSelEnd = caret;
    StoreText(rest);
  } catch (...) {
    FInTextChanging = false;
    throw;
  }
  FInTextChanging = false;
  // The visible counts have to be renewed for the new text before SetCaretPosition below, which
  // decides by them whether to scroll.
  if (FCaretPos == FFirstChar && FCaretPos == int(FDisplayText.size()))
    ScrollToCaret();
  else
    SetFirstChar(FFirstChar);
  // The caret goes behind the insertion: from 3, inserting two characters puts it at 5.
  SetCaretPosition(std::min(FCaretPos + int(text.size()), int(FDisplayText.size())));
  SetSelStart(FCaretPos);
  FSelBegin = FSelEnd = FCaretPos;
  // Last, because OnChange may free the edit; nothing of it may be used afterwards.
  Change();
}

// The count must not exceed the caret position; ProcessChar takes it from the start of the
// previous character. With the caret at 5 and a count of 1, the caret moves to 4 and the character
// at index 4 goes.
void TCustomXPDXEdit::DeleteBackward(int count) {
  if (FReadOnly || FCaretPos <= 0) return;
  CollapseCaretTo(FCaretPos - count);
  WideString text = FText;
  text.erase(std::size_t(FCaretPos), std::size_t(count));
  {
    // The flag covers the store alone and is restored before Change, so that a handler's own
    // assignment is treated as an outside change.
    TValueScope changing(FInTextChanging, true);
    StoreText(text);
  }
  // A caret at the left edge would hide the text before it, so the scroll is chosen anew.
  if (FFirstChar == FCaretPos)
    ScrollToCaret();
  else
    SetFirstChar(FFirstChar);
  Change();
}

void TCustomXPDXEdit::DeleteForward(int count) {
  if (FReadOnly) return;
  WideString text = FText;
  if (FCaretPos < int(text.size())) text.erase(std::size_t(FCaretPos), std::size_t(count));
  {
    TValueScope changing(FInTextChanging, true);
    StoreText(text);
  }
  // A caret at the left edge with nothing behind it would leave the area blank although text
  // stands before it, so the view scrolls back. Otherwise the first character stays and just the
  // counts are renewed.
  if (FCaretPos == FFirstChar && FCaretPos == int(FDisplayText.size()))
    ScrollToCaret();
  else
    SetFirstChar(FFirstChar);
  Change();
}

void TCustomXPDXEdit::DeleteSelection() {
  if (FReadOnly) return;
  // Read before the caret collapses, which sets the length to 0.
  int length = SelLength();
  CollapseCaretTo(SelStart());
  DeleteForward(length);
}

void TCustomXPDXEdit::Undo() {
  if (!CanUndo()) return;
  // Both SaveNext calls belong around StoreText, which itself reports the text being replaced to
  // the undo record. The snapshot is in stored form already, so it skips the OEM conversion.
  FUndo.SaveNext();
  StoreText(FUndo.Text());
  FUndo.SaveNext();
  Perform(CM_TEXTCHANGED);
  SelectAll();
}

void TCustomXPDXEdit::CopyToClipboard() {
  // Masked text is not put on the clipboard. The selection is stored text and is converted back
  // first.
  if (FPasswordChar == 0) Clipboard().SetAsText(UsersForm(SelText()));
}

// In a read-only edit this amounts to copying, as DeleteSelection returns at once.
void TCustomXPDXEdit::CutToClipboard() {
  CopyToClipboard();
  DeleteSelection();
}

void TCustomXPDXEdit::PasteFromClipboard() {
  // The clipboard object reads no further than the block, null or not.
  if (FReadOnly || !Clipboard().HasFormat(CF_UNICODETEXT)) return;
  InsertText(Clipboard().AsText());
}

// ---- Properties

void TCustomXPDXEdit::SetAutoSize(bool value) {
  if (value == FAutoSize) return;
  FAutoSize = value;
  // Nothing about the font changes; its handler is what fits the height.
  if (value) Perform(CM_FONTCHANGED);
}

void TCustomXPDXEdit::SetBorderStyle(TBorderStyle value) {
  if (value == FBorderStyle) return;
  FBorderStyle = value;
  // The border is a window style chosen in CreateParams, so a live window has to be made again.
  if (HandleAllocated()) RecreateWnd();
}

void TCustomXPDXEdit::SetHideSelection(bool value) {
  if (value == FHideSelection) return;
  FHideSelection = value;
  Invalidate();
}

void TCustomXPDXEdit::SetHotTrack(bool value) {
  if (value == FHotTrack) return;
  FHotTrack = value;
  // Applied with the present pointer state, so that switching it under the pointer adds or removes
  // the underline at once.
  HotChanged(FHot);
}

void TCustomXPDXEdit::SetReadOnly(bool value) {
  if (value == FReadOnly) return;
  FReadOnly = value;
  Invalidate();
}

void TCustomXPDXEdit::SetUseColor(bool value) {
  FUseColor = value;
  Invalidate();
}

void TCustomXPDXEdit::SetTransparent(bool value) {
  if (value == FTransparent) return;
  FTransparent = value;
  HotChanged(FHot);
  if (HandleAllocated()) RecreateWnd();
}

void TCustomXPDXEdit::HotChanged(bool hot) {
  // Only a transparent, hot-tracking editor underlines under the pointer, and
  // it takes away only the underline it put there: the program's stays.
  EditHotUnderline(Font(), hot && FTransparent && FHotTrack, FOwnUnderline);
}

// The width that fits the text; without a window it is the present width. A text of 60 with a
// border of 1 on each side starts from 62, and EditAutoWidth then adjusts this by the last
// character, which is why an empty text returns earlier.
int TCustomXPDXEdit::GetAutoWidth() {
  if (!HandleAllocated()) return Width();
  int length = int(FText.size());
  int w = TextWidth(0, length) + 2 * (FFrameSize + FBorderSize);
  if (length == 0) return w;
  return EditAutoWidth(MeasureDC(), w, FDisplayText.back(), FFrameSize, FBorderSize,
                       FBorderStyle != TBorderStyle::bsNone);
}

// ---- Transparency

void TCustomXPDXEdit::Invalidate() {
  // The background of a transparent editor is refreshed before its own repaint is requested,
  // because the text is drawn over it without a fill.
  RefreshBackground();
  TdxInplaceEdit::Invalidate();
}

void TCustomXPDXEdit::RefreshBackground() {
  if (!FTransparent || !HandleAllocated() || !Parent() || !Parent()->HandleAllocated()) return;
  RefreshTransparentBackground(*this);
}

// Reports the background as erased, so the system does not fill it before WM_PAINT; PaintEdit
// fills what an opaque editor needs.
void TCustomXPDXEdit::WMEraseBkgnd(TMessage& message) { message.Result = 1; }

// ---- Painting

TCustomXPDXEdit::TEditColors TCustomXPDXEdit::GetColors() {
  TEditColors c{};
  // A hidden selection is not skipped in painting: its colors are made equal to those of ordinary
  // text, for both the enabled and the disabled state.
  bool showSelection = (HandleAllocated() && Focused()) || !FHideSelection;
  if (Enabled()) {
    c.Back = FUseColor ? Color() : SubstWindowColor;
    c.Frame = kDxEditFrameColor;
    c.Text = Font().Color();
    c.SelText = showSelection ? SubstHighlightTextColor : c.Text;
    c.SelBack = showSelection ? SubstHighlightColor : c.Back;
  } else {
    c.Back = SubstWindowColor;
    c.Frame = c.Text = SubstBtnShadowColor;
    c.SelText = showSelection ? c.Back : SubstBtnShadowColor;
    c.SelBack = showSelection ? SubstBtnShadowColor : c.Back;
  }
  return c;
}

void TCustomXPDXEdit::PaintEdit() {
  TEditColors c = GetColors();
  HDC dc = FCanvas->Handle();
  if (!FTransparent) {
    RECT client = ClientRect();
    RECT r = client;
    RECT button;
    GetButtonRect(button);
    // Keeps the border and strip off the button's area. The clip ends with this block, before the
    // text is painted.
    const TClipRectOut clip(dc, button);
    for (int i = 0; i < FBorderSize; ++i) {
      DxFrameSolid(dc, r, c.Back);
      InflateRect(&r, -1, -1);
    }
    int h = client.bottom;
    // The strip is the two rows above the bottom border: with a client height of 21, no frame and
    // a border of 1, rows 18 and 19.
    RECT strip{FFrameSize, h - FFrameSize - FBorderSize - 2, client.right - FFrameSize, h - FFrameSize - FBorderSize};
    DxFillSolid(dc, strip, c.Back);
  }
  RECT text;
  GetTextRect(text);
  PaintText(text, c.Back, c.Frame, c.SelText, c.SelBack, c.Text);
}

// Draws up to three runs side by side: before, in and after the selection. With the first
// character 2, 10 visible and 4 to 7 selected, they are 2 to 4, 4 to 7 and 7 to 12. Each run
// starts where the last one ended, as x grows by the drawn width, so their order matters.
void TCustomXPDXEdit::PaintText(const RECT& rect, TColor backColor, TColor, TColor selTextColor, TColor selBackColor,
                                TColor textColor) {
  HDC dc = MeasureDC();
  bool focused = HandleAllocated() && Focused();
  int length = int(FDisplayText.size());
  int first = std::min(FFirstChar, length);
  int e = std::min(first + FCharPartialVisibleCount, length);
  int x = rect.left;
  auto run = [&](int s, int t, TColor back, TColor fore, bool opaque) {
    // Empty runs are dropped, which lets the callers pass limits that meet.
    if (t <= s) return;
    int width = TextWidth(s, t - s);
    RECT clip{x, rect.top, rect.right, rect.bottom};
    SetTextColor(dc, ColorToRGB(fore));
    SetBkColor(dc, ColorToRGB(back));
    SetBkMode(dc, opaque ? OPAQUE : TRANSPARENT);
    // Each run is clipped to its own width so that the next starts clean.
    clip.right = std::min<LONG>(x + width, rect.right);
    ExtTextOutW(dc, x, rect.top, ETO_CLIPPED | (opaque ? ETO_OPAQUE : 0), &clip, FDisplayText.data() + s,
                UINT(t - s), nullptr);
    x += width;
  };
  int selStart = SelStart(), selEnd = selStart + SelLength();
  if (SelLength() > 0 && selStart < e && selEnd > first) {
    if (selStart > first) run(first, selStart, backColor, textColor, !FTransparent);
    // A transparent editor that hides its selection without the focus must not fill behind it
    // either, or a bar would cover the background.
    bool selOpaque = !(FTransparent && FHideSelection && !focused);
    run(std::max(selStart, first), std::min(selEnd, e), selBackColor, selTextColor, selOpaque);
    run(std::min(selEnd, e), e, backColor, textColor, !FTransparent);
  } else {
    run(first, e, backColor, textColor, !FTransparent);
  }
  // The runs fill just their own width, so the room after the end of the text needs its own fill.
  // It also clears the whole area when there is no text.
  if (e == length && x < rect.right && !FTransparent) {
    RECT rest{x, rect.top, rect.right, rect.bottom};
    SetBkColor(dc, ColorToRGB(backColor));
    ExtTextOutW(dc, x, rect.top, ETO_CLIPPED | ETO_OPAQUE, &rest, L"", 0, nullptr);
  }
}

void TCustomXPDXEdit::WMPaint(TMessage& message) {
  PAINTSTRUCT ps{};
  HDC dc = reinterpret_cast<HDC>(message.WParam);
  // A context passed in WParam belongs to the sender and is drawn on as it is; BeginPaint and
  // EndPaint are paired only for the editor's own painting.
  const bool began = dc == nullptr;
  if (began) dc = BeginPaint(Handle(), &ps);
  // Ended however the painting ends, after the canvas gives the context back.
  TFinally endPaint([&] {
    if (began) EndPaint(Handle(), &ps);
  });
  FCanvas->FreeHandle();
  TCanvasLock lock(*FCanvas);
  FCanvas->SetHandle(dc);
  TFinally release([this] { FCanvas->SetHandle(nullptr); });
  PaintEdit();
  PaintControls(dc);  // the buttons
  // The protocol's custom-draw step on the same context.
  message.WParam = reinterpret_cast<WPARAM>(dc);
  TVK_INHERITED(message);
}

// ---- Messages

void TCustomXPDXEdit::WMSize(TMessage& message) {
  TVK_INHERITED(message);
  // After the inherited handler, because the number of characters that fit depends on the new
  // size.
  ScrollToCaret();
}

void TCustomXPDXEdit::WMSetFocus(TMessage& message) {
  TVK_INHERITED(message);
  Invalidate();
  ShowTextCaret();
}

void TCustomXPDXEdit::WMKillFocus(TMessage& message) {
  // The caret goes before the inherited handler runs. The thread has one caret, so destroying it
  // later could take away one that another window had created meanwhile.
  HideTextCaret();
  TVK_INHERITED(message);
  Invalidate();
}

void TCustomXPDXEdit::WMSetText(TMessage& message) {
  const auto* text = reinterpret_cast<const wchar_t*>(message.LParam);
  // A null pointer counts as empty text. Going through SetText also clears the undo record.
  SetText(text ? text : L"");
  message.Result = 1;
}

void TCustomXPDXEdit::WMGetText(TMessage& message) {
  auto max = std::size_t(message.WParam);
  auto* buffer = reinterpret_cast<wchar_t*>(message.LParam);
  // No room, not even for the null: nothing is written.
  if (max == 0 || !buffer) {
    message.Result = 0;
    return;
  }
  WideString text = GetText();
  // One place is kept for the null, and the result leaves it out: room for 4 and the text
  // \"hello\" give \"hel\" and 3.
  std::size_t n = std::min(text.size(), max - 1);
  std::copy_n(text.data(), n, buffer);
  buffer[n] = 0;
  message.Result = LRESULT(n);
}

void TCustomXPDXEdit::WMGetTextLength(TMessage& message) { message.Result = LRESULT(FText.size()); }

void TCustomXPDXEdit::WMCancelMode(TMessage& message) {
  TVK_INHERITED(message);
  CancelMouseSelect();
}

// Ends a mouse selection from outside, by WM_CANCELMODE or lost capture; otherwise later mouse
// moves would go on extending it.
void TCustomXPDXEdit::CancelMouseSelect() { FMouseSelect = false; }

void TCustomXPDXEdit::CaptureLost() { CancelMouseSelect(); }

void TCustomXPDXEdit::WMSetCursor(TMessage& message) {
  // Chosen before the inherited handler, which then works with the new cursor. In the designer the
  // cursor is left alone.
  if (!(ComponentState() & csDesigning)) UpdateCursor();
  TVK_INHERITED(message);
}

void TCustomXPDXEdit::UpdateCursor() {
  POINT p;
  ::GetCursorPos(&p);
  p = ScreenToClient(p);
  SetCursor(PtInTextRect(p.x, p.y) ? crIBeam : crDefault);
}

void TCustomXPDXEdit::WMGetDlgCode(TMessage& message) {
  TVK_INHERITED(message);
  // Asks a dialog to pass on arrows and characters, which it would otherwise use for moving the
  // focus and for shortcuts.
  message.Result |= DLGC_WANTARROWS | DLGC_WANTCHARS;
}

void TCustomXPDXEdit::WMImeComposition(TMessage& message) {
  // Keeps the finished string of the input method until its character messages arrive. The count
  // is in bytes, two for each unit, and ProcessChar counts it down.
  if (message.LParam & GCS_RESULTSTR) {
    WideString result = ImeResultString(Handle());
    if (!result.empty()) {
      FImeCount = int(result.size() * sizeof(wchar_t));
      FImeStr = std::move(result);
    }
  }
  TVK_INHERITED(message);
}

void TCustomXPDXEdit::WMImeNotify(TMessage& message) {
  // Gives the composition the editor's font when the input method opens or its window moves.
  if (message.WParam == IMN_SETOPENSTATUS || message.WParam == IMN_SETCOMPOSITIONWINDOW) {
    if (HIMC context = ImmGetContext(Handle())) {
      LOGFONTW font{};
      GetObjectW(Font().Handle(), sizeof font, &font);
      ImmSetCompositionFontW(context, &font);
      ImmReleaseContext(Handle(), context);
    }
  }
  TVK_INHERITED(message);
}

void TCustomXPDXEdit::WMContextMenu(TMessage& message) {
  TPopupMenu* menu = GetPopupMenu();
  if (!menu) {
    TVK_INHERITED(message);
    return;
  }
  // The halves are read as signed, since screens left of or above the main one have negative
  // coordinates.
  POINT p{short(LOWORD(message.LParam)), short(HIWORD(message.LParam))};
  // Both at -1 mean that the menu was asked for by keyboard; it then opens at the editor's
  // top-left corner.
  if (p.x == -1 && p.y == -1) p = ClientToScreen(POINT{0, 0});
  menu->SetPopupComponent(this);
  menu->Popup(p.x, p.y);
  message.Result = 0;
}

// The editor's own menu comes first. Otherwise the shared one is bound to this edit and its items
// are set again on each call, as they may still show the state of another edit.
TPopupMenu* TCustomXPDXEdit::GetPopupMenu() {
  if (FPopupMenu) return FPopupMenu;
  TPopupMenu& menu = TXPEditResourceManager::StandardEditPopupMenu();
  TXPEditResourceManager::BindStandardMenu(this);
  int length = int(FDisplayText.size());
  TXPEditResourceManager::MenuItemUndo().SetEnabled(CanUndo());
  TXPEditResourceManager::MenuItemCut().SetEnabled(SelLength() > 0);
  TXPEditResourceManager::MenuItemCopy().SetEnabled(SelLength() > 0);
  TXPEditResourceManager::MenuItemDelete().SetEnabled(SelLength() > 0);
  TXPEditResourceManager::MenuItemPaste().SetEnabled(Clipboard().HasFormat(CF_UNICODETEXT) ||
                                                     Clipboard().HasFormat(CF_TEXT));
  // Also disabled for an empty text, where both lengths are 0.
  TXPEditResourceManager::MenuItemSelectAll().SetEnabled(SelLength() != length);
  return &menu;
}

void TCustomXPDXEdit::CMEnabledChanged(TMessage& message) {
  TVK_INHERITED(message);
  Invalidate();
}

void TCustomXPDXEdit::UpdateFontHeight() {
  TEXTMETRICW tm{};
  GetTextMetricsW(MeasureDC(), &tm);
  FFontHeight = tm.tmHeight;
}

// A window 25 high with a client height of 21 gives 4. Without a window the value is foretold from
// the same choice that CreateParams makes, so the two must be changed together.
int TCustomXPDXEdit::GetBorderExtra() {
  // What the window's frame takes: the system edge and the protocol's own border.
  if (HandleAllocated()) {
    RECT window, client;
    GetWindowRect(Handle(), &window);
    GetClientRect(Handle(), &client);
    return (window.bottom - window.top) - (client.bottom - client.top);
  }
  if (FTransparent || FBorderStyle == TBorderStyle::bsNone) return 0;
  return Ctl3D() ? 2 * GetSystemMetrics(SM_CYEDGE) : 2;
}

void TCustomXPDXEdit::CMFontChanged(TMessage& message) {
  TVK_INHERITED(message);
  FCanvas->Font().Assign(Font());
  if (HandleAllocated()) {
    UpdateFontHeight();
    // With a border of 1, no frame, a font height of 16 and a window frame of 4, this is 2 + 16 +
    // 2 + 4 = 24. With AutoSize the height becomes just that; without it, the editor only grows
    // when it is lower.
    int h = 2 * (FBorderSize + FFrameSize) + FFontHeight + 2 + GetBorderExtra();
    if (FAutoSize || Height() < h) SetHeight(h);
    SetFirstChar(FFirstChar);
  }
  Invalidate();
}

void TCustomXPDXEdit::CMMouseEnter(TMessage& message) {
  TVK_INHERITED(message);
  FHot = true;
  HotChanged(true);
}

void TCustomXPDXEdit::CMMouseLeave(TMessage& message) {
  TVK_INHERITED(message);
  FHot = false;
  HotChanged(false);
}

void TCustomXPDXEdit::CMEnter(TMessage& message) {
  // With the left button down the focus came by a click, which will place the caret itself;
  // selecting everything is for entry by keyboard.
  if (!FAutoSelect || GetKeyState(VK_LBUTTON) < 0)
    ScrollToCaret();
  else
    SelectAll();
  TVK_INHERITED(message);
}

// ---- Keyboard and mouse

void TCustomXPDXEdit::KeyDown(WORD& key, TShiftState shift) {
  // Comes first, so that if it sets the key to 0 the switch below matches nothing and no editing
  // follows.
  TdxInplaceEdit::KeyDown(key, shift);
  // Mouse buttons and other states are masked out, as the cases compare for exact combinations.
  TShiftState keys = shift & (ssShift | ssAlt | ssCtrl);
  switch (key) {
    case VK_BACK:
      if (keys == ssAlt) Undo();
      break;
    case VK_END: MoveCaret(int(FDisplayText.size())); break;
    case VK_HOME: MoveCaret(0); break;
    case VK_LEFT: MoveCaret((keys & ssCtrl) ? PrevWordPos() : FCaretPos - 1); break;
    case VK_RIGHT: MoveCaret((keys & ssCtrl) ? NextWordPos() : FCaretPos + 1); break;
    case VK_INSERT:
      if (keys == ssShift) PasteFromClipboard();
      else if (keys == ssCtrl) CopyToClipboard();
      break;
    case VK_DELETE:
      if (keys == 0) {
        // For a surrogate pair the difference is 2, so the whole character goes; at other places
        // it follows NextCharEnd in the same way.
        if (SelLength() > 0) DeleteSelection();
        else DeleteForward(int(NextCharEnd(FText, std::size_t(FCaretPos))) - FCaretPos);
      } else if (keys == ssShift) {
        CutToClipboard();
      }
      break;
    default: break;
  }
}

void TCustomXPDXEdit::KeyPress(wchar_t& key) {
  TdxInplaceEdit::KeyPress(key);
  if (FSuppressKeyPress <= 0) ProcessChar(key);
}

void TCustomXPDXEdit::ProcessChar(wchar_t& key) {
  // Every character message of an IME result carries one UTF-16 unit: two
  // of its bytes, whether the unit is half of a surrogate pair or not.
  if (FImeCount > 0) FImeCount = std::max(FImeCount - 2, 0);
  if (FImeCount != 0) return;
  FPrevWasLeadByte = false;
  if (!FImeStr.empty()) {
    WideString text = std::move(FImeStr);
    FImeStr.clear();
    InsertText(text);
    key = 0;
    return;
  }
  if (key >= 0xD800 && key <= 0xDFFF) key = 0;  // supplementary characters are not typed
  if (key > 31) {
    InsertText(WideString(1, key));
    return;
  }
  // Ctrl with a letter arrives as the letter's place in the alphabet: 3 for C, 22 for V, 24 for X
  // and 26 for Z. Backspace is 8 and removes the selection if there is one.
  switch (key) {
    case 3: CopyToClipboard(); break;
    case 8:
      if (SelLength() > 0) DeleteSelection();
      else DeleteBackward(FCaretPos - int(PrevCharStart(FText, std::size_t(FCaretPos))));
      break;
    case 22: PasteFromClipboard(); break;
    case 24: CutToClipboard(); break;
    case 26: Undo(); break;
    default: break;
  }
}

void TCustomXPDXEdit::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TdxInplaceEdit::MouseDown(button, shift, x, y);
  if ((button == TMouseButton::mbLeft || button == TMouseButton::mbRight) && !Focused()) {
    TControlFreeWatch watch(*this);  // another control's OnExit may free this one
    ::SetFocus(Handle());
    if (watch.Freed()) return;
  }
  // The second press of a double click is left to DblClick, which selects the word.
  if (button != TMouseButton::mbLeft || (shift & ssDouble) || !PtInTextRect(x, y)) return;
  RECT r;
  GetTextRect(r);
  // FMouseSelect is still false here, so without Shift the press sets a new anchor; moves after it
  // extend from there.
  MoveCaret(CharIndexAt(x - r.left));
  // A handler of the press (OnMouseDown, or the focus moving) may have let
  // another window take the mouse: the press is over then.
  if (!(ControlState() & csLButtonDown)) return;
  SetCapture(Handle());
  FMouseSelect = true;
}

void TCustomXPDXEdit::MouseMove(TShiftState shift, int x, int y) {
  TdxInplaceEdit::MouseMove(shift, x, y);
  if (!FMouseSelect) return;
  RECT r;
  GetTextRect(r);
  MoveCaret(CharIndexAt(x - r.left));
}

void TCustomXPDXEdit::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  ReleaseCapture();
  FMouseSelect = false;
  TdxInplaceEdit::MouseUp(button, shift, x, y);
}

bool TCustomXPDXEdit::WantsDoubleClick(int x, int y) {
  return PtInTextRect(x, y) || TdxInplaceEdit::WantsDoubleClick(x, y);
}

void TCustomXPDXEdit::DblClick() {
  POINT p;
  ::GetCursorPos(&p);
  // The click event brings no coordinates, so the pointer is asked. The word is selected before
  // the inherited call, so that handlers it runs see the selection.
  p = ScreenToClient(p);
  if (PtInTextRect(p.x, p.y)) {
    RECT r;
    GetTextRect(r);
    SelectWordAt(CharIndexAt(p.x - r.left));
  }
  TdxInplaceEdit::DblClick();
}

// Perform(CM_TEXTCHANGED) and Perform(CM_FONTCHANGED) in the methods above reach their handlers
// through this table.
TVK_MESSAGE_MAP(TCustomXPDXEdit, {WM_PAINT, &TCustomXPDXEdit::WMPaint}, {WM_SIZE, &TCustomXPDXEdit::WMSize},
                {WM_SETFOCUS, &TCustomXPDXEdit::WMSetFocus}, {WM_KILLFOCUS, &TCustomXPDXEdit::WMKillFocus},
                {WM_SETTEXT, &TCustomXPDXEdit::WMSetText}, {WM_GETTEXT, &TCustomXPDXEdit::WMGetText},
                {WM_GETTEXTLENGTH, &TCustomXPDXEdit::WMGetTextLength},
                {WM_ERASEBKGND, &TCustomXPDXEdit::WMEraseBkgnd}, {WM_CANCELMODE, &TCustomXPDXEdit::WMCancelMode},
                {WM_SETCURSOR, &TCustomXPDXEdit::WMSetCursor}, {WM_GETDLGCODE, &TCustomXPDXEdit::WMGetDlgCode},
                {WM_IME_COMPOSITION, &TCustomXPDXEdit::WMImeComposition},
                {WM_IME_NOTIFY, &TCustomXPDXEdit::WMImeNotify}, {WM_CONTEXTMENU, &TCustomXPDXEdit::WMContextMenu},
                {CM_ENABLEDCHANGED, &TCustomXPDXEdit::CMEnabledChanged},
                {CM_FONTCHANGED, &TCustomXPDXEdit::CMFontChanged}, {CM_TEXTCHANGED, &TCustomXPDXEdit::CMTextChanged},
                {CM_MOUSEENTER, &TCustomXPDXEdit::CMMouseEnter}, {CM_MOUSELEAVE, &TCustomXPDXEdit::CMMouseLeave},
                {CM_ENTER, &TCustomXPDXEdit::CMEnter})

// ---- TXPDXEditButton

TXPDXEditButton::TXPDXEditButton(TComponent* owner) : TSpeedButton(owner) {
  SetBounds(0, 0, kDxEditButtonWidth, 21);
}

// The button leaves its look to the edit it sits in, and draws nothing under another kind of
// parent.
void TXPDXEditButton::Paint() {
  if (auto* edit = dynamic_cast<TXPDXCustomButtonEdit*>(Parent())) edit->PaintButton(*this);
}

void TXPDXEditButton::CMMouseEnter(TMessage& message) {
  // Set before the inherited handler, so that whatever it triggers sees the new state;
  // IsButtonVisible reads it through Hot().
  FHot = true;
  TVK_INHERITED(message);
  Invalidate();
}

void TXPDXEditButton::CMMouseLeave(TMessage& message) {
  FHot = false;
  TVK_INHERITED(message);
  Invalidate();
}

void TXPDXEditButton::WMLButtonDown(TMessage& message) {
  TVK_INHERITED(message);
  // A press on the button moves the focus to its edit, after the press itself has been handled.
  if (auto* edit = dynamic_cast<TWinControl*>(Parent()); edit && edit->CanFocus() && !edit->Focused()) {
    TControlFreeWatch watch(*this);  // another control's OnExit may free the button or its edit
    edit->SetFocus();
    if (watch.Freed()) return;
  }
  Invalidate();
}

TVK_MESSAGE_MAP(TXPDXEditButton, {CM_MOUSEENTER, &TXPDXEditButton::CMMouseEnter},
                {CM_MOUSELEAVE, &TXPDXEditButton::CMMouseLeave}, {WM_LBUTTONDOWN, &TXPDXEditButton::WMLButtonDown})

// ---- TXPDXCustomButtonEdit

TXPDXCustomButtonEdit::TXPDXCustomButtonEdit(TComponent* owner) : TCustomXPDXEdit(owner) {
  FShowButton = true;
  SetWidth(145);
  FButton = new TXPDXEditButton(this);
  FButton->SetAlign(TAlign::alRight);
  FButton->SetParent(this);
  FButton->SetVisible(true);
  FButton->OnClick = [this](TObject* sender) { ButtonClick(sender); };
}

void TXPDXCustomButtonEdit::SetShowButton(bool value) {
  if (value == FShowButton) return;
  FShowButton = value;
  UpdateButtonVisibility();
  Invalidate();
}

void TXPDXCustomButtonEdit::SetTransparent(bool value) {
  TCustomXPDXEdit::SetTransparent(value);
  // Whether the button shows depends on FTransparent, so this has to follow the inherited setter.
  if (HandleAllocated()) UpdateButtonVisibility();
}

void TXPDXCustomButtonEdit::AdjustClientRect(RECT& rect) {
  TCustomXPDXEdit::AdjustClientRect(rect);
  InflateRect(&rect, -FFrameSize, -FFrameSize);
}

void TXPDXCustomButtonEdit::GetTextRect(RECT& rect) {
  TCustomXPDXEdit::GetTextRect(rect);
  // Leaves one column for the line that PaintEdit draws beside the button. With a client width of
  // 145, a button of 19 and a border of 1, the text ends at 144 - 19 = 125 and the button starts
  // at 126. FShowButton is tested rather than the button's visibility, so the text does not shift
  // when a transparent editor hides it.
  if (FShowButton) rect.right -= FButton->Width() - FBorderSize + 1;
}

void TXPDXCustomButtonEdit::GetButtonRect(RECT& rect) {
  // The empty rectangle makes PaintEdit clip nothing out.
  if (!FShowButton) {
    rect = RECT{};
    return;
  }
  rect = RECT{FButton->Left(), FButton->Top(), FButton->Left() + FButton->Width(), FButton->Top() + FButton->Height()};
}

int TXPDXCustomButtonEdit::GetAutoWidth() {
  int w = TCustomXPDXEdit::GetAutoWidth();
  if (FButton->Visible()) w += FButton->Width();
  return w;
}

// An opaque editor shows the button whenever asked to. A transparent one does so just in the
// designer, with the focus, or with the pointer over the editor or the button. The control style
// is kept in step with the result.
bool TXPDXCustomButtonEdit::IsButtonVisible(TXPDXEditButton& button, bool show) {
  bool visible = show && (!FTransparent || (ComponentState() & csDesigning) || (HandleAllocated() && Focused()) ||
                          FHot || button.Hot());
  if (visible)
    button.SetControlStyle(button.ControlStyle() & ~csNoDesignVisible);
  else
    button.SetControlStyle(button.ControlStyle() | csNoDesignVisible);
  return visible;
}

void TXPDXCustomButtonEdit::UpdateButtonVisibility() { FButton->SetVisible(IsButtonVisible(*FButton, FShowButton)); }

void TXPDXCustomButtonEdit::CMEnabledChanged(TMessage& message) {
  TVK_INHERITED(message);
  FButton->SetEnabled(Enabled());
}

void TXPDXCustomButtonEdit::CMMouseEnter(TMessage& message) {
  TVK_INHERITED(message);
  // After the inherited handler, which sets the FHot that the visibility depends on.
  UpdateButtonVisibility();
  Invalidate();
}

void TXPDXCustomButtonEdit::CMMouseLeave(TMessage& message) {
  TVK_INHERITED(message);
  UpdateButtonVisibility();
  Invalidate();
}

// An assigned OnButtonClick replaces the built-in DoButtonClick; the two do not both run.
void TXPDXCustomButtonEdit::ButtonClick(TObject* sender) {
  if (OnButtonClick)
    CallHandler(OnButtonClick, sender);
  else
    DoButtonClick();
}

void TXPDXCustomButtonEdit::ClickButton() { FButton->Click(); }

void TXPDXCustomButtonEdit::KeyDown(WORD& key, TShiftState shift) {
  TCustomXPDXEdit::KeyDown(key, shift);
  // Ctrl+Enter does what a click on the button does. The key is cleared so that it counts as used.
  if (key == VK_RETURN && (shift & (ssShift | ssAlt | ssCtrl)) == ssCtrl) {
    ClickButton();
    key = 0;
  }
}

void TXPDXCustomButtonEdit::CMWantSpecialKey(TMessage& message) {
  TVK_INHERITED(message);
  // Claims Ctrl+Enter for the editor, so that it reaches KeyDown.
  if (message.WParam == VK_RETURN && GetKeyState(VK_CONTROL) < 0) message.Result = 1;
}

void TXPDXCustomButtonEdit::PaintEdit() {
  if (FTransparent) {
    // Checked at each painting, because gaining or losing the focus also decides whether the
    // button shows.
    UpdateButtonVisibility();
  } else {
    TColor color = FUseColor ? Color() : (Enabled() ? SubstWindowColor : SubstBtnHighlightColor);
    HDC dc = FCanvas->Handle();
    HPEN pen = CreatePen(PS_SOLID, 1, ColorToRGB(color));
    HGDIOBJ old = SelectObject(dc, pen);
    // One line for each unit of the border, going left from the button.
    for (int i = 1; i <= FBorderSize; ++i) {
      MoveToEx(dc, FButton->Left() - i, FFrameSize, nullptr);
      LineTo(dc, FButton->Left() - i, ClientHeight() - FFrameSize);
    }
    // The pen must be out of the context before it is deleted.
    SelectObject(dc, old);
    DeleteObject(pen);
  }
  TCustomXPDXEdit::PaintEdit();
}

void TXPDXCustomButtonEdit::PaintButton(TXPDXEditButton& button) {
  HDC dc = button.Canvas().Handle();
  RECT r = button.ClientRect();
  // DFCS_ADJUSTRECT shrinks the rectangle to the inside of the drawn frame, where the glyph is
  // then centered.
  UINT state = DFCS_BUTTONPUSH | DFCS_ADJUSTRECT;
  if (!button.Enabled()) state |= DFCS_INACTIVE;
  if (button.Hot()) state |= DFCS_HOT;
  if (button.State() == TButtonState::bsDown) state |= DFCS_PUSHED;
  DrawFrameControl(dc, &r, DFC_BUTTON, state);
  DrawButtonGlyph(button, r);
}

TBitmap* TXPDXCustomButtonEdit::GetButtonGlyph(TXPDXEditButton&) { return &TXPEditResourceManager::EllipsisGlyph(); }

// The bitmap holds two pictures side by side, the enabled one on the left and the disabled one on
// the right: a bitmap 20 wide gives pictures 10 wide, read from x = 0 or x = 10. A descendant may
// return no bitmap, and then nothing is drawn here.
void TXPDXCustomButtonEdit::DrawButtonGlyph(TXPDXEditButton& button, const RECT& r) {
  TBitmap* glyph = GetButtonGlyph(button);
  if (!glyph || glyph->Width() < 2 || glyph->Height() < 1) return;
  int w = glyph->Width() / 2, h = glyph->Height();
  // A pressed button shows its glyph one pixel further right and down.
  int down = button.State() == TButtonState::bsDown ? 1 : 0;
  int x = (r.left + r.right - w) / 2 + down;
  int y = (r.top + r.bottom - h) / 2 + down;
  HDC source = glyph->Canvas().Handle();
  // The bottom-left pixel of the bitmap names the color that is left out in both pictures.
  COLORREF transparent = GetPixel(source, 0, h - 1);
  TransparentBlt(button.Canvas().Handle(), x, y, w, h, source, Enabled() ? 0 : w, 0, w, h, transparent);
}

TVK_MESSAGE_MAP(TXPDXCustomButtonEdit, {CM_ENABLEDCHANGED, &TXPDXCustomButtonEdit::CMEnabledChanged},
                {CM_MOUSEENTER, &TXPDXCustomButtonEdit::CMMouseEnter},
                {CM_MOUSELEAVE, &TXPDXCustomButtonEdit::CMMouseLeave},
                {CM_WANTSPECIALKEY, &TXPDXCustomButtonEdit::CMWantSpecialKey})

}  // namespace tvk
