/*
 * Wraps the Windows drawing objects: fonts, pens and brushes, the canvas that selects them into a
 * device context, and the pictures (bitmap, icon, metafile) drawn through it. Handles are made
 * late: a property change drops the old handle, and the next call of Handle builds one from the
 * properties. Before a handle is deleted, the canvas holding it is told through OnChange and puts
 * the context's original object back. Changes in a picture travel outward the same way, from a
 * bitmap's canvas to the bitmap to the TPicture that owns it. The geometry functions cut shapes
 * down to what a context can show, in 64 bits, before they are handed to the system.
 */
#include "Graphics.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <numeric>
#include <utility>
#include <vector>

namespace tvk {

namespace {

// Falls back to 96 when there is no screen context or the device reports zero or less, so callers
// may divide by the answer.
int ScreenPixelsPerInch() {
  TWindowDC dc(nullptr);
  int ppi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
  return ppi > 0 ? ppi : 96;
}

}  // namespace

// A colour with all the kSystemColor bits set carries a system colour index in its low byte,
// looked up on each call, so a change of the system's colours shows the next time a handle is
// built. For other values the low 24 bits are the colour.
COLORREF ColorToRGB(TColor color) {
  if ((color & kSystemColor) == kSystemColor) return GetSysColor(color & 0xFF);
  return COLORREF(color) & 0xFFFFFF;
}

namespace {
// Counts the handles announced through GdiTrackCreated and not yet freed through GdiFree. The
// bitmaps here are deleted with DeleteObject directly and do not take part. Atomic, so that
// objects of several threads can be counted.
std::atomic<long> gGdiObjectsAlive{0};
}  // namespace

void GdiTrackCreated(HGDIOBJ handle) {
  if (handle) ++gGdiObjectsAlive;
}

void GdiFree(HGDIOBJ handle) {
  // The count goes down only when the system really deleted the object. A handle counted once must
  // therefore be freed here once, and a null handle changes nothing.
  if (handle && DeleteObject(handle)) --gGdiObjectsAlive;
}

long GdiObjectsAlive() { return gGdiObjectsAlive; }

// Shifts what is drawn afterwards by (dx, dy). The origin is lowered because the system subtracts
// it from each coordinate: with the origin at 0 and dx = 10 it becomes -10, and a point drawn at x
// = 0 lands 10 units to the right.
void MoveWindowOrg(HDC dc, int dx, int dy) {
  POINT origin;
  GetWindowOrgEx(dc, &origin);
  SetWindowOrgEx(dc, origin.x - dx, origin.y - dy, nullptr);
}

// Cuts a rectangle to the clip box grown by reach on each side. With a box of 0..100, a reach of 5
// and a rectangle of -1000..50, the left edge becomes -5 and the right edge stays 50. When nothing
// of it is left, the answer is an empty rectangle at the original's top left corner, and an empty
// rectangle comes back as it was given.
RECT RectWithinReach(HDC dc, const RECT& rect, int reach) {
  if (rect.right <= rect.left || rect.bottom <= rect.top) return rect;
  RECT box{};
  const int region = GetClipBox(dc, &box);
  // Without a known clip box nothing can be ruled out, so the rectangle stays whole.
  if (region == ERROR) return rect;
  if (region == NULLREGION) return RECT{rect.left, rect.top, rect.left, rect.top};
  // In 64 bits, as a box near the limits of int would overflow when the reach is added.
  const std::int64_t left = std::int64_t(box.left) - reach, top = std::int64_t(box.top) - reach;
  const std::int64_t right = std::int64_t(box.right) + reach, bottom = std::int64_t(box.bottom) + reach;
  // Each side is the tighter of two values, so with a reach of zero or more the result fits a LONG
  // again.
  RECT reachable{LONG(std::max<std::int64_t>(rect.left, left)), LONG(std::max<std::int64_t>(rect.top, top)),
            LONG(std::min<std::int64_t>(rect.right, right)), LONG(std::min<std::int64_t>(rect.bottom, bottom))};
  if (reachable.right <= reachable.left || reachable.bottom <= reachable.top) return RECT{rect.left, rect.top, rect.left, rect.top};
  return reachable;
}

// Answers whether anything can show and where. When the clip box cannot be read, the box becomes
// the whole int range and the answer is true, so a caller draws too much rather than too little.
bool ShownBox(HDC dc, RECT& box) {
  const int region = GetClipBox(dc, &box);
  if (region == ERROR) box = RECT{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
  return region != NULLREGION;
}

namespace {

// Division that rounds towards minus infinity, where C++ rounds towards zero: -7 / 2 gives -3 and
// the correction makes it -4. An exact quotient or operands of equal sign need no correction. The
// divisor must not be zero.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// A slope N / D (D > 0).
struct TSlope {
  std::int64_t N, D;
};

// A slope with a denominator of at most 2 * Order that leaves every point of
// the grid within Order steps along of a line's start on the same side as the
// line's own slope P / Q (Q > 0, in lowest terms) does: P / Q itself when its
// denominator is that small, else the fraction of least denominator between
// the two of denominator at most Order that lie nearest it on either side (no
// fraction of so small a denominator lies between it and P / Q).
TSlope SlopeForGrid(std::int64_t P, std::int64_t Q, std::int64_t order) {
  // An example for the search below: 3 / 10 with an order of 2. The bounds start at 0/1 and 1/1,
  // and 3 / 10 lies below 1/2, so the upper bound becomes 1/2. The denominators now add up to 3,
  // more than the order, and the answer is 1/3. At one and two steps along, 1/3 and 3/10 fall
  // between the same whole pixels.
  if (Q <= 2 * order) return {P, Q};
  // The whole part is split off so that the search runs between 0 and 1, for negative slopes too:
  // -7 / 5 gives whole = -2 and r = 3. The remainder is never 0, as the fraction is in lowest
  // terms and its denominator is above 1 here.
  const std::int64_t whole = FloorDiv(P, Q), r = P - whole * Q;  // 0 < r < Q
  TSlope lo{0, 1}, hi{1, 1};
  // The bounds stay strictly below and above r / Q. The fraction between them cannot equal it,
  // since its denominator is at most the order while Q is more than twice that. So the divisors in
  // both branches are above zero, and k is at least 1, which makes each round move a bound.
  while (lo.D + hi.D <= order) {
    if (r * (lo.D + hi.D) < (lo.N + hi.N) * Q) {
      // Below the fraction between: the upper one comes down as far as it may.
      const std::int64_t k = std::min((Q * hi.N - r * hi.D - 1) / (r * lo.D - Q * lo.N), (order - hi.D) / lo.D);
      hi = {hi.N + k * lo.N, hi.D + k * lo.D};
    } else {
      // The mirror of the other branch: the lower bound goes up by as many steps as leave it
      // strictly below r / Q (the - 1 sees to that) and its denominator within the order.
      const std::int64_t k = std::min((r * lo.D - Q * lo.N - 1) / (Q * hi.N - r * hi.D), (order - lo.D) / hi.D);
      lo = {lo.N + k * hi.N, lo.D + k * hi.D};
    }
  }
  // Both bounds have denominators of at most the order, so their sum keeps to twice the order. The
  // whole part split off above is added back.
  return {whole * (lo.D + hi.D) + lo.N + hi.N, lo.D + hi.D};
}

// How far from what shows a shape may reach and still be handed whole where
// no cut of it falls on whole pixels: the system lays it out fast enough.
constexpr std::int64_t kWholeShapeReach = 1 << 16;
// The widest grid a crossing is matched against; a line's start further from
// what shows than this has its crossing rounded to the nearest pixel.
constexpr std::int64_t kWidestGrid = 1 << 24;

// Corners cut to the part of the plane within Reach of Box, one side of it at
// a time: corners outside it go, and each edge crossing it gets a corner where
// it crosses. A closed cut wraps from the last corner to the first. Where an
// edge crosses between pixels, nothing comes back, unless MatchGrid: then the
// corner is put on a line through the edge's inner end that leaves every
// pixel that can show on the side of it the edge leaves it (SlopeForGrid), a
// little beyond the side of the part.
std::optional<std::vector<TWidePoint>> CutToReach(const RECT& box, std::vector<TWidePoint> corners, int reach,
                                                  bool closed, bool matchGrid) {
  // Indexed by axis (0 across, 1 down), so that one loop body serves all four sides. Both sides
  // belong to the part that is kept.
  const std::int64_t low[2] = {std::int64_t(box.left) - reach, std::int64_t(box.top) - reach};
  const std::int64_t high[2] = {std::int64_t(box.right) + reach, std::int64_t(box.bottom) + reach};
  const auto at = [](TWidePoint& p, int axis) -> std::int64_t& { return axis == 0 ? p.X : p.Y; };
  // The order is left, right, top, bottom, and each pass works on the corners the one before it
  // left. A corner added at one side can still be cut away at a later one.
  for (int axis = 0; axis < 2 && !corners.empty(); ++axis)
    for (const bool upper : {false, true}) {
      const std::int64_t line = upper ? high[axis] : low[axis];
      // A corner exactly on the side counts as inside, so an edge that only touches the side gets
      // no extra corner.
      const auto inside = [&](TWidePoint& c) { return upper ? at(c, axis) <= line : at(c, axis) >= line; };
      std::vector<TWidePoint> next;
      // An open line has one edge fewer than corners. The list is not empty here (the loop
      // condition and the break below see to it), otherwise the unsigned subtraction would wrap.
      const std::size_t edges = closed ? corners.size() : corners.size() - 1;
      for (std::size_t i = 0; i < corners.size(); ++i) {
        TWidePoint& a = corners[i];
        // The corner goes in before the crossing of the edge that starts at it, which keeps the
        // corners in their order along the outline. For an edge coming in from outside only the
        // crossing is added, and its inner end follows in the next round.
        if (inside(a)) next.push_back(a);
        if (i >= edges) continue;
        TWidePoint& b = corners[(i + 1) % corners.size()];
        if (inside(a) == inside(b)) continue;
        // From the inner end: the crossing, exactly where it falls on a whole
        // pixel ((line - inner) * across / along in lowest terms, so nothing
        // overflows).
        TWidePoint inner = inside(a) ? a : b, outer = inside(a) ? b : a;
        // The ends lie on different sides of the line, so along is not zero, the common divisor is
        // at least 1 and the step keeps the sign of along. The offset has that sign too, as the
        // line lies between the two ends.
        const std::int64_t along = at(outer, axis) - at(inner, axis), across = at(outer, 1 - axis) - at(inner, 1 - axis);
        const std::int64_t common = std::gcd(along, across);
        const std::int64_t step = along / common, offset = line - at(inner, axis);
        TWidePoint crossing;
        // From (0, 0) to (30, 20) the common divisor is 10 and the step is 3 along for 2 across. A
        // side at 12 is 4 steps away and is crossed exactly at (12, 8), while a side at 13 falls
        // between whole pixels.
        if (offset % step == 0) {
          at(crossing, axis) = line;
          at(crossing, 1 - axis) = at(inner, 1 - axis) + offset / step * (across / common);
        } else if (!matchGrid) {
          // The caller then hands the whole shape on, which it allows only for shapes small
          // enough.
          return std::nullopt;
        } else {
          // The grid that can show, as far along as it lies from the inner
          // end, in half pixels (the system tests pixels' centres too).
          const std::int64_t sign = step < 0 ? -1 : 1;
          // The far side of the part, seen from the inner end, bounds the pixels the slope must be
          // right for. Doubled for half pixels, with two more as a margin.
          const std::int64_t farthest =
              std::max(std::abs(low[axis] - at(inner, axis)), std::abs(high[axis] - at(inner, axis)));
          if (2 * farthest + 2 <= kWidestGrid) {
            // The slope is passed with a denominator above zero, as SlopeForGrid requires. The
            // direction taken out here comes back through sign when the crossing is placed.
            const TSlope slope = SlopeForGrid(sign * (across / common), sign * step, 2 * farthest + 2);
            // Rounded up, so the corner lies on the side or beyond it by less than one
            // denominator. For the side at 13 and the slope 2 / 3 that is (13 + 2) / 3 = 5 steps,
            // which puts the corner at (15, 10).
            const std::int64_t steps = (std::abs(offset) + slope.D - 1) / slope.D;
            at(crossing, axis) = at(inner, axis) + sign * steps * slope.D;
            at(crossing, 1 - axis) = at(inner, 1 - axis) + sign * steps * slope.N;
          } else {
            // The crossing rounded to the nearest pixel (the part of the product
            // beyond 64 bits only in the rest's share, far below a pixel).
            const std::int64_t whole = offset / step, rest = offset % step;
            at(crossing, axis) = line;
            at(crossing, 1 - axis) = at(inner, 1 - axis) + whole * (across / common) +
                                     std::llround(static_cast<long double>(rest) * (across / common) / step);
          }
        }
        next.push_back(crossing);
      }
      corners = std::move(next);
      // Stops at once when everything is cut away, as the next pass needs at least one corner.
      if (corners.empty()) break;
    }
  return corners;
}

bool WithinInt(const TWidePoint& p) { return p.X >= INT_MIN && p.X <= INT_MAX && p.Y >= INT_MIN && p.Y <= INT_MAX; }

// Coordinates beyond the int range are held at its ends. This matters for wide shapes that are
// passed on uncut because the clip box could not be read.
std::vector<POINT> PointsOf(std::span<const TWidePoint> corners) {
  std::vector<POINT> points;
  points.reserve(corners.size());
  for (const TWidePoint& c : corners)
    points.push_back(POINT{LONG(ClampSize(c.X, INT_MIN, INT_MAX)), LONG(ClampSize(c.Y, INT_MIN, INT_MAX))});
  return points;
}

// Whether every corner lies within Reach of Box.
bool WithinReachOf(const RECT& box, std::span<const TWidePoint> shape, std::int64_t reach) {
  return std::all_of(shape.begin(), shape.end(), [&](const TWidePoint& c) {
    return c.X >= box.left - reach && c.X <= box.right + reach && c.Y >= box.top - reach && c.Y <= box.bottom + reach;
  });
}

// A shape within reach of what shows; whole where it is small and a cut of it
// would not fall on whole pixels; nothing when nothing of it can show.
std::vector<POINT> CutWide(HDC dc, std::span<const TWidePoint> shape, int reach, bool closed) {
  RECT box{};
  const int region = GetClipBox(dc, &box);
  // Tells the cases apart from cheap to costly: no visible region gives no points, an unreadable
  // box or a shape already within reach gives the shape as it is, and only the rest is cut.
  if (region == NULLREGION) return {};
  if (region == ERROR || shape.empty() || WithinReachOf(box, shape, reach)) return PointsOf(shape);
  const std::vector<TWidePoint> corners(shape.begin(), shape.end());
  // A small shape is cut only where all its crossings fall on whole pixels and otherwise goes on
  // whole, so its edges are drawn exactly. A larger one is always cut, with its crossings matched
  // to the grid, so for it CutToReach does not come back empty-handed.
  const bool small = std::all_of(shape.begin(), shape.end(), WithinInt) && WithinReachOf(box, shape, kWholeShapeReach);
  const std::optional<std::vector<TWidePoint>> cut = CutToReach(box, corners, reach, closed, !small);
  return cut ? PointsOf(*cut) : PointsOf(shape);
}

std::vector<TWidePoint> WideOf(std::span<const POINT> points) {
  std::vector<TWidePoint> wide;
  wide.reserve(points.size());
  for (const POINT& p : points) wide.push_back({p.x, p.y});
  return wide;
}

}  // namespace

std::vector<POINT> PolygonWithinReach(HDC dc, std::span<const POINT> polygon, int reach) {
  return CutWide(dc, WideOf(polygon), reach, true);
}

std::vector<POINT> PolygonWithinReach(HDC dc, std::span<const TWidePoint> polygon, int reach) {
  return CutWide(dc, polygon, reach, true);
}

// Cut as an open line: no edge runs from the last point back to the first. The pieces of a line
// that leaves the part and comes back are joined by an edge beyond what shows.
std::vector<POINT> PolylineWithinReach(HDC dc, std::span<const TWidePoint> polyline, int reach) {
  return CutWide(dc, polyline, reach, false);
}

// Finds which of count pieces, each extent long and placed step apart from start, overlap the
// range from low to high. The answer runs from From up to, but not including, To. With start 0,
// step 10, extent 8 and the range 25..47, piece 2 covers 20..28 and piece 4 covers 40..48, so the
// answer is 2 to 5.
TStepSpan StepsWithin(std::int64_t start, std::int64_t step, std::int64_t extent, std::int64_t count, std::int64_t low,
                      std::int64_t high) {
  TStepSpan span{0, std::max<std::int64_t>(count, 0)};
  if (extent <= 0 || high <= low) return TStepSpan{};
  // With no step all pieces lie on the same place, so either all of them show or none does.
  if (step == 0) return start < high && start + extent > low ? span : TStepSpan{};
  // Piece i shows when start + i * step lies in (low - extent, high).
  std::int64_t first, last;  // the first and the last step that shows
  if (step > 0) {
    // Both bounds are strict, hence the + 1 and - 1. In the example above first is FloorDiv(17,
    // 10) + 1 = 2, and last is -FloorDiv(-47, 10) - 1 = 4. Negating around FloorDiv rounds
    // upwards.
    first = FloorDiv(low - extent - start, step) + 1;
    last = -FloorDiv(start - high, step) - 1;
  } else {
    // For a negative step the two ends change places: the pieces move down, so high decides the
    // first one that shows and low the last.
    first = FloorDiv(start - high, -step) + 1;
    last = -FloorDiv(low - extent - start, -step) - 1;
  }
  span.From = std::max(span.From, first);
  span.To = std::min(span.To, last + 1);
  // When the visible steps lie wholly outside 0..count, the span is made empty instead of running
  // backwards.
  if (span.To < span.From) span.To = span.From;
  return span;
}

// ---- Font, pen, brush

TGraphicsObject::~TGraphicsObject() {
  // Tells a Changed that is still running on this object, further up the stack, that the object is
  // gone.
  if (FFreed) *FFreed = true;
  GdiFree(FHandle);
}

void TGraphicsObject::Changed() {
  // Users first (a canvas deselects the old handle), then the handle goes. A handler may free
  // the object with its owner: nothing of it is touched then, and an outer change learns it.
  bool freed = false;
  // Points FFreed at a flag on this call's stack, which the destructor sets. The pointer of an
  // outer Changed is kept, because a handler may change the object again and nest the calls.
  bool* const outer = std::exchange(FFreed, &freed);
  // While the object lives, the outer call's flag is put back. Once it is freed, FFreed no longer
  // exists and the news is passed straight to the outer flag. It runs on the error path too, or
  // FFreed would point at a variable that is gone.
  const auto leave = [&] {
    if (!freed)
      FFreed = outer;
    else if (outer)
      *outer = true;
  };
  try {
    if (OnChange) CallHandler(OnChange, this);
  } catch (...) {
    leave();
    throw;
  }
  leave();
  // The handle is set to null as it is freed, which makes the next call of Handle build a new one
  // from the changed properties.
  if (!freed) GdiFree(std::exchange(FHandle, nullptr));
}

// Eight points in pixels of the screen: at 96 pixels per inch MulDiv(8, 96, 72) gives 11, so the
// height is -11. A negative height means the height of the characters without the internal
// leading. FHeight is computed from FPixelsPerInch, which must be initialised before it.
TFont::TFont() : FName(kDefaultFontName), FPixelsPerInch(ScreenPixelsPerInch()), FHeight(-MulDiv(8, FPixelsPerInch, 72)) {}

void TFont::SetOutputPrecision(BYTE value) {
  if (value == FOutputPrecision) return;
  FOutputPrecision = value;
  Changed();
}

// An empty name is ignored, so the font keeps the name it has.
void TFont::SetName(const WideString& name) {
  if (name == FName || name.empty()) return;
  FName = name;
  Changed();
}

// The reverse of SetSize, with rounding: a height of -11 at 96 pixels per inch is 8.25 points and
// reads as 8. A font with a positive height (cell height) gives a negative size.
int TFont::Size() const { return -MulDiv(FHeight, 72, FPixelsPerInch); }

void TFont::SetSize(int points) { SetHeight(-MulDiv(points, FPixelsPerInch, 72)); }

void TFont::SetPitch(TFontPitch pitch) {
  if (pitch == FPitch) return;
  FPitch = pitch;
  Changed();
}

// Keeps the height in pixels, so the size in points changes with it: -11 is 8 points at 96 pixels
// per inch but 4 at 192. To keep the points, the size must be set again afterwards.
void TFont::SetPixelsPerInch(int ppi) {
  if (ppi <= 0 || ppi == FPixelsPerInch) return;
  FPixelsPerInch = ppi;
  Changed();
}

void TFont::SetHeight(int height) {
  if (height == FHeight) return;
  FHeight = height;
  Changed();
}

// Goes round Changed, so the handle and the kept description survive. The canvas is still told,
// and RequireState sets the text colour before each drawing.
void TFont::SetColor(TColor color) {
  if (color == FColor) return;
  FColor = color;
  if (OnChange) CallHandler(OnChange, this);  // the handle does not carry the colour
}

void TFont::SetStyle(TFontStyles style) {
  if (style == FStyle) return;
  FStyle = style;
  Changed();
}

void TFont::SetCharset(BYTE charset) {
  if (charset == FCharset) return;
  FCharset = charset;
  Changed();
}

// The description kept from a foreign font no longer matches once a property has changed. Without
// it, Handle builds the font from the properties alone.
void TFont::Changed() {
  FLogFont.reset();
  TGraphicsObject::Changed();
}

// Builds the font in one of two ways. A description kept by SetHandle or copied by Assign is used
// unchanged, which preserves what the properties cannot express, such as a weight between normal
// and bold or a rotation. Without one, the description is put together from the properties.
HFONT TFont::Handle() {
  if (!FHandle && FLogFont) {
    FHandle = GdiTrack(CreateFontIndirectW(&*FLogFont));
    if (!FHandle) RaiseLastOSError(L"Cannot create font");
  }
  if (!FHandle) {
    LOGFONTW lf{};
    lf.lfHeight = FHeight;
    lf.lfWeight = (FStyle & fsBold) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = (FStyle & fsItalic) ? 1 : 0;
    lf.lfUnderline = (FStyle & fsUnderline) ? 1 : 0;
    lf.lfStrikeOut = (FStyle & fsStrikeOut) ? 1 : 0;
    lf.lfCharSet = FCharset;
    lf.lfQuality = DEFAULT_QUALITY;
    lf.lfOutPrecision = FOutputPrecision;
    // Indexed by TFontPitch, so the order must follow that enumeration.
    static constexpr BYTE kPitches[] = {DEFAULT_PITCH, VARIABLE_PITCH, FIXED_PITCH};
    lf.lfPitchAndFamily = kPitches[int(FPitch)];
    // Cuts a name that is too long to 31 characters and a closing null, the size of the field.
    lstrcpynW(lf.lfFaceName, FName.c_str(), LF_FACESIZE);
    FHandle = GdiTrack(CreateFontIndirectW(&lf));
    if (!FHandle) RaiseLastOSError(L"Cannot create font");
  }
  return static_cast<HFONT>(FHandle);
}

namespace {

// A font's integer properties with the range a stream may hold for each.
struct TFontIntegerProperty {
  const wchar_t* Name;
  std::int32_t Min, Max;
  std::int32_t (*Get)(const TFont&);
  void (*Set)(TFont&, std::int32_t);
};

// The ranges keep the casts in the setters from losing bits or making values outside an
// enumeration. A new integer property needs only a row here, as DefineProperties reads and writes
// by walking this table.
constexpr TFontIntegerProperty kFontIntegerProperties[] = {
    {L"Charset", 0, 255, [](const TFont& f) { return std::int32_t(f.Charset()); },
     [](TFont& f, std::int32_t v) { f.SetCharset(BYTE(v)); }},
    {L"Color", std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(),
     [](const TFont& f) { return std::int32_t(f.Color()); }, [](TFont& f, std::int32_t v) { f.SetColor(TColor(v)); }},
    {L"Height", std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(),
     [](const TFont& f) { return std::int32_t(f.Height()); }, [](TFont& f, std::int32_t v) { f.SetHeight(v); }},
    {L"Pitch", 0, int(TFontPitch::fpFixed), [](const TFont& f) { return std::int32_t(f.Pitch()); },
     [](TFont& f, std::int32_t v) { f.SetPitch(TFontPitch(v)); }},
    {L"Style", 0, fsBold | fsItalic | fsUnderline | fsStrikeOut, [](const TFont& f) { return std::int32_t(f.Style()); },
     [](TFont& f, std::int32_t v) { f.SetStyle(TFontStyles(v)); }},
};

}  // namespace

void TFont::DefineProperties(TFiler& filer) {
  TGraphicsObject::DefineProperties(filer);
  // The handlers keep a reference to the row. That holds after the loop because the table is
  // static.
  for (const TFontIntegerProperty& p : kFontIntegerProperties)
    filer.DefineProperty(
        p.Name,
        [this, &p](TReader& reader) {
          const std::int32_t value = reader.ReadInteger();
          // Checked before the cast: a charset of 300 would otherwise become 44 without notice.
          if (value < p.Min || value > p.Max) throw EReadError(L"Invalid property value");
          p.Set(*this, value);
        },
        [this, &p](TWriter& writer) { writer.WriteInteger(p.Get(*this)); }, true);
  filer.DefineProperty(
      L"Name", [this](TReader& reader) { SetName(reader.ReadString()); },
      [this](TWriter& writer) { writer.WriteString(FName); }, true);
}

// Copies the fields directly instead of calling the setters, so that users of the font hear of one
// change and not of one for each property.
void TFont::Assign(const TPersistent& source) {
  if (const auto* f = dynamic_cast<const TFont*>(&source)) {
    FName = f->FName;
    FHeight = f->FHeight;
    FColor = f->FColor;
    FStyle = f->FStyle;
    FCharset = f->FCharset;
    FPitch = f->FPitch;
    FPixelsPerInch = f->FPixelsPerInch;
    // Taken before Changed, which clears the description (also the source's, when a font is
    // assigned to itself), and put back after it. The copy then builds its handle from the same
    // description as the source.
    const std::optional<LOGFONTW> description = f->FLogFont;
    FOutputPrecision = f->FOutputPrecision;
    Changed();
    FLogFont = description;
    return;
  }
  TGraphicsObject::Assign(source);
}

// Takes the font over: from here on this object deletes it. The properties are read back from it,
// and a handle that is no font raises before anything is changed.
void TFont::SetHandle(HFONT font) {
  LOGFONTW lf{};
  if (!font || GetObjectW(font, sizeof lf, &lf) != int(sizeof lf)) throw EInvalidOperation(L"Invalid font");
  FName = lf.lfFaceName;
  FHeight = lf.lfHeight;
  // The style knows only bold or not, so weights from FW_BOLD upwards count as bold. The exact
  // weight survives in the description kept at the end.
  FStyle = (lf.lfWeight >= FW_BOLD ? TFontStyles(fsBold) : 0) | (lf.lfItalic ? TFontStyles(fsItalic) : 0) |
           (lf.lfUnderline ? TFontStyles(fsUnderline) : 0) | (lf.lfStrikeOut ? TFontStyles(fsStrikeOut) : 0);
  FCharset = lf.lfCharSet;
  static constexpr TFontPitch kPitches[] = {TFontPitch::fpDefault, TFontPitch::fpFixed, TFontPitch::fpVariable,
                                            TFontPitch::fpDefault};
  // The low two bits of the field hold the pitch, in the system's order (default, fixed,
  // variable), which differs from the order of TFontPitch. The fourth value is read as the
  // default.
  FPitch = kPitches[lf.lfPitchAndFamily & 3];
  // The same handle given again is neither counted nor freed, since freeing it would leave the
  // object with a dead handle.
  if (font != FHandle) {
    // Users let go of the old handle before it is deleted.
    if (OnChange) CallHandler(OnChange, this);
    GdiFree(std::exchange(FHandle, GdiTrack(font)));
  }
  // Set last and kept beside the handle, for Assign to pass on. The next change that goes through
  // Changed clears it.
  FLogFont = lf;
}

void TPen::SetColor(TColor color) {
  if (color == FColor) return;
  FColor = color;
  Changed();
}

void TPen::SetWidth(int width) {
  // Limited before the comparison, so a value that is cut to the present width causes no change.
  width = ClampSize(width);
  if (width == FWidth) return;
  FWidth = width;
  Changed();
}

void TPen::SetStyle(TPenStyle style) {
  if (style == FStyle) return;
  FStyle = style;
  Changed();
}

namespace {
// The position in this table is the value of TPenMode, and both functions below rely on it. A mode
// added to the enumeration must be added here at the same place.
constexpr int kPenModeRop2[] = {R2_BLACK,      R2_WHITE,     R2_NOP,        R2_NOT,      R2_COPYPEN,    R2_NOTCOPYPEN,
                                R2_MERGEPENNOT, R2_MASKPENNOT, R2_MERGENOTPEN, R2_MASKNOTPEN, R2_MERGEPEN, R2_NOTMERGEPEN,
                                R2_MASKPEN,    R2_NOTMASKPEN, R2_XORPEN,     R2_NOTXORPEN};
}  // namespace

int PenModeToRop2(TPenMode mode) { return kPenModeRop2[int(mode)]; }

// A raster operation the table lacks is taken as pmCopy.
TPenMode PenModeOfRop2(int rop2) {
  const int* found = std::find(std::begin(kPenModeRop2), std::end(kPenModeRop2), rop2);
  return found == std::end(kPenModeRop2) ? TPenMode::pmCopy : TPenMode(found - std::begin(kPenModeRop2));
}

// The handler the canvas installs deselects the pen, and that is what makes the next RequireState
// set the new mode.
void TPen::SetMode(TPenMode mode) {
  if (mode == FMode) return;
  FMode = mode;
  if (OnChange) CallHandler(OnChange, this);  // the handle does not carry the mode
}

HPEN TPen::Handle() {
  if (!FHandle) {
    // Indexed by TPenStyle, so the order must follow that enumeration.
    static constexpr int kStyles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_NULL, PS_INSIDEFRAME};
    FHandle = GdiTrack(CreatePen(kStyles[int(FStyle)], FWidth, ColorToRGB(FColor)));
    if (!FHandle) RaiseLastOSError(L"Cannot create pen");
  }
  return static_cast<HPEN>(FHandle);
}

void TPen::Assign(const TPersistent& source) {
  if (const auto* p = dynamic_cast<const TPen*>(&source)) {
    FColor = p->FColor;
    FWidth = p->FWidth;
    FStyle = p->FStyle;
    FMode = p->FMode;
    Changed();
    return;
  }
  TGraphicsObject::Assign(source);
}

// Since this sets the style to solid, a hatched brush in a colour needs the colour first and the
// style after it. Setting the present colour on a clear or hatched brush still counts as a change.
void TBrush::SetColor(TColor color) {
  if (color == FColor && FStyle == TBrushStyle::bsSolid) return;
  FColor = color;
  FStyle = TBrushStyle::bsSolid;  // a colour given means a solid brush
  Changed();
}

void TBrush::SetStyle(TBrushStyle style) {
  if (style == FStyle) return;
  FStyle = style;
  Changed();
}

HBRUSH TBrush::Handle() {
  if (!FHandle) {
    // The clear style and the solid one have their own calls, and the remaining styles are hatches
    // numbered from bsHorizontal.
    if (FStyle == TBrushStyle::bsClear) FHandle = GdiTrack(GetStockObject(NULL_BRUSH));  // freed like the rest
    else if (FStyle == TBrushStyle::bsSolid) FHandle = GdiTrack(CreateSolidBrush(ColorToRGB(FColor)));
    // The hatches in their order: HS_HORIZONTAL to HS_DIAGCROSS.
    else FHandle = GdiTrack(CreateHatchBrush(int(FStyle) - int(TBrushStyle::bsHorizontal), ColorToRGB(FColor)));
    if (!FHandle) RaiseLastOSError(L"Cannot create brush");
  }
  return static_cast<HBRUSH>(FHandle);
}

void TBrush::Assign(const TPersistent& source) {
  if (const auto* b = dynamic_cast<const TBrush*>(&source)) {
    FColor = b->FColor;
    FStyle = b->FStyle;
    Changed();
    return;
  }
  TGraphicsObject::Assign(source);
}

// ---- TCanvas

TCanvas::TCanvas() {
  // A changed object's old handle must leave the context before it is deleted.
  auto restore = [this](HGDIOBJ& old, HGDIOBJ& selected) {
    // The context's original object goes back in, and the selected one is forgotten, so the next
    // RequireState selects the new handle. The original stays remembered. Without a context or a
    // selection there is nothing to put back.
    if (FHandle && old && selected) SelectObject(FHandle, old);
    selected = nullptr;
  };
  // These three handlers belong to the canvas. Replacing one of them would let a changed object
  // delete a handle that is still selected.
  FFont.OnChange = [this, restore](TObject*) { restore(FOldFont, FSelFont); };
  FPen.OnChange = [this, restore](TObject*) { restore(FOldPen, FSelPen); };
  FBrush.OnChange = [this, restore](TObject*) { restore(FOldBrush, FSelBrush); };
}

// Puts the context's own objects back but does not delete the context. A derived class that made
// one has to delete it itself.
TCanvas::~TCanvas() { DeselectHandles(); }

// Gives CreateHandle the chance to supply a context on first use, and raises when there is still
// none afterwards.
HDC TCanvas::Handle() {
  if (!FHandle) CreateHandle();
  if (!FHandle) throw EInvalidOperation(L"Canvas does not allow drawing");
  return FHandle;
}

// Leaves the former context as it was found before taking the new one. Neither context is deleted
// here.
void TCanvas::SetHandle(HDC dc) {
  if (dc == FHandle) return;
  DeselectHandles();
  FHandle = dc;
}

// Also forgets the context, so a caller that wants to delete it must fetch the handle first, as
// TBitmapCanvas::FreeContext does.
void TCanvas::DeselectHandles() {
  if (FHandle) {
    if (FOldFont) SelectObject(FHandle, FOldFont);
    if (FOldPen) SelectObject(FHandle, FOldPen);
    if (FOldBrush) SelectObject(FHandle, FOldBrush);
  }
  FOldFont = FOldPen = FOldBrush = nullptr;
  FSelFont = FSelPen = FSelBrush = nullptr;
  FHandle = nullptr;
}

// Brings the context in line with the font, pen and brush, and must run before each drawing that
// uses them. Handles that are already selected are left alone, so repeated drawing costs little.
void TCanvas::RequireState() {
  HDC dc = Handle();
  auto select = [dc](HGDIOBJ want, HGDIOBJ& selected, HGDIOBJ& old) {
    if (selected == want) return false;
    HGDIOBJ previous = SelectObject(dc, want);
    // Only the first object taken out is the context's own. It is the one that must be put back in
    // the end.
    if (!old) old = previous;
    selected = want;
    return true;
  };
  select(FFont.Handle(), FSelFont, FOldFont);
  // The pen's handle does not carry its mode. Setting it only on a new selection is enough,
  // because a change of mode deselects the pen through OnChange.
  if (select(FPen.Handle(), FSelPen, FOldPen)) SetROP2(dc, PenModeToRop2(FPen.Mode()));
  select(FBrush.Handle(), FSelBrush, FOldBrush);
  SetTextColor(dc, ColorToRGB(FFont.Color()));
  // The brush decides what is behind text: nothing for a clear brush, else the brush's colour.
  if (FBrush.Style() == TBrushStyle::bsClear) {
    SetBkMode(dc, TRANSPARENT);
  } else {
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, ColorToRGB(FBrush.Color()));
  }
}

