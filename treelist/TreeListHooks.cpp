/*
 * Decides which nodes may join a selection, repaints the selected rows and sorts sibling lists.
 * SortNodes walks the lists from the root down and hands those of the wanted depth to
 * SortNodeList, which reads the sort values into records, sorts the records and only then writes
 * the new order back. Handlers called on the way may free or move nodes, so both parts watch for
 * that and give up instead of going on with stale pointers.
 */
#include "TreeListHooks.h"

#include <algorithm>

#include "Forms.h"
#include "Lists.h"
#include "Sorts.h"

namespace tvk {

TdxTreeListSortStats& TreeListSortStats() {
  static TdxTreeListSortStats stats;
  return stats;
}

// ---- selection hooks

void TCustomdxTreeList::ClearSelection() {
  // FSelecting marks a Shift range in progress; once it is dropped, the next Shift move in
  // MoveFocus begins a range anew.
  FSelecting = false;
  SelectedCountChanged();
}

void TCustomdxTreeList::DeleteSelection() { FSelecting = false; }

bool TCustomdxTreeList::CanNodeSelected(TdxTreeListNode* node) {
  // The handler below may lead back here for the same node; that inner question is answered with
  // no instead of calling the handler again.
  if (TAsking::Under(FAskingSelection, node)) return false;
  bool allow = true;
  if (OnCanNodeSelected) {
    TAsking asking(FAskingSelection, node);
    TNodeFreeWatch watch(FNodeFreeWatch, node);
    CallHandler(OnCanNodeSelected, this, node, allow);
    if (watch.Freed) return false;  // its handler freed it
  }
  if (!IsExtMultiSelect()) {
    // Only siblings of the first selected node join a selection.
    TdxTreeListNode* first = SelectedCount() > 0 ? GetSelectedItem(0) : FFirstSelectedNode;
    // With a child of A selected first, a child of B is refused even if the handler allowed it:
    // this rule only turns a yes into a no.
    if (first && node && first->Parent() != node->Parent()) allow = false;
  }
  return allow;
}

void TCustomdxTreeList::NodeSelectionChanged(TdxTreeListNode* node) {
  if (OnSelectionChanged && !IsDestroying()) CallHandler(OnSelectionChanged, this, node);
  SelectedCountChanged();
}

void TCustomdxTreeList::SelectRange(TdxTreeListNode* node1, TdxTreeListNode* node2) {
  int a = GetAbsoluteIndex(node1), b = GetAbsoluteIndex(node2);
  if (a < 0 || b < 0) return;
  // The two nodes may come in either order: 7 and 3 become 3 to 7, both ends included.
  if (a > b) std::swap(a, b);
  WithinBracket([this] { BeginSelection(); }, [this] { EndSelection(); }, [&] {
    TdxTreeListNode* node = GetAbsoluteNode(a);
    for (int i = a; i <= b && node; ++i, node = GetNextVisible(node)) node->SetSelected(true);
  });
}

// Gives -1 above the anchor, 1 below it and 0 on it, the sign that MoveFocus adds to its own step.
int TCustomdxTreeList::CompareWithAnchor(const TdxTreeListNode* node) const {
  int index = GetAbsoluteIndex(node), anchor = GetAbsoluteIndex(FSelectionAnchor);
  return index == anchor ? 0 : (index < anchor ? -1 : 1);
}

void TCustomdxTreeList::InvalidateSelection() {
  RECT r;
  GetNodeRowRect(FFocused, r);
  // The focused row is repainted separately, as it need not be among the selected ones.
  InvalidateRows(r, false);
  int count = SelectedCount();
  // Ten selected rows are still repainted one by one; from eleven on, one full repaint takes their
  // place.
  if (count > 10) {
    Invalidate();
    return;
  }
  for (int i = 0; i < count; ++i) {
    GetNodeRowRect(GetSelectedItem(i), r);
    InvalidateRows(r, false);
  }
}

// ---- sorting

namespace {

// The counted comparers share one signature, so that SortNodeList can choose among them through a
// function pointer.
int CompareItemsCounted(const void* a, const void* b) {
  ++TreeListSortStats().Comparisons;
  return CompareSortItems(static_cast<const TNodeVariant*>(a), static_cast<const TNodeVariant*>(b));
}

int CompareAnsiItemsCounted(const void* a, const void* b) {
  ++TreeListSortStats().Comparisons;
  return CompareAnsiSortItems(static_cast<const TNodeVariant*>(a), static_cast<const TNodeVariant*>(b));
}

int CompareByEventCounted(const void* a, const void* b) {
  ++TreeListSortStats().Comparisons;
  return CompareByOnCompare(static_cast<const TNodeVariant*>(a), static_cast<const TNodeVariant*>(b));
}

}  // namespace

// Returns false when nodes were freed or lists changed during the sort; the order is then not
// written back and SortNodes ends its walk.
bool TCustomdxTreeList::SortNodeList(TdxTreeListNodeList& list, int column, bool desc) {
  if (list.size() < 2) return true;
  ++TreeListSortStats().ListsSorted;
  int sortCount = SortedColumnCount();
  bool several = IsMultiSort() && sortCount > 1;
  if (several) {
    // With several sorted columns the caller's column and direction give way to those of the first
    // sorted column.
    column = SortedColumnIndex(0);
    desc = SortedColumnDesc(0);
  }
  int keysPerNode = several ? sortCount : 1;
  // The handlers below (the sort values', the compare's) may free nodes or move them between
  // lists (this one too): from then on nothing is compared, and nothing is written back.
  TNodeFreeWatch watch(FNodeFreeWatch, nullptr);
  const uint64_t listChanges = FNodeListChanges;
  const auto changed = [&] { return watch.AnyFreed || FNodeListChanges != listChanges; };
  const std::size_t count = list.size();
  // One block of records: each node's first key, then its chained keys.
  std::vector<TNodeVariant> keys(count * std::size_t(keysPerNode));
  std::vector<std::vector<WideString>> texts(count);  // filled by the ties that need them
  std::vector<TNodeVariant*> records;
  records.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Tested before list[i] is read, because the handler run for the previous node may have
    // shortened the list.
    if (changed()) return false;
    TdxTreeListNode* node = list[i];
    // With 3 keys per node, node 2 owns records 6, 7 and 8. The block is not resized after this,
    // so the pointers into it stay valid.
    TNodeVariant* key = &keys[i * std::size_t(keysPerNode)];
    key->Node = node;
    key->Texts = &texts[i];
    GetNodeSortValue(node, column, key->Value);
    key->Desc = desc;
    for (int k = 1; k < keysPerNode && !changed(); ++k) {
      TNodeVariant* next = key + k;
      next->Node = node;
      GetNodeSortValue(node, SortedColumnIndex(k), next->Value);
      next->Desc = SortedColumnDesc(k);
      (key + k - 1)->PNext = next;
    }
    records.push_back(key);
  }
  int (*compare)(const void*, const void*) =
      OnCompare ? &CompareByEventCounted : IsAnsiSort() ? &CompareAnsiItemsCounted : &CompareItemsCounted;
  // Once something has changed, the predicate answers false without calling the comparer, so the
  // sort runs out without touching nodes that may be gone. Nodes that compare equal keep their
  // order.
  StableMergeSort(records,
                  [&](const TNodeVariant* a, const TNodeVariant* b) { return !changed() && compare(a, b) < 0; });
  if (changed()) return false;
  for (std::size_t i = 0; i < records.size(); ++i) {
    TdxTreeListNode* node = records[i]->Node;
    list[i] = node;
    node->FIndexHint = int(i);
  }
  return true;
}

