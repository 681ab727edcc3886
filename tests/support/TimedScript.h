#pragma once
// Plays a user inside whatever message loop runs (a pop-up form's, a menu's),
// from a real timer: each step acts once its condition holds, and the input
// it sends (support/RealInput.h) is left to that loop. A step that waits too
// long fails the test and the rest are dropped.
#include "RealInput.h"
#include "Timers.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

class TTimedScript {
public:
  struct TStep {
    std::string Name;
    std::function<bool()> Ready;
    std::function<void()> Act;
  };
  explicit TTimedScript(std::vector<TStep> steps) : FSteps(std::move(steps)) {
    FTimer.SetInterval(20);
    FTimer.SetOnTimer([this](tvk::TObject*) { Tick(); });
  }
  bool Done() const { return FNext >= FSteps.size(); }
  // Runs when a step waited in vain: closes what the script left open.
  std::function<void()> OnGiveUp;

private:
  void Tick() {
    if (Done()) return FTimer.SetEnabled(false);
    TStep& step = FSteps[FNext];
    if (!step.Ready()) {
      if (++FWaited < 150) return;
      ADD_FAILURE() << "waited in vain before: " << step.Name;
      FNext = FSteps.size();
      if (OnGiveUp) OnGiveUp();
      return;
    }
    FWaited = 0;
    ++FNext;
    TInputLeftToLoop leftToLoop;
    step.Act();
  }
  tvk::TTimer FTimer{nullptr};
  std::vector<TStep> FSteps;
  std::size_t FNext = 0;
  int FWaited = 0;
};

}  // namespace testsupport
