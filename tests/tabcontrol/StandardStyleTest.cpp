// The common base of the tab styles: glyphs and their places, button
// frames, navigator layout, metrics and minimums, the go-dialog corner.
#include "StyleTest.h"

namespace tabcontrol_test {
namespace {

using namespace tvk;

// Checks the drawing and measuring that the tab styles share by comparing exact pixels and
// rectangles with tables of literal expectations. Single glyphs and frames are drawn on a white 40
// x 40 sheet; layout, metrics and focus are read from a whole control built by StyleOwner. That
// call replaces the owner held by the fixture, so painters, buttons and tabs must be fetched again
// after it. Red marks what a glyph should paint or, under the button frames, what must stay
// unpainted.
constexpr COLORREF kRed = RGB(255, 0, 0);

// The tab position turns the arrows: with tabs on top they point left and right, with tabs on the
// left up and down. Scale 4 makes an arrow five pixels deep (10 to 14) and nine across (10 to 18);
// scale 3 makes the go-dialog glyph 7 x 4 pixels.
TEST_F(TabStyle, ArrowGlyphsAreFilledTrianglesFromTheirCorner) {
  struct TRow {
    TcxTabPosition Position;
    TcxPCNavigatorButton Kind;
    POINT Vertices[3];
    // A corner of the triangle's bounding box that the fill must leave white, so a filled
    // rectangle would fail.
    POINT Outside;
  };
  // Corner (10, 10); arrows of size 5 scale their unit triangle by 4, the go-dialog by 3.
  const TRow rows[] = {{tpTop, nbTopLeft, {{10, 14}, {14, 10}, {14, 18}}, {10, 10}},
                       {tpTop, nbBottomRight, {{10, 10}, {14, 14}, {10, 18}}, {14, 10}},
                       {tpLeft, nbTopLeft, {{10, 14}, {14, 10}, {18, 14}}, {10, 10}},
                       {tpLeft, nbBottomRight, {{10, 10}, {18, 10}, {14, 14}}, {10, 14}},
                       {tpTop, nbGoDialog, {{10, 10}, {16, 10}, {13, 13}}, {10, 13}}};
  for (const TRow& row : rows) {
    SCOPED_TRACE(&row - rows);
    // The glyph call takes no tab position, so the owner has to be rebuilt with the row's position
    // before drawing.
    StyleOwner(1, 3, 300, 120, [&](TTabOwner& o) { o.Properties().SetTabPosition(row.Position); });
    TSheet sheet;
    TcxPCNavigatorGlyphParams params{TColor(kRed), TColor(kRed), true, false};
    Painter<TcxPCStandardPainter>().DrawNavigatorGlyph(sheet.Canvas(), row.Kind, {10, 10}, params);
    for (POINT v : row.Vertices) EXPECT_EQ(kRed, sheet.Pixel(v.x, v.y)) << v.x << "," << v.y;
    EXPECT_EQ(RGB(255, 255, 255), sheet.Pixel(row.Outside.x, row.Outside.y));
  }
}

// A cross is four segments, each diagonal being doubled one pixel aside. GDI's LineTo leaves out
// the last pixel of a line, so both ends of every segment are checked.
TEST_F(TabStyle, CloseCrossesDrawEverySegmentWithItsEndPixel) {
  struct TRow {
    bool Thin;
    TcxTabPosition Position;
    std::vector<POINT> Set, Clear;  // relative to the corner (10, 10)
  };
  // Set lists the segments as pairs of end points; the first row adds the centre. The thin cross
  // doubles its lines sideways for tabs on top (8 wide, 7 high) and downwards for tabs on the left
  // (7 wide, 8 high). Clear holds points between the arms and just past the ends.
  const TRow rows[] = {
      {false, tpTop, {{0, 0}, {8, 8}, {1, 0}, {8, 7}, {0, 8}, {8, 0}, {1, 8}, {8, 1}, {4, 4}}, {{4, 0}, {0, 4}, {9, 9}}},
      {true, tpTop, {{1, 0}, {7, 6}, {0, 0}, {6, 6}, {0, 6}, {6, 0}, {1, 6}, {7, 0}}, {{8, 8}, {0, 7}, {4, 0}}},
      {true, tpLeft, {{0, 0}, {6, 6}, {0, 1}, {6, 7}, {0, 6}, {6, 0}, {0, 7}, {6, 1}}, {{7, 6}, {7, 0}, {4, 0}}}};
  for (const TRow& row : rows) {
    SCOPED_TRACE(&row - rows);
    StyleOwner(1, 3, 300, 120, [&](TTabOwner& o) { o.Properties().SetTabPosition(row.Position); });
    TSheet sheet;
    TcxPCNavigatorGlyphParams params{TColor(kRed), TColor(kRed), true, row.Thin};
    Painter<TcxPCStandardPainter>().DrawNavigatorGlyph(sheet.Canvas(), nbClose, {10, 10}, params);
    for (POINT p : row.Set) EXPECT_EQ(kRed, sheet.Pixel(10 + p.x, 10 + p.y)) << p.x << "," << p.y;
    for (POINT p : row.Clear) EXPECT_EQ(RGB(255, 255, 255), sheet.Pixel(10 + p.x, 10 + p.y)) << p.x << "," << p.y;
  }
}

TEST_F(TabStyle, DisabledGlyphsAreEmbossedInTheButtonColours) {
  StyleOwner(1, 3);
  TSheet sheet;
  // Red is still passed in, so a glyph that ignored the disabled flag would show up in the wrong
  // colour.
  TcxPCNavigatorGlyphParams params{TColor(kRed), TColor(kRed), false, false};
  Painter<TcxPCStandardPainter>().DrawNavigatorGlyph(sheet.Canvas(), nbClose, {10, 10}, params);
  EXPECT_EQ(Rgb(clBtnShadow), sheet.Pixel(10, 10));     // in place
  // The cross ends at offset (8, 8), which is (18, 18) in place. Its shifted copy ends at (19,
  // 19), a pixel the shadow cross does not cover.
  EXPECT_EQ(Rgb(clBtnHighlight), sheet.Pixel(19, 19));  // the copy one pixel right and down
  // The glyph is disabled with its button or with the whole control.
  TcxPCStandardPainter& painter = Painter<TcxPCStandardPainter>();
  painter.GetNavigatorGlyphParams(nbTopLeft, nbsDisabled, params);
  EXPECT_FALSE(params.Enabled);
  painter.GetNavigatorGlyphParams(nbTopLeft, nbsNormal, params);
  EXPECT_TRUE(params.Enabled);
  // The button state stays normal here, so the disabled glyph can only come from the control.
  FOwner->Enabled = false;
  painter.GetNavigatorGlyphParams(nbTopLeft, nbsNormal, params);
  EXPECT_FALSE(params.Enabled);
}

TEST_F(TabStyle, PressedGlyphsMoveByTheirLayout) {
  StyleOwner(1, 3);
  TcxPCStandardPainter& painter = Painter<TcxPCStandardPainter>();
  POINT normal, pressed;
  // Fixed corners: a pressed arrow moves right and down.
  painter.GetFixedGlyphPosition(nbBottomRight, normal, nbsNormal);
  painter.GetFixedGlyphPosition(nbBottomRight, pressed, nbsPressed);
  EXPECT_EQ(8, normal.x);
  EXPECT_EQ(normal.x + 1, pressed.x);
  EXPECT_EQ(normal.y + 1, pressed.y);
  // Centred: the go-dialog glyph (7 x 4) sits one lower and, pressed, moves down only.
  const RECT button{0, 0, 20, 20};
  // Centring gives x = (20 - 7) / 2 = 6, rounded down, and y = (20 - 4) / 2 = 8, plus the one
  // pixel lower = 9.
  painter.GetCenteredGlyphPosition(button, nbGoDialog, normal, nbsNormal);
  painter.GetCenteredGlyphPosition(button, nbGoDialog, pressed, nbsPressed);
  EXPECT_EQ(6, normal.x);
  EXPECT_EQ(9, normal.y);
  EXPECT_EQ(6, pressed.x);
  EXPECT_EQ(10, pressed.y);
  // Arrows are centred too, but when pressed they move along both axes, unlike the go-dialog
  // glyph.
  painter.GetCenteredGlyphPosition(button, nbTopLeft, normal, nbsNormal);
  painter.GetCenteredGlyphPosition(button, nbTopLeft, pressed, nbsPressed);
  EXPECT_EQ(normal.x + 1, pressed.x);
  EXPECT_EQ(normal.y + 1, pressed.y);
}

TEST_F(TabStyle, ButtonFramesDrawTheirLinesOnEverySide) {
  struct TRow {
    bool Flat, Pressed;
    TColor OuterLT, OuterRB, InnerLT, InnerRB;  // clNone: no inner line
  };
  const TRow rows[] = {{true, false, cl3DLight, cl3DDkShadow, clNone, clNone},
                       {true, true, cl3DDkShadow, cl3DLight, clNone, clNone},
                       {false, false, cl3DLight, cl3DDkShadow, clBtnHighlight, clBtnShadow},
                       {false, true, clBtnShadow, clBtnHighlight, cl3DDkShadow, cl3DLight}};
  for (const TRow& row : rows) {
    SCOPED_TRACE(&row - rows);
    TSheet sheet;
    // The ground is red because a highlight line may be white like the sheet and could not be told
    // from an unpainted pixel.
    sheet.Canvas().FillRect({0, 0, 40, 40}, TColor(kRed));
    TcxPCStandardPainter::Draw3DFrame(sheet.Canvas(), {0, 0, 20, 20}, row.Flat, row.Pressed);
    // Samples lie five pixels along each side, clear of the corners where light and dark lines
    // meet. The right and bottom edges are exclusive, so the last painted column and row are 19.
    EXPECT_EQ(Rgb(row.OuterLT), sheet.Pixel(0, 5));
    EXPECT_EQ(Rgb(row.OuterLT), sheet.Pixel(5, 0));
    EXPECT_EQ(Rgb(row.OuterRB), sheet.Pixel(19, 5));
    EXPECT_EQ(Rgb(row.OuterRB), sheet.Pixel(5, 19));
    EXPECT_EQ(row.InnerLT == clNone ? kRed : Rgb(row.InnerLT), sheet.Pixel(1, 5));
    EXPECT_EQ(row.InnerRB == clNone ? kRed : Rgb(row.InnerRB), sheet.Pixel(18, 5));
    EXPECT_EQ(kRed, sheet.Pixel(20, 5));
  }
}

TEST_F(TabStyle, NavigatorButtonsTakeEachStylesPlaceAndLengths) {
  struct TRow {
    TcxPCStyleID Style;
    TcxTabPosition Position;
    // Edges as left, top, right, bottom. Style 5 shows all the spacing: 13-pixel buttons, a gap of
    // 3 (283 to 286) and an end offset of 1 (299 to 300).
    TBox First, Second;  // the two arrows
  };
  // A 300 x 120 control whose 12 tabs need scrolling; the navigator at the right or top end.
  const TRow rows[] = {{1, tpTop, {260, 0, 280, 20}, {280, 0, 300, 20}},
                       {1, tpBottom, {260, 100, 280, 120}, {280, 100, 300, 120}},
                       {1, tpLeft, {0, 0, 20, 20}, {0, 20, 20, 40}},
                       {7, tpTop, {264, 0, 282, 18}, {282, 0, 300, 18}},
                       {5, tpTop, {270, 6, 283, 19}, {286, 6, 299, 19}},
                       {6, tpRight, {282, 1, 297, 16}, {282, 17, 297, 32}},
                       {9, tpTop, {265, 1, 282, 18}, {283, 1, 300, 18}}};
  for (const TRow& row : rows) {
    SCOPED_TRACE(&row - rows);
    TTabOwner& owner = StyleOwner(row.Style, 12, 300, 120, [&](TTabOwner& o) {
      o.Properties().SetTabPosition(row.Position);
      // One setting serves both directions: the right end for tabs on top or bottom, the top end
      // for tabs at the sides.
      o.Properties().SetNavigatorPosition(npRightTop);
    });
    TcxPCNavigatorButtonViewInfo* first = owner.ViewInfo().FindNavigatorButton(nbTopLeft);
    TcxPCNavigatorButtonViewInfo* second = owner.ViewInfo().FindNavigatorButton(nbBottomRight);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(row.First, Box(first->Bounds()));
    EXPECT_EQ(row.Second, Box(second->Bounds()));
  }
  // Without navigator buttons neither the end offset nor the gap counts.
  StyleOwner(9, 2);
  EXPECT_EQ(0, FOwner->ViewInfo().NavigatorButtonCount());
  EXPECT_EQ(0, Painter<TcxPCStandardPainter>().GetNavigatorAreaLength(0));
}

TEST_F(TabStyle, GoDialogMenuOpensAtTheCornerOfItsButton) {
  struct TRow {
    TcxTabPosition Position;
    TcxPCNavigatorPosition Navigator;
    // Right aligns the menu's right edge with the button's; Bottom opens the menu above the button
    // instead of below it.
    bool Right, Bottom;
  };
  const TRow rows[] = {{tpTop, npLeftTop, false, false},    {tpTop, npRightBottom, true, false},
                       {tpBottom, npLeftTop, false, true},  {tpLeft, npLeftBottom, false, true},
                       {tpRight, npRightTop, true, false}, {tpRight, npLeftBottom, true, true}};
  for (const TRow& row : rows) {
    SCOPED_TRACE(&row - rows);
    TTabOwner& owner = StyleOwner(1, 12, 300, 160, [&](TTabOwner& o) {
      TcxCustomTabControlProperties& p = o.Properties();
      p.SetTabPosition(row.Position);
      p.SetNavigatorPosition(row.Navigator);
      // The option is added to those already set, so the default navigator options stay in force.
      p.SetOptions(TcxPCOptions(p.Options() | PCOptions({pcoGoDialog})));
    });
    TcxPCNavigatorButtonViewInfo* button = owner.ViewInfo().FindNavigatorButton(nbGoDialog);
    ASSERT_NE(nullptr, button);
    const RECT b = button->Bounds();
    POINT p{};
    // The menu is 50 x 30 and p receives its left-top corner, hence the 50 and 30 subtracted
    // below.
    Painter<TcxPCStandardPainter>().GetGoDialogPopupPosition({50, 30}, p);
    EXPECT_EQ(row.Right ? b.right - 50 : b.left, p.x);
    EXPECT_EQ(row.Bottom ? b.top - 30 : b.bottom, p.y);
  }
}

TEST_F(TabStyle, MinimumsRaiseSmallWidthsHeightsAndFrames) {
  // Widths: the standard base raises to 42, ExtraFlat adds 12, Slanted leaves them.
  struct TRow {
    TcxPCStyleID Style;
    int Raised10, HeightFor33;
  };
  // From a width of 10 the styles give 42, 10 + 12 = 22 and 10; from a height of 33 they give 33,
  // 33 - 4 = 29 and 33.
  const TRow rows[] = {{1, 42, 33}, {5, 22, 29}, {9, 10, 33}};
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Style);
    StyleOwner(row.Style, 2, 300, 120, [](TTabOwner& o) { o.Properties().SetTabHeight(33); });
    int width = 10;
    Painter<TcxPCStandardPainter>().ApplyMinTabWidth(width);
    EXPECT_EQ(row.Raised10, width);
    // A tab height of the properties counts whole; ExtraFlat takes 4 off it.
    EXPECT_EQ(row.HeightFor33, Painter<TcxPCStandardPainter>().CalculateTabNormalHeight());
  }
  // A defined width is kept by the measure (the minimum applies afterwards).
  TTabOwner& owner = StyleOwner(1, 2, 300, 120, [](TTabOwner& o) { o.Properties().SetTabWidth(20); });
  // 20 lies below this style's minimum of 42, so a measure that applied the minimum itself would
  // fail.
  EXPECT_EQ(20, Painter<TcxPCStandardPainter>().MeasureTabNormalWidth(owner.ViewInfo().TabViewInfo(1)));
  // A tiny frame grows to twice the frame width.
  StyleOwner(1, 0, 3, 3);
  RECT frame;
  Painter<TcxPCStandardPainter>().GetFrameRect(frame);
  // The frame width is 2, so the 3 x 3 control gets a 4 x 4 frame, larger than itself. The extra
  // parentheses keep the macro from splitting its arguments at the commas in the braces.
  EXPECT_EQ((TBox{0, 0, 4, 4}), Box(frame));
}

