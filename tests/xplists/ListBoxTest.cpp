// The styled list box: item-list rules, index and top-row clamping, keys,
// mouse selection, the text messages and repainting by rows.
#include "XPLists.h"
#include "XPListsTest.h"
#include "support/RealInput.h"

#include <string>

namespace {

using tvk::TXPListBox;

// Drives a TXPListBox through its public calls, window messages and simulated user input, then
// checks the current item, marks, top row and painting. Most tests start from MakeList, which
// gives a list of known height whose item 0 is current once filled, and then act through the
// ClickRow, Key and TypeChar helpers, so input takes the queue's route to the control. OnClick
// feeds the shared clicks counter, which tests reset after their own setup so that only the step
// under test is counted. Two subclasses override protected methods, one to count drawn items and
// one to replace the clock.
struct ListBoxTest : xplists_test::ListsFixture {
  // A list showing exactly Rows whole rows, filled with Count items "item0"...
  TXPListBox* MakeList(int count, int rows = 4) {
    auto* list = Make<TXPListBox>(10, 10, 200, 100);
    list->OnClick = [this](tvk::TObject*) { ++clicks; };
    // The frame can only be measured on a list that already exists, so the list is made at a
    // provisional size and then resized. With a frame of f pixels and 4 rows the height becomes f
    // + 4 row heights, which leaves no partly visible row to disturb the page arithmetic in the
    // tests.
    int frame = list->Height() - list->ClientHeight();
    list->SetBounds(10, 10, 200, frame + rows * list->GetRowHeight(0));
    // Filling inside an update makes item 0 current once, at EndUpdate, rather than while items
    // are still arriving.
    list->Items().BeginUpdate();
    for (int i = 0; i < count; ++i) list->Items().Add(L"item" + std::to_wstring(i));
    list->Items().EndUpdate();
    clicks = 0;
    return list;
  }
  // Client coordinates one pixel below the top edge of a row, counted from the first visible row
  // and not from item 0. The row may lie past the client area, as ItemIndexIsClamped needs.
  static LPARAM At(TXPListBox* list, int row) {
    int y = row * list->GetRowHeight(0) + 1;
    return MAKELPARAM(5, y);
  }
  // The user's hand on List through the input queue: the pointer on Row
  // (or a client point), a click of its own with the Modifiers held, keys
  // and characters with the list holding the focus.
  static void MoveToRow(TXPListBox* list, int row) {
    testsupport::MoveMouseTo(list->ClientToScreen(POINT{5, row * list->GetRowHeight(0) + 1}));
  }
  // The pointer is placed first, and the wait keeps two clicks in a row from joining into a double
  // click. Modifiers go down before the press and come up after the release, so they are held for
  // the whole click.
  static void ClickAt(TXPListBox* list, POINT client, std::initializer_list<WORD> modifiers = {}) {
    testsupport::MoveMouseTo(list->ClientToScreen(client));
    testsupport::WaitOutDoubleClick();
    for (WORD m : modifiers) testsupport::KeyDown(m);
    testsupport::MouseDown();
    testsupport::MouseUp();
    for (WORD m : modifiers) testsupport::KeyUp(m);
  }
  static void ClickRow(TXPListBox* list, int row, std::initializer_list<WORD> modifiers = {}) {
    ClickAt(list, POINT{5, row * list->GetRowHeight(0) + 1}, modifiers);
  }
  // Focus is taken only when the list lacks it, so a run of keys is not broken by focus changes.
  // ASSERT_TRUE leaves just this helper: the calling test goes on after a failure, though it is
  // marked as failed.
  static void Key(TXPListBox* list, WORD key) {
    if (GetFocus() != list->Handle()) {
      ASSERT_TRUE(testsupport::TakeKeyboard(list->Handle()));
    }
    testsupport::PressKey(key);
  }
  static void TypeChar(TXPListBox* list, wchar_t c) {
    if (GetFocus() != list->Handle()) {
      ASSERT_TRUE(testsupport::TakeKeyboard(list->Handle()));
    }
    testsupport::TypeText(std::wstring_view(&c, 1));
  }
  testsupport::TUserHand Hand;
  int clicks = 0;
};

TEST_F(ListBoxTest, ItemListRulesKeepTheCurrentItem) {
  auto* list = Make<TXPListBox>(10, 10, 200, 100);
  list->OnClick = [this](tvk::TObject*) { ++clicks; };
  EXPECT_EQ(list->ItemIndex(), -1);
  // Insert and Add differ here: Insert into an empty list leaves -1, and the Add that follows
  // makes item 0 current even though the list already holds an item.
  list->Items().Insert(0, L"inserted");
  EXPECT_EQ(list->ItemIndex(), -1) << "Insert leaves no current item";
  list->Items().Add(L"added");
  EXPECT_EQ(list->ItemIndex(), 0) << "Add makes the first item current";
  EXPECT_EQ(clicks, 0) << "without a click";

  list->SetSorted(true);
  list->SetItemIndex(1);  // "inserted" (sorted: added, inserted)
  ASSERT_EQ(list->Items()[1], L"inserted");
  clicks = 0;
  // "aardvark" sorts before "added", so "inserted" moves from index 1 to 2. The index has to
  // follow the item, and since the current item is the same one, no click is reported.
  list->Items().Add(L"aardvark");
  EXPECT_EQ(list->ItemIndex(), 2) << "a sorted insert keeps the same item current";
  EXPECT_EQ(list->Items()[list->ItemIndex()], L"inserted");
  EXPECT_EQ(clicks, 0);

  list->Clear();
  list->SetSorted(false);
  list->Items().BeginUpdate();
  list->Items().Add(L"a");
  list->Items().Add(L"b");
  EXPECT_EQ(list->ItemIndex(), -1) << "inside an update nothing is made current";
  list->Items().EndUpdate();
  EXPECT_EQ(list->ItemIndex(), 0) << "the end of an update makes item 0 current";
  EXPECT_EQ(clicks, 0);
}

TEST_F(ListBoxTest, RecordsKeepTheUsersObjectAndMoveDropsTheMark) {
  auto* list = MakeList(3);
  // The object lives on the stack, so a list that deleted it along with its item would corrupt
  // memory. The item is deleted from the list before the object goes out of scope.
  tvk::TObject user;
  list->Items().PutObject(1, &user);
  EXPECT_EQ(list->Items().Objects(1), &user);
  list->SetMultiSelect(true);
  list->SetSelected(1, true);
  // The marks before the move are on item 0, current since the list was filled, and item 1. The
  // move drops the second mark but keeps the object, which is why SelCount is 1 at the end.
  list->Items().Move(1, 2);
  EXPECT_EQ(list->Items().Objects(2), &user) << "the object travels with its string";
  EXPECT_FALSE(list->Selected(2)) << "the moved item gets a fresh record";
  list->Items().Delete(2);  // must not free the user's object
  EXPECT_EQ(list->Items().IndexOfObject(&user), -1);
  EXPECT_FALSE(list->Selected(7));
  EXPECT_EQ(list->State(-1), tvk::TCheckBoxState::cbUnchecked);
  list->SetSelected(9, true);  // ignored
  EXPECT_EQ(list->SelCount(), 1) << "only item 0, marked while it was current";
}

TEST_F(ListBoxTest, ItemIndexIsClamped) {
  struct Case {
    int count, value;
    bool mouseDown;
    int expected;
  } const cases[] = {
      {10, -5, false, -1}, {10, -5, true, 0}, {10, 13, false, 9}, {10, 10, false, 9},
      {10, 3, false, 3},   {0, 0, false, -1}, {0, 5, false, -1},  {0, -5, true, -1},
  };
  for (const Case& c : cases) {
    // Each case gets a new list, so neither a press nor an index is carried over from the case
    // before.
    auto* list = MakeList(c.count);
    list->SetItemIndex(c.count > 1 ? 1 : -1);
    // The press is sent as a message: it stands for the button held below
    // the rows, where no real press on the list can land.
    if (c.mouseDown) SendMessageW(list->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, At(list, 20));
    // With ten items, 13 and 10 both become 9, while -5 becomes -1, or 0 while the button is held.
    // An empty list answers -1 whatever the value and the button.
    list->SetItemIndex(c.value);
    EXPECT_EQ(list->ItemIndex(), c.expected) << c.count << " items, value " << c.value << ", mouse " << c.mouseDown;
    if (c.mouseDown) SendMessageW(list->Handle(), WM_LBUTTONUP, 0, At(list, 20));
    delete list;
  }
}

TEST_F(ListBoxTest, TopIndexKeepsTheLastPageFullAndFollowsTheCurrentItem) {
  auto* list = MakeList(10);
  ASSERT_EQ(list->VisibleCount(), 4);
  struct Case {
    int value, expected;
  } const tops[] = {{9, 6}, {6, 6}, {3, 3}, {-2, 0}, {100, 6}};
  for (const Case& c : tops) {
    list->SetTopIndex(c.value);
    EXPECT_EQ(list->TopIndex(), c.expected) << "SetTopIndex(" << c.value << ")";
    EXPECT_EQ(list->VertScrollBar().Position(), c.expected);
  }
  EXPECT_TRUE(list->VertScrollBar().Visible());

  list->SetTopIndex(0);
  list->SetItemIndex(0);
  struct Move {
    int index, top;
  } const moves[] = {{7, 4}, {5, 4}, {2, 2}, {9, 6}, {0, 0}};
  for (const Move& m : moves) {
    list->SetItemIndex(m.index);
    EXPECT_EQ(list->TopIndex(), m.top) << "current item " << m.index;
  }
  list->VertScrollBar().SetPosition(3);
  EXPECT_EQ(list->TopIndex(), 3) << "the bar scrolls the rows";
}

TEST_F(ListBoxTest, KeysMoveTheCurrentItem) {
  auto* list = MakeList(10);
  struct Case {
    WORD key;
    int from, expected;
  } const cases[] = {
      {VK_DOWN, 0, 1}, {VK_DOWN, 9, 9}, {VK_UP, 0, 0},  {VK_UP, 5, 4},     {VK_HOME, 6, 0},
      {VK_END, 2, 9},  {VK_NEXT, 0, 3}, {VK_NEXT, 8, 9}, {VK_PRIOR, 5, 2}, {VK_PRIOR, 1, 0},
  };
  for (const Case& c : cases) {
    list->SetItemIndex(c.from);
    // Reset after SetItemIndex, so the count holds only what the key caused: one click if the
    // current item changed, none if it was already at the end.
    clicks = 0;
    Key(list, c.key);
    EXPECT_EQ(list->ItemIndex(), c.expected) << "key " << c.key << " from " << c.from;
    EXPECT_EQ(clicks, c.from != c.expected ? 1 : 0);
    EXPECT_TRUE(list->Selected(c.expected));
  }
  // Without these flags a dialog would use the arrow keys to move between controls, and they would
  // not reach the list.
  EXPECT_EQ(SendMessageW(list->Handle(), WM_GETDLGCODE, 0, 0) & (DLGC_WANTARROWS | DLGC_WANTCHARS),
            DLGC_WANTARROWS | DLGC_WANTCHARS);
}

TEST_F(ListBoxTest, MouseSelection) {
  auto* list = MakeList(10, 8);
  list->SetMultiSelect(true);
  // The input is real, so a modifier has to be a key held down; the MK_ flags only choose which
  // one.
  auto click = [&](int row, WPARAM keys) {
    if (keys == MK_SHIFT)
      ClickRow(list, row, {VK_SHIFT});
    else if (keys == MK_CONTROL)
      ClickRow(list, row, {VK_CONTROL});
    else
      ClickRow(list, row);
  };
  auto marked = [&] {
    std::wstring s;
    for (int i = 0; i < list->Count(); ++i) s += list->Selected(i) ? L'x' : L'.';
    return s;
  };
  click(2, 0);
  EXPECT_EQ(list->ItemIndex(), 2);
  // Shift marks the range from the item clicked before, 2, to 5. The Control click then inverts
  // item 3 alone and leaves the other three marked.
  click(5, MK_SHIFT);
  EXPECT_EQ(marked(), L"..xxxx....");
  click(3, MK_CONTROL);
  EXPECT_EQ(marked(), L"..x.xx....");
  EXPECT_EQ(list->SelCount(), 3);

  list->SetExtendedSelect(false);
  // Marks from the first part are still there: the click on 7 adds its mark, and the click on 2
  // takes away the one it had. That turns "..x.xx...." into "....xx.x..".
  click(7, 0);
  click(2, 0);
  EXPECT_EQ(marked(), L"....xx.x..") << "each click inverts the clicked item";

  list->SetMultiSelect(false);
  list->SetExtendedSelect(true);
  MoveToRow(list, 1);
  testsupport::WaitOutDoubleClick();
  // ClickRow would release the button at once, so the drag is spelled out: press on row 1, move to
  // row 4 with the button down, then release.
  testsupport::MouseDown();
  MoveToRow(list, 4);
  testsupport::MouseUp();
  EXPECT_EQ(list->ItemIndex(), 4) << "the selection follows a drag";
  EXPECT_EQ(marked(), L"....x.....");
}

// Where no item is current, a click on no item makes none current, and no
// rule of an update's end makes item 0 so.
TEST_F(ListBoxTest, AClickBelowTheLastItemWithNoneCurrentLeavesNoneCurrent) {
  // Three items in a list eight rows high leave five blank rows, so the click at the top of row 6
  // lands inside the client area but on no item.
  auto* list = MakeList(3, 8);
  list->SetItemIndex(-1);
  int selectionChanges = 0;
  // Attached after SetItemIndex(-1), so that change is not counted and the single notice expected
  // below comes from the click.
  list->OnSelectionChanged = [&](tvk::TObject*) { ++selectionChanges; };
  auto marks = [&] {
    int n = 0;
    for (int i = 0; i < list->Count(); ++i) n += list->Selected(i);
    return n;
  };
  ASSERT_EQ(0, marks());
  {
    testsupport::TUserHand hand;
    testsupport::MoveMouseTo(list->ClientToScreen(POINT{5, 6 * list->GetRowHeight(0)}));
    testsupport::MouseDown();
    testsupport::MouseUp();
  }
  EXPECT_EQ(-1, list->ItemIndex());
  EXPECT_EQ(0, marks());
  EXPECT_EQ(1, selectionChanges) << "one notice for the whole unmarking";
  // Turning multiple selection on and off again must not bring back a current item or a mark.
  list->SetMultiSelect(true);
  list->SetMultiSelect(false);
  EXPECT_EQ(-1, list->ItemIndex());
  EXPECT_EQ(0, marks());
  // With an item current, a click on another moves the mark as before.
  list->SetItemIndex(1);
  clicks = 0;
  ClickRow(list, 2);
  EXPECT_EQ(2, list->ItemIndex());
  EXPECT_TRUE(list->Selected(2));
  EXPECT_EQ(1, marks());
}

TEST_F(ListBoxTest, TextIsTheCurrentItem) {
  auto* list = MakeList(3);
  list->SetItemIndex(1);
  HWND wnd = list->Handle();
  EXPECT_EQ(SendMessageW(wnd, WM_GETTEXTLENGTH, 0, 0), 5);

  wchar_t buffer[8];
  // The filler shows exactly which characters each WM_GETTEXT writes.
  std::fill(std::begin(buffer), std::end(buffer), L'#');
  EXPECT_EQ(SendMessageW(wnd, WM_GETTEXT, 0, LPARAM(buffer)), 0) << "no room: nothing copied";
  EXPECT_EQ(buffer[0], L'#') << "and nothing written";
  // The size passed with WM_GETTEXT includes the terminating null: 3 leaves room for "it" and the
  // null at buffer[2], so buffer[3] keeps its filler. The result counts the characters without the
  // null.
  EXPECT_EQ(SendMessageW(wnd, WM_GETTEXT, 3, LPARAM(buffer)), 2);
  EXPECT_EQ(std::wstring(buffer), L"it");
  EXPECT_EQ(buffer[3], L'#');
  EXPECT_EQ(SendMessageW(wnd, WM_GETTEXT, 8, LPARAM(buffer)), 5);
  EXPECT_EQ(std::wstring(buffer), L"item1");

  EXPECT_EQ(SendMessageW(wnd, WM_SETTEXT, 0, LPARAM(L"ITEM2")), 1);
  EXPECT_EQ(list->ItemIndex(), 2) << "compared as IndexOf compares";
  // Text that matches no item clears the current item, so the text read back is empty.
  SendMessageW(wnd, WM_SETTEXT, 0, LPARAM(L"none"));
  EXPECT_EQ(list->ItemIndex(), -1);
  EXPECT_EQ(SendMessageW(wnd, WM_GETTEXT, 8, LPARAM(buffer)), 0);
  EXPECT_EQ(std::wstring(buffer), L"");
}

TEST_F(ListBoxTest, SelectionMoveRepaintsTwoRows) {
  auto* list = MakeList(10);
  list->SetItemIndex(1);
  // Paints everything still pending, so the update region read below holds only what the move from
  // item 1 to item 2 invalidated.
  UpdateWindow(list->Handle());
  list->SetItemIndex(2);
  HRGN dirty = CreateRectRgn(0, 0, 0, 0);
  GetUpdateRgn(list->Handle(), dirty, FALSE);
  int rh = list->GetRowHeight(0);
  int width = list->ClientWidth() - list->VertScrollBar().Width();
  // From the top of row 1 to the bottom of row 2, without the scroll bar's width. EqualRgn asks
  // for an exact match, so a single extra invalid row fails the test.
  HRGN rows = CreateRectRgn(0, rh, width, 3 * rh);
  EXPECT_TRUE(EqualRgn(dirty, rows)) << "rows 1 and 2 only";
  DeleteObject(dirty);
  DeleteObject(rows);
}

// A program's end of marks without their beginning is ignored: a mark the
// user makes afterwards is still told (the list repaints it), and marks made
// together are told once, at their end.
TEST_F(ListBoxTest, AnEndOfMarksWithoutItsBeginningLeavesTheMarksTold) {
  auto* list = MakeList(6);
  list->SetMultiSelect(true);
  auto& items = static_cast<tvk::TXPListBoxStrings&>(list->Items());
  int told = 0;
  // The list's own handler is kept and called from the counting one; replacing it outright would
  // cut the list off from the changes it repaints for.
  const auto own = items.OnChange;
  items.OnChange = [&](tvk::TObject* sender) {
    ++told;
    own(sender);
  };
  items.EndMarks();
  items.EndMarks();
  // Whatever the two unmatched ends may have told is discarded, so the count covers the user's
  // click alone.
  told = 0;
  ClickRow(list, 2, {VK_CONTROL});
  EXPECT_TRUE(list->Selected(2));
  EXPECT_EQ(1, told) << "the user's mark is told";
  told = 0;
  items.BeginMarks();
  items.Item(3)->SetSelected(true);
  items.Item(4)->SetSelected(true);
  EXPECT_EQ(0, told) << "marks made together wait for their end";
  items.EndMarks();
  EXPECT_EQ(1, told);
}

TEST_F(ListBoxTest, CheckBoxClicksCycleTheState) {
  using tvk::TCheckBoxState;
  constexpr auto U = TCheckBoxState::cbUnchecked, C = TCheckBoxState::cbChecked, G = TCheckBoxState::cbGrayed;
  struct Case {
    bool allowGrayed;
    TCheckBoxState states[3];
  } const cases[] = {{false, {C, U, C}}, {true, {G, C, U}}};
  for (const Case& c : cases) {
    auto* list = MakeList(5);
    list->SetUseCheckBoxes(true);
    list->SetAllowGrayed(c.allowGrayed);
    list->SetItemIndex(0);
    int checks = 0;
    list->OnClickCheck = [&](tvk::TObject*) { ++checks; };
    // A point 3 pixels in and 2 down within row 2, which falls on the check box and not on the
    // text. Row 2 is not the current item, so a click that also selected would show up in
    // ItemIndex.
    const POINT onBox = list->ClientToScreen(POINT{3, 2 * list->GetRowHeight(0) + 2});
    for (int step = 0; step < 3; ++step) {
      testsupport::MoveMouseTo(onBox);
      testsupport::WaitOutDoubleClick();
      testsupport::MouseDown();
      EXPECT_EQ(list->State(2), step == 0 ? U : c.states[step - 1]) << "a press alone changes nothing";
      testsupport::MouseUp();
      EXPECT_EQ(list->State(2), c.states[step]) << "grayed " << c.allowGrayed << ", step " << step;
      EXPECT_EQ(checks, step + 1);
    }
    EXPECT_EQ(list->ItemIndex(), 0) << "a check-box click leaves the current item";
    delete list;
  }

  auto* list = MakeList(3);
  list->SetUseCheckBoxes(true);
  int checks = 0;
  list->OnClickCheck = [&](tvk::TObject*) { ++checks; };
  list->SetState(1, G);
  list->SetChecked(1, false);
  EXPECT_EQ(list->State(1), G) << "false written to a grayed item leaves it grayed";
  // The two calls above give one OnClickCheck between them. Space adds the second, and the write
  // to index 9, past the last item, adds none.
  EXPECT_EQ(checks, 1);
  Key(list, VK_SPACE);
  EXPECT_TRUE(list->Checked(0)) << "space checks the current item";
  list->SetChecked(9, true);
  EXPECT_EQ(checks, 2);
}

TEST_F(ListBoxTest, WheelScrollsBySystemLinesOrByAPage) {
  UINT lines = 3;
  SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  auto* list = MakeList(20);
  struct Case {
    short delta;
    WPARAM keys;
    int expected;
  } const cases[] = {
      {120, 0, 10 - int(lines)}, {-120, 0, std::min(16, 10 + int(lines))}, {60, 0, 10},
      {120, MK_CONTROL, 7},      {-240, MK_CONTROL, 16},                 {120, MK_CONTROL | MK_SHIFT, 10 - int(lines)},
  };
  testsupport::TUserHand hand;
  // Windows sends the wheel either to the focused window or to the one under the pointer,
  // depending on a user setting, so the list is given both.
  ASSERT_TRUE(testsupport::TakeKeyboard(list->Handle()));
  testsupport::MoveMouseTo(list->ClientToScreen(POINT{15, 15}));
  for (const Case& c : cases) {
    list->SetTopIndex(10);
    if (c.keys & MK_CONTROL) testsupport::KeyDown(VK_CONTROL);
    if (c.keys & MK_SHIFT) testsupport::KeyDown(VK_SHIFT);
    INPUT wheel = hostsim::input::WheelInput(0);
    wheel.mi.mouseData = DWORD(c.delta);
    hostsim::input::Queue({wheel});
    // The wheel input is settled before the modifiers are released, so that the list handles it
    // while they are still down.
    testsupport::Settle();
    if (c.keys & MK_SHIFT) testsupport::KeyUp(VK_SHIFT);
    if (c.keys & MK_CONTROL) testsupport::KeyUp(VK_CONTROL);
    EXPECT_EQ(list->TopIndex(), c.expected) << "delta " << c.delta << ", keys " << c.keys;
  }
  // The handler's answer, the message sent by hand: the wheel is taken.
  list->SetTopIndex(10);
  // WM_MOUSEWHEEL carries screen coordinates, unlike the button messages.
  POINT screen = list->ClientToScreen(POINT{15, 15});
  EXPECT_EQ(SendMessageW(list->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(short(120))), MAKELPARAM(screen.x, screen.y)), 1);
}

