/*
 * Handles UTF-8 texts byte by byte and without a locale. Trimming, splitting and ASCII comparison
 * look at single bytes, while counting and cutting by characters skip the bytes that continue a
 * sequence. The case functions share MapChar, which decodes one character, maps it and encodes it
 * again. The comma and line functions come in pairs that turn a text into a list and back.
 * Trimming returns views into the caller's buffer, which must outlive them; the other functions
 * that return text make a copy.
 */
#include "platform/rtl/text_helpers.h"

#include <cstdint>

namespace {

bool IsBlankOrControl(char c) { return static_cast<std::uint8_t>(c) <= 32; }

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Characters of a UTF-8 text: every byte that does not continue a sequence.
int CharCount(std::string_view s) {
  // Ñ (C3 91) counts once: C3 is no continuation byte, while 91 masks to 0x80 and adds 0.
  int n = 0;
  for (char c : s) n += (static_cast<std::uint8_t>(c) & 0xC0) != 0x80;
  return n;
}

// Case pairs of Windows-1252 letters as Unicode code points. Latin-1 letters
// À..Þ / à..þ are 0x20 apart (× and ÷ are not letters); four pairs lie elsewhere.
struct CasePair { char32_t upper, lower; };
// Ÿ is the odd pair: its lower case 0xFF lies in Latin-1 but its upper case 0x178 does not.
constexpr CasePair kOtherPairs[] = {
    {0x0160, 0x0161}, {0x0152, 0x0153}, {0x017D, 0x017E}, {0x0178, 0x00FF}};

char32_t ToLower(char32_t cp) {
  // The range stops before 0xDF (ß), which has no capital 0x20 below it; adding 0x20 would turn it
  // into ÿ.
  if ((cp >= 'A' && cp <= 'Z') || (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7)) return cp + 0x20;
  for (const auto& p : kOtherPairs)
    if (cp == p.upper) return p.lower;
  return cp;
}

char32_t ToUpper(char32_t cp) {
  // The range stops before 0xFF (ÿ), since 0x20 less would give ß; its capital comes from the
  // table.
  if ((cp >= 'a' && cp <= 'z') || (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7)) return cp - 0x20;
  for (const auto& p : kOtherPairs)
    if (cp == p.lower) return p.upper;
  return cp;
}

// Maps the character at `pos` and advances past it. All the letters that change
// are ASCII or two-byte UTF-8 sequences, and map to the same kind; any other
// byte (longer or malformed sequences included) is copied as it is.
void MapChar(std::string_view s, std::size_t& pos, char32_t (*map)(char32_t), std::string& out) {
  // `pos` must lie inside the text: the byte is read without a check.
  const auto b0 = static_cast<std::uint8_t>(s[pos]);
  if (b0 < 0x80) {
    out += static_cast<char>(map(b0));
    ++pos;
    return;
  }
  // Leads 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
  const bool two_byte = b0 >= 0xC2 && b0 <= 0xDF && pos + 1 < s.size() &&
                        (static_cast<std::uint8_t>(s[pos + 1]) & 0xC0) == 0x80;
  if (!two_byte) {
    // Only one byte is copied. The continuation bytes of a longer character lie below 0xC2, so the
    // next calls end up here too and the character passes through whole.
    out += s[pos++];
    return;
  }
  // É is C3 89: (3 << 6) | 9 = 0xC9. ToLower gives 0xE9, written back as C3 A9.
  const char32_t cp = map(((b0 & 0x1Fu) << 6) | (static_cast<std::uint8_t>(s[pos + 1]) & 0x3Fu));
  out += static_cast<char>(0xC0 | (cp >> 6));
  out += static_cast<char>(0x80 | (cp & 0x3F));
  pos += 2;
}

}  // namespace

