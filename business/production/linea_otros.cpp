/*
 * Declares the other-items line's three tables and its key column ITEMPROCESOVARIOS_, filled from
 * the key of the line's item.
 */
#include "business/production/linea_otros.h"

const TRegistro<TLineaOtros>& TLineaOtros::Declaracion() {
  using L = TLineaOtros;
  static const auto d = DeclararLineaCoste<L>("Línea de otros", "PARTE_PROCESO_OT", "FORMULA_PROCESO_OT",
                                              "ORDEN_TRABAJO_OT", "ITEMPROCESOVARIOS_",
                                              [](const L& l) { return l.GetItem().GetClave(); });
  return d;
}
