// The process-wide controllers: messages, window-procedure chains, settings,
// mouse tracking, the mended shut-down of their unit, and the free routines.
#include "LookAndFeelTest.h"
#include "cxControls.h"
#include "support/FreedObjectWatch.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace tvk;
using laf_test::LookAndFeel;
using laf_test::PumpUntil;
using laf_test::StopSteps;

namespace {

// It lies above WM_USER, so RawProcedure records it and answers 42, and the system itself does not
// send it to these windows.
constexpr UINT kProbe = WM_USER + 2;

// A control that notes the messages its own window method gets.
class TProbeControl : public TWinControl {
public:
  TVK_CLASS(TProbeControl, TWinControl)
  explicit TProbeControl(std::vector<std::string>* log) : TWinControl(nullptr), FLog(log) {}
  // Notes the message first, then runs OnMessage, and calls the inherited method last. A handler
  // therefore sees the records already updated, but it must not free this control, which is still
  // in use after it returns.
  void WndProc(TMessage& message) override {
    if (message.Msg == kProbe) FLog->push_back("control");
    if (message.Msg == CM_MOUSELEAVE) MouseLeaves.push_back(message.LParam);
    if (message.Msg == WM_CX_NCSIZECHANGED) ++NcSizeChanges;
    if (OnMessage) OnMessage(message.Msg);
    TWinControl::WndProc(message);
  }
  std::vector<LPARAM> MouseLeaves;
  int NcSizeChanges = 0;
  std::function<void(UINT)> OnMessage;  // a program's handler

private:
  std::vector<std::string>* FLog;
};

// One window method of a chain: notes itself and passes the message on.
struct TChainMember {
  std::vector<std::string>* Log;
  std::string Name;
  TcxWindowProcLinkedObject* Link = nullptr;
  // Uses Link on each message, so Link has to be set before one arrives. Without the call to
  // DefaultProc, neither the older members of the chain nor the original method would hear of the
  // message.
  void Proc(TMessage& message) {
    if (message.Msg == kProbe) Log->push_back(Name);
    Link->DefaultProc(message);
  }
  void Attach(TControl* control) {
    Link = GetWindowProcController()->Add(control, WndMethodOf<&TChainMember::Proc>(this));
  }
  void Attach(HWND window) { Link = GetWindowProcController()->Add(window, WndMethodOf<&TChainMember::Proc>(this)); }
  // Remove takes the link by reference and leaves it null, so the member must not get messages
  // after this.
  void Detach() { GetWindowProcController()->Remove(Link); }
};

// A raw window whose own procedure notes what reaches it.
std::vector<UINT> gRawMessages;
LRESULT CALLBACK RawProcedure(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Messages from WM_USER on are recorded and answered with 42, a result that a caller can
  // recognise as coming from this procedure. The others get the default treatment, which keeps the
  // window working.
  if (msg >= WM_USER) {
    gRawMessages.push_back(msg);
    return 42;
  }
  return DefWindowProcW(window, msg, wParam, lParam);
}

class TRawWindow {
public:
  TRawWindow() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &RawProcedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"LafTestRawWindow";
    // Each object registers the class again. A repeat fails because the name is taken and the
    // first registration goes on serving, so the result is not looked at.
    RegisterClassW(&wc);
    FHandle = CreateWindowExW(0, L"LafTestRawWindow", L"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    // Drops what arrived during creation. The record is shared by all raw windows, so making a
    // second one also clears what the first had noted.
    gRawMessages.clear();
  }
  ~TRawWindow() { DestroyWindow(FHandle); }
  HWND Handle() const { return FHandle; }

private:
  HWND FHandle;
};

// A hidden host window for windowed controls.
class THostWindow {
public:
  THostWindow()
      : FHandle(CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr)) {}
  // Destroying a window also destroys its children. The tests declare the host ahead of the
  // controls placed in it, so the controls go first.
  ~THostWindow() { DestroyWindow(FHandle); }
  HWND Handle() const { return FHandle; }

private:
  HWND FHandle;
};

struct TCaller : IcxMouseTrackingCaller {
  int Left = 0;
  void MouseLeave() override { ++Left; }
};

}  // namespace

