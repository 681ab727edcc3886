#pragma once
// A user's hand on the system's input queue: keys, the pointer, the buttons
// and the wheel handed to SendInput (hostsim/SimInput.h, the simulated host's
// script player's hand too). After each piece of input this thread's
// messages run, so that it has arrived where the system routed it; a loop
// under test that must see the input itself (a menu's, a pop-up form's, a
// sizing loop's) has it left to it with TInputLeftToLoop. TUserHand gives
// back at its end what the test held and the pointer.
#include "Application.h"
#include "PumpUntil.h"
#include "SimInput.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

namespace testsupport {

// The mouse buttons a test presses.
using TInputButton = hostsim::TInputButton;

namespace input_detail {

// Whether input is followed by running this thread's messages.
inline bool& DeliverAfterInput() {
  static thread_local bool deliver = true;
  return deliver;
}

// Where and when this thread's hand last pressed a button.
struct TLastPress {
  POINT At{};
  DWORD Tick = 0;
  bool Made = false;
};
inline TLastPress& LastPress() {
  static thread_local TLastPress last;
  return last;
}

// How many times this thread's hand gave input to the system's queue.
inline unsigned& InputsSent() {
  static thread_local unsigned sent = 0;
  return sent;
}

// Runs before each input the hand gives, where a test watches what the
// input is about to reach (null: nothing runs).
using TBeforeInput = void (*)();
inline TBeforeInput& BeforeInput() {
  static thread_local TBeforeInput before = nullptr;
  return before;
}

// Hands Inputs to the system's queue at once, then runs this thread's
// messages unless they are left to a loop under test.
inline void SendInputs(const std::vector<INPUT>& inputs) {
  if (BeforeInput()) BeforeInput()();
  ++InputsSent();
  hostsim::input::Queue(inputs);
  if (DeliverAfterInput()) tvk::Application().ProcessMessages();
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
inline void KeyDown(WORD key) { input_detail::SendInputs({hostsim::input::KeyInput(key, true)}); }
inline void KeyUp(WORD key) { input_detail::SendInputs({hostsim::input::KeyInput(key, false)}); }

// Presses and releases Key while the Modifiers (VK_CONTROL, VK_SHIFT, VK_MENU)
// are held, all queued at once: a chord typed ahead arrives whole, its
// modifiers up again before the key is handled.
inline void PressKey(WORD key, std::initializer_list<WORD> modifiers = {}) {
  input_detail::SendInputs(hostsim::input::Chord(key, std::vector<WORD>(modifiers)));
}

// Types Text: each character goes down and up as the keyboard's key for it
// (with the modifiers it needs) when there is one, else as a Unicode
// character.
inline void TypeText(std::wstring_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) input_detail::SendInputs(hostsim::input::TextInputs(text.substr(i, 1)));
}

// Moves the pointer to Screen (a point of the primary monitor) as a mouse
// would: the window under it, or the one holding the capture, gets the move.
inline void MoveMouseTo(POINT screen) { input_detail::SendInputs({hostsim::input::MoveInput(screen)}); }

// Button pressed, and released, where the pointer is.
inline void MouseDown(TInputButton button = TInputButton::Left) {
  input_detail::TLastPress& last = input_detail::LastPress();
  GetCursorPos(&last.At);
  last.Tick = GetTickCount();
  last.Made = true;
  input_detail::SendInputs({hostsim::input::ButtonInput(button, true)});
}

// Before a press meant as one of its own: when the last press lay so near
// the pointer and so lately that the system would take the next for the
// second of a double click, the hand waits out the rest of that time, as a
// user's separate clicks do. It sleeps: a timer the test set runs where it
// would have run without the wait.
inline void WaitOutDoubleClick() {
  const input_detail::TLastPress& last = input_detail::LastPress();
  if (!last.Made) return;
  POINT now{};
  GetCursorPos(&now);
  if (std::abs(now.x - last.At.x) > GetSystemMetrics(SM_CXDOUBLECLK) / 2 ||
      std::abs(now.y - last.At.y) > GetSystemMetrics(SM_CYDOUBLECLK) / 2)
    return;
  const DWORD since = GetTickCount() - last.Tick, time = GetDoubleClickTime();
  if (since <= time) Sleep(time - since + 1);
}

// Where in Part (a rectangle of the screen) a press of its own goes: the
// middle, or, when the last press lay within the double-click rectangle
// around it, beside the middle where Part has room, as a user's next click
// on the same part lands a little off the last one. Only where Part has no
// room does WaitOutDoubleClick wait.
inline POINT SpotOfItsOwn(const RECT& part) {
  POINT at{(part.left + part.right) / 2, (part.top + part.bottom) / 2};
  const input_detail::TLastPress& last = input_detail::LastPress();
  const int cx = GetSystemMetrics(SM_CXDOUBLECLK), cy = GetSystemMetrics(SM_CYDOUBLECLK);
  if (last.Made && std::abs(at.x - last.At.x) <= cx / 2 && std::abs(at.y - last.At.y) <= cy / 2 &&
      part.right - part.left > 6 * cx)
    at.x = last.At.x + cx;
  return at;
}

// A press where the pointer is and the first move of a drag, queued at once.
inline void MouseDownAndMoveTo(POINT screen, TInputButton button = TInputButton::Left) {
  input_detail::TLastPress& last = input_detail::LastPress();
  GetCursorPos(&last.At);
  last.Tick = GetTickCount();
  last.Made = true;
  input_detail::SendInputs({hostsim::input::ButtonInput(button, true), hostsim::input::MoveInput(screen)});
}
inline void MouseUp(TInputButton button = TInputButton::Left) {
  input_detail::SendInputs({hostsim::input::ButtonInput(button, false)});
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

// What the mouse message a test names would tell, done by the user's hand
// where the pointer is: a press is one of its own, a double click's press
// follows the click before it at once, a move is the pointer already there.
// Answers false for a message no hand makes.
[[nodiscard]] inline bool HandFor(UINT message) {
  switch (message) {
    case WM_LBUTTONDOWN: WaitOutDoubleClick(); MouseDown(); return true;
    case WM_LBUTTONDBLCLK: MouseDown(); return true;
    case WM_LBUTTONUP: MouseUp(); return true;
    case WM_RBUTTONDOWN: WaitOutDoubleClick(); MouseDown(TInputButton::Right); return true;
    case WM_RBUTTONUP: MouseUp(TInputButton::Right); return true;
    case WM_MOUSEMOVE: return true;
  }
  return false;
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
  input_detail::SendInputs({hostsim::input::WheelInput(notches)});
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
    FHeldBefore = hostsim::input::HeldReleases();
  }
  ~TUserHand() {
    std::vector<INPUT> releases;
    const std::vector<INPUT> held = hostsim::input::HeldReleases();
    for (auto it = held.rbegin(); it != held.rend(); ++it)
      if (std::none_of(FHeldBefore.begin(), FHeldBefore.end(),
                       [&](const INPUT& before) { return hostsim::input::SameRelease(before, *it); }))
        releases.push_back(*it);
    if (!releases.empty()) input_detail::SendInputs(releases);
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
