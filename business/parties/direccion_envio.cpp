/*
 * Ties the DIRECCIONENVIO columns to the fields of an address, for reading and writing alike. A
 * lambda assembles the declaration on the first call, and later calls return that same constant
 * object. Plain columns point straight at struct members, while the place columns go through
 * helpers that are handed accessors.
 */
#include "business/parties/direccion_envio.h"

#include "business/places/columnas_direccion.h"

const TRegistro<TDireccionEnvio>& TDireccionEnvio::Declaracion() {
  using D = TDatosDireccionEnvio;
  static const auto d = [] {
    TRegistro<TDireccionEnvio> r({.nombre = "Dirección de envío"}, "DIRECCIONENVIO");
    r.ClaveEntera("CLIENTE_", &D::Cliente).Opcional()
        .ClaveEntera("NUMERO", &D::Numero).Opcional()
        .Texto("ENVIO_Direccion", &D::Direccion).Opcional()
        .Texto("ENVIO_Poblacion", &D::Poblacion).Opcional()
        .Texto("ENVIO_CPostal", &D::CPostal).Opcional();
    // The accessors take `auto&` and return `auto&`, so one lambda serves a const and a mutable
    // address and yields the field itself, not a copy.
    columnas_direccion::Nombre(r, "ENVIO_Provincia", [](auto& o) -> auto& { return o.Datos().NombreProvincia; },
                               [](auto& o) -> auto& { return o.GetProvincia().Datos().Nombre; });
    columnas_direccion::Nombre(r, "ENVIO_Pais", [](auto& o) -> auto& { return o.Datos().NombrePais; },
                               [](auto& o) -> auto& { return o.GetPais().Datos().Nombre; });
    columnas_direccion::Codigos(r, "Provincia_", "Pais_");
    columnas_direccion::Municipio(r, [](auto& o) -> auto& { return o.Datos().Municipio; });
    r.Texto("ENVIO_Telefono1", &D::Telefono1).Opcional()
        .Texto("ENVIO_Telefono2", &D::Telefono2).Opcional()
        .Texto("ENVIO_Fax", &D::Fax).Opcional()
        .Texto("ENVIO_Email", &D::Email).Opcional()
        .Texto("ENVIO_Obra", &D::Obra).Opcional();
    return r;
  }();
  return d;
}
