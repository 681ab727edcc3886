#pragma once
// Where a pop-up menu showed on the screen, and the cursor then: read by a timer
// that the menu's own message loop runs, which closes the menu once it shows (a
// menu that never shows within about five seconds ends the loop all the same, so
// that the test fails rather than hangs).
#include "Timers.h"

#include <windows.h>

namespace testsupport {

class TShownMenu {
public:
  TShownMenu() {
    FTimer.SetInterval(50);
    FTimer.SetOnTimer([this](tvk::TObject*) {
      HWND window = FindWindowW(L"#32768", nullptr);
      const bool up = window && IsWindowVisible(window);
      if (up) {
        GetWindowRect(window, &FRect);
        GetCursorPos(&FCursor);
      }
      if (up || ++FTicks > 100) {
        EndMenu();
        FTimer.SetEnabled(false);
      }
    });
  }
  // Empty while no menu showed.
  const RECT& Rect() const { return FRect; }
  POINT Cursor() const { return FCursor; }

private:
  tvk::TTimer FTimer{nullptr};
  RECT FRect{};
  POINT FCursor{};
  int FTicks = 0;
};

}  // namespace testsupport
