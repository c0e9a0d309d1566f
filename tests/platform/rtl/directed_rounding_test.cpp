// Compiled with -frounding-math: the references below run the plain operators
// under the hardware's directed modes, set and reset by this test alone.
#include "platform/rtl/directed_rounding.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "platform/rtl/rounding.h"

namespace {

// Restores round-to-nearest however the test leaves.
class ModoHardware {
 public:
  explicit ModoHardware(RoundingDirection d) {
    std::fesetround(d == RoundingDirection::Upward     ? FE_UPWARD
                    : d == RoundingDirection::Downward ? FE_DOWNWARD
                                                       : FE_TONEAREST);
  }
  // Goes to nearest and not to the mode found on entry, so a guard nested in another would end the
  // outer one's mode early.
  ~ModoHardware() { std::fesetround(FE_TONEAREST); }
  ModoHardware(const ModoHardware&) = delete;
  ModoHardware& operator=(const ModoHardware&) = delete;
};

// Compares representations because == would let +0 and -0 pass as equal, and the sign of a zero
// can depend on the rounding direction. Two NaNs match whatever their sign or payload.
template <class F>
bool MismosBits(F a, F b) {
  if (std::isnan(a) && std::isnan(b)) return true;
  if constexpr (sizeof(F) == sizeof(long double)) {
    // The 80-bit value; the padding bytes are not part of it.
    return std::memcmp(&a, &b, 10) == 0;
  } else {
    return std::memcmp(&a, &b, sizeof a) == 0;
  }
}

enum class Op { Suma, Resta, Producto, Cociente };

template <class F>
F Hardware(Op op, F a, F b, RoundingDirection d) {
  ModoHardware modo(d);
  // volatile makes the operation read its operands at run time, after the guard has set the mode,
  // so it can't be folded at compile time.
  volatile F x = a, y = b;
  switch (op) {
    case Op::Suma: return x + y;
    case Op::Resta: return x - y;
    case Op::Producto: return x * y;
    case Op::Cociente: return x / y;
  }
  return 0;
}

template <class F>
F Dirigida(Op op, F a, F b, RoundingDirection d) {
  switch (op) {
    case Op::Suma: return directed::Add(a, b, d);
    case Op::Resta: return directed::Sub(a, b, d);
    case Op::Producto: return directed::Mul(a, b, d);
    case Op::Cociente: return directed::Div(a, b, d);
  }
  return 0;
}

// Operands of every scale: amounts, decimal fractions, the edges of overflow and
// underflow, signed zeros and infinities.
template <class F>
std::vector<F> Operandos(std::mt19937_64& gen, int n) {
  using L = std::numeric_limits<F>;
  std::vector<F> v = {F(0), -F(0), F(1), F(-1), F(0.1), F(-0.1), F(1.125), F(-1.125), F(3), F(10), F(100),
                      L::max(), -L::max(), L::min(), -L::min(), L::denorm_min(), -L::denorm_min(),
                      L::infinity(), -L::infinity(), L::epsilon()};
  std::uniform_real_distribution<double> mantisa(1, 2);
  std::uniform_int_distribution<int> signo(0, 1);
  std::uniform_int_distribution<int> escala(0, 9);
  // For double this draws exponents from -1021 - 53 - 2 = -1076 to 1024. A significand below 2
  // times 2^-1076 is under half the smallest subnormal, 2^-1074, and becomes zero; 2^1024 becomes
  // infinity. The range thus passes both ends of the type.
  std::uniform_int_distribution<int> exponente(L::min_exponent - L::digits - 2, L::max_exponent);
  std::uniform_int_distribution<int> centimos(-10000000, 10000000);
  for (int i = 0; i < n; ++i) {
    F x;
    switch (escala(gen)) {
      case 0: x = std::ldexp(F(mantisa(gen)), exponente(gen)); break;  // anywhere
      case 1: x = std::ldexp(F(mantisa(gen)), L::min_exponent - L::digits + escala(gen) * 6); break;  // tiny
      case 2: x = std::ldexp(F(mantisa(gen)), L::max_exponent - 1 - escala(gen)); break;  // huge
      case 3: case 4: x = F(centimos(gen)) / F(100); break;  // amounts
      default: x = F(mantisa(gen)) * F(centimos(gen) % 1000); break;
    }
    v.push_back(signo(gen) != 0 ? -x : x);
  }
  return v;
}

template <class F>
void CompararConHardware(int n) {
  // The fixed seed repeats the operands on each run. The random parts of the two lists differ, but
  // both begin with the same 20 special values.
  std::mt19937_64 gen(20260114);
  const std::vector<F> a = Operandos<F>(gen, n);
  const std::vector<F> b = Operandos<F>(gen, n);
  int fallos = 0;
  // Each a[i] meets b[i], which for the special values is the same number, and two partners from
  // scattered positions: for i = 2 these are b[17] and b[27]. With n = 40000 that makes 40020 * 3
  // * 2 * 4 = 960480 comparisons.
  for (Op op : {Op::Suma, Op::Resta, Op::Producto, Op::Cociente})
    for (RoundingDirection d : {RoundingDirection::Upward, RoundingDirection::Downward})
      for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j : {i, (i * 7 + 3) % b.size(), (i * 13 + 1) % b.size()}) {
          const F esperado = Hardware(op, a[i], b[j], d);
          const F obtenido = Dirigida(op, a[i], b[j], d);
          // Short-circuiting counts only mismatches, and each one counts although just the first
          // ten are printed.
          if (!MismosBits(esperado, obtenido) && ++fallos <= 10)
            ADD_FAILURE() << "op " << static_cast<int>(op) << " dir " << static_cast<int>(d) << ": " << a[i]
                          << " , " << b[j] << " -> " << obtenido << " instead of " << esperado;
        }
  EXPECT_EQ(fallos, 0);
  // The last call in the loops is to the library, after the guard has reset the mode, so a mode
  // left changed by it would show here.
  EXPECT_EQ(std::fegetround(), FE_TONEAREST);
}

}  // namespace

