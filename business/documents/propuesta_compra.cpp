/*
 * Declares and writes a purchase proposal as a purchase delivery note with a prospect supplier,
 * two dates and a state of its own. PrepararEscritura derives Pedido from the lines, the header
 * write computes the state column from it, and GuardarSatelites then stores Pedido itself.
 */
#include "business/documents/propuesta_compra.h"


namespace {

using P = TPropuestaCompra;
using T = TTipoColumna;

}  // namespace

const TRegistroDocumento<TPropuestaCompra>& TPropuestaCompra::Declaracion() {
  // Only Pedido 1 forces the state: with FEstadoPropuesta 0 and Pedido 2 an update writes 0, where
  // a sales quote would write 1.
  static const auto d =
      TRegistroDocumento<P>({.nombre = "Presupuesto Compra", .codigoEntidad = "PRESC"}, "ENTRADAALMACEN")
          .Incluir(TAlbaranCompra::Declaracion())
          .Incluir(TCompraPosibleProveedor::Columnas())
          .Propia("FECHARECEPCION", T::FechaHora, [](P& p, const TValorCampo& v) { p.FFechaRecepcion = DobleDeValor(v); },
                  [](const P& p) -> TValorCampo { return p.FFechaRecepcion; })
          .Propia("FECHAVIGENCIA", T::FechaHora, [](P& p, const TValorCampo& v) { p.FFechaVigencia = DobleDeValor(v); },
                  [](const P& p) -> TValorCampo { return p.FFechaVigencia; })
          // An update of a wholly ordered proposal writes 1; an insert the state held.
          .Propia("ESTADOPROPUESTA", T::Entero,
                  [](P& p, const TValorCampo& v) { p.FEstadoPropuesta = static_cast<std::int16_t>(EnteroDeValor(v)); },
                  [](const P& p) -> TValorCampo { return std::int64_t{p.Datos().Pedido == 1 ? 1 : p.FEstadoPropuesta}; })
          .AlInsertar([](const P& p) -> TValorCampo { return std::int64_t{p.FEstadoPropuesta}; })
          // The ordered state a save stores.
          .Parcial("pedido", {"PEDIDO"});
  return d;
}

TPropuestaCompra::TPropuestaCompra() {
  Datos().SetTipoAlmacen(kTipoPresupuesto);
  SetClassName("TPropuestaCompra");
}

TPropuestaCompra::~TPropuestaCompra() = default;

void TPropuestaCompra::PrepararEscritura() {
  TAlbaranCompra::PrepararEscritura();
  // Must be set before the header is written, since the update reads it for ESTADOPROPUESTA.
  Datos().Pedido = CalcularPedido();
}

void TPropuestaCompra::GuardarSatelites(TIBSQL& sql, TModoGuardado modo) {
  TAlbaranCompra::GuardarSatelites(sql, modo);
  EscribirParcial(sql, "pedido");
  // Repeats in memory the 1 the update wrote, which left the member as it was.
  if (modo == TModoGuardado::Modificar && Datos().Pedido == 1) FEstadoPropuesta = 1;
}
