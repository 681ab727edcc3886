// The button styles, ExtraFlat, UltraFlat and Office11: button frames and
// separators, separator bars and row edges, the light button face, glyph
// looks, Office11's blends, transparent tabs and navigator gradients.
#include "StyleTest.h"
#include "dxOffice11.h"
#include "laf_editors/EditorsTest.h"

namespace tabcontrol_test {
namespace {

using namespace tvk;

TEST_F(TabStyle, ButtonsAreRaisedOrPressedAndTrackedTabsGoDownOnlyInButtons) {
  struct TRow {
    TcxPCStyleID Style;
    int Tab;
    bool Track;
    TColor Left, Right;  // the outer frame's left and right lines
    bool ActiveLook;
  };
  const TRow rows[] = {{2, 2, false, clBtnHighlight, cl3DDkShadow, false},  // up
                       {2, 0, false, cl3DDkShadow, clBtnHighlight, true},   // the active tab, down
                       {2, 2, true, cl3DDkShadow, clBtnHighlight, true},    // tracked: down
                       {3, 0, false, clBtnShadow, clBtnHighlight, true},    // flat, sunken
                       {3, 2, true, clBtnHighlight, clBtnShadow, false}};   // flat, tracked: thin raised
  for (const TRow& row : rows) {
    SCOPED_TRACE(&row - rows);
    TTabOwner& owner = StyleOwner(row.Style, 3);
    if (row.Track) owner.ViewInfo().SetTrackingTabVisibleIndex(row.Tab);
    Paint();
    const RECT r = Tab(row.Tab)->FullRect();
    EXPECT_EQ(Rgb(row.Left), Pixel(r.left, r.top + 5));
    EXPECT_EQ(Rgb(row.Right), Pixel(r.right - 1, r.top + 5));
    TcxPCButtonedPainter& painter = Painter<TcxPCButtonedPainter>();
    EXPECT_EQ(row.ActiveLook, painter.IsTabActiveLook(row.Tab));
    // The content shifts one pixel with the pressed look.
    TcxPCDistance offsets;
    painter.GetTabContentOffsets(row.Tab, offsets);
    EXPECT_EQ(row.ActiveLook ? 5 : 4, offsets.First);
    EXPECT_EQ(row.ActiveLook ? 3 : 4, offsets.Second);
  }
  StyleOwner(2, 3);
  EXPECT_EQ(clBtnHighlight, Painter<TcxPCButtonedPainter>().GetTabColor(0));
  EXPECT_EQ(clBtnFace, Painter<TcxPCButtonedPainter>().GetTabColor(1));
}

TEST_F(TabStyle, FlatButtonsSeparateNeighboursInTheirRowOnly) {
  // Three buttons in a row, then a second row: separators after 0 and 1 only.
  TTabOwner& owner = StyleOwner(3, 3, 300, 120);
  Paint();
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const RECT r = Tab(i)->FullRect();
    const int x = r.right + 4, y = (r.top + r.bottom) / 2;  // the gap is 10: lines 4 pixels in
    if (i < 2) {
      EXPECT_EQ(Rgb(clBtnShadow), Pixel(x, y));
      EXPECT_EQ(Rgb(clBtnHighlight), Pixel(x + 1, y));
      EXPECT_EQ(Rgb(owner.OwnColor), Pixel(x - 1, y));
      EXPECT_EQ(Rgb(owner.OwnColor), Pixel(x, r.top));  // one pixel in from the ends
    } else {
      EXPECT_NE(Rgb(clBtnShadow), Pixel(x, y));
    }
  }
  EXPECT_TRUE(Painter<TcxPCFlatButtonsPainter>().NeedsTabSeparator(0));
  EXPECT_FALSE(Painter<TcxPCFlatButtonsPainter>().NeedsTabSeparator(2));
}

TEST_F(TabStyle, FlatButtonsLeaveNoSeparatorBeforeTheNextRow) {
  // Six buttons of 80 in rows of three: a separator after each but the last of its row.
  TTabOwner& owner = StyleOwner(3, 6, 300, 120, [](TTabOwner& o) {
    o.Properties().SetMultiLine(true);
    o.Properties().SetTabWidth(80);
  });
  ASSERT_EQ(2, owner.ViewInfo().RowCount());
  Paint();
  TcxPCFlatButtonsPainter& painter = Painter<TcxPCFlatButtonsPainter>();
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const bool lastOfRow = i == 5 || Tab(i + 1)->VisibleRow() != Tab(i)->VisibleRow();
    EXPECT_EQ(!lastOfRow, painter.NeedsTabSeparator(i));
    const RECT r = Tab(i)->FullRect();
    const int x = r.right + 4, y = (r.top + r.bottom) / 2;
    if (x < owner.Width()) {
      EXPECT_EQ(!lastOfRow, Pixel(x, y) == Rgb(clBtnShadow));
    }
  }
  EXPECT_TRUE(Tab(2)->VisibleRow() != Tab(3)->VisibleRow());
}

