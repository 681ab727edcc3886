#pragma once
// The user leaving a form of the program for another and coming back, with
// real clicks: one on another form beside it, which takes the activation,
// then one on an empty spot of the form, which gives it back.
#include "Application.h"
#include "Forms.h"
#include "PumpUntil.h"
#include "RealInput.h"

#include <windows.h>

#include <functional>
#include <memory>

namespace testsupport {

// Clicks another form of the program beside Form, runs Away while that one
// is active, then clicks Form's client point EmptySpot (where no control
// lies); answers whether each click activated its form.
inline bool SwitchAwayAndBack(tvk::TCustomForm& form, POINT emptySpot, const std::function<void()>& away = nullptr) {
  std::unique_ptr<tvk::TForm> other{tvk::CreateComponent<tvk::TForm>(nullptr, tvk::kCreateNew)};
  RECT bounds{};
  GetWindowRect(form.Handle(), &bounds);
  // Beside the form where the screen has room, else below it.
  const bool right = bounds.right + 220 <= GetSystemMetrics(SM_CXSCREEN);
  other->SetBounds(right ? bounds.right + 10 : bounds.left, right ? bounds.top : bounds.bottom + 10, 200, 120);
  other->Show();
  const auto activated = [](HWND window) { return PumpUntil([window] { return GetActiveWindow() == window; }, 3000); };
  ClickAt(other->ClientToScreen(POINT{100, 50}));
  const bool left = activated(other->Handle());
  if (away) away();
  ClickAt(form.ClientToScreen(emptySpot));
  const bool back = activated(form.Handle());
  PumpFor(50);
  return left && back;
}

}  // namespace testsupport
