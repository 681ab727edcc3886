/*
 * Implements a single-line edit that keeps its own text, caret, selection, scrolling and undo, and
 * a variant with a button at its right end. Typing, paste and deletion build a new text and pass
 * it to StoreText, which saves the old one for undo and rebuilds the display text; then the first
 * shown character is set again and Change tells the program. Positions are valid in the stored and
 * the display text alike, as both have the same length. The edits share one popup menu, one glyph
 * cache and one message hook that repaints transparent edits. The shut-down releases all three.
 */
#include "XPEdits.h"

#include "Application.h"
#include "Clipbrd.h"
#include "Convert.h"
#include "Forms.h"
#include "Maths.h"
#include "Themes.h"
#include "XPColors.h"
#include "XPControlUtils.h"
#include "XPEditText.h"
#include "XPGraphics.h"
#include "XPSystem.h"

#include <imm.h>
#include <uxtheme.h>
#include <vssym32.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace tvk {

namespace {

constexpr TColor kEditFrameColor = 0xB99D7F;
constexpr int kEditButtonWidth = 19;
// A character's place is its digit value, and a radix uses the first so many of them: two for
// binary, all sixteen for hexadecimal.
constexpr wchar_t kDigits[] = L"0123456789ABCDEF";

// Shift as it was when the key being handled was typed: keys typed ahead of a
// busy window keep their own chords.
bool KeyboardShiftDown() { return GetKeyState(VK_SHIFT) < 0; }

int RadixBase(TRadix radix) {
  switch (radix) {
    case TRadix::rdxBinary: return 2;
    case TRadix::rdxOctal: return 8;
    case TRadix::rdxHexadecimal: return 16;
    default: return 10;
  }
}

// ---- Shared glyphs and menu

constexpr TSkinRow kEditGlyphRows[] = {
    {L"XPCOMBOBUTTON", TSkinKind::skBitmap}, {L"XPCOMBO", TSkinKind::skBitmap},
    {L"STDCOMBO", TSkinKind::skBitmap},      {L"XPELLIPSIS", TSkinKind::skBitmap},
    {L"XPDIR", TSkinKind::skBitmap},         {L"XPFILENAME", TSkinKind::skBitmap},
};
// The getters of TXPEditResourceManager address the rows by position, 0 to 5, so a row put in
// between shifts the indices there. Nothing is loaded before the first glyph is asked for.
TSkinCache gEditGlyphs(kEditGlyphRows);

struct TEditMenu {
  std::unique_ptr<TPopupMenu> Menu;
  TMenuItem* Items[6] = {};  // undo, cut, copy, paste, delete, select all
  // The component the next menu click acts on. An edit that is destroyed while bound sets it back
  // to null, so a later click does not reach freed memory.
  TComponent* Bound = nullptr;
};
std::unique_ptr<TEditMenu> gEditMenu;

// The transparent edits and the one hook that serves them while there are any.
std::vector<TCustomXPEdit*>* gTransparentEdits = nullptr;
// Set while at least one edit is registered as transparent; the last one to leave takes the hook
// down.
HHOOK gTransparentHook = nullptr;

using TEditCommand = HRESULT (STDMETHODCALLTYPE IXPEditCommands::*)();
// The order is that of TEditMenu::Items and of the Command numbers in EditMenu's rows: entry 3 is
// Paste in all three. A change to one needs the same change in the others.
constexpr TEditCommand kMenuCommands[] = {&IXPEditCommands::Undo,
                                          &IXPEditCommands::CutToClipboard,
                                          &IXPEditCommands::CopyToClipboard,
                                          &IXPEditCommands::PasteFromClipboard,
                                          &IXPEditCommands::DeleteSelection,
                                          &IXPEditCommands::SelectAll};

// Builds the shared menu at the first request. gEditMenu is set only after the last item is in
// place, so an exception on the way leaves it empty and the next request starts afresh.
TEditMenu& EditMenu() {
  if (gEditMenu) return *gEditMenu;
  auto menu = std::make_unique<TEditMenu>();
  menu->Menu = std::make_unique<TPopupMenu>(nullptr);
  struct TRow {
    const wchar_t* Caption;
    int Command;  // index into kMenuCommands, -1 for a separator
  };
  static constexpr TRow kRows[] = {{L"&Undo", 0},   {L"-", -1},      {L"Cu&t", 1},        {L"&Copy", 2},
                                   {L"&Paste", 3}, {L"&Delete", 4}, {L"-", -1}, {L"Select &All", 5}};
  // The click handlers keep this pointer. It stays valid when the unique_ptr is moved into
  // gEditMenu, because the struct itself does not move.
  TEditMenu* raw = menu.get();
  for (const auto& row : kRows) {
    auto* item = new TMenuItem(menu->Menu.get());
    item->SetCaption(row.Caption);
    if (row.Command >= 0) {
      int command = row.Command;
      raw->Items[command] = item;
      // The target is looked up at the click and not when the item is made, since one menu serves
      // whichever edit was bound last. A component without IXPEditCommands makes the click do
      // nothing.
      item->OnClick = [raw, command](TObject*) {
        if (auto* commands = Supports<IXPEditCommands>(dynamic_cast<TObject*>(raw->Bound), IXPEditCommands::Iid))
          CheckEditCommand((commands->*kMenuCommands[command])());
      };
    }
    menu->Menu->Items().Add(item);
  }
  gEditMenu = std::move(menu);
  return *gEditMenu;
}

// Runs before a window of this thread handles a message sent to it. When a control that has the
// same owner as a transparent edit, or is that owner, paints, changes size or gets a control
// notification, the edit is invalidated if their screen rectangles overlap, because its background
// shows what lies there.
LRESULT CALLBACK TransparentEditHook(int code, WPARAM wParam, LPARAM lParam) {
  // The other hooks run first, and their result is returned on every path below.
  LRESULT result = CallNextHookEx(gTransparentHook, code, wParam, lParam);
  if (code < 0 || !gTransparentEdits) return result;
  const auto* cwp = reinterpret_cast<const CWPSTRUCT*>(lParam);
  bool relevant = cwp->message == WM_PAINT || cwp->message == WM_SIZE ||
                  (cwp->message > CN_BASE && cwp->message < CN_BASE + 500);
  if (!relevant) return result;
  CallGuarded(nullptr, [&] {
    TWinControl* control = TWinControl::FindControl(cwp->hwnd);
    // Messages to the edits themselves are left out: the painting of an edit would otherwise
    // invalidate it again.
    if (!control || dynamic_cast<TCustomXPEdit*>(control)) return;
    // A repaint erases the edit's parent at once, and the program's handler
    // may free an edit or the control itself: each turn takes the next edit
    // still registered, and the walk ends with the control.
    TControlFreeWatch watch(*control);
    // Only the addresses are compared. An edit freed during the walk may stay in this list but is
    // not reached through it.
    std::vector<TCustomXPEdit*> visited;
    while (!watch.Freed() && gTransparentEdits) {
      const auto next = std::find_if(gTransparentEdits->begin(), gTransparentEdits->end(), [&](TCustomXPEdit* e) {
        return std::find(visited.begin(), visited.end(), e) == visited.end();
      });
      if (next == gTransparentEdits->end()) break;
      TCustomXPEdit* edit = *next;
      visited.push_back(edit);
      if (!edit->HandleAllocated() || !edit->Transparent()) continue;
      // Edits of another owner are passed over before the rectangles are compared.
      if (control->Owner() != edit->Owner() && control != edit->Owner()) continue;
      RECT a, b, overlap;
      GetWindowRect(control->Handle(), &a);
      GetWindowRect(edit->Handle(), &b);
      if (IntersectRect(&overlap, &a, &b)) edit->Invalidate();
    }
  });
  return result;
}

void FillSolidRect(HDC dc, const RECT& r, TColor color) {
  HBRUSH brush = CreateSolidBrush(ColorToRGB(color));
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

void FrameSolidRect(HDC dc, const RECT& r, TColor color) {
  HBRUSH brush = CreateSolidBrush(ColorToRGB(color));
  FrameRect(dc, &r, brush);
  DeleteObject(brush);
}

}  // namespace

// The edit commands answer an HRESULT and let no exception out. This turns a failure back into an
// exception for callers inside the program.
void CheckEditCommand(HRESULT result) {
  if (FAILED(result)) throw EOleSysError(L"", result);
}

// ---- OEM form

WideString TextToOemForm(const WideString& text, UINT oemCodePage, UINT ansiCodePage) {
  // The OEM form is the text's OEM bytes read as if they were ANSI. With code pages 437 and 1252,
  // "é" becomes byte 0x82, which is stored as U+201A. An empty text returns at once, since the
  // conversion functions fail on a length of 0.
  if (text.empty()) return text;
  // Sized by the conversion itself: a double-byte OEM code page needs more
  // bytes than the text has characters.
  int bytes = WideCharToMultiByte(oemCodePage, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  // A text the code page functions refuse is kept as it is instead of being lost.
  if (bytes <= 0) return text;
  std::string oem(std::size_t(bytes), '\0');
  WideCharToMultiByte(oemCodePage, 0, text.data(), int(text.size()), oem.data(), bytes, nullptr, nullptr);
  int chars = MultiByteToWideChar(ansiCodePage, 0, oem.data(), bytes, nullptr, 0);
  WideString stored(std::size_t(std::max(chars, 0)), L'\0');
  if (chars > 0) MultiByteToWideChar(ansiCodePage, 0, oem.data(), bytes, stored.data(), chars);
  return stored;
}

// The way back from TextToOemForm with the code pages exchanged: U+201A becomes byte 0x82 in 1252,
// and 437 reads that as "é" again. A character the OEM page lacks was already replaced on the way
// in and does not come back.
WideString OemFormToText(const WideString& stored, UINT oemCodePage, UINT ansiCodePage) {
  if (stored.empty()) return stored;
  int bytes = WideCharToMultiByte(ansiCodePage, 0, stored.data(), int(stored.size()), nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return stored;
  std::string ansi(std::size_t(bytes), '\0');
  WideCharToMultiByte(ansiCodePage, 0, stored.data(), int(stored.size()), ansi.data(), bytes, nullptr, nullptr);
  int chars = MultiByteToWideChar(oemCodePage, 0, ansi.data(), bytes, nullptr, 0);
  WideString text(std::size_t(std::max(chars, 0)), L'\0');
  if (chars > 0) MultiByteToWideChar(oemCodePage, 0, ansi.data(), bytes, text.data(), chars);
  return text;
}

// ---- TCustomXPEdit

bool (*TCustomXPEdit::ShiftKeyDown)() = &KeyboardShiftDown;

TCustomXPEdit::TCustomXPEdit(TComponent* owner) : TXPCustomControl(owner) {
  SetControlStyle((ControlStyle() | csClickEvents | csDoubleClicks) & ~csOpaque);
  SetBounds(Left(), Top(), 121, 21);
  SetColor(clWindow);
  SetCursor(crDefault);
  SetTabStop(true);
  FBackImage = std::make_unique<TAlphaBitmap>();
  FBackImage->OnChange = [this](TObject*) { BackImageChanged(); };
  UpdateMetrics();
  ClearUndo();
}

// Takes the edit out of everything that could still reach it: the hook's list, the shared menu and
// the image's handler, which holds this pointer. The image is a member and is destroyed only after
// this body, so its handler has to go first.
TCustomXPEdit::~TCustomXPEdit() {
  TXPEditResourceManager::UnregisterTransparent(this);
  if (gEditMenu && gEditMenu->Bound == this) gEditMenu->Bound = nullptr;
  FBackImage->OnChange = nullptr;
}

bool TCustomXPEdit::GetInterface(const GUID& iid, void** obj) {
  if (IsEqualGUID(iid, IXPEditCommands::Iid) || IsEqualGUID(iid, IID_IUnknown)) {
    *obj = static_cast<IXPEditCommands*>(this);
    return true;
  }
  return TXPCustomControl::GetInterface(iid, obj);
}

// The sum of both sizes is the inset of the text: 1 + 2 = 3 pixels with a theme mode, 0 + 1 = 1
// without. In the latter case the native look leaves its frame to the window styles set in
// CreateParams.
void TCustomXPEdit::UpdateMetrics() {
  if (GetThemeMode() != 0) {
    FFrameSize = 1;
    FBorderSize = 2;
  } else {
    FFrameSize = 0;
    FBorderSize = 1;
  }
}

void TCustomXPEdit::BackImageChanged() {
  if (FLookAndFeel == TXPLookAndFeel::xlfCustom) Invalidate();
}

// Border and transparency become window styles here, and these are read when the window is
// created. That is why the setters of the border style, the look and the transparency recreate an
// existing window.
void TCustomXPEdit::CreateParams(TCreateParams& params) {
  TXPCustomControl::CreateParams(params);
  if (FLookAndFeel == TXPLookAndFeel::xlfNative && GetThemeMode() == 0 && FBorderStyle == TBorderStyle::bsSingle &&
      !FTransparent) {
    if (Ctl3D())
      params.ExStyle |= WS_EX_CLIENTEDGE;
    else
      params.Style |= WS_BORDER;
  }
  // With this style the system paints the window after the siblings beneath it, so that they are
  // there first.
  if (FTransparent) params.ExStyle |= WS_EX_TRANSPARENT;
}

// Positions set before the window existed were only stored. Now that there is a window, they are
// set again so that the scrolling and the numbers of visible characters are worked out; the font
// message last settles the height.
void TCustomXPEdit::CreateWnd() {
  TXPCustomControl::CreateWnd();
  SetCaretPosition(FCaretPos);
  SetFirstChar(FFirstChar);
  UpdateCaret();
  Perform(CM_FONTCHANGED);
}

// Text read with the form is neither something to undo nor a change made by the user.
void TCustomXPEdit::Loaded() {
  TXPCustomControl::Loaded();
  ClearUndo();
  FModified = false;
}

// ---- Text

WideString TCustomXPEdit::StoredForm(const WideString& text) const {
  return FOEMConvert ? TextToOemForm(text) : text;
}

void TCustomXPEdit::SetInternalText(const WideString& text) { StoreText(StoredForm(text)); }

// The stored form goes in as it is: converting it again would turn what is
// already there into what the OEM form of its OEM form reads as. Copied
// first: the undo snapshot it may come from changes below.
void TCustomXPEdit::StoreText(const WideString& stored) {
  WideString value = stored;
  // The comparison is between stored forms. An equal text returns before the undo snapshot is
  // touched, so it costs the user no undo step.
  if (value == FText) return;
  FUndo.TextChanging(FText);
  FText = std::move(value);
  UpdateDisplayText();
}

void TCustomXPEdit::UpdateDisplayText() {
  // There is one mask character for each character stored. This equal length lets caret, selection
  // and word positions found in the display text index FText directly.
  FDisplayText = FPasswordChar ? WideString(FText.size(), FPasswordChar) : FText;
}

WideString TCustomXPEdit::GetText() { return FOEMConvert ? OemFormToText(FText) : FText; }

// Text set from outside cannot be undone, so the snapshot taken while it was stored is dropped
// afterwards.
void TCustomXPEdit::SetText(const WideString& value) {
  // OnChange may free the edit (with its form).
  const TControlFreeWatch watch(*this);
  SetUnicodeText(value);
  if (!watch.Freed()) ClearUndo();
}

// Notifies only when the stored form has really changed: CM_TEXTCHANGED leads to CMTextChanged,
// and from there to Change and OnChange.
void TCustomXPEdit::SetUnicodeText(const WideString& value) {
  WideString old = FText;
  SetInternalText(value);
  if (FText != old) {
    // OnChange may free the edit (with its form): nothing of it is touched then.
    TControlFreeWatch watch(*this);
    Perform(CM_TEXTCHANGED);
    if (!watch.Freed()) Invalidate();
  }
}

void TCustomXPEdit::CMTextChanged(TMessage& message) {
  TVK_INHERITED(message);
  // Set while InsertText and the deletions store their text. They place the caret and call Change
  // themselves, so the work below would be done twice.
  if (FInTextChanging) return;
  SetFirstChar(0);
  // Moves the caret to the end without selecting, even with Shift held. The view was put back to
  // the start just before and scrolls only as far as the caret needs.
  CollapseCaretTo(int(FDisplayText.size()));
  // True for as long as the handlers run, which marks the change as not typed. The guard lowers it
  // on every way out, but leaves it alone when a handler has freed the edit.
  FExternalTextChanging = true;
  TControlFreeWatch watch(*this);
  TClearUnlessFreed reset{FExternalTextChanging, watch};
  Change();
}

void TCustomXPEdit::Change() {
  // While the form loads, or while changes are suppressed, neither the modified flag nor OnChange
  // is touched.
  if (Loading() || FSuppressChange > 0) return;
  FModified = true;
  if (OnChange) CallHandler(OnChange, this);
}

// Changes the 26 plain letters only, by their distance of 32 ('a' is 97, 'A' is 65). Letters such
// as "é" stay as they are, and the length does not change.
void TCustomXPEdit::ApplyCharCase(WideString& text) const {
  for (wchar_t& c : text) {
    if (FCharCase == TEditCharCase::ecUpperCase && c >= L'a' && c <= L'z') c = wchar_t(c - 32);
    if (FCharCase == TEditCharCase::ecLowerCase && c >= L'A' && c <= L'Z') c = wchar_t(c + 32);
  }
}

// Works on the stored form and puts it back with StoreText, because SetInternalText would convert
// it to the OEM form a second time. OnChange is not called.
void TCustomXPEdit::SetCharCase(TEditCharCase value) {
  if (value == FCharCase) return;
  FCharCase = value;
  WideString text = FText;
  ApplyCharCase(text);
  StoreText(text);
  ClampPositions();
  Invalidate();
}

// Empties the text without calling OnChange; the old text remains available to Undo.
void TCustomXPEdit::Clear() {
  SetInternalText(L"");
  ClampPositions();
  Invalidate();
}

// Brings the positions back inside a text that may have become shorter. With a window the first
// character goes before the caret, since SetCaretPosition decides by the visible count that
// SetFirstChar has just renewed.
void TCustomXPEdit::ClampPositions() {
  ClampPosition(FSelBegin);
  ClampPosition(FSelEnd);
  ClampPosition(FFirstChar);
  int caret = FCaretPos;
  ClampPosition(caret);
  if (HandleAllocated()) {
    SetFirstChar(FFirstChar);
    SetCaretPosition(caret);
  } else {
    FCaretPos = caret;
  }
}

// Deletes the selected text and does not merely remove the highlight: an empty SetSelText runs
// DeleteSelection.
void TCustomXPEdit::ClearSelection() { SetSelText(L""); }

void TCustomXPEdit::ClearUndo() {
  FUndo.Clear();
}

void TCustomXPEdit::SetPasswordChar(wchar_t value) {
  if (value == FPasswordChar) return;
  FPasswordChar = value;
  UpdateDisplayText();
  Invalidate();
}

// ---- Measuring

int TCustomXPEdit::TextWidth(int start, int count) {
  return EditTextWidth(MeasureDC(), FDisplayText, start, count);
}

// Without Partial the font's overhang is taken off, so that a last character counted as whole is
// not cut at its slanted edge.
int TCustomXPEdit::GetTextAreaWidth(bool partial) {
  RECT r;
  GetTextRect(r);
  return EditTextAreaWidth(MeasureDC(), r, partial);
}

int TCustomXPEdit::CountVisibleChars(int first, bool partial) {
  if (first >= int(FDisplayText.size())) return 0;
  int room = GetTextAreaWidth(partial);
  return EditCountFittingChars(MeasureDC(), FDisplayText, first, room, partial);
}

int TCustomXPEdit::FirstCharForCaret(int pos) {
  int room = GetTextAreaWidth(false);
  return EditFirstCharForCaret(MeasureDC(), FDisplayText, pos, room);
}

// Also counts afresh how many characters show, wholly and partly. For that reason callers pass the
// unchanged FFirstChar after the text, the font or the width has changed.
void TCustomXPEdit::SetFirstChar(int index) {
  FFirstChar = index;
  if (HandleAllocated()) {
    FCharPartialVisibleCount = CountVisibleChars(index, true);
    FCharVisibleCount = CountVisibleChars(index, false);
    Invalidate();
  }
}

// Scrolls only when the caret would leave the visible part. With first character 10 and 8 whole
// characters showing, 18 is still in view, right behind the last one; 9 and 19 scroll.
void TCustomXPEdit::SetCaretPosition(int pos) {
  FCaretPos = pos;
  if (!HandleAllocated()) return;
  if (pos < FFirstChar)
    SetFirstChar(pos);
  else if (pos > FFirstChar + FCharVisibleCount)
    SetFirstChar(FirstCharForCaret(pos));
  UpdateCaret();
}

void TCustomXPEdit::ScrollToCaret() {
  SetFirstChar(FirstCharForCaret(FCaretPos));
  UpdateCaret();
}

// Moves the system caret only with the focus, because the windows of a thread share one caret. The
// input method's composition window is placed at the same point, so that it opens where the text
// will go.
void TCustomXPEdit::UpdateCaret() {
  if (!HandleAllocated()) return;
  RECT r;
  GetTextRect(r);
  int x = r.left + TextWidth(FFirstChar, FCaretPos - FFirstChar);
  int y = r.top;
  if (Focused()) SetCaretPos(x, y);
  if (HIMC context = ImmGetContext(Handle())) {
    COMPOSITIONFORM form{};
    form.dwStyle = CFS_POINT;
    form.ptCurrentPos = POINT{x, y};
    ImmSetCompositionWindow(context, &form);
    ImmReleaseContext(Handle(), context);
  }
}

// The caret is as high as the text rectangle. It is positioned between creating and showing it, so
// that it does not flash at an old place.
void TCustomXPEdit::ShowTextCaret() {
  RECT r;
  GetTextRect(r);
  CreateCaret(Handle(), nullptr, 1, r.bottom - r.top);
  UpdateCaret();
  ShowCaret(Handle());
}

void TCustomXPEdit::HideTextCaret() {
  HideCaret(Handle());
  DestroyCaret();
}

// A click counts for the nearer edge of a character. With characters 10 pixels wide, x = 4 gives
// the first shown index and x = 7 the one after it.
int TCustomXPEdit::CharIndexAt(int x) {
  return EditCharIndexAt(x, FFirstChar, FCharPartialVisibleCount, int(FDisplayText.size()),
                         [this](int index) { return TextWidth(index, 1); });
}

bool TCustomXPEdit::PtInTextRect(int x, int y) {
  RECT r;
  GetTextRect(r);
  POINT p{x, y};
  return PtInRect(&r, p) != 0;
}

// The client area less frame and border on all sides. FExtraDelta rows at the bottom are kept free
// for a themed, enabled edit or the custom look; Paint fills such a strip when it draws the frame
// itself.
void TCustomXPEdit::GetTextRect(RECT& rect) {
  rect = ClientRect();
  int inset = FFrameSize + FBorderSize;
  InflateRect(&rect, -inset, -inset);
  if ((GetThemeMode() != 0 && Enabled()) || FLookAndFeel == TXPLookAndFeel::xlfCustom) rect.bottom -= FExtraDelta;
}

// Uses the edit's own canvas when that already has a context, as during painting, and otherwise a
// memory context made once and kept. The font is assigned on each call, so that measured widths
// match what is drawn. PaintText draws on this context too, which works because Paint has asked
// for the canvas handle before.
HDC TCustomXPEdit::MeasureDC() {
  TCanvas* canvas = &Canvas();
  if (!canvas->HandleAllocated()) {
    if (!FMeasureCanvas) FMeasureCanvas = std::make_unique<TMeasureCanvas>();
    canvas = FMeasureCanvas.get();
  }
  canvas->Font().Assign(Font());
  return canvas->StateHandle();
}

int TCustomXPEdit::GetTextHeight() {
  TEXTMETRICW tm{};
  GetTextMetricsW(MeasureDC(), &tm);
  return tm.tmHeight;
}

void TCustomXPEdit::GetCursorPos(POINT& point) {
  ::GetCursorPos(&point);
  point = ScreenToClient(point);
}

// ---- Caret and selection

void TCustomXPEdit::ClampPosition(int& pos) const { pos = std::clamp(pos, 0, int(FDisplayText.size())); }

// The path of the keys and the mouse. Out-of-range targets are welcome, since they are clamped
// here: Left at position 0 asks for -1 and stays at 0.
void TCustomXPEdit::MoveCaret(int pos) {
  ClampPosition(pos);
  // A surrogate pair is one character: a step into it goes on past it.
  if (SplitsSurrogatePair(FText, std::size_t(pos))) pos += pos < FCaretPos ? -1 : 1;
  // With Shift or while the mouse selects, only FSelEnd moves and FSelBegin remains as the anchor.
  // A move made through CollapseCaretTo overrides both.
  const bool extend = FCollapsingMoves == 0 && ((ShiftKeyDown && ShiftKeyDown()) || FMouseSelect);
  if (!extend) {
    // Comes before the ends are placed because it repaints when there was a selection; two equal
    // ends alone would leave the old highlight on the screen.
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

// For moves that must not select, whatever keys are down. A counter and not a flag, so that nested
// calls work, and it is lowered even when the move raises.
void TCustomXPEdit::CollapseCaretTo(int pos) {
  ++FCollapsingMoves;
  TFinally lower{[this] { --FCollapsingMoves; }};
  MoveCaret(pos);
}

void TCustomXPEdit::SetSelStart(int value) {
  ClampPosition(value);
  if (value == SelStart()) return;
  // The caret goes first, because SetSelLength takes it as the start when the end lies before the
  // beginning. With 2 to 5 selected and a new start of 7, the beginning becomes 7 and the end is
  // still 5, so both end up at the caret, 7.
  SetCaretPosition(value);
  FSelBegin = value;
  SetSelLength(0);
}

void TCustomXPEdit::SetSelLength(int value) {
  value = std::clamp(value, 0, int(FDisplayText.size()) - SelStart());
  if (value == SelLength()) return;
  // A selection made leftwards has its end, and the caret, at the lower position. It is turned
  // round here: from 5 back to 2, a length of 1 gives 2 to 3.
  if (FSelEnd < FSelBegin) FSelBegin = FCaretPos;
  FSelEnd = FSelBegin + value;
  Invalidate();
}

// Cut from the stored text and not from the display text, so the answer holds no mask characters.
WideString TCustomXPEdit::SelText() const { return FText.substr(std::size_t(SelStart()), std::size_t(SelLength())); }

void TCustomXPEdit::SetSelText(const WideString& value) {
  if (value.empty())
    Run(&TCustomXPEdit::DeleteSelection);
  else
    InsertText(value);
}

// Like the other edit commands, answers an error code instead of letting an exception pass the
// interface. The caret is set last and ends behind the last character, which scrolls a long text
// to its end.
HRESULT TCustomXPEdit::SelectAll() {
  try {
    SetSelStart(0);
    SetSelLength(int(FDisplayText.size()));
    SetCaretPosition(SelLength());
    return S_OK;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

int TCustomXPEdit::PrevWordPos() { return EditPrevWordPos(FDisplayText, FCaretPos); }

int TCustomXPEdit::NextWordPos() { return EditNextWordPos(FDisplayText, FCaretPos); }

void TCustomXPEdit::SelectWordAt(int pos) {
  int start = 0, end = 0;
  // Without a word, as in a text of spaces only, selection and caret stay as they were.
  if (!EditWordAt(FDisplayText, pos, start, end)) return;
  FSelBegin = start;
  FSelEnd = end;
  Invalidate();
  SetCaretPosition(end);
}

// ---- Editing

bool TCustomXPEdit::IsAllowedNumberChar(wchar_t c) const {
  // Without a number type every character may be typed.
  if (FNumberType == TNumberTypeEx::ntNone) return true;
  if (c > 255) return false;
  if (c == L'-' && (FNumberType == TNumberTypeEx::ntSignedInt || FNumberType == TNumberTypeEx::ntFloat)) return true;
  if (c == L'.' && FNumberType == TNumberTypeEx::ntFloat) return true;
  int base = RadixBase(FNumberRadix);
  // Letters are compared in upper case, so that "f" passes as well as "F" in hexadecimal; the
  // smaller radixes accept only digits below their base.
  wchar_t upper = AsciiUpper(c);
  for (int i = 0; i < base; ++i)
    if (kDigits[i] == upper && (base == 16 || (c >= L'0' && c <= L'9'))) return true;
  return false;
}

// Replaces the selection by the given text, for typing, paste and SetSelText alike. Control
// characters turn into spaces, characters that do not suit the number type are dropped, and the
// length limit, the letter case and the OEM form are applied in that order before anything is
// stored.
void TCustomXPEdit::InsertText(WideString text) {
  if (FReadOnly || text.empty() || text[0] == 0) return;
  FInTextChanging = true;
  try {
    // The new text is put together in a copy, so FText still matches the display text while the
    // caret moves below.
    WideString rest = FText;
    int start = SelStart();
    rest.erase(std::size_t(start), std::size_t(SelLength()));
    MoveCaret(start);
    // Goes from the end to the front, so that erasing a character does not shift those still to be
    // looked at. A pasted tab becomes a space: "a", tab, "b" gives "a b".
    for (std::size_t i = text.size(); i-- > 0;) {
      if (text[i] < 32) text[i] = L' ';
      else if (!IsAllowedNumberChar(text[i])) text.erase(i, 1);
    }
    // The limit applies to what remains plus what is new. With a limit of 10 and 8 characters
    // remaining, the first 2 of 5 are kept; with nothing left to give, the new text becomes empty
    // and the selection is still removed.
    if (FMaxLength > 0 && int(rest.size() + text.size()) > FMaxLength) {
      // The cut keeps whole characters: never the first half of a surrogate pair.
      text.resize(WholeCharCut(text, std::size_t(std::max(FMaxLength - int(rest.size()), 0))));
    }
    // Before the conversion, because the OEM form holds other characters, whose case would be
    // meaningless.
    ApplyCharCase(text);
    text = StoredForm(text);  // only the new text comes from outside
    int caret = std::min(FCaretPos, int(rest.size()));
    rest.insert(std::size_t(caret), text);
    // Selection and caret stay inside the shorter text until they are set below.
    FSelBegin = FSelEnd = caret;
    StoreText(rest);
  } catch (...) {
    FInTextChanging = false;
    throw;
  }
  FInTextChanging = false;
  // With the view starting at the end of the text nothing would show, so it is scrolled back;
  // otherwise only the visible characters are counted again.
  if (FCaretPos == FFirstChar && FCaretPos == int(FDisplayText.size()))
    ScrollToCaret();
  else
    SetFirstChar(FFirstChar);
  // Moves on by the length of the stored form, which is what was inserted; in a double-byte code
  // page it can differ from what was typed.
  SetCaretPosition(std::min(FCaretPos + int(text.size()), int(FDisplayText.size())));
  SetSelStart(FCaretPos);
  FSelBegin = FSelEnd = FCaretPos;
  // Last, since OnChange may free the edit and nothing of it is used afterwards.
  Change();
}

// Moves the caret first and then erases to its right: from caret 5 with a count of 1 it goes to 4
// and removes the character there. The caller passes 2 for a surrogate pair.
void TCustomXPEdit::DeleteBackward(int count) {
  if (FReadOnly || FCaretPos <= 0) return;
  CollapseCaretTo(FCaretPos - count);
  WideString text = FText;
  text.erase(std::size_t(FCaretPos), std::size_t(count));
  {
    TValueScope changing(FInTextChanging, true);
    StoreText(text);
  }
  // When the caret has reached the left edge of the view, the text before it would stay hidden, so
  // the view moves back to show it.
  if (FFirstChar == FCaretPos) ScrollToCaret();
  else SetFirstChar(FFirstChar);
  Change();
}

void TCustomXPEdit::DeleteForward(int count) {
  if (FReadOnly) return;
  WideString text = FText;
  if (FCaretPos < int(text.size())) text.erase(std::size_t(FCaretPos), std::size_t(count));
  {
    TValueScope changing(FInTextChanging, true);
    StoreText(text);
  }
  if (FCaretPos == FFirstChar && FCaretPos == int(FDisplayText.size())) ScrollToCaret();
  else SetFirstChar(FFirstChar);
  Change();
}

HRESULT TCustomXPEdit::DeleteSelection() {
  try {
    if (FReadOnly) return S_OK;
    // Read before the caret moves, because collapsing the selection sets its length to 0.
    int length = SelLength();
    CollapseCaretTo(SelStart());
    DeleteForward(length);
    return S_OK;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

// Exchanges text and snapshot, so a second Undo brings the undone change back: with "abc" shown
// and "ab" saved, it shows "ab" and saves "abc".
HRESULT TCustomXPEdit::Undo() {
  try {
    if (!CanUndo()) return S_OK;
    // Makes StoreText save the present text even though a snapshot exists already.
    FUndo.SaveNext();
    StoreText(FUndo.Text());
    // The next edit starts a new snapshot from the text just restored.
    FUndo.SaveNext();
    Perform(CM_TEXTCHANGED);
    Run(&TCustomXPEdit::SelectAll);
    return S_OK;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

// A password edit copies nothing and still answers success.
HRESULT TCustomXPEdit::CopyToClipboard() {
  try {
    if (FPasswordChar == 0) Clipboard().SetAsText(SelText());
    return S_OK;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT TCustomXPEdit::CutToClipboard() {
  try {
    // In a read-only edit cutting only copies.
    if (FReadOnly) return CopyToClipboard();
    Run(&TCustomXPEdit::CopyToClipboard);
    Run(&TCustomXPEdit::DeleteSelection);
    return S_OK;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT TCustomXPEdit::PasteFromClipboard() {
  try {
    if (FReadOnly || !Clipboard().HasFormat(CF_UNICODETEXT)) return S_OK;
    InsertText(Clipboard().AsText());
    return S_OK;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

// ---- Number mode

double TCustomXPEdit::NumberValue() {
  // Reads the text the user sees and not its OEM form. Without a number type the answer is 0, as
  // it is for a signed or floating-point text that cannot be read.
  WideString text = GetText();
  switch (FNumberType) {
    case TNumberTypeEx::ntUnsignedInt: {
      int base = RadixBase(FNumberRadix);
      std::uint64_t v = 0;
      for (wchar_t c : text) {
        wchar_t u = AsciiUpper(c);
        int digit = 0;
        for (int i = 0; i < base; ++i)
          if (kDigits[i] == u) digit = i;
        // "FF" in hexadecimal gives 15, then 15 * 16 + 15 = 255. A character that is no digit of
        // the radix counts as 0.
        v = v * std::uint64_t(base) + std::uint64_t(digit);
      }
      // Goes through the signed type so that sixteen hexadecimal F digits read as -1, the value
      // NumberText writes that way.
      return double(std::int64_t(v));
    }
    case TNumberTypeEx::ntSignedInt: {
      std::int64_t v = 0;
      // Decimal only: a "$" or "x" prefix is no number here.
      bool digitsOnly = !text.empty() && std::all_of(text.begin(), text.end(), [](wchar_t c) {
        return (c >= L'0' && c <= L'9') || c == L'-' || c == L'+' || c == L' ';
      });
      return digitsOnly && TryStrToInt64(text, v) ? double(v) : 0.0;
    }
    case TNumberTypeEx::ntFloat: {
      double v = 0;
      return TryStrToFloat(text, v) ? v : 0.0;
    }
    default: return 0.0;
  }
}

// Writes the text NumberValue can read back, without touching the edit, so callers can test a
// value before they change anything. False means that there is no number type and the text is
// empty.
bool TCustomXPEdit::NumberText(double value, TNumberTypeEx type, TRadix radix, int precision, WideString& text) {
  // Rounds to a whole number; whatever failure rounding reports reaches the caller as
  // EConvertError.
  auto toInt64 = [](double v) -> std::int64_t {
    try {
      return Round(v);
    } catch (...) {
      throw EConvertError(L"The value does not fit 64 bits");
    }
  };
  text.clear();
  switch (type) {
    case TNumberTypeEx::ntUnsignedInt: {
      // A negative value shows its two's-complement digits, which read back the same.
      auto v = std::uint64_t(toInt64(value));
      int base = RadixBase(radix);
      if (v == 0) text = L"0";
      // The lowest digit comes first and each next one goes in front: 255 in base 16 gives F with
      // 15 left, then another F. Zero has no turn in this loop and is written above.
      while (v) {
        text.insert(text.begin(), kDigits[v % std::uint64_t(base)]);
        v /= std::uint64_t(base);
      }
      return true;
    }
    case TNumberTypeEx::ntSignedInt: text = IntToStr(toInt64(value)); return true;
    case TNumberTypeEx::ntFloat: {
      // Has room for the largest double: sign, 309 digits, point and the 15 decimals that
      // SetNumberPrecision permits make 326 characters.
      wchar_t buffer[400];
      std::swprintf(buffer, std::size(buffer), L"%.*f", precision, value);
      text = buffer;
      // The C library's separator is the C locale's; keep "." whatever it is.
      std::replace(text.begin(), text.end(), L',', L'.');
      return true;
    }
    default: return false;
  }
}

void TCustomXPEdit::SetNumberValue(double value) {
  WideString text;
  if (NumberText(value, FNumberType, FNumberRadix, FNumberPrecision, text)) SetText(text);
}

// The number settings change together with the text that shows the value
// under them: the text is made first, so a value the new settings cannot
// show raises with the edit as it was.
void TCustomXPEdit::ChangeNumberSettings(TNumberTypeEx type, TRadix radix, int precision) {
  WideString text;
  // While the form loads, the settings arrive one by one, so the text is left alone. Otherwise the
  // value is read under the old settings, before they are replaced below.
  const bool reformat = !Loading() && NumberText(NumberValue(), type, radix, precision, text);
  FNumberType = type;
  FNumberRadix = radix;
  FNumberPrecision = precision;
  if (reformat) SetText(text);
}

void TCustomXPEdit::SetNumberPrecision(int value) {
  ChangeNumberSettings(FNumberType, FNumberRadix, std::clamp(value, 0, 15));
}

void TCustomXPEdit::SetNumberRadix(TRadix value) {
  TNumberTypeEx type = FNumberType;
  // Another radix than decimal goes with unsigned numbers only, so a signed or floating-point type
  // gives way. Without a number type only the radix is remembered.
  if (value != TRadix::rdxDecimal && type != TNumberTypeEx::ntNone) type = TNumberTypeEx::ntUnsignedInt;
  ChangeNumberSettings(type, value, FNumberPrecision);
}

void TCustomXPEdit::SetNumberType(TNumberTypeEx value) {
  TRadix radix = FNumberRadix;
  // The counterpart of SetNumberRadix: choosing a signed or floating-point type brings the radix
  // back to decimal, so the two settings agree whichever is set last.
  if (value == TNumberTypeEx::ntSignedInt || value == TNumberTypeEx::ntFloat) radix = TRadix::rdxDecimal;
  ChangeNumberSettings(value, radix, FNumberPrecision);
  NumberTypeChanged();
}

// ---- Properties

void TCustomXPEdit::SetAutoSize(bool value) {
  if (value == FAutoSize) return;
  FAutoSize = value;
  // Switching it on runs the font message, which works out the height.
  if (value) Perform(CM_FONTCHANGED);
}

void TCustomXPEdit::SetBorderStyle(TBorderStyle value) {
  if (value == FBorderStyle) return;
  FBorderStyle = value;
  if (HandleAllocated()) RecreateWnd();
}

void TCustomXPEdit::CMCtl3DChanged(TMessage& message) {
  TVK_INHERITED(message);
  if (HandleAllocated()) RecreateWnd();
}

void TCustomXPEdit::SetFrameColor(TColor value) {
  if (value == FFrameColor) return;
  FFrameColor = value;
  Invalidate();
}

void TCustomXPEdit::SetHideSelection(bool value) {
  if (value == FHideSelection) return;
  FHideSelection = value;
  Invalidate();
}

void TCustomXPEdit::SetHotTrack(bool value) {
  if (value == FHotTrack) return;
  FHotTrack = value;
  // Applies the new setting at once: switched off with the pointer over the edit, it takes the
  // underline away without waiting for the pointer to leave.
  HotChanged(FHot);
}

void TCustomXPEdit::SetLookAndFeel(TXPLookAndFeel value) {
  if (value == FLookAndFeel) return;
  FLookAndFeel = value;
  if (HandleAllocated()) RecreateWnd();
  Invalidate();
}

void TCustomXPEdit::SetReadOnly(bool value) {
  if (value == FReadOnly) return;
  FReadOnly = value;
  Invalidate();
}

void TCustomXPEdit::SetSelectedColor(TColor value) {
  if (value == FSelectedColor) return;
  FSelectedColor = value;
  Invalidate();
}

void TCustomXPEdit::SetSelectedTextColor(TColor value) {
  if (value == FSelectedTextColor) return;
  FSelectedTextColor = value;
  Invalidate();
}

void TCustomXPEdit::SetUseColor(bool value) {
  if (value == FUseColor) return;
  FUseColor = value;
  Invalidate();
}

// Registers with the hook before the window is made again. The underline is worked out anew as
// well, since it depends on the transparency.
void TCustomXPEdit::SetTransparent(bool value) {
  if (value == FTransparent) return;
  FTransparent = value;
  if (value)
    TXPEditResourceManager::RegisterTransparent(this);
  else
    TXPEditResourceManager::UnregisterTransparent(this);
  HotChanged(FHot);
  if (HandleAllocated()) RecreateWnd();
}

void TCustomXPEdit::HotChanged(bool hot) {
  // Only a transparent, hot-tracking edit underlines under the pointer, and it
  // takes away only the underline it put there: the program's stays.
  EditHotUnderline(Font(), hot && FTransparent && FHotTrack, FOwnUnderline);
}

// The width that shows the whole text. With a text of 50 pixels, frame 1, border 2 and a last
// character without overhang, it is 50 + 6 = 56 here, and EditAutoWidth makes it 62. Without a
// window the present width is the answer.
int TCustomXPEdit::GetAutoWidth() {
  if (!HandleAllocated()) return Width();
  int length = int(FDisplayText.size());
  int w = TextWidth(0, length) + 2 * (FFrameSize + FBorderSize);
  if (length == 0) return w;
  return EditAutoWidth(MeasureDC(), w, FDisplayText.back(), FFrameSize, FBorderSize,
                       FBorderStyle != TBorderStyle::bsNone);
}

// ---- Transparency

void TCustomXPEdit::Invalidate() {
  // A transparent edit first has its parent draw the background again, as the old text would
  // otherwise stay beneath the new.
  RefreshBackground();
  TXPCustomControl::Invalidate();
}

// Both windows must exist, because the parent is sent a message and the edit's place on the screen
// is needed.
void TCustomXPEdit::RefreshBackground() {
  if (!FTransparent || !HandleAllocated() || !Parent() || !Parent()->HandleAllocated()) return;
  RefreshTransparentBackground(*this);
}

void TCustomXPEdit::WMEraseBkgnd(TMessage& message) {
  // With double buffering the parent's picture has to be drawn into the buffer, as what is on the
  // screen does not show through there. In the designer the inherited way is used.
  if (FTransparent && DoubleBuffered() && !(ComponentState() & csDesigning)) {
    DrawParentBackground(*this, reinterpret_cast<HDC>(message.WParam), nullptr);
    message.Result = 1;
    return;
  }
  TVK_INHERITED(message);
}

// ---- Painting

TThemedEditState TCustomXPEdit::GetEditState() {
  // The order is the precedence: disabled comes before focused, focused before hot, hot before
  // read-only. An edit with the focus and the pointer over it therefore looks focused.
  if (!Enabled()) return teEditTextDisabled;
  if (HandleAllocated() && Focused()) return teEditTextFocused;
  if (FHot) return teEditTextHot;
  if (FReadOnly) return teEditTextReadOnly;
  return teEditTextNormal;
}

void TCustomXPEdit::GetThemedDetails(TThemedDetails& details) {
  details.ThemeClass = L"EDIT";
  details.Part = EP_EDITTEXT;
  details.State = GetEditState();
  if (IsVistaOrLater()) {
    details.Part = 6;  // the border without scroll bars
    // Hot and focused share one state of this part.
    if (details.State == teEditTextHot || details.State == teEditTextFocused) details.State = 3;
  }
}

// Changes only the colours that the theme really answers, so the caller fills in both beforehand.
// With custom colours in a look other than native, or without full theming, they stay as passed.
void TCustomXPEdit::GetThemeColors(bool enabled, bool readOnlyLook, TColor& textColor, TColor& backColor) {
  if (FLookAndFeel != TXPLookAndFeel::xlfNative || GetThemeMode() != 2) return;
  auto theme = TThemeHandle::System(HandleAllocated() ? Handle() : nullptr, L"EDIT");
  if (!theme) return;
  int part = IsVistaOrLater() ? 6 : 1;
  int state = !enabled ? 4 : (readOnlyLook ? 6 : 1);
  COLORREF c;
  if (SUCCEEDED(::GetThemeColor(theme, part, state, TMT_FILLCOLOR, &c))) backColor = ColorToRGB(TColor(c));
  if (SUCCEEDED(::GetThemeColor(theme, part, state, TMT_TEXTCOLOR, &c))) textColor = ColorToRGB(TColor(c));
}

TCustomXPEdit::TEditColors TCustomXPEdit::GetColors() {
  TEditColors c{};
  int mode = GetThemeMode();
  bool readOnlyLook = FReadOnly && mode != 0;
  // With the focus elsewhere and FHideSelection set, the selection gets the ordinary colours below
  // and so cannot be told from other text.
  bool showSelection = (HandleAllocated() && Focused()) || !FHideSelection;
  if (Enabled()) {
    // Colours are settled in layers: the substitute system colours, then the theme's, then the
    // program's own, each overriding the one before.
    c.Back = readOnlyLook ? SubstBtnHighlightColor : SubstWindowColor;
    c.Text = Font().Color();
    c.Frame = UsesCustomColors() && FFrameColor != clDefault ? FFrameColor : kEditFrameColor;
    GetThemeColors(true, readOnlyLook, c.Text, c.Back);
    if (UsesCustomColors()) c.Back = Color();
    if (showSelection) {
      c.SelText = UsesCustomColors() && FSelectedTextColor != clDefault ? FSelectedTextColor : SubstHighlightTextColor;
      c.SelBack = UsesCustomColors() && FSelectedColor != clDefault ? FSelectedColor : SubstHighlightColor;
    } else {
      c.SelText = c.Text;
      c.SelBack = c.Back;
    }
  } else {
    c.Text = SubstBtnShadowColor;
    c.Back = mode != 0 ? SubstBtnHighlightColor : SubstWindowColor;
    GetThemeColors(false, readOnlyLook, c.Text, c.Back);
    c.Frame = c.Text;
    if (showSelection) {
      // A disabled edit shows its selection as text and background exchanged.
      c.SelText = c.Back;
      c.SelBack = c.Text;
    } else {
      c.SelText = c.Text;
      c.SelBack = c.Back;
    }
  }
  return c;
}

// Draws the background in one of three ways, from the custom image, by the theme or with plain
// lines, and then the text. A transparent edit draws the text alone, over what its parent has
// drawn.
void TCustomXPEdit::Paint() {
  TEditColors c = GetColors();
  HDC dc = Canvas().Handle();
  RECT client = ClientRect();
  if (!FTransparent) {
    bool custom = FLookAndFeel == TXPLookAndFeel::xlfCustom && !IsGraphicEmpty(FBackImage.get());
    int mode = GetThemeMode();
    // Custom colours cannot be passed to the theme's drawing, so such an edit is drawn with plain
    // lines.
    if (mode == 2 && UsesCustomColors()) mode = 0;
    if (custom) {
      DrawParentBackground(*this, dc, nullptr);
      // The image holds two pictures, one above the other. At a height of 42, rows 0 to 20 serve
      // the ordinary state and rows 21 to 41 the hot and focused ones.
      int half = FBackImage->Height() / 2;
      TThemedEditState state = GetEditState();
      int top = (state == teEditTextHot || state == teEditTextFocused) ? half : 0;
      RECT source{0, top, FBackImage->Width(), top + half};
      RECT inner{3, 3, FBackImage->Width() - 3, half - 3};
      DrawSkinBitmap(client, inner, source, dc, FBackImage->Handle(), true);
    } else if (mode == 2) {
      TThemedDetails details;
      GetThemedDetails(details);
      if (auto theme = TThemeHandle::System(Handle(), details.ThemeClass)) {
        // Rounded or see-through parts of the theme would show old pixels if the parent were not
        // drawn first.
        if (IsThemeBackgroundPartiallyTransparent(theme, details.Part, details.State))
          DrawThemeParentBackground(Handle(), dc, &client);
        RECT button;
        GetButtonRect(button);
        // Keeps the theme's background off the area of the button; it is empty when no button is
        // shown.
        const TClipRectOut clip(dc, button);
        DrawThemeBackground(theme, dc, details.Part, details.State, &client, nullptr);
      }
    } else {
      RECT r = client;
      TColor frame = FBorderStyle == TBorderStyle::bsNone ? c.Back : c.Frame;
      for (int i = 0; i < FFrameSize; ++i) {
        FrameSolidRect(dc, r, frame);
        InflateRect(&r, -1, -1);
      }
      RECT button;
      GetButtonRect(button);
      const TClipRectOut clip(dc, button);
      for (int i = 0; i < FBorderSize; ++i) {
        FrameSolidRect(dc, r, c.Back);
        InflateRect(&r, -1, -1);
      }
      int h = client.bottom;
      // The rows between the text rectangle and the lower border. With height 21, frame 1, border
      // 2 and an FExtraDelta of 1, this is row 17.
      RECT strip{FFrameSize, h - FFrameSize - FBorderSize - FExtraDelta, client.right - FFrameSize,
                 h - FFrameSize - FBorderSize};
      FillSolidRect(dc, strip, c.Back);
    }
  }
  RECT text;
  GetTextRect(text);
  PaintText(text, c.Back, c.Text, c.SelBack, c.SelText, c.Frame);
}

// Draws up to three runs from left to right, before, in and after the selection, limited to the
// characters that show at least partly. Each run begins where the last one ended, so they have to
// be drawn in order.
void TCustomXPEdit::PaintText(const RECT& rect, TColor backColor, TColor textColor, TColor selBackColor,
                              TColor selTextColor, TColor) {
  HDC dc = MeasureDC();
  // In these cases Paint or the parent has drawn a background that must be kept, so the text is
  // drawn without filling behind it.
  bool transparent = FTransparent ||
                     (FLookAndFeel == TXPLookAndFeel::xlfNative && IsVistaOrLater() && GetThemeMode() == 2 &&
                      !UsesCustomColors()) ||
                     (FLookAndFeel == TXPLookAndFeel::xlfCustom && !IsGraphicEmpty(FBackImage.get()));
  bool focused = HandleAllocated() && Focused();
  int length = int(FDisplayText.size());
  int first = std::min(FFirstChar, length);
  int e = std::min(first + FCharPartialVisibleCount, length);
  int x = rect.left;
  auto run = [&](int s, int t, TColor back, TColor fore, bool opaque) {
    if (t <= s) return;
    int width = TextWidth(s, t - s);
    RECT clip{x, rect.top, std::min<LONG>(x + width, rect.right), rect.bottom};
    // One character early, so that kerning and overhang across runs come out right.
    int from = s > 0 ? s - 1 : s;
    // The extra character is drawn one character further left and cut off by the clip rectangle,
    // so that only its influence on the next one remains.
    int shift = s > 0 ? TextWidth(s - 1, 1) : 0;
    SetTextColor(dc, ColorToRGB(fore));
    SetBkColor(dc, ColorToRGB(back));
    SetBkMode(dc, opaque ? OPAQUE : TRANSPARENT);
    ExtTextOutW(dc, x - shift, rect.top, ETO_CLIPPED | (opaque ? ETO_OPAQUE : 0), &clip, FDisplayText.data() + from,
                UINT(t - from), nullptr);
    x = clip.right;
  };
  int selStart = SelStart(), selEnd = selStart + SelLength();
  if (SelLength() > 0 && selStart < e && selEnd > first) {
    if (selStart >= first) run(first, selStart, backColor, textColor, !transparent);
    // On a transparent edit the highlight is still filled, unless it is to be hidden while the
    // focus is elsewhere.
    bool selOpaque = !(FHideSelection && !focused) || !transparent;
    run(std::max(selStart, first), std::min(selEnd, e), selBackColor, selTextColor, selOpaque);
    run(std::min(selEnd, e), e, backColor, textColor, !transparent);
  } else {
    run(first, e, backColor, textColor, !transparent);
  }
  // Clears what lies right of the last character, where a longer text may have stood. When the
  // text goes on beyond the view, its runs already reach the edge.
  if (e == length && x < rect.right) {
    RECT rest{x, rect.top, rect.right, rect.bottom};
    SetBkColor(dc, ColorToRGB(backColor));
    SetBkMode(dc, transparent ? TRANSPARENT : OPAQUE);
    ExtTextOutW(dc, x, rect.top, ETO_CLIPPED | (transparent ? 0 : ETO_OPAQUE), &rest, L"", 0, nullptr);
  }
}

// ---- Messages

void TCustomXPEdit::WMSize(TMessage& message) {
  TVK_INHERITED(message);
  // A new width changes how much fits, so the view is chosen anew from the caret.
  ScrollToCaret();
}

void TCustomXPEdit::WMSetFocus(TMessage& message) {
  TVK_INHERITED(message);
  Invalidate();
  ShowTextCaret();
}

void TCustomXPEdit::WMKillFocus(TMessage& message) {
  // The caret belongs to the thread and not to the window, so it is given up before another window
  // makes its own.
  HideTextCaret();
  TVK_INHERITED(message);
  Invalidate();
}

void TCustomXPEdit::WMSetText(TMessage& message) {
  const auto* text = reinterpret_cast<const wchar_t*>(message.LParam);
  SetText(text ? text : L"");
  message.Result = 1;
}

void TCustomXPEdit::WMGetText(TMessage& message) {
  auto max = std::size_t(message.WParam);
  auto* buffer = reinterpret_cast<wchar_t*>(message.LParam);
  // No room, not even for the null: nothing is written.
  if (max == 0 || !buffer) {
    message.Result = 0;
    return;
  }
  WideString text = GetText();
  // The room counts the terminating null: with room for 4, "hello" gives "hel" and the answer 3.
  std::size_t n = std::min(text.size(), max - 1);
  std::copy_n(text.data(), n, buffer);
  buffer[n] = 0;
  message.Result = LRESULT(n);
}

void TCustomXPEdit::WMGetTextLength(TMessage& message) { message.Result = LRESULT(GetText().size()); }

void TCustomXPEdit::WMCancelMode(TMessage& message) {
  TVK_INHERITED(message);
  CancelMouseSelect();
}

void TCustomXPEdit::CancelMouseSelect() {
  if (!FMouseSelect) return;
  FMouseSelect = false;
  // Only its own: the capture another window took stays with it.
  if (GetCapture() == Handle()) ReleaseCapture();
}

void TCustomXPEdit::CaptureLost() {
  CancelMouseSelect();
  // A capture lost in the middle of a click also calls off the selection of the whole text that
  // its release would have made.
  FNeedSelectAll = false;
}

void TCustomXPEdit::WMSetCursor(TMessage& message) {
  // The cursor for the place under the pointer has to be chosen first, since the inherited handler
  // then shows it.
  if (!(ComponentState() & csDesigning)) UpdateCursor();
  TVK_INHERITED(message);
}

void TCustomXPEdit::UpdateCursor() {
  POINT p;
  GetCursorPos(p);
  SetCursor(PtInTextRect(p.x, p.y) ? crIBeam : crDefault);
}

void TCustomXPEdit::WMGetDlgCode(TMessage& message) {
  TVK_INHERITED(message);
  // Without these a dialog would take the arrow keys to move between its controls.
  message.Result |= DLGC_WANTARROWS | DLGC_WANTCHARS;
}

// Keeps a finished composition as one string, to be inserted as a whole. The inherited handler
// then leads to a character message for each unit, and ProcessChar counts these off.
void TCustomXPEdit::WMImeComposition(TMessage& message) {
  if (message.LParam & GCS_RESULTSTR) {
    if (HIMC context = ImmGetContext(Handle())) {
      LONG bytes = ImmGetCompositionStringW(context, GCS_RESULTSTR, nullptr, 0);
      if (bytes > 0) {
        // In bytes, two for each character message to come. A result of 3 characters sets 6, which
        // falls to 4, 2 and 0, and at 0 the kept string goes in.
        FImeCount = int(bytes);
        FImeStr.assign(std::size_t(bytes) / 2, L'\0');
        ImmGetCompositionStringW(context, GCS_RESULTSTR, FImeStr.data(), DWORD(bytes));
      }
      ImmReleaseContext(Handle(), context);
    }
  }
  TVK_INHERITED(message);
}

void TCustomXPEdit::WMImeNotify(TMessage& message) {
  if (message.WParam == IMN_SETOPENSTATUS || message.WParam == IMN_SETCOMPOSITIONWINDOW) {
    if (HIMC context = ImmGetContext(Handle())) {
      // The input method shows the text being composed in the edit's own font.
      LOGFONTW font{};
      GetObjectW(Font().Handle(), sizeof font, &font);
      ImmSetCompositionFontW(context, &font);
      ImmReleaseContext(Handle(), context);
    }
  }
  TVK_INHERITED(message);
}

void TCustomXPEdit::WMContextMenu(TMessage& message) {
  TPopupMenu* menu = GetPopupMenu();
  if (!menu) {
    TVK_INHERITED(message);
    return;
  }
  // Read as signed numbers, because a monitor left of or above the main one has negative
  // coordinates. A request from the keyboard carries -1 for both, and the menu then opens at the
  // upper left corner of the edit.
  POINT p{short(LOWORD(message.LParam)), short(HIWORD(message.LParam))};
  if (p.x == -1 && p.y == -1) p = ClientToScreen(POINT{0, 0});
  menu->SetPopupComponent(this);
  menu->Popup(p.x, p.y);
  message.Result = 0;
}

void TCustomXPEdit::CMEnabledChanged(TMessage& message) {
  TVK_INHERITED(message);
  Invalidate();
}

void TCustomXPEdit::CMFontChanged(TMessage& message) {
  TVK_INHERITED(message);
  if (!HandleAllocated()) return;
  FInternalHeight = GetTextHeight();
  // The least height for one line: with border 2, frame 1 and a text height of 13 it is 6 + 13 =
  // 19, plus FExtraDelta. A border made by window styles comes on top, as it lies outside the
  // client area.
  int h = FExtraDelta + 2 * (FBorderSize + FFrameSize) + FInternalHeight;
  if (GetThemeMode() == 0 && !FTransparent && FBorderStyle == TBorderStyle::bsSingle)
    h += Ctl3D() ? 2 * GetSystemMetrics(SM_CYEDGE) : 2;
  // Without automatic size the edit still grows when the text would not fit, but it does not
  // shrink.
  if (FAutoSize || Height() < h) SetHeight(h);
  SetFirstChar(FFirstChar);
  Invalidate();
}

void TCustomXPEdit::CMMouseEnter(TMessage& message) {
  TVK_INHERITED(message);
  FHot = true;
  HotChanged(true);
  Invalidate();
}

void TCustomXPEdit::CMMouseLeave(TMessage& message) {
  TVK_INHERITED(message);
  FHot = false;
  HotChanged(false);
  Invalidate();
}

void TCustomXPEdit::CMEnter(TMessage& message) {
  // Entering by the keyboard selects everything. Entering by the left button does not, because the
  // press is to place the caret; MouseUp selects everything later, if the mouse has not moved to
  // another character.
  if (!FAutoSelect || GetKeyState(VK_LBUTTON) < 0 || FFocusingClick)
    ScrollToCaret();
  else
    Run(&TCustomXPEdit::SelectAll);
  TVK_INHERITED(message);
}

// ---- Keyboard and mouse

void TCustomXPEdit::KeyDown(WORD& key, TShiftState shift) {
  TXPCustomControl::KeyDown(key, shift);
  // Drops the flags of mouse buttons, so that the exact comparisons below see the modifier keys
  // alone.
  TShiftState keys = shift & (ssShift | ssAlt | ssCtrl);
  switch (key) {
    case VK_BACK:
      // Only Alt with Backspace is handled here; Backspace alone arrives as character 8 in
      // ProcessChar.
      if (keys == ssAlt) Run(&TCustomXPEdit::Undo);
      break;
    case VK_END: MoveCaret(int(FDisplayText.size())); break;
    case VK_HOME: MoveCaret(0); break;
    case VK_LEFT: MoveCaret((keys & ssCtrl) ? PrevWordPos() : FCaretPos - 1); break;
    // NextWordPos may answer one past the length, which MoveCaret clamps.
    case VK_RIGHT: MoveCaret((keys & ssCtrl) ? NextWordPos() : FCaretPos + 1); break;
    case VK_INSERT:
      if (keys == ssShift) Run(&TCustomXPEdit::PasteFromClipboard);
      else if (keys == ssCtrl) Run(&TCustomXPEdit::CopyToClipboard);
      break;
    case VK_DELETE:
      if (keys == 0) {
        // Without a selection one whole character goes, which means two units when a surrogate
        // pair follows the caret.
        if (SelLength() > 0) Run(&TCustomXPEdit::DeleteSelection);
        else DeleteForward(int(NextCharEnd(FText, std::size_t(FCaretPos))) - FCaretPos);
      } else if (keys == ssShift) {
        Run(&TCustomXPEdit::CutToClipboard);
      }
      break;
    default: break;
  }
}

void TCustomXPEdit::KeyPress(wchar_t& key) {
  TXPCustomControl::KeyPress(key);
  // A key the handler cleared still counts off an input method's result.
  if (FSuppressKeyPress <= 0) ProcessChar(key);
}

void TCustomXPEdit::ProcessChar(wchar_t& key) {
  // A character message carries one UTF-16 unit: 2 bytes of an IME result,
  // never a lead byte (that test is for ANSI messages).
  if (FImeCount > 0) FImeCount = std::max(FImeCount - 2, 0);
  // More characters of the composition are still to come. They are swallowed, because the kept
  // string already has them.
  if (FImeCount != 0) return;
  FPrevWasLeadByte = false;
  if (!FImeStr.empty()) {
    WideString text = std::move(FImeStr);
    FImeStr.clear();
    InsertText(text);
    key = 0;
    return;
  }
  // Characters from the space upwards are text; the control characters are commands and are dealt
  // with below.
  if (key > 31 && key != kDeleteChar) {
    // A character beyond the first plane comes as two messages: it goes in
    // whole, so the length limit never keeps its first half alone.
    const wchar_t first = std::exchange(FPendingHighSurrogate, L'\0');
    if (IS_HIGH_SURROGATE(key)) FPendingHighSurrogate = key;
    else if (first && IS_LOW_SURROGATE(key)) InsertText(WideString{first, key});
    else InsertText(WideString(1, key));
    return;
  }
  // A control character in between ends the wait for a second half, so an abandoned first half is
  // not joined to a later one.
  FPendingHighSurrogate = 0;
  // The codes of Ctrl with a letter are its place in the alphabet: 3 is C, 22 is V, 24 is X and 26
  // is Z. Backspace sends 8.
  switch (key) {
    case 3: Run(&TCustomXPEdit::CopyToClipboard); break;
    case 8:
      if (SelLength() > 0) Run(&TCustomXPEdit::DeleteSelection);
      else DeleteBackward(FCaretPos - int(PrevCharStart(FText, std::size_t(FCaretPos))));
      break;
    case 22: Run(&TCustomXPEdit::PasteFromClipboard); break;
    case 24: Run(&TCustomXPEdit::CutToClipboard); break;
    case 26: Run(&TCustomXPEdit::Undo); break;
    default: break;
  }
}

void TCustomXPEdit::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TXPCustomControl::MouseDown(button, shift, x, y);
  bool focusing = false;
  if ((button == TMouseButton::mbLeft || button == TMouseButton::mbRight) && !Focused()) {
    // Only the left button enters by a click (its release selects all); a
    // focusing right-click selects all as it enters, before the menu opens.
    FFocusingClick = button == TMouseButton::mbLeft;
    TControlFreeWatch watch(*this);  // another control's OnExit may free this one
    ::SetFocus(Handle());
    if (watch.Freed()) return;
    FFocusingClick = false;
    focusing = true;
  }
  // The second press of a double click is left to DblClick, which selects the word; placing the
  // caret here would disturb that.
  if (button != TMouseButton::mbLeft || (shift & ssDouble) || !PtInTextRect(x, y)) return;
  RECT r;
  GetTextRect(r);
  MoveCaret(CharIndexAt(x - r.left));
  // A handler of the press (OnMouseDown, or the focus moving) may have let
  // another window take the mouse, or run the release already: the press
  // is over then, and no selection by the mouse starts without a button.
  if (!(ControlState() & csLButtonDown)) return;
  SetCapture(Handle());
  // Set only after the caret has moved, so that the press itself drops the old selection unless
  // Shift is down, while the moves that follow extend it.
  FMouseSelect = true;
  if (focusing && FAutoSelect) FNeedSelectAll = true;
}

void TCustomXPEdit::MouseMove(TShiftState shift, int x, int y) {
  TXPCustomControl::MouseMove(shift, x, y);
  if (!FMouseSelect) return;
  RECT r;
  GetTextRect(r);
  int p = CharIndexAt(x - r.left);
  // Once the mouse has reached another character the user is selecting a part, so the release must
  // not select everything.
  if (p != FCaretPos) FNeedSelectAll = false;
  MoveCaret(p);
}

void TCustomXPEdit::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (FMouseSelect) ReleaseCapture();
  FMouseSelect = false;
  TXPCustomControl::MouseUp(button, shift, x, y);
  if (FNeedSelectAll) {
    FNeedSelectAll = false;
    Run(&TCustomXPEdit::SelectAll);
  }
}

bool TCustomXPEdit::WantsDoubleClick(int x, int y) {
  return PtInTextRect(x, y) || TXPCustomControl::WantsDoubleClick(x, y);
}

// A double click selects the word under the mouse, and OnDblClick fires as
// well, after the selection, so that a handler sees the word.
void TCustomXPEdit::DblClick() {
  POINT p;
  GetCursorPos(p);
  if (PtInTextRect(p.x, p.y)) {
    RECT r;
    GetTextRect(r);
    // The position is taken relative to the text rectangle, as CharIndexAt counts from the first
    // shown character.
    SelectWordAt(CharIndexAt(p.x - r.left));
  }
  TXPCustomControl::DblClick();
}

// A menu given by the program comes first. Otherwise the shared menu is bound to this edit and its
// items are set for the present state; this has to happen at each request, since another edit may
// have used the menu in between.
TPopupMenu* TCustomXPEdit::GetPopupMenu() {
  if (FPopupMenu) return FPopupMenu;
  TXPEditResourceManager::BindStandardMenu(this);
  int length = int(FDisplayText.size());
  TXPEditResourceManager::MenuItemUndo().SetEnabled(CanUndo());
  TXPEditResourceManager::MenuItemCut().SetEnabled(SelLength() > 0);
  TXPEditResourceManager::MenuItemCopy().SetEnabled(SelLength() > 0);
  TXPEditResourceManager::MenuItemDelete().SetEnabled(SelLength() > 0);
  TXPEditResourceManager::MenuItemPaste().SetEnabled(Clipboard().HasFormat(CF_UNICODETEXT) ||
                                                     Clipboard().HasFormat(CF_TEXT));
  // Disabled when everything is selected already, and also for an empty text, where both numbers
  // are 0.
  TXPEditResourceManager::MenuItemSelectAll().SetEnabled(SelLength() != length);
  return &TXPEditResourceManager::StandardEditPopupMenu();
}

TVK_MESSAGE_MAP(TCustomXPEdit, {WM_SIZE, &TCustomXPEdit::WMSize}, {WM_SETFOCUS, &TCustomXPEdit::WMSetFocus},
                {WM_KILLFOCUS, &TCustomXPEdit::WMKillFocus}, {WM_SETTEXT, &TCustomXPEdit::WMSetText},
                {WM_GETTEXT, &TCustomXPEdit::WMGetText}, {WM_GETTEXTLENGTH, &TCustomXPEdit::WMGetTextLength},
                {WM_ERASEBKGND, &TCustomXPEdit::WMEraseBkgnd}, {WM_CANCELMODE, &TCustomXPEdit::WMCancelMode},
                {WM_SETCURSOR, &TCustomXPEdit::WMSetCursor}, {WM_GETDLGCODE, &TCustomXPEdit::WMGetDlgCode},
                {WM_IME_COMPOSITION, &TCustomXPEdit::WMImeComposition},
                {WM_IME_NOTIFY, &TCustomXPEdit::WMImeNotify}, {WM_CONTEXTMENU, &TCustomXPEdit::WMContextMenu},
                {CM_ENABLEDCHANGED, &TCustomXPEdit::CMEnabledChanged},
                {CM_FONTCHANGED, &TCustomXPEdit::CMFontChanged}, {CM_CTL3DCHANGED, &TCustomXPEdit::CMCtl3DChanged}, {CM_TEXTCHANGED, &TCustomXPEdit::CMTextChanged},
                {CM_MOUSEENTER, &TCustomXPEdit::CMMouseEnter}, {CM_MOUSELEAVE, &TCustomXPEdit::CMMouseLeave},
                {CM_ENTER, &TCustomXPEdit::CMEnter})

// ---- TXPEditResourceManager

TBitmap& TXPEditResourceManager::ComboButton() { return gEditGlyphs.Bitmap(0); }
// Row 1 is the picture for the theme modes and row 2 the one for the classic look.
TBitmap& TXPEditResourceManager::ComboButtonGlyph() { return gEditGlyphs.Bitmap(GetThemeMode() != 0 ? 1 : 2); }
TBitmap& TXPEditResourceManager::EllipsisGlyph() { return gEditGlyphs.Bitmap(3); }
TBitmap& TXPEditResourceManager::DirectoryGlyph() { return gEditGlyphs.Bitmap(4); }
TBitmap& TXPEditResourceManager::FileNameGlyph() { return gEditGlyphs.Bitmap(5); }
TPopupMenu& TXPEditResourceManager::StandardEditPopupMenu() { return *EditMenu().Menu; }
TMenuItem& TXPEditResourceManager::MenuItemUndo() { return *EditMenu().Items[0]; }
TMenuItem& TXPEditResourceManager::MenuItemCut() { return *EditMenu().Items[1]; }
TMenuItem& TXPEditResourceManager::MenuItemCopy() { return *EditMenu().Items[2]; }
TMenuItem& TXPEditResourceManager::MenuItemPaste() { return *EditMenu().Items[3]; }
TMenuItem& TXPEditResourceManager::MenuItemDelete() { return *EditMenu().Items[4]; }
TMenuItem& TXPEditResourceManager::MenuItemSelectAll() { return *EditMenu().Items[5]; }
void TXPEditResourceManager::BindStandardMenu(TComponent* component) { EditMenu().Bound = component; }
// Unlike BindStandardMenu, asking does not create the menu.
TComponent* TXPEditResourceManager::BoundComponent() { return gEditMenu ? gEditMenu->Bound : nullptr; }
bool TXPEditResourceManager::MenuCreated() { return gEditMenu != nullptr; }
bool TXPEditResourceManager::GlyphsLoaded() { return gEditGlyphs.Loaded(); }

// The first edit installs the hook, for the windows of the calling thread only. Registering an
// edit twice changes nothing.
void TXPEditResourceManager::RegisterTransparent(TCustomXPEdit* edit) {
  if (!gTransparentEdits) gTransparentEdits = new std::vector<TCustomXPEdit*>;
  if (gTransparentEdits->empty() && !gTransparentHook)
    gTransparentHook = SetWindowsHookExW(WH_CALLWNDPROC, &TransparentEditHook, nullptr, GetCurrentThreadId());
  if (std::find(gTransparentEdits->begin(), gTransparentEdits->end(), edit) == gTransparentEdits->end())
    gTransparentEdits->push_back(edit);
}

// May be called for an edit that was not registered, as the destructor does for each one; nothing
// is erased then.
void TXPEditResourceManager::UnregisterTransparent(TCustomXPEdit* edit) {
  if (!gTransparentEdits) return;
  std::erase(*gTransparentEdits, edit);
  if (gTransparentEdits->empty() && gTransparentHook) {
    UnhookWindowsHookEx(gTransparentHook);
    gTransparentHook = nullptr;
  }
}

int TXPEditResourceManager::TransparentCount() { return gTransparentEdits ? int(gTransparentEdits->size()) : 0; }
HHOOK TXPEditResourceManager::TransparentHook() { return gTransparentHook; }

bool XPEditsStartup() {
  gEditMenu.reset();
  gTransparentEdits = nullptr;
  gTransparentHook = nullptr;
  return true;
}

// The hook goes before the list it reads. An edit destroyed later finds both the list and the menu
// null, which its destructor allows for.
void XPEditsShutdown() {
  if (gTransparentHook) UnhookWindowsHookEx(gTransparentHook);
  gTransparentHook = nullptr;
  delete gTransparentEdits;
  gTransparentEdits = nullptr;
  gEditGlyphs.Release();
  gEditMenu.reset();
}

// ---- Colours alike, and a theme's arrow taken off

bool SimilarColors(TColor a, TColor b) {
  std::uint8_t h1, s1, l1, h2, s2, l2;
  ColorToHSL(a, h1, s1, l1);
  ColorToHSL(b, h2, s2, l2);
  // Two near-greys are compared by lightness alone, as the hue of a grey means nothing. Near black
  // and near white the same is true, and the next test covers these.
  if (s1 < 8 && s2 < 8 && std::abs(l1 - l2) < 31) return true;
  if ((l1 < 8 && l2 < 8) || (l1 > 240 && l2 > 240)) return true;
  return std::abs(h1 - h2) < 31 && std::abs(l1 - l2) < 31 && std::abs(s1 - s2) < 41;
}

// Wipes a glyph out of a drawn background, row by row. A run of pixels unlike those to its left is
// covered by a gradient between its neighbours. In a row with background at 0 and 1, an arrow at 2
// and 3 and background at 4, pixels 2 and 3 are filled from the colours at 1 and 4.
void EraseThemeGlyph(TCanvas& canvas, const RECT& rect) {
  HDC dc = canvas.Handle();
  for (int y = rect.top; y < rect.bottom; ++y) {
    int x = rect.left;
    while (x < rect.right - 1) {
      TColor base = TColor(GetPixel(dc, x, y));
      int start = x + 1;
      while (start < rect.right && SimilarColors(TColor(GetPixel(dc, start, y)), base)) ++start;
      // The rest of the row is alike, so there is nothing more to cover.
      if (start >= rect.right) break;
      TColor runFirst = TColor(GetPixel(dc, start, y));
      int end = start + 1;
      while (end < rect.right && SimilarColors(TColor(GetPixel(dc, end, y)), runFirst)) ++end;
      TColor left = TColor(GetPixel(dc, start - 1, y));
      TColor right = TColor(GetPixel(dc, std::min<int>(end, rect.right - 1), y));
      DrawGradientRect(dc, RECT{start, y, end, y + 1}, left, right, true);
      // Goes on behind the covered run; since this lies right of the old position, the loop comes
      // to an end.
      x = end;
    }
  }
}

// ---- TXPEditButton

TXPEditButton::TXPEditButton(TComponent* owner) : TGraphicControl(owner) {
  SetBounds(0, 0, kEditButtonWidth, 21);
}

// The numbers 1 to 4 stand for normal, hot, pressed and disabled. PaintButton uses them less 1 to
// pick a picture from an image, and GetButtonDetails as an index, so their order matters.
int TXPEditButton::GetButtonState() const {
  if (!Enabled()) return 4;
  if (FState == TButtonState::bsDown) return 3;
  return FHot ? 2 : 1;
}

void TXPEditButton::Paint() {
  // The look belongs to the edit, so the edit does the drawing. With another kind of parent
  // nothing is drawn.
  if (auto* edit = dynamic_cast<TXPCustomButtonEdit*>(Parent())) edit->PaintButton(*this);
}

void TXPEditButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TGraphicControl::MouseDown(button, shift, x, y);
  if (button != TMouseButton::mbLeft || !Enabled()) return;
  // The program's OnMouseDown may have let another window take the mouse: the
  // press is over then, and the button shows none.
  if (!(ControlState() & csLButtonDown)) return;
  FState = TButtonState::bsDown;
  // The button has no window and cannot take the focus, so a press gives it to the edit, unless
  // that has it already.
  if (auto* edit = dynamic_cast<TCustomXPEdit*>(Parent()); edit && edit->CanFocus() && !edit->Focused()) {
    TControlFreeWatch watch(*this);  // another control's OnExit may free the button or its edit
    edit->SetFocus();
    if (watch.Freed()) return;
  }
  Invalidate();
}

void TXPEditButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  // The state goes back before the inherited call, so that handlers run from there find the button
  // released. Nothing is used after that call, since they may free the button.
  if (FState == TButtonState::bsDown) FState = Enabled() ? TButtonState::bsUp : TButtonState::bsDisabled;
  Invalidate();
  TGraphicControl::MouseUp(button, shift, x, y);
}

void TXPEditButton::CaptureLost() {
  // After an ordinary release MouseUp has already reset the state and nothing is left to do.
  if (FState != TButtonState::bsDown) return;
  FState = Enabled() ? TButtonState::bsUp : TButtonState::bsDisabled;
  Invalidate();
}

void TXPEditButton::CMEnabledChanged(TMessage& message) {
  FState = Enabled() ? TButtonState::bsUp : TButtonState::bsDisabled;
  TVK_INHERITED(message);
  Invalidate();
}

void TXPEditButton::CMMouseEnter(TMessage& message) {
  FHot = true;
  TVK_INHERITED(message);
  Invalidate();
  // The edit is repainted too: while transparent it decides in Paint, from the button's hot state
  // among others, whether the button shows.
  if (Parent()) Parent()->Invalidate();
}

void TXPEditButton::CMMouseLeave(TMessage& message) {
  FHot = false;
  TVK_INHERITED(message);
  Invalidate();
  if (Parent()) Parent()->Invalidate();
}

TVK_MESSAGE_MAP(TXPEditButton, {CM_ENABLEDCHANGED, &TXPEditButton::CMEnabledChanged},
                {CM_MOUSEENTER, &TXPEditButton::CMMouseEnter}, {CM_MOUSELEAVE, &TXPEditButton::CMMouseLeave})

// ---- TXPCustomButtonEdit

TXPCustomButtonEdit::TXPCustomButtonEdit(TComponent* owner) : TCustomXPEdit(owner) {
  SetWidth(145);
  FButtonImage = std::make_unique<TAlphaBitmap>();
  FDropDownGlyph = std::make_unique<TAlphaBitmap>();
  // Both images share this handler, which holds the edit's pointer; the destructor takes it off
  // again before the images go.
  FButtonImage->OnChange = [this](TObject*) {
    if (LookAndFeel() == TXPLookAndFeel::xlfCustom) Invalidate();
  };
  FDropDownGlyph->OnChange = FButtonImage->OnChange;
  // Owned by the edit, which is why the destructor does not delete it.
  FButton = new TXPEditButton(this);
  FButton->SetAlign(TAlign::alRight);
  FButton->SetParent(this);
  FButton->OnClick = [this](TObject* sender) { ButtonClick(sender); };
}

TXPCustomButtonEdit::~TXPCustomButtonEdit() {
  FButtonImage->OnChange = nullptr;
  FDropDownGlyph->OnChange = nullptr;
}

// A handler of the program replaces the built-in action and does not add to it.
void TXPCustomButtonEdit::ButtonClick(TObject* sender) {
  if (OnButtonClick)
    CallHandler(OnButtonClick, sender);
  else
    DoButtonClick();
}

void TXPCustomButtonEdit::ClickButton() {
  // Asks for the setting and not for the visibility of the moment, so the keyboard also works
  // while a transparent edit hides its button.
  if (FShowButton) ButtonClick(FButton);
}

void TXPCustomButtonEdit::SetShowButton(bool value) {
  if (value == FShowButton) return;
  FShowButton = value;
  UpdateButtonVisibility();
  Invalidate();
}

void TXPCustomButtonEdit::SetHotColor(TColor value) {
  if (value == FHotColor) return;
  FHotColor = value;
  Invalidate();
}

void TXPCustomButtonEdit::SetTransparent(bool value) {
  TCustomXPEdit::SetTransparent(value);
  if (HandleAllocated()) UpdateButtonVisibility();
}

void TXPCustomButtonEdit::GetButtonRect(RECT& rect) {
  if (!FShowButton) {
    // Empty, so that Paint has no button area to fill and none to leave out.
    rect = RECT{};
    return;
  }
  rect = FButton->BoundsRect();
}

void TXPCustomButtonEdit::GetTextRect(RECT& rect) {
  TCustomXPEdit::GetTextRect(rect);
  // The inherited rectangle already ends before frame and border. At a width of 145 with frame 1,
  // border 2 and a 19-pixel button it ends at 142; taking off 19 - 2 + 1 = 18 gives 124, one pixel
  // left of the button at 125.
  if (FShowButton) rect.right -= FButton->Width() - FBorderSize + 1;
}

int TXPCustomButtonEdit::GetAutoWidth() {
  return TCustomXPEdit::GetAutoWidth() + (FButton->Visible() ? FButton->Width() : 0);
}

void TXPCustomButtonEdit::AdjustClientRect(RECT& rect) {
  TCustomXPEdit::AdjustClientRect(rect);
  DeflateButtonArea(rect);
}

// Keeps the aligned button inside the drawn frame.
void TXPCustomButtonEdit::DeflateButtonArea(RECT& rect) { InflateRect(&rect, -FFrameSize, -FFrameSize); }

bool TXPCustomButtonEdit::IsButtonVisible(TXPEditButton& button, bool show) {
  bool focused = HandleAllocated() && Focused();
  // A transparent edit shows its button only in the designer, with the focus or under the pointer.
  // The button's own hot state counts as well, so it does not vanish when the pointer moves onto
  // it.
  return show && (!Transparent() || (ComponentState() & csDesigning) || focused || Hot() || button.Hot());
}

void TXPCustomButtonEdit::UpdateButtonVisibility() {
  bool visible = IsButtonVisible(*FButton, FShowButton);
  // The style flag follows the visibility because the designer shows an invisible control as long
  // as the flag is missing.
  FButton->SetControlStyle(visible ? FButton->ControlStyle() & ~csNoDesignVisible
                                   : FButton->ControlStyle() | csNoDesignVisible);
  FButton->SetVisible(visible);
}

void TXPCustomButtonEdit::GetButtonDetails(TXPEditButton& button, TThemedDetails& details) {
  details.ThemeClass = L"COMBOBOX";
  details.Part = CP_DROPDOWNBUTTON;
  // Entry 0 only fills the place, as button states begin at 1.
  static constexpr int kStates[] = {CBXS_NORMAL, CBXS_NORMAL, CBXS_HOT, CBXS_PRESSED, CBXS_DISABLED};
  details.State = kStates[button.GetButtonState()];
}

void TXPCustomButtonEdit::Paint() {
  if (Transparent()) {
    UpdateButtonVisibility();
  } else {
    TEditColors c = GetColors();
    TColor pen = Enabled() ? SubstWindowColor : SubstBtnHighlightColor;
    if (UsesCustomColors()) pen = Color();
    HDC dc = Canvas().Handle();
    if (FButton->Visible()) {
      int left = FButton->Left();
      // Draws the border columns left of the button one by one: with the button at 125 and a
      // border of 2, these are 124 and 123.
      for (int i = 1; i <= FBorderSize; ++i)
        FillSolidRect(dc, RECT{left - i, FFrameSize, left - i + 1, ClientHeight() - FFrameSize}, pen);
    }
    RECT button;
    GetButtonRect(button);
    // Filled before the inherited Paint, which leaves the button's area out of its own background.
    if (!IsRectEmpty(&button)) FillSolidRect(dc, button, c.Back);
  }
  TCustomXPEdit::Paint();
}

// Draws the face by look and theme mode, then the glyph on top: a system push button, a strip of
// pictures, the theme's own drawing, or the program's image or colours.
void TXPCustomButtonEdit::PaintButton(TXPEditButton& button) {
  TCanvas& canvas = button.Canvas();
  HDC dc = canvas.Handle();
  RECT r = button.ClientRect();
  int state = button.GetButtonState();
  int mode = GetThemeMode();
  if (LookAndFeel() == TXPLookAndFeel::xlfNative && mode == 0) {
    UINT flags = DFCS_BUTTONPUSH | DFCS_ADJUSTRECT;
    if (state == 4) flags |= DFCS_INACTIVE;
    if (state == 2) flags |= DFCS_HOT;
    if (state == 3) flags |= DFCS_PUSHED;
    DrawFrameControl(dc, &r, DFC_BUTTON, flags);
    r = button.ClientRect();
  } else if (LookAndFeel() == TXPLookAndFeel::xlfNative && mode == 1) {
    TBitmap& face = TXPEditResourceManager::ComboButton();
    // Four pictures of 16 rows lie one above the other; state 3 takes rows 32 to 47.
    RECT source{0, 16 * (state - 1), 15, 16 * state};
    DrawSkinBitmap(r, RECT{3, 3, 12, 13}, source, dc, face.Handle(), false);
  } else if (LookAndFeel() == TXPLookAndFeel::xlfNative) {
    // The theme draws its arrow together with the face. The work is done off screen, so the arrow
    // can be wiped out before anything shows and the edit's own glyph can take its place.
    TBitmap work;
    work.SetPixelFormat(TPixelFormat::pf32bit);
    work.SetSize(r.right, r.bottom);
    if (IsVistaOrLater()) {
      // Black serves as the key colour: where the theme draws nothing it remains, and the
      // transparent copy below leaves it out.
      work.Canvas().Brush().SetColor(clBlack);
      work.Canvas().FillRect(r);
    }
    TThemedDetails details;
    GetButtonDetails(button, details);
    if (auto theme = TThemeHandle::System(Handle(), details.ThemeClass)) {
      DrawThemeBackground(theme, work.Canvas().Handle(), details.Part, details.State, &r, nullptr);
    }
    RECT inner = r;
    // The margin keeps the edge of the button from being taken for a glyph and smoothed away.
    InflateRect(&inner, -2, -2);
    EraseThemeGlyph(work.Canvas(), inner);
    if (IsVistaOrLater())
      TransparentBlit(dc, 0, 0, r.right, r.bottom, work.Canvas().Handle(), 0, 0, clBlack);
    else
      BitBlt(dc, 0, 0, r.right, r.bottom, work.Canvas().Handle(), 0, 0, SRCCOPY);
  } else {
    r.top += FFrameSize;
    r.right -= FFrameSize;
    r.bottom -= FFrameSize;
    if (!IsGraphicEmpty(FButtonImage.get())) {
      DrawParentBackground(button, dc, nullptr);
      // The image holds the four states one above the other. At a height of 84 each has 21 rows,
      // and state 2 takes rows 21 to 41.
      int quarter = FButtonImage->Height() / 4;
      RECT source{0, quarter * (state - 1), FButtonImage->Width(), quarter * state};
      DrawSkinBitmap(r, RECT{3, 3, FButtonImage->Width() - 3, quarter - 3}, source, dc, FButtonImage->Handle(), true);
    } else if (IsGraphicEmpty(&BackImage())) {
      TColor brush = Color(), pen = FrameColor();
      // Hot and pressed share one colour; when it is clDefault, the edit's colour is used below.
      if (state == 2 || state == 3) brush = FHotColor;
      if (state == 4) {
        brush = SubstBtnHighlightColor;
        pen = SubstBtnShadowColor;
      }
      FillSolidRect(dc, r, brush == clDefault ? Color() : brush);
      FrameSolidRect(dc, r, pen == clDefault ? kEditFrameColor : pen);
    } else {
      // With a background image but no button image, the button shows just what lies behind it.
      DrawParentBackground(button, dc, nullptr);
    }
  }
  DrawButtonGlyph(button, r);
}

// The custom look has no glyph. In the others the left half of the picture is for an enabled edit
// and the right half for a disabled one, so a picture 16 wide gives glyphs of 8.
void TXPCustomButtonEdit::DrawButtonGlyph(TXPEditButton& button, const RECT& rect) {
  if (LookAndFeel() == TXPLookAndFeel::xlfCustom) return;
  TGraphic* glyph = GetButtonGlyph(button);
  if (IsGraphicEmpty(glyph)) return;
  HDC dc = button.Canvas().Handle();
  int glyphWidth = glyph->Width() / 2;
  int x = (rect.left + rect.right - glyphWidth) / 2;
  int y = (rect.top + rect.bottom - glyph->Height()) / 2;
  // In the classic look the glyph moves with the pressed button, one pixel right and down.
  if (button.GetButtonState() == 3 && GetThemeMode() == 0) {
    ++x;
    ++y;
  }
  int sourceX = Enabled() ? 0 : glyphWidth;
  if (auto* bitmap = dynamic_cast<TBitmap*>(glyph)) {
    HDC source = bitmap->Canvas().Handle();
    // The pixel in the lower left corner names the colour that is not drawn.
    TColor transparent = TColor(GetPixel(source, 0, bitmap->Height() - 1));
    TransparentBlit(dc, x, y, glyphWidth, bitmap->Height(), source, sourceX, 0, transparent);
  } else if (auto* alpha = dynamic_cast<TAlphaBitmap*>(glyph)) {
    alpha->DrawSourceRect(button.Canvas(), RECT{sourceX, 0, sourceX + glyphWidth, alpha->Height()},
                          RECT{x, y, x + glyphWidth, y + alpha->Height()});
  }
}

void TXPCustomButtonEdit::KeyDown(WORD& key, TShiftState shift) {
  TCustomXPEdit::KeyDown(key, shift);
  // Ctrl with Enter presses the button. The key is set to 0 afterwards, so that the caller sees it
  // as used.
  if (key == VK_RETURN && (shift & (ssShift | ssAlt | ssCtrl)) == ssCtrl) {
    ClickButton();
    key = 0;
  }
}

void TXPCustomButtonEdit::CMEnabledChanged(TMessage& message) {
  TVK_INHERITED(message);
  FButton->SetEnabled(Enabled());
}

void TXPCustomButtonEdit::CMMouseEnter(TMessage& message) {
  TVK_INHERITED(message);
  // The pointer can show or hide the button of a transparent edit, so this is decided again on
  // each entry.
  UpdateButtonVisibility();
  Invalidate();
}

void TXPCustomButtonEdit::CMMouseLeave(TMessage& message) {
  TVK_INHERITED(message);
  UpdateButtonVisibility();
  Invalidate();
}

void TXPCustomButtonEdit::CMWantSpecialKey(TMessage& message) {
  TVK_INHERITED(message);
  // Claims Enter as a key of the edit, so that KeyDown gets it before the form uses it for a
  // default button. Without FWantsReturn this holds only while Ctrl is down.
  if (message.WParam == VK_RETURN && (FWantsReturn || GetKeyState(VK_CONTROL) < 0)) message.Result = 1;
}

TVK_MESSAGE_MAP(TXPCustomButtonEdit, {CM_ENABLEDCHANGED, &TXPCustomButtonEdit::CMEnabledChanged},
                {CM_MOUSEENTER, &TXPCustomButtonEdit::CMMouseEnter},
                {CM_MOUSELEAVE, &TXPCustomButtonEdit::CMMouseLeave},
                {CM_WANTSPECIALKEY, &TXPCustomButtonEdit::CMWantSpecialKey})

}  // namespace tvk
