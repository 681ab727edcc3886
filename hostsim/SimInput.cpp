/*
 * Builds keyboard and mouse events for SendInput and keeps track of what they hold down. The
 * builders only make INPUT records; Queue notes each press or release in a shared, locked list and
 * then injects the batch. HeldReleases hands out the events that would let go of everything still
 * down, and queueing those empties the list again. PointOver finds a screen point where a click
 * would reach a given window.
 */
#include "SimInput.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <mutex>

namespace hostsim {

// Call it before the thread makes a window or hook, or SetThreadDesktop fails. The process id in
// the name keeps runs side by side apart.
void UseDesktopOfItsOwn(const std::wstring& prefix) {
  const std::wstring name = prefix + std::to_wstring(GetCurrentProcessId());
  HDESK desktop = CreateDesktopW(name.c_str(), nullptr, nullptr, 0, GENERIC_ALL, nullptr);
  if (!desktop || !SetThreadDesktop(desktop))
    std::fprintf(stderr, "no desktop of its own (error %lu): the run shares the default one\n", GetLastError());
}

namespace input {

namespace {

// Each button's press and release, in the order of TInputButton.
struct TButtonFlags {
  DWORD Down, Up;
};
constexpr TButtonFlags kButtonFlags[] = {{MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP},
                                         {MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP},
                                         {MOUSEEVENTF_MIDDLEDOWN, MOUSEEVENTF_MIDDLEUP}};

// These share scan codes with the numeric keypad; the extended flag tells them apart.
constexpr WORD kExtendedKeys[] = {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_PRIOR, VK_NEXT, VK_HOME, VK_END, VK_INSERT, VK_DELETE};

struct THeldInput {
  std::mutex Lock;
  std::vector<INPUT> Releases;
};

THeldInput& Held() {
  static THeldInput held;
  return held;
}

INPUT MouseInput(DWORD flags) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = flags;
  return input;
}

// Notes what Input presses or lets go of.
void NoteHeld(const INPUT& input) {
  INPUT release{};
  bool down = false;
  if (input.type == INPUT_KEYBOARD) {
    // Unicode events carry no virtual key to match a release by, so they are not tracked.
    if (input.ki.dwFlags & KEYEVENTF_UNICODE) return;
    release = input;
    release.ki.dwFlags |= KEYEVENTF_KEYUP;
    down = !(input.ki.dwFlags & KEYEVENTF_KEYUP);
  } else {
    const auto button = std::find_if(std::begin(kButtonFlags), std::end(kButtonFlags), [&](const TButtonFlags& f) {
      return (input.mi.dwFlags & (f.Down | f.Up)) != 0;
    });
    // Moves and wheel turns hold nothing down.
    if (button == std::end(kButtonFlags)) return;
    release = MouseInput(button->Up);
    down = (input.mi.dwFlags & button->Down) != 0;
  }
  THeldInput& held = Held();
  std::lock_guard<std::mutex> lock(held.Lock);
  // Dropping the old entry first keeps one per key or button, even when a press repeats.
  std::erase_if(held.Releases, [&](const INPUT& r) { return SameRelease(r, release); });
  if (down) held.Releases.push_back(release);
}

}  // namespace

INPUT KeyInput(WORD key, bool down) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.wScan = WORD(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
  if (std::find(std::begin(kExtendedKeys), std::end(kExtendedKeys), key) != std::end(kExtendedKeys))
    input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
  return input;
}

// Modifiers come up in reverse order: Ctrl and Shift with A gives Ctrl, Shift and A down, then A,
// Shift and Ctrl up.
std::vector<INPUT> Chord(WORD key, const std::vector<WORD>& modifiers) {
  std::vector<INPUT> inputs;
  for (WORD m : modifiers) inputs.push_back(KeyInput(m, true));
  inputs.push_back(KeyInput(key, true));
  inputs.push_back(KeyInput(key, false));
  for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) inputs.push_back(KeyInput(*it, false));
  return inputs;
}

