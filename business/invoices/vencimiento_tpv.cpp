/*
 * Loads, links, numbers and copies the due date of a point-of-sale invoice or ticket. Loading
 * reads VIEW_VENCIMIENTOS and gives the due date a small document holding little more than keys
 * and customer; inserting writes the row of VENCIMIENTOTPV that ties it to its document. Register
 * and series are always taken from the document's shift, through CajaDe. A document has to be
 * attached before a save, and when both kinds are present the insert uses the invoice.
 */
#include "business/ledger/vencimiento_tpv.h"

#include <stdexcept>

#include "business/invoices/factura_tpv.h"
#include "business/parties/cliente.h"
#include "business/pos/ticket.h"
#include "business/documents/caja.h"
#include "business/ledger/parametros_cartera.h"

namespace {

TCaja& CajaDe(TDocumentoVenta& documento) { return documento.GetTurno().GetCaja(); }

}  // namespace

// Points the due date at this very invoice, unlike Consultar and Copiar, which fill a separate
// one.
void TFacturaTPV::EnlazarVencimiento(TVencimientoTPV& vencimiento) { vencimiento.SetFactura(this); }

TVencimientoTPV::TVencimientoTPV() = default;

TVencimientoTPV::~TVencimientoTPV() = default;

void TVencimientoTPV::LeerDeDataSet(TIBCustomStatement& dataset) {
  TDatosVencimiento& d = Datos();
  d.Vencimiento = dataset.FieldByName("VENCIMIENTO_").AsInteger();
  d.Fecha = dataset.FieldByName("FECHA").AsDateTime();
  d.Numero = static_cast<std::int16_t>(dataset.FieldByName("NUMERO").AsInteger());
  d.Concepto = dataset.FieldByName("CONCEPTO").AsString();
  d.Importe = dataset.FieldByName("IMPORTE").AsDouble();
  TrasLeer(dataset);
  // Marked as loaded last, so a column that fails to read leaves the mark unset.
  MarcarCargado();
}

// Returns 0 when the due date is not stored. The two halves of the union select the same due date,
// one joined to FACTURA and the other to TICKET, so a single one normally comes back as two rows,
// and DOCUMENTO tells which join matched.
int TVencimientoTPV::Consultar(TIBQuery& query) {
  static constexpr const char* kCampos =
      "SELECT VENCIMIENTO_, VTO.FECHA, VTO.CONCEPTO, VTO.IMPORTE, VTO.ESTADO, VTO.REMESADO, VTO.TIPOPAGO, "
      "VTO.REMESA_, VTO.CAJA_, VTO.SERIE_, VTO.FACTURA_, VTO.TICKET_, CAST(F.FECHACIERRE AS DATE) AS FECHAFACTURA, "
      "VTO.NUMERO, VTO.TERCERO_, VTO.NOMTERCERO, VTO.CONTABILIZADO, VTO.COBRO_PAGO, VTO.CTACONTABLE, "
      "VTO.REFERENCIA, VTO.DEVUELTO, VTO.CID, ";
  query.Close();
  query.SetSQL(std::string(kCampos) +
               "F.FACTURA_ AS DOCUMENTO\n"
               "FROM VIEW_VENCIMIENTOS VTO LEFT OUTER JOIN FACTURA F ON VTO.CAJA_=F.CAJA_ AND VTO.SERIE_=F.SERIE_ "
               "AND VTO.FACTURA_=F.FACTURA_\n"
               "WHERE VTO.VENCIMIENTO_=:VENCIMIENTO_\n"
               "UNION ALL \n" +
               kCampos +
               "F.TICKET_ AS DOCUMENTO\n"
               "FROM VIEW_VENCIMIENTOS VTO LEFT OUTER JOIN TICKET F ON VTO.CAJA_=F.CAJA_ AND VTO.SERIE_=F.SERIE_ "
               "AND VTO.TICKET_=F.TICKET_\n"
               "WHERE VTO.VENCIMIENTO_=:VENCIMIENTO_");
  query.ParamByName("VENCIMIENTO_").SetAsInteger(Datos().Vencimiento);
  query.Open();
  if (query.Eof()) {
    query.Close();
    return 0;
  }
  // The row whose join found the document; the first when neither did.
  for (query.Next(); !query.Eof(); query.Next())
    if (!query.FieldByName("DOCUMENTO").IsNull()) break;
  // The search starts at the second row because the first is the fallback. For a ticket, the
  // second row has DOCUMENTO and the loop stops there; for an invoice it is null, the loop runs
  // out and this goes back to the FACTURA row.
  if (query.Eof()) query.First();

  LeerDeDataSet(query);
  SetCobrado(PrimeraLetra(query.FieldByName("COBRO_PAGO")));
  const auto documento = [&](TDocumentoVenta& doc, const char* numero) {
    // The query casts this to DATE, so the document's closing date has no time of day.
    doc.Datos().FechaCierre = query.FieldByName("FECHAFACTURA").AsDateTime();
    doc.Datos().Numero = query.FieldByName(numero).AsInteger();
    CajaDe(doc).Datos().Caja = query.FieldByName("CAJA_").AsInteger();
    CajaDe(doc).GetSerie().Datos().Serie = query.FieldByName("SERIE_").AsInteger();
    LeerTerceroVista(doc.GetCliente(), query);
  };
  // Each document is made only when its key column is set; an existing one is not cleared when the
  // column is null.
  if (!query.FieldByName("FACTURA_").IsNull()) documento(NuevaFacturaPropia(), "FACTURA_");
  if (!query.FieldByName("TICKET_").IsNull()) documento(FTicket.Nuevo(), "TICKET_");
  LeerTerceroVista(GetCliente(), query);
  // Read before closing the query. It counts rows of the union, so 2 can stand for one due date;
  // callers should test it against 0.
  const int registros = query.RecordCount();
  query.Close();
  return registros;
}

