/*
 * Filters the pixels of 32-bit bitmaps in place: softening, blur, noise, random shading, gray and
 * alpha; the last function instead builds a new shadow picture. A pixel is four bytes in the order
 * blue, green, red, alpha, and a row is reached through ScanLine. The functions that take a
 * TBitmap and walk its bytes check the format first, then do nothing when there is nothing to work
 * on. AddNoise and RandomShadeFilter draw on the shared Random generator, so their result differs
 * from call to call, while PlacedShadeFilter derives its randomness from the pixel's position.
 */
#include "XPBitmapUtils.h"

#include "Maths.h"
#include "PngImage.h"
#include "XPColors.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tvk {

namespace {

// Guards the pointer arithmetic below: with any other pixel format a step of 4 bytes would land in
// the wrong pixel or past the row.
void CheckBitmap(TBitmap& bitmap, bool needSection = false) {
  if (bitmap.PixelFormat() != TPixelFormat::pf32bit) throw EAssertionFailed();
  if (needSection && bitmap.HandleType() != TBitmapHandleType::bmDIB) throw EAssertionFailed();
}

std::uint8_t* Row(TBitmap& bitmap, int y) { return static_cast<std::uint8_t*>(bitmap.ScanLine(y)); }

// A pixel's colour (blue, green, red bytes) as a TColor.
TColor PixelColor(const std::uint8_t* p) { return TColor(p[2] | (p[1] << 8) | (p[0] << 16)); }

// The inverse of PixelColor: a TColor keeps red in its low byte, so 0x112233 is stored as blue
// 0x11, green 0x22, red 0x33. The old alpha is always overwritten, so a caller that passes 0
// clears it.
void SetPixelColor(std::uint8_t* p, TColor color, std::uint8_t alpha) {
  p[0] = std::uint8_t(color >> 16);
  p[1] = std::uint8_t(color >> 8);
  p[2] = std::uint8_t(color);
  p[3] = alpha;
}

// The furthest offset a kernel can have; the tails of a very wide curve are cut here.
constexpr int kKernelReach = 100;

// A symmetric blur kernel. The weight of offset n is at index n + Size, and the weights add up to
// 1 but for rounding.
struct TKernel {
  std::vector<float> Weights;  // offsets -Size..Size
  int Size;
};

// Samples exp(-x*x/2) with x = i / radius, so the radius is the standard deviation. It must be
// above 0, which GaussianBlur checks before calling.
TKernel MakeKernel(double radius) {
  std::vector<double> w(2 * kKernelReach + 1);
  double sum = 0;
  for (int i = -kKernelReach; i <= kKernelReach; ++i) {
    double x = i / radius;
    w[std::size_t(i + kKernelReach)] = std::exp(-x * x / 2);
    sum += w[std::size_t(i + kKernelReach)];
  }
  for (double& v : w) v /= sum;
  int size = kKernelReach;
  double removed = 0;
  // Drops the outermost pair of weights while all that is dropped stays under 1/510, half a level
  // of 255. For radius 1 the pair at 4 adds about 0.0003 and goes, the pair at 3 about 0.009 and
  // stays, so Size is 3.
  while (size > 1 && removed + 2 * w[std::size_t(size + kKernelReach)] < 1.0 / 510) {
    removed += 2 * w[std::size_t(size + kKernelReach)];
    --size;
  }
  // The remaining weights are divided by their own sum, or the trimming would darken the picture a
  // little.
  TKernel kernel{std::vector<float>(std::size_t(2 * size + 1)), size};
  double kept = 0;
  for (int i = -size; i <= size; ++i) kept += w[std::size_t(i + kKernelReach)];
  for (int i = -size; i <= size; ++i)
    kernel.Weights[std::size_t(i + size)] = float(w[std::size_t(i + kKernelReach)] / kept);
  return kernel;
}

// Blurs Count pixels of 4 bytes into Out.
void BlurLine(const TKernel& k, const std::uint8_t* in, std::uint8_t* out, int count) {
  for (int j = 0; j < count; ++j)
    for (int ch = 0; ch < 4; ++ch) {
      float sum = 0;
      for (int n = -k.Size; n <= k.Size; ++n) {
        // Past either end the edge pixel is repeated, so the weights still add up to 1 and the
        // borders do not fade. Neighbours are read after earlier pixels are written, so in and out
        // must be separate buffers.
        int at = std::clamp(j - n, 0, count - 1);
        sum += k.Weights[std::size_t(n + k.Size)] * in[std::size_t(at) * 4 + std::size_t(ch)];
      }
      // The fraction is cut off, not rounded: 199.9 gives 199.
      out[std::size_t(j) * 4 + std::size_t(ch)] = sum >= 255 ? 255 : sum < 0 ? 0 : std::uint8_t(sum);
    }
}

}  // namespace

