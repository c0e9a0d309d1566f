// TPropuestaCompra: the purchase proposal (kind 8), a purchase delivery note that
// moves no stock and may name a prospect supplier instead of a supplier. It
// loads, saves and deletes as the note does (albaran_compra.h).
#pragma once

#include <memory>

#include "business/documents/albaran_compra.h"

class TPropuestaCompra : public TAlbaranCompra {
 public:
  TPropuestaCompra();
  ~TPropuestaCompra() override;

  TPosibleProveedor* GetPosibleProveedor() const override { return FPosibleProveedor.get(); }

 private:
  std::unique_ptr<TPosibleProveedor> FPosibleProveedor;
};