TEST_F(TabStyle, RotatedFlatButtonsRightToLeftSeparateTheRowsUnderEachOther) {
  // Text running top to bottom lays each row right to left; the separator then
  // lies in the gap below a button that has a button of the next row under it.
  TTabOwner& owner = StyleOwner(3, 6, 120, 300, [](TTabOwner& o) {
    TcxCustomTabControlProperties& p = o.Properties();
    p.SetMultiLine(true);
    p.SetRotate(true);
    p.SetOptions(TcxPCOptions(p.Options() | PCOptions({pcoTopToBottomText})));
  });
  ASSERT_TRUE(owner.ViewInfo().IsRightToLeftAlignment());
  ASSERT_GT(owner.ViewInfo().RowCount(), 1);
  Paint();
  TcxPCFlatButtonsPainter& painter = Painter<TcxPCFlatButtonsPainter>();
  TcxPCDistance gap;
  painter.GetTabsGap(gap);
  const int c = (gap.First - 2) / 2;
  int separated = 0;
  for (int i = 0; i < owner.ViewInfo().TabViewInfoCount(); ++i) {
    SCOPED_TRACE(i);
    const RECT r = Tab(i)->FullRect();
    bool under = false;
    for (int j = 0; j < owner.ViewInfo().TabViewInfoCount(); ++j)
      under = under || (Tab(j)->VisibleRow() == Tab(i)->VisibleRow() + 1 && Tab(j)->FullRect().left == r.left);
    EXPECT_EQ(under, painter.NeedsTabSeparator(i));
    if (!under) continue;
    ++separated;
    const int x = (r.left + r.right) / 2;
    EXPECT_EQ(Rgb(clBtnShadow), Pixel(x, r.bottom + c));
    EXPECT_EQ(Rgb(clBtnHighlight), Pixel(x, r.bottom + c + 1));
  }
  EXPECT_GT(separated, 0);
}

TEST_F(TabStyle, ExtraFlatBarsStopShortAndKeepAwayFromTheActiveTab) {
  // Rotated text running top to bottom lays the row out right to left: the bars follow.
  for (bool rightToLeft : {false, true}) {
    SCOPED_TRACE(rightToLeft);
    TTabOwner& owner = StyleOwner(5, 4, 300, 120, [&](TTabOwner& o) {
      if (!rightToLeft) return;
      o.Properties().SetRotate(true);
      o.Properties().SetOptions(TcxPCOptions(o.Properties().Options() | PCOptions({pcoTopToBottomText})));
    });
    Paint();
    ASSERT_EQ(rightToLeft, owner.ViewInfo().IsRightToLeftAlignment());
    const RECT first = Tab(0)->FullRect(), second = Tab(1)->FullRect(), third = Tab(2)->FullRect();
    // Between the inactive second and third tabs, 2 pixels short of both ends.
    const int x = rightToLeft ? second.left - 1 : second.right;
    EXPECT_EQ(Rgb(clBtnShadow), Pixel(x, second.top + 2));
    EXPECT_EQ(Rgb(clBtnShadow), Pixel(x, second.bottom - 3));
    EXPECT_NE(Rgb(clBtnShadow), Pixel(x, second.top + 1));
    EXPECT_NE(Rgb(clBtnShadow), Pixel(x, second.bottom - 2));
    EXPECT_EQ(rightToLeft ? x : x + 1, rightToLeft ? third.right : third.left);
    // Each bar lies on the side of its tab facing the next one in the row.
    EXPECT_EQ(Rgb(clBtnShadow), Pixel(rightToLeft ? third.left - 1 : third.right, third.top + 2));
    // None between the active first tab and the second.
    const int from = rightToLeft ? std::min(second.right, first.left) : first.right - 1;
    const int to = rightToLeft ? std::max(second.right, first.left) + 1 : second.left;
    for (int px = from; px < to; ++px)
      EXPECT_NE(Rgb(clBtnShadow), Pixel(px, (first.top + first.bottom) / 2)) << px;
  }
}

