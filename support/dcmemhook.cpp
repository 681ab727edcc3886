#include "dcmemhook.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

namespace tvk {

namespace {

struct TWatchedBlock {
  const void* Block;
  std::intptr_t Data;
  std::vector<TBlockWatcher> Watchers;
  TWatchedBlock* Outer = nullptr;  // the release told around this one's, if any
};

// Sorted by block address, one entry per block.
using TRegistry = std::vector<std::unique_ptr<TWatchedBlock>>;

TStartupCounter gMemHookCounter;
bool gInstalled = false;
std::unique_ptr<TRegistry> gRegistry;  // absent until the first watch
// The entry whose release is being told, out of the registry meanwhile, and
// through its Outer those told around it: a watcher may release another
// watched block, whose watchers are told inside.
TWatchedBlock* gTelling = nullptr;

TRegistry::iterator LowerBound(TRegistry& registry, const void* block) {
  return std::lower_bound(registry.begin(), registry.end(), block,
                          [](const std::unique_ptr<TWatchedBlock>& e, const void* b) {
                            return std::less<const void*>()(e->Block, b);
                          });
}

TRegistry::iterator Find(TRegistry& registry, const void* block) {
  auto it = LowerBound(registry, block);
  return it != registry.end() && (*it)->Block == block ? it : registry.end();
}

}  // namespace

void WatchBlock(const void* block, std::intptr_t data, TBlockWatcher watcher) {
  if (!gRegistry) gRegistry = std::make_unique<TRegistry>();
  auto it = LowerBound(*gRegistry, block);
  if (it == gRegistry->end() || (*it)->Block != block)
    it = gRegistry->insert(it, std::make_unique<TWatchedBlock>(TWatchedBlock{block, data, {}, nullptr}));
  auto& watchers = (*it)->Watchers;
  if (std::find(watchers.begin(), watchers.end(), watcher) == watchers.end()) watchers.push_back(watcher);
}

void UnwatchBlock(const void* block, TBlockWatcher watcher) {
  // A watcher stopped while the block's release is told hears nothing more.
  for (TWatchedBlock* telling = gTelling; telling; telling = telling->Outer)
    if (telling->Block == block) std::erase(telling->Watchers, watcher);
  if (!gRegistry) return;
  auto it = Find(*gRegistry, block);
  if (it == gRegistry->end()) return;
  std::erase((*it)->Watchers, watcher);
  if ((*it)->Watchers.empty()) gRegistry->erase(it);
}

bool IsBlockWatched(const void* block) { return gRegistry && Find(*gRegistry, block) != gRegistry->end(); }

namespace {

// By address: the block itself is gone.
void AddressReleased(std::uintptr_t address) noexcept {
  if (!gInstalled || !gRegistry) return;
  auto it = Find(*gRegistry, reinterpret_cast<const void*>(address));
  if (it == gRegistry->end()) return;
  // Out of the registry before anyone hears: a watcher that watches or unwatches
  // blocks meanwhile changes the registry, never this entry.
  std::unique_ptr<TWatchedBlock> entry = std::move(*it);
  gRegistry->erase(it);
  // Each watcher still on the entry hears once: one may stop others, or
  // itself, and free them meanwhile.
  entry->Outer = gTelling;
  gTelling = entry.get();
  std::vector<TBlockWatcher> told;
  for (;;) {
    auto next = std::find_if(entry->Watchers.begin(), entry->Watchers.end(), [&](const TBlockWatcher& w) {
      return std::find(told.begin(), told.end(), w) == told.end();
    });
    if (next == entry->Watchers.end()) break;
    const TBlockWatcher watcher = *next;
    told.push_back(watcher);
    try {
      watcher(entry->Data);
    } catch (...) {
      // The block is gone whatever a watcher makes of it.
    }
  }
  gTelling = entry->Outer;
}

}  // namespace

void BlockReleased(const void* block) noexcept { AddressReleased(reinterpret_cast<std::uintptr_t>(block)); }

void* TReleaseNotified::operator new(std::size_t size) { return ::operator new(size); }

void TReleaseNotified::operator delete(void* block) noexcept {
  auto address = reinterpret_cast<std::uintptr_t>(block);
  ::operator delete(block);
  AddressReleased(address);
}

bool MemHookUnitStartup() {
  return gMemHookCounter.Start([] {
    gInstalled = true;
    return true;
  });
}

void MemHookUnitShutdown() {
  gMemHookCounter.Stop([] {
    gInstalled = false;
    gRegistry.reset();
  });
}

}  // namespace tvk
