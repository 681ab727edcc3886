#pragma once
// Chains of references that a program builds: parents, owners, masters,
// controllers, reference columns. They are walked here, so that a chain that
// comes back to a link already on the way stops instead of running for ever.

#include <cstdint>

namespace tvk {

// Links passed by the chain walks below since start-up: their cost, which
// grows with the chains' length and not with its square.
inline std::uint64_t& ChainWalkSteps() {
  static std::uint64_t steps = 0;
  return steps;
}

// Walks the chain that starts at First, Next(link) naming the link after each
// (null at the end), and answers its last link; a chain that comes back to a
// link already on the way has no end and answers null. A loop is found by a
// mark left at each power of two of the steps taken (the walk goes round it at
// most twice more), so the walk costs its length, without a list of the links.
template <class T, class F>
T* ChainEnd(T* first, F&& next) {
  const T* mark = first;
  std::uint64_t steps = 0, nextMark = 1;
  for (T* link = first; link;) {
    ++ChainWalkSteps();
    T* following = next(link);
    if (!following) return link;
    if (following == mark) return nullptr;
    if (++steps == nextMark) {
      mark = following;
      nextMark *= 2;
    }
    link = following;
  }
  return nullptr;
}

// Whether the chain from First (as ChainEnd walks it) passes Target; a loop
// that does not hold Target ends the walk.
template <class T, class F>
bool ChainReaches(T* first, const T* target, F&& next) {
  bool reached = false;
  ChainEnd(first, [&](T* link) -> T* {
    if (link == target) reached = true;
    return reached ? nullptr : next(link);
  });
  return reached;
}

}  // namespace tvk
