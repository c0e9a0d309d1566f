#include "business/ledger/cartera.h"

#include <stdexcept>
#include <string>

#include "business/documents/entrada_almacen.h"
#include "business/documents/salida_almacen.h"
#include "business/invoices/factura_entrada_almacen.h"
#include "business/invoices/factura_salida_almacen.h"
#include "business/invoices/factura_tpv.h"
#include "business/parties/cliente.h"
#include "business/parties/proveedor.h"
#include "business/pos/ticket.h"
#include "business/ledger/anticipos.h"
#include "business/documents/caja.h"
#include "business/ledger/movimiento_cartera.h"
#include "business/ledger/parametros_cartera.h"
#include "business/ledger/vencimiento_tpv.h"
#include "business/ledger/vencimientos_factura.h"

namespace {

const TDeclaracion& DeclaracionCartera() {
  static const TRegistro<TCartera> d({.nombre = "Cartera"}, "");
  return d;
}

bool EsS(const TField& campo) { return campo.AsString() == "S"; }

// The movement of a row and its due date, linked.
template <class M, class V>
std::pair<M*, V*> NuevaFila(TCartera::TFila& fila) {
  auto vencimiento = std::make_unique<V>();
  auto movimiento = std::make_unique<M>();
  movimiento->SetVencimiento(vencimiento.get());
  V* v = vencimiento.get();
  M* m = movimiento.get();
  fila.vencimiento = std::move(vencimiento);
  fila.movimiento = std::move(movimiento);
  return {m, v};
}

// The due-date fields every invoice loader reads: key, the instalment's own
// number (the second NUMERO of the row), amount and posted mark.
void LeerVencimiento(TVencimiento& v, TIBQuery& q) {
  TDatosVencimiento& d = v.Datos();
  d.Vencimiento = q.FieldByName("VENCIMIENTO_").AsInteger();
  d.Numero = static_cast<std::int16_t>(q.FieldByName("NUMERO1").AsInteger());
  d.Importe = q.FieldByName("IMPORTE").AsDouble();
  d.Contabilizado = EsS(q.FieldByName("VTOCONTABILIZADO"));
}

// Payment kind, remitted and returned marks of an invoice instalment's row.
void LeerMarcasFactura(TVencimiento& v, TIBQuery& q) {
  TDatosVencimiento& d = v.Datos();
  d.TipoPago = q.FieldByName("TIPOPAGO").AsString();
  d.Remesado = EsS(q.FieldByName("REMESADO"));
  d.Devuelto = EsS(q.FieldByName("DEVUELTO"));
}

void ClaveFactura(TDocumento& f, std::int32_t numero, std::int32_t serie) {
  f.Datos().Numero = numero;
  f.GetSerie().Datos().Serie = serie;
}

// A point-of-sale document keyed by its register, the register's series, its
// number, its customer and its shift's opening date.
void ClaveDocumentoTPV(TDocumentoVenta& doc, TIBQuery& q, const char* numero, const char* fecha) {
  doc.Datos().Numero = q.FieldByName(numero).AsInteger();
  TCaja& caja = doc.GetTurno().GetCaja();
  caja.Datos().Caja = q.FieldByName("CAJA_").AsInteger();
  caja.GetSerie().Datos().Serie = q.FieldByName("SERIE_").AsInteger();
  doc.GetTurno().SetFechaApertura(q.FieldByName(fecha).AsDateTime());
  doc.NumeroCliente() = q.FieldByName("CLIENTE_").AsInteger();
}

}  // namespace

TCartera::TCartera() : TObjetoGestion(DeclaracionCartera()) {}

TCartera::~TCartera() = default;

void TCartera::Limpiar() {
  LimpiarMovimientos();
  MarcarGuardado();
}

TMovimientoCartera& TCartera::GetMovimiento(int index) const {
  if (index < 0 || index >= GetCount()) throw std::out_of_range("Índice de lista fuera de límites");
  return *FFilas[static_cast<std::size_t>(index)].movimiento;
}

int TCartera::LimpiarMovimientos() {
  const int n = GetCount();
  FFilas.clear();
  return n;
}

