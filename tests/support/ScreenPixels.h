#pragma once
// Whether the screen's pixels can be read back here. Wine's null graphics driver of the
// standard run has none; the run under a virtual X server (CTest's treelist_screen, with
// TVK_SCREEN set) has them and must use them.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>

namespace testsupport {

inline bool ScreenReadable() {
  HDC screen = GetDC(nullptr);
  const bool readable = screen && GetPixel(screen, 0, 0) != CLR_INVALID;
  if (screen) ReleaseDC(nullptr, screen);
  return readable;
}

inline bool ScreenRunRequired() { return std::getenv("TVK_SCREEN") != nullptr; }

}  // namespace testsupport

// Skips a test that reads the screen where it cannot be read; fails it in the run that must read it.
#define TVK_REQUIRE_SCREEN()                                                            \
  do {                                                                                  \
    if (!testsupport::ScreenReadable()) {                                               \
      if (testsupport::ScreenRunRequired()) FAIL() << "the screen cannot be read here"; \
      GTEST_SKIP() << "the screen cannot be read here";                                 \
    }                                                                                   \
  } while (0)
