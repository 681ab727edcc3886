/*
 * Draws and drives a complete scroll bar: hit testing, held-press repetition, thumb dragging, keys
 * and painting in a classic, skinned, themed or custom look. The rectangles are worked out on
 * demand from the range, page, position and button size, and both the hit test and the painting
 * use them, so the two agree. A mouse press records the pressed element with its rectangle method
 * and scroll code; the timer then repeats the step until EndPress clears that state. Steps pass
 * through DoScroll, which asks OnScroll before it sets the position. FUsedMax is derived, so
 * UpdateUsedMax has to run after a change of range or page and before a position is limited by it.
 */
#include "XPScrolls.h"

#include "XPControlUtils.h"
#include "XPGraphics.h"
#include "Themes.h"
#include "XPSystem.h"

#include <uxtheme.h>
#include <vssym32.h>

#include <algorithm>
#include <climits>
#include <cstdint>

namespace tvk {

namespace {

// TResourceManager reaches these rows by index, so a row added or moved here means changing the
// numbers there too.
constexpr TSkinRow kScrollSkinRows[] = {
    {L"SCROLLARROWS", TSkinKind::skBitmapHandle},
    {L"SCROLLARROWGLYPHS", TSkinKind::skBitmapHandle},
    {L"SCROLLSHAFTHORIZONTAL", TSkinKind::skBitmapHandle},
    {L"SCROLLSHAFTVERTICAL", TSkinKind::skBitmapHandle},
    {L"SCROLLTHUMBHORIZONTAL", TSkinKind::skBitmapHandle},
    {L"SCROLLTHUMBVERTICAL", TSkinKind::skBitmapHandle},
    {L"SCROLLTHUMBGRIPPERHORIZONTAL", TSkinKind::skBitmapHandle},
    {L"SCROLLTHUMBGRIPPERVERTICAL", TSkinKind::skBitmapHandle},
    {L"STDSCROLLPATTERN", TSkinKind::skAlphaTemplate},
};
// One cache serves all the bars. The handles it gives out are used but not deleted by the painting
// code; XPScrollsShutdown releases them.
TSkinCache gScrollSkins(kScrollSkinRows);

// Names the cache rows. In each pair the horizontal picture comes first and the vertical one
// follows, so Thumb(true) is row 5.
class TResourceManager {
public:
  static HBITMAP Arrows() { return gScrollSkins.BitmapHandle(0); }
  static HBITMAP ArrowGlyphs() { return gScrollSkins.BitmapHandle(1); }
  static HBITMAP Shaft(bool vertical) { return gScrollSkins.BitmapHandle(vertical ? 3 : 2); }
  static HBITMAP Thumb(bool vertical) { return gScrollSkins.BitmapHandle(vertical ? 5 : 4); }
  static HBITMAP ThumbGripper(bool vertical) { return gScrollSkins.BitmapHandle(vertical ? 7 : 6); }
  static TAlphaImage& ScrollPattern() { return gScrollSkins.AlphaImage(8); }
};

// UpdateHotElement sets this wait after the first step of a press; DoScroll puts the shorter
// interval back at each later step.
constexpr UINT kRepeatDelay = 200;
constexpr UINT kRepeatInterval = 30;
// Skin pictures stack their states downwards in cells of this height, so the pressed state, 2,
// starts at y = 34.
constexpr int kSkinCell = 17;
constexpr int kGlyphCell = 9;
constexpr int kGripperCell = 8;
constexpr int kGripperLength = 20;

// Hover states of the themed arrows (newer systems).
constexpr int kArrowHover[] = {17, 18, 19, 20};  // up, down, left, right

// MulDiv over 64-bit values: a range may hold more positions than an int
// counts. Rounds as MulDiv does (halves away from zero); -1 for a zero divisor.
std::int64_t ScaleScrollSpan(std::int64_t value, std::int64_t numerator, std::int64_t denominator) {
  if (denominator == 0) return -1;
  // The sign moves to the value because the rounding below looks only at the product's sign.
  // FUsedMax can lie below FMin, which makes a caller's divisor negative.
  if (denominator < 0) {
    value = -value;
    denominator = -denominator;
  }
  const std::int64_t product = value * numerator;
  // Division truncates toward zero, so half the divisor is added away from zero first: 5 * 1 / 2
  // becomes (5 + 1) / 2 = 3, and -5 * 1 / 2 becomes -3.
  return (product >= 0 ? product + denominator / 2 : product - denominator / 2) / denominator;
}

// The scroll bar's positions are ints: a value worked out wider comes back into range.
int ClampScrollPosition(std::int64_t value, int lowest, int highest) {
  // std::clamp needs an upper bound no lower than the lower one. With FMin 0, FMax 10 and a page
  // of 50, FUsedMax is -39; the max turns that into 0 and the position stays at FMin.
  return int(std::clamp<std::int64_t>(value, lowest, std::max(lowest, highest)));
}

void SolidRect(HDC dc, const RECT& r, TColor brushColor, TColor penColor) {
  HBRUSH brush = CreateSolidBrush(ColorToRGB(brushColor));
  HPEN pen = CreatePen(PS_SOLID, 1, ColorToRGB(penColor));
  HGDIOBJ oldBrush = SelectObject(dc, brush), oldPen = SelectObject(dc, pen);
  Rectangle(dc, r.left, r.top, r.right, r.bottom);
  // The old objects go back first, since GDI does not delete a brush or pen that is still selected
  // into a device context.
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(brush);
  DeleteObject(pen);
}

// A line along each long edge and the band between them filled.
void BandedRect(HDC dc, const RECT& r, bool vertical, TColor brushColor, TColor penColor) {
  HBRUSH fill = CreateSolidBrush(ColorToRGB(brushColor));
  HBRUSH line = CreateSolidBrush(ColorToRGB(penColor));
  RECT inner = r;
  if (vertical) {
    RECT a{r.left, r.top, r.left + 1, r.bottom}, b{r.right - 1, r.top, r.right, r.bottom};
    FillRect(dc, &a, line);
    FillRect(dc, &b, line);
    inner.left += 1;
    inner.right -= 1;
  } else {
    RECT a{r.left, r.top, r.right, r.top + 1}, b{r.left, r.bottom - 1, r.right, r.bottom};
    FillRect(dc, &a, line);
    FillRect(dc, &b, line);
    inner.top += 1;
    inner.bottom -= 1;
  }
  // A rectangle two pixels across or less is used up by its lines, which leaves no band to fill.
  if (inner.right > inner.left && inner.bottom > inner.top) FillRect(dc, &inner, fill);
  DeleteObject(fill);
  DeleteObject(line);
}

// A glyph block of Bitmap, keyed on the bitmap's top-left pixel.
void GlyphBlit(HDC dc, HBITMAP bitmap, int x, int y, int width, int height, int srcX, int srcY) {
  // With no skin picture the glyph is simply left out.
  if (!bitmap) return;
  TCompatibleDC memory(dc);
  HGDIOBJ old = SelectObject(memory, bitmap);
  TColor key = TColor(GetPixel(memory, 0, 0));
  TransparentBlit(dc, x, y, width, height, memory, srcX, srcY, key);
  // The bitmap belongs to the cache and can be selected into only one device context at a time, so
  // it is taken out again for the next paint.
  SelectObject(memory, old);
}

}  // namespace

bool XPScrollsStartup() { return true; }
void XPScrollsShutdown() { gScrollSkins.Release(); }

// FBtnSize gets the system's size at once because UpdateButtonSize does nothing until the window
// exists.
TCustomXPScrollBar::TCustomXPScrollBar(TComponent* owner) : TXPCustomControl(owner), FBtnSize(GetScrollBarSize()) {
  SetBounds(Left(), Top(), 121, GetScrollBarSize());
  SetTabStop(true);
  SetControlStyle((ControlStyle() & ~TControlStyle(csSetCaption)) | csOpaque | csDisplayDragImage);
  FTimer = std::make_unique<TTimer>(nullptr);
  // The timer runs only during a press; UpdateHotElement is where it gets switched on.
  FTimer->SetEnabled(false);
  FTimer->SetOnTimer([this](TObject* sender) { TimerTick(sender); });
  FArrowImage = std::make_unique<TPicture>();
  FButtonImage = std::make_unique<TAlphaBitmap>();
  FThumbImage = std::make_unique<TAlphaBitmap>();
  FShaftImage = std::make_unique<TAlphaBitmap>();
  auto changed = [this](TObject* sender) { PictureChanged(sender); };
  FArrowImage->OnChange = changed;
  FButtonImage->OnChange = changed;
  FThumbImage->OnChange = changed;
  FShaftImage->OnChange = changed;
}

TCustomXPScrollBar::~TCustomXPScrollBar() {
  // The timer and the pictures call back through a plain pointer to this bar, so they are silenced
  // before the members are destroyed.
  FTimer->SetEnabled(false);
  FArrowImage->OnChange = nullptr;
  FButtonImage->OnChange = nullptr;
  FThumbImage->OnChange = nullptr;
  FShaftImage->OnChange = nullptr;
}

void TCustomXPScrollBar::PictureChanged(TObject*) {
  // The other looks never draw these pictures, so a change to one needs no repaint there.
  if (FLookAndFeel == TXPLookAndFeel::xlfCustom) Invalidate();
}

void TCustomXPScrollBar::SetParams(int position, int min, int max) {
  // A range with max below min is ignored as a whole: neither the position nor the limits change
  // and OnChange is not called.
  if ((position == FPosition && min == FMin && max == FMax) || max < min) return;
  FMin = min;
  FMax = max;
  // This has to come before the clamp, which uses FUsedMax. With 0 to 100 and a page of 10 the
  // last position is 91, so a request for 95 lands on 91.
  UpdateUsedMax();
  FPosition = ClampScrollPosition(position, FMin, FUsedMax);
  // Repainted before OnChange hears of it: a raising handler leaves the bar showing its place.
  Invalidate();
  Change();
}

void TCustomXPScrollBar::SetPageSize(int value) {
  // A range of more positions than an int counts has no position past Max to
  // give a page of 0 to: its page is at least 1.
  const std::int64_t range = RangeSize();
  const int least = range > INT_MAX ? 1 : 0;
  value = int(std::clamp<std::int64_t>(value, least, std::clamp<std::int64_t>(range, least, INT_MAX)));
  if (value == FPageSize) return;
  FPageSize = value;
  UpdateUsedMax();
  Invalidate();
}

void TCustomXPScrollBar::SetKind(TScrollBarKind value) {
  if (value == FKind) return;
  // The kind changes before the bounds do, because SetBounds goes on to work out the button size
  // along the new direction. While loading, width and height are left as they are, since a swap
  // would turn stored bounds round.
  FKind = value;
  if (!Loading()) SetBounds(Left(), Top(), Height(), Width());
  Invalidate();
}

void TCustomXPScrollBar::SetBelongsToControl(bool value) {
  if (value == FBelongsToControl) return;
  FBelongsToControl = value;
  // CreateParams reads this flag when it picks the window's edge style, so the window has to be
  // made again.
  RecreateWnd();
}

void TCustomXPScrollBar::Change() {
  if (OnChange) CallHandler(OnChange, this);
}

void TCustomXPScrollBar::Scroll(TScrollCode scrollCode, int& pos) {
  // The handler gets pos by reference and may change it; DoScroll sets whatever comes back.
  if (OnScroll) CallHandler(OnScroll, this, scrollCode, pos);
}

void TCustomXPScrollBar::CreateParams(TCreateParams& params) {
  Inherited::CreateParams(params);
  // Theme mode 0 is the classic look, 1 the skins and 2 the system's theme, as the painting below
  // shows. Only a classic bar that stands alone gets the sunken edge.
  if (GetThemeMode() == 0 && !FBelongsToControl) params.ExStyle |= WS_EX_STATICEDGE;
}

void TCustomXPScrollBar::CreateHandle() {
  Inherited::CreateHandle();
  // Earlier calls of UpdateButtonSize returned early for want of a handle, so the size is worked
  // out here for the first time.
  UpdateButtonSize();
}

void TCustomXPScrollBar::SetBounds(int left, int top, int width, int height) {
  // The inherited resize can run handlers that free the bar, so the button size is touched only if
  // the bar is still there.
  if (LivesThrough(*this, [&] { Inherited::SetBounds(left, top, width, height); })) UpdateButtonSize();
}

// A bar aligned to an edge takes that edge's direction. FKind is written directly because SetKind
// would also swap width and height, against the bounds the alignment gives.
void TCustomXPScrollBar::RequestAlign() {
  Inherited::RequestAlign();
  switch (Align()) {
    case TAlign::alTop:
    case TAlign::alBottom: FKind = TScrollBarKind::sbHorizontal; break;
    case TAlign::alLeft:
    case TAlign::alRight: FKind = TScrollBarKind::sbVertical; break;
    default: break;
  }
}

// ---- Geometry

RECT TCustomXPScrollBar::Along(int from, int to, int acrossFrom, int acrossTo) const {
  // Lets the geometry be written once for both directions. Along(17, 40, 0, 15) is {17, 0, 40, 15}
  // on a horizontal bar and {0, 17, 15, 40} on a vertical one.
  return Vertical() ? RECT{acrossFrom, from, acrossTo, to} : RECT{from, acrossFrom, to, acrossTo};
}

void TCustomXPScrollBar::UpdateButtonSize() {
  if (!HandleAllocated()) return;
  // Buttons are square while two of them fit. A bar 17 thick and 30 long is shorter than 34, so
  // each button gets 15 and no track is left.
  FBtnSize = Length() < 2 * Thickness() ? Length() / 2 : Thickness();
  Invalidate();
}

void TCustomXPScrollBar::UpdateUsedMax() {
  if (FPageSize < 1 && RangeSize() > INT_MAX) FPageSize = 1;
  // The last position is the one where the page still ends at Max: Max 100 with a page of 10 gives
  // 91. A page of 0 gives 101, one past Max, and for the largest int that sum needs the wider type
  // and the clamp.
  FUsedMax = int(std::clamp<std::int64_t>(std::int64_t(FMax) - FPageSize + 1, INT_MIN, INT_MAX));
}

// Returns where the thumb begins and also stores its length in TrackThumbSize, so callers have to
// call this before they read that field. Take a bar 134 long and 17 thick, with 100 positions from
// 0 to 99 and a page of 10: the track is 100, the thumb is raised from 10 to 17, and FUsedMax is
// 90. Position 45 then starts at 17 + 42 = 59, and position 90 at 100, where the thumb just
// touches the end button.
int TCustomXPScrollBar::ThumbStart() {
  const int track = std::max(0, Length() - 2 * FBtnSize);
  // As thick as the bar where the track has room for that, never longer than the track.
  const std::int64_t scaled = std::max<std::int64_t>(ScaleScrollSpan(FPageSize, track, RangeSize()), Thickness());
  TrackThumbSize = int(std::min<std::int64_t>(scaled, track));
  // With a single position the divisor below would be zero, and the -1 that comes back would push
  // the thumb a pixel into the start button.
  if (FMin == FUsedMax) return FBtnSize;
  return FBtnSize + int(ScaleScrollSpan(std::int64_t(FPosition) - FMin, track - TrackThumbSize,
                                        std::int64_t(FUsedMax) - FMin));
}

RECT TCustomXPScrollBar::StartButtonRect() { return Along(0, FBtnSize, 0, Thickness()); }

RECT TCustomXPScrollBar::EndButtonRect() { return Along(Length() - FBtnSize, Length(), 0, Thickness()); }

RECT TCustomXPScrollBar::ThumbRect() {
  int start = ThumbStart();
  return Along(start, start + TrackThumbSize, 0, Thickness());
}

RECT TCustomXPScrollBar::BeforeThumbRect() { return Along(FBtnSize, ThumbStart(), 0, Thickness()); }

RECT TCustomXPScrollBar::AfterThumbRect() {
  int start = ThumbStart();
  return Along(start + TrackThumbSize, Length() - FBtnSize, 0, Thickness());
}

RECT TCustomXPScrollBar::GripperRect() {
  int start = ThumbStart();
  int middle = start + TrackThumbSize / 2;
  int across = Thickness();
  // The gripper takes the middle half across the bar: from 4 to 12 on a bar 17 thick.
  return Along(middle - kGripperLength / 2, middle + kGripperLength / 2, across / 4, across * 3 / 4);
}

RECT TCustomXPScrollBar::ElementRect(TXPScrollElem element) {
  switch (element) {
    case TXPScrollElem::pseStartButton: return StartButtonRect();
    case TXPScrollElem::pseBeforeThumb: return BeforeThumbRect();
    case TXPScrollElem::pseThumb: return ThumbRect();
    case TXPScrollElem::pseAfterThumb: return AfterThumbRect();
    case TXPScrollElem::pseEndButton: return EndButtonRect();
    // An empty rectangle contains no point, so an element without a place is never hit.
    default: return RECT{};
  }
}

// ---- Hit test, repeat and steps

TXPScrollElem TCustomXPScrollBar::ElementAt(POINT point) {
  static constexpr TXPScrollElem kOrder[] = {TXPScrollElem::pseStartButton, TXPScrollElem::pseEndButton,
                                             TXPScrollElem::pseBeforeThumb, TXPScrollElem::pseAfterThumb,
                                             TXPScrollElem::pseThumb};
  for (TXPScrollElem element : kOrder) {
    RECT r = ElementRect(element);
    // PtInRect leaves out the right and bottom edges, so the pixel where a button ends already
    // belongs to the next element.
    if (PtInRect(&r, point)) return element;
  }
  return TXPScrollElem::pseNone;
}

bool TCustomXPScrollBar::InPressedElement(POINT point) {
  // A thumb press has no rectangle method, so it counts as outside here and never repeats. For the
  // others the rectangle is asked for afresh each time: a press on the track stops paging once the
  // thumb has come under the pointer.
  if (PressedXPScrollElem == TXPScrollElem::pseNone || !FGetRectFunc) return false;
  RECT r = (this->*FGetRectFunc)();
  return PtInRect(&r, point) != 0;
}

void TCustomXPScrollBar::UpdateHotElement(POINT point) {
  HotXPScrollElem = ElementAt(point);
  Invalidate();
  // A drag is handled by WMMouseMove alone and never uses the timer.
  if (PressedXPScrollElem == TXPScrollElem::pseThumb) return;
  const bool inside = InPressedElement(point);
  // A pointer that has left the pressed element stops the repetition, but the press itself stays,
  // so moving back in starts it again.
  FTimer->SetEnabled(false);
  if (inside) {
    // One step at once, then the delay before the repetition.
    if (!RepeatStep()) return;
    // The delay is set after the step, since DoScroll has just set the shorter interval.
    FTimer->SetInterval(kRepeatDelay);
    FTimer->SetEnabled(true);
  }
}

POINT TCustomXPScrollBar::CursorPoint() {
  POINT cursor{};
  GetCursorPos(&cursor);
  return ScreenToClient(cursor);
}

void TCustomXPScrollBar::UpdateHotElementAtCursor() { UpdateHotElement(CursorPoint()); }

void TCustomXPScrollBar::TimerTick(TObject*) {
  // A held press may page the thumb under a pointer that does not move, and
  // no mouse message tells of it: the pointer is asked at every step.
  const POINT point = HandleAllocated() ? CursorPoint() : POINT{-1, -1};
  if (!InPressedElement(point)) {
    FTimer->SetEnabled(false);
    if (HandleAllocated()) {
      HotXPScrollElem = ElementAt(point);
      Invalidate();
    }
    return;
  }
  RepeatStep();
}

bool TCustomXPScrollBar::RepeatStep() {
  // Steps run through FRepeatSteps so that an EndPress arriving from inside a step's handler can
  // hold its own notices back until that step has finished.
  return FRepeatSteps.Step(*this, [this] { DoScroll(FTimerCode); });
}

void TCustomXPScrollBar::DoScroll(TScrollCode scrollCode) {
  FTimer->SetInterval(kRepeatInterval);
  // A step past either end stops there, though it would pass the int's own.
  std::int64_t next = FPosition;
  switch (scrollCode) {
    case TScrollCode::scLineUp: next -= FSmallChange; break;
    case TScrollCode::scLineDown: next += FSmallChange; break;
    case TScrollCode::scPageUp: next -= FLargeChange; break;
    case TScrollCode::scPageDown: next += FLargeChange; break;
    case TScrollCode::scTop: next = FMin; break;
    case TScrollCode::scBottom: next = FUsedMax; break;
    // The tracking, position and end codes move nothing: OnScroll hears of them with the present
    // position.
    default: break;
  }
  // The handler sees a position already within the range: from 88 with a large change of 10 and a
  // last position of 91, it is offered 91 rather than 98.
  int pos = ClampScrollPosition(next, FMin, FUsedMax);
  Scroll(scrollCode, pos);
  SetPosition(pos);
}

// Gives 0 for normal, 1 for hot, 2 for pressed and 3 for disabled. The painting uses the number as
// a cell index in the skins and, plus one, as the theme's state. Disabled wins over pressed, and
// pressed over hot.
int TCustomXPScrollBar::ElementState(TXPScrollElem element) {
  if (!Enabled()) return 3;
  if (element == PressedXPScrollElem) return 2;
  if (element == HotXPScrollElem) return 1;
  return 0;
}

// ---- Mouse and keys

void TCustomXPScrollBar::WMLButtonDown(TMessage& message) {
  // The press's own handler and the focus the click brings run the program's
  // handlers: one may free, hide or disable the bar, which then starts no press.
  TControlFreeWatch watch(*this);
  TVK_INHERITED(message);
  if (watch.Freed()) return;
  auto* owner = dynamic_cast<TWinControl*>(Owner());
  // A bar that is part of another control hands the focus to that control instead of taking it.
  if (FBelongsToControl && owner) {
    if (owner->CanFocus()) owner->SetFocus();
  } else if (CanFocus()) {
    SetFocus();
  }
  if (watch.Freed()) return;
  if (!Visible() || !Enabled() || !HandleAllocated()) {
    // The inherited handling may already have captured the mouse. No press begins, so no EndPress
    // would give it back.
    if (HandleAllocated() && GetCapture() == Handle()) ReleaseCapture();
    return;
  }
  // With the capture held, moves and the release still arrive when the pointer is outside the bar.
  SetCapture(Handle());
  // The casts to short keep the sign: while captured, the pointer can be left of or above the bar,
  // and 0xFFFF has to read as -1.
  POINT point{short(LOWORD(message.LParam)), short(HIWORD(message.LParam))};
  struct TPress {
    TXPScrollElem Element;
    TGetRectFunc Rect;
    TScrollCode Code;
  };
  static constexpr TPress kPresses[] = {
      {TXPScrollElem::pseStartButton, &TCustomXPScrollBar::StartButtonRect, TScrollCode::scLineUp},
      {TXPScrollElem::pseEndButton, &TCustomXPScrollBar::EndButtonRect, TScrollCode::scLineDown},
      {TXPScrollElem::pseBeforeThumb, &TCustomXPScrollBar::BeforeThumbRect, TScrollCode::scPageUp},
      {TXPScrollElem::pseAfterThumb, &TCustomXPScrollBar::AfterThumbRect, TScrollCode::scPageDown},
  };
  // The thumb is assumed and gives way if the point lies in one of the four other elements.
  PressedXPScrollElem = TXPScrollElem::pseThumb;
  FGetRectFunc = nullptr;
  for (const TPress& press : kPresses) {
    RECT r = (this->*press.Rect)();
    if (PtInRect(&r, point)) {
      PressedXPScrollElem = press.Element;
      FGetRectFunc = press.Rect;
      FTimerCode = press.Code;
      break;
    }
  }
  // Stores where the pointer would be if the thumb sat at FMin. With 17 pixel buttons, a thumb
  // starting at 59 and a press at 65, this is 17 + 6 = 23.
  if (PressedXPScrollElem == TXPScrollElem::pseThumb)
    TrackThumbStart = FBtnSize + ((Vertical() ? point.y : point.x) - ThumbStart());
  UpdateHotElement(point);
}

void TCustomXPScrollBar::WMMouseMove(TMessage& message) {
  TVK_INHERITED(message);
  POINT point{short(LOWORD(message.LParam)), short(HIWORD(message.LParam))};
  UpdateHotElement(point);
  if (PressedXPScrollElem != TXPScrollElem::pseThumb) return;
  ThumbStart();  // the thumb length of the present values
  const int room = Length() - 2 * FBtnSize - TrackThumbSize;
  // A thumb with no room to move leaves the position where it is.
  if (room <= 0) return;
  int coordinate = Vertical() ? point.y : point.x;
  // The reverse of ThumbStart, turning pixels moved into positions. With TrackThumbStart 23, a
  // pointer at 106 has gone 83 pixels; if the room is 83 and the range 0 to 90, that gives
  // position 90.
  const std::int64_t along = ScaleScrollSpan(coordinate - TrackThumbStart, std::int64_t(FUsedMax) - FMin, room);
  // The position setter limits it to the range; here it only has to fit an int.
  int pos = ClampScrollPosition(FMin + along, INT_MIN, INT_MAX);
  int old = FPosition;
  SetPosition(pos);
  // OnScroll hears of tracking only when the position really moved, not for each pixel. Here the
  // position is set before the handler runs, and one that changes pos has its value set
  // afterwards.
  if (FPosition != old) DoScroll(TScrollCode::scTrack);
}

// The common end of a press, whether by release, cancelled mode, lost capture or hiding.
void TCustomXPScrollBar::EndPress(POINT point) {
  // The press is over before the capture goes, so the capture's change finds none.
  const TXPScrollElem pressed = std::exchange(PressedXPScrollElem, TXPScrollElem::pseNone);
  FGetRectFunc = nullptr;
  FTimer->SetEnabled(false);
  if (HandleAllocated() && GetCapture() == Handle()) ReleaseCapture();
  UpdateHotElement(point);
  // Told once a step whose handler let the release through has landed.
  FRepeatSteps.End([this, pressed] {
    if (pressed == TXPScrollElem::pseThumb) DoScroll(TScrollCode::scPosition);
    // Comes last in the sequence, after the final position of a drag has been told.
    DoScroll(TScrollCode::scEndScroll);
  });
}

void TCustomXPScrollBar::WMLButtonUp(TMessage& message) {
  EndPress(POINT{short(LOWORD(message.LParam)), short(HIWORD(message.LParam))});
  TVK_INHERITED(message);
}

void TCustomXPScrollBar::WMCancelMode(TMessage& message) {
  if (PressedXPScrollElem != TXPScrollElem::pseNone) EndPress(CursorPoint());
  TVK_INHERITED(message);
}

void TCustomXPScrollBar::WMCaptureChanged(TMessage& message) {
  // Another window took the mouse without a release: the press ends here.
  if (PressedXPScrollElem != TXPScrollElem::pseNone && reinterpret_cast<HWND>(message.LParam) != Handle())
    EndPress(CursorPoint());
  TVK_INHERITED(message);
}

// Windows sends this message in place of the second button-down, so a release and a press are
// played at the same point. Otherwise every second click of a quick series would not step.
void TCustomXPScrollBar::WMLButtonDblClk(TMessage& message) {
  TMessage up = message, down = message;
  up.Msg = WM_LBUTTONUP;
  down.Msg = WM_LBUTTONDOWN;
  WMLButtonUp(up);
  WMLButtonDown(down);
  TVK_INHERITED(message);
}

namespace {

struct TScrollKey {
  WORD Key;
  TScrollCode Code;
};
// Both pairs of arrow keys work whatever the bar's direction.
constexpr TScrollKey kScrollKeys[] = {
    {VK_PRIOR, TScrollCode::scPageUp},   {VK_NEXT, TScrollCode::scPageDown}, {VK_END, TScrollCode::scBottom},
    {VK_HOME, TScrollCode::scTop},       {VK_LEFT, TScrollCode::scLineUp},   {VK_UP, TScrollCode::scLineUp},
    {VK_RIGHT, TScrollCode::scLineDown}, {VK_DOWN, TScrollCode::scLineDown},
};

const TScrollKey* FindScrollKey(WPARAM key) {
  for (const TScrollKey& row : kScrollKeys)
    if (row.Key == key) return &row;
  return nullptr;
}

}  // namespace

void TCustomXPScrollBar::WMKeyDown(TMessage& message) {
  if (const TScrollKey* row = FindScrollKey(message.WParam)) {
    DoScroll(row->Code);
    // Scroll keys stop here and do not reach the inherited handling; other keys go on to it.
    return;
  }
  TVK_INHERITED(message);
}

void TCustomXPScrollBar::WMKeyUp(TMessage& message) {
  TVK_INHERITED(message);
  if (FindScrollKey(message.WParam)) DoScroll(TScrollCode::scEndScroll);
}

void TCustomXPScrollBar::WMGetDlgCode(TMessage& message) {
  TVK_INHERITED(message);
  // In a dialog the arrow keys would otherwise move the focus between controls. The bit is added
  // to the inherited answer, not put in its place.
  message.Result |= DLGC_WANTARROWS;
}

void TCustomXPScrollBar::CMMouseEnter(TMessage& message) {
  TVK_INHERITED(message);
  if (HandleAllocated()) UpdateHotElementAtCursor();
}

void TCustomXPScrollBar::CMMouseLeave(TMessage& message) {
  TVK_INHERITED(message);
  // The cursor is now normally outside the bar, so the hit test finds nothing and the hot look
  // goes away.
  if (HandleAllocated()) UpdateHotElementAtCursor();
}

void TCustomXPScrollBar::CMVisibleChanged(TMessage& message) {
  TVK_INHERITED(message);
  // A hidden bar keeps the capture and its timer unless the press ends with it.
  if (!Visible() && PressedXPScrollElem != TXPScrollElem::pseNone) EndPress(CursorPoint());
}

void TCustomXPScrollBar::CMEnabledChanged(TMessage& message) {
  TVK_INHERITED(message);
  // A disabled bar is drawn in state 3 throughout, so a change here alters all its parts.
  Invalidate();
}

// A handler only receives its message through a row here.
TVK_MESSAGE_MAP(TCustomXPScrollBar, {WM_LBUTTONDOWN, &TCustomXPScrollBar::WMLButtonDown},
                {WM_LBUTTONUP, &TCustomXPScrollBar::WMLButtonUp},
                {WM_LBUTTONDBLCLK, &TCustomXPScrollBar::WMLButtonDblClk},
                {WM_CANCELMODE, &TCustomXPScrollBar::WMCancelMode},
                {WM_CAPTURECHANGED, &TCustomXPScrollBar::WMCaptureChanged},
                {WM_MOUSEMOVE, &TCustomXPScrollBar::WMMouseMove}, {WM_KEYDOWN, &TCustomXPScrollBar::WMKeyDown},
                {WM_KEYUP, &TCustomXPScrollBar::WMKeyUp}, {WM_GETDLGCODE, &TCustomXPScrollBar::WMGetDlgCode},
                {CM_MOUSEENTER, &TCustomXPScrollBar::CMMouseEnter},
                {CM_MOUSELEAVE, &TCustomXPScrollBar::CMMouseLeave},
                {CM_VISIBLECHANGED, &TCustomXPScrollBar::CMVisibleChanged},
                {CM_ENABLEDCHANGED, &TCustomXPScrollBar::CMEnabledChanged})

// ---- Painting

void TCustomXPScrollBar::Paint() {
  if (!IsCustomLook() && GetThemeMode() == 2) {
    PaintThemed();
    return;
  }
  DrawShaft(BeforeThumbRect(), ElementState(TXPScrollElem::pseBeforeThumb));
  DrawShaft(AfterThumbRect(), ElementState(TXPScrollElem::pseAfterThumb));
  DrawThumb(ThumbRect(), ElementState(TXPScrollElem::pseThumb));
  // The third argument is the arrow's first state in a strip of four states each: up 0, down 4,
  // left 8, right 12.
  DrawButton(StartButtonRect(), ElementState(TXPScrollElem::pseStartButton), Vertical() ? 0 : 8, true);
  DrawButton(EndButtonRect(), ElementState(TXPScrollElem::pseEndButton), Vertical() ? 4 : 12, false);
}

void TCustomXPScrollBar::PaintThemed() {
  HDC dc = Canvas().Handle();
  const TThemeHandle theme(HandleAllocated() ? Handle() : nullptr, L"SCROLLBAR");
  if (!theme) {
    // No theme to draw with: the classic frame controls.
    RECT client = ClientRect();
    FillRect(dc, &client, GetSysColorBrush(COLOR_SCROLLBAR));
    DrawButton(StartButtonRect(), ElementState(TXPScrollElem::pseStartButton), Vertical() ? 0 : 8, true);
    DrawButton(EndButtonRect(), ElementState(TXPScrollElem::pseEndButton), Vertical() ? 4 : 12, false);
    return;
  }
  bool vertical = Vertical();
  auto draw = [&](int part, int state, const RECT& r) {
    // A thumb at either end leaves one side of the track empty, and that side is skipped.
    if (r.right > r.left && r.bottom > r.top) ThemeBackground(theme, dc, part, state, r);
  };
  // Theme states count from 1, hence the one added to ElementState.
  draw(vertical ? SBP_UPPERTRACKVERT : SBP_UPPERTRACKHORZ, ElementState(TXPScrollElem::pseBeforeThumb) + 1,
       BeforeThumbRect());
  draw(vertical ? SBP_LOWERTRACKVERT : SBP_LOWERTRACKHORZ, ElementState(TXPScrollElem::pseAfterThumb) + 1,
       AfterThumbRect());
  if (Enabled()) {
    int state = ElementState(TXPScrollElem::pseThumb) + 1;
    draw(vertical ? SBP_THUMBBTNVERT : SBP_THUMBBTNHORZ, state, ThumbRect());
    draw(vertical ? SBP_GRIPPERVERT : SBP_GRIPPERHORZ, state, GripperRect());
  } else {
    // A disabled bar shows no thumb: its place is filled with disabled track.
    draw(vertical ? SBP_UPPERTRACKVERT : SBP_UPPERTRACKHORZ, SCRBS_DISABLED, ThumbRect());
  }
  draw(SBP_ARROWBTN, ArrowThemeState(true), StartButtonRect());
  draw(SBP_ARROWBTN, ArrowThemeState(false), EndButtonRect());
}

int TCustomXPScrollBar::ArrowThemeState(bool isStart) {
  int arrowIndex = (Vertical() ? 0 : 8) + (isStart ? 0 : 4);
  TXPScrollElem hot = HotXPScrollElem;
  int state = ElementState(isStart ? TXPScrollElem::pseStartButton : TXPScrollElem::pseEndButton);
  // For the start arrow the test leans on the enum's order: values above pseStartButton count as
  // elsewhere, so pseNone must not sort above it.
  bool elsewhere = isStart ? hot > TXPScrollElem::pseStartButton
                           : hot != TXPScrollElem::pseNone && hot != TXPScrollElem::pseEndButton;
  // On newer systems a normal arrow has its own look while the pointer is on another part of the
  // bar. A left arrow with the thumb hot has index 8 and takes entry 2, state 19.
  if (state == 0 && elsewhere && IsVistaOrLater()) return kArrowHover[arrowIndex / 4];
  // A pressed right arrow gives 12 + 2 + 1 = 15.
  return arrowIndex + state + 1;
}

void TCustomXPScrollBar::DrawShaft(const RECT& rect, int state) {
  if (rect.right <= rect.left || rect.bottom <= rect.top) return;
  HDC dc = Canvas().Handle();
  bool vertical = Vertical();
  RECT inner = vertical ? RECT{1, 0, 16, 17} : RECT{0, 1, 17, 16};
  RECT cell{0, state * kSkinCell, kSkinCell, state * kSkinCell + kSkinCell};
  if (FLookAndFeel == TXPLookAndFeel::xlfCustom) {
    if (FShaftImage->Empty()) {
      if (state == 3)
        BandedRect(dc, rect, vertical, SubstBtnHighlightColor, SubstBtnShadowColor);
      else
        BandedRect(dc, rect, vertical, FShaftColor, FFrameColor);
    } else {
      DrawSkinBitmap(rect, inner, cell, dc, FShaftImage->Handle(), false);
    }
    return;
  }
  switch (GetThemeMode()) {
    case 0:
      if (state == 2) {
        FillRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      } else {
        HBRUSH pattern = CreatePatternBrush(TResourceManager::ScrollPattern().Handle());
        FillRect(dc, &rect, pattern);
        DeleteObject(pattern);
      }
      break;
    case 1: DrawSkinBitmap(rect, inner, cell, dc, TResourceManager::Shaft(vertical), false); break;
    // Mode 2 draws nothing here; Paint has already sent it to PaintThemed.
    default: break;
  }
}

void TCustomXPScrollBar::DrawButton(const RECT& rect, int state, int arrowIndex, bool isStart) {
  HDC dc = Canvas().Handle();
  RECT cell{0, state * kSkinCell, kSkinCell, state * kSkinCell + kSkinCell};
  if (FLookAndFeel == TXPLookAndFeel::xlfNative) {
    if (GetThemeMode() == 1) {
      DrawSkinBitmap(rect, RECT{5, 5, 12, 12}, cell, dc, TResourceManager::Arrows(), false);
      // Glyphs are stacked by arrow, then by state: a pressed left arrow is cell 8 + 2 = 10, taken
      // from y = 90.
      GlyphBlit(dc, TResourceManager::ArrowGlyphs(), (rect.left + rect.right - kGlyphCell) / 2,
                (rect.top + rect.bottom - kGlyphCell) / 2, kGlyphCell, kGlyphCell, 0,
                (state + arrowIndex) * kGlyphCell);
      return;
    }
    static constexpr UINT kArrows[] = {DFCS_SCROLLUP, DFCS_SCROLLDOWN, DFCS_SCROLLLEFT, DFCS_SCROLLRIGHT};
    static constexpr UINT kStates[] = {0, DFCS_HOT, DFCS_PUSHED, DFCS_INACTIVE};
    RECT r = rect;
    // Dividing by 4 drops the state slots from the index, so 12 picks entry 3, the right arrow.
    DrawFrameControl(dc, &r, DFC_SCROLL, kArrows[(arrowIndex / 4) & 3] | kStates[state & 3]);
    return;
  }
  if (FButtonImage->Empty()) {
    TColor brush = state == 0 ? FButtonColor : state == 3 ? SubstBtnHighlightColor : FHotButtonColor;
    SolidRect(dc, rect, brush, state == 3 ? SubstBtnShadowColor : FFrameColor);
  } else {
    DrawSkinBitmap(rect, RECT{5, 5, 12, 12}, cell, dc, FButtonImage->Handle(), false);
  }
  TGraphic* arrows = FArrowImage->Graphic();
  if (!arrows || arrows->Empty()) return;
  // The arrow strip may run either way. Its longer side tells the direction and its shorter side
  // is the size of one square cell.
  int w = arrows->Width(), h = arrows->Height();
  bool across = w > h;
  int size = across ? h : w;
  int index = state + (isStart ? 0 : 4) + (Vertical() ? 0 : 8);
  int x = (rect.left + rect.right - size) / 2, y = (rect.top + rect.bottom - size) / 2;
  // The strip drawn shifted so that only the wanted cell shows.
  int saved = 0;
  WithinBracket([&] { saved = SaveDC(dc); }, [&] { RestoreDC(dc, saved); }, [&] {
    IntersectClipRect(dc, x, y, x + size, y + size);
    // For a strip 160 by 10, a hot left arrow has index 9: the whole strip is drawn 90 pixels to
    // the left, and the clip lets only the cell from 90 to 100 show.
    RECT whole = across ? RECT{x - index * size, y, x - index * size + w, y + h}
                        : RECT{x, y - index * size, x + w, y - index * size + h};
    Canvas().StretchDraw(whole, *arrows);
  });
}

void TCustomXPScrollBar::DrawThumb(const RECT& rect, int state) {
  HDC dc = Canvas().Handle();
  bool vertical = Vertical();
  // Thumb cells are 22 along the bar and 15 across, so width and height trade places with the
  // direction.
  int cw = vertical ? 15 : 22, ch = vertical ? 22 : 15;
  RECT cell{0, state * ch, cw, state * ch + ch};
  RECT inner{5, 5, cw - 5, ch - 5};
  if (FLookAndFeel == TXPLookAndFeel::xlfNative) {
    int mode = GetThemeMode();
    if (mode == 1) {
      DrawSkinBitmap(rect, inner, cell, dc, TResourceManager::Thumb(vertical), false);
      GlyphBlit(dc, TResourceManager::ThumbGripper(vertical), (rect.left + rect.right - kGripperCell) / 2,
                (rect.top + rect.bottom - kGripperCell) / 2, kGripperCell, kGripperCell, 0, state * kGripperCell);
    } else if (mode == 0) {
      if (state == 3) {
        // A disabled classic thumb is painted as shaft, so it blends into the track.
        DrawShaft(rect, state);
      } else {
        // Classic thumbs never look pushed.
        static constexpr UINT kStates[] = {0, DFCS_HOT, DFCS_HOT, DFCS_INACTIVE};
        RECT r = rect;
        DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | kStates[state & 3]);
      }
    }
    return;
  }
  if (FThumbImage->Empty()) {
    // Hot and pressed share one colour when there is no picture.
    TColor brush = state == 0 ? FButtonColor : state == 3 ? SubstBtnHighlightColor : FHotButtonColor;
    BandedRect(dc, rect, vertical, brush, state == 3 ? SubstBtnShadowColor : FFrameColor);
  } else {
    DrawSkinBitmap(rect, inner, cell, dc, FThumbImage->Handle(), false);
  }
}

}  // namespace tvk