TEST_F(TabStyle, ExtraFlatFramesThePageAloneWhenTabsAreHidden) {
  StyleOwner(5, 3, 300, 120, [](TTabOwner& o) {
    o.Properties().SetShowFrame(true);
    o.Properties().SetHideTabs(true);
  });
  Paint();
  RECT page, strip;
  Painter<TcxPCExtraFlatPainter>().CalculatePageClientRect(page);
  Painter<TcxPCExtraFlatPainter>().GetTabsPageStripRect(strip);
  // The one-pixel frame on all four sides, no page strip and no step toward a tab row.
  EXPECT_EQ((TBox{1, 1, 299, 119}), Box(page));
  EXPECT_TRUE(IsRectEmpty(&strip));
  EXPECT_EQ(Rgb(clBtnHighlight), Pixel(150, 0));
  EXPECT_EQ(Rgb(clBtnHighlight), Pixel(0, 60));
  EXPECT_EQ(Rgb(clBtnShadow), Pixel(150, 119));
  EXPECT_EQ(Rgb(clBtnShadow), Pixel(299, 60));
}

TEST_F(TabStyle, RowEdgesRunAlongTheBandTowardThePage) {
  struct TRow {
    TcxPCStyleID Style;
    TColor Lines[3];  // from the page side out
  };
  const TRow rows[] = {{5, {clBtnFace, clBtnFace, clWhite}}, {6, {clBtnFace, clBtnFace, clBlack}}};
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Style);
    StyleOwner(row.Style, 2);
    Paint();
    RECT band;
    Painter<TcxPCExtraFlatPainter>().GetTabBandRect(0, true, band);
    const int x = 250;  // right of the tabs
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Rgb(row.Lines[i]), Pixel(x, band.bottom - 1 - i)) << i;
    EXPECT_EQ(Rgb(LightButtonFaceColor()), Pixel(x, band.bottom - 4));
  }
}

// The active tab's outline by where it stands: below or right of the page its
// top-left corner pixel is dark too, on top or left light.
TEST_F(TabStyle, ExtraFlatActiveTabCornerIsDarkBelowAndRightOfThePage) {
  const struct {
    TcxTabPosition Position;
    COLORREF Corner;
  } rows[] = {{tpTop, RGB(255, 255, 255)}, {tpLeft, RGB(255, 255, 255)}, {tpBottom, 0}, {tpRight, 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(int(row.Position));
    StyleOwner(5, 3, 300, 200, [&](TTabOwner& o) { o.Properties().SetTabPosition(row.Position); });
    Paint();
    const RECT full = Tab(0)->FullRect();
    ASSERT_TRUE(Tab(0)->IsMainTab());
    EXPECT_EQ(row.Corner, Pixel(full.left, full.top));
    // Beside the corner the light line it starts: the left side of a tab in a row, the top of one in a column.
    const bool across = row.Position == tpTop || row.Position == tpBottom;
    EXPECT_EQ(RGB(255, 255, 255), across ? Pixel(full.left, (full.top + full.bottom) / 2)
                                      : Pixel((full.left + full.right) / 2, full.top));
  }
}

TEST_F(TabStyle, DisabledArrowsAreHollowInExtraFlatAndEmbossedInUltraFlat) {
  struct TRow {
    TcxPCStyleID Style;
    bool Enabled, Thin;
    TColor Fill, Line;
  };
  const TRow rows[] = {{5, true, true, LightButtonFaceColor(), clBtnShadow},
                       {6, false, false, clBtnShadow, clBtnShadow}};
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Style);
    StyleOwner(row.Style, 2);
    FOwner->Enabled = false;
    TcxPCNavigatorGlyphParams params;
    Painter<TcxPCStandardPainter>().GetNavigatorGlyphParams(nbTopLeft, nbsNormal, params);
    EXPECT_EQ(row.Enabled, params.Enabled);
    EXPECT_EQ(row.Thin, params.Thin);
    EXPECT_EQ(row.Fill, params.FillColor);
    EXPECT_EQ(row.Line, params.LineColor);
  }
}

