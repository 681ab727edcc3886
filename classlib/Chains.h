#pragma once
// Chains of references that a program builds: parents, owners, masters,
// controllers, reference columns. They are walked here, so that a chain that
// comes back to a link already on the way stops instead of running for ever.

#include <vector>

namespace tvk {

// Walks the chain that starts at First, Next(link) naming the link after each
// (null at the end), and answers its last link; a chain that comes back to a
// link already on the way has no end and answers null.
template <class T, class F>
T* ChainEnd(T* first, F&& next) {
  std::vector<const T*> seen;
  for (T* link = first; link;) {
    for (const T* earlier : seen)
      if (earlier == link) return nullptr;
    seen.push_back(link);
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
