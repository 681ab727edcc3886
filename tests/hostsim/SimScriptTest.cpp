// The script runner's bound is wall time for each step, not a count of timer
// ticks: a step that takes long but ends in its time passes however many
// ticks it took; one that never ends fails under its own name, and the steps
// after it never run.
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

// Ready from Milliseconds after Start on.
auto ReadyAfter(const ULONGLONG& start, ULONGLONG milliseconds) {
  return [&start, milliseconds] { return GetTickCount64() - start >= milliseconds; };
}

TEST(SimScriptBound, EachWaitHasItsOwnTimeSoASlowScriptOfWaitsThatEachEndInTimeFinishes) {
  hostsim::SimScript script(400ms, 1);
  std::vector<std::wstring> log;
  script.OnLog = [&](const std::wstring& line) { log.push_back(line); };
  const ULONGLONG start = GetTickCount64();
  script.WaitFor(L"the first", ReadyAfter(start, 250))
      .WaitFor(L"the second", ReadyAfter(start, 500))
      .WaitFor(L"the third", ReadyAfter(start, 750));
  Play(script);
  EXPECT_TRUE(script.Finished());
  EXPECT_FALSE(script.Failed()) << testing::PrintToString(script.Failure());
  EXPECT_GE(GetTickCount64() - start, 750u) << "longer than one step's bound in all";
  EXPECT_EQ((std::vector<std::wstring>{L"wait for the first", L"wait for the second", L"wait for the third"}), log);
}

TEST(SimScriptBound, AWaitThatNeverEndsFailsAfterItsTimeNamingItsStepAndNoLaterStepRuns) {
  hostsim::SimScript script(300ms);
  bool later = false;
  script.WaitFor(L"a step that is done", [] { return true; })
      .WaitFor(L"a report that never shows", [] { return false; })
      .Do([&] { later = true; });
  const ULONGLONG start = GetTickCount64();
  Play(script);
  const ULONGLONG took = GetTickCount64() - start;
  EXPECT_TRUE(script.Failed());
  EXPECT_EQ(L"not done within 300 ms at: wait for a report that never shows", script.Failure());
  EXPECT_GE(took, 300u);
  EXPECT_LT(took, 15000u);
  EXPECT_FALSE(script.Finished());
  EXPECT_FALSE(later);
}

// A step that costs several ticks each time it runs, inside a loop of the
// kind a job runs at its end (messages handled until none is left, then
// back to its caller): the loop still gets back to its caller between the
// step's tries, so the step that waits for that is done long before its bound.
TEST(SimScriptTicks, AStepCostingSeveralTicksLeavesALoopThatEmptiesTheQueueReturning) {
  hostsim::SimScript script(3s);
  int returns = 0, atFirstTry = -1;
  script.WaitFor(L"the loop back three times", [&] {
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
  EXPECT_LT(GetTickCount64() - start, 1500u);
}

}  // namespace simtest
