// The painter-drawn scroll bar: its range rules, part geometry, scrolling by
// code and by mouse (repeat timing, thumb tracking with snap-back) and its
// painting.
#include "support/ApplicationErrors.h"
#include "support/HeldRepeat.h"
#include "support/RealInput.h"
#include "cxControls.h"
#include "cxScrollBar.h"
#include "lookandfeel/LookAndFeelTest.h"
#include "painters/PaintersTest.h"
#include "paintbounds/PaintBounds.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <optional>
#include <vector>

using namespace tvk;

namespace {

struct TScrollReport {
  TScrollCode Code;
  int Pos;
};

class ScrollBar : public laf_test::LookAndFeel {
protected:
  void SetUp() override {
    laf_test::LookAndFeel::SetUp();
    FHost = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 400, 400, nullptr, nullptr, nullptr, nullptr);
    FBar = std::make_unique<TcxScrollBar>(nullptr);
    FBar->OnScroll = [this](TObject*, TScrollCode ACode, int& APos) {
      Reports.push_back({ACode, APos});
      if (ScrollLimit >= 0 && APos > ScrollLimit) APos = ScrollLimit;
      if (OnReport) OnReport(ACode);
    };
    FBar->OnChange = [this](TObject*) { ++Changes; };
  }
  void TearDown() override {
    FHand.reset();
    FBar.reset();
    DestroyWindow(FHost);
    laf_test::LookAndFeel::TearDown();
  }
  // A horizontal bar whose track between the arrows is ATrack pixels long, with a window.
  void MakeTrack(int ATrack) {
    FBar->SetBounds(0, 0, ATrack + 2 * Arrow(), 17);
    FBar->SetParentWindow(FHost);
    FBar->HandleNeeded();
  }
  // The host on the screen, in front, for the real pointer; the test's hand
  // gives back the pointer and the buttons at its end.
  void ShowOnScreen() {
    SetWindowPos(FHost, HWND_TOPMOST, 100, 100, 400, 400, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    laf_test::PumpWaiting();
    if (!FHand) FHand.emplace();
  }
  POINT Screen(int X, int Y = 8) { return FBar->ClientToScreen({X, Y}); }
  int Arrow() const { return GetSystemMetrics(SM_CYHSCROLL); }
  int TrackStart() const { return FBar->ViewInfo()->TopLeftArrowRect().right; }
  // The user's hand at a point of the bar: the pointer moved there, the left
  // button pressed (a press of its own, not a double click's second) and let go.
  void Press(int X, int Y = 8) {
    ShowOnScreen();
    testsupport::MoveMouseTo(Screen(X, Y));
    testsupport::WaitOutDoubleClick();
    testsupport::MouseDown();
  }
  void Move(int X, int Y = 8) {
    ShowOnScreen();
    testsupport::MoveMouseTo(Screen(X, Y));
  }
  void Release(int X, int Y = 8) {
    Move(X, Y);
    testsupport::MouseUp();
  }
  bool Reported(TScrollCode ACode, int APos) const {
    for (const TScrollReport& r : Reports)
      if (r.Code == ACode && r.Pos == APos) return true;
    return false;
  }
  int CountOf(TScrollCode ACode) const {
    int count = 0;
    for (const TScrollReport& r : Reports) count += r.Code == ACode;
    return count;
  }

  HWND FHost = nullptr;
  std::unique_ptr<TcxScrollBar> FBar;
  std::vector<TScrollReport> Reports;
  int Changes = 0;
  int ScrollLimit = -1;
  // The program's own reaction to a report, after it is recorded.
  std::function<void(TScrollCode)> OnReport;

private:
  std::optional<testsupport::TUserHand> FHand;
};

}  // namespace

TEST_F(ScrollBar, StartsWithTheDocumentedDefaults) {
  EXPECT_EQ(121, FBar->Width());
  EXPECT_EQ(GetSystemMetrics(SM_CYHSCROLL), FBar->Height());
  EXPECT_EQ(sbHorizontal, FBar->Kind());
  EXPECT_EQ((TControlStyle)(csCaptureMouse | csFramed | csOpaque), FBar->ControlStyle());
  EXPECT_EQ(0, FBar->Min());
  EXPECT_EQ(100, FBar->Max());
  EXPECT_EQ(0, FBar->Position());
  EXPECT_FALSE(FBar->Timer()->Enabled());
  EXPECT_EQ(400u, FBar->Timer()->Interval());
}

