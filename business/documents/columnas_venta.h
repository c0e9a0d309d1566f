// Columns the sales documents (delivery notes, invoices) store alike, declared
// once for every kind that keeps them, and the helpers their readers share.
#pragma once

#include <cstdint>
#include <string>

#include "business/catalogue/tipo_venta.h"
#include "business/documents/registro_documento.h"
#include "platform/rtl/text_helpers.h"

class TCliente;
class TContactoCliente;
class TIBCustomStatement;

namespace columnas_venta {

// A contact's number, NULL below 1.
TValorCampo NumeroContacto(const TContactoCliente& contacto);
// The text, NULL when it is empty after trimming.
TValorCampo TextoRecortadoONulo(const std::string& texto);
// Copies into `destino` the contact of `cliente` numbered `numero`, where it has one.
void CopiarContacto(const TCliente& cliente, std::int32_t numero, TContactoCliente& destino);
// The integer of `columna` in the current row, 0 when NULL.
std::int32_t EnteroONulo(TIBCustomStatement& fila, const char* columna);

// TIPOVENTA_ and DESCTIPOVENTA of T's sale type (GetTipoVenta()), both NULL
// without a code; written only (each kind reads its sale type its own way).
template <class T>
TRegistroDocumento<T>& TipoVenta(TRegistroDocumento<T>& r) {
  return r
      .Calculada("TIPOVENTA_", TTipoColumna::Texto,
                 [](const T& t) { return TextoRecortadoONulo(t.GetTipoVenta().Datos().TipoVenta); })
      .Calculada("DESCTIPOVENTA", TTipoColumna::Texto, [](const T& t) -> TValorCampo {
        const TDatosTipoVenta& v = t.GetTipoVenta().Datos();
        return Trim(v.TipoVenta).empty() ? TValorCampo() : TValorCampo(v.DescTipoVenta);
      });
}

// NUMEROCONT_: the signing contact's number (GetContacto()), NULL below 1; written only.
template <class T>
TRegistroDocumento<T>& Contacto(TRegistroDocumento<T>& r) {
  return r.Calculada("NUMEROCONT_", TTipoColumna::Entero, [](const T& t) { return NumeroContacto(t.GetContacto()); });
}

// SINCRONIZADO: an insert writes the document's flag; every update marks the
// document as not synchronised with the ERP ('N').
template <class T>
TRegistroDocumento<T>& Sincronizado(TRegistroDocumento<T>& r) {
  using TC = TTipoColumna;
  return r
      .Propia("SINCRONIZADO", TC::FlagSN,
              [](T& t, const TValorCampo& v) { t.Datos().Sincronizado = declaracion_detail::LogicoDeValor(v, TC::FlagSN); },
              [](const T&) { return declaracion_detail::LogicoAValor(false, TC::FlagSN); })
      .AlInsertar([](const T& t) { return declaracion_detail::LogicoAValor(t.Datos().Sincronizado, TC::FlagSN); });
}

}  // namespace columnas_venta
