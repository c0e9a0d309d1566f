// TVentaPosibleCliente: the sales documents that may be addressed to a prospect
// customer beside (or instead of) a customer — the order (TPedidoCliente) and the
// quote (TPresupuesto). The prospect is owned and its code stored in
// POSIBLECLIENTE_ (0 without one); a document without customer needs an existing
// prospect ("¡Indique un cliente/posible cliente!", "¡El posible cliente indicado
// no existe!").
#pragma once

#include <memory>

#include "business/documents/albaran_venta.h"

class TPosibleCliente;

class TVentaPosibleCliente : public TAlbaranVenta {
 public:
  // POSIBLECLIENTE_, for the kinds' declarations.
  static const TRegistroDocumento<TVentaPosibleCliente>& Columnas();

  ~TVentaPosibleCliente() override;

  TPosibleCliente* GetPosibleCliente() const override { return FPosibleCliente.get(); }

 protected:
  TVentaPosibleCliente();
  // The prospect loaded when it has a code (a code of 0 clears it).
  void CargarPosibleCliente(TIBQuery& query);

 private:
  std::unique_ptr<TPosibleCliente> FPosibleCliente;
};