// InsertarPropio relies on this check: without an invoice it dereferences the ticket without
// testing it.
void TVencimientoTPV::AntesDeGuardar() {
  if (GetFactura() == nullptr && GetTicket() == nullptr)
    throw std::logic_error("Vencimiento TPV " + std::to_string(Datos().Vencimiento) + " sin factura ni ticket");
}

int TVencimientoTPV::InsertarPropio(TIBSQL& sql) {
  TDocumentoVenta& doc = GetFactura() != nullptr ? static_cast<TDocumentoVenta&>(*GetFactura()) : *GetTicket();
  // The same name serves as column and as parameter, so a ticket's row is written without
  // mentioning FACTURA_, and an invoice's without TICKET_.
  const char* columna = GetFactura() != nullptr ? "FACTURA_" : "TICKET_";
  sql.Close();
  sql.SetSQL(std::string("INSERT INTO VENCIMIENTOTPV (CLIENTE_, SERIE_, CAJA_, ") + columna +
             ", NUMERO,VENCIMIENTO_,COBRADO) VALUES (:CLIENTE_,:SERIE_,:CAJA_,:" + columna +
             ",:NUMERO,:VENCIMIENTO_,:COBRADO)");
  EnteroONulo(sql.ParamByName("CLIENTE_"), doc.GetCliente().Datos().Cliente);
  EnteroONulo(sql.ParamByName("SERIE_"), CajaDe(doc).GetSerie().Datos().Serie);
  EnteroONulo(sql.ParamByName("CAJA_"), CajaDe(doc).Datos().Caja);
  EnteroONulo(sql.ParamByName(columna), doc.Datos().Numero);
  sql.ParamByName("NUMERO").SetAsInteger(Datos().Numero);
  sql.ParamByName("VENCIMIENTO_").SetAsInteger(Datos().Vencimiento);
  LetraONulo(sql.ParamByName("COBRADO"), GetCobrado());
  return EjecutarSentencia(sql);
}

// Works for invoices only: a due date attached to a ticket alone throws. The query goes to
// PrimerNumero with its keys bound but not yet opened, its numbers in ascending order.
int TVencimientoTPV::NuevoNumero(TIBQuery& query) {
  TFacturaTPV* f = GetFactura();
  if (f == nullptr) throw std::logic_error("TVencimientoTPV::NuevoNumero: el vencimiento no tiene factura");
  query.Close();
  query.SetSQL(
      "SELECT numero FROM vencimientotpv WHERE caja_=:caja_ and serie_=:serie_ AND factura_=:factura_ "
      "ORDER BY numero ASC");
  query.ParamByName("caja_").SetAsInteger(CajaDe(*f).Datos().Caja);
  query.ParamByName("serie_").SetAsInteger(CajaDe(*f).GetSerie().Datos().Serie);
  query.ParamByName("factura_").SetAsInteger(f->Datos().Numero);
  return PrimerNumero(query);
}

// Movement number 1 is kept; only later ones of subtype T are deleted.
int TVencimientoTPV::EliminarMovimientos(TIBSQL& sql) {
  return EjecutarConClave(
      sql, "DELETE FROM MOVIMIENTOCARTERA WHERE TIPO_='C' AND VENCIMIENTO_=:VENCIMIENTO_ AND NUMERO>1 AND SUBTIPO='T'");
}

int TVencimientoTPV::GuardarCobrado(TIBSQL& sql) {
  return GuardarMarca(sql, "UPDATE VENCIMIENTOTPV SET COBRADO=:MARCA WHERE VENCIMIENTO_=:VENCIMIENTO_");
}

void TVencimientoTPV::MarcarSaldado(TIBSQL& sql) {
  // Set on the object first, as GuardarCobrado takes no letter. If the write throws, the object
  // still says S, whatever the row holds.
  SetCobrado('S');
  GuardarCobrado(sql);
}

// Takes over the source's data but keeps this due date's own collected mark and seller, which are
// set aside before the assignment overwrites them and put back after it.
TVencimientoTPV& TVencimientoTPV::Copiar(const TVencimientoTPV& origen) {
  const char cobrado = GetCobrado();
  std::string vendedor = std::move(Datos().Vendedor);
  Datos() = origen.Datos();
  Datos().Vendedor = std::move(vendedor);
  SetCobrado(cobrado);
  // Copies just the keys and the customer: totals, lines and closing date stay behind, so the
  // copied document identifies the original but cannot stand in for it.
  const auto documento = [](TDocumentoVenta& destino, TDocumentoVenta& fuente) {
    destino.Datos().Numero = fuente.Datos().Numero;
    destino.GetCliente().Copiar(fuente.GetCliente());
    CajaDe(destino).Datos().Caja = CajaDe(fuente).Datos().Caja;
    CajaDe(destino).GetSerie().Datos().Serie = CajaDe(fuente).GetSerie().Datos().Serie;
  };
  // A document that the source lacks is skipped, so one already attached here remains.
  if (origen.GetFactura() != nullptr) documento(NuevaFacturaPropia(), *origen.GetFactura());
  if (origen.GetTicket() != nullptr) documento(FTicket.Nuevo(), *origen.GetTicket());
  GetCliente().Copiar(origen.GetCliente());
  return *this;
}
