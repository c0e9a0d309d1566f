/*
 * Binds a printer's code and description to their columns in table IMPRESORA.
 */
#include "business/pos/impresora.h"

const TRegistro<TImpresora>& TImpresora::Declaracion() {
  // Static, so it is built once and the reference returned outlives the call.
  static const auto d =
      TRegistro<TImpresora>({.nombre = "Impresora", .longitudCodigo = 8}, "IMPRESORA")
          .Clave("CODIMPRE_", [](auto& i) -> auto& { return i.DatosDispositivo().Codigo; })
          .Texto("DESCICOM", [](auto& i) -> auto& { return i.DatosDispositivo().Descripcion; }).EsDescripcion();
  return d;
}
