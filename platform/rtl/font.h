// TFuente: a font as the ERP stores it (terminal settings, kitchen monitors,
// table locators): name, colour in the Windows encoding, size in points and the
// style bits. A plain value; nothing here draws.
#pragma once

#include <cstdint>
#include <string>

#include "platform/rtl/colors.h"

struct TFuente {
  static constexpr std::uint8_t fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8;
  std::string Name;
  // A Windows colour: 0x00BBGGRR, or a system colour with 0xFF in the top byte and
  // its index in the low byte.
  TColor Color = 0;
  std::int32_t Size = 0;
  std::uint8_t Style = 0;

  bool operator==(const TFuente&) const = default;
};