// Cuts at the first byte of the character after the last one wanted, so a sequence is never split.
// For "añb" and 2, the scan counts a at 0 and ñ at 1, skips the continuation byte at 2 and stops
// on b at 3, which leaves three bytes.
std::string LeftStr(std::string_view text, std::size_t count) {
  std::size_t pos = 0;
  for (std::size_t n = 0; pos < text.size(); ++pos) {
    if ((static_cast<std::uint8_t>(text[pos]) & 0xC0) == 0x80) continue;
    if (n++ == count) break;
  }
  return std::string(text.substr(0, pos));
}

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && IsBlankOrControl(s.front())) s.remove_prefix(1);
  return s;
}

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && IsBlankOrControl(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view Trim(std::string_view s) { return TrimRight(TrimLeft(s)); }

std::string WithoutTrailingSpaces(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

bool SameTextAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

bool StartsWithTextAscii(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameTextAscii(text.substr(0, prefix.size()), prefix);
}

std::vector<std::string> SplitLinesText(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    // Steps over the LF of a CR LF so that the pair makes one break. "a\r\n\nb" gives "a", "" and
    // "b".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // After a final break `start` equals the size, so no empty line is added.
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

std::string JoinLinesText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text.append(line).append("\r\n");
  return text;
}

std::vector<std::string> SplitCommaText(std::string_view text) {
  // Without a NUL, find gives npos and substr keeps the whole text.
  text = text.substr(0, text.find('\0'));
  std::vector<std::string> items;
  std::size_t i = 0;
  const std::size_t n = text.size();
  // Checks the bound itself, so the loops below may call it at the end of the text.
  auto blank = [&](std::size_t k) { return k < n && IsBlankOrControl(text[k]); };
  while (blank(i)) ++i;
  while (i < n) {
    std::string item;
    if (text[i] == '"') {
      ++i;
      // A quoted item ends at the first quote that is not doubled; when none closes it, it takes
      // the rest of the text.
      while (i < n) {
        if (text[i] == '"') {
          if (i + 1 < n && text[i + 1] == '"') {
            item += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += text[i++];
      }
    } else {
      // When the text stands on a comma here, nothing is consumed and the item is empty: "a,,b"
      // gives "a", "" and "b".
      const std::size_t start = i;
      while (i < n && !blank(i) && text[i] != ',') ++i;
      item.assign(text.substr(start, i - start));
    }
    items.push_back(std::move(item));
    while (blank(i)) ++i;
    // The comma is optional, because blanks or a closing quote also end an item: "a"b with its
    // quotes gives a and b.
    if (i < n && text[i] == ',') {
      ++i;
      // Tested before the blanks are skipped, so the comma has to be the last byte of the text.
      if (i >= n) items.emplace_back();  // a final comma leaves one empty item
      while (blank(i)) ++i;
    }
  }
  return items;
}

std::string JoinCommaText(const std::vector<std::string>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ',';
    const std::string& s = items[i];
    // One empty item written bare would give an empty text, which reads back as no items. Two
    // empty items need no quotes: "," reads back as two.
    bool quote = s.empty() && items.size() == 1;
    for (char c : s)
      if (IsBlankOrControl(c) || c == ',' || c == '"') quote = true;
    if (!quote) {
      out += s;
      continue;
    }
    out += '"';
    for (char c : s) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  return out;
}

std::string ZeroFill(std::string_view text, int width) {
  std::string digits;
  for (char c : Trim(text))
    if (c != ' ') digits += c;
  // `rest` is a view into `digits`, which therefore has to stay unchanged until the result is
  // built.
  std::string_view rest = digits;
  while (!rest.empty() && rest.front() == '0') rest = TrimLeft(rest.substr(1));
  // A text of zeros alone leaves `rest` empty and is rebuilt from the width: "0" gives "000" at
  // width 3 and an empty text at width 0.
  const int missing = width - CharCount(rest);
  return missing > 0 ? std::string(missing, '0').append(rest) : std::string(rest);
}

std::string PadLeft(std::string_view text, std::string_view pad, int width) {
  std::string out(text);
  if (pad.empty()) return out;
  const int pad_chars = CharCount(pad);
  std::string prefix;
  // The count grows by the whole pad each time: "x" with pad "ab" and width 4 goes from 1 to 3 to
  // 5, giving "ababx".
  for (int n = CharCount(out); n < width; n += pad_chars) prefix += pad;
  return prefix + out;
}

std::string Capitalize(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  if (pos < text.size()) MapChar(text, pos, ToUpper, out);
  while (pos < text.size()) MapChar(text, pos, ToLower, out);
  return out;
}

namespace {

std::string MapAll(std::string_view text, char32_t (*map)(char32_t)) {
  std::string out;
  // This is the exact final size, as MapChar writes as many bytes as it reads.
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) MapChar(text, pos, map, out);
  return out;
}

}  // namespace

std::string UpperCase(std::string_view text) { return MapAll(text, ToUpper); }

std::string LowerCase(std::string_view text) { return MapAll(text, ToLower); }
