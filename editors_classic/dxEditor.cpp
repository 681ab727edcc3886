/*
 * Paints text cells and runs the live single-line editor on a rich-edit window, with a masked
 * editor on top of it and a set of free functions that interpret the mask. While a window exists
 * it holds the typed text, selection and modified flag, and the fields take these over when the
 * window is destroyed and made again. The masked editor takes keys, paste, cut and clear before
 * the rich edit does, so that its edit text keeps one character for each text position of the
 * mask. Mask functions count mask characters from 1 and edit-text positions from 0.
 * DxEditorUnitStartup has to run before an editing window is created, because CreateParams throws
 * when the rich-edit library is not loaded.
 */
#include "dxEditor.h"

#include "Application.h"
#include "dxEditorStrings.h"

#include <algorithm>
#include <richedit.h>
#include <windowsx.h>
#include <unordered_map>
#include <vector>
#include <array>
#include <cstdint>
#include <utility>

namespace tvk {

// --- text cells

std::unique_ptr<TdxEditViewData> TdxInplaceTextEditClass::CreateViewDataObject() const {
  return std::make_unique<TdxTextEditViewData>();
}

// One shared constant object serves all callers. It is built on the first call, and C++ makes that
// first construction happen once even when threads race for it.
const TdxInplaceTextEditClass& TdxInplaceTextEditClass::Instance() {
  static const TdxInplaceTextEditClass instance;
  return instance;
}

const TdxInplaceMaskEditClass& TdxInplaceMaskEditClass::Instance() {
  static const TdxInplaceMaskEditClass instance;
  return instance;
}

// Turns the view settings into one flag word. The alignment values index kHorizontal, so a change
// in the order of TAlignment would silently swap right and centre here. The focus rectangle needs
// both FocusRect and Focused; either one alone adds no flag.
WORD TextCellDrawFlags(const TdxEditViewData& viewData, bool endEllipsis, bool pathEllipsis) {
  static constexpr WORD kHorizontal[] = {0, 2, 1};  // by TAlignment: left, right, centre
  WORD flags = kHorizontal[static_cast<int>(viewData.Alignment)] | static_cast<WORD>(viewData.DrawAlignment);
  if (viewData.FocusRect && viewData.Focused) flags |= kDrawTextFocusRect;
  if (viewData.Transparent) flags |= kDrawTextNoFill;
  if (viewData.NoTransparentText) flags |= kDrawTextOpaque;
  if (endEllipsis) flags |= kDrawTextEndEllipsis;
  if (pathEllipsis) flags |= kDrawTextPathEllipsis;
  return flags;
}

namespace {

// Copies the text first and maps the copy, so the result has the same number of units as the
// source. ApplyCharCase relies on that when it puts the old selection back after the text has been
// replaced.
WideString CasedText(const WideString& text, TEditCharCase charCase) {
  if (charCase == TEditCharCase::ecNormal || text.empty()) return text;
  WideString result = text;
  LCMapStringW(LOCALE_USER_DEFAULT, charCase == TEditCharCase::ecUpperCase ? LCMAP_UPPERCASE : LCMAP_LOWERCASE,
               text.c_str(), static_cast<int>(text.size()), result.data(), static_cast<int>(result.size()));
  return result;
}

}  // namespace

// Either draws the text or, with CalcHeight set, also asks for measuring and stores the line
// metrics in the view data. View data of a type other than TdxTextEditViewData is drawn with the
// default extras: no password mask, no selection bar and no ellipsis.
void TdxInplaceTextEditClass::DrawClientArea(HDC dc, const RECT& rect, TdxEditViewData& viewData,
                                             bool isControl) const {
  if (IsEditClass() && isControl) return;  // the live window paints itself
  auto* text = dynamic_cast<TdxTextEditViewData*>(&viewData);
  static const TdxTextEditViewData kPlainText;
  const TdxTextEditViewData& extras = text ? *text : kPlainText;
  TdxEditViewData* vd = &viewData;
  RECT r = rect;
  WideString value = CasedText(EditValueText(vd->Data), extras.CharCase);
  // A DataLength of 0 means the whole value. Any other length is cut to the value's size, so a
  // stored length of 10 over a text of 4 units draws 4.
  int length = vd->DataLength == 0 ? static_cast<int>(value.size()) : std::min<int>(vd->DataLength, value.size());
  if (extras.PasswordChar && !value.empty()) {
    // The length counts the value's units; the masks count its characters.
    const std::wstring_view shown = std::wstring_view(value).substr(0, std::size_t(std::max(length, 0)));
    // The length has to be taken before the next line replaces value, because shown is a view into
    // value's buffer and would dangle afterwards.
    length = static_cast<int>(MaskedText(shown, extras.PasswordChar).size());
    value = MaskedText(value, extras.PasswordChar);
  }
  if (extras.SelectionBar) r.left += 8;
  if (vd->FocusRect) {
    InflateRect(&r, -2, -2);
  } else {
    // These insets mirror those that WMSize sets for the live window: one pixel all round, the
    // OffsetSize margins, 8 pixels for a selection bar and one more pixel on the right for
    // right-aligned text. Changing one place alone makes the text jump when a cell goes into
    // editing.
    InflateRect(&r, -1, -1);
    r.left += vd->OffsetSize.left;
    r.top += vd->OffsetSize.top;
    r.right -= vd->OffsetSize.right;
    if (vd->Alignment == TAlignment::taRightJustify) r.right -= 1;
  }
  WORD flags = TextCellDrawFlags(*vd, extras.EndEllipsis, extras.PathEllipsis);
  if (!vd->CalcHeight) {
    DrawAlignedText(dc, value, length, rect, r, flags, vd->Brush, vd->Font, vd->BkColor, vd->TextColor, nullptr);
    return;
  }
  // The metrics start at zero, so an empty measurement leaves no values from an earlier call
  // behind.
  vd->LineCount = 0;
  vd->LineTextHeight = 0;
  int h = DrawAlignedText(dc, value, length, rect, r, flags | kDrawTextMeasure, vd->Brush, vd->Font, vd->BkColor,
                          vd->TextColor, &vd->LineTextHeight);
  vd->LineHeight = h;
  // Takes the margins back out of the measured height. With h = 19, a top offset of 1 and no focus
  // rectangle, LineHeight is 16, and a LineTextHeight of 16 gives one line. A measured height of 0
  // is left alone so that it can't turn negative, and the next line avoids dividing by zero.
  if (h != 0) vd->LineHeight = vd->FocusRect ? h - 2 : h - vd->OffsetSize.top - 2;
  if (vd->LineTextHeight != 0) vd->LineCount = vd->LineHeight / vd->LineTextHeight;
}

// --- the text editor

std::optional<POINT> TOwedRelease::Pay(HWND window, const std::function<void(TMessage&)>& defaultHandler) {
  // Hands the rich edit a left-button release that it was due but did not get. With no debt or no
  // window there is nothing to do. While another window holds the mouse capture the debt stays
  // open, and a later message tries again through WndProc. The returned point is the cursor
  // position in client coordinates.
  if (!FOwed || !window) return std::nullopt;
  const HWND capture = GetCapture();
  if (capture && capture != window) return std::nullopt;
  // Cleared before the handler runs, because WndProc pays whenever a debt stands: a message that
  // reaches the window during the release would otherwise pay it a second time.
  FOwed = false;
  POINT at{};
  GetCursorPos(&at);
  ScreenToClient(window, &at);
  TMessage release{WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y), 0};
  defaultHandler(release);
  return at;
}

TdxInplaceTextEdit::TdxInplaceTextEdit(TComponent* owner) : TdxInplaceEdit(owner) {}

TdxInplaceTextEdit::~TdxInplaceTextEdit() {
  // The window (and with it the rich edit's hold on the callback) goes first.
  Destroying();
  DestroyHandle();
}

// Chooses between two kinds of window. An editor that edits no text gets a window class name of
// its own and returns before the rich-edit part, so it needs neither the library nor the ES_
// styles. The styles below are read at creation, which is why several setters further down
// recreate the window.
void TdxInplaceTextEdit::CreateParams(TCreateParams& params) {
  TdxInplaceEdit::CreateParams(params);
  if (!IsEditClass()) {
    params.WinClassName += L"NoEdit";
    return;
  }
  if (!RichEditLibrary()) throw EInvalidOperation(L"Cannot register window class: the rich-edit library is missing");
  params.SubClassName = L"RichEdit20W";
  params.Style |= ES_AUTOHSCROLL | ES_AUTOVSCROLL;
  if (FPasswordChar) params.Style |= ES_PASSWORD;
  if (!CanModify()) params.Style |= ES_READONLY;
  if (FCharCase == TEditCharCase::ecUpperCase) params.Style |= ES_UPPERCASE;
  if (FCharCase == TEditCharCase::ecLowerCase) params.Style |= ES_LOWERCASE;
  if (!FHideSelection) params.Style |= ES_NOHIDESEL;
  if (FOEMConvert) params.Style |= ES_OEMCONVERT;
  if (FSelectionBar) params.Style |= ES_SELECTIONBAR;
  static constexpr DWORD kAlign[] = {ES_LEFT, ES_RIGHT, ES_CENTER};  // by TAlignment
  params.Style |= kAlign[static_cast<int>(Alignment())];
}

