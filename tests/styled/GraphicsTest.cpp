// Gradients through GradientFill and through the fallback, nine-grid skins,
// transparent and alpha blits.
#include <gtest/gtest.h>

#include "StyledTest.h"
#include "XPGraphics.h"

#include <limits>

using namespace tvk;
namespace styled_test {

namespace {

int Red(TColor c) { return c & 0xFF; }
int Blue(TColor c) { return (c >> 16) & 0xFF; }

TEST(Gradients, GradientFillIsChosenWhenTheSystemExportsIt) {
  EXPECT_TRUE(TImgLibManager::UsesGradientFill());  // Wine's msimg32.dll has it
  EXPECT_EQ(&TImgLibManager::GradientFillGradient, TImgLibManager::DrawGradient);
}

TEST(Gradients, BothImplementationsRunFromStartToEndColour) {
  for (auto draw : {&TImgLibManager::GradientFillGradient, &TImgLibManager::FallbackGradient}) {
    for (bool horizontal : {true, false}) {
      TBitmap b;
      MakeCanvas(b, 101, 101, clWhite);
      draw(b.Canvas().Handle(), RECT{0, 0, 101, 101}, clRed, clBlue, horizontal);
      TColor start = PixelAt(b, 0, 0);
      TColor end = horizontal ? PixelAt(b, 100, 50) : PixelAt(b, 50, 100);
      TColor middle = PixelAt(b, 50, 50);
      EXPECT_NEAR(255, Red(start), 3);
      EXPECT_NEAR(0, Blue(start), 3);
      EXPECT_NEAR(255, Blue(end), 3);
      EXPECT_NEAR(0, Red(end), 3);
      EXPECT_NEAR(128, Red(middle), 4);
      // Lines across the gradient are one colour.
      EXPECT_EQ(middle, horizontal ? PixelAt(b, 50, 0) : PixelAt(b, 0, 50));
      EXPECT_EQ(middle, horizontal ? PixelAt(b, 50, 100) : PixelAt(b, 100, 50));
    }
  }
}

TEST(Gradients, TheFallbackFillsAOnePixelRunWithTheStartColour) {
  TBitmap b;
  MakeCanvas(b, 1, 5, clWhite);
  TImgLibManager::FallbackGradient(b.Canvas().Handle(), RECT{0, 0, 1, 5}, clRed, clBlue, true);
  for (int y = 0; y < 5; ++y) EXPECT_EQ(clRed, PixelAt(b, 0, y));
}

TEST(Gradients, FourCornerGradientsBlendByTheCornerCoefficients) {
  // The fallback reaches the corner colours exactly; the triangles of
  // GradientFill end just inside the rectangle's far edges.
  for (auto [draw, tolerance] : {std::pair{&TImgLibManager::GradientFillBiGradient, 16},
                                 std::pair{&TImgLibManager::FallbackBiGradient, 0}}) {
    TBitmap b;
    MakeCanvas(b, 41, 41, clRed);
    draw(b.Canvas().Handle(), RECT{0, 0, 41, 41}, clWhite, clBlack, 0, 1, 1, 0);
    EXPECT_NEAR(255, Red(PixelAt(b, 0, 0)), tolerance);    // top-left light
    EXPECT_NEAR(0, Red(PixelAt(b, 40, 0)), tolerance);     // top-right dark
    EXPECT_NEAR(0, Red(PixelAt(b, 0, 40)), tolerance);     // bottom-left dark
    EXPECT_NEAR(255, Red(PixelAt(b, 40, 40)), tolerance);  // bottom-right light
    EXPECT_NEAR(128, Red(PixelAt(b, 20, 0)), 8);
  }
}

// Corner coefficients far beyond 0..1, infinite or not numbers: each channel
// stops at its limit (NaN keeps the light colour), and nothing raises.
TEST(Gradients, CornerCoefficientsPastAnyChannelStopAtItsLimits) {
  const float huge = 1e30f, infinite = std::numeric_limits<float>::infinity(),
              nan = std::numeric_limits<float>::quiet_NaN();
  struct TRow {
    float Coefficient;
    int Red;  // of white blended towards black
  };
  const TRow rows[] = {{huge, 0}, {-huge, 255}, {infinite, 0}, {-infinite, 255}, {nan, 255}, {1e9f, 0}};
  for (auto draw : {&TImgLibManager::GradientFillBiGradient, &TImgLibManager::FallbackBiGradient})
    for (const TRow& row : rows) {
      TBitmap b;
      MakeCanvas(b, 8, 8, clRed);
      const float k = row.Coefficient;
      EXPECT_NO_THROW(draw(b.Canvas().Handle(), RECT{0, 0, 8, 8}, clWhite, clBlack, k, k, k, k)) << k;
      EXPECT_EQ(row.Red, Red(PixelAt(b, 4, 4))) << k;
    }
}

// A gradient far longer than what shows: the pixels that show take the
// colour the whole has there, through either implementation.
TEST(Gradients, ARectangleFarLongerThanWhatShowsKeepsItsColoursWhereItShows) {
  for (auto draw : {&TImgLibManager::GradientFillGradient, &TImgLibManager::FallbackGradient})
    for (bool horizontal : {true, false})
      for (long long length : {1000LL, 40000LL, 100000LL, 1LL << 24, 2000000000LL}) {
        TBitmap b;
        MakeCanvas(b, 40, 30, clWhite);
        // Three quarters of the way along falls on the picture's first column (row).
        const LONG from = LONG(-(length * 3 / 4)), to = LONG(from + length);
        const RECT r = horizontal ? RECT{from, 0, to, 30} : RECT{0, from, 40, to};
        draw(b.Canvas().Handle(), r, clBlack, clRed, horizontal);
        EXPECT_NEAR(191, Red(PixelAt(b, 0, 0)), 3)
            << length << (horizontal ? " across" : " down")
            << (draw == &TImgLibManager::FallbackGradient ? ", the fallback" : ", GradientFill");
      }
  for (auto draw : {&TImgLibManager::GradientFillBiGradient, &TImgLibManager::FallbackBiGradient}) {
    TBitmap b;
    MakeCanvas(b, 40, 30, clWhite);
    draw(b.Canvas().Handle(), RECT{-(1 << 30), -(1 << 30), 1 << 30, 1 << 30}, clBlack, clRed, 0, 1, 0, 1);
    EXPECT_NEAR(128, Red(PixelAt(b, 20, 15)), 3) << "four corners";
  }
}

// A 9 x 9 skin: every pixel a different colour; opaque in its alpha channel for an alpha skin.
void MakeSkin(TBitmap& skin, bool alpha = false) {
  MakeCanvas(skin, 9, 9, clBlack);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) skin.Canvas().SetPixel(x, y, TColor(RGB(x * 28, y * 28, 200)));
  if (alpha)
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 9; ++x) static_cast<std::uint8_t*>(skin.ScanLine(y))[x * 4 + 3] = 255;
}

