// The month calendar pop-up: shown dates, hit tests, keys, buttons, the arrow
// repeat and the month list.
#include "ValueEditorsTest.h"
#include "StdCtrls.h"
#include "dxCntner.h"
#include "dxGrDate.h"
#include "support/CaptureTaker.h"
#include "support/FreedObjectWatch.h"
#include "support/PumpUntil.h"
#include "support/RealInput.h"

#include <climits>
#include <utility>
#include <vector>

using namespace tvk;
namespace valueeditors_test {

namespace {

class TTestDatePopup : public TdxGridDatePopup {
public:
  TVK_CLASS(TTestDatePopup, TdxGridDatePopup)
  using TdxGridDatePopup::TdxGridDatePopup;
};

// The week's first day for one scope.
class WeekStart {
public:
  explicit WeekStart(int day) : FSaved(FirstDayOfWeek()) { SetFirstDayOfWeek(day); }
  ~WeekStart() { SetFirstDayOfWeek(FSaved); }

private:
  int FSaved;
};

struct Calendar : ::testing::Test {
  testsupport::TUserHand Hand;
  FixedClock Clock{EncodeDate(2025, 1, 15) + 0.5};
  std::unique_ptr<TTestDatePopup> Popup{new TTestDatePopup(nullptr)};
  int Changes = 0;

