// What the breakdown dialog reads of the document line it chooses for: the
// kind of line (sales, stock count, transfer), the count's stock-at-date
// setting, and the quantities other lines of the same document take.
#pragma once

#include "platform/rtl/datetime.h"

class TAlmacen;
class TDesglose;
class TDocumentoAlmacenLinea;
class TLineaAlmacen;
class TLineaTransferencia;

class TLineaSeleccion {
 public:
  // `linea` may be null: no line, no owner.
  explicit TLineaSeleccion(const TLineaAlmacen* linea);

  // A transfer or count line whose count owner is set (whatever its type).
  bool ConInventario() const { return FInventario != nullptr; }
  // A line of a stock count of type 21.
  bool EsInventario() const;
  // An order line (sales owner of type 9).
  bool EsPedido() const;
  // A count of type 2 or a transfer of type 20, on an article whose unit counts
  // prices per box.
  bool EsCajas() const;
  // A count owner with STOCKFECHA set.
  bool StockFecha() const;
  // The count owner's date; 0 without one.
  TDateTime FechaInventario() const;
  // The line's origin warehouse; null unless a transfer or count line.
  TAlmacen* AlmacenOrigen() const;
  // What the other lines of the sales document take of `desglose`: on a delivery
  // note the quantities of its other lines whose selected breakdown equals it, on
  // an order the chosen quantities of this line's own breakdowns equal to it; 0
  // otherwise.
  double CantidadOtrasLineas(const TDesglose& desglose) const;

 private:
  const TLineaAlmacen* FLinea;
  const TLineaTransferencia* FTransferencia;
  const TDocumentoAlmacenLinea* FVenta;
  const TDocumentoAlmacenLinea* FInventario;
  const TDocumentoAlmacenLinea* FParteTransferencia;
};