TEST_F(TabStyle, RotatedTabsTakeAHeightOfTheImagesParity) {
  // Turned images are centred across the tab: the height grows by one where
  // the room left beside the image would be odd.
  std::vector<int> heights;
  for (int imageHeight : {15, 16}) {
    SCOPED_TRACE(imageHeight);
    TImageList images(nullptr);
    images.SetSize(16, imageHeight);
    StyleOwner(1, 3, 300, 300, [&](TTabOwner& o) {
      o.Properties().Images().SetBaseImages(&images);
      o.Properties().SetRotate(true);
    });
    ASSERT_TRUE(FOwner->ViewInfo().ActuallyRotate());
    const int h = Painter<TcxPCStandardPainter>().CalculateTabNormalHeight();
    // An image height of 15 needs an odd tab height and 16 an even one, so the room splits equally
    // on both sides.
    EXPECT_EQ(0, (h - imageHeight) % 2) << h;
    heights.push_back(h);
    // The owner was given the address of the local image list and would outlive it as a fixture
    // member, so it has to go first.
    FOwner.reset();
  }
  EXPECT_NE(heights[0], heights[1]);
}

TEST_F(TabStyle, EachStyleFramesTheFocusedTabWhereItsLookAsks) {
  // The focused second tab of a focused control; the frame is drawn one pixel
  // inside the rectangle each style gives, which is read back as the pixels
  // that painting with focus changed.
  struct TRow {
    TcxPCStyleID Style;
    // A function rather than a rectangle, because the tab exists only after the row's owner has
    // been built and laid out.
    std::function<RECT()> Expected;
  };
  auto full = [this] { return Tab(1)->FullRect(); };
  const TRow rows[] = {
      {1, [&] { const RECT r = full(); return RECT{r.left + 2, r.top + 2, r.right - 2, r.bottom - 1}; }},
      {2, [&] { const RECT r = full(); return RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}; }},
      {5, [&] { const RECT r = full(); return RECT{r.left, r.top, r.right - 1, r.bottom + 1}; }},
      {6, [&] { const RECT r = full(); return RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom}; }},
      {9, [&] { const RECT t = Tab(1)->TextRect(); return RECT{t.left - 3, t.top - 2, t.right + 3, t.bottom + 2}; }}};
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Style);
    TTabOwner& owner = StyleOwner(row.Style, 3, 300, 120);
    owner.ViewInfo().SetFocusedTabVisibleIndex(1);
    ASSERT_TRUE(Tab(1)->IsFocused());
    Paint();
    TcxBitmap32 before(300, 120);
    // The next paint draws over the same surface, so the unfocused picture is copied away first.
    BitBlt(before.Canvas().Handle(), 0, 0, 300, 120, owner.Surface().Canvas().Handle(), 0, 0, SRCCOPY);
    owner.Focused = true;
    Paint();
    // Starts inside out, so the first differing pixel sets all four edges: (40, 7) gives {40, 7,
    // 41, 8}. If focus changes nothing, it stays inverted and the comparison fails.
    RECT changed{300, 120, 0, 0};
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 300; ++x)
        if (before.Canvas().Pixel(x, y) != owner.Surface().Canvas().Pixel(x, y))
          changed = {std::min<LONG>(changed.left, x), std::min<LONG>(changed.top, y), std::max<LONG>(changed.right, x + 1),
                     std::max<LONG>(changed.bottom, y + 1)};
    const RECT expected = row.Expected();
    // For style 1 the expected left edge is the tab's left + 2, so the first changed column is
    // left + 3.
    EXPECT_EQ(Box(RECT{expected.left + 1, expected.top + 1, expected.right - 1, expected.bottom - 1}), Box(changed));
  }
}

}  // namespace
}  // namespace tabcontrol_test
