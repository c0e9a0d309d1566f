/*
 * Runs the SQL behind an invoice's stored instalments, one code for both sides because table and
 * column names come in through TLadoVencimientos. EliminarVencimientosFactura does not check for
 * settlements itself; TieneVencimientosSaldados answers that question beforehand. The removal
 * works in a fixed order: party balances are corrected from the movements, used amounts go back to
 * the advances, and only then are the rows deleted, since the deletes erase what the earlier steps
 * read. The queries opened inside share the database and transaction of the TIBSQL given, so they
 * see its uncommitted changes. The remaining functions build the load's statements and collect the
 * advances of a note's repair orders.
 */
#include "business/invoices/vencimientos_factura_lado.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "business/core/objeto_gestion.h"
#include "business/documents/albaran_venta.h"
#include "business/documents/entrada_almacen.h"
#include "business/documents/salida_almacen.h"
#include "business/ledger/anticipos.h"
#include "business/ledger/vencimientos_factura.h"
#include "business/parties/cliente.h"
#include "business/parties/proveedor.h"
#include "business/production/orden_reparacion.h"
#include "platform/rtl/directed_rounding.h"
#include "platform/rtl/text_helpers.h"

namespace {

// Takes the common base of TIBQuery and TIBSQL, so both bind the key the same way. The text must
// be set before, and each new text is bound again.
void Enlazar(TIBCustomStatement& s, TClaveFactura f) {
  s.ParamByName("SERIE_").SetAsInteger(f.serie);
  s.ParamByName("FACTURA_").SetAsInteger(f.numero);
}

// The due dates of the invoice's instalments, bound as :SERIE_ and :FACTURA_.
std::string VencimientosFactura(const TLadoVencimientos& lado) {
  // Selects a single column because the text also serves inside IN (...), where the outer
  // statement then has to bind the two parameters.
  return std::string("SELECT X.VENCIMIENTO_ FROM ") + lado.tabla + " X WHERE X.SERIE_=:SERIE_ AND X.FACTURA_=:FACTURA_";
}

// The stored repair orders that `nota` delivers (ORDEN_REPARACION.TIPO_ALB_,
// SERIE_ALB_, NUMERO_ALB_), each with its key, customer and advances.
std::vector<std::unique_ptr<TOrdenReparacion>> OrdenesDeLaNota(const TAlbaranVenta& nota, TIBQuery& query) {
  std::vector<std::unique_ptr<TOrdenReparacion>> ordenes;
  query.Close();
  // The sort fixes the order in which AnticiposVinculados later returns the advances.
  query.SQL().SetText(
      "SELECT SERIE_, NUMERO_, CLIENTE_ FROM ORDEN_REPARACION WHERE TIPO_ALB_=:TIPO_ AND SERIE_ALB_=:SERIE_ AND "
      "NUMERO_ALB_=:NUMERO_ ORDER BY SERIE_, NUMERO_");
  query.ParamByName("TIPO_").SetAsInteger(nota.Datos().Tipo);
  query.ParamByName("SERIE_").SetAsInteger(nota.GetSerie().Datos().Serie);
  query.ParamByName("NUMERO_").SetAsInteger(nota.Datos().Numero);
  query.Open();
  for (; !query.Eof(); query.Next()) {
    TOrdenReparacion& orden = *ordenes.emplace_back(std::make_unique<TOrdenReparacion>());
    orden.GetSerie().Datos().Serie = query.Fields(0).AsInteger();
    orden.Datos().Numero = query.Fields(1).AsInteger();
    orden.NumeroCliente() = query.Fields(2).IsNull() ? 0 : query.Fields(2).AsInteger();
  }
  query.Close();
  // The advances are loaded in a second pass because CargarAnticipos gets the same query; inside
  // the loop above it would disturb the result still being read.
  for (const auto& orden : ordenes) orden->CargarAnticipos(query);
  return ordenes;
}

}  // namespace