// Every system wheel setting scrolls the way the wheel turns: "one screen at
// a time" (WHEEL_PAGESCROLL) a page a notch, a huge count to the list's end.
TEST_F(ListBoxTest, AWheelNotchScrollsTheWayItTurnsWithEverySystemSetting) {
  auto* list = MakeList(100, 8);
  const int last = list->Count() - list->VisibleCount();
  struct Case {
    const char* What;
    UINT Lines;
    int Down, Up;  // from 50
  } const cases[] = {
      {"3 lines", 3, 53, 47},
      {"one line", 1, 51, 49},
      {"one screen at a time", WHEEL_PAGESCROLL, 50 + list->VisibleCount() - 1, 50 - (list->VisibleCount() - 1)},
      {"more lines than an int holds once multiplied", 0x7FFFFFFE, last, 0},
  };
  // The system's setting given back however the test ends.
  struct TWheelSetting {
    UINT Saved = 3;
    TWheelSetting() { SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &Saved, 0); }
    // The setting belongs to the whole system, so it is restored in a destructor, which also runs
    // when an ASSERT leaves the test early.
    ~TWheelSetting() { SystemParametersInfoW(SPI_SETWHEELSCROLLLINES, Saved, nullptr, 0); }
  } setting;
  testsupport::TUserHand hand;
  ASSERT_TRUE(testsupport::TakeKeyboard(list->Handle()));
  testsupport::MoveMouseTo(list->ClientToScreen(POINT{15, 15}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    ASSERT_TRUE(SystemParametersInfoW(SPI_SETWHEELSCROLLLINES, c.Lines, nullptr, 0));
    for (const auto& [delta, expected] : {std::pair{-WHEEL_DELTA, c.Down}, std::pair{WHEEL_DELTA, c.Up}}) {
      // Each notch starts again from row 50, so the two directions are measured independently.
      list->SetTopIndex(50);
      INPUT wheel = hostsim::input::WheelInput(0);
      wheel.mi.mouseData = DWORD(delta);
      hostsim::input::Queue({wheel});
      testsupport::Settle();
      EXPECT_EQ(expected, list->TopIndex()) << "delta " << delta;
    }
  }
}