// Called after drawing. For a bitmap's canvas this is how the bitmap learns that its picture has
// changed.
void TCanvas::Changed() {
  if (OnChange) CallHandler(OnChange, this);
}

void TCanvas::FillRect(const RECT& rect) {
  RequireState();
  ::FillRect(FHandle, &rect, FBrush.Handle());
  Changed();
}

void TCanvas::FrameRect(const RECT& rect) {
  RequireState();
  ::FrameRect(FHandle, &rect, FBrush.Handle());
  Changed();
}

void TCanvas::Rectangle(int left, int top, int right, int bottom) {
  RequireState();
  ::Rectangle(FHandle, left, top, right, bottom);
  Changed();
}

// Moves the pen position only, so it needs neither the selected objects nor a report of a change.
void TCanvas::MoveTo(int x, int y) { MoveToEx(Handle(), x, y, nullptr); }

void TCanvas::LineTo(int x, int y) {
  RequireState();
  ::LineTo(FHandle, x, y);
  Changed();
}

void TCanvas::Polygon(std::span<const POINT> points) {
  RequireState();
  ::Polygon(FHandle, points.data(), int(points.size()));
  Changed();
}

void TCanvas::Polyline(std::span<const POINT> points) {
  RequireState();
  ::Polyline(FHandle, points.data(), int(points.size()));
  Changed();
}

