// Numbers as the desktop forms show and read them: Spanish, "," the decimal
// separator, "." the thousands separator, "€" the currency symbol, whatever the C
// locale says.
#pragma once

#include <string>
#include <string_view>

#include "platform/rtl/number_text.h"

inline constexpr TSeparadores kSeparadoresEs{',', '.'};
inline constexpr std::string_view kSimboloMoneda = "€";

// FormatFloat with the Spanish separators.
std::string FormatoEs(std::string_view patron, double valor);
// The general form (15 significant digits) with ",".
std::string FloatToStrEs(double valor);
// A number typed or shown: blanks around, "," or "." as the decimal separator;
// with a "," present every "." is a thousands separator and is dropped.
bool LeerNumeroEs(std::string_view texto, double& valor);
// The text without every "€".
std::string SinMoneda(std::string_view texto);
// The text without "€" reads as a number.
bool IsNumber(std::string_view texto);
