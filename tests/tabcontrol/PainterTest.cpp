// The tab painter base: the position tables, page geometry, painting order
// with clip exclusion, a scrolled row painting only what it shows, disabled
// captions, the image rules and the tab image list.
#include "StyleTest.h"

#include <algorithm>
#include "painters/PaintersTest.h"
#include "support/FreedObjectWatch.h"

namespace tabcontrol_test {
namespace {

using namespace tvk;

TEST_F(TabControl, RectanglesMapBetweenTopTabsAndEachPosition) {
  const RECT source{1, 2, 3, 4};
  EXPECT_EQ((TBox{1, 2, 3, 4}), Box(RotateRectForPosition(source, tpTop)));
  EXPECT_EQ((TBox{3, 4, 1, 2}), Box(RotateRectForPosition(source, tpBottom)));
  EXPECT_EQ((TBox{2, 3, 4, 1}), Box(RotateRectForPosition(source, tpLeft)));
  EXPECT_EQ((TBox{4, 1, 2, 3}), Box(RotateRectForPosition(source, tpRight)));
  for (TcxTabPosition position : {tpTop, tpBottom, tpLeft, tpRight})
    EXPECT_EQ(Box(source), Box(UnrotateRectForPosition(RotateRectForPosition(source, position), position)));
  EXPECT_EQ((TBox{12, 13, 96, 99}), Box(DeflateRectForPosition({10, 10, 100, 100}, {1, 2, 3, 4}, tpLeft)));
  EXPECT_EQ((TBox{5, 5, 5, 9}), Box(NormalizeRectSize({5, 5, 2, 9})));
  POINT p{2, 3};
  TcxPCCustomPainter::RotatePointInRect({0, 0, 10, 20}, p, tpBottom);
  EXPECT_EQ(16, p.y);
}

TEST_F(TabControl, SideBordersFollowTheRows) {
  TTabOwner& owner = Owner(6, 100, 200, 200);
  TTestTabViewInfo& v = owner.ViewInfo();
  TcxCustomTabControlProperties& p = owner.Properties();
  EXPECT_EQ(15u, owner.TestPainter()->GetTabSideBorders());  // a full frame
  v.FullFrame = false;
  struct TRow {
    TcxTabPosition Position;
    bool MultiLine, HideTabs;
    int TabIndex;  // multi-line: the main row moves the other rows to the opposite side
    unsigned Sides;
  };
  const TRow rows[] = {{tpTop, false, false, 0, cxPCSideTop},   {tpBottom, false, false, 0, cxPCSideBottom},
                       {tpLeft, false, false, 0, cxPCSideLeft}, {tpRight, false, false, 0, cxPCSideRight},
                       {tpTop, true, false, 0, cxPCSideTop | cxPCSideBottom},
                       {tpTop, true, false, 4, cxPCSideTop},
                       {tpRight, true, false, 4, cxPCSideLeft | cxPCSideRight},
                       {tpTop, false, true, 0, 0}};
  for (const TRow& row : rows) {
    SCOPED_TRACE(&row - rows);
    p.BeginUpdate();
    p.SetTabIndex(row.TabIndex);
    p.SetTabPosition(row.Position);
    p.SetMultiLine(row.MultiLine);
    p.SetScrollOpposite(row.MultiLine);
    p.SetHideTabs(row.HideTabs);
    p.EndUpdate();
    EXPECT_EQ(row.Sides, owner.TestPainter()->GetTabSideBorders());
  }
  RECT margins;
  owner.TestPainter()->GetTabsAreaMargins(margins);
  EXPECT_EQ((TBox{0, 0, 0, 0}), Box(margins));
}

TEST_F(TabControl, RowsFillingTheControlLeaveNoPage) {
  TTabOwner& owner = Owner(6, 100, 200, 60);
  owner.Properties().SetShowFrame(true);
  EXPECT_TRUE(owner.TestPainter()->HasPageArea());
  owner.Properties().SetMultiLine(true);  // three rows of 20 in 60 pixels
  TcxPCCustomPainter* painter = owner.TestPainter();
  EXPECT_FALSE(painter->HasPageArea());
  RECT page, frame;
  painter->CalculatePageClientRect(page);
  painter->GetFrameRect(frame);
  EXPECT_TRUE(Empty(page));
  EXPECT_TRUE(Empty(frame));
}

TEST_F(TabControl, FrameWidthsJoinThePageOffsets) {
  TTabOwner& owner = Owner({50}, 200, 100);
  owner.Properties().SetShowFrame(true);
  owner.Properties().SetTabPosition(tpBottom);
  EXPECT_EQ((TBox{1, 1, 199, 79}), Box(owner.ViewInfo().PageClientRect()));
  EXPECT_EQ((TBox{1, 1, 1, 21}), Box(owner.ViewInfo().PageClientRectOffset()));
  EXPECT_EQ((TBox{0, 80, 200, 100}), Box(owner.ViewInfo().TabsAreaRect()));
}

TEST_F(TabControl, PaintingExcludesWhatItPaintedInEitherOrder) {
  for (bool tabsFirst : {true, false}) {
    SCOPED_TRACE(tabsFirst);
    TTabOwner& owner = Owner({50, 60}, 200, 100);
    owner.OwnColor = TColor(0x00C000);
    owner.Properties().SetShowFrame(true);
    TTestTabPainter* painter = owner.TestPainter();
    painter->TabsFirst = tabsFirst;
    owner.PaintSurface();
    const std::vector<const char*> expected =
        tabsFirst ? std::vector<const char*>{"tabs", "page", "frame", "background"}
                  : std::vector<const char*>{"page", "frame", "tabs", "background"};
    EXPECT_EQ(expected, painter->Steps);
    TCanvas& c = owner.Surface().Canvas();
    EXPECT_EQ(TColor(0xFFFFFF), c.Pixel(100, 60));  // the page
    EXPECT_EQ(TColor(0x000000), c.Pixel(100, 99));  // the frame
    EXPECT_EQ(TColor(0xFFFFFF), c.Pixel(25, 1));    // the main tab
    EXPECT_EQ(TColor(0x00C000), c.Pixel(150, 10));  // background beside the tabs
  }
}

TEST_F(TabControl, DisabledCaptionsCastAShadowByTheirRotation) {
  struct TRow {
    bool Rotate, TopToBottom;
    int Dx, Dy;
  };
  const TRow rows[] = {{false, false, 1, 1}, {true, false, 1, -1}, {true, true, -1, 1}};
  for (const TRow& row : rows) {
    SCOPED_TRACE(&row - rows);
    TTabOwner& owner = Owner({60}, 200, 200);
    TcxCustomTabControlProperties& p = owner.Properties();
    p.BeginUpdate();
    p.Tabs().Put(0, L"HHHH");
    p.SetRotate(row.Rotate);
    if (row.TopToBottom) p.SetOptions(TcxPCOptions(p.Options() | PCOptions({pcoTopToBottomText})));
    p.EndUpdate();
    painters_test::TDib dib(100, 100);
    TcxCanvas& canvas = dib.Canvas();
    canvas.Font().Assign(owner.OwnFont());
    SetBkMode(canvas.Handle(), TRANSPARENT);
    const RECT r = row.Rotate ? RECT{40, 20, 60, 80} : RECT{20, 40, 80, 60};
    owner.TestPainter()->PaintTabText(canvas, r, 0, clBtnFace, false, L"HHHH");
    const RECT highlight = dib.BoundsOf(clBtnHighlight), shadow = dib.BoundsOf(clBtnShadow);
    ASSERT_FALSE(Empty(shadow));
    // The shadow text covers part of the highlight copy: compare the sides it leaves bare.
    if (row.Dx > 0) { EXPECT_EQ(shadow.right + 1, highlight.right); }
    if (row.Dx < 0) { EXPECT_EQ(shadow.left - 1, highlight.left); }
    if (row.Dy > 0) { EXPECT_EQ(shadow.bottom + 1, highlight.bottom); }
    if (row.Dy < 0) { EXPECT_EQ(shadow.top - 1, highlight.top); }
  }
}

TEST_F(TabControl, HotTabsTakeTheirImageFromTheHotList) {
  TTabOwner& owner = Owner({60, 60});
  TImageList base(nullptr), hot(nullptr);
  base.SetSize(16, 16);
  hot.SetSize(16, 16);
  TBitmap picture;
  picture.SetPixelFormat(TPixelFormat::pf24bit);
  picture.SetSize(16, 16);
  base.Add(picture, nullptr);
  base.Add(picture, nullptr);
  hot.Add(picture, nullptr);
  TcxCustomTabControlProperties& p = owner.Properties();
  p.Images().SetBaseImages(&base);
  p.SetHotTrack(true);
  TTestTabPainter* painter = owner.TestPainter();
  owner.Controller().Mouse = {70, 10};  // over tab 1, whose image is 1
  owner.ViewInfo().UpdateHotTrack(0);
  ASSERT_EQ(1, owner.ViewInfo().HotTrackTabVisibleIndex());
  EXPECT_TRUE(painter->IsTabImageShown(0));
  EXPECT_TRUE(painter->IsTabImageShown(1));  // no hot list: the base list decides
  p.Images().SetBaseHotImages(&hot);
  owner.ViewInfo().UpdateHotTrack(0);
  EXPECT_FALSE(painter->IsTabImageShown(1));  // outside the hot list
  EXPECT_TRUE(painter->IsTabImageShown(0));
  // Without the hot list the base list decides again.
  p.Images().SetBaseHotImages(nullptr);
  EXPECT_TRUE(painter->IsTabImageShown(1));
}

TEST_F(TabStyle, AnOwnerDrawnTabIsNoticedAndKeptFromWhatIsPaintedAfterIt) {
  // The owner fills the second tab itself and takes the default drawing away.
  const TColor mark = TColor(0x2060E0);
  int asked = 0;
  for (bool ownerDraw : {false, true}) {
    SCOPED_TRACE(ownerDraw);
    asked = 0;
    TTabOwner& owner = StyleOwner(1, 3, 300, 120, [&](TTabOwner& o) {
      o.Properties().SetOwnerDraw(ownerDraw);
      o.Properties().OnDrawTab = [&](TcxCustomTabControlProperties*, TcxTab* ATab, bool& ADefaultDraw) {
        ++asked;
        if (ATab->Index() != 1) return;
        ADefaultDraw = false;
        FOwner->Surface().cxCanvas().FillRect(ATab->FullRect(), mark);
      };
    });
    owner.ViewInfo().AfterPaint.clear();
    Paint();
    const RECT r = Tab(1)->FullRect();
    // Nothing painted later (the page, the background) covers the owner's drawing.
    EXPECT_EQ(ownerDraw, Pixel((r.left + r.right) / 2, (r.top + r.bottom) / 2) == Rgb(mark));
    EXPECT_EQ(ownerDraw, Pixel(r.right - 2, r.top + 1) == Rgb(mark));
    EXPECT_EQ(ownerDraw ? 3 : 0, asked);
    // Every tab drawn either way is announced after it is painted.
    std::vector<TcxTab*> noticed;
    for (const auto& [tab, data] : owner.ViewInfo().AfterPaint) noticed.push_back(tab);
    EXPECT_NE(noticed.end(), std::find(noticed.begin(), noticed.end(), owner.Properties().Tabs().Tabs(1)));
    EXPECT_EQ(3u, noticed.size());
  }
}

TEST_F(TabStyle, AnOwnerDrawingThatDeletesTabsEndsThePaintAndTheNextPaintIsWhole) {
  // The owner's drawing of the second tab deletes it, or every tab: the paint
  // goes no further over the tabs it took, and the next paints the tabs left.
  struct TCase {
    const char* Name;
    void (*Change)(TcxTabs& ATabs);
    int Left;
  } const cases[] = {
      {"the drawn tab deleted", [](TcxTabs& ATabs) { ATabs.Delete(1); }, 2},
      {"every tab deleted", [](TcxTabs& ATabs) { ATabs.Clear(); }, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    bool changed = false;
    std::vector<int> drawn;
    TTabOwner& owner = StyleOwner(1, 3, 300, 120, [&](TTabOwner& o) {
      o.Properties().SetOwnerDraw(true);
      o.Properties().OnDrawTab = [&](TcxCustomTabControlProperties* AProperties, TcxTab* ATab, bool&) {
        drawn.push_back(ATab->Index());
        if (ATab->Index() == 1 && !std::exchange(changed, true)) c.Change(AProperties->Tabs());
      };
    });
    Paint();
    ASSERT_TRUE(changed);
    EXPECT_EQ(c.Left, owner.Properties().Tabs().Count());
    drawn.clear();
    owner.Relayout();
    Paint();
    std::vector<int> left;
    for (int i = 0; i < c.Left; ++i) left.push_back(i);
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(left, drawn) << "the next paint draws every tab left";
  }
}

TEST_F(TabStyle, AnOwnerDrawingThatFailsLeavesTheCanvasClipAsItWas) {
  // The owner's drawing of the second tab raises: the tab's clip, set around
  // that drawing, is taken away again, so the canvas paints whole afterwards.
  TTabOwner& owner = StyleOwner(1, 3, 300, 120, [&](TTabOwner& o) {
    o.Properties().SetOwnerDraw(true);
    o.Properties().OnDrawTab = [](TcxCustomTabControlProperties*, TcxTab* ATab, bool&) {
      if (ATab->Index() == 1) throw Exception(L"owner drawing failed");
    };
  });
  TcxCanvas& canvas = owner.Surface().cxCanvas();
  canvas.SaveClipRegion();
  EXPECT_THROW(owner.QueryPainter()->Paint(canvas), Exception);
  canvas.RestoreClipRegion();
  const TColor fill = TColor(0x40C0F0);
  canvas.FillRect(owner.Surface().ClientRect(), fill);
  for (POINT at : {POINT{1, 1}, POINT{298, 118}, POINT{150, 100}}) {
    SCOPED_TRACE(at.x);
    EXPECT_EQ(Rgb(fill), Pixel(at));
  }
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const RECT r = Tab(i)->FullRect();
    EXPECT_EQ(Rgb(fill), Pixel((r.left + r.right) / 2, (r.top + r.bottom) / 2));
  }
}

TEST_F(TabStyle, AScrolledRowPaintsDrawsAndAnnouncesOnlyTheTabsItShows) {
  // Captions of different widths, so that the tabs scrolled out of the row
  // had their edges inside the shown ones.
  static const wchar_t* const kCaptions[] = {L"General", L"Memory", L"Registers", L"Breakpoints", L"Flash",
                                             L"Pins",    L"Trace",  L"Options",   L"Log",         L"Scripts"};
  struct TRow {
    TcxPCStyleID Style;
    bool SeparatorBars, NativeParts;
  };
  const TRow rows[] = {{6, true, false}, {5, true, false}, {8, true, false}, {9, false, false}, {1, false, true}};
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Style);
    std::vector<int> drawn;
    TTabOwner& owner = StyleOwner(row.Style, 10, 300, 120, [&](TTabOwner& o) {
      TcxCustomTabControlProperties& p = o.Properties();
      for (int i = 0; i < 10; ++i) p.Tabs().Put(i, kCaptions[i]);
      p.SetTabIndex(7);
      p.SetOwnerDraw(true);
      p.OnDrawTab = [&](TcxCustomTabControlProperties*, TcxTab* ATab, bool&) { drawn.push_back(ATab->VisibleIndex()); };
    });
    int first = 0, last = -1;
    owner.ViewInfo().InitializeVisibleTabRange(first, last);
    ASSERT_GT(first, 0) << "the row is scrolled";
    drawn.clear();
    owner.ViewInfo().AfterPaint.clear();
    Paint();
    std::vector<int> shown, noticed;
    for (int i = first; i <= last; ++i) shown.push_back(i);
    for (const auto& [tab, data] : owner.ViewInfo().AfterPaint) noticed.push_back(data.TabVisibleIndex);
    std::sort(drawn.begin(), drawn.end());
    std::sort(noticed.begin(), noticed.end());
    EXPECT_EQ(shown, drawn);
    EXPECT_EQ(shown, noticed);
    if (row.NativeParts) {
      int part = 0, state = 0;
      Painter<TcxPCTabsPainter>().GetTabNativePartAndState(first, part, state);
      EXPECT_EQ(2, part) << "the first shown tab is the left-edge item";
    }
    if (!row.SeparatorBars) continue;
    // No column inside a shown tab is a separator bar from top to bottom.
    TSheet sheet;
    Painter<TcxPCExtraFlatPainter>().DrawTabSeparatorBar(sheet.Canvas(), {5, 5, 8, 30});
    const COLORREF bar = sheet.Pixel(5, 10);
    for (int i = first; i <= last; ++i) {
      const RECT r = Tab(i)->VisibleRect();
      for (int x = r.left + 1; x < r.right - 1; ++x) {
        bool column = true;
        for (int y = r.top + 4; y < r.bottom - 4 && column; ++y) column = Pixel(x, y) == bar;
        EXPECT_FALSE(column) << "a bar through tab " << i << " at " << x;
      }
    }
  }
}