// Builds the window in a fixed order: empty text, text mode, text, limit, font, colours, then the
// modified flag and the selection. FCreating is set for the whole time, so the change
// notifications caused by these steps do not reach DoChange through CNCommand.
void TdxInplaceTextEdit::CreateWnd() {
  TValueScope creating(FCreating, true);
  const WideString text = Text();
  TdxInplaceEdit::CreateWnd();
  if (!HandleAllocated()) return;  // a handler moved it where no window is made yet
  HWND h = Handle();
  // EM_SETTEXTMODE fails on a control that already holds text, so the window is emptied first and
  // gets its text back after the mode is set.
  SendMessageW(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
  SendMessageW(h, EM_SETTEXTMODE, TM_PLAINTEXT | TM_SINGLECODEPAGE, 0);
  SendMessageW(h, EM_SETLANGOPTIONS, 0, IMF_UIFONTS);
  SendMessageW(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  ApplyMaxLength(FMaxLength);
  SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(Font().Handle()), 0);
  SendMessageW(h, EM_SETEVENTMASK, 0, 0x00080011);
  SendMessageW(h, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(ColorToRGB(Color())));
  if (FPasswordChar) SendMessageW(h, EM_SETPASSWORDCHAR, FPasswordChar, 0);
  if (NeedsOleCallback()) SendMessageW(h, EM_SETOLECALLBACK, 0, reinterpret_cast<LPARAM>(OleCallback()));
  // Comes after WM_SETTEXT, since setting the text resets the rich edit's own modified flag.
  // FTextModified carries the value that DestroyWindowHandle saved.
  SetEditModified(FTextModified);
  // The kept selection is used once, because exchange empties it, and then only when the text is
  // still the one it was taken from. If the text changed while there was no window, the old
  // positions would point at unrelated characters and are dropped.
  if (std::optional<TKeptSelection> kept = std::exchange(FKeptSelection, std::nullopt); kept && kept->Text == text)
    SetSelection(kept->Range.cpMin, kept->Range.cpMax);
}

// Each message first gives an open release debt a chance to be paid, so the rich edit leaves its
// pressed state before it handles anything newer.
void TdxInplaceTextEdit::WndProc(TMessage& message) {
  if (FOwedRelease.Owed()) EndOwedPress();
  TdxInplaceEdit::WndProc(message);
}

// Losing the capture in the middle of a press means that the rich edit may not see the button come
// up. The debt is noted and a payment tried at once; if the capture has gone to another window, it
// waits for a later message.
void TdxInplaceTextEdit::CaptureLost() {
  TdxInplaceEdit::CaptureLost();
  FOwedRelease.Owe();
  EndOwedPress();
}

void TdxInplaceTextEdit::EndOwedPress() {
  if (!HandleAllocated()) return;
  if (const std::optional<POINT> at = FOwedRelease.Pay(Handle(), [this](TMessage& m) { DefaultHandler(m); }))
    OwedPressReleased(*at);
}

void TdxInplaceTextEdit::DestroyWindowHandle() {
  // A window made anew holds no press.
  FOwedRelease.Forget();
  // The modified flag, the caret and the selection outlive a recreated window.
  FTextModified = GetEditModified();
  // Text, selection and modified flag are read here while the window still exists, because after
  // the destruction below these getters fall back to the fields or to an empty range. An editor
  // that is being destroyed stops there; otherwise the text and the range are kept together for
  // CreateWnd to compare.
  const WideString text = GetTextValue();  // typed text lives in the window alone
  CHARRANGE range;
  GetSelection(range);
  TdxInplaceEdit::DestroyWindowHandle();
  if (IsDestroying()) return;
  SetText(text);
  FKeptSelection = TKeptSelection{text, range};
}

// The modified flag has two homes: the rich edit while an editing window exists, and FTextModified
// otherwise. The setter makes the same choice, so both have to be changed together.
bool TdxInplaceTextEdit::GetEditModified() {
  if (HandleAllocated() && IsEditClass()) return SendMessageW(Handle(), EM_GETMODIFY, 0, 0) != 0;
  return FTextModified;
}

void TdxInplaceTextEdit::SetEditModified(bool value) {
  if (HandleAllocated() && IsEditClass())
    SendMessageW(Handle(), EM_SETMODIFY, value ? 1 : 0, 0);
  else
    FTextModified = value;
}

// Reads the window when there is one and the stored text otherwise. The second count, the one
// GetWindowTextW returns, decides the result's length, since the announced length may be larger
// than what is actually copied.
WideString TdxInplaceTextEdit::GetTextValue() {
  if (!HandleAllocated()) return Text();
  int n = GetWindowTextLengthW(Handle());
  std::vector<wchar_t> buffer(static_cast<std::size_t>(n) + 1);
  n = GetWindowTextW(Handle(), buffer.data(), n + 1);
  return WideString(buffer.data(), static_cast<std::size_t>(std::max(n, 0)));
}

void TdxInplaceTextEdit::RefreshDefaults() {
  TdxInplaceEdit::RefreshDefaults();
  // A limit set through SetMaxLength is marked in FStoredValues and stays. Without that mark the
  // limit follows the default on each refresh.
  if (!(FStoredValues & Bit(svEditLimit))) ApplyEditLimit(DefaultMaxLength());
  if (HandleAllocated()) SendMessageW(Handle(), EM_SETREADONLY, CanModify() ? 0 : 1, 0);
}

void TdxInplaceTextEdit::RestoreDefaults() {
  TdxInplaceEdit::RestoreDefaults();
  ApplyEditLimit(DefaultMaxLength());
}

// Loads a value rather than edits it. FAssigningText keeps CNCommand from calling DoChange, and
// the undo buffer is emptied so that Undo cannot bring back the text that stood there before. The
// flag is reset also when the base call throws.
void TdxInplaceTextEdit::SetEditValue(const Variant& value) {
  FAssigningText = true;
  TFinally assigned([this] { FAssigningText = false; });
  TdxInplaceEdit::SetEditValue(value);
  ClearUndo();
}

void TdxInplaceTextEdit::ApplyReadOnly(bool value) {
  TdxInplaceEdit::ApplyReadOnly(value);
  if (HandleAllocated()) SendMessageW(Handle(), EM_SETREADONLY, value ? 1 : 0, 0);
}

bool TdxInplaceTextEdit::GetCaretSelection(TSelection& selection) {
  if (!HandleAllocated()) return false;
  CHARRANGE range;
  GetSelection(range);
  selection = TSelection{range.cpMin, range.cpMax};
  return true;
}

void TdxInplaceTextEdit::Deselect() {
  // The start lies beyond the text, so the selection collapses at the end and nothing stays
  // highlighted.
  if (HandleAllocated()) SendMessageW(Handle(), EM_SETSEL, 0x7FFFFFFF, -1);
}

std::unique_ptr<TdxEditViewData> TdxInplaceTextEdit::CreateViewData(bool isPaintCopy) {
  auto vd = TdxInplaceEdit::CreateViewData(isPaintCopy);
  if (auto* text = dynamic_cast<TdxTextEditViewData*>(vd.get())) {
    text->CharCase = FCharCase;
    text->PasswordChar = FPasswordChar;
    text->SelectionBar = FSelectionBar;
    text->FocusRect = !IsInplace() && !IsEditClass();
  }
  return vd;
}

void TdxInplaceTextEdit::SetCharCase(TEditCharCase value) {
  if (value == FCharCase) return;
  FCharCase = value;
  ApplyCharCase();
}

// Brings the whole text into the chosen case after a change. It covers text that WMChar does not
// see, such as pasted text. A text that already has the right case returns early, which spares the
// replacement and its notification.
void TdxInplaceTextEdit::ApplyCharCase() {
  if (FCharCase == TEditCharCase::ecNormal) return;
  const WideString text = GetTextValue();
  const WideString cased = CasedText(text, FCharCase);
  if (cased == text) return;
  // Keeps the EN_CHANGE of the replacement below out of CNCommand, which would otherwise call this
  // method again. The modified flag and the selection are put back because the change of case is
  // not an edit of its own.
  FCharCaseChanging = true;
  CHARRANGE selection{};
  if (HandleAllocated()) GetSelection(selection);
  const bool modified = GetEditModified();
  TFinally restore([this, modified] {
    SetEditModified(modified);
    FCharCaseChanging = false;
  });
  SetTextValue(cased);
  if (HandleAllocated()) SetSelection(selection.cpMin, selection.cpMax);
}

void TdxInplaceTextEdit::SetMaxLength(int value) {
  FStoredValues |= Bit(svEditLimit);
  ApplyEditLimit(value);
}

void TdxInplaceTextEdit::ApplyEditLimit(int value) {
  // Negative limits become 0. For EM_EXLIMITTEXT a value of 0 means the control's default limit,
  // not a ban on typing.
  value = std::max(value, 0);
  if (value == FMaxLength) return;
  FMaxLength = value;
  ApplyMaxLength(value);
}

void TdxInplaceTextEdit::ApplyMaxLength(int value) {
  if (HandleAllocated()) SendMessageW(Handle(), EM_EXLIMITTEXT, 0, value);
}

void TdxInplaceTextEdit::SetPasswordChar(wchar_t value) {
  if (value == FPasswordChar) return;
  FPasswordChar = value;
  if (!HandleAllocated()) return;
  SendMessageW(Handle(), EM_SETPASSWORDCHAR, value, 0);
  // The same text set again only repaints it: no edit, no change to report,
  // and the caret and the selection stay where the user left them.
  const bool modified = GetEditModified();
  CHARRANGE selection;
  GetSelection(selection);
  // Replacing the text raises EN_CHANGE. With FAssigningText set, CNCommand does not pass it on to
  // DoChange.
  TValueScope assigning(FAssigningText, true);
  TFinally restore([this, modified, selection] {
    SetEditModified(modified);
    SetSelection(selection.cpMin, selection.cpMax);
  });
  SetTextValue(GetTextValue());
}

void TdxInplaceTextEdit::SetOEMConvert(bool value) {
  if (value == FOEMConvert) return;
  FOEMConvert = value;
  // The style is read in CreateParams, so an existing window has to be made anew.
  // DestroyWindowHandle and CreateWnd carry the text, the modified flag and the selection across.
  if (HandleAllocated()) RecreateWnd();
}

void TdxInplaceTextEdit::SetHideSelection(bool value) {
  if (value == FHideSelection) return;
  FHideSelection = value;
  if (HandleAllocated()) RecreateWnd();
}

void TdxInplaceTextEdit::SetSelectionBar(bool value) {
  if (value == FSelectionBar) return;
  FSelectionBar = value;
  if (HandleAllocated()) RecreateWnd();
}

void TdxInplaceTextEdit::GetSelection(CHARRANGE& range) {
  range = CHARRANGE{};
  if (HandleAllocated()) SendMessageW(Handle(), EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
}

void TdxInplaceTextEdit::SetSelection(int startPos, int endPos, bool scrollCaret) {
  (void)scrollCaret;
  CHARRANGE range{startPos, endPos};
  if (HandleAllocated()) SendMessageW(Handle(), EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
}

int TdxInplaceTextEdit::SelStart() {
  CHARRANGE r;
  GetSelection(r);
  return r.cpMin;
}

int TdxInplaceTextEdit::SelLength() {
  CHARRANGE r;
  GetSelection(r);
  return r.cpMax - r.cpMin;
}

WideString TdxInplaceTextEdit::SelText() {
  const int length = SelLength();
  // Without a selection or a window the answer is an empty text. The buffer has one unit more than
  // the selection for the terminating null, and the count that comes back is clamped to the
  // selection's length.
  if (length <= 0 || !HandleAllocated()) return {};
  std::vector<wchar_t> buffer(static_cast<std::size_t>(length) + 1, L'\0');
  LRESULT n = SendMessageW(Handle(), EM_GETSELTEXT, 0, reinterpret_cast<LPARAM>(buffer.data()));
  return WideString(buffer.data(), static_cast<std::size_t>(std::clamp<LRESULT>(n, 0, length)));
}

void TdxInplaceTextEdit::SetSelText(const WideString& text) {
  if (HandleAllocated()) SendMessageW(Handle(), EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void TdxInplaceTextEdit::SetSelectionLength(int value) {
  if (!HandleAllocated()) return;
  CHARRANGE r;
  GetSelection(r);
  // The sum is made in 64 bits, so that a start of 3 plus the largest int does not overflow. The
  // end is then cut to the text length, and a request for too many characters selects up to the
  // end.
  const std::int64_t end = std::clamp<std::int64_t>(std::int64_t(r.cpMin) + value, 0, GetTextLenEx());
  SetSelection(r.cpMin, int(end));
}

void TdxInplaceTextEdit::SetSelTextBuf(const wchar_t* buffer) { SetSelText(buffer ? buffer : L""); }

// Copies at most bufSize - 1 units and terminates the buffer: "hello" into a buffer of 4 gives
// "hel" and returns 3. A null buffer or a size below 1 returns 0 and writes nothing.
int TdxInplaceTextEdit::GetSelTextBuf(wchar_t* buffer, int bufSize) {
  if (!buffer || bufSize <= 0) return 0;
  const WideString text = SelText();
  const int n = std::min(static_cast<int>(text.size()), bufSize - 1);
  std::copy_n(text.data(), n, buffer);
  buffer[n] = L'\0';
  return n;
}

void TdxInplaceTextEdit::ClearUndo() {
  if (HandleAllocated()) SendMessageW(Handle(), EM_EMPTYUNDOBUFFER, 0, 0);
}

void TdxInplaceTextEdit::Undo() {
  if (HandleAllocated()) SendMessageW(Handle(), EM_UNDO, 0, 0);
}

void TdxInplaceTextEdit::Redo() {
  if (HandleAllocated()) SendMessageW(Handle(), EM_REDO, 0, 0);
}

bool TdxInplaceTextEdit::UndoAvailable() {
  return HandleAllocated() && SendMessageW(Handle(), EM_CANUNDO, 0, 0) != 0;
}

bool TdxInplaceTextEdit::RedoAvailable() {
  return HandleAllocated() && SendMessageW(Handle(), EM_CANREDO, 0, 0) != 0;
}

bool TdxInplaceTextEdit::PasteAvailable() {
  return HandleAllocated() && CanModify() && SendMessageW(Handle(), EM_CANPASTE, 0, 0) != 0;
}

int TdxInplaceTextEdit::GetTextLenEx() {
  if (!HandleAllocated()) return 0;
  // Counted in the window's own characters, as the selection is.
  GETTEXTLENGTHEX query{GTL_DEFAULT, 1200};
  return static_cast<int>(SendMessageW(Handle(), EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&query), 0));
}

// These four commands go to the editor's own window as messages instead of changing the text
// directly. That lets the masked editor's handlers for WM_CUT, WM_PASTE and WM_CLEAR step in and
// keep the mask's shape. They do not test for a window first.
void TdxInplaceTextEdit::CopyToClipboard() { SendMessageW(Handle(), WM_COPY, 0, 0); }
void TdxInplaceTextEdit::CutToClipboard() { SendMessageW(Handle(), WM_CUT, 0, 0); }
void TdxInplaceTextEdit::PasteFromClipboard() { SendMessageW(Handle(), WM_PASTE, 0, 0); }
void TdxInplaceTextEdit::ClearSelection() { SendMessageW(Handle(), WM_CLEAR, 0, 0); }

void TdxInplaceTextEdit::DoChange() {
  if (OnChange) CallHandler(OnChange, this);
}

TVK_MESSAGE_MAP(TdxInplaceTextEdit, {WM_CHAR, &TdxInplaceTextEdit::WMChar}, {WM_SIZE, &TdxInplaceTextEdit::WMSize},
                {WM_RBUTTONUP, &TdxInplaceTextEdit::WMRButtonUp}, {WM_CONTEXTMENU, &TdxInplaceTextEdit::WMContextMenu},
                {WM_SETFONT, &TdxInplaceTextEdit::WMSetFont}, {WM_SETTEXT, &TdxInplaceTextEdit::WMSetText},
                {CN_COMMAND, &TdxInplaceTextEdit::CNCommand}, {CN_NOTIFY, &TdxInplaceTextEdit::CNNotify},
                {CM_COLORCHANGED, &TdxInplaceTextEdit::CMColorChanged},
                {CM_FONTCHANGED, &TdxInplaceTextEdit::CMFontChanged},
                {CM_ENTER, &TdxInplaceTextEdit::CMEnter})

void TdxInplaceTextEdit::WMChar(TMessage& message) {
  // Values below 32 are control characters such as Backspace and pass unchanged. Others are cased
  // one unit at a time before the rich edit inserts them, so the user does not see the wrong case
  // first.
  if (FCharCase != TEditCharCase::ecNormal && message.WParam >= 32) {
    WideString one(1, static_cast<wchar_t>(message.WParam));
    message.WParam = CasedText(one, FCharCase)[0];
  }
  TVK_INHERITED(message);
}

void TdxInplaceTextEdit::WMSize(TMessage& message) {
  TVK_INHERITED(message);
  if (!HandleAllocated() || !IsEditClass()) return;
  // The formatting rectangle: one pixel in, the margins of OffsetSize.
  RECT r = ClientRect();
  // Must use the same insets as DrawClientArea, or the text shifts when the editor opens over its
  // painted cell. The selection bar is read from the window's style, which is what the existing
  // window was really created with.
  InflateRect(&r, -1, -1);
  if (GetWindowLongW(Handle(), GWL_STYLE) & ES_SELECTIONBAR) r.left += 8;
  if (Alignment() == TAlignment::taRightJustify) r.right -= 1;
  r.left += OffsetSize().left;
  r.top += OffsetSize().top;
  r.right -= OffsetSize().right;
  SendMessageW(Handle(), EM_SETRECT, 0, reinterpret_cast<LPARAM>(&r));
}

void TdxInplaceTextEdit::DefaultHandler(TMessage& message) {
  // The rich edit never sees a right release: the editor's menu is opened on its own.
  if (message.Msg == WM_RBUTTONUP) {
    message.Result = 0;
    return;
  }
  // When Filter answers true the message has been dealt with and is not passed on here. The lambda
  // gives it a way to hand the message to the inherited handler itself.
  if (HandleAllocated() &&
      FLimitKeepsPairs.Filter(Handle(), message, [this](TMessage& m) { TdxInplaceEdit::DefaultHandler(m); }))
    return;
  TdxInplaceEdit::DefaultHandler(message);
}

void TdxInplaceTextEdit::WMRButtonUp(TMessage& message) {
  // OnMouseUp may free the editor.
  TControlFreeWatch watch(*this);
  TVK_INHERITED(message);
  if (watch.Freed()) return;
  message.Result = 0;
  if (NeedsOleCallback()) {
    // The casts to short keep the sign, since client coordinates are negative when the button
    // comes up left of or above the window.
    POINT p{static_cast<short>(LOWORD(message.LParam)), static_cast<short>(HIWORD(message.LParam))};
    ::ClientToScreen(Handle(), &p);
    // DefaultHandler swallows the right release, so the rich edit sends no WM_CONTEXTMENU for it
    // and the editor posts one itself, in screen coordinates. Posting lets the current message
    // finish before a menu opens.
    PostMessageW(Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Handle()), MAKELPARAM(p.x, p.y));
  }
}

// Shows the built-in edit menu only if nobody else has one to show: the inherited handler must
// have left Result at 0, and neither this control nor a parent up the chain may have a PopupMenu.
// Setting Result to 1 at the end marks the message as handled.
void TdxInplaceTextEdit::WMContextMenu(TMessage& message) {
  TVK_INHERITED(message);  // a PopupMenu of the editor or a parent is the library's to show
  if (!IsEditClass() || message.Result != 0) return;
  for (TControl* c = this; c; c = c->Parent())
    if (c->PopupMenu()) return;
  POINT p{static_cast<short>(LOWORD(message.LParam)), static_cast<short>(HIWORD(message.LParam))};
  const RECT client = ClientRect();
  // A position of (-1, -1) is how Windows reports that the menu was asked for by keyboard. A mouse
  // position outside the client area falls into the other branch and shows nothing.
  if (p.x == -1 && p.y == -1) {
    // The menu key: at the caret, kept within the editor.
    GetCaretPos(&p);
    p.x = std::min(p.x, client.right);
    ::ClientToScreen(Handle(), &p);
  } else {
    POINT inside = p;
    ::ScreenToClient(Handle(), &inside);
    if (!PtInRect(&client, inside)) return;
  }
  ShowEditMenu(p);
  message.Result = 1;
}

// Builds the menu on the first call and reuses it afterwards, owned by the editor. The enabled
// states are worked out again on each call, because they depend on the selection, the undo state
// and the clipboard of that moment.
void TdxInplaceTextEdit::ShowEditMenu(POINT at) {
  struct TItemRow {
    int Caption;  // index of the start-up caption, -1 for a separator
    int Tag;
  };
  // The caption numbers are positions in gMenuCaptions, so this table and the caption list in
  // DxEditorUnitStartup have to keep the same order. The clicks go by Tag and do not depend on the
  // position.
  static constexpr TItemRow kItems[] = {{0, emtUndo},   {1, emtRedo},  {-1, 0x7FFFFFFF},   {2, emtCut},
                                        {3, emtCopy},   {4, emtPaste}, {5, emtDelete},     {-1, 0x7FFFFFFF},
                                        {6, emtSelectAll}};
  if (!FEditPopupMenu) {
    FEditPopupMenu = new TPopupMenu(this);
    for (const TItemRow& row : kItems) {
      auto* item = new TMenuItem(FEditPopupMenu);
      item->SetCaption(row.Caption < 0 ? WideString(L"-") : EditMenuCaption(row.Caption));
      item->Tag = row.Tag;
      item->OnClick = [this](TObject* sender) { EditMenuClick(sender); };
      FEditPopupMenu->Items().Add(item);
    }
  }
  const int selected = SelLength();
  // With a password character Cut and Copy are disabled, so the menu does not put the hidden text
  // on the clipboard. Delete stays available, since it reveals nothing.
  const bool hidden = FPasswordChar != 0;
  for (int i = 0; i < FEditPopupMenu->Items().Count(); ++i) {
    TMenuItem* item = FEditPopupMenu->Items().Items(i);
    switch (item->Tag) {
      case emtUndo: item->SetEnabled(UndoAvailable()); break;
      case emtRedo: item->SetEnabled(RedoAvailable()); break;
      case emtCut: item->SetEnabled(selected > 0 && CanModify() && !hidden); break;
      case emtCopy: item->SetEnabled(selected > 0 && !hidden); break;
      case emtPaste: item->SetEnabled(PasteAvailable()); break;
      case emtDelete: item->SetEnabled(selected > 0 && CanModify()); break;
      case emtSelectAll: {
        // Selecting all takes in the closing paragraph mark, one beyond the text.
        const int length = GetTextLenEx();
        // With a text of 5 characters, selecting all reports 6. Cutting this to 5 makes it equal
        // the length, and the item is disabled because everything is already selected. An empty
        // text gives 0 on both sides and is disabled too.
        item->SetEnabled(std::min(selected, length) != length);
        break;
      }
      default: break;
    }
  }
  FEditPopupMenu->SetPopupComponent(this);
  FEditPopupMenu->Popup(at.x, at.y);
}

void TdxInplaceTextEdit::EditMenuClick(TObject* sender) {
  auto* item = dynamic_cast<TMenuItem*>(sender);
  if (!item) return;
  switch (item->Tag) {
    case emtUndo: Undo(); break;
    case emtRedo: Redo(); break;
    case emtCut: CutToClipboard(); break;
    case emtCopy: CopyToClipboard(); break;
    case emtPaste: PasteFromClipboard(); break;
    case emtDelete: ClearSelection(); break;
    case emtSelectAll: SelectAll(); break;
    default: break;
  }
}

// --- the OLE callback: no objects, no storage, no dragging

namespace {

constexpr GUID kIID_IRichEditOleCallback = {0x00020D03, 0x0000, 0x0000,
                                            {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

}  // namespace

// Answers for IUnknown and the rich-edit callback interface. Following the COM rules it adds a
// reference for each pointer it hands out and sets the output to null when it refuses.
HRESULT TdxInplaceTextEdit::TOleCallback::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, kIID_IRichEditOleCallback)) {
    *object = static_cast<IRichEditOleCallback*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

// The output pointer is cleared before the refusal, so a caller that ignores the result code does
// not work with an uninitialised storage.
HRESULT TdxInplaceTextEdit::TOleCallback::GetNewStorage(LPSTORAGE* storage) {
  if (storage) *storage = nullptr;
  return E_NOTIMPL;
}

HRESULT TdxInplaceTextEdit::TOleCallback::GetInPlaceContext(LPOLEINPLACEFRAME* frame, LPOLEINPLACEUIWINDOW* doc,
                                                            LPOLEINPLACEFRAMEINFO) {
  if (frame) *frame = nullptr;
  if (doc) *doc = nullptr;
  return E_NOTIMPL;
}

HRESULT TdxInplaceTextEdit::TOleCallback::ShowContainerUI(BOOL) { return E_NOTIMPL; }
HRESULT TdxInplaceTextEdit::TOleCallback::QueryInsertObject(LPCLSID, LPSTORAGE, LONG) { return E_NOTIMPL; }
HRESULT TdxInplaceTextEdit::TOleCallback::DeleteObject(LPOLEOBJECT) { return E_NOTIMPL; }
HRESULT TdxInplaceTextEdit::TOleCallback::QueryAcceptData(LPDATAOBJECT, CLIPFORMAT*, DWORD, BOOL, HGLOBAL) {
  return E_NOTIMPL;
}
HRESULT TdxInplaceTextEdit::TOleCallback::ContextSensitiveHelp(BOOL) { return E_NOTIMPL; }

HRESULT TdxInplaceTextEdit::TOleCallback::GetClipboardData(CHARRANGE*, DWORD, LPDATAOBJECT* data) {
  if (data) *data = nullptr;
  return E_NOTIMPL;
}

// Unlike its neighbours this one succeeds: the answer is DROPEFFECT_NONE with S_OK. The effect
// counts only when the call reports success, and so no drag or drop takes place.
HRESULT TdxInplaceTextEdit::TOleCallback::GetDragDropEffect(BOOL, DWORD, LPDWORD effect) {
  if (effect) *effect = DROPEFFECT_NONE;
  return S_OK;
}

HRESULT TdxInplaceTextEdit::TOleCallback::GetContextMenu(WORD, LPOLEOBJECT, CHARRANGE*, HMENU*) {
  return E_NOTIMPL;
}

// CreateWnd and CMFontChanged both send WM_SETFONT, so the colour is renewed along with the font
// each time. It is set as the default character format, which applies to the text as a whole.
void TdxInplaceTextEdit::WMSetFont(TMessage& message) {
  TVK_INHERITED(message);
  if (!IsEditClass()) return;
  // The text takes the font's colour; the window text colour stays automatic
  // so that it follows the system's.
  CHARFORMAT2W format{};
  format.cbSize = sizeof format;
  format.dwMask = CFM_COLOR;
  const TColor color = Font().Color();
  if (color == clWindowText || color == clDefault)
    format.dwEffects = CFE_AUTOCOLOR;
  else
    format.crTextColor = ColorToRGB(color);
  SendMessageW(Handle(), EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
}

void TdxInplaceTextEdit::WMSetText(TMessage& message) {
  // A change handler run by the new text may free the editor.
  TControlFreeWatch watch(*this);
  TVK_INHERITED(message);
  // Puts the length limit in force again after each new text, whatever setting that text did to
  // the control's limit.
  if (!watch.Freed() && IsEditClass()) ApplyMaxLength(FMaxLength);
}

void TdxInplaceTextEdit::CNNotify(TMessage& message) {
  const auto* header = reinterpret_cast<const NMHDR*>(message.LParam);
  if (header && header->code == EN_SELCHANGE && !Loading()) SelectionChange();
  TVK_INHERITED(message);
}

void TdxInplaceTextEdit::CMColorChanged(TMessage& message) {
  TVK_INHERITED(message);
  if (HandleAllocated() && IsEditClass())
    SendMessageW(Handle(), EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(ColorToRGB(Color())));
}

void TdxInplaceTextEdit::CMFontChanged(TMessage& message) {
  TVK_INHERITED(message);
  if (HandleAllocated()) SendMessageW(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(Font().Handle()), 1);
  UpdateEditBounds();
}

// Casing comes first, so a change handler already sees the final text; the EN_CHANGE from the
// casing itself is kept out by FCharCaseChanging, and one edit gives one DoChange. While the
// window is being created or a value assigned, the text is still cased but the event is not
// raised.
void TdxInplaceTextEdit::CNCommand(TMessage& message) {
  if (HIWORD(message.WParam) == EN_CHANGE && !Loading() && !FCharCaseChanging) {
    ApplyCharCase();
    if (!FCreating && !FAssigningText) DoChange();
  }
  message.Result = 0;
}

void TdxInplaceTextEdit::CMEnter(TMessage& message) {
  // When a mouse press brings the focus, the selection is left to the click. Selecting all at that
  // point would fight with the caret position the user chose.
  if (FAutoSelect && !(ControlState() & csLButtonDown)) SelectAll();
  TVK_INHERITED(message);
}

// --- the masked editor

void TdxInplaceMaskEdit::SetEditMask(const WideString& value) {
  // Marks the mask as set explicitly, so that RefreshDefaults no longer replaces it with the
  // default mask.
  FStoredValues |= Bit(svEditMask);
  ApplyEditMask(value);
}

// Moves the entered text from the old mask to the new one. With "00-00" and the text "12-34", the
// literals are stripped to "1234", and the new mask "00.00" shows "12.34". Setting the same mask
// again does nothing.
void TdxInplaceMaskEdit::ApplyEditMask(const WideString& value) {
  if (value == FEditMask) return;
  const int start = HandleAllocated() ? SelStart() : 0;
  // Has to happen before the fields change: stripping needs the mask and the blank character under
  // which the present text was shown.
  const WideString stripped = IsMasked() ? StripLiterals(FEditMask, EditText(), FMaskBlank) : EditText();
  FEditMask = value;
  FMaxChars = MaskTextLength(value);
  FMaskSave = MaskSavesLiterals(value);
  FMaskBlank = GetMaskBlankChar(value);
  if (IsMasked()) {
    // The text put under the new mask is no edit: the user's flag stays, also
    // for the window made anew below.
    const bool modified = GetEditModified();
    TFinally restore([this, modified] { SetEditModified(modified); });
    SetTextValue(FormatTextByMask(value, stripped, FMaskBlank));
  }
  FMaskState = IsMasked() ? (FMaskState | msMasked) : (FMaskState & ~static_cast<unsigned>(msMasked));
  // Under a mask the overridden ApplyEditLimit ignores its argument and uses FMaxChars. The 0
  // therefore takes effect when the mask has been removed, and lifts the limit that the old mask
  // had imposed.
  ApplyEditLimit(0);
  if (IsMasked() && FMaxChars > 0) ApplyEditLimit(FMaxChars);
  if (HandleAllocated()) {
    RecreateWnd();
    if (Focused()) PlaceCaret(start);
  }
}

void TdxInplaceMaskEdit::SetEditText(const WideString& value) {
  if (value != EditText()) SetTextValue(value);
  CheckCursor();
}

// Gives the value rather than the shown text. For "00-00;1;_" showing "12-3_" the entries are
// "123", and because that mask saves its literals the answer is "12-3 " with a space for the gap.
// With ";0;" in the mask the answer would be "123".
WideString TdxInplaceMaskEdit::GetText() {
  if (!IsMasked()) return GetTextValue();
  WideString stripped = StripLiterals(FEditMask, EditText(), FMaskBlank);
  return FMaskSave ? FormatTextByMask(FEditMask, stripped, L' ') : stripped;
}

// The reverse of GetText. A mask that saves literals expects them in the value and lines up the
// parts between them; the other kind gets a bare value into which the literals are inserted.
void TdxInplaceMaskEdit::SetText(const WideString& value) {
  if (!IsMasked()) return SetTextValue(value);
  SetEditText(FMaskSave ? PadValueLiterals(FEditMask, value, FMaskBlank)
                        : FormatTextByMask(FEditMask, value, FMaskBlank));
}

void TdxInplaceMaskEdit::RefreshDefaults() {
  TdxInplaceTextEdit::RefreshDefaults();
  if (!(FStoredValues & Bit(svEditMask))) ApplyEditMask(DefaultEditMask());
}

int TdxInplaceMaskEdit::DefaultMaxLength() { return IsMasked() ? FMaxChars : TdxInplaceTextEdit::DefaultMaxLength(); }

void TdxInplaceMaskEdit::ApplyEditLimit(int value) { TdxInplaceTextEdit::ApplyEditLimit(IsMasked() ? FMaxChars : value); }

// A masked value skips the inherited assignment, because it has to pass through SetText to be laid
// out under the mask. It still suppresses DoChange and empties the undo buffer, as the unmasked
// path does.
void TdxInplaceMaskEdit::SetEditValue(const Variant& value) {
  if (!IsMasked()) return TdxInplaceTextEdit::SetEditValue(value);
  FAssigningText = true;
  TFinally assigned([this] { FAssigningText = false; });
  SetText(EditValueText(value));
  ClearUndo();
}

WideString TdxInplaceMaskEdit::GetEditingText() {
  if (FIgnoreMaskBlank) return EditText();
  if (!IsMasked()) return GetText();
  // A mask in which nothing has been entered counts as an empty text, not as its bare literals.
  return EditText() != BlankMaskText(FEditMask, FMaskBlank) ? GetText() : WideString();
}

// Checks modified text alone, so a stored value that does not fit the mask can be left without
// complaint as long as the user did not touch it. A failure beeps, moves the caret to the faulty
// position and throws. IsEditValid makes the same test without these effects.
void TdxInplaceMaskEdit::ValidateEdit() {
  if (!IsMasked()) return TdxInplaceTextEdit::ValidateEdit();
  int errorPos = 0;
  if (!GetEditModified() || ValidateMaskText(FEditMask, EditText(), FMaskBlank, FIgnoreMaskBlank, errorPos)) {
    CheckCursor();
    return TdxInplaceTextEdit::ValidateEdit();
  }
  if (FCloseFlag) {
    Reset();  // a closing drop-down puts the entry text back without a word
    return;
  }
  // Set before the focus call, because CMEnter reads it: it then skips the inherited handling,
  // whose automatic selection of the whole text would cover up the faulty position.
  FMaskState |= msReEnter;
  if (HandleAllocated() && IsWindowVisible(Handle())) {
    ::SetFocus(Handle());
    PlaceCaret(errorPos);
  }
  MessageBeep(0);
  throw EDBEditError(LoadResString(&sdxMaskInvalidInput));
}

bool TdxInplaceMaskEdit::IsEditValid() {
  int errorPos = 0;
  if (IsMasked() && GetEditModified() &&
      !ValidateMaskText(FEditMask, EditText(), FMaskBlank, FIgnoreMaskBlank, errorPos))
    return false;
  return TdxInplaceTextEdit::IsEditValid();
}

// Goes straight to the default handler, past WndProc and KeyDown. PlaceCaret depends on that,
// since a simulated arrow key sent the normal way would come back through ArrowKeys into
// PlaceCaret.
void TdxInplaceMaskEdit::SendToRichEdit(UINT msg, WPARAM wParam, LPARAM lParam) {
  TMessage message{msg, wParam, lParam, 0};
  DefaultHandler(message);
}

// Under a mask the caret is shown as a selection of the one character that the next key
// overwrites, with the caret on its left side. For position 2 the selection is first collapsed at
// 3 and then extended back to 2. At or beyond FMaxChars there is no character to cover, and the
// caret stands alone at the end.
void TdxInplaceMaskEdit::PlaceCaret(int pos) {
  if (!HandleAllocated()) return;
  if (!IsMasked()) {
    pos = std::clamp(pos, 0, static_cast<int>(EditText().size()));
    SetSelection(pos, pos);
    FCaretPos = pos;
    return;
  }
  pos = CharStart(std::max(pos, 0));
  int end = pos + CharLength(pos);
  if (pos >= FMaxChars) pos = end = FMaxChars;
  SetSelection(end, end);
  if (pos != end) {
    // Shift+Left from the end, straight to the rich edit: it selects back to
    // Pos with the caret there. The keyboard state is put back afterwards.
    BYTE saved[256]{};
    GetKeyboardState(saved);
    BYTE keys[256];
    std::copy(std::begin(saved), std::end(saved), keys);
    keys[VK_SHIFT] = 0x80;
    keys[VK_LEFT] = 0x80;
    // Ctrl is cleared because Ctrl+Shift+Left would select a whole word instead of a single
    // character.
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
    // One step covers a surrogate pair where the rich edit knows them; where
    // it steps by code units, the second step finishes the pair.
    for (int step = 0; step < end - pos; ++step) {
      SendToRichEdit(WM_KEYDOWN, VK_LEFT, 1);
      SendToRichEdit(WM_KEYUP, VK_LEFT, 0xC0000001);
      CHARRANGE r{};
      GetSelection(r);
      if (r.cpMin <= pos) break;
    }
    SetKeyboardState(saved);
  }
  // ArrowKeys uses this position as the fixed end when Shift extends the selection, so each path
  // that places the caret has to update it.
  FCaretPos = pos;
}

int TdxInplaceMaskEdit::CharStart(int pos) {
  const WideString text = EditText();
  if (pos > 0 && pos < static_cast<int>(text.size()) && IS_LOW_SURROGATE(text[pos]) && IS_HIGH_SURROGATE(text[pos - 1]))
    return pos - 1;
  return pos;
}

int TdxInplaceMaskEdit::CharLength(int pos) {
  const WideString text = EditText();
  return pos >= 0 && pos + 1 < static_cast<int>(text.size()) && IS_HIGH_SURROGATE(text[pos]) &&
                 IS_LOW_SURROGATE(text[pos + 1])
             ? 2
             : 1;
}

// Turns a bare caret into the one-character overwrite selection and leaves a real selection as it
// is. It is called wherever the rich edit may have moved the caret by itself.
void TdxInplaceMaskEdit::CheckCursor() {
  if (!HandleAllocated() || !IsMasked()) return;
  CHARRANGE r;
  GetSelection(r);
  if (r.cpMin == r.cpMax) PlaceCaret(r.cpMin);
}

// Takes over the keys that would break the mask's shape or its overwrite selection, and clears key
// to mark them as handled. The inherited call comes first, so a key it has already consumed
// arrives here as 0 and is ignored.
void TdxInplaceMaskEdit::KeyDown(WORD& key, TShiftState shift) {
  const bool shiftInsert = (shift & ssShift) && key == VK_INSERT;
  if (PastesThroughMessage() && (((shift & ssCtrl) && key == 'V') || shiftInsert)) {
    // In place, Insert checks the pending text before anything else; so does its paste.
    if (shiftInsert && IsInplace() && Container()) ValidateEdit();
    PostMessageW(Handle(), WM_PASTE, 0, 0);
    key = 0;
    return;
  }
  TdxInplaceTextEdit::KeyDown(key, shift);
  if (!IsMasked() || key == 0 || (shift & ssAlt)) return;
  switch (key) {
    case VK_LEFT: case VK_RIGHT:
      // With Ctrl the rich edit moves by words; otherwise the mask decides.
      if (!(shift & ssCtrl)) {
        ArrowKeys(key, shift);
        key = 0;
      }
      break;
    // The rich edit would use these keys to move its caret away from the overwrite selection.
    case VK_UP: case VK_DOWN: key = 0; break;
    case VK_HOME: case VK_END:
      HomeEndKeys(key, shift);
      key = 0;
      break;
    case VK_BACK:
      if (CanEditValue()) DeleteKeys(key);
      key = 0;
      break;
    case VK_DELETE:
      // Delete with Shift or Ctrl is left to the rich edit. If that changes the text's length,
      // CNCommand puts the text back under the mask.
      if (shift & (ssShift | ssCtrl)) break;
      if (CanEditValue()) DeleteKeys(key);
      key = 0;
      break;
    default: CheckCursor(); break;
  }
}

// Under a mask no printable character reaches the rich edit by itself: TypeChar writes it in
// place, and key is cleared. An insertion by the rich edit would lengthen the text and push the
// literals out of position.
void TdxInplaceMaskEdit::KeyPress(wchar_t& key) {
  TdxInplaceTextEdit::KeyPress(key);
  if (!IsMasked() || key == 0) return;
  if (key == 3 || key == 22 || key == 24) return;  // Ctrl+C, Ctrl+V, Ctrl+X
  TypeChar(key);
  key = 0;
}

// Writes one typed character over the position at the caret and moves to the next entry position,
// beeping when the character is refused. Backspace is ignored here because KeyDown has already
// handled it.
void TdxInplaceMaskEdit::TypeChar(wchar_t key) {
  if (!CanEditValue() || !CanModify() || key == VK_BACK) return;
  if (IS_HIGH_SURROGATE(key) || IS_LOW_SURROGATE(key)) {
    // A mask position holds one code unit: the pair is refused whole, its
    // second half taken from the queue so that no half is typed later.
    if (IS_HIGH_SURROGATE(key)) {
      MSG pending{};
      if (PeekMessageW(&pending, Handle(), WM_CHAR, WM_CHAR, PM_NOREMOVE) &&
          IS_LOW_SURROGATE(static_cast<wchar_t>(pending.wParam)))
        RemovePendingMessage(Handle(), WM_CHAR);
    }
    MessageBeep(0);
    return;
  }
  CHARRANGE r;
  GetSelection(r);
  // A selection of several characters is blanked first, and typing goes on at its first entry
  // position. A selection of one character is just the caret and is overwritten directly.
  if (r.cpMax - r.cpMin > 1) {
    DeleteKeys(VK_DELETE);
    PlaceCaret(NextEditPos(FEditMask, r.cpMin));
    GetSelection(r);
  }
  int at = r.cpMin;
  if (at >= FMaxChars) {
    MessageBeep(0);
    return;
  }
  // Home or a click can leave the caret on a literal: a key other than that
  // literal, which fits the next position, is typed there rather than used up.
  if (IsMaskLiteralAt(FEditMask, at) && AcceptMaskChar(FEditMask, at, key) != key) {
    const int next = NextEditPos(FEditMask, at);
    if (next < FMaxChars && AcceptMaskChar(FEditMask, next, key)) at = next;
  }
  const wchar_t accepted = AcceptMaskChar(FEditMask, at, key);
  // In "00-00" with the caret on position 1, a typed "-" does not fit the digit. The literal is
  // found at position 2 and the caret jumps to 3, leaving position 1 blank.
  if (!accepted) {
    // A literal typed ahead of its place: the caret jumps behind it.
    int literal = FindLiteralAfter(FEditMask, at, key);
    if (literal >= 0) {
      PlaceCaret(NextEditPos(FEditMask, literal + 1));
      return;
    }
    MessageBeep(0);
    return;
  }
  // Exactly one unit is selected for the one unit written. EMReplaceSel refuses a replacement
  // whose length differs from the selection.
  SetSelection(at, at + 1);
  const wchar_t text[2]{accepted, 0};
  SendMessageW(Handle(), EM_REPLACESEL, 1, reinterpret_cast<LPARAM>(text));
  PlaceCaret(NextEditPos(FEditMask, at + 1));
}

// Deletes by writing blanks, so the text does not get shorter. In "12-34", deleting positions 1 to
// 3 gives "1_-_4": the literal stays and the rest does not move up.
void TdxInplaceMaskEdit::DeleteKeys(WORD key) {
  if (!CanModify()) return;
  CHARRANGE r;
  GetSelection(r);
  int start = r.cpMin, stop = r.cpMax;
  if (key == VK_BACK && stop - start <= 1) {
    if (start <= 0) return;
    start = PrevEditPos(FEditMask, start - 1);
    if (IsMaskLiteralAt(FEditMask, start)) return;  // nothing editable before
    stop = start + 1;
  }
  // A bare caret counts as one selected character. The end is cut to FMaxChars, and when nothing
  // is left to delete the method returns without touching the text.
  if (stop <= start) stop = start + 1;
  stop = std::min(stop, FMaxChars);
  if (start >= stop) return;
  const WideString text = EditText();
  WideString part = text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(stop - start));
  for (int i = start; i < stop; ++i)
    if (!IsMaskLiteralAt(FEditMask, i)) part[static_cast<std::size_t>(i - start)] = FMaskBlank;
  SetSelection(start, stop);
  SendMessageW(Handle(), EM_REPLACESEL, 1, reinterpret_cast<LPARAM>(part.c_str()));
  PlaceCaret(stop - start == 1 ? start : NextEditPos(FEditMask, start));
}

void TdxInplaceMaskEdit::ArrowKeys(WORD key, TShiftState shift) {
  if (shift & ssCtrl) return;
  CHARRANGE r;
  GetSelection(r);
  if (shift & ssShift) {
    // The end that is not at FCaretPos is the one that moves. After the caret was placed at 2 the
    // selection is 2 to 3, so Shift+Right extends it to 4 while 2 stays fixed.
    const int other = r.cpMin == FCaretPos ? r.cpMax : r.cpMin;
    int moved = std::clamp(other + (key == VK_LEFT ? -1 : 1), 0, FMaxChars);
    SetSelection(std::min(FCaretPos, moved), std::max(FCaretPos, moved));
    return;
  }
  // A selection of at most one character is the normal caret and moves to the neighbouring entry
  // position, stepping over literals. A longer selection is only given up, at the end where the
  // caret stood.
  if (r.cpMax - r.cpMin <= CharLength(r.cpMin)) {
    if (key == VK_LEFT)
      PlaceCaret(r.cpMin > 0 ? PrevEditPos(FEditMask, CharStart(r.cpMin - 1)) : r.cpMin);
    else
      PlaceCaret(NextEditPos(FEditMask, r.cpMin + CharLength(r.cpMin)));
  } else {
    // At the right end of a selection the position is one less, because PlaceCaret covers the
    // character that starts there and FCaretPos lies behind the last one selected.
    PlaceCaret(FCaretPos == r.cpMax ? FCaretPos - 1 : FCaretPos);
  }
}

void TdxInplaceMaskEdit::HomeEndKeys(WORD key, TShiftState shift) {
  CHARRANGE r;
  GetSelection(r);
  if (key == VK_HOME) {
    if (shift & ssShift) {
      SetSelection(0, r.cpMax);
      FCaretPos = 0;
    } else {
      PlaceCaret(0);
    }
  } else if (shift & ssShift) {
    SetSelection(r.cpMin, FMaxChars);
    FCaretPos = FMaxChars;
  } else {
    PlaceCaret(FMaxChars);
  }
}

TVK_MESSAGE_MAP(TdxInplaceMaskEdit, {WM_PASTE, &TdxInplaceMaskEdit::WMPaste}, {WM_CLEAR, &TdxInplaceMaskEdit::WMClear},
                {WM_CUT, &TdxInplaceMaskEdit::WMCut}, {EM_REPLACESEL, &TdxInplaceMaskEdit::EMReplaceSel},
                {CN_COMMAND, &TdxInplaceMaskEdit::CNCommand}, {CM_ENTER, &TdxInplaceMaskEdit::CMEnter},
                {CM_WANTSPECIALKEY, &TdxInplaceMaskEdit::CMWantSpecialKey},
                {WM_LBUTTONDOWN, &TdxInplaceMaskEdit::WMLButtonDown}, {WM_LBUTTONUP, &TdxInplaceMaskEdit::WMLButtonUp},
                {WM_SETFOCUS, &TdxInplaceMaskEdit::WMSetFocus}, {CM_TEXTCHANGED, &TdxInplaceMaskEdit::CMTextChanged})

void TdxInplaceMaskEdit::KeyUp(WORD& key, TShiftState shift) {
  TdxInplaceTextEdit::KeyUp(key, shift);
  // The rich edit's own word jump may stop on a literal or leave a collapsed caret.
  if ((key == VK_LEFT || key == VK_RIGHT) && (shift & ssCtrl)) CheckCursor();
}

void TdxInplaceMaskEdit::WMLButtonDown(TMessage& message) {
  // PressReleased compares this with the release point to learn which way the mouse was dragged.
  FBtnDownX = GET_X_LPARAM(message.LParam);
  TVK_INHERITED(message);
}

// A click leaves the overwrite selection on the clicked position; a drag keeps its selection.
void TdxInplaceMaskEdit::WMLButtonUp(TMessage& message) {
  TVK_INHERITED(message);
  PressReleased(GET_X_LPARAM(message.LParam));
}

void TdxInplaceMaskEdit::PressReleased(int x) {
  if (!IsMasked() || !HandleAllocated()) return;
  CHARRANGE r;
  GetSelection(r);
  // A drag to the right leaves the caret at the selection's right end, a drag to the left or a
  // plain click at its left end. The rich edit reports the range alone, not the side its caret is
  // on.
  FCaretPos = (r.cpMax > r.cpMin && x > FBtnDownX) ? r.cpMax : r.cpMin;
  CheckCursor();
}

void TdxInplaceMaskEdit::WMSetFocus(TMessage& message) {
  TVK_INHERITED(message);
  CheckCursor();
}

// When the text changes, a caret standing on a literal moves on to the next entry position. With
// "(000)" it goes from 0 to 1, so the user can type at once.
void TdxInplaceMaskEdit::CMTextChanged(TMessage& message) {
  TVK_INHERITED(message);
  if (!IsMasked() || !HandleAllocated()) return;
  CHARRANGE r;
  GetSelection(r);
  const int next = NextEditPos(FEditMask, r.cpMin);
  if (r.cpMin < FMaxChars && next != r.cpMin) PlaceCaret(next);
}

// Blanks the selected entry positions for Cut and Clear. The snapshot stays the text from before
// the first edit: if the text was already modified the stored one is kept, otherwise it is the
// present text. The edit mark is taken before the replacement, because the replacement can run a
// change handler.
void TdxInplaceMaskEdit::BlankSelection() {
  const WideString snapshot = GetEditModified() ? FPrevTextValue : EditText();
  const unsigned edit = EditMark();
  CHARRANGE r;
  GetSelection(r);
  const int start = std::clamp<int>(r.cpMin, 0, FMaxChars);
  // A selection of everything can reach one beyond the text, over the closing paragraph mark.
  // Cutting it to FMaxChars keeps the replacement inside the mask.
  const int stop = std::clamp<int>(r.cpMax, start, FMaxChars);
  if (stop > start) {
    const WideString text = EditText();
    WideString part = text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(stop - start));
    for (int i = start; i < stop; ++i)
      if (!IsMaskLiteralAt(FEditMask, i)) part[static_cast<std::size_t>(i - start)] = FMaskBlank;
    SetSelection(start, stop);
    SendMessageW(Handle(), EM_REPLACESEL, 1, reinterpret_cast<LPARAM>(part.c_str()));
  }
  // A change handler that closed the editor, or moved it to another cell, leaves that edit as it was.
  if (!StillEdits(edit)) return;
  FPrevTextValue = snapshot;
  SetEditModified(true);
  SetSelection(start, start);
  CheckCursor();
}

void TdxInplaceMaskEdit::WMClear(TMessage& message) {
  if (!IsMasked()) {
    TVK_INHERITED(message);
    return;
  }
  message.Result = 0;
  if (CanEditValue()) BlankSelection();
}

void TdxInplaceMaskEdit::WMCut(TMessage& message) {
  if (!IsMasked()) {
    TVK_INHERITED(message);
    return;
  }
  message.Result = 0;
  if (!CanEditValue()) return;
  // The copy has to come first, since BlankSelection overwrites the characters to be copied.
  CopyToClipboard();
  BlankSelection();
}

void TdxInplaceMaskEdit::CNCommand(TMessage& message) {
  // Text that lost its shape (a word deleted by the rich edit itself) is put back under the mask.
  if (IsMasked() && HIWORD(message.WParam) == EN_CHANGE && !FCreating && !FReformatting &&
      static_cast<int>(EditText().size()) != FMaxChars) {
    // SetEditText raises EN_CHANGE again. The flag keeps that nested notification from starting
    // another reshaping.
    TValueScope reformatting(FReformatting, true);
    // Reshaped as a text with literals whatever the mask saves: the edit text
    // always holds them, and its own literals must not be taken for entries.
    SetEditText(ReshapeMaskText(FEditMask, EditText(), FMaskBlank));
    SetEditModified(true);
  }
  TVK_INHERITED(message);
}

void TdxInplaceMaskEdit::CMWantSpecialKey(TMessage& message) {
  // Escape undoes a masked edit here rather than pressing a form's cancel button.
  if (static_cast<WORD>(message.WParam) == VK_ESCAPE && IsMasked() && GetEditModified()) {
    message.Result = 1;
    return;
  }
  TVK_INHERITED(message);
}

// Lays the clipboard text into the mask one character at a time instead of letting the rich edit
// insert it. The clipboard is closed before the text changes, so a change handler can open it. An
// unmasked or read-only editor leaves the paste to the inherited handler.
void TdxInplaceMaskEdit::WMPaste(TMessage& message) {
  if (!IsMasked() || !CanModify()) {
    TVK_INHERITED(message);
    return;
  }
  message.Result = 0;
  if (!CanEditValue()) return;
  WideString pasted;
  if (OpenClipboard(Handle())) {
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
      // Never past the block, also when its text carries no null.
      const SIZE_T bytes = GlobalSize(data);
      if (auto* p = static_cast<const wchar_t*>(GlobalLock(data))) {
        const std::size_t most = bytes / sizeof(wchar_t);
        std::size_t n = 0;
        while (n < most && p[n]) ++n;
        pasted.assign(p, n);
        GlobalUnlock(data);
      }
    }
    CloseClipboard();
  }
  const WideString snapshot = GetEditModified() ? FPrevTextValue : EditText();
  CHARRANGE r;
  GetSelection(r);
  WideString text = EditText();
  // Selected entries are blanked first, so a paste shorter than the selection leaves blanks behind
  // it and not the remains of the old text.
  for (int i = r.cpMin; i < r.cpMax && i < static_cast<int>(text.size()); ++i)
    if (!IsMaskLiteralAt(FEditMask, i)) text[static_cast<std::size_t>(i)] = FMaskBlank;
  int end = r.cpMin;
  text = PasteIntoMask(FEditMask, text, r.cpMin, pasted, FMaskBlank, end);
  const unsigned edit = EditMark();
  SetTextValue(text);
  // A change handler that closed the editor, or moved it to another cell, leaves that edit as it was.
  if (!StillEdits(edit)) return;
  PlaceCaret(end);
  FPrevTextValue = snapshot;
  // Has to be set before ValidateEdit, which passes unmodified text without looking at it.
  SetEditModified(true);
  ValidateEdit();
}

void TdxInplaceMaskEdit::EMReplaceSel(TMessage& message) {
  if (IsMasked()) {
    CHARRANGE r;
    GetSelection(r);
    const auto* text = reinterpret_cast<const wchar_t*>(message.LParam);
    // Only a replacement of the selection's own length keeps the mask's shape.
    if (!text || static_cast<LONG>(wcslen(text)) != r.cpMax - r.cpMin) {
      message.Result = 0;
      return;
    }
  }
  TVK_INHERITED(message);
}

// When ValidateEdit has just sent the focus back, the inherited handling is skipped once, so its
// selection of the whole text does not replace the error position. The mark is cleared either way.
void TdxInplaceMaskEdit::CMEnter(TMessage& message) {
  if (!(FMaskState & msReEnter)) TVK_INHERITED(message);
  FMaskState &= ~static_cast<unsigned>(msReEnter);
  CheckCursor();
}

// --- mask engine

namespace {

constexpr wchar_t kDirReverse = L'!', kDirUpper = L'>', kDirLower = L'<', kDirLiteral = L'\\',
                  kFieldSeparator = L';';

// Counts the characters read through MaskCharAt; MaskCharReads gives the total out.
std::uint64_t gMaskCharReads = 0;

// Index counts from 1 and must lie within the mask; there is no range check here. ClassifyMaskChar
// tests the range before it reads.
wchar_t MaskCharAt(std::wstring_view mask, int index) {
  ++gMaskCharReads;
  return mask[static_cast<std::size_t>(index - 1)];
}

// Literals and entry characters take up one character of the edit text each. Directives, field
// separators and field characters take up none, which is why mask indexes and text offsets differ.
bool HasTextPosition(TMaskCharType type) {
  return type == TMaskCharType::mcLiteral || type == TMaskCharType::mcIntlLiteral || type == TMaskCharType::mcMask ||
         type == TMaskCharType::mcMaskOpt;
}

bool IsLiteralType(TMaskCharType type) {
  return type == TMaskCharType::mcLiteral || type == TMaskCharType::mcIntlLiteral;
}

bool IsMaskPositionType(TMaskCharType type) {
  return type == TMaskCharType::mcMask || type == TMaskCharType::mcMaskOpt;
}

// The shown character of a literal at mask index Index.
wchar_t LiteralChar(std::wstring_view mask, int index) {
  wchar_t c = MaskCharAt(mask, index);
  return ClassifyMaskChar(mask, index) == TMaskCharType::mcIntlLiteral ? MapIntlLiteral(c) : c;
}

}  // namespace

// Decides what one mask character means, and the order of the tests matters. Escaping comes first,
// so an escaped semicolon or digit is a literal. Next come the fields in the last four characters,
// and the mask letters last. An index outside the mask gives mcNone.
TMaskCharType ClassifyMaskChar(std::wstring_view mask, int index) {
  const int len = static_cast<int>(mask.size());
  if (index < 1 || index > len) return TMaskCharType::mcNone;
  const wchar_t c = MaskCharAt(mask, index);
  if (IS_HIGH_SURROGATE(c) || IS_LOW_SURROGATE(c)) return TMaskCharType::mcLiteral;
  // A backslash that is itself escaped does not escape the next character. For two backslashes and
  // a 0, the second backslash is a literal and the 0 is an ordinary entry position.
  if (index > 1 && MaskCharAt(mask, index - 1) == kDirLiteral &&
      !(index > 2 && MaskCharAt(mask, index - 2) == kDirLiteral))
    return TMaskCharType::mcLiteral;
  // Fields are recognised in the last four characters alone. In "00;1;_" indexes 3 and 5 are
  // separators and 4 and 6 are fields, so the text has two positions. A semicolon further to the
  // front is an ordinary literal.
  const bool inTail = index >= len - 3;
  if (c == kFieldSeparator && len > 3 && inTail) return TMaskCharType::mcFieldSeparator;
  if (len >= 4 && inTail && index > 1 && MaskCharAt(mask, index - 1) == kFieldSeparator &&
      !(index > 2 && MaskCharAt(mask, index - 2) == kDirLiteral))
    return TMaskCharType::mcField;
  if (c > 255) return TMaskCharType::mcLiteral;
  switch (c) {
    case L'/': case L':': return TMaskCharType::mcIntlLiteral;
    case L'!': case L'<': case L'>': case L'\\': return TMaskCharType::mcDirective;
    case L'#': case L'9': case L'a': case L'c': case L'l': return TMaskCharType::mcMaskOpt;
    case L'0': case L'A': case L'C': case L'L': return TMaskCharType::mcMask;
    default: return TMaskCharType::mcLiteral;
  }
}

// Shows the date or time separator of the user's locale, reduced to its first character so that it
// fills one position. The count returned by GetLocaleInfoW includes the null, so a value above 1
// means there is at least one character; otherwise the mask's own character is used.
wchar_t MapIntlLiteral(wchar_t c) {
  wchar_t buffer[8]{};
  if (c == L'/') {
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDATE, buffer, 8) > 1) return buffer[0];
  } else if (c == L':') {
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STIME, buffer, 8) > 1) return buffer[0];
  }
  return c;
}

