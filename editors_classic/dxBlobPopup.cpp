/*
 * Runs the pop-up window in which a memo (a rich edit) or a picture (painted and scrolled by hand)
 * is edited, with a panel of OK and Cancel, or Close, drawn in the non-client area. The owner
 * fills in settings and value, calls SetSize and then ShowPopup; keys and panel buttons lead to
 * HidePopup or ClosePopup, and SaveChanges fires OnSaveChanges at most once per showing, if
 * something was modified. While a memo window exists it holds the text and the modified flag;
 * FMemoText and FModified carry them across re-creation. Handlers may free the pop-up, hence
 * TControlFreeWatch.
 */
#include "dxBlobPopup.h"

#include "Application.h"
#include "Clipbrd.h"
#include "Convert.h"
#include "ExtDlgs.h"
#include "dxExEdtr.h"
#include "dxExUtils.h"

#include <richedit.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <cwctype>

namespace tvk {

namespace {

// Tag of the separator items: MenuItemClick has no case for it, and PopupMenuAt gives it no image.
constexpr int kBlobSeparatorTag = 2147483647;
// Scrolls a rich edit's caret into view.
constexpr UINT kBlobScrollCaretMessage = WM_USER + 49;

// Changes its own copy in place, character for character. The length stays the same, which lets
// ApplyCharCase put the old selection back by position.
WideString BlobCasedText(WideString text, TEditCharCase charCase) {
  if (charCase == TEditCharCase::ecUpperCase && !text.empty()) CharUpperBuffW(text.data(), DWORD(text.size()));
  if (charCase == TEditCharCase::ecLowerCase && !text.empty()) CharLowerBuffW(text.data(), DWORD(text.size()));
  return text;
}

SIZE BlobTextSize(HDC dc, const WideString& text) {
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
  return size;
}

// The character after '&' in a caption, upper case; 0 without one.
wchar_t BlobAccelerator(const WideString& caption) {
  const std::size_t amp = caption.find(L'&');
  if (amp == WideString::npos || amp + 1 >= caption.size()) return 0;
  return wchar_t(std::towupper(caption[amp + 1]));
}

}  // namespace

const WideString& BlobButtonCaption(TdxBlobEditButton button) {
  // The cast holds only while both enumerations number these buttons alike.
  return BlobPopupCaption(TdxBlobPopupButton(int(button)));
}

TCustomdxBlobPopup::TCustomdxBlobPopup(TComponent* owner)
    : TdxInplacePopupControl(owner), FClipboardFormat(PictureClipFormat()) {
  SetControlStyle(csCaptureMouse | csClickEvents);
  SetBounds(0, 0, 185, 89);
  SetTabStop(true);
  SetVisible(false);
  SetIsPopupControl(true);
  SetDrawNC(false);
}

TCustomdxBlobPopup::~TCustomdxBlobPopup() {
  FEditPopupMenu.reset();
  FPicture.reset();
  FTempTransparentBitmap.reset();
}

// --- settings

void TCustomdxBlobPopup::SetBlobEditKind(TdxBlobEditKind value) {
  if (FBlobEditKind == value) return;
  // The window goes while the old kind still holds, so that DestroyWindowHandle saves the state of
  // the window it is closing. The next window is made for the new kind.
  if (HandleAllocated()) DestroyHandle();
  FBlobEditKind = value;
}

void TCustomdxBlobPopup::SetReadOnly(bool value) {
  FReadOnly = value;
  // A read-only pop-up has Close alone, any other has OK and Cancel. The set decides what is
  // measured, painted and hit, and which accelerators and line feeds the keyboard code takes.
  FButtons = value ? BlobButtonBit(bebClose) : BlobButtonBit(bebOK) | BlobButtonBit(bebCancel);
  if (HandleAllocated()) RecreateWnd();
}

void TCustomdxBlobPopup::SetSizeable(bool value) {
  if (FSizeable == value) return;
  FSizeable = value;
  if (HandleAllocated()) RecreateWnd();
}

void TCustomdxBlobPopup::SetCharCase(TEditCharCase value) {
  if (FCharCase == value) return;
  FCharCase = value;
  ApplyCharCase();
}

void TCustomdxBlobPopup::SetWordWrap(bool value) {
  if (FWordWrap == value) return;
  FWordWrap = value;
  if (HandleAllocated()) RecreateWnd();
}

void TCustomdxBlobPopup::SetScrollBars(TScrollStyle value) {
  if (FScrollBars == value) return;
  FScrollBars = value;
  if (HandleAllocated()) RecreateWnd();
}

void TCustomdxBlobPopup::SetHideScrollBars(bool value) {
  if (FHideScrollBars == value) return;
  FHideScrollBars = value;
  if (HandleAllocated()) RecreateWnd();
}

void TCustomdxBlobPopup::SetSelectionBar(bool value) {
  if (FSelectionBar == value) return;
  FSelectionBar = value;
  if (HandleAllocated()) RecreateWnd();
}

void TCustomdxBlobPopup::SetOEMConvert(bool value) {
  if (FOEMConvert == value) return;
  FOEMConvert = value;
  if (HandleAllocated()) RecreateWnd();
}

void TCustomdxBlobPopup::SetMaxLength(int value) {
  value = ClampSize(value, 0, INT_MAX);  // 0: no limit
  FMaxLength = value;
  // A rich edit takes a limit of 0 as its own default of 64K characters, so "no limit" is sent as
  // a huge number instead.
  SetEditLimit(value > 0 ? value : 0x7FFFFFFE);
}

void TCustomdxBlobPopup::SetEditLimit(int limit) {
  if (IsMemo() && HandleAllocated()) SendMessageW(Handle(), EM_EXLIMITTEXT, 0, std::max(limit, 0));
}

void TCustomdxBlobPopup::SetAutoSize(bool value) {
  if (FAutoSize == value) return;
  FAutoSize = value;
  if (HandleAllocated()) RecreateWnd();
}

void TCustomdxBlobPopup::SetGraphicTransparency(TdxGraphicEditTransparency value) {
  FGraphicTransparency = value;
  // Applying a setting is not an edit by the user: with this flag on, PictureChanged repaints but
  // leaves the modified flag and OnChange alone.
  TValueScope changing(FInternalChanging, true);
  PictureChanged();
}

TPicture& TCustomdxBlobPopup::Picture() {
  if (!FPicture) FPicture = std::make_unique<TPicture>();
  // The handler is attached on each access, so a change made through the returned reference
  // reaches PictureChanged.
  FPicture->OnChange = [this](TObject*) { PictureChanged(); };
  return *FPicture;
}

// The window holds the current text once it exists; FMemoText serves before that and between two
// windows.
WideString TCustomdxBlobPopup::Text() {
  if (!IsMemo() || !HandleAllocated()) return FMemoText;
  const int length = GetWindowTextLengthW(Handle());
  WideString text(std::size_t(length) + 1, L'\0');
  // The string is cut to the count really copied, which also drops the place kept for the
  // terminating null.
  text.resize(std::size_t(GetWindowTextW(Handle(), text.data(), length + 1)));
  return text;
}

void TCustomdxBlobPopup::SetText(const WideString& value) {
  FMemoText = value;
  if (IsMemo() && HandleAllocated()) SendMessageW(Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(value.c_str()));
}

bool TCustomdxBlobPopup::Modified() {
  if (IsMemo() && HandleAllocated()) return SendMessageW(Handle(), EM_GETMODIFY, 0, 0) != 0;
  return FModified;
}

void TCustomdxBlobPopup::SetModified(bool value) {
  if (IsMemo() && HandleAllocated())
    SendMessageW(Handle(), EM_SETMODIFY, value ? TRUE : FALSE, 0);
  else
    FModified = value;
  // OK is enabled only for a modified value, so the panel is repainted when that state flips.
  if (FButtonEnabled != value) {
    FButtonEnabled = value;
    RepaintFrame();
  }
}

bool TCustomdxBlobPopup::OwnerCanEditValue() { return !OwnerControl || OwnerControl->CanEditValue(); }

// --- metrics and placement

TdxBlobPopupPanelMetrics TCustomdxBlobPopup::CalcPanelMetrics() {
  TdxBlobPopupPanelMetrics m;
  TScreenCanvas screen;
  HDC dc = screen.Handle();
  TSelectedObject font(dc, Font().Handle());
  const SIZE wg = BlobTextSize(dc, L"Wg"), zero = BlobTextSize(dc, L"0");
  // These sizes match the separator that WMNCPaint draws: 2 pixels for the thin borders, 4 for the
  // others.
  m.FrameSize = PopupBorderStyle() == pbSingle || PopupBorderStyle() == pbFlat ? 2 : 4;
  m.GripWidth = FSizeable ? GetSystemMetrics(SM_CXVSCROLL) : zero.cx;
  m.ButtonMargin = wg.cy / 3;
  m.ButtonGap = zero.cx;
  // The panel scales with the font: a text height of 13 gives buttons 20 high and, above, a margin
  // of 13 / 3 = 4.
  m.ButtonHeight = MulDiv(wg.cy, 20, 13);
  for (int b = bebOK; b <= bebClose; ++b) {
    if (!(FButtons & BlobButtonBit(TdxBlobEditButton(b)))) continue;
    ++m.ButtonCount;
    // All buttons share the width of the widest caption plus two zeros of padding.
    m.ButtonWidth = std::max(m.ButtonWidth, int(BlobTextSize(dc, BlobButtonCaption(TdxBlobEditButton(b)) + L"00").cx));
  }
  return m;
}

int TCustomdxBlobPopup::BorderWidthForSize() const {
  return PopupBorderStyle() == pbDefault ? 1 : PopupBorderWidth(PopupBorderStyle());
}

void TCustomdxBlobPopup::CalcMinSize() {
  const TdxBlobPopupPanelMetrics m = CalcPanelMetrics();
  const int b = 2 * BorderWidthForSize();
  // Gaps are one fewer than buttons, hence the gap taken off again. With a grip of 17, two buttons
  // of 50, a gap of 6 and borders of 2 in all: 34 + 112 + 2 - 6 + 2 = 144.
  FMinWidth = 2 * m.GripWidth + (m.ButtonWidth + m.ButtonGap) * m.ButtonCount + b - m.ButtonGap + 2;
  FButtonPanelHeight = 2 * m.ButtonMargin + m.FrameSize + m.ButtonHeight;
  FMinHeight = 3 * GetSystemMetrics(SM_CYHSCROLL) + FButtonPanelHeight;
}

// Places the pop-up by its owner's rectangle, p being the owner's bottom left corner. It starts
// from the default size, or from the picture's size when auto-sizing, keeps that between the
// minimum and the room on the monitor, and then flips the window to the left or above where it
// would not fit. Without an owner window the rectangle is the point p itself.
void TCustomdxBlobPopup::SetSize(POINT p, int defaultWidth, int defaultHeight) {
  FLeftCoord = FTopCoord = 0;
  CalcMinSize();
  bool below = true, right = true;
  RECT r{p.x, p.y, p.x, p.y};
  if (OwnerControl && OwnerControl->HandleAllocated()) GetWindowRect(OwnerControl->Handle(), &r);
  RECT wa;
  GetMonitorWorkArea(p, wa);
  const TdxBlobPopupPanelMetrics m = CalcPanelMetrics();
  const int b = 2 * BorderWidthForSize();
  const int nc = m.FrameSize + 2 * m.ButtonMargin + m.ButtonHeight + b;
  const int maxW = wa.right - wa.left;
  // The larger of the space below the owner and the space above it, since the pop-up can open
  // either way. The owner's own height is taken off the upper part.
  const int room = std::max(wa.bottom - p.y, p.y - (r.bottom - r.top) - wa.top);
  // w and h are client sizes from here on; b and nc are the borders and the panel, added back when
  // the window's size is worked out.
  int w = defaultWidth - b, h = defaultHeight - nc;
  if (FBlobEditKind == bekPict && FAutoSize && HasPicture()) {
    // A metafile's size is not bounded: the proportions are worked out in 64 bits.
    const std::int64_t pw = FPicture->Width(), ph = FPicture->Height();
    w = int(std::min<std::int64_t>(pw, INT_MAX / 2));
    h = int(std::min<std::int64_t>(ph, INT_MAX / 2));
    // A picture of no width or height has no proportions to keep.
    if (pw > 0 && ph > 0 && std::int64_t(w) + b > maxW) {
      w = maxW - b;
      // Multiplying before dividing keeps the proportions exact: a 2000 x 1000 picture cut to a
      // width of 998 gets a height of 1000 * 998 / 2000 = 499.
      h = ClampSize(ph * w / pw, INT_MIN / 2, INT_MAX / 2);
    }
    if (pw > 0 && ph > 0 && std::int64_t(h) + nc > room) {
      h = room - nc;
      // Worked out from the picture's own size again, not from the rounded values above. For the
      // same picture with room for a height of 366, the width becomes 366 * 2000 / 1000 = 732.
      w = ClampSize(std::int64_t(h) * pw / ph, INT_MIN / 2, INT_MAX / 2);
    }
  }
  // The minimum is applied first and the available room last, so on a small monitor the room wins
  // over the minimum.
  const int width = std::min(maxW, std::max(FMinWidth, w + b));
  const int height = std::min(room, std::max(FMinHeight, h + nc));
  int left = p.x, top = p.y;
  // The right edges are aligned instead only if the pop-up is wider than the owner, would pass the
  // work area's right side, and has more space towards the left.
  if ((r.right - r.left) < width && left + width > wa.right && std::abs(wa.right - r.left) < std::abs(wa.left - r.right)) {
    left = r.right - width;
    right = false;
  }
  // Opens above only if the space there is the larger one. With 100 pixels below and 500 above, a
  // height of 300 ends at the owner's top edge.
  if (top + height > wa.bottom && std::abs(wa.bottom - r.bottom) < std::abs(r.top - wa.top)) {
    top = r.top - height;
    below = false;
  }
  // The grip sits in the corner away from the owner, so sizing moves the free edges and leaves
  // those next to the owner in place.
  FSizingCorner = below ? (right ? coBottomRight : coBottomLeft) : (right ? coTopRight : coTopLeft);
  SetBounds(left, top, width, height);
  if (HandleAllocated()) RecreateWnd();
}

// --- showing and closing

void TCustomdxBlobPopup::ShowPopup() {
  TdxInplacePopupControl::ShowPopup();
  // Each showing may save once again; SaveChanges sets the flag.
  FBlobTextSaved = false;
}

void TCustomdxBlobPopup::DoHide() {
  if (OnHide) CallHandler(OnHide, this);
}

// Ends a held press, reports OnHide while the window is still visible, hides it and then saves if
// FAlwaysSaveText is set. ClosePopup relies on this order when it marks a cancelled pop-up as
// saved beforehand.
void TCustomdxBlobPopup::HidePopup(bool byMouse) {
  // OnHide or OnSaveChanges hiding the pop-up again finds this hiding under way.
  if (FHiding) return;
  TControlFreeWatch watch(*this);
  FHiding = true;
  TClearUnlessFreed hiding{FHiding, watch};
  // A panel button held while a key closes the pop-up: the press ends here,
  // so the hidden pop-up keeps no capture and its release closes nothing.
  StopTracking();
  FDownButton = -1;
  if (HandleAllocated()) {
    FBlobText = Text();
    if (IsWindowVisible(Handle())) DoHide();
    // The guard object resets FHiding only if the pop-up still exists, so leaving early here
    // touches no freed member.
    if (watch.Freed()) return;
  }
  TdxInplacePopupControl::HidePopup(byMouse);
  if (FAlwaysSaveText && !watch.Freed()) SaveChanges();
}

void TCustomdxBlobPopup::ClosePopup(TdxBlobEditButton button) {
  // Marking the text as saved in advance makes the SaveChanges inside HidePopup return at once,
  // even with FAlwaysSaveText set.
  if (button == bebCancel || button == bebClose) FBlobTextSaved = true;
  // A handler of the hiding may free the pop-up (its owner's form closing).
  TControlFreeWatch watch(*this);
  HidePopup(false);
  // When HidePopup has already saved, this second call finds the flag set and does nothing.
  if (button == bebOK && !watch.Freed()) SaveChanges();
}

void TCustomdxBlobPopup::SaveChanges() {
  // Marked before the event: a save asked for inside it is this one.
  if (std::exchange(FBlobTextSaved, true)) return;
  if (Modified() && OnSaveChanges) CallHandler(OnSaveChanges, this);
}

void TCustomdxBlobPopup::DoChange() {
  if (OnChange) CallHandler(OnChange, this);
  const bool enabled = Modified();
  if (enabled != FButtonEnabled) {
    FButtonEnabled = enabled;
    RepaintFrame();
  }
}

// Brings the whole text to the chosen case. Letters typed singly are cased in WMChar already, so
// this acts on text that comes in by other ways, such as a paste or a new setting.
void TCustomdxBlobPopup::ApplyCharCase() {
  if (FCharCase == TEditCharCase::ecNormal || !IsMemo()) return;
  const WideString text = Text();
  const WideString cased = BlobCasedText(text, FCharCase);
  if (cased == text) return;
  // Setting the text makes the rich edit report EN_CHANGE again. The flag keeps CNCommand from
  // calling back here and from firing OnChange twice for one edit.
  TValueScope changing(FCharCaseChanging, true);
  int start = 0, end = 0;
  // Replacing the text loses the selection, so it is read first and put back after.
  if (HandleAllocated()) GetSelection(start, end);
  SetText(cased);
  if (HandleAllocated()) SetSelection(start, end, true);
}

void TCustomdxBlobPopup::GetSelection(int& start, int& end) {
  CHARRANGE range{};
  if (HandleAllocated()) SendMessageW(Handle(), EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
  start = range.cpMin;
  end = range.cpMax;
}

void TCustomdxBlobPopup::SetSelection(int start, int end, bool scrollCaret) {
  if (!HandleAllocated()) return;
  CHARRANGE range{start, end};
  SendMessageW(Handle(), EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
  if (scrollCaret) SendMessageW(Handle(), kBlobScrollCaretMessage, 0, 0);
}

int TCustomdxBlobPopup::GetTextLenEx() {
  if (!HandleAllocated()) return 0;
  GETTEXTLENGTHEX query{GTL_DEFAULT, 0};
  return int(SendMessageW(Handle(), EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&query), 0));
}

bool TCustomdxBlobPopup::CanUndo() { return HandleAllocated() && SendMessageW(Handle(), EM_CANUNDO, 0, 0) != 0; }

bool TCustomdxBlobPopup::CanRedo() { return HandleAllocated() && SendMessageW(Handle(), EM_CANREDO, 0, 0) != 0; }

int TCustomdxBlobPopup::SelStart() {
  int start = 0, end = 0;
  GetSelection(start, end);
  return start;
}

int TCustomdxBlobPopup::SelLength() {
  int start = 0, end = 0;
  GetSelection(start, end);
  return int(std::clamp<std::int64_t>(std::int64_t(end) - start, 0, INT_MAX));
}

void TCustomdxBlobPopup::SetSelStart(int value) {
  value = ClampSize(value, 0, INT_MAX);
  SetSelection(value, value, false);
}

void TCustomdxBlobPopup::SetSelLength(int value) {
  const int start = SelStart();
  // The sum is formed in 64 bits, so a large length added to a late start cannot overflow before
  // it is limited.
  const std::int64_t end = std::int64_t(start) + ClampSize(value, 0, INT_MAX);
  SetSelection(start, int(std::min<std::int64_t>(end, INT_MAX)), true);
}

WideString TCustomdxBlobPopup::ReadSelText() {
  if (!HandleAllocated()) return {};
  // EM_GETSELTEXT writes a terminating null as well, hence one character more than the selection.
  std::wstring buffer(std::size_t(SelLength()) + 1, L'\0');
  const LRESULT copied = SendMessageW(Handle(), EM_GETSELTEXT, 0, reinterpret_cast<LPARAM>(buffer.data()));
  buffer.resize(std::size_t(std::clamp<LRESULT>(copied, 0, LRESULT(buffer.size() - 1))));
  return buffer;
}

// --- window

void TCustomdxBlobPopup::CreateParams(TCreateParams& params) {
  TdxInplacePopupControl::CreateParams(params);
  // Memo and picture windows are built on different system classes, so each needs a registered
  // name of its own.
  params.WinClassName = WideString(ClassName()) + (IsMemo() ? L"Memo" : L"Pict");
  if (IsMemo()) {
    params.SubClassName = L"RichEdit20W";
    params.Style |= ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL;
    // Without automatic horizontal scrolling the edit wraps its lines at the window's width.
    if (FWordWrap) params.Style &= ~DWORD(ES_AUTOHSCROLL);
    if (FReadOnly) params.Style |= ES_READONLY;
    if (FCharCase == TEditCharCase::ecUpperCase) params.Style |= ES_UPPERCASE;
    if (FCharCase == TEditCharCase::ecLowerCase) params.Style |= ES_LOWERCASE;
    if (FOEMConvert) params.Style |= ES_OEMCONVERT;
    if (FScrollBars == TScrollStyle::ssHorizontal || FScrollBars == TScrollStyle::ssBoth) params.Style |= WS_HSCROLL;
    if (FScrollBars == TScrollStyle::ssVertical || FScrollBars == TScrollStyle::ssBoth) params.Style |= WS_VSCROLL;
    // The style keeps bars that are not needed visible but disabled, rather than letting them
    // vanish.
    if (!FHideScrollBars) params.Style |= ES_DISABLENOSCROLL;
  }
  // A pop-up window is not clipped to a parent, so it can reach beyond the owner's form. Its
  // border is drawn in WMNCPaint.
  params.Style = (params.Style & ~DWORD(WS_CHILD | WS_BORDER)) | WS_POPUP;
  params.WindowClassStyle |= CS_SAVEBITS;
}

// The rich edit resizes its window while it is created; the control's bounds stay.
void TCustomdxBlobPopup::CreateWindowHandle(const TCreateParams& params) {
  const RECT bounds = BoundsRect();
  const unsigned sets = FBoundsSets;
  TdxInplacePopupControl::CreateWindowHandle(params);
  // The system's adjustment of the new window is undone; bounds a handler set meanwhile hold.
  if (IsMemo() && FBoundsSets == sets)
    SetBounds(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
}

void TCustomdxBlobPopup::SetBounds(int left, int top, int width, int height) {
  // Counts the settings, so that CreateWindowHandle can tell bounds set by a handler from an
  // adjustment made by the system.
  ++FBoundsSets;
  TdxInplacePopupControl::SetBounds(left, top, width, height);
}

void TCustomdxBlobPopup::DefaultHandler(TMessage& message) {
  // A memo's messages pass the limit filter first. It is given the inherited handler to call, so a
  // message it reports as handled must not be passed on a second time.
  if (IsMemo() && HandleAllocated() &&
      FLimitKeepsPairs.Filter(Handle(), message, [this](TMessage& m) { TdxInplacePopupControl::DefaultHandler(m); }))
    return;
  TdxInplacePopupControl::DefaultHandler(message);
}

void TCustomdxBlobPopup::CreateWnd() {
  if (IsMemo()) {
    // While this is set, the EN_CHANGE messages caused by filling the new window do not reach
    // OnChange.
    FCreating = true;
    const WideString text = FMemoText;
    TdxInplacePopupControl::CreateWnd();
    if (!HandleAllocated()) {  // a handler moved it where no window is made yet
      FCreating = false;
      return;
    }
    HWND h = Handle();
    // A rich edit accepts a change of its text mode only while it is empty, so the text is
    // cleared, the mode set and the real text put in after that.
    SendMessageW(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
    SendMessageW(h, EM_SETTEXTMODE, TM_PLAINTEXT, 0);
    SendMessageW(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    // The limit belongs to the window, so every new one has to be given it again.
    SetMaxLength(FMaxLength);
    // A rich edit sends no EN_CHANGE until its event mask asks for it; CNCommand depends on this.
    SendMessageW(h, EM_SETEVENTMASK, 0, ENM_CHANGE | ENM_DRAGDROPDONE | ENM_SELCHANGE);
    // After creation: created with ES_SELECTIONBAR (WS_MAXIMIZE), the window
    // would be made maximized.
    if (FSelectionBar) SendMessageW(h, EM_SETOPTIONS, ECOOP_OR, ECO_SELECTIONBAR);
    Perform(CM_COLORCHANGED);
    RECT r;
    GetClientRect(h, &r);
    // Leaves a pixel free around the text and, with a selection bar, 8 more on the left.
    InflateRect(&r, -1, -1);
    if (FSelectionBar) r.left += 8;
    SendMessageW(h, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&r));
    FCreating = false;
    ApplyCharCase();
  } else {
    TdxInplacePopupControl::CreateWnd();
    if (!HandleAllocated()) return;
  }
  // The text set above is the stored one, not an edit, so the flag kept from the previous window,
  // or set before there was one, is put back last.
  SetModified(FModified);
  UpdateScrollBars();
}

void TCustomdxBlobPopup::DestroyWindowHandle() {
  // A window made anew holds no press.
  FOwedRelease.Forget();
  // Flag and text are read while the window can still answer. CreateWnd puts both back, which is
  // how RecreateWnd keeps the user's edits.
  FModified = Modified();
  if (IsMemo()) FMemoText = Text();
  TdxInplacePopupControl::DestroyWindowHandle();
}

void TCustomdxBlobPopup::RepaintFrame() {
  // SWP_FRAMECHANGED makes the system work out the non-client area again and repaint it, which is
  // where the panel lies. Size, position, order and activation stay as they are.
  if (HandleAllocated())
    SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

TVK_MESSAGE_MAP(TCustomdxBlobPopup, {WM_NCCALCSIZE, &TCustomdxBlobPopup::WMNCCalcSize},
                {WM_NCPAINT, &TCustomdxBlobPopup::WMNCPaint}, {WM_NCHITTEST, &TCustomdxBlobPopup::WMNCHitTest},
                {WM_NCLBUTTONDOWN, &TCustomdxBlobPopup::WMNCLButtonDown},
                {WM_NCLBUTTONDBLCLK, &TCustomdxBlobPopup::WMNCLButtonDblClk},
                {WM_SYSCOMMAND, &TCustomdxBlobPopup::WMSysCommand},
                {WM_SYSKEYDOWN, &TCustomdxBlobPopup::WMKeyDown}, {WM_MOUSEMOVE, &TCustomdxBlobPopup::WMMouseMove}, {WM_LBUTTONUP, &TCustomdxBlobPopup::WMLButtonUp},
                {WM_GETMINMAXINFO, &TCustomdxBlobPopup::WMGetMinMaxInfo},
                {WM_GETDLGCODE, &TCustomdxBlobPopup::WMGetDlgCode}, {WM_CHAR, &TCustomdxBlobPopup::WMChar},
                {WM_HSCROLL, &TCustomdxBlobPopup::WMHScroll}, {WM_VSCROLL, &TCustomdxBlobPopup::WMVScroll},
                {WM_SIZE, &TCustomdxBlobPopup::WMSize}, {WM_ERASEBKGND, &TCustomdxBlobPopup::WMEraseBkgnd},
                {WM_PAINT, &TCustomdxBlobPopup::WMPaint}, {WM_CONTEXTMENU, &TCustomdxBlobPopup::WMContextMenu},
                {CN_COMMAND, &TCustomdxBlobPopup::CNCommand}, {CM_COLORCHANGED, &TCustomdxBlobPopup::CMColorChanged})

void TCustomdxBlobPopup::WMNCCalcSize(TMessage& message) {
  TVK_INHERITED(message);
  RECT& r = *reinterpret_cast<RECT*>(message.LParam);
  // Taking the panel out of the client area keeps the rich edit or the picture from drawing over
  // it.
  if (PanelAtBottom())
    r.bottom -= FButtonPanelHeight;
  else
    r.top += FButtonPanelHeight;
  // In a window lower than its panel the client area becomes empty, not negative.
  if (r.bottom < r.top) r.bottom = r.top;
}

// Gives the panel in screen coordinates, inside the border and without the shadow strip. Hit tests
// use it as it is, while WMNCPaint moves it to window coordinates.
RECT TCustomdxBlobPopup::PanelRect() {
  RECT w;
  GetWindowRect(Handle(), &w);
  if (Shadow()) {
    w.right -= ShadowSize();
    w.bottom -= ShadowSize();
  }
  const int border = PopupBorderWidth(PopupBorderStyle());
  InflateRect(&w, -border, -border);
  if (PanelAtBottom())
    w.top = w.bottom - FButtonPanelHeight;
  else
    w.bottom = w.top + FButtonPanelHeight;
  return w;
}

// Painting and hit testing share this rectangle: the separator lies between
// the buttons and the client on either side.
RECT TCustomdxBlobPopup::ButtonRect(TdxBlobEditButton button) {
  if (!HandleAllocated() || !(FButtons & BlobButtonBit(button))) return RECT{};
  const TdxBlobPopupPanelMetrics m = CalcPanelMetrics();
  const RECT panel = PanelRect();
  const int top = PanelAtBottom() ? panel.top + m.FrameSize + m.ButtonMargin : panel.top + m.ButtonMargin;
  // Buttons are placed from the right, highest value first, leaving the grip's width free. With a
  // right edge of 200, a grip of 17, buttons of 50 and a gap of 6, the first spans 133 to 183 and
  // the next 77 to 127.
  int x = panel.right - m.GripWidth;
  for (int b = bebClose; b >= bebOK; --b) {
    if (!(FButtons & BlobButtonBit(TdxBlobEditButton(b)))) continue;
    if (b == button) return RECT{x - m.ButtonWidth, top, x, top + m.ButtonHeight};
    x -= m.ButtonWidth + m.ButtonGap;
  }
  return RECT{};
}

int TCustomdxBlobPopup::ButtonAtPoint(POINT p) {
  if (FButtonPanelHeight <= 0) return -1;
  for (int b = bebOK; b <= bebClose; ++b) {
    const RECT r = ButtonRect(TdxBlobEditButton(b));
    if (PtInRect(&r, p)) return b;
  }
  return -1;
}

void TCustomdxBlobPopup::DrawPanelButton(HDC dc, RECT r, TdxBlobEditButton button) {
  // A held button looks pressed only while the mouse is over it; UpdatePressedButton keeps that
  // state.
  const bool pressed = FButtonPressed && FDownButton == int(button);
  if (PopupBorderStyle() == pbSingle || PopupBorderStyle() == pbFlat) {
    DrawEdge(dc, &r, pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    InflateRect(&r, -1, -1);
  } else {
    if (pressed) {
      DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED);
    } else {
      DrawEdge(dc, &r, EDGE_RAISED, BF_RIGHT | BF_BOTTOM);
      DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_LEFT | BF_TOP);
      RECT inner = r;
      InflateRect(&inner, -1, -1);
      DrawEdge(dc, &inner, BDR_RAISEDINNER, BF_LEFT | BF_TOP);
      SetPixel(dc, r.left + 1, r.bottom - 2, GetSysColor(COLOR_BTNFACE));
      SetPixel(dc, r.right - 2, r.top + 1, GetSysColor(COLOR_BTNFACE));
    }
    InflateRect(&r, -2, -2);
  }
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  const bool enabled = button != bebOK || FButtonEnabled;
  HGDIOBJ old = SelectObject(dc, Font().Handle());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_BTNSHADOW));
  const WideString& caption = BlobButtonCaption(button);
  DrawTextW(dc, caption.c_str(), int(caption.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
  SelectObject(dc, old);
}

void TCustomdxBlobPopup::WMNCPaint(TMessage& message) {
  TVK_INHERITED(message);
  HWND wnd = Handle();
  const LONG style = GetWindowLongW(wnd, GWL_STYLE);
  const bool bothBars = (style & WS_HSCROLL) && (style & WS_VSCROLL);
  // The frame's own corner square would fall in the panel: the corner between
  // the bars is filled below, at the client area's bottom-right.
  DrawPopupWindowFrame(wnd, PopupBorderStyle(), false, ShadowSize(), Shadow());
  HDC dc = GetWindowDC(wnd);
  if (!dc) return;
  TFinally release([&] { ReleaseDC(wnd, dc); });
  RECT window;
  GetWindowRect(wnd, &window);
  // With both bars shown, the square between them belongs to neither, so it is filled by hand.
  if (bothBars) {
    POINT client{};
    ::ClientToScreen(wnd, &client);
    const int right = client.x - window.left + ClientWidth(), bottom = client.y - window.top + ClientHeight();
    RECT corner{right, bottom, right + GetSystemMetrics(SM_CXVSCROLL), bottom + GetSystemMetrics(SM_CYHSCROLL)};
    FillRect(dc, &corner, GetSysColorBrush(COLOR_BTNFACE));
  }
  RECT panel = PanelRect();
  OffsetRect(&panel, -window.left, -window.top);
  const bool bottom = PanelAtBottom();
  const bool thin = PopupBorderStyle() == pbSingle || PopupBorderStyle() == pbFlat;
  // The separator lies along the panel's side that faces the client area: its top edge when the
  // panel is at the bottom, else its bottom edge.
  const int y = bottom ? panel.top : panel.bottom - (thin ? 2 : 4);
  if (thin) {
    RECT line{panel.left, y, panel.right, y + 1};
    DrawEdge(dc, &line, BDR_RAISEDINNER, BF_TOP);
    line = RECT{panel.left, y + 1, panel.right, y + 2};
    DrawEdge(dc, &line, BDR_SUNKENOUTER, BF_TOP);
  } else {
    RECT a{panel.left - 2, y, panel.right + 1, y + 2};
    DrawEdge(dc, &a, EDGE_RAISED, BF_TOP);
    RECT b{panel.left - 2, y + 2, panel.right + 2, y + 5};
    DrawEdge(dc, &b, BDR_SUNKENINNER, BF_LEFT | BF_TOP | BF_RIGHT | BF_FLAT);
    RECT c{panel.left - 1, y + 3, panel.right + 1, y + 6};
    DrawEdge(dc, &c, BDR_SUNKENOUTER, BF_LEFT | BF_TOP | BF_RIGHT);
  }
  RECT rest = panel;
  if (bottom)
    rest.top += thin ? 2 : 4;
  else
    rest.bottom -= thin ? 2 : 4;
  {
    // Buttons and grip are drawn first and cut out of the clip region, so the final fill colours
    // only what is left and nothing is painted twice. The saved state restores the clipping at the
    // end of the block.
    TSavedDC saved(dc);
    for (int b = bebOK; b <= bebClose; ++b) {
      RECT r = ButtonRect(TdxBlobEditButton(b));
      if (IsRectEmpty(&r)) continue;
      OffsetRect(&r, -window.left, -window.top);
      DrawPanelButton(dc, r, TdxBlobEditButton(b));
      ExcludeClipRect(dc, r.left, r.top, r.right, r.bottom);
    }
    if (FSizeable) {
      RECT grip = rest;
      DrawCornerSizeGrip(dc, grip, FSizingCorner);
      ExcludeClipRect(dc, grip.left, grip.top, grip.right, grip.bottom);
    }
    FillRect(dc, &rest, GetSysColorBrush(COLOR_BTNFACE));
  }
  message.Result = 0;
}

void TCustomdxBlobPopup::WMNCHitTest(TMessage& message) {
  TVK_INHERITED(message);
  // The coordinates are signed: on a monitor to the left of or above the primary one they are
  // negative.
  const POINT p{short(LOWORD(message.LParam)), short(HIWORD(message.LParam))};
  if (FSizeable && !FTracking) {
    RECT w;
    GetWindowRect(Handle(), &w);
    if (Shadow()) {
      w.right -= ShadowSize();
      w.bottom -= ShadowSize();
    }
    const int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
    const bool rightCorner = IsRightCorner(FSizingCorner), bottomCorner = IsBottomCorner(FSizingCorner);
    // The grip is one scroll bar square in the sizing corner. Outside it, only the two edges that
    // meet in that corner can be dragged, so the sides next to the owner stay put.
    RECT grip{rightCorner ? w.right - cx : w.left, bottomCorner ? w.bottom - cy : w.top, 0, 0};
    grip.right = grip.left + cx;
    grip.bottom = grip.top + cy;
    if (PtInRect(&grip, p)) {
      message.Result = CornerToHitTest(FSizingCorner);
    } else {
      const int fy = GetSystemMetrics(SM_CYDLGFRAME), fx = GetSystemMetrics(SM_CXDLGFRAME);
      const RECT horizontal{w.left, bottomCorner ? w.bottom - fy : w.top, w.right, bottomCorner ? w.bottom : w.top + fy};
      const RECT vertical{rightCorner ? w.right - fx : w.left, w.top, rightCorner ? w.right : w.left + fx, w.bottom};
      if (PtInRect(&horizontal, p)) message.Result = bottomCorner ? HTBOTTOM : HTTOP;
      if (PtInRect(&vertical, p)) message.Result = rightCorner ? HTRIGHT : HTLEFT;
    }
  }
  // The panel is neither client area nor a part the system knows. Reported as border, a press
  // there arrives in WMNCLButtonDown.
  if (message.Result == HTNOWHERE) message.Result = HTBORDER;
}

void TCustomdxBlobPopup::WMNCLButtonDown(TMessage& message) {
  TVK_INHERITED(message);
  const POINT p{short(LOWORD(message.LParam)), short(HIWORD(message.LParam))};
  FDownButton = ButtonAtPoint(p);
  // A disabled OK takes no press: with nothing modified there is nothing to save.
  if (FDownButton == bebOK && !FButtonEnabled) FDownButton = -1;
  if (FDownButton >= 0) {
    // From here the mouse is followed through ordinary client messages, even outside the window:
    // WMMouseMove updates the look and WMLButtonUp ends the press.
    SetCapture(Handle());
    FTracking = true;
    UpdatePressedButton(p);
  }
}

// The rich edit keeps its selection bar option as the style bit ES_SELECTIONBAR,
// which is WS_MAXIMIZE: the system would take the memo for maximized and
// refuse the grip's sizing. The bit is off while the sizing runs.
void TCustomdxBlobPopup::WMSysCommand(TMessage& message) {
  const HWND window = Handle();
  const LONG style = GetWindowLongW(window, GWL_STYLE);
  // The system uses the low four bits of the command itself, here for the edge being dragged, so
  // they are masked off before comparing.
  if ((message.WParam & 0xFFF0) != SC_SIZE || !(style & WS_MAXIMIZE)) {
    TVK_INHERITED(message);
    return;
  }
  SetWindowLongW(window, GWL_STYLE, style & ~LONG(WS_MAXIMIZE));
  TFinally restore([window] {
    // The sizing loop runs handlers that may destroy the window, hence the check. The style is
    // read afresh, so other bits changed meanwhile are kept.
    if (IsWindow(window)) SetWindowLongW(window, GWL_STYLE, GetWindowLongW(window, GWL_STYLE) | LONG(WS_MAXIMIZE));
  });
  TVK_INHERITED(message);
}

void TCustomdxBlobPopup::WMNCLButtonDblClk(TMessage& message) {
  DefaultHandler(message);
  // The second press of a quick pair counts as a plain press, so fast clicking on a panel button
  // loses none.
  message.Msg = WM_NCLBUTTONDOWN;
  WMNCLButtonDown(message);
}

void TCustomdxBlobPopup::UpdatePressedButton(POINT p) {
  // Moving off the held button lets it up without ending the press; moving back presses it again.
  const bool pressed = FDownButton >= 0 && ButtonAtPoint(p) == FDownButton;
  if (pressed != FButtonPressed) {
    FButtonPressed = pressed;
    RepaintFrame();
  }
}

void TCustomdxBlobPopup::StopTracking() {
  const bool wasTracking = FTracking;
  // The state is cleared before the capture is released, because the release reports the loss of
  // capture at once and may lead back here.
  FTracking = false;
  if (FButtonPressed) {
    FButtonPressed = false;
    RepaintFrame();
  }
  if (wasTracking && GetCapture() == Handle()) ReleaseCapture();
}

void TCustomdxBlobPopup::CaptureLost() {
  StopTracking();
  FDownButton = -1;
  if (!IsMemo()) return;
  // For a memo a button release is noted as owed and paid straight away if there is a window. What
  // remains owed is settled by WndProc before the next message.
  FOwedRelease.Owe();
  EndOwedPress();
}

void TCustomdxBlobPopup::EndOwedPress() {
  if (HandleAllocated()) FOwedRelease.Pay(Handle(), [this](TMessage& m) { DefaultHandler(m); });
}

void TCustomdxBlobPopup::WndProc(TMessage& message) {
  // The owed release goes first, so the message handled next meets a rich edit whose press has
  // ended.
  if (FOwedRelease.Owed()) EndOwedPress();
  TdxInplacePopupControl::WndProc(message);
}

void TCustomdxBlobPopup::WMMouseMove(TMessage& message) {
  TVK_INHERITED(message);
  if (!FTracking) return;
  // Under capture the position comes in client coordinates, while the button rectangles are in
  // screen coordinates.
  POINT p{short(LOWORD(message.LParam)), short(HIWORD(message.LParam))};
  ::ClientToScreen(Handle(), &p);
  UpdatePressedButton(p);
}

void TCustomdxBlobPopup::WMLButtonUp(TMessage& message) {
  // A raising OnMouseUp lets the held button up with nothing clicked.
  CancelIfRaises([&] { TVK_INHERITED(message); }, [this] {
    StopTracking();
    FDownButton = -1;
  });
  if (FButtonPanelHeight <= 0) return;
  // Both values are taken before StopTracking, which clears the pressed state and, by releasing
  // the capture, may reset FDownButton through CaptureLost.
  const int down = FDownButton;
  const bool clicked = down >= 0 && FButtonPressed;
  StopTracking();
  FDownButton = -1;
  // Comes last, because closing may free the pop-up.
  if (clicked) ClosePopup(TdxBlobEditButton(down));
}

void TCustomdxBlobPopup::WMGetMinMaxInfo(TMessage& message) {
  TVK_INHERITED(message);
  // The smallest size that CalcMinSize found holds for dragging too, so the buttons are not
  // squeezed out of the panel.
  reinterpret_cast<MINMAXINFO*>(message.LParam)->ptMinTrackSize = POINT{FMinWidth, FMinHeight};
}

void TCustomdxBlobPopup::WMGetDlgCode(TMessage& message) {
  DefaultHandler(message);
  // Overrides the window's own answer in both directions, so Tab follows the setting whatever the
  // rich edit replies.
  if (FWantTabs)
    message.Result |= DLGC_WANTTAB;
  else
    message.Result &= ~LRESULT(DLGC_WANTTAB);
  if (!FWantReturns) message.Result &= ~LRESULT(DLGC_WANTALLKEYS);
}

void TCustomdxBlobPopup::WMChar(TMessage& message) {
  // Codes below 32 are control characters and pass unchanged. A typed 'a' (97) becomes 'A' (65)
  // before the rich edit inserts it.
  if (FCharCase != TEditCharCase::ecNormal && message.WParam >= 32) {
    WideString one(1, wchar_t(message.WParam));
    message.WParam = WPARAM(BlobCasedText(one, FCharCase)[0]);
  }
  TVK_INHERITED(message);
}

// --- keyboard

bool TCustomdxBlobPopup::AcceleratorIs(WORD key, TdxBlobEditButton button) {
  const wchar_t accel = BlobAccelerator(BlobButtonCaption(button));
  // Virtual key codes of letters equal their upper case characters, so a caption with "&O" matches
  // key 79. A button that is not shown has no accelerator.
  return accel != 0 && key == WORD(accel) && (FButtons & BlobButtonBit(button));
}

// Handles the closing keys first, each with its own rule for saving: Tab, Alt+Up, Alt+Down and F4
// save only through FAlwaysSaveText, Escape discards, and Enter or the OK accelerator saves. Other
// keys go to the inherited handling and then to the picture's clipboard shortcuts.
void TCustomdxBlobPopup::KeyDown(WORD& key, TShiftState shift) {
  const bool alt = (shift & ssAlt) != 0, ctrl = (shift & ssCtrl) != 0;
  // The closing keys' handlers may free the pop-up: nothing of it is touched then.
  TControlFreeWatch watch(*this);
  if (key == VK_TAB && !FWantTabs && OwnerControl && OwnerControl->IsInplace()) {
    key = 0;
    // Hiding comes before moving, so a save made by HidePopup still belongs to the cell being
    // left.
    HidePopup(false);
    if (watch.Freed()) return;
    OwnerControl->GoToNeighbourCell((shift & ssShift) != 0);
    // The same Tab stroke may already have queued its character, which must not turn up in a
    // pop-up opened again.
    if (!watch.Freed() && HandleAllocated()) RemovePendingMessage(Handle(), WM_CHAR);
    return;
  }
  if ((alt && (key == VK_UP || key == VK_DOWN)) || key == VK_F4) {
    key = 0;
    HidePopup(false);
    // Cleared only after HidePopup, which needs the flag to decide whether to save.
    if (!watch.Freed()) SetModified(false);
    return;
  }
  const bool cancelAccel = alt && (AcceleratorIs(key, bebCancel) || AcceleratorIs(key, bebClose));
  if (key == VK_ESCAPE || cancelAccel) {
    key = 0;
    // Here the flag is cleared first, the reverse of the case above, so nothing is left to save
    // when the window hides.
    SetModified(false);
    ClosePopup(bebCancel);
    // Destroying the window also drops messages still queued for it, such as the character of this
    // Alt stroke.
    if (cancelAccel && !watch.Freed()) DestroyHandle();
    return;
  }
  const bool okAccel = alt && AcceleratorIs(key, bebOK);
  // Plain Enter writes a line break in a memo that wants returns; there Ctrl+Enter confirms. A
  // picture has no use for the key, so Enter always confirms.
  if ((key == VK_RETURN && (ctrl || !FWantReturns || FBlobEditKind == bekPict)) || okAccel) {
    key = 0;
    ClosePopup(bebOK);
    if (okAccel && !watch.Freed()) DestroyHandle();
    return;
  }
  TdxInplacePopupControl::KeyDown(key, shift);
  if (FBlobEditKind == bekPict) {
    if (key == VK_INSERT && (shift & ssShift))
      PasteFromClipboard();
    else if (key == VK_INSERT && ctrl)
      CopyToClipboard();
    else if (key == VK_DELETE && (shift & ssShift))
      CutToClipboard();
  }
}

void TCustomdxBlobPopup::KeyPress(wchar_t& key) {
  // Ctrl+Enter produces a line feed. KeyDown has taken the stroke as OK, so the character must not
  // reach the text.
  if (key == L'\n' && (FButtons & BlobButtonBit(bebOK))) key = 0;
  if (key == L'\t' && !FWantTabs) key = 0;
  if (key == kDeleteChar) key = 0;  // Ctrl+Backspace's DEL, which the memo would type as text
  TdxInplacePopupControl::KeyPress(key);
  if (FBlobEditKind == bekPict) {
    // Ctrl+C, Ctrl+V and Ctrl+X arrive as the control characters 3, 22 and 24. The test follows
    // the inherited call, so a key set to 0 there runs no command.
    switch (key) {
      case 3: CopyToClipboard(); break;
      case 22: PasteFromClipboard(); break;
      case 24: CutToClipboard(); break;
      default: break;
    }
  }
}

void TCustomdxBlobPopup::CNCommand(TMessage& message) {
  if (HIWORD(message.WParam) == EN_CHANGE) {
    // The case is corrected before OnChange fires, so handlers see the final text.
    if (!FCharCaseChanging) ApplyCharCase();
    if (!FCreating && !FCharCaseChanging) DoChange();
  }
  TVK_INHERITED(message);
}

void TCustomdxBlobPopup::CMColorChanged(TMessage& message) {
  TVK_INHERITED(message);
  // A rich edit paints its own background, so it has to be told the colour by message.
  if (IsMemo() && HandleAllocated()) SendMessageW(Handle(), EM_SETBKGNDCOLOR, 0, LPARAM(ColorToRGB(Color())));
}

// --- picture view

void TCustomdxBlobPopup::WMEraseBkgnd(TMessage& message) {
  if (IsMemo()) {
    TVK_INHERITED(message);
    return;
  }
  // Reports the background as erased: Paint covers the whole client area itself, and erasing first
  // would flicker.
  message.Result = 1;
}

void TCustomdxBlobPopup::WMPaint(TMessage& message) {
  if (IsMemo()) {
    DefaultHandler(message);
    return;
  }
  TVK_INHERITED(message);
}

// Draws the picture fitted to the client area when auto-sizing, or else at full size, shifted by
// the scroll position. An empty picture leaves just the background.
void TCustomdxBlobPopup::Paint() {
  HDC dc = Canvas().Handle();
  RECT client = ClientRect();
  // The picture's own drawing may raise: the brush goes however it ends.
  const TGdiObject<HBRUSH> brush(CreateSolidBrush(ColorToRGB(Color())));
  if (!HasPicture()) {
    FillRect(dc, &client, brush);
    return;
  }
  TGraphic* graphic = FPicture->Graphic();
  RECT p = FAutoSize ? FitPictureRect(client, graphic->Width(), graphic->Height())
                     : RECT{-FLeftCoord, -FTopCoord, graphic->Width() - FLeftCoord, graphic->Height() - FTopCoord};
  // A transparent picture needs its background underneath, so both are put together in a bitmap
  // and copied to the screen in one step.
  if (graphic->Transparent()) {
    if (!FTempTransparentBitmap) FTempTransparentBitmap = std::make_unique<TBitmap>();
    EnsureBitmapSize(*FTempTransparentBitmap, client.right, client.bottom);
    FillRect(FTempTransparentBitmap->Canvas().Handle(), &client, brush);
    graphic->Draw(FTempTransparentBitmap->Canvas(), p);
    BitBlt(dc, 0, 0, client.right, client.bottom, FTempTransparentBitmap->Canvas().Handle(), 0, 0, SRCCOPY);
  } else {
    graphic->Draw(Canvas(), p);
    // An opaque picture is drawn straight to the window. Its rectangle is then cut out, so the
    // fill touches only the area around it.
    ExcludeClipRect(dc, p.left, p.top, p.right, p.bottom);
    FillRect(dc, &client, brush);
  }
  SelectClipRgn(dc, nullptr);
}

void TCustomdxBlobPopup::UpdateScrollBars() {
  if (IsMemo() || FAutoSize || !HasPicture() || !HandleAllocated()) return;
  RECT client;
  GetClientRect(Handle(), &client);
  const struct {
    int Bar, Size, Page, Pos;
  } bars[] = {{SB_HORZ, FPicture->Width(), client.right, FLeftCoord},
              {SB_VERT, FPicture->Height(), client.bottom, FTopCoord}};
  for (const auto& bar : bars) {
    // The range ends at size - 1 because the bar counts the page in: a size of 500 with a page of
    // 100 gives 0 to 499 and a last position of 400, the same limit as in SetCoord. A page that
    // covers the picture gives an empty range, which hides the bar.
    SCROLLINFO want{sizeof(SCROLLINFO), SIF_ALL, 0, bar.Page >= bar.Size ? 0 : bar.Size - 1, UINT(bar.Page), bar.Pos, 0};
    SCROLLINFO now{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(Handle(), bar.Bar, &now);
    // Setting a bar may show or hide it, which resizes the client area and comes back through
    // WMSize. Skipping equal values lets that come to rest.
    if (now.nMin != want.nMin || now.nMax != want.nMax || now.nPage != want.nPage || now.nPos != want.nPos)
      SetScrollInfo(Handle(), bar.Bar, &want, TRUE);
  }
}

void TCustomdxBlobPopup::SetCoord(bool horizontal, int value) {
  if (IsMemo() || FAutoSize || !HasPicture() || !HandleAllocated()) return;
  RECT client;
  GetClientRect(Handle(), &client);
  const int size = horizontal ? FPicture->Width() : FPicture->Height();
  const int page = horizontal ? client.right : client.bottom;
  // Limits the position to what leaves the page full: 400 for a size of 500 and a page of 100. A
  // picture smaller than the page gives a negative limit, which becomes 0.
  value = std::max(0, std::min(value, size - page));
  int& coord = horizontal ? FLeftCoord : FTopCoord;
  if (value == coord) return;
  // The content moves against the position: going from 40 to 100 gives -60, which shifts the
  // picture 60 pixels left or up.
  const int delta = coord - value;
  coord = value;
  UpdateScrollBars();
  // After a jump of more than a page nothing on screen can be reused. A shorter move shifts the
  // pixels and repaints just the strip uncovered.
  if (std::abs(delta) > page)
    InvalidateRect(Handle(), nullptr, FALSE);
  else
    ScrollWindowEx(Handle(), horizontal ? delta : 0, horizontal ? 0 : delta, nullptr, nullptr, nullptr, nullptr,
                   SW_INVALIDATE);
}

void TCustomdxBlobPopup::SetLeftCoord(int value) { SetCoord(true, value); }
void TCustomdxBlobPopup::SetTopCoord(int value) { SetCoord(false, value); }

// Passes the present positions through SetCoord's limits. At 400 in a picture of 500, a page
// growing from 100 to 200 pulls the position back to 300.
void TCustomdxBlobPopup::ClampScrollPosition() {
  SetCoord(true, FLeftCoord);
  SetCoord(false, FTopCoord);
}

// Turns a scroll bar code into a position. Values past either end are allowed here, such as the
// full size for SB_RIGHT, because SetCoord limits them.
void TCustomdxBlobPopup::Scroll(bool horizontal, int code, int trackPos) {
  if (!HasPicture()) return;
  RECT client;
  GetClientRect(Handle(), &client);
  const int size = horizontal ? FPicture->Width() : FPicture->Height();
  const int page = horizontal ? client.right : client.bottom;
  const int line = GetSystemMetrics(horizontal ? SM_CXHSCROLL : SM_CYVSCROLL);
  int pos = horizontal ? FLeftCoord : FTopCoord;
  switch (code) {
    case SB_LINELEFT: pos -= line; break;
    case SB_LINERIGHT: pos += line; break;
    case SB_PAGELEFT: pos -= page; break;
    case SB_PAGERIGHT: pos += page; break;
    case SB_LEFT: pos = 0; break;
    case SB_RIGHT: pos = size; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      // Thumb positions move in steps of 4, except where the end is reached.
      if (trackPos <= 0)
        pos = 0;
      else if (trackPos < size)
        pos = page + trackPos + 1 >= size ? trackPos + 1 : (trackPos + 1) / 4 * 4;
      else
        pos = size;
      break;
    case SB_ENDSCROLL:
      if (!horizontal && GetCapture() == Handle()) ReleaseCapture();
      return;
    default: return;
  }
  SetCoord(horizontal, pos);
}

// The message carries only the low 16 bits of a thumb position; the bar's own
// tracking position, when it agrees with them, gives the whole of it.
int TCustomdxBlobPopup::ThumbPosition(bool horizontal, WPARAM wParam) {
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_TRACKPOS;
  // A position of 70000 arrives in the message as 4464; the bar's 70000 has the same low word and
  // is returned whole.
  if (GetScrollInfo(Handle(), horizontal ? SB_HORZ : SB_VERT, &info) && WORD(info.nTrackPos) == HIWORD(wParam))
    return info.nTrackPos;
  return short(HIWORD(wParam));
}

void TCustomdxBlobPopup::WMHScroll(TMessage& message) {
  if (IsMemo()) {
    TVK_INHERITED(message);
    return;
  }
  Scroll(true, LOWORD(message.WParam), ThumbPosition(true, message.WParam));
}

void TCustomdxBlobPopup::WMVScroll(TMessage& message) {
  if (IsMemo()) {
    TVK_INHERITED(message);
    return;
  }
  Scroll(false, LOWORD(message.WParam), ThumbPosition(false, message.WParam));
}

void TCustomdxBlobPopup::WMSize(TMessage& message) {
  TVK_INHERITED(message);
  // The page sizes are brought up to date first, then positions that the new size no longer allows
  // are pulled back.
  UpdateScrollBars();
  ClampScrollPosition();
}

// Reacts to any change of the picture: applies the transparency setting, marks an edit as modified
// and repaints. Without a window it does nothing, so a picture loaded before the first showing
// counts as no edit.
void TCustomdxBlobPopup::PictureChanged() {
  if (!HandleAllocated() || IsMemo() || !FPicture) return;
  if (FGraphicTransparency != gtDefault && HasPicture()) {
    // Setting the transparency may itself report a change, so the handler is off meanwhile to keep
    // this method from calling itself.
    TValueScope<TNotifyEvent> quiet(FPicture->OnChange, nullptr);
    FPicture->Graphic()->SetTransparent(FGraphicTransparency == gtTransparent);
  }
  if (!FInternalChanging) {
    SetModified(true);
    DoChange();
  }
  Invalidate();
  RepaintFrame();
}

// --- commands

bool TCustomdxBlobPopup::CanPaste() {
  if (!IsMemo()) return Clipboard().HasFormat(FClipboardFormat);
  return HandleAllocated() && SendMessageW(Handle(), EM_CANPASTE, 0, 0) != 0;
}

void TCustomdxBlobPopup::CopyToClipboard() {
  if (IsMemo()) {
    if (HandleAllocated()) SendMessageW(Handle(), WM_COPY, 0, 0);
  } else if (FPicture && FPicture->Graphic()) {
    Clipboard().Assign(*FPicture);
  }
}

void TCustomdxBlobPopup::CutToClipboard() {
  if (IsMemo()) {
    if (HandleAllocated()) SendMessageW(Handle(), WM_CUT, 0, 0);
    return;
  }
  if (!FPicture || !FPicture->Graphic()) return;
  CopyToClipboard();
  // The copy is made even when read-only; only the removal needs the right to edit.
  if (!FReadOnly && OwnerCanEditValue()) ClearPicture();
}

void TCustomdxBlobPopup::PasteFromClipboard() {
  if (FReadOnly) return;
  if (IsMemo()) {
    if (HandleAllocated()) SendMessageW(Handle(), WM_PASTE, 0, 0);
    return;
  }
  // The owner is asked last, after it is clear that there is something to paste.
  if (!Clipboard().HasFormat(FClipboardFormat) || !OwnerCanEditValue()) return;
  try {
    Clipboard().AssignTo(Picture());
  } catch (...) {
    // A failed paste closes the pop-up before the exception goes on to the caller.
    HidePopup(false);
    throw;
  }
  Invalidate();
  SetModified(true);
  RepaintFrame();
}

void TCustomdxBlobPopup::ClearPicture() {
  if (IsMemo() || FReadOnly || !FPicture || !FPicture->Graphic()) return;
  Picture().SetGraphic(nullptr);
  Invalidate();
  // Set here as well, because PictureChanged returns early when there is no window.
  SetModified(true);
  RepaintFrame();
}

void TCustomdxBlobPopup::LoadFromFile() {
  if (FReadOnly || IsMemo()) return;
  TOpenPictureDialog dialog;
  if (!FPictureFilter.empty()) dialog.SetFilter(FPictureFilter);
  // The owner is asked only after a file has been chosen, so cancelling the dialog does not
  // trouble it.
  if (dialog.Execute() && OwnerCanEditValue()) {
    try {
      Picture().LoadFromFile(dialog.FileName());
    } catch (...) {
      HidePopup(false);
      throw;
    }
    Invalidate();
    SetModified(true);
    RepaintFrame();
  }
  // Shown again whether the dialog was confirmed or cancelled. A failed load does not get here; it
  // leaves the pop-up hidden.
  ShowPopup();
}

void TCustomdxBlobPopup::SaveToFile() {
  if (IsMemo() || !FPicture || !FPicture->Graphic()) return;
  const TGraphicClass graphicClass = TPicture::FindGraphicClass(FPicture->Graphic()->ClassName());
  TSavePictureDialog dialog;
  // Without a filter set by the host, the dialog offers the formats of the picture's own class.
  dialog.SetFilter(!FPictureFilter.empty() ? FPictureFilter : GraphicFilter(graphicClass));
  dialog.SetDefaultExt(GraphicExtension(graphicClass));
  if (dialog.Execute()) FPicture->SaveToFile(dialog.FileName());
  ShowPopup();
}

// --- context menu

void TCustomdxBlobPopup::MenuItemClick(TObject* sender) {
  auto* item = dynamic_cast<TMenuItem*>(sender);
  if (!item) return;
  // Tags from 0 up are picture commands and negative ones memo commands; they must match those
  // that PopupMenuAt gives out. Separators fall to the default.
  switch (item->Tag) {
    case 0: CutToClipboard(); break;
    case 1: CopyToClipboard(); break;
    case 2: PasteFromClipboard(); break;
    case 3: ClearPicture(); break;
    case 4: LoadFromFile(); break;
    case 5: SaveToFile(); break;
    case -1: SendMessageW(Handle(), EM_UNDO, 0, 0); break;
    case -2: SendMessageW(Handle(), EM_REDO, 0, 0); break;
    case -3: SendMessageW(Handle(), WM_CUT, 0, 0); break;
    case -4: SendMessageW(Handle(), WM_COPY, 0, 0); break;
    case -5: SendMessageW(Handle(), WM_PASTE, 0, 0); break;
    case -6: SendMessageW(Handle(), WM_CLEAR, 0, 0); break;
    // For a rich edit the range from 0 to -1 means the whole text.
    case -7: SetSelection(0, -1, false); break;
    default: break;
  }
}

void TCustomdxBlobPopup::PopupMenuAt(POINT p) {
  if (!FEditPopupMenu) FEditPopupMenu = std::make_unique<TPopupMenu>(nullptr);
  TMenuItem& items = FEditPopupMenu->Items();
  // The items are built anew at each opening, so their enabled state fits the present selection,
  // clipboard and read-only setting.
  items.Clear();
  // The picture commands show the toolbar's glyphs (the memo's have no image index).
  FEditPopupMenu->SetImages(IsMemo() ? nullptr : &GetToolbarImages());
  auto add = [&](const WideString& caption, int tag, bool enabled) {
    auto* item = new TMenuItem(FEditPopupMenu.get());
    item->SetCaption(caption);
    item->Tag = tag;
    // The tag of a picture command is also its index among the toolbar's images, so renumbering
    // one changes both.
    item->ImageIndex = tag >= 0 && tag != kBlobSeparatorTag ? tag : -1;
    item->SetEnabled(enabled);
    item->OnClick = [this](TObject* s) { MenuItemClick(s); };
    items.Add(item);
  };
  if (IsMemo()) {
    int start = 0, end = 0;
    GetSelection(start, end);
    const bool selection = end > start;
    const int length = GetWindowTextLengthW(Handle());
    add(EditMenuCaption(0), -1, SendMessageW(Handle(), EM_CANUNDO, 0, 0) != 0);
    add(EditMenuCaption(1), -2, SendMessageW(Handle(), EM_CANREDO, 0, 0) != 0);
    add(L"-", kBlobSeparatorTag, true);
    add(EditMenuCaption(2), -3, selection && !FReadOnly);
    add(EditMenuCaption(3), -4, selection);
    add(EditMenuCaption(4), -5, !FReadOnly && CanPaste());
    add(EditMenuCaption(5), -6, selection && !FReadOnly);
    add(L"-", kBlobSeparatorTag, true);
    add(EditMenuCaption(6), -7, !(start == 0 && end >= length));
  } else {
    const bool picture = HasPicture();
    add(PopupToolBarCaption(ptbCut), 0, picture && !FReadOnly);
    add(PopupToolBarCaption(ptbCopy), 1, picture);
    add(PopupToolBarCaption(ptbPaste), 2, !FReadOnly && CanPaste());
    add(PopupToolBarCaption(ptbDelete), 3, picture && !FReadOnly);
    add(L"-", kBlobSeparatorTag, true);
    // The host can leave out loading and saving; the separator above them is added either way.
    if (ShowExPopupItems) {
      add(PopupToolBarCaption(ptbLoad), 4, !FReadOnly);
      add(PopupToolBarCaption(ptbSave), 5, picture);
    }
  }
  FEditPopupMenu->Popup(p.x, p.y);
}

void TCustomdxBlobPopup::WMContextMenu(TMessage& message) {
  if (!IsMemo() && !ShowPicturePopup) return;
  POINT p{short(LOWORD(message.LParam)), short(HIWORD(message.LParam))};
  // Both coordinates are -1 when the menu was called from the keyboard. The caret's position is
  // used then, kept within the client width and turned into screen coordinates.
  if (p.x == -1 && p.y == -1) {
    GetCaretPos(&p);
    if (p.x > ClientWidth()) p.x = ClientWidth();
    p = ClientToScreen(p);
  }
  PopupMenuAt(p);
  message.Result = 0;
}

}  // namespace tvk
