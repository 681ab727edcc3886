#pragma once
// A user's hand on the system's input queue: keys, the pointer, the buttons
// and the wheel handed to SendInput, which routes them as it routes the
// hardware's (keys to the window with the focus, mouse messages to the window
// under the pointer or holding the capture) and keeps the key state that
// GetKeyState and GetAsyncKeyState read. Wine's null driver delivers them too.
// After each piece of input this thread's messages run, so that it has
// arrived where the system routed it; a loop under test that must see the
// input itself (a menu's, a pop-up form's, a sizing loop's) has it left to it
// with TInputLeftToLoop. TUserHand gives back at its end what the test held
// and the pointer.
#include "Application.h"
#include "PumpUntil.h"

#include <windows.h>

#include <algorithm>
#include <initializer_list>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

namespace testsupport {

// The mouse buttons a test presses.
enum class TInputButton { Left, Right };

namespace input_detail {

// Whether input is followed by running this thread's messages.
inline bool& DeliverAfterInput() {
  static thread_local bool deliver = true;
  return deliver;
}

// The input that lets go of each key and button held down now, in the order
// they went down. The key state is the desktop's, whichever thread pressed.
struct THeldInput {
  std::mutex Lock;
  std::vector<INPUT> Releases;
};

inline THeldInput& Held() {
  static THeldInput held;
  return held;
}

// Each button's press and release, in the order of TInputButton.
struct TButtonFlags {
  DWORD Down, Up;
};
inline constexpr TButtonFlags kButtonFlags[] = {{MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP},
                                                {MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP}};

inline TButtonFlags FlagsOf(TInputButton button) { return kButtonFlags[static_cast<int>(button)]; }

inline bool SameRelease(const INPUT& a, const INPUT& b) {
  return a.type == b.type && (a.type == INPUT_KEYBOARD ? a.ki.wVk == b.ki.wVk : a.mi.dwFlags == b.mi.dwFlags);
}

// Notes what Input presses or lets go of.
inline void NoteHeld(const INPUT& input) {
  INPUT release{};
  bool down = false;
  if (input.type == INPUT_KEYBOARD) {
    if (input.ki.dwFlags & KEYEVENTF_UNICODE) return;
    release = input;
    release.ki.dwFlags |= KEYEVENTF_KEYUP;
    down = !(input.ki.dwFlags & KEYEVENTF_KEYUP);
  } else {
    const auto button = std::find_if(std::begin(kButtonFlags), std::end(kButtonFlags), [&](const TButtonFlags& f) {
      return (input.mi.dwFlags & (f.Down | f.Up)) != 0;
    });
    if (button == std::end(kButtonFlags)) return;
    release.type = INPUT_MOUSE;
    release.mi.dwFlags = button->Up;
    down = (input.mi.dwFlags & button->Down) != 0;
  }
  THeldInput& held = Held();
  std::lock_guard<std::mutex> lock(held.Lock);
  std::erase_if(held.Releases, [&](const INPUT& r) { return SameRelease(r, release); });
  if (down) held.Releases.push_back(release);
}

// Hands Inputs to the system's queue at once, then runs this thread's
// messages unless they are left to a loop under test.
inline void SendInputs(std::vector<INPUT> inputs) {
  for (const INPUT& input : inputs) NoteHeld(input);
  if (!inputs.empty()) SendInput(UINT(inputs.size()), inputs.data(), sizeof(INPUT));
  if (DeliverAfterInput()) tvk::Application().ProcessMessages();
}

// One key's press or release as the keyboard gives it: with its scan code,
// and for the navigation keys (not the keypad's) the extended flag.
inline INPUT KeyInput(WORD key, bool down) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.wScan = WORD(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
  if (key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN || key == VK_PRIOR || key == VK_NEXT ||
      key == VK_HOME || key == VK_END || key == VK_INSERT || key == VK_DELETE)
    input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
  return input;
}

// Key pressed and released while the Modifiers are held, all in one piece.
inline std::vector<INPUT> Chord(WORD key, const std::vector<WORD>& modifiers) {
  std::vector<INPUT> inputs;
  for (WORD m : modifiers) inputs.push_back(KeyInput(m, true));
  inputs.push_back(KeyInput(key, true));
  inputs.push_back(KeyInput(key, false));
  for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) inputs.push_back(KeyInput(*it, false));
  return inputs;
}

inline INPUT MouseInput(DWORD flags) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = flags;
  return input;
}

}  // namespace input_detail

// For its scope, input sent on this thread is left to whatever loop runs
// (a menu's, a pop-up form's) rather than run here.
class TInputLeftToLoop {
public:
  TInputLeftToLoop() : FSaved(std::exchange(input_detail::DeliverAfterInput(), false)) {}
  ~TInputLeftToLoop() { input_detail::DeliverAfterInput() = FSaved; }
  TInputLeftToLoop(const TInputLeftToLoop&) = delete;
  TInputLeftToLoop& operator=(const TInputLeftToLoop&) = delete;

private:
  bool FSaved;
};

