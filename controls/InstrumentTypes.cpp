/*
 * Holds the shared base of the instrument widgets: lookup tables that turn scheme and style values
 * into colours and names, the painters for display glass and button faces, the searches up the
 * parent chain, the use-counted GDI+ binding, and the animations drawn straight on the screen.
 * Colours flow from the tables through the scaling helpers into pixels that the painters write or
 * rescale in place, so the painters' steps depend on their order. GDI+ state and the animation
 * overrides are module-wide variables. GdiPlusAddRef starts GDI+ and GdiPlusRelease or the module
 * shutdown ends it, while GdiPlus merely binds the functions.
 */
#include "InstrumentTypes.h"

#include "ControlSteps.h"
#include "InstrumentChecks.h"
#include "InstrumentLabels.h"
#include "InstrumentPanels.h"
#include "XPExtCtrls.h"
#include "XPPageControl.h"
#include "Maths.h"
#include "XPBitmapUtils.h"
#include "XPColors.h"
#include "XPGraphics.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>

namespace tvk {

namespace {

// Enumeration names in declaration order.
constexpr std::array<const wchar_t*, 11> kDisplayNames = {
    L"dsWhite", L"dsGray", L"dsCream", L"dsRed", L"dsOrange", L"dsLilac",
    L"dsBlue", L"dsGreen", L"dsPaleGreen", L"dsBronze", L"dsRedLed"};
// Indexed by the style's numeric value, like the factor and colour tables below, so a new or moved
// enumerator needs the same change in each table.
constexpr std::array<const wchar_t*, 13> kPanelNames = {
    L"ipsMidGray", L"ipsLightGray", L"ipsDarkGray", L"ipsDarkRed", L"ipsOliveGreen", L"ipsBlueGreen", L"ipsBronze",
    L"ipsBlueGray", L"ipsGreen", L"ipsBlue", L"ipsGrayLilac", L"ipsGrayOrange", L"ipsGrayBlue"};
constexpr std::array<const wchar_t*, 15> kCheckNames = {
    L"icsMixed", L"icsRed", L"icsGreen", L"icsButton", L"icsRectAmber", L"icsRectBlue", L"icsRectGreen",
    L"icsRectPurple", L"icsRectRed", L"icsRectYellow", L"icsAmber", L"icsBlue", L"icsPurple", L"icsYellow",
    L"icsWhite"};

template <class E, std::size_t N>
const wchar_t* NameOf(const std::array<const wchar_t*, N>& names, E value) {
  // A negative value becomes a huge index here, so the one test below covers both ends of the
  // range.
  auto i = std::size_t(value);
  return i < N ? names[i] : L"";
}

template <class E, std::size_t N>
bool ValueOf(const std::array<const wchar_t*, N>& names, std::wstring_view name, E& value) {
  // The match is exact and case-sensitive; an unknown name returns false and leaves the caller's
  // value as it was.
  for (std::size_t i = 0; i < N; ++i)
    if (name == names[i]) {
      value = E(i);
      return true;
    }
  return false;
}

// The byte order is blue, green, red from the top: blue 165, green 155, red 155.
constexpr TColor kBaseColor = 0xA59B9B;

// Channel factors (red, green, blue) and the overall factor of a scheme.
struct TSchemeFactors {
  double R, G, B, Overall;
};
// One row for each plate scheme, applied to kBaseColor by Scheme.
constexpr std::array<TSchemeFactors, 13> kPlateFactors = {{
    {1, 1, 1, 1},               // ipsMidGray
    {1.6, 1.65, 1.5, 0.7},      // ipsLightGray
    {1, 1, 1, 0.8},             // ipsDarkGray
    {1, 0.25, 0.25, 1},         // ipsDarkRed
    {1, 1.2, 0.8, 0.75},        // ipsOliveGreen
    {0.6, 0.87, 0.82, 0.8},     // ipsBlueGreen
    {1.2, 1, 0.8, 0.8},         // ipsBronze
    {0.85, 0.9, 1.05, 0.8},     // ipsBlueGray
    {0.75, 1.18, 0.65, 0.75},   // ipsGreen
    {0, 0.8, 1.2, 1},           // ipsBlue
    {1.6, 1.65, 1.5, 0.75},     // ipsGrayLilac
    {1.6, 1.65, 1.5, 0.75},     // ipsGrayOrange
    {1.6, 1.65, 1.5, 0.75},     // ipsGrayBlue
}};
constexpr std::array<TSchemeFactors, 13> kButtonFactors = {{
    {0.9, 0.9, 0.9, 1.05},      // ipsMidGray
    {1, 1.03, 0.95, 1.05},      // ipsLightGray
    {0.9, 0.9, 0.9, 1.05},      // ipsDarkGray
    {1.1, 0.7, 0.7, 1.05},      // ipsDarkRed
    {0.95, 1.05, 0.95, 1.05},   // ipsOliveGreen
    {0.9, 1.05, 1.05, 1.05},    // ipsBlueGreen
    {1.05, 0.9, 0.85, 1.05},    // ipsBronze
    {1, 1, 1.05, 1.05},         // ipsBlueGray
    {0.95, 1.1, 0.95, 1.05},    // ipsGreen
    {0.5, 0.8, 1.1, 1.05},      // ipsBlue
    {0.9, 0.9, 0.9, 1.05},      // ipsGrayLilac
    {0.9, 0.9, 0.9, 1.05},      // ipsGrayOrange
    {0.9, 0.9, 0.9, 1.05},      // ipsGrayBlue
}};

// Read by position, so ipsGreen at index 8 gets dsBronze and ipsGrayOrange at index 11 gets
// dsOrange.
constexpr std::array<TDisplayStyle, 13> kDisplayForPanel = {
    TDisplayStyle::dsCream, TDisplayStyle::dsWhite, TDisplayStyle::dsGray,   TDisplayStyle::dsGray,
    TDisplayStyle::dsCream, TDisplayStyle::dsWhite, TDisplayStyle::dsCream,  TDisplayStyle::dsGray,
    TDisplayStyle::dsBronze, TDisplayStyle::dsWhite, TDisplayStyle::dsLilac, TDisplayStyle::dsOrange,
    TDisplayStyle::dsBlue};

// Per display style: label text colour and window background (not lit).
struct TDisplayColors {
  TColor Label, Background;
};
// InstrumentDisplayColor answers for dsCream and dsRedLed before it reads this table, so changing
// their Background here has no effect. Their Label colours are used.
constexpr std::array<TDisplayColors, 11> kDisplayColors = {{
    {0x464646, 0xFFFFFF},  // dsWhite
    {0x3C3C3C, 0xDCDCDC},  // dsGray
    {0x5A3830, 0},         // dsCream: background computed
    {0x19193C, 0x6E6EFF},  // dsRed
    {0x142846, 0x46AAFF},  // dsOrange
    {0x321E32, 0xFFA0FF},  // dsLilac
    {0x503200, 0xFFC500},  // dsBlue
    {0x1E3214, 0x96B4A0},  // dsGreen
    {0x1E3214, 0xD2EBA0},  // dsPaleGreen
    {0x1E283C, 0xA0BEE6},  // dsBronze
    {0x0000FF, 0x323264},  // dsRedLed
}};

// Channels are scaled first and the result as a whole second. For ipsDarkRed the base red of 155
// stays, green falls to about 39 and blue to about 41, and the overall factor of 1 changes nothing
// more.
TColor Scheme(const TSchemeFactors& f, TColor base) {
  return ScaleColor(ScaleColorChannels(base, f.R, f.G, f.B), f.Overall);
}

// One pixel of a 32-bit row scaled in place as ScaleColor scales; alpha stays.
void ScalePixel(std::uint8_t* p, double f) {
  // The bytes of a 32-bit row lie as blue, green, red, alpha, so they are turned round for RGB and
  // back again below.
  const COLORREF scaled = ColorToRGB(ScaleColor(TColor(RGB(p[2], p[1], p[0])), f));
  p[0] = GetBValue(scaled);
  p[1] = GetGValue(scaled);
  p[2] = GetRValue(scaled);
}

// Row Y from X1 to X2 (inclusive) scaled by F, clipped to the bitmap.
void ScaleRow(TBitmap& bitmap, int y, int x1, int x2, double f) {
  if (y < 0 || y >= bitmap.Height()) return;
  x1 = std::max(x1, 0);
  x2 = std::min(x2, bitmap.Width() - 1);
  if (x1 > x2) return;  // no column: a 0-wide picture has rows that cannot be read
  auto* row = static_cast<std::uint8_t*>(bitmap.ScanLine(y));
  for (int x = x1; x <= x2; ++x) ScalePixel(row + x * 4, f);
}

// Column X from Y1 to Y2 (inclusive) scaled by F, clipped to the bitmap.
void ScaleColumn(TBitmap& bitmap, int x, int y1, int y2, double f) {
  if (x < 0 || x >= bitmap.Width()) return;
  y1 = std::max(y1, 0);
  y2 = std::min(y2, bitmap.Height() - 1);
  // The row pointer is fetched anew for each line, so nothing here depends on the rows' order or
  // spacing in memory.
  for (int y = y1; y <= y2; ++y) ScalePixel(static_cast<std::uint8_t*>(bitmap.ScanLine(y)) + x * 4, f);
}

// The shading runs over the whole of Whole; only the part inside the bitmap
// is worked on.
void DrawDisplayBackground(TBitmap& bitmap, const RECT& whole, TDisplayStyle style, TColor color) {
  // The loop bounds come from this clipped part, while the shading is measured from the whole
  // rectangle. A display half off the bitmap therefore keeps the same shade at each point as one
  // fully on it.
  const RECT r{std::max<LONG>(whole.left, 0), std::max<LONG>(whole.top, 0), std::min<LONG>(whole.right, bitmap.Width()),
               std::min<LONG>(whole.bottom, bitmap.Height())};
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return;
  if (style == TDisplayStyle::dsRedLed) {
    // Gets the unclipped rectangle, since the band edges are fractions of its width: clipping
    // first would shift them. For 100 pixels the cuts lie at 30, 60 and 80.
    DrawGradientBands(bitmap.Canvas(), whole, color, 0.5, 0.5, 0.7, 0.9, 1.3, 0.3, 0.6, 0.8, true);
    return;
  }
  const double wholeW = double(whole.right) - whole.left, wholeH = double(whole.bottom) - whole.top;
  const COLORREF rgb = ColorToRGB(color);
  for (int i = 0; i < h; ++i) {
    auto* row = static_cast<std::uint8_t*>(bitmap.ScanLine(r.top + i));
    const double y = double(r.top + i) - whole.top;
    for (int j = 0; j < w; ++j) {
      const double x = double(r.left + j) - whole.left;
      // Falls from 1 at the top left towards 0.7 at the bottom right. At the middle of both sides
      // each term is 0.85, and so is their mean.
      const double f = ((1 - 0.3 * x / wholeW) + (1 - 0.3 * y / wholeH)) / 2;
      // A random amount from 0 to 7 is drawn for each pixel, which gives the glass its grain; two
      // paintings of the same display thus differ slightly.
      const COLORREF shade = ColorToRGB(LightenColor(ScaleColor(TColor(rgb), f), std::uint8_t(Random(8))));
      std::uint8_t* p = row + (r.left + j) * 4;
      p[0] = GetBValue(shade);
      p[1] = GetGValue(shade);
      p[2] = GetRValue(shade);
      p[3] = 0;
    }
  }
}

// Shades the pixels already there instead of drawing new ones, so the background must be painted
// first, and a pixel reached by two calls is darkened twice. In the stepped shadows each column
// starts one row below its row, so the corner they share at the top left is scaled once.
void DrawDisplayBevel(TBitmap& bitmap, const RECT& r, TDisplayStyle style, bool inner) {
  const int L = r.left, T = r.top, R = r.right, B = r.bottom;
  // A side of 30 pixels still counts as small, since 29 is below 30; both sides must be at least
  // 31 for the deeper bevel.
  if (R - L - 1 < 30 || B - T - 1 < 30) {
    for (int k = 0; k < 3; ++k) {
      // The three steps fade inwards from the top and left: 0.91, 0.94, 0.97.
      double f = 1 - 0.03 * (3 - k);
      ScaleRow(bitmap, T + k, L + k, R, f);
      ScaleColumn(bitmap, L + k, T + k + 1, B - 1, f);
    }
    // These lines lie one pixel outside the rectangle, at T - 1, L - 1, B and R. Where the bitmap
    // ends at the rectangle, the helpers clip them away.
    if (!inner) {
      double d = style == TDisplayStyle::dsRedLed ? 0.5 : 0.55;
      double l = style == TDisplayStyle::dsRedLed ? 1.2 : 0.6;
      ScaleRow(bitmap, T - 1, L - 1, R, d);
      ScaleRow(bitmap, B, L - 1, R, l);
      ScaleColumn(bitmap, L - 1, T, B - 1, d);
      ScaleColumn(bitmap, R, T, B - 1, l);
    }
    return;
  }
  for (int k = 0; k < 6; ++k) {
    // Six steps here, from 0.82 next to the edge to 0.97. They start one pixel in, because the
    // outermost row and column get the dark edge below.
    double f = 1 - 0.03 * (6 - k);
    ScaleRow(bitmap, T + k + 1, L + k + 1, R - 1, f);
    ScaleColumn(bitmap, L + k + 1, T + k + 2, B - 1, f);
  }
  ScaleRow(bitmap, T, L, R - 1, 0.55);
  ScaleRow(bitmap, B - 1, L, R - 1, 0.6);
  ScaleColumn(bitmap, L, T + 1, B - 2, 0.55);
  ScaleColumn(bitmap, R - 1, T + 1, B - 2, 0.6);
  // Unlike the small bevel, this one adds outer lines at the top and left alone.
  if (!inner) {
    ScaleRow(bitmap, T - 1, L - 1, R - 1, 0.45);
    ScaleColumn(bitmap, L - 1, T, B - 1, 0.45);
  }
}

}  // namespace

const wchar_t* DisplayStyleName(TDisplayStyle style) { return NameOf(kDisplayNames, style); }
const wchar_t* InstrumentPanelStyleName(TInstrumentPanelStyle style) { return NameOf(kPanelNames, style); }
const wchar_t* InstrumentCheckStyleName(TInstrumentCheckStyle style) { return NameOf(kCheckNames, style); }
bool DisplayStyleFromName(std::wstring_view name, TDisplayStyle& style) { return ValueOf(kDisplayNames, name, style); }
bool InstrumentPanelStyleFromName(std::wstring_view name, TInstrumentPanelStyle& style) {
  return ValueOf(kPanelNames, name, style);
}
bool InstrumentCheckStyleFromName(std::wstring_view name, TInstrumentCheckStyle& style) {
  return ValueOf(kCheckNames, name, style);
}

TColor InstrumentStyleColor(TInstrumentPanelStyle style) {
  auto i = std::size_t(style);
  // A value outside the table falls back to the first row, whose factors of 1 give the base colour
  // itself.
  return Scheme(kPlateFactors[i < kPlateFactors.size() ? i : 0], kBaseColor);
}

TColor InstrumentButtonColor(TInstrumentPanelStyle style) {
  auto i = std::size_t(style);
  // The fallback is the base colour brightened by 1.05 without channel factors, so it is lighter
  // than the ipsMidGray button, which also scales its channels by 0.9.
  if (i >= kButtonFactors.size()) return ScaleColor(kBaseColor, 1.05);
  return Scheme(kButtonFactors[i], kBaseColor);
}

TDisplayStyle DisplayStyleForPanelStyle(TInstrumentPanelStyle style) {
  auto i = std::size_t(style);
  return i < kDisplayForPanel.size() ? kDisplayForPanel[i] : TDisplayStyle::dsCream;
}

TColor InstrumentLabelColor(TDisplayStyle style) {
  auto i = std::size_t(style);
  // The fallback repeats the dsCream label colour; keep the two alike if that row changes.
  return i < kDisplayColors.size() ? kDisplayColors[i].Label : 0x5A3830;
}

TColor InstrumentDisplayColor(TDisplayStyle style, bool lit) {
  // The lit state changes the colour of this style alone. Its red, green and blue of 100, 50, 50
  // become about 130, 65, 65.
  if (style == TDisplayStyle::dsRedLed) return lit ? ScaleColor(0x323264, 1.3) : 0x323264;
  auto i = std::size_t(style);
  if (style == TDisplayStyle::dsCream || i >= kDisplayColors.size()) return ScaleColor(0xC9E4EB, 1.05);
  return kDisplayColors[i].Background;
}

void DrawInstrumentDisplay(TBitmap& bitmap, const RECT& rect, bool lit, TDisplayStyle style, bool inner) {
  // The scan lines are written 4 bytes a pixel: a bitmap of another format becomes a 32-bit one first.
  bitmap.SetPixelFormat(TPixelFormat::pf32bit);
  TColor color = InstrumentDisplayColor(style, lit);
  // Background before bevel: the bevel rescales what it finds, and would be painted over if it
  // came first.
  DrawDisplayBackground(bitmap, rect, style, color);
  DrawDisplayBevel(bitmap, rect, style, inner);
}

// Paints four gradients between five shades of one colour, changing at the fractions p1, p2 and p3
// of the extent. Neighbouring bands share the shade at their cut, so no step shows there. From 10
// to 110 with 0.25, 0.5 and 0.8, the cuts are 10, 35, 60, 90 and 110.
void DrawGradientBands(TCanvas& canvas, const RECT& rect, TColor color, double f0, double f1, double f2, double f3,
                       double f4, double p1, double p2, double p3, bool horizontal) {
  const TColor c[5] = {ScaleColor(color, f0), ScaleColor(color, f1), ScaleColor(color, f2), ScaleColor(color, f3),
                       ScaleColor(color, f4)};
  const int start = horizontal ? rect.left : rect.top, end = horizontal ? rect.right : rect.bottom;
  // The extent of a rectangle reaching far off the canvas may be past an int.
  const std::int64_t extent = std::int64_t(end) - start;
  auto cutAt = [&](double p) {
    // Held to the largest extent two ints can span before rounding, so that adding the start
    // cannot overflow 64 bits; the sum is then held within an int.
    const double along = std::clamp(double(extent) * p, -double(UINT_MAX), double(UINT_MAX));
    return int(std::clamp<std::int64_t>(start + Round(along), INT_MIN, INT_MAX));
  };
  const int cut[5] = {start, cutAt(p1), cutAt(p2), cutAt(p3), end};
  HDC dc = canvas.Handle();
  for (int band = 0; band < 4; ++band) {
    RECT r = horizontal ? RECT{cut[band], rect.top, cut[band + 1], rect.bottom}
                        : RECT{rect.left, cut[band], rect.right, cut[band + 1]};
    // On a very narrow rectangle two cuts can coincide; such an empty band is skipped.
    if (r.right > r.left && r.bottom > r.top) DrawGradientRect(dc, r, c[band], c[band + 1], horizontal);
  }
}

namespace {

TColor FaceTextColor(std::uint8_t flags, std::uint8_t textMode, TFont& font, TColor textColor) {
  const bool lit = flags & iffLit;
  // Tested before the text modes, so a disabled face ignores the font's colour and the glow
  // colour. It is grey unless it is lit in automatic mode, where it keeps the dark text.
  if (flags & iffDisabled) return textMode == itmAuto && lit ? 0x625B66 : 0xAFAFAF;
  if (textMode == itmFont) return font.Color();
  if (textMode == itmGlow) return textColor;
  return lit ? 0x625B66 : 0xFFFFFF;
}

// The glow behind a caption: a blurred rounded patch blended onto the face.
void DrawCaptionGlow(TBitmap& bitmap, TColor color, const RECT& textRect, const WideString& caption, TFont& font,
                     TColor textColor, std::uint8_t glowLevel) {
  TBitmap work;
  work.SetPixelFormat(TPixelFormat::pf32bit);
  work.SetSize(bitmap.Width(), bitmap.Height());
  TCanvas& wc = work.Canvas();
  // The copy is filled with the same colour that AlphaFromColorDistance is given below. The two
  // must stay the same, as that colour is what tells background from glow.
  wc.Brush().SetColor(color);
  wc.FillRect(RECT{0, 0, work.Width(), work.Height()});
  POINT size{};
  MeasureXPCaption(wc, textRect, caption, font, dcfSmoothText | dcfNoPrefix, TEllipsisPosition::epNone, 100, size);
  // Centred and widened in 64 bits: the face may lie at either end of an int.
  const std::int64_t x = CenteredStart(textRect.left, textRect.right, size.x);
  const std::int64_t y = CenteredStart(textRect.top, textRect.bottom, size.y);
  // One pixel for every two characters goes on each side, so a caption of six characters gets a
  // patch three pixels wider at both ends.
  const std::int64_t widen = std::int64_t(caption.size()) / 2;
  const auto within = [](std::int64_t v) { return LONG(ClampSize(v, INT_MIN, INT_MAX)); };
  const RECT glow{within(x - widen), within(y + 1), within(x + size.x + widen), within(y + size.y + 1)};
  wc.Brush().SetColor(ScaleColor(textColor, 0.85));
  wc.Pen().SetStyle(TPenStyle::psClear);
  HDC wdc = wc.Handle();
  // RoundRect is a plain GDI call and uses whatever the device context holds, so the brush and the
  // clear pen are selected by hand.
  SelectObject(wdc, wc.Brush().Handle());
  SelectObject(wdc, wc.Pen().Handle());
  RoundRect(wdc, glow.left, glow.top, glow.right, glow.bottom, 2, 2);
  GaussianBlur(work, 4);
  AlphaFromColorDistance(work, color);
  // Levels 0 to 10 give an opacity of 15 to 255 in steps of 24. Above 10 the remainder starts
  // again from low values: 11 gives 23.
  AlphaBlitConst(bitmap.Canvas().Handle(), 0, 0, work.Width(), work.Height(), work.Canvas().Handle(), 0, 0,
                 std::uint8_t((glowLevel * 24 + 15) % 256), AC_SRC_ALPHA);
}

}  // namespace

void DrawInstrumentButtonFace(TBitmap& bitmap, TColor color, TColor frameColor, const RECT& rect,
                              const WideString& caption, TFont& font, TColor textColor, std::uint8_t flags,
                              std::uint8_t textMode, std::uint8_t glowLevel) {
  // The noise is written 4 bytes a pixel: a bitmap of another format becomes a 32-bit one first.
  bitmap.SetPixelFormat(TPixelFormat::pf32bit);
  // The canvas is taken after the format is set, and the layers follow from back to front: frame,
  // gradient, glow, caption, pressed edges, noise.
  TCanvas& canvas = bitmap.Canvas();
  const bool pressed = flags & iffPressed, lit = flags & iffLit;
  canvas.Brush().SetColor(frameColor);
  canvas.FrameRect(rect);
  RECT inner = rect;
  InflateRect(&inner, -1, -1);
  TColor text = FaceTextColor(flags, textMode, font, textColor);
  // The whole face is filled with the frame colour and the inner part moves down and right. For a
  // 40 x 20 face at 0, 0 the gradient then covers 2, 2 to 40, 20, which leaves two pixels of frame
  // at the top and left and overpaints the bottom and right frame, drawn again further down.
  if (pressed) {
    canvas.Brush().SetColor(frameColor);
    canvas.FillRect(rect);
    OffsetRect(&inner, 1, 1);
  }
  const bool horizontal = flags & iffHorizontal;
  // A lit face ignores the colour passed in and takes a fixed pale yellow; only the unlit one uses
  // it.
  if (lit)
    DrawGradientBands(canvas, inner, ScaleColor(0x7BFFFF, 1.2), 1.0, 0.95, 0.9, 0.75, 0.8, 0.25, 0.5, 0.8, horizontal);
  else
    DrawGradientBands(canvas, inner, ScaleColor(color, 1.1), 1.0, 0.8, 0.8, 0.7, 0.5, 0.1, 0.5, 0.95, horizontal);
  if (!caption.empty() && textMode != itmNone) {
    // Moved in 64 bits and held within an int: a face at the far right keeps its text there.
    const int shift = pressed ? 1 : 0;
    const auto moved = [](LONG v, int by) { return LONG(ClampSize(std::int64_t(v) + by, INT_MIN, INT_MAX)); };
    // The text sits one pixel to the right even at rest; pressing moves it one more to the right
    // and one down, along with the inner face.
    const RECT textRect{moved(rect.left, 1 + shift), moved(rect.top, shift), moved(rect.right, 1 + shift),
                        moved(rect.bottom, shift)};
    // The glow goes under the caption, so it must be drawn first. It takes the resolved text
    // colour, which makes a disabled button glow grey.
    if (textMode == itmGlow) DrawCaptionGlow(bitmap, color, textRect, caption, font, text, glowLevel);
    DrawXPCaption(canvas, textRect, caption, font, text, TAlignment::taCenter, TTextLayout::tlCenter, dcfSmoothText,
                  TEllipsisPosition::epNone, 100);
  }
  if (pressed) {
    canvas.Brush().SetColor(ScaleColor(frameColor, 1.2));
    canvas.FrameRect(rect);
    canvas.Pen().SetStyle(TPenStyle::psSolid);
    canvas.Pen().SetColor(ScaleColor(frameColor, 1.3));
    // LineTo leaves out its end point, so the pixel at the top right keeps the frame colour drawn
    // just before.
    canvas.MoveTo(rect.left, rect.bottom - 1);
    canvas.LineTo(rect.right - 1, rect.bottom - 1);
    canvas.LineTo(rect.right - 1, rect.top);
    canvas.Pen().SetColor(lit ? ScaleColor(0x7BFFFF, 0.7) : ScaleColor(frameColor, 1.1));
    canvas.MoveTo(rect.left + 1, rect.bottom - 2);
    canvas.LineTo(rect.right - 2, rect.bottom - 2);
    canvas.LineTo(rect.right - 2, rect.top);
  }
  // Applied last, so that it covers the caption and the pressed edges too.
  if (flags & iffNoise)
    AddNoise(bitmap, rect.left, rect.top, rect.right, rect.bottom, (flags & iffHorizontal) ? 20 : 10);
}

// ---- Ancestor lookups

TCustomInstrumentPanel* FindInstrumentPanel(TControl* control) {
  // The search starts at the parent, so a display passed in is not its own answer.
  for (TControl* c = control ? control->Parent() : nullptr; c; c = c->Parent())
    if (auto* p = dynamic_cast<TCustomInstrumentPanel*>(c)) return p;
  return nullptr;
}

TCustomInstrumentBackgroundPanel* FindInstrumentBackgroundPanel(TControl* control, bool throughPanels) {
  for (TControl* c = control ? control->Parent() : nullptr; c; c = c->Parent()) {
    if (auto* plate = dynamic_cast<TCustomInstrumentBackgroundPanel*>(c)) return plate;
    // With throughPanels false, a display between the control and the plate ends the search: such
    // a control does not count as lying on the plate itself.
    if (!throughPanels && dynamic_cast<TCustomInstrumentPanel*>(c)) return nullptr;
  }
  return nullptr;
}

void InvalidateInstrumentBackground(TControl* control) {
  // While a form loads its controls change many times, so these calls are dropped. A control
  // inside a display also finds no plate below and leaves the picture alone.
  if (!control || (control->ComponentState() & (csLoading | csReading))) return;
  auto* plate = FindInstrumentBackgroundPanel(control, false);
  // A plate on its way out has no picture left to show.
  if (plate && !(plate->ComponentState() & csDestroying)) plate->UpdateBackgroundImage();
}

// ---- GDI+

namespace {

// Bound means that loading was tried, not that it worked: a null Library then says it failed. A
// Token other than 0 means GDI+ is running.
struct TGdiPlusState {
  HMODULE Library = nullptr;
  bool Bound = false;
  TGdiPlusApi Api;
  int(WINAPI* Startup)(ULONG_PTR*, const void*, void*) = nullptr;
  void(WINAPI* Shutdown)(ULONG_PTR) = nullptr;
  ULONG_PTR Token = 0;
  int UseCount = 0;
};
TGdiPlusState gGdiPlus;

// Passed to GdiplusStartup as raw memory, so the order and types of these fields must match the
// structure GDI+ expects.
struct TGdiplusStartupInput {
  UINT32 GdiplusVersion = 1;
  void* DebugEventCallback = nullptr;
  BOOL SuppressBackgroundThread = FALSE;
  BOOL SuppressExternalCodecs = FALSE;
};

template <class F>
void Bind(HMODULE library, F& slot, const char* name) {
  // An export that does not exist leaves its slot null, which Complete and the null tests on
  // Startup and Shutdown pick up.
  slot = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

void BindGdiPlus() {
  if (gGdiPlus.Bound) return;
  // Set before loading, so a failed load is not tried again on later calls. The library is never
  // freed here, so the pointers stay valid after GDI+ has been shut down.
  gGdiPlus.Bound = true;
  gGdiPlus.Library = LoadLibraryW(L"gdiplus.dll");
  if (!gGdiPlus.Library) return;
  HMODULE l = gGdiPlus.Library;
  Bind(l, gGdiPlus.Startup, "GdiplusStartup");
  Bind(l, gGdiPlus.Shutdown, "GdiplusShutdown");
  TGdiPlusApi& a = gGdiPlus.Api;
  Bind(l, a.CreateFromHDC, "GdipCreateFromHDC");
  Bind(l, a.DeleteGraphics, "GdipDeleteGraphics");
  Bind(l, a.SetSmoothingMode, "GdipSetSmoothingMode");
  Bind(l, a.CreatePath, "GdipCreatePath");
  Bind(l, a.DeletePath, "GdipDeletePath");
  Bind(l, a.AddPathArcI, "GdipAddPathArcI");
  Bind(l, a.AddPathLineI, "GdipAddPathLineI");
  Bind(l, a.ClosePathFigure, "GdipClosePathFigure");
  Bind(l, a.StartPathFigure, "GdipStartPathFigure");
  Bind(l, a.CreatePen1, "GdipCreatePen1");
  Bind(l, a.DeletePen, "GdipDeletePen");
  Bind(l, a.DrawPath, "GdipDrawPath");
}

}  // namespace

// Tests the twelve functions BindGdiPlus looks up. GdiPlus returns the table as soon as the
// library has loaded, even with slots left null, so test this before calling through it.
bool TGdiPlusApi::Complete() const {
  return CreateFromHDC && DeleteGraphics && SetSmoothingMode && CreatePath && DeletePath && AddPathArcI &&
         AddPathLineI && ClosePathFigure && StartPathFigure && CreatePen1 && DeletePen && DrawPath;
}

// Binds without starting GDI+; drawing also needs a GdiPlusAddRef that succeeded, which
// GdiPlusRunning tells.
const TGdiPlusApi* GdiPlus() {
  BindGdiPlus();
  return gGdiPlus.Library ? &gGdiPlus.Api : nullptr;
}

void GdiPlusAddRef() {
  if (gGdiPlus.UseCount == 0 && gGdiPlus.Token == 0) {
    BindGdiPlus();
    if (gGdiPlus.Startup) {
      TGdiplusStartupInput input;
      ULONG_PTR token = 0;
      if (gGdiPlus.Startup(&token, &input, nullptr) == 0) gGdiPlus.Token = token;
    }
  }
  // Counted even when the start failed, so each call needs its GdiPlusRelease. After a failure a
  // new start is tried only once the count is back at 0.
  ++gGdiPlus.UseCount;
}

void GdiPlusRelease() {
  // A release too many is ignored, so the count cannot go negative and spoil the next start.
  if (gGdiPlus.UseCount <= 0) return;
  if (--gGdiPlus.UseCount == 0 && gGdiPlus.Token != 0) {
    if (gGdiPlus.Shutdown) gGdiPlus.Shutdown(gGdiPlus.Token);
    gGdiPlus.Token = 0;
  }
}

int GdiPlusUseCount() { return gGdiPlus.UseCount; }
bool GdiPlusRunning() { return gGdiPlus.Token != 0; }

// ---- Screen animations

namespace {

HDC gAnimationScreen = nullptr;

// Gives an animation its device context: the one set by SetAnimationScreen if there is one, else
// the screen's own, which is released at the end. Ownership is fixed at construction, and copying
// is barred because two copies would release the same context.
class TScreenDC {
public:
  TScreenDC() : FDC(gAnimationScreen ? gAnimationScreen : GetDC(nullptr)), FOwned(!gAnimationScreen) {}
  ~TScreenDC() {
    if (FOwned) ReleaseDC(nullptr, FDC);
  }
  TScreenDC(const TScreenDC&) = delete;
  TScreenDC& operator=(const TScreenDC&) = delete;
  HDC Handle() const { return FDC; }

private:
  HDC FDC;
  bool FOwned;
};

// Keeps fractions between frames. With a step of 2.5 pixels, a rectangle held in ints would lose
// or gain half a pixel at each step.
struct TRectF {
  double L, T, R, B;
  RECT Rounded() const { return RECT{int(Round(L)), int(Round(T)), int(Round(R)), int(Round(B))}; }
};

TAnimationFrameHook gAnimationFrameHook;

// Steps and delay brought within the animations' bounds: at most
// kMaxAnimationFrames a pass, the whole held kMaxAnimationMs at most (the
// product worked out in 64 bits).
void PaceAnimation(int& steps, int& delayMs, int passes) {
  steps = std::min(steps, kMaxAnimationFrames);
  delayMs = std::max(delayMs, 0);
  const std::int64_t frames = std::int64_t(steps) * passes;
  // The division rounds down, so the total stays within the limit. If the limit were 1000 ms, 20
  // steps in 2 passes at 50 ms would need 2000 ms, and the delay would become 1000 / 40 = 25.
  if (frames * delayMs > kMaxAnimationMs) delayMs = int(kMaxAnimationMs / frames);
}

// Shows the frame just drawn for the animation's delay.
void HoldFrame(int frame, int delayMs) {
  // GDI may collect calls before carrying them out; without the flush the frame might not show
  // until after the wait. The wait blocks the calling thread.
  GdiFlush();
  if (gAnimationFrameHook) CallHandler(gAnimationFrameHook, frame);
  Sleep(DWORD(std::max(delayMs, 0)));
}

}  // namespace

void SetAnimationFrameHook(TAnimationFrameHook hook) { gAnimationFrameHook = std::move(hook); }

// The caller keeps ownership of the context; null goes back to the real screen.
void SetAnimationScreen(HDC dc) { gAnimationScreen = dc; }

namespace {
TWindowSlider gWindowSlider;
}  // namespace

bool SlideWindow(HWND window, DWORD durationMs, DWORD flags) {
  // Capped before the choice below, so a replacement slider gets the limited time as well.
  durationMs = std::min(durationMs, DWORD(kMaxAnimationMs));
  if (gWindowSlider) return CallHandler(gWindowSlider, window, durationMs, flags);
  return AnimateWindow(window, durationMs, flags) != FALSE;
}

void SetWindowSlider(TWindowSlider slider) { gWindowSlider = std::move(slider); }

void AnimateFocusRects(const RECT& fromRect, const RECT& toRect, int steps, int delayMs) {
  // Also keeps the divisions by steps below from meeting zero.
  if (steps <= 0) return;
  PaceAnimation(steps, delayMs, 2);
  TScreenDC screen;
  const double dl = (double(toRect.left) - fromRect.left) / steps, dt = (double(toRect.top) - fromRect.top) / steps,
               dr = (double(toRect.right) - fromRect.right) / steps,
               db = (double(toRect.bottom) - fromRect.bottom) / steps;
  // The second pass inverts the same rectangles back.
  for (int pass = 0; pass < 2; ++pass) {
    // Both passes start from the same values and add the same steps, so they round to the same
    // rectangles; any difference would leave outlines on the screen. The last one is a step short
    // of toRect: from 0 to 100 in 4 steps, the left edge is at 0, 25, 50 and 75.
    TRectF r{double(fromRect.left), double(fromRect.top), double(fromRect.right), double(fromRect.bottom)};
    for (int i = 0; i < steps; ++i) {
      RECT rr = r.Rounded();
      DrawFocusRect(screen.Handle(), &rr);
      HoldFrame(pass * steps + i, delayMs);
      r.L += dl;
      r.T += dt;
      r.R += dr;
      r.B += db;
    }
  }
}

void AnimateSlide(TWinControl& control, bool fadeOut, const RECT& fromRect, const RECT& toRect, int steps,
                  int delayMs) {
  TBitmap image;
  // Captured once, before anything is drawn; the frames only stretch this picture.
  CaptureControlImage(control, image);
  AnimateSlideBitmap(image, fadeOut, fromRect, toRect, steps, delayMs);
}

void AnimateSlideBitmap(TBitmap& image, bool fadeOut, const RECT& fromRect, const RECT& toRect, int steps,
                        int delayMs) {
  if (steps <= 0 || image.Empty()) return;
  PaceAnimation(steps, delayMs, 1);
  TScreenDC screen;
  TBitmap save;
  save.SetPixelFormat(TPixelFormat::pf32bit);
  const double dl = (double(toRect.left) - fromRect.left) / steps, dt = (double(toRect.top) - fromRect.top) / steps,
               dr = (double(toRect.right) - fromRect.right) / steps,
               db = (double(toRect.bottom) - fromRect.bottom) / steps;
  TRectF r{double(fromRect.left), double(fromRect.top), double(fromRect.right), double(fromRect.bottom)};
  HDC sdc = screen.Handle();
  for (int i = 0; i < steps; ++i) {
    RECT rr = r.Rounded();
    // A frame with no width, or with its edges crossed, is still drawn one pixel wide; the height
    // is treated the same way.
    const int w = int(std::clamp<std::int64_t>(std::int64_t(rr.right) - rr.left, 1, INT_MAX));
    const int h = int(std::clamp<std::int64_t>(std::int64_t(rr.bottom) - rr.top, 1, INT_MAX));
    // Only what shows of the frame is saved and put back.
    const RECT frame{rr.left, rr.top, LONG(std::min<std::int64_t>(std::int64_t(rr.left) + w, INT_MAX)),
                     LONG(std::min<std::int64_t>(std::int64_t(rr.top) + h, INT_MAX))};
    const RECT kept = RectWithinReach(sdc, frame, 0);
    const int keptW = std::max<int>(kept.right - kept.left, 0), keptH = std::max<int>(kept.bottom - kept.top, 0);
    save.SetSize(keptW, keptH);
    if (keptW > 0 && keptH > 0) BitBlt(save.Canvas().Handle(), 0, 0, keptW, keptH, sdc, kept.left, kept.top, SRCCOPY);
    // Dividing by steps + 1 keeps the picture partly transparent: 4 steps give 51, 102, 153 and
    // 204, and fading out gives them in reverse.
    int a = int(Round((i * 255.0 + 255) / (steps + 1)));
    if (fadeOut) a = 255 - a;
    AlphaStretchBlitConst(sdc, rr.left, rr.top, w, h, image.Canvas().Handle(), 0, 0, image.Width(), image.Height(),
                          std::uint8_t(std::clamp(a, 0, 255)), 0);
    HoldFrame(i, delayMs);
    // Put back before the rectangle moves on. Otherwise the next frame would save this one as
    // background and leave a trail.
    if (keptW > 0 && keptH > 0) BitBlt(sdc, kept.left, kept.top, keptW, keptH, save.Canvas().Handle(), 0, 0, SRCCOPY);
    r.L += dl;
    r.T += dt;
    r.R += dr;
    r.B += db;
  }
}

void DrawDesignFrame(TControl& control) {
  if (!(control.ComponentState() & csDesigning)) return;
  TCanvas* canvas = nullptr;
  if (auto* c = dynamic_cast<TCustomControl*>(&control)) canvas = &c->Canvas();
  else if (auto* g = dynamic_cast<TGraphicControl*>(&control)) canvas = &g->Canvas();
  // Without a device context, as outside painting, nothing is drawn.
  if (!canvas || !canvas->HandleAllocated()) return;
  canvas->Pen().SetColor(clBtnText);
  canvas->Pen().SetStyle(TPenStyle::psDash);
  // The clear brush keeps Rectangle from painting over the control's own picture.
  canvas->Brush().SetStyle(TBrushStyle::bsClear);
  canvas->Rectangle(0, 0, control.ClientWidth(), control.ClientHeight());
}

void DrawGripDots(TCanvas& canvas, int width, int height, bool vertical, int count) {
  RECT shown{};
  if (count <= 0 || !ShownBox(canvas.Handle(), shown)) return;
  // In 64 bits: at four pixels a dot the row's length may be past an int.
  const std::int64_t length = 4 * std::int64_t(count);
  // Centres the row both ways. Five dots in a 100 x 9 area make a length of 20, so x0 is 40 and y0
  // is 3, and the dots start at 40, 44, 48, 52 and 56.
  const std::int64_t x0 = vertical ? (std::int64_t(width) - 3) / 2 : (std::int64_t(width) - length) / 2;
  const std::int64_t y0 = vertical ? (std::int64_t(height) - length) / 2 : (std::int64_t(height) - 3) / 2;
  // Only the dots whose 3 x 3 box meets both the Width x Height area and what
  // the canvas shows are drawn (what shows turned so that the row runs along
  // its left and right).
  if (vertical) std::swap(shown.left, shown.top), std::swap(shown.right, shown.bottom);
  const std::int64_t along = vertical ? y0 : x0, side = vertical ? x0 : y0;
  const std::int64_t alongLow = std::max<std::int64_t>(0, shown.left), sideLow = std::max<std::int64_t>(0, shown.top);
  const std::int64_t alongHigh = std::min<std::int64_t>(vertical ? height : width, shown.right);
  const std::int64_t sideHigh = std::min<std::int64_t>(vertical ? width : height, shown.bottom);
  if (side + 3 <= sideLow || side >= sideHigh) return;
  const TStepSpan dots = StepsWithin(along, 4, 3, count, alongLow, alongHigh);
  auto put = [&](std::int64_t x, std::int64_t y, TColor color) {
    // Only the upper end needs a test: a dot that meets the shown area starts at -2 or later.
    if (x <= INT_MAX && y <= INT_MAX) canvas.SetPixel(int(x), int(y), color);
  };
  // Runs over the dots that show and not over count, so a huge count costs no more than the
  // visible part. Each dot is dark at the top left and white at the bottom right; the other two
  // corners of its box are left as they were.
  for (std::int64_t i = dots.From; i < dots.To; ++i) {
    const std::int64_t x = vertical ? x0 : x0 + 4 * i, y = vertical ? y0 + 4 * i : y0;
    put(x, y, 0x404020);
    put(x + 1, y, 0x404020);
    put(x, y + 1, 0x404020);
    put(x + 1, y + 1, 0x808060);
    put(x + 2, y + 1, clWhite);
    put(x + 1, y + 2, clWhite);
    put(x + 2, y + 2, clWhite);
  }
}

void FillHatch(HDC dc, const RECT& rect, TBrushStyle style, TColor color) {
  if (style == TBrushStyle::bsSolid || style == TBrushStyle::bsClear) return;
  // The subtraction turns the style into the Windows hatch number, which needs the hatch styles to
  // follow bsHorizontal in the order of the HS_ constants.
  HBRUSH brush = CreateHatchBrush(int(style) - int(TBrushStyle::bsHorizontal), ColorToRGB(color));
  HPEN pen = CreatePen(PS_NULL, 0, 0);
  HGDIOBJ oldBrush = SelectObject(dc, brush), oldPen = SelectObject(dc, pen);
  // Leaves the gaps between the hatch lines as they are instead of filling them with the
  // background colour.
  int oldMode = SetBkMode(dc, TRANSPARENT);
  // The far ends one pixel out, held within an int: the rectangle may reach either end of one.
  Rectangle(dc, rect.left, rect.top, ClampSize(std::int64_t(rect.right) + 1, INT_MIN, INT_MAX),
            ClampSize(std::int64_t(rect.bottom) + 1, INT_MIN, INT_MAX));
  SetBkMode(dc, oldMode);
  // The old objects go back first, since GDI does not delete a pen or brush properly while it is
  // selected into a device context.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
  DeleteObject(brush);
}

bool InstrumentWidgetsStartup() { return true; }

void InstrumentWidgetsShutdown() {
  InstrumentPanelsShutdown();
  InstrumentLabelsShutdown();
  InstrumentChecksShutdown();
  XPPageControlShutdown();
  XPExtCtrlsShutdown();
  // Comes last, so GDI+ is ended only after the widget modules have shut down.
  InstrumentTypesShutdown();
}

void InstrumentTypesShutdown() {
  // A user that never released leaves GDI+ running: end it with the module.
  if (gGdiPlus.Token && gGdiPlus.Shutdown) gGdiPlus.Shutdown(gGdiPlus.Token);
  gGdiPlus.Token = 0;
  // With the count cleared, a late GdiPlusRelease does nothing, and a later GdiPlusAddRef can
  // start GDI+ again through the functions still bound.
  gGdiPlus.UseCount = 0;
}

}  // namespace tvk