TEST_F(ScrollBar, RangeThatCannotHoldThePageIsRefusedAndChangesNothing) {
  struct Case {
    int Min, Max, Page;
    bool Accepted;
  };
  for (const Case c : {Case{0, 99, 100, false}, Case{0, 99, 99, true}, Case{10, 9, 0, false}, Case{5, 5, 0, true}}) {
    TcxScrollBar bar(nullptr);
    bar.SetScrollParams(0, 50, 20, 5);
    if (c.Accepted) {
      EXPECT_NO_THROW(bar.SetScrollParams(c.Min, c.Max, 0, c.Page)) << c.Min << ".." << c.Max << " page " << c.Page;
      EXPECT_EQ(c.Page, bar.PageSize());
    } else {
      try {
        bar.SetScrollParams(c.Min, c.Max, 0, c.Page);
        ADD_FAILURE() << c.Min << ".." << c.Max << " page " << c.Page << " accepted";
      } catch (const EInvalidOperation& e) {
        EXPECT_EQ(WideString(L"Scrollbar property out of range"), e.Message());
      }
      EXPECT_EQ(0, bar.Min());
      EXPECT_EQ(50, bar.Max());
      EXPECT_EQ(20, bar.Position());
      EXPECT_EQ(5, bar.PageSize());
    }
  }
}

TEST_F(ScrollBar, PositionIsClampedAndOnlyAMoveReportsAChange) {
  FBar->SetPosition(500);
  EXPECT_EQ(100, FBar->Position());
  EXPECT_EQ(1, Changes);
  FBar->SetPosition(100);
  FBar->SetMax(200);
  EXPECT_EQ(1, Changes) << "neither an equal position nor a new range alone is a change";
  FBar->SetMin(150);
  EXPECT_EQ(150, FBar->Position());
  EXPECT_EQ(2, Changes);
}

TEST_F(ScrollBar, ThumbnailLengthAndPlaceFollowPageAndPosition) {
  MakeTrack(200);
  FBar->SetScrollParams(0, 99, 0, 10);
  const RECT& thumb = FBar->ViewInfo()->ThumbnailRect();
  EXPECT_EQ(20, thumb.right - thumb.left);
  EXPECT_EQ(TrackStart(), thumb.left);
  EXPECT_EQ(thumb.left, FBar->ViewInfo()->PageUpRect().right);
  EXPECT_EQ(thumb.right, FBar->ViewInfo()->PageDownRect().left);
  FBar->SetPosition(90);
  EXPECT_EQ(TrackStart() + 200, thumb.right) << "the last page puts the thumb at the end of the track";
  EXPECT_EQ(FBar->ViewInfo()->BottomRightArrowRect().left, FBar->ViewInfo()->PageDownRect().left);
  FBar->SetEnabled(false);
  EXPECT_TRUE(IsRectEmpty(&thumb)) << "a disabled bar has no thumb";
}

// A page below zero is no page: at the last position the thumb ends where the
// track ends.
TEST_F(ScrollBar, APageBelowZeroIsNoPage) {
  MakeTrack(200);
  FBar->SetScrollParams(0, 99, 99, -50);
  EXPECT_EQ(0, FBar->PageSize());
  EXPECT_EQ(FBar->ViewInfo()->BottomRightArrowRect().left, FBar->ViewInfo()->ThumbnailRect().right);
}

namespace {

// A control whose vertical bar is needed (enabled) or not (shown disabled).
class TNeedyControl : public TcxControl {
public:
  using TcxControl::TcxControl;
  bool Needed = false;
  int Pos = 0;

protected:
  void InitScrollBarsParameters() override { SetScrollBarInfo(sbVertical, 0, Needed ? 999 : 50, 1, 100, Pos, true, false); }
};

}  // namespace

TEST_F(ScrollBar, SettingThePositionLeavesADisabledBarDisabled) {
  MakeTrack(200);
  FBar->SetScrollParams(0, 99, 0, 10);
  FBar->SetEnabled(false);
  FBar->SetPosition(30);
  EXPECT_FALSE(FBar->Enabled());
  EXPECT_EQ(30, FBar->Position());
  EXPECT_EQ(cxbsDisabled, FBar->GetPartState(sbpLineUp));
  EXPECT_TRUE(IsRectEmpty(&FBar->ViewInfo()->ThumbnailRect())) << "drawn disabled, without a thumb";
  FBar->SetEnabled(true);
  EXPECT_EQ(TrackStart() + 60, FBar->ViewInfo()->ThumbnailRect().left) << "30 of 90 page starts over 180 free pixels";

  // A control's own bars follow what the control says of them.
  TNeedyControl control(nullptr);
  control.SetBounds(0, 0, 200, 150);
  control.SetParentWindow(FHost);
  control.HandleNeeded();
  control.CheckUpdateScrollBars();
  ASSERT_TRUE(control.VScrollBar()->Visible());
  EXPECT_FALSE(control.VScrollBar()->Enabled());
  control.Needed = true;
  control.Pos = 300;
  control.CheckUpdateScrollBars();
  EXPECT_TRUE(control.VScrollBar()->Enabled());
  EXPECT_EQ(300, control.VScrollBar()->Position());
  control.Needed = false;
  control.CheckUpdateScrollBars();
  EXPECT_FALSE(control.VScrollBar()->Enabled());
}

