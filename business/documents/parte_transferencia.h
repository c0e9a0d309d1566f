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
// ends by writing the transfer back, whose failure reaches the caller: what it
// holds is compared with what it last read or wrote (Consultar, Insertar,
// Modificar): a changed line, a changed set of attachments, or a transfer that
// has not been read or written by this object rewrites the whole transfer
// (Modificar); otherwise only the header columns that differ are updated (the
// totals the booking computed, a date or a signature set before it), and
// nothing when none does.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "business/core/foto_filas.h"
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
  int Insertar(TIBSQL& sql) override;
  int Modificar(TIBSQL& sql) override;
  int Eliminar(TIBSQL& sql) override;

 protected:
  TAlmacen* AlmacenDestino() const override { return FAlmacenDestino.get(); }
  void MoverStockLinea(TLineaTransferencia& linea, const TMovimientoStock& m) override;
  void TrasMoverStock(TIBSQL& sql) override;
  void TrasConsultar(TIBQuery& query) override;

 private:
  // The values the transfer's rows take from it: each header column of the
  // declaration apart (in its order), and the lines.
  struct TImagen {
    std::vector<TFotoFilas> cabecera;
    TFotoFilas lineas;
  };
  TImagen Imagen() const;
  // The header columns that differ from `guardada`'s, but for the key and STOCK.
  std::vector<std::string> ColumnasCambiadas(const TImagen& ahora, const TImagen& guardada) const;

  std::unique_ptr<TAlmacen> FAlmacenDestino;
  // What the stored rows hold, as this object last read or wrote them; none
  // before it has.
  std::optional<TImagen> FGuardada;
};
