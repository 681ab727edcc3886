// The custom-drawn control base: dialog codes, popup menus, the paint paths
// and the erase rule, handlers that free their control, and the click
// position corrected after focusing moved the control.
#include "Forms.h"
#include "Menus.h"
#include "cxControls.h"
#include "lookandfeel/LookAndFeelTest.h"
#include "support/FreedObjectWatch.h"
#include "support/DoubleClickWatch.h"
#include "support/RealInput.h"
#include "support/WholeNumbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <climits>

using namespace tvk;

namespace {

bool gControlTestCtrl = false;
bool gControlTestComposition = false;
bool gControlTestWin7 = false;
bool ControlTestCtrl() { return gControlTestCtrl; }
bool ControlTestComposition() { return gControlTestComposition; }
bool ControlTestWin7() { return gControlTestWin7; }
int ControlTestWheelLines() { return 3; }

// Counts paints and erases and gives tests two places to interfere: a move made while the control
// takes the focus, and a handler called at the start of a mouse press.
class TCountingControl : public TcxControl {
public:
  using TcxControl::TcxControl;
  int Paints = 0;
  int Erases = 0;
  HDC LastEraseDC = nullptr;
  bool WantsErase = false;
  POINT MoveOnFocus{};
  std::function<void()> OnBeforeMouseDown;

protected:
  void DoPaint() override {
    ++Paints;
    TcxControl::DoPaint();
  }
  // Records the call and fills nothing, so the count tells how often the control was asked to
  // erase, and LastEraseDC into which context.
  void EraseBackground(HDC DC) override {
    ++Erases;
    LastEraseDC = DC;
  }
  bool NeedsEraseBackground() override { return WantsErase; }
  void FocusChanged() override {
    // Both offsets are set to zero as they are read, before SetBounds runs, so the move happens
    // once and a later focus change leaves the control where it is.
    if (Focused() && (MoveOnFocus.x || MoveOnFocus.y))
      SetBounds(Left() + std::exchange(MoveOnFocus.x, 0), Top() + std::exchange(MoveOnFocus.y, 0), Width(), Height());
  }
  void BeforeMouseDown(TMouseButton, TShiftState, int, int) override {
    // Nothing may follow this call: one test's handler deletes the control inside it, and a member
    // touched afterwards would belong to a freed object.
    if (OnBeforeMouseDown) OnBeforeMouseDown();
  }
};

// A popup menu of the library's own kind: records where it was shown.
class TRecordingPopup : public TComponent, public IcxPopupMenu {
public:
  using TComponent::TComponent;
  // Stands for a menu with a single shortcut: the message is taken when its key equals
  // ShortCutKey. With the default of 0 no real key matches.
  bool IsShortCut(TMessage& Message) override { return Message.WParam == ShortCutKey; }
  void Popup(int X, int Y) override {
    ++Shown;
    At = {X, Y};
  }
  WPARAM ShortCutKey = 0;
  int Shown = 0;
  POINT At{};

protected:
  // The control recognises this component as a menu by the interface and not by its class, so the
  // query has to succeed here. Other interfaces are left to TComponent.
  bool GetInterface(REFIID iid, void** object) override {
    if (IsEqualGUID(iid, IID_IcxPopupMenu)) {
      *object = static_cast<IcxPopupMenu*>(this);
      return true;
    }
    return TComponent::GetInterface(iid, object);
  }
};

class ControlBase : public laf_test::LookAndFeel {
protected:
  void SetUp() override {
    laf_test::LookAndFeel::SetUp();
    // The queries are one shared set for the whole process. The system's own are saved before
    // being replaced, and TearDown puts them back so that later tests ask the real system again.
    FSaved = cxControlSystemQueries();
    cxControlSystemQueries() = {&ControlTestComposition, &ControlTestWin7, &ControlTestCtrl, &ControlTestWheelLines};
    gControlTestCtrl = gControlTestComposition = gControlTestWin7 = false;
    FHost = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr, nullptr,
                            nullptr);
  }
  void TearDown() override {
    DestroyWindow(FHost);
    cxControlSystemQueries() = FSaved;
    laf_test::LookAndFeel::TearDown();
  }
  // Gives a control with a real window at (20, 30), 100 x 60, inside the host. The caller owns it,
  // and as a local of the test body it is freed before TearDown destroys the host.
  std::unique_ptr<TCountingControl> MakeControl() {
    auto control = std::make_unique<TCountingControl>(nullptr);
    control->SetBounds(20, 30, 100, 60);
    control->SetParentWindow(FHost);
    control->HandleNeeded();
    return control;
  }
  HWND FHost = nullptr;
  // The queries the fixture stands in for: the system's own answers.
  const TcxControlSystemQueries& SystemQueries() const { return FSaved; }

private:
  TcxControlSystemQueries FSaved{};
};

}  // namespace

TEST_F(ControlBase, DialogCodesFollowKeysAndCtrlDropsTab) {
  struct Case {
    TcxKeys Keys;
    bool Ctrl;
    LRESULT Code;
  };
  auto control = MakeControl();
  // Each kind of key maps to its own dialog code and combined kinds add up. Ctrl takes away the
  // Tab part alone: arrows, chars and tab with Ctrl held still answer DLGC_WANTARROWS |
  // DLGC_WANTCHARS, while tab by itself answers 0.
  for (const Case c : {Case{0, false, 0}, Case{kAll, false, DLGC_WANTALLKEYS}, Case{kArrows, false, DLGC_WANTARROWS},
                       Case{kChars, false, DLGC_WANTCHARS}, Case{kTab, false, DLGC_WANTTAB}, Case{kTab, true, 0},
                       Case{kArrows | kChars | kTab, false, DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTTAB},
                       Case{kArrows | kChars | kTab, true, DLGC_WANTARROWS | DLGC_WANTCHARS}}) {
    control->SetKeys(c.Keys);
    gControlTestCtrl = c.Ctrl;
    EXPECT_EQ(c.Code, control->Perform(WM_GETDLGCODE)) << "keys " << c.Keys << " ctrl " << c.Ctrl;
  }
}

TEST_F(ControlBase, PopupMenuSetterKeepsOnlyMenus) {
  TCountingControl control(nullptr);
  // Made on the heap because the test deletes it while the control still refers to it.
  TPopupMenu* menu = new TPopupMenu(nullptr);
  control.SetPopupMenu(menu);
  EXPECT_EQ(menu, control.PopupMenu());
  TRecordingPopup popup(nullptr);
  control.SetPopupMenu(&popup);
  EXPECT_EQ(&popup, control.PopupMenu());
  // A plain component is neither a TPopupMenu nor an answerer to the menu interface, so setting it
  // replaces the earlier menu with null rather than leaving that one in place.
  TComponent other(nullptr);
  control.SetPopupMenu(&other);
  EXPECT_EQ(nullptr, control.PopupMenu()) << "neither kind of menu clears the setting";
  control.SetPopupMenu(menu);
  delete menu;
  EXPECT_EQ(nullptr, control.PopupMenu()) << "a freed menu is forgotten";
}

TEST_F(ControlBase, TheMenuKeyOpensTheMenuAtTheClientOriginAndARightClickWhereClicked) {
  auto control = MakeControl();
  TRecordingPopup popup(nullptr);
  control->SetPopupMenu(&popup);
  testsupport::TUserHand hand;
  // The menu key goes to the window with the keyboard focus, so the control must have it before
  // the key is pressed.
  ASSERT_TRUE(testsupport::TakeKeyboard(control->Handle()));
  testsupport::PressKey(VK_APPS);
  testsupport::Settle();
  ASSERT_EQ(1, popup.Shown);
  const POINT origin = control->ClientToScreen({0, 0});
  EXPECT_EQ(origin.x, popup.At.x);
  EXPECT_EQ(origin.y, popup.At.y);
  // Inside the 100 x 60 client area and away from its origin, so a menu wrongly opened at the
  // origin again would be noticed.
  const POINT clicked = control->ClientToScreen({50, 40});
  testsupport::ClickAt(clicked, testsupport::TInputButton::Right);
  testsupport::Settle();
  EXPECT_EQ(2, popup.Shown);
  EXPECT_EQ(clicked.x, popup.At.x);
  EXPECT_EQ(clicked.y, popup.At.y);
  // The reflected key the form hands the control, sent by hand.
  popup.ShortCutKey = 'K';
  EXPECT_EQ(1, control->Perform(CN_KEYDOWN, 'K', 0)) << "the menu's shortcut is taken";
}