// Key held down, and let go again: a Shift held while other keys go.
inline void KeyDown(WORD key) { input_detail::SendInputs({input_detail::KeyInput(key, true)}); }
inline void KeyUp(WORD key) { input_detail::SendInputs({input_detail::KeyInput(key, false)}); }

// Presses and releases Key while the Modifiers (VK_CONTROL, VK_SHIFT, VK_MENU)
// are held, all queued at once: a chord typed ahead arrives whole, its
// modifiers up again before the key is handled.
inline void PressKey(WORD key, std::initializer_list<WORD> modifiers = {}) {
  input_detail::SendInputs(input_detail::Chord(key, std::vector<WORD>(modifiers)));
}

// Types Text: each character goes down and up as the keyboard's key for it
// (with the modifiers it needs) when there is one, else as a Unicode
// character.
inline void TypeText(std::wstring_view text) {
  for (wchar_t c : text) {
    const SHORT scan = VkKeyScanW(c);
    if (scan != -1 && LOBYTE(scan) != 0xFF) {
      std::vector<WORD> held;
      if (HIBYTE(scan) & 1) held.push_back(VK_SHIFT);
      if (HIBYTE(scan) & 2) held.push_back(VK_CONTROL);
      if (HIBYTE(scan) & 4) held.push_back(VK_MENU);
      input_detail::SendInputs(input_detail::Chord(LOBYTE(scan), held));
      continue;
    }
    std::vector<INPUT> inputs(2);
    for (int i = 0; i < 2; ++i) {
      inputs[i].type = INPUT_KEYBOARD;
      inputs[i].ki.wScan = c;
      inputs[i].ki.dwFlags = KEYEVENTF_UNICODE | (i ? KEYEVENTF_KEYUP : 0);
    }
    input_detail::SendInputs(std::move(inputs));
  }
}

// Moves the pointer to Screen (a point of the primary monitor) as a mouse
// would: the window under it, or the one holding the capture, gets the move.
inline void MoveMouseTo(POINT screen) {
  const LONGLONG width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  INPUT input = input_detail::MouseInput(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE);
  // Absolute positions are in 65536ths of the screen, rounded down: round up here.
  input.mi.dx = LONG((screen.x * 65536LL + width - 1) / width);
  input.mi.dy = LONG((screen.y * 65536LL + height - 1) / height);
  input_detail::SendInputs({input});
}

// Button pressed, and released, where the pointer is.
inline void MouseDown(TInputButton button = TInputButton::Left) {
  input_detail::SendInputs({input_detail::MouseInput(input_detail::FlagsOf(button).Down)});
}
inline void MouseUp(TInputButton button = TInputButton::Left) {
  input_detail::SendInputs({input_detail::MouseInput(input_detail::FlagsOf(button).Up)});
}

// A click of Button where the pointer is, and at Screen.
inline void Click(TInputButton button = TInputButton::Left) {
  MouseDown(button);
  MouseUp(button);
}
inline void ClickAt(POINT screen, TInputButton button = TInputButton::Left) {
  MoveMouseTo(screen);
  Click(button);
}

// Two clicks at Screen, the second within the double-click time, so that the
// system makes it a double click; answers whether it came in time.
[[nodiscard]] inline bool ClickTwiceQuicklyAt(POINT screen) {
  MoveMouseTo(screen);
  const DWORD start = GetTickCount();
  Click();
  const bool quick = GetTickCount() - start < GetDoubleClickTime();
  Click();
  return quick;
}

// Turns the wheel by Notches (positive: away from the user) where the pointer is.
inline void TurnWheel(int notches) {
  INPUT input = input_detail::MouseInput(MOUSEEVENTF_WHEEL);
  input.mi.mouseData = DWORD(notches * WHEEL_DELTA);
  input_detail::SendInputs({input});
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

// What a test's hand took hold of, given back when the scope ends: a key or
// button pressed since and still held is let go, and the pointer goes back
// where it was. A test that moves the pointer keeps that to itself.
class TUserHand {
public:
  TUserHand() {
    GetCursorPos(&FPointer);
    input_detail::THeldInput& held = input_detail::Held();
    std::lock_guard<std::mutex> lock(held.Lock);
    FHeldBefore = held.Releases;
  }
  ~TUserHand() {
    std::vector<INPUT> releases;
    {
      input_detail::THeldInput& held = input_detail::Held();
      std::lock_guard<std::mutex> lock(held.Lock);
      for (auto it = held.Releases.rbegin(); it != held.Releases.rend(); ++it)
        if (std::none_of(FHeldBefore.begin(), FHeldBefore.end(),
                         [&](const INPUT& before) { return input_detail::SameRelease(before, *it); }))
          releases.push_back(*it);
    }
    if (!releases.empty()) input_detail::SendInputs(std::move(releases));
    SetCursorPos(FPointer.x, FPointer.y);
    if (input_detail::DeliverAfterInput()) tvk::Application().ProcessMessages();
  }
  TUserHand(const TUserHand&) = delete;
  TUserHand& operator=(const TUserHand&) = delete;

private:
  POINT FPointer{};
  std::vector<INPUT> FHeldBefore;
};

}  // namespace testsupport
