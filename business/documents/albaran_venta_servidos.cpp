// What ties a sales delivery note to the orders and quotes it serves, and its
// move to another series and number.
#include <memory>

#include "business/catalogue/almacen.h"
#include "business/catalogue/iva.h"
#include "business/core/bloqueo.h"
#include "business/documents/albaran_venta.h"
#include "business/documents/pedido_cliente.h"
#include "business/documents/presupuesto.h"
#include "business/documents/reglas_venta.h"
#include "business/documents/renumeracion_almacen.h"
#include "business/parties/cliente.h"
#include "business/parties/posible_cliente.h"
#include "business/users/vendedor.h"
#include "platform/rtl/clock.h"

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

void TAlbaranVenta::CabeceraComun(const TAlbaranVenta& origen, TIBQuery& query) {
  SetNuevo(true);
  SetModificado(true);
  TDatosAlbaranVenta& d = Datos();
  GetSerie().Datos().Serie = origen.GetSerie().Datos().Serie;
  GetSerie().Consultar(query);
  d.Fecha = RelojActual().Now();
  GetVendedor().Copiar(origen.GetVendedor());
  d.CodVendedor = GetVendedor().DatosUsuario().Vendedor;
  GetCliente().Copiar(origen.GetCliente());
  NumeroCliente() = origen.NumeroCliente();
  d.NomCli = origen.GetCliente().Datos().Nombre;
  GetAlmacen().Copiar(origen.GetAlmacen());
  d.PorDto = origen.Datos().PorDto;
  GetIvaPortes().Copiar(origen.GetIvaPortes());
}

void TAlbaranVenta::CabeceraDe(TAlbaranVenta& origen, TIBQuery& query) {
  CabeceraComun(origen, query);
  Datos().TfideNumero = reglas_venta::NumeroTarjeta(origen.GetCliente());
  Datos().Portes = origen.Datos().Portes;
  NuevoNumero(query);
}

void TAlbaranVenta::ClienteDePosible(TPosibleCliente& posible, TIBQuery& query, TIBSQL& sql) {
  if (posible.NumeroCliente() > 0) {
    GetCliente().AsignarDePosibleCliente(posible);
    NumeroCliente() = posible.NumeroCliente();
  } else {
    TCliente nuevo;
    nuevo.Limpiar();
    nuevo.AsignarDePosibleCliente(posible);
    nuevo.Datos().Cliente = nuevo.BuscarCodigoLibre(query, 1, TCliente::kUltimoCodigo);
    nuevo.Insertar(sql);
    posible.NumeroCliente() = nuevo.Datos().Cliente;
    posible.Modificar(sql);
    GetCliente().Copiar(nuevo);
    NumeroCliente() = nuevo.Datos().Cliente;
  }
  // The note prints the name of the customer it now has.
  Datos().NomCli = GetCliente().Datos().Nombre;
}

bool TAlbaranVenta::MismoCliente(const TAlbaranVenta& origen) const {
  if (NumeroCliente() == origen.NumeroCliente()) return true;
  const TPosibleCliente* posible = origen.GetPosibleCliente();
  return origen.Datos().EsPedido && posible != nullptr && posible->NumeroCliente() > 0 &&
         NumeroCliente() == posible->NumeroCliente();
}

int TAlbaranVenta::TraspasarLinea(TLineaAlmacen* linea, TIBQuery& query, double cantidad) {
  if (linea == nullptr) return 0;
  ExigirTransaccionActiva(query);
  if (linea->Datos().Servido == 1) return 0;
  auto* origen = dynamic_cast<TAlbaranVenta*>(linea->GetSalidaAlmacen());
  if (origen == nullptr) return 0;
  TIBSQL sql(query.Database(), query.Transaction());
  if (Lineas().GetCount() == 0) {
    CabeceraDe(*origen, query);
    if (TPosibleCliente* posible = origen->GetPosibleCliente();
        origen->Datos().EsPedido && posible != nullptr && posible->Datos().PosibleCliente > 0)
      ClienteDePosible(*posible, query, sql);
    SetOmitirPuntos(-1);
    Insertar(sql);
  } else if (GetSerie().Datos().Serie != origen->GetSerie().Datos().Serie || !MismoCliente(*origen)) {
    return 0;
  }
  SetModificado(true);
  // Raising the served quantity first locks the source line's row: the reload
  // then sees every other note's quantity, and a second note serving the same
  // line meanwhile fails at once instead of writing back an older sum.
  linea->SumarCantServida(sql, cantidad);
  linea->Consultar(query, true);
  // The copy carries the line as it was before this serving; the order line's
  // update then writes its served state.
  TLineaAlmacen& servida = AgregarEnlazada(*linea);
  servida.Datos().Cantidad = servida.Datos().CantServida = cantidad;
  CalcularDescuentosLinea(servida);
  linea->Modificar(sql);
  EscribirEnlaces(sql);
  return 1;
}