TEST_F(ScrollBar, HitTestFindsEachPart) {
  MakeTrack(200);
  FBar->SetScrollParams(0, 99, 45, 10);
  const RECT thumb = FBar->ViewInfo()->ThumbnailRect();
  struct Case {
    int X;
    TcxScrollBarPart Part;
  };
  for (const Case c : {Case{1, sbpLineUp}, Case{TrackStart() + 1, sbpPageUp}, Case{int(thumb.left) + 1, sbpThumbnail},
                       Case{int(thumb.right) + 1, sbpPageDown}, Case{FBar->Width() - 1, sbpLineDown},
                       Case{FBar->Width() + 3, sbpNone}})
    EXPECT_EQ(c.Part, FBar->HitTest({c.X, 5})) << c.X;
}

TEST_F(ScrollBar, ChangingKindSwapsTheExtents) {
  FBar->SetBounds(3, 4, 121, 17);
  FBar->SetKind(sbVertical);
  EXPECT_EQ(17, FBar->Width());
  EXPECT_EQ(121, FBar->Height());
  EXPECT_EQ(3, FBar->Left());
  EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), FBar->ViewInfo()->TopLeftArrowRect().bottom);
}

TEST_F(ScrollBar, ScrollCodesMoveAndClampThePosition) {
  FBar->SetScrollParams(0, 99, 95, 10);
  FBar->SetLargeChange(10);
  FBar->DoScroll(scPageDown);
  EXPECT_EQ(99, FBar->Position()) << "a page down near the end stops at Max, not at the last page";
  FBar->DoScroll(scTop);
  EXPECT_EQ(0, FBar->Position());
  FBar->DoScroll(scLineUp);
  EXPECT_EQ(0, FBar->Position());
  ScrollLimit = 90;
  FBar->DoScroll(scBottom);
  EXPECT_EQ(90, FBar->Position()) << "the handler may limit the position itself";
  const int changes = Changes;
  ScrollLimit = -1;
  FBar->SetSmallChange(3);
  FBar->DoScroll(scTrack);
  EXPECT_EQ(changes, Changes);
  Reports.clear();
  FBar->Perform(CN_HSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(93, FBar->Position());
  ASSERT_EQ(1u, Reports.size());
  EXPECT_EQ(scLineDown, Reports[0].Code);
}

// A thumb raised to its minimal length can fill the whole track: it then
// stands for the current position instead of dividing by nothing.
TEST_F(ScrollBar, ThumbFillingTheTrackKeepsThePosition) {
  MakeTrack(0);
  const int track = FBar->ViewInfo()->ThumbnailSize();
  FBar->SetBounds(0, 0, track + 2 * Arrow(), 17);
  FBar->SetScrollParams(0, 1000, 500, 1);
  const RECT thumb = FBar->ViewInfo()->ThumbnailRect();
  ASSERT_EQ(track, thumb.right - thumb.left) << "the thumb fills the track";
  EXPECT_EQ(500, FBar->GetPositionFromThumbnail());
  const int x = thumb.left + 1;
  Press(x);
  Move(x + 3);
  Release(x + 3);
  EXPECT_EQ(500, FBar->Position()) << "a click on the thumb leaves the content where it is";
  EXPECT_TRUE(Reported(scPosition, 500));
  for (const TScrollReport& r : Reports) EXPECT_GE(r.Pos, 0);
}

TEST_F(ScrollBar, PositionFromThumbnailStaysInTheRange) {
  MakeTrack(200);
  FBar->SetScrollParams(0, 99, 90, 10);
  EXPECT_EQ(90, FBar->GetPositionFromThumbnail());
  FBar->ViewInfo()->SetThumbnailPos({TrackStart() + 400, 0});
  EXPECT_EQ(99, FBar->GetPositionFromThumbnail());
  FBar->ViewInfo()->SetThumbnailPos({TrackStart() - 400, 0});
  EXPECT_EQ(0, FBar->GetPositionFromThumbnail());
}

// The arrow held under the real pointer and button, on the real timer: one
// step at the press, the next after 400 ms, then one every 60 ms; the
// pointer off the arrow pauses the repeat and back on it goes on. A tick
// that runs before the move off the arrow is handled (run here by hand,
// right after the pointer left) makes its step and pauses the repeat itself.
TEST_F(ScrollBar, HeldArrowRepeatsAfter400ThenEvery60AndPausesOffTheArrow) {
  MakeTrack(200);
  FBar->SetScrollParams(0, 100000, 0, 0);
  const int arrowX = FBar->Width() - 2;
  const DWORD pressed = GetTickCount();
  Press(arrowX);
  EXPECT_EQ(1, FBar->Position()) << "one step at the press";
  EXPECT_TRUE(FBar->Timer()->Enabled());
  EXPECT_EQ(400u, FBar->Timer()->Interval());
  ASSERT_TRUE(FBar->MouseCapture());
  ASSERT_TRUE(testsupport::PumpUntil([&] { return FBar->Position() > 1; }, 3000));
  EXPECT_GE(GetTickCount() - pressed, 380u) << "the first repeat waits 400 ms";
  EXPECT_EQ(2, FBar->Position());
  EXPECT_EQ(60u, FBar->Timer()->Interval());
  int from = FBar->Position();
  testsupport::PumpFor(900);
  EXPECT_GE(FBar->Position() - from, 4) << "a step about every 60 ms";
  EXPECT_LE(FBar->Position() - from, 16) << "never faster than every 60 ms";

  Move(arrowX - 100);
  EXPECT_FALSE(FBar->Timer()->Enabled()) << "the repeat pauses while the pointer is off the arrow";
  from = FBar->Position();
  testsupport::PumpFor(300);
  EXPECT_EQ(from, FBar->Position());
  Move(arrowX);
  EXPECT_TRUE(FBar->Timer()->Enabled());
  EXPECT_EQ(60u, FBar->Timer()->Interval());
  EXPECT_TRUE(testsupport::PumpUntil([&] { return FBar->Position() > from; }, 3000)) << "back on the arrow it goes on";

  {
    testsupport::TInputLeftToLoop notYetHandled;
    testsupport::MoveMouseTo(Screen(arrowX - 100));
  }
  from = FBar->Position();
  FBar->Timer()->DoTimer();
  EXPECT_EQ(from + 1, FBar->Position());
  EXPECT_FALSE(FBar->Timer()->Enabled()) << "the tick finds the pointer off the arrow";
  testsupport::Settle();
  testsupport::PumpFor(200);
  EXPECT_EQ(from + 1, FBar->Position());
  EXPECT_FALSE(FBar->Timer()->Enabled());

  Release(arrowX);
  EXPECT_FALSE(FBar->Timer()->Enabled());
  EXPECT_EQ(sbpNone, FBar->State().PressedPart);
  EXPECT_EQ(scEndScroll, Reports.back().Code);
}

// The bar lets go of the capture while the arrow is held; a tick that
// arrives late (run by hand) finds nothing left to repeat.
TEST_F(ScrollBar, LosingTheCaptureDuringAnArrowPressCancelsTheScroll) {
  MakeTrack(200);
  Press(FBar->Width() - 2);
  ASSERT_TRUE(FBar->MouseCapture());
  Reports.clear();
  FBar->SetMouseCapture(false);
  EXPECT_EQ(1, FBar->Position());
  EXPECT_FALSE(FBar->Timer()->Enabled());
  EXPECT_EQ(sbpNone, FBar->State().PressedPart);
  ASSERT_EQ(1u, Reports.size());
  EXPECT_EQ(scEndScroll, Reports[0].Code);
  FBar->TimerHandler(nullptr);
  EXPECT_EQ(1u, Reports.size()) << "nothing is left for the repeat to end";
  testsupport::MouseUp();
  EXPECT_EQ(1, FBar->Position());
  EXPECT_EQ(1u, Reports.size()) << "the release after it ends nothing more";
}

TEST_F(ScrollBar, ThumbDragSnapsBackOutsideTheZoneAndResumesInside) {
  MakeTrack(200);
  FBar->SetScrollParams(0, 99, 0, 10);
  const int x = TrackStart() + 5;
  Press(x);
  EXPECT_EQ(sbpThumbnail, FBar->State().PressedPart);
  Move(x + 90);
  const int tracked = FBar->Position();
  EXPECT_EQ(45, tracked) << "90 of 180 free pixels over the 90 page starts";
  EXPECT_TRUE(Reported(scTrack, tracked));
  Reports.clear();
  const int changes = Changes;
  Move(x + 90, 17 + 137);
  EXPECT_EQ(0, FBar->Position()) << "outside the zone the bar returns to where it was at the press";
  EXPECT_TRUE(Reported(scTrack, 0));
  EXPECT_EQ(changes + 1, Changes) << "the return is a change of position";
  Move(x + 90, 17 + 135);
  EXPECT_EQ(tracked, FBar->Position()) << "inside the zone tracking resumes";
  Move(x + 240);
  EXPECT_EQ(TrackStart() + 200, FBar->ViewInfo()->ThumbnailRect().right) << "the thumb stays between the arrows";
  EXPECT_EQ(90, FBar->Position());
  Release(x + 240);
  EXPECT_TRUE(Reported(scPosition, 90));
  EXPECT_EQ(scEndScroll, Reports.back().Code);
}

// With the real pointer: a quick move away and straight back to the press
// point, then a press and release with no move at all. Where the range does
// not map to whole pixels the thumb's pixel stands for more than one position.
TEST_F(ScrollBar, ThumbDraggedBackToItsPressPointReturnsToWhereItBegan) {
  MakeTrack(200);
  ShowOnScreen();
  testsupport::TUserHand hand;
  const struct {
    int Max, Start;
  } cases[] = {{99, 0}, {999, 14}, {999, 333}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "0.." << c.Max << " from " << c.Start);
    FBar->SetScrollParams(0, c.Max, c.Start, 10);
    const RECT thumb = FBar->ViewInfo()->ThumbnailRect();
    const int x = (thumb.left + thumb.right) / 2;
    testsupport::MoveMouseTo(Screen(x));
    testsupport::MouseDown();
    ASSERT_EQ(sbpThumbnail, FBar->State().PressedPart);
    testsupport::MoveMouseTo(Screen(x + 40));
    ASSERT_NE(c.Start, FBar->Position());
    Reports.clear();
    int changes = Changes;
    testsupport::MoveMouseTo(Screen(x));
    EXPECT_EQ(c.Start, FBar->Position());
    EXPECT_EQ(thumb.left, FBar->ViewInfo()->ThumbnailRect().left);
    EXPECT_TRUE(Reported(scTrack, c.Start));
    EXPECT_EQ(changes + 1, Changes);
    testsupport::MouseUp();
    EXPECT_EQ(c.Start, FBar->Position()) << "released at the press point";
    EXPECT_TRUE(Reported(scPosition, c.Start));
    EXPECT_EQ(scEndScroll, Reports.back().Code);

    Reports.clear();
    changes = Changes;
    testsupport::MouseDown();
    ASSERT_EQ(sbpThumbnail, FBar->State().PressedPart);
    testsupport::MouseUp();
    EXPECT_EQ(c.Start, FBar->Position()) << "a click on the thumb moves nothing";
    EXPECT_TRUE(Reported(scPosition, c.Start));
    EXPECT_EQ(changes, Changes);
  }
}

