// Code page 850 (DOS Latin-1), the OEM code page of a Spanish Windows
// installation: what point-of-sale devices such as customer displays print.
#pragma once

#include <string>
#include <string_view>

// Windows-1252 -> code page 850, byte for byte. ASCII stays; a character that
// code page 850 lacks (the euro sign, curly quotes, the undefined bytes...)
// becomes "?".
std::string Win1252ToCp850(std::string_view win1252);
