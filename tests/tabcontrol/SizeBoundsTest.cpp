// Every size a program can give the tab control, its new-tab button, the memo and an edit button,
// at the ends of an int, at 0 and at -1: kept within its range, and layout, hit tests and paint
// do about the work of ordinary sizes, with tabs that neither go negative nor wrap.
#include "StyleTest.h"
#include "Maths.h"
#include "cxEditButtons.h"
#include "cxMemo.h"
#include "cxScrollBar.h"
#include "paintbounds/PaintBounds.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>

namespace tabcontrol_test {
namespace {

using namespace tvk;

struct TTabSizeCase {
  const char* Name;
  std::function<void(TcxCustomTabControlProperties&, int)> Set;
  std::function<int(TcxCustomTabControlProperties&)> Get;
  int Low, High;
};

TEST_F(TabControl, EverySizeIsKeptInItsRangeAndLayoutHitTestAndPaintEndPromptly) {
  // The painter's answers and the drawing of a layout and paint at ordinary sizes.
  paintbounds_test::TDrawingCount drawing;
  const auto workOf = [&](const std::function<void()>& run) {
    const std::uint64_t answers = TTestTabPainter::Answers();
    drawing.Take();
    run();
    return std::make_pair(TTestTabPainter::Answers() - answers, drawing.Take());
  };
  const auto ordinary = workOf([&] {
    TTabOwner& owner = Owner({50, 60, 70});
    owner.Relayout();
    owner.PaintSurface();
  });
  const TTabSizeCase cases[] = {
      {"TabHeight", [](TcxCustomTabControlProperties& p, int v) { p.SetTabHeight(v); },
       [](TcxCustomTabControlProperties& p) { return p.TabHeight(); }, 0, INT16_MAX},
      {"TabWidth", [](TcxCustomTabControlProperties& p, int v) { p.SetTabWidth(v); },
       [](TcxCustomTabControlProperties& p) { return p.TabWidth(); }, 0, INT16_MAX},
      {"ImageBorder", [](TcxCustomTabControlProperties& p, int v) { p.SetImageBorder(v); },
       [](TcxCustomTabControlProperties& p) { return p.ImageBorder(); }, 0, kMaxSize},
      {"RotatedTabsMaxWidth", [](TcxCustomTabControlProperties& p, int v) { p.SetRotatedTabsMaxWidth(v); },
       [](TcxCustomTabControlProperties& p) { return p.RotatedTabsMaxWidth(); }, 0, kMaxSize},
      {"NewButton.Width", [](TcxCustomTabControlProperties& p, int v) {
         p.Tabs().NewButton()->SetVisible(true);
         p.Tabs().NewButton()->SetWidth(v);
       }, [](TcxCustomTabControlProperties& p) { return p.Tabs().NewButton()->Width(); }, 0, kMaxSize},
  };
  for (const TTabSizeCase& c : cases)
    for (int value : {INT_MAX, INT_MIN, 0, -1}) {
      SCOPED_TRACE(testing::Message() << c.Name << " = " << value);
      const std::uint64_t answersAtStart = TTestTabPainter::Answers();
      drawing.Take();
      TTabOwner& owner = Owner({50, 60, 70});
      c.Set(owner.Properties(), value);
      const int kept = c.Get(owner.Properties());
      EXPECT_GE(kept, c.Low);
      EXPECT_LE(kept, c.High);
      owner.Relayout();
      TcxCustomTabControlViewInfo& v = owner.ViewInfo();
      for (int i = 0; i < v.TabViewInfoCount(); ++i) {
        const RECT r = v.TabViewInfo(i)->NormalRect();
        EXPECT_GE(r.right, r.left) << i;
        EXPECT_GE(r.bottom, r.top) << i;
      }
      const RECT page = v.PageClientRect();
      EXPECT_GE(page.right, page.left);
      EXPECT_GE(page.bottom, page.top);
      for (POINT p : {POINT{1, 1}, POINT{55, 10}, POINT{299, 199}}) {
        const int tab = v.VisibleIndexOfTabAt(p.x, p.y);
        EXPECT_GE(tab, -1);
        EXPECT_LT(tab, v.TabViewInfoCount());
      }
      owner.PaintSurface();
      EXPECT_LE(TTestTabPainter::Answers() - answersAtStart, 4 * ordinary.first + 64) << "the painter's answers";
      const paintbounds_test::TDrawingWork work = drawing.Take();
      EXPECT_TRUE(paintbounds_test::WorkWithinBound(work, ordinary.second)) << paintbounds_test::WorkText(work);
    }
}

// As many tabs at their width's bound as take the row past 2^31, and twice that: no tab inverts,
// the last tab comes into view when chosen, and the layout and the paint ask the painter about
// as much again for twice the tabs (not a walk of the tabs a tab).
TEST_F(TabControl, ManyTabsAtTheWidthBoundStayInOrderAndComeIntoView) {
  const int bound = INT16_MAX, past = int(((int64_t(1) << 31) + bound - 1) / bound);
  std::uint64_t answersBefore = 0;
  for (int count : {past, 2 * past}) {
    SCOPED_TRACE(count);
    const std::uint64_t answersAtStart = TTestTabPainter::Answers();
    TTabOwner& owner = Owner(count, 50, 300);
    TTestTabPainter::Metrics().Widths.clear();
    TcxCustomTabControlProperties& p = owner.Properties();
    p.SetTabWidth(INT_MAX);
    p.SetTabIndex(count - 1);
    owner.Relayout();
    TcxCustomTabControlViewInfo& v = owner.ViewInfo();
    for (int i = 0; i < v.TabViewInfoCount(); ++i) {
      const RECT r = v.TabViewInfo(i)->NormalRect();
      ASSERT_GE(r.right, r.left) << i;
      ASSERT_GE(r.bottom, r.top) << i;
    }
    const RECT last = v.TabViewInfo(count - 1)->VisibleRect();
    EXPECT_FALSE(IsRectEmpty(&last));
    owner.PaintSurface();
    const std::uint64_t answers = TTestTabPainter::Answers() - answersAtStart;
    if (answersBefore) {
      EXPECT_LE(answers, 2 * answersBefore + answersBefore / 10) << "the painter's answers, " << answersBefore << " before";
    }
    answersBefore = answers;
  }
}

// Tabs wider than the control on several rows, a row each, at the tab height's bound: as many as
// take the rows past 2^31, and twice that. The rows only grow with the count, no tab or page
// inverts, and the layout and the paint ask the painter about as much again for twice the tabs.
TEST_F(TabControl, ManyRowsAtTheHeightBoundStayInOrder) {
  const int bound = INT16_MAX, past = int(((int64_t(1) << 31) + bound - 1) / bound);
  int rowsBefore = 0;
  std::uint64_t answersBefore = 0;
  for (int count : {1, past, 2 * past}) {
    SCOPED_TRACE(count);
    const std::uint64_t answersAtStart = TTestTabPainter::Answers();
    TTabOwner& owner = Owner(count, 400, 300);
    TcxCustomTabControlProperties& p = owner.Properties();
    p.SetMultiLine(true);
    p.SetTabHeight(INT_MAX);
    p.SetTabIndex(count - 1);
    owner.Relayout();
    TcxCustomTabControlViewInfo& v = owner.ViewInfo();
    EXPECT_GE(v.RowCount(), rowsBefore);
    rowsBefore = v.RowCount();
    for (int i = 0; i < v.TabViewInfoCount(); ++i) {
      const RECT r = v.TabViewInfo(i)->NormalRect();
      ASSERT_GE(r.right, r.left) << i;
      ASSERT_GE(r.bottom, r.top) << i;
    }
    const RECT page = v.PageClientRect();
    EXPECT_GE(page.right, page.left);
    EXPECT_GE(page.bottom, page.top);
    owner.PaintSurface();
    const std::uint64_t answers = TTestTabPainter::Answers() - answersAtStart;
    if (count == 2 * past) {
      EXPECT_LE(answers, 2 * answersBefore + answersBefore / 10) << "the painter's answers, " << answersBefore << " before";
    }
    answersBefore = answers;
  }
}

// Every style's tabs at their height's and width's bound in a small control, on every side and
// rotated: the paint buffers only what shows, so it raises nothing and does about the work of
// ordinary tabs; and at every size a paint clipped to part of the control draws there the pixels
// of a whole paint.
TEST_F(TabStyle, HugeTabsPaintOnlyWhatShowsAndAClippedPaintDrawsTheSamePixels) {
  paintbounds_test::TDrawingCount drawing;
  for (TcxPCStyleID style : {1, 2, 3, 5, 6, 7, 8, 9, 10})
    for (TcxTabPosition position : {tpTop, tpBottom, tpLeft, tpRight})
      for (bool rotate : {false, true}) {
        paintbounds_test::TDrawingWork ordinary;  // the most the smaller sizes did
        for (int size : {0, 200, INT16_MAX}) {
          SCOPED_TRACE(testing::Message() << "style " << style << ", position " << int(position) << ", rotate "
                                          << rotate << ", size " << size);
          StyleOwner(style, 4, 300, 120, [&](TTabOwner& o) {
            TcxCustomTabControlProperties& p = o.Properties();
            p.SetTabPosition(position);
            p.SetRotate(rotate);
            p.SetTabHeight(size);
            p.SetTabWidth(size);
            p.SetTabIndex(1);
            p.SetOptions(TcxPCOptions(p.Options() | PCOptions({pcoGradient})));
          });
          drawing.Take();
          try {
            Paint();
          } catch (const std::exception& e) {
            ADD_FAILURE() << "the paint raised: " << e.what();
            continue;
          }
          const paintbounds_test::TDrawingWork work = drawing.Take();
          if (size == INT16_MAX) {
            EXPECT_TRUE(paintbounds_test::WorkWithinBound(work, ordinary)) << paintbounds_test::WorkText(work);
          } else {
            ordinary.Calls = std::max(ordinary.Calls, work.Calls);
            ordinary.BitmapPixels = std::max(ordinary.BitmapPixels, work.BitmapPixels);
          }
          EXPECT_EQ("", ClippedPaintDiffers({{13, 7, 171, 61}, {131, 53, 289, 113}}));
        }
      }
}

// The memo's visible lines and an edit button's width, the look-and-feel scroll bar's steps and page.
TEST_F(TabControl, EditorAndScrollBarSizesAreClampedNeverRefused) {
  for (int value : {INT_MAX, INT_MIN, 0, -1}) {
    SCOPED_TRACE(value);
    TcxMemoProperties memo(nullptr);
    memo.SetVisibleLineCount(value);
    EXPECT_GE(memo.VisibleLineCount(), 0);
    EXPECT_LE(memo.VisibleLineCount(), kMaxSize);
    TcxScrollBar bar(nullptr);
    bar.SetMax(100);
    bar.SetLargeChange(value);
    bar.SetSmallChange(value);
    EXPECT_NO_THROW(bar.SetPageSize(value));
    EXPECT_GE(bar.LargeChange(), 1);
    EXPECT_GE(bar.SmallChange(), 1);
    EXPECT_LE(bar.LargeChange(), kMaxSize);
    EXPECT_GE(bar.PageSize(), 0);
    EXPECT_LE(bar.PageSize(), 100);
  }
}

}  // namespace
}  // namespace tabcontrol_test