void TCanvas::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  RequireState();
  ::Pie(FHandle, x1, y1, x2, y2, x3, y3, x4, y4);
  Changed();
}

void TCanvas::TextOut(int x, int y, const WideString& text) {
  RequireState();
  ExtTextOutW(FHandle, x, y, TextFlags, nullptr, text.c_str(), UINT(text.size()), nullptr);
  Changed();
}

void TCanvas::TextRect(const RECT& rect, int x, int y, const WideString& text) {
  RequireState();
  // With a clear brush the rectangle's background is left as it is, and the text is only clipped
  // to it. Otherwise the rectangle is filled first.
  UINT options = ETO_CLIPPED | TextFlags | (FBrush.Style() == TBrushStyle::bsClear ? 0 : ETO_OPAQUE);
  ExtTextOutW(FHandle, x, y, options, &rect, text.c_str(), UINT(text.size()), nullptr);
  Changed();
}

// The rectangle is in and out: with DT_CALCRECT in the format the system writes the measured size
// into it and draws nothing.
void TCanvas::DrawText(RECT& rect, const WideString& text, UINT format) {
  RequireState();
  DrawTextW(FHandle, text.c_str(), int(text.size()), &rect, format);
  Changed();
}

SIZE TCanvas::TextExtent(const WideString& text) {
  // The font must be selected first, or the text would be measured in whatever font the context
  // holds.
  RequireState();
  SIZE size{};
  GetTextExtentPoint32W(FHandle, text.c_str(), int(text.size()), &size);
  return size;
}

