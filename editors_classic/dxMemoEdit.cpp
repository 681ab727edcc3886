/*
 * Edits text of several lines in a rich edit window and offers its lines as a string list. The
 * list keeps no text of its own: reading or changing a line becomes messages to the editor's
 * window, and without a window lines read as empty and changes are dropped. Scroll bars and word
 * wrap are window styles read in CreateParams, so changing them makes the window anew. Keys are
 * divided between the text and the host, depending on the selection and on the options for Tab and
 * Enter.
 */
#include "dxMemoEdit.h"

#include "Application.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace tvk {

namespace {

// In characters; Get cuts a longer line at this length. It must fit in a WORD, because EM_GETLINE
// takes it in that form.
constexpr int kMemoLineCapacity = 4096;

int TextLength(HWND window) {
  // A line break counts as one character here, as it does in the control's own positions, so the
  // result can be compared with a line start or the end of a selection.
  GETTEXTLENGTHEX query{GTL_NUMCHARS, 1200};
  return static_cast<int>(SendMessageW(window, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&query), 0));
}

// Line breaks as CR LF, whichever form they came in.
WideString NormalisedBreaks(const WideString& text) {
  WideString result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (c == L'\r' || c == L'\n') {
      result += L"\r\n";
      // The LF of a CR LF pair is skipped, so the pair gives one break; CR CR or LF CR gives two.
      if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
    } else {
      result += c;
    }
  }
  return result;
}

}  // namespace

// --- lines

HWND TdxMemoStrings::Window() const {
  // The handle is asked for only when it exists, so that reading the lines does not create a
  // window.
  return MemoEdit && MemoEdit->HandleAllocated() ? MemoEdit->Handle() : nullptr;
}

LRESULT TdxMemoStrings::Send(UINT msg, WPARAM wParam, LPARAM lParam) const {
  return SendMessageW(Window(), msg, wParam, lParam);
}

int TdxMemoStrings::Count() const {
  if (!Window()) return 0;
  // These are lines as displayed, so with word wrap one long paragraph counts as several.
  int lines = static_cast<int>(Send(EM_GETLINECOUNT));
  if (lines <= 0) return 0;
  const LRESULT lastStart = Send(EM_LINEINDEX, static_cast<WPARAM>(lines - 1));
  // An empty last line is not counted: a, break, b, break is three lines to the control but two
  // here, and an empty text has none. EM_LINELENGTH takes a character position, not a line number.
  if (Send(EM_LINELENGTH, static_cast<WPARAM>(lastStart)) == 0 || lastStart == TextLength(Window())) --lines;
  return lines;
}

WideString TdxMemoStrings::Get(int index) const {
  if (!Window() || index < 0) return WideString();
  // EM_GETLINE expects the capacity in the first word of the buffer and writes no terminating
  // null, so the length comes from its result alone.
  std::vector<wchar_t> buffer(kMemoLineCapacity + 1, L'\0');
  *reinterpret_cast<WORD*>(buffer.data()) = kMemoLineCapacity;
  int copied = static_cast<int>(Send(EM_GETLINE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer.data())));
  copied = std::clamp(copied, 0, kMemoLineCapacity);
  // The control may copy the line break along with the line; it is not part of the string.
  while (copied > 0 && (buffer[static_cast<std::size_t>(copied) - 1] == L'\r' ||
                        buffer[static_cast<std::size_t>(copied) - 1] == L'\n'))
    --copied;
  return WideString(buffer.data(), static_cast<std::size_t>(copied));
}

