// TParteTransferencia: the warehouse transfer (kind 20, table PARTEALMACEN): the
// stock count's document (parte_inventario.h) with a destination warehouse, its
// own numbering counter, no STOCKFECHA and a booking of its own. Each line is
// stored as an outgoing LINEASALIDA row in the origin warehouse and an incoming
// LINEAENTRADA row in the destination, both with the moved quantity.
//
// The count's warehouse is the origin (ALMACENORIGEN_); ALMACENDESTINO_ is the
// destination, which the header reading fills and loads. Booking a transfer takes
// each line's quantity, converted to stock units by the breakdown's or the
// article's sales factor, out of the origin and puts it into the destination, and
// ends by rewriting the whole transfer with Modificar, whose failure reaches the
// caller.
#pragma once

#include <memory>

#include "business/documents/parte_inventario.h"

class TParteTransferencia : public TParteInventario {
 public:
  static const TRegistroDocumento<TParteTransferencia>& Declaracion();

  TParteTransferencia();
  ~TParteTransferencia() override;

  const TDeclaracionDocumento* DeclaracionDocumento() const override { return &Declaracion(); }
  TAlmacen& GetAlmacenDestino() const { return *FAlmacenDestino; }
  // "Parte de Transferencia : 0003/0000012".
  std::string GetDescripcion() const override;
  void EnlazarLinea(TLineaTransferencia& linea) override;

 protected:
  TAlmacen* AlmacenDestino() const override { return FAlmacenDestino.get(); }
  void MoverStockLinea(TLineaTransferencia& linea, const TMovimientoStock& m) override;
  void TrasMoverStock(TIBSQL& sql, TCambioStock cambio) override;

 private:
  std::unique_ptr<TAlmacen> FAlmacenDestino;
};
