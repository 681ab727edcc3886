// The styled scroll bar: range and page rules, geometry, the repeat timer,
// thumb dragging, keys and the painting of every look.
#include "StdCtrls.h"
#include "XPCombo.h"
#include "XPListsTest.h"
#include "support/HeldRepeat.h"
#include "support/RealInput.h"

#include <vssym32.h>

#include <climits>
#include <cstdint>

#include <vector>

using namespace tvk;
namespace xplists_test {
using instrument_test::At;
using styled_test::PixelAt;

namespace {

// A 121 x 17 bar over 0..100 with a page of 10 (positions 0..91), which
// records every scroll it reports.
struct ScrollBar : ListsFixture {
  ScrollBar() {
    bar = Make<TXPScrollBar>(10, 10, 121, 17);
    bar->SetParams(0, 0, 100);
    bar->SetPageSize(10);
    bar->SetLargeChange(10);
    bar->OnScroll = [this](TObject*, TScrollCode code, int& pos) { codes.push_back({code, pos}); };
  }
  HWND Window() { return bar->Handle(); }
  // The user's hand on the bar at its client point (X, Y), through the input
  // queue: the pointer moved there, a press of its own (never the second of
  // a double click) or a quick second one, a release.
  void MoveTo(int x, int y) { testsupport::MoveMouseTo(bar->ClientToScreen(POINT{x, y})); }
  // The same, where a hand already there does not move.
  void StayOrMoveTo(int x, int y) {
    const POINT there = bar->ClientToScreen(POINT{x, y});
    POINT now{};
    GetCursorPos(&now);
    if (now.x != there.x || now.y != there.y) testsupport::MoveMouseTo(there);
  }
  void PressAt(int x, int y) {
    MoveTo(x, y);
    testsupport::WaitOutDoubleClick();
    testsupport::MouseDown();
  }
  void PressAgainAt(int x, int y) {
    StayOrMoveTo(x, y);
    testsupport::MouseDown();
  }
  void ReleaseAt(int x, int y) {
    StayOrMoveTo(x, y);
    testsupport::MouseUp();
  }
  // A key pressed and released with the bar holding the focus.
  void Key(WORD key) {
    if (GetFocus() != Window()) {
      ASSERT_TRUE(testsupport::TakeKeyboard(Window()));
    }
    testsupport::PressKey(key);
  }
  testsupport::TUserHand Hand;
  std::vector<TScrollCode> Codes() {
    std::vector<TScrollCode> result;
    for (auto& [code, pos] : codes) result.push_back(code);
    return result;
  }
  TXPScrollBar* bar;
  std::vector<std::pair<TScrollCode, int>> codes;
};

TEST_F(ScrollBar, NewBarHasNoUsedRangeUntilItsParametersAreSet) {
  TXPScrollBar fresh(nullptr);
  EXPECT_EQ(121, fresh.Width());
  EXPECT_EQ(GetScrollBarSize(), fresh.Height());
  EXPECT_EQ(0, fresh.UsedMax());
  EXPECT_TRUE(fresh.TabStop());
  EXPECT_FALSE(fresh.ControlStyle() & csSetCaption);
  EXPECT_TRUE(fresh.ControlStyle() & csOpaque);
  EXPECT_FALSE(fresh.RepeatTimer().Enabled());
  // Min and Max are plain writes: the used range stays.
  fresh.SetMax(50);
  EXPECT_EQ(0, fresh.UsedMax());
}

TEST_F(ScrollBar, SetParamsLimitsThePositionAndIgnoresAnInvertedRange) {
  int changes = 0;
  bar->OnChange = [&](TObject*) { ++changes; };
  struct Case {
    int position, min, max;
    int wantPosition, wantMin, wantMax, wantChanges;
  } cases[] = {
      {5, 0, 100, 5, 0, 100, 1},     // 0..91 with the page
      {500, 0, 100, 91, 0, 100, 1},  // beyond: the largest position
      {-3, 0, 100, 0, 0, 100, 1},
      {0, 0, 100, 0, 0, 100, 0},     // nothing changed
      {5, 10, 2, 0, 0, 100, 0},      // Max < Min
  };
  for (const Case& c : cases) {
    changes = 0;
    bar->SetParams(c.position, c.min, c.max);
    EXPECT_EQ(c.wantPosition, bar->Position()) << c.position;
    EXPECT_EQ(c.wantMin, bar->Min());
    EXPECT_EQ(c.wantMax, bar->Max());
    EXPECT_EQ(c.wantChanges, changes) << c.position;
  }
  // The page is limited to the range and does not move the position.
  bar->SetParams(91, 0, 100);
  bar->SetPageSize(500);
  EXPECT_EQ(101, bar->PageSize());
  EXPECT_EQ(0, bar->UsedMax());
  EXPECT_EQ(91, bar->Position());
}

TEST_F(ScrollBar, ThumbIsPlacedByPositionAndKeepsWithinItsTrack) {
  EXPECT_EQ(17, bar->ButtonSize());
  EXPECT_EQ((RECT{0, 0, 17, 17}), bar->StartButtonRect());
  EXPECT_EQ((RECT{104, 0, 121, 17}), bar->EndButtonRect());
  // 10 of 101 of an 87-pixel track is thinner than the bar: 17.
  EXPECT_EQ((RECT{17, 0, 34, 17}), bar->ThumbRect());
  EXPECT_EQ((RECT{17, 0, 17, 17}), bar->BeforeThumbRect());
  EXPECT_EQ((RECT{34, 0, 104, 17}), bar->AfterThumbRect());
  bar->SetPosition(91);
  EXPECT_EQ((RECT{87, 0, 104, 17}), bar->ThumbRect());
  EXPECT_EQ((RECT{17, 0, 87, 17}), bar->BeforeThumbRect());
  // The gripper: 20 long about the thumb's middle, the middle half across.
  EXPECT_EQ((RECT{85, 4, 105, 12}), bar->GripperRect());

  // A track shorter than the bar is thick: the thumb fills it. A bar shorter
  // than two buttons: buttons of half its length, the thumb the pixel between.
  bar->SetBounds(10, 10, 45, 17);
  EXPECT_EQ((RECT{17, 0, 28, 17}), bar->ThumbRect());
  bar->SetBounds(10, 10, 25, 17);
  EXPECT_EQ(12, bar->ButtonSize());
  EXPECT_EQ((RECT{12, 0, 13, 17}), bar->ThumbRect());

  // Turned: width and height swap, the geometry runs down.
  bar->SetBounds(10, 10, 121, 17);
  bar->SetKind(TScrollBarKind::sbVertical);
  EXPECT_EQ(17, bar->Width());
  EXPECT_EQ(121, bar->Height());
  EXPECT_EQ((RECT{0, 104, 17, 121}), bar->EndButtonRect());
}

TEST_F(ScrollBar, WholeRangeInThePageKeepsTheThumbAtTheStart) {
  bar->SetPageSize(101);
  ASSERT_EQ(bar->Min(), bar->UsedMax());
  EXPECT_EQ(17, bar->ThumbRect().left);
  PressAt(30, 8);
  EXPECT_EQ(TXPScrollElem::pseThumb, bar->PressedElement());
  MoveTo(60, 8);
  EXPECT_EQ(0, bar->Position());
  ReleaseAt(60, 8);
  EXPECT_EQ(0, bar->Position());
}

TEST_F(ScrollBar, KeysStepAndEveryReleaseEndsTheScroll) {
  struct Case {
    WORD key;
    int from, want;
    TScrollCode code;
  } cases[] = {
      {VK_HOME, 40, 0, TScrollCode::scTop},      {VK_END, 40, 91, TScrollCode::scBottom},
      {VK_PRIOR, 40, 30, TScrollCode::scPageUp}, {VK_NEXT, 40, 50, TScrollCode::scPageDown},
      {VK_NEXT, 88, 91, TScrollCode::scPageDown}, {VK_UP, 40, 39, TScrollCode::scLineUp},
      {VK_LEFT, 0, 0, TScrollCode::scLineUp},    {VK_RIGHT, 40, 41, TScrollCode::scLineDown},
      {VK_DOWN, 40, 41, TScrollCode::scLineDown},
  };
  for (const Case& c : cases) {
    bar->SetPosition(c.from);
    codes.clear();
    Key(c.key);
    EXPECT_EQ(c.want, bar->Position()) << c.key;
    EXPECT_EQ((std::vector<TScrollCode>{c.code, TScrollCode::scEndScroll}), Codes()) << c.key;
  }
  // Other keys do not scroll; arrows are wanted in dialogs.
  codes.clear();
  Key('A');
  EXPECT_TRUE(codes.empty());
  EXPECT_TRUE(SendMessageW(Window(), WM_GETDLGCODE, 0, 0) & DLGC_WANTARROWS);
}

TEST_F(ScrollBar, StepsAtTheEndsOfTheIntRangeStopThereAndTheThumbStaysAtThatEnd) {
  // Real keys on the bar with the focus; a page of 1 and a large change of 10.
  struct Case {
    const char* Name;
    int Min, Max, From;
    WORD Key;
    int Want;
  } cases[] = {
      {"PageDown at the end of 0..INT_MAX-1", 0, INT_MAX - 1, INT_MAX - 1, VK_NEXT, INT_MAX - 1},
      {"Down at the end of 0..INT_MAX-1", 0, INT_MAX - 1, INT_MAX - 1, VK_DOWN, INT_MAX - 1},
      {"PageUp at the top of INT_MIN+1..-1", INT_MIN + 1, -1, INT_MIN + 1, VK_PRIOR, INT_MIN + 1},
      {"Up at the top of INT_MIN+1..-1", INT_MIN + 1, -1, INT_MIN + 1, VK_UP, INT_MIN + 1},
      {"Down at the end of 0..INT_MAX", 0, INT_MAX, INT_MAX, VK_DOWN, INT_MAX},
      {"PageDown at the end of 0..INT_MAX", 0, INT_MAX, INT_MAX, VK_NEXT, INT_MAX},
      {"Up from the end of 0..INT_MAX", 0, INT_MAX, INT_MAX, VK_UP, INT_MAX - 1},
      {"PageDown near the end of INT_MIN..INT_MAX", INT_MIN, INT_MAX, INT_MAX - 3, VK_NEXT, INT_MAX},
      {"PageUp near the top of INT_MIN..INT_MAX", INT_MIN, INT_MAX, INT_MIN + 3, VK_PRIOR, INT_MIN},
      {"End of INT_MIN..INT_MAX", INT_MIN, INT_MAX, 0, VK_END, INT_MAX},
  };
  testsupport::TUserHand hand;
  ASSERT_TRUE(testsupport::TakeKeyboard(Window()));
  for (const Case& c : cases) {
    bar->SetParams(c.Min, c.Min, c.Max);
    bar->SetPageSize(1);
    bar->SetPosition(c.From);
    ASSERT_EQ(1, bar->PageSize()) << c.Name;
    ASSERT_EQ(c.From, bar->Position()) << c.Name;
    ASSERT_EQ(c.Max, bar->UsedMax()) << c.Name;
    testsupport::PressKey(c.Key);
    EXPECT_EQ(c.Want, bar->Position()) << c.Name;
    EXPECT_EQ(1, bar->PageSize()) << c.Name;
    // The thumb keeps to its end of the track.
    if (c.Want == c.Max) {
      EXPECT_EQ(bar->EndButtonRect().left, bar->ThumbRect().right) << c.Name;
    } else if (c.Want == c.Min) {
      EXPECT_EQ(bar->ButtonSize(), bar->ThumbRect().left) << c.Name;
    }
  }
  // A range of more positions than an int counts keeps a page of at least 1.
  bar->SetParams(0, -2000000000, 2000000000);
  bar->SetPageSize(0);
  EXPECT_EQ(1, bar->PageSize());
  EXPECT_EQ(2000000000, bar->UsedMax());
}

TEST_F(ScrollBar, OnScrollMayChangeTheNewPosition) {
  bar->OnScroll = [](TObject*, TScrollCode, int& pos) { pos = 7; };
  Key(VK_END);
  EXPECT_EQ(7, bar->Position());
}

TEST_F(ScrollBar, HeldArrowRepeatsAfterADelayAndEndsWithEndScroll) {
  MoveTo(112, 8);
  instrument_test::Pump(20);
  std::vector<DWORD> ticks;
  bar->OnScroll = [&](TObject*, TScrollCode code, int& pos) {
    codes.push_back({code, pos});
    ticks.push_back(GetTickCount());
  };
  DWORD pressed = GetTickCount();
  PressAt(112, 8);
  // One step at once, before any timer.
  EXPECT_EQ((std::vector<TScrollCode>{TScrollCode::scLineDown}), Codes());
  EXPECT_EQ(TXPScrollElem::pseEndButton, bar->PressedElement());
  EXPECT_TRUE(bar->RepeatTimer().Enabled());
  EXPECT_EQ(200u, bar->RepeatTimer().Interval());
  // The first repetition comes after the delay; a busy machine may deliver it late, so wait
  // for it (the time it took is checked below) and then for a few quicker ones.
  for (DWORD waited = 0; bar->RepeatTimer().Interval() != 30u && waited < 3000; waited += 20)
    instrument_test::Pump(20);
  instrument_test::Pump(60);
  EXPECT_TRUE(bar->RepeatTimer().Enabled());
  EXPECT_EQ(30u, bar->RepeatTimer().Interval());
  ReleaseAt(112, 8);
  auto got = Codes();
  ASSERT_GE(got.size(), 3u);
  EXPECT_EQ(TScrollCode::scEndScroll, got.back());
  got.pop_back();
  for (TScrollCode code : got) EXPECT_EQ(TScrollCode::scLineDown, code);
  EXPECT_EQ(int(got.size()), bar->Position());
  // The first repetition waits for the delay, the next ones come quicker.
  EXPECT_GE(ticks[1] - pressed, 180u);
  if (got.size() >= 3) {
    EXPECT_LT(ticks[2] - ticks[1], 150u);
  }
  EXPECT_FALSE(bar->RepeatTimer().Enabled());
  EXPECT_EQ(TXPScrollElem::pseNone, bar->PressedElement());
}

TEST_F(ScrollBar, MovingOffThePressedAreaStopsTheRepeatAndBackStepsAtOnce) {
  bar->SetPosition(50);
  RECT after = bar->AfterThumbRect();
  PressAt(after.right - 2, 8);
  EXPECT_EQ(60, bar->Position());
  // The thumb has moved towards the mouse but the point is still after it.
  MoveTo(after.right - 3, 8);
  EXPECT_EQ(70, bar->Position());
  EXPECT_EQ(200u, bar->RepeatTimer().Interval());
  MoveTo(8, 8);
  EXPECT_FALSE(bar->RepeatTimer().Enabled());
  EXPECT_EQ(70, bar->Position());
  MoveTo(after.right - 2, 8);
  EXPECT_TRUE(bar->RepeatTimer().Enabled());
  EXPECT_EQ(80, bar->Position());
  ReleaseAt(after.right - 2, 8);
  EXPECT_EQ((std::vector<TScrollCode>{TScrollCode::scPageDown, TScrollCode::scPageDown, TScrollCode::scPageDown,
                                      TScrollCode::scEndScroll}),
            Codes());
}

// A bar under a user's hand: the real pointer, button and keys, the real timer.
struct HeldScrollBar : ScrollBar {
  POINT Screen(TWinControl& control, int x, int y) { return control.ClientToScreen(POINT{x, y}); }
  // The scrolls Bar reports from now on, by code.
  void Record(TCustomXPScrollBar& other) {
    codes.clear();
    other.OnScroll = [this](TObject*, TScrollCode code, int& pos) { codes.push_back({code, pos}); };
  }
  int Count(TScrollCode code) {
    const std::vector<TScrollCode> got = Codes();
    return int(std::count(got.begin(), got.end(), code));
  }
  // A combo whose drop-down list holds more rows than it shows, open.
  TXPComboBox* OpenCombo(int items) {
    auto* combo = Make<TXPComboBox>(300, 10, 150, 21);
    for (int i = 0; i < items; ++i) combo->Items().Add(L"item " + std::to_wstring(i));
    combo->SetItemIndex(0);
    EXPECT_TRUE(testsupport::TakeKeyboard(combo->Handle()));
    combo->SetDroppedDown(true);
    testsupport::PumpFor(20);
    return combo;
  }
  testsupport::TUserHand hand;
};

TEST_F(HeldScrollBar, APagePressHeldStillStopsWhereTheThumbReachesThePointer) {
  // The thumb lies at 17..34; the pointer rests on the track at 40, after it.
  testsupport::MoveMouseTo(Screen(*bar, 40, 8));
  testsupport::MouseDown();
  EXPECT_EQ(10, bar->Position());
  testsupport::PumpFor(1200);
  EXPECT_EQ(10, bar->Position()) << "the thumb 25..42 covers the pointer";
  const RECT thumb = bar->ThumbRect();
  EXPECT_TRUE(thumb.left <= 40 && 40 < thumb.right);
  EXPECT_FALSE(bar->RepeatTimer().Enabled());
  EXPECT_EQ(TXPScrollElem::pseThumb, bar->HotElement());
  testsupport::MouseUp();
  EXPECT_EQ((std::vector<TScrollCode>{TScrollCode::scPageDown, TScrollCode::scEndScroll}), Codes());

  // In a combo's drop-down list: a press below the thumb pages down to the pointer and no further.
  auto* combo = OpenCombo(60);
  TCustomXPScrollBar& listBar = combo->PopupListBox().VertScrollBar();
  ASSERT_TRUE(listBar.Visible());
  Record(listBar);
  const RECT track = listBar.AfterThumbRect();
  const int y = track.top + (track.bottom - track.top) / 2;
  testsupport::MoveMouseTo(Screen(listBar, 8, y));
  testsupport::MouseDown();
  testsupport::PumpFor(1200);
  const RECT under = listBar.ThumbRect();
  EXPECT_TRUE(under.top <= y && y < under.bottom) << listBar.Position();
  EXPECT_LT(listBar.Position(), listBar.UsedMax()) << "not paged on to the end";
  EXPECT_FALSE(listBar.RepeatTimer().Enabled());
  testsupport::MouseUp();
  EXPECT_EQ(1, Count(TScrollCode::scEndScroll));
  combo->SetDroppedDown(false);
}

TEST_F(HeldScrollBar, AListClosedUnderAHeldArrowEndsThePressAndAHoverNeverScrolls) {
  auto* combo = OpenCombo(60);
  TCustomXPScrollBar& listBar = combo->PopupListBox().VertScrollBar();
  ASSERT_TRUE(listBar.Visible());
  Record(listBar);
  const RECT arrow = listBar.EndButtonRect();
  const POINT onArrow = Screen(listBar, (arrow.left + arrow.right) / 2, (arrow.top + arrow.bottom) / 2);
  testsupport::MoveMouseTo(onArrow);
  testsupport::MouseDown();
  testsupport::PumpFor(300);
  ASSERT_EQ(TXPScrollElem::pseEndButton, listBar.PressedElement());
  ASSERT_GT(listBar.Position(), 0);
  // Escape closes the list while the arrow is still held.
  testsupport::PressKey(VK_ESCAPE);
  ASSERT_FALSE(combo->DroppedDown());
  const int closedAt = listBar.Position();
  EXPECT_EQ(TXPScrollElem::pseNone, listBar.PressedElement());
  EXPECT_FALSE(listBar.RepeatTimer().Enabled());
  EXPECT_EQ(1, Count(TScrollCode::scEndScroll));
  EXPECT_EQ(TScrollCode::scEndScroll, Codes().back());
  testsupport::PumpFor(500);
  EXPECT_EQ(closedAt, listBar.Position()) << "no step after the list closed";
  testsupport::MouseUp();

  // Open again, the pointer resting on the arrow without a button: nothing scrolls.
  combo->SetDroppedDown(true);
  testsupport::PumpFor(20);
  const int reopenedAt = listBar.Position();
  testsupport::MoveMouseTo(POINT{onArrow.x, onArrow.y - 1});
  testsupport::MoveMouseTo(onArrow);
  testsupport::PumpFor(400);
  EXPECT_EQ(reopenedAt, listBar.Position());
  EXPECT_EQ(TXPScrollElem::pseEndButton, listBar.HotElement());
  combo->SetDroppedDown(false);

  // A free bar whose capture another window takes.
  Record(*bar);
  const POINT freeArrow = Screen(*bar, 112, 8);
  testsupport::MoveMouseTo(freeArrow);
  testsupport::MouseDown();
  ASSERT_EQ(TXPScrollElem::pseEndButton, bar->PressedElement());
  HWND other = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  SetCapture(other);
  const int takenAt = bar->Position();
  EXPECT_EQ(TXPScrollElem::pseNone, bar->PressedElement());
  EXPECT_FALSE(bar->RepeatTimer().Enabled());
  EXPECT_EQ(1, Count(TScrollCode::scEndScroll));
  ReleaseCapture();
  DestroyWindow(other);
  testsupport::MouseUp();
  testsupport::MoveMouseTo(POINT{freeArrow.x, freeArrow.y - 1});
  testsupport::MoveMouseTo(freeArrow);
  testsupport::PumpFor(400);
  EXPECT_EQ(takenAt, bar->Position()) << "hovering over the arrow without a press";
}

// A handler that runs messages for longer than the repeat lasts: the ticks
// that come meanwhile start no step inside it, and every step it hears moves
// the position on from where the last one left it.
TEST_F(HeldScrollBar, AHeldArrowWhoseHandlerRunsMessagesNeverNestsItsSteps) {
  int depth = 0, deepest = 0, steps = 0;
  bar->OnScroll = [&](TObject*, TScrollCode code, int&) {
    if (code != TScrollCode::scLineDown) return;
    ++steps;
    deepest = std::max(deepest, ++depth);
    if (depth == 1) testsupport::PumpFor(60);  // a step inside it would nest without end
    --depth;
  };
  testsupport::MoveMouseTo(Screen(*bar, 112, 8));
  testsupport::MouseDown();
  testsupport::PumpFor(1500);
  testsupport::MouseUp();
  testsupport::Settle();
  EXPECT_EQ(1, deepest);
  EXPECT_GE(steps, 5);
  EXPECT_EQ(steps, bar->Position());
}

// The bar's row of the held repeats' table (support/HeldRepeat.h): the user
// lets go while a step's handler still runs messages, and the scroll ends
// once, after that step has landed, at the position it landed on.
TEST_F(HeldScrollBar, AStepsSlowReportNeverNestsAndTheReleaseIsToldAfterIt) {
  testsupport::CheckHeldRepeat([this](const std::function<void()>& heard) {
    bar->OnScroll = [heard](TObject*, TScrollCode, int&) { heard(); };
    const POINT arrow = Screen(*bar, 112, 8);
    return testsupport::THeldRepeat{arrow, arrow, [this] { return bar->RepeatTimer().Enabled(); },
                                    [this] { return bar->Position(); }, 1};
  });
}

TEST_F(HeldScrollBar, AReleaseEndsTheScrollOnceThoughItsOwnReleaseOfTheCapture) {
  testsupport::MoveMouseTo(Screen(*bar, 112, 8));
  testsupport::MouseDown();
  EXPECT_EQ(Window(), GetCapture());
  testsupport::MouseUp();
  EXPECT_EQ(nullptr, GetCapture());
  EXPECT_EQ((std::vector<TScrollCode>{TScrollCode::scLineDown, TScrollCode::scEndScroll}), Codes());
  // A dragged thumb whose capture goes is placed as at a release.
  bar->SetPosition(0);
  codes.clear();
  testsupport::MoveMouseTo(Screen(*bar, 22, 8));
  testsupport::MouseDown();
  ASSERT_EQ(TXPScrollElem::pseThumb, bar->PressedElement());
  testsupport::MoveMouseTo(Screen(*bar, 57, 8));
  EXPECT_EQ(46, bar->Position());
  SendMessageW(Window(), WM_CANCELMODE, 0, 0);
  EXPECT_EQ(nullptr, GetCapture());
  EXPECT_EQ(TXPScrollElem::pseNone, bar->PressedElement());
  EXPECT_EQ((std::vector<TScrollCode>{TScrollCode::scTrack, TScrollCode::scPosition, TScrollCode::scEndScroll}),
            Codes());
  testsupport::MoveMouseTo(Screen(*bar, 90, 8));
  EXPECT_EQ(46, bar->Position()) << "a move after the press ended drags nothing";
}

// A handler that takes the bar out of the user's reach in the middle of a
// held arrow ends the press as a cancel does.
TEST_F(HeldScrollBar, AHeldArrowWhoseHandlerDisablesOrHidesTheBarStopsThere) {
  struct {
    const char* What;
    void (*Act)(TXPScrollBar&);
    void (*Undo)(TXPScrollBar&);
  } const cases[] = {
      {"disabled", [](TXPScrollBar& b) { b.SetEnabled(false); }, [](TXPScrollBar& b) { b.SetEnabled(true); }},
      {"hidden", [](TXPScrollBar& b) { b.SetVisible(false); }, [](TXPScrollBar& b) { b.SetVisible(true); }},
  };
  for (const auto& k : cases) {
    bar->SetPosition(0);
    codes.clear();
    int steps = 0;
    bar->OnScroll = [&](TObject*, TScrollCode code, int& pos) {
      codes.push_back({code, pos});
      if (code == TScrollCode::scLineDown && ++steps == 2) k.Act(*bar);
    };
    testsupport::MoveMouseTo(Screen(*bar, 112, 8));
    testsupport::WaitOutDoubleClick();
    testsupport::MouseDown();
    testsupport::PumpFor(600);
    EXPECT_EQ(2, steps) << k.What;
    EXPECT_EQ(2, bar->Position()) << k.What;
    EXPECT_FALSE(bar->RepeatTimer().Enabled()) << k.What;
    EXPECT_NE(Window(), GetCapture()) << k.What;
    EXPECT_EQ(TXPScrollElem::pseNone, bar->PressedElement()) << k.What;
    EXPECT_EQ(1, Count(TScrollCode::scEndScroll)) << k.What;
    testsupport::MouseUp();
    testsupport::Settle();
    k.Undo(*bar);
  }
}

// The click on the arrow moves the focus, and the handler of the control it
// leaves takes the bar out of reach first: the press never begins.
TEST_F(HeldScrollBar, ABarHiddenOrDisabledByTheFocusItsClickBringsStartsNoPress) {
  struct {
    const char* What;
    void (*Act)(TXPScrollBar&);
    void (*Undo)(TXPScrollBar&);
  } const cases[] = {
      {"disabled", [](TXPScrollBar& b) { b.SetEnabled(false); }, [](TXPScrollBar& b) { b.SetEnabled(true); }},
      {"hidden", [](TXPScrollBar& b) { b.SetVisible(false); }, [](TXPScrollBar& b) { b.SetVisible(true); }},
  };
  auto* edit = Make<TEdit>(10, 60, 100, 21);
  for (const auto& k : cases) {
    bar->SetPosition(0);
    codes.clear();
    int exits = 0;
    edit->OnExit = [&](TObject*) {
      ++exits;
      k.Act(*bar);
    };
    ASSERT_TRUE(testsupport::TakeKeyboard(edit->Handle())) << k.What;
    testsupport::MoveMouseTo(Screen(*bar, 112, 8));
    testsupport::WaitOutDoubleClick();
    testsupport::MouseDown();
    testsupport::PumpFor(600);
    EXPECT_EQ(1, exits) << k.What;
    EXPECT_NE(Window(), GetCapture()) << k.What;
    EXPECT_EQ(TXPScrollElem::pseNone, bar->PressedElement()) << k.What;
    testsupport::MouseUp();
    testsupport::Settle();
    EXPECT_EQ(0, bar->Position()) << k.What;
    EXPECT_TRUE(codes.empty()) << k.What << ": " << codes.size() << " scroll(s) told";
    edit->OnExit = nullptr;
    k.Undo(*bar);
  }
}

TEST_F(ScrollBar, DraggedThumbFollowsTheMouseFromItsGrip) {
  // The thumb is 17..34; grabbed 5 pixels in. The track left for it is 70
  // pixels for 91 positions.
  struct Case {
    int x, want;
  } cases[] = {{22, 0}, {57, 46}, {92, 91}, {150, 91}, {0, 0}, {29, 9}};
  PressAt(22, 8);
  ASSERT_EQ(TXPScrollElem::pseThumb, bar->PressedElement());
  EXPECT_FALSE(bar->RepeatTimer().Enabled());
  for (const Case& c : cases) {
    MoveTo(c.x, 8);
    EXPECT_EQ(c.want, bar->Position()) << c.x;
  }
  codes.clear();
  MoveTo(29, 8);  // no change: no track
  EXPECT_TRUE(codes.empty());
  ReleaseAt(29, 8);
  EXPECT_EQ((std::vector<TScrollCode>{TScrollCode::scPosition, TScrollCode::scEndScroll}), Codes());
  EXPECT_EQ(9, codes.front().second);
}

// A quick second press on an arrow: without an OnDblClick handler it is a
// plain second press; with one the bar ends the scroll and presses again.
TEST_F(ScrollBar, DoubleClickActsAsASecondPress) {
  const struct {
    bool Handler;
    std::vector<TScrollCode> Codes;
  } cases[] = {
      {false, {TScrollCode::scLineUp, TScrollCode::scEndScroll}},
      {true, {TScrollCode::scEndScroll, TScrollCode::scLineUp, TScrollCode::scEndScroll}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Handler ? "with OnDblClick" : "without OnDblClick");
    int dblClicks = 0;
    bar->OnDblClick = nullptr;
    if (c.Handler) bar->OnDblClick = [&](TObject*) { ++dblClicks; };
    PressAt(8, 8);
    ReleaseAt(8, 8);
    bar->SetPosition(10);
    codes.clear();
    PressAgainAt(8, 8);
    ReleaseAt(8, 8);
    EXPECT_EQ(9, bar->Position());
    EXPECT_EQ(c.Codes, Codes());
    EXPECT_EQ(c.Handler ? 1 : 0, dblClicks);
  }
  bar->OnDblClick = nullptr;
}

TEST_F(ScrollBar, ElementStatesFollowPressHotAndEnabled) {
  MoveTo(60, 8);
  EXPECT_EQ(TXPScrollElem::pseAfterThumb, bar->HotElement());
  EXPECT_EQ(1, bar->ElementState(TXPScrollElem::pseAfterThumb));
  EXPECT_EQ(0, bar->ElementState(TXPScrollElem::pseThumb));
  PressAt(25, 8);
  EXPECT_EQ(2, bar->ElementState(TXPScrollElem::pseThumb));
  ReleaseAt(25, 8);
  bar->SetEnabled(false);
  EXPECT_EQ(3, bar->ElementState(TXPScrollElem::pseThumb));
}

// The themed arrows: their own state, or on newer systems the hover state
// while the mouse is elsewhere on the bar.
TEST_F(ScrollBar, ThemedArrowsHoverWhileTheMouseIsElsewhereOnTheBar) {
  struct Case {
    int x;  // where the mouse is (-1: off the bar)
    bool vista;
    int start, end;
  } cases[] = {
      {-1, true, 9, 13},   // left and right arrows, normal
      {8, true, 10, 20},   // on the start arrow: it is hot, the end one hovers
      {60, true, 19, 20},  // on the shaft: both hover
      {112, true, 19, 14}, // on the end arrow
      {60, false, 9, 13},  // no hover states before the newer systems
  };
  for (const Case& c : cases) {
    OverrideWin32Version(c.vista ? 6 : 5, c.vista ? 0 : 1);
    if (c.x < 0)
      MoveTo(-50, -50);
    else
      MoveTo(c.x, 8);
    EXPECT_EQ(c.start, bar->ArrowThemeState(true)) << c.x;
    EXPECT_EQ(c.end, bar->ArrowThemeState(false)) << c.x;
  }
  OverrideWin32Version(6, 0);
  bar->SetKind(TScrollBarKind::sbVertical);
  MoveTo(8, 60);
  EXPECT_EQ(17, bar->ArrowThemeState(true));
  EXPECT_EQ(18, bar->ArrowThemeState(false));
  bar->SetEnabled(false);
  EXPECT_EQ(4, bar->ArrowThemeState(true));  // disabled wins
  EXPECT_EQ(8, bar->ArrowThemeState(false));
}

// Every look paints the whole bar; the custom one with the given colours.
TEST_F(ScrollBar, EveryLookPaintsTheWholeBar) {
  bar->SetPosition(40);
  for (int mode : {0, 1, 2}) {
    Look(mode);
    for (bool enabled : {true, false}) {
      bar->SetEnabled(enabled);
      TBitmap bitmap;
      instrument_test::PaintInto(*bar, bitmap);
      RECT shaft = bar->AfterThumbRect();
      RECT button = bar->EndButtonRect();
      EXPECT_GT(styled_test::InkIn(bitmap, clBlack, shaft), (shaft.right - shaft.left) * 17 / 2)
          << mode << enabled;
      EXPECT_GT(styled_test::InkIn(bitmap, clBlack, button), 17 * 17 / 2) << mode << enabled;
    }
  }
  Look(0);
  // Classic: a pressed page area is black.
  bar->SetEnabled(true);
  PressAt(100, 8);
  bar->RepeatTimer().SetEnabled(false);
  TBitmap pressed;
  instrument_test::PaintInto(*bar, pressed);
  RECT after = bar->AfterThumbRect();
  EXPECT_EQ(clBlack, PixelAt(pressed, after.right - 2, 8));
  ReleaseAt(100, 8);
}

TEST_F(ScrollBar, CustomLookDrawsWithTheOwnersColours) {
  bar->SetLookAndFeel(TXPLookAndFeel::xlfCustom);
  bar->SetShaftColor(TColor(0x00FF00));
  bar->SetButtonColor(TColor(0xFF0000));
  bar->SetHotButtonColor(TColor(0x0000FF));
  bar->SetFrameColor(TColor(0x808080));
  bar->SetPosition(40);
  TBitmap bitmap;
  instrument_test::PaintInto(*bar, bitmap);
  RECT after = bar->AfterThumbRect(), thumb = bar->ThumbRect();
  EXPECT_EQ(TColor(0x00FF00), PixelAt(bitmap, after.left + 5, 8));
  EXPECT_EQ(TColor(0x808080), PixelAt(bitmap, after.left + 5, 0));  // the long edge
  EXPECT_EQ(TColor(0xFF0000), PixelAt(bitmap, (thumb.left + thumb.right) / 2, 8));
  EXPECT_EQ(TColor(0xFF0000), PixelAt(bitmap, 112, 8));
  // Hot: the hot colour.
  MoveTo(112, 8);
  instrument_test::PaintInto(*bar, bitmap);
  EXPECT_EQ(TColor(0x0000FF), PixelAt(bitmap, 112, 8));
  // Disabled: the substitute colours.
  bar->SetEnabled(false);
  instrument_test::PaintInto(*bar, bitmap);
  EXPECT_EQ(ColorToRGB(SubstBtnHighlightColor), PixelAt(bitmap, after.left + 5, 8));
}

// What the themed paint asks of the theme, part by part.
struct TThemedPart {
  int Part, State;
  RECT Rect;
};
std::vector<TThemedPart> gThemedParts;

HTHEME AnyTheme(HWND, const wchar_t*) { return reinterpret_cast<HTHEME>(std::intptr_t{1}); }

HRESULT RecordPart(HTHEME, HDC, int part, int state, const RECT& rect) {
  gThemedParts.push_back({part, state, rect});
  return S_OK;
}

TEST_F(ScrollBar, ThemedPaintGivesEachPartItsOwnRegionAndState) {
  Look(2);
  ASSERT_EQ(2, GetThemeMode());
  const TThemeOpener oldOpener = SetThemeOpener(&AnyTheme);
  const TThemeBackgroundPainter oldPainter = SetThemeBackgroundPainter(&RecordPart);
  struct Restore {
    TThemeOpener Opener;
    TThemeBackgroundPainter Painter;
    ~Restore() {
      SetThemeOpener(Opener);
      SetThemeBackgroundPainter(Painter);
    }
  } restore{oldOpener, oldPainter};
  auto paint = [&] {
    gThemedParts.clear();
    TBitmap bitmap;
    instrument_test::PaintInto(*bar, bitmap);
    return gThemedParts;
  };
  auto same = [](const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; };
  // Each part once at most (an empty track is not drawn); an absent one is empty.
  auto of = [](const std::vector<TThemedPart>& parts, int part) {
    TThemedPart found{part, -1, RECT{}};
    int seen = 0;
    for (const TThemedPart& p : parts)
      if (p.Part == part && p.Part != SBP_ARROWBTN) found = p, ++seen;
    EXPECT_LE(seen, 1) << part;
    return found;
  };
  for (int position : {0, 40, 91}) {
    SCOPED_TRACE(position);
    bar->SetPosition(position);
    const auto parts = paint();
    ASSERT_GE(parts.size(), 5u);
    const TThemedPart before = of(parts, SBP_UPPERTRACKHORZ), after = of(parts, SBP_LOWERTRACKHORZ),
                      thumb = of(parts, SBP_THUMBBTNHORZ), gripper = of(parts, SBP_GRIPPERHORZ);
    const TThemedPart &start = parts[parts.size() - 2], &end = parts.back();
    EXPECT_EQ(SCRBS_NORMAL, thumb.State);
    EXPECT_EQ(SBP_ARROWBTN, start.Part);
    EXPECT_EQ(ABS_LEFTNORMAL, start.State);
    EXPECT_EQ(ABS_RIGHTNORMAL, end.State);
    // The arrows at the ends; the tracks and the thumb tile what lies between.
    EXPECT_TRUE(same(start.Rect, RECT{0, 0, 17, 17}));
    EXPECT_TRUE(same(end.Rect, RECT{104, 0, 121, 17}));
    EXPECT_EQ(position == 0, IsRectEmpty(&before.Rect) != FALSE);
    EXPECT_EQ(position == 91, IsRectEmpty(&after.Rect) != FALSE);
    RECT tiled = thumb.Rect;
    UnionRect(&tiled, &tiled, &before.Rect);
    UnionRect(&tiled, &tiled, &after.Rect);
    EXPECT_TRUE(same(tiled, RECT{17, 0, 104, 17}));
    const int width = (before.Rect.right - before.Rect.left) + (thumb.Rect.right - thumb.Rect.left) +
                      (after.Rect.right - after.Rect.left);
    EXPECT_EQ(87, width) << "no overlap";
    EXPECT_GT(thumb.Rect.right - thumb.Rect.left, 0);
    // The gripper is centred on the thumb, across the middle half of the bar.
    EXPECT_EQ((thumb.Rect.left + thumb.Rect.right) / 2, (gripper.Rect.left + gripper.Rect.right) / 2);
    EXPECT_EQ(4, gripper.Rect.top);
    EXPECT_EQ(12, gripper.Rect.bottom);
  }
  // Disabled: no thumb, its place painted as disabled track.
  bar->SetPosition(40);
  bar->SetEnabled(false);
  const auto parts = paint();
  ASSERT_EQ(5u, parts.size());
  EXPECT_EQ(SBP_UPPERTRACKHORZ, parts[2].Part);
  EXPECT_EQ(SCRBS_DISABLED, parts[2].State);
  EXPECT_EQ(ABS_LEFTDISABLED, parts[3].State);
  EXPECT_EQ(ABS_RIGHTDISABLED, parts[4].State);
  Look(0);
}

}  // namespace

}  // namespace xplists_test