// Another window takes the capture while the thumb or an arrow is held:
// after the press, or inside the report the press itself makes (a handler
// that shows a window of its own). The press ends as a cancel ends it, once;
// a held arrow repeats no more, and afterwards the pointer passes over the
// bar with no button down.
TEST_F(ScrollBar, PressEndsWhenAnotherWindowTakesTheCapture) {
  MakeTrack(200);
  ShowOnScreen();
  testsupport::TUserHand hand;
  const struct {
    const char* Name;
    TcxScrollBarPart Part;
    bool InsideThePressReport;
  } cases[] = {{"the thumb, after the press", sbpThumbnail, false},
               {"the thumb, inside the press's scTrack", sbpThumbnail, true},
               {"an arrow, after the press", sbpLineDown, false},
               {"an arrow, inside the press's scLineDown", sbpLineDown, true}};
  HWND other = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const bool thumb = c.Part == sbpThumbnail;
    FBar->SetScrollParams(0, 99, 0, 10);
    Reports.clear();
    bool taken = false;
    OnReport = [&](TScrollCode ACode) {
      if (c.InsideThePressReport && !taken && ACode == (thumb ? scTrack : scLineDown)) {
        taken = true;
        SetCapture(other);
      }
    };
    const int x = thumb ? TrackStart() + 5 : FBar->Width() - 2;
    Press(x);
    if (!c.InsideThePressReport) {
      ASSERT_TRUE(FBar->MouseCapture());
      ASSERT_EQ(c.Part, FBar->State().PressedPart);
      SetCapture(other);
    }
    const int at = thumb ? 0 : 1;
    EXPECT_EQ(at, FBar->Position());
    EXPECT_EQ(sbpNone, FBar->State().PressedPart) << "the press ends with the capture";
    EXPECT_FALSE(FBar->Timer()->Enabled());
    EXPECT_EQ(thumb ? 1 : 0, CountOf(scPosition));
    EXPECT_EQ(1, CountOf(scEndScroll));
    testsupport::PumpFor(cxScrollBarInitialRepeatPause + 200);
    EXPECT_EQ(at, FBar->Position()) << "an arrow whose press ended repeats no more";
    testsupport::MouseUp();
    ReleaseCapture();
    OnReport = nullptr;
    Reports.clear();
    testsupport::MoveMouseTo(Screen(TrackStart() + 105));
    EXPECT_EQ(at, FBar->Position()) << "a hover with no button moves nothing";
    EXPECT_TRUE(Reports.empty());
  }
  DestroyWindow(other);
}