// A spell checker that takes the requests while Takes is set.
class TTestSpellChecker : public IcxSpellCheckerService {
public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The checker is a local of the test, so references do not decide its life and both calls answer
  // a constant.
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  bool STDMETHODCALLTYPE QueryPopup(TComponent* AMenu, POINT AScreenPoint) override {
    Menu = AMenu;
    At = AScreenPoint;
    return Takes;
  }
  bool Takes = true;
  TComponent* Menu = nullptr;
  POINT At{};
};

TEST_F(ControlBase, AnInstalledSpellCheckerIsAskedFirstAndMayTakeTheRequest) {
  auto control = MakeControl();
  TRecordingPopup popup(nullptr);
  control->SetPopupMenu(&popup);
  TTestSpellChecker checker;
  // The service is shared by the whole process and now refers to a local object. It has to be
  // reset before the test ends, or later menu requests would reach a checker that is gone.
  SpellCheckerService() = ComRef<IcxSpellCheckerService>(&checker);
  testsupport::TUserHand hand;
  ASSERT_TRUE(testsupport::TakeKeyboard(control->Handle()));
  testsupport::PressKey(VK_APPS);
  testsupport::Settle();
  EXPECT_EQ(0, popup.Shown) << "the checker took it";
  EXPECT_EQ(&popup, checker.Menu);
  const POINT origin = control->ClientToScreen({0, 0});
  EXPECT_EQ(origin.x, checker.At.x);
  EXPECT_EQ(origin.y, checker.At.y);
  // From here the checker is still asked, and still records the point, but answers false, so the
  // request goes on to the control's menu.
  checker.Takes = false;
  const POINT clicked = control->ClientToScreen({50, 40});
  testsupport::ClickAt(clicked, testsupport::TInputButton::Right);
  testsupport::Settle();
  EXPECT_EQ(clicked.x, checker.At.x);
  EXPECT_EQ(1, popup.Shown) << "refused by the checker, the control's own menu opens";
  SpellCheckerService().Reset();
}

TEST_F(ControlBase, PaintWithAGivenDCGoesStraightIntoIt) {
  auto control = MakeControl();
  // With this flag alone an ordinary paint would go through the off-screen buffer and erase it
  // once. The context given in WParam has to win over that choice.
  gControlTestWin7 = true;
  HDC dc = CreateCompatibleDC(nullptr);
  control->Perform(WM_PAINT, WPARAM(dc), 0);
  DeleteDC(dc);
  EXPECT_EQ(1, control->Paints);
  EXPECT_EQ(0, control->Erases) << "no off-screen buffer, so no erase of its own";
}

TEST_F(ControlBase, EachPaintPathPaintsOnceAndErasesItsOwnBuffer) {
  struct Case {
    bool Win7, Composition, DoubleBuffered;
    int Erases;
    const char* Path;
  };
  // The rows cover the choice of path: neither flag paints directly, Win7 without composition or a
  // double-buffered control uses the off-screen bitmap, and Win7 with composition uses buffered
  // paint. The last three draw into a buffer with no content yet, so one erase is expected of
  // them.
  for (const Case c : {Case{false, false, false, 0, "plain"}, Case{true, false, false, 1, "off-screen"},
                       Case{false, false, true, 1, "off-screen (double buffered)"},
                       Case{true, true, false, 1, "buffered paint"}}) {
    auto control = MakeControl();
    gControlTestWin7 = c.Win7;
    gControlTestComposition = c.Composition;
    control->SetDoubleBuffered(c.DoubleBuffered);
    // Carries out the paint still owed from making the window. The counters are cleared after it,
    // so what follows counts a single redraw.
    UpdateWindow(control->Handle());
    control->Paints = control->Erases = 0;
    // RDW_UPDATENOW has the window painted before the call returns, so the counts can be read at
    // once without pumping messages.
    RedrawWindow(control->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(1, control->Paints) << c.Path;
    EXPECT_EQ(c.Erases, control->Erases) << c.Path;
    if (c.Erases) {
      EXPECT_NE(nullptr, control->LastEraseDC) << c.Path;
    }
  }
}

TEST_F(ControlBase, SystemEraseOnlyWhenAskedAndNeverWhenDoubleBuffered) {
  auto control = MakeControl();
  HDC dc = CreateCompatibleDC(nullptr);
  // The result tells Windows whether the background was erased: 0 while the control does not ask
  // for it, 1 once WantsErase is set.
  EXPECT_EQ(0, control->Perform(WM_ERASEBKGND, WPARAM(dc), 0));
  EXPECT_EQ(0, control->Erases);
  control->WantsErase = true;
  EXPECT_EQ(1, control->Perform(WM_ERASEBKGND, WPARAM(dc), 0));
  EXPECT_EQ(1, control->Erases);
  control->SetDoubleBuffered(true);
  // Still answers 1 although nothing was erased, which keeps Windows from considering the
  // background undone. The count stays at 1.
  EXPECT_EQ(1, control->Perform(WM_ERASEBKGND, WPARAM(dc), 0));
  EXPECT_EQ(1, control->Erases) << "the system's erase is skipped for a double-buffered control";
  // The same context in both parameters marks the erase as one for the control's own buffer, which
  // is how it is told from the system's message above.
  EXPECT_EQ(1, control->Perform(WM_ERASEBKGND, WPARAM(dc), LPARAM(dc)));
  EXPECT_EQ(2, control->Erases) << "its own buffer is always erased";
  DeleteDC(dc);
}

// The control lives on guarded pages: any touch of it after the handler
// freed it is counted.
TEST_F(ControlBase, HandlerThatFreesTheControlEndsTheMessageSafely) {
  testsupport::TFreedObjectWatch watch;
  // Held by a raw pointer, because the handler below deletes it in the middle of its own mouse
  // message and a smart pointer would free it a second time.
  auto* control = new testsupport::TGuarded<TCountingControl>(nullptr);
  control->SetBounds(20, 30, 100, 60);
  control->SetParentWindow(FHost);
  // Without this the click would first move the focus; now the press leads to the handler with no
  // focus change in between.
  control->SetFocusOnClick(false);
  control->OnBeforeMouseDown = [control] { delete control; };
  testsupport::TUserHand hand;
  ASSERT_TRUE(testsupport::TakeKeyboard(FHost));
  // The screen point is worked out before the click, since afterwards there is no control left to
  // ask.
  const POINT at = control->ClientToScreen(POINT{5, 5});
  // Taken once the control is set up, so an equal count afterwards shows that whatever guarded the
  // control during the message was removed even though the control died.
  const int linksBefore = ObjectLinkCount();
  testsupport::ClickAt(at);
  EXPECT_EQ(0, watch.Touches()) << "nothing touched the freed control";
  EXPECT_EQ(linksBefore, ObjectLinkCount()) << "the guarding links are gone with the message";
}

TEST_F(ControlBase, FocusingThatMovesTheControlShiftsTheClick) {
  auto control = MakeControl();
  // The control starts at (20, 30) and is pressed at its client point (40, 30). Focusing moves it
  // by (10, 5) to Left 30 while the pointer stays put, so the same screen point is now (40 - 10,
  // 30 - 5) = (30, 25) in the control.
  control->MoveOnFocus = {10, 5};
  testsupport::TUserHand hand;
  ASSERT_TRUE(testsupport::TakeKeyboard(FHost));
  testsupport::MoveMouseTo(control->ClientToScreen(POINT{40, 30}));
  testsupport::MouseDown();
  ASSERT_TRUE(control->Focused());
  EXPECT_EQ(30, control->Left());
  EXPECT_EQ(30, control->MouseDownPos().x);
  EXPECT_EQ(25, control->MouseDownPos().y);
  // One pixel from the corrected press is inside the pressed area. The uncorrected point (40, 30)
  // lies 10 and 5 pixels away and has to be outside.
  EXPECT_TRUE(control->IsMouseInPressedArea(31, 26));
  EXPECT_FALSE(control->IsMouseInPressedArea(40, 30));
  testsupport::MouseUp();
}

// A point at either end of an int lies far from any press: its distance to
// the press is taken whole, never wrapped round into a small one.
TEST_F(ControlBase, APointAtEitherEndOfAnIntIsNeverInThePressedArea) {
  auto control = MakeControl();
  testsupport::TUserHand hand;
  ASSERT_TRUE(testsupport::TakeKeyboard(FHost));
  testsupport::MoveMouseTo(control->ClientToScreen(POINT{40, 30}));
  testsupport::MouseDown();
  testsupport::MouseUp();
  const POINT down = control->MouseDownPos();
  // A neighbour of the press is checked first: functions that refused every point would otherwise
  // pass the rest of the test.
  ASSERT_TRUE(control->IsMouseInPressedArea(down.x + 1, down.y));
  ASSERT_TRUE(IsPointInDragArea(down, down.x + 1, down.y));
  // For a press at x = 40 the first point is INT_MIN + 40, and the distance 40 - (INT_MIN + 40) is
  // 2^31, one more than an int holds. Wrapped, it becomes INT_MIN, a negative number that would
  // pass for less than the threshold.
  const POINT farPoints[] = {{INT_MIN + down.x, down.y}, {down.x, INT_MIN + down.y}, {INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}};
  for (const POINT p : farPoints) {
    SCOPED_TRACE(testing::Message() << p.x << ',' << p.y);
    EXPECT_FALSE(control->IsMouseInPressedArea(int(p.x), int(p.y)));
    EXPECT_FALSE(IsPointInDragArea(down, int(p.x), int(p.y)));
    // The far point also serves as the press, so the subtraction is tried in both directions.
    EXPECT_FALSE(IsPointInDragArea(p, int(down.x), int(down.y)));
  }
}

// A message carries its point in 16 bits: on a control wider or higher than
// that, a press, a move and a release are where the pointer is.
TEST_F(ControlBase, APointerOnAControlPastTheMessagesReachIsWhereItIs) {
  // Read as a signed 16-bit number, 39900 becomes 39900 - 65536 = -25636, and 69900 loses its
  // upper bits and becomes 4364. The first row fits in the message and shows the ordinary case.
  const struct {
    int Width, Height;
    POINT At;
  } cases[] = {{200, 60, {100, 20}}, {40000, 60, {39900, 20}}, {70000, 60, {69900, 20}}, {100, 40000, {50, 39950}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Width << " x " << c.Height);
    // Its far end shows in the host window; the window is made at that size.
    auto control = std::make_unique<TCountingControl>(nullptr);
    // The far end is moved into the host: a width of 40000 gives Left = 200 - 40000 = -39800, so
    // the client point 39900 lies at 100 in the host. The height of 40000 puts 39950 at 150 in the
    // same way.
    control->SetBounds(c.Width > 300 ? 200 - c.Width : 0, c.Height > 300 ? 200 - c.Height : 30, c.Width, c.Height);
    control->SetParentWindow(FHost);
    control->HandleNeeded();
    // The start value -1 matches no expected coordinate, so an event that does not arrive fails
    // the checks below.
    POINT down{-1, -1}, move{-1, -1}, up{-1, -1};
    control->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int X, int Y) { down = {X, Y}; };
    control->OnMouseMove = [&](TObject*, TShiftState, int X, int Y) { move = {X, Y}; };
    control->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int X, int Y) { up = {X, Y}; };
    testsupport::TUserHand hand;
    // Goes to a point 5 pixels off first, so that the move to the tested point is a real change of
    // position wherever the pointer stood before.
    testsupport::MoveMouseTo(control->ClientToScreen(POINT{c.At.x - 5, c.At.y - 5}));
    testsupport::MoveMouseTo(control->ClientToScreen(c.At));
    testsupport::MouseDown();
    testsupport::MouseUp();
    const std::pair<const char*, POINT> seen[] = {
        {"down", down}, {"move", move}, {"up", up}, {"MouseDownPos", control->MouseDownPos()}};
    for (const auto& [what, p] : seen) {
      EXPECT_EQ(c.At.x, p.x) << what;
      EXPECT_EQ(c.At.y, p.y) << what;
    }
  }
}

