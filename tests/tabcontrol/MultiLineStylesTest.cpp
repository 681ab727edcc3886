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

TEST_F(MultiLineStyle, UltraFlatDrawsTheBlackEdgeOfTheActiveRowOnThatRow) {
  for (TcxTabPosition position : kTopAndBottom) {
    SCOPED_TRACE(int(position));
    ThreeRows(6, position);
    Paint();
    const auto rows = ShownRows();
    for (int row = 0; row < int(rows.size()); ++row) {
      SCOPED_TRACE(row);
      // Under the row's last tab, which is never the active one; the three
      // edge lines lie between the tab and the page, the outermost last.
      const RECT r = Tab(rows[std::size_t(row)].back())->NormalRect();
      const int x = (r.left + r.right) / 2;
      const int outer = position == tpTop ? r.bottom : r.top - 1;
      const int middle = position == tpTop ? r.bottom + 1 : r.top - 2;
      const bool active = row == ActiveRow();
      EXPECT_EQ(active ? Rgb(clBlack) : Rgb(clBtnFace), Pixel(x, outer));
      EXPECT_EQ(active ? Rgb(clBtnFace) : Rgb(clBlack), Pixel(x, middle));
    }
  }
}

TEST_F(MultiLineStyle, SlantedStretchesTheRowNextToThePageAndClosesOffTheInnerRows) {
  for (TcxTabPosition position : kTopAndBottom) {
    SCOPED_TRACE(int(position));
    TTabOwner& owner = ThreeRows(9, position, true);
    Paint();
    const auto rows = ShownRows();
    const int outermost = position == tpTop ? 0 : 2;
    for (int row = 0; row < int(rows.size()); ++row) {
      SCOPED_TRACE(row);
      const RECT first = Tab(rows[std::size_t(row)].front())->VisibleRect();
      const RECT last = Tab(rows[std::size_t(row)].back())->VisibleRect();
      ASSERT_LT(last.right, owner.Width() - 1);  // room beyond the row's tabs
      // Only the row next to the page carries its base line on past its tabs.
      const int base = position == tpTop ? first.bottom : first.top - 1;
      EXPECT_EQ(row == ActiveRow(), Pixel(owner.Width() - 1, base) == Rgb(clBtnShadow));
      // The slanted left end of every row but the outermost is closed by a line.
      EXPECT_EQ(row != outermost, Pixel(0, (first.top + first.bottom) / 2) == Rgb(clBtnShadow));
    }
  }
}

TEST_F(MultiLineStyle, TabsGiveTheActiveTabsCornersTheColoursOfItsRowEnds) {
  for (TcxTabPosition position : kTopAndBottom) {
    SCOPED_TRACE(int(position));
    TTabOwner& owner = ThreeRows(1, position);
    Paint();
    // The active tab opens its row and is not the outermost row: its first
    // corner shows the control's colour, its second the button face.
    ASSERT_NE(position == tpTop ? 0 : 2, ActiveRow());
    TColor first, second;
    Painter<TcxPCTabsPainter>().GetTabCornerColors(0, first, second);
    EXPECT_EQ(owner.OwnColor, first);
    EXPECT_EQ(clBtnFace, second);
    const RECT r = Tab(0)->FullRect();
    const int y = position == tpTop ? r.top : r.bottom - 1;
    EXPECT_EQ(Rgb(owner.OwnColor), Pixel(r.left, y));
    EXPECT_EQ(Rgb(owner.OwnColor), Pixel(r.left + 1, y));
    // A tab in the outermost row shows the control's colour at both corners.
    const auto rows = ShownRows();
    const int outermost = rows[position == tpTop ? 0 : 2][1];
    Painter<TcxPCTabsPainter>().GetTabCornerColors(outermost, first, second);
    EXPECT_EQ(owner.OwnColor, first);
    EXPECT_EQ(owner.OwnColor, second);
  }
}

TEST_F(MultiLineStyle, NativeTabsTakeTheEdgePartsOfTheRowTheyAreShownIn) {
  for (TcxTabPosition position : kTopAndBottom) {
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
