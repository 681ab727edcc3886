#pragma once
// Counts, while it lives, the double clicks of the left button the system
// makes of this thread's input (client area and frame), as they are taken
// from the queue: a test of a quick second click shows with it that the
// system did make the second press a double click. One at a time.
#include "RealInput.h"

#include <windows.h>

#include <functional>
#include <utility>

namespace testsupport {

class TDoubleClickWatch {
public:
  TDoubleClickWatch() : FPrevious(std::exchange(Current(), this)) {
    FHook = SetWindowsHookExW(WH_GETMESSAGE, &Hook, nullptr, GetCurrentThreadId());
  }
  ~TDoubleClickWatch() {
    if (FHook) UnhookWindowsHookEx(FHook);
    Current() = FPrevious;
  }
  TDoubleClickWatch(const TDoubleClickWatch&) = delete;
  TDoubleClickWatch& operator=(const TDoubleClickWatch&) = delete;

  bool Hooked() const { return FHook != nullptr; }
  int Count() const { return FCount; }

private:
  static TDoubleClickWatch*& Current() {
    static thread_local TDoubleClickWatch* current = nullptr;
    return current;
  }
  static LRESULT CALLBACK Hook(int code, WPARAM removed, LPARAM message) {
    const auto* msg = reinterpret_cast<const MSG*>(message);
    if (code == HC_ACTION && removed == PM_REMOVE && Current() &&
        (msg->message == WM_LBUTTONDBLCLK || msg->message == WM_NCLBUTTONDBLCLK))
      ++Current()->FCount;
    return CallNextHookEx(nullptr, code, removed, message);
  }
  TDoubleClickWatch* FPrevious;
  HHOOK FHook = nullptr;
  int FCount = 0;
};

// The user's click at First, then Between, then within the double-click time
// a click at Second, the same point or a pixel beside it; a click before the
// first is waited out. Answers whether the system made the second press a
// double click.
[[nodiscard]] inline bool ClickTwiceQuicklyAt(POINT first, POINT second, const std::function<void()>& between = [] {}) {
  MoveMouseTo(first);
  WaitOutDoubleClick();
  TDoubleClickWatch doubleClicks;
  const DWORD start = GetTickCount();
  Click();
  between();
  MoveMouseTo(second);
  const bool quick = GetTickCount() - start < GetDoubleClickTime();
  Click();
  return quick && doubleClicks.Count() == 1;
}

}  // namespace testsupport
