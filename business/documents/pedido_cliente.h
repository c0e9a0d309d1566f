// TPedidoCliente: the sales order (kind 9), a delivery note's relative that moves
// no stock. Held here by its keys (type, series, number).
#pragma once

#include "business/documents/albaran_venta.h"

class TPedidoCliente : public TAlbaranVenta {
 public:
  TPedidoCliente() {
    Datos().SetTipoAlmacen(kTipoPedido);
    SetClassName("TPedidoCliente");
  }
};
