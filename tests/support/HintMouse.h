#pragma once
// The mouse as a user moves it over the module's windows, for tests of the
// application's hints: the cursor is put at a screen point, and the system's
// input queue hands the move to the window it finds there (a window that
// answers HTTRANSPARENT, such as a hint, passes it on to the one beneath);
// a click goes where the system sends it. Then the real timers run until the
// hint shows or goes.
#include "Application.h"
#include "HintWindow.h"
#include "Hints.h"
#include "PointParam.h"
#include "PumpUntil.h"

#include <windows.h>

namespace hint_test {

// Moves the mouse to Screen: the system queues the move for the window under it.
inline void MoveMouseTo(POINT screen) {
  SetCursorPos(screen.x, screen.y);
  tvk::Application().ProcessMessages();
}

// Moves the mouse onto Control's client point At.
inline void MoveMouseOnto(tvk::TControl& control, POINT at = {5, 5}) { MoveMouseTo(control.ClientToScreen(at)); }

// A left click at Screen, handed on as the system hands it: to the window its
// hit test finds there, which is asked first whether the click activates its
// top-level window.
inline void ClickAt(POINT screen) {
  MoveMouseTo(screen);
  HWND target = WindowFromPoint(screen);
  if (!target) return;
  const LPARAM at = testsupport::PointParam(screen);
  const LRESULT hit = SendMessageW(target, WM_NCHITTEST, 0, at);
  HWND top = GetAncestor(target, GA_ROOT);
  if (top != GetActiveWindow()) {
    const LRESULT answer = SendMessageW(target, WM_MOUSEACTIVATE, WPARAM(top), MAKELPARAM(hit, WM_LBUTTONDOWN));
    if (answer == MA_ACTIVATE || answer == MA_ACTIVATEANDEAT) SetForegroundWindow(top);
    if (answer == MA_ACTIVATEANDEAT || answer == MA_NOACTIVATEANDEAT) return;
  }
  POINT client = screen;
  ScreenToClient(target, &client);
  const LPARAM local = testsupport::PointParam(client);
  const bool inClient = hit == HTCLIENT;
  PostMessageW(target, inClient ? WM_LBUTTONDOWN : WM_NCLBUTTONDOWN, inClient ? MK_LBUTTON : WPARAM(hit),
               inClient ? local : at);
  PostMessageW(target, inClient ? WM_LBUTTONUP : WM_NCLBUTTONUP, inClient ? 0 : WPARAM(hit), inClient ? local : at);
  tvk::Application().ProcessMessages();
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