bool TieneVencimientosSaldados(TIBQuery& query, const TLadoVencimientos& lado, TClaveFactura factura) {
  // A settlement that names the movement it came from (an advance's receipt) is
  // an application the removal gives back; one that names none is a collection.
  const std::string liquidacion =
      " FROM MOVIMIENTOCARTERA M WHERE M.VENCIMIENTO_=X.VENCIMIENTO_ AND M.NUMERO > 1 AND M.VTO_REF IS ";
  query.Close();
  // `liquidacion` ends in "IS " and is completed with NOT NULL or NULL, so one text serves both
  // tests. An instalment marked 'S' whose only settlement has a VTO_REF does not count; marked 'S'
  // with no movement above number 1, it does. The brackets around the alternatives keep the
  // invoice's key in force for all three.
  query.SQL().SetText(std::string("SELECT X.VENCIMIENTO_ FROM ") + lado.tabla +
                      " X JOIN VENCIMIENTO V ON V.VENCIMIENTO_=X.VENCIMIENTO_ "
                      "WHERE (X.SERIE_=:SERIE_ AND X.FACTURA_=:FACTURA_) AND (V.REMESADO='S' OR (X." +
                      lado.marca + "='S' AND NOT EXISTS (SELECT 1" + liquidacion + "NOT NULL)) OR EXISTS (SELECT 1" +
                      liquidacion + "NULL))");
  Enlazar(query, factura);
  query.Open();
  // One matching instalment is enough, so no further row is fetched.
  const bool saldados = !query.Eof();
  query.Close();
  return saldados;
}

namespace {

// What the invoice's instalments charged and settled, by party, taken off each
// party's DEBE and HABER: each movement's amounts summed as the writing summed
// them.
template <class T, class FCodigo>
void QuitarSaldos(TIBSQL& sql, const TLadoVencimientos& lado, TClaveFactura factura, T& propio, FCodigo codigo) {
  using C = std::remove_cvref_t<decltype(codigo(propio))>;
  // The amounts are kept one by one instead of as running totals, because SumaImportes has to sort
  // them before it adds.
  struct TImportes {
    std::vector<double> debe, haber;
  };
  // Keyed by party code, so that a party with several instalments gets one correction with its
  // full sums.
  std::map<C, TImportes> saldos;
  {
    // A query of its own leaves the caller's statement free, and the block ends it before the
    // first balance is written.
    TIBQuery query(sql.Database(), sql.Transaction());
    query.SQL().SetText(std::string("SELECT X.") + lado.tercero + ", M.DEBE, M.HABER FROM " + lado.tabla +
                        " X JOIN MOVIMIENTOCARTERA M ON M.VENCIMIENTO_=X.VENCIMIENTO_ "
                        "WHERE X.SERIE_=:SERIE_ AND X.FACTURA_=:FACTURA_");
    Enlazar(query, factura);
    for (query.Open(); !query.Eof(); query.Next()) {
      const TField& tercero = query.Fields(0);
      // An instalment without a party has no balance to correct.
      if (tercero.IsNull()) continue;
      C c{};
      // The code's type follows from what `codigo` returns: an integer for customers, a string for
      // suppliers.
      if constexpr (std::is_integral_v<C>)
        c = static_cast<C>(tercero.AsInteger());
      else
        c = tercero.AsString();
      TImportes& s = saldos[c];
      s.debe.push_back(query.Fields(1).AsDouble());
      s.haber.push_back(query.Fields(2).AsDouble());
    }
    query.Close();
  }
  for (auto& [tercero, s] : saldos) {
    const double debe = SumaImportes(std::move(s.debe)), haber = SumaImportes(std::move(s.haber));
    // The caller's own party is corrected through the object it holds, not through a second one
    // for the same code. DEBE amounts of 100.00 and 50.25 are passed on as -150.25.
    if (tercero == codigo(propio)) {
      propio.SumarDebeHaber(sql, -debe, -haber);
      continue;
    }
    T otro;
    // `codigo` returns a reference, so the accessor that reads the code above also sets it here;
    // the temporary party carries nothing but its code.
    codigo(otro) = tercero;
    otro.SumarDebeHaber(sql, -debe, -haber);
  }
}

int EliminarVencimientos(TIBSQL& sql, const TLadoVencimientos& lado, TClaveFactura factura) {
  const std::string vencimientos = VencimientosFactura(lado);
  TIBQuery query(sql.Database(), sql.Transaction());
  // The settlements are read before anything is deleted, as only they tell which advance movement
  // (VTO_REF, NUM_REF) was used and for how much. Movement 1 of each instalment is left out.
  query.SQL().SetText(std::string("SELECT M.VTO_REF, M.NUM_REF, M.") + lado.liquidado +
                      " FROM MOVIMIENTOCARTERA M WHERE M.VENCIMIENTO_ IN (" + vencimientos + ") AND M.NUMERO > 1");
  Enlazar(query, factura);
  query.Open();
  struct TUso {
    std::int32_t vencimiento, numero;
    double importe;
  };
  std::vector<TUso> usos;
  for (; !query.Eof(); query.Next())
    usos.push_back({query.Fields(0).AsInteger(), query.Fields(1).AsInteger(), query.Fields(2).AsDouble()});
  query.Close();
  // Each settlement gives its amount back in one statement, so that what another
  // invoice applied meanwhile stays; a NULL counts as 0.
  for (const TUso& uso : usos) {
    sql.Close();
    sql.SQL().SetText(
        "UPDATE MOVIMIENTOCARTERA SET USADO=COALESCE(USADO, 0) - :IMPORTE WHERE VENCIMIENTO_=:VTO_REF AND NUMERO=:NUM_REF");
    // With 100.00 used and a settlement of 40.00, the advance's USADO goes down to 60.00.
    sql.ParamByName("IMPORTE").SetAsDouble(uso.importe);
    sql.ParamByName("VTO_REF").SetAsInteger(uso.vencimiento);
    sql.ParamByName("NUM_REF").SetAsInteger(uso.numero);
    EjecutarSentencia(sql);
  }
  // The movements and the instalments' rows, then the due dates they named, each
  // by name: nothing is left behind where the database does not cascade.
  std::vector<std::int32_t> fechas;
  // The keys are collected now because the instalments' own rows, deleted below, are what links
  // the due dates to the invoice.
  query.SQL().SetText(vencimientos);
  Enlazar(query, factura);
  query.Open();
  for (; !query.Eof(); query.Next()) fechas.push_back(query.Fields(0).AsInteger());
  query.Close();
  sql.Close();
  // Movements go before the instalments' rows: the subquery finds them through those rows and
  // would match nothing afterwards.
  sql.SQL().SetText("DELETE FROM MOVIMIENTOCARTERA WHERE VENCIMIENTO_ IN (" + vencimientos + ")");
  Enlazar(sql, factura);
  EjecutarSentencia(sql);
  sql.SQL().SetText(std::string("DELETE FROM ") + lado.tabla + " WHERE SERIE_=:SERIE_ AND FACTURA_=:FACTURA_");
  Enlazar(sql, factura);
  EjecutarSentencia(sql);
  int filas = 0;
  for (const std::int32_t fecha : fechas) {
    sql.SQL().SetText("DELETE FROM VENCIMIENTO WHERE VENCIMIENTO_=:VENCIMIENTO_");
    sql.ParamByName("VENCIMIENTO_").SetAsInteger(fecha);
    // Only the due dates are counted in the result, not the movements or the instalments' own
    // rows.
    filas += EjecutarSentencia(sql);
  }
  return filas;
}

}  // namespace

