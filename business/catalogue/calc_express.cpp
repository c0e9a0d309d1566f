/*
 * Turns formula text into an expression tree and computes that tree for a span of values. init
 * hands the lower-cased text to a recursive-descent analyser in which Expresion handles sums,
 * Termino products, and Factor powers, functions and parentheses; they share one current token,
 * which Siguiente advances. A syntax error unwinds as an exception to init, which then has no tree
 * and sets the error flag. Evaluar walks the tree recursively and reads variables by the index
 * fixed while parsing, so a change of variable names needs a new parse.
 */
#include "business/catalogue/calc_express.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>

#include "platform/rtl/text_helpers.h"

// Node kinds, one numbering for tokens and nodes.
namespace {

// Factor recognises a function by the range kCos to kHeaviside, 10 to 27 without gaps. A new
// function needs a value inside that range, and no other kind may fall in it.
enum TLex : std::int32_t {
  kFin = 0, kAbre = 1, kCierra = 2, kMas = 3, kMenos = 4, kPor = 5, kEntre = 6, kNumero = 7,
  kVariable = 8, kNegacion = 9, kCos = 10, kSin, kTg, kCtg, kAbs, kSgn, kSqrt, kLn, kExp,
  kArcSin, kArcCos, kArcTg, kArcCtg, kSh, kCh, kTh, kCth, kHeaviside = 27, kPotencia = 31,
};

struct TFuncion {
  const char* nombre;
  TLex tipo;
};

// Names are compared exactly with a token of the lower-cased formula, so they must be in lower
// case here. Two names may share a kind, as sgn and sign do.
constexpr TFuncion kFunciones[] = {
    {"cos", kCos},       {"sin", kSin},       {"tg", kTg},          {"ctg", kCtg},     {"abs", kAbs},
    {"sgn", kSgn},       {"sign", kSgn},      {"sqrt", kSqrt},      {"ln", kLn},       {"exp", kExp},
    {"arcsin", kArcSin}, {"arccos", kArcCos}, {"arctg", kArcTg},    {"arcctg", kArcCtg}, {"sh", kSh},
    {"ch", kCh},         {"th", kTh},         {"cth", kCth},        {"heaviside", kHeaviside}, {"h", kHeaviside},
};

// A syntax error: every level drops what it built and the formula is invalid.
struct EErrorSintaxis {
  const char* mensaje;
};

bool EsDigito(char c) { return c >= '0' && c <= '9'; }
bool EsLetra(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

}  // namespace

// A function or a negation has its argument in l, a binary node has its operands in l and r, and
// numbers and variables have neither. Evaluar dereferences the children unchecked, so the parser
// must keep that shape.
struct TCalcExpress::TTree {
  std::int32_t num = kFin;
  std::string con;      // the number's text, the variable's index, the function's name
  double valor = 0;     // a number's value
  std::size_t indice = 0;  // a variable's index
  std::unique_ptr<TTree> l, r;
};

namespace {

using PTree = std::unique_ptr<TCalcExpress::TTree>;

PTree Nodo(std::int32_t num, PTree l = nullptr, PTree r = nullptr) {
  auto n = std::make_unique<TCalcExpress::TTree>();
  n->num = num;
  n->l = std::move(l);
  n->r = std::move(r);
  return n;
}

// Recursive descent over the lower-cased formula.
class TAnalizador {
 public:
  // The text is held as a view and the names by reference, so both must outlive the analyser.
  // Parsing relies on the initial member values, so an object serves for one parse.
  TAnalizador(std::string_view texto, const std::vector<std::string>& variables)
      : FTexto(texto), FVariables(variables) {}

  PTree Analizar() {
    PTree arbol = Expresion();
    // Parentesis adds one and Expresion takes one off at ")", so "a)" arrives here with FBc at -1.
    // An unclosed "(a" fails earlier, in Parentesis.
    if (FBc != 0) throw EErrorSintaxis{"Error in formula."};
    return arbol;
  }

 private:
  // Reads the next token into FToken (kind FCurlex, previous FPrevLex).
  void Siguiente() {
    while (FPos < FTexto.size() && FTexto[FPos] == ' ') ++FPos;
    FPrevLex = FCurlex;
    FTextoToken.clear();
    if (FPos >= FTexto.size()) {
      FCurlex = kFin;
      return;
    }
    const char c = FTexto[FPos];
    const bool digitoDetras = FPos + 1 < FTexto.size() && EsDigito(FTexto[FPos + 1]);
    switch (c) {
      case '(': ++FPos; FCurlex = kAbre; return;
      case ')': ++FPos; FCurlex = kCierra; return;
      case '+': ++FPos; FCurlex = kMas; return;
      case '*': ++FPos; FCurlex = kPor; return;
      case '/': ++FPos; FCurlex = kEntre; return;
      case '^': ++FPos; FCurlex = kPotencia; return;
      case '-':
        ++FPos;
        // FCurlex still holds the previous token here, kFin meaning the start. So "-2" at the
        // start is one number, while in "a-2" the minus is an operator. In "- 2" the space makes
        // it an operator too, and Termino negates the term.
        if (digitoDetras && (FCurlex == kFin || FCurlex == kAbre)) {
          FTextoToken = "-";
          Numero();
        } else {
          FCurlex = kMenos;
        }
        return;
      default: break;
    }
    if (EsDigito(c)) return Numero();
    if (EsLetra(c)) return Nombre();
    throw EErrorSintaxis{""};
  }

