// The library's canvas on a 64 x 64 32-bit bitmap filled with a sentinel:
// fills and frames, tiling, rotation and mirroring, the pie, disabled text,
// the clip stack, regions and the text-flag table.
#include "LookAndFeelTest.h"
#include "cxGraphics.h"
#include "dxCore.h"
#include "hostsim/ModuleImports.h"
#include "paintbounds/PaintBounds.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

using namespace tvk;

namespace {

// Marks a pixel as untouched, so nothing a test draws may have this colour. It has three different
// channels, which also lets a swap of red and blue show.
constexpr TColor kSentinel = 0x123456;
constexpr TColor kMark = 0x0000C0;

// Every test draws through FCanvas and reads the result back from the bitmap under it. Several
// tests call SetUp again between cases to get a clean bitmap and a new wrapper; what they set on
// the bitmap's own canvas and SetUp doesn't assign has to be set again by the test.
class Canvas : public ::testing::Test {
protected:
  void SetUp() override {
    FBitmap.SetPixelFormat(TPixelFormat::pf32bit);
    FBitmap.SetSize(64, 64);
    FBitmap.Canvas().Brush().SetColor(kSentinel);
    FBitmap.Canvas().FillRect(RECT{0, 0, 64, 64});
    FCanvas = std::make_unique<TcxCanvas>(&FBitmap.Canvas());
  }
  // Reads through the bitmap's canvas, so a test that moves the viewport or window origin puts it
  // back to (0, 0) before it looks at pixels.
  TColor At(int x, int y) { return FBitmap.Canvas().Pixel(x, y); }
  // Declared before FCanvas so that it is destroyed after it: the wrapper holds a pointer to this
  // bitmap's canvas.
  TBitmap FBitmap;
  std::unique_ptr<TcxCanvas> FCanvas;
};

// A W x H 32-bit bitmap whose pixels are Colors, rows top-down.
void MakeBitmap(TBitmap& bitmap, int w, int h, const std::vector<TColor>& colors) {
  // Colors must hold w * h entries; the index y * w + x isn't checked.
  bitmap.SetPixelFormat(TPixelFormat::pf32bit);
  bitmap.SetSize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) bitmap.Canvas().SetPixel(x, y, colors[std::size_t(y * w + x)]);
}

// Lists the pixels in the order MakeBitmap takes them, so a picture can be compared with the list
// it was made from, or two states of a bitmap with each other.
std::vector<TColor> PixelsOf(TBitmap& bitmap) {
  std::vector<TColor> colors;
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) colors.push_back(bitmap.Canvas().Pixel(x, y));
  return colors;
}

}  // namespace

// clNone leaves the pixels alone, clDefault fills with the colour the brush has, and another
// colour fills and stays in the brush.
TEST_F(Canvas, NoColourDrawsNothingDefaultColourKeepsTheBrush) {
  struct {
    TColor Brush, Fill, Expected;
  } const cases[] = {
      {clRed, clNone, kSentinel},
      {clRed, clDefault, clRed},
      {clRed, clBlue, clBlue},
  };
  for (const auto& c : cases) {
    FCanvas->Brush().SetColor(c.Brush);
    FCanvas->FillRect(RECT{2, 2, 6, 6}, kSentinel);
    // The fill that resets the area has left the sentinel in the brush, so the case's colour is
    // set again. Otherwise clDefault would paint the sentinel and look like nothing drawn.
    FCanvas->Brush().SetColor(c.Brush);
    FCanvas->FillRect(RECT{2, 2, 6, 6}, c.Fill);
    EXPECT_EQ(c.Expected, At(3, 3)) << std::hex << c.Fill;
    EXPECT_EQ(kSentinel, At(6, 6));
  }
  // Relies on the order of the cases: the last one filled with blue.
  EXPECT_EQ(clBlue, FCanvas->Brush().Color()) << "a colour becomes the brush's";
  FCanvas->FrameRect(RECT{0, 0, 10, 10}, clNone, 3);
  EXPECT_EQ(kSentinel, At(0, 0));
}

// A range a painter computed that came out empty, right before left or bottom
// above top, fills nothing, with a colour as with a picture.
TEST_F(Canvas, AnEmptyRangeFillsNothing) {
  const RECT cases[] = {{20, 10, 10, 11}, {10, 20, 30, 10}, {30, 30, 20, 20}, {10, 10, 10, 20}};
  TBitmap tile;
  MakeBitmap(tile, 2, 2, std::vector<TColor>(4, kMark));
  for (const RECT& r : cases) {
    FCanvas->FillRect(r, kMark);
    FCanvas->FillRect(r, &tile, false);
    // Counts over the whole bitmap because a range with its sides swapped would paint somewhere
    // else than expected: {20, 10, 10, 11} read the other way round is ten pixels of row 10.
    int marked = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) marked += At(x, y) != kSentinel;
    EXPECT_EQ(0, marked) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  }
}

// Strips two wide along the left and top cover columns and rows 10 and 11, and both include the
// corner at (10, 10). The sides not asked for stay untouched.
TEST_F(Canvas, FrameStripsAreClippedToTheRectangleAndShareTheCorners) {
  FCanvas->FrameRect(RECT{10, 10, 30, 30}, clRed, 2, bLeft | bTop);
  struct {
    int X, Y;
    TColor Expected;
  } const pixels[] = {
      {10, 20, clRed}, {11, 20, clRed}, {12, 20, kSentinel}, {20, 10, clRed}, {20, 11, clRed}, {20, 12, kSentinel},
      {10, 10, clRed}, {29, 20, kSentinel}, {20, 29, kSentinel}, {9, 20, kSentinel},
  };
  for (const auto& p : pixels) EXPECT_EQ(p.Expected, At(p.X, p.Y)) << p.X << "," << p.Y;
  // Strips of 5 in a rectangle of 3 x 3 would reach past the opposite side if they weren't cut off
  // there.
  FCanvas->FrameRect(RECT{40, 40, 43, 43}, clLime, 5);
  EXPECT_EQ(clLime, At(41, 41)) << "wide strips stop at the rectangle";
  EXPECT_EQ(kSentinel, At(43, 43));
  EXPECT_EQ(kSentinel, At(39, 41));
  FCanvas->FrameRect(RECT{50, 50, 50, 60}, clRed);
  EXPECT_EQ(kSentinel, At(50, 55)) << "an empty rectangle frames nothing";
}

// A line as wide as an int fills each side's strip to the rectangle's far side
// (its inner edge summed in 64 bits, not wrapped round to nothing), and the
// rectangle inside a frame of that width is left where the sum ends.
TEST_F(Canvas, AFrameAsWideAsAnIntFillsItsRectangle) {
  // With a left side of 10 the first two widths push the inner edge past INT_MAX. The third stays
  // within an int when added once, but twice its value doesn't.
  for (const int width : {INT_MAX, INT_MAX - 7, int(1u << 30) + 1})
    for (const TcxBorders side : {bLeft, bTop, bRight, bBottom}) {
      SetUp();
      FCanvas->FrameRect(RECT{10, 10, 20, 20}, clRed, width, side);
      EXPECT_EQ(clRed, At(15, 15)) << width << ", side " << side;
      EXPECT_EQ(kSentinel, At(20, 15)) << width << ", side " << side;
      // The other overload draws the same frame and moves the framed side of the rectangle passed
      // in, so it needs a variable that it may change.
      RECT inside{10, 10, 20, 20};
      FCanvas->FillRect(inside, TcxViewParams{}, side, clRed, width, false);
      // Worked out in 64 bits as the reference. For left and INT_MAX the sum 10 + 2147483647 is
      // cut back to INT_MAX; for right, 20 - 2147483647 = -2147483627 still fits and is expected
      // as it is.
      const std::int64_t moved = (side & (bLeft | bTop)) ? std::int64_t(10) + width : std::int64_t(20) - width;
      const LONG expected = LONG(std::clamp<std::int64_t>(moved, INT_MIN, INT_MAX));
      EXPECT_EQ(expected, side == bLeft ? inside.left : side == bTop ? inside.top : side == bRight ? inside.right
                                                                                                  : inside.bottom)
          << width << ", side " << side;
    }
}

