#include "XPGraphics.h"

#include "Application.h"
#include "Maths.h"
#include "SmoothText.h"
#include "Themes.h"
#include "XPColors.h"
#include "XPSystem.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tvk {

// ---- Gradients

namespace {

using TGradientFill = BOOL(WINAPI*)(HDC, PTRIVERTEX, ULONG, PVOID, ULONG, ULONG);

HMODULE gImageLibrary = nullptr;
TGradientFill gGradientFill = nullptr;

TRIVERTEX Vertex(LONG x, LONG y, COLORREF c) {
  return TRIVERTEX{x, y, COLOR16(Channel(c, 0) << 8), COLOR16(Channel(c, 1) << 8), COLOR16(Channel(c, 2) << 8), 0};
}

// The span [Low, High) of an axis of Rect that GradientFill is handed: the
// whole of it where it stays within reach of what shows, as it always was;
// else cut to that reach, since the system's arithmetic loses its colours
// over spans some 10^5 long (and its work would follow the rectangle).
struct TGradientSpan {
  std::int64_t Low, High;
};
TGradientSpan GradientSpan(std::int64_t from, std::int64_t to, LONG shownLow, LONG shownHigh) {
  const std::int64_t low = std::int64_t(shownLow) - kWholePartReach, high = std::int64_t(shownHigh) + kWholePartReach;
  if (from >= low && to <= high) return {from, to};
  return {std::max(from, low), std::min(to, high)};
}
bool Cut(const TGradientSpan& xs, LONG left, LONG right, const TGradientSpan& ys, LONG top, LONG bottom) {
  return xs.Low != left || xs.High != right || ys.Low != top || ys.High != bottom;
}

// Channel I, in GradientFill's units, of the colour At / Length of the way from A to B.
COLOR16 Along(COLORREF a, COLORREF b, int i, std::int64_t at, std::int64_t length) {
  const std::int64_t s = std::int64_t(Channel(a, i)) << 8, e = std::int64_t(Channel(b, i)) << 8;
  return COLOR16(s + (e - s) * at / length);
}

TRIVERTEX VertexAlong(LONG x, LONG y, COLORREF a, COLORREF b, std::int64_t at, std::int64_t length) {
  return TRIVERTEX{x, y, Along(a, b, 0, at, length), Along(a, b, 1, at, length), Along(a, b, 2, at, length), 0};
}

// A blend coefficient held to [-256, 256]: past that either way every channel
// is at a limit already, and an infinite one interpolates as a finite one
// (NaN stays NaN).
float CoefficientWithin(float k) { return std::isnan(k) ? k : std::clamp(k, -256.0f, 256.0f); }

// Light blended towards Dark by K, per channel, each held to its range; NaN keeps Light.
COLORREF BlendByCoefficient(COLORREF light, COLORREF dark, double k) {
  return COLORREF(
      MixChannels([k](int a, int b) { return RoundWithin((1 - k) * a + k * b, -1, 256, a); }, light, dark));
}

}  // namespace

TImgLibManager::TDrawGradient TImgLibManager::DrawGradient = &TImgLibManager::FallbackGradient;
TImgLibManager::TDrawBiGradient TImgLibManager::DrawBiGradient = &TImgLibManager::FallbackBiGradient;

void TImgLibManager::GradientFillGradient(HDC dc, const RECT& rect, TColor startColor, TColor endColor,
                                          bool horizontal) {
  if (!gGradientFill) return FallbackGradient(dc, rect, startColor, endColor, horizontal);
  RECT shown{};
  if (!ShownBox(dc, shown)) return;
  const COLORREF start = ColorToRGB(startColor), end = ColorToRGB(endColor);
  // Along the gradient the cut ends take the colours the whole has there;
  // across it the colour does not change.
  const TGradientSpan xs = GradientSpan(rect.left, rect.right, shown.left, shown.right);
  const TGradientSpan ys = GradientSpan(rect.top, rect.bottom, shown.top, shown.bottom);
  const bool cut = Cut(xs, rect.left, rect.right, ys, rect.top, rect.bottom);
  if (cut && (xs.High <= xs.Low || ys.High <= ys.Low)) return;
  const std::int64_t from = horizontal ? rect.left : rect.top;
  const std::int64_t length = horizontal ? std::int64_t(rect.right) - rect.left : std::int64_t(rect.bottom) - rect.top;
  const TGradientSpan along = horizontal ? xs : ys;
  TRIVERTEX vertices[2] = {Vertex(rect.left, rect.top, start), Vertex(rect.right, rect.bottom, end)};
  if (cut)
    vertices[0] = VertexAlong(LONG(xs.Low), LONG(ys.Low), start, end, along.Low - from, length),
    vertices[1] = VertexAlong(LONG(xs.High), LONG(ys.High), start, end, along.High - from, length);
  GRADIENT_RECT mesh{0, 1};
  gGradientFill(dc, vertices, 2, &mesh, 1, horizontal ? GRADIENT_FILL_RECT_H : GRADIENT_FILL_RECT_V);
}

