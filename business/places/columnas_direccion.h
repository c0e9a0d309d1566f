// The columns through which a holder stores the province, country and
// municipality it embeds, declared once for every holder of an address:
// - codes: PROVINCIA_ into the province, PAIS_ into the country and into the
//   province's own country; both written NULL when 0 or less;
// - names: a name column read into the holder's own text and into the embedded
//   object's name, and written from the object's name (what a load of the object
//   or the caller set there), or only written from it;
// - municipality: MUNICIPIO_ and MUNICIPIO, both written NULL when the code is 0
//   or less, whatever name is held.
// Every column is read only when the row has it. T gives GetProvincia() and
// GetPais(); the callables name members of T (called with T and const T).
#pragma once

#include <cstdint>
#include <string>

#include "business/core/declaracion.h"
#include "business/places/municipio.h"

namespace columnas_direccion {

template <class T>
void Codigos(TRegistro<T>& r, std::string provincia = "PROVINCIA_", std::string pais = "PAIS_") {
  r.CodigoEntero(std::move(provincia), [](auto& o) -> auto& { return o.GetProvincia().Datos().Provincia; })
      .Opcional()
      .Propia(std::move(pais), TTipoColumna::CodigoEntero,
              [](T& o, const TValorCampo& v) {
                const auto codigo = static_cast<std::int32_t>(EnteroDeValor(v));
                o.GetPais().Datos().Pais = codigo;
                o.GetProvincia().GetPais().Datos().Pais = codigo;
              },
              [](const T& o) { return declaracion_detail::AValor(o.GetPais().Datos().Pais, TTipoColumna::CodigoEntero); })
      .Opcional();
}

// `texto` is the holder's own text of the name; `nombre` the embedded object's.
template <class T, class FTexto, class FNombre>
void Nombre(TRegistro<T>& r, std::string columna, FTexto texto, FNombre nombre) {
  r.Propia(std::move(columna), TTipoColumna::Texto,
           [texto, nombre](T& o, const TValorCampo& v) {
             texto(o) = TextoDeValor(v);
             nombre(o) = TextoDeValor(v);
           },
           [nombre](const T& o) { return TValorCampo(nombre(o)); })
      .Opcional();
}

template <class T, class FNombre>
void NombreEscrito(TRegistro<T>& r, std::string columna, FNombre nombre) {
  r.Propia(std::move(columna), TTipoColumna::Texto, [](T&, const TValorCampo&) {},
           [nombre](const T& o) { return TValorCampo(nombre(o)); })
      .SoloEscritura();
}

template <class T, class FMunicipio>
void Municipio(TRegistro<T>& r, FMunicipio municipio) {
  r.CodigoEntero("MUNICIPIO_", [municipio](auto& o) -> auto& { return municipio(o).Municipio; })
      .Opcional()
      .Propia("MUNICIPIO", TTipoColumna::Texto, [municipio](T& o, const TValorCampo& v) { municipio(o).Nombre = TextoDeValor(v); },
              [municipio](const T& o) {
                const TMunicipio& m = municipio(o);
                return m.Municipio <= 0 ? TValorCampo() : TValorCampo(m.Nombre);
              })
      .Opcional();
}

}  // namespace columnas_direccion
