/*
 * Tests the formula evaluator TCalcExpress and FactorFormulaStock, which turns an article's stock
 * formula into a factor. A formula is parsed once by init against the variable names in force,
 * then evaluated by calc with values matched to those names by position. Syntax errors raise Err
 * and give NaN, while arithmetic faults only show in the result. FactorFormulaStock reports both
 * kinds as exceptions.
 */
#include "business/catalogue/calc_express.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// One formula with its expected value. Powers group from the left, so 2^3^2 is (2^3)^2 = 64, and a
// signed operand after an operator needs parentheses.
struct Formula {
  const char* texto;
  double valor;  // NAN: invalid formula
};

constexpr double kInvalida = NAN;

// Variables p1 = 2, p2 = 1.5, a = 3, b = 4.
const Formula kFormulas[] = {
    {"2 + 3 * 4", 14},
    {"(2 + 3) * 4", 20},
    {"10 - 4 - 3", 3},
    {"8 / 4 / 2", 1},
    {"p1 * p2", 3},
    {"P1 * P2", 3},
    {"SQRT(16)", 4},
    {"sgn(-5)", -1},
    {"sign(0)", 0},
    {"h(0)", 1},
    {"heaviside(-0.1)", 0},
    {"1.5e2", 150},
    {"1.5E-2 * 100", 1.5},
    {"2^(-1)", 0.5},
    {"2^3^2", 64},
    {"2^p1", 4},
    {"-2^2", 4},  // "-2" is one number at the start
    {"-a^2", -9},
    {"-a * b", -12},
    {"+a", 3},
    {"(-3)", -3},
    {"2 * (-3)", -6},
    {"abs(-2.5) + exp(0) + ln(1)", 3.5},
    {"cos(0) + sin(0) + tg(0)", 1},
    {"arctg(1) * 4", M_PI},
    {"arcctg(0)", M_PI / 2},
    {"sh(0) + ch(0) + th(0)", 1},
    {"0", 0},
    {"1e", kInvalida},
    {"1.", kInvalida},
    {"1.e5", kInvalida},
    {"(1, 1)", kInvalida},
    {"2 3", kInvalida},
    {"2 * -3", kInvalida},
    {"2 + -3", kInvalida},
    {"2^(1+1)", kInvalida},
    {"2^-1", kInvalida},
    {"", kInvalida},
    {"   ", kInvalida},
    {"(2 + 3", kInvalida},
    {"2 + 3)", kInvalida},
    {"sqrt 4", kInvalida},
    {"p3 * 2", kInvalida},  // not a variable
    {"2 % 3", kInvalida},
};

TEST(CalcExpressTest, FormulasAndTheirValues) {
  TCalcExpress calculo;
  calculo.SetVariables({"p1", "p2", "a", "b"});
  const std::vector<double> valores = {2, 1.5, 3, 4};
  for (const Formula& f : kFormulas) {
    // The same evaluator serves the whole table: init replaces the formula and any earlier error,
    // and keeps the variables set above.
    calculo.init(f.texto);
    // NaN never equals itself, so the marker has to be tested with isnan.
    if (std::isnan(f.valor)) {
      EXPECT_TRUE(calculo.Err()) << f.texto;
      EXPECT_TRUE(std::isnan(calculo.calc(valores))) << f.texto;
    } else {
      EXPECT_FALSE(calculo.Err()) << f.texto;
      EXPECT_NEAR(calculo.calc(valores), f.valor, 1e-12) << f.texto;
    }
  }
}

TEST(CalcExpressTest, NewEvaluatorIsZeroAndOneParseServesManyEvaluations) {
  TCalcExpress calculo;
  EXPECT_FALSE(calculo.Err());
  EXPECT_EQ(calculo.calc(), 0);

  calculo.init("P1 * P2");
  // The stored formula is in lower case with its spaces kept, which is why P1 matches the variable
  // p1.
  EXPECT_EQ(calculo.Formula(), "p1 * p2");
  EXPECT_TRUE(calculo.Err()) << "names are indexes: without variables the formula is invalid";
  calculo.SetVariables({"p1", "p2"});
  EXPECT_FALSE(calculo.Err()) << "setting the variables parses the stored formula again";
  EXPECT_EQ(calculo.calc(std::vector<double>{2, 3}), 6);
  EXPECT_EQ(calculo.calc(std::vector<double>{4, 0.5}), 2);
  EXPECT_TRUE(std::isnan(calculo.calc(std::vector<double>{4}))) << "a variable without value";
}

TEST(CalcExpressTest, ArithmeticFaultsGiveIeeeValues) {
  TCalcExpress calculo;
  // Dividing by zero is not a syntax error; the fault appears only as an infinite result.
  calculo.init("1/0");
  EXPECT_TRUE(std::isinf(calculo.calc()));
  calculo.init("sqrt(-1)");
  EXPECT_TRUE(std::isnan(calculo.calc()));
  calculo.init("ln(0)");
  EXPECT_TRUE(std::isinf(calculo.calc()));
}

TEST(FactorFormulaStockTest, GivesTheFactorOrRaisesNamingArticleAndFormula) {
  const std::vector<double> valores = {2, 1.5};
  // Two values make p1 and p2 available, 2 * 1.5 = 3; p3 is therefore unknown in the cases below.
  EXPECT_EQ(FactorFormulaStock("A1", "p1*p2", valores), 3);
  struct Caso {
    const char* formula;
    const char* mensaje;
  };
  // The first two formulas fail to parse. The other two parse but give 2 / 0, infinite, and the
  // root of -2, NaN, so they get the second message.
  const Caso errores[] = {
      {"p1*", "La fórmula de stock del artículo A1 no es válida: p1*"},
      {"p1*p3", "La fórmula de stock del artículo A1 no es válida: p1*p3"},
      {"p1/(p2-1.5)", "La fórmula de stock del artículo A1 no da una cantidad válida: p1/(p2-1.5)"},
      {"sqrt(-p1)", "La fórmula de stock del artículo A1 no da una cantidad válida: sqrt(-p1)"},
  };
  for (const Caso& c : errores) {
    try {
      FactorFormulaStock("A1", c.formula, valores);
      // Reached only when nothing was thrown; without it a missing exception would pass unnoticed.
      ADD_FAILURE() << c.formula << " gave a factor";
    } catch (const EFormulaStock& e) {
      EXPECT_EQ(std::string(e.what()), c.mensaje);
    }
  }
}

}  // namespace