void TCanvas::Draw(int x, int y, TGraphic& graphic) {
  if (graphic.Empty()) return;
  RequireState();
  graphic.Draw(*this, RECT{x, y, x + graphic.Width(), y + graphic.Height()});
  Changed();
}

void TCanvas::StretchDraw(const RECT& rect, TGraphic& graphic) {
  if (graphic.Empty()) return;
  RequireState();
  graphic.Draw(*this, rect);
  Changed();
}

// A pixel outside the clip region has no colour to read and gives clNone.
TColor TCanvas::Pixel(int x, int y) {
  COLORREF c = GetPixel(Handle(), x, y);
  return c == CLR_INVALID ? clNone : TColor(c);
}

void TCanvas::SetPixel(int x, int y, TColor color) {
  ::SetPixel(Handle(), x, y, ColorToRGB(color));
  Changed();
}

void TCanvas::CopyRect(const RECT& dest, TCanvas& source, const RECT& src) {
  RequireState();
  HDC from = source.Handle();
  StretchBlt(FHandle, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, from, src.left, src.top,
             src.right - src.left, src.bottom - src.top, CopyMode);
  Changed();
}

// ---- TBitmap

// The canvas of a bitmap: its own memory context with the bitmap selected.
class TBitmapCanvas : public TCanvas {
public:
  explicit TBitmapCanvas(TBitmap& bitmap) : FBitmap(bitmap) {}
  ~TBitmapCanvas() override { FreeContext(); }

  void FreeContext() {
    // Asks HandleAllocated first, as Handle would otherwise create a context just to have it
    // freed.
    HDC dc = HandleAllocated() ? Handle() : nullptr;
    if (!dc) return;
    // The order matters: the canvas lets go of its font, pen and brush, then the bitmap is taken
    // out, then the context is deleted. A bitmap that is still selected could not be deleted or
    // selected elsewhere. The context was fetched above because DeselectHandles forgets it.
    DeselectHandles();
    if (FOldBitmap) SelectObject(dc, FOldBitmap);
    FOldBitmap = nullptr;
    DeleteDC(dc);
  }

protected:
  void CreateHandle() override {
    // Held by an owner until the end, so an error while the bitmap is created does not leak the
    // context. Release hands it to the canvas.
    TCompatibleDC dc(nullptr);
    if (!dc) RaiseLastOSError(L"Cannot create a memory context");
    // The image is made only when something is first drawn or read. An empty bitmap gets a context
    // without it.
    if (!FBitmap.FHandle && !FBitmap.Empty()) FBitmap.Create();
    if (FBitmap.FHandle) FOldBitmap = SelectObject(dc, FBitmap.FHandle);
    SetHandle(dc.Release());
  }

private:
  TBitmap& FBitmap;
  HGDIOBJ FOldBitmap = nullptr;
};

// A size of zero or less becomes 1, so there is a real bitmap to select.
TMemoryContext::TMemoryContext(HDC dc, int width, int height)
    : FDC(CreateCompatibleDC(dc)), FBitmap(CreateCompatibleBitmap(dc, width > 0 ? width : 1, height > 0 ? height : 1)) {
  // A constructor that throws is not followed by its destructor, so the part that did succeed is
  // freed here.
  if (!FDC || !FBitmap) {
    if (FDC) DeleteDC(FDC);
    if (FBitmap) DeleteObject(FBitmap);
    RaiseLastOSError(L"Cannot create a memory context");
  }
  FOld = SelectObject(FDC, FBitmap);
}

TMemoryContext::~TMemoryContext() {
  // The old bitmap goes back first, because a selected bitmap cannot be deleted.
  SelectObject(FDC, FOld);
  DeleteObject(FBitmap);
  DeleteDC(FDC);
}

TPixelFormat PixelFormatOfBits(int bitsPerPixel) {
  return bitsPerPixel == 32 ? TPixelFormat::pf32bit : TPixelFormat::pf24bit;
}

// The caller owns the section. The memory that bits points at belongs to it and goes when it is
// deleted. A positive height puts the bottom row first, a negative one the top row.
HBITMAP CreateSection(int width, int height, int bitsPerPixel, void*& bits) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = WORD(bitsPerPixel);
  info.bmiHeader.biCompression = BI_RGB;
  bits = nullptr;
  HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!section) RaiseLastOSError(L"Cannot create bitmap");
  return section;
}

// ---- TGraphic

void TGraphic::SetTransparent(bool value) {
  if (value == FTransparent) return;
  FTransparent = value;
  Changed();
}

// Marks the picture as modified and tells its owner, which for a graphic in a TPicture leads to
// GraphicChanged.
void TGraphic::Changed() {
  FModified = true;
  if (OnChange) CallHandler(OnChange, this);
}

void TGraphic::LoadFromFile(const WideString& fileName) {
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream);
}

void TGraphic::SaveToFile(const WideString& fileName) {
  TFileStream stream(fileName, fmCreate);
  SaveToStream(stream);
}

void TGraphic::LoadFromClipboardFormat(UINT, HANDLE) {
  throw EInvalidGraphicOperation(L"Unsupported clipboard format");
}

void TGraphic::SaveToClipboardFormat(UINT&, HANDLE&) {
  throw EInvalidGraphicOperation(L"Unsupported clipboard format");
}

void TGraphic::DefineProperties(TFiler& filer) {
  // Stored only when there is a picture. The data goes through ReadData and WriteData, which a
  // class may override, as TBitmap does to put a size in front.
  filer.DefineBinaryProperty(L"Data", [this](TStream& s) { ReadData(s); }, [this](TStream& s) { WriteData(s); },
                             !Empty());
}

void TGraphic::ReadData(TStream& stream) { LoadFromStream(stream); }
void TGraphic::WriteData(TStream& stream) { SaveToStream(stream); }

// ---- TBitmap

