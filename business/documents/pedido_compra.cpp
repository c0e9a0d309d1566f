/*
 * Stores a purchase order on the purchase note's declaration, adding its reception dates and order
 * state. Saving passes through two hooks that must run in order: PrepararEscritura sets Servido
 * from the lines, and GuardarSatelites then writes it with the partial named estado. The column
 * writers in Declaracion read Servido in between, so it has to be current before the header is
 * written.
 */
#include "business/documents/pedido_compra.h"

#include "business/parties/proveedor.h"
#include "platform/rtl/text_helpers.h"

namespace {

using P = TPedidoCompra;
using T = TTipoColumna;

bool EnServicio(std::int32_t servido) { return servido == 1 || servido == 2; }

}  // namespace

const TRegistroDocumento<TPedidoCompra>& TPedidoCompra::Declaracion() {
  static const auto d =
      TRegistroDocumento<P>({.nombre = "Pedido Compra", .codigoEntidad = "PEDC"}, "ENTRADAALMACEN")
          .Incluir(TAlbaranCompra::Declaracion())
          .Incluir(TCompraPosibleProveedor::Columnas())
          .Propia("FECHAPREVRECEPCION", T::FechaHora, [](P& p, const TValorCampo& v) { p.FFechaPrevRecepcion = DobleDeValor(v); },
                  [](const P& p) -> TValorCampo { return p.FFechaPrevRecepcion; })
          .Propia("FECHAREALRECEPCION", T::FechaHora,
                  [](P& p, const TValorCampo& v) { p.FFechaRealRecepcion = DobleDeValor(v); },
                  [](const P& p) -> TValorCampo { return p.FFechaRealRecepcion; })
          .SoloLectura()
          .ModificarSi([](const P& p) { return EnServicio(p.Datos().Servido); })
          // An update of an order in service writes 1; an insert the state held.
          .Propia("ESTADOPEDIDO", T::Entero,
                  [](P& p, const TValorCampo& v) { p.FEstadoPedido = static_cast<std::int16_t>(EnteroDeValor(v)); },
                  [](const P& p) -> TValorCampo {
                    // With Servido 2 and a held state of 0 an update writes 1; with Servido 0 the
                    // held state is written.
                    return std::int64_t{EnServicio(p.Datos().Servido) ? 1 : p.FEstadoPedido};
                  })
          .AlInsertar([](const P& p) -> TValorCampo { return std::int64_t{p.FEstadoPedido}; })
          // What a note serving the order stores, and the served state a save
          // stores (the date while the order is in service).
          .Parcial("servido", {"SERVIDO"})
          .Parcial("estado", {"SERVIDO", "FECHAREALRECEPCION"});
  return d;
}

TPedidoCompra::TPedidoCompra() {
  Datos().SetTipoAlmacen(kTipoPedido);
  SetClassName("TPedidoCompra");
}

TPedidoCompra::~TPedidoCompra() = default;

void TPedidoCompra::PrepararEscritura() {
  TAlbaranCompra::PrepararEscritura();
  Datos().Servido = CalcularServido();
}

void TPedidoCompra::GuardarSatelites(TIBSQL& sql, TModoGuardado modo) {
  TAlbaranCompra::GuardarSatelites(sql, modo);
  // Runs on inserts as well as updates, whatever Servido is; the reception date goes along only
  // for states 1 and 2.
  EscribirParcial(sql, "estado");
  // Servido 2 leaves the field alone, although the updated row holds 1.
  if (modo == TModoGuardado::Modificar && Datos().Servido == 1) FEstadoPedido = 1;
}