TEST_F(Canvas, EdgesUseTheirSystemColours) {
  struct {
    bool Sunken, Outer;
    TColor LeftTop, RightBottom;
  } const cases[] = {
      {true, true, clBtnShadow, clBtnHighlight},
      {true, false, cl3DDkShadow, cl3DLight},
      {false, true, cl3DLight, cl3DDkShadow},
      {false, false, clBtnHighlight, clBtnShadow},
  };
  // Each case draws over the same edge pixels as the one before, so no reset is needed. The
  // expected colours go through ColorToRGB because a pixel holds the resolved colour, not the
  // system colour's index.
  for (const auto& c : cases) {
    FCanvas->DrawEdge(RECT{0, 0, 20, 20}, c.Sunken, c.Outer);
    EXPECT_EQ(TColor(ColorToRGB(c.LeftTop)), At(0, 10));
    EXPECT_EQ(TColor(ColorToRGB(c.LeftTop)), At(10, 0));
    EXPECT_EQ(TColor(ColorToRGB(c.RightBottom)), At(19, 10));
    EXPECT_EQ(TColor(ColorToRGB(c.RightBottom)), At(10, 19));
    EXPECT_EQ(kSentinel, At(10, 10));
  }
}

// The grid of tiles starts at logical (0, 0) and not at the corner of the filled rectangle, so
// neighbouring fills of one background join without a seam.
TEST_F(Canvas, TilesStayOnAGridAnchoredAtTheOriginAlsoLeftOfIt) {
  // A 10 x 10 tile marked in its top-left pixel.
  std::vector<TColor> colors(100, clYellow);
  colors[0] = kMark;
  colors[55] = clAqua;  // (5, 5)
  TBitmap tile;
  MakeBitmap(tile, 10, 10, colors);

  FCanvas->FillRect(RECT{5, 5, 20, 20}, &tile);
  EXPECT_EQ(clAqua, At(5, 5)) << "the tile at column and row 0 shows from its (5, 5)";
  EXPECT_EQ(kMark, At(10, 10)) << "the next tile starts at 10";
  EXPECT_EQ(clYellow, At(19, 19));
  EXPECT_EQ(kSentinel, At(20, 20));
  EXPECT_EQ(kSentinel, At(4, 10));

  // Logical (-5, -5, 7, 7) drawn through a viewport at (30, 30): the grid keeps its origin.
  FCanvas->SetViewportOrg(POINT{30, 30});
  // Logical -5 belongs to the tile that starts at -10 and shows its pixel 5, hence aqua at device
  // 25. A plain integer division, -5 / 10 = 0, would pick the wrong tile, so the column must be
  // rounded down.
  FCanvas->FillRect(RECT{-5, -5, 7, 7}, &tile);
  FCanvas->SetViewportOrg(POINT{0, 0});
  EXPECT_EQ(clAqua, At(25, 25)) << "left of and above 0 the tile of column -1 is painted";
  EXPECT_EQ(clYellow, At(29, 29));
  EXPECT_EQ(kMark, At(30, 30));
  EXPECT_EQ(clYellow, At(36, 36));
  EXPECT_EQ(kSentinel, At(37, 37));
  EXPECT_EQ(kSentinel, At(24, 30));
}

// The expected lists show the rules: raPlus90 turns counter-clockwise, raMinus90 clockwise, and
// Flip then turns the already rotated picture upside down. For raPlus90 the rows cf, be, ad become
// ad, be, cf.
TEST(CanvasBitmaps, AllEightTurnsOfAThreeByTwoBitmapAndTheMirror) {
  // a b c
  // d e f
  const TColor a = 0x000001, b = 0x000002, c = 0x000003, d = 0x000004, e = 0x000005, f = 0x000006;
  struct {
    TcxRotationAngle Angle;
    bool Flip;
    int W, H;
    std::vector<TColor> Expected;
  } const cases[] = {
      {ra0, false, 3, 2, {a, b, c, d, e, f}},
      {ra0, true, 3, 2, {d, e, f, a, b, c}},
      {raPlus90, false, 2, 3, {c, f, b, e, a, d}},
      {raPlus90, true, 2, 3, {a, d, b, e, c, f}},
      {raMinus90, false, 2, 3, {d, a, e, b, f, c}},
      {raMinus90, true, 2, 3, {f, c, e, b, d, a}},
      {ra180, false, 3, 2, {f, e, d, c, b, a}},
      {ra180, true, 3, 2, {c, b, a, f, e, d}},
  };
  for (const auto& t : cases) {
    TBitmap bitmap;
    MakeBitmap(bitmap, 3, 2, {a, b, c, d, e, f});
    // Works in place, and a quarter turn exchanges width and height, which is why the size is
    // checked before the pixels.
    TcxCanvas::RotateBitmap(bitmap, t.Angle, t.Flip);
    EXPECT_EQ(t.W, bitmap.Width()) << t.Angle << t.Flip;
    EXPECT_EQ(t.H, bitmap.Height());
    EXPECT_EQ(t.Expected, PixelsOf(bitmap)) << t.Angle << " flip " << t.Flip;
  }
  TBitmap bitmap;
  MakeBitmap(bitmap, 3, 2, {a, b, c, d, e, f});
  TcxCanvas::FlipHorizontally(bitmap);
  // The same picture as a half turn with Flip in the table above.
  EXPECT_EQ((std::vector<TColor>{c, b, a, f, e, d}), PixelsOf(bitmap));
}

// Angles are in degrees, counted counter-clockwise from three o'clock. The rectangle puts the
// centre at (20, 20), so each sampled point such as (30, 10) stands for one quarter.
TEST_F(Canvas, PieByAngles) {
  FCanvas->Pen().SetColor(clRed);
  FCanvas->Brush().SetColor(clRed);
  FCanvas->Pie(RECT{0, 0, 40, 40}, 0, 0);
  EXPECT_EQ(kSentinel, At(30, 10)) << "no sweep, no pie";
  FCanvas->Pie(RECT{0, 0, 40, 40}, 0, 90);
  EXPECT_EQ(clRed, At(30, 10)) << "the quarter from three to twelve o'clock";
  EXPECT_EQ(kSentinel, At(10, 30));
  EXPECT_EQ(kSentinel, At(10, 10));
  // The upper right quarter is red already, so the points here are in the other three and at the
  // very top. (1, 1) lies in the bounding rectangle but about 27 pixels from the centre, outside
  // the radius of 20.
  FCanvas->Pie(RECT{0, 0, 40, 40}, 90, 360);
  for (POINT p : {POINT{10, 10}, POINT{10, 30}, POINT{30, 30}, POINT{20, 2}}) EXPECT_EQ(clRed, At(p.x, p.y));
  EXPECT_EQ(kSentinel, At(1, 1)) << "a full ellipse, not the rectangle";
}

TEST_F(Canvas, DisabledTextDrawsTheHighlightOffsetAndTheShadowInPlace) {
  FCanvas->Font().SetHeight(-20);
  FCanvas->DrawTexT(L"IIII", RECT{4, 4, 60, 40}, cxTextAlignLeft | cxTextAlignTop | cxTextSingleLine, false);
  const TColor highlight = TColor(ColorToRGB(clBtnHighlight)), shadow = TColor(ColorToRGB(clBtnShadow));
  // With equal system colours the two passes couldn't be told apart and the comparison below would
  // mean nothing.
  ASSERT_NE(highlight, shadow);
  int shadowRight = -1, shadowBottom = -1, highlightRight = -1, highlightBottom = -1;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      TColor p = At(x, y);
      if (p == shadow) shadowRight = std::max(shadowRight, x), shadowBottom = std::max(shadowBottom, y);
      if (p == highlight) highlightRight = std::max(highlightRight, x), highlightBottom = std::max(highlightBottom, y);
    }
  ASSERT_GE(shadowRight, 0) << "the shadow pass";
  ASSERT_GE(highlightRight, 0) << "the highlight pass";
  // The highlight is drawn one pixel to the right and down, so its outermost ink sticks out by
  // exactly one from under the shadow text.
  EXPECT_EQ(shadowRight + 1, highlightRight);
  EXPECT_EQ(shadowBottom + 1, highlightBottom);
  EXPECT_EQ(TBrushStyle::bsSolid, FCanvas->Brush().Style()) << "the brush style is put back";
  EXPECT_EQ(clWindowText, FCanvas->Font().Color()) << "and the font colour";
}

