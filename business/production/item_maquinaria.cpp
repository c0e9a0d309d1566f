/*
 * Builds the machine's table declaration once, on first call: text key, the columns shared with
 * other items, then its remarks.
 */
#include "business/production/item_maquinaria.h"

const TRegistro<TItemMaquinaria>& TItemMaquinaria::Declaracion() {
  using D = TDatosItemMaquinaria;
  static const auto d =
      TRegistro<TItemMaquinaria>({.nombre = "Maquinaria", .codigoEntidad = "MAQUIN", .longitudCodigo = 14}, "MAQUINA")
          .Clave("MAQUINA_", &D::Clave)
          .Incluir(Columnas())
          .Texto("OBSERVACIONES", &D::Observaciones);
  return d;
}