void TImgLibManager::FallbackGradient(HDC dc, const RECT& rect, TColor startColor, TColor endColor,
                                      bool horizontal) {
  // In 64 bits: a rectangle may be wider than an int counts.
  const std::int64_t width = std::int64_t(rect.right) - rect.left, height = std::int64_t(rect.bottom) - rect.top;
  RECT shown{};
  if (width <= 0 || height <= 0 || !ShownBox(dc, shown)) return;
  // Across the gradient only what shows of the rectangle: nothing when it lies beside what shows.
  const LONG acrossLow = horizontal ? std::max(rect.top, shown.top) : std::max(rect.left, shown.left);
  const LONG acrossHigh = horizontal ? std::min(rect.bottom, shown.bottom) : std::min(rect.right, shown.right);
  if (acrossHigh <= acrossLow) return;
  const COLORREF start = ColorToRGB(startColor), end = ColorToRGB(endColor);
  const std::int64_t n = (horizontal ? width : height) - 1;
  // Each line across the gradient in its colour; only the lines that show.
  const TStepSpan lines = horizontal ? StepsWithin(rect.left, 1, 1, n + 1, shown.left, shown.right)
                                     : StepsWithin(rect.top, 1, 1, n + 1, shown.top, shown.bottom);
  for (std::int64_t i = lines.From; i < lines.To; ++i) {
    const auto along = [&](int s, int e) { return s + Round(double(i) * (e - s) / double(n)); };
    const COLORREF c = n > 0 ? COLORREF(MixChannels(along, start, end)) : start;
    const LONG at = LONG((horizontal ? rect.left : rect.top) + i);
    const RECT line = horizontal ? RECT{at, acrossLow, at + 1, acrossHigh} : RECT{acrossLow, at, acrossHigh, at + 1};
    HBRUSH brush = CreateSolidBrush(c);
    ::FillRect(dc, &line, brush);
    DeleteObject(brush);
  }
}

void TImgLibManager::GradientFillBiGradient(HDC dc, const RECT& rect, TColor lightColor, TColor darkColor,
                                            float coef11, float coef12, float coef21, float coef22) {
  if (!gGradientFill)
    return FallbackBiGradient(dc, rect, lightColor, darkColor, coef11, coef12, coef21, coef22);
  coef11 = CoefficientWithin(coef11), coef12 = CoefficientWithin(coef12);
  coef21 = CoefficientWithin(coef21), coef22 = CoefficientWithin(coef22);
  RECT shown{};
  if (!ShownBox(dc, shown)) return;
  COLORREF light = ColorToRGB(lightColor), dark = ColorToRGB(darkColor);
  const TGradientSpan xs = GradientSpan(rect.left, rect.right, shown.left, shown.right);
  const TGradientSpan ys = GradientSpan(rect.top, rect.bottom, shown.top, shown.bottom);
  const bool cut = Cut(xs, rect.left, rect.right, ys, rect.top, rect.bottom);
  if (cut && (xs.High <= xs.Low || ys.High <= ys.Low)) return;
  // A cut rectangle's corners take the coefficients the whole has there.
  const double width = double(std::int64_t(rect.right) - rect.left), height = double(std::int64_t(rect.bottom) - rect.top);
  auto coefAt = [&](std::int64_t x, std::int64_t y) {
    const double u = double(x - rect.left) / width, v = double(y - rect.top) / height;
    const double top = coef11 + (coef12 - coef11) * u, bottom = coef21 + (coef22 - coef21) * u;
    return top + (bottom - top) * v;
  };
  auto corner = [&](std::int64_t x, std::int64_t y, float coef) {
    return Vertex(LONG(x), LONG(y), BlendByCoefficient(light, dark, cut ? coefAt(x, y) : coef));
  };
  TRIVERTEX vertices[4] = {corner(xs.Low, ys.Low, coef11), corner(xs.High, ys.Low, coef12),
                           corner(xs.Low, ys.High, coef21), corner(xs.High, ys.High, coef22)};
  GRADIENT_TRIANGLE triangles[2] = {{0, 1, 2}, {3, 1, 2}};
  gGradientFill(dc, vertices, 4, &triangles[0], 1, GRADIENT_FILL_TRIANGLE);
  gGradientFill(dc, vertices, 4, &triangles[1], 1, GRADIENT_FILL_TRIANGLE);
}

void TImgLibManager::FallbackBiGradient(HDC dc, const RECT& rect, TColor lightColor, TColor darkColor,
                                        float coef11, float coef12, float coef21, float coef22) {
  // In 64 bits: a rectangle may be wider than an int counts.
  const std::int64_t width = std::int64_t(rect.right) - rect.left, height = std::int64_t(rect.bottom) - rect.top;
  RECT shown{};
  if (width <= 0 || height <= 0 || !ShownBox(dc, shown)) return;
  coef11 = CoefficientWithin(coef11), coef12 = CoefficientWithin(coef12);
  coef21 = CoefficientWithin(coef21), coef22 = CoefficientWithin(coef22);
  const COLORREF light = ColorToRGB(lightColor), dark = ColorToRGB(darkColor);
  const double across = width > 1 ? double(width - 1) : 1;
  // Only the pixels that show.
  const TStepSpan rows = StepsWithin(rect.top, 1, 1, height, shown.top, shown.bottom);
  const TStepSpan columns = StepsWithin(rect.left, 1, 1, width, shown.left, shown.right);
  for (std::int64_t y = rows.From; y < rows.To; ++y) {
    const double t = height > 1 ? double(y) / double(height - 1) : 1;
    const double left = coef11 + (coef21 - coef11) * t, right = coef12 + (coef22 - coef12) * t;
    for (std::int64_t x = columns.From; x < columns.To; ++x)
      SetPixel(dc, int(rect.left + x), int(rect.top + y),
               BlendByCoefficient(light, dark, left + (right - left) * (double(x) / across)));
  }
}

