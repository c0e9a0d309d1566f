// Header columns the point-of-sale documents (ticket, point-of-sale invoice)
// declare alike.
#pragma once

#include <string>

#include "business/documents/localizador.h"
#include "business/documents/registro_documento.h"
#include "platform/rtl/text_helpers.h"

namespace columnas_tpv {

// LOCALIZADOR, TIPOLOCALIZADOR and NCOMENSALES of T's place; all three NULL
// when the place code is blank.
template <class T>
TRegistroDocumento<T>& Localizador(TRegistroDocumento<T>& r) {
  using TC = TTipoColumna;
  const auto con = [](const T& t) { return !Trim(t.GetLocalizador().Datos().Localizador).empty(); };
  return r.Codigo("LOCALIZADOR", [](auto& t) -> auto& { return t.GetLocalizador().Datos().Localizador; })
      .Propia("TIPOLOCALIZADOR", TC::Texto,
              [](T& t, const TValorCampo& v) { t.GetLocalizador().Datos().Tipo = TextoDeValor(v); },
              [con](const T& t) { return con(t) ? TValorCampo(t.GetLocalizador().Datos().Tipo) : TValorCampo(); })
      .Propia("NCOMENSALES", TC::Entero,
              [](T& t, const TValorCampo& v) {
                t.GetLocalizador().Datos().NComensales = static_cast<std::int32_t>(EnteroDeValor(v));
              },
              [con](const T& t) {
                return con(t) ? TValorCampo(std::int64_t{t.GetLocalizador().Datos().NComensales}) : TValorCampo();
              });
}

// The loyalty points movement, NULL without a card number.
template <class T>
TValorCampo MovimientoPuntos(const T& t) {
  if (Trim(t.Datos().TfideNumero).empty()) return {};
  return std::int64_t{t.Datos().TfideMovPuntos};
}

}  // namespace columnas_tpv
