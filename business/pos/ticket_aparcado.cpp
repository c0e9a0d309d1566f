// Parked tickets: the open bills of TICKET_APARCADO, numbered by a sequence, that a
// ticket object mirrors under the parked key it read.
#include <string>

#include "business/core/bloqueo.h"
#include "business/parties/cliente.h"
#include "business/pos/ticket.h"
#include "business/pos/ticket_claves.h"

namespace {

// The parked header with its locator's tariff and the highest preparation state of
// its kitchen lines; a parked ticket whose customer has no CLIENTE row is not found.
constexpr const char* kSelectAparcado =
    "SELECT TA.*, L.TARIFA AS TARLOC, (SELECT max(ESTADO_PREP) FROM LINEACOMANDA where TICKET_APARCADO=TA.TICKET_ "
    "AND SERIE_APARCADO=TA.SERIE_) as ESTADO_PREP\n"
    "FROM TICKET_APARCADO TA JOIN CLIENTE C ON TA.CLIENTE_=C.CLIENTE_ LEFT JOIN LOCALIZADOR L ON "
    "TA.LOCALIZADOR=L.LOCALIZADOR_\n";

}  // namespace

// The sequence advances outside transaction control, so a rollback leaves a gap in the numbers and
// two terminals never draw the same one.
std::int32_t TTicket::NuevoNumeroAparcado(TIBQuery& query) {
  query.Close();
  query.SQL().SetText("SELECT NEXT VALUE FOR ID_TICKETAPARCADO AS NUMERO FROM RDB$DATABASE");
  query.Open();
  Datos().Numero = query.FieldByName("NUMERO").AsInteger();
  query.Close();
  return Datos().Numero;
}

// Clears the error of an earlier read first, then lets a failed header read end the method before
// the customer is touched.
void TTicket::LeerAparcadoDeDataSet(TIBCustomStatement& dataset) {
  LimpiarErrorLectura();
  if (!LeerDeclarado(dataset, TLugarTicket::Aparcado)) return;
  TCliente& cliente = GetCliente();
  cliente.LeerDeDataSet(dataset);
  // The row is the ticket's: its customer name is NOMCLI, where it has one.
  if (const TField* nombre = dataset.FindField("NOMCLI")) cliente.Datos().Nombre = nombre->AsString();
}

int TTicket::ConsultarAparcado(TIBQuery& query) {
  return ConsultarAparcadoCon(query, "WHERE TA.TICKET_ = :TICKET_ AND TA.SERIE_ = :SERIE_ ");
}

int TTicket::ConsultarAparcadoPorId(TIBQuery& query) { return ConsultarAparcadoCon(query, "WHERE TA.ID = :GUID"); }

// Both parked loads end here and differ only in `condicion`. The flag and the lines are reset
// before the query runs, so a ticket that is not found returns 0 with an empty list, while the
// header and the parked key keep their earlier values.
int TTicket::ConsultarAparcadoCon(TIBQuery& query, const char* condicion) {
  FAparcado = false;
  LimpiarLineas();
  query.Close();
  query.SQL().SetText(std::string(kSelectAparcado) + condicion);
  // Only the condition by ID has GUID; the key parameters are likewise bound only where the text
  // names them, so one sequence serves both conditions.
  if (TParam* guid = query.FindParam("GUID")) guid->SetAsString(Datos().Id);
  ticket_claves::Enlazar(query, *this);
  query.Open();
  int lineas = 0;
  if (!query.IsEmpty()) {
    query.First();
    LeerAparcadoDeDataSet(query);
    Datos().Validado = false;
    // The key comes from the row and not from the register, so later writes still reach this row
    // if the register changes. It and the columns below are copied before the line load, which is
    // handed the same query.
    FClaveAparcado = {query.FieldByName("TICKET_").AsInteger(), query.FieldByName("SERIE_").AsInteger(),
                      query.FieldByName("CAJA_").AsInteger()};
    TDatosTicket& d = Datos();
    d.MaxOrdenViado = query.FieldByName("MAXORDENVIADO").AsInteger();
    d.TicketDef = query.FieldByName("TICKET_DEF").AsInteger();
    d.SerieDef = query.FieldByName("SERIE_DEF").AsInteger();
    d.ImpresoBorrador = query.FieldByName("IMPRESOBORRADOR").AsString() == "S";
    const TField& estado = query.FieldByName("ESTADO_PREP");
    // The maximum over no kitchen lines is NULL, which becomes "0".
    d.EstadoPrep = estado.IsNull() ? "0" : estado.AsString();
    lineas = CargarLineasAparcado(query);
  }
  query.Close();
  // A header without lines returns 0 like a missing ticket and leaves the flag false, although its
  // header and key were loaded.
  if (lineas > 0) FAparcado = true;
  return lineas;
}

