/*
 * Converts numbers to and from text without using the machine's locale. Integer parsing goes
 * through one template that checks syntax and range; float parsing first rewrites the text into a
 * form that from_chars accepts. Float output starts from Decimal, a digit string with a point
 * position, so rounding and layout work on decimal digits and not on binary fractions. FormatFloat
 * picks a pattern section, measures it, rounds to its decimals and then renders it.
 */
#include "platform/rtl/number_text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>
#include <type_traits>
#include <vector>

#include "platform/rtl/exceptions.h"

namespace {

// Writes `value` only on success. The Def functions depend on this, because they pass their
// default in as the output variable.
template <typename T>
bool ParseInteger(std::string_view text, T& value) {
  using U = std::make_unsigned_t<T>;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && text[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i < n && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i == n) return false;
  // The magnitude is unsigned, so from_chars refuses a second sign ("--5") and the lowest value of
  // T still fits before it is negated.
  U magnitude = 0;
  const char* end = text.data() + n;
  const auto [ptr, ec] = std::from_chars(text.data() + i, end, magnitude, base);
  if (ec != std::errc() || ptr != end) return false;
  if (base == 10) {
    // The negative range reaches one further: for 32 bits the limit is 2147483647, or 2147483648
    // after a minus. Hexadecimal skips this test because its top bit may be set.
    const U limit = static_cast<U>(std::numeric_limits<T>::max()) + (negative ? 1u : 0u);
    if (magnitude > limit) return false;
  }
  // Negating in the unsigned type wraps instead of overflowing: 2147483648 becomes the lowest
  // 32-bit integer, and "-$1" gives -1.
  value = static_cast<T>(negative ? static_cast<U>(U(0) - magnitude) : magnitude);
  return true;
}

template <typename T>
T ParseIntegerOrThrow(std::string_view text) {
  T value = 0;
  if (!ParseInteger(text, value))
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
  return value;
}

// A double carries any decimal of 15 significant digits faithfully. Cutting there hides binary
// noise, so the double nearest 1.005, which lies slightly below it, still reads as 1.005.
constexpr int kMaxDigits = 15;

// A finite value as its decimal digits rounded to `precision` significant digits:
// |value| = 0.<digits> x 10^pointPos, no trailing zeros; digits empty for zero.
struct Decimal {
  bool negative = false;
  std::string digits;
  // 123.45 has digits "12345" and pointPos 3; 0.00123 has "123" and -2.
  int pointPos = 0;
};

// The value must be finite, since the code below looks for an exponent in the text.
// FloatToStrGeneral and FormatFloat both turn away NaN and infinity first.
Decimal ToDecimal(double value, int precision = kMaxDigits) {
  Decimal d;
  d.negative = std::signbit(value);
  const double magnitude = std::fabs(value);
  if (magnitude == 0) return d;
  char buf[64];
  const auto res =
      std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, precision - 1);
  const std::string_view text(buf, res.ptr - buf);  // d.ddddddddddddddde[+-]xx
  const std::size_t e = text.find('e');
  d.digits.push_back(text[0]);
  d.digits.append(text.substr(2, e - 2));
  int exponent = 0;
  const char* expBegin = text.data() + e + 1;
  // from_chars does not accept a leading plus sign.
  if (*expBegin == '+') ++expBegin;
  std::from_chars(expBegin, text.data() + text.size(), exponent);
  // Scientific text has one digit before the point, while Decimal has none, hence the extra one:
  // 1.2345e+02 becomes 0.12345 x 10^3.
  d.pointPos = exponent + 1;
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

// The decimal as an integer part (no leading zeros, empty for zero) and a fraction
// rounded half away from zero to `decimals` digits.
void SplitRounded(const Decimal& d, int decimals, std::string& integer, std::string& fraction) {
  integer.clear();
  fraction.clear();
  const int len = static_cast<int>(d.digits.size());
  // Positions past the stored digits are zeros: "12" with pointPos 4 gives "1200".
  for (int i = 0; i < d.pointPos; ++i) integer.push_back(i < len ? d.digits[i] : '0');
  // A negative index stands for a zero between the point and the first digit: "5" with pointPos -2
  // gives the fraction "005".
  for (int i = d.pointPos; i < len; ++i) fraction.push_back(i < 0 ? '0' : d.digits[i]);
  // A short fraction is left unpadded; RenderSection adds the zeros the pattern demands.
  if (static_cast<int>(fraction.size()) <= decimals) return;
  const bool roundUp = fraction[decimals] >= '5';
  fraction.resize(decimals);
  if (!roundUp) return;
  // Joining both parts lets a carry cross the point. For 9.996 at two decimals, "999" turns into
  // "000", gains a leading 1 and splits into "10" and "00".
  std::string all = integer + fraction;
  int i = static_cast<int>(all.size()) - 1;
  for (; i >= 0 && all[i] == '9'; --i) all[i] = '0';
  if (i >= 0)
    ++all[i];
  else
    all.insert(all.begin(), '1');
  integer = all.substr(0, all.size() - decimals);
  fraction = all.substr(all.size() - decimals);
}

// An empty string counts as zero too, which matters because values below 1 have an empty integer
// part.
bool AllZero(std::string_view digits) { return digits.find_first_not_of('0') == std::string_view::npos; }

// Pattern sections split at ";" outside quotes.
std::vector<std::string_view> SplitSections(std::string_view pattern) {
  std::vector<std::string_view> sections;
  char quote = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ';' && sections.size() < 2) {
      sections.push_back(pattern.substr(start, i - start));
      start = i + 1;
    }
  }
  sections.push_back(pattern.substr(start));
  return sections;
}

