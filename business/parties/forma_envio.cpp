/*
 * Ties the FORMAENVIO columns to the fields of a shipping method. The declaration is assembled
 * once, by a lambda run on the first call, because the place helpers need a named object to add
 * their columns to between two chains of plain ones.
 */
#include "business/parties/forma_envio.h"

#include "business/places/columnas_direccion.h"

const TRegistro<TFormaEnvio>& TFormaEnvio::Declaracion() {
  using D = TDatosFormaEnvio;
  static const auto d = [] {
    TRegistro<TFormaEnvio> r({.nombre = "Forma Envío", .codigoEntidad = "FRMENV", .longitudCodigo = 8}, "FORMAENVIO");
    r.Clave("FORMAENVIO_", &D::FormaEnvio)
        .Texto("DESCRIPCION", &D::Descripcion).EsDescripcion()
        .Texto("RAZONSOCIAL", &D::RazonSocial).Opcional()
        .Texto("NIF", &D::Nif).Opcional()
        .Texto("DIRECCION", &D::Direccion).Opcional()
        .Texto("POBLACION", &D::Poblacion).Opcional()
        .Texto("CPOSTAL", &D::CPostal).Opcional()
        .Texto("TLF1", &D::Tlf1).Opcional()
        .Texto("TLF2", &D::Tlf2).Opcional()
        .Texto("FAX", &D::Fax).Opcional()
        .Texto("EMAIL", &D::Email).Opcional();
    columnas_direccion::NombreEscrito(r, "PROVINCIA", [](auto& o) -> auto& { return o.GetProvincia().Datos().Nombre; });
    columnas_direccion::NombreEscrito(r, "PAIS", [](auto& o) -> auto& { return o.GetPais().Datos().Nombre; });
    columnas_direccion::Codigos(r);
    // The municipality is part of the data struct, whereas province and country come from the
    // TProvinciaPais base; hence TrasLimpiar and CopiarObjetos deal with those two alone.
    columnas_direccion::Municipio(r, [](auto& o) -> auto& { return o.Datos().Municipio; });
    r.Texto("ROPO", &D::Ropo).Opcional();
    return r;
  }();
  return d;
}
