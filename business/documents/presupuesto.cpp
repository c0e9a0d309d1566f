/*
 * Declares, loads and writes a sales quote on top of the delivery note, adding its dates, state
 * and prospect. The columns in Propias are written with the note's header but read separately by
 * the loading hooks, so a failure in LeerObjetosPropios marks the quote instead of ending its
 * load. Pedido is derived from the lines before an insert or update and after the lines load, and
 * the stored state depends on it.
 */
#include "business/documents/presupuesto.h"

#include <exception>
#include <string>

namespace {

using P = TPresupuesto;
using T = TTipoColumna;
using J = TTipoValorJSON;

}  // namespace

const TRegistroDocumento<TPresupuesto>& TPresupuesto::Propias() {
  static const auto f =
      TRegistroDocumento<P>::Fragmento()
          .Incluir(TVentaPosibleCliente::Columnas())
          .Propia("FECHAVIGENCIA", T::FechaHora, [](P& p, const TValorCampo& v) { p.FFechaVigencia = DobleDeValor(v); },
                  [](const P& p) -> TValorCampo { return p.FFechaVigencia; })
          .Json("fecha_vigencia", J::FechaHora)
          .Propia("FECHAENTREGA", T::FechaHora, [](P& p, const TValorCampo& v) { p.FFechaEntrega = DobleDeValor(v); },
                  [](const P& p) -> TValorCampo { return p.FFechaEntrega; })
          .Json("fecha_entrega", J::FechaHora)
          // An update of a quote ordered in full or in part writes 1; an insert
          // the state held.
          .Propia("ESTADOPRESUPUESTO", T::Entero,
                  [](P& p, const TValorCampo& v) { p.FEstadoPresupuesto = static_cast<std::int16_t>(EnteroDeValor(v)); },
                  [](const P& p) -> TValorCampo {
                    // With FEstadoPresupuesto 0 and Pedido 2, an update writes 1 while an insert
                    // writes 0; the member itself does not change here.
                    const std::int32_t pedido = p.Datos().Pedido;
                    return std::int64_t{pedido == 1 || pedido == 2 ? 1 : p.FEstadoPresupuesto};
                  })
          .AlInsertar([](const P& p) -> TValorCampo { return std::int64_t{p.FEstadoPresupuesto}; });
  return f;
}

const TRegistroDocumento<TPresupuesto>& TPresupuesto::Declaracion() {
  static const auto d = [] {
    TRegistroDocumento<P> r({.nombre = "Presupuesto Venta", .codigoEntidad = "PRESV"}, "SALIDAALMACEN");
    // Parcial raises std::logic_error for a column not yet declared, so both inclusions come
    // before it.
    r.Incluir(TAlbaranVenta::Declaracion()).Incluir(Propias());
    // Written with the header, read in a step of their own.
    for (const char* columna : {"POSIBLECLIENTE_", "FECHAVIGENCIA", "FECHAENTREGA", "ESTADOPRESUPUESTO"})
      r.Ajustar(columna).SoloEscritura();
    // The ordered state a save stores.
    r.Parcial("pedido", {"PEDIDO"});
    return r;
  }();
  return d;
}

TPresupuesto::TPresupuesto() {
  Datos().SetTipoAlmacen(kTipoPresupuesto);
  SetClassName("TPresupuesto");
}

TPresupuesto::TPresupuesto(THolvaneTavenorServerMethods* metodos) : TPresupuesto() {
  if (metodos != nullptr) SetMetodos(metodos);
}

TPresupuesto::~TPresupuesto() = default;

int TPresupuesto::Insertar(TIBSQL& sql) {
  Datos().Pedido = CalcularPedido();
  return TAlbaranVenta::Insertar(sql);
}

int TPresupuesto::Modificar(TIBSQL& sql) {
  // The update computes ESTADOPRESUPUESTO from Pedido, so Pedido must be current before the base
  // writes.
  Datos().Pedido = CalcularPedido();
  return TAlbaranVenta::Modificar(sql);
}

void TPresupuesto::TrasLeerLineas() {
  TAlbaranVenta::TrasLeerLineas();
  Datos().Pedido = CalcularPedido();
}

void TPresupuesto::LeerFilaCabecera(TIBCustomStatement& fila) {
  TAlbaranVenta::LeerFilaCabecera(fila);
  // Nothing is caught here: an exception goes up to the caller, unlike in LeerObjetosPropios.
  Propias().Leer(*this, fila, {}, Variante());
}

void TPresupuesto::LeerObjetosPropios(TIBCustomStatement& fila, TIBQuery& privada) {
  try {
    Propias().Leer(*this, fila, {}, Variante());
    // Comes after the columns, so a prospect that fails leaves the dates and state already read.
    // In a page it is not loaded here.
    if (!EnPagina()) CargarPosibleCliente(privada);
  } catch (const std::exception& e) {
    MarcarErrorLectura(GetDescripcion() + ": " + e.what());
  }
}

void TPresupuesto::LeerNombres(TIBCustomStatement& fila) {
  TAlbaranVenta::LeerNombres(fila);
  Propias().LeerPresentes(*this, fila, Variante());
}

void TPresupuesto::GuardarSatelites(TIBSQL& sql, TModoGuardado modo) {
  TAlbaranVenta::GuardarSatelites(sql, modo);
  // The insert wrote PEDIDO 0, which a new quote with nothing ordered keeps.
  if (modo != TModoGuardado::Insertar || Datos().Pedido != 0)
    EscribirParcial(sql, "pedido");
  // The update stored 1 without touching the member; this brings the object level with its row. An
  // insert stored the member as it was.
  if (modo == TModoGuardado::Modificar && Datos().Pedido == 1) FEstadoPresupuesto = 1;
}
