#pragma once
// A user's hand on the system's input queue: the pointer put at a screen
// point, buttons and keys pressed and released through SendInput. The system
// routes them as it routes a user's (to the window under the pointer or the
// capture holder, keys to the focus) and keeps the key state that
// GetAsyncKeyState and GetKeyState read.
#include "PointParam.h"
#include "PumpUntil.h"

#include <windows.h>

#include <vector>

namespace testsupport {

inline void SendMouseInput(DWORD flags) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = flags;
  SendInput(1, &input, sizeof input);
}

inline void SendKeyInput(WORD key, bool down) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
  SendInput(1, &input, sizeof input);
}

// Handles what input and messages are on their way until the thread's queue
// holds none: what was sent has arrived where the system routed it.
inline void Settle() {
  PumpFor(5);
  PumpUntil([] { return HIWORD(GetQueueStatus(QS_INPUT | QS_POSTMESSAGE | QS_SENDMESSAGE)) == 0; }, 2000);
}

// Makes Control's top-level window the active foreground one and gives
// Control the focus, so that keys from SendInput reach it and no activation
// still on its way moves the focus later; answers whether it has it.
inline bool TakeKeyboard(HWND control) {
  HWND top = GetAncestor(control, GA_ROOT);
  PumpUntil(
      [top] {
        if (GetForegroundWindow() != top) SetForegroundWindow(top);
        return GetForegroundWindow() == top && GetActiveWindow() == top;
      },
      3000);
  Settle();
  SetFocus(control);
  Settle();
  return GetFocus() == control;
}

// Puts the pointer at Screen and lets the system's move arrive.
inline void PointerTo(POINT screen) {
  SetCursorPos(screen.x, screen.y);
  Settle();
}

// The left button pressed or released where the pointer is; the messages are handled before it returns.
inline void LeftButton(bool down) {
  SendMouseInput(down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP);
  Settle();
}

// A key pressed and released, each handled before the next.
inline void KeyStroke(WORD key) {
  SendKeyInput(key, true);
  Settle();
  SendKeyInput(key, false);
  Settle();
}

// What a test's hand took hold of, given back when it ends: a held button or
// key is let go, and the pointer goes back where it was.
class TUserHand {
public:
  TUserHand() = default;
  ~TUserHand() {
    for (WORD key : FKeys) SendKeyInput(key, false);
    if (FButton) SendMouseInput(MOUSEEVENTF_LEFTUP);
    Settle();
  }
  TUserHand(const TUserHand&) = delete;
  TUserHand& operator=(const TUserHand&) = delete;

  void Press() {
    FButton = true;
    LeftButton(true);
  }
  void Release() {
    FButton = false;
    LeftButton(false);
  }
  void Hold(WORD key) {
    FKeys.push_back(key);
    SendKeyInput(key, true);
    Settle();
  }
  void Let(WORD key) {
    std::erase(FKeys, key);
    SendKeyInput(key, false);
    Settle();
  }

private:
  TPointerKept FPointer;
  bool FButton = false;
  std::vector<WORD> FKeys;
};

}  // namespace testsupport
