// The styled list box beyond one column: columns, hot tracking, the
// auto-scroll pace, owner drawing, automatic dragging, check glyphs and the
// border in every look.
#include "XPLists.h"
#include "XPListsTest.h"
#include "support/RealInput.h"

#include <string>

namespace {

using tvk::TXPListBox;

struct ListLayoutTest : xplists_test::ListsFixture {
  // A list of Count items with exactly Rows whole rows in its view.
  TXPListBox* MakeRows(int count, int rows, int columns = 0) {
    auto* list = Make<TXPListBox>(10, 10, 300, 100);
    list->SetColumns(columns);
    const int frame = list->Height() - list->ClientHeight();
    list->SetBounds(10, 10, 300, frame + rows * list->GetRowHeight(0));
    list->Items().BeginUpdate();
    for (int i = 0; i < count; ++i) list->Items().Add(L"item" + std::to_wstring(i));
    list->Items().EndUpdate();
    return list;
  }
  static void MoveTo(TXPListBox* list, int x, int y) { testsupport::MoveMouseTo(list->ClientToScreen(POINT{x, y})); }
  // The pointer moved over List with the mouse's messages alone handled
  // until Arrived holds: a repaint the move asked for is still pending.
  template <class Arrived>
  static void MoveLeavingPaints(TXPListBox* list, int x, int y, Arrived arrived) {
    {
      testsupport::TInputLeftToLoop left;
      MoveTo(list, x, y);
    }
    MSG msg;
    for (const DWORD start = GetTickCount(); !arrived() && GetTickCount() - start < 2000; Sleep(1))
      while (PeekMessageW(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) DispatchMessageW(&msg);
  }
};

TEST_F(ListLayoutTest, ColumnsScrollByWholeColumns) {
  auto* list = MakeRows(32, 5, 3);
  // The horizontal bar takes room below the rows: five rows still fit.
  const int frame = list->Height() - list->ClientHeight();
  list->SetBounds(10, 10, 300, frame + 5 * list->GetRowHeight(0) + list->HorzScrollBar().Height());
  ASSERT_EQ(list->ColumnCount(), 5);
  EXPECT_EQ(list->VisibleCount(), 15);
  EXPECT_EQ(list->GetNeededColumns(), 7);
  EXPECT_FALSE(list->VertScrollBar().Visible()) << "columns scroll sideways";
  EXPECT_TRUE(list->HorzScrollBar().Visible());

  list->SetTopIndex(30);
  EXPECT_EQ(list->TopIndex(), 20) << "at most 7 x 5 - 15, on a column's first item";
  EXPECT_EQ(list->HorzScrollBar().Min(), 0);
  EXPECT_EQ(list->HorzScrollBar().Max(), 6);
  EXPECT_EQ(list->HorzScrollBar().Position(), 4);
  list->SetTopIndex(7);
  EXPECT_EQ(list->TopIndex(), 5);

  testsupport::TUserHand hand;
  ASSERT_TRUE(testsupport::TakeKeyboard(list->Handle()));
  list->SetItemIndex(6);
  testsupport::PressKey(VK_RIGHT);
  EXPECT_EQ(list->ItemIndex(), 11) << "one column right";
  testsupport::PressKey(VK_LEFT);
  testsupport::PressKey(VK_LEFT);
  EXPECT_EQ(list->ItemIndex(), 1);

  // The item under a point: column by x, row by y, from the top item.
  const int width = (list->ClientWidth()) / 3;
  const int row = list->GetRowHeight(0);
  list->SetTopIndex(5);
  EXPECT_EQ(list->ItemAtPos(POINT{width + 3, 2 * row + 1}, true), 5 + 5 + 2);
  RECT r = list->ItemRect(12);
  EXPECT_EQ(r.left, width);
  EXPECT_EQ(r.top, 2 * row);

  // The wheel moves whole columns.
  MoveTo(list, 5, 5);
  testsupport::TurnWheel(-1);
  EXPECT_EQ(list->TopIndex(), 10);
}

TEST_F(ListLayoutTest, ADragOutsideTheRowsPacesTheScrollTimerByTheDistance) {
  form->SetTop(300);  // room above for the pointer
  auto* list = MakeRows(50, 4);
  testsupport::TUserHand hand;
  MoveTo(list, 5, 2);
  testsupport::MouseDown();
  struct Case {
    int y;  // below the client area by (y - height + 1)
    bool running;
    unsigned interval;
  };
  const int h = list->ClientHeight();
  const Case cases[] = {{h + 9, true, 300}, {h + 49, true, 300}, {h + 50, true, 75},
                        {h + 99, true, 75}, {h + 100, true, 25}, {-120, true, 25},
                        {-30, true, 300},   {h / 2, false, 300}};
  for (const Case& c : cases) {
    MoveTo(list, 5, c.y);
    EXPECT_EQ(list->ScrollTimer().Enabled(), c.running) << "at " << c.y;
    if (c.running) {
      EXPECT_EQ(list->ScrollTimer().Interval(), c.interval) << "at " << c.y;
    }
  }
  MoveTo(list, 5, h + 200);
  testsupport::MouseUp();
  EXPECT_FALSE(list->ScrollTimer().Enabled()) << "the release stops it";
  MoveTo(list, 5, h + 210);
  EXPECT_FALSE(list->ScrollTimer().Enabled()) << "without the button nothing scrolls";
}

// The button held beyond the rows, the pointer still: each tick moves the
// current item on and the list scrolls after it, with and without MultiSelect.
TEST_F(ListLayoutTest, AButtonHeldBeyondTheRowsScrollsTheListAfterTheCurrentItem) {
  for (bool multi : {true, false}) {
    SCOPED_TRACE(multi ? "MultiSelect" : "single selection");
    auto* list = MakeRows(50, 8);
    list->SetMultiSelect(multi);
    const int row = list->GetRowHeight(0);
    const int h = list->ClientHeight();
    auto shown = [&] {
      const int item = list->ItemIndex();
      return list->TopIndex() <= item && item < list->TopIndex() + list->VisibleCount();
    };
    testsupport::TUserHand hand;
    testsupport::MoveMouseTo(list->ClientToScreen(POINT{5, row + 2}));
    testsupport::MouseDown();
    ASSERT_EQ(1, list->ItemIndex());
    testsupport::MoveMouseTo(list->ClientToScreen(POINT{5, h + 30}));
    testsupport::PumpFor(800);
    EXPECT_GT(list->TopIndex(), 0);
    EXPECT_GT(list->ItemIndex(), 8);
    EXPECT_TRUE(shown()) << list->TopIndex() << " " << list->ItemIndex();
    // Back above the rows: up again, the current item still in view.
    const int lowest = list->TopIndex();
    testsupport::MoveMouseTo(list->ClientToScreen(POINT{5, -30}));
    testsupport::PumpFor(800);
    EXPECT_LT(list->TopIndex(), lowest);
    EXPECT_TRUE(shown()) << list->TopIndex() << " " << list->ItemIndex();
    testsupport::MouseUp();
    EXPECT_FALSE(list->ScrollTimer().Enabled());
    delete list;
  }
}

// Far above the rows the timer's row is below 0: it still reaches the first row.
TEST_F(ListLayoutTest, HeldFarAboveTheRowsTheListReachesItsFirstRow) {
  form->SetTop(300);  // room above for the pointer
  auto* list = MakeRows(50, 8);
  list->SetTopIndex(40);
  list->SetItemIndex(41);
  const int row = list->GetRowHeight(0);
  testsupport::TUserHand hand;
  testsupport::MoveMouseTo(list->ClientToScreen(POINT{5, row + 2}));
  testsupport::MouseDown();
  ASSERT_EQ(41, list->ItemIndex());
  testsupport::MoveMouseTo(list->ClientToScreen(POINT{5, -150}));
  testsupport::PumpUntil([&] { return list->ItemIndex() == 0; }, 4000);
  EXPECT_EQ(0, list->ItemIndex());
  EXPECT_EQ(0, list->TopIndex());
  testsupport::MouseUp();
}

TEST_F(ListLayoutTest, HotItemFollowsTheMouseAndRepaintsOnlyCheckBoxes) {
  auto* list = MakeRows(10, 4);
  list->SetUseCheckBoxes(true);
  const int row = list->GetRowHeight(0);
  testsupport::TUserHand hand;
  MoveTo(list, 40, row + 2);
  EXPECT_EQ(list->HotIndex(), 1);
  UpdateWindow(list->Handle());
  MoveLeavingPaints(list, 40, 2 * row + 2, [&] { return list->HotIndex() == 2; });
  EXPECT_EQ(list->HotIndex(), 2);
  RECT dirty{};
  GetUpdateRect(list->Handle(), &dirty, FALSE);
  EXPECT_EQ(dirty.top, row);
  EXPECT_EQ(dirty.bottom, 3 * row);
  EXPECT_LE(dirty.right, 20) << "check-box areas only";
  MoveTo(list, 40, list->Height() + 40);
  testsupport::PumpUntil([&] { return list->HotIndex() == -1; }, 2000);
  EXPECT_EQ(list->HotIndex(), -1) << "the pointer left the list";
}

TEST_F(ListLayoutTest, OwnerDrawnRowsGetTheirStateAndHeight) {
  auto* list = MakeRows(5, 4);
  list->SetStyle(tvk::TListBoxStyle::lbOwnerDrawFixed);
  list->SetItemHeight(21);
  EXPECT_EQ(list->GetRowHeight(0), 21) << "the owner's height, not the font's";
  list->SetMultiSelect(true);
  list->SetUseCheckBoxes(true);
  list->SetChecked(2, true);
  list->SetItemIndex(1);
  list->SetSelected(3, true);
  struct Drawn {
    int index;
    RECT rect;
    tvk::TOwnerDrawState state;
  };
  std::vector<Drawn> drawn;
  list->OnDrawItem = [&](tvk::TWinControl* control, int index, RECT rect, tvk::TOwnerDrawState state) {
    EXPECT_EQ(control, list);
    drawn.push_back({index, rect, state});
  };
  testsupport::TUserHand hand;
  MoveTo(list, 40, 2 * 21 + 3);
  tvk::TBitmap target;
  target.SetSize(list->ClientWidth(), list->ClientHeight());
  SendMessageW(list->Handle(), WM_PRINT, WPARAM(target.Canvas().Handle()), PRF_CLIENT);
  ASSERT_GE(drawn.size(), 4u);
  EXPECT_EQ(drawn[1].state, tvk::odFocused);
  EXPECT_EQ(drawn[2].state, tvk::odChecked | tvk::odHotLight);
  EXPECT_EQ(drawn[3].state, tvk::odSelected);
  EXPECT_EQ(drawn[2].rect.top, 42);
  EXPECT_EQ(drawn[2].rect.left, 0) << "the check-box area belongs to the owner too";
  list->SetEnabled(false);
  drawn.clear();
  SendMessageW(list->Handle(), WM_PRINT, WPARAM(target.Canvas().Handle()), PRF_CLIENT);
  ASSERT_FALSE(drawn.empty());
  EXPECT_TRUE(drawn[0].state & tvk::odDisabled);
}

TEST_F(ListLayoutTest, AutomaticDragStartsFromAMoveAfterThePressSelected) {
  auto* list = MakeRows(10, 4);
  list->SetDragMode(tvk::TDragMode::dmAutomatic);
  const int row = list->GetRowHeight(0);
  testsupport::TUserHand hand;
  MoveTo(list, 5, 2 * row + 2);
  testsupport::WaitOutDoubleClick();
  testsupport::MouseDown();
  EXPECT_EQ(list->ItemIndex(), 2) << "the press still selects";
  EXPECT_FALSE(list->Dragging());
  MoveTo(list, 5, 2 * row + 3);
  EXPECT_TRUE(list->Dragging());
  testsupport::PressKey(VK_ESCAPE);
  EXPECT_FALSE(list->Dragging());
  // The release-of-capture move that follows, and the next, start none again.
  MoveTo(list, 5, 2 * row + 6);
  EXPECT_FALSE(list->Dragging()) << "after Escape";
  testsupport::MouseUp();
  // Dropped: the pointer moved afterwards with no button drags nothing.
  MoveTo(list, 5, 2);
  testsupport::WaitOutDoubleClick();
  testsupport::MouseDown();
  MoveTo(list, 5, row + 3);
  EXPECT_TRUE(list->Dragging());
  testsupport::MouseUp();
  EXPECT_FALSE(list->Dragging());
  MoveTo(list, 5, 2 * row + 3);
  EXPECT_FALSE(list->Dragging()) << "after the drop";
}

// Every look draws its check glyphs and keeps a 2-pixel frame.
TEST_F(ListLayoutTest, CheckGlyphsAndBorderInEveryLook) {
  for (int mode : {0, 1, 2}) {
    Look(mode);
    auto* list = MakeRows(3, 4);
    list->RecreateWnd();
    list->HandleNeeded();
    list->SetUseCheckBoxes(true);
    list->SetChecked(0, true);
    tvk::TBitmap target;
    target.SetSize(list->ClientWidth(), list->ClientHeight());
    target.Canvas().Brush().SetColor(tvk::clFuchsia);
    target.Canvas().FillRect(RECT{0, 0, target.Width(), target.Height()});
    SendMessageW(list->Handle(), WM_PRINT, WPARAM(target.Canvas().Handle()), PRF_CLIENT);
    const int row = list->GetRowHeight(0);
    int differing = 0;
    const tvk::TColor back = target.Canvas().Pixel(1, 1);
    for (int y = 0; y < row; ++y)
      for (int x = 0; x < 16; ++x) differing += target.Canvas().Pixel(x, y) != back ? 1 : 0;
    EXPECT_GT(differing, 10) << "a glyph in look " << mode;
    EXPECT_EQ(list->Width() - list->ClientWidth(), 4) << "a 2-pixel frame in look " << mode;
    delete list;
  }
}

}  // namespace

namespace {

// Rows of the largest height, far more of them than an int of pixels holds:
// with the view at each top, every item lies at or below the one before, and
// no item off the view lands on a shown row.
TEST_F(ListLayoutTest, FarItemsOfTheLargestHeightKeepTheirOrderAndStayOffTheView) {
  auto* list = Make<TXPListBox>(10, 10, 200, 200);
  list->SetStyle(tvk::TListBoxStyle::lbOwnerDrawFixed);
  list->SetItemHeight(tvk::kMaxSize);
  tvk::WithinUpdate(list->Items(), [&] {
    for (int i = 0; i < 4200; ++i) list->Items().Add(L"item" + std::to_wstring(i));
  });
  // Item 2048 lies 2^31 below the top, item 4096 2^32: both wrapped to rows.
  const int indices[] = {0, 1, 1023, 1024, 2047, 2048, 2049, 4095, 4096, 4097, 4199};
  for (int top : {0, 4096}) {
    list->SetTopIndex(top);
    ASSERT_EQ(list->TopIndex(), top);
    const RECT shown = list->ItemRect(top);
    EXPECT_LT(shown.top, list->ClientHeight());
    EXPECT_GT(shown.bottom, 0);
    RECT before = list->ItemRect(indices[0]);
    for (int index : indices) {
      SCOPED_TRACE(::testing::Message() << "top " << top << ", item " << index);
      const RECT r = list->ItemRect(index);
      EXPECT_GE(r.top, before.top);
      EXPECT_GT(r.bottom, r.top);
      if (index > top) {
        EXPECT_GE(r.top, shown.bottom) << "below the shown row";
      } else if (index < top) {
        EXPECT_LE(r.bottom, shown.top) << "above the shown row";
      }
      before = r;
    }
  }
}

}  // namespace
