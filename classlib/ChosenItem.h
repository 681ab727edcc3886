#pragma once
// A user's choice in a list, kept across the program's handler of it.
#include <algorithm>
#include <utility>
#include <vector>

#include "Lists.h"

namespace tvk {

// The item a user chose in a list of strings, kept across the program's
// handler of that choice: one that moves the items (a recent-first list
// deleting and inserting it) leaves the list's index on another item. A
// handler that left the items as they were keeps the index it set.
class TChosenItem {
public:
  TChosenItem(const TStrings& items, int index) : FIndex(index) {
    FItems.reserve(std::size_t(std::max(items.Count(), 0)));
    for (int i = 0; i < items.Count(); ++i) FItems.push_back({items.Get(i), items.Objects(i)});
  }
  // Where the chosen item stands after the handler: the list's Current index
  // when the items are unchanged, else the chosen item found again by its
  // object and text (-1 when the handler removed it).
  int IndexAfter(const TStrings& items, int current) const {
    if (Unchanged(items) || FIndex < 0 || FIndex >= int(FItems.size())) return current;
    const auto& [text, object] = FItems[std::size_t(FIndex)];
    for (int i = 0; i < items.Count(); ++i)
      if (items.Objects(i) == object && items.Get(i) == text) return i;
    return -1;
  }

private:
  bool Unchanged(const TStrings& items) const {
    if (items.Count() != int(FItems.size())) return false;
    for (int i = 0; i < items.Count(); ++i)
      if (items.Get(i) != FItems[std::size_t(i)].first || items.Objects(i) != FItems[std::size_t(i)].second)
        return false;
    return true;
  }

  int FIndex;
  std::vector<std::pair<WideString, TObject*>> FItems;
};

}  // namespace tvk
