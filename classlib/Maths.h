#pragma once
// Number helpers with the class library's rules: rounding half to even that
// raises instead of wrapping, and a seedable pseudo-random generator whose
// sequence is the same on every machine (tests and pictures repeat exactly).
#include "Exception.h"

#include <cstdint>

namespace tvk {

// The largest size a program can give a control: a width, height, indent,
// count, step or interval. Past any screen, yet small enough that a product of
// two of them is exact in 64 bits and a handful of them added fit in an int.
constexpr int kMaxSize = 1 << 20;

// A size brought into [Low, High] (by default [0, kMaxSize]): setters clamp
// what a program gives them, never refuse it, and a sum or product worked out
// in 64 bits is clamped here before it is stored or handed to the system.
constexpr int ClampSize(std::int64_t value, int low = 0, int high = kMaxSize) {
  return value < low ? low : value > high ? high : int(value);
}

// The farthest content laid out item after item reaches (columns side by
// side, bands, a complex row's items): their sizes, each up to kMaxSize, are
// added in 64 bits, and content longer than this is shared out over it, so
// every item keeps a place of its own that a scroll position reaches, and a
// place plus a few sizes still fits in an int.
constexpr int kMaxExtent = 1 << 30;

// Value × Numerator ÷ Denominator in 64 bits, rounded as the system's MulDiv
// rounds (halves away from 0). The caller keeps Denominator from 0.
constexpr std::int64_t MulDiv64(std::int64_t value, std::int64_t numerator, std::int64_t denominator) {
  std::int64_t product = value * numerator;
  if (denominator < 0) product = -product, denominator = -denominator;
  return product >= 0 ? (product + denominator / 2) / denominator : -((-product + denominator / 2) / denominator);
}

// How a centring rounds the half pixel left over: toward zero (a plain
// division), down, or away from zero (as the system's MulDiv does).
enum class TcxHalving { hvTowardZero, hvDown, hvAwayFromZero };

// Where a part ASize long starts centred between ALow and AHigh. The sum is
// taken in 64 bits, as the ends may lie at either end of an int (a rectangle
// far off the canvas keeps its part off it too), and the start is kept
// within an int.
constexpr int CenteredStart(int ALow, int AHigh, int ASize, TcxHalving AHalving = TcxHalving::hvTowardZero) {
  const std::int64_t twice = std::int64_t(ALow) + AHigh - ASize;
  std::int64_t start = twice / 2;
  if (twice % 2 != 0) {
    if (AHalving == TcxHalving::hvDown && twice < 0) --start;
    else if (AHalving == TcxHalving::hvAwayFromZero) start += twice < 0 ? -1 : 1;
  }
  return ClampSize(start, INT32_MIN, INT32_MAX);
}

// Raised for NaN, infinities and results outside the integer range.
class EInvalidOp : public Exception {
public:
  using Exception::Exception;
};

// Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
std::int64_t Round(double value);
// Round that answers false for NaN, infinities and results outside the
// integer range instead of raising; Result is then left as it was.
bool TryRound(double value, std::int64_t& result);
// Round narrowed to int; raises EInvalidOp when the result does not fit.
int RoundToInt(double value);

// The generator's state: the same seed gives the same sequence.
std::uint32_t RandSeed();
void SetRandSeed(std::uint32_t seed);
// Seeds from the clock.
void Randomize();
// A number in [0, 1).
double Random();
// An integer in [0, range); 0 for a range of 0 or less.
int Random(int range);

}  // namespace tvk
