#pragma once
// A key the user presses in a pop-up menu, such as an item's accelerator or
// Escape: sent through the system's input queue once the menu is up, from a
// timer that the menu's own message loop runs (and left to that loop), after
// WhileUp has looked at the menu and its control.
#include "Menus.h"
#include "RealInput.h"
#include "Timers.h"

#include <windows.h>

#include <functional>

namespace testsupport {

class TMenuKey {
public:
  explicit TMenuKey(WORD key, std::function<void()> whileUp = nullptr) {
    FTimer.SetInterval(30);
    FTimer.SetOnTimer([this, key, whileUp](tvk::TObject*) {
      if (!tvk::ActivePopupMenu()) {
        if (FPressedAt) FTimer.SetEnabled(false);
        return;
      }
      if (FPressedAt) {
        // A menu the key did not close is closed, so that the test fails rather than hangs.
        if (GetTickCount() - FPressedAt > 2000) EndMenu();
        return;
      }
      if (whileUp) whileUp();
      FPressedAt = GetTickCount() | 1;
      TInputLeftToLoop leftToLoop;
      PressKey(key);
    });
  }
  // The key went to a menu.
  bool Pressed() const { return FPressedAt != 0; }

private:
  tvk::TTimer FTimer{nullptr};
  DWORD FPressedAt = 0;  // when the key went (0: not yet)
};

}  // namespace testsupport