// Collects the directives in force at Index. The reversing mark counts wherever it stands, while a
// case directive counts only for what follows it. In ">LL<LL" the letter at index 2 becomes upper
// case and the one at index 5 lower case.
TMaskDirectives ReadMaskDirectives(std::wstring_view mask, int index) {
  TMaskDirectives result = 0;
  for (int i = 1; i <= static_cast<int>(mask.size()); ++i) {
    const wchar_t c = MaskCharAt(mask, i);
    if (c == kDirReverse) {
      result |= mdReverseDir;
    } else if (c == kDirUpper && i < index) {
      result &= ~static_cast<unsigned>(mdLowerCase);
      // "<>" turns case conversion off.
      if (!(i > 1 && MaskCharAt(mask, i - 1) == kDirLower)) result |= mdUpperCase;
    } else if (c == kDirLower && i < index) {
      result &= ~static_cast<unsigned>(mdUpperCase);
      result |= mdLowerCase;
    }
  }
  if (ClassifyMaskChar(mask, index) == TMaskCharType::mcLiteral) result |= mdLiteralChar;
  return result;
}

bool IsMaskReversed(std::wstring_view mask) { return mask.find(kDirReverse) != std::wstring_view::npos; }

namespace {

// Mask index of the first field separator among the last four characters, 0 when none.
int FirstFieldSeparator(std::wstring_view mask) {
  // Starts at the fourth character from the end, because ClassifyMaskChar finds separators nowhere
  // else.
  const int len = static_cast<int>(mask.size());
  for (int i = std::max(1, len - 3); i <= len; ++i)
    if (ClassifyMaskChar(mask, i) == TMaskCharType::mcFieldSeparator) return i;
  return 0;
}

}  // namespace

