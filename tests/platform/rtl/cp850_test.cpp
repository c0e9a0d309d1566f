#include "platform/rtl/cp850.h"

#include <gtest/gtest.h>

#include "platform/rtl/win1252.h"

namespace {

TEST(Win1252ToCp850, SpanishLettersAndMissingOnes) {
  EXPECT_EQ(Win1252ToCp850(Utf8ToWin1252("ñÑáéíóúüÜ¿¡ºª")),
            "\xA4\xA5\xA0\x82\xA1\xA2\xA3\x81\x9A\xA8\xAD\xA7\xA6");
  EXPECT_EQ(Win1252ToCp850("Total: 12,50"), "Total: 12,50");
  // The euro sign, curly quotes and an undefined byte have no place in code page 850.
  EXPECT_EQ(Win1252ToCp850(Utf8ToWin1252("€“”")), "???");
  EXPECT_EQ(Win1252ToCp850("\x81"), "?");
}

}  // namespace