TEST_F(Canvas, TheClipStackAndUnbalancedPops) {
  std::unique_ptr<TcxRegion> none = FCanvas->GetClipRegion(false);
  EXPECT_TRUE(AreRectsEqual(RECT{0, 0, 30000, 30000}, none->BoundsRect()));
  FCanvas->SetViewportOrg(POINT{5, 5});
  EXPECT_TRUE(AreRectsEqual(RECT{-5, -5, 29995, 29995}, FCanvas->GetClipRegion(true)->BoundsRect()));
  FCanvas->SetViewportOrg(POINT{0, 0});

  FCanvas->RestoreClipRegion();  // nothing saved: the clip stays as it is
  FCanvas->RestoreDC();
  FCanvas->RestoreState();
  // Saves the state without a clip, so the last matching restore has to remove clipping altogether
  // and not just widen it.
  FCanvas->SaveClipRegion();
  FCanvas->IntersectClipRect(RECT{10, 10, 20, 20});
  EXPECT_TRUE(FCanvas->RectFullyVisible(RECT{12, 12, 18, 18}));
  // This rectangle crosses the left edge of the clip at 10: not fully visible, yet visible in
  // part, which the next line checks.
  EXPECT_FALSE(FCanvas->RectFullyVisible(RECT{5, 12, 18, 18}));
  EXPECT_TRUE(FCanvas->RectVisible(RECT{5, 12, 18, 18}));
  FCanvas->SaveClipRegion();
  // Narrows the clip to columns 15 to 19 inside the second save. After one restore the blue fill
  // reaches (12, 12) again but still stops at the outer clip.
  FCanvas->ExcludeClipRect(RECT{10, 10, 15, 20});
  FCanvas->FillRect(RECT{0, 0, 64, 64}, clRed);
  EXPECT_EQ(kSentinel, At(12, 12));
  EXPECT_EQ(clRed, At(16, 12));
  EXPECT_EQ(kSentinel, At(25, 25));
  FCanvas->RestoreClipRegion();
  FCanvas->FillRect(RECT{0, 0, 64, 64}, clBlue);
  EXPECT_EQ(clBlue, At(12, 12));
  EXPECT_EQ(kSentinel, At(25, 25));
  FCanvas->RestoreClipRegion();
  FCanvas->RestoreClipRegion();  // one pop too many
  // The surplus restore must neither take the count below zero nor disturb the clip, as the fill
  // of the whole bitmap then shows.
  EXPECT_EQ(0, FCanvas->SavedClipRegionCount());
  FCanvas->FillRect(RECT{0, 0, 64, 64}, clLime);
  EXPECT_EQ(clLime, At(25, 25));
}

// SaveState covers the canvas's own font, brush and pen besides the context. The pen is checked
// against its initial width of 1, and the counters show that neither a saved context nor a lock is
// left over.
TEST_F(Canvas, StateStackPutsFontBrushAndPenBack) {
  FCanvas->Brush().SetColor(clRed);
  FCanvas->Font().SetHeight(-11);
  FCanvas->SaveState();
  EXPECT_EQ(1, FCanvas->SavedDCCount());
  FCanvas->Brush().SetColor(clBlue);
  FCanvas->Font().SetHeight(-30);
  FCanvas->Pen().SetWidth(4);
  FCanvas->RestoreState();
  EXPECT_EQ(clRed, FCanvas->Brush().Color());
  EXPECT_EQ(-11, FCanvas->Font().Height());
  EXPECT_EQ(1, FCanvas->Pen().Width());
  EXPECT_EQ(0, FCanvas->SavedDCCount());
  EXPECT_EQ(0, FBitmap.Canvas().LockCount());
}

TEST(CanvasRegions, RoundCornersCombinationsAndEquality) {
  auto round = TcxRegion::CreateRoundCorners(RECT{0, 0, 10, 10}, 4, 4);
  // The left and top move in by one; right and bottom are the system's rounded rectangle's.
  const RECT box = round->BoundsRect();
  EXPECT_EQ(1, box.left);
  EXPECT_EQ(1, box.top);
  // The region made from a bare handle is a temporary that lives to the end of the expression,
  // long enough for IsEqual to use its handle.
  EXPECT_TRUE(round->IsEqual(TcxRegion(CreateRoundRectRgn(1, 1, 10, 10, 4, 4)).Handle()));
  EXPECT_FALSE(round->IsEqual(TcxRegion(CreateRoundRectRgn(0, 0, 10, 10, 4, 4)).Handle()));
  EXPECT_FALSE(round->PtInRegion(1, 1)) << "the corner is rounded off";
  EXPECT_TRUE(round->PtInRegion(5, 5));

  TcxRegion region(0, 0, 10, 10);
  // Combine is handed the new region and nothing here deletes it. Step by step 0 to 15 loses 0 to
  // 5, and cut with 0 to 8 it leaves 5 to 8.
  region.Combine(new TcxRegion(5, 0, 15, 10), roAdd);
  EXPECT_TRUE(AreRectsEqual(RECT{0, 0, 15, 10}, region.BoundsRect()));
  region.Combine(new TcxRegion(0, 0, 5, 10), roSubtract);
  EXPECT_TRUE(AreRectsEqual(RECT{5, 0, 15, 10}, region.BoundsRect()));
  region.Combine(new TcxRegion(0, 0, 8, 10), roIntersect);
  EXPECT_TRUE(AreRectsEqual(RECT{5, 0, 8, 10}, region.BoundsRect()));
  TcxRegion kept(1, 1, 2, 2);
  // The false leaves the operand with the caller: kept is a local object and is compared again
  // below.
  region.Combine(&kept, roSet, false);
  EXPECT_TRUE(region.IsEqual(&kept));
  EXPECT_TRUE(region.RectInRegion(RECT{0, 0, 2, 2}));
  // Moving the region must not move kept, so roSet has to have copied the shape.
  region.Offset(10, 0);
  EXPECT_FALSE(region.IsEqual(&kept));
  EXPECT_FALSE(region.IsEqual(static_cast<const TcxRegion*>(nullptr)));
  // Empty regions are equal wherever they were made, and report an all-zero box instead of their
  // original place.
  TcxRegion emptyA(3, 3, 3, 3), emptyB(7, 7, 7, 9);
  EXPECT_TRUE(emptyA.IsEmpty());
  EXPECT_TRUE(emptyA.IsEqual(&emptyB));
  EXPECT_TRUE(AreRectsEqual(RECT{}, emptyB.BoundsRect()));
}

TEST(CanvasText, FlagTranslationStartsFromNoPrefix) {
  // The table fixes the dependencies between flags: cxTextShowPrefix takes DT_NOPREFIX away, a
  // word break adds DT_EDITCONTROL unless characters mustn't be broken, and
  // cxTextNoFullWidthCharBreak has no effect without a word break. Left and top need no DT flag,
  // so 0 gives DT_NOPREFIX alone.
  struct {
    int Flags;
    UINT Expected;
  } const cases[] = {
      {0, DT_NOPREFIX},
      {cxTextShowPrefix, 0},
      {cxTextAlignRight | cxTextAlignVCenter | cxTextSingleLine, DT_NOPREFIX | DT_RIGHT | DT_VCENTER | DT_SINGLELINE},
      {cxTextWordBreak, DT_NOPREFIX | DT_WORDBREAK | DT_EDITCONTROL},
      {cxTextWordBreak | cxTextDontBreakChars, DT_NOPREFIX | DT_WORDBREAK},
      {cxTextWordBreak | cxTextDontBreakChars | cxTextNoFullWidthCharBreak,
       DT_NOPREFIX | DT_WORDBREAK | DT_NOFULLWIDTHCHARBREAK},
      {cxTextDontBreakChars | cxTextNoFullWidthCharBreak, DT_NOPREFIX},
      {cxTextShowEndEllipsis | cxTextCalcRect | cxTextShowPathEllipsis | cxTextDontClip | cxTextExpandTabs,
       DT_NOPREFIX | DT_END_ELLIPSIS | DT_CALCRECT | DT_PATH_ELLIPSIS | DT_NOCLIP | DT_EXPANDTABS},
  };
  for (const auto& c : cases) EXPECT_EQ(c.Expected, TextFlagsToDrawTextFlags(c.Flags)) << std::hex << c.Flags;
}

