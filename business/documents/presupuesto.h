// TPresupuesto: the sales quote (kind 8), a delivery note's relative that moves no
// stock. Held here by its keys (type, series, number).
#pragma once

#include "business/documents/albaran_venta.h"

class TPresupuesto : public TAlbaranVenta {
 public:
  TPresupuesto() {
    Datos().SetTipoAlmacen(kTipoPresupuesto);
    SetClassName("TPresupuesto");
  }
};