TEST(NineGrid, AtTheSourceSizeReproducesTheSourcePixelForPixel) {
  for (bool alpha : {false, true}) {
    TBitmap skin;
    MakeSkin(skin, alpha);
    TBitmap target;
    MakeCanvas(target, 20, 20, clWhite);
    DrawSkinBitmap(RECT{5, 6, 14, 15}, RECT{3, 2, 6, 7}, RECT{0, 0, 9, 9}, target.Canvas().Handle(), skin.Handle(),
                   alpha);
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 9; ++x) ASSERT_EQ(PixelAt(skin, x, y), PixelAt(target, 5 + x, 6 + y)) << x << "," << y;
    EXPECT_EQ(clWhite, PixelAt(target, 4, 6));
  }
}

TEST(NineGrid, CornersStayUnscaledWhileEdgesAndCentreStretch) {
  TBitmap skin;
  MakeSkin(skin);
  TBitmap target;
  MakeCanvas(target, 40, 30, clWhite);
  // Corners of 3 x 2 (top-left), 3 wide (right), 2 high (bottom).
  DrawSkinBitmap(RECT{0, 0, 40, 30}, RECT{3, 2, 6, 7}, RECT{0, 0, 9, 9}, target.Canvas().Handle(), skin.Handle(),
                 false);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ(PixelAt(skin, x, y), PixelAt(target, x, y));                  // top-left
      EXPECT_EQ(PixelAt(skin, 6 + x, 7 + y), PixelAt(target, 37 + x, 28 + y));  // bottom-right
    }
  EXPECT_EQ(40 * 30, InkIn(target, clWhite, RECT{0, 0, 40, 30}));  // every pixel painted
  // Each edge and the centre from its own band of the source: a skin pixel's
  // red tells its source column (x * 28), its green its row (y * 28). An edge
  // keeps the columns or rows across it and stretches those along it, all
  // within its band.
  struct Band {
    const char* Name;
    RECT Dest;
    int RedFrom, RedTo;  // -1: the destination column's own, unscaled
    int GreenFrom, GreenTo;
  };
  const int centreRed[2] = {3 * 28, 5 * 28}, middleGreen[2] = {2 * 28, 6 * 28};
  const Band bands[] = {
      {"left edge", RECT{0, 2, 3, 28}, -1, -1, middleGreen[0], middleGreen[1]},
      {"right edge", RECT{37, 2, 40, 28}, -1, -1, middleGreen[0], middleGreen[1]},
      {"top edge", RECT{3, 0, 37, 2}, centreRed[0], centreRed[1], -1, -1},
      {"bottom edge", RECT{3, 28, 37, 30}, centreRed[0], centreRed[1], -1, -1},
      {"centre", RECT{3, 2, 37, 28}, centreRed[0], centreRed[1], middleGreen[0], middleGreen[1]},
  };
  for (const Band& band : bands) {
    SCOPED_TRACE(band.Name);
    for (int y = band.Dest.top; y < band.Dest.bottom; ++y)
      for (int x = band.Dest.left; x < band.Dest.right; ++x) {
        const TColor c = PixelAt(target, x, y);
        const int red = c & 0xFF, green = (c >> 8) & 0xFF;
        if (band.RedFrom < 0)
          EXPECT_EQ((x < 3 ? x : 6 + x - 37) * 28, red) << x << "," << y;
        else
          EXPECT_TRUE(band.RedFrom <= red && red <= band.RedTo) << x << "," << y << " red " << red;
        if (band.GreenFrom < 0)
          EXPECT_EQ((y < 2 ? y : 7 + y - 28) * 28, green) << x << "," << y;
        else
          EXPECT_TRUE(band.GreenFrom <= green && green <= band.GreenTo) << x << "," << y << " green " << green;
      }
  }
  // The stretched parts spread their band: both ends of it show.
  EXPECT_EQ(centreRed[0], PixelAt(target, 3, 15) & 0xFF);
  EXPECT_EQ(centreRed[1], PixelAt(target, 36, 15) & 0xFF);
}

