// Rounding half to even that raises instead of wrapping, and the seedable
// generator whose sequence repeats exactly.
#include <gtest/gtest.h>

#include "Maths.h"

#include <cmath>
#include <limits>

using namespace tvk;

namespace {

// Only an exact tie takes the even rule: 1.5 rises to 2 and 2.5 falls to 2, while 2.4999 and
// 2.5001 go to the nearer whole number.
TEST(Round, HalvesGoToTheEvenNeighbour) {
  const struct {
    double Value;
    std::int64_t Result;
  } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2}, {127.5, 128},
               {126.5, 126}, {2.4999, 2}, {2.5001, 3}, {-7.2, -7}, {1e15 + 0.5, 1000000000000000}};
  for (const auto& c : cases) EXPECT_EQ(c.Result, Round(c.Value)) << c.Value;
}

TEST(Round, RaisesForNaNInfinityAndResultsOutOfRange) {
  EXPECT_THROW(Round(std::numeric_limits<double>::quiet_NaN()), EInvalidOp);
  EXPECT_THROW(Round(std::numeric_limits<double>::infinity()), EInvalidOp);
  EXPECT_THROW(Round(9.3e18), EInvalidOp);
  // 3e9 fits in 64 bits but not in an int, so the narrower function needs a range check of its
  // own.
  EXPECT_THROW(RoundToInt(3e9), EInvalidOp);
  // The range is judged after rounding: this value lies below the smallest int but rounds to it.
  EXPECT_EQ(-2147483647 - 1, RoundToInt(-2147483648.4));
}

TEST(TryRound, AnswersFalseWhereRoundRaisesAndLeavesTheResult) {
  std::int64_t result = 7;
  // As a double, 9223372036854775807.0 becomes 2^63, one past the largest result, and the last
  // value is the next double below -2^63.
  for (double v : {std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity(),
                   9223372036854775807.0, -9223372036854777856.0}) {
    EXPECT_FALSE(TryRound(v, result)) << v;
    EXPECT_EQ(7, result) << v;
  }
  ASSERT_TRUE(TryRound(-9223372036854775808.0, result));
  EXPECT_EQ(std::numeric_limits<std::int64_t>::min(), result);
  ASSERT_TRUE(TryRound(2.5, result));
  EXPECT_EQ(2, result);
}

TEST(Random, ASeedGivesTheSameSequenceWithinItsRange) {
  SetRandSeed(1234);
  int first[8];
  for (int& v : first) v = Random(10);
  SetRandSeed(1234);
  for (int v : first) EXPECT_EQ(v, Random(10));
  SetRandSeed(99);
  for (int i = 0; i < 1000; ++i) {
    int v = Random(7);
    ASSERT_TRUE(v >= 0 && v < 7);
    double d = Random();
    ASSERT_TRUE(d >= 0 && d < 1);
  }
  EXPECT_EQ(0, Random(0));
  // The generator's own step: seed * 0x08088405 + 1.
  SetRandSeed(0);
  // From seed 0 the step gives 0 * 0x08088405 + 1 = 1, whatever number Random returns.
  Random(1);
  EXPECT_EQ(1u, RandSeed());
}

}  // namespace
