/*
 * Checks the parsing of colour names and numbers, and the conversion of system colours to plain
 * RGB values.
 */
#include "platform/rtl/colors.h"

#include <gtest/gtest.h>

#include "platform/rtl/exceptions.h"

namespace {

TEST(StringToColor, NamesAndNumbers) {
  struct Case {
    const char* text;
    TColor colour;
  };
  // Red is the low byte, so 255 is clRed. System colours have the top byte FF and are negative as
  // signed numbers: 0xFF00000F is -16777201, which is clBtnFace.
  const Case cases[] = {
      {"clRed", clRed},          {"CLRED", clRed},           {"255", clRed},
      {"$000000FF", clRed},      {"clMedGray", 0xA4A0A0},    {"clBtnFace", TColor(0xFF00000F)},
      {"clWindowText", -16777208}, {"clNone", 0x1FFFFFFF}, {"clMoneyGreen", 0xC0DCC0},
      {"-16777201", clBtnFace},
  };
  for (const Case& c : cases) EXPECT_EQ(StringToColor(c.text), c.colour) << c.text;
  for (const char* bad : {"", "rojo", "clRojo", "12abc", " clRed"}) EXPECT_THROW(StringToColor(bad), EConvertError) << bad;
}

TEST(ColorToRGB, SystemColoursTakeTheirDefaults) {
  EXPECT_EQ(ColorToRGB(clBtnFace), RGB(240, 240, 240));
  EXPECT_EQ(ColorToRGB(clWindowText), clBlack);
  EXPECT_EQ(ColorToRGB(clRed), clRed);
  EXPECT_EQ(ColorToRGB(clNone), clNone);
  // 1229274 is 0x12C1DA: blue 0x12, green 0xC1, red 0xDA.
  EXPECT_EQ(GetRValue(1229274), 218);
  EXPECT_EQ(GetGValue(1229274), 193);
  EXPECT_EQ(GetBValue(1229274), 18);
}

}  // namespace
