// The instrument drawing routines: colour schemes whole, display windows and
// their bevels, gradient bands, button faces, grip dots, hatches, GDI+ by
// count and the screen animations leaving the screen as it was.
#include <gtest/gtest.h>

#include "InstrumentTest.h"
#include "Convert.h"
#include "InstrumentTypes.h"
#include "Maths.h"
#include "XPColors.h"
#include "XPFading.h"
#include "support/DrawingCount.h"

#include <climits>
#include <functional>
#include <string>
#include <utility>

using namespace tvk;
namespace styled_test {

namespace {

using enum TInstrumentPanelStyle;
using enum TDisplayStyle;

TEST(InstrumentColors, SchemesWhole) {
  struct Row {
    TInstrumentPanelStyle Style;
    TColor Plate;
    TDisplayStyle Display;
  };
  const Row rows[] = {
      {ipsMidGray, 0xA59B9B, dsCream},     {ipsLightGray, 0xADB2AD, dsWhite}, {ipsDarkGray, 0x847C7C, dsGray},
      {ipsDarkRed, 0x29279B, dsGray},      {ipsOliveGreen, 0x638B74, dsCream}, {ipsBlueGreen, 0x6C6C4A, dsWhite},
      {ipsBronze, 0x697C95, dsCream},      {ipsBlueGray, 0x8A7069, dsGray},    {ipsGreen, 0x508957, dsBronze},
      {ipsBlue, 0xC67C00, dsWhite},        {ipsGrayLilac, 0xBABFBA, dsLilac}, {ipsGrayOrange, 0xBABFBA, dsOrange},
      {ipsGrayBlue, 0xBABFBA, dsBlue},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(InstrumentPanelStyleName(r.Style));
    EXPECT_EQ(InstrumentStyleColor(r.Style), r.Plate);
    EXPECT_EQ(DisplayStyleForPanelStyle(r.Style), r.Display);
  }
  // Out of range: the mid grey.
  EXPECT_EQ(InstrumentStyleColor(TInstrumentPanelStyle(40)), 0xA59B9B);
  // Button colours: the base by each scheme's channel factors, then by 1.05
  // (channels rounded half to even, as 0xBF8252 and 0x7971B3 show).
  const std::pair<TInstrumentPanelStyle, TColor> buttons[] = {
      {ipsMidGray, 0x9B9393},    {ipsLightGray, 0xA5A8A3}, {ipsDarkGray, 0x9B9393},  {ipsDarkRed, 0x7971B3},
      {ipsOliveGreen, 0xA5AB9A}, {ipsBlueGreen, 0xB6AB93}, {ipsBronze, 0x9393AB},    {ipsBlueGray, 0xB6A3A3},
      {ipsGreen, 0xA5B39A},      {ipsBlue, 0xBF8252},      {ipsGrayLilac, 0x9B9393}, {ipsGrayOrange, 0x9B9393},
      {ipsGrayBlue, 0x9B9393},
  };
  for (auto [style, color] : buttons) EXPECT_EQ(InstrumentButtonColor(style), color) << InstrumentPanelStyleName(style);
  // The three grey schemes share plate and button colours and differ in their displays only.
  EXPECT_EQ(InstrumentButtonColor(ipsGrayLilac), InstrumentButtonColor(ipsGrayBlue));
  EXPECT_EQ(InstrumentButtonColor(ipsGrayOrange), InstrumentButtonColor(ipsMidGray));
  EXPECT_EQ(InstrumentButtonColor(TInstrumentPanelStyle(40)), ScaleColor(0xA59B9B, 1.05));
}

TEST(InstrumentColors, DisplayAndLabelColours) {
  struct Row {
    TDisplayStyle Style;
    TColor Label, Background;
  };
  const Row rows[] = {
      {dsWhite, 0x464646, 0xFFFFFF}, {dsGray, 0x3C3C3C, 0xDCDCDC},  {dsCream, 0x5A3830, 0xD3EFF7},
      {dsRed, 0x19193C, 0x6E6EFF},   {dsOrange, 0x142846, 0x46AAFF}, {dsLilac, 0x321E32, 0xFFA0FF},
      {dsBlue, 0x503200, 0xFFC500},  {dsGreen, 0x1E3214, 0x96B4A0},  {dsPaleGreen, 0x1E3214, 0xD2EBA0},
      {dsBronze, 0x1E283C, 0xA0BEE6}, {dsRedLed, 0x0000FF, 0x323264},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(DisplayStyleName(r.Style));
    EXPECT_EQ(InstrumentLabelColor(r.Style), r.Label);
    EXPECT_EQ(InstrumentDisplayColor(r.Style, false), r.Background);
  }
  EXPECT_EQ(InstrumentDisplayColor(dsRedLed, true), 0x414182);
  EXPECT_EQ(InstrumentDisplayColor(TDisplayStyle(30), false), 0xD3EFF7);
  EXPECT_EQ(InstrumentLabelColor(TDisplayStyle(30)), 0x5A3830);
}

TEST(InstrumentColors, EnumerationsStreamByName) {
  TInstrumentPanelStyle p{};
  ASSERT_TRUE(InstrumentPanelStyleFromName(L"ipsGrayBlue", p));
  EXPECT_EQ(p, ipsGrayBlue);
  TDisplayStyle d{};
  ASSERT_TRUE(DisplayStyleFromName(L"dsRedLed", d));
  EXPECT_EQ(d, dsRedLed);
  TInstrumentCheckStyle c{};
  ASSERT_TRUE(InstrumentCheckStyleFromName(L"icsWhite", c));
  EXPECT_EQ(c, TInstrumentCheckStyle::icsWhite);
  EXPECT_FALSE(DisplayStyleFromName(L"dsPurple", d));
  EXPECT_STREQ(InstrumentCheckStyleName(TInstrumentCheckStyle::icsRectAmber), L"icsRectAmber");
}

constexpr TColor kPlate = 0x808080;
// 128 scaled by F as ScaleColor scales a channel.
int Scaled(double f) { return int(Round(129 * f - 1)); }

TEST(InstrumentDisplay, SmallWindowBevelAndOuterFrame) {
  for (TDisplayStyle style : {dsGray, dsRedLed}) {
    SCOPED_TRACE(DisplayStyleName(style));
    TBitmap b;
    MakeCanvas(b, 60, 60, kPlate);
    SetRandSeed(7);
    // 30 wide inside (Right - Left - 1 = 29): the three-step bevel.
    DrawInstrumentDisplay(b, RECT{10, 10, 40, 50}, false, style, false);
    const bool led = style == dsRedLed;
    EXPECT_EQ(instrument_test::Red(PixelAt(b, 20, 9)), Scaled(led ? 0.5 : 0.55));   // row Top - 1
    EXPECT_EQ(instrument_test::Red(PixelAt(b, 20, 50)), Scaled(led ? 1.2 : 0.6));   // row Bottom
    EXPECT_EQ(instrument_test::Red(PixelAt(b, 9, 30)), Scaled(led ? 0.5 : 0.55));   // column Left - 1
    EXPECT_EQ(instrument_test::Red(PixelAt(b, 40, 30)), Scaled(led ? 1.2 : 0.6));   // column Right
    EXPECT_EQ(PixelAt(b, 41, 30), kPlate);
    EXPECT_EQ(AlphaAt(b, 25, 25), 0);
  }
}

TEST(InstrumentDisplay, LargeWindowHasSixStepsAndOneOuterLine) {
  TBitmap b;
  MakeCanvas(b, 80, 80, kPlate);
  SetRandSeed(3);
  DrawInstrumentDisplay(b, RECT{10, 10, 70, 70}, false, dsWhite, false);
  EXPECT_EQ(instrument_test::Red(PixelAt(b, 30, 9)), Scaled(0.45));
  EXPECT_EQ(instrument_test::Red(PixelAt(b, 9, 30)), Scaled(0.45));
  // No lines below and right of a large window.
  EXPECT_EQ(PixelAt(b, 30, 70), kPlate);
  EXPECT_EQ(PixelAt(b, 70, 30), kPlate);
  // The window's own edge: top 0.55 of the shaded white, the sixth shadow row 0.82.
  int top = instrument_test::Red(PixelAt(b, 30, 10)), shadow = instrument_test::Red(PixelAt(b, 30, 11)), deep = instrument_test::Red(PixelAt(b, 30, 20));
  EXPECT_LT(top, shadow);
  EXPECT_LT(shadow, deep);
}

TEST(InstrumentDisplay, InnerDrawsNothingOutsideAndClipsToTheBitmap) {
  TBitmap b;
  MakeCanvas(b, 40, 40, kPlate);
  DrawInstrumentDisplay(b, RECT{5, 5, 20, 20}, false, dsCream, true);
  EXPECT_EQ(PixelAt(b, 10, 4), kPlate);
  EXPECT_EQ(PixelAt(b, 4, 10), kPlate);
  // Partly outside: drawn only where it overlaps, lines outside skipped.
  TBitmap c;
  MakeCanvas(c, 40, 40, kPlate);
  DrawInstrumentDisplay(c, RECT{-10, -10, 15, 15}, false, dsGray, false);
  DrawInstrumentDisplay(c, RECT{30, 30, 70, 70}, false, dsGray, false);
  EXPECT_NE(PixelAt(c, 0, 0), kPlate);
  EXPECT_EQ(PixelAt(c, 20, 20), kPlate);
  EXPECT_NE(PixelAt(c, 35, 35), kPlate);
}

TEST(InstrumentDisplay, LitRedLedIsBrighter) {
  auto brightness = [](bool lit) {
    TBitmap b;
    MakeCanvas(b, 30, 14, kPlate);
    DrawInstrumentDisplay(b, RECT{0, 0, 30, 14}, lit, dsRedLed, true);
    return instrument_test::Red(PixelAt(b, 20, 7));
  };
  EXPECT_GT(brightness(true), brightness(false));
}

TEST(InstrumentDisplay, NoiseFollowsTheSeed) {
  auto render = [] {
    TBitmap b;
    MakeCanvas(b, 40, 40, kPlate);
    SetRandSeed(11);
    DrawInstrumentDisplay(b, RECT{0, 0, 40, 40}, false, dsWhite, true);
    return PixelAt(b, 17, 23);
  };
  EXPECT_EQ(render(), render());
  // The shade runs from 1.0 at the top-left to 0.7 at the bottom-right, plus up to 7.
  TBitmap b;
  MakeCanvas(b, 40, 40, kPlate);
  DrawInstrumentDisplay(b, RECT{0, 0, 40, 40}, false, dsWhite, true);
  const int inside = instrument_test::Red(PixelAt(b, 30, 30)), expected = int(Round(256 * (1 - 0.3 * 30 / 40.0) - 1));
  EXPECT_GE(inside, expected);
  EXPECT_LE(inside, expected + 7);
}

// The routines write 32-bit scan lines: a bitmap of another format is made a
// 32-bit one first and holds the picture a 32-bit bitmap of its pixels gets.
TEST(InstrumentDisplay, ABitmapOfAnotherFormatIsMade32BitFirst) {
  struct TSize {
    int Width, Height;
  };
  // The bitmap in Format, white, and the same made 32-bit.
  auto white = [](TBitmap& b, TPixelFormat format, TSize size) {
    b.SetPixelFormat(format);
    b.SetSize(size.Width, size.Height);
    b.Canvas().Brush().SetColor(clWhite);
    b.Canvas().FillRect(RECT{0, 0, size.Width, size.Height});
  };
  auto samePicture = [](TBitmap& drawn, TBitmap& expected) {
    ASSERT_EQ(TPixelFormat::pf32bit, drawn.PixelFormat());
    int differing = 0;
    for (int y = 0; y < drawn.Height(); ++y)
      for (int x = 0; x < drawn.Width(); ++x) differing += PixelAt(drawn, x, y) != PixelAt(expected, x, y);
    EXPECT_EQ(0, differing);
  };
  TFont font;
  for (const TPixelFormat format : {TPixelFormat::pf24bit, TPixelFormat::pf8bit, TPixelFormat::pf1bit})
    for (const TSize size : {TSize{1024, 4}, TSize{200, 100}}) {
      const RECT whole{0, 0, size.Width, size.Height};
      for (const TDisplayStyle style : {dsCream, dsRedLed})
        for (const bool inner : {false, true}) {
          SCOPED_TRACE(std::to_string(int(format)) + ", " + std::to_string(size.Width) + " x " +
                       std::to_string(size.Height) + ", " + UTF8Encode(DisplayStyleName(style)) +
                       (inner ? ", inner" : ""));
          TBitmap drawn, expected;
          white(drawn, format, size);
          white(expected, format, size);
          expected.SetPixelFormat(TPixelFormat::pf32bit);
          SetRandSeed(5);
          DrawInstrumentDisplay(drawn, whole, false, style, inner);
          SetRandSeed(5);
          DrawInstrumentDisplay(expected, whole, false, style, inner);
          samePicture(drawn, expected);
        }
      // A button face with noise alike.
      SCOPED_TRACE(std::to_string(int(format)) + ", a button face");
      TBitmap drawn, expected;
      white(drawn, format, size);
      white(expected, format, size);
      expected.SetPixelFormat(TPixelFormat::pf32bit);
      for (TBitmap* b : {&drawn, &expected}) {
        SetRandSeed(5);
        EXPECT_NO_THROW(DrawInstrumentButtonFace(*b, 0x808080, 0x202020, whole, L"OK", font, 0, iffNoise, itmGlow, 3));
      }
      samePicture(drawn, expected);
    }
}

TEST(InstrumentDrawing, GradientBandsMeetAtTheirCuts) {
  TBitmap b;
  MakeCanvas(b, 100, 4, clBlack);
  DrawGradientBands(b.Canvas(), RECT{0, 0, 100, 4}, 0x808080, 1.0, 0.5, 0.5, 0.5, 1.0, 0.2, 0.5, 0.8, true);
  EXPECT_EQ(PixelAt(b, 0, 1), 0x808080);
  // Between the cuts the band is flat at 0.5.
  EXPECT_EQ(PixelAt(b, 30, 1), ScaleColor(0x808080, 0.5));
  EXPECT_EQ(PixelAt(b, 60, 1), ScaleColor(0x808080, 0.5));
}

// Bands over a rectangle whose extent no int holds are laid as the same
// proportions at a small size lay them.
TEST(InstrumentDrawing, GradientBandsOfARectangleWiderThanAnInt) {
  for (const bool horizontal : {true, false}) {
    SCOPED_TRACE(horizontal ? "across" : "down");
    auto along = [&](LONG start, LONG end) {
      return horizontal ? RECT{start, 0, end, 14} : RECT{0, start, 14, end};
    };
    auto firstPixel = [&](const RECT& r) {
      TBitmap b;
      MakeCanvas(b, horizontal ? 40 : 14, horizontal ? 14 : 40, clBlack);
      DrawGradientBands(b.Canvas(), r, 0x323264, 0.5, 0.5, 0.7, 0.9, 1.3, 0.3, 0.6, 0.8, horizontal);
      return horizontal ? PixelAt(b, 0, 7) : PixelAt(b, 7, 0);
    };
    // Pixel 0 lies at 0.9 of both: in the last band, half way along it.
    const TColor wide = firstPixel(along(-2100000000, 233333333)), narrow = firstPixel(along(-360, 40));
    EXPECT_NEAR(instrument_test::Red(wide), instrument_test::Red(narrow), 2);
    EXPECT_GT(instrument_test::Red(wide), instrument_test::Red(ScaleColor(0x323264, 0.9)));
  }
}

TEST(InstrumentDrawing, ButtonFaceFrameAndPress) {
  TFont font;
  auto face = [&](std::uint8_t flags) {
    auto b = std::make_unique<TBitmap>();
    MakeCanvas(*b, 40, 20, clWhite);
    SetRandSeed(1);
    DrawInstrumentButtonFace(*b, 0x808080, 0x202020, RECT{0, 0, 40, 20}, L"", font, 0, flags, itmAuto, 5);
    return b;
  };
  auto up = face(0), down = face(iffPressed), lit = face(iffLit);
  EXPECT_EQ(PixelAt(*up, 0, 10), 0x202020);
  // Pressed: the frame lightened by 1.2 and the lower-right edge by 1.3.
  EXPECT_EQ(PixelAt(*down, 0, 10), ScaleColor(0x202020, 1.2));
  EXPECT_EQ(PixelAt(*down, 20, 19), ScaleColor(0x202020, 1.3));
  // Lit faces glow yellow: red and green far above blue.
  TColor l = PixelAt(*lit, 20, 3);
  EXPECT_GT(l & 0xFF, (l >> 16) & 0xFF);
}

TEST(InstrumentDrawing, GripDots) {
  TBitmap b;
  MakeCanvas(b, 5, 100, clBlack);
  DrawGripDots(b.Canvas(), 5, 100, true, 9);
  EXPECT_EQ(PixelAt(b, 1, 32), 0x404020);
  EXPECT_EQ(PixelAt(b, 2, 33), 0x808060);
  EXPECT_EQ(PixelAt(b, 3, 34), clWhite);
  EXPECT_EQ(PixelAt(b, 1, 36), 0x404020);  // the next dot, 4 lower
  EXPECT_EQ(PixelAt(b, 1, 31), clBlack);
  EXPECT_EQ(InkIn(b, clBlack, RECT{0, 0, 5, 100}), 9 * 7);
  TBitmap h;
  MakeCanvas(h, 50, 5, clBlack);
  DrawGripDots(h.Canvas(), 50, 5, false, 0);
  EXPECT_EQ(InkIn(h, clBlack, RECT{0, 0, 50, 5}), 0);
}

// A row longer than its area is centred on it: only the dots that meet the
// area are drawn, however many are asked for.
TEST(InstrumentDrawing, GripDotsOfARowLongerThanItsArea) {
  struct Case {
    const char* Name;
    int BitmapWidth, BitmapHeight, Width, Height;
    bool Vertical;
    int Count;
  };
  // 60 dots start at -70; 600,000,000 (four times that is past an int) at
  // -1,199,999,950. Either way the dots that meet 100 pixels are the 26 from
  // -2 to 98: 2 + 24 * 7 + 5 pixels of them show.
  const Case cases[] = {
      {"60 down, on a taller bitmap", 5, 300, 5, 100, true, 60},
      {"60 across, on a wider bitmap", 300, 5, 100, 5, false, 60},
      {"600,000,000 down", 5, 100, 5, 100, true, 600000000},
      {"600,000,000 across", 100, 5, 100, 5, false, 600000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TBitmap b;
    MakeCanvas(b, c.BitmapWidth, c.BitmapHeight, clBlack);
    DrawGripDots(b.Canvas(), c.Width, c.Height, c.Vertical, c.Count);
    EXPECT_EQ(InkIn(b, clBlack, RECT{0, 0, c.Width, c.Height}), 175);
    EXPECT_EQ(c.Vertical ? PixelAt(b, 1, 2) : PixelAt(b, 2, 1), 0x404020);
    // Beyond the area lies at most the rest of the last dot that meets it.
    const RECT box = InkBox(b, clBlack);
    EXPECT_LE(box.right, c.Width + 2);
    EXPECT_LE(box.bottom, c.Height + 2);
  }
}

// Dots are walked only where the canvas shows them: a row of 2^24 dots filling
// a 2^26 long area, or of INT_MAX dots over an INT_MAX long one, does about
// the drawing of a short row placed alike and leaves on the canvas the dots
// that one leaves.
TEST(InstrumentDrawing, GripDotsAreWalkedOnlyWhereTheCanvasShows) {
  struct Case {
    const char* Name;
    int Length, Count;
    int ShortLength, ShortCount;  // a row placed alike on the 64 pixels that show
  };
  // 2^24 dots start at 0 on 2^26 pixels; INT_MAX at -3221225470, 2 past a multiple of 4, as 17 do on 64.
  const Case cases[] = {{"2^24 dots on 2^26 pixels", 1 << 26, 1 << 24, 64, 16},
                        {"INT_MAX dots on INT_MAX pixels", INT_MAX, INT_MAX, 64, 17}};
  testsupport::TDrawingCount drawing;
  for (const Case& c : cases)
    for (const bool vertical : {true, false}) {
      SCOPED_TRACE(std::string(c.Name) + (vertical ? ", down" : ", across"));
      TBitmap drawn, expected;
      MakeCanvas(drawn, 64, 64, clBlack);
      MakeCanvas(expected, 64, 64, clBlack);
      drawing.Take();
      DrawGripDots(drawn.Canvas(), vertical ? 5 : c.Length, vertical ? c.Length : 5, vertical, c.Count);
      const testsupport::TDrawingWork work = drawing.Take();
      DrawGripDots(expected.Canvas(), vertical ? 5 : c.ShortLength, vertical ? c.ShortLength : 5, vertical,
                   c.ShortCount);
      const testsupport::TDrawingWork shortRow = drawing.Take();
      EXPECT_TRUE(testsupport::WorkWithinBound(work, shortRow))
          << testsupport::WorkText(work) << " where the short row makes " << testsupport::WorkText(shortRow);
      int differing = 0;
      for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) differing += PixelAt(drawn, x, y) != PixelAt(expected, x, y);
      EXPECT_EQ(0, differing);
      EXPECT_GE(InkIn(drawn, clBlack, RECT{0, 0, 64, 64}), 16 * 7);
    }
  // A clip inside the canvas limits the walk further: only the dots within it are set.
  TBitmap clipped;
  MakeCanvas(clipped, 64, 64, clBlack);
  IntersectClipRect(clipped.Canvas().Handle(), 0, 20, 64, 30);
  DrawGripDots(clipped.Canvas(), 5, 1 << 26, true, 1 << 24);
  SelectClipRgn(clipped.Canvas().Handle(), nullptr);
  EXPECT_EQ((RECT{1, 20, 4, 30}), InkBox(clipped, clBlack));
}

TEST(InstrumentDrawing, HatchStaysInsideItsRectangle) {
  TBitmap b;
  MakeCanvas(b, 30, 30, clWhite);
  FillHatch(b.Canvas().Handle(), RECT{5, 5, 20, 20}, TBrushStyle::bsSolid, clRed);
  EXPECT_EQ(InkBox(b, clWhite), (RECT{0, 0, 0, 0}));
  FillHatch(b.Canvas().Handle(), RECT{5, 5, 20, 20}, TBrushStyle::bsDiagCross, clRed);
  RECT box = InkBox(b, clWhite);
  EXPECT_GE(box.left, 5);
  EXPECT_LE(box.right, 21);
  EXPECT_GT(InkIn(b, clWhite, RECT{5, 5, 21, 21}), 20);
}

TEST(InstrumentDrawing, GdiPlusByCount) {
  ASSERT_EQ(GdiPlusUseCount(), 0);
  GdiPlusAddRef();
  GdiPlusAddRef();
  const bool started = GdiPlusRunning();
  GdiPlusRelease();
  EXPECT_EQ(GdiPlusUseCount(), 1);
  EXPECT_EQ(GdiPlusRunning(), started);
  GdiPlusRelease();
  EXPECT_EQ(GdiPlusUseCount(), 0);
  EXPECT_FALSE(GdiPlusRunning());
  GdiPlusRelease();  // an extra release does not go below zero
  EXPECT_EQ(GdiPlusUseCount(), 0);
}

TEST(InstrumentDrawing, AnimationsDrawTheirFramesAndLeaveTheScreenAsItWas) {
  // A grey screen of our own: the system's may read back as nothing.
  TBitmap screen;
  MakeCanvas(screen, 120, 80, 0x808080);
  instrument_test::TAnimationCapture capture(screen);
  TBitmap image;
  MakeCanvas(image, 10, 10, clRed);
  struct Case {
    const char* Name;
    std::function<void()> Run;
  };
  const Case cases[] = {
      {"focus rectangles", [] { AnimateFocusRects(RECT{0, 0, 20, 20}, RECT{10, 10, 100, 70}, 3, 1); }},
      // Edges whose moves no int holds: the middle frame lies on the screen.
      {"focus rectangles from far off to far off",
       [] {
         AnimateFocusRects(RECT{-2000000000, 10, -1999999960, 30}, RECT{2000000020, 10, 2000000060, 30}, 2, 1);
       }},
      {"sliding image", [&] { AnimateSlideBitmap(image, false, RECT{0, 0, 10, 10}, RECT{50, 30, 110, 70}, 3, 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto before = capture.Shot();
    capture.Run(c.Run, 1);
    const auto after = capture.Shot();
    ASSERT_FALSE(capture.Middle.empty()) << "no middle frame";
    EXPECT_GT(capture.Frames, 2);
    EXPECT_NE(capture.Middle, before) << "the middle frame draws something";
    EXPECT_NE(capture.Middle, after);
    EXPECT_EQ(after, before);
  }
}

TEST(Fading, FadeColorTable) {
  // A grey of lightness 200: HSL keeps hue and saturation at 0.
  const TColor grey = 0xC8C8C8;
  auto lightness = [](TColor c) {
    std::uint8_t h, s, l;
    ColorToHSL(c, h, s, l);
    return int(l);
  };
  struct Row {
    TXPFadeMode Mode;
    int Step, Strength, Light;
  };
  const Row rows[] = {
      {TXPFadeMode::xfmNone, 0, 3, 140},    {TXPFadeMode::xfmFadeIn, 0, 5, 100}, {TXPFadeMode::xfmFadeIn, 4, 5, 200},
      {TXPFadeMode::xfmFadeIn, 8, 5, 255},  {TXPFadeMode::xfmFadeOut, 0, 2, 240}, {TXPFadeMode::xfmFadeOut, 8, 2, 160},
      // Past any strength or step a program would give: the lightness stops at its ends.
      {TXPFadeMode::xfmFadeIn, INT_MAX, 5, 255}, {TXPFadeMode::xfmFadeOut, INT_MIN, 5, 255},
      {TXPFadeMode::xfmFadeOut, 0, INT_MAX, 255}, {TXPFadeMode::xfmNone, 0, INT_MIN, 255},
      {TXPFadeMode::xfmNone, 0, INT_MAX, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Step);
    EXPECT_EQ(lightness(FadeColor(grey, r.Mode, r.Step, r.Strength)), r.Light);
  }
}

}  // namespace

}  // namespace styled_test
