// What the point of sale's documents keep of the receivables ledger: the one
// due date of a ticket or point-of-sale invoice and the receivable movements of
// a till movement. Their holders declare these operations (documents/
// documento_tpv.h, pos/ticket.h, pos/movimiento_caja.h) and the ledger, above
// them, defines them where its classes are known. The point-of-sale invoice sits
// above the ledger and links its own due date (invoices/vencimiento_tpv.cpp).
#include <memory>
#include <string>

#include "business/documents/caja.h"
#include "business/documents/documento_tpv.h"
#include "business/documents/turno.h"
#include "business/ledger/movimiento_cartera.h"
#include "business/ledger/vencimiento_tpv.h"
#include "business/parties/cliente.h"
#include "business/pos/movimiento_caja.h"
#include "business/pos/ticket.h"
#include "platform/rtl/text_helpers.h"

void TLiberarVencimientoTPV::operator()(TVencimientoTPV* vencimiento) const { delete vencimiento; }
void TLiberarCarteraCaja::operator()(TMovimientoCartera* movimiento) const { delete movimiento; }
void TLiberarCarteraCaja::operator()(TVencimientoTPV* vencimiento) const { delete vencimiento; }

void TTicket::EnlazarVencimiento(TVencimientoTPV& vencimiento) { vencimiento.SetTicket(this); }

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
  FVencimientoTPV.reset(copia.release());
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
  FVencimientoTPV.reset(copia.release());
  return filas;
}

int TDocumentoTPV::ActualizarSaldoCliente(TIBSQL& sql) {
  if (!FVencimientoTPV) return 0;
  const int filas = FVencimientoTPV->Insertar(sql);
  GetCliente().SumarDebeHaber(sql, FVencimientoTPV->Datos().Importe, 0);
  return filas;
}

int TMovimientoCaja::LimpiarMovimientosCartera() {
  const int entradas = static_cast<int>(FMovimientosCartera.size());
  FMovimientosCartera.clear();
  FVencimientos.clear();
  return entradas;
}

int TMovimientoCaja::CargarMovimientosCartera(TIBQuery& query, std::int32_t serie) {
  LimpiarMovimientosCartera();
  query.Close();
  query.SQL().SetText(
      "SELECT * FROM MOVIMIENTOCARTERA M JOIN MOVIMIENTOCAJA CAJ ON CAJ.MOVIMIENTO_=M.MOVIMIENTOCAJA_ AND "
      "CAJ.SERIE_=M.SERIE_MOV_\n"
      "JOIN CONCEPTOMOVIMIENTOCAJA CM ON (CM.CONCEPTO_=CAJ.CONCEPTO_) LEFT JOIN CLIENTE C ON C.CLIENTE_=CAJ.CLIENTE_ \n"
      "WHERE M.MOVIMIENTOCAJA_=:MOV and m.serie_mov_=:serie_mov_\n"
      "ORDER BY M.VENCIMIENTO_, M.NUMERO ASC");
  query.ParamByName("MOV").SetAsInteger(Datos().Movimiento);
  query.ParamByName("serie_mov_").SetAsInteger(serie);
  query.Open();
  int filas = 0;
  for (; !query.Eof(); query.Next(), ++filas) {
    auto& m = FMovimientosCartera.emplace_back(new TMvtoCarteraCobro());
    m->LeerDeDataSet(query);
    if (m->GetVencimiento() == nullptr) m->SetVencimiento(FVencimientos.emplace_back(new TVencimientoTPV()).get());
    m->GetVencimiento()->SetVencimiento(query.FieldByName("VENCIMIENTO_").AsInteger());
    m->SetMovimientoCaja(this);
  }
  query.Close();
  return filas;
}

int TMovimientoCaja::InsertarMovimientosCartera(TIBSQL& sql) {
  TIBQuery query(sql.Database(), sql.Transaction());
  int filas = 0;
  for (const auto& m : FMovimientosCartera) {
    if (!m) continue;
    m->Datos().Numero = static_cast<std::uint16_t>(m->NuevoNumero(query));
    m->SetMovimientoCaja(this);
    filas += m->Insertar(sql);
  }
  return filas;
}
