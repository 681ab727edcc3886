#pragma once
// A row of the table of parts that repeat on a timer while the user holds the
// button on them (an arrow, a spin button, the auto-scroll of a list held off
// its rows): the part under the user's hand while the program's handler of
// each step's report runs messages for longer than the repeat's pace. The
// steps never nest; the user lets go inside the third step's report, and what
// the part tells of the release (the scroll's end, the click) comes once,
// after that step has returned, where the step left things; the timer is off
// and nothing repeats after the release. The rows live in tests/repeats, and
// in a control's own folder where its headers keep it from that one's unit.
#include "support/PumpUntil.h"
#include "support/RealInput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <vector>

namespace testsupport {

// Longer than the pace of every repeat of the library.
constexpr unsigned kSlowReport = 150;

// One repeating part, made by a row with the test's handler hung on its reports.
struct THeldRepeat {
  // Screen points: the press, and where the pointer rests while the button is
  // held (off the rows for an auto-scroll; the press point for a button).
  POINT Press{}, Hold{};
  std::function<bool()> Repeating;  // the repeat's timer runs
  std::function<int()> Where;       // where the steps have got to
  // How many reports the part makes of the release (its click, the scroll's end).
  int ReleaseReports = 0;
};

// Makes the part with Heard called on every report of a step and of the
// release, holds the button on it and checks the row.
inline void CheckHeldRepeat(const std::function<THeldRepeat(const std::function<void()>& heard)>& make) {
  int depth = 0, deepest = 0, steps = 0;
  bool released = false;
  std::vector<int> releaseReports;  // where the steps had got to at each report of the release
  THeldRepeat part;
  part = make([&] {
    deepest = std::max(deepest, ++depth);
    if (released) {
      releaseReports.push_back(part.Where());
    } else if (depth == 1) {  // a report inside it would nest without end
      if (++steps == 3) {
        released = true;
        MouseUp();
      }
      PumpFor(kSlowReport);
    }
    --depth;
  });
  Settle();
  TUserHand hand;
  MoveMouseTo(part.Press);
  WaitOutDoubleClick();
  MouseDown();
  if (part.Hold.x != part.Press.x || part.Hold.y != part.Press.y) MoveMouseTo(part.Hold);
  ASSERT_TRUE(PumpUntil([&] { return released && depth == 0; }, 4000)) << steps << " steps";
  EXPECT_FALSE(part.Repeating()) << "the timer after the release";
  const int landed = part.Where();
  PumpFor(300);
  EXPECT_EQ(1, deepest);
  EXPECT_EQ(3, steps);
  EXPECT_EQ(std::vector<int>(std::size_t(part.ReleaseReports), landed), releaseReports)
      << "the release told once, where the last step landed";
  EXPECT_EQ(landed, part.Where()) << "no step after the release";
}

}  // namespace testsupport