TEST_F(TabStyle, TheTabFontTakesTheStateColourThenTheOwnersTwoSays) {
  TTabOwner& owner = StyleOwner(1, 4, 400, 120, [](TTabOwner& o) {
    o.Properties().SetHotTrack(true);
    o.Properties().Tabs().Tabs(2)->SetHighlighted(true);
  });
  owner.ViewInfo().SetHotTrackTabVisibleIndex(3);
  TcxCanvas& canvas = owner.Surface().cxCanvas();
  // Plain, active, highlighted and hot tabs without the owner's handlers.
  const TColor colours[] = {clBtnText, clBtnText, clHighlightText, clHotLight};
  for (int i = 0; i < 4; ++i) {
    owner.ViewInfo().PrepareTabCanvasFont(Tab(i), canvas);
    EXPECT_EQ(colours[i], canvas.Font().Color()) << i;
  }
  // The owner's font handler sees the state colour; the canvas handler then sees its changes.
  std::vector<TColor> seenByFont;
  std::vector<bool> boldOnCanvas;
  owner.Properties().OnDrawTabEx = [&](TcxCustomTabControlProperties*, TcxTab*, TFont& AFont) {
    seenByFont.push_back(AFont.Color());
    AFont.SetStyle(AFont.Style() | fsBold);
  };
  owner.Properties().OnPrepareTabCanvasFont = [&](TcxTab* ATab, TcxCanvas& ACanvas) {
    boldOnCanvas.push_back((ACanvas.Font().Style() & fsBold) != 0);
    if (ATab->Index() == 0) ACanvas.Font().SetColor(TColor(0x0000C0));
  };
  owner.ViewInfo().PrepareTabCanvasFont(Tab(0), canvas);
  EXPECT_EQ(TColor(0x0000C0), canvas.Font().Color());
  owner.ViewInfo().PrepareTabCanvasFont(Tab(3), canvas);
  EXPECT_EQ(clHotLight, canvas.Font().Color());
  EXPECT_EQ((std::vector<TColor>{clBtnText, clHotLight}), seenByFont);
  EXPECT_EQ((std::vector<bool>{true, true}), boldOnCanvas);
}