bool TImgLibManager::UsesGradientFill() { return DrawGradient == &GradientFillGradient; }

void DrawGradientRect(HDC dc, const RECT& rect, TColor startColor, TColor endColor, bool horizontal) {
  TImgLibManager::DrawGradient(dc, rect, startColor, endColor, horizontal);
}

bool XPGraphicsStartup() {
  TImgLibManager::DrawGradient = &TImgLibManager::FallbackGradient;
  TImgLibManager::DrawBiGradient = &TImgLibManager::FallbackBiGradient;
  gImageLibrary = LoadLibraryW(L"msimg32.dll");
  if (gImageLibrary)
    gGradientFill = reinterpret_cast<TGradientFill>(reinterpret_cast<void*>(GetProcAddress(gImageLibrary, "GradientFill")));
  if (gGradientFill) {
    TImgLibManager::DrawGradient = &TImgLibManager::GradientFillGradient;
    TImgLibManager::DrawBiGradient = &TImgLibManager::GradientFillBiGradient;
  }
  return true;
}

void XPGraphicsShutdown() {
  TImgLibManager::DrawGradient = &TImgLibManager::FallbackGradient;
  TImgLibManager::DrawBiGradient = &TImgLibManager::FallbackBiGradient;
  gGradientFill = nullptr;
  if (gImageLibrary) FreeLibrary(std::exchange(gImageLibrary, nullptr));
}

// ---- Skins and blits

namespace {

// A memory context compatible with the screen holding a bitmap; both put back when it goes.
class TSelectedBitmap {
public:
  explicit TSelectedBitmap(HBITMAP bitmap) : FDC(CreateCompatibleDC(nullptr)) {
    if (!FDC) RaiseLastOSError(L"Cannot create a memory context");
    FOld = SelectObject(FDC, bitmap);
  }
  ~TSelectedBitmap() {
    SelectObject(FDC, FOld);
    DeleteDC(FDC);
  }
  TSelectedBitmap(const TSelectedBitmap&) = delete;
  TSelectedBitmap& operator=(const TSelectedBitmap&) = delete;
  HDC Handle() const { return FDC; }

private:
  HDC FDC;
  HGDIOBJ FOld;
};

// A monochrome bitmap in a memory context: the mask of a transparent blit.
class TMask {
public:
  TMask(int width, int height) : FBitmap(CreateBitmap(width, height, 1, 1, nullptr)), FDC(CreateCompatibleDC(nullptr)) {
    if (!FBitmap || !FDC) {
      if (FBitmap) DeleteObject(FBitmap);
      if (FDC) DeleteDC(FDC);
      RaiseLastOSError(L"Cannot create a mask");
    }
    FOld = SelectObject(FDC, FBitmap);
  }
  ~TMask() {
    Deselect();
    DeleteDC(FDC);
    DeleteObject(FBitmap);
  }
  // Out of its context, for routines that select the mask themselves.
  void Deselect() {
    if (FOld) SelectObject(FDC, std::exchange(FOld, nullptr));
  }
  TMask(const TMask&) = delete;
  TMask& operator=(const TMask&) = delete;
  HDC Handle() const { return FDC; }
  HBITMAP Bitmap() const { return FBitmap; }

private:
  HBITMAP FBitmap;
  HDC FDC;
  HGDIOBJ FOld;
};

// A piece of a stretch along one axis: source pixels [Src, Src + SrcLength)
// drawn over [Dest, Dest + DestLength).
struct TStretchPiece {
  std::int64_t Src, SrcLength, Dest, DestLength;
};

// The longest destination one piece of a cut stretch is drawn over.
constexpr std::int64_t kLongestPiece = 1 << 14;

// The pieces a stretch is drawn in along one axis, given the span [Low, High)
// of the destination that can matter. A stretch within it goes whole, as it
// always looked. One that reaches past it is cut at whole source pixels, so
// each piece keeps the scale it has in the whole; a single source pixel, which
// paints one colour, is cut to the span itself. The system reads outside the
// source when it stretches a few pixels over a destination near 2^31 long,
// and the work then follows what shows.
std::vector<TStretchPiece> StretchPieces(std::int64_t src, std::int64_t srcLength, std::int64_t dest,
                                   std::int64_t destLength, std::int64_t low, std::int64_t high) {
  if (srcLength <= 0 || destLength <= 0) return {};
  if (dest >= low && dest + destLength <= high) return {{src, srcLength, dest, destLength}};
  const std::int64_t from = std::max(dest, low), to = std::min(dest + destLength, high);
  if (to <= from) return {};
  // Where source pixel K begins in the destination (the products stay below 2^63).
  auto edge = [&](std::int64_t k) { return dest + k * destLength / srcLength; };
  const std::int64_t first = (from - dest) * srcLength / destLength;
  const std::int64_t last = std::min(srcLength, (to - 1 - dest) * srcLength / destLength + 1);
  const std::int64_t perPiece = std::max<std::int64_t>(1, kLongestPiece * srcLength / destLength);
  std::vector<TStretchPiece> pieces;
  for (std::int64_t k = first; k < last;) {
    const std::int64_t end = std::min(last, k + perPiece);
    std::int64_t at = edge(k), until = edge(end);
    if (end - k == 1) at = std::max(at, from), until = std::min(until, to);
    if (until > at) pieces.push_back({src + k, end - k, at, until - at});
    k = end;
  }
  return pieces;
}

// Draw(x, y, w, h, sx, sy, sw, sh) for each piece of a stretch of the source's
// (Sx, Sy, Sw, Sh) over the destination's (X, Y, W, H) on Dc: one call, as it
// always was, for a stretch within reach of what shows.
template <class Draw>
void ForEachStretchPiece(HDC dc, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, std::int64_t sx,
                         std::int64_t sy, std::int64_t sw, std::int64_t sh, Draw&& draw) {
  RECT shown{};
  if (!ShownBox(dc, shown)) return;
  const std::vector<TStretchPiece> rows =
      StretchPieces(sy, sh, y, h, std::int64_t(shown.top) - kWholePartReach, std::int64_t(shown.bottom) + kWholePartReach);
  if (rows.empty()) return;
  const std::vector<TStretchPiece> cols =
      StretchPieces(sx, sw, x, w, std::int64_t(shown.left) - kWholePartReach, std::int64_t(shown.right) + kWholePartReach);
  for (const TStretchPiece& v : rows)
    for (const TStretchPiece& c : cols)
      draw(int(c.Dest), int(v.Dest), int(c.DestLength), int(v.DestLength), int(c.Src), int(v.Src), int(c.SrcLength),
           int(v.SrcLength));
}

}  // namespace

