// UTF-16LE <-> UTF-8 for the wide texts of Windows resources.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Decodes UTF-16LE code units (an odd trailing byte is ignored). Unpaired
// surrogates become U+FFFD; a zero unit is decoded like any other.
std::string Utf16LeToUtf8(std::span<const std::uint8_t> bytes);

// Encodes UTF-8 text as UTF-16LE bytes, without a terminator. Bytes that are not
// valid UTF-8 become U+FFFD.
std::vector<std::uint8_t> Utf8ToUtf16Le(std::string_view utf8);