TEST_F(TabControl, TheOwnersImageIndexCountsWhenEitherListHoldsIt) {
  // Two base pictures, four hot ones: the owner's answer stands when the base
  // list or, failing that, the hot list holds it; otherwise the tab shows none.
  TTabOwner& owner = Owner({60, 60});
  TImageList base(nullptr), hot(nullptr);
  TBitmap picture;
  picture.SetPixelFormat(TPixelFormat::pf24bit);
  picture.SetSize(16, 16);
  for (TImageList* list : {&base, &hot}) list->SetSize(16, 16);
  for (int i = 0; i < 2; ++i) base.Add(picture, nullptr);
  for (int i = 0; i < 4; ++i) hot.Add(picture, nullptr);
  TcxCustomTabControlProperties& p = owner.Properties();
  p.Images().SetBaseImages(&base);
  p.Images().SetBaseHotImages(&hot);
  int answer = 0;
  std::vector<std::pair<int, int>> asked;  // (tab index, stored image index)
  p.OnGetImageIndex = [&](TObject*, int ATabIndex, int& AImageIndex) {
    asked.emplace_back(ATabIndex, AImageIndex);
    AImageIndex = answer;
  };
  const std::pair<int, int> rows[] = {{1, 1}, {3, 3}, {5, -1}, {-4, -1}};
  for (const auto& [given, expected] : rows) {
    answer = given;
    asked.clear();
    EXPECT_EQ(expected, p.GetTabImageIndex(p.Tabs().Tabs(1))) << given;
    EXPECT_EQ((std::vector<std::pair<int, int>>{{1, 1}}), asked);
  }
  p.Images().SetBaseHotImages(nullptr);
  answer = 3;
  EXPECT_EQ(-1, p.GetTabImageIndex(p.Tabs().Tabs(1)));  // no hot list to fall back on
  p.Images().SetBaseImages(nullptr);
}