// The character behind the first separator decides: "00-00;0;_" does not save its literals and
// "00-00;1;_" does. Without a separator, or with nothing behind it, they are saved.
bool MaskSavesLiterals(std::wstring_view mask) {
  int sep = FirstFieldSeparator(mask);
  if (sep == 0 || sep >= static_cast<int>(mask.size())) return true;
  return MaskCharAt(mask, sep + 1) != L'0';
}

// The last character is the blank only when two separators are present, as in "00;1;*", which
// gives "*". A mask with a single field, or with none, uses the underscore.
wchar_t GetMaskBlankChar(std::wstring_view mask) {
  const int len = static_cast<int>(mask.size());
  if (len > 3 && ClassifyMaskChar(mask, len - 1) == TMaskCharType::mcFieldSeparator &&
      (ClassifyMaskChar(mask, len - 2) == TMaskCharType::mcFieldSeparator ||
       ClassifyMaskChar(mask, len - 3) == TMaskCharType::mcFieldSeparator))
    return MaskCharAt(mask, len);
  return L'_';
}

int MaskTextLength(std::wstring_view mask) {
  int n = 0;
  for (int i = 1; i <= static_cast<int>(mask.size()); ++i)
    if (HasTextPosition(ClassifyMaskChar(mask, i))) ++n;
  return n;
}