double TCartera::TotalDebe() const {
  double total = 0;
  for (const TFila& f : FFilas)
    if (f.movimiento->Datos().SubTipo != 'A') total += f.movimiento->Datos().Debe;
  return total;
}

double TCartera::TotalHaber() const {
  double total = 0;
  for (const TFila& f : FFilas)
    if (f.movimiento->Datos().SubTipo != 'A') total += f.movimiento->Datos().Haber;
  return total;
}

// Customer ledger ----------------------------------------------------------------------

int TCarteraCobros::CargarMovimientosFacturas(TIBQuery& query, bool soloPendientes) {
  LimpiarMovimientos();
  query.Close();
  // Of the corrective invoices that correct an invoice, the row links the lowest
  // series and number, so that every movement comes once.
  std::string sql =
      "SELECT M.FECHA, M.TIPO_, M.CONCEPTO_, M.VENCIMIENTO_, M.NUMERO, M.CONCEPTO, DEBE, HABER, M.CONTABILIZADO, "
      "M.CONTRAPARTIDA, V.CLIENTE_, V.SERIE_, V.FACTURA_, V.NUMERO, VTO.IMPORTE, \n"
      "V.COBRADO, V.REMESA_, C.PARTIDA, VTO.CONTABILIZADO AS VTOCONTABILIZADO, F.SERIEFRA_RECTIFICADA_, "
      "F.NUMFRA_RECTIFICADA_, F2.SERIE_ AS SERIEFRA_RECTIFICATIVA, \n"
      "F2.FACTURA_ AS NUMFRA_RECTIFICATIVA, S.RECTIFICATIVA AS SERIE_RECTIFICATIVA, M.SUBTIPO, M.USADO, "
      "M.VTO_REF, M.NUM_REF, \n"
      "M.VENDEDOR_, VTO.TIPOPAGO, VTO.REMESADO, VTO.DEVUELTO, F.FECHA_APERTURA\n"
      "FROM (MOVIMIENTOCARTERA M JOIN VENCIMIENTOCOBRO V ON M.VENCIMIENTO_=V.VENCIMIENTO_ JOIN VENCIMIENTO VTO ON "
      "VTO.VENCIMIENTO_=V.VENCIMIENTO_) \n"
      "LEFT OUTER JOIN CONCEPTOCARTERA C ON M.CONCEPTO_=C.CONCEPTO_ AND M.TIPO_=C.TIPO_\n"
      "LEFT OUTER JOIN SERIE S ON S.SERIE_=V.SERIE_ \n"
      "LEFT OUTER JOIN FACTURA F ON V.SERIE_=F.SERIE_ AND V.FACTURA_=F.FACTURA_ \n"
      "LEFT OUTER JOIN FACTURA F2 ON F.SERIE_=F2.SERIEFRA_RECTIFICADA_ AND F.FACTURA_=F2.NUMFRA_RECTIFICADA_ \n"
      "AND NOT EXISTS (SELECT 1 FROM FACTURA F3 WHERE F3.SERIEFRA_RECTIFICADA_=F.SERIE_ AND "
      "F3.NUMFRA_RECTIFICADA_=F.FACTURA_ \n"
      "AND (F3.SERIE_<F2.SERIE_ OR (F3.SERIE_=F2.SERIE_ AND F3.FACTURA_<F2.FACTURA_))) \n";
  if (FCliente != nullptr) sql += "WHERE V.CLIENTE_=:CLIENTE_\n";
  if (soloPendientes) sql += FCliente != nullptr ? "AND V.COBRADO='N'\n" : "WHERE V.COBRADO='N'\n";
  sql += "ORDER BY M.VENCIMIENTO_ ASC, M.NUMERO ASC, M.FECHA DESC";
  query.SetSQL(sql);
  if (FCliente != nullptr) query.ParamByName("CLIENTE_").SetAsInteger(FCliente->Datos().Cliente);

  const int filas = CargarFilas(query, [&](TFila& fila) {
    auto [m, v] = NuevaFila<TMvtoCarteraCobro, TVencimientoCobro>(fila);
    const std::int32_t cliente = query.FieldByName("CLIENTE_").AsInteger();
    if (!query.FieldByName("FACTURA_").IsNull()) {
      TFacturaSalidaAlmacen* factura;
      if (query.FieldByName("SERIE_RECTIFICATIVA").AsString() == "S") {
        auto& rectificativa = fila.Documento(std::make_unique<TFacturaSalidaRectificativa>());
        auto& rectificada = fila.Documento(std::make_unique<TFacturaSalidaAlmacen>());
        ClaveFactura(rectificada, query.FieldByName("NUMFRA_RECTIFICADA_").AsInteger(),
                     query.FieldByName("SERIEFRA_RECTIFICADA_").AsInteger());
        rectificada.NumeroCliente() = cliente;
        rectificativa.SetRectificada(&rectificada);
        factura = &rectificativa;
      } else {
        factura = &fila.Documento(std::make_unique<TFacturaSalidaAlmacen>());
        if (!query.FieldByName("NUMFRA_RECTIFICATIVA").IsNull()) {
          auto& rectificativa = fila.Documento(std::make_unique<TFacturaSalidaRectificativa>());
          ClaveFactura(rectificativa, query.FieldByName("NUMFRA_RECTIFICATIVA").AsInteger(),
                       query.FieldByName("SERIEFRA_RECTIFICATIVA").AsInteger());
          rectificativa.NumeroCliente() = cliente;
          factura->SetRectificativa(&rectificativa);
        }
      }
      ClaveFactura(*factura, query.FieldByName("FACTURA_").AsInteger(), query.FieldByName("SERIE_").AsInteger());
      factura->NumeroCliente() = cliente;
      factura->Datos().FechaCierre = query.FieldByName("FECHA_APERTURA").AsDateTime();
      v->SetFactura(factura);
    }
    v->SetCodigoTercero(cliente);
    v->SetCobrado(PrimeraLetra(query.FieldByName("COBRADO")));
    LeerVencimiento(*v, query);
    LeerMarcasFactura(*v, query);
    m->LeerDeDataSet(query);
    return true;
  });
  CargarMovimientosAnticipos(query, false);
  CargarMovimientosTPV(query);
  return filas;
}