// The bar's row of the held repeats' table (support/HeldRepeat.h).
TEST_F(ScrollBar, AStepsSlowReportNeverNestsAndTheReleaseIsToldAfterIt) {
  MakeTrack(200);
  FBar->SetScrollParams(0, 99, 0, 10);
  ShowOnScreen();
  testsupport::CheckHeldRepeat([this](const std::function<void()>& heard) {
    OnReport = [heard](TScrollCode) { heard(); };
    const POINT arrow = Screen(FBar->Width() - 2);
    return testsupport::THeldRepeat{arrow, arrow, [this] { return FBar->Timer()->Enabled(); },
                                    [this] { return FBar->Position(); }, 1};
  });
}

// The program disables the bar in a report of its held arrow's repeat: the
// press ends and the bar lets go of the mouse, as hiding it does, so the
// user's next click reaches the control it is on.
TEST_F(ScrollBar, ABarDisabledWhileItsArrowIsHeldLetsGoOfTheMouse) {
  MakeTrack(200);
  FBar->SetScrollParams(0, 99, 0, 10);
  TcxScrollBar below(nullptr);
  below.SetBounds(0, 40, FBar->Width(), 17);
  below.SetParentWindow(FHost);
  below.HandleNeeded();
  below.SetScrollParams(0, 99, 0, 10);
  OnReport = [&](TScrollCode ACode) {
    if (ACode == scLineDown && CountOf(scLineDown) == 2) FBar->SetEnabled(false);
  };
  Press(FBar->Width() - 2);
  testsupport::PumpFor(cxScrollBarInitialRepeatPause + 200);
  ASSERT_FALSE(FBar->Enabled());
  EXPECT_EQ(sbpNone, FBar->State().PressedPart);
  EXPECT_NE(FBar->Handle(), GetCapture()) << "a disabled bar keeps no capture";
  testsupport::MouseUp();
  OnReport = nullptr;
  testsupport::ClickAt(below.ClientToScreen(POINT{below.Width() - 2, 8}));
  EXPECT_EQ(1, below.Position()) << "the next click reaches the bar below";
  EXPECT_EQ(2, FBar->Position());
}

