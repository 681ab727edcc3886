// The themed tab control with many tabs or a font far taller than it: a
// paint and a change of the current tab measure each caption at most once and
// draw only the tabs that show, and the strip's buffer covers what shows.
#include "PaintBounds.h"

#include "Forms.h"
#include "XPPageControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace paintbounds_test {
namespace {

using namespace tvk;

// Counts the tabs it draws.
class TCountingTabControl : public TWinXPCustomTabControl {
public:
  using TWinXPCustomTabControl::TWinXPCustomTabControl;
  int TabsDrawn = 0;

protected:
  void DrawTab(int index, RECT rect, bool current) override {
    ++TabsDrawn;
    TWinXPCustomTabControl::DrawTab(index, rect, current);
  }
};

struct TabStripPaint : TOnAShownForm<500, 300> {
  TCountingTabControl* Tabs = new TCountingTabControl(Form.get());
  TcxBitmap32 Surface{400, 200};
  TabStripPaint() {
    Tabs->SetBounds(0, 0, 400, 200);
    Tabs->SetParent(Form.get());
    Tabs->HandleNeeded();
  }
  void Fill(int count) {
    tvk::WithinUpdate(Tabs->Tabs(), [&] {
      for (int i = 0; i < count; ++i) Tabs->Tabs().Add(L"Tab " + std::to_wstring(i));
    });
  }
  void Paint() { TOnAShownForm::Paint(*Tabs, Surface.Canvas().Handle()); }
};

TEST_F(TabStripPaint, ManyTabsAreMeasuredOnceAndOnlyThoseThatShowAreDrawn) {
  constexpr int kTabs = 200;
  Fill(kTabs);
  TDrawingCount count;
  for (int selected : {0, kTabs - 1}) {
    SCOPED_TRACE("current tab " + std::to_string(selected));
    count.Take();
    Tabs->SetTabIndex(selected);
    EXPECT_LE(count.Take().TextMeasures, std::uint64_t(kTabs)) << "choosing the tab";
    Tabs->TabsDrawn = 0;
    Paint();
    EXPECT_LE(count.Take().TextMeasures, std::uint64_t(kTabs)) << "one paint";
    // About 50 pixels a tab on a strip 400 wide.
    EXPECT_LE(Tabs->TabsDrawn, 12);
    EXPECT_GE(Tabs->TabsDrawn, 2);
  }
}

TEST_F(TabStripPaint, AFontFarTallerThanTheControlBuffersOnlyWhatShows) {
  Tabs->Tabs().Add(L"One");
  Tabs->Tabs().Add(L"Two");
  TDrawingCount count;
  Paint();
  count.Take();
  Paint();
  const TDrawingWork usual = count.Take();
  Tabs->Font().SetHeight(-30000);
  Paint();
  const TDrawingWork tall = count.Take();
  EXPECT_LE(tall.BitmapPixels, 4 * usual.BitmapPixels + 400 * 200)
      << WorkText(tall) << " where the usual font makes " << WorkText(usual);
}

}  // namespace
}  // namespace paintbounds_test
