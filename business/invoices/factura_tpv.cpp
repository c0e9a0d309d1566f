// The point-of-sale invoice's row, lines, payments and due dates in FACTURA and
// its satellites, and its stock.
#include "business/invoices/factura_tpv.h"

#include "business/core/bloqueo.h"
#include "business/documents/numeracion.h"
#include "business/pos/ticket.h"
#include "business/parties/cliente.h"
#include "platform/db/valor_campo.h"

TFacturaTPV::TFacturaTPV() {
  Datos().Tipo = kTipoDocumento;
  SetClassName("TFacturaTPV");
}

TFacturaTPV::~TFacturaTPV() { LimpiarLineas(); }

void TFacturaTPV::LimpiarLineas() { GetLineas()->Limpiar(); }

// `tipo` stays empty, so the search is not narrowed to one kind of document. The number found goes
// straight into the invoice's data, replacing the one it had.
std::int32_t TFacturaTPV::NuevoNumero(TIBQuery& query) {
  Datos().Numero = PrimerNumeroLibre(query, {.tabla = "FACTURA",
                                             .columnaNumero = "FACTURA_",
                                             .columnaSerie = "SERIE_",
                                             .serie = Serie(),
                                             .tipo = std::nullopt,
                                             .suelo = 1});
  return Datos().Numero;
}

// Leaves the query closed with this statement's text in it, so a caller's open result on the same
// query is lost.
bool TFacturaTPV::ExisteDocumento(TIBQuery& query) {
  query.Close();
  query.SQL().SetText(Declaracion().SqlExiste());
  Declaracion().Enlazar(*this, query);
  query.Open();
  const bool existe = query.RecordCount() == 1;
  query.Close();
  return existe;
}

std::string TFacturaTPV::TextoLectura() const {
  return "Factura TPV " + std::to_string(GetTurno().GetCaja().GetSerie().Datos().Serie) + "/" + std::to_string(Datos().Numero) + ": ";
}

// The customer passed in is ignored: the values come from the invoice's own row. CalcularTotales
// takes its discount from the customer, so with 5 on the customer's record and 10 on the row,
// recalculating a loaded invoice still applies 10.
void TFacturaTPV::ClienteImpreso(const TDatosCliente&) {
  // The customer as invoiced, and the discount the totals apply.
  TDatosCliente& cliente = GetCliente().Datos();
  cliente.Nombre = Datos().NomCli;
  cliente.Nif = Datos().NifCli;
  cliente.Dto = Datos().PorDto;
}

// Lines are renumbered by position at each save, so numbers left by removed lines close up. The
// result is the lines held, not a sum of row counts.
int TFacturaTPV::InsertarLineas(TIBSQL& sql) {
  SetContadorLineas(0);
  for (int i = 0; i < GetCount(); ++i) {
    TLineaVenta& linea = GetLinea(i);
    linea.SetDocumento(this);
    linea.Datos().NumLin = i;
    linea.Insertar(sql, TTablaTPV::Factura);
  }
  return GetCount();
}

int TFacturaTPV::EliminarLineas(TIBSQL& sql) {
  ExigirTransaccionActiva(sql);
  ExigirLecturaCompleta();
  int filas = 0;
  // The property values first: they belong to the rows the lines write again.
  for (const char* texto :
       {"DELETE FROM VAL_PROP_LINEAFACTURA WHERE factura_ = :factura_ AND caja_ = :caja_ AND serie_ = :serie_",
        "DELETE FROM LINEAFACTURA WHERE factura_ = :factura_ AND caja_ = :caja_ AND serie_ = :serie_"}) {
    sql.Close();
    sql.SQL().SetText(texto);
    EnlazarClaves(sql);
    // Assigned, not added: with 6 property values and 3 lines deleted the result is 3, the count
    // of the last statement.
    filas = EjecutarSentencia(sql);
  }
  return filas;
}

// The payments are left out here; EliminarCabecera removes them once it knows that the header row
// went.
void TFacturaTPV::EliminarSatelites(TIBSQL& sql) {
  EliminarLineas(sql);
  EliminarVencimientosTPV(sql);
}

int TFacturaTPV::EliminarCabecera(TIBSQL& sql) {
  const int filas =
      EjecutarCabecera(sql, "DELETE FROM FACTURA WHERE factura_ = :factura_ AND caja_ = :caja_ AND serie_ = :serie_");
  // Without this condition, a delete from the wrong register would match no header yet still
  // remove the payments of the invoice with the same series and number.
  if (filas > 0) EliminarFormasPago(sql);
  return filas;
}

int TFacturaTPV::ActualizarValidado(TIBSQL& sql) { return EscribirParcial(sql, "validado"); }

int TFacturaTPV::GuardarContado(TIBSQL& sql) { return EscribirParcial(sql, "contado"); }

// The declared part also lists OBSERVACIONES, so the notes held in memory are stored along with
// the change.
int TFacturaTPV::GuardarCambio(TIBSQL& sql) { return EscribirParcial(sql, "cambio"); }

int TFacturaTPV::GuardarEnviadoEmail(TIBSQL& sql) { return EscribirParcial(sql, "enviado_email"); }

void TFacturaTPV::ActualizarStock(TIBSQL& sql) { MoverStockTPV(sql, 1, Datos().FechaCierre, false); }

// Only the sign differs from ActualizarStock. Both read the closing date at the moment of the
// call, so undo before changing it.
void TFacturaTPV::DeshacerStock(TIBSQL& sql) { MoverStockTPV(sql, -1, Datos().FechaCierre, false); }
