// What the point of sale's documents keep of the receivables ledger: the one
// due date of a ticket or point-of-sale invoice and the receivable movements of
// a till movement. Their holders declare these operations (documents/
// documento_tpv.h, pos/ticket.h, pos/movimiento_caja.h) and the ledger, above
// them, defines them where its classes are known. The point-of-sale invoice sits
// above the ledger and links its own due date (invoices/vencimiento_tpv.cpp).
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "business/core/recorrido_tramos.h"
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
  // A due date that fails reaches the caller.
  TDocumentoTPV* const uno[] = {this};
  return CargarVencimientosTPVPagina(query, uno, nullptr, false);
}

int TDocumentoTPV::CargarVencimientosTPVPagina(TIBQuery& query, std::span<TDocumentoTPV* const> documentos,
                                               TRecorridoTramos* recorrido, bool marcar) {
  if (documentos.empty()) return 0;
  // A document without a stored due date holds none, whatever it held before.
  for (TDocumentoTPV* d : documentos) d->FVencimientoTPV.reset();
  // Each document takes the first of its register's rows; the instalment's
  // number is the link row's (qualified: no table's column may make it
  // ambiguous).
  const std::string numero = std::string("C.") + documentos.front()->ColumnaNumero();
  const std::vector<std::string> columnas{numero, "C.SERIE_"};
  int filas = 0;
  std::set<const TDocumentoTPV*> fallidos;
  FilasPagina(query, documentos, columnas, {"PAG_NUMERO", "PAG_SERIE"},
              "SELECT V.*, C.*, " + numero +
                  " AS PAG_NUMERO, C.SERIE_ AS PAG_SERIE\nFROM VENCIMIENTO V JOIN VENCIMIENTOTPV C ON "
                  "V.VENCIMIENTO_=C.VENCIMIENTO_\n",
              TRecorridoTramos::Orden(columnas) + ", C.NUMERO ASC", recorrido,
              [&](TDocumentoTPV& d, TIBCustomStatement& fila) {
                if (fila.FieldByName("CAJA_").AsInteger() != d.GetTurno().GetCaja().Datos().Caja) return;
                ++filas;
                if (d.FVencimientoTPV || fallidos.contains(&d)) return;
                try {
                  TVencimientoTPV leido;
                  leido.LeerDeDataSet(fila);
                  leido.SetCodigoTercero(fila.FieldByName("CLIENTE_").AsInteger());
                  d.EnlazarVencimiento(leido);
                  auto copia = std::make_unique<TVencimientoTPV>();
                  copia->Copiar(leido);
                  d.FVencimientoTPV.reset(copia.release());
                } catch (const std::exception& e) {
                  if (!marcar) throw;
                  fallidos.insert(&d);
                  d.MarcarErrorLectura(d.TextoLectura() + e.what());
                }
              });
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
