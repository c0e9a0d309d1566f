/*
 * Builds once the declaration that ties three members of TDatosMarca to their columns, none marked
 * optional; IncOferta is left out of it.
 */
#include "business/catalogue/marca.h"

const TRegistro<TMarca>& TMarca::Declaracion() {
  using D = TDatosMarca;
  static const auto d = TRegistro<TMarca>({.nombre = "Marca", .codigoEntidad = "MARCA", .longitudCodigo = 8}, "MARCA")
                            .Clave("MARCA_", &D::Marca)
                            .Texto("MARCA", &D::Nombre)
                            .Texto("DESCRIPCION", &D::Descripcion).EsDescripcion();
  return d;
}

