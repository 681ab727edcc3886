/*
 * Replaces the program's global operator new and delete, so allocations can be counted, measured
 * or placed on pages that are locked once freed. The operators funnel into Allocate and Free,
 * which consult process-wide atomics that the scope objects at the end reset and switch on and
 * off. Under a quarantine a block comes from the reserved region if it fits, otherwise from
 * malloc. Free tells the two kinds apart by address, and an exception handler counts touches of
 * locked pages.
 */
#include "support/HeapCount.h"

#include <malloc.h>
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> gAllocations{0};
std::atomic<bool> gWatching{false};
std::atomic<std::size_t> gWatchedAllocations{0};
std::atomic<std::uint64_t> gWatchedBytes{0};
// Signed, because a block allocated before the watch and freed during it takes the held count
// below zero.
std::atomic<std::int64_t> gHeld{0}, gPeak{0};
// A depth rather than a flag, so pauses can nest; it affects its own thread only.
thread_local int tPaused = 0;

bool Watched() { return gWatching.load(std::memory_order_relaxed) && tPaused == 0; }

// The quarantine's region: reserved once, handed out page by page, never
// taken back. Each block's first bytes hold its length in pages.
constexpr std::size_t kPage = 4096, kBlockHeader = 16;
constexpr std::size_t kRegionBytes = std::size_t(sizeof(void*) == 8 ? 1024 : 128) << 20;
std::atomic<bool> gQuarantined{false};
std::atomic<unsigned char*> gRegion{nullptr};
std::atomic<std::size_t> gRegionUsed{0};
std::atomic<int> gTouches{0};

bool InRegion(const void* block) {
  const unsigned char* region = gRegion.load(std::memory_order_relaxed);
  const auto* at = static_cast<const unsigned char*>(block);
  return region && at >= region && at < region + kRegionBytes;
}

// A touch of a locked page of the region: counted, and the page opened again.
LONG CALLBACK OnRegionFault(EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD* record = info->ExceptionRecord;
  if (record->ExceptionCode != EXCEPTION_ACCESS_VIOLATION || record->NumberParameters < 2)
    return EXCEPTION_CONTINUE_SEARCH;
  auto* address = reinterpret_cast<unsigned char*>(record->ExceptionInformation[1]);
  if (!InRegion(address)) return EXCEPTION_CONTINUE_SEARCH;
  unsigned char* const region = gRegion.load(std::memory_order_relaxed);
  // Rounds down to the page start: an address 5000 bytes into the region gives the page at 4096.
  // Only that page is opened, so touching another page of the same block counts again.
  unsigned char* page = region + std::size_t(address - region) / kPage * kPage;
  DWORD old = 0;
  if (!VirtualProtect(page, kPage, PAGE_READWRITE, &old)) return EXCEPTION_CONTINUE_SEARCH;
  gTouches.fetch_add(1, std::memory_order_relaxed);
  // Runs the faulting instruction again, which now succeeds.
  return EXCEPTION_CONTINUE_EXECUTION;
}

void* AllocateQuarantined(std::size_t size) {
  unsigned char* const region = gRegion.load(std::memory_order_relaxed);
  // Rounds up with the header included: 4080 bytes fit one page, 4081 take two.
  const std::size_t pages = (size + kBlockHeader + kPage - 1) / kPage;
  // The atomic add gives each thread its own range. The offset never goes back, even when the
  // request does not fit.
  const std::size_t at = gRegionUsed.fetch_add(pages * kPage, std::memory_order_relaxed);
  if (!region || at + pages * kPage > kRegionBytes) return nullptr;
  auto* base = static_cast<unsigned char*>(VirtualAlloc(region + at, pages * kPage, MEM_COMMIT, PAGE_READWRITE));
  if (!base) return nullptr;
  *reinterpret_cast<std::size_t*>(base) = pages;
  return base + kBlockHeader;
}

void FreeQuarantined(void* block) {
  unsigned char* base = static_cast<unsigned char*>(block) - kBlockHeader;
  DWORD old = 0;
  // The header is locked too, so the length is read first. The pages stay committed, which lets
  // the handler reopen them with their contents.
  VirtualProtect(base, *reinterpret_cast<std::size_t*>(base) * kPage, PAGE_NOACCESS, &old);
}

void* Allocate(std::size_t size) {
  if (gQuarantined.load(std::memory_order_relaxed))
    if (void* block = AllocateQuarantined(size)) return block;
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  void* block = std::malloc(size ? size : 1);
  if (!block) throw std::bad_alloc();
  if (Watched()) {
    // The heap's own size, not the requested one, because Free can ask for the same figure and the
    // two balance.
    const std::int64_t bytes = std::int64_t(_msize(block));
    gWatchedAllocations.fetch_add(1, std::memory_order_relaxed);
    gWatchedBytes.fetch_add(std::uint64_t(bytes), std::memory_order_relaxed);
    const std::int64_t held = gHeld.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    std::int64_t peak = gPeak.load(std::memory_order_relaxed);
    // A failed exchange reloads peak, so the loop ends once this thread's value is stored or
    // another's is at least as high.
    while (held > peak && !gPeak.compare_exchange_weak(peak, held, std::memory_order_relaxed)) {
    }
  }
  return block;
}

void Free(void* block) {
  if (!block) return;
  // Tests the address, not gQuarantined, since a quarantined block may be freed after the
  // quarantine ends.
  if (InRegion(block)) {
    FreeQuarantined(block);
    return;
  }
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

THeapQuarantine::THeapQuarantine() {
  // Later quarantines reuse the region and go on from the offset already reached.
  if (!gRegion.load()) {
    gRegion = static_cast<unsigned char*>(VirtualAlloc(nullptr, kRegionBytes, MEM_RESERVE, PAGE_NOACCESS));
    // Kept for the program's life: a block freed meanwhile stays locked after the quarantine.
    AddVectoredExceptionHandler(1, &OnRegionFault);
  }
  gTouches = 0;
  gQuarantined = true;
}

THeapQuarantine::~THeapQuarantine() { gQuarantined = false; }

int THeapQuarantine::Touches() const { return gTouches.load(); }

THeapWatchPause::THeapWatchPause() { ++tPaused; }
THeapWatchPause::~THeapWatchPause() { --tPaused; }

}  // namespace testsupport
