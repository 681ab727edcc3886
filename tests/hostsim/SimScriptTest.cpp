// The script runner's bound is time for each step, not a count of timer
// ticks: a step that takes long but ends in its time passes however many
// ticks it took; one that never ends fails under its own name, and the steps
// after it never run. The scripts here are timed by a clock of their own
// ticks (10 ms each), so a busy machine changes nothing.
#include "SimScript.h"

#include <gtest/gtest.h>

#include <chrono>

namespace simtest {

using namespace std::chrono_literals;

// Runs the thread's messages, as a modal window's loop does, until the
// script is finished or has failed (or far longer than any bound here).
void Play(hostsim::SimScript& script) {
  script.Start();
  const ULONGLONG start = GetTickCount64();
  MSG msg;
  while (!script.Finished() && !script.Failed() && GetTickCount64() - start < 20000) {
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
      DispatchMessageW(&msg);
    else
      Sleep(1);
  }
}

// The script's clock: 10 ms a tick.
ULONGLONG TickClock(const hostsim::SimScript& script) { return ULONGLONG(script.Ticks()) * 10; }
void TimeByTicks(hostsim::SimScript& script) {
  script.SetClock([&script] { return TickClock(script); });
}

// Ready from Milliseconds of the script's clock on.
auto ReadyAfter(const hostsim::SimScript& script, ULONGLONG milliseconds) {
  return [&script, milliseconds] { return TickClock(script) >= milliseconds; };
}

TEST(SimScriptBound, EachWaitHasItsOwnTimeSoASlowScriptOfWaitsThatEachEndInTimeFinishes) {
  hostsim::SimScript script(400ms, 1);
  TimeByTicks(script);
  std::vector<std::wstring> log;
  script.OnLog = [&](const std::wstring& line) { log.push_back(line); };
  script.WaitFor(L"the first", ReadyAfter(script, 250))
      .WaitFor(L"the second", ReadyAfter(script, 500))
      .WaitFor(L"the third", ReadyAfter(script, 750));
  Play(script);
  EXPECT_TRUE(script.Finished());
  EXPECT_FALSE(script.Failed()) << testing::PrintToString(script.Failure());
  EXPECT_GE(TickClock(script), 750u) << "longer than one step's bound in all";
  EXPECT_EQ((std::vector<std::wstring>{L"wait for the first", L"wait for the second", L"wait for the third"}), log);
}

TEST(SimScriptBound, AWaitThatNeverEndsFailsAfterItsTimeNamingItsStepAndNoLaterStepRuns) {
  hostsim::SimScript script(300ms);
  TimeByTicks(script);
  bool later = false;
  script.WaitFor(L"a step that is done", [] { return true; })
      .WaitFor(L"a report that never shows", [] { return false; })
      .Do([&] { later = true; });
  Play(script);
  // The wait became the current step at the first tick (the step before it done); it fails at
  // the first tick past its bound.
  const ULONGLONG took = TickClock(script) - 10;
  EXPECT_TRUE(script.Failed());
  EXPECT_EQ(L"not done within 300 ms at: wait for a report that never shows", script.Failure());
  EXPECT_GT(took, 300u);
  EXPECT_LE(took, 320u);
  EXPECT_FALSE(script.Finished());
  EXPECT_FALSE(later);
}

// A step of the caller's own that sees its work move on (Progressed) counts
// its bound again from there: moving every 200 ms it runs well past a bound
// of 300 ms; once it stops moving it fails one bound after its last move.
TEST(SimScriptBound, AStepThatSeesProgressCountsItsBoundFromItsLastProgress) {
  for (const ULONGLONG movesUntil : {ULONGLONG(1000), ULONGLONG(600)}) {
    SCOPED_TRACE(movesUntil);
    hostsim::SimScript script(300ms);
    TimeByTicks(script);
    ULONGLONG lastMove = 0;
    script.Add(L"a long job", [&](hostsim::SimScript& s) {
      const ULONGLONG now = TickClock(s);
      if (now >= 1200) return true;
      if (now <= movesUntil && now - lastMove >= 200) {
        lastMove = now;
        s.Progressed();
      }
      return false;
    });
    Play(script);
    if (movesUntil == 1000) {
      EXPECT_TRUE(script.Finished());
      EXPECT_FALSE(script.Failed()) << testing::PrintToString(script.Failure());
    } else {
      EXPECT_TRUE(script.Failed());
      EXPECT_EQ(L"not done within 300 ms at: a long job", script.Failure());
      EXPECT_GT(TickClock(script) - lastMove, 300u);
      EXPECT_LE(TickClock(script) - lastMove, 320u);
    }
  }
}

// A step that costs several ticks each time it runs, inside a loop of the
// kind a job runs at its end (messages handled until none is left, then
// back to its caller): the loop still gets back to its caller between the
// step's tries, so the step that waits for three returns is done in a few
// tries, long before its bound (300 ticks of the script's clock).
TEST(SimScriptTicks, AStepCostingSeveralTicksLeavesALoopThatEmptiesTheQueueReturning) {
  hostsim::SimScript script(3s);
  TimeByTicks(script);
  int returns = 0, atFirstTry = -1, tries = 0;
  script.WaitFor(L"the loop back three times", [&] {
    ++tries;
    Sleep(40);
    if (atFirstTry < 0) atFirstTry = returns;
    return returns - atFirstTry >= 3;
  });
  script.Start();
  const ULONGLONG start = GetTickCount64();
  MSG msg;
  while (!script.Finished() && !script.Failed() && GetTickCount64() - start < 20000) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    ++returns;
    Sleep(1);
  }
  EXPECT_TRUE(script.Finished());
  EXPECT_FALSE(script.Failed()) << testing::PrintToString(script.Failure());
  EXPECT_LE(tries, 30);
}

}  // namespace simtest
