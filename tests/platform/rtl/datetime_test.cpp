/*
 * Checks the conversion of calendar dates and times to serial day numbers counted from 30/12/1899
 * and back, and to and from Firebird's integer forms. Dates and times that do not exist must throw
 * EConvertError.
 */
#include "platform/rtl/datetime.h"

#include <gtest/gtest.h>

#include "platform/rtl/exceptions.h"

TEST(DateTime, EncodesKnownDays) {
  struct Case { int y, m, d; double serial; } cases[] = {
      {1899, 12, 30, 0}, {1899, 12, 31, 1}, {1899, 12, 29, -1}, {1900, 1, 1, 2},
      {2000, 2, 29, 36585}, {2024, 1, 1, 45292}, {1, 1, 1, -693593}, {9999, 12, 31, 2958465}};
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.serial) << c.y << "-" << c.m << "-" << c.d;
    const auto p = DecodeDateTime(c.serial);
    EXPECT_EQ(p.year, c.y);
    EXPECT_EQ(p.month, c.m);
    EXPECT_EQ(p.day, c.d);
  }
}

TEST(DateTime, NegativeValuesKeepTheTimeOfDayAsFraction) {
  const TDateTime v = EncodeDateTime({1899, 12, 29, 6, 0, 0, 0});
  // The whole part is the day and the size of the fraction is the time: day -1 at 6/24 gives
  // -1.25, not -0.75.
  EXPECT_DOUBLE_EQ(v, -1.25);
  const auto p = DecodeDateTime(v);
  EXPECT_EQ(p.day, 29);
  EXPECT_EQ(p.hour, 6);
}

TEST(DateTime, DecodeRoundsToTheMillisecond) {
  // The last millisecond of a day. Cutting off the inexact fraction could give 998, and coarser
  // rounding would move to the next day.
  const TDateTime v = EncodeDateTime({2024, 3, 15, 23, 59, 59, 999});
  const auto p = DecodeDateTime(v);
  EXPECT_EQ(p.hour, 23);
  EXPECT_EQ(p.minute, 59);
  EXPECT_EQ(p.second, 59);
  EXPECT_EQ(p.msec, 999);
}

TEST(DateTime, RejectsDatesThatDoNotExist) {
  EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
  EXPECT_THROW(EncodeDate(2024, 13, 1), EConvertError);
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
}

TEST(DateTime, FirebirdFormsRoundTrip) {
  // 17/11/1858 is Firebird's day 0.
  EXPECT_EQ(ToFirebirdDate(EncodeDate(1858, 11, 17)), 0);
  const TDateTime v = EncodeDateTime({2021, 6, 30, 13, 45, 10, 250});
  // The unit is a ten-thousandth of a second: 13:45:10 is 49510 seconds, and 250 ms adds 2500
  // units.
  EXPECT_EQ(ToFirebirdTime(v), ((13u * 60 + 45) * 60 + 10) * 10000 + 2500);
  EXPECT_DOUBLE_EQ(FromFirebirdTimestamp(ToFirebirdDate(v), ToFirebirdTime(v)), v);
}