void DrawSkinBitmap(const RECT& dest, const RECT& inner, const RECT& source, HDC dc, HBITMAP bitmap, bool alpha) {
  SetStretchBltMode(dc, HALFTONE);
  SetBrushOrgEx(dc, 0, 0, nullptr);
  TSelectedBitmap src(bitmap);
  using I64 = std::int64_t;
  const int sw = source.right - source.left, sh = source.bottom - source.top;
  // In 64 bits: a destination may be wider than an int counts.
  const I64 dw = I64(dest.right) - dest.left, dh = I64(dest.bottom) - dest.top;
  const int leftW = inner.left, topH = inner.top, rightW = sw - inner.right, bottomH = sh - inner.bottom;
  // Column and row bands: offset and size in the source and in the destination.
  const int srcX[3] = {0, leftW, sw - rightW}, srcW[3] = {leftW, sw - leftW - rightW, rightW};
  const I64 dstX[3] = {0, leftW, dw - rightW}, dstW[3] = {leftW, dw - leftW - rightW, rightW};
  const int srcY[3] = {0, topH, sh - bottomH}, srcH[3] = {topH, sh - topH - bottomH, bottomH};
  const I64 dstY[3] = {0, topH, dh - bottomH}, dstH[3] = {topH, dh - topH - bottomH, bottomH};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) {
      if (srcW[col] <= 0 || srcH[row] <= 0 || dstW[col] <= 0 || dstH[row] <= 0) continue;
      const I64 x = dest.left + dstX[col], y = dest.top + dstY[row];
      const int sx = source.left + srcX[col], sy = source.top + srcY[row];
      // A band at its source size lies within the destination, so within an int.
      if (srcW[col] == dstW[col] && srcH[row] == dstH[row]) {
        if (alpha) AlphaBlit(dc, int(x), int(y), srcW[col], srcH[row], src.Handle(), sx, sy);
        else BitBlt(dc, int(x), int(y), srcW[col], srcH[row], src.Handle(), sx, sy, SRCCOPY);
      } else {
        // Only the pieces that show: a stretch over far more than shows loses its pixels.
        ForEachStretchPiece(dc, x, y, dstW[col], dstH[row], sx, sy, srcW[col], srcH[row],
                            [&](int px, int py, int pw, int ph, int psx, int psy, int psw, int psh) {
                              if (alpha) AlphaStretchBlit(dc, px, py, pw, ph, src.Handle(), psx, psy, psw, psh);
                              else StretchBlt(dc, px, py, pw, ph, src.Handle(), psx, psy, psw, psh, SRCCOPY);
                            });
      }
    }
}

void TransparentBlit(HDC destDC, int x, int y, int width, int height, HDC srcDC, int srcX, int srcY,
                     TColor transparentColor) {
  // Each destination pixel takes only its own source pixel: the block is cut to what shows,
  // its source moved along, and the mask is made no larger than that.
  RECT shown{};
  if (width <= 0 || height <= 0 || !ShownBox(destDC, shown)) return;
  const std::int64_t left = std::max<std::int64_t>(x, shown.left), top = std::max<std::int64_t>(y, shown.top);
  const std::int64_t right = std::min<std::int64_t>(std::int64_t(x) + width, shown.right);
  const std::int64_t bottom = std::min<std::int64_t>(std::int64_t(y) + height, shown.bottom);
  if (right <= left || bottom <= top) return;
  const int w = int(right - left), h = int(bottom - top);
  const int sx = int(srcX + (left - x)), sy = int(srcY + (top - y));
  TMask mask(w, h);
  COLORREF oldBk = SetBkColor(srcDC, ColorToRGB(transparentColor));
  BitBlt(mask.Handle(), 0, 0, w, h, srcDC, sx, sy, SRCCOPY);
  SetBkColor(srcDC, oldBk);
  // The source where the mask is 0, the destination kept where it is 1.
  mask.Deselect();
  MaskBlt(destDC, int(left), int(top), w, h, srcDC, sx, sy, mask.Bitmap(), 0, 0, 0xCCAA0029);
}