// One overload returns the size; the other takes the available rectangle and replaces it with the
// box of the text inside it, so every case starts from a new rectangle.
TEST_F(Canvas, TextExtentPlacesTheMeasuredTextByItsAlignment) {
  const SIZE size = FCanvas->TextExtent(L"Hello");
  RECT centred{0, 0, 60, 40};
  FCanvas->TextExtent(L"Hello", centred, cxTextAlignHCenter | cxTextAlignVCenter | cxTextSingleLine);
  EXPECT_EQ(size.cx, centred.right - centred.left);
  EXPECT_EQ((60 - size.cx) / 2, centred.left);
  EXPECT_EQ((40 - size.cy) / 2, centred.top);
  RECT right{0, 0, 60, 40};
  FCanvas->TextExtent(L"Hello", right, cxTextAlignRight | cxTextAlignBottom | cxTextSingleLine);
  // Right and bottom alignment keep those two edges and move the opposite ones in.
  EXPECT_EQ(60, right.right);
  EXPECT_EQ(40, right.bottom);
  RECT empty{5, 5, 5, 5};
  FCanvas->TextExtent(L"", empty, cxTextAlignLeft);
  EXPECT_EQ(5, empty.left);
}

TEST_F(Canvas, SharedCanvasesExistWhileTheLibraryRuns) {
  auto steps = LookAndFeelSteps();
  ASSERT_TRUE(RunStartup(steps));
  TcxScreenCanvas* screen = GetScreenCanvas();
  ASSERT_NE(nullptr, screen);
  EXPECT_EQ(screen, GetScreenCanvas());
  EXPECT_GT(screen->TextHeight(L"Zq"), 0);
  // Gives up the context of the screen canvas. The measure after it shows that the canvas stays
  // usable and gets a context when it needs one.
  screen->Dormant();
  EXPECT_GT(screen->TextWidth(L"Zq"), 0) << "the desktop context is taken again";

  TcxPaintCanvas* paint = GetPaintCanvas();
  // Paints nest: the second BeginPaint switches to the bare handle of the same bitmap, and its
  // EndPaint must bring back the outer canvas, not just lower the counter.
  paint->BeginPaint(&FBitmap.Canvas());
  paint->BeginPaint(FBitmap.Canvas().Handle());
  EXPECT_EQ(2, paint->Counter());
  paint->FillRect(RECT{0, 0, 4, 4}, clRed);
  paint->EndPaint();
  EXPECT_EQ(&FBitmap.Canvas(), paint->Canvas());
  paint->EndPaint();
  // With the counter at 0 a further EndPaint has to be harmless, or the next paint would start
  // from a negative count.
  paint->EndPaint();  // one too many
  EXPECT_EQ(0, paint->Counter());
  EXPECT_EQ(clRed, At(1, 1));
  // The getters return null once the steps are shut down, so no pointer taken from them may be
  // used beyond this line. The core unit is closed after the steps.
  RunShutdown(steps);
  EXPECT_EQ(nullptr, GetScreenCanvas());
  EXPECT_EQ(nullptr, GetPaintCanvas());
  DxCoreUnitShutdown();
}

TEST_F(Canvas, RotatedTextRunsAcrossTheTurnedRectangle) {
  // The ink of a row of capitals is wide when upright and tall when turned a quarter.
  auto inkBox = [&] {
    // Starts inside out, so without any black pixel left stays greater than right and the
    // assertions that follow catch it. Right and bottom are one past the last black pixel.
    RECT box{64, 64, -1, -1};
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x)
        if (At(x, y) == clBlack)
          box = RECT{std::min<int>(box.left, x), std::min<int>(box.top, y), std::max<int>(box.right, x + 1),
                     std::max<int>(box.bottom, y + 1)};
    return box;
  };
  FCanvas->Font().SetHeight(-14);
  FCanvas->Font().SetColor(clBlack);
  // A clear brush lets the letters alone be drawn, without a background behind them.
  FCanvas->Brush().SetStyle(TBrushStyle::bsClear);
  const int flags = cxTextAlignLeft | cxTextAlignTop | cxTextSingleLine;
  FCanvas->DrawTexT(L"HHHH", RECT{0, 0, 64, 20}, flags, true, ra0);
  RECT upright = inkBox();
  ASSERT_LT(upright.left, upright.right);
  EXPECT_GT(upright.right - upright.left, upright.bottom - upright.top);
  for (TcxRotationAngle angle : {raPlus90, raMinus90}) {
    // The upright text would add to the box of the turned one, so each angle gets a clean bitmap,
    // and its font is set again.
    SetUp();
    FCanvas->Font().SetHeight(-14);
    FCanvas->Font().SetColor(clBlack);
    // The rectangle is exchanged to 20 wide and 64 high to suit the quarter turn; the last check
    // makes sure the ink stays within its width.
    FCanvas->DrawTexT(L"HHHH", RECT{0, 0, 20, 64}, flags, true, angle);
    RECT turned = inkBox();
    ASSERT_LT(turned.left, turned.right) << angle;
    EXPECT_GT(turned.bottom - turned.top, turned.right - turned.left) << angle;
    EXPECT_LE(turned.right, 20);
  }
}

namespace {

// A parent that paints blue with a red square where its child sits, and counts its paints.
class TPaintedParent : public TCustomControl {
public:
  TVK_CLASS(TPaintedParent, TCustomControl)
  TPaintedParent() : TCustomControl(nullptr) {
    // The handler captures this, so a parent must stay where it was constructed.
    OnPaint = [this](TObject*) {
      ++Paints;
      Canvas().Brush().SetColor(clBlue);
      Canvas().FillRect(RECT{0, 0, Width(), Height()});
      Canvas().Brush().SetColor(clRed);
      Canvas().FillRect(RECT{10, 10, 20, 20});
      // Called from within the paint, after the pixels are done: a test can ask for another paint
      // of the same parent here. An empty function does nothing.
      if (Reenter) Reenter();
    };
  }
  int Paints = 0;
  std::function<void()> Reenter;
};

}  // namespace

TEST_F(Canvas, AParentPaintedIntoTheCanvasUnderItsChildAndNeverReentered) {
  HWND host = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  {
    // The inner block destroys child and parent, in that order, before their host window goes.
    TPaintedParent parent;
    parent.SetBounds(0, 0, 40, 40);
    parent.SetParentWindow(host);
    parent.HandleNeeded();
    TWinControl child(nullptr);
    child.SetBounds(10, 10, 10, 10);
    child.SetParent(&parent);
    child.HandleNeeded();
    // Asks for the parent again while it is painting, into another canvas so that the outer
    // picture isn't disturbed. Without a guard the two would call each other without end.
    parent.Reenter = [&] {
      TcxBitmap32 other(10, 10);
      TcxCanvas otherCanvas(&other.Canvas());
      PaintParentIntoCanvas(&child, otherCanvas, RECT{0, 0, 10, 10}, false);
    };
    // The child sits at (10, 10) in the parent, so that point must land on (0, 0) of the target.
    // The red square covers exactly the child's area and fills 0 to 9 there.
    PaintParentIntoCanvas(&child, *FCanvas, RECT{0, 0, 10, 10}, false);
    EXPECT_EQ(1, parent.Paints) << "the nested request for the same parent did nothing";
    EXPECT_EQ(clRed, At(0, 0)) << "the parent's pixels under the child";
    EXPECT_EQ(clRed, At(9, 9));
    EXPECT_EQ(kSentinel, At(10, 10)) << "only the child's rectangle";
    EXPECT_EQ(0, FCanvas->SavedDCCount());
    parent.Reenter = nullptr;
    PaintParentIntoCanvas(&child, *FCanvas, RECT{0, 0, 10, 10}, false);
    EXPECT_EQ(2, parent.Paints) << "a later request paints again";
    // A control without a parent has nothing to paint, so the count stays at 2.
    TWinControl orphan(nullptr);
    PaintParentIntoCanvas(&orphan, *FCanvas, RECT{0, 0, 10, 10}, false);
    EXPECT_EQ(2, parent.Paints);
  }
  DestroyWindow(host);
}