namespace {

constexpr std::uint16_t kBitmapFileType = 0x4D42;  // "BM"
// Larger bitmap data than this is taken as damaged rather than allocated.
constexpr std::size_t kMaxBitmapBytes = std::size_t(1) << 28;

[[noreturn]] void InvalidBitmap() { throw EInvalidGraphic(L"Bitmap image is not valid"); }

// Bytes of a row, filled up to a multiple of four. Five pixels of 24 bits are 120 bits, (120 + 31)
// / 32 = 4 groups of 32, so 16 bytes with one unused. The product is taken in 64 bits.
int StrideOf(int width, int bits) { return int(((std::int64_t(width) * bits + 31) / 32) * 4); }

// The header of a bottom-up section (as bitmap files are) with its colour
// table or, for 5-6-5, its three colour masks.
struct SectionInfo {
  BITMAPINFOHEADER Header{};
  RGBQUAD Colors[256]{};

  SectionInfo(TPixelFormat format, int width, int height) {
    Header.biSize = sizeof Header;
    Header.biWidth = width;
    Header.biHeight = height;
    Header.biPlanes = 1;
    Header.biCompression = BI_RGB;
    switch (format) {
      case TPixelFormat::pf1bit: Header.biBitCount = 1; break;
      case TPixelFormat::pf4bit: Header.biBitCount = 4; break;
      case TPixelFormat::pf8bit: Header.biBitCount = 8; break;
      case TPixelFormat::pf15bit: Header.biBitCount = 16; break;
      // 16 bits without masks mean 5-5-5 to the system, so 5-6-5 has to be spelled out with bit
      // fields.
      case TPixelFormat::pf16bit: Header.biBitCount = 16; Header.biCompression = BI_BITFIELDS; break;
      case TPixelFormat::pf32bit: Header.biBitCount = 32; break;
      default: Header.biBitCount = 24; break;
    }
    if (Header.biCompression == BI_BITFIELDS) {
      // The masks take the place of the first three colour entries, where the system looks for
      // them.
      static constexpr DWORD kMasks565[] = {0xF800, 0x07E0, 0x001F};
      std::memcpy(Colors, kMasks565, sizeof kMasks565);
    } else if (Header.biBitCount <= 8) {
      FillPalette();
    }
  }

  // The struct is laid out as a BITMAPINFO with room for 256 colours instead of one. The members
  // must stay in this order with nothing between them.
  const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(this); }

private:
  void Put(int index, BYTE red, BYTE green, BYTE blue) { Colors[index] = RGBQUAD{blue, green, red, 0}; }

  void FillPalette() {
    switch (Header.biBitCount) {
      case 1:
        // Entry 0 is black already, since the table starts out as zeros.
        Put(1, 255, 255, 255);
        break;
      case 4: {
        // The 16 standard colours: the dark eight, then the light eight.
        static constexpr TColor kStandard[16] = {clBlack, clMaroon, clGreen, 0x008080, clNavy, 0x800080,
                                                 0x808000, clGray, clSilver, clRed, clLime, clYellow,
                                                 clBlue, clFuchsia, clAqua, clWhite};
        for (int i = 0; i < 16; ++i)
          Put(i, GetRValue(kStandard[i]), GetGValue(kStandard[i]), GetBValue(kStandard[i]));
        break;
      }
      default: {
        int i = 0;
        // A cube of 6 x 6 x 6 = 216 colours in steps of 51, which reaches from 0 to 255. The 40
        // entries left over become greys from 6 to 240 in steps of 6.
        for (int r = 0; r < 6; ++r)
          for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) Put(i++, BYTE(r * 51), BYTE(g * 51), BYTE(b * 51));
        for (int grey = 1; i < 256; ++i, ++grey) Put(i, BYTE(grey * 6), BYTE(grey * 6), BYTE(grey * 6));
        break;
      }
    }
  }
};
static_assert(offsetof(SectionInfo, Colors) == sizeof(BITMAPINFOHEADER), "a colour table follows the header");

}  // namespace

TBitmap::TBitmap() = default;

TBitmap::~TBitmap() {
  // The canvas goes first, while the bitmap it has selected still exists.
  FCanvas.reset();
  FreeImage();
}

void TBitmap::FreeContext() {
  if (FCanvas) FCanvas->FreeContext();
}

// Drops the pixels, live or dormant, but keeps the size and the format. The next use then creates
// a blank image of that size, unless the caller puts something else in place.
void TBitmap::FreeImage() {
  FreeContext();
  if (FHandle) DeleteObject(FHandle);
  FHandle = nullptr;
  FBits = nullptr;
  FStride = 0;
  FTopDown = false;
  FDormantPixels = {};
}

