#pragma once
// Helpers of the styled edit and button tests: the styled controls' steps
// with the edit's, buttons' and progress bar's own, a shown form, the user's
// keys and typing through the input queue (Shift also for the edit's caret),
// and look-mode switches.
#include "Application.h"
#include "Convert.h"
#include "Forms.h"
#include "Themes.h"
#include "XPControlUtils.h"
#include "XPEdits.h"
#include "instruments/InstrumentTest.h"
#include "support/CaptureTaker.h"
#include "support/RealInput.h"
#include "support/WindowErrors.h"

#include <gtest/gtest.h>

namespace xpedit_test {

inline constexpr auto kSteps = [] {
  std::array<tvk::TInitStep, std::size(styled_test::kSteps) + 3> steps{};
  std::copy(std::begin(styled_test::kSteps), std::end(styled_test::kSteps), steps.begin());
  steps[std::size(styled_test::kSteps)] = {"XPEdits", &tvk::XPEditsStartup, &tvk::XPEditsShutdown};
  steps[std::size(styled_test::kSteps) + 1] = {"WinXPButtons", &tvk::WinXPButtonsStartup,
                                                &tvk::WinXPButtonsShutdown};
  steps[std::size(styled_test::kSteps) + 2] = {"XPProgress", &tvk::XPProgressStartup, &tvk::XPProgressShutdown};
  return steps;
}();

// Shift, Ctrl and Alt as held now in the thread's keyboard state.
inline void HoldKeys(tvk::TShiftState shift) {
  BYTE keys[256];
  GetKeyboardState(keys);
  auto set = [&](int vk, bool down) { keys[vk] = down ? 0x80 : 0; };
  set(VK_SHIFT, shift & tvk::ssShift);
  set(VK_CONTROL, shift & tvk::ssCtrl);
  set(VK_MENU, shift & tvk::ssAlt);
  SetKeyboardState(keys);
}

// The user's key pressed and released with Window holding the focus and
// the modifiers of Shift held, through the input queue.
inline void Key(HWND window, WORD key, tvk::TShiftState shift = 0) {
  if (GetFocus() != window) {
    ASSERT_TRUE(testsupport::TakeKeyboard(window));
  }
  std::vector<WORD> held;
  if (shift & tvk::ssShift) held.push_back(VK_SHIFT);
  if (shift & tvk::ssCtrl) held.push_back(VK_CONTROL);
  if (shift & tvk::ssAlt) held.push_back(VK_MENU);
  for (WORD m : held) testsupport::KeyDown(m);
  testsupport::PressKey(key);
  for (auto m = held.rbegin(); m != held.rend(); ++m) testsupport::KeyUp(*m);
}

// The user's typing with Window holding the focus, through the input queue.
inline void Type(HWND window, const wchar_t* text) {
  if (GetFocus() != window) {
    ASSERT_TRUE(testsupport::TakeKeyboard(window));
  }
  testsupport::TypeText(text);
}

// What the mouse selected in an edit, and where its caret is.
struct TMouseSelection {
  int Start, Length, Caret;
  bool operator==(const TMouseSelection&) const = default;
};
template <class E>
TMouseSelection MouseSelectionOf(E* edit) {
  return {edit->SelStart(), edit->SelLength(), edit->CaretPos()};
}
struct TLostSelectionDrag {
  TMouseSelection Dragged, AfterMoves, AfterClick;
};
// A real press in Edit's text and a move across a few characters, then
// another window of the program takes the mouse (a message box would) and
// gets the release; then moves over the text with no button held, and a
// plain click further right (too far for a double click). Answers the
// selection after the drag, after the moves and after the click.
template <class E>
TLostSelectionDrag SelectThenLoseTheCapture(E* edit) {
  testsupport::TUserHand hand;
  const int y = edit->Height() / 2;
  const POINT press = edit->ClientToScreen(POINT{8, y});
  TLostSelectionDrag seen{};
  testsupport::MoveMouseTo(press);
  testsupport::MouseDown();
  testsupport::MoveMouseTo(edit->ClientToScreen(POINT{40, y}));
  seen.Dragged = MouseSelectionOf(edit);
  {
    testsupport::TCaptureTaker taker;
    testsupport::MouseUp();
  }
  testsupport::MoveMouseTo(edit->ClientToScreen(POINT{90, y}));
  testsupport::MoveMouseTo(edit->ClientToScreen(POINT{140, y}));
  seen.AfterMoves = MouseSelectionOf(edit);
  testsupport::ClickAt(edit->ClientToScreen(POINT{70, y}));
  seen.AfterClick = MouseSelectionOf(edit);
  return seen;
}

// The edit reads Shift from the thread's state (what HoldKeys sets); the
// product's own reading is kept for the tests that give real keys.
struct EditFixture : ::testing::Test {
  bool (*const ProductShiftKeyDown)() = tvk::TCustomXPEdit::ShiftKeyDown;
  EditFixture() {
    tvk::TCustomXPEdit::ShiftKeyDown = [] { return GetKeyState(VK_SHIFT) < 0; };
    form = instrument_test::MakeForm();
  }
  ~EditFixture() override {
    tvk::TCustomXPEdit::ShiftKeyDown = ProductShiftKeyDown;
    HoldKeys(0);
    form.reset();
    tvk::ThemeServices().SetThemesSwitchedOff(false);
    tvk::ClearWin32VersionOverride();
    tvk::UpdateSubstColors();
  }
  template <class T = tvk::TXPEdit>
  T* Make(int left = 10, int top = 10) {
    auto* control = new T(form.get());
    control->SetParent(form.get());
    control->SetLeft(left);
    control->SetTop(top);
    control->HandleNeeded();
    return control;
  }
  static void Look(int mode) {
    tvk::ThemeServices().SetThemesSwitchedOff(mode != 2);
    if (mode == 1) tvk::OverrideWin32Version(5, 0);
    else tvk::ClearWin32VersionOverride();
    tvk::UpdateSubstColors();
  }
  std::unique_ptr<tvk::TForm> form;
};

}  // namespace xpedit_test
