// Small text helpers shared by the business objects, the JSON mappers and the
// log writer. Texts are UTF-8; lengths count characters, not bytes.
#pragma once

#include <string>
#include <string_view>

// The text of a number padded with "0" in front up to `width` characters:
// characters up to blank (code 32) are trimmed at both ends, inner blanks
// removed, then leading zeros dropped (with any control character right after
// one of them). A text already `width` long or longer is returned as it is.
// ZeroFill(" 0 12 ", 7) == "0000012"; ZeroFill("A1", 2) == "A1".
std::string ZeroFill(std::string_view text, int width);

// `pad` put in front of `text` while it is shorter than `width`; with a pad of
// several characters the result may pass `width`. An empty pad changes nothing.
std::string PadLeft(std::string_view text, std::string_view pad, int width);

// The text in lower case with its first character in upper case. Case is mapped
// for ASCII and the other letters of Windows-1252 (accented Latin letters, Š,
// Œ, Ž, Ÿ), independently of any locale; every other character is kept. An empty
// text gives an empty text.
std::string Capitalize(std::string_view text);

// The whole text in upper or lower case, mapped as Capitalize maps it.
std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);