// Placeholder counts and minimum digits of one section. "#,##0.0#" gives four integer placeholders
// with a minimum of 1, thousands set, and two decimal placeholders with a minimum of 1.
struct Layout {
  int intPlaceholders = 0;
  int intMin = 0;
  bool thousands = false;
  int decPlaceholders = 0;
  int decMin = 0;
};

// Must treat quotes, the first point and commas exactly as RenderSection does, or the counts would
// not fit the digits placed there.
Layout ReadLayout(std::string_view section) {
  Layout l;
  char quote = 0;
  bool afterPoint = false;
  int firstZero = -1;
  for (const char c : section) {
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '.' && !afterPoint) {
      afterPoint = true;
    } else if (c == ',' && !afterPoint) {
      l.thousands = true;
    } else if (c == '0' || c == '#') {
      if (afterPoint) {
        ++l.decPlaceholders;
        if (c == '0') l.decMin = l.decPlaceholders;
      } else {
        if (c == '0' && firstZero < 0) firstZero = l.intPlaceholders;
        ++l.intPlaceholders;
      }
    }
  }
  // Every place from the first "0" rightwards is mandatory, even a "#": "0##" needs three digits.
  if (firstZero >= 0) l.intMin = l.intPlaceholders - firstZero;
  return l;
}

