/*
 * Declares the machine line's three tables and its key column MAQUINA_, whose value is the key of
 * the line's item.
 */
#include "business/production/linea_maquinaria.h"

const TRegistro<TLineaMaquinaria>& TLineaMaquinaria::Declaracion() {
  using L = TLineaMaquinaria;
  static const auto d = DeclararLineaCoste<L>("Línea de maquinaria", "PARTE_PROCESO_MA", "FORMULA_PROCESO_MA",
                                              "ORDEN_TRABAJO_MAQ", "MAQUINA_",
                                              [](const L& l) { return l.GetItem().GetClave(); });
  return d;
}
