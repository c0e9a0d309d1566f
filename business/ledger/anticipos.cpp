/*
 * Loads, checks and stores the advances of customers and suppliers, each a VENCIMIENTO row joined
 * to a row of its side's table, VTOANTICOBRO or VTOANTIPAGO. A shared template keeps the reference
 * to the document an advance is applied to and its settlement movements, and the two side classes
 * supply the SQL. Consultar rebuilds the document header and the party from one joined row.
 * TrasLeer takes the reference columns by name, so they and the select lists must change together.
 * On saving, AntesDeGuardar has to pass before InsertarPropio, which dereferences the document.
 */
#include "business/ledger/anticipos.h"

#include <stdexcept>
#include <string>

#include "business/documents/entrada_almacen.h"
#include "business/documents/salida_almacen.h"
#include "business/parties/cliente.h"
#include "business/parties/proveedor.h"
#include "business/production/orden_reparacion.h"

template <class TTercero, class TDocumentoAnticipo>
TVtoAnticipo<TTercero, TDocumentoAnticipo>::TVtoAnticipo() = default;

template <class TTercero, class TDocumentoAnticipo>
TVtoAnticipo<TTercero, TDocumentoAnticipo>::~TVtoAnticipo() = default;

// Extends the base read with the reference, so a query read through here must return these five
// columns under exactly these names, even for an advance that has no reference.
template <class TTercero, class TDocumentoAnticipo>
void TVtoAnticipo<TTercero, TDocumentoAnticipo>::TrasLeer(TIBCustomStatement& dataset) {
  TVencimiento::TrasLeer(dataset);
  FReferencia.TipoRef = dataset.FieldByName("TIPO_REF").AsInteger();
  FReferencia.SerieRef = dataset.FieldByName("SERIE_REF").AsInteger();
  FReferencia.NumDocRef = dataset.FieldByName("NUMDOC_REF").AsInteger();
  FReferencia.ImporteRef = dataset.FieldByName("IMPORTE_REF").AsDouble();
  FReferencia.FacturaRef = dataset.FieldByName("FACTURA_REF").AsInteger();
}

// Deletes the settlements and keeps movement 1. With movements 1, 2 and 3 of subtype 'A' and a 4
// of another subtype, 2 and 3 go while 1 and 4 stay. The side letter is written into the text and
// the due date is bound as the key.
template <class TTercero, class TDocumentoAnticipo>
int TVtoAnticipo<TTercero, TDocumentoAnticipo>::EliminarMovimientos(TIBSQL& sql) {
  return EjecutarConClave(sql, std::string("DELETE FROM MOVIMIENTOCARTERA WHERE TIPO_='") + (EsDeCliente() ? "C" : "P") +
                                   "' AND VENCIMIENTO_=:VENCIMIENTO_ AND NUMERO>1 AND SUBTIPO='A'");
}

// Builds a settlement for the advance's whole amount and appends it to the movement list, which
// owns it; the reference returned points into that list. Nothing is inserted here, so storing it
// is left to the caller.
template <class TTercero, class TDocumentoAnticipo>
TMovimientoCartera& TVtoAnticipo<TTercero, TDocumentoAnticipo>::NuevaLiquidacion(TIBQuery& query) {
  TMovimientoCartera& m = Movimientos().Agregar(NuevoMovimiento());
  TDatosMovimientoCartera& d = m.Datos();
  d.Numero = static_cast<std::uint16_t>(m.NuevoNumero(query));
  d.Fecha = Datos().Fecha;
  // The concept's key has to be set before Consultar looks it up, and the amount and the
  // counterpart below depend on what that lookup read.
  m.GetConcepto().SetConcepto(FConcepto);
  // Without a stored concept there is no side to put the amount on.
  const bool concepto = m.GetConcepto().Consultar(query) > 0;
  d.Concepto = Datos().Concepto;
  if (concepto) m.SetImporte(Datos().Importe);
  d.Contrapartida = m.GetConcepto().Datos().Contrapartida;
  return m;
}

// The template's members are defined in this source file, so other files can link only to the
// pairs instantiated here; a further party and document pair needs its own line.
template class TVtoAnticipo<TCliente, TSalidaAlmacen>;
template class TVtoAnticipo<TProveedor, TEntradaAlmacen>;

namespace {

// The columns both loads share: the due date, its first application and the
// returned mark.
constexpr const char* kCamposVencimiento =
    "SELECT V.VENCIMIENTO_, V.FECHA, V.CONCEPTO, V.IMPORTE, V.TIPOPAGO, V.REFERENCIA, V.ESTADO, V.REMESADO, "
    "V.CONTABILIZADO, \n";
// Closes the select list: it ends without a comma and FROM must follow. FACTURA_REF and
// IMPORTE_REF carry no alias, so joining another table with a column of either name would make
// them ambiguous.
constexpr const char* kCamposReferencia = "R.TIPO_REF, R.SERIE_REF, R.NUMDOC_REF, FACTURA_REF, IMPORTE_REF, V.DEVUELTO \n";

}  // namespace

