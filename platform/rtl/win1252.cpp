#include "platform/rtl/win1252.h"

#include "platform/rtl/utf8.h"

#include <array>
#include <cstdint>

namespace {

// Code points of bytes 0x80..0x9F; the other bytes map to the same code point.
constexpr std::array<char32_t, 32> kHighTable = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

int ToWin1252Byte(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (std::size_t i = 0; i < kHighTable.size(); ++i)
    if (kHighTable[i] == cp) return static_cast<int>(0x80 + i);
  return -1;
}

}  // namespace

bool IsAscii(std::string_view text) {
  for (char c : text)
    if (static_cast<std::uint8_t>(c) >= 0x80) return false;
  return true;
}

std::string Utf8ToWin1252(std::string_view utf8, char replacement) {
  if (IsAscii(utf8)) return std::string(utf8);
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    // Ill-formed bytes come back as U+FFFD, which Windows-1252 lacks too.
    const int b = ToWin1252Byte(NextCodePoint(utf8, pos));
    out += b < 0 ? replacement : static_cast<char>(b);
  }
  return out;
}

std::string Win1252ToUtf8(std::string_view win1252) {
  if (IsAscii(win1252)) return std::string(win1252);
  std::string out;
  out.reserve(win1252.size() + win1252.size() / 2);
  for (char c : win1252) {
    const auto b = static_cast<std::uint8_t>(c);
    AppendUtf8(out, b >= 0x80 && b < 0xA0 ? kHighTable[b - 0x80] : char32_t{b});
  }
  return out;
}
