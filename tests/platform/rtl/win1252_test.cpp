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
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(Utf8ToWin1252(Win1252ToUtf8(all)), all);
}