int TCarteraCobros::CargarMovimientosAnticipos(TIBQuery& query, bool soloNoUsados) {
  query.Close();
  std::string sql =
      "SELECT M.FECHA, M.TIPO_, M.CONCEPTO_, M.VENCIMIENTO_, M.NUMERO, \n"
      "M.CONCEPTO, M.DEBE, M.HABER, M.CONTABILIZADO, M.CONTRAPARTIDA,SUBTIPO,USADO,VTO_REF,NUM_REF, \n"
      "V.CLIENTE_, CAST(V.CLIENTE_ AS VARCHAR(10)) AS TERCERO, CAST(CL.NOMBRE AS VARCHAR(80)) AS NOMTERCERO, \n"
      "CL.CTACONANTICIPOS AS CTACON, V.SERIE_, v.numerosalida_, v.tipo_ as tipodoc, V.NUMERO, VTO.IMPORTE,\n"
      "C.PARTIDA, VTO.CONTABILIZADO AS VTOCONTABILIZADO, M.SUBTIPO, M.USADO, M.VTO_REF,M.NUM_REF, M.VENDEDOR_, \n"
      "S.FECHA AS FECHA_DOC\n"
      "FROM ((MOVIMIENTOCARTERA M JOIN VTOANTICOBRO V ON M.VENCIMIENTO_=V.VENCIMIENTO_ \n"
      "JOIN VENCIMIENTO VTO ON VTO.VENCIMIENTO_=V.VENCIMIENTO_) \n"
      "LEFT OUTER JOIN CONCEPTOCARTERA C ON M.CONCEPTO_=C.CONCEPTO_ AND M.TIPO_=C.TIPO_) \n"
      "LEFT OUTER JOIN CLIENTE CL ON CL.CLIENTE_=V.CLIENTE_\n"
      "LEFT OUTER JOIN SALIDAALMACEN S ON S.TIPO_=V.TIPO_ AND S.SERIE_=V.SERIE_ AND "
      "S.NUMEROSALIDA_=V.NUMEROSALIDA_\n"
      "WHERE M.NUMERO>1\n";
  if (FCliente != nullptr) sql += " and V.CLIENTE_=:CLIENTE_\n";
  if (soloNoUsados) sql += "AND USADO<M.HABER\n";
  sql += "ORDER BY M.VENCIMIENTO_ ASC, M.NUMERO ASC, M.FECHA DESC";
  query.SetSQL(sql);
  if (FCliente != nullptr) query.ParamByName("CLIENTE_").SetAsInteger(FCliente->Datos().Cliente);

  return CargarFilas(query, [&](TFila& fila) {
    auto [m, v] = NuevaFila<TMvtoCarteraCobro, TVtoAnticipoCobro>(fila);
    const std::int32_t tipo = query.FieldByName("TIPODOC").AsInteger();
    const std::int32_t cliente = query.FieldByName("TERCERO").AsInteger();
    if (!query.FieldByName("NUMEROSALIDA_").IsNull() && (tipo == TSalidaAlmacen::kTipoPedido ||
                                                         tipo == TSalidaAlmacen::kTipoAlbaran)) {
      auto& doc = fila.Documento(std::make_unique<TDocumentoClave<TSalidaAlmacen>>());
      doc.Datos().Tipo = tipo;
      ClaveFactura(doc, query.FieldByName("NUMEROSALIDA_").AsInteger(), query.FieldByName("SERIE_").AsInteger());
      doc.NumeroCliente() = cliente;
      doc.Datos().Fecha = query.FieldByName("FECHA_DOC").AsDateTime();
      v->SetDocumento(&doc);
    }
    v->SetCodigoTercero(cliente);
    LeerVencimiento(*v, query);
    m->LeerDeDataSet(query);
    return true;
  });
}