TEST_F(TabStyle, TheMultiSelectKeyTogglesATabAndLeavesTheMainOneWithNoActiveTab) {
  struct TRow {
    TcxPCStyleID Style;
    bool MultiSelect;
  };
  for (const TRow& row : {TRow{2, true}, TRow{2, false}, TRow{1, true}}) {
    SCOPED_TRACE(row.Style * 2 + row.MultiSelect);
    TTabOwner& owner = StyleOwner(row.Style, 4, 300, 120, [&](TTabOwner& o) { o.Properties().SetMultiSelect(row.MultiSelect); });
    TcxCustomTabControlProperties& p = owner.Properties();
    const bool accepted = row.Style == 2 && row.MultiSelect;  // the Tabs style selects one tab only
    Tab(2)->SelectTab(true);
    EXPECT_EQ(accepted, p.Tabs().Tabs(2)->Selected());
    EXPECT_EQ(accepted ? 0 : 2, p.TabIndex());
    if (!accepted) continue;
    Tab(3)->SelectTab(true);
    Tab(2)->SelectTab(true);  // again: off
    EXPECT_FALSE(p.Tabs().Tabs(2)->Selected());
    EXPECT_TRUE(p.Tabs().Tabs(3)->Selected());
    Tab(0)->SelectTab(true);  // the main tab
    EXPECT_EQ(-1, p.TabIndex());
    EXPECT_FALSE(p.Tabs().Tabs(3)->Selected());  // a new active tab (none) deselects all
    Tab(1)->SelectTab(false);  // without the key: the tab becomes active
    EXPECT_EQ(1, p.TabIndex());
  }
}

