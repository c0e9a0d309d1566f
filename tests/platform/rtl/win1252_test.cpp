/*
 * Checks the conversion between UTF-8 and Windows-1252 in both directions. Characters with a
 * single-byte form must survive the trip, and those without one become a question mark. A
 * well-formed character gives one replacement however many bytes it has, while an overlong form
 * gives one for each byte.
 */
#include "platform/rtl/win1252.h"

#include <gtest/gtest.h>

TEST(Win1252, ConvertsBothWays) {
  struct Case { const char* utf8; const char* cp; } cases[] = {
      {"abc", "abc"}, {"\xC3\x81lmac\xC3\xA9n", "\xC1lmac\xE9n"}, {"\xC3\xB1", "\xF1"},
      {"\xE2\x82\xAC", "\x80"}, {"\xC5\xA0\xE2\x80\x9C\xE2\x80\x9D", "\x8A\x93\x94"}, {"", ""}};
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToWin1252(c.utf8), c.cp) << c.utf8;
    EXPECT_EQ(Win1252ToUtf8(c.cp), c.utf8) << c.utf8;
  }
}

TEST(Win1252, ReplacesWhatItCannotRepresent) {
  EXPECT_EQ(Utf8ToWin1252("a\xE4\xB8\xAD" "b"), "a?b");  // CJK
  EXPECT_EQ(Utf8ToWin1252("\xF0\x9F\x98\x80"), "?");      // emoji, one replacement
  EXPECT_EQ(Utf8ToWin1252("x\xC3"), "x?");                // truncated sequence
  EXPECT_EQ(Utf8ToWin1252("\xC0\xAF"), "??");             // overlong form: each byte
}

TEST(Win1252, EveryByteRoundTrips) {
  std::string all;
  // The range takes in bytes to which Windows-1252 assigns no character, such as 0x81; they can
  // return only because they map to the control code of the same value, C2 81 in UTF-8.
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(Utf8ToWin1252(Win1252ToUtf8(all)), all);
}

// Two- and three-byte forms at both ends of the range, between and beside ASCII
// and each other.
TEST(Win1252, HighBytesTakeTheirFullFormWhereverTheyStand) {
  struct Case { char byte; const char* utf8; } cases[] = {
      {'\x80', "\xE2\x82\xAC"}, {'\x81', "\xC2\x81"}, {'\x99', "\xE2\x84\xA2"}, {'\x9F', "\xC5\xB8"},
      {'\xA0', "\xC2\xA0"},     {'\xC1', "\xC3\x81"}, {'\xFF', "\xC3\xBF"}};
  for (const auto& c : cases) {
    const std::string b(1, c.byte);
    const std::string u = c.utf8;
    EXPECT_EQ(Win1252ToUtf8(b), u) << int(static_cast<unsigned char>(c.byte));
    EXPECT_EQ(Win1252ToUtf8("x" + b + "yz" + b + b), "x" + u + "yz" + u + u)
        << int(static_cast<unsigned char>(c.byte));
  }
  // Joins all the cases with no ASCII between them, so 7 bytes must grow to 16 with two- and
  // three-byte forms side by side.
  std::string all, expected;
  for (const auto& c : cases) {
    all += c.byte;
    expected += c.utf8;
  }
  EXPECT_EQ(Win1252ToUtf8(all), expected);
}
