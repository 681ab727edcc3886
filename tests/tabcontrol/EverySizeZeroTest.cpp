// The tab control in each style, on several rows and rotated, with every size a program can set at
// 0 at once (tab height and width, the new-tab button's, the image border, the
// rotated tabs' width, the font), the control itself 0 x 0 and then ordinary: nothing raises,
// the paint does about the work of ordinary sizes, no tab or page rectangle inverts, and the hit
// test a click goes through finds the tab under it.
#include "StyleTest.h"
#include "cxPCPainters.h"
#include "paintbounds/PaintBounds.h"

#include <string>

namespace tabcontrol_test {
namespace {

using namespace tvk;

void ExpectLaidOutSanely(TTabOwner& owner, const char* when) {
  TcxCustomTabControlViewInfo& v = owner.ViewInfo();
  for (int i = 0; i < v.TabViewInfoCount(); ++i) {
    const RECT r = v.TabViewInfo(i)->NormalRect();
    EXPECT_TRUE(r.right >= r.left && r.bottom >= r.top) << "tab " << i << " inverted " << when;
  }
  const RECT page = v.PageClientRect();
  EXPECT_TRUE(page.right >= page.left && page.bottom >= page.top) << "page inverted " << when;
}

TEST_F(TabStyle, EveryStyleAtEverySizeZeroLaysOutPaintsAndFindsATabOnceGrown) {
  struct TLayout {
    const char* Name;
    bool MultiLine, Rotate;
  };
  const TLayout layouts[] = {{"one row", false, false}, {"several rows", true, false}, {"rotated", false, true}};
  paintbounds_test::TDrawingCount drawing;
  for (TcxPCStyleID style : {1, 2, 3, 5, 6, 7, 8, 9, 10})
    for (const TLayout& layout : layouts) try {
      SCOPED_TRACE(testing::Message() << "style " << style << ", " << layout.Name);
      // The same tabs at ordinary sizes: the drawing a paint of them does.
      StyleOwner(style, 6, 300, 200, [&](TTabOwner& o) {
        o.Properties().SetMultiLine(layout.MultiLine);
        o.Properties().SetRotate(layout.Rotate);
      });
      drawing.Take();
      Paint();
      const paintbounds_test::TDrawingWork ordinary = drawing.Take();
      TTabOwner& owner = StyleOwner(style, 6, 300, 200, [&](TTabOwner& o) {
        TcxCustomTabControlProperties& p = o.Properties();
        p.SetMultiLine(layout.MultiLine);
        p.SetRotate(layout.Rotate);
        p.SetTabHeight(0);
        p.SetTabWidth(0);
        p.SetImageBorder(0);
        p.SetRotatedTabsMaxWidth(0);
        p.Tabs().NewButton()->SetVisible(true);
        p.Tabs().NewButton()->SetWidth(0);
        o.OwnFont().SetHeight(0);
      });
      owner.Resize(0, 0);
      ExpectLaidOutSanely(owner, "at 0 x 0");
      owner.Resize(300, 200);
      drawing.Take();
      Paint();
      const paintbounds_test::TDrawingWork work = drawing.Take();
      EXPECT_TRUE(paintbounds_test::WorkWithinBound(work, ordinary)) << paintbounds_test::WorkText(work);
      ExpectLaidOutSanely(owner, "grown again");
      // Where a click on the second tab lands, the hit test finds that tab.
      const RECT second = Tab(1)->VisibleRect();
      if (!IsRectEmpty(&second)) {
        const POINT at{(second.left + second.right) / 2, (second.top + second.bottom) / 2};
        EXPECT_EQ(1, owner.ViewInfo().VisibleIndexOfTabAt(at.x, at.y));
      } else {
        ADD_FAILURE() << "the second tab shows nowhere";
      }
    } catch (...) {
      ADD_FAILURE() << "style " << style << ", " << layout.Name << ": "
                    << UTF8Encode(ExceptionMessage(std::current_exception()));
    }
}

}  // namespace
}  // namespace tabcontrol_test