// Turns a mask index into an offset in the edit text. In ">LL-00" the dash at index 4 has offset
// 2, because the directive takes up no position. Characters without a text position give -1.
// TextOffsetToMaskOffset goes the other way.
int MaskOffsetToTextOffset(std::wstring_view mask, int index) {
  if (!HasTextPosition(ClassifyMaskChar(mask, index))) return -1;
  int n = 0;
  for (int i = 1; i < index; ++i)
    if (HasTextPosition(ClassifyMaskChar(mask, i))) ++n;
  return n;
}

int TextOffsetToMaskOffset(std::wstring_view mask, int offset) {
  if (offset < 0) return -1;
  int n = 0;
  for (int i = 1; i <= static_cast<int>(mask.size()); ++i)
    if (HasTextPosition(ClassifyMaskChar(mask, i))) {
      if (n == offset) return i;
      ++n;
    }
  return -1;
}

bool IsMaskLiteralAt(std::wstring_view mask, int offset) {
  int index = TextOffsetToMaskOffset(mask, offset);
  return index > 0 && IsLiteralType(ClassifyMaskChar(mask, index));
}

// A result of 0 means an entry position or an offset outside the mask. Callers test it as "no
// literal here".
wchar_t MaskLiteralAt(std::wstring_view mask, int offset) {
  int index = TextOffsetToMaskOffset(mask, offset);
  return index > 0 && IsLiteralType(ClassifyMaskChar(mask, index)) ? LiteralChar(mask, index) : 0;
}