// A negative level sorts the lists of all depths. With level 1 the root list (depth 0) is passed
// through unsorted, its nodes' child lists are sorted, and nothing deeper is visited.
void TCustomdxTreeList::SortNodes(int level, int column, bool desc) {
  // A sort asked for by the sort's own handlers would reorder the lists under it: the
  // sort under way stands for it.
  if (FSorting) return;
  TValueScope<bool> sorting(FSorting, true);
  TScreen& screen = Screen();
  TCursor saved = screen.Cursor();
  if (IsShowHourGlass()) screen.SetCursor(crHourGlass);
  try {
    if (OnBeforeSort) CallHandler(OnBeforeSort, this);
    // Depth-first over the sibling lists, without recursion: deep trees cannot exhaust the stack.
    struct TPending {
      TdxTreeListNodeList* List;
      int Depth;
    };
    std::vector<TPending> pending{{&FNodeList, 0}};
    while (!pending.empty()) {
      TPending item = pending.back();
      pending.pop_back();
      // After a false result the pending list pointers may belong to freed nodes, so the whole
      // walk ends.
      if ((level < 0 || item.Depth == level) && !SortNodeList(*item.List, column, desc)) break;
      if (level >= 0 && item.Depth >= level) continue;
      for (TdxTreeListNode* node : *item.List)
        if (node->FList) pending.push_back({node->FList.get(), item.Depth + 1});
    }
  } catch (...) {
    // Lists sorted before the exception keep their new order, so the closing steps of a finished
    // sort are needed here too.
    screen.SetCursor(saved);
    ClearListNodes();
    LayoutChanged();
    throw;
  }
  screen.SetCursor(saved);
  ClearListNodes();
  LayoutChanged();
}

}  // namespace tvk