// Right and bottom are limited to the last index, not to the size: in a bitmap 10 wide, 20 becomes
// 9. A rectangle wholly outside comes out with its sides crossed, which callers must test for.
void ClipRectToBitmap(TBitmap& bitmap, int& left, int& top, int& right, int& bottom) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, bitmap.Width() - 1);
  bottom = std::min(bottom, bitmap.Height() - 1);
}

// Moves each inner pixel towards the mean of its 3 by 3 block, all four channels alike, by at most
// threshold. A threshold of 0 changes nothing.
void SmoothBitmapRect(TBitmap& bitmap, int left, int top, int right, int bottom, int threshold) {
  CheckBitmap(bitmap);
  ClipRectToBitmap(bitmap, left, top, right, bottom);
  // No inside: nothing to soften, and no edge to step past.
  if (std::int64_t(right) - left < 2 || std::int64_t(bottom) - top < 2) return;
  // A channel cannot move further than 255.
  threshold = std::clamp(threshold, 0, 255);
  const int w = bitmap.Width(), h = bitmap.Height();
  // The outer ring of the rectangle is left alone, so each pixel treated has all nine neighbours
  // and the division by 9 holds. Working in place, the neighbours above and to the left are
  // already softened.
  for (int y = top + 1; y <= bottom - 1; ++y)
    for (int x = left + 1; x <= right - 1; ++x) {
      int sum[4] = {0, 0, 0, 0};
      for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, h - 1); ++ny) {
        const std::uint8_t* row = Row(bitmap, ny);
        for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, w - 1); ++nx)
          for (int ch = 0; ch < 4; ++ch) sum[ch] += row[nx * 4 + ch];
      }
      std::uint8_t* p = Row(bitmap, y) + x * 4;
      for (int ch = 0; ch < 4; ++ch) {
        int average = sum[ch] / 9;
        // With a channel at 100, a mean of 140 and a threshold of 10, the result is 110. It lies
        // between the old value and the mean, so it fits a byte.
        p[ch] = std::uint8_t(std::clamp(average, p[ch] - threshold, p[ch] + threshold));
      }
    }
}

// A Gaussian splits into a pass along the rows and one down the columns, which costs two short
// sums a pixel instead of a whole square.
void GaussianBlur(TBitmap& bitmap, double radius) {
  CheckBitmap(bitmap, true);
  // No radius (none at all, or not a number) blurs nothing.
  if (!(radius > 0) || bitmap.Empty()) return;
  const TKernel kernel = MakeKernel(radius);
  const int w = bitmap.Width(), h = bitmap.Height();
  // Both passes share these buffers, hence the longer side.
  std::vector<std::uint8_t> line(std::size_t(std::max(w, h)) * 4), out(line.size());
  for (int y = 0; y < h; ++y) {
    std::uint8_t* row = Row(bitmap, y);
    std::memcpy(line.data(), row, std::size_t(w) * 4);
    BlurLine(kernel, line.data(), out.data(), w);
    std::memcpy(row, out.data(), std::size_t(w) * 4);
  }
  for (int x = 0; x < w; ++x) {
    // BlurLine needs adjacent pixels, so the column is gathered first and scattered back
    // afterwards.
    for (int y = 0; y < h; ++y) std::memcpy(&line[std::size_t(y) * 4], Row(bitmap, y) + x * 4, 4);
    BlurLine(kernel, line.data(), out.data(), h);
    for (int y = 0; y < h; ++y) std::memcpy(Row(bitmap, y) + x * 4, &out[std::size_t(y) * 4], 4);
  }
}

void AddNoise(TBitmap& bitmap, int left, int top, int right, int bottom, int amount) {
  CheckBitmap(bitmap);
  ClipRectToBitmap(bitmap, left, top, right, bottom);
  if (left >= right) return;  // no column: a row would be read for nothing
  for (int y = top; y < bottom; ++y) {
    std::uint8_t* row = Row(bitmap, y);
    for (int x = left; x < right; ++x) {
      std::uint8_t* p = row + x * 4;
      // An amount past the last level lightens to it, not by what is left of it in a byte.
      SetPixelColor(p, LightenColor(PixelColor(p), std::uint8_t(std::min(Random(amount), 255))), 0);
    }
  }
}

