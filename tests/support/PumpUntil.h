#pragma once
// A message pump with a time limit, for tests that wait on timers or posted work.
#include "Application.h"

#include <windows.h>

namespace testsupport {

// Processes messages until Done() holds or Milliseconds pass; answers Done().
template <class P>
bool PumpUntil(P done, unsigned milliseconds = 3000) {
  const DWORD start = GetTickCount();
  while (!done()) {
    tvk::Application().ProcessMessages();
    if (GetTickCount() - start > milliseconds) return done();
    Sleep(1);
  }
  return true;
}

// Processes messages for Milliseconds: time for timers and the system's own
// notices (a leave, a hover) to arrive.
inline void PumpFor(unsigned milliseconds) {
  PumpUntil([] { return false; }, milliseconds);
}

}  // namespace testsupport
