/*
 * Turns a column value into the text by which two records are compared, removing differences that
 * storage would not keep. Forma picks the normal form from the column type, and ValorGemelo adds
 * its length.
 */
#include "business/core/gemelo.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "business/core/declaracion.h"

namespace {

template <class N>
std::string Numero(N n) {
  char texto[32];
  const auto fin = std::to_chars(texto, texto + sizeof texto, n).ptr;
  return std::string(texto, fin);
}

std::string Forma(const TValorCampo& valor, TTipoColumna tipo) {
  using T = TTipoColumna;
  switch (tipo) {
    case T::Texto:
    case T::Codigo:
    case T::Letra: {
      std::string texto = TextoDeValor(valor);
      // A text of blanks only becomes empty, since npos + 1 is 0.
      texto.erase(texto.find_last_not_of(' ') + 1);
      return texto;
    }
    case T::Blob:
      return TextoDeValor(valor);
    case T::Entero:
    case T::CodigoEntero: {
      const std::int64_t n = EnteroDeValor(valor);
      // A code of 0 or less is stored NULL.
      return Numero(tipo == T::CodigoEntero && n < 0 ? 0 : n);
    }
    case T::FlagSN:
    case T::Flag10:
    case T::FlagNoCero:
      return declaracion_detail::LogicoDeValor(valor, tipo) ? "1" : "0";
    case T::FechaHora:
    case T::Fecha:
    case T::FechaCero:
    case T::FechaHoraCero:
    case T::Hora: {
      double dias = DobleDeValor(valor);
      // Only the time of day counts, so the day part is dropped.
      if (tipo == T::Hora) dias -= std::trunc(dias);
      // Days become whole seconds: 0.5 gives 43200.
      return Numero(std::llround(dias * 86400.0));
    }
    case T::Real:
      // Narrowing first makes a fresh double equal to its stored single-precision value.
      return Numero(static_cast<float>(DobleDeValor(valor)));
    case T::Doble:
      break;
  }
  return Numero(DobleDeValor(valor) + 0.0);  // -0 is 0
}

}  // namespace

std::string ValorGemelo(const TValorCampo& valor, TTipoColumna tipo) {
  const std::string forma = Forma(valor, tipo);
  // "AB" gives "2:AB".
  return std::to_string(forma.size()) + ":" + forma;
}