int TCarteraCobros::CargarMovimientosTPV(TIBQuery& query) {
  query.Close();
  std::string sql =
      "SELECT M.FECHA, M.TIPO_, M.CONCEPTO_, M.VENCIMIENTO_, M.NUMERO, M.CONCEPTO, DEBE, HABER, M.CONTABILIZADO, "
      "M.CONTRAPARTIDA, V.CLIENTE_, V.SERIE_, V.FACTURA_, V.NUMERO, VTO.IMPORTE, V.COBRADO, \n"
      "CAST(NULL AS INTEGER) AS REMESA_, C.PARTIDA, VTO.CONTABILIZADO AS VTOCONTABILIZADO, \n"
      "M.SUBTIPO,V.CAJA_,V.TICKET_, M.USADO, M.VTO_REF,M.NUM_REF, M.VENDEDOR_, F.FECHA_APERTURA AS FECHA_FACTURA, "
      "T.FECHA_APERTURA AS FECHA_TICKET\n"
      "FROM (MOVIMIENTOCARTERA M JOIN VENCIMIENTOTPV V ON M.VENCIMIENTO_=V.VENCIMIENTO_ JOIN VENCIMIENTO VTO ON "
      "VTO.VENCIMIENTO_=V.VENCIMIENTO_) \n"
      "LEFT OUTER JOIN CONCEPTOCARTERA C ON M.CONCEPTO_=C.CONCEPTO_ AND M.TIPO_=C.TIPO_\n"
      "LEFT OUTER JOIN FACTURA F ON V.CAJA_=F.CAJA_ AND V.SERIE_=F.SERIE_ AND V.FACTURA_=F.FACTURA_ \n"
      "LEFT OUTER JOIN TICKET T ON T.CAJA_=V.CAJA_ AND T.SERIE_=V.SERIE_ AND T.TICKET_=V.TICKET_ \n";
  if (FCliente != nullptr) sql += "WHERE V.CLIENTE_=:CLIENTE_\n";
  sql += "ORDER BY V.VENCIMIENTO_ ASC, M.NUMERO ASC, M.FECHA DESC";
  query.SetSQL(sql);
  if (FCliente != nullptr) query.ParamByName("CLIENTE_").SetAsInteger(FCliente->Datos().Cliente);

  return CargarFilas(query, [&](TFila& fila) {
    auto [m, v] = NuevaFila<TMvtoCarteraCobro, TVencimientoTPV>(fila);
    if (!query.FieldByName("FACTURA_").IsNull()) {
      auto& factura = fila.Documento(std::make_unique<TFacturaTPV>());
      ClaveDocumentoTPV(factura, query, "FACTURA_", "FECHA_FACTURA");
      v->SetFactura(&factura);
    } else if (!query.FieldByName("TICKET_").IsNull()) {
      auto& ticket = fila.Documento(std::make_unique<TTicket>());
      ClaveDocumentoTPV(ticket, query, "TICKET_", "FECHA_TICKET");
      v->SetTicket(&ticket);
    }
    v->SetCodigoTercero(query.FieldByName("CLIENTE_").AsInteger());
    v->SetCobrado(PrimeraLetra(query.FieldByName("COBRADO")));
    LeerVencimiento(*v, query);
    m->LeerDeDataSet(query);
    return true;
  });
}