std::vector<INPUT> TextInputs(std::wstring_view text) {
  std::vector<INPUT> inputs;
  for (wchar_t c : text) {
    const SHORT scan = VkKeyScanW(c);
    // The low byte is the virtual key, the high byte its modifiers: on a US layout 'A' gives
    // 0x0141, Shift with key 0x41. A character without a key goes out as a Unicode press and
    // release below.
    if (scan != -1 && LOBYTE(scan) != 0xFF) {
      std::vector<WORD> held;
      if (HIBYTE(scan) & 1) held.push_back(VK_SHIFT);
      if (HIBYTE(scan) & 2) held.push_back(VK_CONTROL);
      if (HIBYTE(scan) & 4) held.push_back(VK_MENU);
      const std::vector<INPUT> chord = Chord(LOBYTE(scan), held);
      inputs.insert(inputs.end(), chord.begin(), chord.end());
      continue;
    }
    for (int i = 0; i < 2; ++i) {
      INPUT input{};
      input.type = INPUT_KEYBOARD;
      input.ki.wScan = c;
      input.ki.dwFlags = KEYEVENTF_UNICODE | (i ? KEYEVENTF_KEYUP : 0);
      inputs.push_back(input);
    }
  }
  return inputs;
}

// On a screen 1920 wide, x = 1 gives 35, which maps back to pixel 1; rounded down it would be 34
// and land on pixel 0.
INPUT MoveInput(POINT screen) {
  const LONGLONG width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  INPUT input = MouseInput(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE);
  // Absolute positions are in 65536ths of the screen, rounded down: round up here.
  input.mi.dx = LONG((screen.x * 65536LL + width - 1) / width);
  input.mi.dy = LONG((screen.y * 65536LL + height - 1) / height);
  return input;
}

INPUT ButtonInput(TInputButton button, bool down) {
  const TButtonFlags& flags = kButtonFlags[static_cast<int>(button)];
  return MouseInput(down ? flags.Down : flags.Up);
}

INPUT WheelInput(int notches) {
  INPUT input = MouseInput(MOUSEEVENTF_WHEEL);
  input.mi.mouseData = DWORD(notches * WHEEL_DELTA);
  return input;
}

// Keys match by virtual key alone, whatever their scan code or flags; buttons need equal flags, so
// pass releases.
bool SameRelease(const INPUT& a, const INPUT& b) {
  return a.type == b.type && (a.type == INPUT_KEYBOARD ? a.ki.wVk == b.ki.wVk : a.mi.dwFlags == b.mi.dwFlags);
}

void Queue(const std::vector<INPUT>& inputs) {
  // Noted before sending, so a press is already listed when a window receives it.
  for (const INPUT& input : inputs) NoteHeld(input);
  if (!inputs.empty()) SendInput(UINT(inputs.size()), const_cast<INPUT*>(inputs.data()), sizeof(INPUT));
}

std::vector<INPUT> HeldReleases() {
  THeldInput& held = Held();
  std::lock_guard<std::mutex> lock(held.Lock);
  return held.Releases;
}

// The high word tells what is in the calling thread's queue now; the low word only what arrived
// since the last check.
bool InputPending() { return HIWORD(GetQueueStatus(QS_KEY | QS_MOUSEMOVE | QS_MOUSEBUTTON)) != 0; }

// Bounds are in client coordinates. The point is the centre of their part inside both the client
// area and the primary screen.
bool PointOver(HWND window, const RECT& bounds, POINT& screen) {
  RECT client{};
  if (!IsWindowVisible(window) || !GetClientRect(window, &client)) return false;
  RECT shown{};
  if (!IntersectRect(&shown, &bounds, &client)) return false;
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&shown), 2);
  const RECT screenRect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (!IntersectRect(&shown, &shown, &screenRect)) return false;
  screen = POINT{(shown.left + shown.right) / 2, (shown.top + shown.bottom) / 2};
  const HWND under = WindowFromPoint(screen);
  // False when another window covers the point; a child of the window counts as the window.
  return under == window || IsChild(window, under);
}

}  // namespace input

}  // namespace hostsim
