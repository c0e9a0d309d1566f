#include "business/parties/proveedor.h"

const TRegistro<TProveedor>& TProveedor::Declaracion() {
  static const auto d = TRegistro<TProveedor>({.nombre = "Proveedor", .codigoEntidad = "PROVEEDOR"}, "PROVEEDOR")
                            .Clave("PROVEEDOR_", &TDatosProveedor::Proveedor);
  return d;
}