// Equal start and end insert without removing anything. The replacement cannot be undone, and the
// user's selection is not restored.
void TdxMemoStrings::ReplaceRange(int start, int end, const WideString& text) {
  CHARRANGE range{start, end};
  Send(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
  Send(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void TdxMemoStrings::Put(int index, const WideString& s) {
  if (!Window() || index < 0) return;
  const int start = static_cast<int>(Send(EM_LINEINDEX, static_cast<WPARAM>(index)));
  if (start == -1) return;
  // The length leaves out the line break, so the break stays and the number of lines changes only
  // if s itself holds breaks or wraps.
  ReplaceRange(start, start + static_cast<int>(Send(EM_LINELENGTH, static_cast<WPARAM>(start))), s);
}

void TdxMemoStrings::Insert(int index, const WideString& s) {
  if (!Window() || index < 0) return;
  const int start = static_cast<int>(Send(EM_LINEINDEX, static_cast<WPARAM>(index)));
  // The line exists, so the new text and a break go in front of it and push it down.
  if (start != -1) {
    ReplaceRange(start, start, s + L"\r");
    return;
  }
  if (index == 0) return;
  const int previous = static_cast<int>(Send(EM_LINEINDEX, static_cast<WPARAM>(index - 1)));
  if (previous == -1) return;
  const int length = static_cast<int>(Send(EM_LINELENGTH, static_cast<WPARAM>(previous)));
  // Appends behind the last line: with the text ab, inserting c at 1 puts a break and c at
  // position 2. An empty last line is not part of Count, so an index beyond it is out of range and
  // nothing is inserted.
  if (length > 0) ReplaceRange(previous + length, previous + length, L"\r" + s);
}

void TdxMemoStrings::Delete(int index) {
  if (!Window() || index < 0) return;
  const int start = static_cast<int>(Send(EM_LINEINDEX, static_cast<WPARAM>(index)));
  if (start == -1) return;
  // Deleting up to the start of the next line takes the break along. The last line has no next
  // one, so only its text goes; the empty line left behind is not counted by Count.
  int end = static_cast<int>(Send(EM_LINEINDEX, static_cast<WPARAM>(index + 1)));
  if (end == -1) end = start + static_cast<int>(Send(EM_LINELENGTH, static_cast<WPARAM>(start)));
  ReplaceRange(start, end, WideString());
}

void TdxMemoStrings::Clear() {
  if (Window()) Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
}

void TdxMemoStrings::SetUpdateState(bool updating) {
  const HWND window = Window();
  if (updating) {
    // Drawing is not stopped in a window that is not showing, and FDrawingStopped then stays as it
    // was.
    if (!window || !MemoEdit->Showing()) return;
    Send(WM_SETREDRAW, FALSE);
    // Remembered so that drawing is turned on again only in the very window where it was stopped.
    FDrawingStopped = window;
    return;
  }
  // A window made anew meanwhile draws already.
  if (const HWND stopped = std::exchange(FDrawingStopped, nullptr); window && stopped == window) {
    Send(WM_SETREDRAW, TRUE);
    // Drawing turned on marks a window visible: one hidden meanwhile stays hidden.
    if (!MemoEdit->IsVisible())
      SetWindowLongPtrW(window, GWL_STYLE, GetWindowLongPtrW(window, GWL_STYLE) & ~LONG_PTR(WS_VISIBLE));
  }
  if (!window || !MemoEdit->Showing()) return;
  MemoEdit->Invalidate();
  MemoEdit->Perform(CM_TEXTCHANGED);
}

WideString TdxMemoStrings::GetTextStr() const { return MemoEdit ? MemoEdit->GetTextValue() : WideString(); }

// Change notifications are off while the text is set, and back on whatever happens.
void TdxMemoStrings::SetTextStr(std::wstring_view value) {
  if (!Window()) return;
  const WideString text = NormalisedBreaks(WideString(value));
  const LPARAM mask = Send(EM_GETEVENTMASK);
  Send(EM_SETEVENTMASK, 0, mask & ~static_cast<LPARAM>(ENM_CHANGE));
  TFinally restore([this, mask] { Send(EM_SETEVENTMASK, 0, mask); });
  // Compared with breaks in one form on both sides. Setting an equal text would needlessly move
  // the caret to the start.
  if (NormalisedBreaks(GetTextStr()) == text) return;
  if (!Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())))
    throw EInvalidOperation(L"Text exceeds memo capacity");
  // Stands in for the change notification that was masked out above.
  MemoEdit->Perform(CM_TEXTCHANGED);
}

// --- the editor

TdxInplaceMemoEdit::TdxInplaceMemoEdit(TComponent* owner)
    : TdxInplaceTextEdit(owner), FLines(std::make_unique<TdxMemoStrings>(this)) {
  SetBounds(Left(), Top(), 185, 89);
  SetAutoSize(false);
}

TdxInplaceMemoEdit::~TdxInplaceMemoEdit() = default;

void TdxInplaceMemoEdit::CreateParams(TCreateParams& params) {
  TdxInplaceTextEdit::CreateParams(params);
  // Without automatic horizontal scrolling a multi-line edit wraps its text at the window's width.
  if (FWordWrap) params.Style &= ~static_cast<DWORD>(ES_AUTOHSCROLL);
  static constexpr DWORD kScrollBars[] = {0, WS_HSCROLL, WS_VSCROLL, WS_HSCROLL | WS_VSCROLL};  // by TScrollStyle
  params.Style |= kScrollBars[static_cast<int>(FScrollBars)] | ES_MULTILINE;
  if (!FHideScrollBars) params.Style |= ES_DISABLENOSCROLL;
}

// The window keeps the bounds the host gave the editor.
void TdxInplaceMemoEdit::CreateWindowHandle(const TCreateParams& params) {
  const RECT bounds = BoundsRect();
  // If SetBounds runs while the window is made, the count differs afterwards and the saved bounds
  // are not put back over the newer ones.
  const unsigned sets = FBoundsSets;
  TdxInplaceTextEdit::CreateWindowHandle(params);
  // The system's adjustment of the new window is undone; bounds a handler set meanwhile hold.
  if (FBoundsSets == sets) SetBounds(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
}

void TdxInplaceMemoEdit::SetBounds(int left, int top, int width, int height) {
  ++FBoundsSets;
  TdxInplaceTextEdit::SetBounds(left, top, width, height);
}

void TdxInplaceMemoEdit::CreateWnd() {
  TdxInplaceTextEdit::CreateWnd();
  if (!HandleAllocated()) return;  // a handler moved it where no window is made yet
  // This option belongs to the window, so it is set again each time one is made.
  SendMessageW(Handle(), EM_SETOPTIONS, ECOOP_OR, ECO_SELECTIONBAR);
}

void TdxInplaceMemoEdit::SetHideScrollBars(bool value) {
  if (value == FHideScrollBars) return;
  FHideScrollBars = value;
  // An existing window must be made anew to take the style; without one, the next creation picks
  // it up.
  if (HandleAllocated()) RecreateWnd();
}

void TdxInplaceMemoEdit::SetScrollBars(TScrollStyle value) {
  if (value == FScrollBars) return;
  FScrollBars = value;
  if (HandleAllocated()) RecreateWnd();
}

void TdxInplaceMemoEdit::SetWordWrap(bool value) {
  if (value == FWordWrap) return;
  FWordWrap = value;
  if (HandleAllocated()) RecreateWnd();
}

void TdxInplaceMemoEdit::SelectAll() {
  TdxInplaceTextEdit::SelectAll();
  if (!HandleAllocated()) return;
  // Selecting everything can leave the end of the text in view; this scrolls back towards its
  // beginning.
  SendMessageW(Handle(), EM_LINESCROLL, 0, -0x7FFF);
  SendMessageW(Handle(), EM_SCROLL, SB_LINEUP, 0);
}

void TdxInplaceMemoEdit::Loaded() {
  TdxInplaceTextEdit::Loaded();
  // Loading the stored text is not an edit by the user.
  SetEditModified(false);
}

std::unique_ptr<TdxEditViewData> TdxInplaceMemoEdit::CreateViewData(bool isPaintCopy) {
  auto vd = TdxInplaceTextEdit::CreateViewData(isPaintCopy);
  vd->DrawAlignment = daMultiLine;
  return vd;
}

bool TdxInplaceMemoEdit::WholeTextSelected() {
  // Without a window the answer is yes, which leaves the navigation keys to the host.
  if (!HandleAllocated()) return true;
  CHARRANGE range{};
  GetSelection(range);
  // The end may lie past the text, since the control can count its closing paragraph mark as
  // selected. An empty text also counts as wholly selected.
  return range.cpMin == 0 && range.cpMax >= TextLength(Handle());
}

// Right after entry (the whole text selected) the navigation keys move the
// host; once the user has placed the caret they move it in the text.
void TdxInplaceMemoEdit::KeyDown(WORD& key, TShiftState shift) {
  if (key == VK_RETURN && (shift & ssCtrl) && CanModify()) {
    // The break goes in as a replaced selection: not every rich edit takes a carriage-return character.
    if (CanEditValue()) SendMessageW(Handle(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"\r"));
    // Ctrl+Enter is used up even when CanEditValue refuses the change, so it does not go on to the
    // host.
    key = 0;
    return;
  }
  const bool navigation = key == VK_PRIOR || key == VK_NEXT || key == VK_UP || key == VK_DOWN;
  const bool shifted = (shift & (ssShift | ssCtrl | ssAlt)) != 0;
  // Shift, Ctrl or Alt keeps a navigation key in the text even when everything is selected, so
  // Shift+Down can change the selection.
  if ((navigation && (!WholeTextSelected() || shifted)) || (key == VK_TAB && FWantTabs)) {
    DoInplaceEditKeyDown(key, shift);
    return;
  }
  TdxInplaceTextEdit::KeyDown(key, shift);
}

TVK_MESSAGE_MAP(TdxInplaceMemoEdit, {WM_KEYDOWN, &TdxInplaceMemoEdit::WMKeyDown},
                {WM_GETDLGCODE, &TdxInplaceMemoEdit::WMGetDlgCode})

void TdxInplaceMemoEdit::WMKeyDown(TMessage& message) {
  // Plain Enter goes to the parent window instead of the text. Ctrl+Enter passes on to KeyDown,
  // which puts in the line break.
  if (!FWantReturns && message.WParam == VK_RETURN && !IsCtrlOnlyDown()) {
    if (HWND parent = GetParent(Handle())) message.Result = SendMessageW(parent, WM_KEYDOWN, message.WParam, message.LParam);
    return;
  }
  TVK_INHERITED(message);
}

void TdxInplaceMemoEdit::WMGetDlgCode(TMessage& message) {
  TVK_INHERITED(message);
  if (FWantTabs) message.Result |= DLGC_WANTTAB;
  // A multi-line edit claims all keys, which would keep Enter from reaching the dialog's default
  // button.
  if (!FWantReturns) message.Result &= ~static_cast<LRESULT>(DLGC_WANTALLKEYS);
}

}  // namespace tvk
