// The small text helpers of the whole program. Texts are UTF-8; lengths count
// characters, not bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Trim, TrimLeft, TrimRight: the text without the characters up to blank (codes 0
// to 32) at both ends, at its start or at its end, as the ERP trims.
std::string_view Trim(std::string_view text);
std::string_view TrimLeft(std::string_view text);
std::string_view TrimRight(std::string_view text);
// The text without its trailing spaces (code 32 alone): a code as the database
// compares it, where trailing blanks do not count.
std::string WithoutTrailingSpaces(std::string_view text);

// The first `count` characters of `text` (all of it when shorter).
std::string LeftStr(std::string_view text, std::size_t count);

// ASCII letters compared without regard to case; every other byte exactly.
bool SameTextAscii(std::string_view a, std::string_view b);
bool StartsWithTextAscii(std::string_view text, std::string_view prefix);

// Comma text as the ERP's string lists read and write it. Reading: items are
// separated by a comma or by blanks (codes 1 to 32; a run of blanks around a comma
// is one separator); an item in double quotes may hold either, "" standing for one
// quote; an empty item between two commas, or after a final comma, is kept; a NUL
// ends the text. Blank or empty text gives no item. Writing quotes an item that
// holds a blank, a comma or a quote (doubling its quotes), and a single empty item.
std::vector<std::string> SplitCommaText(std::string_view text);
std::string JoinCommaText(const std::vector<std::string>& items);

// Text as the ERP's string lists hold it line by line. Reading splits at CR LF,
// LF or a lone CR; a break at the very end adds no empty line; empty text gives
// no line. Writing follows each line with CR LF.
std::vector<std::string> SplitLinesText(std::string_view text);
std::string JoinLinesText(const std::vector<std::string>& lines);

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