namespace {

// When set, it stands in for the system's language in the half-width katakana test. An empty
// optional goes back to asking the system.
std::optional<WORD> gMaskPrimaryLanguageOverride;

bool IsSystemJapanese() {
  const WORD language =
      gMaskPrimaryLanguageOverride ? *gMaskPrimaryLanguageOverride : PRIMARYLANGID(GetSystemDefaultLangID());
  return language == LANG_JAPANESE;
}

}  // namespace

void SetMaskPrimaryLanguageOverride(std::optional<WORD> language) { gMaskPrimaryLanguageOverride = language; }

// Tells whether a character is of the kind a mask letter asks for. Upper-case and lower-case mask
// letters accept the same characters; the difference, required or optional, is applied by
// ValidateMaskText. Half of a surrogate pair is refused even by "C", since a position holds one
// unit.
bool CharFitsMask(wchar_t maskChar, wchar_t ch) {
  if (IS_HIGH_SURROGATE(ch) || IS_LOW_SURROGATE(ch)) return false;
  const bool digit = ch >= L'0' && ch <= L'9';
  // Half-width katakana of the Japanese code page.
  const bool letter = IsCharAlphaW(ch) != FALSE || (ch >= 161 && ch <= 223 && IsSystemJapanese());
  switch (maskChar) {
    case L'0': case L'9': return digit;
    case L'#': return digit || ch == L' ' || ch == L'+' || ch == L'-';
    case L'L': case L'l': return letter;
    case L'A': case L'a': return letter || digit;
    case L'C': case L'c': return true;
    default: return false;
  }
}