TEST_F(TabStyle, LightButtonFaceIsTakenOnceAtStartUp) {
  const int element = COLOR_BTNFACE;
  const COLORREF original = GetSysColor(element);
  struct TRow {
    COLORREF Face, Light;
  };
  const TRow rows[] = {{RGB(240, 240, 240), RGB(255, 255, 255)}, {RGB(200, 100, 236), RGB(220, 120, 255)}};
  for (const TRow& row : rows) {
    SCOPED_TRACE(&row - rows);
    SetSysColors(1, &element, &row.Face);
    laf_editors_test::StopSteps(LookAndFeelEditorsSteps());
    for (const TInitStep& step : LookAndFeelEditorsSteps()) ASSERT_TRUE(step.Startup()) << step.Name;
    EXPECT_EQ(row.Light, ColorToRGB(LightButtonFaceColor()));
  }
  const COLORREF changed = RGB(10, 10, 10);
  SetSysColors(1, &element, &changed);
  EXPECT_EQ(RGB(220, 120, 255), ColorToRGB(LightButtonFaceColor()));  // later changes are ignored
  SetSysColors(1, &element, &original);
  laf_editors_test::StopSteps(LookAndFeelEditorsSteps());
  for (const TInitStep& step : LookAndFeelEditorsSteps()) ASSERT_TRUE(step.Startup()) << step.Name;
}

TEST_F(TabStyle, Office11BlendsWithoutGradientsAndLeavesUncolouredTabsTransparent) {
  for (bool gradient : {false, true}) {
    SCOPED_TRACE(gradient);
    StyleOwner(8, 3, 300, 120, [&](TTabOwner& o) {
      const TcxPCOptions options = o.Properties().Options();  // the gradient is on by default
      o.Properties().SetOptions(TcxPCOptions(gradient ? options | PCOptions({pcoGradient})
                                                      : options & ~PCOptions({pcoGradient})));
      o.Properties().Tabs().Tabs(2)->SetColor(TColor(0x4080C0));
    });
    TcxPCOffice11Painter& painter = Painter<TcxPCOffice11Painter>();
    TColor c1, c2;
    painter.GetOffice11GradientColors(-1, false, c1, c2);
    const TColor band1 = Office11SchemeColor(1), band2 = Office11SchemeColor(2);
    if (gradient) {
      EXPECT_EQ(band1, c1);
      EXPECT_EQ(band2, c2);
      painter.GetOffice11GradientColors(-1, true, c1, c2);
      EXPECT_EQ(band2, c1);
    } else {
      EXPECT_EQ(BlendColorsByPercent(band1, band2, 50), c1);
      EXPECT_EQ(c1, c2);
    }
    EXPECT_FALSE(painter.IsTabTransparent(0));  // active
    EXPECT_TRUE(painter.IsTabTransparent(1));   // no colour of its own
    EXPECT_FALSE(painter.IsTabTransparent(2));
  }
}

TEST_F(TabStyle, AHotOffice11NavigatorButtonShowsItsPartOfTheRowGradient) {
  TTabOwner& owner = StyleOwner(8, 12, 300, 120, [](TTabOwner& o) {
    o.Properties().SetOptions(TcxPCOptions(o.Properties().Options() | PCOptions({pcoGradient})));
  });
  TcxPCOffice11Painter& painter = Painter<TcxPCOffice11Painter>();
  TcxPCNavigatorButtonViewInfo* button = owner.ViewInfo().FindNavigatorButton(nbBottomRight);
  ASSERT_NE(nullptr, button);
  const RECT b = button->Bounds();
  const RECT row = painter.GetTabRowRect(0);
  ASSERT_GT(row.bottom - row.top, b.bottom - b.top);
  // The same gradient over the whole row on a bitmap of the control's size.
  TcxBitmap32 reference(300, 120);
  FillGradientRect(reference.Canvas().Handle(), row, Office11SchemeColor(23), Office11SchemeColor(24), false);
  painter.FillNavigatorButton(owner.Surface().cxCanvas(), b, nbsHotTrack);
  for (int y : {b.top + 1, b.bottom - 2})
    EXPECT_EQ(ColorToRGB(reference.Canvas().Pixel(b.left + 3, y)), Pixel(b.left + 3, y)) << y;
}

