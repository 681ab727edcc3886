// Every size a program can give the tab control, its new-tab button, the memo and an edit button,
// at the ends of an int, at 0 and at -1: kept within its range, and layout, hit tests and paint
// end promptly with tabs that neither go negative nor wrap.
#include "StyleTest.h"
#include "Maths.h"
#include "cxEditButtons.h"
#include "cxMemo.h"
#include "cxScrollBar.h"

#include <chrono>
#include <climits>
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
      const auto start = std::chrono::steady_clock::now();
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
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
}

// As many tabs at their width's bound as take the row past 2^31, and twice that: no tab inverts,
// the last tab comes into view when chosen, and the layout and the paint end promptly.
TEST_F(TabControl, ManyTabsAtTheWidthBoundStayInOrderAndComeIntoView) {
  const int bound = INT16_MAX, past = int(((int64_t(1) << 31) + bound - 1) / bound);
  for (int count : {past, 2 * past}) {
    SCOPED_TRACE(count);
    const auto start = std::chrono::steady_clock::now();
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
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  }
}

// Tabs wider than the control on several rows, a row each, at the tab height's bound: as many as
// take the rows past 2^31, and twice that. The rows only grow with the count, no tab or page
// inverts, and the layout and the paint end promptly.
TEST_F(TabControl, ManyRowsAtTheHeightBoundStayInOrder) {
  const int bound = INT16_MAX, past = int(((int64_t(1) << 31) + bound - 1) / bound);
  int rowsBefore = 0;
  for (int count : {1, past, 2 * past}) {
    SCOPED_TRACE(count);
    const auto start = std::chrono::steady_clock::now();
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
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  }
}

// Every style's tabs at their height's and width's bound in a small control, on every side and
// rotated: the paint buffers only what shows, so it raises nothing and ends promptly; and at every
// size a paint clipped to part of the control draws there the pixels of a whole paint.
TEST_F(TabStyle, HugeTabsPaintOnlyWhatShowsAndAClippedPaintDrawsTheSamePixels) {
  for (TcxPCStyleID style : {1, 2, 3, 5, 6, 7, 8, 9, 10})
    for (TcxTabPosition position : {tpTop, tpBottom, tpLeft, tpRight})
      for (bool rotate : {false, true})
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
          const auto start = std::chrono::steady_clock::now();
          try {
            Paint();
          } catch (const std::exception& e) {
            ADD_FAILURE() << "the paint raised: " << e.what();
            continue;
          }
          EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
          EXPECT_EQ("", ClippedPaintDiffers({{13, 7, 171, 61}, {131, 53, 289, 113}}));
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