// Counts the items the list draws.
class CountingListBox : public TXPListBox {
public:
  using TXPListBox::TXPListBox;
  // Grows with each drawn item until drawnFor sets it back to zero before the paint it measures.
  int Drawn = 0;

protected:
  void DrawItemStandard(int index) override {
    ++Drawn;
    TXPListBox::DrawItemStandard(index);
  }
};

// A paint draws the items whose rectangles meet what is painted, not every
// item the visible count (columns x rows) names.
TEST_F(ListBoxTest, APaintsWorkFollowsWhatShows) {
  auto* list = Make<CountingListBox>(10, 10, 150, 200);
  tvk::WithinUpdate(list->Items(), [&] {
    for (int i = 0; i < 200000; ++i) list->Items().Add(L"item " + std::to_wstring(i));
  });
  const int row = list->GetRowHeight(0);
  // UpdateWindow sends the paint message directly, so the count is complete when it returns.
  auto drawnFor = [list](RECT painted) {
    UpdateWindow(list->Handle());  // what a setting invalidated is painted first
    list->Drawn = 0;
    InvalidateRect(list->Handle(), &painted, FALSE);
    UpdateWindow(list->Handle());
    return list->Drawn;
  };
  // The items whose rectangles meet Painted.
  auto shown = [list](RECT painted) {
    int n = 0;
    const int end = std::min(list->Count() - 1, list->TopIndex() + list->VisibleCount());
    for (int i = list->TopIndex(); i <= end; ++i) {
      RECT r = list->ItemRect(i), both{};
      n += IntersectRect(&both, &r, &painted) ? 1 : 0;
    }
    return n;
  };
  const RECT client = list->ClientRect();
  list->SetColumns(10);
  const int width = list->ItemRect(0).right - list->ItemRect(0).left;
  ASSERT_GT(width, 1);
  EXPECT_EQ(shown(client), drawnFor(client));
  EXPECT_EQ(list->ColumnCount(), drawnFor(RECT{0, 0, width, client.bottom})) << "one column painted";
  // That many columns in a list 150 pixels wide leave item rectangles with no width. They meet
  // nothing, so nothing may be drawn although the visible count is huge.
  list->SetColumns(200000);  // columns narrower than a pixel show nothing
  EXPECT_EQ(0, drawnFor(client));
  list->SetColumns(0);
  EXPECT_EQ(shown(client), drawnFor(client));
  // A RECT's bottom edge is exclusive, so 3 to 5 row heights covers rows 3 and 4. Moved down by
  // one pixel, the same height touches rows 3, 4 and 5.
  EXPECT_EQ(2, drawnFor(RECT{0, row * 3, client.right, row * 5})) << "two rows painted";
  EXPECT_EQ(3, drawnFor(RECT{0, row * 3 + 1, client.right, row * 5 + 1})) << "parts of three";
}

