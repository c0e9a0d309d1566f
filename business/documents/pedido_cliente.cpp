/*
 * Stores a sales order on top of the delivery note's declaration and fills it from quotes. Both
 * Insertar and Modificar check the advances, recompute the served and bought states from the
 * lines, and then hand over to the note's saving; GuardarSatelites afterwards writes those states
 * with a partial update. TraspasarLinea and TraspasarDocumento share one path: an empty order
 * takes the quote's header, a filled one must pass MismoOrigen, and then the lines are ordered.
 * Both work in the caller's transaction, and the order still has to be saved by the caller.
 */
#include "business/documents/pedido_cliente.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "business/core/bloqueo.h"
#include "business/documents/presupuesto.h"
#include "business/parties/posible_cliente.h"
#include "business/parties/subcuenta.h"
#include "business/treasury/forma_pago.h"
#include "platform/rtl/clock.h"

namespace {

using P = TPedidoCliente;
using T = TTipoColumna;
using J = TTipoValorJSON;

// State 2 counts as in service like state 1; the declaration uses this both for ESTADOPEDIDO and
// to decide whether the actual delivery date is written.
bool EnServicio(std::int32_t servido) { return servido == 1 || servido == 2; }

}  // namespace

const TRegistroDocumento<TPedidoCliente>& TPedidoCliente::Declaracion() {
  static const auto d =
      TRegistroDocumento<P>({.nombre = "Pedido Cliente", .codigoEntidad = "PEDV"}, "SALIDAALMACEN")
          .Incluir(TAlbaranVenta::Declaracion())
          .Incluir(TVentaPosibleCliente::Columnas())
          .Propia("FECHAPREVENTREGA", T::FechaHora, [](P& p, const TValorCampo& v) { p.FFechaPrevEntrega = DobleDeValor(v); },
                  [](const P& p) -> TValorCampo { return p.FFechaPrevEntrega; })
          .Json("fecha_vigencia", J::FechaHora)
          // Written with the served state, while the order is in service.
          .Propia("FECHAREALENTREGA", T::FechaHora, [](P& p, const TValorCampo& v) { p.FFechaRealEntrega = DobleDeValor(v); },
                  [](const P& p) -> TValorCampo { return p.FFechaRealEntrega; })
          .Json("fecha_entrega", J::FechaHora)
          .SoloLectura()
          .ModificarSi([](const P& p) { return EnServicio(p.Datos().Servido); })
          // An update of an order in service writes 1; an insert the state held.
          .Propia("ESTADOPEDIDO", T::Entero,
                  [](P& p, const TValorCampo& v) { p.FEstadoPedido = static_cast<std::int16_t>(EnteroDeValor(v)); },
                  [](const P& p) -> TValorCampo {
                    // With Servido 2 and a held state of 0 an update writes 1; with Servido 0 it
                    // writes the held state unchanged.
                    return std::int64_t{EnServicio(p.Datos().Servido) ? 1 : p.FEstadoPedido};
                  })
          .AlInsertar([](const P& p) -> TValorCampo { return std::int64_t{p.FEstadoPedido}; })
          // Written with the served state.
          .Propia("COMPRADO", T::Entero, [](P& p, const TValorCampo& v) { p.FComprado = static_cast<std::int32_t>(EnteroDeValor(v)); },
                  [](const P& p) -> TValorCampo { return std::int64_t{p.FComprado}; })
          .SoloLectura()
          // What a note serving the order stores, and the served state a save
          // stores (the date while the order is in service).
          .Parcial("servido", {"SERVIDO"})
          .Parcial("estado", {"SERVIDO", "COMPRADO", "FECHAREALENTREGA"});
  return d;
}

TPedidoCliente::TPedidoCliente() {
  Datos().SetTipoAlmacen(kTipoPedido);
  SetClassName("TPedidoCliente");
}

TPedidoCliente::TPedidoCliente(THolvaneTavenorServerMethods* metodos) : TPedidoCliente() {
  if (metodos != nullptr) SetMetodos(metodos);
}

TPedidoCliente::~TPedidoCliente() = default;

void TPedidoCliente::PrepararEscritura() {
  // Must run before the note's write, because the declaration's ESTADOPEDIDO and date conditions
  // read Servido while the header is being written.
  Datos().Servido = CalcularServido();
  FComprado = CalcularComprado();
}

int TPedidoCliente::Insertar(TIBSQL& sql) {
  ExigirAnticipoCubierto();
  PrepararEscritura();
  // An insert that stores no header row becomes an exception, so a normal return is 1.
  if (TAlbaranVenta::Insertar(sql) == 0)
    throw std::runtime_error("Error guardando pedido " + std::to_string(Datos().Numero) + " del cliente " +
                             std::to_string(NumeroCliente()));
  return 1;
}

int TPedidoCliente::Modificar(TIBSQL& sql) {
  ExigirAnticipoCubierto();
  PrepararEscritura();
  return TAlbaranVenta::Modificar(sql);
}

int TPedidoCliente::Eliminar(TIBSQL& sql) {
  // Both checks come before the flags are touched, so an exception from either leaves the order's
  // new and modified marks as they were.
  ExigirTransaccionActiva(sql);
  ExigirLecturaCompleta();
  SetNuevo(false);
  SetModificado(false);
  // Calls the TDocumento deletion directly, so no deletion rule of the note applies to an order.
  return TDocumento::Eliminar(sql);
}

