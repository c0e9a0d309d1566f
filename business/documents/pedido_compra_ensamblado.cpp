// A purchase order assembled from purchase proposals and sales lines.
#include <cmath>

#include "business/catalogue/almacen.h"
#include "business/catalogue/articulo.h"
#include "business/catalogue/iva.h"
#include "business/core/bloqueo.h"
#include "business/documents/pedido_compra.h"
#include "business/documents/propuesta_compra.h"
#include "business/documents/salida_almacen.h"
#include "business/parties/posible_proveedor.h"
#include "business/parties/proveedor.h"
#include "business/treasury/forma_pago.h"
#include "business/users/vendedor.h"
#include "platform/rtl/clock.h"

// Builds a purchase order from purchase proposals, whole or line by line, or from sales lines,
// inside the caller's active transaction. The source that reaches an order without lines sets its
// header: series, supplier, warehouse and number. Once there are lines, MismoOrigen lets in only
// sources of the same series and supplier. The entry points answer 1 when the source is taken and
// 0 when it is refused.
void TPedidoCompra::CabeceraDe(const TDocumentoAlmacen& origen, TIBQuery& query) {
  SetNuevo(true);
  SetModificado(true);
  GetSerie().Datos().Serie = origen.GetSerie().Datos().Serie;
  GetSerie().Consultar(query);
  Datos().Fecha = RelojActual().Now();
  GetVendedor().Copiar(origen.GetVendedor());
  Datos().CodVendedor = GetVendedor().DatosUsuario().Vendedor;
}

// The quote's supplier, prospect and warehouse, and, for a whole quote, its
// discount, carriage, packages, payment method and financial surcharge.
void TPedidoCompra::CabeceraDePropuesta(const TAlbaranCompra& propuesta, TIBQuery& query, bool entera) {
  CabeceraDe(propuesta, query);
  TDatosEntradaAlmacen& d = Datos();
  const TDatosEntradaAlmacen& o = propuesta.Datos();
  GetProveedor().Copiar(propuesta.GetProveedor());
  d.NomProveedor = GetProveedor().Datos().Nombre;
  if (const TPosibleProveedor* posible = propuesta.GetPosibleProveedor()) GetPosibleProveedor()->Copiar(*posible);
  GetAlmacen().Copiar(propuesta.GetAlmacen());
  d.PorDto = o.PorDto;
  // A single line brings only what stands above, PorDto included; carriage, packages and payment
  // terms come over with a whole proposal.
  if (entera) {
    d.Portes = o.Portes;
    d.NumBultos = o.NumBultos;
    GetFormaPago().Copiar(propuesta.GetFormaPago());
    d.PorRecFinanciero = o.PorRecFinanciero;
    GetIvaPortes().Copiar(propuesta.GetIvaPortes());
  }
  NuevoNumero(query);
}

bool TPedidoCompra::MismoOrigen(std::int32_t serie, const std::string& proveedor) const {
  return GetSerie().Datos().Serie == serie && GetProveedor().Datos().Proveedor == proveedor;
}

// A null proposal answers 0 and leaves the reception date alone. Pedido 1 marks a proposal wholly
// ordered, which is refused, while a partly ordered one still passes. The answer 1 says that
// series and supplier fit, not that PedirPendientes added a line.
int TPedidoCompra::AnadirPropuesta(TPropuestaCompra* propuesta, TIBQuery& query) {
  ExigirTransaccionActiva(query);
  if (propuesta == nullptr) return 0;
  int resultado = 0;
  if (propuesta->Datos().Pedido != 1) {
    TIBSQL sql(query.Database(), query.Transaction());
    if (Lineas().GetCount() == 0) {
      CabeceraDePropuesta(*propuesta, query, true);
      resultado = 1;
    } else {
      resultado = MismoOrigen(propuesta->GetSerie().Datos().Serie, propuesta->GetProveedor().Datos().Proveedor);
    }
    if (resultado == 1) PedirPendientes(*propuesta, query, sql, true);
  }
  // The expected reception, whether or not the quote was taken.
  const TDateTime recepcion = propuesta->GetFechaRecepcion();
  // The day is the whole part and the time the fraction: with the clock at 45000.6, a reception at
  // 45002.75 is kept as 45002, and one at 44999.5 gives 0.
  SetFechaPrevRecepcion(recepcion >= RelojActual().Now() ? std::trunc(recepcion) : 0);
  return resultado;
}