  void Digitos() {
    const std::size_t inicio = FPos;
    while (FPos < FTexto.size() && EsDigito(FTexto[FPos])) ++FPos;
    // Numero also calls this after the point and after the exponent mark, so "1." and "2e" are
    // rejected.
    if (FPos == inicio) throw EErrorSintaxis{"Wrong number."};
    FTextoToken.append(FTexto.substr(inicio, FPos - inicio));
  }

  void Numero() {
    Digitos();
    if (FPos < FTexto.size() && FTexto[FPos] == '.') {
      FTextoToken += FTexto[FPos++];
      Digitos();
    }
    if (FPos < FTexto.size() && (FTexto[FPos] == 'e' || FTexto[FPos] == 'E')) {
      FTextoToken += FTexto[FPos++];
      if (FPos < FTexto.size() && (FTexto[FPos] == '+' || FTexto[FPos] == '-')) FTextoToken += FTexto[FPos++];
      Digitos();
    }
    FCurlex = kNumero;
  }

  void Nombre() {
    const std::size_t inicio = FPos;
    while (FPos < FTexto.size() && (EsLetra(FTexto[FPos]) || EsDigito(FTexto[FPos]))) ++FPos;
    FTextoToken = std::string(FTexto.substr(inicio, FPos - inicio));
    // Functions are tried first, so a variable with a function's name, such as "h", is read as the
    // function.
    for (const TFuncion& f : kFunciones) {
      if (FTextoToken == f.nombre) {
        FCurlex = f.tipo;
        return;
      }
    }
    // With repeated names the first index wins.
    for (std::size_t i = 0; i < FVariables.size(); ++i) {
      if (SameTextAscii(FVariables[i], FTextoToken)) {
        FIndice = i;
        FTextoToken = std::to_string(i);
        FCurlex = kVariable;
        return;
      }
    }
    throw EErrorSintaxis{""};  // neither a function nor a variable
  }

  PTree Hoja() {
    PTree n = Nodo(FCurlex);
    n->con = FTextoToken;
    if (FCurlex == kNumero) {
      const char* fin = n->con.data() + n->con.size();
      // from_chars does not depend on the locale, so the decimal mark stays "." whatever the
      // system settings.
      if (std::from_chars(n->con.data(), fin, n->valor).ptr != fin) throw EErrorSintaxis{"Wrong number."};
    } else {
      n->indice = FIndice;
    }
    return n;
  }

  // An expression up to the end or to the ")" that closes it.
  PTree Expresion() {
    PTree arbol = Termino();
    while (FCurlex == kMas || FCurlex == kMenos) {
      // The operator is saved because Termino moves FCurlex on. The tree so far becomes the left
      // child, so a-b-c is (a-b)-c.
      const std::int32_t op = FCurlex;
      arbol = Nodo(op, std::move(arbol), Termino());
    }
    if (FCurlex == kCierra) {
      // The ")" stays the current token: Parentesis checks it and Factor then steps past it.
      --FBc;
    } else if (FCurlex != kFin) {
      throw EErrorSintaxis{""};
    }
    return arbol;
  }

  PTree Termino() {
    Siguiente();
    bool negar = false;
    // FPrevLex is the token before the term. A leading sign is taken at the start or after "(",
    // but in "2+-a" it stays current and Factor rejects it.
    if (FPrevLex == kFin || FPrevLex == kAbre) {
      if (FCurlex == kMenos) {
        negar = true;
        Siguiente();
      } else if (FCurlex == kMas) {
        Siguiente();
      }
    }
    PTree arbol = Factor();
    while (FCurlex == kPor || FCurlex == kEntre) {
      const std::int32_t op = FCurlex;
      Siguiente();
      arbol = Nodo(op, std::move(arbol), Factor());
    }
    // The negation wraps the finished term, so -a^2*b is -((a^2)*b).
    return negar ? Nodo(kNegacion, std::move(arbol)) : std::move(arbol);
  }

  // An expression in parentheses; the current token is "(".
  PTree Parentesis() {
    ++FBc;
    PTree dentro = Expresion();
    if (FCurlex != kCierra) throw EErrorSintaxis{""};
    return dentro;
  }