TEST_F(Canvas, TransparentDrawMixesWithConstantOpacityOnBothPaths) {
  // A copy of the platform settings, taken before the test switches SystemAlphaBlend and put back
  // at the end, as they are shared by the whole process.
  const TcxGraphicsPlatform saved = GraphicsPlatform();
  auto steps = LookAndFeelSteps();
  ASSERT_TRUE(RunStartup(steps));  // binds the system's AlphaBlend
  for (bool system : {true, false}) {
    // Chooses between the system's blending and the library's own; both must give the same picture
    // within rounding.
    GraphicsPlatform().SystemAlphaBlend = system;
    FCanvas->FillRect(RECT{0, 0, 64, 64}, clBlack);
    TBitmap white;
    white.SetPixelFormat(TPixelFormat::pf32bit);
    white.SetSize(8, 8);
    white.Canvas().Brush().SetColor(clWhite);
    white.Canvas().FillRect(RECT{0, 0, 8, 8});
    // White at an opacity of 64 over black gives 255 * 64 / 255 = 64. The tolerance of 1 allows
    // for different rounding on the two paths.
    FCanvas->TransparentDraw(4, 4, white, 64);
    const TColor p = At(6, 6);
    EXPECT_NEAR(64, GetRValue(p), 1) << (system ? "system" : "software");
    EXPECT_EQ(clBlack, At(12, 12));
    TBitmap background;
    background.SetPixelFormat(TPixelFormat::pf32bit);
    background.SetSize(8, 8);
    background.Canvas().Brush().SetColor(clBlue);
    background.Canvas().FillRect(RECT{0, 0, 8, 8});
    // At full opacity the blue background passed along must not show through.
    FCanvas->TransparentDraw(20, 20, white, 255, &background);
    EXPECT_EQ(clWhite, At(22, 22));
  }
  GraphicsPlatform() = saved;
  RunShutdown(steps);
  DxCoreUnitShutdown();
}

TEST_F(Canvas, FocusRectanglesOnChosenSidesAndDesignSelections) {
  FCanvas->DrawFocusRectEx(RECT{10, 10, 30, 30}, bLeft);
  int left = 0, top = 0;
  // Leaves out the corners, which belong to two sides. A focus rectangle is dotted, so the left
  // side is only expected to have some changed pixels.
  for (int i = 11; i < 29; ++i) {
    left += At(10, i) != kSentinel;
    top += At(i, 10) != kSentinel;
  }
  EXPECT_GT(left, 0) << "the left side is drawn";
  EXPECT_EQ(0, top) << "the top side is not";
  RECT selection{40, 40, 60, 60};
  // Draws two nested frames and moves the rectangle in by one pixel a side for each, so the caller
  // gets back the area inside them.
  FCanvas->DrawDesignSelection(selection, 2);
  EXPECT_TRUE(AreRectsEqual(RECT{42, 42, 58, 58}, selection));
  FCanvas->DrawFocusRectEx(RECT{0, 0, 5, 5}, 0);
  EXPECT_EQ(kSentinel, At(0, 2)) << "no sides, nothing";
  TFont font;
  font.SetHeight(-20);
  EXPECT_GE(FCanvas->FontHeight(font), 20);
}

TEST_F(Canvas, ABitmapBlendsItselfIntoAnother) {
  TcxBitmap32 dest(4, 4), source(2, 2);
  dest.Canvas().Brush().SetColor(clWhite);
  dest.Canvas().FillRect(dest.ClientRect());
  // Opaque red in the order blue, green, red, alpha. The four pixels land on 1 to 2 both ways, and
  // the border of the target stays white.
  source.SetBitmapColors(TRGBColors(4, RGBQUAD{0, 0, 255, 255}));
  source.AlphaBlend(dest, RECT{1, 1, 3, 3}, false);
  EXPECT_EQ(clRed, dest.Canvas().Pixel(1, 1));
  EXPECT_EQ(clWhite, dest.Canvas().Pixel(0, 0));
}

TEST_F(Canvas, WrappedLineBoundsFollowBreaksAndWidth) {
  // A space right after the fitting part stays with the next line; one inside it ends the line.
  const int width = FCanvas->TextWidth(L"aaa aaa");
  std::vector<RECT> lines;
  const int flags = cxTextAlignLeft | cxTextAlignTop | cxTextWordBreak;
  // The room takes "aaa aaa" and one pixel more. The text then falls into "aaa aaa", " aaa " and
  // "aaa": the second line starts with the space that no longer fitted and ends with the one it
  // broke at.
  FCanvas->GetTextStringsBounds(L"aaa aaa aaa aaa", RECT{0, 0, width + 1, 60}, flags, true, lines);
  ASSERT_EQ(3u, lines.size());
  EXPECT_EQ(width, lines[0].right - lines[0].left);
  EXPECT_EQ(FCanvas->TextWidth(L" aaa "), lines[1].right - lines[1].left);
  EXPECT_EQ(FCanvas->TextWidth(L"aaa"), lines[2].right - lines[2].left);
  EXPECT_EQ(0, lines[0].top);
  EXPECT_EQ(lines[0].bottom, lines[1].top) << "each line starts at the previous one's bottom";
  lines.clear();
  FCanvas->GetTextStringsBounds(L"aaa aaa aaa aaa", RECT{0, 0, width + 1, 60}, flags | cxTextAlignHCenter, true, lines);
  ASSERT_EQ(3u, lines.size());
  EXPECT_EQ(FCanvas->TextWidth(L" aaa"), lines[1].right - lines[1].left) << "centred: the ending space is dropped";

  // Both orders of carriage return and line feed count as a single break, so neither may produce
  // an empty line in between.
  struct {
    const wchar_t* Text;
    std::size_t Lines;
  } const breaks[] = {{L"ab\r\ncd", 2}, {L"ab\n\rcd", 2}, {L"ab\rcd", 2}, {L"ab\ncd", 2}, {L"ab", 1}};
  for (const auto& b : breaks) {
    lines.clear();
    FCanvas->GetTextStringsBounds(b.Text, RECT{0, 0, 60, 60}, cxTextAlignLeft | cxTextAlignTop | cxTextWordBreak,
                                  true, lines);
    EXPECT_EQ(b.Lines, lines.size()) << b.Text;
  }
  lines.clear();
  FCanvas->GetTextStringsBounds(L"", RECT{0, 0, 60, 60}, flags, true, lines);
  EXPECT_TRUE(lines.empty());
  // Without a word break the text stays on one line, placed by its alignment in the full width of
  // 60.
  FCanvas->GetTextStringsBounds(L"ab", RECT{0, 0, 60, 60}, cxTextAlignRight | cxTextAlignTop, true, lines);
  ASSERT_EQ(1u, lines.size());
  EXPECT_EQ(60, lines[0].right) << "right-aligned in the measured rectangle";

  // A line ends by whole characters: a surrogate pair fits whole or goes to the next line whole.
  const std::wstring smiles = L"\U0001F600\U0001F600\U0001F600";
  SIZE three{};
  GetTextExtentPoint32W(FCanvas->Handle(), smiles.c_str(), 3, &three);
  const int pair = FCanvas->TextWidth(L"\U0001F600");
  // The first room is the width measured for three code units, one and a half pairs; the second is
  // narrower than any character. Both must give one whole pair a line, so even a line that can't
  // fit its first character has to take it, or the loop would never advance.
  for (const int room : {int(three.cx), 1}) {
    lines.clear();
    FCanvas->GetTextStringsBounds(smiles, RECT{0, 0, room, 600}, flags, true, lines);
    ASSERT_EQ(3u, lines.size()) << room;
    for (const RECT& line : lines) EXPECT_EQ(pair, line.right - line.left) << "a pair a line, " << room;
  }
}

namespace {

// The characters handed to the system's fitting measure while a count lives.
std::uint64_t gFitMeasured = 0;
// The real function, to which the counting one passes every call.
void* gFitMeasure = nullptr;

// Has the signature of GetTextExtentExPointW because it is put in its place. A negative length
// counts as nothing, so the total can't jump when converted to unsigned.
BOOL WINAPI CountedFitMeasure(HDC dc, LPCWSTR text, int length, int room, LPINT fit, LPINT dx, LPSIZE size) {
  gFitMeasured += std::uint64_t(std::max(length, 0));
  return reinterpret_cast<decltype(&GetTextExtentExPointW)>(gFitMeasure)(dc, text, length, room, fit, dx, size);
}

}  // namespace