// The shade wanders up and down by step, and the walk runs on from one row into the next.
void RandomShadeFilter(TBitmap& bitmap, int maxSteps, int averageRun, double step) {
  CheckBitmap(bitmap);
  // A picture 0 wide may still have rows, and none of them can be read.
  if (bitmap.Empty()) return;
  double offset = 0, direction = 1;
  // This is the chance of keeping the direction: an averageRun of 4 gives 0.75, so about one pixel
  // in four turns. With 0 it is 1, which Random() does not exceed, and only the limit turns the
  // walk.
  const double flipChance = averageRun != 0 ? 1 - 1.0 / averageRun : 1;
  for (int y = 0; y < bitmap.Height(); ++y) {
    std::uint8_t* row = Row(bitmap, y);
    for (int x = 0; x < bitmap.Width(); ++x) {
      if (Random() > flipChance || std::fabs(offset) >= maxSteps * step) direction = -direction;
      offset += direction * step;
      std::uint8_t* p = row + x * 4;
      SetPixelColor(p, ScaleColor(PixelColor(p), 1 - offset), 0);
    }
  }
}

namespace {

std::uint64_t SplitMix(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The top 53 bits fill a double exactly, giving a value from 0 up to but not including 1.
double Uniform(std::uint64_t& state) { return double(SplitMix(state) >> 11) * 0x1.0p-53; }

// Rounds down where C++ rounds towards zero: -1 / 256 gives -1, not 0. Without it the runs on both
// sides of zero would share a number.
std::int64_t FloorDivide(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

// The walk of RandomShadeFilter, but a pixel's shade depends only on its place, origin plus
// position, and the parameters. Pieces painted separately with matching origins therefore join,
// and a repaint gives the same picture.
void PlacedShadeFilter(TBitmap& bitmap, POINT origin, int maxSteps, int averageRun, double step) {
  CheckBitmap(bitmap);
  if (bitmap.Empty()) return;
  // Each run restarts the walk from its own seed, so reaching the first pixel takes at most 255
  // steps however far the origin is.
  constexpr std::int64_t kRun = 256;
  const double flipChance = averageRun != 0 ? 1 - 1.0 / averageRun : 1;
  const double limit = maxSteps * step;
  for (int y = 0; y < bitmap.Height(); ++y) {
    const std::int64_t row = std::int64_t(origin.y) + y;
    std::uint64_t rowState = std::uint64_t(row) * 0xD1B54A32D192ED03ull;
    // Where the row's walks start, so that their joins do not line up down the picture.
    const std::int64_t phase = std::int64_t(SplitMix(rowState) % kRun);
    std::uint64_t state = 0;
    double offset = 0, direction = 1;
    const auto advance = [&] {
      if (Uniform(state) > flipChance || std::fabs(offset) >= limit) direction = -direction;
      offset += direction * step;
    };
    const auto start = [&](std::int64_t run) {
      state = std::uint64_t(row) * 0xD1B54A32D192ED03ull ^ std::uint64_t(run) * 0x8CB92BA72F3D8DD7ull;
      offset = (2 * Uniform(state) - 1) * limit;
      direction = Uniform(state) < 0.5 ? -1 : 1;
    };
    const std::int64_t first = std::int64_t(origin.x);
    // With phase 100 and origin.x 300 the run is 400 / 256 = 1, which began at 156; 144 steps are
    // walked unseen before the first pixel, and the next run starts at 412.
    std::int64_t run = FloorDivide(first + phase, kRun);
    start(run);
    for (std::int64_t x = run * kRun - phase; x < first; ++x) advance();
    std::uint8_t* pixels = Row(bitmap, y);
    for (int i = 0; i < bitmap.Width(); ++i) {
      const std::int64_t x = first + i;
      if (FloorDivide(x + phase, kRun) != run) start(run = FloorDivide(x + phase, kRun));
      advance();
      std::uint8_t* p = pixels + std::size_t(i) * 4;
      SetPixelColor(p, ScaleColor(PixelColor(p), 1 - offset), 0);
    }
  }
}

void GrayscaleBitmap(TBitmap& bitmap) {
  CheckBitmap(bitmap);
  if (bitmap.Empty()) return;
  for (int y = 0; y < bitmap.Height(); ++y) {
    std::uint8_t* row = Row(bitmap, y);
    for (int x = 0; x < bitmap.Width(); ++x) {
      std::uint8_t* p = row + x * 4;
      std::uint8_t g = GrayLevel(p[2], p[1], p[0]);
      p[0] = p[1] = p[2] = g;
    }
  }
}

// Alpha is the sum of the three channel differences from the key colour, at most 255, and the
// colour is premultiplied by it. Against white, a pixel of red 255, green 205, blue 205 gets alpha
// 100 and becomes 100, 80, 80. The old alpha is ignored.
void AlphaFromColorDistance(TBitmap& bitmap, TColor color) {
  CheckBitmap(bitmap);
  if (bitmap.Empty()) return;
  COLORREF key = ColorToRGB(color);
  const int kr = GetRValue(key), kg = GetGValue(key), kb = GetBValue(key);
  for (int y = 0; y < bitmap.Height(); ++y) {
    std::uint8_t* row = Row(bitmap, y);
    for (int x = 0; x < bitmap.Width(); ++x) {
      std::uint8_t* p = row + x * 4;
      int alpha = std::min(255, std::abs(p[2] - kr) + std::abs(p[1] - kg) + std::abs(p[0] - kb));
      if (alpha < 255)
        for (int ch = 0; ch < 3; ++ch) p[ch] = std::uint8_t(MulDiv(p[ch], alpha, 255));
      p[3] = std::uint8_t(alpha);
    }
  }
}

// Call it once per picture, since a second pass darkens again: 200 at alpha 128 becomes 100, then
// 50.
void PremultiplyAlpha(TAlphaBitmap& graphic) {
  // A picture 0 wide may still have rows, and none of them can be read.
  if (graphic.Empty()) return;
  for (int r = 0; r < graphic.Height(); ++r) {
    auto* row = static_cast<std::uint8_t*>(graphic.ScanLine(r));
    for (int x = 0; x < graphic.Width(); ++x) {
      std::uint8_t* p = row + x * 4;
      if (p[3] == 255) continue;
      for (int ch = 0; ch < 3; ++ch) p[ch] = std::uint8_t(MulDiv(p[ch], p[3], 255));
    }
  }
}

void DisabledGrayBitmap(TBitmap& bitmap) {
  CheckBitmap(bitmap);
  if (bitmap.Empty()) return;
  for (int y = 0; y < bitmap.Height(); ++y) {
    auto* row = static_cast<std::uint32_t*>(bitmap.ScanLine(y));
    for (int x = 0; x < bitmap.Width(); ++x) {
      std::uint8_t h = 0, s = 0, l = 0;
      ColorToHSL(GrayColor(TColor(row[x])), h, s, l);
      // Shrinks the distance to white to three fifths: lightness 0 becomes 102, 100 becomes 162,
      // and 255 stays.
      row[x] = std::uint32_t(HSLToColor(h, s, std::uint8_t(255 - (255 - l) * 3 / 5)));
    }
  }
}

// Returns a picture of the same size in one colour that takes its shape from the graphic's
// transparency; the caller owns it. A graphic of none of the kinds tested keeps the plain fill.
std::unique_ptr<TBitmap> CreateShadowBitmap(TGraphic& graphic, TColor color) {
  auto shadow = std::make_unique<TBitmap>();
  shadow->SetPixelFormat(TPixelFormat::pf32bit);
  const int w = graphic.Width(), h = graphic.Height();
  shadow->SetSize(w, h);
  if (shadow->Empty()) return shadow;
  shadow->Canvas().Brush().SetColor(color);
  shadow->Canvas().FillRect(RECT{0, 0, w, h});
  auto setAlpha = [](std::uint8_t* p, std::uint8_t a) {
    for (int ch = 0; ch < 3; ++ch) p[ch] = std::uint8_t(MulDiv(p[ch], a, 255));
    p[3] = a;
  };
  if (auto* png = dynamic_cast<TPngImage*>(&graphic)) {
    for (int y = 0; y < h; ++y) {
      std::uint8_t* row = Row(*shadow, y);
      for (int x = 0; x < w; ++x) setAlpha(row + x * 4, png->Alpha(x, y));
    }
  } else if (auto* alpha = dynamic_cast<TAlphaBitmap*>(&graphic)) {
    for (int y = 0; y < h; ++y) {
      std::uint8_t* row = Row(*shadow, y);
      auto* source = static_cast<const std::uint8_t*>(alpha->ScanLine(h - 1 - y));
      for (int x = 0; x < w; ++x) setAlpha(row + x * 4, source[x * 4 + 3]);
    }
  } else if (auto* plain = dynamic_cast<TBitmap*>(&graphic)) {
    // Only the colour bytes are compared, as the top byte of a TColor can hold flags. A match is
    // cleared entirely, anything else is opaque.
    COLORREF transparent = COLORREF(plain->TransparentColor()) & 0xFFFFFF;
    for (int y = 0; y < h; ++y) {
      std::uint8_t* row = Row(*shadow, y);
      for (int x = 0; x < w; ++x) {
        std::uint8_t* p = row + x * 4;
        if ((COLORREF(plain->Canvas().Pixel(x, y)) & 0xFFFFFF) != transparent) p[3] = 255;
        else std::memset(p, 0, 4);
      }
    }
  }
  return shadow;
}

}  // namespace tvk