// A look-and-feel control gives a double click no meaning of its own: the
// user's quick second click is a click unless OnDblClick is assigned, also
// where it takes its presses itself (an automatic drag).
TEST_F(ControlBase, AQuickSecondClickIsAClickUnlessOnDblClickIsAssigned) {
  auto control = MakeControl();
  control->SetFocusOnClick(false);
  testsupport::TUserHand hand;
  ASSERT_TRUE(testsupport::TakeKeyboard(FHost));
  const POINT at = control->ClientToScreen(POINT{40, 30});
  for (const TDragMode mode : {TDragMode::dmManual, TDragMode::dmAutomatic}) {
    for (const bool handler : {false, true}) {
      SCOPED_TRACE(testing::Message() << (mode == TDragMode::dmAutomatic ? "automatic drag" : "manual drag")
                                      << (handler ? ", with OnDblClick" : ", without OnDblClick"));
      control->SetDragMode(mode);
      int clicks = 0, dblClicks = 0, doublePresses = 0;
      control->OnClick = [&](TObject*) { ++clicks; };
      // Cleared in each round, since the control is kept from round to round and the handler of an
      // earlier one would still be assigned.
      control->OnDblClick = nullptr;
      if (handler) control->OnDblClick = [&](TObject*) { ++dblClicks; };
      control->OnMouseDown = [&](TObject*, TMouseButton, TShiftState shift, int, int) {
        doublePresses += (shift & ssDouble) != 0;
      };
      testsupport::MoveMouseTo(at);
      // The last click of the round before was made at the same point. Waiting keeps the first
      // click of this round from being paired with it.
      testsupport::WaitOutDoubleClick();
      testsupport::TDoubleClickWatch doubleClicks;
      {
        // Both clicks queued at once: the press of an automatic drag waits in
        // a loop of its own for the release.
        testsupport::TInputLeftToLoop queued;
        testsupport::Click();
        testsupport::Click();
      }
      testsupport::Settle();
      // Guards the test itself: if the system had seen two separate clicks, the rows without a
      // handler would give the same counts and prove nothing.
      ASSERT_EQ(1, doubleClicks.Count()) << "the system made the second press a double click";
      // Without a handler both clicks reach OnClick, 2 and 0. With one the first is a click and
      // the second a double click, 1 and 1, and its press alone carries ssDouble.
      EXPECT_EQ(handler ? 1 : 2, clicks);
      EXPECT_EQ(handler ? 1 : 0, dblClicks);
      EXPECT_EQ(handler ? 1 : 0, doublePresses);
    }
  }
  control->SetDragMode(TDragMode::dmManual);
}

TEST_F(ControlBase, FontChangeReachesListenersInOrder) {
  struct TListener : IcxFontListener {
    std::vector<int>* Log;
    int Id;
    TListener(std::vector<int>* ALog, int AId) : Log(ALog), Id(AId) {}
    void Changed(TObject*, TFont*) override { Log->push_back(Id); }
  };
  TCountingControl control(nullptr);
  std::vector<int> log;
  TListener first(&log, 1), second(&log, 2);
  control.AddFontListener(&first);
  control.AddFontListener(&second);
  // Each step adds 2 to the size so that the font really changes. The first change logs 1 and 2;
  // after the first listener is removed the second change adds just another 2.
  control.Font().SetSize(control.Font().Size() + 2);
  control.RemoveFontListener(&first);
  control.Font().SetSize(control.Font().Size() + 2);
  EXPECT_EQ((std::vector<int>{1, 2, 2}), log);
}

TEST_F(ControlBase, AFontListenerFreedByAnEarlierOneHearsNothing) {
  struct TListener : IcxFontListener {
    // The guarded listener is deleted through a pointer to this type, so the destructor has to be
    // virtual.
    virtual ~TListener() = default;
    TcxControl* Control = nullptr;
    TListener* Victim = nullptr;
    void Changed(TObject*, TFont*) override {
      // The second listener has no victim and would return here, but the watch reports a touch if
      // it is called after being freed.
      if (!Victim) return;
      // The victim leaves the control's list before it is deleted. This happens while the control
      // is going through that list, so the round has to notice the removal and not call an entry
      // it noted earlier.
      Control->RemoveFontListener(Victim);
      delete std::exchange(Victim, nullptr);
    }
  };
  testsupport::TFreedObjectWatch watch;
  TCountingControl control(nullptr);
  TListener first;
  first.Control = &control;
  auto* second = new testsupport::TGuarded<TListener>();
  first.Victim = second;
  control.AddFontListener(&first);
  control.AddFontListener(second);
  // The change calls the first listener, which frees the second before its turn comes.
  control.Font().SetSize(control.Font().Size() + 2);
  EXPECT_EQ(0, watch.Touches());
}

