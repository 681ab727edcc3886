#pragma once
// A user's hand on a thread of its own, for a press that starts one of the
// system's modal loops on this thread (a frame's sizing by its grip): the
// hand's input is left to the loop, and this thread runs its messages, the
// loop's included, until the hand is done.
#include "Application.h"
#include "support/FolderTests.h"
#include "support/PumpUntil.h"
#include "support/RealInput.h"

#include <windows.h>

#include <atomic>
#include <functional>
#include <thread>

namespace testsupport {

inline void HandOnAnotherThread(const std::function<void()>& hand, unsigned milliseconds = 5000) {
  std::atomic<bool> done{false};
  std::thread user([&] {
    JoinTheRunsDesktop();
    TInputLeftToLoop leftToLoop;
    hand();
    done = true;
  });
  PumpUntil([&] { return done.load(); }, milliseconds);
  user.join();
  tvk::Application().ProcessMessages();
}

// On the hand's thread: a press at From, then moves by (Dx, Dy) in Steps
// equal steps, with the pauses of a user's hand before each.
inline void PressAndMoveInSteps(POINT from, int dx, int dy, int steps) {
  MoveMouseTo(from);
  Sleep(50);
  MouseDown();
  for (int step = 1; step <= steps; ++step) {
    Sleep(50);
    MoveMouseTo(POINT{from.x + dx * step / steps, from.y + dy * step / steps});
  }
}

}  // namespace testsupport
