/*
 * Turns colour names into TColor values and system colours into plain ones. The two steps are
 * separate: StringToColor returns a system colour still in its indexed form, and ColorToRGB then
 * looks the index up in a fixed table of defaults. Nothing is asked of the running desktop, so
 * results are the same on every machine.
 */
#include "platform/rtl/colors.h"

#include <array>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/number_text.h"
#include "platform/rtl/text_helpers.h"

namespace {

struct TColorName {
  std::string_view name;
  TColor value;
};

// StringToColor recognises a name only if it has a row here; any other text goes on to the integer
// reader.
constexpr TColorName kNames[] = {
    {"clBlack", clBlack},
    {"clMaroon", clMaroon},
    {"clGreen", clGreen},
    {"clOlive", clOlive},
    {"clNavy", clNavy},
    {"clPurple", clPurple},
    {"clTeal", clTeal},
    {"clGray", clGray},
    {"clSilver", clSilver},
    {"clRed", clRed},
    {"clLime", clLime},
    {"clYellow", clYellow},
    {"clBlue", clBlue},
    {"clFuchsia", clFuchsia},
    {"clAqua", clAqua},
    {"clWhite", clWhite},
    {"clMoneyGreen", clMoneyGreen},
    {"clSkyBlue", clSkyBlue},
    {"clCream", clCream},
    {"clMedGray", clMedGray},
    {"clActiveBorder", clActiveBorder},
    {"clActiveCaption", clActiveCaption},
    {"clAppWorkSpace", clAppWorkSpace},
    {"clBackground", clBackground},
    {"clBtnFace", clBtnFace},
    {"clBtnHighlight", clBtnHighlight},
    {"clBtnShadow", clBtnShadow},
    {"clBtnText", clBtnText},
    {"clCaptionText", clCaptionText},
    {"clDefault", clDefault},
    {"clGradientActiveCaption", clGradientActiveCaption},
    {"clGradientInactiveCaption", clGradientInactiveCaption},
    {"clGrayText", clGrayText},
    {"clHighlight", clHighlight},
    {"clHighlightText", clHighlightText},
    {"clHotLight", clHotLight},
    {"clInactiveBorder", clInactiveBorder},
    {"clInactiveCaption", clInactiveCaption},
    {"clInactiveCaptionText", clInactiveCaptionText},
    {"clInfoBk", clInfoBk},
    {"clInfoText", clInfoText},
    {"clMenu", clMenu},
    {"clMenuBar", clMenuBar},
    {"clMenuHighlight", clMenuHighlight},
    {"clMenuText", clMenuText},
    {"clNone", clNone},
    {"clScrollBar", clScrollBar},
    {"cl3DDkShadow", cl3DDkShadow},
    {"cl3DLight", cl3DLight},
    {"clWindow", clWindow},
    {"clWindowFrame", clWindowFrame},
    {"clWindowText", clWindowText},
};

// Windows' default system colours, by index.
constexpr std::array<TColor, 31> kSystemDefaults = {
    RGB(200, 200, 200), RGB(0, 0, 0),       RGB(153, 180, 209), RGB(191, 205, 219),
    RGB(240, 240, 240), RGB(255, 255, 255), RGB(100, 100, 100), RGB(0, 0, 0),
    RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(180, 180, 180), RGB(244, 247, 252),
    RGB(171, 171, 171), RGB(0, 120, 215),   RGB(255, 255, 255), RGB(240, 240, 240),
    RGB(160, 160, 160), RGB(109, 109, 109), RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(255, 255, 255), RGB(105, 105, 105), RGB(227, 227, 227), RGB(0, 0, 0),
    RGB(255, 255, 225), RGB(0, 0, 0),       RGB(0, 102, 204),   RGB(185, 209, 234),
    RGB(215, 228, 242), RGB(51, 153, 255),  RGB(240, 240, 240),
};

}  // namespace

// The top byte alone decides whether a value is a system colour, so clNone (0x1FFFFFFF) and
// clDefault come back unchanged. For clBtnFace, 0xFF00000F, the index is 15 and the result is
// RGB(240, 240, 240).
TColor ColorToRGB(TColor color) {
  const auto bits = static_cast<std::uint32_t>(color);
  if ((bits & 0xFF000000u) != 0xFF000000u) return color;
  const std::uint32_t index = bits & 0xFFu;
  // The table holds indexes 0 to 30. A higher one, such as 31 from 0xFF00001F, gives black instead
  // of reading past the end.
  return index < kSystemDefaults.size() ? kSystemDefaults[index] : clBlack;
}

// Both sides are upper-cased, so "CLRED" finds clRed. The whole text must match, as nothing is
// trimmed before the comparison. "clWindow" yields 0xFF000005, which needs ColorToRGB before its
// red, green and blue bytes mean anything.
TColor StringToColor(std::string_view text) {
  const std::string upper = UpperCase(text);
  for (const TColorName& c : kNames)
    if (UpperCase(c.name) == upper) return c.value;
  return StrToInt(text);
}