// Inserts the literals into a bare value and fills up with blanks. With "00-00", "123" becomes
// "12-3_". The reversed mask "!00-00" fills from the right and gives "_1-23". A value longer than
// the mask is not cut here.
WideString FormatTextByMask(std::wstring_view mask, std::wstring_view value, wchar_t blank) {
  WideString result(value);
  const int len = static_cast<int>(mask.size());
  if (!IsMaskReversed(mask)) {
    std::size_t offset = 1;
    for (int i = 1; i <= len; ++i) {
      TMaskCharType type = ClassifyMaskChar(mask, i);
      if (IsLiteralType(type)) {
        result.insert(std::min(offset - 1, result.size()), 1, LiteralChar(mask, i));
        ++offset;
      } else if (IsMaskPositionType(type)) {
        if (result.size() < offset) result.push_back(blank);
        ++offset;
      }
    }
  } else {
    std::size_t offset = result.size();
    for (int i = len; i >= 1; --i) {
      TMaskCharType type = ClassifyMaskChar(mask, i);
      if (IsLiteralType(type)) {
        result.insert(offset, 1, LiteralChar(mask, i));
      } else if (IsMaskPositionType(type)) {
        if (offset > 0)
          --offset;
        else
          result.insert(result.begin(), blank);
      }
    }
  }
  return result;
}

// Takes out the literals by position and trims the blanks on the side that fills last: the end
// normally, the start for a reversed mask. Blanks between entries become spaces to keep the place,
// so "1_-34" under "00-00" gives "1 34".
WideString StripLiterals(std::wstring_view mask, std::wstring_view editText, wchar_t blank) {
  WideString result;
  for (int i = 0; i < static_cast<int>(editText.size()); ++i)
    if (!IsMaskLiteralAt(mask, i)) result.push_back(editText[static_cast<std::size_t>(i)]);
  if (IsMaskReversed(mask)) {
    std::size_t first = result.find_first_not_of(blank);
    result.erase(0, first == WideString::npos ? result.size() : first);
  } else {
    std::size_t last = result.find_last_not_of(blank);
    result.erase(last == WideString::npos ? 0 : last + 1);
  }
  if (blank != L' ') std::replace(result.begin(), result.end(), blank, L' ');
  return result;
}

// Brings one part between literals to its exact length. For a length of 3, "7" becomes "7__" and
// "1234" becomes "123"; reversed they give "__7" and "234".
WideString PadMaskSubField(std::wstring_view value, int length, wchar_t blank, bool reversed) {
  WideString result(value);
  const std::size_t n = static_cast<std::size_t>(std::max(length, 0));
  if (result.size() < n) {
    if (reversed)
      result.insert(0, n - result.size(), blank);
    else
      result.append(n - result.size(), blank);
  } else if (result.size() > n) {
    result = reversed ? result.substr(result.size() - n) : result.substr(0, n);
  }
  return result;
}

// Lines up a value that already contains its literals, part by part. With "000-00", "1-2" finds
// the dash, pads "1" to "1__" and the rest to "2_", and gives "1__-2_". A literal missing from the
// value is appended where the search ended, so "12" gives "12_-__".
WideString PadValueLiterals(std::wstring_view mask, std::wstring_view value, wchar_t blank) {
  const bool reversed = IsMaskReversed(mask);
  const int total = MaskTextLength(mask);
  WideString result(value);
  std::size_t pos = 0;  // in Result, behind the previous literal
  int maskStart = 0;    // edit-text offset behind the previous literal of the mask
  for (int offset = 0; offset < total; ++offset) {
    wchar_t literal = MaskLiteralAt(mask, offset);
    if (!literal) continue;
    std::size_t found = result.find(literal, pos);
    if (found == WideString::npos) {
      found = result.size();
      result.push_back(literal);
    }
    WideString field = PadMaskSubField(std::wstring_view(result).substr(pos, found - pos), offset - maskStart, blank,
                                       reversed);
    result.replace(pos, found - pos, field);
    // Moves past the padded part and the literal behind it, so the next search cannot find the
    // same literal again.
    pos += field.size() + 1;
    maskStart = offset + 1;
  }
  WideString tail = PadMaskSubField(std::wstring_view(result).substr(std::min(pos, result.size())),
                                    total - maskStart, blank, reversed);
  result.replace(std::min(pos, result.size()), WideString::npos, tail);
  for (int i = 0; i < static_cast<int>(result.size()); ++i)
    if (result[static_cast<std::size_t>(i)] == L' ' && !IsMaskLiteralAt(mask, i))
      result[static_cast<std::size_t>(i)] = blank;
  return result;
}