TEST_F(TabStyle, AFramedOffice11TabAreaHoldsTheRowsOnBothSidesOfThePage) {
  TTabOwner& owner = StyleOwner(8, 9, 300, 200, [](TTabOwner& o) {
    TcxCustomTabControlProperties& p = o.Properties();
    p.SetShowFrame(true);
    p.SetMultiLine(true);
    p.SetTabWidth(60);
    p.SetScrollOpposite(true);
    p.SetTabIndex(4);
  });
  ASSERT_TRUE(owner.ViewInfo().IsTabsOnBothSides());
  Paint();
  const COLORREF frame = Rgb(Painter<TcxPCOffice11Painter>().GetOffice11FrameColor());
  for (int i = 0; i < owner.ViewInfo().TabViewInfoCount(); ++i) {
    SCOPED_TRACE(i);
    const RECT r = Tab(i)->FullRect();
    const int x = (r.left + r.right) / 2;
    const bool opposite = Tab(i)->VisibleRow() >= owner.ViewInfo().TopOrLeftPartRowCount();
    // The frame line runs along the control's edge past the outermost rows on either side.
    EXPECT_EQ(frame, Pixel(x, opposite ? owner.Height() - 1 : 0));
    EXPECT_TRUE(opposite ? r.bottom < owner.Height() - 1 : r.top > 0);
  }
}

TEST_F(TabStyle, Office11ShowsTheRowThroughPlainTabsAndFramesItsGradientPage) {
  StyleOwner(8, 4, 300, 160, [](TTabOwner& o) {
    TcxCustomTabControlProperties& p = o.Properties();
    p.SetShowFrame(true);
    p.SetOptions(TcxPCOptions(p.Options() | PCOptions({pcoGradient, pcoGradientClientArea})));
  });
  Paint();
  TcxPCOffice11Painter& painter = Painter<TcxPCOffice11Painter>();
  const TColor band1 = Office11SchemeColor(1), band2 = Office11SchemeColor(2);
  TcxBitmap32 reference(300, 160);
  // The page: the gradient from the first band colour at its top to the second, framed.
  RECT page;
  painter.CalculatePageClientRect(page);
  FillGradientRect(reference.Canvas().Handle(), page, band1, band2, false);
  for (int y : {page.top, (page.top + page.bottom) / 2, page.bottom - 1})
    EXPECT_EQ(ColorToRGB(reference.Canvas().Pixel(150, y)), Pixel(150, y)) << y;
  const COLORREF frame = Rgb(painter.GetOffice11FrameColor());
  EXPECT_EQ(frame, Pixel(page.left - 1, (page.top + page.bottom) / 2));
  EXPECT_EQ(frame, Pixel(150, page.bottom));
  // An inactive tab of no colour of its own shows the row's gradient, its page-side line aside.
  ASSERT_TRUE(painter.IsTabTransparent(2));
  RECT row = painter.GetTabRowRect(Tab(2)->VisibleRow());
  --row.bottom;
  FillGradientRect(reference.Canvas().Handle(), row, band1, band2, false);
  const RECT t = Tab(2)->FullRect();
  for (int y : {t.top + 2, t.bottom - 3})
    EXPECT_EQ(ColorToRGB(reference.Canvas().Pixel(t.left + 3, y)), Pixel(t.left + 3, y)) << y;
}

TEST_F(TabStyle, AnUnframedOffice11PageClosesTowardTheRowsOnItsFarSide) {
  for (bool bothSides : {false, true}) {
    SCOPED_TRACE(bothSides);
    TTabOwner& owner = StyleOwner(8, 9, 300, 200, [&](TTabOwner& o) {
      TcxCustomTabControlProperties& p = o.Properties();
      p.SetMultiLine(true);
      p.SetTabWidth(60);
      p.SetScrollOpposite(bothSides);
      p.SetTabIndex(4);
    });
    ASSERT_EQ(bothSides, owner.ViewInfo().IsTabsOnBothSides());
    Paint();
    TcxPCOffice11Painter& painter = Painter<TcxPCOffice11Painter>();
    ASSERT_FALSE(painter.HasFrame());
    RECT page;
    painter.CalculatePageClientRect(page);
    // The line one pixel past the page's far side, in the frame colour.
    EXPECT_EQ(bothSides, Pixel(150, page.bottom) == Rgb(painter.GetOffice11FrameColor()));
  }
}

}  // namespace
}  // namespace tabcontrol_test
