#pragma once
// Input as the user's hand gives it: the pointer put at a screen point and
// buttons and keys handed to the system's input queue with SendInput, so that
// the system decides which window gets each message (the capture holder, the
// window under the pointer, the focused window) and keeps its key state.
// The pointer goes back where it was when the scope ends.
#include "Application.h"

#include <windows.h>

namespace testsupport {

// Processes the messages waiting now, through the class library's loop.
inline void DeliverInput() { tvk::Application().ProcessMessages(); }

inline void SendMouseInput(DWORD flags, DWORD data = 0) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = flags;
  input.mi.mouseData = data;
  SendInput(1, &input, sizeof input);
}

inline void SendKeyInput(WORD key, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  SendInput(1, &input, sizeof input);
}

class TSystemInput {
public:
  TSystemInput() { GetCursorPos(&FSavedPointer); }
  ~TSystemInput() {
    if (FLeftDown) SendMouseInput(MOUSEEVENTF_LEFTUP);
    SetCursorPos(FSavedPointer.x, FSavedPointer.y);
    DeliverInput();
  }
  TSystemInput(const TSystemInput&) = delete;
  TSystemInput& operator=(const TSystemInput&) = delete;

  // The pointer to Screen; the move goes to the window the system finds.
  void MoveTo(POINT screen) {
    SetCursorPos(screen.x, screen.y);
    DeliverInput();
  }
  void PressLeft(POINT screen) {
    MoveTo(screen);
    SendMouseInput(MOUSEEVENTF_LEFTDOWN);
    FLeftDown = true;
    DeliverInput();
  }
  void ReleaseLeft() {
    SendMouseInput(MOUSEEVENTF_LEFTUP);
    FLeftDown = false;
    DeliverInput();
  }
  void ClickLeft(POINT screen) {
    PressLeft(screen);
    ReleaseLeft();
  }
  // Key down and up, each delivered as the system queues it.
  void Key(WORD key) {
    SendKeyInput(key, false);
    DeliverInput();
    SendKeyInput(key, true);
    DeliverInput();
  }

private:
  POINT FSavedPointer{};
  bool FLeftDown = false;
};

}  // namespace testsupport