WideString BlankMaskText(std::wstring_view mask, wchar_t blank) {
  return FormatTextByMask(mask, L"", blank);
}

// Tests whether the required positions have been filled in, not which characters stand there.
// Under "00-99", "12-__" passes because the nines are optional, while "1_-__" fails with errorPos
// 1. A space fails as well, except under "C". An empty text passes.
bool ValidateMaskText(std::wstring_view mask, std::wstring_view text, wchar_t blank, bool ignoreMaskBlank,
                      int& errorPos) {
  errorPos = 0;
  if (text.empty()) return true;
  int offset = 0;
  for (int i = 1; i <= static_cast<int>(mask.size()); ++i) {
    TMaskCharType type = ClassifyMaskChar(mask, i);
    if (!HasTextPosition(type)) continue;
    if (type == TMaskCharType::mcMask) {
      wchar_t c = offset < static_cast<int>(text.size()) ? text[static_cast<std::size_t>(offset)] : blank;
      bool bad = (c == blank && !ignoreMaskBlank) || (c == L' ' && MaskCharAt(mask, i) != L'C');
      if (offset >= static_cast<int>(text.size()) && !ignoreMaskBlank) bad = true;
      if (bad) {
        errorPos = offset;
        return false;
      }
    }
    ++offset;
  }
  return true;
}

// Gives the offset itself when it is an entry position, otherwise the next one behind the
// literals. With none left the answer is the text length, which callers treat as the end.
int NextEditPos(std::wstring_view mask, int offset) {
  const int total = MaskTextLength(mask);
  while (offset < total && IsMaskLiteralAt(mask, offset)) ++offset;
  return std::min(std::max(offset, 0), total);
}

// Searches backwards starting with the offset itself. When only literals lie before it, the answer
// is the first entry position of the mask.
int PrevEditPos(std::wstring_view mask, int offset) {
  int p = std::min(offset, MaskTextLength(mask) - 1);
  while (p >= 0 && IsMaskLiteralAt(mask, p)) --p;
  return p < 0 ? NextEditPos(mask, 0) : p;
}

int FindLiteralAfter(std::wstring_view mask, int offset, wchar_t ch) {
  const int total = MaskTextLength(mask);
  for (int i = offset; i < total; ++i)
    if (MaskLiteralAt(mask, i) == ch) return i;
  return -1;
}

namespace {

// Ch at an entry position of mask character MaskChar with the case
// Directives in force there: the character stored, or 0 when it does not fit.
wchar_t FitEntryChar(wchar_t maskChar, TMaskDirectives directives, wchar_t ch) {
  if (!CharFitsMask(maskChar, ch)) return 0;
  if (IsCharAlphaW(ch)) {
    wchar_t buffer[2]{ch, 0};
    if (directives & mdUpperCase) CharUpperBuffW(buffer, 1);
    if (directives & mdLowerCase) CharLowerBuffW(buffer, 1);
    ch = buffer[0];
  }
  return ch;
}

}  // namespace

// At a literal position the answer is the literal, whatever character was offered, so a non-zero
// result does not prove that the character itself was taken. TypeChar compares the two for that
// reason. Elsewhere the answer is the character in its final case, or 0 when refused.
wchar_t AcceptMaskChar(std::wstring_view mask, int offset, wchar_t ch) {
  int index = TextOffsetToMaskOffset(mask, offset);
  if (index < 0) return 0;
  TMaskCharType type = ClassifyMaskChar(mask, index);
  if (IsLiteralType(type)) return LiteralChar(mask, index);
  return FitEntryChar(MaskCharAt(mask, index), ReadMaskDirectives(mask, index), ch);
}

std::uint64_t MaskCharReads() { return gMaskCharReads; }

// Puts a text that lost characters back under the mask and uses the surviving literals to find out
// which part is missing. With "00-00-00" and the text "-34-56", the dash does not fit the first
// two positions, which stay blank, and the result is "__-34-56". Characters left over at the end
// are dropped.
WideString ReshapeMaskText(std::wstring_view mask, std::wstring_view text, wchar_t blank) {
  // The edit text's positions in one walk over the mask: each one's literal,
  // or its entry character with the case directives in force there (a
  // directive counts, as ReadMaskDirectives counts it, for what follows it).
  struct TTextPosition {
    wchar_t Literal;  // 0 at an entry position
    wchar_t MaskChar;
    TMaskDirectives Case;
  };
  std::vector<TTextPosition> positions;
  TMaskDirectives inForce = 0;
  for (int i = 1; i <= static_cast<int>(mask.size()); ++i) {
    const TMaskCharType type = ClassifyMaskChar(mask, i);
    const wchar_t c = MaskCharAt(mask, i);
    if (IsLiteralType(type))
      positions.push_back({LiteralChar(mask, i), c, 0});
    else if (IsMaskPositionType(type))
      positions.push_back({0, c, inForce});
    if (c == kDirUpper) {
      inForce &= ~static_cast<unsigned>(mdLowerCase);
      if (!(i > 1 && MaskCharAt(mask, i - 1) == kDirLower)) inForce |= mdUpperCase;
    } else if (c == kDirLower) {
      inForce = (inForce & ~static_cast<unsigned>(mdUpperCase)) | mdLowerCase;
    }
  }
  const int total = static_cast<int>(positions.size());
  // A reversed mask fills from its end, so the text is read from its end too.
  const bool reversed = IsMaskReversed(mask);
  // Each literal's farthest position in the order of filling: whether one is still to come.
  std::unordered_map<wchar_t, int> farthest;
  // Filling forwards, later positions overwrite earlier ones and the last one remains. Filling
  // backwards, the first position is the farthest, and try_emplace keeps it.
  for (int position = 0; position < total; ++position)
    if (const wchar_t literal = positions[static_cast<std::size_t>(position)].Literal) {
      if (reversed)
        farthest.try_emplace(literal, position);
      else
        farthest[literal] = position;
    }
  const auto literalToCome = [&](int position, wchar_t c) {
    const auto found = farthest.find(c);
    return found != farthest.end() && (reversed ? found->second < position : found->second > position);
  };
  WideString result(static_cast<std::size_t>(total), blank);
  const int count = static_cast<int>(text.size());
  int read = 0;  // characters of Text taken, from the side the mask fills from
  const auto at = [&](int i) { return text[static_cast<std::size_t>(reversed ? count - 1 - i : i)]; };
  for (int step = 0; step < total; ++step) {
    const int position = reversed ? total - 1 - step : step;
    const TTextPosition& shape = positions[static_cast<std::size_t>(position)];
    wchar_t& slot = result[static_cast<std::size_t>(position)];
    if (const wchar_t literal = shape.Literal) {
      slot = literal;
      // The literal is written in any case but read from the text only when it stands there, so a
      // deleted literal comes back without using up an entry.
      if (read < count && at(read) == literal) ++read;
      continue;
    }
    for (; read < count; ++read) {
      const wchar_t c = at(read);
      // A blank or a space uses up the position and leaves it blank, which keeps the entries
      // behind it in their places.
      if (c == blank || c == L' ') {
        ++read;
        break;
      }
      if (const wchar_t fitted = FitEntryChar(shape.MaskChar, shape.Case, c)) {
        slot = fitted;
        ++read;
        break;
      }
      // The literal of a position still to come: what stood before it was deleted.
      if (literalToCome(position, c)) break;
      // Anything else fits nowhere and is dropped.
    }
  }
  return result;
}

// Lays Pasted over the text from Offset on. Under "00-00" both "1234" and "12-34" give "12-34": a
// literal is written in passing, and a pasted character equal to it is used up by it. A character
// that does not fit leaves a blank and still takes its position. endOffset is where the caret
// belongs afterwards.
WideString PasteIntoMask(std::wstring_view mask, std::wstring_view editText, int offset, std::wstring_view pasted,
                         wchar_t blank, int& endOffset) {
  const int total = MaskTextLength(mask);
  WideString result(editText);
  if (static_cast<int>(result.size()) < total) result.append(static_cast<std::size_t>(total) - result.size(), blank);
  int at = std::max(offset, 0);
  for (wchar_t c : pasted) {
    // A literal position takes its literal; the pasted character goes behind
    // it unless it is that very literal.
    bool consumed = false;
    while (at < total && IsMaskLiteralAt(mask, at)) {
      wchar_t literal = MaskLiteralAt(mask, at);
      result[static_cast<std::size_t>(at)] = literal;
      ++at;
      if (literal == c) {
        consumed = true;
        break;
      }
    }
    if (consumed) continue;
    if (at >= total) break;
    wchar_t fitted = AcceptMaskChar(mask, at, c);
    result[static_cast<std::size_t>(at)] = fitted ? fitted : blank;
    ++at;
  }
  endOffset = at;
  // Cuts anything beyond the mask, since the edit text passed in may have been longer.
  result.resize(static_cast<std::size_t>(total));
  return result;
}

// --- start-up

namespace {

HMODULE gRichEdit = nullptr;
std::array<WideString, 7> gMenuCaptions;

}  // namespace

HMODULE RichEditLibrary() { return gRichEdit; }

// The index runs from 0 to 6; at() throws for any other. Before the start-up and after the
// shutdown the captions are empty.
const WideString& EditMenuCaption(int index) { return gMenuCaptions.at(static_cast<std::size_t>(index)); }

// Loads the rich-edit library and the menu captions, and returns true even when the library could
// not be loaded. The failure then shows as the exception in CreateParams when the first editing
// window is made.
bool DxEditorUnitStartup() {
  UINT previous = SetErrorMode(SEM_NOOPENFILEERRORBOX);
  HMODULE library = LoadLibraryW(L"RICHED20.DLL");
  // SetErrorMode replaces the whole mode, so the earlier one is put back as soon as the load is
  // over.
  SetErrorMode(previous);
  // A handle below 32 is the old way of saying the load failed.
  gRichEdit = reinterpret_cast<UINT_PTR>(library) < 32 ? nullptr : library;
  const TResStringRec* captions[] = {&sdxEditUndoCaption,  &sdxEditRedoCaption,   &sdxEditCutCaption,
                                     &sdxEditCopyCaption,  &sdxEditPasteCaption,  &sdxEditDeleteCaption,
                                     &sdxEditSelectAllCaption};
  for (std::size_t i = 0; i < gMenuCaptions.size(); ++i) gMenuCaptions[i] = LoadResString(captions[i]);
  return true;
}

// Has to run after the last rich-edit window is gone, because the code of its window class lives
// in the library. Clearing the handle makes a second call free nothing, and an editing window
// created later fails in CreateParams instead of using an unloaded class.
void DxEditorUnitShutdown() {
  if (gRichEdit) FreeLibrary(gRichEdit);
  gRichEdit = nullptr;
  for (WideString& caption : gMenuCaptions) caption.clear();
}

}  // namespace tvk
