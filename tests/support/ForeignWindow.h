#pragma once
// A window of another program as this thread meets it: a plain top-level
// window made and run by a thread of its own, so that it takes the
// activation (and the mouse over it) away from the program under test.
#include "FolderTests.h"
#include "PumpUntil.h"

#include <windows.h>

#include <thread>

namespace testsupport {

class TForeignWindow {
public:
  // Shown at Bounds (screen), top-most, without taking the activation.
  explicit TForeignWindow(RECT bounds) {
    HANDLE made = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    FThread = std::thread([this, bounds, made] {
      JoinProgramDesktop();  // where the tests' windows are
      FWindow = CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"another program", WS_POPUP | WS_BORDER | SS_NOTIFY,
                                bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top,
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
      ShowWindow(FWindow, SW_SHOWNOACTIVATE);  // in front only once Activate says so
      FThreadId = GetCurrentThreadId();
      SetEvent(made);
      MSG msg;
      while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_APP) SetForegroundWindow(FWindow);
        DispatchMessageW(&msg);
      }
      DestroyWindow(FWindow);
    });
    WaitForSingleObject(made, 5000);
    CloseHandle(made);
  }
  ~TForeignWindow() {
    PostThreadMessageW(FThreadId, WM_QUIT, 0, 0);
    FThread.join();
  }
  TForeignWindow(const TForeignWindow&) = delete;
  TForeignWindow& operator=(const TForeignWindow&) = delete;

  HWND Handle() const { return FWindow; }
  // Brought to the front by its own thread, as a click on it would; answers
  // whether the program under test lost the activation.
  bool Activate() {
    PostMessageW(FWindow, WM_APP, 0, 0);
    return PumpUntil([] { return GetActiveWindow() == nullptr; }, 3000);
  }

private:
  HWND FWindow = nullptr;
  DWORD FThreadId = 0;
  std::thread FThread;
};

}  // namespace testsupport
