// The timer component: it runs only while enabled with an interval and a
// handler, fires through its hidden window, and an error in its handler
// stops at that window's boundary.
#include <gtest/gtest.h>

#include "ClassLibTest.h"
#include "Timers.h"
#include "support/OneShotTimer.h"

using namespace tvk;
using classlib_test::ExceptionRecorder;
using classlib_test::PumpUntil;

namespace {

TEST(Timer, RunsOnlyWithHandlerIntervalAndEnabled) {
  TTimer timer(nullptr);
  EXPECT_FALSE(timer.Running());  // no handler yet
  int ticks = 0;
  timer.SetInterval(10);
  timer.SetOnTimer([&](TObject* sender) {
    EXPECT_EQ(&timer, sender);
    ++ticks;
  });
  EXPECT_TRUE(timer.Running());
  EXPECT_TRUE(PumpUntil([&] { return ticks >= 2; }));
  timer.SetEnabled(false);
  EXPECT_FALSE(timer.Running());
  int stopped = ticks;
  SendMessageW(timer.WindowHandle(), WM_TIMER, 1, 0);  // a late tick does nothing
  EXPECT_EQ(stopped, ticks);
  timer.SetEnabled(true);
  timer.SetInterval(0);
  EXPECT_FALSE(timer.Running());
}

TEST(Timer, AnErrorInTheHandlerReachesTheApplicationNotWindows) {
  ExceptionRecorder recorder;
  TTimer timer(nullptr);
  timer.SetOnTimer([](TObject*) { throw Exception(L"tick failed"); });
  SendMessageW(timer.WindowHandle(), WM_TIMER, 1, 0);
  ASSERT_EQ(1u, recorder.Messages.size());
  EXPECT_EQ(L"tick failed", recorder.Messages[0]);
  EXPECT_EQ(&timer, recorder.Senders[0]);
}

// A one-shot timer: its handler clears its own OnTimer (or replaces it) and
// then goes on with what it captured, which lives until the handler returns.
TEST(Timer, AHandlerThatClearsOrReplacesItsOwnEventKeepsItsCapturesWhileItRuns) {
  for (const bool replace : {false, true}) {
    SCOPED_TRACE(replace ? "the handler replaces its event" : "the handler clears its event");
    testsupport::OneShotSeen() = {};
    TTimer timer(nullptr);
    timer.SetInterval(10);
    timer.SetOnTimer(testsupport::OneShotHandler<TTimer>(replace));
    ASSERT_TRUE(PumpUntil([] { return testsupport::OneShotSeen().Fired >= 1; }));
    EXPECT_TRUE(testsupport::OneShotSeen().CapturesLived) << "the handler's captures lived until it returned";
    if (replace) {
      EXPECT_TRUE(PumpUntil([] { return testsupport::OneShotSeen().ReplacementFired >= 1; })) << "the new handler runs";
    } else {
      EXPECT_FALSE(timer.Running()) << "a cleared event stops the timer";
    }
    EXPECT_EQ(1, testsupport::OneShotSeen().Fired) << "the first handler ran once";
  }
}

}  // namespace
