#pragma once
// Chains of references that a program builds: parents, owners, masters,
// controllers, reference columns. They are walked here, so that a chain that
// comes back to a link already on the way stops instead of running for ever.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_set>

namespace tvk {

// Links passed by the chain walks below since start-up: their cost, which
// grows with the chains' length and not with its square.
inline std::uint64_t& ChainWalkSteps() {
  static std::uint64_t steps = 0;
  return steps;
}

// Walks the chain that starts at First, Next(link) naming the link after each
// (null at the end), and answers its last link; a chain that comes back to a
// link already on the way has no end and answers null. Next is asked once a
// link. The first links seen are kept in a short list, those past it in a
// hashed set: the walk costs its length, not its square, and a short chain
// allocates nothing.
template <class T, class F>
T* ChainEnd(T* first, F&& next) {
  constexpr std::size_t kListed = 16;
  std::array<const T*, kListed> listed{};
  std::size_t listedCount = 0;
  std::unordered_set<const T*> more;
  const auto firstSeen = [&](const T* link) {
    if (std::find(listed.begin(), listed.begin() + std::ptrdiff_t(listedCount), link) !=
        listed.begin() + std::ptrdiff_t(listedCount))
      return false;
    if (listedCount < kListed) {
      listed[listedCount++] = link;
      return true;
    }
    return more.insert(link).second;
  };
  for (T* link = first; link;) {
    ++ChainWalkSteps();
    if (!firstSeen(link)) return nullptr;
    T* following = next(link);
    if (!following) return link;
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