// Customer advances --------------------------------------------------------------------

int TVtoAnticipoCobro::Consultar(TIBQuery& query) {
  query.Close();
  // The inner join limits the result to customer advances, while the outer joins keep one that has
  // no reference, customer row or warehouse document. An advance with several references gives one
  // row for each.
  query.SetSQL(std::string(kCamposVencimiento) +
               "VA.SERIE_, VA.NUMEROSALIDA_, VA.TIPO_, VA.NUMERO, VA.CLIENTE_, \n"
               "CAST(SA.FECHA AS DATE) AS FECHADOC, C.NOMBRE, C.CTACONANTICIPOS, \n" +
               kCamposReferencia +
               "FROM VENCIMIENTO V JOIN VTOANTICOBRO VA ON V.VENCIMIENTO_=VA.VENCIMIENTO_ \n"
               "LEFT OUTER JOIN REFERENCIASVTO R ON V.VENCIMIENTO_=R.VENCIMIENTO_ \n"
               "LEFT JOIN CLIENTE C ON VA.CLIENTE_=C.CLIENTE_ \n"
               "LEFT OUTER JOIN SALIDAALMACEN SA ON VA.SERIE_=SA.SERIE_ AND VA.NUMEROSALIDA_=SA.NUMEROSALIDA_ AND "
               "VA.TIPO_=SA.TIPO_ \n"
               "WHERE V.VENCIMIENTO_=:VENCIMIENTO_");
  query.ParamByName("VENCIMIENTO_").SetAsInteger(Datos().Vencimiento);
  return LeerConsulta(query, [&] {
    const auto cliente = [&](TCliente& c) {
      c.Datos().Cliente = query.FieldByName("CLIENTE_").AsInteger();
      c.Datos().Nombre = query.FieldByName("NOMBRE").AsString();
      c.Datos().CtaConAnticipos = query.FieldByName("CTACONANTICIPOS").AsString();
    };
    // TIPO_ comes from the advance's own row, not from SALIDAALMACEN, so the header is built even
    // when the join found no document. An advance stored for a repair order therefore comes back
    // with a TSalidaAlmacen header bearing the order's kind.
    if (!query.FieldByName("TIPO_").IsNull()) {
      TSalidaAlmacen& doc = NuevoDocumentoPropio();
      doc.Datos().Tipo = query.FieldByName("TIPO_").AsInteger();
      doc.Datos().Fecha = query.FieldByName("FECHADOC").AsDateTime();
      doc.Datos().Numero = query.FieldByName("NUMEROSALIDA_").AsInteger();
      doc.GetSerie().Datos().Serie = query.FieldByName("SERIE_").AsInteger();
      cliente(doc.GetCliente());
    }
    // The customer is filled a second time, on the advance itself, so it is known even when there
    // is no document.
    if (!query.FieldByName("CLIENTE_").IsNull()) cliente(GetCliente());
  });
}

// Either a warehouse document or a repair order is enough; with neither, the exception stops the
// save before InsertarPropio would dereference a null FOrden.
void TVtoAnticipoCobro::AntesDeGuardar() {
  if (GetDocumento() == nullptr && FOrden == nullptr)
    throw std::logic_error("Anticipo " + std::to_string(Datos().Vencimiento) + " sin documento");
}

// Writes the side row under the due date's number, which must already be assigned. The customer
// stored is the document's, not the one held by the advance.
int TVtoAnticipoCobro::InsertarPropio(TIBSQL& sql) {
  sql.Close();
  sql.SetSQL(
      "INSERT INTO VTOANTICOBRO (VENCIMIENTO_, CLIENTE_, SERIE_, NUMEROSALIDA_, TIPO_, NUMERO\n) \n"
      "VALUES (:VENCIMIENTO_, :CLIENTE_, :SERIE_, :NUMEROSALIDA_, :TIPO_, :NUMERO\n)");
  sql.ParamByName("VENCIMIENTO_").SetAsInteger(Datos().Vencimiento);
  // The kind is passed separately because a warehouse document carries its own, while a repair
  // order uses its class constant.
  const auto documento = [&](TDocumento& doc, const TCliente& cliente, std::int32_t tipo) {
    sql.ParamByName("CLIENTE_").SetAsInteger(cliente.Datos().Cliente);
    sql.ParamByName("SERIE_").SetAsInteger(doc.GetSerie().Datos().Serie);
    sql.ParamByName("NUMEROSALIDA_").SetAsInteger(doc.Datos().Numero);
    sql.ParamByName("TIPO_").SetAsInteger(tipo);
  };
  // The warehouse document wins if both are set; the order is used only when there is none.
  if (TSalidaAlmacen* doc = GetDocumento())
    documento(*doc, doc->GetCliente(), doc->Datos().Tipo);
  else
    documento(*FOrden, FOrden->GetCliente(), TOrdenReparacion::kTipoDocumento);
  sql.ParamByName("NUMERO").SetAsInteger(Datos().Numero);
  return EjecutarSentencia(sql);
}