namespace {

// A program's object that takes the mouse from a press and, told it lost it,
// lets the control's mouse go itself or hands it on.
class TCancellingTaker : public TComponent, public IcxMouseCaptureObject {
public:
  using TComponent::TComponent;
  int Cancels = 0;
  std::function<void()> OnCancel;
  void DoCancelMode() override {
    // Past a few the control is calling round in a circle: stop it here, so
    // that a failure is a count and not an overflowed stack.
    if (++Cancels <= 3 && OnCancel) OnCancel();
  }

protected:
  bool GetInterface(const GUID& iid, void** obj) override {
    // The control finds the object to be told about the lost mouse through this interface, so a
    // plain TComponent answer would leave DoCancelMode uncalled.
    if (iid == IID_IcxMouseCaptureObject) {
      *obj = static_cast<IcxMouseCaptureObject*>(this);
      return true;
    }
    return TComponent::GetInterface(iid, obj);
  }
};

}  // namespace

// The object that lost the mouse is told once, whatever it does with the
// control's mouse when it hears it: let it go again, or hand it on.
TEST_F(ControlBase, ACaptureObjectThatSetsTheMouseAgainWhenToldItLostItIsToldOnce) {
  // The two ways a press can end: the button is released, or another window takes the capture
  // while the button is still down.
  enum class TEnd { Release, CaptureTaken };
  struct TRow {
    const char* Name;
    TEnd End;
    bool HandsOn;
  };
  const TRow rows[] = {{"released, lets go again", TEnd::Release, false},
                       {"capture taken, lets go again", TEnd::CaptureTaken, false},
                       {"released, hands the mouse on", TEnd::Release, true}};
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    auto control = MakeControl();
    control->SetFocusOnClick(false);
    TCancellingTaker taker(nullptr), next(nullptr);
    // Sets the capture object again from inside the call that reports its loss. The control must
    // have forgotten the taker before making that call, or it would tell the same object once
    // more.
    taker.OnCancel = [&] { control->SetMouseCaptureObject(row.HandsOn ? &next : nullptr); };
    control->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) {
      control->SetMouseCaptureObject(&taker);
    };
    testsupport::TUserHand hand;
    testsupport::MoveMouseTo(control->ClientToScreen(POINT{40, 30}));
    testsupport::WaitOutDoubleClick();
    testsupport::MouseDown();
    ASSERT_EQ(&taker, control->MouseCaptureObject());
    if (row.End == TEnd::CaptureTaken) {
      // Stands at x = 400, clear of the 300-pixel host. Giving it the capture makes Windows tell
      // the control that it lost the mouse.
      HWND other = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 400, 0, 50, 50, nullptr, nullptr,
                                   nullptr, nullptr);
      SetCapture(other);
      testsupport::Settle();
      DestroyWindow(other);
    }
    // In the row with the capture taken the object has been told already, so this release must not
    // raise its count to 2.
    testsupport::MouseUp();
    testsupport::Settle();
    EXPECT_EQ(1, taker.Cancels);
    EXPECT_EQ(0, next.Cancels);
    EXPECT_EQ(row.HandsOn ? static_cast<TObject*>(&next) : nullptr, control->MouseCaptureObject());
    EXPECT_EQ(row.HandsOn, GetCapture() == control->Handle()) << "the mouse follows the object that holds it";
    // The object handed the mouse is a local of this round and is destroyed before the control, so
    // the control is made to let go of it first.
    control->SetMouseCaptureObject(nullptr);
  }
}

namespace {

// Content of a given size scrolled in lines; with Oscillate the content
// needs the vertical bar only while that bar is hidden.
class TScrollingControl : public TcxControl {
public:
  using TcxControl::BoundsChanged;
  using TcxControl::TcxControl;
  int ContentWidth = 0;
  int ContentHeight = 0;
  bool Oscillate = false;
  int FitsAfterScrolls = 0;  // after this many scrolls the content fits its height (0: never)
  int Updates = 0;
  struct TScrollCall {
    TScrollBarKind Kind;
    TScrollCode Code;
  };
  std::vector<TScrollCall> Scrolls;

protected:
  void InitScrollBarsParameters() override {
    const RECT r = ClientBounds();
    // The range is inclusive, so content of 150 pixels is 0 to 149; with a page of 200 all of it
    // is in view. The default of 0 gives a maximum of -1, below the minimum, which counts as an
    // unusable range.
    SetScrollBarInfo(sbHorizontal, 0, ContentWidth - 1, 1, r.right - r.left, 0, true, true);
    // With Oscillate the answer contradicts the state of the bar: while it shows, the page equals
    // the content and it is not needed; once hidden, the page is 10 and it is needed again.
    // Updating until nothing changes would not end.
    const int page = Oscillate ? (VScrollBar()->Visible() ? ContentHeight : 10) : int(r.bottom - r.top);
    SetScrollBarInfo(sbVertical, 0, ContentHeight - 1, 1, page, 0, true, true);
  }
  void UpdateScrollBars() override {
    ++Updates;
    TcxControl::UpdateScrollBars();
  }
  // Records the kind and code and leaves the position alone, so the log holds just what the bars
  // and the wheel asked for.
  void Scroll(TScrollBarKind AKind, TScrollCode ACode, int&) override {
    Scrolls.push_back({AKind, ACode});
    // An equality, so the content shrinks at one particular scroll. The update then runs inside
    // the scroll call, with the bar that caused it still pressed.
    if (int(Scrolls.size()) == FitsAfterScrolls) {
      ContentHeight = 10;
      CheckUpdateScrollBars();
    }
  }
};

// Control in Host at 200 x 100 pixels over content of Width x Height, its bars updated.
void ShowOverContent(TScrollingControl& control, HWND host, int width, int height) {
  // The window exists before the content gets its size, so the bars are worked out from a control
  // that is already placed.
  control.SetBounds(0, 0, 200, 100);
  control.SetParentWindow(host);
  control.HandleNeeded();
  control.ContentWidth = width;
  control.ContentHeight = height;
  control.CheckUpdateScrollBars();
}

}  // namespace

TEST_F(ControlBase, ScrollBarInfoHidesOrDisablesAnUnusableRange) {
  struct Case {
    TScrollStyle Style;
    int Min, Max, Page, Pos;
    bool AllowHide;
    bool Visible, Enabled;
    const char* What;
  };
  // A range is usable when the maximum is not below the minimum, the position lies in it and the
  // page leaves something out of view. An unusable one hides the bar, or disables it where hiding
  // is not allowed; a bar the style does not want is hidden in either case.
  for (const Case c : {Case{TScrollStyle::ssBoth, 0, 99, 10, 5, true, true, true, "usable"},
                       Case{TScrollStyle::ssBoth, 0, 99, 100, 0, true, false, true, "whole range in view, may hide"},
                       Case{TScrollStyle::ssBoth, 0, 99, 100, 0, false, true, false, "whole range in view, must stay"},
                       Case{TScrollStyle::ssBoth, 10, 5, 1, 10, false, true, false, "max below min"},
                       Case{TScrollStyle::ssBoth, 10, 99, 1, 5, true, false, true, "position below min"},
                       Case{TScrollStyle::ssHorizontal, 0, 99, 10, 5, true, false, true, "vertical bar not wanted"},
                       Case{TScrollStyle::ssNone, 0, 99, 10, 5, false, false, true, "no bars wanted"},
                       Case{TScrollStyle::ssBoth, 0, 999999, 65536, 0, true, true, true, "a page of 2^16"},
                       Case{TScrollStyle::ssBoth, 0, INT_MAX, 10, 5, true, true, true, "up to the largest int"},
                       Case{TScrollStyle::ssBoth, INT_MIN, INT_MAX, 10, 0, true, true, true, "the whole int span"},
                       Case{TScrollStyle::ssBoth, INT_MIN, INT_MAX, INT_MAX, 0, true, true, true,
                            "the whole int span, a page as large as an int"},
                       Case{TScrollStyle::ssBoth, 0, 99, -50, 99, true, true, true, "a page below zero"}}) {
    TScrollingControl control(nullptr);
    control.SetScrollBars(c.Style);
    control.SetScrollBarInfo(sbVertical, c.Min, c.Max, 3, c.Page, c.Pos, true, c.AllowHide);
    // The data is read straight from the bar, without a window, so the table checks the rule apart
    // from layout.
    const TcxScrollBarData& data = control.VScrollBar()->Data;
    EXPECT_EQ(c.Visible, data.Visible) << c.What;
    EXPECT_EQ(c.Enabled, data.Enabled) << c.What;
    if (c.Visible && c.Enabled) {
      EXPECT_EQ(c.Max, data.Max) << c.What;
      EXPECT_EQ(std::max(c.Page, 0), data.PageSize) << c.What << ": a page is never below zero";
      EXPECT_EQ(3, data.SmallChange);
      // The page of 65536 stays whole in PageSize while LargeChange stops at 32767; cut to 16 bits
      // it would have become 0. The page of -50 gives 0 in both.
      EXPECT_EQ(std::clamp(c.Page, 0, 32767), data.LargeChange) << c.What << ": a 16-bit step never wraps";
    } else {
      EXPECT_EQ(0, data.Max) << c.What << ": the range is kept only when usable";
    }
  }
}

