#pragma once
// What the code asks of the system's drawing while a TDrawingCount lives: the
// test program's own imports of the system's drawing calls and bitmap makers
// are routed through counters (support/DrawingCount.cpp). A count of the work
// grows with the code's cost, not with the machine's load.
#include <cstdint>
#include <string>

namespace testsupport {

// What one call asks of the system: its drawing calls and the pixels of the
// bitmaps it makes; apart from them, the pixels its block transfers cover and
// its text measures (a text's extent, or its rectangle worked out without
// drawing it).
struct TDrawingWork {
  std::uint64_t Calls = 0;
  std::uint64_t BitmapPixels = 0;
  std::uint64_t BlitPixels = 0;
  std::uint64_t TextMeasures = 0;
};

// "N drawing calls, M bitmap pixels", for messages.
std::string WorkText(const TDrawingWork& work);

// One count at a time.
class TDrawingCount {
public:
  TDrawingCount();
  ~TDrawingCount();
  TDrawingCount(const TDrawingCount&) = delete;
  TDrawingCount& operator=(const TDrawingCount&) = delete;
  // Whether the program's import of the system's function Name is routed
  // (a function the program does not import is not).
  bool Routes(const char* name) const;
  // The work since the count began or the last Take.
  TDrawingWork Take();
};

// A call may do a few times what an ordinary one does, and a little more:
// never an amount that grows with its rectangle, font or control.
inline bool WithinBound(std::uint64_t value, std::uint64_t reference, std::uint64_t slack) {
  return value <= 4 * reference + slack;
}
inline constexpr std::uint64_t kCallSlack = 64;
inline constexpr std::uint64_t kPixelSlack = 1 << 18;
inline bool WorkWithinBound(const TDrawingWork& work, const TDrawingWork& reference) {
  return WithinBound(work.Calls, reference.Calls, kCallSlack) &&
         WithinBound(work.BitmapPixels, reference.BitmapPixels, kPixelSlack);
}

}  // namespace testsupport