// Supplier advances --------------------------------------------------------------------

int TVtoAnticipoPago::Consultar(TIBQuery& query) {
  query.Close();
  // Unlike the customer query, the supplier is an inner join: an advance whose supplier row is
  // missing is not found at all.
  query.SetSQL(std::string(kCamposVencimiento) +
               "VA.SERIE_, VA.NUMEROENTRADA_, VA.TIPO_, VA.NUMERO, VA.PROVEEDOR_, \n"
               "CAST(EA.FECHA AS DATE) AS FECHADOC, P.NOMBRE, P.CTACONANTICIPOS, \n" +
               kCamposReferencia +
               "FROM VENCIMIENTO V JOIN VTOANTIPAGO VA ON V.VENCIMIENTO_=VA.VENCIMIENTO_ \n"
               "LEFT OUTER JOIN REFERENCIASVTO R ON V.VENCIMIENTO_=R.VENCIMIENTO_ \n"
               "JOIN PROVEEDOR P ON VA.PROVEEDOR_=P.PROVEEDOR_ \n"
               "LEFT OUTER JOIN ENTRADAALMACEN EA ON VA.SERIE_=EA.SERIE_ AND VA.NUMEROENTRADA_=EA.NUMEROENTRADA_ AND "
               "VA.TIPO_=EA.TIPO_ \n"
               "WHERE V.VENCIMIENTO_=:VENCIMIENTO_");
  query.ParamByName("VENCIMIENTO_").SetAsInteger(Datos().Vencimiento);
  return LeerConsulta(query, [&] {
    const auto proveedor = [&](TProveedor& p) {
      p.Datos().Proveedor = query.FieldByName("PROVEEDOR_").AsString();
      p.Datos().Nombre = query.FieldByName("NOMBRE").AsString();
      p.Datos().CtaConAnticipos = query.FieldByName("CTACONANTICIPOS").AsString();
    };
    if (!query.FieldByName("TIPO_").IsNull()) {
      TEntradaAlmacen& doc = NuevoDocumentoPropio();
      doc.Datos().Tipo = query.FieldByName("TIPO_").AsInteger();
      doc.Datos().Fecha = query.FieldByName("FECHADOC").AsDateTime();
      doc.Datos().Numero = query.FieldByName("NUMEROENTRADA_").AsInteger();
      doc.GetSerie().Datos().Serie = query.FieldByName("SERIE_").AsInteger();
      proveedor(doc.GetProveedor());
    }
    // Needs no null test, since the inner join guarantees a supplier in each row read.
    proveedor(GetProveedor());
  });
}

// There is no repair order to fall back on for this side, so a document is required.
void TVtoAnticipoPago::AntesDeGuardar() {
  if (GetDocumento() == nullptr) throw std::logic_error("Anticipo " + std::to_string(Datos().Vencimiento) + " sin documento");
}

int TVtoAnticipoPago::InsertarPropio(TIBSQL& sql) {
  sql.Close();
  sql.SetSQL(
      "INSERT INTO VTOANTIPAGO (VENCIMIENTO_, PROVEEDOR_, SERIE_, NUMEROENTRADA_, TIPO_, NUMERO) \n"
      "VALUES (:VENCIMIENTO_, :PROVEEDOR_, :SERIE_, :NUMEROENTRADA_, :TIPO_, :NUMERO)");
  // Dereferenced without a test, relying on AntesDeGuardar having rejected an advance without a
  // document.
  const TEntradaAlmacen& doc = *GetDocumento();
  sql.ParamByName("VENCIMIENTO_").SetAsInteger(Datos().Vencimiento);
  // The supplier key is text, whereas the customer key is an integer, so the two inserts bind the
  // party differently.
  sql.ParamByName("PROVEEDOR_").SetAsString(doc.GetProveedor().Datos().Proveedor);
  sql.ParamByName("SERIE_").SetAsInteger(doc.GetSerie().Datos().Serie);
  sql.ParamByName("NUMEROENTRADA_").SetAsInteger(doc.Datos().Numero);
  sql.ParamByName("TIPO_").SetAsInteger(doc.Datos().Tipo);
  sql.ParamByName("NUMERO").SetAsInteger(Datos().Numero);
  return EjecutarSentencia(sql);
}