// Supplier ledger ----------------------------------------------------------------------

int TCarteraPagos::CargarMovimientosFacturas(TIBQuery& query, bool) {
  LimpiarMovimientos();
  query.Close();
  std::string sql =
      "SELECT M.FECHA, M.TIPO_, M.CONCEPTO_, M.VENCIMIENTO_, M.NUMERO, M.CONCEPTO, DEBE, HABER, M.CONTABILIZADO, "
      "M.CONTRAPARTIDA, V.PROVEEDOR_, V.SERIE_, V.FACTURA_, V.NUMERO, VTO.IMPORTE, \n"
      "V.PAGADO, V.REMESA_, C.PARTIDA, VTO.CONTABILIZADO AS VTOCONTABILIZADO, M.SUBTIPO, M.USADO, M.VTO_REF, "
      "M.NUM_REF, M.VENDEDOR_, VTO.TIPOPAGO, VTO.REMESADO, VTO.DEVUELTO, F.FECHA AS FECHA_DOC\n"
      "FROM (MOVIMIENTOCARTERA M JOIN VENCIMIENTOPAGO V ON M.VENCIMIENTO_=V.VENCIMIENTO_ JOIN VENCIMIENTO VTO ON "
      "VTO.VENCIMIENTO_=V.VENCIMIENTO_) \n"
      "LEFT OUTER JOIN CONCEPTOCARTERA C ON M.CONCEPTO_=C.CONCEPTO_ AND M.TIPO_=C.TIPO_\n"
      "LEFT OUTER JOIN FACTURACOMPRA F ON F.SERIEFAC_=V.SERIE_ AND F.FACTURA_=V.FACTURA_\n";
  if (FProveedor != nullptr) sql += "WHERE V.PROVEEDOR_=:PROVEEDOR_\n";
  sql += "ORDER BY M.VENCIMIENTO_ ASC, M.NUMERO ASC, M.FECHA DESC";
  query.SetSQL(sql);
  if (FProveedor != nullptr) query.ParamByName("PROVEEDOR_").SetAsString(FProveedor->Datos().Proveedor);

  const int filas = CargarFilas(query, [&](TFila& fila) {
    auto [m, v] = NuevaFila<TMvtoCarteraPago, TVencimientoPago>(fila);
    const std::string proveedor = query.FieldByName("PROVEEDOR_").AsString();
    if (!query.FieldByName("FACTURA_").IsNull()) {
      auto& factura = fila.Documento(std::make_unique<TFacturaEntradaAlmacen>());
      ClaveFactura(factura, query.FieldByName("FACTURA_").AsInteger(), query.FieldByName("SERIE_").AsInteger());
      factura.GetProveedor().Datos().Proveedor = proveedor;
      factura.Datos().Fecha = query.FieldByName("FECHA_DOC").AsDateTime();
      v->SetFactura(&factura);
    }
    v->SetCodigoTercero(proveedor);
    v->SetPagado(PrimeraLetra(query.FieldByName("PAGADO")));
    LeerVencimiento(*v, query);
    LeerMarcasFactura(*v, query);
    m->LeerDeDataSet(query);
    return true;
  });
  CargarMovimientosAnticipos(query, false);
  return filas;
}

