/*
 * Converts between UTF-16LE bytes and UTF-8 one code point at a time, joining surrogate pairs on
 * the way in and splitting them on the way out.
 */
#include "platform/os/utf16le.h"

#include "platform/rtl/utf8.h"

namespace {

void AppendUnit(std::vector<std::uint8_t>& out, char16_t unit) {
  out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
  out.push_back(static_cast<std::uint8_t>(unit >> 8));
}

}  // namespace

std::string Utf16LeToUtf8(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size() / 2);
  const std::size_t units = bytes.size() / 2;
  auto unitAt = [&](std::size_t i) -> char16_t {
    return static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  };
  for (std::size_t i = 0; i < units; ++i) {
    const char16_t u = unitAt(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
      const char16_t low = unitAt(i + 1);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
        AppendUtf8(out, 0x10000 + ((char32_t{u} - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    // A high surrogate with no low one after it also ends up here; the unit that follows is then
    // decoded on its own.
    AppendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? kReplacementChar : char32_t{u});
  }
  return out;
}

std::vector<std::uint8_t> Utf8ToUtf16Le(std::string_view utf8) {
  std::vector<std::uint8_t> out;
  out.reserve(utf8.size() * 2);
  for (std::size_t pos = 0; pos < utf8.size();) {
    const char32_t cp = NextCodePoint(utf8, pos);
    if (cp >= 0x10000) {
      // The reverse split: U+1F600 leaves 0xF600, whose upper bits 0x3D give D83D and whose low
      // ten bits 0x200 give DE00.
      AppendUnit(out, static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      AppendUnit(out, static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      AppendUnit(out, static_cast<char16_t>(cp));
    }
  }
  return out;
}
