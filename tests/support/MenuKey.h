#pragma once
// A key the user presses in a pop-up menu, such as an item's accelerator:
// sent through the system's input queue once the menu is up, from a timer
// that the menu's own message loop runs.
#include "Menus.h"
#include "SystemInput.h"
#include "Timers.h"

#include <windows.h>

namespace testsupport {

class TMenuKey {
public:
  explicit TMenuKey(WORD key) {
    FTimer.SetInterval(30);
    FTimer.SetOnTimer([this, key](tvk::TObject*) {
      if (!tvk::ActivePopupMenu()) return;
      FTimer.SetEnabled(false);
      SendKeys({key});
    });
  }
  // The key went to a menu.
  bool Pressed() const { return !FTimer.Enabled(); }

private:
  tvk::TTimer FTimer{nullptr};
};

}  // namespace testsupport
