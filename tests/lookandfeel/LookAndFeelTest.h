#pragma once
// Helpers of the look-and-feel library's tests: a fixture that runs the
// library's start-up before each test and its shut-down after it, as the
// module does, and frees the shared core services afterwards.
#include "LookAndFeelSteps.h"
#include "classlib/ClassLibTest.h"
#include "dxCore.h"

#include <gtest/gtest.h>

#include <climits>

namespace laf_test {

using classlib_test::ExceptionRecorder;
using classlib_test::PumpUntil;

// Runs the shut-down steps of Steps from the last to the first; an error of a
// step is kept for the caller (the module's frame drops it).
inline void StopSteps(std::span<const tvk::TInitStep> steps) {
  for (std::size_t i = steps.size(); i-- > 0;)
    if (steps[i].Shutdown) steps[i].Shutdown();
}

class LookAndFeel : public ::testing::Test {
protected:
  void SetUp() override {
    for (const tvk::TInitStep& step : tvk::LookAndFeelSteps()) ASSERT_TRUE(step.Startup()) << step.Name;
    FStarted = true;
  }
  void TearDown() override {
    if (FStarted) StopSteps(tvk::LookAndFeelSteps());
    tvk::DxCoreUnitShutdown();
  }
  bool FStarted = false;
};

// Rectangles wholly off a 64-pixel surface at the far ends of an int, one a
// side: whatever is centred or placed in them stays off the surface.
struct TFarOffPlace {
  const char* Name;
  RECT Rect;
};
inline constexpr TFarOffPlace kFarOffPlaces[] = {
    {"far left", {INT_MIN, 8, INT_MIN + 100, 56}},
    {"far up", {8, INT_MIN, 56, INT_MIN + 100}},
    {"far right", {INT_MAX - 100, 8, INT_MAX, 56}},
    {"far down", {8, INT_MAX - 100, 56, INT_MAX}},
};

// Processes the messages waiting now (those of every window of the thread).
inline void PumpWaiting() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// An icon (AIcon) or a cursor made of AMask and AColour (null for a
// monochrome one, whose mask holds both halves); both bitmaps are deleted.
inline HICON IconOfBitmaps(bool AIcon, POINT AHotSpot, HBITMAP AMask, HBITMAP AColour) {
  ICONINFO info{AIcon, DWORD(AHotSpot.x), DWORD(AHotSpot.y), AMask, AColour};
  HICON icon = CreateIconIndirect(&info);
  DeleteObject(AMask);
  if (AColour) DeleteObject(AColour);
  return icon;
}

// A bitmap of the screen's format.
inline HBITMAP ScreenBitmap(int AWidth, int AHeight) {
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, AWidth, AHeight);
  ReleaseDC(nullptr, screen);
  return bitmap;
}

}  // namespace laf_test