void StretchTransparentBlit(HDC destDC, int x, int y, int destWidth, int destHeight, HDC srcDC, int srcX, int srcY,
                            int srcWidth, int srcHeight, TColor transparentColor) {
  if (destWidth <= 0 || destHeight <= 0 || srcWidth <= 0 || srcHeight <= 0) return;
  RECT shown{};
  if (!ShownBox(destDC, shown)) return;
  // Piece by piece of what shows. A piece reaches past what shows to keep its scale; its mask
  // is made only for the part of it that shows, stretched at the piece's own place and scale.
  ForEachStretchPiece(destDC, x, y, destWidth, destHeight, srcX, srcY, srcWidth, srcHeight,
                      [&](int px, int py, int pw, int ph, int sx, int sy, int sw, int sh) {
                        const int left = std::max<int>(px, shown.left), top = std::max<int>(py, shown.top);
                        const int right = int(std::min<std::int64_t>(std::int64_t(px) + pw, shown.right));
                        const int bottom = int(std::min<std::int64_t>(std::int64_t(py) + ph, shown.bottom));
                        if (right <= left || bottom <= top) return;
                        TMask mask(right - left, bottom - top);
                        COLORREF oldBk = SetBkColor(srcDC, ColorToRGB(transparentColor));
                        StretchBlt(mask.Handle(), px - left, py - top, pw, ph, srcDC, sx, sy, sw, sh, SRCCOPY);
                        SetBkColor(srcDC, oldBk);
                        // Source xor destination, masked to 0 where the source shows, xor source again.
                        COLORREF oldDestBk = SetBkColor(destDC, RGB(255, 255, 255));
                        COLORREF oldText = SetTextColor(destDC, RGB(0, 0, 0));
                        StretchBlt(destDC, px, py, pw, ph, srcDC, sx, sy, sw, sh, SRCINVERT);
                        BitBlt(destDC, left, top, right - left, bottom - top, mask.Handle(), 0, 0, SRCAND);
                        StretchBlt(destDC, px, py, pw, ph, srcDC, sx, sy, sw, sh, SRCINVERT);
                        SetBkColor(destDC, oldDestBk);
                        SetTextColor(destDC, oldText);
                      });
}

void AlphaStretchBlitConst(HDC destDC, int x, int y, int destWidth, int destHeight, HDC srcDC, int srcX, int srcY,
                           int srcWidth, int srcHeight, std::uint8_t constantAlpha, std::uint8_t alphaFormat) {
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, constantAlpha, alphaFormat};
  if (destWidth == srcWidth && destHeight == srcHeight) {
    AlphaBlend(destDC, x, y, destWidth, destHeight, srcDC, srcX, srcY, srcWidth, srcHeight, blend);
    return;
  }
  ForEachStretchPiece(destDC, x, y, destWidth, destHeight, srcX, srcY, srcWidth, srcHeight,
                      [&](int px, int py, int pw, int ph, int sx, int sy, int sw, int sh) {
                        AlphaBlend(destDC, px, py, pw, ph, srcDC, sx, sy, sw, sh, blend);
                      });
}

void AlphaBlitConst(HDC destDC, int x, int y, int width, int height, HDC srcDC, int srcX, int srcY,
                    std::uint8_t constantAlpha, std::uint8_t alphaFormat) {
  AlphaStretchBlitConst(destDC, x, y, width, height, srcDC, srcX, srcY, width, height, constantAlpha, alphaFormat);
}

void AlphaBlit(HDC destDC, int x, int y, int width, int height, HDC srcDC, int srcX, int srcY) {
  AlphaBlitConst(destDC, x, y, width, height, srcDC, srcX, srcY, 255, AC_SRC_ALPHA);
}

void AlphaStretchBlit(HDC destDC, int x, int y, int destWidth, int destHeight, HDC srcDC, int srcX, int srcY,
                      int srcWidth, int srcHeight) {
  AlphaStretchBlitConst(destDC, x, y, destWidth, destHeight, srcDC, srcX, srcY, srcWidth, srcHeight, 255,
                        AC_SRC_ALPHA);
}

// ---- Look mode

std::uint8_t GetThemeMode() {
  if (ThemeServices().ThemesEnabled()) return 2;
  if (EmulateXPLook && !IsWindowsXPOrLater()) return 1;
  return 0;
}

// ---- Graphics and parent background

bool IsGraphicEmpty(const TGraphic* graphic) {
  return !graphic || graphic->Empty() || graphic->Width() == 0 || graphic->Height() == 0;
}

TColor ParentOrOwnColor(TControl& control) {
  return control.Parent() ? control.Parent()->Color() : control.Color();
}

namespace {

// Held within an int: a rectangle may reach either end of one.
RECT Inflated(RECT r, int by) {
  const auto moved = [](LONG side, int step) { return LONG(ClampSize(std::int64_t(side) + step, INT_MIN, INT_MAX)); };
  return RECT{moved(r.left, -by), moved(r.top, -by), moved(r.right, by), moved(r.bottom, by)};
}

// The client area's offset within the window, (0, 0) when unknown.
POINT ClientOffset(HWND window) {
  WINDOWINFO info{};
  info.cbSize = sizeof info;
  if (!window || !GetWindowInfo(window, &info)) return POINT{0, 0};
  return POINT{info.rcClient.left - info.rcWindow.left, info.rcClient.top - info.rcWindow.top};
}

}  // namespace

