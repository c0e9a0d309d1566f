/*
 * Pins down how Redondear rounds a double to a number of decimals: halves move away from zero, and
 * a value counts as a half when it reads so at 15 significant digits, even if its binary form lies
 * slightly below. The sweeps and the non-finite cases cover inputs that must come back unchanged.
 */
#include "platform/rtl/rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(Redondear, HalvesGoAwayFromZero) {
  // Negative decimals round to the left of the point: with -2, 1250 is 12.5 hundreds and gives
  // 1300, while -1249 is -12.49 hundreds and gives -1200.
  struct Case { double value; int decimals; double expected; } cases[] = {
      {1.005, 2, 1.01},  // 100.49999999999999 + 0.5 in double: just below 101
      {-1.005, 2, -1.01},
      {1.115, 2, 1.12},
      {2.675, 2, 2.68},
      {0.125, 2, 0.13},
      {2.5, 0, 3},
      {-2.5, 0, -3},
      {0.5, 0, 1},
      {-0.5, 0, -1},
      {0.4999, 0, 0},
      {1.0049999, 2, 1},
      {0.49999999999999, 0, 0},    // below the half at 15 digits
      {0.4999999999999999, 0, 1},  // the half at 15 digits
      {1234.5678, 4, 1234.5678},
      {1234.56785, 4, 1234.5679},
      {0, 2, 0},
      {1250, -2, 1300},
      {-1249, -2, -1200},
      {1e16, 2, 1e16},            // exponent form: plain floor
      {1.5e13, 2, 1.5e13},        // 1.5E15 scaled: exponent form with a "."
      {123456789012.345, 2, 123456789012.35},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Redondear(c.value, c.decimals), c.expected) << c.value << " " << c.decimals;
}

TEST(Redondear, ValuesAlreadyRoundedComeBackUnchanged) {
  for (int i = -300000; i <= 300000; ++i) {
    // The division yields the double nearest to the decimal, so exact equality is the right check,
    // here from -3000 to 3000.
    const double cents = i / 100.0;
    ASSERT_EQ(Redondear(cents, 2), cents) << cents;
    const double ten_thousandths = i / 10000.0;
    ASSERT_EQ(Redondear(ten_thousandths, 4), ten_thousandths) << ten_thousandths;
  }
}

TEST(Redondear, NonFiniteValuesPassThrough) {
  // NaN compares unequal even to itself, so EXPECT_EQ could not be used.
  EXPECT_TRUE(std::isnan(Redondear(std::numeric_limits<double>::quiet_NaN(), 2)));
  EXPECT_EQ(Redondear(std::numeric_limits<double>::infinity(), 2),
            std::numeric_limits<double>::infinity());
  EXPECT_EQ(Redondear(-std::numeric_limits<double>::infinity(), 2),
            -std::numeric_limits<double>::infinity());
}