// A long text's lines measure about the text's length in all: each line what
// it holds and a little more, never the rest of the text again.
TEST_F(Canvas, WrappedLineBoundsMeasureALongTextInStepWithItsLength) {
  // Replaces the import of the running executable, so calls made by code linked into it are
  // counted for as long as the patch lives.
  hostsim::ImportPatch patch(GetModuleHandleW(nullptr), "gdi32.dll", "GetTextExtentExPointW",
                             reinterpret_cast<void*>(&CountedFitMeasure));
  ASSERT_TRUE(patch.Active());
  // Must be set before anything is measured through the patch: the counting function calls it
  // without checking for null.
  gFitMeasure = patch.Original();
  const int room = FCanvas->TextWidth(L"aaa aaa aaa ");
  struct TCase {
    const char* Name;
    const wchar_t* Unit;
    int Flags;
  } const cases[] = {
      {"words", L"aaa ", cxTextAlignLeft},
      {"words, centred", L"aaa ", cxTextAlignHCenter},
      {"one long word", L"a", cxTextAlignLeft},
      {"short lines", L"ab\r\n", cxTextAlignRight},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto measuredFor = [&](std::size_t units, std::size_t& lines) {
      WideString text;
      for (std::size_t i = 0; i < units; ++i) text += c.Unit;
      std::vector<RECT> bounds;
      // Cleared after the text is built, so the result covers the one call that follows.
      gFitMeasured = 0;
      FCanvas->GetTextStringsBounds(text, RECT{0, 0, room + 1, 60}, c.Flags | cxTextAlignTop | cxTextWordBreak,
                                    true, bounds);
      lines = bounds.size();
      return gFitMeasured;
    };
    constexpr std::size_t kUnits = 3000;
    std::size_t lines = 0, moreLines = 0;
    const std::uint64_t once = measuredFor(kUnits, lines), twice = measuredFor(2 * kUnits, moreLines);
    const std::uint64_t length = kUnits * std::wcslen(c.Unit);
    EXPECT_GT(lines, kUnits / 400) << "lines made";
    // Twice the text makes twice the lines, give or take one, because the incomplete last line of
    // the first half joins up with the second half.
    EXPECT_NEAR(double(2 * lines), double(moreLines), 1.0);
    // Each line measures twice what it holds, and at least a few dozen characters.
    EXPECT_LE(once, 4 * length + 64 * lines) << "characters measured for " << length << " in " << lines << " lines";
    // Twice the text may cost twice the measuring and a small constant. Measuring the whole rest
    // again for each line would make it about four times as much.
    EXPECT_LE(twice, 2 * once + 256) << once;
  }
  gFitMeasure = nullptr;
}

// A line centred in a rectangle at either end of an int lies inside it, not
// where the sum of the rectangle's two ends wraps to.
TEST_F(Canvas, LineBoundsCentredAtTheEndsOfAnIntLieInTheirRectangle) {
  const int width = FCanvas->TextWidth(L"ab");
  for (const auto& place : laf_test::kFarOffPlaces) {
    const RECT& r = place.Rect;
    std::vector<RECT> lines;
    FCanvas->GetTextStringsBounds(L"ab", r, cxTextAlignHCenter | cxTextAlignTop, true, lines);
    ASSERT_EQ(1u, lines.size()) << place.Name;
    // The expected place is computed in 64 bits from the left side and half the free room, so the
    // test doesn't wrap at the ends of an int itself.
    EXPECT_EQ(r.left + (std::int64_t(r.right) - r.left - width) / 2, lines[0].left) << place.Name;
    EXPECT_EQ(width, std::int64_t(lines[0].right) - lines[0].left) << place.Name;
    EXPECT_EQ(r.top, lines[0].top) << place.Name;
  }
}

namespace {

// The box of the pixels of Colour (empty, left > right, when there is none).
RECT InkBox(TBitmap& bitmap, TColor colour) {
  // The box starts inside out and grows to one past the last match: a single pixel at (3, 4) gives
  // {3, 4, 4, 5}.
  RECT box{bitmap.Width(), bitmap.Height(), -1, -1};
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x)
      if (bitmap.Canvas().Pixel(x, y) == colour)
        box = RECT{std::min<int>(box.left, x), std::min<int>(box.top, y), std::max<int>(box.right, x + 1),
                   std::max<int>(box.bottom, y + 1)};
  return box;
}

}  // namespace

TEST_F(Canvas, SavingTheStateAdoptsWhatWasSelectedIntoTheContextBehindItsBack) {
  // Everything up to SaveState is selected straight into this context, past the canvas's own font,
  // brush and pen objects.
  HDC dc = FBitmap.Canvas().StateHandle();
  LOGFONTW lf{};
  lf.lfHeight = -21;
  lf.lfWeight = FW_BOLD;
  lstrcpyW(lf.lfFaceName, L"Tahoma");
  TGdiObject<HFONT> font(CreateFontIndirectW(&lf));
  TGdiObject<HBRUSH> brush(CreateHatchBrush(HS_CROSS, 0x00FF00));
  TGdiObject<HPEN> pen(CreatePen(PS_DOT, 1, 0xFF0000));
  // The previous objects are kept and selected again further down, because GDI objects mustn't be
  // deleted while a context still has them selected.
  HGDIOBJ oldFont = SelectObject(dc, font), oldBrush = SelectObject(dc, brush), oldPen = SelectObject(dc, pen);
  SetTextColor(dc, 0x0000C0);
  SetROP2(dc, R2_NOT);
  SetBkMode(dc, TRANSPARENT);
  // Saving first takes over what the context has selected, so the canvas's objects describe the
  // real state before they are copied.
  FCanvas->SaveState();
  EXPECT_EQ(TRANSPARENT, GetBkMode(dc)) << "the context's modes stay";
  EXPECT_EQ(-21, FCanvas->Font().Height());
  EXPECT_EQ(fsBold, FCanvas->Font().Style());
  EXPECT_EQ(clWindowText, FCanvas->Font().Color()) << "the canvas sets the text colour itself as it draws";
  EXPECT_EQ(TBrushStyle::bsCross, FCanvas->Brush().Style());
  EXPECT_EQ(0x00FF00, FCanvas->Brush().Color());
  EXPECT_EQ(TPenStyle::psDot, FCanvas->Pen().Style());
  EXPECT_EQ(0xFF0000, FCanvas->Pen().Color());
  EXPECT_EQ(TPenMode::pmNot, FCanvas->Pen().Mode());
  // Drawn through the canvas, the adopted pen inverts what is there.
  FCanvas->Pen().SetStyle(TPenStyle::psSolid);
  FCanvas->MoveTo(0, 40);
  FCanvas->LineTo(64, 40);
  // R2_NOT ignores the pen's colour and inverts the target: 0x123456 becomes 0xEDCBA9.
  EXPECT_EQ(~kSentinel & 0xFFFFFF, At(30, 40));
  FCanvas->RestoreState();
  // The mode survives the restore because it was adopted before the copy was made, not after.
  EXPECT_EQ(TPenMode::pmNot, FCanvas->Pen().Mode()) << "the saved copies are the adopted ones";
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);

  // A change the canvas has not selected yet is its own, not the context's.
  FCanvas->Font().SetHeight(-30);
  FCanvas->Brush().SetColor(clBtnFace);
  // The opposite direction: these changes aren't in the context yet, so adopting its older objects
  // here would lose them.
  FCanvas->SaveState();
  EXPECT_EQ(-30, FCanvas->Font().Height());
  EXPECT_EQ(clBtnFace, FCanvas->Brush().Color()) << "a system colour stays one";
  FCanvas->RestoreState();

  // The paint canvas on a bare context starts from the context's objects.
  TMemoryContext memory(dc, 8, 8);
  lf.lfHeight = -9;
  TGdiObject<HFONT> small(CreateFontIndirectW(&lf));
  HGDIOBJ previous = SelectObject(memory.Handle(), small);
  SetTextColor(memory.Handle(), 0x0000C0);
  TcxPaintCanvas paint;
  paint.BeginPaint(memory.Handle());
  EXPECT_EQ(-9, paint.Font().Height());
  // Unlike SaveState above, which keeps clWindowText, starting a paint on a bare context takes
  // over the context's text colour too.
  EXPECT_EQ(0x0000C0, paint.Font().Color());
  paint.EndPaint();
  // After EndPaint the context must have its own font selected again, since its owner goes on
  // using it. That font is then deselected before it and the memory context are destroyed.
  EXPECT_EQ(HGDIOBJ(small), GetCurrentObject(memory.Handle(), OBJ_FONT));
  SelectObject(memory.Handle(), previous);
}