// Works on its own copy, so the caller's order is untouched. Upward additions can differ in the
// last bit with the order of the terms; after sorting, {30, 10, 20} and {20, 30, 10} are both
// added as 10, 20, 30. An empty list gives 0.
double SumaImportes(std::vector<double> importes) {
  std::sort(importes.begin(), importes.end());
  double suma = 0;
  for (const double importe : importes) suma = directed::Add(suma, importe, RoundingDirection::Upward);
  return suma;
}

// Balances come first because they are computed from the movements that the second call deletes.
// The lambda returns a reference, as QuitarSaldos both compares and assigns the code.
int EliminarVencimientosFactura(TIBSQL& sql, const TLadoVencimientos& lado, TClaveFactura factura, TCliente& propio) {
  QuitarSaldos(sql, lado, factura, propio, [](TCliente& c) -> std::int32_t& { return c.Datos().Cliente; });
  return EliminarVencimientos(sql, lado, factura);
}

int EliminarVencimientosFactura(TIBSQL& sql, const TLadoVencimientos& lado, TClaveFactura factura,
                                TProveedor& propio) {
  QuitarSaldos(sql, lado, factura, propio, [](TProveedor& p) -> std::string& { return p.Datos().Proveedor; });
  return EliminarVencimientos(sql, lado, factura);
}

// ES separates the sides: a sales and a purchase invoice may share series and number, and the
// other side's references must stay.
int EliminarReferenciasFactura(TIBSQL& sql, const TLadoVencimientos& lado, TClaveFactura factura) {
  sql.Close();
  sql.SQL().SetText("DELETE FROM REFERENCIASVTO WHERE SERIE_REF=:serie and FACTURA_REF=:doc and ES=:es");
  sql.ParamByName("es").SetAsString(lado.es);
  sql.ParamByName("serie").SetAsInteger(factura.serie);
  sql.ParamByName("doc").SetAsInteger(factura.numero);
  return EjecutarSentencia(sql);
}