// Type-ahead on a clock the test moves.
class ClockedListBox : public TXPListBox {
public:
  explicit ClockedListBox(tvk::TComponent* owner) : TXPListBox(owner) {}
  DWORD now = 100000;

protected:
  // Lets a test step over the type-ahead pause by changing now, without sleeping.
  DWORD TickNow() override { return now; }
};

TEST_F(ListBoxTest, TypeAheadSearchesFromTheCurrentItem) {
  auto* list = Make<ClockedListBox>(10, 10, 200, 100);
  for (const wchar_t* item : {L"alpha", L"beta", L"bravo", L"Brick", L"charlie", L"bread", L"\u00e9t\u00e9"})
    list->Items().Add(item);
  struct Step {
    wchar_t key;
    DWORD pause;
    int expected;
  } const steps[] = {
      {L'b', 0, 1},    {L'R', 100, 2},   // two letters quickly, any case
      {L'x', 100, 3},                    // no item begins "brx": "br" again, from the current item
      {L'r', 100, 5},  {L'r', 100, 2},   // "brr" falls back to "br" and wraps round
      {L'c', 600, 4},                    // a pause starts a new text
      {L'\b', 100, 0},                   // back to nothing: item 0
      {L'\u00e9', 100, 6},               // a character past ASCII stands alone
      {L'z', 700, 6},                    // nothing begins with "z": stays
  };
  for (const Step& s : steps) {
    // The clock moves before the key, so pause is the time since the previous key. Gaps of 100 ms
    // extend the typed text, and gaps of 600 ms or more start a new one.
    list->now += s.pause;
    TypeChar(list, s.key);
    EXPECT_EQ(list->ItemIndex(), s.expected) << "after " << int(s.key);
  }
  // Backspace takes the last character off the typed text: a surrogate pair whole.
  list->Items().Add(L"b\U0001F600");
  list->Items().Add(L"bz");
  list->now += 700;
  ASSERT_TRUE(testsupport::TakeKeyboard(list->Handle()));
  // The emoji takes two UTF-16 units and TypeChar sends just one, so the whole text is passed to
  // TypeText.
  testsupport::TypeText(L"b\U0001F600");
  ASSERT_EQ(list->ItemIndex(), 7);
  TypeChar(list, L'\b');
  TypeChar(list, L'z');
  EXPECT_EQ(list->ItemIndex(), 8) << "typed after Backspace: \"bz\"";
  // The search begins after item 5, wraps round and looks at item 5 last, so "bread" is still
  // found, in any case. No match and an empty prefix both give -1.
  EXPECT_EQ(list->FindItemByPrefix(L"BRE", false, 5), 5) << "ending with the start item";
  EXPECT_EQ(list->FindItemByPrefix(L"brx", false, 0), -1);
  EXPECT_EQ(list->FindItemByPrefix(L"", true, 0), -1);
}

}  // namespace
