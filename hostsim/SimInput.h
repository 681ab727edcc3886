#pragma once
// A user's hand on the system's input queue: keys, typed text, the pointer,
// the buttons and the wheel, handed to SendInput, which routes them as it
// routes the hardware's (keys to the window with the focus of the foreground
// thread, mouse messages to the window under the pointer or holding the
// capture) and keeps the key state that GetKeyState and GetAsyncKeyState
// read. Wine's null driver delivers them too. SendInput only queues: the
// input arrives when a message loop of the thread takes it, which the caller
// waits for (InputPending). What is held down is noted, so that whoever
// pressed can let go of it again (HeldReleases).
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace hostsim {

// Puts this thread on a new desktop named Prefix and the process id: the
// pointer, the keys' state and the foreground window are a desktop's, so a
// program running beside this one in the same Wine prefix neither moves this
// one's pointer nor takes its keys, nor this one theirs. Says so on the
// error stream when it cannot, and the run shares the default desktop.
void UseDesktopOfItsOwn(const std::wstring& prefix);

// The mouse buttons a user presses.
enum class TInputButton { Left, Right, Middle };

namespace input {

// One key's press or release as the keyboard gives it: with its scan code,
// and for the navigation keys (not the keypad's) the extended flag.
INPUT KeyInput(WORD key, bool down);
// Key pressed and released while the Modifiers are held, in one piece.
std::vector<INPUT> Chord(WORD key, const std::vector<WORD>& modifiers = {});
// Text typed: each character down and up as the keyboard's key for it (with
// the modifiers it needs) when there is one, else as a Unicode character.
std::vector<INPUT> TextInputs(std::wstring_view text);
// The pointer moved to Screen (a point of the primary monitor).
INPUT MoveInput(POINT screen);
// Button pressed, or released, where the pointer is.
INPUT ButtonInput(TInputButton button, bool down);
// The wheel turned by Notches (positive: away from the user).
INPUT WheelInput(int notches);

// Hands Inputs to the system's queue at once, noting what they press and let go.
void Queue(const std::vector<INPUT>& inputs);
// The input that lets go of each key and button held down now, in the order
// they went down. The key state is the desktop's, whichever thread pressed.
std::vector<INPUT> HeldReleases();
// Whether two inputs let go of the same key or button.
bool SameRelease(const INPUT& a, const INPUT& b);

// Whether this thread's queue still holds input that no loop has taken.
bool InputPending();

// Where a user points to press the control of Window whose rectangle in
// Window's client area is Bounds: the middle of the part of it that shows
// on the screen. False when no part of it shows, or another window (not
// Window or one of its children) lies over that point.
bool PointOver(HWND window, const RECT& bounds, POINT& screen);

}  // namespace input

}  // namespace hostsim