TEST_F(TabControl, AfterPaintTellsTheTabsRectangles) {
  TTabOwner& owner = Owner({80});
  owner.Properties().Tabs().Put(0, L"Caption");
  TcxCanvas& canvas = owner.Surface().cxCanvas();
  owner.TestPainter()->DoAfterPaintTab(canvas, 0);
  ASSERT_EQ(1u, owner.ViewInfo().AfterPaint.size());
  const auto& [tab, data] = owner.ViewInfo().AfterPaint[0];
  EXPECT_EQ(owner.Properties().Tabs().Tabs(0), tab);
  EXPECT_EQ(0, data.TabVisibleIndex);
  EXPECT_EQ(Box(Tab(0)->TextRect()), Box(data.TabTextRect));
  EXPECT_EQ(Box(Tab(0)->ImageRect()), Box(data.TabImageRect));
}

TEST_F(TabControl, TabOffsetsAreAdjustedForPressableAndRotatedTabs) {
  TTabOwner& owner = Owner({80}, 200, 200);
  TTestTabPainter* painter = owner.TestPainter();
  RECT offsets{1, 2, 3, 4};
  painter->AdjustTabElementOffsets(0, offsets);
  EXPECT_EQ((TBox{1, 2, 3, 4}), Box(offsets));
  owner.Properties().SetRotate(true);
  offsets = {1, 2, 3, 4};
  owner.TestPainter()->AdjustTabElementOffsets(0, offsets);
  EXPECT_EQ((TBox{1, 0, 3, 0}), Box(offsets));
  // Bottom tabs paint turned by 180 degrees relative to the text: top and bottom swap.
  owner.Properties().SetRotate(false);
  owner.Properties().SetTabPosition(tpBottom);
  EXPECT_EQ(ra180, Tab(0)->GetRelativeTextRotationAngle());
  offsets = {1, 2, 3, 4};
  owner.TestPainter()->AdjustTabElementOffsets(0, offsets);
  EXPECT_EQ((TBox{1, 4, 3, 2}), Box(offsets));
}

