#pragma once
// A control's layout or paint walks objects it holds and raises a program's
// events on the way; a handler may free any of them. The control counts what
// its freeing operations free, and a walk whose event's handler freed
// something ends there, touching nothing it took (an EAbort, which the window
// procedure keeps). A walk so ended is done afresh once, but not after one
// of its kind that ended too, so a handler that frees on every walk cannot
// keep the control busy.
#include <cstdint>
#include <utility>

#include "Exception.h"

namespace tvk {

// The end of a walk whose event's handler freed what it took.
class EWalkEnded : public EAbort {};

class TWalks {
public:
  // Told by every operation that frees what a walk may hold.
  void Freed() { ++FFreed; }

  // Raises a program's event: inside a walk, one whose handler freed ends the walk.
  template <class F>
  void Raise(F&& raise) {
    if (FDepth == 0) {
      std::forward<F>(raise)();
      return;
    }
    const std::uint64_t before = FFreed;
    std::forward<F>(raise)();
    if (FFreed != before) throw EWalkEnded();
  }

  // Runs Work as a walk. The outermost walk keeps its end and answers whether
  // to run once more: this one ended, the previous one of its kind (LastEnded)
  // did not. A walk inside another hands its end on to the outer one.
  template <class F>
  bool Run(bool& lastEnded, F&& work) {
    if (FDepth != 0) {
      const TDepth depth(*this);
      std::forward<F>(work)();
      return false;
    }
    bool ended = false;
    try {
      const TDepth depth(*this);
      std::forward<F>(work)();
    } catch (const EWalkEnded&) {
      ended = true;
    }
    const bool again = ended && !lastEnded;
    lastEnded = ended;
    return again;
  }

private:
  class TDepth {
  public:
    explicit TDepth(TWalks& walks) : FWalks(walks) { ++FWalks.FDepth; }
    ~TDepth() { --FWalks.FDepth; }
    TDepth(const TDepth&) = delete;
    TDepth& operator=(const TDepth&) = delete;

  private:
    TWalks& FWalks;
  };

  std::uint64_t FFreed = 0;
  int FDepth = 0;
};

}  // namespace tvk