  PTree Factor() {
    PTree arbol;
    if (FCurlex == kAbre) {
      arbol = Parentesis();
    } else if (FCurlex == kNumero || FCurlex == kVariable) {
      arbol = Hoja();
    } else if (FCurlex >= kCos && FCurlex <= kHeaviside) {
      arbol = Nodo(FCurlex);
      // The name is stored before Siguiente replaces the token text with that of "(".
      arbol->con = FTextoToken;
      Siguiente();
      if (FCurlex != kAbre) throw EErrorSintaxis{""};
      arbol->l = Parentesis();
    } else {
      throw EErrorSintaxis{""};
    }
    Siguiente();
    // The exponent is a single leaf and a further "^" wraps the tree so far: 2^3^2 is (2^3)^2 =
    // 64. In 2^(-1) the minus follows "(", so Siguiente reads -1 as one number.
    while (FCurlex == kPotencia) {
      Siguiente();
      const bool entreParentesis = FCurlex == kAbre;
      if (entreParentesis) Siguiente();
      if (FCurlex != kNumero && FCurlex != kVariable) throw EErrorSintaxis{""};
      PTree exponente = Hoja();
      if (entreParentesis) {
        Siguiente();
        if (FCurlex != kCierra) throw EErrorSintaxis{""};
      }
      arbol = Nodo(kPotencia, std::move(arbol), std::move(exponente));
      Siguiente();
    }
    return arbol;
  }

  std::string_view FTexto;
  const std::vector<std::string>& FVariables;
  std::size_t FPos = 0;
  std::int32_t FCurlex = kFin;
  std::int32_t FPrevLex = kFin;
  std::int32_t FBc = 0;
  std::string FTextoToken;
  std::size_t FIndice = 0;
};

double Evaluar(const TCalcExpress::TTree& n, std::span<const double> v) {
  const auto L = [&] { return Evaluar(*n.l, v); };
  const auto R = [&] { return Evaluar(*n.r, v); };
  switch (n.num) {
    case kMas: { const double a = L(); return a + R(); }
    case kMenos: { const double a = L(); return a - R(); }
    case kPor: { const double a = L(); return a * R(); }
    case kEntre: { const double a = L(); return a / R(); }
    case kNumero: return n.valor;
    // The span comes from calc's caller and may be shorter than the list of names used while
    // parsing, hence the bounds check.
    case kVariable: return n.indice < v.size() ? v[n.indice] : std::numeric_limits<double>::quiet_NaN();
    case kNegacion: return -L();
    case kPotencia: { const double a = L(); return std::pow(a, R()); }
    case kCos: return std::cos(L());
    case kSin: return std::sin(L());
    case kTg: return std::tan(L());
    case kCtg: return 1 / std::tan(L());
    case kAbs: return std::fabs(L());
    case kSgn: { const double x = L(); return x < 0 ? -1 : x > 0 ? 1 : 0; }
    case kSqrt: return std::sqrt(L());
    case kLn: return std::log(L());
    case kExp: return std::exp(L());
    case kArcSin: return std::asin(L());
    case kArcCos: return std::acos(L());
    case kArcTg: return std::atan(L());
    // This form keeps the result between 0 and pi: for -1 it gives pi/2 + pi/4 = 3pi/4, where
    // atan(1/x) would give -pi/4.
    case kArcCtg: return std::numbers::pi / 2 - std::atan(L());
    case kSh: return std::sinh(L());
    case kCh: return std::cosh(L());
    case kTh: return std::tanh(L());
    case kCth: return 1 / std::tanh(L());
    // The step already counts as 1 at 0 itself.
    case kHeaviside: return L() >= 0 ? 1 : 0;
    default: return 0;
  }
}

}  // namespace

TCalcExpress::TCalcExpress() { init("0"); }

// Defaulted here, where TTree is complete: unique_ptr cannot delete the type that the header
// merely declares.
TCalcExpress::~TCalcExpress() = default;

// The old tree goes first, so a failed parse cannot leave the previous formula's tree in use.
// FFormula keeps an invalid text as well, which lets SetVariables try it again with other names.
void TCalcExpress::init(std::string_view formula) {
  FTree.reset();
  FErr = false;
  FFormula = LowerCase(formula);
  try {
    FTree = TAnalizador(FFormula, FVariables).Analizar();
  } catch (const EErrorSintaxis&) {
    FErr = true;
  }
}

void TCalcExpress::SetVariables(std::vector<std::string> nombres) {
  FVariables = std::move(nombres);
  // The copy keeps the argument apart from FFormula, which init overwrites while its parameter is
  // just a view.
  init(std::string(FFormula));
}

double TCalcExpress::calc(std::span<const double> valores) const {
  return FTree ? Evaluar(*FTree, valores) : std::numeric_limits<double>::quiet_NaN();
}

double FactorFormulaStock(std::string_view articulo, std::string_view formula, std::span<const double> valores) {
  std::vector<std::string> variables;
  // Two values give the names p1 and p2: "p1 * p2" with 2.5 and 4 returns 10, while "p3" is an
  // unknown name and makes the formula invalid.
  for (std::size_t i = 1; i <= valores.size(); ++i) variables.push_back("p" + std::to_string(i));
  TCalcExpress calculo;
  calculo.SetVariables(std::move(variables));
  calculo.init(formula);
  if (calculo.Err())
    throw EFormulaStock("La fórmula de stock del artículo " + std::string(articulo) + " no es válida: " +
                        std::string(formula));
  const double factor = calculo.calc(valores);
  // A valid formula can still give inf or NaN, as 1/p1 does when p1 is 0.
  if (!std::isfinite(factor))
    throw EFormulaStock("La fórmula de stock del artículo " + std::string(articulo) +
                        " no da una cantidad válida: " + std::string(formula));
  return factor;
}
