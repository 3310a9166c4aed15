/*
 * Checks the conversion of double to int at zero, at both ends of the range, and for infinities
 * and NaN, where a plain cast would be undefined.
 */
#include "kshared/Truncation.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(TruncationTest, TowardZeroSaturatingAtTheEndsOfIntAndNaNIsZero) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    int expected;
  };
  // 2147483647.5 still truncates into range; 2147483648.0 is the first whole value to saturate.
  // The minimum is written as a subtraction because 2147483648 does not fit an int literal.
  const Case cases[] = {
      {0.0, 0},
      {2.9, 2},
      {-2.9, -2},
      {-0.5, 0},
      {7.0, 7},
      {-7.0, -7},
      {2147483646.9, 2147483646},
      {2147483647.0, 2147483647},
      {2147483647.5, 2147483647},
      {2147483648.0, 2147483647},
      {1e12, 2147483647},
      {kInf, 2147483647},
      {-2147483647.9, -2147483647},
      {-2147483648.0, -2147483647 - 1},
      {-2147483649.0, -2147483647 - 1},
      {-1e12, -2147483647 - 1},
      {-kInf, -2147483647 - 1},
      {std::numeric_limits<double>::quiet_NaN(), 0},
      {-std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kshared::TruncatedToInt(c.value), c.expected) << c.value;
  }
}

}  // namespace
