// The insert of a closed ticket, its payments (TICKET_FP) and its point-of-sale
// due date, with the customer's balance kept in step.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "business/core/bloqueo.h"
#include "business/ledger/vencimiento_tpv.h"
#include "business/parties/cliente.h"
#include "business/pos/ticket.h"
#include "business/pos/ticket_claves.h"
#include "business/treasury/forma_pago.h"
#include "platform/rtl/text_helpers.h"

using ticket_claves::CajaDe;

int TTicket::InsertarTicket(TIBSQL& sql, bool eliminarAparcado) {
  ExigirTransaccionActiva(sql);
  ExigirLecturaCompleta();
  if (eliminarAparcado) EliminarAparcado(sql, true);
  const int filas = EjecutarCabecera(sql, TLugarTicket::Cerrado, Declaracion().SqlInsertar(), true);
  InsertarLineas(sql);
  ActualizarSaldoCliente(sql);
  InsertarFormasPago(sql);
  Guardado();
  return filas;
}

int TTicket::CargarFormasPago(TIBQuery& query) {
  TConjuntoImportesFP& formas = *GetFormasPago();
  formas.Limpiar();
  query.Close();
  query.SQL().SetText(
      "SELECT TFP.FORMAPAGO_,TFP.DESCFORMAPAGO AS DESCRIPCION, TFP.IMPORTE, COALESCE(TFP.CTACONTABLEFP, "
      "FP.CTACONTABLE) AS CTACONTABLE, FP.*\n"
      "FROM TICKET_FP TFP JOIN FORMAPAGO FP ON TFP.FORMAPAGO_=FP.FORMAPAGO_\n"
      "WHERE TFP.SERIE_=:SERIE_ AND TFP.TICKET_=:TICKET_\n"
      "ORDER BY TFP.NUMERO ASC");
  ticket_claves::Enlazar(query, *this);
  query.Open();
  int filas = 0;
  for (; !query.Eof(); query.Next(), ++filas) formas.Anadir(query, query.FieldByName("IMPORTE").AsDouble());
  query.Close();
  return filas;
}

int TTicket::InsertarFormasPago(TIBSQL& sql) {
  const TConjuntoImportesFP& formas = *GetFormasPago();
  for (int i = 0; i < formas.GetCount(); ++i) {
    const TImporteFP& item = formas.GetItem(i);
    const TDatosFormaPago& forma = item.FormaPago->Datos();
    ticket_claves::Preparar(sql,
                            "INSERT INTO TICKET_FP (SERIE_, TICKET_, NUMERO, FORMAPAGO_, DESCFORMAPAGO, CTACONTABLEFP, "
                            "IMPORTE) VALUES (:SERIE_, :TICKET_, :NUMERO, :FORMAPAGO_, :DESCFORMAPAGO, :CTACONTABLEFP, "
                            ":IMPORTE)",
                            *this);
    sql.ParamByName("NUMERO").SetAsString(std::to_string(i));
    sql.ParamByName("FORMAPAGO_").SetAsInteger(forma.FormaPago);
    sql.ParamByName("DESCFORMAPAGO").SetAsString(forma.Descripcion);
    if (Trim(forma.CtaContable).empty())
      sql.ParamByName("CTACONTABLEFP").Clear();
    else
      sql.ParamByName("CTACONTABLEFP").SetAsString(forma.CtaContable);
    sql.ParamByName("IMPORTE").SetAsDouble(item.Importe);
    sql.ExecQuery();
  }
  sql.Close();
  return formas.GetCount();
}

int TTicket::EliminarFormasPago(TIBSQL& sql) {
  ticket_claves::Preparar(sql, "DELETE FROM TICKET_FP WHERE SERIE_=:SERIE_ AND TICKET_=:TICKET_", *this);
  return EjecutarSentencia(sql);
}

void TTicket::CrearVencimientoTPV(double importe) {
  TVencimientoTPV nuevo;
  nuevo.SetTicket(this);
  nuevo.GetCliente().Copiar(GetCliente());
  TDatosVencimiento& v = nuevo.Datos();
  v.Importe = importe;
  v.Fecha = Datos().FechaCierre;
  v.Numero = 1;
  v.Concepto = "Vto. Ticket: " + ZeroFill(std::to_string(CajaDe(*this).Datos().Caja), 3) + "/" +
               ZeroFill(std::to_string(ticket_claves::SerieDe(*this)), 4) + "/" +
               ZeroFill(std::to_string(Datos().Numero), 7);
  auto copia = std::make_unique<TVencimientoTPV>();
  copia->Copiar(nuevo);
  FVencimientoTPV = std::move(copia);
}