TEST_F(Canvas, TheFontAngleTurnsTextAndLastsUntilTheFontChanges) {
  FCanvas->Font().SetHeight(-14);
  FCanvas->Font().SetColor(clBlack);
  FCanvas->Brush().SetStyle(TBrushStyle::bsClear);
  FCanvas->SetFontAngle(90);
  LOGFONTW lf{};
  ASSERT_TRUE(GetFontObjectData(FCanvas->Font().Handle(), lf));
  // Windows counts the escapement in tenths of a degree, so 90 becomes 900. The output precision
  // restricts the choice to TrueType fonts, which can be turned.
  EXPECT_EQ(900, lf.lfEscapement);
  EXPECT_EQ(OUT_TT_ONLY_PRECIS, lf.lfOutPrecision);
  // Turned counter-clockwise, a row of capitals runs upwards from its origin.
  FBitmap.Canvas().TextOut(10, 60, L"HHHH");
  const RECT turned = InkBox(FBitmap, clBlack);
  ASSERT_LT(turned.left, turned.right);
  EXPECT_GT(turned.bottom - turned.top, turned.right - turned.left);
  // The text starts at y = 60 and runs upwards, so no ink may lie below its origin by more than a
  // pixel.
  EXPECT_LE(turned.bottom, 61);

  FCanvas->SaveState();
  FCanvas->RestoreState();
  ASSERT_TRUE(GetFontObjectData(FCanvas->Font().Handle(), lf));
  EXPECT_EQ(900, lf.lfEscapement) << "the saved copy kept the angle";
  FCanvas->SetFontAngle(0);
  ASSERT_TRUE(GetFontObjectData(FCanvas->Font().Handle(), lf));
  EXPECT_EQ(0, lf.lfEscapement);
  FCanvas->SetFontAngle(45);
  // The angle belongs to the font handle made for it; changing the height makes a new handle, and
  // that one is upright.
  FCanvas->Font().SetHeight(-12);
  ASSERT_TRUE(GetFontObjectData(FCanvas->Font().Handle(), lf));
  EXPECT_EQ(0, lf.lfEscapement) << "a changed font is upright again";
}

TEST_F(Canvas, APathBecomesARegionInLogicalOrDeviceCoordinates) {
  FCanvas->SetWindowOrg(POINT{-5, -3});  // logical (0, 0) is device (5, 3)
  FCanvas->BeginPath();
  FCanvas->Rectangle(10, 10, 20, 30);
  FCanvas->EndPath();
  std::unique_ptr<TcxRegion> logical = FCanvas->PathToRegion(true);
  // A GDI rectangle leaves out its right and bottom coordinates, so the outline runs through 19
  // and 29 and the region's box ends there.
  EXPECT_EQ((std::vector<LONG>{10, 10, 19, 29}), (std::vector<LONG>{logical->BoundsRect().left, logical->BoundsRect().top,
                                                                     logical->BoundsRect().right, logical->BoundsRect().bottom}));
  // Turning a path into a region uses it up, so the same rectangle is recorded again for the
  // device coordinates.
  FCanvas->BeginPath();
  FCanvas->Rectangle(10, 10, 20, 30);
  FCanvas->EndPath();
  std::unique_ptr<TcxRegion> device = FCanvas->PathToRegion(false);
  RECT shifted = logical->BoundsRect();
  // Device coordinates are the logical ones less the window origin: 10 - (-5) = 15 and 10 - (-3) =
  // 13.
  OffsetRect(&shifted, 5, 3);
  const RECT deviceBox = device->BoundsRect();
  EXPECT_TRUE(EqualRect(&shifted, &deviceBox));
  EXPECT_TRUE(FCanvas->PathToRegion()->IsEmpty()) << "the path was used up";

  // A widened line is as wide as the pen.
  FCanvas->Pen().SetWidth(6);
  FCanvas->BeginPath();
  FCanvas->MoveTo(0, 50);
  FCanvas->LineTo(40, 50);
  FCanvas->EndPath();
  // Replaces the line by the outline the pen would draw. A bare line encloses no area; widened by
  // 6 it spans about 47 to 53, so (20, 52) is filled and (20, 54) isn't.
  FCanvas->WidenPath();
  std::unique_ptr<TcxRegion> widened = FCanvas->PathToRegion(true);
  EXPECT_NEAR(6, widened->BoundsRect().bottom - widened->BoundsRect().top, 1);
  FCanvas->SetWindowOrg(POINT{0, 0});
  FCanvas->FillRegion(widened.get(), kMark);
  EXPECT_EQ(kMark, At(20, 52));
  EXPECT_EQ(kSentinel, At(20, 54));
}

TEST_F(Canvas, AGlyphGivesItsTransparentColourToTheBackgroundEnabledOrNot) {
  // Fuchsia at the lower left is the glyph's transparent colour.
  TBitmap glyph;
  // Two by two blocks: red at the upper left and lower right, fuchsia in the other two. Drawn at
  // (10, 20), the points (12, 20) and (10, 23) fall on fuchsia and (13, 23) on red.
  MakeBitmap(glyph, 4, 4,
             {clRed, clRed, clFuchsia, clFuchsia, clRed, clRed, clFuchsia, clFuchsia,  //
              clFuchsia, clFuchsia, clRed, clRed, clFuchsia, clFuchsia, clRed, clRed});
  struct {
    bool Enabled;
    TColor Background, Transparent;
  } const cases[] = {{true, clNone, kSentinel}, {true, clBlue, clBlue}, {false, clNone, kSentinel}, {false, clBlue, clBlue}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Enabled << " " << std::hex << c.Background);
    SetUp();
    FCanvas->Brush().SetStyle(TBrushStyle::bsSolid);
    // With clNone the transparent pixels let the canvas show through; with a colour they are
    // filled with it, for the disabled glyph just the same.
    FCanvas->DrawGlyph(10, 20, glyph, c.Enabled, c.Background);
    EXPECT_EQ(c.Transparent, At(12, 20));
    EXPECT_EQ(c.Transparent, At(10, 23));
    EXPECT_EQ(kSentinel, At(14, 20)) << "nothing beyond the glyph";
    if (c.Enabled) {
      EXPECT_EQ(clRed, At(10, 20));
    } else {
      // Only says that the disabled glyph differs from the normal one; its exact colours aren't
      // fixed here.
      EXPECT_NE(clRed, At(10, 20)) << "the disabled look";
    }
    EXPECT_NE(c.Transparent, At(13, 23));
    EXPECT_EQ(TBrushStyle::bsSolid, FCanvas->Brush().Style());
  }
}

TEST_F(Canvas, AnImageIsDrawnOnlyForAnIndexOfTheListAndLeavesTheContextAsItWas) {
  TImageList images(nullptr);
  images.SetSize(4, 4);
  TBitmap picture;
  MakeBitmap(picture, 4, 4, std::vector<TColor>(16, clGreen));
  images.Add(picture, nullptr);
  // The list holds one image, so -1 and 1 are the nearest indexes on either side of the valid 0.
  // Like the missing list after them, they must draw nothing.
  for (int index : {-1, 1}) FCanvas->DrawImage(&images, 0, 0, index);
  FCanvas->DrawImage(nullptr, 0, 0, 0);
  EXPECT_EQ(kSentinel, At(1, 1));
  FCanvas->DrawImage(&images, 8, 8, 0);
  EXPECT_EQ(clGreen, At(9, 9));
  EXPECT_EQ(kSentinel, At(12, 12));
  EXPECT_EQ(0, FCanvas->SavedDCCount());
  EXPECT_EQ(0, FBitmap.Canvas().LockCount());
}

