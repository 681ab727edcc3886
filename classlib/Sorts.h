// The one sort that a program's comparer reaches.
#pragma once

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

namespace tvk {

// A stable merge sort of Items by Less. Whatever Less answers, even no order at all, it reads
// and writes only inside Items and keeps every item there once: a program's comparer decides
// the order, never the bounds. At most about n log2 n comparisons. When Less raises, the error
// goes on and Items still holds every item once, in some order.
template <class T, class Less>
void StableMergeSort(std::vector<T>& items, Less less) {
  const std::size_t count = items.size();
  if (count < 2) return;
  if constexpr (!std::is_trivially_copyable_v<T>) {
    // An item moved into the merge is gone from where it was: a comparison
    // that raises mid-merge would lose it. Their places are sorted instead,
    // and the items moved once the order is known, where nothing raises.
    std::vector<std::size_t> order(count);
    for (std::size_t i = 0; i < count; ++i) order[i] = i;
    StableMergeSort(order, [&](std::size_t a, std::size_t b) { return less(items[a], items[b]); });
    std::vector<T> sorted;
    sorted.reserve(count);
    for (std::size_t i : order) sorted.push_back(std::move(items[i]));
    items.swap(sorted);
    return;
  } else {
    std::vector<T> merged(count);
    for (std::size_t width = 1; width < count; width *= 2) {
      for (std::size_t low = 0; low < count; low += 2 * width) {
        const std::size_t middle = std::min(low + width, count), high = std::min(middle + width, count);
        std::size_t left = low, right = middle, out = low;
        // Equal items: the left run's first, so the order among them stays.
        while (left < middle && right < high)
          merged[out++] = less(items[right], items[left]) ? items[right++] : items[left++];
        while (left < middle) merged[out++] = items[left++];
        while (right < high) merged[out++] = items[right++];
      }
      items.swap(merged);
    }
  }
}

}  // namespace tvk
