// The ledgers' loads of the rows that name invoices: the customer's invoice and
// point-of-sale instalments and the supplier's invoice instalments, each with key
// holders of the invoices (and corrective invoices) it names. The ledger declares
// them (ledger/cartera.h); they are defined here, above it, where the invoice
// classes are known.
#include <string>

#include "business/invoices/factura_entrada_almacen.h"
#include "business/invoices/factura_salida_almacen.h"
#include "business/invoices/factura_tpv.h"
#include "business/ledger/cartera.h"
#include "business/ledger/cartera_filas.h"
#include "business/ledger/movimiento_cartera.h"
#include "business/ledger/parametros_cartera.h"
#include "business/ledger/vencimiento_tpv.h"
#include "business/ledger/vencimientos_factura.h"
#include "business/parties/cliente.h"
#include "business/parties/proveedor.h"
#include "business/pos/ticket.h"

using namespace cartera_filas;

// Loads the customer side in three steps over one query: the movements of invoice instalments
// here, then the advances and the point-of-sale instalments through their own methods. The list is
// emptied once, at the start, because CargarMovimientosTPV adds to it without clearing. The count
// returned covers the invoice rows alone.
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
  // Without a customer the ledger has no filter here and takes in the movements of all customers.
  if (FCliente != nullptr) sql += "WHERE V.CLIENTE_=:CLIENTE_\n";
  // The pending filter opens with AND or WHERE depending on whether the customer's filter came
  // before it: with a customer the text reads WHERE V.CLIENTE_=:CLIENTE_ AND V.COBRADO='N',
  // without one just WHERE V.COBRADO='N'.
  if (soloPendientes) sql += FCliente != nullptr ? "AND V.COBRADO='N'\n" : "WHERE V.COBRADO='N'\n";
  // Keeps the movements of one instalment together, by number and, for equal numbers, the latest
  // date first.
  sql += "ORDER BY M.VENCIMIENTO_ ASC, M.NUMERO ASC, M.FECHA DESC";
  query.SetSQL(sql);
  // The parameter exists only when the WHERE above was added, so both hang on the same condition.
  if (FCliente != nullptr) query.ParamByName("CLIENTE_").SetAsInteger(FCliente->Datos().Cliente);

  const int filas = CargarFilas(query, [&](TFila& fila) {
    auto [m, v] = NuevaFila<TMvtoCarteraCobro, TVencimientoCobro>(fila);
    const std::int32_t cliente = query.FieldByName("CLIENTE_").AsInteger();
    // An instalment may name no invoice; it then gets no document, but its customer, state and
    // amounts are still read below.
    if (!query.FieldByName("FACTURA_").IsNull()) {
      TFacturaSalidaAlmacen* factura;
      // The series decides which part the row's invoice plays. In a corrective series it is the
      // corrective one and the joined key is the invoice it corrects; otherwise it is a plain
      // invoice that may itself have been corrected. A row without a matching series counts as
      // plain.
      if (query.FieldByName("SERIE_RECTIFICATIVA").AsString() == "S") {
        // Documento takes ownership and hands back a reference. The links set between invoices and
        // instalment are plain pointers, so they hold only while those documents live.
        auto& rectificativa = fila.Documento(std::make_unique<TFacturaSalidaRectificativa>());
        auto& rectificada = fila.Documento(std::make_unique<TFacturaSalidaAlmacen>());
        ClaveFactura(rectificada, query.FieldByName("NUMFRA_RECTIFICADA_").AsInteger(),
                     query.FieldByName("SERIEFRA_RECTIFICADA_").AsInteger());
        rectificada.NumeroCliente() = cliente;
        rectificativa.SetRectificada(&rectificada);
        // From here on both branches share the code that fills in the key, customer and date of
        // the row's own invoice.
        factura = &rectificativa;
      } else {
        factura = &fila.Documento(std::make_unique<TFacturaSalidaAlmacen>());
        // Null when nothing corrects this invoice. If correctives 1/9 and 2/3 (series/number) both
        // name it, the join yields 1/9, because the series is compared before the number.
        if (!query.FieldByName("NUMFRA_RECTIFICATIVA").IsNull()) {
          auto& rectificativa = fila.Documento(std::make_unique<TFacturaSalidaRectificativa>());
          ClaveFactura(rectificativa, query.FieldByName("NUMFRA_RECTIFICATIVA").AsInteger(),
                       query.FieldByName("SERIEFRA_RECTIFICATIVA").AsInteger());
          rectificativa.NumeroCliente() = cliente;
          factura->SetRectificativa(&rectificativa);
        }
      }
      // The key comes from the instalment's own columns, not from the joined FACTURA, so it is
      // right even when the outer join finds no invoice row.
      ClaveFactura(*factura, query.FieldByName("FACTURA_").AsInteger(), query.FieldByName("SERIE_").AsInteger());
      factura->NumeroCliente() = cliente;
      // Only the row's own invoice gets a date; the invoice linked to it carries just its key and
      // customer.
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
  // Both loads reuse this query, so they must wait until CargarFilas has finished with the rows
  // above.
  CargarMovimientosAnticipos(query, false);
  CargarMovimientosTPV(query);
  return filas;
}

// Adds the point-of-sale instalments to the movements already in the list and returns how many
// rows it read. The select gives REMESA_ as a typed NULL, so the column is present in the result
// although no table supplies it. It has no TIPOPAGO, REMESADO or DEVUELTO, and LeerMarcasFactura
// is not called for these rows.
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
    // The invoice takes precedence: a row with both an invoice and a ticket number links the
    // invoice alone, and one with neither links no document.
    if (!query.FieldByName("FACTURA_").IsNull()) {
      auto& factura = fila.Documento(std::make_unique<TFacturaTPV>());
      // FACTURA and TICKET both have a FECHA_APERTURA, so the select renames each and the call
      // names the one that belongs to its document.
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
  // The supplier side follows the same path as the customer's, with one invoice per row: no
  // corrective invoices are joined and no point-of-sale rows follow.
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
  // The supplier's code is text, unlike the customer's integer, and is bound and read as a string
  // throughout.
  if (FProveedor != nullptr) query.ParamByName("PROVEEDOR_").SetAsString(FProveedor->Datos().Proveedor);

  const int filas = CargarFilas(query, [&](TFila& fila) {
    auto [m, v] = NuevaFila<TMvtoCarteraPago, TVencimientoPago>(fila);
    const std::string proveedor = query.FieldByName("PROVEEDOR_").AsString();
    if (!query.FieldByName("FACTURA_").IsNull()) {
      auto& factura = fila.Documento(std::make_unique<TFacturaEntradaAlmacen>());
      // As on the customer side, the key is the instalment's, so a missing FACTURACOMPRA row does
      // not affect it.
      ClaveFactura(factura, query.FieldByName("FACTURA_").AsInteger(), query.FieldByName("SERIE_").AsInteger());
      factura.GetProveedor().Datos().Proveedor = proveedor;
      // Selected under the name FECHA_DOC because the movement's own date already appears as FECHA
      // in the same row.
      factura.Datos().Fecha = query.FieldByName("FECHA_DOC").AsDateTime();
      v->SetFactura(&factura);
    }
    // Set outside the invoice branch, so an instalment without an invoice still knows its
    // supplier.
    v->SetCodigoTercero(proveedor);
    v->SetPagado(PrimeraLetra(query.FieldByName("PAGADO")));
    LeerVencimiento(*v, query);
    LeerMarcasFactura(*v, query);
    m->LeerDeDataSet(query);
    return true;
  });
  // Runs on the same query once the rows above are read; its rows are not part of the count
  // returned.
  CargarMovimientosAnticipos(query, false);
  return filas;
}