void DrawParentBackground(TControl& control, HDC dc, const RECT* rect) {
  TWinControl* parent = control.Parent();
  if (!parent) return;
  TSavedDC saved(dc);
  bool parentBuffered = parent->DoubleBuffered();
  parent->SetDoubleBuffered(false);
  TFinally restore([parent, parentBuffered] { parent->SetDoubleBuffered(parentBuffered); });
  TClipRect clip(dc, rect ? *rect : RECT{}, rect != nullptr);
  auto* windowed = dynamic_cast<TWinControl*>(&control);
  POINT offset = windowed && windowed->HandleAllocated() ? ClientOffset(windowed->Handle()) : POINT{0, 0};
  int dx = -offset.x - control.Left(), dy = -offset.y - control.Top();
  MoveWindowOrg(dc, dx, dy);
  auto wParam = reinterpret_cast<WPARAM>(dc);
  parent->Perform(WM_ERASEBKGND, wParam, LPARAM(wParam));
  if (windowed) parent->Perform(WM_PAINT, wParam, 0);
  MoveWindowOrg(dc, -dx, -dy);
}

void CaptureControlImage(TWinControl& control, TBitmap& bitmap) {
  bitmap.SetPixelFormat(TPixelFormat::pf32bit);
  // No more than a screen holds: a control a program made larger shows no more than that.
  const int screenWidth = std::max(GetSystemMetrics(SM_CXVIRTUALSCREEN), 1);
  const int screenHeight = std::max(GetSystemMetrics(SM_CYVIRTUALSCREEN), 1);
  bitmap.SetSize(std::min(control.Width(), screenWidth), std::min(control.Height(), screenHeight));
  TCanvas& canvas = bitmap.Canvas();
  const TCanvasLock lock(canvas);
  control.Perform(WM_PRINT, reinterpret_cast<WPARAM>(canvas.Handle()),
                  PRF_CHECKVISIBLE | PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
  WINDOWINFO info{};
  info.cbSize = sizeof info;
  if (!control.HandleAllocated() || !GetWindowInfo(control.Handle(), &info)) return;
  int dx = info.rcClient.left - info.rcWindow.left, dy = info.rcClient.top - info.rcWindow.top;
  int width = std::min(int(info.rcClient.right - info.rcClient.left), screenWidth);
  int height = std::min(int(info.rcClient.bottom - info.rcClient.top), screenHeight);
  // The client part, moved to the top-left corner and cut to its size.
  TBitmap client;
  client.SetPixelFormat(TPixelFormat::pf32bit);
  client.SetSize(width, height);
  BitBlt(client.Canvas().Handle(), 0, 0, width, height, canvas.Handle(), dx, dy, SRCCOPY);
  bitmap.Assign(client);
}

// ---- Captions

namespace {

UINT CaptionFormat(TXPDrawCaptionFlags flags, TEllipsisPosition ellipsis) {
  static constexpr UINT kEllipsis[] = {0, DT_PATH_ELLIPSIS, DT_END_ELLIPSIS, DT_WORD_ELLIPSIS};
  UINT format = (flags & dcfMultiline) ? DT_WORDBREAK : DT_SINGLELINE;
  format |= kEllipsis[int(ellipsis)];
  if (flags & dcfNoPrefix) format |= DT_NOPREFIX;
  return format;
}

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

}  // namespace

void DrawXPCaption(TCanvas& canvas, const RECT& rect, const WideString& text, TFont& font, TColor color,
                   TAlignment alignment, TTextLayout layout, TXPDrawCaptionFlags flags, TEllipsisPosition ellipsis,
                   int lineSpacing) {
  if (color == clDefault) color = font.Color();
  if (flags & dcfSmoothText)
    SmoothTextOut(canvas, rect, text, font, color, alignment, layout, flags, ellipsis, lineSpacing);
  else
    DrawXPCaptionDC(canvas.Handle(), rect, text, font, color, alignment, layout, flags, ellipsis);
}

namespace {

// Copies a turned rectangle's pixels between its device picture (W x H) and
// the upright picture its text is laid out in (H x W). Clockwise text reads
// top to bottom: upright (x, y) is device (W - 1 - y, x); anticlockwise it is
// device (y, H - 1 - x). The same turn as the world transform
// (0, 1, -1, 0) or (0, -1, 1, 0) about the rectangle.
void TurnPixels(TBitmap& device, TBitmap& upright, bool clockwise, bool toUpright) {
  const int w = device.Width(), h = device.Height();
  for (int dy = 0; dy < h; ++dy) {
    auto* row = static_cast<std::uint32_t*>(device.ScanLine(dy));
    for (int dx = 0; dx < w; ++dx) {
      int ux = clockwise ? dy : h - 1 - dy, uy = clockwise ? w - 1 - dx : dx;
      auto* pixel = static_cast<std::uint32_t*>(upright.ScanLine(uy)) + ux;
      if (toUpright) *pixel = row[dx];
      else row[dx] = *pixel;
    }
  }
}

// A rectangle whose sides may lie further apart than an int reaches (a
// turned caption's upright frame, its sides swapped).
struct TWideRect {
  std::int64_t Left, Top, Right, Bottom;
  std::int64_t Width() const { return Right - Left; }
  std::int64_t Height() const { return Bottom - Top; }
};

bool FitsInt(std::int64_t value) { return value >= INT_MIN && value <= INT_MAX; }

// Caption drawing on Dc into Work; the text box is worked out in 64 bits,
// and one that cannot show is left out.
void DrawUprightCaption(HDC dc, const TWideRect& work, const WideString& text, TFont& font, TColor color,
                        TAlignment alignment, TTextLayout layout, TXPDrawCaptionFlags flags,
                        TEllipsisPosition ellipsis) {
  TSavedDC saved(dc);
  SelectObject(dc, font.Handle());
  const RECT workRect{LONG(ClampSize(work.Left, INT_MIN, INT_MAX)), LONG(ClampSize(work.Top, INT_MIN, INT_MAX)),
                      LONG(ClampSize(work.Right, INT_MIN, INT_MAX)), LONG(ClampSize(work.Bottom, INT_MIN, INT_MAX))};
  TClipRect clip(dc, Inflated(workRect, 1), !(flags & dcfNoClipping));
  SetBkMode(dc, TRANSPARENT);
  const UINT format = CaptionFormat(flags, ellipsis) | ((flags & dcfNoClipping) ? DT_NOCLIP : 0);
  // Only the width wraps the text: measured in a rectangle at the origin.
  RECT measured{0, 0, LONG(ClampSize(work.Width(), INT_MIN, INT_MAX)), LONG(ClampSize(work.Height(), INT_MIN, INT_MAX))};
  DrawTextW(dc, text.c_str(), int(text.size()), &measured, format | DT_CALCRECT);
  const std::int64_t textWidth = Width(measured), textHeight = Height(measured);

  TWideRect box = work;
  UINT align = DT_LEFT;
  if (alignment == TAlignment::taRightJustify) {
    box.Left += work.Width() - textWidth;
    align = DT_RIGHT;
  } else if (alignment == TAlignment::taCenter) {
    box.Left += (work.Width() - textWidth) / 2;
    align = DT_CENTER;
  }
  const std::int64_t down = layout == TTextLayout::tlCenter   ? (work.Height() - textHeight) / 2
                            : layout == TTextLayout::tlBottom ? work.Height() - textHeight
                                                              : 0;
  if (down > 0) box.Top += down;
  box.Right = box.Left + textWidth;
  box.Bottom = box.Top + textHeight;
  // A box beyond reach of what shows is not handed to the system, whose own
  // sums may wrap at the ends of an int.
  RECT shown{};
  if (!ShownBox(dc, shown) || box.Right + kDrawingReach <= shown.left || box.Left - kDrawingReach >= shown.right ||
      box.Bottom + kDrawingReach <= shown.top || box.Top - kDrawingReach >= shown.bottom)
    return;
  if (!FitsInt(box.Left - 1) || !FitsInt(box.Top - 1) || !FitsInt(box.Right + 1) || !FitsInt(box.Bottom + 1)) return;
  const RECT boxRect{LONG(box.Left), LONG(box.Top), LONG(box.Right), LONG(box.Bottom)};

  auto draw = [&](RECT r, TColor c) {
    SetTextColor(dc, ColorToRGB(c));
    DrawTextW(dc, text.c_str(), int(text.size()), &r, format | align);
  };
  if (flags & dcfSunkenDisabled) {
    RECT shifted = boxRect;
    OffsetRect(&shifted, 1, 1);
    draw(shifted, clBtnHighlight);
    draw(boxRect, clBtnShadow);
  } else {
    draw(boxRect, color);
  }
  if ((flags & dcfFocusRect) && !text.empty()) {
    RECT focus;
    IntersectRect(&focus, &boxRect, &workRect);
    InflateRect(&focus, 1, 1);
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(255, 255, 255));
    DrawFocusRect(dc, &focus);
  }
}

}  // namespace

