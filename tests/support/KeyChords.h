#pragma once
// Keys, clicks and the wheel as a user gives them: through the system's input queue
// (SendInput), so that they reach the window the system chooses (the focused
// one) and the characters are queued as TranslateMessage queues them. The
// caller pumps messages afterwards.
#include "InputQueue.h"

#include <windows.h>

namespace testsupport {

// One wheel turn of Delta (WHEEL_DELTA a notch away from the user) where the pointer is.
inline void SendWheel(int delta) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.mouseData = DWORD(delta);
  input.mi.dwFlags = MOUSEEVENTF_WHEEL;
  SendInput(1, &input, sizeof input);
}

// A left click at the screen point At: the pointer goes there and the button goes down and up.
inline void SendClick(POINT at) {
  SetCursorPos(at.x, at.y);
  INPUT inputs[2]{};
  inputs[0].type = inputs[1].type = INPUT_MOUSE;
  inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, inputs, sizeof(INPUT));
}

// Puts the pointer back where it was when the scope began.
class TCursorPosScope {
public:
  TCursorPosScope() { GetCursorPos(&FSaved); }
  ~TCursorPosScope() { SetCursorPos(FSaved.x, FSaved.y); }
  TCursorPosScope(const TCursorPosScope&) = delete;
  TCursorPosScope& operator=(const TCursorPosScope&) = delete;

private:
  POINT FSaved{};
};

}  // namespace testsupport
