// The look-and-feel scroll bar's thumb at every length of the bar from 0 to
// 200 pixels, dragged by real input a few pixels each way (support/DragTable.h).
#include "LookAndFeelDrags.h"

#include "cxScrollBar.h"
#include "lookandfeel/LookAndFeelTest.h"
#include "support/DragTable.h"

namespace cxcontrols_test {
namespace {

using namespace tvk;
using testsupport::TDraggable;
using testsupport::TDragSubject;

// A bar over 0..100 with a page of 10, its thumb grabbed from the middle.
class TBarThumb : public TDragSubject {
public:
  TBarThumb(TForm& form, int index, bool vertical) : FVertical(vertical), FAt{20 + 300 * index, 20} {
    FBar = new TcxScrollBar(&form);
    FBar->SetParent(&form);
    if (vertical) FBar->SetKind(TScrollBarKind::sbVertical);
    FBar->SetPageSize(10);
    FBar->HandleNeeded();
  }
  void SetLength(int length) override {
    FBar->SetBounds(FAt.x, FAt.y, FVertical ? kThickness : length, FVertical ? length : kThickness);
    FBar->SetParams(45, 0, 100);
  }
  std::optional<POINT> Grip() override {
    RECT shown{};
    const RECT client = Bounds();
    if (!IntersectRect(&shown, &FBar->ViewInfo()->ThumbnailRect(), &client)) return std::nullopt;
    return POINT{(shown.left + shown.right) / 2, (shown.top + shown.bottom) / 2};
  }
  std::int64_t Value() override { return FBar->Position(); }
  bool Vertical() override { return FVertical; }
  RECT Bounds() override { return FBar->ClientRect(); }
  std::vector<std::pair<std::string, RECT>> Parts() override {
    const TcxScrollBarViewInfo& info = *FBar->ViewInfo();
    return {{"start arrow", info.TopLeftArrowRect()}, {"end arrow", info.BottomRightArrowRect()},
            {"thumb", info.ThumbnailRect()},          {"page before the thumb", info.PageUpRect()},
            {"page after the thumb", info.PageDownRect()}};
  }
  POINT ClientToScreen(POINT p) override { return FBar->ClientToScreen(p); }

private:
  static constexpr int kThickness = 17;
  TcxScrollBar* FBar;
  bool FVertical;
  POINT FAt;
};

// A row of the table and the class whose mouse handling drags its part.
struct TDragRow {
  const char* Class;
  TDraggable Drag;
};

// A bar of no length keeps the layout it had: nothing of it shows or can be pressed.
const TDragRow kRows[] = {
    {"TcxScrollBar",
     {"horizontal", [](TForm& f, int i) { return std::make_unique<TBarThumb>(f, i, false); }, 200, 1, 1}},
    {"TcxScrollBar", {"vertical", [](TForm& f, int i) { return std::make_unique<TBarThumb>(f, i, true); }, 64, 4, 1}},
};

using DragsAtEveryLength = laf_test::LookAndFeel;

TEST_F(DragsAtEveryLength, TheScrollBarsThumbFollowsThePointerAndItsPartsStayWithinTheBar) {
  for (const TDragRow& row : kRows) EXPECT_TRUE(testsupport::DragsFollowThePointer(row.Drag));
}

}  // namespace

std::set<std::string> DraggedAtEveryLength() {
  std::set<std::string> classes;
  for (const TDragRow& row : kRows) classes.insert(row.Class);
  return classes;
}
}  // namespace cxcontrols_test
