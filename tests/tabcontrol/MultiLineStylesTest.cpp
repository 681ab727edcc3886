// Multi-line tab controls in the drawn styles: with the first tab active over
// three rows its row moves next to the page, so the rows are shown in another
// order than the tabs run. Each style must paint a row by the tabs shown there.
#include "StyleTest.h"

#include <vector>

namespace tabcontrol_test {
namespace {

using namespace tvk;

class MultiLineStyle : public TabStyle {
protected:
  // Nine tabs of 60 pixels in three rows of three, the first tab active.
  // Ragged rows leave room after their last tab.
  TTabOwner& ThreeRows(TcxPCStyleID AStyle, TcxTabPosition APosition, bool ARagged = false) {
    TTabOwner& owner = StyleOwner(AStyle, 9, 200, 200, [&](TTabOwner& o) {
      o.Properties().SetMultiLine(true);
      o.Properties().SetTabWidth(60);
      o.Properties().SetTabPosition(APosition);
      o.Properties().SetRaggedRight(ARagged);
    });
    EXPECT_EQ(3, owner.ViewInfo().RowCount());
    EXPECT_EQ(0, owner.ViewInfo().MainTabVisibleIndex());
    return owner;
  }
  // The visible index of the tabs shown in each row, from the top down.
  std::vector<std::vector<int>> ShownRows() {
    std::vector<std::vector<int>> rows(std::size_t(FOwner->ViewInfo().RowCount()));
    for (int i = 0; i < FOwner->ViewInfo().TabViewInfoCount(); ++i) rows[std::size_t(Tab(i)->VisibleRow())].push_back(i);
    return rows;
  }
  // The row next to the page holds the active tab.
  int ActiveRow() { return Tab(0)->VisibleRow(); }
};

const TcxTabPosition kTopAndBottom[] = {tpTop, tpBottom};
const TcxTabPosition kEveryPosition[] = {tpTop, tpBottom, tpLeft, tpRight};

// The pixel AStep pixels beyond the middle of R's side facing the page.
POINT TowardThePage(const RECT& R, TcxTabPosition APosition, int AStep) {
  const int x = (R.left + R.right) / 2, y = (R.top + R.bottom) / 2;
  switch (APosition) {
    case tpTop: return {x, R.bottom + AStep};
    case tpBottom: return {x, R.top - 1 - AStep};
    case tpLeft: return {R.right + AStep, y};
    default: return {R.left - 1 - AStep, y};
  }
}

// The outermost row: the first for tabs on top or on the left, else the last.
int OutermostRow(TcxTabPosition APosition) { return APosition == tpTop || APosition == tpLeft ? 0 : 2; }

TEST_F(MultiLineStyle, UltraFlatDrawsTheBlackEdgeOfTheActiveRowOnThatRow) {
  for (TcxTabPosition position : kEveryPosition) {
    SCOPED_TRACE(int(position));
    ThreeRows(6, position);
    Paint();
    const auto rows = ShownRows();
    for (int row = 0; row < int(rows.size()); ++row) {
      SCOPED_TRACE(row);
      // Beside the row's last tab, which is never the active one; the three
      // edge lines lie between the tab and the page, the outermost first.
      const RECT r = Tab(rows[std::size_t(row)].back())->NormalRect();
      const bool active = row == ActiveRow();
      EXPECT_EQ(active ? Rgb(clBlack) : Rgb(clBtnFace), Pixel(TowardThePage(r, position, 0)));
      EXPECT_EQ(active ? Rgb(clBtnFace) : Rgb(clBlack), Pixel(TowardThePage(r, position, 1)));
    }
  }
}

TEST_F(MultiLineStyle, SlantedStretchesTheRowNextToThePageAndClosesOffTheInnerRows) {
  for (TcxTabPosition position : kTopAndBottom) {
    SCOPED_TRACE(int(position));
    TTabOwner& owner = ThreeRows(9, position, true);
    Paint();
    const auto rows = ShownRows();
    for (int row = 0; row < int(rows.size()); ++row) {
      SCOPED_TRACE(row);
      const RECT first = Tab(rows[std::size_t(row)].front())->VisibleRect();
      const RECT last = Tab(rows[std::size_t(row)].back())->VisibleRect();
      ASSERT_LT(last.right, owner.Width() - 1);  // room beyond the row's tabs
      // Only the row next to the page carries its base line on past its tabs.
      const int base = position == tpTop ? first.bottom : first.top - 1;
      EXPECT_EQ(row == ActiveRow(), Pixel(owner.Width() - 1, base) == Rgb(clBtnShadow));
      // The slanted left end of every row but the outermost is closed by a line.
      EXPECT_EQ(row != OutermostRow(position), Pixel(0, (first.top + first.bottom) / 2) == Rgb(clBtnShadow));
    }
  }
}

TEST_F(MultiLineStyle, TabsGiveTheActiveTabsCornersTheColoursOfItsRowEnds) {
  for (TcxTabPosition position : kEveryPosition) {
    SCOPED_TRACE(int(position));
    TTabOwner& owner = ThreeRows(1, position);
    Paint();
    // The active tab opens its row and is not the outermost row: its first
    // corner shows the control's colour, its second the button face.
    ASSERT_NE(OutermostRow(position), ActiveRow());
    TColor first, second;
    Painter<TcxPCTabsPainter>().GetTabCornerColors(0, first, second);
    EXPECT_EQ(owner.OwnColor, first);
    EXPECT_EQ(clBtnFace, second);
    // Painted at the row's start: the left end, or the bottom for rows running bottom to top.
    const RECT r = Tab(0)->FullRect();
    const POINT corners[4][2] = {{{r.left, r.top}, {r.left + 1, r.top}},
                                 {{r.left, r.bottom - 1}, {r.left + 1, r.bottom - 1}},
                                 {{r.left, r.bottom - 1}, {r.left + 1, r.bottom - 1}},
                                 {{r.right - 1, r.bottom - 1}, {r.right - 2, r.bottom - 1}}};
    for (const POINT& pixel : corners[position]) EXPECT_EQ(Rgb(owner.OwnColor), Pixel(pixel));
    // A tab in the outermost row shows the control's colour at both corners.
    const int outermost = ShownRows()[std::size_t(OutermostRow(position))][1];
    Painter<TcxPCTabsPainter>().GetTabCornerColors(outermost, first, second);
    EXPECT_EQ(owner.OwnColor, first);
    EXPECT_EQ(owner.OwnColor, second);
  }
}

TEST_F(MultiLineStyle, NativeTabsTakeTheEdgePartsOfTheRowTheyAreShownIn) {
  for (TcxTabPosition position : kEveryPosition) {
    SCOPED_TRACE(int(position));
    ThreeRows(1, position);
    TcxPCTabsPainter& painter = Painter<TcxPCTabsPainter>();
    for (const std::vector<int>& row : ShownRows()) {
      ASSERT_EQ(3u, row.size());
      for (std::size_t place = 0; place < 3; ++place) {
        const int tab = row[place];
        SCOPED_TRACE(tab);
        int part = 0, state = 0;
        painter.GetTabNativePartAndState(tab, part, state);
        // Left-edge item, item, right-edge item; the active tab's top-item variants.
        const int parts[2][3] = {{2, 1, 3}, {6, 5, 7}};
        EXPECT_EQ(parts[tab == 0 ? 1 : 0][place], part);
      }
    }
  }
}

}  // namespace
}  // namespace tabcontrol_test
