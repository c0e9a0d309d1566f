#include "platform/rtl/rounding.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace {

// x brought to 15 significant digits and cut to its integer part, when the
// general format writes it without an exponent (x below 1E15); else x itself.
double IntegerPartAt15Digits(double x) {
  char buf[64];
  const auto written = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, 15);
  if (written.ec != std::errc{}) return x;
  std::string_view text(buf, written.ptr - buf);
  if (text.find_first_of("eE") != std::string_view::npos) return x;
  text = text.substr(0, text.find('.'));
  std::int64_t whole = 0;
  const auto read = std::from_chars(text.data(), text.data() + text.size(), whole);
  if (read.ec != std::errc{} || read.ptr != text.data() + text.size()) return x;
  return static_cast<double>(whole);
}

}  // namespace

double Redondear(double value, int decimals) {
  const double factor = std::pow(10.0, decimals);
  const bool negative = value < 0;
  double x = std::fabs(value) * factor;
  x = x + 0.5;
  x = std::floor(IntegerPartAt15Digits(x));
  const double result = x / factor;
  return negative ? -result : result;
}