int TPedidoCompra::AnadirLineaPropuesta(TLineaAlmacen* linea, TIBQuery& query, double cantidad) {
  ExigirTransaccionActiva(query);
  if (linea == nullptr || linea->Datos().Pedido == 1) return 0;
  // The cast gives null both for a line with no purchase document and for one of another kind;
  // either way nothing has been changed yet.
  const auto* propuesta = dynamic_cast<const TAlbaranCompra*>(linea->GetEntradaAlmacen());
  if (propuesta == nullptr) return 0;
  TIBSQL sql(query.Database(), query.Transaction());
  if (Lineas().GetCount() == 0)
    CabeceraDePropuesta(*propuesta, query, false);
  else if (!MismoOrigen(propuesta->GetSerie().Datos().Serie, propuesta->GetProveedor().Datos().Proveedor))
    return 0;
  TLineaAlmacen& pedida = PedirLinea(*linea, cantidad);
  CalcularDescuentosLinea(pedida);
  linea->SumarCantPedida(sql, cantidad);
  EscribirEnlaces(sql);
  return 1;
}

// Turns a sales line into a purchase line at the article's cost price, ordered from the article's
// supplier; without a supplier it answers 0.
int TPedidoCompra::AnadirLineaVenta(TLineaAlmacen* linea, TIBQuery& query, TIBSQL& sql, double cantidad) {
  ExigirTransaccionActiva(query);
  if (linea == nullptr) return 0;
  const auto* venta = dynamic_cast<const TSalidaAlmacen*>(linea->GetSalidaAlmacen());
  TProveedor* proveedor = linea->GetArticulo().GetProveedor();
  if (venta == nullptr || proveedor == nullptr) return 0;
  if (Lineas().GetCount() == 0) {
    CabeceraDe(*venta, query);
    proveedor->Consultar(query);
    GetProveedor().Copiar(*proveedor);
    Datos().NomProveedor = proveedor->Datos().Nombre;
    GetAlmacen().Copiar(venta->GetAlmacen());
    GetFormaPago().Copiar(proveedor->GetFormaPago());
    GetIvaPortes().Copiar(venta->GetIvaPortes());
    NuevoNumero(query);
  } else if (!MismoOrigen(venta->GetSerie().Datos().Serie, proveedor->Datos().Proveedor)) {
    // Refused before the sales line is touched: its Comprado mark and bought quantity change only
    // further down.
    return 0;
  }
  auto nueva = std::make_unique<TLineaAlmacen>();
  nueva->Copiar(*linea);
  TDatosLineaAlmacen& n = nueva->Datos();
  // Copiar brought the sale's own state and terms along; its served and ordered marks and its
  // discounts must not pass to the purchase.
  n.Servido = n.Pedido = 0;
  n.Dto = n.ImpDto = 0;
  for (auto m : {&TDatosComercialesLinea::Dto2, &TDatosComercialesLinea::ImpDto2, &TDatosComercialesLinea::Dto3,
                 &TDatosComercialesLinea::ImpDto3, &TDatosComercialesLinea::Dto4, &TDatosComercialesLinea::ImpDto4})
    n.Comercial.Poner(m, 0);
  n.Precio = nueva->GetArticulo().Datos().PrecioCoste;
  VincularLinea(*nueva);
  n.Cantidad = cantidad;
  linea->Datos().Comercial.Cambiar().Comprado = 1;
  linea->GuardarCantComprada(sql, cantidad);
  // The move leaves nueva empty, so position and links go through the line the order now holds.
  // NumLin counts from 0: the third line gets 3 - 1 = 2.
  TLineaAlmacen& pedida = Lineas().Agregar(std::move(nueva));
  pedida.Datos().NumLin = Lineas().GetCount() - 1;
  pedida.SetLineaEnlazada(linea);
  linea->SetLineaEnlazada(&pedida);
  // The sales line is the caller's: no link to it outlives its two rows.
  EscribirEnlaces(sql);
  return 1;
}
