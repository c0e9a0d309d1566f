#include "platform/rtl/uue.h"

#include <gtest/gtest.h>

#include "platform/rtl/exceptions.h"

namespace {

std::string Counting(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>(i);
  return s;
}

const std::string kLine45Blank = R"uu(M  $" P0%!@<("0H+# T.#Q 1$A,4%187&!D:&QP='A\@(2(C)"4F)R@I*BLL)uu";
const std::string kLine45Grave = R"uu(M``$"`P0%!@<("0H+#`T.#Q`1$A,4%187&!D:&QP='A\@(2(C)"4F)R@I*BLL)uu";

struct Vector {
  std::string bytes, blank_fill, grave_fill;
};

const Vector kVectors[] = {
    {"", "", ""},
    {"vortexgum", ")=F]R=&5X9W5M", ")=F]R=&5X9W5M"},
    {"a", "!80  ", "!80``"},
    {"ab", "\"86( ", "\"86(`"},
    {"abc", "#86)C", "#86)C"},
    {std::string("\0", 1), "!    ", "!````"},
    {std::string("\0\xFF\0\xFF", 4), "$ /\\ _P  ", "$`/\\`_P``"},
    {"\xFF\xFF\xFF", "#____", "#____"},
    {Counting(45), kLine45Blank, kLine45Grave},
    {Counting(46), kLine45Blank + "\r\n!+0  ", kLine45Grave + "\r\n!+0``"},
};

}  // namespace

TEST(Uue, KnownAnswersInBothFills) {
  for (const auto& v : kVectors) {
    SCOPED_TRACE(v.blank_fill);
    EXPECT_EQ(EncodeUUE(v.bytes), v.blank_fill);
    EXPECT_EQ(EncodeUUE(v.bytes, '`'), v.grave_fill);
    EXPECT_EQ(DecodeUUE(v.blank_fill), v.bytes);
    EXPECT_EQ(DecodeUUE(v.grave_fill), v.bytes);
  }
}

TEST(Uue, EveryByteRoundTripsOverSeveralLines) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string encoded = EncodeUUE(all);
  EXPECT_EQ(encoded.find("\r\n", 61), 61u);  // 1 + 60 characters per full line
  EXPECT_EQ(DecodeUUE(encoded), all);
  EXPECT_EQ(DecodeUUE(EncodeUUE(all, '`')), all);
}

TEST(Uue, DecodesLooseLineForms) {
  // LF endings, a final line break, a terminating zero-length line.
  EXPECT_EQ(DecodeUUE(kLine45Grave + "\n!+0``\n`\n"), Counting(46));
  // Trailing blank fill trimmed away by an ini reader.
  EXPECT_EQ(DecodeUUE("!80"), "a");
  EXPECT_EQ(DecodeUUE("!0"), "@");
  EXPECT_EQ(DecodeUUE("!"), std::string("\0", 1));
  EXPECT_EQ(DecodeUUE("$ /\\ _P"), std::string("\0\xFF\0\xFF", 4));
}

TEST(Uue, RejectsMalformedText) {
  const char* bad[] = {
      "!8a  ",     // lower-case letter is above 96
      "!80\t ",    // control character
      " x",        // a zero-length line with characters
      "#86)C86)",  // more characters than 3 bytes use
      "!80   ",    // one fill too many
      "\x7F",      // length character outside 32..96
  };
  for (const char* text : bad) EXPECT_THROW(DecodeUUE(text), EConvertError) << text;
}
