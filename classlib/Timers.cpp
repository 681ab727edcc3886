/*
 * Keeps the system timer in step with the component: each setter stores its value and calls
 * UpdateTimer, which stops a running timer and starts it afresh if the conditions hold, and
 * WM_TIMER then reaches Timer through the hidden window.
 */
#include "Timers.h"

namespace tvk {

namespace {
constexpr UINT_PTR kTimerId = 1;
}

TTimer::TTimer(TComponent* owner)
    : TComponent(owner), FWindow(this, [this](TMessage& m) {
        if (m.Msg != WM_TIMER) return false;
        Timer();
        return true;
      }) {}

TTimer::~TTimer() {
  // With FEnabled false UpdateTimer only stops the timer, while FWindow still exists.
  FEnabled = false;
  UpdateTimer();
}

void TTimer::UpdateTimer() {
  if (FRunning) KillTimer(FWindow.Handle(), kTimerId);
  // Cleared before SetTimer, so that a failure raised there leaves FRunning false.
  FRunning = false;
  if (FEnabled && FInterval != 0 && FOnTimer) {
    if (!SetTimer(FWindow.Handle(), kTimerId, FInterval, nullptr)) RaiseLastOSError(L"Not enough timers available");
    FRunning = true;
  }
}

void TTimer::SetEnabled(bool enabled) {
  if (enabled == FEnabled) return;
  FEnabled = enabled;
  UpdateTimer();
}

void TTimer::SetInterval(unsigned milliseconds) {
  if (milliseconds == FInterval) return;
  FInterval = milliseconds;
  UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent handler) {
  FOnTimer = std::move(handler);
  UpdateTimer();
}

void TTimer::Timer() {
  // KillTimer leaves a WM_TIMER already posted in the queue, so the state is checked again.
  if (FEnabled && FOnTimer) CallHandler(FOnTimer, this);
}

}  // namespace tvk