void DrawXPCaptionDC(HDC dc, const RECT& rect, const WideString& text, TFont& font, TColor color,
                     TAlignment alignment, TTextLayout layout, TXPDrawCaptionFlags flags,
                     TEllipsisPosition ellipsis) {
  const std::int64_t w = std::int64_t(rect.right) - rect.left, h = std::int64_t(rect.bottom) - rect.top;
  if (!(flags & dcfVertical))
    return DrawUprightCaption(dc, TWideRect{rect.left, rect.top, rect.right, rect.bottom}, text, font, color,
                              alignment, layout, flags, ellipsis);
  // Turned text: laid out upright in the rectangle with width and height
  // swapped, over the picture already there, and turned into place pixel by
  // pixel (a turning world transform draws text mirrored on some systems).
  // Only the part of the rectangle that shows is turned, there and back.
  if (w <= 0 || h <= 0) return;
  TSavedDC saved(dc);
  TClipRect clip(dc, Inflated(rect, 1), !(flags & dcfNoClipping));
  RECT part{};
  if (!ShownBox(dc, part) || !IntersectRect(&part, &part, &rect)) return;
  const int pw = Width(part), ph = Height(part);
  // The part's corners from the rectangle's top-left corner.
  const std::int64_t x0 = std::int64_t(part.left) - rect.left, x1 = std::int64_t(part.right) - rect.left;
  const std::int64_t y0 = std::int64_t(part.top) - rect.top, y1 = std::int64_t(part.bottom) - rect.top;
  const bool clockwise = flags & dcfVertClockwise;
  TBitmap device, upright;
  device.SetPixelFormat(TPixelFormat::pf32bit);
  device.SetSize(pw, ph);
  upright.SetPixelFormat(TPixelFormat::pf32bit);
  upright.SetSize(ph, pw);
  BitBlt(device.Canvas().Handle(), 0, 0, pw, ph, dc, part.left, part.top, SRCCOPY);
  TurnPixels(device, upright, clockwise, true);
  // The upright frame (h wide, w high) seen from the corner of the part the
  // upright bitmap holds: clockwise, upright (x, y) is the rectangle's
  // (w - 1 - y, x); anticlockwise (y, h - 1 - x).
  const TWideRect frame = clockwise ? TWideRect{-y0, x1 - w, h - y0, x1} : TWideRect{y1 - h, -x0, y1, w - x0};
  DrawUprightCaption(upright.Canvas().Handle(), frame, text, font, color, alignment, layout,
                     (flags & ~(dcfVertical | dcfVertClockwise)) | dcfNoClipping, ellipsis);
  TurnPixels(device, upright, clockwise, false);
  BitBlt(dc, part.left, part.top, pw, ph, device.Canvas().Handle(), 0, 0, SRCCOPY);
}

