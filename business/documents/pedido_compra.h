// TPedidoCompra: the purchase order (kind 9), a purchase delivery note that moves
// no stock. It loads, saves, deletes and renumbers as the note does
// (albaran_compra.h), on the note's declaration extended with what only an order
// has:
//   - a prospect supplier that stands in for the supplier
//     (compra_posible_proveedor.h);
//   - the expected reception date (FECHAPREVRECEPCION, NULL on day 0);
//   - the order state (ESTADOPEDIDO): an insert writes the one held, an update 1
//     while the order is served in full or in part;
//   - the served state (SERVIDO) recomputed from the lines at every write, and
//     the actual reception date (FECHAREALRECEPCION), written only while the
//     order is served in full or in part, else left as stored;
//   - the advances paid on it, checked against its total ("El anticipo no puede
//     superar el total del documento", raised before anything is written) and
//     rewritten at every save.
// The note's served-state writing loads it to read its lines' served state.
#pragma once

#include <cstdint>
#include <string>

#include "business/documents/compra_posible_proveedor.h"

class TPropuestaCompra;

class TPedidoCompra : public TCompraPosibleProveedor {
 public:
  static const TRegistroDocumento<TPedidoCompra>& Declaracion();

  TPedidoCompra();
  ~TPedidoCompra() override;

  const TDeclaracionDocumento* DeclaracionDocumento() const override { return &Declaracion(); }

  TDateTime GetFechaPrevRecepcion() const { return FFechaPrevRecepcion; }
  void SetFechaPrevRecepcion(TDateTime v) { FFechaPrevRecepcion = v; }
  TDateTime GetFechaRealRecepcion() const { return FFechaRealRecepcion; }
  void SetFechaRealRecepcion(TDateTime v) { FFechaRealRecepcion = v; }
  std::int16_t GetEstadoPedido() const { return FEstadoPedido; }
  void SetEstadoPedido(std::int16_t v) { FEstadoPedido = v; }

  // --- Assembly (pedido_compra_ensamblado.cpp) ------------------------------------
  // Each needs the caller's active transaction ("La transacción no está activa",
  // raised before anything) and starts none. The first source of an empty order
  // gives it its header: series, seller, date, the first free number (moving no
  // counter) and what the source says; a later source is taken only when its
  // series and supplier are the order's. Quantities are not checked. Each new
  // line and its source line point to each other by two reference rows; the
  // links are then cleared. Each returns 1 when it added, else 0.
  //
  // The proposal's lines not wholly ordered, each of its pending quantity; the
  // proposal lines' stored CANT_PEDIDA grows by it (one additive statement) and
  // in memory they are marked ordered once wholly ordered. The expected
  // reception date becomes the proposal's (its day; 0 when past), whatever else
  // happens.
  int AnadirPropuesta(TPropuestaCompra* propuesta, TIBQuery& query);
  // One proposal line (not wholly ordered) for `cantidad`; its stored CANT_PEDIDA
  // grows by it.
  int AnadirLineaPropuesta(TLineaAlmacen* linea, TIBQuery& query, double cantidad);
  // A sales line to be bought from its article's supplier, for `cantidad` at the
  // article's cost price without discounts; the sales line is marked bought with
  // that quantity stored.
  int AnadirLineaVenta(TLineaAlmacen* linea, TIBQuery& query, TIBSQL& sql, double cantidad);

 protected:
  const char* Titulo() const override { return "Pedido de Compra"; }
  // The served state from the lines.
  void PrepararEscritura() override;
  // The advances, then the served state and, while served, the reception date;
  // an update of an order served in full leaves the object's state at 1.
  void GuardarSatelites(TIBSQL& sql, TModoGuardado modo) override;

 private:
  // The header every source gives an empty order (flags, series, date, seller).
  void CabeceraDe(const TDocumentoAlmacen& origen, TIBQuery& query);
  void CabeceraDePropuesta(const TAlbaranCompra& propuesta, TIBQuery& query, bool entera);
  bool MismoOrigen(std::int32_t serie, const std::string& proveedor) const;

  TDateTime FFechaPrevRecepcion = 0;
  TDateTime FFechaRealRecepcion = 0;
  std::int16_t FEstadoPedido = 0;
};
