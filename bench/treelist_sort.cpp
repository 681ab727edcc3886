// A tree list of 100,000 sibling text nodes: built inside one update with two
// text columns, sorted by one column and by two, all selected, then saved to
// and loaded from a node stream. Each step prints its time beside its goal,
// the C++ heap allocations it made and the full rebuilds of the visible-node
// list (the update lock and the layout refresh rebuild it by design);
// the sorts print their comparisons against n log2 n (goal: about 1 or less), the
// stream its bytes per node.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>

#include <windows.h>

#include "TreeListHooks.h"
#include "TreeListPublished.h"

using namespace tvk;

namespace {

std::int64_t gAllocations = 0;

}  // namespace

// Every C++ allocation of the program is counted (the system's own heap calls are not).
void* operator new(std::size_t size) {
  ++gAllocations;
  if (void* p = HeapAlloc(GetProcessHeap(), 0, size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  if (p) HeapFree(GetProcessHeap(), 0, p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kNodes = 100000;

// Runs Work once and prints its time against the goal (none when 0), its
// allocations per node and the visible-node list's full rebuilds.
template <class F>
void Step(TdxTreeList& tree, const char* name, double goalMs, F&& work) {
  tree.ResetListStats();
  const std::int64_t allocations = gAllocations;
  const auto start = Clock::now();
  work();
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  char goal[32] = "";
  if (goalMs > 0) std::snprintf(goal, sizeof goal, " (goal <= %.0f)", goalMs);
  std::printf("%-24s %9.2f ms%-15s allocations %5.2f a node, list rebuilds %lld\n", name, ms, goal,
              double(gAllocations - allocations) / kNodes, static_cast<long long>(tree.ListStats().FullRebuilds));
}

void Sort(TdxTreeList& tree, const char* name) {
  TreeListSortStats() = {};
  Step(tree, name, 500, [&] { tree.SortNodes(0, 0, false); });
  const double nlogn = kNodes * std::log2(double(kNodes));
  std::printf("%-24s comparisons %lld (%.2f n log2 n; goal about 1 or less)\n", "",
              static_cast<long long>(TreeListSortStats().Comparisons),
              double(TreeListSortStats().Comparisons) / nlogn);
}

}  // namespace

int main() {
  auto form = std::make_unique<TComponent>(nullptr);
  auto* tree = CreateComponent<TdxTreeList>(form.get());
  tree->SetName(L"Bench");
  tree->CreateColumn(ComponentClassOf<TdxTreeListColumn>());
  tree->CreateColumn(ComponentClassOf<TdxTreeListColumn>());
  Step(*tree, "build", 200, [&] {
    tree->BeginUpdate();
    // A fixed pseudo-random order: a linear congruential sequence.
    uint32_t seed = 12345;
    for (int i = 0; i < kNodes; ++i) {
      seed = seed * 1103515245u + 12345u;
      TdxTreeListNode* node = tree->Add();
      node->SetString(0, L"key " + std::to_wstring((seed >> 8) % 5000));
      node->SetString(1, std::to_wstring(seed % 977));
    }
    tree->EndUpdate();
  });

  Sort(*tree, "sort by one column");
  tree->SetOptionsEx(tree->OptionsEx() | OptionBit(aoMultiSort));
  tree->Columns(0)->SetSorted(csUp);
  tree->Columns(1)->SetSorted(csDown);
  tree->AddSortedColumn(tree->Columns(0));
  tree->AddSortedColumn(tree->Columns(1));
  Sort(*tree, "sort by two columns");

  tree->SetOptions(tree->Options() | OptionBit(aoMultiSelect));
  Step(*tree, "select all", 50, [&] { tree->SelectAll(); });
  std::printf("%-24s selected %d\n", "", tree->SelectedCount());
  tree->ClearSelection();

  TMemoryStream stream;
  Step(*tree, "save the node stream", 0, [&] { tree->SaveToStream(stream); });
  std::printf("%-24s %lld bytes (%.1f a node)\n", "", static_cast<long long>(stream.Size()),
              double(stream.Size()) / kNodes);
  stream.SetPosition(0);
  Step(*tree, "load the node stream", 300, [&] { tree->LoadFromStream(stream); });
  std::printf("%-24s %d nodes\n", "", tree->Count());
  return 0;
}
