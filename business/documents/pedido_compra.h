// TPedidoCompra: the purchase order (kind 9), a purchase delivery note that moves
// no stock and may name a prospect supplier instead of a supplier. It loads,
// saves and renumbers as the note does (albaran_compra.h); the note's served-state
// writing loads it to read its lines' served state.
#pragma once

#include <memory>

#include "business/documents/albaran_compra.h"

class TPedidoCompra : public TAlbaranCompra {
 public:
  TPedidoCompra();
  ~TPedidoCompra() override;

  TPosibleProveedor* GetPosibleProveedor() const override { return FPosibleProveedor.get(); }

 private:
  std::unique_ptr<TPosibleProveedor> FPosibleProveedor;
};
