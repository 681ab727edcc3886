#pragma once
// Every test program's operator new and delete count what they hand out
// (support/HeapCount.cpp), so a test can see what a call allocated, the
// module's code linked into the program included.
#include <cstddef>
#include <cstdint>

namespace testsupport {

// Allocations through operator new so far, in the whole program.
std::size_t HeapAllocations();

// While it lives, what operator new hands out and takes back on this
// program's threads: blocks allocated, their bytes, and the bytes held
// beyond those held when it began (now and at most). Watches do not nest.
class THeapWatch {
public:
  THeapWatch();
  ~THeapWatch();
  THeapWatch(const THeapWatch&) = delete;
  THeapWatch& operator=(const THeapWatch&) = delete;

  std::size_t Allocations() const;
  std::uint64_t AllocatedBytes() const;
  std::int64_t HeldBytes() const;
  std::int64_t PeakHeldBytes() const;
};

// Blocks allocated or freed while it lives on this thread are left out of
// the watch (a test's own records kept while a watched call runs); they must
// be freed after the watch ends.
class THeapWatchPause {
public:
  THeapWatchPause();
  ~THeapWatchPause();
  THeapWatchPause(const THeapWatchPause&) = delete;
  THeapWatchPause& operator=(const THeapWatchPause&) = delete;
};

// While it lives, each block operator new hands out lies on pages of its own
// (in a region kept for them), and a block freed is locked, its pages never
// handed out again: a later read or write of a freed block is counted, and
// its page opened again so the program goes on as it would have. Blocks past
// the region's room come from the heap as usual. Quarantines do not nest.
class THeapQuarantine {
public:
  THeapQuarantine();
  ~THeapQuarantine();
  THeapQuarantine(const THeapQuarantine&) = delete;
  THeapQuarantine& operator=(const THeapQuarantine&) = delete;

  // Touches of freed blocks since it began.
  int Touches() const;
};

}  // namespace testsupport
