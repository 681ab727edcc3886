#pragma once
// What the machine users of the module's windows share: the seeded dice that
// draw a sequence, the long run's seeds and length, and the shrinking of a
// failing sequence (its prefix up to the finding, then runs of earlier
// actions left out while the rest still fails) with its replay line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace machine_user_runner {

// The same seed draws the same sequence everywhere; Salt keeps the users' apart.
template <std::uint64_t Salt>
class TSeededDice {
public:
  explicit TSeededDice(std::uint64_t seed) : FState(seed) { FState = Next() ^ Salt; }
  std::uint64_t Next() {
    std::uint64_t z = (FState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  unsigned Below(unsigned n) { return n ? unsigned(Next() % n) : 0; }
  bool Chance(unsigned percent) { return Below(100) < percent; }

private:
  std::uint64_t FState;
};

// One of the kinds in Weights (kind, weight), drawn by its weight.
template <class TDice, class TKind, std::size_t N>
TKind Weighted(TDice& dice, const std::pair<TKind, unsigned> (&weights)[N]) {
  unsigned total = 0;
  for (const auto& w : weights) total += w.second;
  unsigned pick = dice.Below(total);
  for (const auto& w : weights) {
    if (pick < w.second) return w.first;
    pick -= w.second;
  }
  return weights[0].first;
}

struct TFinding {
  std::size_t Index = 0;  // the action after which the oracle found it
  std::string Text;
};

// The long run's seeds and length: TVK_MACHINE_USER_SEEDS=first:count, TVK_MACHINE_USER_ACTIONS.
struct TLongRun {
  std::uint64_t First = 100, Count = 20;
  std::size_t Actions = 300;

  static TLongRun FromEnvironment() {
    TLongRun run;
    unsigned long long first = run.First, count = run.Count;
    if (const char* seeds = std::getenv("TVK_MACHINE_USER_SEEDS")) std::sscanf(seeds, "%llu:%llu", &first, &count);
    run.First = first;
    run.Count = count;
    if (const char* length = std::getenv("TVK_MACHINE_USER_ACTIONS")) run.Actions = std::size_t(std::atoi(length));
    return run;
  }
};

// Variable's "seed:count:i,j,k": the seed, the sequence's length and the actions chosen.
inline bool ReplayFrom(const char* variable, std::uint64_t& seed, std::size_t& count, std::vector<std::size_t>& chosen) {
  const char* replay = std::getenv(variable);
  unsigned long long s = 0, n = 0;
  int used = 0;
  if (!replay || std::sscanf(replay, "%llu:%llu:%n", &s, &n, &used) != 2) return false;
  seed = s;
  count = std::size_t(n);
  for (const char* at = replay + used; *at;) {
    char* end = nullptr;
    chosen.push_back(std::size_t(std::strtoul(at, &end, 10)));
    at = *end == ',' ? end + 1 : end;
  }
  return true;
}

// Plays Actions (Play: the actions, answering the finding or none), adds the
// actions played clean to Clean, and reports a finding shrunk, with the line
// (Variable=seed:count:i,j,k) that replays it. True when it found one.
template <class TAction, class TPlay>
bool PlayAndShrink(const char* user, const char* variable, std::uint64_t seed, const std::vector<TAction>& actions,
                   TPlay&& play, std::size_t& clean, unsigned maxReplays = 120) {
  std::printf("%s seed %llu: %zu actions\n", user, static_cast<unsigned long long>(seed), actions.size());
  std::fflush(stdout);
  const std::optional<TFinding> found = play(actions);
  if (!found) {
    clean += actions.size();
    return false;
  }
  clean += found->Index;
  std::vector<std::size_t> ids;
  for (std::size_t k = 0; k <= found->Index; ++k) ids.push_back(k);
  const auto pick = [&actions](const std::vector<std::size_t>& chosen) {
    std::vector<TAction> picked;
    for (std::size_t id : chosen) picked.push_back(actions[id]);
    return picked;
  };
  TFinding last = *found;
  if (const std::optional<TFinding> again = play(pick(ids))) {
    last = *again;
    ids.resize(again->Index + 1);
    unsigned tries = 0;
    for (std::size_t run = std::max<std::size_t>(1, ids.size() / 2); run >= 1 && tries < maxReplays; run /= 2) {
      for (std::size_t from = 0; from + run < ids.size() && tries < maxReplays; ++tries) {
        std::vector<std::size_t> fewer = ids;
        fewer.erase(fewer.begin() + std::ptrdiff_t(from), fewer.begin() + std::ptrdiff_t(from + run));
        if (const std::optional<TFinding> still = play(pick(fewer))) {
          ids = fewer;
          ids.resize(still->Index + 1);
          last = *still;
        } else {
          from += run;
        }
      }
      if (run == 1) break;
    }
  } else {
    std::printf("  (the prefix did not fail again: the whole sequence is kept)\n");
    ids.clear();
    for (std::size_t k = 0; k < actions.size(); ++k) ids.push_back(k);
  }
  std::string listing, replay;
  for (std::size_t id : ids) {
    listing += "  " + std::to_string(id) + ": " + actions[id].Text() + "\n";
    replay += (replay.empty() ? "" : ",") + std::to_string(id);
  }
  ADD_FAILURE() << user << " seed " << seed << ", action " << found->Index << ": " << found->Text << "\nshrunk to "
                << ids.size() << " actions, failing at the last (" << last.Text << "):\n"
                << listing << "replay: " << variable << "=" << seed << ":" << actions.size() << ":" << replay;
  return true;
}

// The long run: PlaySeed(seed, actions, clean) for each seed of the environment's.
template <class TPlaySeed>
void LongRun(TPlaySeed&& playSeed) {
  const TLongRun run = TLongRun::FromEnvironment();
  std::size_t clean = 0;
  for (std::uint64_t seed = run.First; seed < run.First + run.Count; ++seed) playSeed(seed, run.Actions, clean);
  std::printf("%zu actions played clean\n", clean);
}

// The actions Variable names (seed:count:i,j,k) drawn by Draw(seed, count),
// played by Play: none found.
template <class TDraw, class TPlay>
void Replay(const char* variable, TDraw&& draw, TPlay&& play) {
  std::uint64_t seed = 0;
  std::size_t count = 0;
  std::vector<std::size_t> ids;
  ASSERT_TRUE(ReplayFrom(variable, seed, count, ids)) << variable;
  const auto all = draw(seed, count);
  std::remove_const_t<decltype(all)> chosen;
  for (std::size_t id : ids) chosen.push_back(all.at(id));
  const std::optional<TFinding> found = play(chosen);
  EXPECT_FALSE(found) << "action " << found->Index << ": " << found->Text;
}

}  // namespace machine_user_runner