namespace {

// A device bitmap's pixels as 32-bit rows, top row first.
BITMAPINFO DevicePixelsInfo(int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // Negative, which asks the system for the top row first. At 32 bits a row needs no filling up.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

}  // namespace

namespace {

int BitsPerPixel(TPixelFormat format) {
  switch (format) {
    case TPixelFormat::pf1bit: return 1;
    case TPixelFormat::pf4bit: return 4;
    case TPixelFormat::pf8bit: return 8;
    case TPixelFormat::pf15bit:
    case TPixelFormat::pf16bit: return 16;
    case TPixelFormat::pf24bit: return 24;
    default: return 32;  // the screen's format is taken at its widest
  }
}

}  // namespace

// The size of an image in bytes, with rows filled up to four bytes: one pixel of one bit takes 4.
// Sizes below zero count as empty. More than INT_MAX is refused, such as 20000 x 30000 at 32 bits,
// which would take 2,400,000,000 bytes.
std::size_t PictureBytes(int width, int height, int bitsPerPixel) {
  const std::int64_t stride = (std::int64_t(std::max(width, 0)) * std::max(bitsPerPixel, 1) + 31) / 32 * 4;
  const std::int64_t bytes = stride * std::max(height, 0);
  if (bytes > INT_MAX)
    throw EOutOfResources(L"A picture of " + std::to_wstring(width) + L" x " + std::to_wstring(height) +
                          L" pixels is larger than the system can hold");
  return std::size_t(bytes);
}

// Makes the image for the present size and format, from the dormant pixels when there are some.
// Callers first check that there is no handle yet, as an existing one would be overwritten and
// lost.
void TBitmap::Create() {
  if (Empty()) return;
  PictureBytes(FWidth, FHeight, BitsPerPixel(FPixelFormat));
  if (FPixelFormat == TPixelFormat::pfDevice) {
    TWindowDC screen(nullptr);
    FHandle = CreateCompatibleBitmap(screen, FWidth, FHeight);
    if (FHandle && !FDormantPixels.empty()) {
      BITMAPINFO info = DevicePixelsInfo(FWidth, FHeight);
      SetDIBits(screen, FHandle, 0, UINT(FHeight), FDormantPixels.data(), &info, DIB_RGB_COLORS);
    }
  } else {
    SectionInfo info(FPixelFormat, FWidth, FHeight);  // bottom-up, as bitmap files are
    int bits = info.Header.biBitCount;
    FHandle = CreateDIBSection(nullptr, info.Info(), DIB_RGB_COLORS, &FBits, nullptr, 0);
    FStride = StrideOf(FWidth, bits);
    FTopDown = false;
    const std::size_t stride = std::size_t(FStride);
    // The pixels are used only when their number fits this size and format. Otherwise the image
    // starts out as zeros.
    if (FBits && FDormantPixels.size() == stride * std::size_t(FHeight)) {
      // Dormant pixels are kept top row first and the section bottom row first, so the rows are
      // turned over: with a height of 10, row 0 goes to row 9.
      for (int y = 0; y < FHeight; ++y)
        std::memcpy(static_cast<BYTE*>(FBits) + std::size_t(FHeight - 1 - y) * stride,
                    FDormantPixels.data() + std::size_t(y) * stride, stride);
    } else if (FBits) {
      std::memset(FBits, 0, stride * std::size_t(FHeight));
    }
  }
  if (!FHandle) RaiseLastOSError(L"Cannot create bitmap");
  // Let go only now that the bitmap exists: when creating it fails, the error above leaves the
  // pixels in place.
  FDormantPixels = {};
}

// Gives the system's bitmap back and keeps the pixels in ordinary memory. Create brings them back
// at the next use, so callers notice nothing but the time it takes.
void TBitmap::Dormant() {
  if (!FHandle || Empty()) return;
  std::vector<std::uint8_t> pixels;
  if (FBits) {
    const std::size_t stride = std::size_t(FStride);
    pixels.resize(stride * std::size_t(FHeight));
    for (int y = 0; y < FHeight; ++y) std::memcpy(pixels.data() + std::size_t(y) * stride, ScanLine(y), stride);
  } else {
    // The bitmap must not be selected into a context while GetDIBits reads it.
    FreeContext();
    pixels.resize(PictureBytes(FWidth, FHeight, 32));  // too large: raised, the bitmap as it was
    BITMAPINFO info = DevicePixelsInfo(FWidth, FHeight);
    TWindowDC screen(nullptr);
    const int rows = GetDIBits(screen, FHandle, 0, UINT(FHeight), pixels.data(), &info, DIB_RGB_COLORS);
    if (rows != FHeight) return;  // stays live rather than lose its pixels
  }
  // FreeImage also clears the dormant pixels, so the new ones are put in after it.
  FreeImage();
  FDormantPixels = std::move(pixels);
}

// The old picture is not carried over: the new size starts blank. The same size keeps it.
void TBitmap::SetSize(int width, int height) {
  width = ClampSize(width);
  height = ClampSize(height);
  if (width == FWidth && height == FHeight) return;
  // Checked before the old image is freed.
  PictureBytes(width, height, BitsPerPixel(FPixelFormat));  // too large: raised, the bitmap as it was
  FreeImage();
  FWidth = width;
  FHeight = height;
  Changed();
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
  if (format == TPixelFormat::pfCustom) throw EInvalidOperation(L"Invalid pixel format");
  if (format == FPixelFormat) return;
  if (!FHandle && !FDormantPixels.empty()) Create();  // a dormant bitmap's pixels are converted too
  // Without any pixels there is nothing to convert, so only the format for a later Create is
  // noted.
  if (!FHandle || Empty()) {
    FreeImage();
    FPixelFormat = format;
    Changed();
    return;
  }
  // The converted image is built in a second bitmap. If it cannot be created, this one still has
  // its picture.
  TBitmap target;
  target.FPixelFormat = format;
  target.FWidth = FWidth;
  target.FHeight = FHeight;
  target.Create();
  auto isTrueColour = [](TPixelFormat f) { return f == TPixelFormat::pf24bit || f == TPixelFormat::pf32bit; };
  if (isTrueColour(FPixelFormat) && isTrueColour(format)) {
    // Between 24 and 32 bits the channels are copied, so a new alpha byte stays 0.
    int fromBytes = FPixelFormat == TPixelFormat::pf32bit ? 4 : 3;
    int toBytes = format == TPixelFormat::pf32bit ? 4 : 3;
    for (int y = 0; y < FHeight; ++y) {
      auto* from = static_cast<const std::uint8_t*>(ScanLine(y));
      auto* to = static_cast<std::uint8_t*>(target.ScanLine(y));
      for (int x = 0; x < FWidth; ++x) std::memcpy(to + x * toBytes, from + x * fromBytes, 3);
    }
  } else {
    // The system maps every other pair: palettes, 5-5-5 and 5-6-5, the screen's format.
    BitBlt(target.Canvas().Handle(), 0, 0, FWidth, FHeight, Canvas().Handle(), 0, 0, SRCCOPY);
    // Takes the new bitmap out of its context before the handle changes owner.
    target.FreeContext();
  }
  FreeImage();
  FPixelFormat = format;
  // Emptied in the target, whose destructor would otherwise delete the bitmap this object has just
  // taken over.
  FHandle = std::exchange(target.FHandle, nullptr);
  FBits = std::exchange(target.FBits, nullptr);
  FStride = target.FStride;
  FTopDown = target.FTopDown;
  Changed();
}

// The canvas's context is freed first, because a bitmap can be selected into only one context at a
// time and the caller may want to select it. The canvas makes a new context at its next use. The
// bitmap still owns the handle, so callers must not delete it.
HBITMAP TBitmap::Handle() {
  FreeContext();
  if (!FHandle) Create();
  return FHandle;
}

// Takes the bitmap over in every case: it is kept, or copied and deleted, or deleted when it is
// not valid. The former image is freed first, and null leaves an empty bitmap.
void TBitmap::SetHandle(HBITMAP bitmap) {
  FreeImage();
  if (!bitmap) {
    FWidth = FHeight = 0;
    Changed();
    return;
  }
  DIBSECTION ds{};
  int size = GetObjectW(bitmap, sizeof ds, &ds);
  // Only a section with its own pixel memory fills the whole structure. For a device bitmap the
  // system returns the shorter BITMAP part.
  bool section = size == int(sizeof ds) && ds.dsBm.bmBits;
  if (section && (ds.dsBm.bmBitsPixel == 24 || ds.dsBm.bmBitsPixel == 32)) {
    FHandle = bitmap;
    FBits = ds.dsBm.bmBits;
    FStride = ds.dsBm.bmWidthBytes;
    FWidth = ds.dsBm.bmWidth;
    // The rows are used where they are, so their direction has to be remembered. ScanLine takes it
    // into account.
    FTopDown = ds.dsBmih.biHeight < 0;
    FHeight = ds.dsBm.bmHeight < 0 ? -ds.dsBm.bmHeight : ds.dsBm.bmHeight;
    FPixelFormat = PixelFormatOfBits(ds.dsBm.bmBitsPixel);
    Changed();
    return;
  }
  BITMAP bm{};
  if (!GetObjectW(bitmap, sizeof bm, &bm)) {
    DeleteObject(bitmap);
    throw EInvalidOperation(L"Invalid bitmap");
  }
  // Other depths (palettes, device bitmaps) become a 24-bit section.
  FPixelFormat = TPixelFormat::pf24bit;
  FWidth = bm.bmWidth;
  FHeight = bm.bmHeight;
  Create();
  {
    TCompatibleDC src(nullptr);
    HGDIOBJ old = SelectObject(src, bitmap);
    BitBlt(Canvas().Handle(), 0, 0, FWidth, FHeight, src, 0, 0, SRCCOPY);
    // The bitmap must leave the temporary context before it can be deleted below.
    SelectObject(src, old);
  }
  DeleteObject(bitmap);
  FreeContext();
  Changed();
}

// The caller becomes the owner and must delete the handle. This object is left empty, and the
// handle is out of any canvas context, as Handle sees to that. An empty bitmap gives null.
HBITMAP TBitmap::ReleaseHandle() {
  HBITMAP h = Handle();
  FHandle = nullptr;
  FBits = nullptr;
  FWidth = FHeight = 0;
  return h;
}

// Made on first use and kept until the bitmap is destroyed, so its font, pen and brush outlive a
// change of the image. Drawing on it counts as a change of the bitmap.
TCanvas& TBitmap::Canvas() {
  if (!FCanvas) {
    FCanvas = std::make_unique<TBitmapCanvas>(*this);
    FCanvas->OnChange = [this](TObject*) { Changed(); };
  }
  return *FCanvas;
}

// Row 0 is the top row, whichever way the image is stored. The pointer is good only until the
// image is replaced, resized or freed.
void* TBitmap::ScanLine(int y) {
  if (y < 0 || y >= FHeight) throw EInvalidOperation(L"Scan line index out of range");
  if (!FHandle) Create();
  if (!FBits) throw EInvalidOperation(L"Scan line of a device bitmap");
  GdiFlush();  // pending drawing reaches the bits first
  // With a height of 10 stored bottom row first, the top row is row 9 in memory.
  int row = FTopDown ? y : FHeight - 1 - y;
  return static_cast<BYTE*>(FBits) + std::size_t(row) * std::size_t(FStride);
}

TColor TBitmap::TransparentColor() {
  if (Empty()) return clNone;
  // The pixel at the bottom left decides which colour is left out when the bitmap is drawn
  // transparently.
  return Canvas().Pixel(0, FHeight - 1);
}

void TBitmap::LoadFromResourceName(HINSTANCE instance, const WideString& name) {
  HANDLE image = LoadImageW(instance, name.c_str(), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
  if (!image) throw EResNotFound(L"Resource " + name + L" not found");
  SetHandle(static_cast<HBITMAP>(image));
}

void TBitmap::LoadFromStream(TStream& stream) {
  BITMAPFILEHEADER file{};
  stream.ReadBuffer(&file, sizeof file);
  // These checks come before the subtractions below, which would wrap for a size or an offset
  // smaller than the file header.
  if (file.bfType != kBitmapFileType || file.bfSize < sizeof file + sizeof(BITMAPINFOHEADER) ||
      file.bfSize > kMaxBitmapBytes || file.bfOffBits < sizeof file || file.bfOffBits > file.bfSize)
    InvalidBitmap();
  std::vector<std::uint8_t> rest(file.bfSize - sizeof file);
  stream.ReadBuffer(rest.data(), rest.size());
  // The file counts the offset from its own start, LoadDib from the information header, 14 bytes
  // later. An offset of 54 becomes 40.
  LoadDib(rest.data(), rest.size(), file.bfOffBits - sizeof file);
}

// Reads a bitmap that starts at its information header. All checks come before FreeImage, so
// damaged data raises and leaves the present picture alone. The result is a 32-bit section for
// 32-bit data and a 24-bit one for all other depths.
void TBitmap::LoadDib(const std::uint8_t* info, std::size_t size, std::size_t bitsOffset) {
  BITMAPINFOHEADER h{};
  if (size < sizeof h) InvalidBitmap();
  // Copied out, because the bytes need not be aligned for the structure.
  std::memcpy(&h, info, sizeof h);
  static constexpr WORD kDepths[] = {1, 4, 8, 16, 24, 32};
  bool knownDepth = std::find(std::begin(kDepths), std::end(kDepths), h.biBitCount) != std::end(kDepths);
  // The limit of 65536 pixels on each side also makes it possible to negate the height below
  // without overflow.
  if (h.biSize < sizeof h || h.biSize > bitsOffset || h.biWidth <= 0 || h.biHeight == 0 || h.biPlanes != 1 ||
      !knownDepth || h.biWidth > 0x10000 || h.biHeight > 0x10000 || h.biHeight < -0x10000)
    InvalidBitmap();
  int width = h.biWidth, height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  std::size_t stride = std::size_t(StrideOf(width, h.biBitCount));
  // Stays at zero when the offset lies beyond the data, where a plain subtraction would wrap to a
  // huge number.
  std::size_t available = size - std::min(size, bitsOffset);
  bool compressed = h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4;
  // Compressed rows have no fixed length, so the header has to say how many bytes there are. Zero
  // is refused just below.
  std::size_t needed = compressed ? h.biSizeImage : stride * std::size_t(height);
  if (bitsOffset > size || needed > available || needed == 0) InvalidBitmap();
  if (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS && !compressed) InvalidBitmap();
  // A colour table (and the bit-field masks) must lie between the header and the bits.
  std::size_t colours = h.biBitCount <= 8 && !h.biClrUsed ? (std::size_t(1) << h.biBitCount) : h.biClrUsed;
  if (colours > 256) InvalidBitmap();
  // The three masks, 12 bytes, follow the header only when it has the basic size of 40. Longer
  // headers hold them inside.
  std::size_t tableBytes =
      colours * sizeof(RGBQUAD) + (h.biCompression == BI_BITFIELDS && h.biSize == sizeof h ? 12 : 0);
  // An 8-bit image with a full table needs 40 + 1024 bytes before its pixels. The system reads the
  // table through the header pointer, so it must lie within the data.
  if (h.biSize + tableBytes > bitsOffset) InvalidBitmap();

  FreeImage();
  FWidth = width;
  FHeight = height;
  FPixelFormat = h.biBitCount == 32 ? TPixelFormat::pf32bit : TPixelFormat::pf24bit;
  Create();
  const std::uint8_t* bits = info + bitsOffset;
  if (h.biBitCount == 32 && h.biCompression == BI_RGB) {
    // Copied as they are, so that the alpha bytes survive.
    for (int y = 0; y < height; ++y) {
      // A negative height in the header means that the data starts with the top row.
      int fileRow = h.biHeight < 0 ? y : height - 1 - y;
      std::memcpy(ScanLine(y), bits + std::size_t(fileRow) * stride, std::size_t(width) * 4);
    }
  } else {
    TWindowDC screen(nullptr);
    // The system reads the colour table or the masks, unpacks run lengths and turns the rows as
    // the header says.
    SetDIBits(screen, FHandle, 0, UINT(height), bits, reinterpret_cast<const BITMAPINFO*>(info), DIB_RGB_COLORS);
  }
  Changed();
}

void TBitmap::SaveToStream(TStream& stream) {
  // An empty bitmap writes nothing at all. WriteData relies on that to store a size of 0.
  if (Empty()) return;
  int bits = FPixelFormat == TPixelFormat::pf32bit ? 32 : 24;
  std::size_t stride = std::size_t(StrideOf(FWidth, bits));
  std::size_t imageBytes = stride * std::size_t(FHeight);
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = FWidth;
  h.biHeight = FHeight;
  h.biPlanes = 1;
  h.biBitCount = WORD(bits);
  h.biCompression = BI_RGB;
  h.biSizeImage = DWORD(imageBytes);
  std::vector<std::uint8_t> pixels(imageBytes);
  // 24- and 32-bit sections are written as they are (alpha bytes kept); every
  // other format is written as 24 bits, read back by the system.
  if (FPixelFormat != TPixelFormat::pf24bit && FPixelFormat != TPixelFormat::pf32bit) {
    TWindowDC screen(nullptr);
    BITMAPINFO info{};
    info.bmiHeader = h;
    // Handle takes the bitmap out of the canvas's context, which GetDIBits needs.
    GetDIBits(screen, Handle(), 0, UINT(FHeight), pixels.data(), &info, DIB_RGB_COLORS);
  } else {
    for (int y = 0; y < FHeight; ++y)
      std::memcpy(pixels.data() + std::size_t(FHeight - 1 - y) * stride, ScanLine(y), stride);
  }
  BITMAPFILEHEADER file{};
  file.bfType = kBitmapFileType;
  // The pixels follow the two headers directly, at byte 54, as 24 and 32 bits need no colour
  // table.
  file.bfOffBits = DWORD(sizeof file + sizeof h);
  file.bfSize = DWORD(file.bfOffBits + imageBytes);
  stream.WriteBuffer(&file, sizeof file);
  stream.WriteBuffer(&h, sizeof h);
  stream.WriteBuffer(pixels.data(), pixels.size());
}

void TBitmap::Draw(TCanvas& canvas, const RECT& rect) {
  if (Empty()) return;
  HDC dc = canvas.Handle();
  int w = rect.right - rect.left, h = rect.bottom - rect.top;
  HDC src = Canvas().Handle();
  if (w == FWidth && h == FHeight) {
    // Unstretched, only the part that shows is handed on: a picture far
    // larger than the canvas costs what shows.
    const RECT part = RectWithinReach(dc, rect, 0);
    const int pw = part.right - part.left, ph = part.bottom - part.top;
    if (pw <= 0 || ph <= 0) return;
    // The part that was cut off at the left and top is skipped in the source too. A picture placed
    // at -50 whose visible part starts at 0 is read from column 50.
    const int sx = part.left - rect.left, sy = part.top - rect.top;
    if (Transparent())
      TransparentBlt(dc, part.left, part.top, pw, ph, src, sx, sy, pw, ph, ColorToRGB(TransparentColor()));
    else
      BitBlt(dc, part.left, part.top, pw, ph, src, sx, sy, SRCCOPY);
  } else if (Transparent()) {
    TransparentBlt(dc, rect.left, rect.top, w, h, src, 0, 0, FWidth, FHeight, ColorToRGB(TransparentColor()));
  } else {
    // When the picture is shrunk, surplus rows and columns are dropped instead of being mixed into
    // their neighbours, which would distort the colours.
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, rect.left, rect.top, w, h, src, 0, 0, FWidth, FHeight, SRCCOPY);
  }
}

void TBitmap::LoadFromClipboardFormat(UINT format, HANDLE data) {
  if (format != CF_BITMAP || !data) throw EInvalidGraphic(L"Unsupported clipboard format");
  // The clipboard keeps its bitmap: a copy is taken over.
  HANDLE copy = CopyImage(data, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
  if (!copy) RaiseLastOSError(L"Cannot copy the clipboard bitmap");
  SetHandle(static_cast<HBITMAP>(copy));
}

void TBitmap::SaveToClipboardFormat(UINT& format, HANDLE& data) {
  format = CF_BITMAP;
  // A separate copy, so the receiver can keep it whatever happens to this bitmap afterwards.
  data = CopyImage(Handle(), IMAGE_BITMAP, 0, 0, 0);
  if (!data) RaiseLastOSError(L"Cannot copy the bitmap");
}

void TBitmap::ReadData(TStream& stream) {
  // The length stands in front of the bitmap file, and 0 stands for an empty bitmap. It is checked
  // before the memory is taken.
  auto size = stream.ReadValue<std::uint32_t>();
  if (size == 0) {
    SetSize(0, 0);
    return;
  }
  if (size > kMaxBitmapBytes) InvalidBitmap();
  std::vector<std::uint8_t> bytes(size);
  stream.ReadBuffer(bytes.data(), bytes.size());
  TMemoryStream file(std::move(bytes));
  LoadFromStream(file);
}

// The file is built in memory first, because its length has to be written before it.
void TBitmap::WriteData(TStream& stream) {
  TMemoryStream file;
  SaveToStream(file);
  stream.WriteValue(std::uint32_t(file.Size()));
  file.SaveToStream(stream);
}

// The copy has its own image of the same size and format. The pixels go through both canvases'
// contexts, which creates the source's image if it has none yet.
void TBitmap::Assign(const TPersistent& source) {
  if (auto* b = dynamic_cast<const TBitmap*>(&source)) {
    if (b == this) return;
    auto& src = const_cast<TBitmap&>(*b);  // reading its pixels needs its context
    FreeImage();
    FPixelFormat = src.FPixelFormat;
    FWidth = src.FWidth;
    FHeight = src.FHeight;
    if (!Empty()) BitBlt(Canvas().Handle(), 0, 0, FWidth, FHeight, src.Canvas().Handle(), 0, 0, SRCCOPY);
    SetTransparent(src.Transparent());
    Changed();
    return;
  }
  TGraphic::Assign(source);
}

// ---- TIcon

namespace {

#pragma pack(push, 1)
// Read and written as raw bytes, so the layout is the file's own: 6 bytes here, followed by 16 for
// each entry.
struct IconDirectory {
  std::uint16_t Reserved, Type, Count;
};
struct IconDirectoryEntry {
  std::uint8_t Width, Height, ColorCount, Reserved;
  std::uint16_t Planes, BitCount;
  std::uint32_t BytesInRes, ImageOffset;
};
#pragma pack(pop)

// A larger image length is refused before memory is taken for it.
constexpr std::size_t kMaxIconBytes = std::size_t(1) << 24;

[[noreturn]] void InvalidIcon() { throw EInvalidGraphic(L"Icon image is not valid"); }

}  // namespace

TIcon::~TIcon() {
  if (FHandle) DestroyIcon(FHandle);
}

void TIcon::SetWidth(int) { throw EInvalidGraphicOperation(L"Cannot change the size of an icon"); }
void TIcon::SetHeight(int) { throw EInvalidGraphicOperation(L"Cannot change the size of an icon"); }

// Takes the icon over and destroys the former one. The size is read from the icon, and stays 0
// when it cannot be read.
void TIcon::SetHandle(HICON icon) {
  if (icon == FHandle) return;
  if (FHandle) DestroyIcon(FHandle);
  FHandle = icon;
  FWidth = FHeight = 0;
  ICONINFO info{};
  if (icon && GetIconInfo(icon, &info)) {
    BITMAP bm{};
    HBITMAP sized = info.hbmColor ? info.hbmColor : info.hbmMask;
    if (GetObjectW(sized, sizeof bm, &bm)) {
      FWidth = bm.bmWidth;
      // A monochrome icon's mask holds the AND and XOR halves one above the other.
      FHeight = info.hbmColor ? bm.bmHeight : bm.bmHeight / 2;
    }
    // GetIconInfo makes new bitmaps for its caller, which have to be deleted here.
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
  }
  Changed();
}

// The caller becomes the owner. The size goes back to 0, as SetHandle would leave it for no icon.
HICON TIcon::ReleaseHandle() {
  FWidth = FHeight = 0;
  return std::exchange(FHandle, nullptr);
}

void TIcon::Draw(TCanvas& canvas, const RECT& rect) {
  if (!FHandle) return;
  DrawIconEx(canvas.Handle(), rect.left, rect.top, FHandle, rect.right - rect.left, rect.bottom - rect.top, 0,
             nullptr, DI_NORMAL);
}

void TIcon::LoadFromStream(TStream& stream) {
  // Offsets in the directory count from its start, so the position is remembered and an icon in
  // the middle of a larger stream can be read.
  std::int64_t start = stream.Position();
  auto dir = stream.ReadValue<IconDirectory>();
  if (dir.Reserved != 0 || (dir.Type != 1 && dir.Type != 2) || dir.Count == 0) InvalidIcon();
  auto entry = stream.ReadValue<IconDirectoryEntry>();
  // The image must lie behind all the directory's entries: with one entry that is byte 22, with
  // three byte 54. Only the first entry's image is loaded.
  std::size_t headers = sizeof dir + std::size_t(dir.Count) * sizeof entry;
  if (entry.BytesInRes < sizeof(BITMAPINFOHEADER) || entry.BytesInRes > kMaxIconBytes || entry.ImageOffset < headers)
    InvalidIcon();
  stream.SetPosition(start + entry.ImageOffset);
  std::vector<std::uint8_t> image(entry.BytesInRes);
  stream.ReadBuffer(image.data(), image.size());
  HICON icon = CreateIconFromResourceEx(image.data(), DWORD(image.size()), dir.Type == 1, 0x00030000, 0, 0,
                                        LR_DEFAULTCOLOR);
  if (!icon) InvalidIcon();
  // Reached only when the new icon exists, so a failed load keeps the old one.
  SetHandle(icon);
}

void TIcon::SaveToStream(TStream& stream) {
  if (!FHandle) return;
  ICONINFO info{};
  if (!GetIconInfo(FHandle, &info)) RaiseLastOSError(L"Cannot read the icon");
  // Deletes both bitmaps however the function ends, also when the size check or a write raises.
  struct Bitmaps {
    ICONINFO& Info;
    ~Bitmaps() {
      if (Info.hbmColor) DeleteObject(Info.hbmColor);
      if (Info.hbmMask) DeleteObject(Info.hbmMask);
    }
  } owner{info};
  int w = FWidth, h = FHeight;
  std::size_t colourBytes = PictureBytes(w, h, 32);
  std::size_t maskBytes = PictureBytes(w, h, 1);
  // Filled with zeros, which is what the colour part stays at for an icon that has no colour
  // bitmap.
  std::vector<std::uint8_t> colour(colourBytes, 0), mask(maskBytes, 0);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  {
    TWindowDC screen(nullptr);
    if (info.hbmColor) GetDIBits(screen, info.hbmColor, 0, UINT(h), colour.data(), &bi, DIB_RGB_COLORS);
    // For one bit per pixel GetDIBits also writes a table of two colours, and a plain BITMAPINFO
    // has room for only one.
    struct {
      BITMAPINFOHEADER Header;
      RGBQUAD Colors[2];
    } monochrome{};
    monochrome.Header = bi.bmiHeader;
    monochrome.Header.biBitCount = 1;
    // A monochrome icon's mask: the AND half is the lower (first stored) one.
    GetDIBits(screen, info.hbmMask, 0, UINT(h), mask.data(), reinterpret_cast<BITMAPINFO*>(&monochrome),
              DIB_RGB_COLORS);
  }

  BITMAPINFOHEADER header = bi.bmiHeader;
  header.biHeight = h * 2;  // colour and mask, as icon resources hold them
  header.biSizeImage = DWORD(colourBytes + maskBytes);
  IconDirectory dir{0, 1, 1};
  // The directory holds each side in one byte, where 0 stands for 256. The image follows the 6
  // bytes of the directory and the 16 of its only entry.
  IconDirectoryEntry entry{std::uint8_t(w >= 256 ? 0 : w), std::uint8_t(h >= 256 ? 0 : h), 0, 0, 1, 32,
                           std::uint32_t(sizeof header + colourBytes + maskBytes),
                           std::uint32_t(sizeof dir + sizeof entry)};
  stream.WriteValue(dir);
  stream.WriteValue(entry);
  stream.WriteValue(header);
  stream.WriteBuffer(colour.data(), colour.size());
  stream.WriteBuffer(mask.data(), mask.size());
}

void TIcon::Assign(const TPersistent& source) {
  if (auto* icon = dynamic_cast<const TIcon*>(&source)) {
    if (icon == this) return;
    // Each object destroys its own handle, so the icon is copied and not shared.
    SetHandle(icon->FHandle ? CopyIcon(icon->FHandle) : nullptr);
    return;
  }
  TGraphic::Assign(source);
}

// ---- TPicture and the picture-format registry

namespace {

// Built at the first call, so a format can be registered while other static objects are still
// being made.
std::vector<TPictureFormat>& Formats() {
  static std::vector<TPictureFormat> formats{{L"bmp", kBitmapsDescription, GraphicClassOf<TBitmap>()},
                                             {L"ico", L"Icons", GraphicClassOf<TIcon>()}};
  return formats;
}

// Brings extensions to one form, so ".BMP" and "bmp" are the same. Only one leading dot is
// dropped.
WideString LowerExtension(WideString extension) {
  if (!extension.empty() && extension[0] == L'.') extension.erase(0, 1);
  if (!extension.empty()) CharLowerBuffW(extension.data(), DWORD(extension.size()));
  return extension;
}

// Takes what follows the last dot of the name, without the folder: "a.b.ICO" gives "ico". A name
// without a dot gives an empty extension.
WideString ExtensionOf(const WideString& fileName) {
  WideString name = ExtractFileName(fileName);
  std::size_t dot = name.rfind(L'.');
  return dot == WideString::npos ? WideString() : LowerExtension(name.substr(dot + 1));
}

}  // namespace

void TPicture::RegisterFileFormat(const WideString& extension, const WideString& description,
                                  TGraphicClass graphicClass) {
  // Added at the end, and a search takes the first match. A class registered for an extension
  // already in the list is therefore not found through it until the earlier entry is removed.
  Formats().push_back({LowerExtension(extension), description, graphicClass});
}

void TPicture::UnregisterGraphicClass(TGraphicClass graphicClass) {
  // Removes all the extensions registered for the class.
  std::erase_if(Formats(), [&](const TPictureFormat& f) { return f.GraphicClass->Info == graphicClass->Info; });
}

TGraphicClass TPicture::FileFormatClass(const WideString& extension) {
  WideString wanted = LowerExtension(extension);
  for (const TPictureFormat& f : Formats())
    if (f.Extension == wanted) return f.GraphicClass;
  return nullptr;
}

std::vector<TPictureFormat> TPicture::FileFormats() { return Formats(); }

TGraphicClass TPicture::FindGraphicClass(const WideString& className) {
  for (const TPictureFormat& f : Formats())
    if (SameTextIgnoringCase(f.GraphicClass->Info->Name, className)) return f.GraphicClass;
  // The bitmap and icon classes are found by name even after they were unregistered, so stored
  // pictures of these kinds can still be read.
  for (TGraphicClass builtIn : {GraphicClassOf<TBitmap>(), GraphicClassOf<TIcon>()})
    if (SameTextIgnoringCase(builtIn->Info->Name, className)) return builtIn;
  return nullptr;
}

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::GraphicChanged() {
  if (OnChange) CallHandler(OnChange, this);
}

// Takes the graphic over and destroys the former one, so references to that one end here. The
// graphic's OnChange is set to report to the picture. Null clears the picture, and the change is
// told either way.
void TPicture::SetGraphic(std::unique_ptr<TGraphic> graphic) {
  FGraphic = std::move(graphic);
  if (FGraphic) FGraphic->OnChange = [this](TObject*) { GraphicChanged(); };
  GraphicChanged();
}

// Always gives a bitmap: when the picture holds nothing or another kind of graphic, that is
// replaced by an empty bitmap and its content is lost.
TBitmap& TPicture::Bitmap() {
  if (!dynamic_cast<TBitmap*>(FGraphic.get())) SetGraphic(std::make_unique<TBitmap>());
  return static_cast<TBitmap&>(*FGraphic);
}

void TPicture::LoadFromFile(const WideString& fileName) {
  WideString extension = ExtensionOf(fileName);
  TGraphicClass graphicClass = FileFormatClass(extension);
  if (!graphicClass) throw EInvalidGraphic(L"Unknown picture file extension (." + extension + L")");
  // Loaded into a new graphic first, so a file that cannot be read leaves the present picture in
  // place.
  std::unique_ptr<TGraphic> graphic = graphicClass->Create();
  graphic->LoadFromFile(fileName);
  SetGraphic(std::move(graphic));
}

void TPicture::SaveToFile(const WideString& fileName) {
  if (FGraphic) FGraphic->SaveToFile(fileName);
}

// Accepts another picture or a bare graphic. An empty picture clears this one.
void TPicture::Assign(const TPersistent& source) {
  const TGraphic* graphic = nullptr;
  if (auto* picture = dynamic_cast<const TPicture*>(&source)) graphic = picture->FGraphic.get();
  else if (!(graphic = dynamic_cast<const TGraphic*>(&source))) return TPersistent::Assign(source);
  if (!graphic) return SetGraphic(nullptr);
  // The copy's class is looked up by name, so a graphic of a class that is not registered cannot
  // be assigned.
  TGraphicClass graphicClass = FindGraphicClass(graphic->ClassName());
  if (!graphicClass) throw EInvalidGraphic(L"Unknown picture class " + graphic->ClassName());
  std::unique_ptr<TGraphic> copy = graphicClass->Create();
  // The copy is complete before the former graphic goes, which also makes it possible to assign a
  // picture to itself.
  copy->Assign(*graphic);
  SetGraphic(std::move(copy));
}

void TPicture::DefineProperties(TFiler& filer) {
  filer.DefineBinaryProperty(L"Data", [this](TStream& s) { ReadData(s); }, [this](TStream& s) { WriteData(s); },
                             FGraphic != nullptr);
}

// Form data: the graphic's class name (a length byte and its characters),
// then the graphic's own form data.
void TPicture::ReadData(TStream& stream) {
  auto length = stream.ReadValue<std::uint8_t>();
  std::string name(length, '\0');
  if (length) stream.ReadBuffer(name.data(), length);
  // Each byte becomes one character, which suits class names in plain ASCII.
  WideString className(name.begin(), name.end());
  TGraphicClass graphicClass = FindGraphicClass(className);
  if (!graphicClass) throw EReadError(L"Unknown picture class " + className);
  std::unique_ptr<TGraphic> graphic = graphicClass->Create();
  // Uses the graphic's own form data, which can differ from its file format: a bitmap puts its
  // length in front.
  graphic->ReadData(stream);
  SetGraphic(std::move(graphic));
}

void TPicture::WriteData(TStream& stream) {
  // Needs a graphic. DefineProperties offers the data only when there is one.
  WideString className = FGraphic->ClassName();
  std::string name(className.begin(), className.end());
  // The length has one byte, so a class name may have at most 255 characters. ReadData takes the
  // name back by this length.
  stream.WriteValue(std::uint8_t(name.size()));
  stream.WriteBuffer(name.data(), name.size());
  FGraphic->WriteData(stream);
}

// ---- TMetafile

TMetafile::~TMetafile() {
  if (FHandle) DeleteEnhMetaFile(FHandle);
}

// Takes the metafile over and deletes the former one, unless it is the same. A side of the size
// that is already set is kept, and only a side of 0 is filled from the metafile's bounds.
void TMetafile::SetHandle(HENHMETAFILE metafile) {
  if (FHandle && FHandle != metafile) DeleteEnhMetaFile(FHandle);
  FHandle = metafile;
  ENHMETAHEADER header{};
  if (metafile && GetEnhMetaFileHeader(metafile, sizeof header, &header)) {
    // Any file may name its bounds: the size is kept in its range, as the setters keep it.
    const RECTL& b = header.rclBounds;
    // The bounds include their last pixel, hence the + 1: from 0 to 99 is a width of 100.
    if (FWidth == 0) FWidth = ClampSize(std::int64_t(b.right) - b.left + 1, 0, INT_MAX);
    if (FHeight == 0) FHeight = ClampSize(std::int64_t(b.bottom) - b.top + 1, 0, INT_MAX);
  }
  Changed();
}

// The caller becomes the owner. The size stays as it was.
HENHMETAFILE TMetafile::ReleaseHandle() { return std::exchange(FHandle, nullptr); }

void TMetafile::Draw(TCanvas& canvas, const RECT& rect) {
  if (FHandle) PlayEnhMetaFile(canvas.Handle(), FHandle, &rect);
}

void TMetafile::LoadFromStream(TStream& stream) {
  // Reads from the present position to the end of the stream, so nothing may follow the metafile
  // there.
  std::vector<std::uint8_t> bytes(std::size_t(stream.Size() - stream.Position()));
  if (!bytes.empty()) stream.ReadBuffer(bytes.data(), bytes.size());
  HENHMETAFILE metafile = SetEnhMetaFileBits(UINT(bytes.size()), bytes.data());
  if (!metafile) throw EInvalidGraphic(L"Invalid metafile");
  // Cleared after the new metafile is known to be good, so that SetHandle takes the size from its
  // header.
  FWidth = FHeight = 0;
  SetHandle(metafile);
}

void TMetafile::SaveToStream(TStream& stream) {
  if (!FHandle) return;
  // The first call only asks for the length, the second fetches the bytes.
  std::vector<std::uint8_t> bytes(GetEnhMetaFileBits(FHandle, 0, nullptr));
  GetEnhMetaFileBits(FHandle, UINT(bytes.size()), bytes.data());
  stream.WriteBuffer(bytes.data(), bytes.size());
}

void TMetafile::Assign(const TPersistent& source) {
  if (const auto* m = dynamic_cast<const TMetafile*>(&source)) {
    if (m == this) return;
    HENHMETAFILE copy = m->FHandle ? CopyEnhMetaFileW(m->FHandle, nullptr) : nullptr;
    // Raised before anything here is changed. A source without a handle is no error and gives an
    // empty metafile.
    if (m->FHandle && !copy) RaiseLastOSError(L"Cannot copy the metafile");
    // The size first: the change is told with the copy whole.
    FWidth = m->FWidth;
    FHeight = m->FHeight;
    FEnhanced = m->FEnhanced;
    SetHandle(copy);
    return;
  }
  TGraphic::Assign(source);
}

// ---- TMetafileCanvas

TMetafileCanvas::TMetafileCanvas(TMetafile& metafile, HDC referenceDevice) : FMetafile(metafile) {
  {
    // The screen's context is needed only until the recording is opened, and the block releases it
    // then.
    std::optional<TWindowDC> screen;
    if (!referenceDevice) screen.emplace(nullptr);
    HDC reference = screen ? screen->Get() : referenceDevice;
    // The frame in 0.01 mm from the reference device's pixel size.
    const int mmWide = GetDeviceCaps(reference, HORZSIZE), mmHigh = GetDeviceCaps(reference, VERTSIZE);
    const int pxWide = GetDeviceCaps(reference, HORZRES), pxHigh = GetDeviceCaps(reference, VERTRES);
    // On a device 500 mm and 1920 pixels wide, a metafile of 96 pixels gets MulDiv(96, 50000,
    // 1920) = 2500, that is 25 mm.
    RECT frame{0, 0, MulDiv(metafile.Width(), mmWide * 100, pxWide), MulDiv(metafile.Height(), mmHigh * 100, pxHigh)};
    // Without a full size no frame is given, and the system takes the smallest one around what is
    // drawn.
    const bool sized = metafile.Width() > 0 && metafile.Height() > 0;
    FRecording = CreateEnhMetaFileW(reference, nullptr, sized ? &frame : nullptr, nullptr);
  }
  if (!FRecording) RaiseLastOSError(L"Cannot create metafile");
  SetHandle(FRecording);
}

TMetafileCanvas::~TMetafileCanvas() {
  // Puts the recording's own font, pen and brush back before it is closed, as the canvas could not
  // deselect its objects afterwards.
  SetHandle(nullptr);
  const int width = FMetafile.Width(), height = FMetafile.Height();
  // The metafile receives the drawing only here, so the canvas must be destroyed before the
  // metafile is used, and the metafile must outlive the canvas.
  FMetafile.SetHandle(CloseEnhMetaFile(FRecording));
  FMetafile.SetWidth(width);
  FMetafile.SetHeight(height);
}

}  // namespace tvk