TEST_F(LookAndFeel, KillMessagesRemovesOneOrAllAndPutsWmQuitBack) {
  TRawWindow window;
  TdxMessagesController& messages = *GetMessagesController();
  // The copies carry 0, 1 and 2 in wParam, so the ones left in the queue tell which were taken.
  for (int i = 0; i < 3; ++i) PostMessageW(window.Handle(), kProbe, i, 0);
  EXPECT_TRUE(messages.IsMessageInQueue(window.Handle(), kProbe));
  // An upper bound of 0 means the first message alone, and false asks for one removal instead of
  // all. Copy 0 goes, so the next look finds 1.
  EXPECT_TRUE(messages.KillMessages(window.Handle(), kProbe, 0, false));
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, window.Handle(), kProbe, kProbe, PM_NOREMOVE));
  EXPECT_EQ(1u, msg.wParam) << "exactly one was removed";
  EXPECT_TRUE(messages.KillMessages(window.Handle(), kProbe));
  EXPECT_FALSE(messages.IsMessageInQueue(window.Handle(), kProbe));
  // The result tells whether anything was removed, so the same call on the emptied queue gives
  // false.
  EXPECT_FALSE(messages.KillMessages(window.Handle(), kProbe));

  PostMessageW(window.Handle(), kProbe, 10, 0);
  PostMessageW(window.Handle(), WM_QUIT, 7, 0);
  PostMessageW(window.Handle(), kProbe, 11, 0);
  // The range from WM_QUIT to the probe covers all three posted messages. Probe 10 is taken, the
  // WM_QUIT ends the removal, and probe 11 stays behind it.
  EXPECT_TRUE(messages.KillMessages(window.Handle(), WM_QUIT, kProbe));
  ASSERT_TRUE(PeekMessageW(&msg, window.Handle(), kProbe, kProbe, PM_REMOVE));
  EXPECT_EQ(11u, msg.wParam) << "the removal stopped at the WM_QUIT";
  // Looked for without naming a window, so it is found whether it was put back for the window or
  // for the thread.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the WM_QUIT is back";
  EXPECT_EQ(7u, msg.wParam);
  EXPECT_FALSE(messages.IsMessageInQueue(window.Handle(), WM_QUIT));
}