// The program hides or disables the bar inside a report of the thumb's drag,
// which cancels the press again: when the release reports where the drag
// ended, or when the drag's return outside the zone changes the position.
// The drag ends once, and nothing is reported after its end.
TEST_F(ScrollBar, ADragCancelledInsideItsOwnReportEndsOnceAndReportsNothingAfter) {
  MakeTrack(200);
  const auto hide = [](TcxScrollBar& bar) { bar.SetVisible(false); };
  const auto disable = [](TcxScrollBar& bar) { bar.SetEnabled(false); };
  const struct {
    const char* Name;
    void (*Act)(TcxScrollBar&);
    bool AtTheReturn;  // else at the release's scPosition
  } cases[] = {{"hidden at the release", hide, false},
               {"disabled at the release", disable, false},
               {"hidden at the return outside the zone", hide, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    FBar->SetVisible(true);
    FBar->SetEnabled(true);
    FBar->SetScrollParams(0, 99, 0, 10);
    const int x = TrackStart() + 5;
    Press(x);
    Move(x + 60);
    ASSERT_EQ(30, FBar->Position());
    Reports.clear();
    if (c.AtTheReturn) {
      FBar->OnChange = [&](TObject*) { c.Act(*FBar); };
      Move(x + 60, 17 + 137);
      EXPECT_EQ(0, FBar->Position());
    } else {
      OnReport = [&](TScrollCode ACode) {
        if (ACode == scPosition) c.Act(*FBar);
      };
    }
    Release(x + 60);
    OnReport = nullptr;
    FBar->OnChange = [this](TObject*) { ++Changes; };
    EXPECT_EQ(1, CountOf(scPosition));
    EXPECT_EQ(1, CountOf(scEndScroll));
    ASSERT_FALSE(Reports.empty());
    EXPECT_EQ(scEndScroll, Reports.back().Code) << "nothing after the end";
    EXPECT_EQ(sbpNone, FBar->State().PressedPart);
    EXPECT_EQ(c.AtTheReturn ? 0 : 30, FBar->Position());
  }
}

// Ranges that reach the ends of the int type: a click on the arrow at the
// end stays there, the thumb stands at the end of its track, and a range of
// the whole int span is a range like any other.
TEST_F(ScrollBar, ArrowsAtTheEndsOfTheIntRangeStayThere) {
  MakeTrack(200);
  ShowOnScreen();
  FBar->SetLargeChange(1000);
  const struct {
    int Min, Max, Position;
    bool LineDown;
  } cases[] = {{0, INT_MAX, INT_MAX, true},
               {INT_MIN, 0, INT_MIN, false},
               {INT_MIN, INT_MAX, INT_MAX, true},
               {INT_MIN, INT_MAX, INT_MIN, false}};
  testsupport::TUserHand hand;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Min << ".." << c.Max << " at " << c.Position);
    ASSERT_NO_THROW(FBar->SetScrollParams(c.Min, c.Max, c.Position, 10));
    const RECT thumb = FBar->ViewInfo()->ThumbnailRect();
    if (c.LineDown)
      EXPECT_EQ(FBar->ViewInfo()->BottomRightArrowRect().left, thumb.right) << "the thumb at the end";
    else
      EXPECT_EQ(TrackStart(), thumb.left) << "the thumb at the start";
    EXPECT_EQ(c.LineDown ? c.Max - 10 + 1 : c.Min, FBar->GetPositionFromThumbnail()) << "the last page or the first";
    testsupport::PumpFor(GetDoubleClickTime() + 50);
    testsupport::ClickAt(Screen(c.LineDown ? FBar->Width() - 2 : 2));
    EXPECT_EQ(c.Position, FBar->Position());
  }
}

