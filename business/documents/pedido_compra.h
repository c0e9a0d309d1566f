// TPedidoCompra: the purchase order (kind 9), a purchase delivery note's relative
// that moves no stock. Held here by its keys (type, series, number).
#pragma once

#include "business/documents/albaran_compra.h"

class TPedidoCompra : public TAlbaranCompra {
 public:
  TPedidoCompra() {
    Datos().SetTipoAlmacen(kTipoPedido);
    SetClassName("TPedidoCompra");
  }
};