// A removal names its window and its messages: the range 0..0 (WM_NULL
// alone), which the system reads as "every message", and no window, which it
// reads as "every window", remove nothing, and another window's messages stay.
TEST_F(LookAndFeel, KillMessagesTouchesOnlyTheNamedWindowsNamedMessages) {
  TRawWindow window, other;
  TdxMessagesController& messages = *GetMessagesController();
  const struct {
    const char* Name;
    bool NoWindow;
    UINT Min, Max;
  } cases[] = {{"WM_NULL alone", false, WM_NULL, 0}, {"WM_NULL to WM_NULL", false, WM_NULL, WM_NULL},
               {"no window", true, kProbe, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    PostMessageW(window.Handle(), kProbe, 1, 0);
    PostMessageW(other.Handle(), kProbe, 2, 0);
    // The other window holds a probe as well, so a filter handed on to the system unchanged would
    // take messages that the call did not name.
    EXPECT_FALSE(messages.KillMessages(c.NoWindow ? nullptr : window.Handle(), c.Min, c.Max));
    // These two calls give true only if the messages are still there. They also empty both queues
    // for the next case.
    EXPECT_TRUE(messages.KillMessages(window.Handle(), kProbe)) << "the window's own message";
    EXPECT_TRUE(messages.KillMessages(other.Handle(), kProbe)) << "the other window's message";
  }
}

// A window that needs painting gets WM_PAINT from every look at its queue
// until it is painted: a removal whose range holds WM_PAINT ends there rather
// than looking for ever (a second thread takes the need away after 3 s).
TEST_F(LookAndFeel, KillMessagesOverARangeWithWmPaintEndsWhileTheWindowNeedsPainting) {
  TRawWindow window;
  // A hidden window gets no WM_PAINT, so it has to be shown. It is shown without taking the
  // activation from another window.
  ShowWindow(window.Handle(), SW_SHOWNOACTIVATE);
  TdxMessagesController& messages = *GetMessagesController();
  std::atomic<bool> ended{false}, validatedFromOutside{false};
  const ULONGLONG started = GetTickCount64();
  // Looks every 10 ms and steps in once 3000 ms have passed, by validating the window so that an
  // endless removal can finish. The flag it sets turns the hang into a failed check. It refers to
  // locals of the test and must be joined before they go.
  std::thread rescue([&] {
    while (!ended) {
      Sleep(10);
      if (GetTickCount64() - started < 3000) continue;
      validatedFromOutside = true;
      ValidateRect(window.Handle(), nullptr);
    }
  });
  // First WM_PAINT alone, then the range up to the probe. The probe posted in the first pass lies
  // outside that range and stays, so the second pass has two to remove.
  for (const UINT last : {UINT(WM_PAINT), UINT(kProbe)}) {
    InvalidateRect(window.Handle(), nullptr, TRUE);
    PostMessageW(window.Handle(), kProbe, 0, 0);
    // A WM_PAINT met on the way does not count as removed: with nothing but WM_PAINT in the range
    // the answer is false, and it is true once the probes are in it.
    EXPECT_EQ(last == kProbe, messages.KillMessages(window.Handle(), WM_PAINT, last)) << last;
    EXPECT_FALSE(validatedFromOutside) << last;
    EXPECT_TRUE(GetUpdateRect(window.Handle(), nullptr, FALSE) || validatedFromOutside) << "still to be painted";
  }
  // The thread loops until this is set, so joining it first would wait for ever.
  ended = true;
  rescue.join();
  EXPECT_FALSE(messages.IsMessageInQueue(window.Handle(), kProbe)) << "the posted ones in the range went";
}

TEST_F(LookAndFeel, LockedMessagesAndABlockedNextMessage) {
  TRawWindow window;
  TdxMessagesController& messages = *GetMessagesController();
  // Each entry counts by itself: the probe is locked twice and needs two unlocks. WM_USER + 9
  // stays locked for the steps below.
  messages.LockMessages({kProbe, kProbe, WM_USER + 9});
  messages.UnlockMessages({kProbe});
  EXPECT_TRUE(messages.IsMessageLocked(kProbe)) << "duplicates stay duplicates";
  messages.UnlockMessages({kProbe});
  EXPECT_FALSE(messages.IsMessageLocked(kProbe));

  const auto original = GetWindowLongPtrW(window.Handle(), GWLP_WNDPROC);
  UINT message = WM_USER + 9;
  // For a locked message two things happen: the caller's variable is set to 0, and the next
  // message to this window is set to be swallowed.
  messages.BlockLockedMessage(window.Handle(), message);
  EXPECT_EQ(0u, message);
  EXPECT_THROW(
      {
        try {
          // One block is already pending, so a second one is refused. The exception is caught here
          // to check its text and thrown on so that EXPECT_THROW sees it too.
          messages.BlockMessage(window.Handle());
        } catch (const EdxException& e) {
          EXPECT_EQ(L"dxLockMessage fails", e.Message());
          throw;
        }
      },
      EdxException);
  // The swallowed message gets 1 as its result, not the 42 of the raw procedure. The block serves
  // for a single message and then puts the window's procedure back, so the same message gets
  // through the next time.
  EXPECT_EQ(1, SendMessageW(window.Handle(), WM_USER + 5, 0, 0)) << "the next message is swallowed";
  EXPECT_TRUE(gRawMessages.empty());
  EXPECT_EQ(original, GetWindowLongPtrW(window.Handle(), GWLP_WNDPROC));
  EXPECT_EQ(42, SendMessageW(window.Handle(), WM_USER + 5, 0, 0));
  EXPECT_EQ(1u, gRawMessages.size());
  // A message that is not locked leaves the variable as it was and sets up no block.
  UINT unlocked = WM_USER + 3;
  messages.BlockLockedMessage(window.Handle(), unlocked);
  EXPECT_EQ(WM_USER + 3, unlocked);
  EXPECT_FALSE(messages.BlockPending());
}

TEST_F(LookAndFeel, WindowMethodsOnAControlRemovedInEitherOrder) {
  for (bool olderFirst : {true, false}) {
    SCOPED_TRACE(olderFirst);
    std::vector<std::string> log;
    TProbeControl control(&log);
    // Taken before anything is attached, so that the end of the test can tell whether exactly this
    // method came back.
    const TWndMethod original = control.WindowProc();
    TChainMember a{&log, "A"}, b{&log, "B"};
    a.Attach(&control);
    b.Attach(&control);
    // There is one chain for each control, however many members it has. The newest member gets a
    // message first, then the older ones, then the control.
    EXPECT_EQ(1, GetWindowProcController()->ChainCount());
    control.Perform(kProbe);
    EXPECT_EQ((std::vector<std::string>{"B", "A", "control"}), log);
    log.clear();
    (olderFirst ? a : b).Detach();
    control.Perform(kProbe);
    EXPECT_EQ((std::vector<std::string>{olderFirst ? "B" : "A", "control"}), log);
    // With one member left the control's method must still be the replaced one, whichever member
    // went. Putting the original back too early would cut that member off.
    EXPECT_FALSE(control.WindowProc() == original);
    (olderFirst ? b : a).Detach();
    EXPECT_TRUE(control.WindowProc() == original) << "the control's own method exactly";
    EXPECT_EQ(0, GetWindowProcController()->ChainCount());
    TcxWindowProcLinkedObject* none = nullptr;
    GetWindowProcController()->Remove(none);
    // The cast picks the overload for controls, as a bare nullptr would fit the one for window
    // handles too. A null control gives a null link, and removing a null link is accepted.
    EXPECT_EQ(nullptr, GetWindowProcController()->Add(static_cast<TControl*>(nullptr), original));
  }
}

TEST_F(LookAndFeel, AWindowMethodRemovedAfterItsControlWasFreedTouchesNothingFreed) {
  testsupport::TFreedObjectWatch watch;
  std::vector<std::string> log;
  auto* control = new testsupport::TGuarded<TProbeControl>(&log);
  TChainMember a{&log, "A"};
  a.Attach(control);
  control->Perform(kProbe);
  EXPECT_EQ((std::vector<std::string>{"A", "control"}), log);
  delete control;
  // The control went first, so the removal must not put the old method back into it. The member
  // still has to give up its link, and the chain is gone after that.
  a.Detach();
  EXPECT_EQ(0, watch.Touches());
  EXPECT_EQ(nullptr, a.Link);
  EXPECT_EQ(0, GetWindowProcController()->ChainCount());
}

TEST_F(LookAndFeel, WindowMethodsOnARawWindowReachItsProcedureAndPutItBack) {
  TRawWindow window;
  const auto original = GetWindowLongPtrW(window.Handle(), GWLP_WNDPROC);
  std::vector<std::string> log;
  TChainMember a{&log, "A"}, b{&log, "B"};
  a.Attach(window.Handle());
  b.Attach(window.Handle());
  EXPECT_NE(original, GetWindowLongPtrW(window.Handle(), GWLP_WNDPROC));
  EXPECT_EQ(42, SendMessageW(window.Handle(), kProbe, 0, 0)) << "the old procedure's result comes back";
  EXPECT_EQ((std::vector<std::string>{"B", "A"}), log);
  EXPECT_EQ((std::vector<UINT>{kProbe}), gRawMessages);
  // The older member goes first, while the newer one still needs the replaced procedure. The
  // original comes back when the last member leaves, and the window property goes along with it.
  a.Detach();
  log.clear();
  EXPECT_EQ(42, SendMessageW(window.Handle(), kProbe, 0, 0));
  EXPECT_EQ((std::vector<std::string>{"B"}), log);
  b.Detach();
  EXPECT_EQ(original, GetWindowLongPtrW(window.Handle(), GWLP_WNDPROC));
  EXPECT_EQ(nullptr, GetPropW(window.Handle(), L"TvkWindowProcChain"));
}

TEST_F(LookAndFeel, TheSettingsWindowLivesWhileThereAreListeners) {
  std::vector<std::string> log;
  THostWindow host;
  TProbeControl first(&log), second(&log), windowless(&log);
  // Only these two get a window. The third stays without one, to show that telling listeners does
  // not create it.
  for (TProbeControl* c : {&first, &second}) {
    c->SetParentWindow(host.Handle());
    c->HandleNeeded();
  }
  TcxSettingsController& settings = *GetSettingsController();
  EXPECT_EQ(nullptr, settings.WindowHandle());
  settings.AddListener(&first);
  HWND window = settings.WindowHandle();
  ASSERT_TRUE(IsWindow(window));
  EXPECT_EQ(GetDesktopWindow(), GetAncestor(window, GA_PARENT)) << "top-level: it hears broadcasts";
  // Adding the same listener again changes nothing, so four calls give 3 listeners, and the first
  // is told just once below.
  settings.AddListener(&first);
  settings.AddListener(&windowless);
  settings.AddListener(&second);
  EXPECT_EQ(3, settings.ListenerCount());

  // Only a change of the non-client metrics is passed on to the listeners. The work area is a
  // setting they do not hear about.
  SendMessageW(window, WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
  EXPECT_EQ(0, first.NcSizeChanges) << "other settings are ignored";
  SendMessageW(window, WM_SETTINGCHANGE, SPI_SETNONCLIENTMETRICS, 0);
  EXPECT_EQ(1, first.NcSizeChanges);
  EXPECT_EQ(1, second.NcSizeChanges);
  EXPECT_EQ(0, windowless.NcSizeChanges);
  EXPECT_FALSE(windowless.HandleAllocated()) << "no window is made for it";

  // Taking out two of the three listeners leaves one, so the window must stay until that one goes
  // as well.
  settings.RemoveListener(&first);
  settings.RemoveListener(&windowless);
  EXPECT_TRUE(IsWindow(window));
  settings.RemoveListener(&second);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(nullptr, settings.WindowHandle());
}

TEST_F(LookAndFeel, ADisabledTrackedControlEndsTheTrackingAndHearsTheMouseLeave) {
  std::vector<std::string> log;
  THostWindow host;
  TProbeControl control(&log);
  control.SetBounds(0, 0, 50, 50);
  control.SetParentWindow(host.Handle());
  control.HandleNeeded();
  TCaller caller;
  BeginMouseTracking(&control, RECT{0, 0, 50, 50}, &caller);
  EXPECT_TRUE(IsMouseTracking(&caller));
  // A second start for the same caller adds no further timer.
  BeginMouseTracking(&control, RECT{0, 0, 50, 50}, &caller);
  EXPECT_EQ(1, GetMouseTrackingTimerList()->Count()) << "one timer per caller";
  auto* timer = static_cast<TMouseTrackingTimer*>(GetMouseTrackingTimerList()->Items(0));
  EXPECT_EQ(10u, timer->Interval());
  // The test pumps no messages before the wait below, so the first tick of the 10 ms timer already
  // meets a disabled control.
  EnableWindow(control.Handle(), FALSE);
  EXPECT_TRUE(PumpUntil([&] { return caller.Left > 0; }));
  EXPECT_EQ(1, caller.Left);
  // The control hears one mouse leave, with its own address in LParam.
  EXPECT_EQ((std::vector<LPARAM>{reinterpret_cast<LPARAM>(&control)}), control.MouseLeaves);
  EXPECT_FALSE(IsMouseTracking(&caller));
  EXPECT_EQ(0, GetMouseTrackingTimerList()->Count());
}

TEST_F(LookAndFeel, TrackingWithoutAControlEndsWhenTheCursorIsOutsideTheBounds) {
  TCaller inside, outside;
  POINT cursor = SafeGetCursorPos();
  // One box reaches 5 pixels around the cursor, the other begins 100 pixels away from it. The test
  // therefore needs the cursor to stay where it is while it runs.
  BeginMouseTracking(nullptr, RECT{cursor.x - 5, cursor.y - 5, cursor.x + 5, cursor.y + 5}, &inside);
  BeginMouseTracking(nullptr, RECT{cursor.x + 100, cursor.y + 100, cursor.x + 110, cursor.y + 110}, &outside);
  EXPECT_TRUE(PumpUntil([&] { return outside.Left > 0; }));
  // Three periods of the 10 ms timer, time enough for the tracking around the cursor to end
  // wrongly if it were going to.
  Sleep(30);
  laf_test::PumpWaiting();
  EXPECT_EQ(0, inside.Left);
  EXPECT_TRUE(IsMouseTracking(&inside));
  // Ended by hand because the caller is a local object, and the running timer still refers to it.
  EndMouseTracking(&inside);
  EXPECT_FALSE(IsMouseTracking(&inside));
}

// What a program frees while the controllers tell it something is never touched afterwards: a
// tracked control, a caller freed by the control's mouse leave, a settings listener freed by another.
TEST_F(LookAndFeel, WhatAHandlerFreesWhileTrackedOrToldIsNotTouchedAfterwards) {
  using testsupport::TFreedObjectWatch;
  using testsupport::TGuarded;
  std::vector<std::string> log;
  THostWindow host;
  const POINT cursor = SafeGetCursorPos();
  {  // the tracked control freed, bounds holding the cursor: the caller hears the leave
    TFreedObjectWatch watch;
    auto* control = new TGuarded<TProbeControl>(&log);
    control->SetParentWindow(host.Handle());
    control->HandleNeeded();
    TCaller caller;
    BeginMouseTracking(control, RECT{cursor.x - 50, cursor.y - 50, cursor.x + 50, cursor.y + 50}, &caller);
    delete control;
    EXPECT_TRUE(PumpUntil([&] { return caller.Left > 0; }));
    EXPECT_EQ(0, watch.Touches()) << "the freed control";
    EXPECT_FALSE(IsMouseTracking(&caller));
  }
  {  // the caller freed by the control's handler of the mouse leave
    // A caller that ends its own tracking as it goes. Without this the timer would keep a pointer
    // to a freed caller.
    struct TEndingCaller : TCaller {
      virtual ~TEndingCaller() { EndMouseTracking(this); }
    };
    TFreedObjectWatch watch;
    TProbeControl control(&log);
    control.SetBounds(0, 0, 50, 50);
    control.SetParentWindow(host.Handle());
    control.HandleNeeded();
    TEndingCaller* caller = new TGuarded<TEndingCaller>();
    control.OnMessage = [&](UINT msg) {
      // The variable is set to null before the object is freed, so a further leave message would
      // delete nothing.
      if (msg == CM_MOUSELEAVE) delete std::exchange(caller, nullptr);
    };
    BeginMouseTracking(&control, RECT{0, 0, 50, 50}, caller);
    EnableWindow(control.Handle(), FALSE);
    EXPECT_TRUE(PumpUntil([&] { return !control.MouseLeaves.empty(); }));
    // Gives later ticks the chance to reach the freed caller, which the watch would then count.
    Sleep(30);
    laf_test::PumpWaiting();
    // The handler refers to the caller variable, which goes out of scope before the control does,
    // so it is taken off first.
    control.OnMessage = nullptr;
    EXPECT_EQ(nullptr, caller);
    EXPECT_EQ(0, watch.Touches()) << "the freed caller";
  }
  {  // a settings listener frees another when told
    TFreedObjectWatch watch;
    TProbeControl first(&log);
    TProbeControl* second = new TGuarded<TProbeControl>(&log);
    for (TWinControl* c : {static_cast<TWinControl*>(&first), static_cast<TWinControl*>(second)}) {
      c->SetParentWindow(host.Handle());
      c->HandleNeeded();
    }
    TcxSettingsController& settings = *GetSettingsController();
    settings.AddListener(&first);
    settings.AddListener(second);
    first.OnMessage = [&](UINT msg) {
      // Acts on the first notice alone, as the pointer is null afterwards. The second listener was
      // added after this one, so it is freed while the round of notices is still under way.
      if (msg != WM_CX_NCSIZECHANGED || !second) return;
      GetSettingsController()->RemoveListener(second);
      delete std::exchange(second, nullptr);
    };
    SendMessageW(settings.WindowHandle(), WM_SETTINGCHANGE, SPI_SETNONCLIENTMETRICS, 0);
    laf_test::PumpWaiting();
    first.OnMessage = nullptr;
    settings.RemoveListener(&first);
    EXPECT_EQ(1, first.NcSizeChanges);
    EXPECT_EQ(nullptr, second);
    EXPECT_EQ(0, watch.Touches()) << "the freed listener";
  }
}

// A tracking that ends while its caller (told of the leave) or its control (told
// of the mouse leave) begins a new one for the same caller, over bounds that hold
// the cursor: the new tracking stands and is not ended in its place.
TEST_F(LookAndFeel, ATrackingBegunAgainWhileTheLastOneEndsStands) {
  struct TRearmingCaller : TCaller {
    RECT Next{};
    bool Rearm = false;
    void MouseLeave() override {
      TCaller::MouseLeave();
      // The flag is cleared before the new tracking begins, so the caller does this once and not
      // at each later leave.
      if (std::exchange(Rearm, false)) Track(*this);
    }
    static void Track(TRearmingCaller& caller) {
      // There is one timer per caller, so the old tracking is ended before the new one begins. The
      // control's handler calls this too, without a leave being counted for the caller.
      EndMouseTracking(&caller);
      BeginMouseTracking(nullptr, caller.Next, &caller);
    }
  };
  std::vector<std::string> log;
  THostWindow host;
  const POINT cursor = SafeGetCursorPos();
  for (bool byControl : {false, true}) {
    SCOPED_TRACE(byControl ? "the control's mouse leave" : "the caller's leave");
    TProbeControl control(&log);
    control.SetBounds(0, 0, 50, 50);
    control.SetParentWindow(host.Handle());
    control.HandleNeeded();
    TRearmingCaller caller;
    caller.Next = RECT{cursor.x - 50, cursor.y - 50, cursor.x + 50, cursor.y + 50};
    caller.Rearm = !byControl;
    if (byControl) {
      control.OnMessage = [&](UINT msg) {
        // The control records the leave before it runs this handler, so a size of 1 means the
        // first leave. Later ones must not begin yet another tracking.
        if (msg == CM_MOUSELEAVE && control.MouseLeaves.size() == 1) TRearmingCaller::Track(caller);
      };
      BeginMouseTracking(&control, RECT{0, 0, 50, 50}, &caller);
      EnableWindow(control.Handle(), FALSE);
      EXPECT_TRUE(PumpUntil([&] { return !control.MouseLeaves.empty(); }));
    } else {
      BeginMouseTracking(nullptr, RECT{cursor.x + 100, cursor.y + 100, cursor.x + 110, cursor.y + 110}, &caller);
      EXPECT_TRUE(PumpUntil([&] { return caller.Left > 0; }));
    }
    Sleep(30);
    laf_test::PumpWaiting();
    control.OnMessage = nullptr;
    // When the control's handler ends the tracking, the caller is passed over and counts 0. When
    // the tracking ends by itself because the cursor is outside, the caller is told once and
    // begins the new one from there.
    EXPECT_EQ(byControl ? 0 : 1, caller.Left) << "a tracking ended by a handler is not told";
    EXPECT_TRUE(IsMouseTracking(&caller)) << "the new tracking";
    EXPECT_EQ(1, GetMouseTrackingTimerList()->Count());
    // The caller lives for one pass of the loop, so its tracking must not outlast it.
    EndMouseTracking(&caller);
  }
}

// The controllers' unit frees everything it made, also when tracking timers
// were left running, and only then reports them.
TEST(ControllersShutDown, LeftTimersAreFreedWithEverythingElseThenReported) {
  auto steps = LookAndFeelSteps();
  ASSERT_TRUE(RunStartup(steps));
  std::vector<std::string> log;
  THostWindow host;
  TProbeControl control(&log);
  control.SetParentWindow(host.Handle());
  control.HandleNeeded();
  // From here on a chain member, a settings listener and a tracking are left in place on purpose,
  // so that the shut-down has to take them down itself. The windows are noted now, as their
  // controllers will be gone.
  const TWndMethod original = control.WindowProc();
  TChainMember member{&log, "A"};
  member.Attach(&control);
  GetSettingsController()->AddListener(&control);
  HWND settingsWindow = GetSettingsController()->WindowHandle();
  HWND controllerWindow = SystemController()->Handle();
  TCaller caller;
  // These bounds lie far from the cursor, so one tick would end the tracking. No messages are
  // pumped before the shut-down, which therefore finds the timer still there.
  BeginMouseTracking(nullptr, RECT{-10000, -10000, -9990, -9990}, &caller);

  StopSteps(steps.subspan(10));  // the units after the controllers' stop first
  try {
    // Step 9 is the controllers' unit. Its exception comes at the end of its work, so the checks
    // after the catch find everything already freed, and the failure above is reached only if
    // nothing is thrown.
    steps[9].Shutdown();
    ADD_FAILURE() << "the left timer is reported";
  } catch (const EdxException& e) {
    EXPECT_EQ(L"MouseTrackingTimerList.Count <> 0", e.Message());
  }
  EXPECT_TRUE(control.WindowProc() == original) << "the chain was taken down";
  EXPECT_FALSE(IsWindow(settingsWindow));
  EXPECT_FALSE(IsWindow(controllerWindow));
  // The question can still be asked after the timer list is gone, and the answer is no.
  EXPECT_FALSE(IsMouseTracking(&caller));
  EXPECT_EQ(nullptr, GetMouseTrackingTimerList());
  // Waits for three periods of the tracking timer and pumps, so a system timer left behind would
  // call the caller now.
  Sleep(30);
  laf_test::PumpWaiting();
  EXPECT_EQ(0, caller.Left) << "no timer runs after the unit stopped";
  // Steps 0 to 8 are still running, since the exception belonged to step 9 alone.
  StopSteps(steps.first(9));
  DxCoreUnitShutdown();
  // A later start counts from nothing again.
  ASSERT_TRUE(RunStartup(steps));
  EXPECT_NE(nullptr, GetMouseTrackingTimerList());
  RunShutdown(steps);
  DxCoreUnitShutdown();
}

TEST(FreeRoutines, AcceleratorPrefixes) {
  // A pair of ampersands becomes one, and a single one is dropped as a prefix. In "&&&x" the first
  // two give "&" and the third goes, which leaves "&x". A lone ampersand at the very end becomes
  // "_" or vanishes, as ReplaceLast says, while the pair ending "a&&" is an ordinary pair.
  struct {
    const wchar_t* Caption;
    bool ReplaceLast;
    const wchar_t* Result;
  } const cases[] = {
      {L"&File", true, L"File"},         {L"Save && Exit", true, L"Save & Exit"}, {L"Tail&", true, L"Tail_"},
      {L"Tail&", false, L"Tail"},        {L"&&&x", true, L"&x"},                  {L"", true, L""},
      {L"a&&", false, L"a&"},            {L"&", true, L"_"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.Result, RemoveAcceleratorPrefixes(c.Caption, c.ReplaceLast)) << c.Caption << " " << c.ReplaceLast;
}

TEST(FreeRoutines, ShiftStatesMessagesAndWindows) {
  EXPECT_TRUE(IsPlainMouseMove(0));
  EXPECT_FALSE(IsPlainMouseMove(ssLeft));
  EXPECT_FALSE(IsPlainMouseMove(ssDouble));
  // The second argument allows a double click along with the left button. It does not excuse other
  // keys, and the double click alone is not enough without the button.
  EXPECT_TRUE(IsLeftButtonOnly(ssLeft, false));
  EXPECT_FALSE(IsLeftButtonOnly(ssLeft | ssDouble, false));
  EXPECT_TRUE(IsLeftButtonOnly(ssLeft | ssDouble, true));
  EXPECT_FALSE(IsLeftButtonOnly(ssLeft | ssShift, true));
  EXPECT_FALSE(IsLeftButtonOnly(ssDouble, true));
  EXPECT_EQ(WPARAM(MK_LBUTTON | MK_SHIFT | MK_MBUTTON), ShiftStateToMouseKeyFlags(ssLeft | ssShift | ssMiddle));
  // The message counts as a self-erase when its two parameters are equal, as 5 and 5 are here.
  EXPECT_TRUE(IsSelfEraseMessage(TMessage{WM_ERASEBKGND, 5, 5, 0}));
  EXPECT_FALSE(IsSelfEraseMessage(TMessage{WM_ERASEBKGND, 5, 6, 0}));
  // The point (14, 6) is 4 pixels away in both directions and still inside, while 15 is 5 pixels
  // away and outside.
  EXPECT_TRUE(IsPointInDragArea(POINT{10, 10}, 14, 6));
  EXPECT_FALSE(IsPointInDragArea(POINT{10, 10}, 15, 10));
  EXPECT_TRUE(IsNonControlChar(L'a'));
  EXPECT_FALSE(IsNonControlChar(L'\t'));
  EXPECT_EQ(WORD(VK_F4), NormalizeEditKey(VK_F4));

  THostWindow parent;
  HWND child = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 5, 6, 20, 20, parent.Handle(), nullptr, nullptr, nullptr);
  EXPECT_TRUE(IsChildStyleWindow(child));
  EXPECT_FALSE(IsChildStyleWindow(parent.Handle()));
  EXPECT_TRUE(IsWindowOrChild(parent.Handle(), child));
  EXPECT_TRUE(IsWindowOrChild(parent.Handle(), parent.Handle()));
  EXPECT_FALSE(IsWindowOrChild(nullptr, child));
  EXPECT_TRUE(IsWindowEnabledWithParents(child));
  // Disabling the parent does not change the child's own enabled state, so the answer has to come
  // from looking up through the parents.
  EnableWindow(parent.Handle(), FALSE);
  EXPECT_FALSE(IsWindowEnabledWithParents(child)) << "a disabled parent disables its child";
  EnableWindow(parent.Handle(), TRUE);
  RECT r{0, 0, 1, 1};
  // The child stands at (5, 6) in its parent, so the left edge 0 becomes 5 and the bottom edge 1
  // becomes 7.
  MapRectPoints(child, parent.Handle(), r);
  EXPECT_EQ(5, r.left);
  EXPECT_EQ(7, r.bottom);
  RECT bounds = GetWindowBoundsAtOrigin(child);
  EXPECT_TRUE(AreRectsEqual(RECT{0, 0, 20, 20}, bounds));
  // A null window or control gives an empty rectangle and not an error.
  EXPECT_TRUE(AreRectsEqual(RECT{}, GetWindowRectSafe(nullptr)));
  EXPECT_TRUE(AreRectsEqual(RECT{}, GetControlWindowRect(nullptr)));
  DestroyWindow(child);
}