int TCarteraPagos::CargarMovimientosAnticipos(TIBQuery& query, bool) {
  query.Close();
  std::string sql =
      "SELECT M.FECHA, M.TIPO_, M.CONCEPTO_, M.VENCIMIENTO_, M.NUMERO, \n"
      "M.CONCEPTO, M.DEBE, M.HABER, M.CONTABILIZADO, M.CONTRAPARTIDA, SUBTIPO,USADO,VTO_REF,NUM_REF, \n"
      "CAST(V.PROVEEDOR_ AS VARCHAR(10)) AS TERCERO, CAST(PR.NOMBRE AS VARCHAR(80)) AS NOMTERCERO, \n"
      "PR.CTACONANTICIPOS AS CTACON, V.SERIE_, v.numeroentrada_, v.tipo_ as tipodoc, V.NUMERO, VTO.IMPORTE,\n"
      "C.PARTIDA, VTO.CONTABILIZADO AS VTOCONTABILIZADO, M.SUBTIPO, M.USADO, M.VTO_REF, M.NUM_REF, M.VENDEDOR_, "
      "e.fecha as fecha_doc \n"
      "FROM ((MOVIMIENTOCARTERA M JOIN VTOANTIPAGO V ON M.VENCIMIENTO_=V.VENCIMIENTO_ \n"
      "JOIN VENCIMIENTO VTO ON VTO.VENCIMIENTO_=V.VENCIMIENTO_) LEFT OUTER JOIN CONCEPTOCARTERA C \n"
      "ON M.CONCEPTO_=C.CONCEPTO_ AND M.TIPO_=C.TIPO_) JOIN PROVEEDOR PR ON PR.PROVEEDOR_=V.PROVEEDOR_ join "
      "entradaalmacen e on e.tipo_=v.tipo_ and e.serie_=v.serie_ and e.numeroentrada_=v.numeroentrada_\n"
      "WHERE M.NUMERO>1\n";
  if (FProveedor != nullptr) sql += " and V.PROVEEDOR_=:PROVEEDOR_\n";
  sql += "ORDER BY M.FECHA DESC, M.VENCIMIENTO_ ASC, M.NUMERO ASC";
  query.SetSQL(sql);
  if (FProveedor != nullptr) query.ParamByName("PROVEEDOR_").SetAsString(FProveedor->Datos().Proveedor);

  return CargarFilas(query, [&](TFila& fila) {
    if (query.FieldByName("TIPO_").AsString() != "P") return false;
    auto [m, v] = NuevaFila<TMvtoCarteraPago, TVtoAnticipoPago>(fila);
    const std::int32_t tipo = query.FieldByName("TIPODOC").AsInteger();
    const std::string proveedor = query.FieldByName("TERCERO").AsString();
    if (!query.FieldByName("NUMEROENTRADA_").IsNull() && (tipo == 10 || tipo == 9)) {
      auto& doc = fila.Documento(std::make_unique<TDocumentoClave<TEntradaAlmacen>>());
      ClaveFactura(doc, query.FieldByName("NUMEROENTRADA_").AsInteger(), query.FieldByName("SERIE_").AsInteger());
      doc.GetProveedor().Datos().Proveedor = proveedor;
      doc.Datos().Fecha = query.FieldByName("FECHA_DOC").AsDateTime();
      v->SetDocumento(&doc);
    }
    v->GetProveedor().Datos().Proveedor = proveedor;
    v->GetProveedor().Datos().Nombre = query.FieldByName("NOMTERCERO").AsString();
    LeerVencimiento(*v, query);
    m->LeerDeDataSet(query);
    return true;
  });
}

void TLiberarCartera::operator()(TCarteraCobros* cartera) const { delete cartera; }
void TLiberarCartera::operator()(TCarteraPagos* cartera) const { delete cartera; }

std::unique_ptr<TCarteraCobros, TLiberarCartera> NuevaCartera(TCliente& titular) {
  std::unique_ptr<TCarteraCobros, TLiberarCartera> cartera(new TCarteraCobros());
  cartera->SetCliente(&titular);
  return cartera;
}

std::unique_ptr<TCarteraPagos, TLiberarCartera> NuevaCartera(TProveedor& titular) {
  std::unique_ptr<TCarteraPagos, TLiberarCartera> cartera(new TCarteraPagos());
  cartera->SetProveedor(&titular);
  return cartera;
}

void LimpiarCartera(TCarteraCobros& cartera) { cartera.Limpiar(); }
void LimpiarCartera(TCarteraPagos& cartera) { cartera.Limpiar(); }