void MeasureXPCaption(TCanvas& canvas, const RECT& rect, const WideString& text, TFont& font,
                      TXPDrawCaptionFlags flags, TEllipsisPosition ellipsis, int lineSpacing, POINT& size) {
  canvas.Font().Assign(font);
  if (flags & dcfSmoothText) {
    WideString plain = (flags & dcfNoPrefix) ? text : RemoveAmpersands(text);
    TXPDrawCaptionFlags flat = flags & ~(dcfVertical | dcfVertClockwise);
    size.x = SmoothTextWidth(canvas, plain, rect, flat);
    size.y = SmoothTextHeight(canvas, plain, rect, flat, lineSpacing);
  } else {
    RECT r = rect;
    canvas.DrawText(r, text, CaptionFormat(flags, ellipsis) | DT_CALCRECT);
    size.x = Width(r);
    size.y = Height(r);
  }
  if (flags & dcfVertical) std::swap(size.x, size.y);
}

void CalcGlyphCaptionLayout(TCanvas& canvas, const RECT& client, TFont& font, const WideString& caption,
                            POINT glyphSize, TButtonLayout layout, int margin, int spacing,
                            TXPDrawCaptionFlags flags, POINT& glyphPos, RECT& textBounds) {
  POINT captionSize{0, 0};
  if (!caption.empty()) {
    RECT room = client;
    bool across = layout == TButtonLayout::blGlyphLeft || layout == TButtonLayout::blGlyphRight;
    bool glyph = glyphSize.x > 0 && glyphSize.y > 0;
    int cut = (glyph ? (across ? glyphSize.x : glyphSize.y) : 0) + (spacing > 0 ? spacing : 0);
    if (across) room.right -= cut;
    else room.bottom -= cut;
    MeasureXPCaption(canvas, room, caption, font, flags, TEllipsisPosition::epNone, 100, captionSize);
  }
  CalcGlyphCaptionLayoutSized(client, captionSize, glyphSize, layout, margin, spacing, glyphPos, textBounds);
}

void CalcGlyphCaptionLayoutSized(const RECT& client, POINT captionSize, POINT glyphSize, TButtonLayout layout,
                                 int margin, int spacing, POINT& glyphPos, RECT& textBounds) {
  const int clientW = Width(client), clientH = Height(client);
  const bool across = layout == TButtonLayout::blGlyphLeft || layout == TButtonLayout::blGlyphRight;
  POINT caption{0, 0};
  // Centred across the layout's axis.
  if (across) {
    glyphPos.y = (clientH - glyphSize.y + 1) / 2;
    caption.y = (clientH - captionSize.y) / 2;
  } else {
    glyphPos.x = (clientW - glyphSize.x + 1) / 2;
    caption.x = (clientW - captionSize.x) / 2;
  }
  if (captionSize.x == 0 || glyphSize.x == 0) spacing = 0;
  const int size = across ? clientW : clientH;
  const int glyph = across ? glyphSize.x : glyphSize.y;
  const int text = across ? captionSize.x : captionSize.y;
  if (margin == -1) {
    if (spacing != -1) {
      margin = (size - (glyph + spacing + text)) / 2;
    } else {
      margin = (size - glyph - text) / 3;
      spacing = margin;
    }
  } else if (spacing == -1) {
    spacing = ((size - margin - glyph) - text) / 2;
  }
  int glyphAt = 0, textAt = 0;
  if (layout == TButtonLayout::blGlyphLeft || layout == TButtonLayout::blGlyphTop) {
    glyphAt = margin;
    textAt = margin + glyph + spacing;
  } else {
    glyphAt = size - margin - glyph;
    textAt = glyphAt - spacing - text;
  }
  if (across) {
    glyphPos.x = glyphAt;
    caption.x = textAt;
  } else {
    glyphPos.y = glyphAt;
    caption.y = textAt;
  }
  glyphPos.x += client.left;
  glyphPos.y += client.top;
  textBounds = RECT{client.left + caption.x, client.top + caption.y, client.left + caption.x + captionSize.x,
                    client.top + caption.y + captionSize.y};
}

}  // namespace tvk
