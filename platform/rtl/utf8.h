// UTF-8 code points: reading them one by one (ill-formed bytes become U+FFFD) and
// writing them. Every conversion of the program's texts goes through these.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr char32_t kReplacementChar = 0xFFFD;

// Reads one code point of `text` at `pos` and advances `pos` past it. A byte that
// does not start a well-formed sequence (overlong forms, surrogates and values above
// U+10FFFF included) yields U+FFFD and advances by one byte.
char32_t NextCodePoint(std::string_view text, std::size_t& pos);

void AppendUtf8(std::string& out, char32_t code_point);

// `text` with every ill-formed byte replaced by U+FFFD.
std::string SanitizeUtf8(std::string_view text);