TEST_F(TabStyle, PressableTabsShiftTheirContentWithTheActiveLookUnlessTurnedMinus90) {
  // Buttons press: the active (first) tab's content moves down a pixel; text
  // turned by -90 degrees moves the other way, so there the inactive tab's does.
  struct TRow {
    bool TopToBottom;
    int Tab;
    TBox Expected;
  };
  const TRow rows[] = {{false, 0, {1, 3, 3, 3}}, {false, 1, {1, 2, 3, 4}}, {true, 0, {1, 2, 3, 4}}, {true, 1, {1, 3, 3, 3}}};
  for (const TRow& row : rows) {
    SCOPED_TRACE(&row - rows);
    StyleOwner(2, 3, 300, 120, [&](TTabOwner& o) {
      if (!row.TopToBottom) return;
      o.Properties().SetRotate(true);
      o.Properties().SetOptions(TcxPCOptions(o.Properties().Options() | PCOptions({pcoTopToBottomText})));
    });
    TcxPCButtonedPainter& painter = Painter<TcxPCButtonedPainter>();
    ASSERT_TRUE(painter.PainterClass()->IsTabPressable());
    ASSERT_EQ(row.TopToBottom ? raMinus90 : ra0, FOwner->ViewInfo().GetTextRotationAngle());
    RECT offsets{1, 2, 3, 4};
    painter.AdjustTabElementOffsets(row.Tab, offsets);
    EXPECT_EQ(row.Expected, Box(offsets));
  }
}