TEST_F(ControlBase, BarsFollowTheContentAndNarrowTheClientBounds) {
  TScrollingControl control(nullptr);
  // 150 of 200 pixels fit in the width, but 400 do not fit in a height of 100, so just the
  // vertical bar is shown.
  ShowOverContent(control, FHost, 150, 400);
  EXPECT_FALSE(control.HScrollBar()->Visible());
  ASSERT_TRUE(control.VScrollBar()->Visible());
  const int barWidth = control.VScrollBar()->Width();
  EXPECT_EQ(200 - barWidth, control.ClientBounds().right);
  EXPECT_EQ(200 - barWidth, control.VScrollBar()->Left());
  EXPECT_EQ(100, control.VScrollBar()->Height());
  // One pixel more than is left beside the vertical bar, though still less than the full 200: the
  // horizontal bar is needed only because the other one is there.
  control.ContentWidth = 200 - barWidth + 1;
  control.CheckUpdateScrollBars();
  EXPECT_TRUE(control.HScrollBar()->Visible()) << "the vertical bar took the width the content needs";
  EXPECT_EQ(100 - control.HScrollBar()->Height(), control.VScrollBar()->Height());
  ASSERT_TRUE(control.SizeGrip()->Visible()) << "the grip fills the corner between both bars";
  EXPECT_EQ(control.VScrollBar()->Left(), control.SizeGrip()->Left());
  EXPECT_EQ(control.HScrollBar()->Top(), control.SizeGrip()->Top());
  EXPECT_EQ(barWidth, control.SizeGrip()->Width());
}

TEST_F(ControlBase, NestedUpdatesThatWouldFlipABarEndWithItShownDisabled) {
  TScrollingControl control(nullptr);
  control.SetBounds(0, 0, 200, 100);
  control.SetParentWindow(FHost);
  control.HandleNeeded();
  control.ContentWidth = 10;
  control.ContentHeight = 100;
  control.Oscillate = true;
  // Showing the bar makes it unneeded and hiding it makes it needed. The nested updates have to
  // break this off, and a shown but disabled bar is where they stop.
  control.CheckUpdateScrollBars();
  EXPECT_TRUE(control.VScrollBar()->Visible());
  EXPECT_FALSE(control.VScrollBar()->Enabled());
  EXPECT_LT(control.Updates, 5) << "the updates settle";
}

TEST_F(ControlBase, LockedScrollBarsUpdateOnceAtTheLastUnlock) {
  TScrollingControl control(nullptr);
  control.LockScrollBars();
  control.LockScrollBars();
  // The change of bounds asks for an update while two locks are held. It is remembered, survives
  // the first unlock and is carried out once by the second.
  control.BoundsChanged();
  control.UnlockScrollBars();
  EXPECT_EQ(0, control.Updates);
  control.UnlockScrollBars();
  EXPECT_EQ(1, control.Updates);
  // Were the count to drop to -1 here, the next lock would bring it back to 0 and lock nothing.
  control.UnlockScrollBars();
  EXPECT_EQ(0, control.ScrollBarsLockCount()) << "an unlock too many is ignored";
  control.LockScrollBars();
  control.UnlockScrollBars();
  EXPECT_EQ(1, control.Updates) << "nothing pending, nothing updated";
}

TEST_F(ControlBase, WheelScrollsTheSystemLinesWhileTheVerticalBarShows) {
  TScrollingControl control(nullptr);
  control.SetBounds(0, 0, 200, 100);
  control.SetParentWindow(FHost);
  control.HandleNeeded();
  testsupport::TUserHand hand;
  ASSERT_TRUE(testsupport::TakeKeyboard(control.Handle()));
  testsupport::MoveMouseTo(control.ClientToScreen(POINT{50, 50}));
  // Turned before there is content, when no vertical bar shows.
  testsupport::TurnWheel(-1);
  EXPECT_TRUE(control.Scrolls.empty()) << "no vertical bar, no wheel scrolling";
  control.ContentWidth = 10;
  control.ContentHeight = 400;
  control.CheckUpdateScrollBars();
  testsupport::TurnWheel(-1);
  // Two notches in one turn still give three steps, as one notch does: 3 down and 3 up make the 6
  // entries.
  testsupport::TurnWheel(2);
  ASSERT_EQ(6u, control.Scrolls.size()) << "three lines a notch, whatever the delta";
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(sbVertical, control.Scrolls[i].Kind);
    EXPECT_EQ(i < 3 ? scLineDown : scLineUp, control.Scrolls[i].Code);
  }
  // Called directly, without the wheel. Left is reported as a line up on the horizontal bar,
  // although content 10 pixels wide shows no such bar.
  control.ScrollContent(dirLeft);
  EXPECT_EQ(sbHorizontal, control.Scrolls.back().Kind);
  EXPECT_EQ(scLineUp, control.Scrolls.back().Code);
}

// The system's "one screen at a time" wheel setting answers no count of lines: each notch
// scrolls the content a page, in the wheel's direction.
TEST_F(ControlBase, WheelWithTheOneScreenSettingScrollsAPage) {
  // The wheel setting belongs to the whole system and not to this process. The destructor restores
  // it on the way out, also when a failed ASSERT leaves the test early.
  struct TPageWheel {
    UINT Saved = 3;
    TPageWheel() {
      SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &Saved, 0);
      SystemParametersInfoW(SPI_SETWHEELSCROLLLINES, WHEEL_PAGESCROLL, nullptr, 0);
    }
    ~TPageWheel() { SystemParametersInfoW(SPI_SETWHEELSCROLLLINES, Saved, nullptr, 0); }
  } pageWheel;
  cxControlSystemQueries().WheelScrollLines = SystemQueries().WheelScrollLines;
  TScrollingControl control(nullptr);
  ShowOverContent(control, FHost, 10, 400);
  ASSERT_TRUE(control.VScrollBar()->Visible());
  testsupport::TUserHand hand;
  ASSERT_TRUE(testsupport::TakeKeyboard(control.Handle()));
  testsupport::MoveMouseTo(control.ClientToScreen(POINT{50, 50}));
  testsupport::TurnWheel(-1);
  testsupport::TurnWheel(1);
  // One entry per notch: the setting must not be taken for a number of lines and repeated.
  ASSERT_EQ(2u, control.Scrolls.size());
  EXPECT_EQ(sbVertical, control.Scrolls[0].Kind);
  EXPECT_EQ(scPageDown, control.Scrolls[0].Code);
  EXPECT_EQ(sbVertical, control.Scrolls[1].Kind);
  EXPECT_EQ(scPageUp, control.Scrolls[1].Code);
}