TEST(DirectedRounding, DoubleOperationsMatchTheHardwareModes) { CompararConHardware<double>(40000); }

TEST(DirectedRounding, LongDoubleOperationsMatchTheHardwareModes) { CompararConHardware<long double>(20000); }

TEST(DirectedRounding, KnownCases) {
  constexpr auto Up = RoundingDirection::Upward;
  constexpr auto Down = RoundingDirection::Downward;
  const double tercio = 1.0 / 3.0;  // round-to-nearest is below one third
  EXPECT_EQ(directed::Div(1.0, 3.0, Down), tercio);
  EXPECT_EQ(directed::Div(1.0, 3.0, Up), std::nextafter(tercio, 1.0));
  EXPECT_EQ(directed::Add(0.1, 0.2, RoundingDirection::Nearest), 0.1 + 0.2);
  // An exact zero difference is -0 when rounding down and +0 otherwise; comparing values could not
  // tell them apart.
  EXPECT_TRUE(std::signbit(directed::Sub(5.0, 5.0, Down)));
  EXPECT_FALSE(std::signbit(directed::Sub(5.0, 5.0, Up)));
  EXPECT_EQ(directed::Mul(std::numeric_limits<double>::max(), 2.0, Down), std::numeric_limits<double>::max());
  // The exact product is half the smallest subnormal, so up gives that subnormal and down gives
  // zero.
  EXPECT_EQ(directed::Mul(std::numeric_limits<double>::denorm_min(), 0.5, Up),
            std::numeric_limits<double>::denorm_min());
  EXPECT_EQ(directed::Mul(std::numeric_limits<double>::denorm_min(), 0.5, Down), 0.0);
}

TEST(DirectedRounding, ValuesCarryTheirDirection) {
  const DirectedDouble q(7.6, RoundingDirection::Downward);
  const DirectedDouble u = q * 2.5;
  EXPECT_EQ(u.Direction(), RoundingDirection::Downward);
  // 7.6 is stored slightly below its decimal value, so the exact product is just under 19.
  // Round-to-nearest would give 19; downward gives the double before it.
  EXPECT_EQ(u.Value(), std::nextafter(19.0, 0.0));
  EXPECT_EQ((1.0 - u).Value(), directed::Sub(1.0, u.Value(), RoundingDirection::Downward));
  EXPECT_THROW(u + DirectedDouble(1, RoundingDirection::Upward), std::logic_error);
}

TEST(DirectedRounding, RedondearInADirectionIsThePlainFunctionUnderThatMode) {
  std::mt19937_64 gen(7);
  std::uniform_int_distribution<long long> milesimas(-100000000, 100000000);
  std::uniform_int_distribution<int> decimales(0, 6);
  // 1.125 is exact in binary and so a true tie at two decimals, while 1.005 and 2.675 are stored
  // just below theirs. Doubles near 1e16 have no decimals to round.
  std::vector<std::pair<double, int>> casos = {{1.125, 2}, {-1.125, 2}, {1.005, 2}, {-1.005, 2}, {2.675, 2},
                                               {0.5, 0},   {-0.5, 0},   {1234.56785, 4}, {1e16, 2}};
  for (int i = 0; i < 100000; ++i) casos.emplace_back(static_cast<double>(milesimas(gen)) / 1000.0 / 7.0, decimales(gen));
  for (RoundingDirection d : {RoundingDirection::Upward, RoundingDirection::Downward}) {
    for (const auto& [valor, n] : casos) {
      double esperado;
      {
        // The block ends the guard before the three-argument call, which has to get the same bits
        // with the hardware back in nearest.
        ModoHardware modo(d);
        volatile double v = valor;
        esperado = Redondear(v, n);
      }
      ASSERT_TRUE(MismosBits(esperado, Redondear(valor, n, d))) << valor << " " << n << " " << static_cast<int>(d);
    }
  }
  // 113 / 100 upward is the double just above 1.13; the magnitude of a negative
  // value is rounded downward, to the double nearest 1.13 (just below it).
  EXPECT_EQ(Redondear(1.125, 2, RoundingDirection::Upward), std::nextafter(1.13, 2.0));
  EXPECT_EQ(Redondear(-1.125, 2, RoundingDirection::Downward), -1.13);
  EXPECT_EQ(std::fegetround(), FE_TONEAREST);
}
