// The Slanted and OneNote styles: outline ends by kind, overlaps and the
// hit in an overlap, minimum widths, the colour arithmetic, the OneNote
// colours after a palette change, outlines, regions and hot gradients.
#include "StyleTest.h"
#include "cxLookAndFeels.h"
#include "laf_editors/EditorsTest.h"

#include <climits>

namespace tabcontrol_test {
namespace {

using namespace tvk;

// Tests two overlapping tab styles, Slanted (9) and OneNote (10), by geometry and by pixels.
// StyleOwner builds a control with the given style and settings, after which Tab gives the
// laid-out rectangles, Painter the style's painter, and Pixel what the last Paint drew; a change
// of state therefore needs a new Paint before pixels are read. The colour arithmetic tests need no
// control. The palette test alters a system colour, which reaches beyond this process, and so
// restores it at its end. The three constants are bit sets with one bit for each slanted end.
constexpr TcxTabSlantPositions kLeft = 1u << spLeft, kRight = 1u << spRight, kBoth = kLeft | kRight;

TEST_F(TabStyle, SlantedOutlinesFollowTheKindAndPositionsOfEachEnd) {
  // Each point: x = L + a + b*w + c*h, y = B + d - e*h, written {a, b, c, d, e}.
  struct TP {
    // With a tab 20 high, {-1, 0, 1, 0, 1} is x = L - 1 + 20 = L + 19 and y = B - 20, the tab's
    // top: the slant climbs the full height over about the same width. In {0, 0, 0, 6, 1} the
    // point is on the left edge, 6 below the top, where a cut corner starts.
    int A, B, C, D, E;
  };
  struct TCase {
    TcxTabSlantKind Kind;
    TcxTabSlantPositions Positions;
    std::vector<TP> Points;
  };
  // The ends differ by how much they cut: a full slant takes the tab's height, a cut corner 6
  // pixels, and skSlant with no positions still bevels both ends by 2. An end that skCutCorner
  // does not name stays square.
  const TCase cases[] = {
      {skSlant, kBoth, {{0, 0, 0, -1, 0}, {-1, 0, 1, 0, 1}, {0, 1, -1, 0, 1}, {-1, 1, 0, -1, 0}}},
      {skCutCorner, kLeft, {{0, 0, 0, -1, 0}, {0, 0, 0, 6, 1}, {6, 0, 0, 0, 1}, {-1, 1, 0, 0, 1}, {-1, 1, 0, -1, 0}}},
      {skCutCorner, kRight, {{0, 0, 0, -1, 0}, {0, 0, 0, 0, 1}, {-7, 1, 0, 0, 1}, {-1, 1, 0, 6, 1}, {-1, 1, 0, -1, 0}}},
      {skSlant, 0, {{0, 0, 0, -1, 0}, {0, 0, 0, 2, 1}, {2, 0, 0, 0, 1}, {-3, 1, 0, 0, 1}, {-1, 1, 0, 2, 1}, {-1, 1, 0, -1, 0}}}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(&c - cases);
    StyleOwner(9, 2, 300, 120, [&](TTabOwner& o) {
      o.Properties().TabSlants().SetKind(c.Kind);
      o.Properties().TabSlants().SetPositions(c.Positions);
    });
    std::vector<POINT> points;
    std::vector<int> positions;
    Painter<TcxPCSlantedPainter>().BuildTabOutline(1, points, positions);
    const RECT r = Tab(1)->FullRect();
    const int L = r.left, B = r.bottom, w = r.right - r.left, h = r.bottom - r.top;
    // Stops here on a mismatch, because the loop below indexes both lists by the same i.
    ASSERT_EQ(c.Points.size(), points.size());
    // One fewer than the points, as many as the segments between neighbouring points: 3 for the
    // plain slant's 4.
    EXPECT_EQ(points.size() - 1, positions.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
      const TP& p = c.Points[i];
      EXPECT_EQ(L + p.A + p.B * w + p.C * h, points[i].x) << i;
      EXPECT_EQ(B + p.D - p.E * h, points[i].y) << i;
    }
  }
}

TEST_F(TabStyle, SlantedTabsOverlapAndTheOverlapBelongsToTheActiveTab) {
  StyleOwner(9, 3, 400, 120, [](TTabOwner& o) {
    o.Properties().TabSlants().SetPositions(kBoth);
    o.Properties().SetTabHeight(20);
  });
  TcxPCSlantedPainter& painter = Painter<TcxPCSlantedPainter>();
  // A tab height of 20 gives a cut of 19, from which the minimum width and the gap below are
  // worked out, so the test ends if it differs.
  ASSERT_EQ(19, painter.CutValue());
  EXPECT_EQ(42, painter.SlantMinTabWidth());  // 19 x 2 - 4 + 8
  TcxPCDistance gap;
  painter.GetTabsGap(gap);
  // 19 div 2 is 9, and two sides make 18. The gap is negative because neighbouring tabs overlap by
  // that much.
  EXPECT_EQ(-18, gap.First);  // 19 div 2 for each of the two slanted sides
  EXPECT_EQ(-3, gap.Second);
  const RECT first = Tab(0)->NormalRect(), second = Tab(1)->NormalRect();
  EXPECT_EQ(first.right - 18, second.left);
  // The second tab starts 18 pixels before the first one ends, so this x is 16 pixels inside the
  // first tab's right edge. Near the bottom both slants are at their widest, which puts the point
  // in both tabs.
  const POINT p{second.left + 2, second.bottom - 3};  // under both tabs' slants
  for (int active : {0, 1}) {
    SCOPED_TRACE(active);
    FOwner->Properties().SetTabIndex(active);
    // The same point answers 0 and then 1, so the active tab decides and not the tab order.
    EXPECT_EQ(active, FOwner->ViewInfo().VisibleIndexOfTabAt(p.x, p.y));
  }
  // Without slant positions: bevelled ends one pixel apart.
  StyleOwner(9, 3, 400, 120, [](TTabOwner& o) { o.Properties().TabSlants().SetPositions(0); });
  Painter<TcxPCSlantedPainter>().GetTabsGap(gap);
  EXPECT_EQ(1, gap.First);
  EXPECT_EQ(Tab(0)->NormalRect().right + 1, Tab(1)->NormalRect().left);
  // Without slants, just the 8 of the sum above is left.
  EXPECT_EQ(8, Painter<TcxPCSlantedPainter>().SlantMinTabWidth());
}

TEST_F(TabStyle, OverlappingStylesBringEveryActivatedTabWhollyIntoTheRow) {
  static const wchar_t* const kCaptions[] = {L"General", L"Memory", L"Registers", L"Breakpoints", L"Flash", L"Pins",
                                             L"Trace",   L"Options", L"Log",      L"Scripts",     L"Help",  L"About"};
  for (const TcxPCStyleID style : {TcxPCStyleID(9), TcxPCStyleID(10)}) {  // Slanted, OneNote
    SCOPED_TRACE(style);
    // Starts with no tabs and adds the captions itself, so that the tabs have differing widths.
    StyleOwner(style, 0, 320, 190, [](TTabOwner& o) {
      o.Properties().TabSlants().SetPositions(kBoth);
      for (const wchar_t* caption : kCaptions) o.Properties().Tabs().Add(caption);
    });
    TcxCustomTabControlViewInfo& v = FOwner->ViewInfo();
    for (int i = 0; i < int(std::size(kCaptions)); ++i) {
      SCOPED_TRACE(i);
      FOwner->Properties().SetTabIndex(i);
      // The rectangles read next have to come from a layout made after the new index was set.
      FOwner->Relayout();
      const RECT r = Tab(i)->NormalRect();
      const int rowStart = v.TabsPosition().NormalTabsRect.left;
      EXPECT_GE(r.left, rowStart);
      // Both ends are checked against the row, as a tab could be in view at its start and still be
      // cut off at its end.
      EXPECT_LE(r.right, rowStart + v.TabsPosition().NormalRowWidth);
    }
  }
}

TEST_F(TabStyle, ColoursTurnIntoHueSaturationBrightnessAndBack) {
  struct TRow {
    COLORREF Color;
    long double H, S, B;
  };
  // RGB(10, 36, 106) has a range of 106 - 10 = 96, so its hue is 240 - (36 - 10) x 60 / 96 =
  // 223.75, its saturation 100 - 10 x 100 / 106, about 90.6, and its brightness 106 x 100 / 255,
  // about 41.6. Black has no range and no brightness, and gives 0 for all three.
  const TRow rows[] = {{RGB(255, 0, 0), 0, 100, 100},
                       {RGB(0, 128, 0), 120, 100, 128 * 100.0L / 255},
                       {RGB(0, 0, 0), 0, 0, 0},
                       {RGB(255, 0, 128), 360 - 128 * 60.0L / 255, 100, 100},
                       {RGB(10, 36, 106), 240 - 26 * 60.0L / 96, 100 - 1000.0L / 106, 106 * 100.0L / 255}};
  for (const TRow& row : rows) {
    SCOPED_TRACE(&row - rows);
    const TcxHSB hsb = ColorToHSB(TColor(row.Color));
    EXPECT_NEAR(double(row.H), double(hsb.H), 1e-9);
    EXPECT_NEAR(double(row.S), double(hsb.S), 1e-9);
    EXPECT_NEAR(double(row.B), double(hsb.B), 1e-9);
    // The way back must be exact for every channel, although the values in between are compared
    // with a tolerance.
    EXPECT_EQ(row.Color, COLORREF(HSBToColor(hsb)));
  }
  // Brightness raised keeps hue and saturation; black stays black, full brightness stays.
  EXPECT_EQ(RGB(150, 75, 0), COLORREF(RaiseColorBrightness(TColor(RGB(100, 50, 0)), 50)));
  // The percentage is taken of the brightness a colour already has: 100 becomes 150 above, while
  // half of nothing adds nothing here.
  EXPECT_EQ(RGB(0, 0, 0), COLORREF(RaiseColorBrightness(clBlack, 50)));
  EXPECT_EQ(RGB(255, 128, 0), COLORREF(RaiseColorBrightness(TColor(RGB(255, 128, 0)), 20)));
  // System colours are resolved first.
  EXPECT_EQ(ColorToRGB(clBtnFace), COLORREF(HSBToColor(ColorToHSB(clBtnFace))));
}

// Lowered past nothing, a colour is black: never a value read as a system colour.
TEST_F(TabStyle, BrightnessLoweredByMoreThanAllOfItIsBlack) {
  // -100 lands exactly on zero brightness; the other values would go below it.
  for (const int percent : {-100, -101, -150, -1000, INT_MIN / 2})
    for (const TColor color : {TColor(RGB(100, 50, 0)), TColor(RGB(255, 255, 255)), clBtnFace, clBlack}) {
      const TColor lowered = RaiseColorBrightness(color, percent);
      EXPECT_EQ(clBlack, lowered) << percent << "% of " << std::hex << color << " gives " << lowered;
    }
}

// Brightness or saturation past their ranges stop each channel at its limit,
// never carried into the next channel or the system-colour byte.
TEST_F(TabStyle, HueSaturationAndBrightnessPastTheirRangesStopAtTheChannelsLimits) {
  struct TRow {
    long double H, S, B;
    COLORREF Color;
  };
  // At brightness 150 a full red would be 382.5 and stops at 255, with green and blue still 0. The
  // values of 1e30 need limiting while they are floating point, since converting them to an
  // integer type that cannot hold them is undefined.
  const TRow rows[] = {{0, 0, 200, RGB(255, 255, 255)},  {0, 0, 1e30L, RGB(255, 255, 255)},
                       {0, 100, 150, RGB(255, 0, 0)},     {240, -100, 100, RGB(255, 255, 255)},
                       {0, 0, -50, RGB(0, 0, 0)},         {120, 100, -1e30L, RGB(0, 0, 0)}};
  for (const TRow& row : rows)
    EXPECT_EQ(row.Color, COLORREF(HSBToColor(TcxHSB{row.H, row.S, row.B})))
        << "hue " << double(row.H) << ", saturation " << double(row.S) << ", brightness " << double(row.B);
}

TEST_F(TabStyle, OneNoteColoursAreReadAgainOnAPaletteChange) {
  // The fixed expectations hold for colour scheme 0; under another scheme this part is passed
  // over.
  if (GetOffice11ColorScheme() == 0) {
    const TcxOneNoteColors& colors = OneNoteColors();
    EXPECT_EQ(clBtnShadow, colors.Frame);
    EXPECT_EQ(clBtnShadow, colors.InactiveOutline);
    EXPECT_EQ(TColor(RGB(10, 36, 106)), colors.HotOutline);
    EXPECT_EQ(clBtnFace, colors.InactiveTint);
  }
  const int element = COLOR_BTNSHADOW;
  const COLORREF original = GetSysColor(element), changed = RGB(90, 20, 30);
  const int before = OneNoteColorsPreparedCount();
  // This changes the colour for the whole desktop, so the original taken above has to be put back.
  SetSysColors(1, &element, &changed);
  laf_editors_test::PumpWaiting();
  // SendMessageW returns once the listener has handled the message, so the count below does not
  // depend on when the system's own notice arrives.
  SendMessageW(SystemPaletteListener()->Handle(), WM_SYSCOLORCHANGE, 0, 0);
  // Compared with greater-than because the system's notice and the message sent here may each
  // cause a reading.
  EXPECT_GT(OneNoteColorsPreparedCount(), before);
  // Tabs painted afterwards use the new colours: the active tab's outline.
  StyleOwner(10, 3);
  Paint();
  const RECT r = Tab(0)->FullRect();
  EXPECT_EQ(ColorToRGB(OneNoteColors().Frame), Pixel(r.right - 1, r.bottom - 3));
  // In scheme 0 the frame is clBtnShadow, the element just changed, so the pixel must be the new
  // colour itself.
  if (GetOffice11ColorScheme() == 0) {
    EXPECT_EQ(changed, Pixel(r.right - 1, r.bottom - 3));
  }
  SetSysColors(1, &element, &original);
  // Lets the notice of the restored colour be handled before the next test runs.
  laf_editors_test::PumpWaiting();
}

TEST_F(TabStyle, OneNoteOutlinesAndRegionsFollowTheTabsState) {
  // Tab 1 is active and tab 3 hot, so one paint shows both states. Tab 3 is also the last, so no
  // later tab overlaps the right end being read.
  StyleOwner(10, 4, 400, 120, [](TTabOwner& o) { o.Properties().SetTabIndex(1); });
  FOwner->ViewInfo().SetHotTrackTabVisibleIndex(3);
  Paint();
  TcxPCOneNotePainter& painter = Painter<TcxPCOneNotePainter>();
  // The right end of each tab: the frame colour (active), the hot outline, the inactive outline.
  struct TRow {
    int Tab;
    TColor Color;
  };
  const TRow rows[] = {{1, OneNoteColors().Frame}, {3, OneNoteColors().HotOutline}};
  for (const TRow& row : rows) {
    const RECT r = Tab(row.Tab)->FullRect();
    EXPECT_EQ(ColorToRGB(row.Color), Pixel(r.right - 1, r.bottom - 4)) << row.Tab;
  }
  // The same last tab once the mouse has left it.
  FOwner->ViewInfo().SetHotTrackTabVisibleIndex(-1);
  Paint();
  EXPECT_EQ(ColorToRGB(OneNoteColors().InactiveOutline), Pixel(Tab(3)->FullRect().right - 1, Tab(3)->FullRect().bottom - 4));
  // Were the two colours equal, the checks on tab 3 could not tell a hot tab from one the mouse
  // has left.
  ASSERT_NE(OneNoteColors().InactiveOutline, OneNoteColors().HotOutline);
  // The clip region takes the long slant on the left and the bevel on the right.
  const RECT r = Tab(2)->FullRect();
  const int h = r.bottom - r.top;
  std::unique_ptr<TcxRegion> region = painter.CreateTabRegion(FOwner->Surface().cxCanvas(), 2, false);
  EXPECT_TRUE(region->PtInRegion((r.left + r.right) / 2, r.top + 2));
  EXPECT_TRUE(region->PtInRegion(r.left + 1, r.bottom - 1));
  // Close to the left edge the tab's foot is inside the region and its top outside, which is the
  // long slant; on the right just the top corner is missing.
  EXPECT_FALSE(region->PtInRegion(r.left + 2, r.top + 2));
  EXPECT_FALSE(region->PtInRegion(r.right - 1, r.top));
  EXPECT_GT(h, 10);
}

TEST_F(TabStyle, AHotActiveTabTakesTheGradientOnlyInOneNote) {
  struct TRow {
    TcxPCStyleID Style;
    bool Gradient;
  };
  const TRow rows[] = {{9, false}, {10, true}};
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Style);
    StyleOwner(row.Style, 3, 400, 120, [](TTabOwner& o) {
      o.Properties().SetOptions(TcxPCOptions(o.Properties().Options() | PCOptions({pcoGradient})));
    });
    FOwner->ViewInfo().SetHotTrackTabVisibleIndex(0);
    // If the tab were not hot, the Slanted row would pass without testing anything.
    ASSERT_TRUE(Tab(0)->IsHotTrack());
    // The bitmap has the control's size, so the tab's rectangle can be used in it unchanged.
    TcxBitmap32 sheet(400, 120);
    const RECT r = Tab(0)->FullRect();
    Painter<TcxPCSlantedPainter>().FillTabBody(sheet.cxCanvas(), r, false, false, 0);
    const COLORREF top = ColorToRGB(sheet.Canvas().Pixel((r.left + r.right) / 2, r.top + 1));
    const COLORREF bottom = ColorToRGB(sheet.Canvas().Pixel((r.left + r.right) / 2, r.bottom - 2));
    // The gradient option is on for both styles, so equal colours at top and bottom in Slanted
    // show that it leaves a hot active tab plain.
    EXPECT_EQ(row.Gradient, top != bottom);
  }
}

}  // namespace
}  // namespace tabcontrol_test