// The user holds the down arrow and its first step makes the content fit: the bar goes, and
// the press ends with it, as a cancel ends it: the mouse is let go and the arrow repeats no more.
TEST_F(ControlBase, ABarHiddenWhileItsArrowIsHeldEndsThePress) {
  TScrollingControl control(nullptr);
  ShowOverContent(control, FHost, 10, 400);
  TcxControlScrollBar* bar = control.VScrollBar();
  ASSERT_TRUE(bar->Visible());
  // The first line step shrinks the content to 10 pixels, so the bar hides itself while the button
  // is still down on its arrow.
  control.FitsAfterScrolls = 1;
  testsupport::TUserHand hand;
  // Three pixels above the bottom edge and halfway across, which is on the down arrow.
  testsupport::MoveMouseTo(bar->ClientToScreen(POINT{bar->Width() / 2, bar->Height() - 3}));
  testsupport::MouseDown();
  // Longer than the pause before a held arrow repeats, so a timer left running would have added
  // another scLineDown by now.
  testsupport::PumpFor(cxScrollBarInitialRepeatPause + 200);
  EXPECT_FALSE(bar->Visible());
  EXPECT_NE(bar->Handle(), GetCapture()) << "a hidden bar keeps no capture";
  testsupport::MouseUp();
  testsupport::Settle();
  std::vector<TScrollCode> codes;
  for (const auto& call : control.Scrolls) codes.push_back(call.Code);
  // The one step is followed by its end: hiding the bar still closes the press with scEndScroll,
  // and the real release adds nothing.
  EXPECT_EQ((std::vector<TScrollCode>{scLineDown, scEndScroll}), codes);
}

