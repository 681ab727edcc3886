/*
 * Rounds doubles to integers, halves to even, and draws pseudo-random numbers. The raising
 * rounders go through TryRound. Both Random overloads step one shared seed, so a call to either
 * moves the other's sequence on.
 */
#include "Maths.h"

#include <windows.h>

#include <cmath>
#include <limits>

namespace tvk {

namespace {

std::uint32_t gRandSeed = 0;

// One step of the linear congruential generator.
std::uint32_t NextRandom() {
  gRandSeed = gRandSeed * 0x08088405u + 1u;
  return gRandSeed;
}

}  // namespace

bool TryRound(double value, std::int64_t& result) {
  // 2^63 is exactly representable; anything at or beyond it cannot be an int64.
  constexpr double kLimit = 9223372036854775808.0;
  // NaN fails both comparisons, so it needs its own test; -2^63 itself fits and passes.
  if (std::isnan(value) || value >= kLimit || value < -kLimit) return false;
  double whole = std::floor(value);
  double fraction = value - whole;
  // Works below zero too: -2.5 floors to -3, which is odd, so it goes up to -2.
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
  if (whole >= kLimit) return false;
  result = static_cast<std::int64_t>(whole);
  return true;
}

std::int64_t Round(double value) {
  std::int64_t result = 0;
  if (!TryRound(value, result)) throw EInvalidOp(L"Invalid floating point operation");
  return result;
}

int RoundToInt(double value) {
  std::int64_t r = Round(value);
  if (r < std::numeric_limits<int>::min() || r > std::numeric_limits<int>::max())
    throw EInvalidOp(L"Invalid floating point operation");
  return static_cast<int>(r);
}

std::uint32_t RandSeed() { return gRandSeed; }
void SetRandSeed(std::uint32_t seed) { gRandSeed = seed; }

void Randomize() {
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  gRandSeed = static_cast<std::uint32_t>(counter.QuadPart);
}

double Random() { return double(NextRandom()) / 4294967296.0; }

int Random(int range) {
  // Returns before a step, so the seed stays put.
  if (range <= 0) return 0;
  // Keeps the product's high half: state 0x80000000 with range 6 gives 3.
  return static_cast<int>((std::uint64_t(NextRandom()) * std::uint64_t(range)) >> 32);
}

}  // namespace tvk