int TTicket::ConsultarVencimientoTPV(TIBQuery& query) {
  query.Close();
  // The instalment's number is the link row's (qualified: no table's column may
  // make it ambiguous).
  query.SQL().SetText(
      "SELECT * FROM VENCIMIENTO V JOIN VENCIMIENTOTPV C ON V.VENCIMIENTO_=C.VENCIMIENTO_\n"
      "WHERE c.caja_=:CAJA_ and C.SERIE_=:SERIE_ AND C.TICKET_=:TICKET_\n"
      "ORDER BY C.NUMERO ASC");
  ticket_claves::Enlazar(query, *this);
  query.Open();
  // A ticket without a stored due date holds none, whatever it held before.
  std::unique_ptr<TVencimientoTPV> copia;
  if (!query.IsEmpty()) {
    TVencimientoTPV leido;
    leido.LeerDeDataSet(query);
    leido.SetCodigoTercero(query.FieldByName("CLIENTE_").AsInteger());
    leido.SetTicket(this);
    copia = std::make_unique<TVencimientoTPV>();
    copia->Copiar(leido);
  }
  const int filas = query.RecordCount();
  query.Close();
  FVencimientoTPV = std::move(copia);
  return filas;
}

int TTicket::ActualizarSaldoCliente(TIBSQL& sql) {
  if (!FVencimientoTPV) return 0;
  const int filas = FVencimientoTPV->Insertar(sql);
  GetCliente().SumarDebeHaber(sql, FVencimientoTPV->Datos().Importe, 0);
  return filas;
}

void TTicket::EliminarVencimientosTPV(TIBSQL& sql) {
  struct TVencimientoGuardado {
    std::int32_t vencimiento;
    std::int32_t cliente;
    double debe, haber;
  };
  std::vector<TVencimientoGuardado> guardados;
  {
    TIBQuery query(sql.Database(), sql.Transaction());
    query.SQL().SetText(
        "SELECT VT.VENCIMIENTO_, VT.CLIENTE_, SUM(M.DEBE) AS DEBE, SUM(M.HABER) AS HABER\n"
        "FROM VENCIMIENTOTPV VT LEFT JOIN MOVIMIENTOCARTERA M ON M.VENCIMIENTO_=VT.VENCIMIENTO_\n"
        "WHERE VT.TICKET_=:TICKET_ AND VT.SERIE_=:SERIE_ AND VT.CAJA_=:CAJA_\n"
        "GROUP BY VT.VENCIMIENTO_, VT.CLIENTE_");
    ticket_claves::Enlazar(query, *this);
    for (query.Open(); !query.Eof(); query.Next())
      guardados.push_back({query.FieldByName("VENCIMIENTO_").AsInteger(), query.FieldByName("CLIENTE_").AsInteger(),
                           query.FieldByName("DEBE").AsDouble(), query.FieldByName("HABER").AsDouble()});
    query.Close();
  }
  if (guardados.empty()) return;
  // Children first: the movements, the links, then the due dates.
  for (const char* tabla : {"MOVIMIENTOCARTERA", "VENCIMIENTOTPV", "VENCIMIENTO"})
    for (const TVencimientoGuardado& g : guardados) {
      sql.Close();
      sql.SQL().SetText(std::string("DELETE FROM ") + tabla + " WHERE VENCIMIENTO_ = :VENCIMIENTO_");
      sql.ParamByName("VENCIMIENTO_").SetAsInteger(g.vencimiento);
      EjecutarSentencia(sql);
    }
  std::map<std::int32_t, std::pair<double, double>> porCliente;
  for (const TVencimientoGuardado& g : guardados) {
    porCliente[g.cliente].first += g.debe;
    porCliente[g.cliente].second += g.haber;
  }
  for (const auto& [cliente, suma] : porCliente) {
    if (cliente == GetCliente().Datos().Cliente) {
      GetCliente().SumarDebeHaber(sql, -suma.first, -suma.second);
      continue;
    }
    TCliente otro;
    otro.Datos().Cliente = cliente;
    otro.SumarDebeHaber(sql, -suma.first, -suma.second);
  }
}