TEST_F(ScrollBar, UnlimitedTrackingNeverSnapsBack) {
  MakeTrack(200);
  FBar->SetScrollParams(0, 99, 0, 10);
  FBar->SetUnlimitedTracking(true);
  const int x = TrackStart() + 5;
  Press(x);
  Move(x + 90, 400);
  EXPECT_EQ(45, FBar->Position());
  Release(x + 90, 400);
  EXPECT_EQ(45, FBar->Position());
}

TEST_F(ScrollBar, PartStatesFollowHotAndPressedParts) {
  MakeTrack(200);
  FBar->SetScrollParams(0, 99, 0, 10);
  EXPECT_EQ(cxbsNormal, FBar->GetPartState(sbpLineUp));
  Move(2);
  EXPECT_EQ(cxbsHot, FBar->GetPartState(sbpLineUp));
  EXPECT_EQ(cxbsNormal, FBar->GetPartState(sbpLineDown));
  Press(2);
  EXPECT_EQ(cxbsPressed, FBar->GetPartState(sbpLineUp));
  Release(2);
  FBar->SetEnabled(false);
  EXPECT_EQ(cxbsDisabled, FBar->GetPartState(sbpLineUp));
}

TEST_F(ScrollBar, PaintsEveryPixelThroughTheBufferAndNeverErases) {
  MakeTrack(200);
  FBar->SetScrollParams(0, 99, 30, 10);
  painters_test::TDib dib(FBar->Width(), FBar->Height());
  EXPECT_EQ(1, FBar->Perform(WM_ERASEBKGND, WPARAM(dib.Bitmap.Canvas().Handle()), 0));
  EXPECT_TRUE(dib.Untouched()) << "erasing draws nothing";
  FBar->Perform(WM_PAINT, WPARAM(dib.Bitmap.Canvas().Handle()), 0);
  EXPECT_EQ(0, dib.CountOf(painters_test::kSentinel)) << "the whole bar is drawn";
}

// A paint under a clip buffers only what shows, and shows there the pixels of
// the whole bar's picture: a bar far longer than the part painted costs
// what that part costs.
TEST_F(ScrollBar, APaintBuffersOnlyWhatShowsWithTheWholePicturesPixels) {
  MakeTrack(300);
  FBar->SetScrollParams(0, 99, 30, 10);
  const int width = FBar->Width(), height = FBar->Height();
  painters_test::TDib whole(width, height);
  FBar->Perform(WM_PAINT, WPARAM(whole.Bitmap.Canvas().Handle()), 0);
  const RECT clips[] = {{0, 0, 9, height}, {13, 0, 40, height}, {61, 3, 70, 11}, {150, 0, 157, height},
                        {width - 10, 0, width, height}, {width - 3, 5, width + 40, height + 9}};
  for (const RECT& clip : clips) {
    painters_test::TDib part(width, height);
    HDC dc = part.Bitmap.Canvas().Handle();
    IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
    FBar->Perform(WM_PAINT, WPARAM(dc), 0);
    SelectClipRgn(dc, nullptr);
    int differ = 0, outside = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const bool in = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
        if (in) differ += part.At(x, y) != whole.At(x, y);
        else outside += part.At(x, y) != painters_test::Rgb(painters_test::kSentinel);
      }
    EXPECT_EQ(0, differ) << "clip " << clip.left << "," << clip.top << "," << clip.right << "," << clip.bottom;
    EXPECT_EQ(0, outside) << "clip " << clip.left << "," << clip.top << "," << clip.right << "," << clip.bottom;
  }
  // Without a window, whose size the system would bound.
  TcxScrollBar longBar(nullptr);
  longBar.SetBounds(0, 0, 1 << 20, height);
  longBar.SetScrollParams(0, 99, 30, 10);
  ASSERT_EQ(1 << 20, longBar.Width());
  painters_test::TDib shown(64, height);
  HDC dc = shown.Bitmap.Canvas().Handle();
  SetViewportOrgEx(dc, -(1 << 19), 0, nullptr);
  paintbounds_test::TDrawingCount count;
  longBar.Perform(WM_PAINT, WPARAM(dc), 0);
  const paintbounds_test::TDrawingWork work = count.Take();
  SetViewportOrgEx(dc, 0, 0, nullptr);
  EXPECT_TRUE(paintbounds_test::WithinBound(work.BitmapPixels, 64 * height, paintbounds_test::kPixelSlack))
      << paintbounds_test::WorkText(work) << " for 64 x " << height << " pixels shown";
  EXPECT_EQ(0, shown.CountOf(painters_test::kSentinel)) << "the part shown is drawn";
}

