// The blend done in software (a smoothed resize, or the system's blend set
// aside) onto a small canvas: whatever the destination rectangle, it copies
// and makes about what shows of it, and blends under clips that tile the
// canvas show what the whole blend shows.
#include "PaintBounds.h"

#include "cxGraphics.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace paintbounds_test {
namespace {

using namespace tvk;

struct TBlendCase {
  bool Smooth, System;
};
constexpr TBlendCase kBlendCases[] = {{true, true}, {true, false}, {false, false}};

std::string CaseName(const TBlendCase& c) {
  return std::string(c.Smooth ? "smoothed" : "plain") + (c.System ? "" : ", without the system's blend");
}

struct SoftwareBlend : ::testing::Test {
  TcxBitmap32 Source{17, 17};
  SoftwareBlend() {
    for (int y = 0; y < 17; ++y)
      for (int x = 0; x < 17; ++x)
        SetPixel(Source.Canvas().Handle(), x, y, RGB(x * 15, y * 15, (x + y) * 7));
  }
  void Blend(TcxBitmap32& canvas, const RECT& rect, const TBlendCase& c) {
    const TValueScope<bool> system(GraphicsPlatform().SystemAlphaBlend, c.System);
    AlphaBlendDC(canvas.Canvas().Handle(), Source.Canvas().Handle(), rect, RECT{0, 0, 17, 17}, c.Smooth, 128);
  }
};

TEST_F(SoftwareBlend, WorkFollowsWhatShowsOfTheDestination) {
  constexpr int kBig = 1 << 20;
  const struct {
    const char* Name;
    RECT Rect;
  } rects[] = {
      {"2^20 wide", {0, 8, kBig, 56}},
      {"2^20 either way of the canvas", {-kBig, -kBig, kBig, kBig}},
      {"wider and taller than INT_MAX", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}},
  };
  TDrawingCount count;
  for (const TBlendCase& c : kBlendCases) {
    TcxBitmap32 canvas(64, 64, true);
    count.Take();
    Blend(canvas, RECT{2, 2, 62, 62}, c);
    const std::uint64_t filling = count.Take().BitmapPixels;
    for (const auto& r : rects) {
      SCOPED_TRACE(CaseName(c) + ", " + r.Name);
      count.Take();
      EXPECT_NO_THROW(Blend(canvas, r.Rect, c));
      EXPECT_TRUE(WithinBound(count.Take().BitmapPixels, filling, kPixelSlack));
    }
  }
}

// A source rectangle far past the source's bitmap: its part on the bitmap is
// all that is copied and resized.
TEST_F(SoftwareBlend, ASourceRectanglePastItsBitmapCopiesWhatTheBitmapHolds) {
  const RECT sources[] = {{0, 0, 1 << 20, 1 << 20}, {0, 0, INT_MAX, INT_MAX}, {-(1 << 20), 0, 17, 17}};
  TDrawingCount count;
  for (const TBlendCase& c : kBlendCases) {
    const TValueScope<bool> system(GraphicsPlatform().SystemAlphaBlend, c.System);
    TcxBitmap32 canvas(64, 64, true);
    HDC dc = canvas.Canvas().Handle(), source = Source.Canvas().Handle();
    count.Take();
    AlphaBlendDC(dc, source, RECT{0, 0, 64, 64}, RECT{0, 0, 17, 17}, c.Smooth, 128);
    const std::uint64_t filling = count.Take().BitmapPixels;
    for (const RECT& s : sources) {
      SCOPED_TRACE(::testing::Message() << CaseName(c) << ", source " << s.left << "," << s.top << "," << s.right
                                        << "," << s.bottom);
      count.Take();
      EXPECT_NO_THROW(AlphaBlendDC(dc, source, RECT{0, 0, 64, 64}, s, c.Smooth, 128));
      EXPECT_TRUE(WithinBound(count.Take().BitmapPixels, filling, kPixelSlack));
    }
  }
}

TEST_F(SoftwareBlend, BlendsUnderClipsThatTileTheCanvasShowTheWholeBlend) {
  const RECT rect{-30, 5, 90, 60};  // larger than the canvas, resized from the source
  const RECT tiles[] = {{0, 0, 23, 31}, {23, 0, 64, 31}, {0, 31, 23, 64}, {23, 31, 64, 64}};
  const RECT all{0, 0, 64, 64};
  for (const TBlendCase& c : kBlendCases) {
    SCOPED_TRACE(CaseName(c));
    TcxBitmap32 whole(64, 64, true), tiled(64, 64, true);
    Blend(whole, rect, c);
    HDC dc = tiled.Canvas().Handle();
    for (const RECT& tile : tiles) {
      IntersectClipRect(dc, tile.left, tile.top, tile.right, tile.bottom);
      Blend(tiled, rect, c);
      SelectClipRgn(dc, nullptr);
    }
    EXPECT_EQ(DifferingColours(PixelsIn(whole, all), PixelsIn(tiled, all)), 0u);
  }
}

}  // namespace
}  // namespace paintbounds_test
