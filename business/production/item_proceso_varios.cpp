/*
 * Builds the other items' table declaration once, on first call: a text key followed by the shared
 * item columns, with none added.
 */
#include "business/production/item_proceso_varios.h"

const TRegistro<TItemProcesoVarios>& TItemProcesoVarios::Declaracion() {
  using D = TDatosItemProceso;
  static const auto d = TRegistro<TItemProcesoVarios>(
                            {.nombre = "Items varios", .codigoEntidad = "ITEMSV", .longitudCodigo = 14},
                            "ITEMPROCESOVARIOS")
                            .Clave("ITEMPROCESOVARIOS_", &D::Clave)
                            .Incluir(Columnas());
  return d;
}
