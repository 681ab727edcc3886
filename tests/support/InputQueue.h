#pragma once
// Mouse buttons and keys as the user gives them: through the system's input
// queue (SendInput), which routes them as it routes the hardware's: a button
// to the window under the pointer (its hit test decides), a key to the
// window with the focus. Wine's null driver delivers them too.
#include "PointParam.h"

#include <windows.h>

#include <initializer_list>
#include <vector>

namespace testsupport {

// Moves the pointer to Screen (a point of the primary monitor) as a mouse
// would: the window under it gets the move.
inline void SendMouseMove(POINT screen) {
  const LONGLONG width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  INPUT input{};
  input.type = INPUT_MOUSE;
  // Absolute positions are in 65536ths of the screen, rounded down: round up here.
  input.mi.dx = LONG((screen.x * 65536LL + width - 1) / width);
  input.mi.dy = LONG((screen.y * 65536LL + height - 1) / height);
  input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  SendInput(1, &input, sizeof(INPUT));
}

// The mouse buttons a click can use.
enum class TInputButton { Left, Right };

// Presses and releases Button where the pointer is now.
inline void SendClick(TInputButton button = TInputButton::Left) {
  INPUT inputs[2]{};
  inputs[0].type = inputs[1].type = INPUT_MOUSE;
  const bool left = button == TInputButton::Left;
  inputs[0].mi.dwFlags = left ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_RIGHTDOWN;
  inputs[1].mi.dwFlags = left ? MOUSEEVENTF_LEFTUP : MOUSEEVENTF_RIGHTUP;
  SendInput(2, inputs, sizeof(INPUT));
}

// Moves the pointer to Screen and clicks Button there.
inline void SendClickAt(POINT screen, TInputButton button = TInputButton::Left) {
  SendMouseMove(screen);
  SendClick(button);
}

// One key's press or release.
inline INPUT KeyInput(WORD key, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.wScan = WORD(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return input;
}

// Presses Key, or releases it, alone: a Shift held while other keys go.
inline void SendKey(WORD key, bool up) {
  INPUT input = KeyInput(key, up);
  SendInput(1, &input, sizeof(INPUT));
}

// Keys pressed in the order given and released in the reverse order, all
// queued at once: a chord such as Shift+Home typed ahead, or a single key.
inline void SendKeys(std::initializer_list<WORD> keys) {
  std::vector<INPUT> inputs;
  for (WORD key : keys) inputs.push_back(KeyInput(key, false));
  for (auto it = keys.end(); it != keys.begin();) inputs.push_back(KeyInput(*--it, true));
  SendInput(UINT(inputs.size()), inputs.data(), sizeof(INPUT));
}

// Types Text as characters of the keyboard's Unicode packets, one press and
// release each, to the window with the focus.
inline void SendText(const wchar_t* text) {
  std::vector<INPUT> inputs;
  for (; *text; ++text) {
    for (DWORD flags : {DWORD(KEYEVENTF_UNICODE), DWORD(KEYEVENTF_UNICODE | KEYEVENTF_KEYUP)}) {
      INPUT input{};
      input.type = INPUT_KEYBOARD;
      input.ki.wScan = *text;
      input.ki.dwFlags = flags;
      inputs.push_back(input);
    }
  }
  SendInput(UINT(inputs.size()), inputs.data(), sizeof(INPUT));
}

}  // namespace testsupport
