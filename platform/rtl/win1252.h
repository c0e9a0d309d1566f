// Conversion between UTF-8 (the program's text) and Windows-1252 (the ERP's
// single-byte world: database connection, ini files, log records, mail queue).
#pragma once

#include <string>
#include <string_view>

// UTF-8 -> Windows-1252. Characters that Windows-1252 lacks, and bytes that are
// not valid UTF-8, become `replacement`.
std::string Utf8ToWin1252(std::string_view utf8, char replacement = '?');

// Windows-1252 -> UTF-8. The five bytes that Windows-1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control of the same value, so the
// conversion never fails and round-trips every byte.
std::string Win1252ToUtf8(std::string_view win1252);

// True when every byte is below 0x80 (the text is the same in both encodings).
bool IsAscii(std::string_view text);
