// TPropuestaCompra: the purchase proposal (kind 8), a purchase delivery note's
// relative that moves no stock. Held here by its keys (type, series, number).
#pragma once

#include "business/documents/albaran_compra.h"

class TPropuestaCompra : public TAlbaranCompra {
 public:
  TPropuestaCompra() {
    Datos().SetTipoAlmacen(kTipoPresupuesto);
    SetClassName("TPropuestaCompra");
  }
};
