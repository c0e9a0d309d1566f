/*
 * Holds a customer's or supplier's ledger as a list of rows in memory and fills it with the
 * receipts of advances. A load builds one SQL text, narrows it to the holder when one is set, and
 * hands CargarFilas a callback that turns the current record into a movement, its due date and,
 * where there is one, a document holding just the key, party and date. The row keeps the document
 * and the due date only points to it. Totals run over the loaded rows and pass over subtype 'A',
 * so advances do not change them.
 */
#include "business/ledger/cartera.h"

#include <stdexcept>
#include <string>

#include "business/documents/entrada_almacen.h"
#include "business/documents/salida_almacen.h"
#include "business/parties/cliente.h"
#include "business/parties/proveedor.h"
#include "business/ledger/anticipos.h"
#include "business/documents/caja.h"
#include "business/ledger/movimiento_cartera.h"
#include "business/ledger/parametros_cartera.h"
#include "business/ledger/cartera_filas.h"

namespace {

// Built on the first call and shared by all ledgers; being static, the reference given to the base
// constructor stays valid.
const TDeclaracion& DeclaracionCartera() {
  static const TRegistro<TCartera> d({.nombre = "Cartera"}, "");
  return d;
}

}  // namespace

using namespace cartera_filas;

TCartera::TCartera() : TObjetoGestion(DeclaracionCartera()) {}

TCartera::~TCartera() = default;

// Also marks the ledger as saved, which LimpiarMovimientos alone does not do.
void TCartera::Limpiar() {
  LimpiarMovimientos();
  MarcarGuardado();
}

// The sign is tested before the cast, which would turn -1 into a huge position. The reference is
// good until the rows are cleared.
TMovimientoCartera& TCartera::GetMovimiento(int index) const {
  if (index < 0 || index >= GetCount()) throw std::out_of_range("Índice de lista fuera de límites");
  return *FFilas[static_cast<std::size_t>(index)].movimiento;
}

int TCartera::LimpiarMovimientos() {
  const int n = GetCount();
  FFilas.clear();
  return n;
}

// Debits of 100 and 40, the second of subtype 'A', total 100. TotalHaber leaves out the same rows,
// so the two sides stay comparable.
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

int TCarteraCobros::CargarMovimientosAnticipos(TIBQuery& query, bool soloNoUsados) {
  query.Close();
  // NUMERO>1 leaves out the charge, movement 1, and keeps the receipts. Customer and document are
  // outer joins, so a receipt still appears when either is missing, for instance an advance with
  // no delivery note.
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
  // A receipt of 100 with 60 used stays in the list; once all 100 are used it drops out.
  if (soloNoUsados) sql += "AND USADO<M.HABER\n";
  // Keeps the movements of one advance together, in the order of their numbers.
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
    // Only the code is set; the customer itself is built when something first asks for it, so a
    // long list does not create one per row.
    v->SetCodigoTercero(cliente);
    LeerVencimiento(*v, query);
    m->LeerDeDataSet(query);
    return true;
  });
}

// Supplier ledger ----------------------------------------------------------------------

int TCarteraPagos::CargarMovimientosAnticipos(TIBQuery& query, bool) {
  query.Close();
  // Unlike the customer query, supplier and document are inner joins: a receipt is listed only
  // when both exist.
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
  // The supplier's code is text, where the customer's is a number. The parameter exists only when
  // the condition was added above, so both tests must agree.
  if (FProveedor != nullptr) query.ParamByName("PROVEEDOR_").SetAsString(FProveedor->Datos().Proveedor);

  return CargarFilas(query, [&](TFila& fila) {
    // Tested before anything is built, so a rejected record leaves no half-filled row.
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
    // The name comes with the row, so it is stored at once; this does build the supplier object,
    // unlike the customer side.
    v->GetProveedor().Datos().Proveedor = proveedor;
    v->GetProveedor().Datos().Nombre = query.FieldByName("NOMTERCERO").AsString();
    LeerVencimiento(*v, query);
    m->LeerDeDataSet(query);
    return true;
  });
}

// The deletes are compiled here, where both classes are complete, so whoever holds the pointer can
// do with a forward declaration.
void TLiberarCartera::operator()(TCarteraCobros* cartera) const { delete cartera; }
void TLiberarCartera::operator()(TCarteraPagos* cartera) const { delete cartera; }

// The ledger keeps a pointer to the holder and reads its code at each load, so the holder must
// outlive it. A ledger without one loads the advances of all customers.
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