// The user presses the vertical bar's down arrow and the focus the click
// brings runs a handler that hides or disables that bar: the press is over
// before it began: the bar holds no mouse and scrolls nothing while held.
TEST_F(ControlBase, ABarHiddenOrDisabledByTheFocusItsClickBringsStartsNoPress) {
  // Three ways for the bar to go out of use during the focus change: the content no longer needs
  // it, the control no longer wants bars, or the bar stays visible but is disabled.
  struct TCase {
    const char* What;
    std::function<void(TScrollingControl&)> OnEnter;
  } cases[] = {
      {"the content fits", [](TScrollingControl& c) { c.ContentHeight = 10; c.CheckUpdateScrollBars(); }},
      {"no bars wanted", [](TScrollingControl& c) { c.SetScrollBars(TScrollStyle::ssNone); }},
      {"bar disabled", [](TScrollingControl& c) { c.VScrollBar()->SetEnabled(false); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TScrollingControl control(nullptr);
    ShowOverContent(control, FHost, 10, 400);
    TcxControlScrollBar* bar = control.VScrollBar();
    ASSERT_TRUE(bar->Visible());
    int enters = 0;
    control.OnEnter = [&](TObject*) {
      ++enters;
      c.OnEnter(control);
    };
    // The focus has to be elsewhere first, or the click would bring none and OnEnter would not
    // run. The count of enters below confirms that it did.
    SetFocus(FHost);
    testsupport::TUserHand hand;
    testsupport::MoveMouseTo(bar->ClientToScreen(POINT{bar->Width() / 2, bar->Height() - 3}));
    testsupport::MouseDown();
    testsupport::PumpFor(cxScrollBarInitialRepeatPause + 200);
    EXPECT_EQ(1, enters);
    EXPECT_NE(bar->Handle(), GetCapture());
    testsupport::MouseUp();
    testsupport::Settle();
    // Not even scEndScroll is expected, since no press was begun that could be ended.
    EXPECT_EQ(0u, control.Scrolls.size());
  }
}

TEST(AutoScroll, DirectionAndSpeedAroundTheAnchor) {
  struct Case {
    bool Horz, Vert;
    POINT P;
    TcxDirection Direction;
    int Speed;
  };
  const POINT centre{500, 500};
  // The anchor is 32 wide, so 16 pixels to either side are still. The expected speeds fit one step
  // plus one for each further 5 pixels: 530 is 14 past the edge, 1 + 14 / 5 = 3, while 520 is 4
  // past and gives 1. The speed stops at 12, and equal offsets as in {530, 530} go to the vertical
  // direction.
  for (const Case c : {Case{true, true, {510, 490}, dirNone, 0}, Case{true, true, {500, 530}, dirDown, 3},
                       Case{true, true, {500, 470}, dirUp, 3}, Case{true, true, {470, 505}, dirLeft, 3},
                       Case{true, true, {530, 530}, dirDown, 3}, Case{true, true, {500, 1000}, dirDown, 12},
                       Case{true, true, {500, 521}, dirDown, 2}, Case{true, true, {500, 520}, dirDown, 1},
                       Case{true, false, {500, 0}, dirNone, 0}, Case{true, false, {540, 0}, dirRight, 5},
                       Case{false, true, {0, 521}, dirDown, 2}, Case{false, true, {2000, 490}, dirNone, 0}}) {
    // A direction that is not wanted is left out of the choice: with horizontal scrolling alone,
    // {500, 0} gives none although it lies 500 pixels above the centre.
    const TcxAutoScrollStep step = CalculateAutoScrollStep(centre, 32, c.Horz, c.Vert, c.P);
    EXPECT_EQ(c.Direction, step.Direction) << c.P.x << "," << c.P.y;
    EXPECT_EQ(c.Speed, step.Speed) << c.P.x << "," << c.P.y;
    EXPECT_EQ(c.Direction != dirNone, step.LeftAnchor);
  }
}

namespace {

// Kept in the control and not in the drag object, so begins, ends and the number of living objects
// can still be read after the drag object is freed.
struct TDragLog {
  int Begins = 0;
  std::vector<bool> Ends;
  int Objects = 0;
  bool EndRaises = false;  // the program's end of a drag fails
  bool BeginsAtEnd = false;  // the program's end of a drag begins the next one, once
  std::function<void(TcxControl*)> OnBegin;  // the program's own begin, after the library's
};

class TLoggingDragObject : public TcxDragAndDropObject {
public:
  // Together with the destructor this keeps a count of living objects: 0 after a drag shows that
  // its object was freed, and not just forgotten.
  TLoggingDragObject(TcxControl* AControl, TDragLog* ALog) : TcxDragAndDropObject(AControl), FLog(ALog) {
    ++FLog->Objects;
  }
  ~TLoggingDragObject() override { --FLog->Objects; }

protected:
  void BeginDragAndDrop() override {
    // Counted before the library's begin and the program's handler, so a begin that fails or ends
    // the drag at once is still seen.
    ++FLog->Begins;
    TcxDragAndDropObject::BeginDragAndDrop();
    if (FLog->OnBegin) FLog->OnBegin(Control());
  }
  void DragAndDropEnded(bool Accepted) override {
    FLog->Ends.push_back(Accepted);
    // The flag is cleared before the new begin, so that a drag begun here could not start yet
    // another one when it ends.
    if (std::exchange(FLog->BeginsAtEnd, false)) Control()->BeginDragAndDrop();
    // Thrown last, after the end is logged: a failing drop therefore still appears in Ends.
    if (FLog->EndRaises) throw tvk::Exception(L"the program's drop failed");
  }

private:
  TDragLog* FLog;
};

class TDraggingControl : public TcxControl {
public:
  // Placed at (20, 30) of Host, with its window; a click takes no focus.
  TDraggingControl(HWND Host, int Width, int Height) : TcxControl(nullptr) {
    SetBounds(20, 30, Width, Height);
    SetParentWindow(Host);
    // A click leaves the keyboard where the test put it, which lets a test press Escape while
    // another window has the focus.
    SetFocusOnClick(false);
    HandleNeeded();
  }
  bool StartsDrag = true;
  TDragLog Log;

protected:
  // The control takes over the new object and frees it when the drag is done; the log is handed
  // along as a plain pointer.
  TcxDragAndDropObject* CreateDragAndDropObject() override { return new TLoggingDragObject(this, &Log); }
  bool StartDragAndDrop(POINT) override { return StartsDrag; }
};

}  // namespace

TEST_F(ControlBase, LibraryDragStartsPastTheThresholdAndAnyKeyEndsItNotDropped) {
  TDraggingControl control(FHost, 100, 60);
  testsupport::TUserHand hand;
  ASSERT_TRUE(testsupport::TakeKeyboard(control.Handle()));
  const auto at = [&](int X, int Y) { return control.ClientToScreen(POINT{X, Y}); };
  // Gives the cursor a known value, so the check after the drag can tell a restored cursor from
  // one that was left changed.
  Screen().SetCursor(crDefault);
  testsupport::MoveMouseTo(at(10, 10));
  testsupport::MouseDown();
  EXPECT_EQ(ddsStarting, control.DragAndDropState());
  // One pixel from the press at (10, 10) is within the pressed area. The move to (40, 10) is 30
  // pixels away and begins the drag.
  testsupport::MoveMouseTo(at(11, 11));
  EXPECT_EQ(ddsStarting, control.DragAndDropState()) << "still inside the pressed area";
  testsupport::MoveMouseTo(at(40, 10));
  EXPECT_EQ(ddsInProcess, control.DragAndDropState());
  EXPECT_EQ(1, control.Log.Begins);
  EXPECT_EQ(crNoDrop, Screen().Cursor());
  testsupport::PressKey(VK_ESCAPE);
  EXPECT_EQ(ddsNone, control.DragAndDropState());
  EXPECT_EQ(std::vector<bool>{false}, control.Log.Ends);
  EXPECT_EQ(crDefault, Screen().Cursor()) << "the cursor from before the drag is back";
  EXPECT_EQ(0, control.Log.Objects) << "the drag object is freed";
  // The button was still down when Escape ended the drag. Its release must add nothing to Ends,
  // which the last check covers by expecting two entries.
  testsupport::MouseUp();
  testsupport::MoveMouseTo(at(10, 10));
  testsupport::WaitOutDoubleClick();
  testsupport::MouseDown();
  testsupport::MoveMouseTo(at(40, 10));
  testsupport::MouseUp();
  EXPECT_EQ((std::vector<bool>{false, true}), control.Log.Ends) << "a release drops";
}

TEST_F(ControlBase, EscapeEndsALibraryDragWhileTheKeyboardIsElsewhere) {
  TDraggingControl control(FHost, 150, 100);
  testsupport::TUserHand hand;
  // The host has the focus, so the key is not sent to the control's own window; the running drag
  // has to catch it all the same.
  ASSERT_TRUE(testsupport::TakeKeyboard(FHost));
  const auto at = [&](int X, int Y) { return control.ClientToScreen(POINT{X, Y}); };
  Screen().SetCursor(crDefault);
  testsupport::MoveMouseTo(at(10, 10));
  testsupport::MouseDown();
  testsupport::MoveMouseTo(at(60, 10));
  ASSERT_EQ(ddsInProcess, control.DragAndDropState());
  testsupport::PressKey(VK_ESCAPE);
  testsupport::Settle();
  EXPECT_EQ(ddsNone, control.DragAndDropState());
  EXPECT_EQ(std::vector<bool>{false}, control.Log.Ends);
  EXPECT_EQ(crDefault, Screen().Cursor());
  EXPECT_NE(control.Handle(), GetCapture());
  // The drag is over but the button is still held, so the release arrives with no drag to drop.
  testsupport::MouseUp();
  testsupport::Settle();
  EXPECT_EQ(std::vector<bool>{false}, control.Log.Ends) << "the release drops nothing";
}

TEST_F(ControlBase, ALibraryDragWhoseCaptureAnotherWindowTakesEndsNotDropped) {
  HWND other = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 400, 0, 50, 50, nullptr, nullptr, nullptr,
                               nullptr);
  {
    TDraggingControl control(FHost, 150, 100);
    ASSERT_TRUE(testsupport::TakeKeyboard(control.Handle()));
    testsupport::TUserHand hand;
    Screen().SetCursor(crDefault);
    POINT at{20, 20};
    ClientToScreen(control.Handle(), &at);
    testsupport::MoveMouseTo(at);
    testsupport::MouseDown();
    testsupport::MoveMouseTo({at.x + 40, at.y});
    testsupport::Settle();
    ASSERT_EQ(ddsInProcess, control.DragAndDropState());
    // Windows tells the control that its capture is gone. No release will reach it any more, so
    // this message has to end the drag.
    SetCapture(other);
    testsupport::Settle();
    EXPECT_EQ(ddsNone, control.DragAndDropState());
    EXPECT_EQ(std::vector<bool>{false}, control.Log.Ends);
    EXPECT_EQ(crDefault, Screen().Cursor()) << "the cursor from before the drag is back";
    testsupport::MouseUp();
    // Frees the mouse from the other window, so that the next move goes to the control again and
    // could wake a drag left in a starting state.
    ReleaseCapture();
    testsupport::MoveMouseTo({at.x + 60, at.y + 10});
    testsupport::Settle();
    EXPECT_EQ(ddsNone, control.DragAndDropState()) << "a move without the button drags nothing";
    EXPECT_EQ(std::vector<bool>{false}, control.Log.Ends);
  }
  DestroyWindow(other);
}

TEST_F(ControlBase, RefusedDragStartFreesTheLeftoverObject) {
  TDraggingControl control(FHost, 100, 60);
  control.StartsDrag = false;
  // Asking for the object makes one although no drag is running. The refused start below has to
  // free it, or it would be left over for a later drag.
  control.DragAndDropObject();
  ASSERT_EQ(1, control.Log.Objects);
  testsupport::TUserHand hand;
  ASSERT_TRUE(testsupport::TakeKeyboard(FHost));
  testsupport::MoveMouseTo(control.ClientToScreen(POINT{10, 10}));
  testsupport::MouseDown();
  EXPECT_EQ(0, control.Log.Objects);
  EXPECT_EQ(ddsNone, control.DragAndDropState());
  EXPECT_TRUE(control.Log.Ends.empty());
  testsupport::MouseUp();
}

TEST_F(ControlBase, ADragWhoseEndRaisesIsFreedAndTheNextDragMakesItsOwn) {
  TDraggingControl control(FHost, 100, 60);
  testsupport::TUserHand hand;
  testsupport::TApplicationErrors errors;
  ASSERT_TRUE(testsupport::TakeKeyboard(control.Handle()));
  const auto at = [&](int X, int Y) { return control.ClientToScreen(POINT{X, Y}); };
  // One whole drag from press to drop. The wait at its start keeps the second run's press from
  // joining the first as a double click.
  const auto drag = [&] {
    testsupport::WaitOutDoubleClick();
    testsupport::MoveMouseTo(at(10, 10));
    testsupport::MouseDown();
    testsupport::MoveMouseTo(at(40, 10));
    EXPECT_EQ(ddsInProcess, control.DragAndDropState());
    testsupport::MouseUp();
  };
  control.Log.EndRaises = true;
  drag();
  // Take also clears the count, which is why the second drag can be checked against 0.
  EXPECT_EQ(1, errors.Take()) << "the drop's error reaches the application";
  EXPECT_EQ(ddsNone, control.DragAndDropState());
  EXPECT_EQ(0, control.Log.Objects) << "the drag object is freed";
  EXPECT_NE(control.Handle(), GetCapture());
  control.Log.EndRaises = false;
  drag();
  EXPECT_EQ(0, errors.Take());
  EXPECT_EQ(2, control.Log.Begins);
  // Both ends are logged as drops, the failing one too, since the log is written before the error
  // is thrown.
  EXPECT_EQ((std::vector<bool>{true, true}), control.Log.Ends);
  EXPECT_EQ(0, control.Log.Objects);
}

// A drag the program begins while the last one ends is refused: the end frees
// what it ended, and no drag is left holding the mouse that nothing would end.
// A press over a drag the program began ends that drag, not dropped, first.
TEST_F(ControlBase, ADragBegunAsTheLastOneEndsIsRefusedAndAPressEndsARunningDrag) {
  TDraggingControl control(FHost, 150, 100);
  testsupport::TUserHand hand;
  ASSERT_TRUE(testsupport::TakeKeyboard(FHost));
  const auto at = [&](int X, int Y) { return control.ClientToScreen(POINT{X, Y}); };
  control.Log.BeginsAtEnd = true;
  testsupport::MoveMouseTo(at(10, 10));
  testsupport::MouseDown();
  testsupport::MoveMouseTo(at(60, 10));
  ASSERT_EQ(ddsInProcess, control.DragAndDropState());
  testsupport::MouseUp();
  testsupport::Settle();
  EXPECT_EQ(1, control.Log.Begins) << "the begin inside the end is refused";
  EXPECT_EQ(ddsNone, control.DragAndDropState());
  EXPECT_EQ(0, control.Log.Objects);
  EXPECT_NE(control.Handle(), GetCapture());
  // A drag wrongly left running would be ended by this key and add a false to Ends.
  testsupport::PressKey(VK_ESCAPE);
  testsupport::Settle();
  EXPECT_EQ(std::vector<bool>{true}, control.Log.Ends);

  // Begun by the program with no button held. A second begin meets the running drag and leaves the
  // count at 2.
  control.BeginDragAndDrop();
  ASSERT_EQ(ddsInProcess, control.DragAndDropState());
  control.BeginDragAndDrop();
  EXPECT_EQ(2, control.Log.Begins) << "a running drag is not begun again";
  testsupport::WaitOutDoubleClick();
  // Does two things in order: it ends the program's drag, logged as false, and then starts a drag
  // of its own that waits for the pointer to leave the pressed area.
  testsupport::MouseDown();
  EXPECT_EQ((std::vector<bool>{true, false}), control.Log.Ends) << "the press ended the program's drag";
  EXPECT_EQ(ddsStarting, control.DragAndDropState());
  testsupport::MoveMouseTo(at(100, 10));
  EXPECT_EQ(ddsInProcess, control.DragAndDropState());
  testsupport::MouseUp();
  // The three entries are the first drop, the drag cut off by the press, and the drop of the drag
  // which that press began.
  EXPECT_EQ((std::vector<bool>{true, false, true}), control.Log.Ends);
  EXPECT_EQ(0, control.Log.Objects);
  EXPECT_NE(control.Handle(), GetCapture());
}

// A drag whose own begin ends it or fails never runs: the release drops nothing,
// and the moves that follow do not begin it again.
TEST_F(ControlBase, ADragItsBeginEndsOrFailsNeverRuns) {
  const struct {
    const char* What;
    std::function<void(TcxControl*)> Begin;
    int Errors;
  } rows[] = {{"ended", [](TcxControl* c) { c->FinishDragAndDrop(false); }, 0},
              {"failed", [](TcxControl*) { throw tvk::Exception(L"the program's begin failed"); }, 1}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.What);
    TDraggingControl control(FHost, 150, 100);
    testsupport::TUserHand hand;
    testsupport::TApplicationErrors errors;
    ASSERT_TRUE(testsupport::TakeKeyboard(FHost));
    const auto at = [&](int X, int Y) { return control.ClientToScreen(POINT{X, Y}); };
    Screen().SetCursor(crDefault);
    control.Log.OnBegin = row.Begin;
    testsupport::WaitOutDoubleClick();
    testsupport::MoveMouseTo(at(10, 10));
    testsupport::MouseDown();
    // The first move passes the threshold and begins the drag. The two after it go on with the
    // button held, so a state left at starting would begin it again and raise Begins.
    testsupport::MoveMouseTo(at(60, 10));
    testsupport::MoveMouseTo(at(80, 20));
    testsupport::MoveMouseTo(at(100, 30));
    testsupport::Settle();
    EXPECT_EQ(row.Errors, errors.Take());
    EXPECT_EQ(1, control.Log.Begins) << "begun once";
    EXPECT_EQ(ddsNone, control.DragAndDropState());
    EXPECT_EQ(crDefault, Screen().Cursor());
    EXPECT_EQ(0, control.Log.Objects);
    testsupport::MouseUp();
    testsupport::Settle();
    // The end asked for inside the begin is not reported to the drag object either, so the log
    // stays empty in both rows.
    EXPECT_TRUE(control.Log.Ends.empty()) << "the release drops nothing";
    EXPECT_NE(control.Handle(), GetCapture());
    EXPECT_EQ(crDefault, Screen().Cursor());
  }
}

