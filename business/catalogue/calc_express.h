// TCalcExpress: parses an arithmetic formula with named variables once into an
// expression tree and evaluates the tree for any number of value arrays, without
// parsing or allocating again. The stock formula of an article (p1 * p2: length
// times width) gives the factor of its breakdowns' stock movements.
//
// Grammar: + - * / with the usual precedence, left-associative; "^" binds tighter
// and takes a number or a variable as exponent, alone or alone in parentheses
// (2^(-1), not 2^(1+1) nor 2^-1); the functions cos sin tg ctg abs sgn|sign sqrt
// ln exp arcsin arccos arctg arcctg sh ch th cth heaviside|h of a parenthesised
// argument; numbers with "." and an optional exponent (1.5e2). The formula is
// lower-cased, so names compare without regard to case.
//
// Signs: a "-" right before a digit at the start of the formula or right after "("
// is part of the number, so -2^2 is (-2)^2 = 4 while -a^2 is -(a^2); any other
// leading "-" or "+" of a term applies to the whole term (-a * b is -(a*b)). A sign
// right after an operator (2 * -3) is a syntax error; 2 * (-3) is not.
//
// An invalid formula (syntax, parentheses, a malformed number, a character outside
// the grammar, a name that is neither a function nor a variable, an empty
// formula) leaves no tree and Err() true; calc then gives NaN. Arithmetic faults
// give what IEEE arithmetic gives (inf, NaN). A new evaluator holds "0".
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class TCalcExpress {
 public:
  TCalcExpress();
  ~TCalcExpress();
  TCalcExpress(const TCalcExpress&) = delete;
  TCalcExpress& operator=(const TCalcExpress&) = delete;

  // Parses `formula` (replacing the tree). The variables must be set first: names
  // become indexes into the values while parsing.
  void init(std::string_view formula);
  // Replaces the variable names (the value of name i is element i of calc's
  // values) and parses the stored formula again.
  void SetVariables(std::vector<std::string> nombres);
  // The tree's value for `valores`; NaN without a tree or when a variable has no
  // value in `valores`.
  double calc(std::span<const double> valores = {}) const;

  const std::string& Formula() const { return FFormula; }
  const std::vector<std::string>& Variables() const { return FVariables; }
  // True when the last parse failed.
  bool Err() const { return FErr; }

  struct TTree;

 private:
  std::string FFormula;  // lower-cased
  std::vector<std::string> FVariables;
  std::unique_ptr<TTree> FTree;
  bool FErr = false;
};

// A stock formula that cannot give a quantity factor.
class EFormulaStock : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The factor of the stock formula of `articulo` for the values of its properties
// (variables p1 … pN, one per value). Raises EFormulaStock naming the article and
// the formula when the formula is invalid (an unknown variable included) or the
// result is not a finite number, so no movement is booked with a wrong quantity.
double FactorFormulaStock(std::string_view articulo, std::string_view formula, std::span<const double> valores);
