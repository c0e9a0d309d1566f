// Locale-free number texts: "." is the decimal separator whatever the machine's
// locale, so texts written here read back anywhere.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

std::string IntToStr(std::int64_t value);

// Integer texts: leading blanks, an optional sign, then decimal digits or
// hexadecimal after "$" or "0x" ("$1A" is 26). Nothing may follow the digits, not
// even a blank. A hexadecimal text is a bit pattern of the target width
// ("$FFFFFFFF" is -1 for StrToInt). StrToInt and StrToInt64 raise EConvertError on
// a bad or out-of-range text; the Def forms return `def`, the Try forms false
// (leaving `value` alone).
std::int32_t StrToInt(std::string_view text);
std::int32_t StrToIntDef(std::string_view text, std::int32_t def);
bool TryStrToInt(std::string_view text, std::int32_t& value);
std::int64_t StrToInt64(std::string_view text);
std::int64_t StrToInt64Def(std::string_view text, std::int64_t def);
bool TryStrToInt64(std::string_view text, std::int64_t& value);

// The general form: the value rounded to `precision` significant digits (1 to
// 15; others are taken as 15), shortest text, no trailing zeros. Plain while the
// decimal exponent e of the rounded value (d.ddd x 10^e) is in -5 <= e < precision,
// that is from 0.00001 up to below 10^precision in magnitude, otherwise "1.5E20" /
// "9.9999E-6" / "-2.5E-7". Zero is "0"; NaN "NAN"; infinities "INF" and "-INF".
std::string FloatToStrGeneral(double value, int precision);
// FloatToStrGeneral with 15 digits: the one number text of the settings files and
// of every JSON mapper ("0.00001", "999999999999999", "1E15", "1E-6").
std::string FloatToStr(double value);

// Float texts: optional blanks around, optional sign, digits with "." or "," as the
// decimal separator, optional exponent ("1,5e3"). No thousands separators.
// StrToFloat raises EConvertError on a bad or out-of-range text.
double StrToFloat(std::string_view text);
double StrToFloatDef(std::string_view text, double def);
bool TryStrToFloat(std::string_view text, double& value);

// Picture formats: "0" a digit always shown, "#" a digit shown when significant,
// "." the decimal point (written "." and omitted when no decimal digit follows),
// "," anywhere in the integer part groups thousands with " ". Text in single or
// double quotes and any other character is copied as it stands. Up to three
// sections "positive;negative;zero": a negative section is written without a minus
// sign. An empty pattern or section gives FloatToStr. Rounding is half away from
// zero on the value's 15-significant-digit decimal text (1.005 with "0.00" is
// "1.01"). Scientific patterns ("0.0E+00") are not supported. The separators
// written are `sep`'s; the pattern's "." and "," keep their meaning whatever they are.
struct TSeparadores {
  char Decimal = '.';
  char Miles = ' ';
};
std::string FormatFloat(std::string_view pattern, double value, const TSeparadores& sep = {});
