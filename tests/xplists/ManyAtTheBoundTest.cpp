// The styled list box's rows at the item-height bound, as many as take their heights past 2^31 and
// twice that: the scroll range only grows with the count, the user's keys bring the last item and
// one past 2^31 into view, no item inverts, paint draws what one item's list draws, and each
// item's text is measured a few times.
#include "Maths.h"
#include "XPLists.h"
#include "XPListsTest.h"
#include "support/DrawingCount.h"
#include "support/RealInput.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

namespace xplists_test {
namespace {

using tvk::TXPListBox;

struct ListManyAtTheBound : ListsFixture {
  testsupport::TUserHand Hand;
};

bool Shows(TXPListBox& list, int index) {
  const RECT r = list.ItemRect(index), client = list.ClientRect();
  RECT shown{};
  return IntersectRect(&shown, &r, &client) != FALSE;
}

TEST_F(ListManyAtTheBound, ManyRowsAtTheHeightBoundStayInOrderAndComeIntoView) {
  int rangeBefore = 0;
  testsupport::TDrawingCount drawing;
  testsupport::TDrawingWork one;
  for (int count : {1, 2049, 4098}) {
    SCOPED_TRACE(count);
    drawing.Take();
    auto* list = Make<TXPListBox>(10, 10, 200, 200);
    list->SetStyle(tvk::TListBoxStyle::lbOwnerDrawFixed);
    list->SetItemHeight(INT_MAX);
    WithinUpdate(list->Items(), [&] {
      for (int i = 0; i < count; ++i) list->Items().Add(L"item" + std::to_wstring(i));
    });
    EXPECT_GE(list->VertScrollBar().Max(), rangeBefore);
    rangeBefore = list->VertScrollBar().Max();
    list->SetItemIndex(0);
    ASSERT_TRUE(testsupport::TakeKeyboard(list->Handle()));
    testsupport::PressKey(VK_END);
    EXPECT_EQ(count - 1, list->ItemIndex());
    EXPECT_TRUE(Shows(*list, count - 1)) << "the last item";
    // From the top, the key up to the item that lies 2^31 below the first.
    if (count > 2049) {
      list->SetTopIndex(0);
      list->SetItemIndex(2049);
      testsupport::PressKey(VK_UP);
      EXPECT_EQ(2048, list->ItemIndex());
      EXPECT_TRUE(Shows(*list, 2048)) << "the item 2^31 below the first";
    }
    for (int index : {0, 1, 2047, 2048, count - 1}) {
      if (index >= count) continue;
      const RECT r = list->ItemRect(index);
      EXPECT_GE(r.right, r.left) << index;
      EXPECT_GE(r.bottom, r.top) << index;
    }
    list->Invalidate();
    UpdateWindow(list->Handle());
    delete list;
    const testsupport::TDrawingWork work = drawing.Take();
    if (count == 1) one = work;
    EXPECT_TRUE(testsupport::WorkWithinBound(work, one))
        << testsupport::WorkText(work) << " where one item makes " << testsupport::WorkText(one);
    // The widest item is found by measuring each: a few times each, never once per other item.
    EXPECT_LE(work.TextMeasures, 4 * std::uint64_t(count) * std::max<std::uint64_t>(one.TextMeasures, 1) + 64)
        << "texts measured, where one item's list measures " << one.TextMeasures;
  }
}

}  // namespace
}  // namespace xplists_test
