// The one sort that a program's comparer reaches.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace tvk {

// A stable merge sort of Items by Less. Whatever Less answers, even no order at all, it reads
// and writes only inside Items and keeps every item there once: a program's comparer decides
// the order, never the bounds. At most about n log2 n comparisons.
template <class T, class Less>
void StableMergeSort(std::vector<T>& items, Less less) {
  const std::size_t count = items.size();
  if (count < 2) return;
  std::vector<T> merged(count);
  for (std::size_t width = 1; width < count; width *= 2) {
    for (std::size_t low = 0; low < count; low += 2 * width) {
      const std::size_t middle = std::min(low + width, count), high = std::min(middle + width, count);
      std::size_t left = low, right = middle, out = low;
      // Equal items: the left run's first, so the order among them stays.
      while (left < middle && right < high)
        merged[out++] = less(items[right], items[left]) ? std::move(items[right++]) : std::move(items[left++]);
      while (left < middle) merged[out++] = std::move(items[left++]);
      while (right < high) merged[out++] = std::move(items[right++]);
    }
    items.swap(merged);
  }
}

}  // namespace tvk