namespace {

class TScrollBarTestSkin : public TcxStandardLookAndFeelPainter {
public:
  WideString LookAndFeelName() override { return L"ScrollBarTestSkin"; }
};

}  // namespace

// Ctl3D follows the parent through the class library; under a skin painter
// the library's value is kept off while the setting asked for survives.
TEST_F(ScrollBar, Ctl3DFollowsTheParentAndSurvivesASkin) {
  TWinControl parent(nullptr);
  parent.SetBounds(0, 0, 300, 100);
  parent.SetParentWindow(FHost);
  FBar->SetParent(&parent);
  // The parent would free the bar with itself.
  struct TUnparent {
    TControl* Bar;
    ~TUnparent() { Bar->SetParent(nullptr); }
  } unparent{FBar.get()};
  parent.SetCtl3D(false);
  EXPECT_FALSE(FBar->Ctl3D());
  EXPECT_FALSE(FBar->ClassLibraryCtl3D());
  parent.SetCtl3D(true);
  EXPECT_TRUE(FBar->Ctl3D());

  EXPECT_TRUE(cxLookAndFeelPaintersManager()->Register(std::make_unique<TScrollBarTestSkin>()));
  FBar->LookAndFeel()->SetNativeStyle(false);  // a native style would win over the skin
  FBar->LookAndFeel()->SetSkinName(L"ScrollBarTestSkin");
  EXPECT_NE(nullptr, FBar->LookAndFeel()->SkinPainter());
  EXPECT_FALSE(FBar->ClassLibraryCtl3D()) << "off under the skin";
  EXPECT_TRUE(FBar->Ctl3D()) << "the setting is kept";
  EXPECT_TRUE(FBar->ParentCtl3D());
  parent.SetCtl3D(false);
  parent.SetCtl3D(true);
  parent.SetCtl3D(false);
  EXPECT_FALSE(FBar->Ctl3D()) << "the parent's value reaches the setting under the skin too";
  parent.SetCtl3D(true);
  FBar->LookAndFeel()->SetSkinName(L"");
  cxLookAndFeelPaintersManager()->Unregister(L"ScrollBarTestSkin");
  EXPECT_TRUE(FBar->ClassLibraryCtl3D()) << "back on without the skin";

  FBar->SetCtl3D(false);
  EXPECT_FALSE(FBar->ParentCtl3D());
  parent.SetCtl3D(false);
  parent.SetCtl3D(true);
  EXPECT_FALSE(FBar->Ctl3D()) << "a bar set off stays off";
}

// A release whose OnMouseUp raises ends the thumb drag all the same: the end is
// reported, and the pointer moved afterwards moves no thumb.
TEST_F(ScrollBar, AThumbReleaseWhoseOnMouseUpRaisesStillEndsTheDrag) {
  MakeTrack(200);
  FBar->SetScrollParams(0, 100, 0, 10);
  testsupport::TApplicationErrors errors;
  FBar->OnMouseUp = [](TObject*, TMouseButton, TShiftState, int, int) {
    throw Exception(L"the program's release failed");
  };
  const int thumb = FBar->ViewInfo()->ThumbnailRect().left + 2;
  Press(thumb);
  ASSERT_EQ(sbpThumbnail, FBar->State().PressedPart);
  Move(thumb + 40);
  Release(thumb + 40);
  EXPECT_EQ(1, errors.Take());
  EXPECT_EQ(sbpNone, FBar->State().PressedPart);
  EXPECT_EQ(1, CountOf(scEndScroll));
  const int position = FBar->Position();
  Move(thumb + 100);
  EXPECT_EQ(position, FBar->Position()) << "no button held: the thumb stays";
}
