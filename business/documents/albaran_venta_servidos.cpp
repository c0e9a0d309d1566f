// What ties a sales delivery note to the orders and quotes it serves, and its
// move to another series and number.
#include "business/documents/albaran_venta.h"
#include "business/documents/pedido_cliente.h"
#include "business/documents/presupuesto.h"
#include "business/documents/renumeracion_almacen.h"

void TAlbaranVenta::CargarPedidosReferenciados(TIBSQL& sql, std::vector<std::unique_ptr<TPedidoCliente>>& lista) {
  CargarReferenciados(sql, kTipoPedido, lista);
}

void TAlbaranVenta::CargarPresupuestosReferenciados(TIBSQL& sql, std::vector<std::unique_ptr<TPresupuesto>>& lista) {
  CargarReferenciados(sql, kTipoPresupuesto, lista);
}

int TAlbaranVenta::ActualizarServidoPedidos(TIBSQL& sql, std::vector<std::unique_ptr<TPedidoCliente>>& lista) {
  return ActualizarServido(sql, lista);
}

int TAlbaranVenta::ActualizarNumeracion(TIBSQL& sql, std::int32_t serieAnterior, std::int32_t numeroAnterior) {
  ExigirTransaccionActiva(sql);
  SetNuevo(false);
  SetModificado(false);
  return RenumerarDocumentoAlmacen(sql, *this, serieAnterior, numeroAnterior);
}
