#pragma once
// The mouse as a user moves it over the module's windows, for tests of the
// application's hints: the cursor is put at a screen point and the window
// under it gets the move (a windowless control's parent, as the system
// routes it); then the real timers run until the hint shows or goes.
#include "Application.h"
#include "HintWindow.h"
#include "Hints.h"
#include "PointParam.h"
#include "PumpUntil.h"

#include <windows.h>

namespace hint_test {

// Moves the mouse to Screen: the window under it hears WM_MOUSEMOVE.
inline void MoveMouseTo(POINT screen) {
  SetCursorPos(screen.x, screen.y);
  HWND window = WindowFromPoint(screen);
  if (!window) return;
  POINT client = screen;
  ScreenToClient(window, &client);
  SendMessageW(window, WM_MOUSEMOVE, 0, testsupport::PointParam(client));
}

// Moves the mouse onto Control's client point At.
inline void MoveMouseOnto(tvk::TControl& control, POINT at = {5, 5}) { MoveMouseTo(control.ClientToScreen(at)); }

using testsupport::PumpUntil;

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