TEST(NineGrid, ADestinationFarWiderThanWhatShowsPaintsEveryPixelThatShows) {
  const struct {
    const char* Name;
    RECT Dest;
  } cases[] = {
      {"20 million", RECT{-10000000, 0, 10000000, 30}},
      {"2 billion", RECT{-1000000000, 0, 1000000000, 30}},
      {"wider than an int counts", RECT{-1500000000, 0, 1500000000, 30}},
      {"the whole int range", RECT{-INT_MAX, 0, INT_MAX, 30}},
  };
  for (bool alpha : {false, true})
    for (const auto& c : cases) {
      TBitmap skin;
      MakeSkin(skin, alpha);
      TBitmap target;
      MakeCanvas(target, 40, 30, clWhite);
      DrawSkinBitmap(c.Dest, RECT{3, 2, 6, 7}, RECT{0, 0, 9, 9}, target.Canvas().Handle(), skin.Handle(), alpha);
      EXPECT_EQ(40 * 30, InkIn(target, clWhite, RECT{0, 0, 40, 30})) << c.Name << (alpha ? ", alpha" : "");
      // What shows is the middle of the centre band.
      const int red = Red(PixelAt(target, 20, 15));
      EXPECT_TRUE(3 * 28 <= red && red <= 5 * 28) << c.Name << (alpha ? ", alpha" : "") << " red " << red;
    }
}

TEST(TransparentBlits, LeaveOutTheTransparentColourAtAndAboveTheSourceSize) {
  TBitmap source;
  MakeCanvas(source, 4, 4, clFuchsia);
  source.Canvas().Brush().SetColor(clBlue);
  source.Canvas().FillRect(RECT{1, 1, 3, 3});
  for (bool stretch : {false, true}) {
    TBitmap target;
    MakeCanvas(target, 8, 8, clLime);
    HDC dc = target.Canvas().Handle();
    if (stretch)
      StretchTransparentBlit(dc, 0, 0, 8, 8, source.Canvas().Handle(), 0, 0, 4, 4, clFuchsia);
    else
      TransparentBlit(dc, 2, 2, 4, 4, source.Canvas().Handle(), 0, 0, clFuchsia);
    int at = stretch ? 0 : 2, scale = stretch ? 2 : 1;
    EXPECT_EQ(clLime, PixelAt(target, at, at)) << stretch;                          // key colour left out
    EXPECT_EQ(clBlue, PixelAt(target, at + 1 * scale, at + 1 * scale)) << stretch;  // the picture drawn
    EXPECT_EQ(clBlue, PixelAt(target, at + 3 * scale - 1, at + 3 * scale - 1)) << stretch;
    EXPECT_EQ(clLime, PixelAt(target, at + 4 * scale - 1, at + 4 * scale - 1)) << stretch;
  }
}

TEST(AlphaBlits, BlendPremultipliedPixelsAndConstantAlpha) {
  TBitmap source;
  MakeCanvas(source, 2, 1, clBlack);
  auto* p = static_cast<std::uint32_t*>(source.ScanLine(0));
  p[0] = 0x80800000;  // half-transparent red, premultiplied (alpha, red, green, blue)
  p[1] = 0x00000000;  // transparent
  TBitmap target;
  MakeCanvas(target, 2, 1, clBlue);
  AlphaBlit(target.Canvas().Handle(), 0, 0, 2, 1, source.Canvas().Handle(), 0, 0);
  EXPECT_NEAR(128, Red(PixelAt(target, 0, 0)), 2);
  EXPECT_NEAR(127, Blue(PixelAt(target, 0, 0)), 2);
  EXPECT_EQ(clBlue, PixelAt(target, 1, 0));
  TBitmap solid;
  MakeCanvas(solid, 1, 1, clWhite);
  TBitmap under;
  MakeCanvas(under, 1, 1, clBlack);
  AlphaBlitConst(under.Canvas().Handle(), 0, 0, 1, 1, solid.Canvas().Handle(), 0, 0, 64, 0);
  EXPECT_NEAR(64, Red(PixelAt(under, 0, 0)), 2);
}

}  // namespace

}  // namespace styled_test
