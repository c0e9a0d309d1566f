#include "platform/rtl/directed_rounding.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

// Built with -ffp-contract=off: a fused multiply-add where the source has a
// product and a sum would change the error terms.

namespace {

// -1, 0 or +1.
template <class F>
int Sign(F x) {
  return (x > 0) - (x < 0);
}

// The smallest magnitude of a product or a dividend whose rounding error an fma
// gives with its sign: below it the error may underflow to zero. 2^-968 for
// double (the error's last bit sits at 2^-1073 or above).
template <class F>
F ErrorThreshold() {
  using L = std::numeric_limits<F>;
  return std::ldexp(F(1), L::min_exponent - 1 + L::digits + 1);
}

// `r`, the round-to-nearest result of an operation on finite operands, rounded in
// `d` instead, knowing the sign of (exact result - r).
template <class F>
F Step(F r, int errorSign, RoundingDirection d) {
  using L = std::numeric_limits<F>;
  if (std::isinf(r)) {
    // Overflow: the directed result toward zero is the largest finite number.
    if (d == RoundingDirection::Downward && r > 0) return L::max();
    if (d == RoundingDirection::Upward && r < 0) return -L::max();
    return r;
  }
  if (d == RoundingDirection::Upward && errorSign > 0) return std::nextafter(r, L::infinity());
  if (d == RoundingDirection::Downward && errorSign < 0) return std::nextafter(r, -L::infinity());
  return r;
}

template <class F>
F AddT(F a, F b, RoundingDirection d) {
  const F s = a + b;
  if (d == RoundingDirection::Nearest || !std::isfinite(a) || !std::isfinite(b)) return s;
  if (std::isinf(s)) return Step(s, 0, d);
  // Two-sum: the exact error of s.
  const F bv = s - a;
  const F av = s - bv;
  const F e = (a - av) + (b - bv);
  // An exact zero is -0 when rounding downward, unless both operands are +0.
  if (s == 0 && e == 0 && d == RoundingDirection::Downward && (std::signbit(a) || std::signbit(b) || a != 0))
    return -F(0);
  return Step(s, Sign(e), d);
}

template <class F>
F MulT(F a, F b, RoundingDirection d) {
  const F p = a * b;
  if (d == RoundingDirection::Nearest || !std::isfinite(a) || !std::isfinite(b)) return p;
  if (std::isinf(p)) return Step(p, 0, d);
  if (a == 0 || b == 0) return p;  // exact
  if (std::fabs(p) >= ErrorThreshold<F>()) return Step(p, Sign(std::fma(a, b, -p)), d);
  // Near underflow: compare on mantissas in [1, 2), where nothing underflows.
  const int ea = std::ilogb(a);
  const int eb = std::ilogb(b);
  const F ma = std::scalbn(a, -ea);
  const F mb = std::scalbn(b, -eb);
  const F t = std::scalbn(p, -(ea + eb));
  return Step(p, Sign(std::fma(ma, mb, -t)), d);
}

template <class F>
F DivT(F a, F b, RoundingDirection d) {
  const F q = a / b;
  if (d == RoundingDirection::Nearest || !std::isfinite(a) || !std::isfinite(b) || b == 0) return q;
  if (std::isinf(q)) return Step(q, 0, d);
  if (a == 0) return q;  // exact
  // The exact quotient lies above q when the remainder a - q*b has b's sign.
  if (std::fabs(a) >= ErrorThreshold<F>()) return Step(q, Sign(std::fma(-q, b, a)) * Sign(b), d);
  const int ea = std::ilogb(a);
  const int eb = std::ilogb(b);
  const F ma = std::scalbn(a, -ea);
  const F mb = std::scalbn(b, -eb);
  const F t = std::scalbn(q, -(ea - eb));
  return Step(q, Sign(std::fma(-t, mb, ma)) * Sign(mb), d);
}

// x (not negative) brought to 15 significant digits and cut to its integer part,
// when the general format writes it without an exponent (x below 1E15); else x
// floored. The decimal conversion is exact integer work, the same in every
// direction, and an integer that it gives is not floored again (a floor the
// compiler expands for round-to-nearest turns +0 into -0 rounding downward).
double IntegerPartAt15Digits(double x) {
  char buf[64];
  const auto written = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, 15);
  if (written.ec != std::errc{}) return std::floor(x);
  std::string_view text(buf, written.ptr - buf);
  if (text.find_first_of("eE") != std::string_view::npos) return std::floor(x);
  text = text.substr(0, text.find('.'));
  std::int64_t whole = 0;
  const auto read = std::from_chars(text.data(), text.data() + text.size(), whole);
  if (read.ec != std::errc{} || read.ptr != text.data() + text.size()) return std::floor(x);
  return static_cast<double>(whole);
}

// 10^n, exact from 10^0 to 10^22 whatever the thread's rounding mode (the
// library's pow is not exact under a directed mode); pow beyond.
double PowerOfTen(int n) {
  static constexpr double kExact[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  if (n >= 0 && n <= 22) return kExact[n];
  return std::pow(10.0, n);
}

}  // namespace

namespace directed {

double Add(double a, double b, RoundingDirection d) { return AddT(a, b, d); }
double Sub(double a, double b, RoundingDirection d) { return AddT(a, -b, d); }
double Mul(double a, double b, RoundingDirection d) { return MulT(a, b, d); }
double Div(double a, double b, RoundingDirection d) { return DivT(a, b, d); }
long double Add(long double a, long double b, RoundingDirection d) { return AddT(a, b, d); }
long double Sub(long double a, long double b, RoundingDirection d) { return AddT(a, -b, d); }
long double Mul(long double a, long double b, RoundingDirection d) { return MulT(a, b, d); }
long double Div(long double a, long double b, RoundingDirection d) { return DivT(a, b, d); }

double Narrow(long double v, RoundingDirection d) {
  const double r = static_cast<double>(v);
  if (std::isnan(v) || std::isinf(v)) return r;
  const long double back = r;
  return Step(r, back < v ? 1 : (back > v ? -1 : 0), d);
}

}  // namespace directed

double Redondear(double value, int decimals, RoundingDirection d) {
  const double factor = PowerOfTen(decimals);
  const bool negative = value < 0;
  double x = directed::Mul(std::fabs(value), factor, d);
  x = directed::Add(x, 0.5, d);
  x = IntegerPartAt15Digits(x);
  const double result = directed::Div(x, factor, d);
  return negative ? -result : result;
}

double Centimos(double x, RoundingDirection d) {
  const double cientos = directed::Div(x, 0.01, d);
  const double entero = std::trunc(x >= 0 ? directed::Add(cientos, 0.5, d) : directed::Sub(cientos, 0.5, d));
  return directed::Mul(entero, 0.01, d);
}