// ---- The tab image list

TEST_F(TabControl, ImageListSizesAndErrors) {
  TcxCustomTabControlProperties p(nullptr);
  TcxPCImageList& images = p.Images();
  TImageList hot(nullptr);
  hot.SetSize(16, 24);
  images.SetBaseHotImages(&hot);
  EXPECT_EQ(16, images.BaseImageSize().cx);
  EXPECT_EQ(24, images.BaseImageSize().cy);
  for (TcxRotationAngle angle : {raPlus90, raMinus90, ra180}) {
    images.SetImageRotationAngle(angle);
    EXPECT_EQ(24, images.RotatedImageSize().cx);
    EXPECT_EQ(16, images.RotatedImageSize().cy);
  }
  images.SetImageRotationAngle(ra0);
  painters_test::TDib dib(40, 40);
  try {
    images.Draw(dib.Canvas(), 0, 0, false, true, false, clNone, 0);
    FAIL() << "drawn without a base list";
  } catch (const EdxException& e) {
    EXPECT_EQ(L"TcxPCImageList.Draw: BaseImages is not assigned", e.Message());
  }
  try {
    images.Draw(dib.Canvas(), 0, 0, true, true, false, clNone, 5);
    FAIL() << "drawn out of range";
  } catch (const EdxException& e) {
    EXPECT_EQ(L"TcxPCImageList.Draw: Index (5) must be between 0 and -1", e.Message());
  }
  int changes = 0;
  images.OnChange = [&](TObject*) { ++changes; };
  {
    TImageList gone(nullptr);
    images.SetBaseImages(&gone);
    EXPECT_EQ(1, changes);
  }
  EXPECT_EQ(nullptr, images.BaseImages());  // freed elsewhere: dropped
  images.OnChange = nullptr;
  images.SetBaseHotImages(nullptr);
}