void TPedidoCliente::LeerObjetosPropios(TIBCustomStatement&, TIBQuery& privada) {
  if (!EnPagina()) CargarPosibleCliente(privada);
}

void TPedidoCliente::GuardarSatelites(TIBSQL& sql, TModoGuardado modo) {
  // The base named here is TSalidaAlmacen, not TAlbaranVenta, so nothing the note might add to
  // this step runs for an order.
  TSalidaAlmacen::GuardarSatelites(sql, modo);
  // The insert wrote SERVIDO and COMPRADO 0: a new order with nothing served or
  // bought keeps them.
  const bool comoInsertado = modo == TModoGuardado::Insertar && Datos().Servido == 0 && FComprado == 0;
  if (!comoInsertado)
    EscribirParcial(sql, "estado");
  // Brings the object in line with the 1 the update has just stored; for Servido 2 the row also
  // gets 1, but the field keeps the value it held.
  if (modo == TModoGuardado::Modificar && Datos().Servido == 1) FEstadoPedido = 1;
}

void TPedidoCliente::TrasLeerLineas() {
  TAlbaranVenta::TrasLeerLineas();
  FComprado = CalcularComprado();
}

// --- Taking over a quote ----------------------------------------------------------------

void TPedidoCliente::CabeceraDePresupuesto(const TAlbaranVenta& origen, TIBQuery& query, bool entero) {
  CabeceraComun(origen, query);
  const TPosibleCliente* posible = origen.GetPosibleCliente();
  // The prospect is copied only from a source flagged as a quote that has one; otherwise the
  // order's own prospect stays as it is.
  if (origen.Datos().EsPresupuesto && posible != nullptr) GetPosibleCliente()->Copiar(*posible);
  if (entero) {
    TDatosAlbaranVenta& d = Datos();
    const TDatosAlbaranVenta& o = origen.Datos();
    GetSubcuenta().Copiar(origen.GetSubcuenta());
    d.Portes = o.Portes;
    d.NumBultos = o.NumBultos;
    GetFormaPago().Copiar(origen.GetFormaPago());
    d.PorRecFinanciero = o.PorRecFinanciero;
  }
  NuevoNumero(query);
}

bool TPedidoCliente::MismoOrigen(const TAlbaranVenta& origen) const {
  if (GetSerie().Datos().Serie != origen.GetSerie().Datos().Serie || NumeroCliente() != origen.NumeroCliente())
    return false;
  // Without a customer, the prospect tells the parties apart.
  const TPosibleCliente* posible = origen.GetPosibleCliente();
  // With customer 0 on both sides, prospects 7 and 9 are refused, while a source without a
  // prospect object is accepted. Above 0 the equal customer is enough and prospects are not
  // compared.
  return NumeroCliente() > 0 || posible == nullptr ||
         posible->Datos().PosibleCliente == GetPosibleCliente()->Datos().PosibleCliente;
}

int TPedidoCliente::TraspasarLinea(TLineaAlmacen* linea, TIBQuery& query, double cantidad) {
  ExigirTransaccionActiva(query);
  if (linea == nullptr || linea->Datos().Pedido == 1) return 0;
  const auto* origen = dynamic_cast<const TAlbaranVenta*>(linea->GetSalidaAlmacen());
  // The cast also gives null when the line belongs to no document or to one that is not a sales
  // note, and the line is then refused with nothing changed.
  if (origen == nullptr) return 0;
  // The count must be tested before PedirLinea adds a line, as only an empty order may take a
  // header and a number from the source.
  if (Lineas().GetCount() == 0)
    CabeceraDePresupuesto(*origen, query, false);
  else if (!MismoOrigen(*origen))
    return 0;
  TIBSQL sql(query.Database(), query.Transaction());
  TLineaAlmacen& pedida = PedirLinea(*linea, cantidad);
  CalcularDescuentosLinea(pedida);
  linea->SumarCantPedida(sql, cantidad);
  EscribirEnlaces(sql);
  return 1;
}

int TPedidoCliente::TraspasarDocumento(TPresupuesto* presupuesto, TIBQuery& query) {
  ExigirTransaccionActiva(query);
  if (presupuesto == nullptr) return 0;
  int resultado = 0;
  if (presupuesto->Datos().Pedido != 1) {
    if (Lineas().GetCount() == 0) {
      CabeceraDePresupuesto(*presupuesto, query, true);
      resultado = 1;
    } else {
      resultado = MismoOrigen(*presupuesto) ? 1 : 0;
    }
    if (resultado == 1) {
      TIBSQL sql(query.Database(), query.Transaction());
      PedirPendientes(*presupuesto, query, sql, false);
    }
  }
  // The expected delivery, whether or not the quote was taken.
  const TDateTime entrega = presupuesto->GetFechaEntrega();
  // The comparison uses the time of day, and only the result is cut to its day: at 100.5, a
  // delivery at 100.75 gives 100, while one at 100.25 gives 0, which is stored as NULL.
  FFechaPrevEntrega = entrega >= RelojActual().Now() ? std::trunc(entrega) : 0;
  return resultado;
}