int TTicket::ModificarAparcado(TIBSQL& sql) {
  return EnLugar(TLugarTicket::Aparcado, [&] { return TDocumentoTPV::Modificar(sql); });
}

int TTicket::EliminarAparcado(TIBSQL& sql, bool claveAparcado) {
  ExigirTransaccionActiva(sql);
  ExigirLecturaCompleta();
  // Both values are copied because the members they come from are cleared below. With parked key
  // 12/3 and number 40, true deletes 12 of series 3, and false deletes 40 of the register's
  // series.
  const std::int32_t ticket = claveAparcado ? FClaveAparcado.Ticket : Datos().Numero;
  const std::int32_t serie = claveAparcado ? FClaveAparcado.Serie : ticket_claves::SerieDe(*this);
  EliminarFilasLineas(sql, TLugarTicket::Aparcado, ticket, serie);
  const auto borrar = [&](const char* texto) {
    sql.Close();
    sql.SQL().SetText(texto);
    sql.ParamByName("ticket_").SetAsInteger(ticket);
    sql.ParamByName("serie_").SetAsInteger(serie);
    return EjecutarSentencia(sql);
  };
  const int filas = borrar("DELETE FROM TICKET_APARCADO WHERE ticket_ = :ticket_ AND serie_ = :serie_");
  if (FBorrarComandas) borrar("DELETE FROM COMANDA WHERE ticket_aparcado = :ticket_ AND serie_aparcado = :serie_");
  FAparcado = false;
  // When the parked key named the row, the number is kept, since it may already be that of the
  // closed ticket being inserted.
  if (!claveAparcado) Datos().Numero = 0;
  FClaveAparcado = {};
  return filas;
}

// Only line rows go: the header row, the flag and the parked key stay, so the lines can be written
// again under the same key.
int TTicket::EliminarLineasAparcado(TIBSQL& sql, bool claveAparcado) {
  ExigirTransaccionActiva(sql);
  ExigirLecturaCompleta();
  return EliminarFilasLineas(sql, TLugarTicket::Aparcado, claveAparcado ? FClaveAparcado.Ticket : Datos().Numero,
                             claveAparcado ? FClaveAparcado.Serie : ticket_claves::SerieDe(*this));
}

void TTicket::InsertarLineasAparcado(TIBSQL& sql) {
  // Must be built before the assignments below, as it saves the values they replace; its
  // destructor restores them even when an insert throws. With number 40 and parked ticket 12, the
  // lines are written under 12 and the object ends with 40 again.
  ticket_claves::TClavesGuardadas guardadas(*this);
  Datos().Numero = FClaveAparcado.Ticket;
  ticket_claves::CajaDe(*this).GetSerie().Datos().Serie = FClaveAparcado.Serie;
  ticket_claves::CajaDe(*this).Datos().Caja = FClaveAparcado.Caja;
  SetContadorLineas(0);
  InsertarLineasEn(sql, TTablaTPV::Aparcado);
}

// Updates the stored rows alone, in one statement: a row with CANTIDAD 3 gets UDS_COMANDA 3, and
// the line objects in memory are not changed.
int TTicket::MarcarComandaImpresa(TIBSQL& sql) {
  sql.Close();
  sql.SQL().SetText(
      "UPDATE LINEAVENTA_APARCADO SET COMANDAIMPRESA='S', UDS_COMANDA=CANTIDAD, ACTCOM=0\n"
      "WHERE TICKET_ = :TICKET_ AND SERIE_ = :SERIE_ AND CAJA_=:CAJA_");
  ticket_claves::EnlazarAparcado(sql, FClaveAparcado);
  return EjecutarSentencia(sql);
}

bool TTicket::ExisteTicketDefinitivo(TIBQuery& query) {
  query.Close();
  query.SQL().SetText("SELECT TICKET_ FROM TICKET WHERE TICKET_ = :TICKET_ AND SERIE_ = :SERIE_");
  query.ParamByName("TICKET_").SetAsInteger(Datos().TicketDef);
  query.ParamByName("SERIE_").SetAsInteger(Datos().SerieDef);
  query.Open();
  // End of data right after opening means no row matched.
  const bool existe = !query.Eof();
  query.Close();
  return existe;
}
