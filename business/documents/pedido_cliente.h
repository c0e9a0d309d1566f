// TPedidoCliente: the sales order (kind 9), a delivery note that moves no stock.
// It loads, saves and deletes as the note does (albaran_venta.h), on the note's
// declaration extended with what only an order has:
//   - a prospect customer beside the customer (venta_posible_cliente.h);
//   - the expected delivery date (FECHAPREVENTREGA, NULL on day 0);
//   - the order state (ESTADOPEDIDO): an insert writes the one held, an update 1
//     while the order is served in full or in part (and keeps 1 in memory once
//     it is served in full);
//   - the served (SERVIDO) and bought (COMPRADO) states recomputed from the lines
//     at every write and every load of the lines, and the actual delivery date
//     (FECHAREALENTREGA), written only while the order is served in full or in
//     part, else left as stored;
//   - the advances paid on it, checked against its total ("El anticipo no puede
//     superar el total del documento", raised before anything is written) and
//     rewritten at every insert and update.
// Unlike the note, an order is deleted whatever its loyalty points and reopens no
// repair order. A number 0 takes the series' next order number.
//
// The order is filled from a quote (TraspasarDocumento, TraspasarLinea): each
// needs the caller's active transaction ("La transacción no está activa",
// raised before anything) and starts none; an empty order takes the quote's
// header (not stored: the caller saves the order), a later quote only when its
// series and customer are the order's (and, without a customer, its prospect). Each new line and its quote line point
// to each other by two reference rows, and the stored quote line's CANT_PEDIDA
// grows by what was ordered.
#pragma once

#include <cstdint>

#include "business/documents/venta_posible_cliente.h"

class TPresupuesto;

class TPedidoCliente : public TVentaPosibleCliente {
 public:
  static const TRegistroDocumento<TPedidoCliente>& Declaracion();

  TPedidoCliente();
  // The form of the remote methods: records `metodos` (not owned) when given.
  explicit TPedidoCliente(THolvaneTavenorServerMethods* metodos);
  ~TPedidoCliente() override;

  const TDeclaracionDocumento* DeclaracionDocumento() const override { return &Declaracion(); }

  TDateTime GetFechaPrevEntrega() const { return FFechaPrevEntrega; }
  void SetFechaPrevEntrega(TDateTime v) { FFechaPrevEntrega = v; }
  TDateTime GetFechaRealEntrega() const { return FFechaRealEntrega; }
  void SetFechaRealEntrega(TDateTime v) { FFechaRealEntrega = v; }
  std::int16_t GetEstadoPedido() const { return FEstadoPedido; }
  void SetEstadoPedido(std::int16_t v) { FEstadoPedido = v; }
  std::int32_t GetComprado() const { return FComprado; }

  // Raises "Error guardando pedido <n> del cliente <c>" when the header is not
  // inserted.
  int Insertar(TIBSQL& sql) override;
  int Modificar(TIBSQL& sql) override;
  // The order with everything keyed by it: lines with their child rows, the
  // reference rows naming them or it (both tables), advances with their uses,
  // attachments, header. Returns the header rows deleted.
  int Eliminar(TIBSQL& sql) override;

  // Orders `cantidad` of a quote line (not wholly ordered); its discounts are
  // computed again. Returns 1 when taken, else 0.
  int TraspasarLinea(TLineaAlmacen* linea, TIBQuery& query, double cantidad) override;
  // The quote's lines not wholly ordered, each for its pending quantity; the
  // quote lines' CANT_PEDIDA is raised in memory (marked ordered once they reach
  // their quantity) and stored. The expected delivery date then becomes the
  // quote's delivery day when that is not earlier than now, else 0, whatever
  // else happened. Returns 1 when the lines were taken, else 0 (no quote, a
  // wholly ordered one, another series or customer).
  int TraspasarDocumento(TPresupuesto* presupuesto, TIBQuery& query);

 protected:
  const char* Titulo() const override { return "Pedido de Venta"; }
  bool LeeAnticipos() const override { return true; }
  // The served state, then the bought state.
  void TrasLeerLineas() override;
  void LeerObjetosPropios(TIBCustomStatement& fila, TIBQuery& privada) override;
  // The advances, then the served and bought states and, while served, the
  // actual delivery date.
  void GuardarSatelites(TIBSQL& sql, TModoGuardado modo) override;

 private:
  // The header an empty order takes from `presupuesto`, numbered, not stored;
  // with `entero`, what only a whole quote gives besides.
  void CabeceraDePresupuesto(const TAlbaranVenta& origen, TIBQuery& query, bool entero);
  bool MismoOrigen(const TAlbaranVenta& origen) const;
  void PrepararEscritura();

  TDateTime FFechaPrevEntrega = 0;
  TDateTime FFechaRealEntrega = 0;
  std::int16_t FEstadoPedido = 0;
  std::int32_t FComprado = 0;
};
