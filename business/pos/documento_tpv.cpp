// What the ticket and the point-of-sale invoice share: their lines, their
// point-of-sale due date and the customer's account kept in step with it.
#include "business/documents/documento_tpv.h"

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "business/core/bloqueo.h"
#include "business/invoices/factura_tpv.h"
#include "business/ledger/vencimiento_tpv.h"
#include "business/pos/ticket.h"
#include "business/parties/cliente.h"
#include "platform/rtl/text_helpers.h"

TDocumentoTPV::TDocumentoTPV() {
  CrearLineas();
  CrearFormasPago();
}

TDocumentoTPV::~TDocumentoTPV() = default;

void TDocumentoTPV::QuitarVencimientoTPV() { FVencimientoTPV.reset(); }

TLineaVenta& TDocumentoTPV::NuevaLinea() {
  auto linea = std::make_unique<TLineaVenta>();
  linea->SetDocumento(this);
  return GetLineas()->Agregar(std::move(linea));
}

void TDocumentoTPV::EnlazarClaves(TIBCustomStatement& sentencia) const {
  const TCaja& caja = GetTurno().GetCaja();
  if (TParam* p = sentencia.FindParam(ColumnaNumero())) p->SetAsInteger(Datos().Numero);
  if (TParam* p = sentencia.FindParam("SERIE_")) p->SetAsInteger(caja.GetSerie().Datos().Serie);
  if (TParam* p = sentencia.FindParam("CAJA_")) p->SetAsInteger(caja.Datos().Caja);
}

void TDocumentoTPV::CrearVencimientoTPV(double importe) {
  TVencimientoTPV nuevo;
  EnlazarVencimiento(nuevo);
  nuevo.GetCliente().Copiar(GetCliente());
  TDatosVencimiento& v = nuevo.Datos();
  v.Importe = importe;
  v.Fecha = Datos().FechaCierre;
  v.Numero = 1;
  const TCaja& caja = GetTurno().GetCaja();
  v.Concepto = ConceptoVencimiento() + ZeroFill(std::to_string(caja.Datos().Caja), 3) + "/" +
               ZeroFill(std::to_string(caja.GetSerie().Datos().Serie), 4) + "/" +
               ZeroFill(std::to_string(Datos().Numero), 7);
  auto copia = std::make_unique<TVencimientoTPV>();
  copia->Copiar(nuevo);
  FVencimientoTPV = std::move(copia);
}

int TDocumentoTPV::ConsultarVencimientoTPV(TIBQuery& query) {
  query.Close();
  // The instalment's number is the link row's (qualified: no table's column may
  // make it ambiguous).
  query.SQL().SetText(std::string("SELECT * FROM VENCIMIENTO V JOIN VENCIMIENTOTPV C ON V.VENCIMIENTO_=C.VENCIMIENTO_\n"
                                  "WHERE c.caja_=:CAJA_ and C.SERIE_=:SERIE_ AND C.") +
                      ColumnaNumero() + "=:" + ColumnaNumero() + "\nORDER BY C.NUMERO ASC");
  EnlazarClaves(query);
  query.Open();
  // A document without a stored due date holds none, whatever it held before.
  std::unique_ptr<TVencimientoTPV> copia;
  if (!query.IsEmpty()) {
    TVencimientoTPV leido;
    leido.LeerDeDataSet(query);
    leido.SetCodigoTercero(query.FieldByName("CLIENTE_").AsInteger());
    EnlazarVencimiento(leido);
    copia = std::make_unique<TVencimientoTPV>();
    copia->Copiar(leido);
  }
  const int filas = query.RecordCount();
  query.Close();
  FVencimientoTPV = std::move(copia);
  return filas;
}

int TDocumentoTPV::ActualizarSaldoCliente(TIBSQL& sql) {
  if (!FVencimientoTPV) return 0;
  const int filas = FVencimientoTPV->Insertar(sql);
  GetCliente().SumarDebeHaber(sql, FVencimientoTPV->Datos().Importe, 0);
  return filas;
}

bool TDocumentoTPV::TieneCobrosTPV(TIBQuery& query) const {
  query.Close();
  query.SQL().SetText(std::string("SELECT VT.VENCIMIENTO_\n"
                                  "FROM VENCIMIENTOTPV VT\n"
                                  "JOIN VENCIMIENTO V ON V.VENCIMIENTO_=VT.VENCIMIENTO_\n"
                                  "WHERE VT.") +
                      ColumnaNumero() + "=:" + ColumnaNumero() +
                      " AND VT.SERIE_=:SERIE_ AND VT.CAJA_=:CAJA_ AND\n"
                      "(((SELECT MAX(MC.NUMERO) FROM MOVIMIENTOCARTERA MC WHERE MC.VENCIMIENTO_=VT.VENCIMIENTO_)>1) OR "
                      "V.REMESADO='S')");
  EnlazarClaves(query);
  query.Open();
  const bool cobrados = !query.Eof();
  query.Close();
  return cobrados;
}

std::string TDocumentoTPV::TextoCobrosTPV(const char* operacion) const {
  char texto[160];
  std::snprintf(texto, sizeof texto, "No se puede %s %s %.4d/%.7d ya que tiene vencimientos cobrados y/o remesados",
                operacion, NombreDocumento(), GetTurno().GetCaja().GetSerie().Datos().Serie, Datos().Numero);
  return texto;
}

void TDocumentoTPV::EliminarVencimientosTPV(TIBSQL& sql) {
  struct TVencimientoGuardado {
    std::int32_t vencimiento;
    std::int32_t cliente;
    double debe, haber;
  };
  std::vector<TVencimientoGuardado> guardados;
  {
    TIBQuery query(sql.Database(), sql.Transaction());
    query.SQL().SetText(
        std::string("SELECT VT.VENCIMIENTO_, VT.CLIENTE_, SUM(M.DEBE) AS DEBE, SUM(M.HABER) AS HABER\n"
                    "FROM VENCIMIENTOTPV VT LEFT JOIN MOVIMIENTOCARTERA M ON M.VENCIMIENTO_=VT.VENCIMIENTO_\n"
                    "WHERE VT.") +
        ColumnaNumero() + "=:" + ColumnaNumero() +
        " AND VT.SERIE_=:SERIE_ AND VT.CAJA_=:CAJA_\n"
        "GROUP BY VT.VENCIMIENTO_, VT.CLIENTE_");
    EnlazarClaves(query);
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
