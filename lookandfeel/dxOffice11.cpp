/*
 * Computes a palette of 49 colours plus blends and extras, from the active visual style or else
 * from the system colours, and paints gradients, dots and recoloured bitmaps.
 * CalculateOffice11Colors fills the global tables; the colour getters run it on first use and then
 * read the cached result. Users counted by AddOffice11ColorsRef share one set of brushes and
 * bitmaps, dropped with the last release. A theme change shows only after RefreshOffice11Colors or
 * another calculation. dxOffice11UnitStart binds the system's GradientFill; without it
 * FillGradientRect draws bands.
 */
#include "dxOffice11.h"

#include "Files.h"
#include "Maths.h"
#include "WindowClasses.h"
#include "Themes.h"
#include "cxGraphics.h"
#include "dxThemeManager.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <type_traits>

namespace tvk {

namespace {

// How the classic column derives a colour from the system colours.
enum class TClassic { Color, Blend, Light, NearestLight, Nearest, As, Caption };
// P1 depends on Kind: for Blend it is the share of A, for As the number of the colour to copy, for
// Caption a flag.
struct TClassicRule {
  TClassic Kind;
  TColor A = 0, B = 0;
  int P1 = 0, P2 = 0, P3 = 0;  // percentages, or the entry for As, or the start flag
};
constexpr TClassicRule C(TColor c) { return {TClassic::Color, c}; }
constexpr TClassicRule Blend(TColor a, TColor b, int p) { return {TClassic::Blend, a, b, p}; }
constexpr TClassicRule NearestLight(int p1, int p2, int p3) { return {TClassic::NearestLight, 0, 0, p1, p2, p3}; }
constexpr TClassicRule Light(int p1, int p2, int p3) { return {TClassic::Light, 0, 0, p1, p2, p3}; }
constexpr TClassicRule Nearest(TColor c) { return {TClassic::Nearest, c}; }
// Copies another colour by its number, counted from 1. The table is worked through in ascending
// order, so k must be smaller than the row's own number.
constexpr TClassicRule As(int k) { return {TClassic::As, 0, 0, k}; }
constexpr TClassicRule Caption(bool start) { return {TClassic::Caption, 0, 0, start ? 1 : 0}; }

struct TSchemeRow {
  uint32_t Blue, Olive, Silver;  // BBGGRR
  TClassicRule Classic;
};

// Colours 1 to 49 of the three schemes and of the classic look.
constexpr TSchemeRow kRows[49] = {
    {0xFEECDD, 0xDEF7F4, 0xFAF4F3, Blend(clBtnFace, clWindow, 22)},
    {0xE2A981, 0x91C6B7, 0xB59799, Blend(clBtnFace, clWindow, 96)},
    {0xF5BE9E, 0xA7D9D9, 0xE5D7D7, C(clBtnFace)},
    {0xF9DAC3, 0xE4F0F2, 0xF7F3F3, Blend(clBtnFace, clWindow, 20)},
    {0x913500, 0x6B7760, 0x927476, C(clBtnShadow)},
    {0xF1A675, 0x8CC2B0, 0xC8B2B3, Blend(clBtnShadow, clWindow, 74)},
    {0x76C1FF, 0x76C1FF, 0x76C1FF, NearestLight(-15, 29, 86)},
    {0xD3F8FF, 0xD3F8FF, 0xD3F8FF, As(7)},
    {0x98DDFF, 0x98DDFF, 0x98DDFF, NearestLight(42, 11, 47)},
    {0x5295FE, 0x5295FE, 0x5295FE, As(9)},
    {0x9C613B, 0x588060, 0x947C7C, Blend(clBtnFace, clWindow, 85)},
    {0xE0A47B, 0x8FC4B5, 0xB09193, C(clBtnFace)},
    {0x764127, 0x335E51, 0x755454, Blend(clBtnShadow, clWindow, 76)},
    {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, C(clWindow)},
    {0xCB8C6A, 0x588060, 0x8F6D6E, Blend(clBtnShadow, clWindow, 70)},
    {0xFFF9F1, 0xDEF7F4, 0xFFFFFF, C(clWhite)},
    {0xC9662A, 0x5E8674, 0x99797A, C(clBtnShadow)},
    {0xF9DBC4, 0xADDEE1, 0xE4DADB, As(2)},
    {0x962D00, 0x5E8D75, 0x947C7C, C(clBtnShadow)},
    {0xF6F6F6, 0xEEF4F4, 0xFFFAFD, C(clWindow)},
    {0xC2EEFF, 0xC2EEFF, 0xC2EEFF, NearestLight(-2, 30, 72)},
    {0x800000, 0x385D3F, 0x6F4B4B, C(clHighlight)},
    {0xCCF4FF, 0xCCF4FF, 0xCCF4FF, As(21)},
    {0x91D0FF, 0x91D0FF, 0x91D0FF, As(21)},
    {0x8ED3FF, 0x8ED3FF, 0x8ED3FF, NearestLight(14, 44, 40)},
    {0x4E91FE, 0x4E91FE, 0x4E91FE, As(25)},
    {0xFCE1CB, 0xB6E3D8, 0xE7D3D6, As(2)},
    {0x6FC0FF, 0x6FC0FF, 0x6FC0FF, Light(41, 11, 48)},
    {0x3E80FE, 0x3E80FE, 0x3E80FE, As(25)},
    {0xF0C7A9, 0x9FD4C5, 0xD3C0C0, As(2)},
    {0x000000, 0x000000, 0x000000, C(clBtnText)},
    {0x8D8D8D, 0x8D8D8D, 0x8D8D8D, C(clGrayText)},
    {0xFBDABE, 0x91BAAF, 0xEBE5E5, C(clBtnFace)},
    {0x94E6FB, 0x94E6FB, 0x94E6FB, As(28)},
    {0xFADAC4, 0xE4F1F2, 0xF7F3F3, As(3)},
    {0x962D00, 0x588060, 0x947C7C, As(19)},
    {0xB96837, 0x548973, 0x916F70, C(clBtnShadow)},
    {0x962D00, 0x5E8D75, 0x947C7C, Nearest(clBtnShadow)},
    {0xFBE5D3, 0xDBF5F2, 0xF8F1F0, Caption(true)},
    {0xE4AE88, 0x97C9BC, 0xBA9EA0, Caption(false)},
    {0xDCFFFF, 0xDCFFFF, 0xDCFFFF, As(23)},
    {0x5BC0F7, 0x5BC0F7, 0x5BC0F7, As(24)},
    {0x94E6FB, 0x94E6FB, 0x94E6FB, As(28)},
    {0x1595EE, 0x1595EE, 0x1595EE, As(28)},
    {0x087FE8, 0x087FE8, 0x087FE8, As(29)},
    {0x7CDAF7, 0x7CDAF7, 0x7CDAF7, As(29)},
    {0xD68759, 0x82C0AF, 0xBFA7A8, As(38)},
    {0x933803, 0x447A63, 0x916F70, As(38)},
    {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, C(clHighlightText)},
};

constexpr int kMidPercent[4] = {75, 41, 125, 40};

using GradientFillProc = BOOL(WINAPI*)(HDC, PTRIVERTEX, ULONG, PVOID, ULONG, ULONG);

HMODULE gOffice11MsImg32 = nullptr;
GradientFillProc gGradientFill = nullptr;
// GradientFill is used only while this flag is set and gGradientFill is not null.
bool gGradientFillUsed = true;
bool gCalculated = false;
int gScheme = 0;
bool gThemed = false;
// Colour K sits at index K - 1.
std::array<TColor, 49> gColors{};
std::array<TColor, 6> gBlendColors{};
std::array<TColor, oecExtraColorCount> gExtraColors{};

int Red(COLORREF c) { return GetRValue(c); }
int Green(COLORREF c) { return GetGValue(c); }
int Blue(COLORREF c) { return GetBValue(c); }

// Falls back to 0, the classic look, when themes are unavailable or the theme's name cannot be
// read.
int CurrentScheme() {
  if (!AreThemesAvailable()) return 0;
  wchar_t file[1024] = {}, color[1024] = {}, size[1024] = {};
  if (FAILED(GetCurrentThemeName(file, 1024, color, 1024, size, 1024))) return 0;
  return DetectOffice11Scheme(file, color, Win32MajorVersion());
}

void EnsureCalculated() {
  if (!gCalculated) CalculateOffice11Colors();
}

}  // namespace

// Below major version 6 only the Luna style file can yield a scheme; from 6 on the colour name
// alone decides. Another file with NormalColor therefore gives 1 on version 6 but 0 on version 5.
// Case does not matter.
int DetectOffice11Scheme(const WideString& AFileName, const WideString& AColorName, int AMajorVersion) {
  if (UpperCaseText(ExtractFileName(AFileName)) != L"LUNA.MSSTYLES" && AMajorVersion < 6) return 0;
  const WideString color = UpperCaseText(AColorName);
  if (color == L"NORMALCOLOR") return 1;
  if (color == L"HOMESTEAD") return 2;
  if (color == L"METALLIC") return 3;
  return 0;
}

// Fills the tables in order of dependency: the 49 colours first, then the blends and extras that
// read them. Each call recomputes everything, but existing brushes keep their old colours until
// CreateOffice11Resources runs again.
void CalculateOffice11Colors() {
  gCalculated = true;
  gScheme = CurrentScheme();
  gThemed = gScheme != 0;
  for (int k = 0; k < 49; ++k) {
    const TSchemeRow& row = kRows[k];
    if (gThemed) {
      const uint32_t value = gScheme == 1 ? row.Blue : gScheme == 2 ? row.Olive : row.Silver;
      gColors[std::size_t(k)] = TColor(value);
      continue;
    }
    const TClassicRule& rule = row.Classic;
    TColor color = 0;
    switch (rule.Kind) {
      // The system colour constant is stored unresolved, so a getter's result must go through
      // ColorToRGB before it reaches GDI.
      case TClassic::Color: color = rule.A; break;
      case TClassic::Blend: color = BlendColorsByPercent(rule.A, rule.B, rule.P1); break;
      case TClassic::Light: color = GetLightColor(rule.P1, rule.P2, rule.P3); break;
      case TClassic::NearestLight: color = GetNearestScreenColor(GetLightColor(rule.P1, rule.P2, rule.P3)); break;
      case TClassic::Nearest: color = GetNearestScreenColor(rule.A); break;
      case TClassic::As: color = gColors[std::size_t(rule.P1 - 1)]; break;
      case TClassic::Caption: color = GetNavPaneGroupCaptionColor(rule.P1 != 0); break;
    }
    gColors[std::size_t(k)] = color;
  }
  // With a scheme, colours 6, 8 and 10 are mixed 90 to 10 with colour 1; classic mixes colours 5,
  // 7 and 9 evenly with the window colour.
  for (int i = 0; i < 3; ++i)
    gBlendColors[std::size_t(i)] = gThemed ? BlendColorsByPercent(gColors[std::size_t(5 + 2 * i)], gColors[0], 90)
                                           : BlendColorsByPercent(gColors[std::size_t(4 + 2 * i)], clWindow, 50);
  // Entries 3 to 5 mix colours 5, 7 and 9 evenly with colour 12 in both looks.
  for (int i = 0; i < 3; ++i)
    gBlendColors[std::size_t(3 + i)] = BlendColorsByPercent(gColors[std::size_t(4 + 2 * i)], gColors[11], 50);
  // The further colours: with a scheme the first column, classic the second.
  struct TExtraRow {
    TColor Themed, Classic;
  };
  // The rows must keep the order of TOffice11ExtraColor, whose value indexes the result. Both
  // columns are evaluated whichever look is active.
  const TExtraRow extras[oecExtraColorCount] = {
      {BlendColorsByPercent(gColors[0], clBlack, 92), BlendColorsByPercent(gColors[0], clBlack, 92)},
      {BlendColorsByPercent(gColors[1], clBlack, 92), BlendColorsByPercent(gColors[1], clBlack, 92)},
      {clBlack, clBtnText},
      {clWhite, clWindow},
      {clWhite, cl3DLight},
      {clBlack, clBtnText},
      {clBlack, clBtnText},
      {TColor(0xC9EEFD), clBtnFace},
      {gColors[46], GetNearestScreenColor(clBtnFace)},
      {gColors[47], gColors[37]},
  };
  for (std::size_t i = 0; i < gExtraColors.size(); ++i) gExtraColors[i] = gThemed ? extras[i].Themed : extras[i].Classic;
}

int GetOffice11ColorScheme() {
  EnsureCalculated();
  return gScheme;
}

bool IsOffice11Themed() {
  EnsureCalculated();
  return gThemed;
}

// K runs from 1 to 49. A K of 0 wraps to a huge index, so at() throws std::out_of_range for it
// just as for 50.
TColor Office11SchemeColor(int K) {
  EnsureCalculated();
  return gColors.at(std::size_t(K - 1));
}

TColor Office11BlendColor(int AIndex) {
  EnsureCalculated();
  return gBlendColors.at(std::size_t(AIndex));
}

TColor Office11ExtraColor(TOffice11ExtraColor AColor) {
  EnsureCalculated();
  return gExtraColors.at(std::size_t(AColor));
}

int Office11GradientMidPercent() { return kMidPercent[GetOffice11ColorScheme()]; }

// Both outcomes are plain RGB values: a system colour is resolved first, and if the device has no
// answer the resolved value is returned unmatched.
TColor GetNearestScreenColor(TColor AColor) {
  TWindowDC dc(nullptr);
  COLORREF nearest = GetNearestColor(dc, ColorToRGB(AColor));
  return nearest == CLR_INVALID ? TColor(ColorToRGB(AColor)) : TColor(nearest);
}

// APercent is the share of AColor1: channels of 200 and 100 at 25 percent give 50 + 75 = 125. The
// mix is then matched to the screen's colours.
TColor BlendColorsByPercent(TColor AColor1, TColor AColor2, int APercent) {
  const COLORREF a = ColorToRGB(AColor1), b = ColorToRGB(AColor2);
  // In 64 bits: a percentage far past 100 must saturate, not wrap.
  return GetNearestScreenColor(MixChannels(
      [APercent](int x, int y) { return MulDiv64(y, 100 - std::int64_t(APercent), 100) + MulDiv64(x, APercent, 100); },
      a, b));
}

TColor ScaleColorByPercent(TColor AColor, int APercent) {
  // In the default rounding mode halves go to the even number: 10 at 25 percent is 2.5 and becomes
  // 2, while 30 gives 7.5 and becomes 8.
  return MixChannels([APercent](int c) { return std::int64_t(std::nearbyint(c * double(APercent) / 100.0)); },
                     ColorToRGB(AColor));
}

TColor GetLightColor(int ABtnFacePercent, int AHighlightPercent, int AWindowPercent) {
  const COLORREF f = ColorToRGB(clBtnFace);
  // On a pure black or pure white button face the percentages are ignored and the highlight colour
  // is used.
  if (f == 0 || f == 0xFFFFFF) return TColor(ColorToRGB(clHighlight));
  return MixSystemColors(ABtnFacePercent, AHighlightPercent, AWindowPercent);
}

// Lightens the button face. The start colour squeezes 0..255 into 128..255, the end colour only
// into 4..255: a channel of 240 becomes 119 + 128 = 247 at the start and 240 - 3 + 4 = 241 at the
// end.
TColor GetNavPaneGroupCaptionColor(bool AStart) {
  const COLORREF face = ColorToRGB(clBtnFace);
  return GetNearestScreenColor(
      MixChannels([AStart](int c) { return AStart ? c * 127 / 255 + 128 : c - c * 4 / 255 + 4; }, face));
}

void FillRectByColor(HDC DC, const RECT& R, TColor AColor) {
  HBRUSH brush = CreateSolidBrush(ColorToRGB(AColor));
  ::FillRect(DC, &R, brush);
  DeleteObject(brush);
}

void FrameRectByColor(HDC DC, const RECT& R, TColor AColor) {
  HBRUSH brush = CreateSolidBrush(ColorToRGB(AColor));
  ::FrameRect(DC, &R, brush);
  DeleteObject(brush);
}

bool IsBlackButtonFace() { return ColorToRGB(clBtnFace) == 0; }

// Narrower than IsBlackButtonFace: a black face with white button text does not count.
bool IsBlackFaceScheme() { return IsBlackButtonFace() && ColorToRGB(clBtnText) != 0xFFFFFF; }

void FrameOffice11Rect(HDC DC, const RECT& R) {
  FrameRectByColor(DC, R, IsBlackButtonFace() || IsBlackFaceScheme() ? clHighlightText : Office11SchemeColor(22));
}

namespace {

// The lines [First, Last) of a gradient over R along its direction, counted from its start, that
// lie within the DC's clip box: a rectangle longer than an int counts costs what shows of it.
struct TShownLines {
  std::int64_t First = 0, Last = 0;
};
TShownLines ShownLines(HDC DC, const RECT& R, bool AHorizontal, std::int64_t count) {
  RECT clip;
  if (GetClipBox(DC, &clip) == ERROR) clip = R;
  const std::int64_t start = AHorizontal ? R.left : R.top;
  TShownLines lines;
  lines.First = std::clamp<std::int64_t>((AHorizontal ? clip.left : clip.top) - start, 0, count);
  lines.Last = std::clamp<std::int64_t>((AHorizontal ? clip.right : clip.bottom) - start, lines.First, count);
  return lines;
}

}  // namespace

void FillGradientByBands(HDC DC, const RECT& R, TColor AColor1, TColor AColor2, bool AHorizontal) {
  const COLORREF c1 = ColorToRGB(AColor1), c2 = ColorToRGB(AColor2);
  // In 64 bits: a rectangle may be longer than an int counts.
  const std::int64_t start = AHorizontal ? R.left : R.top;
  const std::int64_t extent = std::int64_t(AHorizontal ? R.right : R.bottom) - start;
  if (extent <= 0) return;
  const int bands = int(std::min<std::int64_t>(extent, 256));
  for (int i = 0; i < bands; ++i) {
    // A band ends by the same formula by which the next one starts, so they meet without gap or
    // overlap. Dividing by bands - 1 below makes the last band exactly the second colour: three
    // bands from 0 to 100 get 0, 50 and 100.
    const LONG from = LONG(start + MulDiv64(i, extent, bands)), to = LONG(start + MulDiv64(i + 1, extent, bands));
    // One band is the first colour (a divisor of 0 would shift every channel by one).
    const TColor color =
        MixChannels([&](int a, int b) { return bands == 1 ? a : a + MulDiv64(i, b - a, bands - 1); }, c1, c2);
    const RECT band = AHorizontal ? RECT{from, R.top, to, R.bottom} : RECT{R.left, from, R.right, to};
    if (!IsRectEmpty(&band) && RectVisible(DC, &band)) FillRectByColor(DC, band, color);
  }
}

void FillGradientRect(HDC DC, const RECT& R, TColor AColor1, TColor AColor2, bool AHorizontal) {
  const COLORREF c1 = ColorToRGB(AColor1), c2 = ColorToRGB(AColor2);
  // Compared after resolving, so a system colour and an equal literal value also take the plain
  // fill.
  if (c1 == c2) {
    FillRectByColor(DC, R, AColor1);
    return;
  }
  if (!gGradientFill || !gGradientFillUsed) {
    FillGradientByBands(DC, R, AColor1, AColor2, AHorizontal);
    return;
  }
  // GradientFill takes 16-bit channels, so 0x80 is sent as 0x8000. The index pair in rect names
  // vertex 0 as the top left corner and vertex 1 as the bottom right.
  TRIVERTEX vertices[2] = {
      {R.left, R.top, COLOR16(Red(c1) << 8), COLOR16(Green(c1) << 8), COLOR16(Blue(c1) << 8), 0},
      {R.right, R.bottom, COLOR16(Red(c2) << 8), COLOR16(Green(c2) << 8), COLOR16(Blue(c2) << 8), 0}};
  GRADIENT_RECT rect{0, 1};
  gGradientFill(DC, vertices, 2, &rect, 1, AHorizontal ? GRADIENT_FILL_RECT_H : GRADIENT_FILL_RECT_V);
}

// Draws a gradient with two slopes that meet at the middle line. With channels 200 and 100, a mid
// percent of 40 and three lines, m is 200 - 100 * 40 / 200 = 180 and the lines get 200, 180 and
// 100.
void FillOffice11Gradient(HDC DC, const RECT& R, TColor AColor1, TColor AColor2, bool AHorizontal) {
  const COLORREF c1 = ColorToRGB(AColor1), c2 = ColorToRGB(AColor2);
  if (c1 == c2) {
    FillRectByColor(DC, R, AColor1);
    return;
  }
  // In 64 bits: a rectangle may be longer than an int counts; only its lines that show are drawn.
  const std::int64_t start = AHorizontal ? R.left : R.top;
  const std::int64_t n = std::int64_t(AHorizontal ? R.right : R.bottom) - start;
  if (n <= 0) return;
  const std::int64_t h = n / 2, d = n - 1;
  const int mid = Office11GradientMidPercent();
  auto lineColor = [&](std::int64_t i, int a, int b) {
    const std::int64_t m = a - MulDiv64(a - b, mid, 200);
    // This test must come first: a single line has h = 0 and d = 0, and returning here avoids
    // dividing by either.
    if (i == h) return m;
    if (i < h) {
      // s is where the slope from a to m would end if it ran the whole length. For a = 200, m =
      // 180 and 11 lines it is 200 - 20 * 11 / 5 = 156.
      const std::int64_t s = a - MulDiv64(a - m, n, h);
      return a + MulDiv64(i, s - a, d);
    }
    const std::int64_t t = b + MulDiv64(m - b, n, h);
    return t + MulDiv64(i, b - t, d);
  };
  const TShownLines shown = ShownLines(DC, R, AHorizontal, n);
  for (std::int64_t i = shown.First; i < shown.Last; ++i) {
    const TColor color = MixChannels([&](int a, int b) { return lineColor(i, a, b); }, c1, c2);
    const LONG at = LONG(start + i);
    const RECT line = AHorizontal ? RECT{at, R.top, at + 1, R.bottom} : RECT{R.left, at, R.right, at + 1};
    FillRectByColor(DC, line, color);
  }
}

// Null brushes are replaced by ones in colours 13 and 14, which are deleted at the end; brushes
// passed in stay the caller's.
void DrawOffice11Dots(HDC DC, const RECT& R, bool AVertical, HBRUSH ADarkBrush, HBRUSH ALightBrush) {
  HBRUSH dark = ADarkBrush, light = ALightBrush;
  HBRUSH ownDark = nullptr, ownLight = nullptr;
  if (!dark) dark = ownDark = CreateSolidBrush(ColorToRGB(Office11SchemeColor(13)));
  if (!light) light = ownLight = CreateSolidBrush(ColorToRGB(Office11SchemeColor(14)));
  // In 64 bits: a rectangle may be longer than an int counts.
  const std::int64_t extent = AVertical ? std::int64_t(R.bottom) - R.top : std::int64_t(R.right) - R.left;
  // The remainder of a negative extent is negative, so adding 4 and reducing again brings it into
  // 0..3. The shift is then 0 for a multiple of 4 and 1 otherwise.
  const std::int64_t rest = ((extent % 4) + 4) % 4;
  const std::int64_t shift = rest < 2 ? rest : rest / 2;
  // Dot k lies 4 k along from the first, which is always drawn; the others while they end within R.
  const std::int64_t first = (AVertical ? R.top : R.left) + shift;
  // What remains after the first dot's 4 pixels. A length of 10 from 0 starts at 1 and leaves 5,
  // so two dots at 1 and 5; a length of 12 gives three, at 0, 4 and 8.
  const std::int64_t last = std::int64_t(AVertical ? R.bottom : R.right) - 4 - first;
  const std::int64_t count = 1 + std::max<std::int64_t>(0, last < 0 ? 0 : last / 4);
  RECT shown{};
  if (ShownBox(DC, shown)) {
    const TStepSpan dots = AVertical ? StepsWithin(first, 4, 3, count, shown.top, shown.bottom)
                                     : StepsWithin(first, 4, 3, count, shown.left, shown.right);
    for (std::int64_t k = dots.From; k < dots.To; ++k) {
      const LONG x = LONG(AVertical ? R.left : first + 4 * k), y = LONG(AVertical ? first + 4 * k : R.top);
      // The two squares share one pixel, which ends up dark because the light square is painted
      // first.
      RECT lightDot{x + 1, y + 1, x + 3, y + 3}, darkDot{x, y, x + 2, y + 2};
      ::FillRect(DC, &lightDot, light);
      ::FillRect(DC, &darkDot, dark);
    }
  }
  if (ownDark) DeleteObject(ownDark);
  if (ownLight) DeleteObject(ownLight);
}

void DrawOffice11SizeGrip(HDC DC, const RECT& R, TColor AColor1, TColor AColor2) {
  // clDefault becomes a null brush, which makes DrawOffice11Dots choose its own colour.
  HBRUSH dark = AColor1 == clDefault ? nullptr : CreateSolidBrush(ColorToRGB(AColor1));
  HBRUSH light = AColor2 == clDefault ? nullptr : CreateSolidBrush(ColorToRGB(AColor2));
  RECT row{R.right - 12, R.bottom - 3, R.right, R.bottom};
  for (int i = 0; i < 3; ++i) {
    DrawOffice11Dots(DC, row, false, dark, light);
    // The right edge stays while the row shrinks and moves up: widths of 12, 8 and 4 give 3, 2 and
    // 1 dots, a triangle in the bottom right corner.
    row.left += 4;
    row.top -= 4;
    row.bottom -= 4;
  }
  if (dark) DeleteObject(dark);
  if (light) DeleteObject(light);
}

bool IsGradientFillBound() { return gGradientFill != nullptr && gGradientFillUsed; }

// Setting this to true does not load anything: if GradientFill was not found, bands are still
// drawn.
void SetGradientFillBound(bool AValue) { gGradientFillUsed = AValue; }

// ---- The colours' users, brushes and bitmaps

namespace {

// A colour's position here is its slot in SchemeBrushes. Colours not listed have no brush, and
// Office11SchemeBrush returns null for them.
constexpr int kBrushColors[] = {13, 14, 15, 16, 19, 20, 22, 27, 28, 29, 30, 21};

struct TOffice11Resources {
  struct TBrushDeleter {
    void operator()(HBRUSH brush) const { DeleteObject(brush); }
  };
  using TBrush = std::unique_ptr<std::remove_pointer_t<HBRUSH>, TBrushDeleter>;
  std::array<TBrush, std::size(kBrushColors)> SchemeBrushes;
  TBrush BlendBrush;
  std::unique_ptr<TBitmap> SubMenuExpand, ExpandMinus, ExpandPlus;
};

int gOffice11ColorsRefCount = 0;
std::unique_ptr<TOffice11Resources> gOffice11Resources;

std::unique_ptr<TBitmap> Office11ModuleBitmap(const wchar_t* AName) {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->LoadFromResourceName(ClassLibraryInstance(), AName);
  return bitmap;
}

// Builds the new set aside and moves it in last, so an exception midway leaves the old set in
// place. The move destroys the old set, so brushes and bitmaps fetched earlier must be fetched
// again.
void CreateOffice11Resources() {
  auto resources = std::make_unique<TOffice11Resources>();
  for (std::size_t i = 0; i < std::size(kBrushColors); ++i)
    resources->SchemeBrushes[i].reset(CreateSolidBrush(ColorToRGB(Office11SchemeColor(kBrushColors[i]))));
  resources->BlendBrush.reset(CreateSolidBrush(ColorToRGB(Office11BlendColor(3))));
  resources->SubMenuExpand = Office11ModuleBitmap(L"DXSUBMENUEXPAND");
  // Only this bitmap is recoloured; the plus and minus images stay as loaded.
  RecolorOffice11Bitmap(*resources->SubMenuExpand);
  resources->ExpandMinus = Office11ModuleBitmap(L"DXEXPANDBUTTON_MINUS");
  resources->ExpandPlus = Office11ModuleBitmap(L"DXEXPANDBUTTON_PLUS");
  gOffice11Resources = std::move(resources);
}

}  // namespace

void AddOffice11ColorsRef() {
  if (gOffice11ColorsRefCount == 0) {
    CalculateOffice11Colors();
    CreateOffice11Resources();
  }
  // Counted only once the resources exist: if creating them raises, the count stays 0 and the next
  // call starts afresh.
  ++gOffice11ColorsRefCount;
}

// Surplus releases are ignored, so the count cannot go negative. The last release frees brushes
// and bitmaps but keeps the calculated colours.
void ReleaseOffice11ColorsRef() {
  if (gOffice11ColorsRefCount == 0) return;
  if (--gOffice11ColorsRefCount == 0) gOffice11Resources.reset();
}

void RefreshOffice11Colors() {
  CalculateOffice11Colors();
  if (gOffice11ColorsRefCount > 0) CreateOffice11Resources();
}

int Office11ColorsRefCount() { return gOffice11ColorsRefCount; }

// The brush still belongs to the shared set: callers must not delete it, nor keep it past a
// refresh or the last release.
HBRUSH Office11SchemeBrush(int K) {
  if (!gOffice11Resources) return nullptr;
  const auto* at = std::find(std::begin(kBrushColors), std::end(kBrushColors), K);
  return at == std::end(kBrushColors) ? nullptr
                                      : gOffice11Resources->SchemeBrushes[std::size_t(at - kBrushColors)].get();
}

HBRUSH Office11BlendBrush() { return gOffice11Resources ? gOffice11Resources->BlendBrush.get() : nullptr; }

TBitmap* Office11SubMenuExpandBitmap() { return gOffice11Resources ? gOffice11Resources->SubMenuExpand.get() : nullptr; }

TBitmap* Office11ExpandButtonBitmap(bool AExpanded) {
  if (!gOffice11Resources) return nullptr;
  return (AExpanded ? gOffice11Resources->ExpandMinus : gOffice11Resources->ExpandPlus).get();
}

// Shades the bitmap by each pixel's red value. Black pixels and those matching the top left pixel,
// taken as background, stay untouched.
void RecolorOffice11Bitmap(TBitmap& ABitmap) {
  if (ABitmap.Empty()) return;
  TCanvas& canvas = ABitmap.Canvas();
  const COLORREF background = canvas.Pixel(0, 0);
  const TColor first = Office11SchemeColor(1);
  TColor second = Office11SchemeColor(2);
  // Two equal colours would flatten the shading, so the second becomes black, or white when the
  // first is black.
  if (ColorToRGB(first) == ColorToRGB(second)) second = ColorToRGB(first) == 0 ? clWhite : clBlack;
  const auto shaded = [&](COLORREF c) { return c != background && c != 0; };
  // The range is measured over the whole bitmap before painting, because painting overwrites the
  // red values it depends on.
  int smallest = 255, largest = 1;
  for (int y = 0; y < ABitmap.Height(); ++y)
    for (int x = 0; x < ABitmap.Width(); ++x)
      if (const COLORREF c = canvas.Pixel(x, y); shaded(c)) {
        smallest = std::min(smallest, Red(c));
        largest = std::max(largest, Red(c));
      }
  // One red value throughout: every such pixel takes the second colour.
  const int range = largest - smallest;
  for (int y = 0; y < ABitmap.Height(); ++y)
    for (int x = 0; x < ABitmap.Width(); ++x)
      if (const COLORREF c = canvas.Pixel(x, y); shaded(c)) {
        // The lowest red takes the second colour and the highest the first: with reds from 50 to
        // 150, a pixel of 100 gets 50 percent, an even mix.
        const int percent = range > 0 ? MulDiv(Red(c) - smallest, 100, range) : 0;
        canvas.SetPixel(x, y, BlendColorsByPercent(first, second, percent));
      }
}

void dxOffice11UnitStart() {
  gOffice11MsImg32 = LoadLibraryW(L"msimg32.dll");
  gGradientFill =
      gOffice11MsImg32 ? reinterpret_cast<GradientFillProc>(reinterpret_cast<void*>(GetProcAddress(gOffice11MsImg32, "GradientFill")))
               : nullptr;
  gGradientFillUsed = true;
  // Makes the next colour getter calculate afresh.
  gCalculated = false;
}

void dxOffice11UnitStop() {
  gOffice11Resources.reset();
  gOffice11ColorsRefCount = 0;
  // Cleared before the library is freed, so the pointer never refers to unloaded code; later
  // gradients fall back to bands.
  gGradientFill = nullptr;
  if (gOffice11MsImg32) FreeLibrary(gOffice11MsImg32);
  gOffice11MsImg32 = nullptr;
  gCalculated = false;
}

}  // namespace tvk