TEST_F(Canvas, ForwardersDrawWithTheWrappedCanvas) {
  FCanvas->Pen().SetColor(kMark);
  FCanvas->Brush().SetColor(clBlue);
  FCanvas->Rectangle(RECT{0, 0, 10, 10});
  FCanvas->Rectangle(10, 0, 20, 10);
  const POINT triangle[] = {{20, 0}, {30, 0}, {20, 10}};
  // The slanting side joins (30, 0) and (20, 10). So (22, 3) lies inside and (28, 8) beyond it,
  // which the table below checks.
  FCanvas->Polygon(triangle);
  const POINT line[] = {{0, 12}, {30, 12}};
  FCanvas->Polyline(line);
  FCanvas->MoveTo(0, 14);
  // Two lines with row 13 left free between them: that row shows that Polyline and LineTo each
  // drew only their own.
  FCanvas->LineTo(30, 14);
  // The quarter from three o'clock to twelve.
  FCanvas->Pie(RECT{0, 20, 20, 40}, POINT{20, 30}, POINT{10, 20});
  TBitmap green;
  MakeBitmap(green, 3, 3, std::vector<TColor>(9, clGreen));
  FCanvas->Draw(40, 0, green);
  // Stretches the 3 x 3 source to 6 x 6, so green has to reach (45, 15), the last pixel of the
  // target.
  FCanvas->CopyRect(RECT{40, 10, 46, 16}, green.Canvas(), RECT{0, 0, 3, 3});
  struct {
    int X, Y;
    TColor Expected;
  } const pixels[] = {
      {0, 5, kMark}, {5, 5, clBlue}, {15, 5, clBlue}, {19, 5, kMark}, {22, 3, clBlue}, {28, 8, kSentinel},
      {15, 12, kMark}, {15, 14, kMark}, {15, 13, kSentinel}, {14, 26, clBlue}, {5, 35, kSentinel},
      {41, 1, clGreen}, {43, 1, kSentinel}, {45, 15, clGreen},
  };
  for (const auto& p : pixels) EXPECT_EQ(p.Expected, At(p.X, p.Y)) << p.X << "," << p.Y;
}

// Text placed in a rectangle wholly off the canvas at the far ends of an int
// never shows, on either of the two ways text is drawn.
TEST_F(Canvas, TextInARectangleFarOffTheCanvasLeavesItAlone) {
  // The list covers single-line and wrapped text, since the two take different ways through the
  // drawing code, each with alignments that calculate from the far sides of the rectangle.
  struct {
    const char* Name;
    int Flags;
    bool Enabled;
  } const ways[] = {
      {"single line, centred", cxTextSingleLine | cxTextAlignHCenter | cxTextAlignVCenter, true},
      {"single line, right and bottom", cxTextSingleLine | cxTextAlignRight | cxTextAlignBottom, true},
      {"single line, centred, disabled", cxTextSingleLine | cxTextAlignHCenter | cxTextAlignVCenter, false},
      {"single line with an ellipsis, centred",
       cxTextSingleLine | cxTextShowEndEllipsis | cxTextAlignHCenter | cxTextAlignVCenter, true},
      {"wrapped, centred", cxTextWordBreak | cxTextAlignHCenter | cxTextAlignVCenter, true},
      {"wrapped, right and bottom", cxTextWordBreak | cxTextAlignRight | cxTextAlignBottom, true},
  };
  FCanvas->Font().SetName(L"Arial");
  FCanvas->Font().SetSize(8);
  // Comparing whole bitmaps finds text that wrapped round to any place, not just to one that was
  // expected.
  const std::vector<TColor> untouched = PixelsOf(FBitmap);
  for (const auto& way : ways)
    for (const auto& place : laf_test::kFarOffPlaces) {
      FCanvas->DrawTexT(L"Wg Wg", place.Rect, way.Flags, way.Enabled);
      const std::vector<TColor> now = PixelsOf(FBitmap);
      EXPECT_EQ(untouched, now) << way.Name << ", " << place.Name;
      // Cleans up after a failure so that one stray text isn't reported again for every place that
      // follows.
      if (now != untouched) SetUp();
    }
  // The same rectangles brought near show the text: the ways draw at all.
  for (const auto& way : ways) {
    FCanvas->DrawTexT(L"Wg Wg", RECT{2, 2, 62, 62}, way.Flags, way.Enabled);
    EXPECT_NE(untouched, PixelsOf(FBitmap)) << way.Name;
    SetUp();
  }
}

// Each frame of a design selection lies a pixel inside the one before: once
// the rectangle is used up no more are drawn, however many were asked for.
TEST_F(Canvas, ADesignSelectionStopsWhenItsRectangleIsUsedUp) {
  RECT used{0, 0, 32, 32};
  // Sixteen frames, each a pixel further in, use up 32 x 32 exactly and leave {16, 16, 16, 16}.
  // Larger numbers must give the same pixels and the same rectangle.
  FCanvas->DrawDesignSelection(used, 16);
  const std::vector<TColor> atSixteen = PixelsOf(FBitmap);
  for (int width : {17, 64, 100001}) {
    SetUp();
    RECT r{0, 0, 32, 32};
    FCanvas->DrawDesignSelection(r, width);
    EXPECT_EQ(atSixteen, PixelsOf(FBitmap)) << width << " frames";
    EXPECT_TRUE(AreRectsEqual(used, r)) << width << " frames: " << r.left << ", " << r.top << ", " << r.right << ", "
                                        << r.bottom;
  }
}

// Only the frames that cross what shows are walked: a selection of 2^24 or
// INT_MAX frames in a rectangle far larger than the canvas draws no more
// frames than cross the canvas's sides, and leaves the frames a small
// rectangle about the same centre leaves.
TEST_F(Canvas, ADesignSelectionWalksOnlyTheFramesThatShow) {
  // Each huge rectangle is paired with a small one about the same centre, with enough frames to
  // fill the visible part in the same way. INT_MIN to INT_MAX is an odd size, so its partner from
  // -66 to 65 is odd as well.
  struct TCase {
    const char* Name;
    RECT Huge;
    int Width;
    RECT Small;  // frames placed alike where the canvas shows them
    int SmallWidth;
  };
  constexpr int k24 = 1 << 24;
  const TCase cases[] = {
      {"2^24 frames", {-k24, -k24, k24, k24}, k24, {-65, -65, 65, 65}, 65},
      {"INT_MAX frames", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, INT_MAX, {-66, -66, 65, 65}, 66},
  };
  for (const TCase& c : cases) {
    SetUp();
    RECT small = c.Small;
    FCanvas->DrawDesignSelection(small, c.SmallWidth);
    const std::vector<TColor> expected = PixelsOf(FBitmap);
    SetUp();
    RECT huge = c.Huge;
    // Created right before the call it counts, so the drawing of the small selection and the reset
    // don't go into the total.
    paintbounds_test::TDrawingCount drawing;
    FCanvas->DrawDesignSelection(huge, c.Width);
    // A frame a pixel of each of the canvas's four sides crosses at most.
    EXPECT_LE(drawing.Take().Calls, 4u * 64) << c.Name << ": focus frames drawn";
    EXPECT_EQ(expected, PixelsOf(FBitmap)) << c.Name;
    // The rectangle comes back inside its last frame, as a walk of every frame leaves it.
    const RECT inside{LONG(c.Huge.left + std::int64_t(c.Width)), LONG(c.Huge.top + std::int64_t(c.Width)),
                      LONG(c.Huge.right - std::int64_t(c.Width)), LONG(c.Huge.bottom - std::int64_t(c.Width))};
    // The first case ends at {0, 0, 0, 0}, the second at {-1, -1, 0, 0}, because INT_MIN + INT_MAX
    // is -1. The skipped frames must be added to the rectangle just as the drawn ones are.
    EXPECT_TRUE(AreRectsEqual(inside, huge)) << c.Name << ": " << huge.left << ", " << huge.top << ", " << huge.right
                                             << ", " << huge.bottom;
  }
}

// A rectangle from one end of an int to the other is measured by its true
// size, not one wrapped to nothing.
TEST_F(Canvas, ARectangleAcrossTheWholeIntIsMeasuredByItsTrueSize) {
  FCanvas->Font().SetName(L"Arial");
  FCanvas->Font().SetSize(8);
  const SIZE oneLine = FCanvas->TextExtent(L"Wg Wg");
  // The width from INT_MIN to INT_MAX is 2^32 - 1, which becomes -1 in 32 bits. Text broken to
  // such a width would take more than the one line expected here.
  RECT measured{INT_MIN, 0, INT_MAX, 0};
  FCanvas->TextExtent(L"Wg Wg", measured, cxTextWordBreak | cxTextAlignHCenter);
  EXPECT_EQ(oneLine.cy, measured.bottom - measured.top) << "no room to wrap in";
  // The true centre lies at -0.5, so the left side is expected at minus half the text's width,
  // with one pixel allowed for rounding.
  EXPECT_LE(std::abs(measured.left + oneLine.cx / 2), 1) << "centred about 0";
}
