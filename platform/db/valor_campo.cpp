/*
 * Binds a stored value to a statement parameter and converts it to text, integer or double,
 * choosing by the alternative the variant holds and, when binding, by the column kind where that
 * alternative fits several types.
 */
#include "platform/db/valor_campo.h"

#include "platform/db/ib_param.h"
#include "platform/rtl/number_text.h"

void EnlazarCampo(TParam& p, const TValorCampo& valor, TTipoColumna tipo) {
  // NULL and integers bind the same way for every kind; only texts and doubles consult tipo.
  if (EsNulo(valor)) {
    p.Clear();
  } else if (const auto* texto = std::get_if<std::string>(&valor)) {
    tipo == TTipoColumna::Blob ? p.SetAsBlob(*texto) : p.SetAsString(*texto);
  } else if (const auto* entero = std::get_if<std::int64_t>(&valor)) {
    p.SetAsInt64(*entero);
  } else {
    // The earlier branches have ruled out the other three alternatives, so this get cannot throw;
    // a new alternative in the variant would need its own branch before it.
    const double d = std::get<double>(valor);
    if (tipo == TTipoColumna::Fecha || tipo == TTipoColumna::FechaCero)
      p.SetAsDate(d);
    else if (tipo == TTipoColumna::FechaHora || tipo == TTipoColumna::FechaHoraCero)
      p.SetAsDateTime(d);
    else if (tipo == TTipoColumna::Hora)
      p.SetAsTime(d);
    else if (tipo == TTipoColumna::Real)
      p.SetAsFloat(static_cast<float>(d));
    else
      p.SetAsDouble(d);
  }
}

std::string TextoDeValor(const TValorCampo& valor) {
  if (const auto* texto = std::get_if<std::string>(&valor)) return *texto;
  if (const auto* entero = std::get_if<std::int64_t>(&valor)) return IntToStr(*entero);
  if (const auto* d = std::get_if<double>(&valor)) return FloatToStr(*d);
  return {};
}

std::int64_t EnteroDeValor(const TValorCampo& valor) {
  if (const auto* entero = std::get_if<std::int64_t>(&valor)) return *entero;
  // The cast drops the fraction towards zero: 2.7 gives 2 and -2.7 gives -2.
  if (const auto* d = std::get_if<double>(&valor)) return static_cast<std::int64_t>(*d);
  if (const auto* texto = std::get_if<std::string>(&valor)) return StrToInt64(*texto);
  return 0;
}

double DobleDeValor(const TValorCampo& valor) {
  if (const auto* d = std::get_if<double>(&valor)) return *d;
  if (const auto* entero = std::get_if<std::int64_t>(&valor)) return static_cast<double>(*entero);
  if (const auto* texto = std::get_if<std::string>(&valor)) return StrToFloat(*texto);
  return 0;
}
