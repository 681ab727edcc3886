#pragma once
// Keys and the mouse as a user gives them: SendInput puts them in the
// system's input queue, which hands keys to the window with the focus and
// mouse messages to the window under the pointer (or holding the capture);
// then the application's messages run (unless a loop under test is to see
// them). The window to type into must belong to the active window of this
// thread.
#include "Application.h"

#include <windows.h>

#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

namespace sent_input {

// Whether input is followed by running the messages here; a loop under test
// that must see the input itself (a pop-up form's) turns it off for a scope.
inline bool& PumpAfterInput() {
  static thread_local bool pump = true;
  return pump;
}

class TInputLeftToLoop {
public:
  TInputLeftToLoop() : FSaved(std::exchange(PumpAfterInput(), false)) {}
  ~TInputLeftToLoop() { PumpAfterInput() = FSaved; }
  TInputLeftToLoop(const TInputLeftToLoop&) = delete;
  TInputLeftToLoop& operator=(const TInputLeftToLoop&) = delete;

private:
  bool FSaved;
};

inline void Send(std::vector<INPUT>& inputs) {
  if (!inputs.empty()) SendInput(UINT(inputs.size()), inputs.data(), sizeof(INPUT));
  if (PumpAfterInput()) tvk::Application().ProcessMessages();
}

inline INPUT KeyInput(WORD key, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.wScan = WORD(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  if (key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN || key == VK_PRIOR || key == VK_NEXT ||
      key == VK_HOME || key == VK_END || key == VK_INSERT || key == VK_DELETE)
    input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
  return input;
}

// Presses and releases Key while the Modifiers (VK_CONTROL, VK_SHIFT, VK_MENU) are held.
inline void PressKey(WORD key, std::initializer_list<WORD> modifiers = {}) {
  std::vector<INPUT> inputs;
  for (WORD m : modifiers) inputs.push_back(KeyInput(m, false));
  inputs.push_back(KeyInput(key, false));
  inputs.push_back(KeyInput(key, true));
  for (auto it = modifiers.end(); it != modifiers.begin();) inputs.push_back(KeyInput(*--it, true));
  Send(inputs);
}

// Types Text: each character goes down and up as the keyboard's key for it
// when there is one, else as a Unicode character.
inline void TypeText(std::wstring_view text) {
  for (wchar_t c : text) {
    const SHORT scan = VkKeyScanW(c);
    if (scan != -1 && LOBYTE(scan) != 0xFF) {
      std::vector<WORD> held;
      if (HIBYTE(scan) & 1) held.push_back(VK_SHIFT);
      if (HIBYTE(scan) & 2) held.push_back(VK_CONTROL);
      if (HIBYTE(scan) & 4) held.push_back(VK_MENU);
      std::vector<INPUT> inputs;
      for (WORD m : held) inputs.push_back(KeyInput(m, false));
      inputs.push_back(KeyInput(LOBYTE(scan), false));
      inputs.push_back(KeyInput(LOBYTE(scan), true));
      for (auto it = held.rbegin(); it != held.rend(); ++it) inputs.push_back(KeyInput(*it, true));
      Send(inputs);
      continue;
    }
    std::vector<INPUT> inputs(2);
    for (int i = 0; i < 2; ++i) {
      inputs[i].type = INPUT_KEYBOARD;
      inputs[i].ki.wScan = c;
      inputs[i].ki.dwFlags = KEYEVENTF_UNICODE | (i ? KEYEVENTF_KEYUP : 0);
    }
    Send(inputs);
  }
}

// A real move by (Dx, Dy) pixels from where the pointer is.
inline void MoveMouseBy(int dx, int dy) {
  std::vector<INPUT> inputs(1);
  inputs[0].type = INPUT_MOUSE;
  inputs[0].mi.dx = dx;
  inputs[0].mi.dy = dy;
  inputs[0].mi.dwFlags = MOUSEEVENTF_MOVE;
  Send(inputs);
}

// Puts the pointer at Screen and moves it there by a real mouse move, so
// that the window under it hears of it.
inline void MoveMouseTo(POINT screen) {
  SetCursorPos(screen.x, screen.y);
  MoveMouseBy(0, 0);
}

inline void MouseButton(bool down, bool right = false) {
  std::vector<INPUT> inputs(1);
  inputs[0].type = INPUT_MOUSE;
  inputs[0].mi.dwFlags =
      right ? (down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP) : (down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP);
  Send(inputs);
}

// A click (left or right) at Screen.
inline void ClickAt(POINT screen, bool right = false) {
  MoveMouseTo(screen);
  MouseButton(true, right);
  MouseButton(false, right);
}

// Turns the wheel by Notches (positive: away from the user, upwards).
inline void TurnWheel(int notches) {
  std::vector<INPUT> inputs(1);
  inputs[0].type = INPUT_MOUSE;
  inputs[0].mi.dwFlags = MOUSEEVENTF_WHEEL;
  inputs[0].mi.mouseData = DWORD(notches * WHEEL_DELTA);
  Send(inputs);
}

// The pointer's position for one scope: put back where it was at the end.
class TCursorKeeper {
public:
  TCursorKeeper() { GetCursorPos(&FSaved); }
  ~TCursorKeeper() { SetCursorPos(FSaved.x, FSaved.y); }
  TCursorKeeper(const TCursorKeeper&) = delete;
  TCursorKeeper& operator=(const TCursorKeeper&) = delete;

private:
  POINT FSaved{};
};

}  // namespace sent_input