// One list as both the base and the hot images, freed as is, or after either
// reference let it go: neither reference is left naming it, and the layout and
// paint that follow touch nothing of it.
TEST_F(TabStyle, OneListAsBaseAndHotImagesIsForgottenByBothWhenFreed) {
  enum class TFirst { Nothing, BaseCleared, HotCleared };
  for (TFirst first : {TFirst::Nothing, TFirst::BaseCleared, TFirst::HotCleared}) {
    SCOPED_TRACE(int(first));
    TTabOwner& owner = StyleOwner(1, 2);
    TcxCustomTabControlProperties& p = owner.Properties();
    testsupport::TFreedObjectWatch watch;
    auto* list = new testsupport::TGuarded<TImageList>(nullptr);
    list->SetSize(16, 16);
    TBitmap picture;
    picture.SetPixelFormat(TPixelFormat::pf24bit);
    picture.SetSize(16, 16);
    list->Add(picture, nullptr);
    p.Images().SetBaseImages(list);
    p.Images().SetBaseHotImages(list);
    p.Tabs().Tabs(0)->SetImageIndex(0);
    p.SetHotTrack(true);
    if (first == TFirst::BaseCleared) p.Images().SetBaseImages(nullptr);
    if (first == TFirst::HotCleared) p.Images().SetBaseHotImages(nullptr);
    delete list;
    EXPECT_EQ(nullptr, p.Images().BaseImages());
    EXPECT_EQ(nullptr, p.Images().BaseHotImages());
    owner.Relayout();
    owner.Controller().Mouse = {10, 10};  // over the first tab: the hot images are asked for
    owner.ViewInfo().UpdateHotTrack(0);
    Paint();
    EXPECT_EQ(0, watch.Touches());
    FOwner.reset();
  }
}

TEST_F(TabControl, RotatedImagesAreDrawnTurned) {
  TcxCustomTabControlProperties p(nullptr);
  TImageList list(nullptr);
  list.SetSize(8, 4);
  TBitmap picture;
  picture.SetPixelFormat(TPixelFormat::pf24bit);
  picture.SetSize(8, 4);
  picture.Canvas().Brush().SetColor(TColor(0x0000FF));
  picture.Canvas().FillRect({0, 0, 8, 4});
  picture.Canvas().Brush().SetColor(TColor(0x00FF00));
  picture.Canvas().FillRect({0, 0, 2, 2});  // a marker in the top-left corner
  list.Add(picture, nullptr);
  p.Images().SetBaseImages(&list);
  // The 2 x 2 marker of the top-left corner lands where each turn takes that corner.
  struct TRow {
    TcxRotationAngle Angle;
    int Width, Height;
    POINT Marker;  // its top-left pixel in the turned picture
  };
  const TRow rows[] = {{raPlus90, 4, 8, {0, 6}},  // counter-clockwise: bottom left
                       {raMinus90, 4, 8, {2, 0}},  // clockwise: top right
                       {ra180, 8, 4, {6, 2}}};     // bottom right
  for (const TRow& row : rows) {
    SCOPED_TRACE(int(row.Angle));
    p.Images().SetImageRotationAngle(row.Angle);
    painters_test::TDib dib(20, 20);
    p.Images().Draw(dib.Canvas(), 5, 5, false, true, false, clNone, 0);
    EXPECT_EQ(painters_test::kSentinel, dib.At(5 + row.Width, 5));
    EXPECT_EQ(painters_test::kSentinel, dib.At(5, 5 + row.Height));
    for (int y = 0; y < row.Height; ++y)
      for (int x = 0; x < row.Width; ++x) {
        const bool marker = x >= row.Marker.x && x < row.Marker.x + 2 && y >= row.Marker.y && y < row.Marker.y + 2;
        EXPECT_EQ(marker ? TColor(0x00FF00) : TColor(0x0000FF), dib.At(5 + x, 5 + y)) << x << "," << y;
      }
  }
  p.Images().SetBaseImages(nullptr);
}

}  // namespace
}  // namespace tabcontrol_test
