// Combinations of argument values that meet every pair of values once.
#include "ArgumentValues.h"

#include <tuple>

namespace paintbounds_test {

namespace {

// One value of one dimension beside one value of a later dimension.
using TPair = std::tuple<std::size_t, int, std::size_t, int>;

TPair PairOf(std::size_t d1, int v1, std::size_t d2, int v2) {
  return d1 < d2 ? TPair{d1, v1, d2, v2} : TPair{d2, v2, d1, v1};
}

}  // namespace

std::vector<std::vector<int>> PairwiseCombinations(const std::vector<int>& sizes) {
  const std::size_t n = sizes.size();
  if (n == 0) return {{}};
  std::vector<std::vector<int>> picks;
  if (n == 1) {
    for (int v = 0; v < sizes[0]; ++v) picks.push_back({v});
    return picks;
  }
  std::set<TPair> open;
  for (std::size_t a = 0; a < n; ++a)
    for (std::size_t b = a + 1; b < n; ++b)
      for (int va = 0; va < sizes[a]; ++va)
        for (int vb = 0; vb < sizes[b]; ++vb) open.insert({a, va, b, vb});
  // Greedy: the first pair still open, then each other dimension the value
  // that meets the most open pairs with the values chosen so far.
  while (!open.empty()) {
    const auto [a, va, b, vb] = *open.begin();
    std::vector<int> pick(n, -1);
    pick[a] = va;
    pick[b] = vb;
    for (std::size_t d = 0; d < n; ++d) {
      if (pick[d] >= 0) continue;
      int best = 0, bestMet = -1;
      for (int v = 0; v < sizes[d]; ++v) {
        int met = 0;
        for (std::size_t e = 0; e < n; ++e)
          if (e != d && pick[e] >= 0) met += int(open.count(PairOf(d, v, e, pick[e])));
        if (met > bestMet) best = v, bestMet = met;
      }
      pick[d] = best;
    }
    for (std::size_t x = 0; x < n; ++x)
      for (std::size_t y = x + 1; y < n; ++y) open.erase({x, pick[x], y, pick[y]});
    picks.push_back(std::move(pick));
  }
  return picks;
}

}  // namespace paintbounds_test
