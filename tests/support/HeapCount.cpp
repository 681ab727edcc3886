#include "support/HeapCount.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> gAllocations{0};
std::atomic<bool> gWatching{false};
std::atomic<std::size_t> gWatchedAllocations{0};
std::atomic<std::uint64_t> gWatchedBytes{0};
std::atomic<std::int64_t> gHeld{0}, gPeak{0};
thread_local int tPaused = 0;

bool Watched() { return gWatching.load(std::memory_order_relaxed) && tPaused == 0; }

void* Allocate(std::size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  void* block = std::malloc(size ? size : 1);
  if (!block) throw std::bad_alloc();
  if (Watched()) {
    const std::int64_t bytes = std::int64_t(_msize(block));
    gWatchedAllocations.fetch_add(1, std::memory_order_relaxed);
    gWatchedBytes.fetch_add(std::uint64_t(bytes), std::memory_order_relaxed);
    const std::int64_t held = gHeld.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    std::int64_t peak = gPeak.load(std::memory_order_relaxed);
    while (held > peak && !gPeak.compare_exchange_weak(peak, held, std::memory_order_relaxed)) {
    }
  }
  return block;
}

void Free(void* block) {
  if (!block) return;
  if (Watched()) gHeld.fetch_sub(std::int64_t(_msize(block)), std::memory_order_relaxed);
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* block) noexcept { Free(block); }
void operator delete[](void* block) noexcept { Free(block); }
void operator delete(void* block, std::size_t) noexcept { Free(block); }
void operator delete[](void* block, std::size_t) noexcept { Free(block); }

namespace testsupport {

std::size_t HeapAllocations() { return gAllocations.load(std::memory_order_relaxed); }

THeapWatch::THeapWatch() {
  gWatchedAllocations = 0;
  gWatchedBytes = 0;
  gHeld = 0;
  gPeak = 0;
  gWatching = true;
}

THeapWatch::~THeapWatch() { gWatching = false; }

std::size_t THeapWatch::Allocations() const { return gWatchedAllocations.load(); }
std::uint64_t THeapWatch::AllocatedBytes() const { return gWatchedBytes.load(); }
std::int64_t THeapWatch::HeldBytes() const { return gHeld.load(); }
std::int64_t THeapWatch::PeakHeldBytes() const { return gPeak.load(); }

THeapWatchPause::THeapWatchPause() { ++tPaused; }
THeapWatchPause::~THeapWatchPause() { --tPaused; }

}  // namespace testsupport
