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

}  // namespace testsupport
