// Base64 (MIME, standard alphabet "A-Z a-z 0-9 + /", "=" padding). Bytes are
// carried in std::string and may hold any value, NUL included.
#pragma once

#include <string>
#include <string_view>

// One line, no breaks; the length is always a multiple of 4.
std::string EncodeBase64(std::string_view bytes);

// Ignores CR, LF, tab and blank anywhere in `text` (wrapped MIME lines). Raises
// EConvertError for any other character outside the alphabet, a length (without
// those blanks) that is not a multiple of 4, or "=" anywhere but the last one or
// two places. Unused low bits of the last group are not checked.
std::string DecodeBase64(std::string_view text);

// As DecodeBase64, but a blank, tab or line break is outside the alphabet too: for
// one-word texts such as a scrambled password, where whitespace means the text was
// not made by the expected encoder.
std::string DecodeBase64Strict(std::string_view text);