std::string RenderSection(std::string_view section, const Layout& l, bool minus, std::string integer,
                          std::string fraction, const TSeparadores& sep) {
  if (static_cast<int>(integer.size()) < l.intMin)
    integer.insert(0, l.intMin - integer.size(), '0');
  while (static_cast<int>(fraction.size()) > l.decMin && fraction.back() == '0') fraction.pop_back();
  if (static_cast<int>(fraction.size()) < l.decMin) fraction.append(l.decMin - fraction.size(), '0');

  std::string out;
  if (minus) out.push_back('-');
  const int intLen = static_cast<int>(integer.size());
  auto emitIntegerDigit = [&](int idx) {
    out.push_back(integer[idx]);
    // Grouping counts the digits still to come, so 1234567 gets a separator after the 1 and after
    // the 4.
    const int remaining = intLen - 1 - idx;
    if (l.thousands && remaining > 0 && remaining % 3 == 0) out.push_back(sep.Miles);
  };
  auto emitIntegerDigits = [&](int from, int to) {
    for (int i = from; i < to; ++i) emitIntegerDigit(i);
  };

  char quote = 0;
  bool afterPoint = false;
  int intSeen = 0, decSeen = 0;
  for (const char c : section) {
    if (quote) {
      if (c == quote)
        quote = 0;
      else
        out.push_back(c);
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '.' && !afterPoint) {
      // A pattern such as ".00" has no place for integer digits, so they are written before the
      // point: 12.5 gives "12.50".
      if (l.intPlaceholders == 0) emitIntegerDigits(0, intLen);
      afterPoint = true;
      if (!fraction.empty()) out.push_back(sep.Decimal);
    } else if (c == ',' && !afterPoint) {
      // Grouping is a property of the whole integer part, not a position.
    } else if (c == '0' || c == '#') {
      if (afterPoint) {
        if (decSeen < static_cast<int>(fraction.size())) out.push_back(fraction[decSeen]);
        ++decSeen;
      } else {
        // With "0.00" and 1234 the offset is 3: "123" goes out ahead of the first placeholder,
        // which then takes the 4. With "###" and 5 it is -2, and the first two placeholders write
        // nothing.
        const int offset = intLen - l.intPlaceholders;  // digits beyond the placeholders
        if (intSeen == 0 && offset > 0) emitIntegerDigits(0, offset);
        const int idx = offset + intSeen;
        if (idx >= 0) emitIntegerDigit(idx);
        ++intSeen;
      }
    } else {
      // A second point, or a comma after the point, also lands here and is copied.
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

std::string IntToStr(std::int64_t value) {
  char buf[24];
  const auto res = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, res.ptr);
}

bool TryStrToInt(std::string_view text, std::int32_t& value) { return ParseInteger(text, value); }

std::int32_t StrToInt(std::string_view text) { return ParseIntegerOrThrow<std::int32_t>(text); }

std::int32_t StrToIntDef(std::string_view text, std::int32_t def) {
  TryStrToInt(text, def);
  return def;
}

bool TryStrToInt64(std::string_view text, std::int64_t& value) { return ParseInteger(text, value); }

std::int64_t StrToInt64(std::string_view text) { return ParseIntegerOrThrow<std::int64_t>(text); }

std::int64_t StrToInt64Def(std::string_view text, std::int64_t def) {
  TryStrToInt64(text, def);
  return def;
}

std::string FloatToStrGeneral(double value, int precision) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  if (precision < 1 || precision > kMaxDigits) precision = kMaxDigits;
  const Decimal d = ToDecimal(value, precision);
  // Negative zero has no digits either, so it loses its sign here.
  if (d.digits.empty()) return "0";
  std::string out = d.negative ? "-" : "";
  // The exponent of the rounded value: 0.0000099999999999999 is 1E-5 at 15 digits,
  // hence plain.
  const int exponent = d.pointPos - 1;
  const int len = static_cast<int>(d.digits.size());
  if (exponent >= -5 && exponent < precision) {
    if (d.pointPos <= 0) {
      out += "0.";
      // Digits "12" with pointPos -2 give "0.", two zeros and "12", that is 0.0012.
      out.append(-d.pointPos, '0');
      out += d.digits;
    } else {
      out.append(d.digits, 0, std::min(len, d.pointPos));
      if (len < d.pointPos) out.append(d.pointPos - len, '0');
      if (len > d.pointPos) out += "." + d.digits.substr(d.pointPos);
    }
  } else {
    out.push_back(d.digits[0]);
    if (len > 1) out += "." + d.digits.substr(1);
    out += "E" + IntToStr(exponent);
  }
  return out;
}

std::string FloatToStr(double value) { return FloatToStrGeneral(value, kMaxDigits); }

bool TryStrToFloat(std::string_view text, double& value) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  text = text.substr(first, text.find_last_not_of(' ') - first + 1);

  // Check the shape here: from_chars alone would take "inf", "nan", hex floats
  // and a partial match.
  std::string normal;
  std::size_t i = 0;
  const std::size_t n = text.size();
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Requires a digit somewhere in the mantissa: ".5" and "5." pass, a lone "." does not.
  int mantissaDigits = 0;
  bool separator = false;
  for (; i < n; ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      normal.push_back(c);
      ++mantissaDigits;
    } else if ((c == '.' || c == ',') && !separator) {
      normal.push_back('.');
      separator = true;
    } else {
      break;
    }
  }
  if (mantissaDigits == 0) return false;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    normal.push_back('e');
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) normal.push_back(text[i++]);
    int exponentDigits = 0;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i, ++exponentDigits) normal.push_back(text[i]);
    if (exponentDigits == 0) return false;
  }
  if (i != n) return false;

  double parsed = 0;
  const auto [ptr, ec] = std::from_chars(normal.data(), normal.data() + normal.size(), parsed);
  // An out-of-range number such as "1e400" fails here, with `value` still untouched.
  if (ec != std::errc() || ptr != normal.data() + normal.size()) return false;
  value = negative ? -parsed : parsed;
  return true;
}

double StrToFloat(std::string_view text) {
  double value = 0;
  if (!TryStrToFloat(text, value))
    throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
  return value;
}

double StrToFloatDef(std::string_view text, double def) {
  TryStrToFloat(text, def);
  return def;
}

std::string FormatFloat(std::string_view pattern, double value, const TSeparadores& sep) {
  if (!std::isfinite(value)) return FloatToStr(value);
  const std::vector<std::string_view> sections = SplitSections(pattern);
  auto present = [&](std::size_t i) { return i < sections.size() && !sections[i].empty(); };

  const Decimal d = ToDecimal(value);
  const bool negative = d.negative && !d.digits.empty();
  // Without a negative section, the first one serves and RenderSection gets a minus to write.
  std::size_t chosen = negative && present(1) ? 1 : 0;
  if (!present(chosen)) return FloatToStr(value);

  Layout layout = ReadLayout(sections[chosen]);
  std::string integer, fraction;
  SplitRounded(d, layout.decPlaceholders, integer, fraction);
  // This test has to follow rounding: -0.004 with "0.00;(0.00);none" first picks the negative
  // section, rounds to zero there and ends in the third.
  if (AllZero(integer) && AllZero(fraction)) {
    // Zero, or a value that rounds to zero: never "-0".
    chosen = present(2) ? 2 : 0;
    if (!present(chosen)) return FloatToStr(0);
    layout = ReadLayout(sections[chosen]);
    // Empty digit strings let the layout's minimums decide: "0.00" shows "0.00", while "#" shows
    // nothing.
    return RenderSection(sections[chosen], layout, false, "", "", sep);
  }
  return RenderSection(sections[chosen], layout, negative && chosen == 0, integer, fraction, sep);
}
