/*
 * Converts texts between UTF-8 and Windows-1252 with two tables: kHighTable gives the code points
 * of bytes 0x80 to 0x9F, and kHighUtf8, derived from it, holds the finished UTF-8 bytes of the
 * whole upper half. Towards Windows-1252 each code point is looked up and may be replaced; towards
 * UTF-8 each byte is copied or expanded from the table. ASCII text is returned as a plain copy in
 * both directions.
 */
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

// The UTF-8 bytes of each byte 0x80..0xFF: two or three.
struct HighUtf8 {
  std::uint8_t size;
  char bytes[3];
};

// Filled at compile time, so it needs no initialisation order at start-up. Byte 0x80 becomes
// 0x20AC and is stored as E2 82 AC; byte 0xE9 keeps its value and is stored as C3 A9.
constexpr std::array<HighUtf8, 128> kHighUtf8 = [] {
  std::array<HighUtf8, 128> table{};
  for (std::size_t i = 0; i < table.size(); ++i) {
    const char32_t cp = i < kHighTable.size() ? kHighTable[i] : static_cast<char32_t>(0x80 + i);
    HighUtf8& to = table[i];
    if (cp < 0x800) {
      to = {2, {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F)), 0}};
    } else {
      to = {3,
            {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
             static_cast<char>(0x80 | (cp & 0x3F))}};
    }
  }
  return table;
}();

int ToWin1252Byte(char32_t cp) {
  // Code points 0x80 to 0x9F go on to the table search: U+0081 is found there and gives 0x81, but
  // U+0080 is not and gives -1.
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
  // The text's size first, then every byte written in place.
  std::size_t size = win1252.size();
  for (char c : win1252) {
    const auto b = static_cast<std::uint8_t>(c);
    // The byte itself is already counted in `size`, so only the extra ones are added: 1 or 2.
    if (b >= 0x80) size += kHighUtf8[b - 0x80].size - 1;
  }
  // Each byte from 0x80 up adds at least one, so an equal size means pure ASCII.
  if (size == win1252.size()) return std::string(win1252);
  std::string out(size, '\0');
  char* to = out.data();
  for (char c : win1252) {
    const auto b = static_cast<std::uint8_t>(c);
    if (b < 0x80) {
      *to++ = c;
      continue;
    }
    const HighUtf8& high = kHighUtf8[b - 0x80];
    to[0] = high.bytes[0];
    to[1] = high.bytes[1];
    if (high.size == 3) to[2] = high.bytes[2];
    to += high.size;
  }
  return out;
}
