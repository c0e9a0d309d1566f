// Arithmetic rounded toward +infinity or -infinity without touching the
// floating-point environment: each operation is done in round-to-nearest, the
// sign of its exact error is found (the two-sum error of an addition, fma for
// a product or a quotient's remainder) and the result is moved one unit in the
// last place where the direction asks. The results are those the hardware
// gives under fesetround(FE_UPWARD) or fesetround(FE_DOWNWARD), bit for bit,
// signed zeros, overflow and the subnormal range included; nothing is left set
// on the thread.
//
// The direction is a value the computation carries: Directed<F> holds a number
// and its direction, and its operators round in that direction. Nearest is the
// plain arithmetic of the thread (round-to-nearest, as the program never changes
// the environment). The long double forms serve computations in extended
// precision.
//
// Pure functions, no state; safe on any thread.
#pragma once

#include <cstdint>
#include <stdexcept>

enum class RoundingDirection : std::uint8_t { Nearest, Upward, Downward };

namespace directed {

double Add(double a, double b, RoundingDirection d);
double Sub(double a, double b, RoundingDirection d);
double Mul(double a, double b, RoundingDirection d);
double Div(double a, double b, RoundingDirection d);
long double Add(long double a, long double b, RoundingDirection d);
long double Sub(long double a, long double b, RoundingDirection d);
long double Mul(long double a, long double b, RoundingDirection d);
long double Div(long double a, long double b, RoundingDirection d);
// The long double `v` as a double, rounded in `d` (what the conversion gives
// while the thread's rounding mode is `d`).
double Narrow(long double v, RoundingDirection d);

}  // namespace directed

// Redondear (rounding.h) with each of its operations rounded in `d`: what the
// plain function gives while the thread's rounding mode is `d`. The power of
// ten is exact for 0 to 22 decimals in every mode; other counts take the
// library's pow in round-to-nearest.
double Redondear(double value, int decimals, RoundingDirection d);

// To the cent, halves away from zero: the whole part of x / 0.01 plus or minus
// 0.5, times 0.01, each step rounded in `d` (the instalments' rounding).
double Centimos(double x, RoundingDirection d);

// The direction a signed quantity chooses: away from zero, downward for a
// negative quantity and upward otherwise.
constexpr RoundingDirection DirectionAwayFromZero(double quantity) {
  return quantity < 0 ? RoundingDirection::Downward : RoundingDirection::Upward;
}

// A number that rounds every operation in its direction. Both operands of an
// operation between two of them carry the same direction (std::logic_error
// otherwise); a plain number takes the other operand's.
template <class F>
class Directed {
 public:
  Directed(F value, RoundingDirection direction) : value_(value), direction_(direction) {}

  F Value() const { return value_; }
  RoundingDirection Direction() const { return direction_; }
  // The same direction for another value.
  Directed With(F value) const { return Directed(value, direction_); }

  friend Directed operator+(Directed a, Directed b) { return a.With(directed::Add(a.value_, b.Of(a), a.direction_)); }
  friend Directed operator-(Directed a, Directed b) { return a.With(directed::Sub(a.value_, b.Of(a), a.direction_)); }
  friend Directed operator*(Directed a, Directed b) { return a.With(directed::Mul(a.value_, b.Of(a), a.direction_)); }
  friend Directed operator/(Directed a, Directed b) { return a.With(directed::Div(a.value_, b.Of(a), a.direction_)); }
  friend Directed operator+(Directed a, F b) { return a + a.With(b); }
  friend Directed operator-(Directed a, F b) { return a - a.With(b); }
  friend Directed operator*(Directed a, F b) { return a * a.With(b); }
  friend Directed operator/(Directed a, F b) { return a / a.With(b); }
  friend Directed operator+(F a, Directed b) { return b.With(a) + b; }
  friend Directed operator-(F a, Directed b) { return b.With(a) - b; }
  friend Directed operator*(F a, Directed b) { return b.With(a) * b; }
  friend Directed operator/(F a, Directed b) { return b.With(a) / b; }
  // Negation is exact in every direction.
  Directed operator-() const { return With(-value_); }
  Directed& operator+=(Directed b) { return *this = *this + b; }
  Directed& operator-=(Directed b) { return *this = *this - b; }
  Directed& operator*=(Directed b) { return *this = *this * b; }
  Directed& operator/=(Directed b) { return *this = *this / b; }
  Directed& operator+=(F b) { return *this = *this + b; }
  Directed& operator-=(F b) { return *this = *this - b; }

 private:
  // This value as the other operand of `a`.
  F Of(const Directed& a) const {
    if (direction_ != a.direction_) throw std::logic_error("Directed: operands of two rounding directions");
    return value_;
  }

  F value_;
  RoundingDirection direction_;
};

using DirectedDouble = Directed<double>;
using DirectedLongDouble = Directed<long double>;

inline DirectedDouble Redondear(DirectedDouble value, int decimals) {
  return value.With(Redondear(value.Value(), decimals, value.Direction()));
}
