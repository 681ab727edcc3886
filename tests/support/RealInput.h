#pragma once
// A user's hand on the system's input queue: the pointer put at a screen
// point, buttons and keys pressed and released through SendInput. The system
// routes them as it routes a user's (to the window under the pointer or the
// capture holder, keys to the focus) and keeps the key state that
// GetAsyncKeyState and GetKeyState read.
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

// Puts the pointer at Screen and lets the system's move arrive.
inline void PointerTo(POINT screen) {
  SetCursorPos(screen.x, screen.y);
  PumpFor(20);
}

// The left button pressed or released where the pointer is; the messages are handled before it returns.
inline void LeftButton(bool down) {
  SendMouseInput(down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP);
  PumpFor(20);
}

// A key pressed and released, each handled before the next.
inline void KeyStroke(WORD key) {
  SendKeyInput(key, true);
  PumpFor(10);
  SendKeyInput(key, false);
  PumpFor(10);
}

// The pointer put back where it was when the keeper goes.
class TPointerKept {
public:
  TPointerKept() { GetCursorPos(&FPointer); }
  ~TPointerKept() { SetCursorPos(FPointer.x, FPointer.y); }
  TPointerKept(const TPointerKept&) = delete;
  TPointerKept& operator=(const TPointerKept&) = delete;

private:
  POINT FPointer{};
};

// What a test's hand took hold of, given back when it ends: a held button or
// key is let go, and the pointer goes back where it was.
class TUserHand {
public:
  TUserHand() = default;
  ~TUserHand() {
    for (WORD key : FKeys) SendKeyInput(key, false);
    if (FButton) SendMouseInput(MOUSEEVENTF_LEFTUP);
    PumpFor(20);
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
    PumpFor(10);
  }
  void Let(WORD key) {
    std::erase(FKeys, key);
    SendKeyInput(key, false);
    PumpFor(10);
  }

private:
  TPointerKept FPointer;
  bool FButton = false;
  std::vector<WORD> FKeys;
};

}  // namespace testsupport
