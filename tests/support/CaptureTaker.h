#pragma once
// Another window of the program taking the mouse from whatever holds it, as a
// message box, a pop-up or a tool tip window does. It lets go and goes at the
// end of its scope.
#include "support/RealInput.h"

#include <windows.h>

namespace testsupport {

class TCaptureTaker {
public:
  TCaptureTaker()
      : FWindow(CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, L"STATIC", L"", WS_POPUP, 0, 0, 8, 8, nullptr,
                                nullptr, nullptr, nullptr)) {
    // Shown without the activation: the keyboard stays where it was.
    if (FWindow) ShowWindow(FWindow, SW_SHOWNOACTIVATE);
    if (FWindow) SetCapture(FWindow);
    Settle();
  }
  ~TCaptureTaker() {
    if (FWindow && GetCapture() == FWindow) ReleaseCapture();
    if (FWindow) DestroyWindow(FWindow);
    Settle();
  }
  TCaptureTaker(const TCaptureTaker&) = delete;
  TCaptureTaker& operator=(const TCaptureTaker&) = delete;

  // It holds the mouse now (a release goes to it, not to the control).
  bool Holds() const { return FWindow && GetCapture() == FWindow; }

private:
  HWND FWindow;
};

}  // namespace testsupport
