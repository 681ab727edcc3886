#pragma once
// The mouse as a user moves it over the module's windows, for tests of the
// application's hints: moves and clicks go through the system's input queue,
// which hands each to the window its hit test finds under the pointer. Hint
// windows are layered and transparent, so the system passes over them to the
// window beneath, under Wine as on Windows (Wine drops input that lands on a
// top-level window answering HTTRANSPARENT alone). Then the real timers run
// until the hint shows or goes.
#include "Application.h"
#include "HintWindow.h"
#include "Hints.h"
#include "PumpUntil.h"
#include "RealInput.h"

#include <windows.h>

namespace hint_test {

// Moves the mouse onto Control's client point At.
inline void MoveMouseOnto(tvk::TControl& control, POINT at = {5, 5}) {
  testsupport::MoveMouseTo(control.ClientToScreen(at));
}

using testsupport::PumpFor;
using testsupport::PumpUntil;

// Brings the top-level Window to the front, active and top-most, as the
// user's program in use; answers whether it became the active window.
inline bool BringToFront(HWND window) {
  SetForegroundWindow(window);
  SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  return PumpUntil([window] { return GetActiveWindow() == window; }, 3000);
}

// The text of the application hint that shows (empty: none shows).
inline std::wstring ShownHint() {
  tvk::THintWindow* window = tvk::ActiveHintWindow();
  return window ? window->Caption() : std::wstring();
}

// Waits for a hint to show; answers its text (empty: none showed in time).
inline std::wstring WaitForHint(unsigned milliseconds = 3000) {
  PumpUntil([] { return !ShownHint().empty(); }, milliseconds);
  return ShownHint();
}

// Short pauses for a test, the application's own back when it ends.
struct TestHintPauses {
  int Pause = tvk::Application().HintPause();
  int ShortPause = tvk::Application().HintShortPause();
  int HidePause = tvk::Application().HintHidePause();
  explicit TestHintPauses(int pause = 60, int shortPause = 10, int hidePause = 60000) {
    tvk::Application().SetHintPause(pause);
    tvk::Application().SetHintShortPause(shortPause);
    tvk::Application().SetHintHidePause(hidePause);
  }
  ~TestHintPauses() {
    tvk::Application().CancelHint();
    tvk::Application().SetHintPause(Pause);
    tvk::Application().SetHintShortPause(ShortPause);
    tvk::Application().SetHintHidePause(HidePause);
  }
};

}  // namespace hint_test