// A program that sets a running drag's state to none ends it as its cancel does.
TEST_F(ControlBase, ARunningDragSetToNoneEndsNotDropped) {
  TDraggingControl control(FHost, 150, 100);
  testsupport::TUserHand hand;
  ASSERT_TRUE(testsupport::TakeKeyboard(FHost));
  const auto at = [&](int X, int Y) { return control.ClientToScreen(POINT{X, Y}); };
  Screen().SetCursor(crDefault);
  testsupport::MoveMouseTo(at(10, 10));
  testsupport::MouseDown();
  testsupport::MoveMouseTo(at(60, 10));
  ASSERT_EQ(ddsInProcess, control.DragAndDropState());
  ASSERT_EQ(crNoDrop, Screen().Cursor());
  // Changing the state has to do the full work of a cancel: report the end, restore the cursor,
  // let the mouse go and free the object.
  control.SetDragAndDropState(ddsNone);
  EXPECT_EQ(ddsNone, control.DragAndDropState());
  EXPECT_EQ(std::vector<bool>{false}, control.Log.Ends);
  EXPECT_EQ(crDefault, Screen().Cursor()) << "the cursor from before the drag is back";
  EXPECT_NE(control.Handle(), GetCapture());
  EXPECT_EQ(0, control.Log.Objects);
  // The button is still held after the state was set, so a further move and the release check that
  // neither revives the drag.
  testsupport::MoveMouseTo(at(80, 20));
  testsupport::MouseUp();
  testsupport::Settle();
  EXPECT_EQ(std::vector<bool>{false}, control.Log.Ends) << "the release drops nothing";
  EXPECT_EQ(crDefault, Screen().Cursor());
  EXPECT_EQ(1, control.Log.Begins);
}

TEST_F(ControlBase, ContentNeedingBarsBeforeTheControlIsPlacedWaitsForItsWindow) {
  TScrollingControl control(nullptr);
  control.ContentWidth = 1000;
  control.ContentHeight = 1000;
  // Placing the control updates its bars while it has no parent window. Making a bar's window now
  // would need the control's window as parent, which cannot be made yet.
  EXPECT_NO_THROW(control.SetBounds(0, 0, 200, 100)) << "the bars make no window of their own";
  // Visible tells what the content calls for, not that a window is on screen; the window itself
  // follows once the control has one.
  EXPECT_TRUE(control.VScrollBar()->Visible());
  EXPECT_FALSE(control.VScrollBar()->HandleAllocated());
  control.SetParentWindow(FHost);
  control.HandleNeeded();
  ASSERT_TRUE(control.VScrollBar()->HandleAllocated());
  EXPECT_EQ(control.Handle(), GetParent(control.VScrollBar()->Handle()));
  EXPECT_TRUE(IsWindowVisible(control.VScrollBar()->Handle()));
}

TEST_F(ControlBase, ChildComponentsFollowTheirControlAndOutliveIt) {
  auto owner = std::make_unique<TComponent>(nullptr);
  // Owned by the component but held by its own pointer as well, so the test can free it before the
  // owner.
  auto first = std::make_unique<TcxControl>(owner.get());
  auto second = std::make_unique<TcxControl>(nullptr);

  // Made for a control with its owner: owned by the control's owner, attached.
  auto* owned = new TcxControlChildComponent(first.get(), true);
  EXPECT_EQ(owner.get(), owned->Owner());
  EXPECT_EQ(first.get(), owned->Control());
  EXPECT_TRUE(owned->HasParent());
  EXPECT_EQ(first.get(), owned->GetParentComponent());

  // A reader's parent attaches; moving to another control leaves the first.
  auto loose = std::make_unique<TcxControlChildComponent>(nullptr);
  EXPECT_FALSE(loose->HasParent());
  // The owner is a component but no control, so the call is ignored and the child stays loose.
  loose->SetParentComponent(owner.get());  // not a control: nothing happens
  EXPECT_EQ(nullptr, loose->Control());
  loose->SetParentComponent(first.get());
  ASSERT_EQ(2, first->ChildComponentCount());
  EXPECT_EQ(loose.get(), first->ChildComponents(1));
  // Setting the new control also takes the child off the first one's list, so it is not listed by
  // both.
  loose->SetControl(second.get());
  EXPECT_EQ(1, first->ChildComponentCount());
  EXPECT_EQ(1, second->ChildComponentCount());

  // A child freed first leaves its control; a control freed first lets its
  // children go without freeing them.
  loose.reset();
  EXPECT_EQ(0, second->ChildComponentCount());
  // The control clears the link in its remaining child but does not delete it, as that child
  // belongs to the owner.
  first.reset();
  EXPECT_EQ(nullptr, owned->Control());
  EXPECT_FALSE(owned->HasParent());
  owner.reset();  // frees the child it owns, with no control left to tell
}