// Each entry of `facturas` must hold the series first and then the number, in the order of the
// column names.
TPaginaClaves PaginaVencimientosFacturas(const std::vector<std::vector<TValorSQL>>& facturas) {
  return TPaginaClaves({"X.SERIE_", "X.FACTURA_"}, facturas, {"SERIE_", "FACTURA_"});
}

// All columns of both tables are selected, since the loader takes the due date, the settled mark
// and the party from the same row. Sorting by X.NUMERO last is what appends each invoice's
// instalments in number order.
std::vector<TConsulta> ConsultasVencimientosFacturas(const TLadoVencimientos& lado, const TPaginaClaves& pagina) {
  return pagina.Consultas(std::string("SELECT * FROM VENCIMIENTO V JOIN ") + lado.tabla +
                              " X ON V.VENCIMIENTO_=X.VENCIMIENTO_",
                          "WHERE", "ORDER BY X.SERIE_, X.FACTURA_, X.NUMERO ASC");
}

// The widths 4, 7 and 2 are the ones GenerarVencimientos uses when it builds its concept, so a
// change here has to be made there too.
std::string ConceptoVencimientoFactura(const char* prefijo, std::int32_t serie, std::int32_t numero, int vencimiento) {
  return prefijo + ZeroFill(std::to_string(serie), 4) + "/" + ZeroFill(std::to_string(numero), 7) + "-" +
         ZeroFill(std::to_string(vencimiento), 2);
}

const TDocumento* DocumentoDelAnticipo(const TVtoAnticipoCobro& anticipo) {
  if (const TDocumento* orden = anticipo.GetOrdenReparacion()) return orden;
  return anticipo.GetDocumento();
}

const TDocumento* DocumentoDelAnticipo(const TVtoAnticipoPago& anticipo) { return anticipo.GetDocumento(); }

// The repair orders live only as long as the loop, so each advance is taken out of its order's
// list and owned by the result.
std::vector<std::unique_ptr<TVtoAnticipoCobro>> AnticiposVinculados(TAlbaranVenta& nota, TIBQuery& query) {
  std::vector<std::unique_ptr<TVtoAnticipoCobro>> anticipos;
  for (const auto& orden : OrdenesDeLaNota(nota, query)) {
    // Removing always at index 0 empties the list and keeps the advances in their order.
    while (orden->Anticipos().GetCount() > 0) {
      std::unique_ptr<TVtoAnticipoCobro> a = orden->Anticipos().Quitar(0);
      // The order goes with the note: the advance names it by a header of its own.
      a->SetOrdenReparacion(nullptr);
      TSalidaAlmacen& documento = a->NuevoDocumentoPropio();
      // The kind, series and number are the repair order's, so the advance still names that order
      // once the object is gone; the customer comes from the order, not from the note.
      documento.Datos().Tipo = TOrdenReparacion::kTipoDocumento;
      documento.GetSerie().Datos().Serie = orden->GetSerie().Datos().Serie;
      documento.Datos().Numero = orden->Datos().Numero;
      documento.NumeroCliente() = orden->NumeroCliente();
      anticipos.push_back(std::move(a));
    }
  }
  return anticipos;
}

std::vector<std::unique_ptr<TVtoAnticipoPago>> AnticiposVinculados(TAlbaranCompra&, TIBQuery&) { return {}; }

void CopiarTerceroDocumento(TSalidaAlmacen& documento, const TSalidaAlmacen& nota) {
  documento.NumeroCliente() = nota.NumeroCliente();
}

// Only the supplier's code is copied, not the rest of its data.
void CopiarTerceroDocumento(TEntradaAlmacen& documento, const TEntradaAlmacen& nota) {
  documento.GetProveedor().Datos().Proveedor = nota.GetProveedor().Datos().Proveedor;
}

// `fila` must stand on the instalment's row, as the party is read from it; the loader passes '\0'
// as the mark when the column is null or empty.
void CompletarVencimiento(TVencimientoCobro& v, char marca, TIBQuery& fila) {
  v.SetCobrado(marca);
  v.SetCodigoTercero(fila.FieldByName("CLIENTE_").AsInteger());
}

void CompletarVencimiento(TVencimientoPago& v, char marca, TIBQuery& fila) {
  v.SetPagado(marca);
  v.SetCodigoTercero(fila.FieldByName("PROVEEDOR_").AsString());
}
