/*
 * Pins down the conversions between numbers and text through tables of inputs and expected
 * results. Parsing comes in a throwing form, a Try form that leaves its output alone on failure
 * and a Def form that returns a fallback, and the reject tests run all three on the same bad
 * texts. Formatting has a general form with a limit on significant digits, and patterns with
 * optional separators.
 */
#include "platform/rtl/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/rtl/exceptions.h"

TEST(NumberText, IntToStrCoversTheWholeRange) {
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(-42), "-42");
  EXPECT_EQ(IntToStr(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
}

TEST(NumberText, StrToIntAcceptsWhatTheErpWrites) {
  // Hexadecimal texts may fill all 32 bits and are taken as the bit pattern, so $FFFFFFFF is -1. A
  // sign may stand before the prefix, and leading spaces are skipped.
  struct Case { const char* text; std::int32_t value; } cases[] = {
      {"0", 0},         {"123", 123},          {"+7", 7},           {"-15", -15},
      {"   42", 42},    {"007", 7},            {"$1A", 26},         {"0x1a", 26},
      {"-$10", -16},    {"$FFFFFFFF", -1},     {"2147483647", 2147483647},
      {"-2147483648", std::numeric_limits<std::int32_t>::min()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
    std::int32_t v = 0;
    EXPECT_TRUE(TryStrToInt(c.text, v)) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
}

TEST(NumberText, StrToIntRejectsBadTexts) {
  // Only leading spaces are skipped: a trailing one or a leading tab is refused. $100000000 needs
  // 33 bits, and 2147483648 is one past the maximum.
  for (const char* text : {"", " ", "42 ", "4 2", "1.5", "abc", "12a", "$", "0x", "--1", "+-1", "- 1",
                           "2147483648", "-2147483649", "$100000000", "\t5"}) {
    EXPECT_THROW(StrToInt(text), EConvertError) << text;
    std::int32_t v = 99;
    EXPECT_FALSE(TryStrToInt(text, v)) << text;
    EXPECT_EQ(v, 99) << "a failed Try must leave the value: " << text;
    EXPECT_EQ(StrToIntDef(text, -3), -3) << text;
  }
}

TEST(NumberText, StrToInt64TakesTheWiderRange) {
  EXPECT_EQ(StrToInt64("9223372036854775807"), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(StrToInt64("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(StrToInt64(" 2147483648"), 2147483648LL);
  EXPECT_EQ(StrToInt64("$FFFFFFFFFFFFFFFF"), -1);
  EXPECT_THROW(StrToInt64("9223372036854775808"), EConvertError);
  EXPECT_EQ(StrToInt64Def("x", 5), 5);
}

TEST(NumberText, FloatToStrGeneralForm) {
  // Values are rounded to 15 significant digits before the form is chosen: 999999999999999.9
  // becomes 1E15, which has 16 integer digits and so takes the exponent. Small values stay plain
  // down to 0.00001. Negative zero loses its sign.
  struct Case { double value; const char* text; } cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {12.5, "12.5"},
      {-0.5, "-0.5"},
      {100, "100"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {1e14, "100000000000000"},
      {123456789012345.0, "123456789012345"},
      {1e15, "1E15"},
      {999999999999999.9, "1E15"},
      {1.5e20, "1.5E20"},
      {123456789012345678.0, "1.23456789012346E17"},
      {0.0001, "0.0001"},
      {0.00012345, "0.00012345"},
      {0.00005, "0.00005"},
      {0.00001, "0.00001"},
      {-0.00001, "-0.00001"},
      {0.0000099999, "9.9999E-6"},
      {0.0000099999999999999999, "0.00001"},  // 1E-5 once rounded to 15 digits
      {1e-6, "1E-6"},
      {-2.5e-7, "-2.5E-7"},
      {1.7976931348623157e308, "1.79769313486232E308"},
      {std::numeric_limits<double>::quiet_NaN(), "NAN"},
      {std::numeric_limits<double>::infinity(), "INF"},
      {-std::numeric_limits<double>::infinity(), "-INF"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.value), c.text) << c.text;
}

// Fewer digits (single-precision columns): the plain form ends where the digits do.
TEST(NumberText, FloatToStrGeneralWithFewerDigits) {
  // The switch to an exponent follows the precision. 12345678 has 8 integer digits against 7,
  // giving 1.234568E7, and 9999999.6 first rounds up to 10000000. The limit of 0.00001 for small
  // values stays the same.
  struct Case { double value; int precision; const char* text; } cases[] = {
      {0.1f, 7, "0.1"},
      {1234567, 7, "1234567"},
      {12345678, 7, "1.234568E7"},
      {9999999.6, 7, "1E7"},
      {0.00001, 7, "0.00001"},
      {0.000001, 7, "1E-6"},
      {2.0 / 3, 3, "0.667"},
      {2.0 / 3, 0, "0.666666666666667"},   // out of range: 15
      {2.0 / 3, 17, "0.666666666666667"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToStrGeneral(c.value, c.precision), c.text) << c.text;
}

TEST(NumberText, StrToFloatAcceptsPointOrCommaAndExponent) {
  // Unlike the integer texts, these may end in spaces as well. Either mark works as the decimal
  // one, and digits may be missing on one side of it.
  struct Case { const char* text; double value; } cases[] = {
      {"12.5", 12.5},  {"12,5", 12.5},   {"-0,25", -0.25}, {"+3", 3},        {" 7.5 ", 7.5},
      {"1E15", 1e15},  {"1.5e-3", 1.5e-3}, {"2,5E+2", 250}, {".5", 0.5},     {"5.", 5},
      {"0.3", 0.3},    {"-1.5E-300", -1.5e-300},
  };
  for (const auto& c : cases) EXPECT_EQ(StrToFloat(c.text), c.value) << c.text;
}

TEST(NumberText, StrToFloatRejectsBadTexts) {
  // At least one digit is needed, two marks are too many, and 1e999 is refused because it doesn't
  // fit a double, not turned into infinity.
  for (const char* text : {"", "  ", "abc", "1.2.3", "1,2.3", "1 000", "1e", "1e+", "e5", ".", "-",
                           "inf", "nan", "0x10", "1.5x", "1e999"}) {
    EXPECT_THROW(StrToFloat(text), EConvertError) << text;
    double v = 9;
    EXPECT_FALSE(TryStrToFloat(text, v)) << text;
    EXPECT_EQ(v, 9) << text;
    EXPECT_EQ(StrToFloatDef(text, -1.5), -1.5) << text;
  }
}

TEST(NumberText, FloatToStrReadsBackToTheSameText) {
  // Compares texts and not values: 15 digits don't always identify a double, so 1.0 / 7 comes back
  // as a slightly different one.
  for (const double v : {0.1, 1234.5678, -98765.4321e-9, 6.02214076e23, 1.0 / 7}) {
    const std::string text = FloatToStr(v);
    EXPECT_EQ(FloatToStr(StrToFloat(text)), text);
  }
}

TEST(NumberText, FormatFloatPatterns) {
  // Halves go away from zero, so -12.5 gives -13. Semicolons separate patterns for positive,
  // negative and zero values; -0.001 rounds to zero at two decimals and takes the third. The group
  // mark defaults to a space, and an empty pattern gives the general form.
  struct Case { const char* pattern; double value; const char* text; } cases[] = {
      {"0", 12.5, "13"},
      {"0", -12.5, "-13"},
      {"0", 0.4, "0"},
      {"0", -0.4, "0"},  // never "-0"
      {"00", 7, "07"},
      {"00", 123, "123"},
      {"0.00", 1.005, "1.01"},  // 1.005 is 1.00499999999999989... in binary
      {"0.00", 2.675, "2.68"},
      {"0.00", -1.005, "-1.01"},
      {"0.00", 3, "3.00"},
      {"0.00", 0.999, "1.00"},
      {"0.00", 99.995, "100.00"},
      {"0.00", 0, "0.00"},
      {"0.####", 1.5, "1.5"},
      {"0.####", 2, "2"},
      {"0.####", 0.123456, "0.1235"},
      {"#,##0.00", 1234567.891, "1 234 567.89"},
      {"#,##0.00", 999.999, "1 000.00"},
      {"#,##0.00", -1234.5, "-1 234.50"},
      {"#,##0.00", 12, "12.00"},
      {"#,##0", 1234567, "1 234 567"},
      {"0.00", 1e20, "100000000000000000000.00"},
      {"0.00 \"EUR\"", 5.5, "5.50 EUR"},
      {"0.00;(0.00)", -5.5, "(5.50)"},
      {"0.00;(0.00);'cero'", 0, "cero"},
      {"0.00;(0.00);'cero'", -0.001, "cero"},
      {"", 12.5, "12.5"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatFloat(c.pattern, c.value), c.text) << c.pattern << " " << c.value;
}

// Spanish separators: the pattern keeps its meaning, only the written marks change.
TEST(NumberText, FormatFloatSeparators) {
  const TSeparadores es{',', '.'};
  // In the pattern the comma still asks for grouping and the point still marks the decimals, so
  // 1234567.891 gives 1.234.567,89. The negative part spells out its own minus sign.
  struct Case { const char* pattern; double value; const char* text; } cases[] = {
      {",0.00;-,0.00", 1234567.891, "1.234.567,89"},
      {",0.00;-,0.00", -1234.5, "-1.234,50"},
      {",0.", 1234, "1.234"},  // no decimals: no separator
      {"0.####", 0.5, "0,5"},
      {"0.00", 0, "0,00"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatFloat(c.pattern, c.value, es), c.text) << c.pattern << " " << c.value;
}