  void SetUp() override {
    Popup->ShowClearButton = true;
    Popup->SetFirstDate(EncodeDate(2024, 9, 17));
    Popup->SetSelStart(EncodeDate(2024, 9, 17));
    Popup->OnDateTimeChanged = [this](TObject*) { ++Changes; };
    Popup->SetBounds(100, 100, 20, 20);
    Popup->HandleNeeded();
    Popup->ShowPopup();
  }
  // The middle of day cell (Col, Row).
  POINT Cell(int col, int row) {
    return POINT{Popup->SideWidth() + col * Popup->ColWidth() + Popup->ColWidth() / 2,
                 Popup->DaysTop() + Popup->DaysOfWeekHeight() + row * Popup->RowHeight() + Popup->RowHeight() / 2};
  }
  static POINT Middle(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
  POINT Screen(POINT p) { return Popup->ClientToScreen(p); }
  // The user's hand on the pop-up's client point P: the pointer goes there,
  // the left button goes down (a press of its own), and up.
  void Press(POINT p) {
    testsupport::MoveMouseTo(Screen(p));
    testsupport::WaitOutDoubleClick();
    testsupport::MouseDown();
  }
  void Release(POINT p) {
    testsupport::MoveMouseTo(Screen(p));
    testsupport::MouseUp();
  }
  void Click(POINT p) {
    Press(p);
    Release(p);
  }
  // The user's key on the pop-up, with the modifiers Shift says held.
  void Press(WORD key, TShiftState shift) {
    if (GetFocus() != Popup->Handle()) {
      SetForegroundWindow(Popup->Handle());
      Popup->SetFocus();
    }
    std::vector<WORD> held;
    for (const auto& [state, modifier] : {std::pair{ssShift, VK_SHIFT}, {ssCtrl, VK_CONTROL}, {ssAlt, VK_MENU}})
      if (shift & state) held.push_back(WORD(modifier));
    for (WORD modifier : held) testsupport::KeyDown(modifier);
    testsupport::PressKey(key);
    for (auto it = held.rbegin(); it != held.rend(); ++it) testsupport::KeyUp(*it);
  }
  bool Visible() { return IsWindowVisible(Popup->Handle()) != FALSE; }
};

}  // namespace

TEST(CalendarDates, MonthShiftLeapYearsAndDateParts) {
  int year = 2024, month = 11;
  ShiftMonth(year, month, 3);
  EXPECT_EQ(2025, year);
  EXPECT_EQ(2, month);
  ShiftMonth(year, month, -14);
  EXPECT_EQ(2023, year);
  EXPECT_EQ(12, month);
  EXPECT_EQ(EncodeDate(2024, 2, 29), MonthShifted(EncodeDate(2024, 3, 31), -1));
  EXPECT_EQ(EncodeDate(2100, 2, 28), MonthShifted(EncodeDate(2100, 1, 31), 1));
  EXPECT_EQ(EncodeDate(2000, 2, 29), MonthShifted(EncodeDate(2000, 1, 30), 1));
  EXPECT_EQ(45000.0, DatePart(45000.75));
  EXPECT_EQ(45001.0, DatePart(45000.999999999999));
  EXPECT_EQ(-2.0, DatePart(-2.5));
  EXPECT_NEAR(0.75, TimeOfDay(45000.75), 1e-9);
}

TEST(CalendarDates, ShownRangeAlwaysHoldsSixWeeksAndAFullWeekBeforeAMonthStartingInTheFirstColumn) {
  struct Row {
    int WeekStart, Year, Month;
    TDateTime First, Last;
  };
  const Row rows[] = {
      {0, 2024, 9, EncodeDate(2024, 8, 25), EncodeDate(2024, 10, 5)},   // Sunday
      {0, 2024, 1, EncodeDate(2023, 12, 31), EncodeDate(2024, 2, 10)},  // Monday
      {0, 2024, 10, EncodeDate(2024, 9, 29), EncodeDate(2024, 11, 9)},  // Tuesday
      {0, 2024, 5, EncodeDate(2024, 4, 28), EncodeDate(2024, 6, 8)},    // Wednesday
      {0, 2024, 2, EncodeDate(2024, 1, 28), EncodeDate(2024, 3, 9)},    // Thursday
      {0, 2024, 3, EncodeDate(2024, 2, 25), EncodeDate(2024, 4, 6)},    // Friday
      {0, 2024, 6, EncodeDate(2024, 5, 26), EncodeDate(2024, 7, 6)},    // Saturday
      {1, 2024, 7, EncodeDate(2024, 6, 24), EncodeDate(2024, 8, 4)},    // Monday, weeks from Monday
      {1, 2024, 9, EncodeDate(2024, 8, 26), EncodeDate(2024, 10, 6)},   // Sunday, weeks from Monday
  };
  TTestDatePopup popup(nullptr);
  for (const Row& row : rows) {
    WeekStart start(row.WeekStart);
    popup.SetFirstDate(EncodeDate(row.Year, row.Month, 20));
    EXPECT_EQ(EncodeDate(row.Year, row.Month, 1), popup.FirstDate());
    EXPECT_EQ(row.First, popup.GetFirstShownDate()) << row.Year << "-" << row.Month << " from " << row.WeekStart;
    EXPECT_EQ(row.Last, popup.GetLastShownDate()) << row.Year << "-" << row.Month << " from " << row.WeekStart;
  }
}

// A font given by its cell height (a positive height, a negative size) lays
// out the buttons as the same font given by its size does; so do the heights
// at the ends of an int: the buttons stay inside the pop-up, under the days.
TEST(CalendarFonts, TheButtonsStayInsideThePopupWhateverHeightTheFontIsGiven) {
  for (const int height : {-16, 16, 1, 0, -1, 100000, -100000, INT_MAX, INT_MIN}) {
    SCOPED_TRACE(testing::Message() << "font height " << height);
    TTestDatePopup popup(nullptr);
    popup.ShowClearButton = true;
    popup.Font().SetHeight(height);
    popup.HandleNeeded();
    popup.SetSize();
    const int gridBottom = popup.DaysTop() + popup.DaysOfWeekHeight() + 6 * popup.RowHeight();
    EXPECT_GE(popup.ButtonsRegionHeight(), 0);
    EXPECT_LE(popup.Height(), kMaxSize);
    for (const RECT& button : {popup.TodayButtonRect(), popup.ClearButtonRect()}) {
      EXPECT_GE(button.top, gridBottom);
      EXPECT_LE(button.bottom, popup.ClientHeight());
    }
  }
}

TEST_F(Calendar, ClickingAGreyedDayOfTheNextMonthSelectsItClosesAndNotifies) {
  WeekStart start(0);
  const POINT p = Cell(6, 5);
  EXPECT_EQ(EncodeDate(2024, 10, 5), Popup->DateFromPoint(p));
  EXPECT_EQ(NullDate, Popup->DateFromPoint(POINT{1, p.y}));
  Click(p);
  EXPECT_EQ(EncodeDate(2024, 10, 5), Popup->SelStart());
  EXPECT_EQ(EncodeDate(2024, 9, 1), Popup->FirstDate());
  EXPECT_EQ(1, Changes);
  EXPECT_FALSE(Visible());
}

TEST_F(Calendar, KeysMoveTheSelectionAndTheShownMonthFollows) {
  WeekStart start(0);
  struct KeyRow {
    WORD Key;
    TShiftState Shift;
    TDateTime Expected;
  };
  const TDateTime base = EncodeDate(2025, 1, 15);  // a Wednesday
  const KeyRow rows[] = {
      {VK_LEFT, 0, base - 1},
      {VK_RIGHT, ssShift, base + 1},
      {VK_UP, 0, base - 7},
      {VK_DOWN, ssCtrl, base + 7},
      {VK_PRIOR, 0, EncodeDate(2024, 12, 15)},
      {VK_NEXT, 0, EncodeDate(2025, 2, 15)},
      {VK_END, ssCtrl, EncodeDate(2025, 1, 31)},
      {VK_END, ssCtrl | ssShift, EncodeDate(2025, 1, 18)},
      {VK_HOME, ssCtrl, EncodeDate(2025, 1, 1)},
      {VK_HOME, 0, EncodeDate(2025, 1, 12)},
  };
  for (const KeyRow& row : rows) {
    Popup->SetSelStart(base);
    Press(row.Key, row.Shift);
    EXPECT_EQ(row.Expected, Popup->SelStart()) << "key " << row.Key;
    EXPECT_EQ(FirstOfMonth(row.Expected), Popup->FirstDate()) << "key " << row.Key;
  }
  EXPECT_EQ(0, Changes);
  EXPECT_TRUE(Visible());
}

TEST_F(Calendar, EscapeClosesSilentlyEnterClosesWithTheNotification) {
  Press(VK_ESCAPE, 0);
  EXPECT_FALSE(Visible());
  EXPECT_EQ(0, Changes);
  Popup->ShowPopup();
  Press(VK_DOWN, ssAlt);
  EXPECT_FALSE(Visible());
  EXPECT_EQ(0, Changes);
  Popup->ShowPopup();
  Press(VK_RETURN, 0);
  EXPECT_FALSE(Visible());
  EXPECT_EQ(1, Changes);
}

// The pop-up hands the focus back to its editor as it closes, and a handler
// of that focus change (the editor's OnEnter, the left control's OnExit)
// frees the pop-up, as the program rebuilds its form; or the pop-up's own
// mouse events free it. Whatever closed it, nothing of it is touched afterwards.
TEST_F(Calendar, APopupFreedAsItGivesTheFocusBackIsNotTouchedAfterwards) {
  struct TCase {
    const char* What;
    WORD Key;  // 0: a click
    TShiftState Shift;
    bool Today;  // the click is on the today button, else on a day
    enum { Focus, Down, Up, Move } Frees = Focus;  // the pop-up's own mouse event frees it instead
  };
  const TCase cases[] = {
      {"Enter", VK_RETURN, 0, false},
      {"Escape", VK_ESCAPE, 0, false},
      {"Alt+Up", VK_UP, ssAlt, false},
      {"a click on a day", 0, 0, false},
      {"a click on the today button", 0, 0, true},
      {"a click on a day, freed by its OnMouseDown", 0, 0, false, TCase::Down},
      {"a click on a day, freed by its OnMouseUp", 0, 0, false, TCase::Up},
      {"a drag across the days, freed by its OnMouseMove", 0, 0, false, TCase::Move},
  };
  std::unique_ptr<TForm> form{CreateComponent<TForm>(nullptr, kCreateNew)};
  form->SetBounds(400, 100, 300, 120);
  auto* other = new TEdit(form.get());
  other->SetParent(form.get());
  other->SetBounds(10, 10, 100, 24);
  auto* owner = new TdxInplaceEdit(form.get());
  owner->SetParent(form.get());
  owner->SetBounds(10, 50, 100, 20);
  form->Show();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    testsupport::TFreedObjectWatch watch;
    SetForegroundWindow(form->Handle());
    other->SetFocus();
    Popup.reset(new testsupport::TGuarded<TTestDatePopup>(nullptr));
    SetUp();
    Popup->OwnerControl = owner;
    ::SetFocus(Popup->Handle());
    int frees = 0;
    auto free = [&] {
      if (!Popup) return;
      ++frees;
      Popup.reset();
    };
    if (c.Frees == TCase::Move)
      Popup->OnMouseMove = [&](TObject*, TShiftState shift, int, int) {
        if (shift & ssLeft) free();
      };
    else if (c.Frees != TCase::Focus)
      (c.Frees == TCase::Down ? Popup->OnMouseDown : Popup->OnMouseUp) = [&](TObject*, TMouseButton, TShiftState,
                                                                          int, int) { free(); };
    else
      owner->OnEnter = other->OnExit = [&](TObject*) { free(); };
    // On the screen: the handler may free the pop-up half way.
    const POINT at = Screen(c.Today ? Middle(Popup->TodayButtonRect()) : Cell(3, 2)), next = Screen(Cell(4, 2));
    if (c.Key) {
      if (c.Shift & ssAlt)
        testsupport::PressKey(c.Key, {VK_MENU});
      else
        testsupport::PressKey(c.Key);
    } else {
      testsupport::MoveMouseTo(at);
      testsupport::WaitOutDoubleClick();
      testsupport::MouseDown();
      if (c.Frees == TCase::Move) testsupport::MoveMouseTo(next);
      testsupport::MouseUp();
    }
    testsupport::Settle();
    owner->OnEnter = other->OnExit = nullptr;
    EXPECT_EQ(1, frees);
    Popup.reset();
    EXPECT_EQ(0, watch.Touches());
  }
  Popup.reset(new TTestDatePopup(nullptr));
}

TEST_F(Calendar, TodayAndClearButtonsSetTheSelectionAndCloseOnlyWhenReleasedOverThem) {
  const RECT today = Popup->TodayButtonRect();
  const RECT clear = Popup->ClearButtonRect();
  ASSERT_LT(today.right, clear.left);
  EXPECT_EQ(today.left, Popup->ClientWidth() - clear.right);
  // Pressed on Today, released beside it: nothing.
  Press(Middle(today));
  Release(POINT{today.left - 2, Middle(today).y});
  EXPECT_TRUE(Visible());
  EXPECT_EQ(EncodeDate(2024, 9, 17), Popup->SelStart());
  Click(Middle(today));
  EXPECT_EQ(EncodeDate(2025, 1, 15), Popup->SelStart());
  EXPECT_EQ(EncodeDate(2025, 1, 1), Popup->FirstDate());
  EXPECT_FALSE(Visible());
  EXPECT_EQ(1, Changes);
  Popup->ShowPopup();
  Click(Middle(clear));
  EXPECT_EQ(NullDate, Popup->SelStart());
  EXPECT_FALSE(Visible());
  EXPECT_EQ(2, Changes);
}

// The arrow held by the user's hand; the repeat timer's ticks are sent by
// hand between the pointer's moves, so that each is counted.
TEST_F(Calendar, HoldingAnArrowStepsAMonthAtEveryTickWhileTheCursorStaysOnIt) {
  const RECT right = Popup->RightArrowRect();
  const POINT p = Middle(right);
  Press(p);
  EXPECT_EQ(EncodeDate(2024, 10, 1), Popup->FirstDate());
  ASSERT_NE(0u, Popup->ArrowTimer());
  SendMessageW(Popup->Handle(), WM_TIMER, 2, 0);
  SendMessageW(Popup->Handle(), WM_TIMER, 2, 0);
  EXPECT_EQ(EncodeDate(2024, 12, 1), Popup->FirstDate());
  {
    // The tick comes before the move off the arrow is handled.
    testsupport::TInputLeftToLoop notYetHandled;
    testsupport::MoveMouseTo(Screen(Cell(3, 3)));
  }
  SendMessageW(Popup->Handle(), WM_TIMER, 2, 0);
  EXPECT_EQ(EncodeDate(2024, 12, 1), Popup->FirstDate());
  testsupport::Settle();
  EXPECT_EQ(EncodeDate(2024, 12, 1), Popup->FirstDate());
  Release(p);
  EXPECT_EQ(0u, Popup->ArrowTimer());
  EXPECT_TRUE(Visible());
  EXPECT_EQ(EncodeDate(2024, 9, 17), Popup->SelStart());
  EXPECT_EQ(0, Changes);
}

// The user clicks the right button while holding the left one on a part that
// tracks the press: the right click changes nothing, and the left release
// ends the press as it would have without it.
TEST_F(Calendar, ARightClickDuringALeftPressLeavesThePressToTheLeftRelease) {
  struct Case {
    const char* What;
    RECT Part;
    bool Closes;
  } cases[] = {
      {"the right arrow", Popup->RightArrowRect(), false},
      {"the month name", Popup->MonthNameRect(), false},
      {"Today", Popup->TodayButtonRect(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    if (!Visible()) Popup->ShowPopup();
    Changes = 0;
    const auto tracking = [&] { return Popup->ArrowTimer() != 0 || Popup->MonthList() || Popup->ButtonHeld(); };
    Press(Middle(c.Part));
    testsupport::Settle();
    ASSERT_TRUE(tracking());
    testsupport::Click(testsupport::TInputButton::Right);
    testsupport::Settle();
    EXPECT_TRUE(tracking()) << "the right click ended the left press";
    EXPECT_TRUE(Visible());
    EXPECT_EQ(0, Changes);
    testsupport::MouseUp();
    testsupport::Settle();
    EXPECT_FALSE(tracking());
    EXPECT_EQ(!c.Closes, Visible());
    EXPECT_EQ(c.Closes ? 1 : 0, Changes);
    EXPECT_EQ(c.Closes ? EncodeDate(2025, 1, 15) : EncodeDate(2024, 9, 17), Popup->SelStart());
  }
}

// The same during a plain drag across the days: the right click neither closes the pop-up
// nor reports a date; the left release takes the day the drag ends on.
TEST_F(Calendar, ARightClickDuringADragAcrossTheDaysLeavesTheDragToTheLeftRelease) {
  WeekStart start(0);
  Press(Cell(1, 2));
  testsupport::MoveMouseTo(Screen(Cell(3, 2)));
  EXPECT_EQ(Popup->DateFromPoint(Cell(3, 2)), Popup->SelStart());
  testsupport::Click(testsupport::TInputButton::Right);
  testsupport::Settle();
  EXPECT_TRUE(Visible()) << "the right click closed the pop-up";
  EXPECT_EQ(0, Changes) << "the right click reported a date";
  Release(Cell(4, 2));
  EXPECT_FALSE(Visible());
  EXPECT_EQ(1, Changes);
  EXPECT_EQ(Popup->DateFromPoint(Cell(4, 2)), Popup->SelStart());
}

// A drag across the days that ends off them, by the user leaving the days
// and letting go outside, or by another window taking the mouse (a message
// box, a tool tip) and getting the release: the selection goes back to the
// date selected before the press, nothing is reported and the pop-up stays
// open; Enter then reports that date.
TEST_F(Calendar, ADragAcrossTheDaysEndsAsLeavingThemDoesWhenAnotherWindowTakesTheMouse) {
  WeekStart start(0);
  const TDateTime selected = EncodeDate(2024, 9, 17);
  for (const bool taken : {false, true}) {
    SCOPED_TRACE(taken ? "another window took the mouse" : "released outside the days");
    if (!Visible()) Popup->ShowPopup();
    Popup->SetSelStart(selected);
    Changes = 0;
    // 17, 18 and 19 September: the fourth row's third to fifth columns.
    ASSERT_EQ(selected, Popup->DateFromPoint(Cell(2, 3)));
    Press(Cell(2, 3));
    testsupport::MoveMouseTo(Screen(Cell(3, 3)));
    testsupport::MoveMouseTo(Screen(Cell(4, 3)));
    ASSERT_EQ(EncodeDate(2024, 9, 19), Popup->SelStart());
    if (taken) {
      testsupport::TCaptureTaker taker;
      ASSERT_TRUE(taker.Holds());
      testsupport::MouseUp();
    } else {
      Release(POINT{-20, Cell(4, 3).y});
    }
    EXPECT_TRUE(Visible());
    EXPECT_EQ(selected, Popup->SelStart());
    EXPECT_EQ(0, Changes);
    Press(VK_RETURN, 0);
    EXPECT_FALSE(Visible());
    EXPECT_EQ(selected, Popup->SelStart());
    EXPECT_EQ(1, Changes);
  }
}

// The user's two quick clicks on a part of the header that steps: each one
// steps (the arrows) or opens and closes the month list (the month name), and
// the pop-up stays open with its selection.
TEST_F(Calendar, AQuickSecondClickOnTheHeaderStepsAgainAndKeepsThePopupOpen) {
  struct Case {
    const char* What;
    RECT Part;
    TDateTime Shown;
  } cases[] = {
      {"the right arrow", Popup->RightArrowRect(), EncodeDate(2024, 11, 1)},
      {"the left arrow", Popup->LeftArrowRect(), EncodeDate(2024, 7, 1)},
      {"the month name", Popup->MonthNameRect(), EncodeDate(2024, 9, 1)},
  };
  // A handler of double clicks (on the days) changes nothing on the header.
  int dblClicks = 0;
  for (const bool handler : {false, true}) {
    if (handler) Popup->OnDblClick = [&](TObject*) { ++dblClicks; };
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.What << (handler ? " with OnDblClick" : ""));
      Popup->SetFirstDate(EncodeDate(2024, 9, 1));
      {
        testsupport::TUserHand hand;
        ASSERT_TRUE(testsupport::ClickTwiceQuicklyAt(Popup->ClientToScreen(Middle(c.Part))));
      }
      EXPECT_EQ(c.Shown, Popup->FirstDate());
      EXPECT_TRUE(Visible());
      EXPECT_EQ(0u, Popup->ArrowTimer());
      EXPECT_EQ(nullptr, Popup->MonthList());
      EXPECT_EQ(EncodeDate(2024, 9, 17), Popup->SelStart());
      EXPECT_EQ(0, Changes);
      EXPECT_EQ(0, dblClicks);
      testsupport::PumpFor(GetDoubleClickTime() + 50);
    }
  }
}

// The user's drag from the month name, on the list's real scroll timers.
TEST_F(Calendar, MonthListScrollsWhileDraggedBelowItAndPicksTheHotMonth) {
  const POINT name = Middle(Popup->MonthNameRect());
  Press(name);
  TAMonthListBox* list = Popup->MonthList();
  ASSERT_NE(nullptr, list);
  EXPECT_EQ(EncodeDate(2024, 6, 1), list->TopDate());
  EXPECT_EQ(7 * list->ItemHeight(), list->ClientHeight());
  EXPECT_EQ(NullDate, list->Date());
  // 40 pixels below the list: the fastest scroll (identifier 9).
  testsupport::MoveMouseTo(list->ClientToScreen(POINT{10, list->ClientHeight() + 39}));
  EXPECT_EQ(9u, list->TimerId());
  EXPECT_TRUE(testsupport::PumpUntil([&] { return list->TopDate() > EncodeDate(2024, 6, 1); }, 2000))
      << "scrolls on while held below";
  // 5 pixels above it: the slowest scroll back.
  testsupport::MoveMouseTo(list->ClientToScreen(POINT{10, -5}));
  EXPECT_EQ(4u, list->TimerId());
  testsupport::MoveMouseTo(list->ClientToScreen(POINT{10, 2 * list->ItemHeight() + 1}));
  EXPECT_EQ(0u, list->TimerId());
  EXPECT_EQ(2, list->ItemIndex());
  const TDateTime picked = MonthShifted(list->TopDate(), 2);
  testsupport::MouseUp();
  EXPECT_EQ(nullptr, Popup->MonthList());
  EXPECT_EQ(picked, Popup->FirstDate());
  EXPECT_TRUE(Visible());
  EXPECT_EQ(0, Changes);
}

// 12/31/9999 is a common "no end date": the keys and the arrows stop at the
// first and the last month a date can have.
TEST_F(Calendar, KeysAndArrowsStopAtTheFirstAndTheLastMonthOfTheRange) {
  testsupport::TUserHand hand;
  RaisedErrors errors;
  struct TCase {
    const char* End;
    TDateTime Day;
    WORD Key;
    bool RightArrow;
  } cases[] = {{"last", EncodeDate(9999, 12, 31), VK_NEXT, true}, {"first", EncodeDate(1, 1, 1), VK_PRIOR, false}};
  for (const TCase& c : cases) {
    Popup->SetFirstDate(c.Day);
    Popup->SetSelStart(c.Day);
    SetForegroundWindow(Popup->Handle());
    Popup->SetFocus();
    const TDateTime month = FirstOfMonth(c.Day);
    testsupport::PressKey(c.Key);
    EXPECT_EQ(month, Popup->FirstDate()) << c.End;
    EXPECT_EQ(c.Day, Popup->SelStart()) << c.End;
    testsupport::PressKey(c.RightArrow ? VK_RIGHT : VK_LEFT);
    EXPECT_EQ(c.Day, Popup->SelStart()) << c.End;
    const POINT arrow = Popup->ClientToScreen(Middle(c.RightArrow ? Popup->RightArrowRect() : Popup->LeftArrowRect()));
    testsupport::MoveMouseTo(arrow);
    testsupport::MouseDown();
    testsupport::PumpFor(400);  // the arrow's repeat timer ticks meanwhile
    testsupport::MouseUp();
    EXPECT_EQ(month, Popup->FirstDate()) << c.End;
    EXPECT_TRUE(Visible()) << c.End;
  }
  EXPECT_EQ("", errors.Text());
}

// A program may hand the pop-up the null date or a day past either end of the
// range: it shows the nearest month of the range and the keys go on working.
TEST_F(Calendar, AFirstDateOutsideTheRangeShowsTheNearestMonthAndTheKeysWork) {
  RaisedErrors errors;
  const struct {
    const char* Name;
    TDateTime Value;
    TDateTime Month;
  } cases[] = {{"null date", NullDate, EncodeDate(1, 1, 1)},
               {"far before", -1e12, EncodeDate(1, 1, 1)},
               {"far after", 1e12, EncodeDate(9999, 12, 1)},
               {"just after", EncodeDate(9999, 12, 31) + 40, EncodeDate(9999, 12, 1)}};
  for (const auto& c : cases) {
    Popup->SetFirstDate(c.Value);
    EXPECT_EQ(c.Month, Popup->FirstDate()) << c.Name;
    for (const auto& [key, shift] : {std::pair{WORD(VK_NEXT), TShiftState(0)}, {WORD(VK_END), ssCtrl}}) {
      Press(key, shift);
      const TDateTime selected = Popup->SelStart();
      EXPECT_LE(Popup->GetFirstShownDate(), selected) << c.Name << " key " << key;
      EXPECT_GE(Popup->GetLastShownDate(), selected) << c.Name << " key " << key;
    }
  }
  EXPECT_EQ("", errors.Text());
}

TEST_F(Calendar, TheMonthListShowsAndScrollsToNoMonthAfterTheLastOfTheRange) {
  testsupport::TUserHand hand;
  RaisedErrors errors;
  Popup->SetFirstDate(EncodeDate(9999, 11, 15));
  Popup->SetSelStart(EncodeDate(9999, 11, 15));
  SetForegroundWindow(Popup->Handle());
  testsupport::MoveMouseTo(Popup->ClientToScreen(Middle(Popup->MonthNameRect())));
  testsupport::MouseDown();
  TAMonthListBox* list = Popup->MonthList();
  ASSERT_NE(nullptr, list);
  const TDateTime lastRow = EncodeDate(9999, 12, 1);
  EXPECT_EQ(lastRow, MonthShifted(list->TopDate(), 6)) << "the last row is December 9999";
  // Held below the list: the fastest scroll, for a dozen of its ticks.
  testsupport::MoveMouseTo(list->ClientToScreen(POINT{10, list->ClientHeight() + 39}));
  EXPECT_NE(0u, list->TimerId());
  testsupport::PumpFor(600);
  EXPECT_EQ(lastRow, MonthShifted(list->TopDate(), 6));
  testsupport::MouseUp();
  EXPECT_EQ(nullptr, Popup->MonthList());
  EXPECT_EQ(EncodeDate(9999, 11, 1), Popup->FirstDate());
  EXPECT_EQ("", errors.Text());
}

}  // namespace valueeditors_test
