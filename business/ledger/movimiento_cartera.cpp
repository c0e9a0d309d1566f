/*
 * Stores, reads, numbers and deletes the debit and credit movements of a due date. The key and the
 * stored SUBTIPO are derived from the linked due date at the moment of writing, so the link must
 * be set before any table operation. The concept is a separate owned object: loading fills it
 * after the record, and its side decides whether an amount becomes debit or credit. A new movement
 * takes its number from the rows already stored for the due date.
 */
#include "business/ledger/movimiento_cartera.h"

#include <stdexcept>

#include "business/ledger/numero_libre.h"
#include "business/ledger/vencimiento.h"
#include "business/pos/movimiento_caja.h"

namespace {

using declaracion_detail::EnteroAValor;
using declaracion_detail::TextoAValor;

TValorCampo LetraAGuardar(char letra) { return TValorCampo(std::string(1, letra)); }

// A value of the cash movement the movement belongs to; NULL without one.
template <class F>
TValorCampo DeCaja(const TMovimientoCartera& m, F valor) {
  // The movement may have no cash movement, in which case both of its key columns are stored as
  // NULL rather than 0.
  const TMovimientoCaja* caja = m.GetMovimientoCaja();
  return caja != nullptr ? TValorCampo(std::int64_t{valor(*caja)}) : TValorCampo();
}

}  // namespace

const TRegistro<TMovimientoCartera>& TMovimientoCartera::Declaracion() {
  using D = TDatosMovimientoCartera;
  using M = TMovimientoCartera;
  const auto ninguno = [](M&, const TValorCampo&) {};
  // Reader for the reference columns: NULL leaves the member as it was instead of setting it to 0.
  const auto siNoNulo = [](std::int32_t D::*m) {
    return [m](M& o, const TValorCampo& v) {
      if (!EsNulo(v)) o.Datos().*m = static_cast<std::int32_t>(EnteroDeValor(v));
    };
  };
  // Built once, on the first call, and shared by both subclasses; GetTipo supplies the letter that
  // tells their rows apart. Columns given the empty reader are written from the object but ignored
  // when a row is loaded.
  static const auto d =
      TRegistro<M>({.nombre = "Mvto Cartera"}, "MOVIMIENTOCARTERA")
          .ClaveEntera("VENCIMIENTO_", [](auto& o) -> auto& { return o.VencimientoRequerido().Datos().Vencimiento; })
          .SoloEscritura()
          .ClaveEntera("NUMERO", &D::Numero)
          .Fecha("FECHA", &D::Fecha)
          .Propia("TIPO_", TTipoColumna::Letra, ninguno, [](const M& o) { return LetraAGuardar(o.GetTipo()); })
          // The concept's columns are read by TrasLeer: NULL leaves the concept.
          .Propia("CONCEPTO_", TTipoColumna::CodigoEntero, ninguno,
                  [](const M& o) { return EnteroAValor(o.GetConcepto().GetConcepto(), TTipoColumna::CodigoEntero); })
          .Texto("CONCEPTO", &D::Concepto).EsDescripcion()
          .Doble("DEBE", &D::Debe)
          .Doble("HABER", &D::Haber)
          .FlagSN("CONTABILIZADO", &D::Contabilizado)
          .Codigo("CONTRAPARTIDA", &D::Contrapartida)
          .Propia("SUBTIPO", TTipoColumna::Letra,
                  [](M& o, const TValorCampo& v) { o.Datos().SubTipo = declaracion_detail::LetraDeValor(v); },
                  [](const M& o) { return o.SubTipoAGuardar(); })
          .Doble("USADO", &D::Usado)
          .Propia("VTO_REF", TTipoColumna::CodigoEntero, siNoNulo(&D::VtoRef),
                  [](const M& o) { return EnteroAValor(o.Datos().VtoRef, TTipoColumna::CodigoEntero); })
          .Propia("NUM_REF", TTipoColumna::CodigoEntero, siNoNulo(&D::NumRef),
                  [](const M& o) { return EnteroAValor(o.Datos().NumRef, TTipoColumna::CodigoEntero); })
          // The update writes the movement's own seller; the insert falls back to
          // the due date's.
          .Propia("VENDEDOR_", TTipoColumna::Codigo,
                  [](M& o, const TValorCampo& v) {
                    if (!EsNulo(v)) o.Datos().Vendedor = TextoDeValor(v);
                  },
                  [](const M& o) { return TextoAValor(o.Datos().Vendedor, TTipoColumna::Codigo); })
          .AlInsertar([](const M& o) {
            // With no seller of its own, a movement whose due date has seller 7 is inserted with
            // 7. The object's own field stays empty, so a later update from the same object writes
            // that empty value through the other writer.
            const std::string& propio = o.Datos().Vendedor;
            return TextoAValor(propio.empty() ? o.VencimientoRequerido().Datos().Vendedor : propio,
                               TTipoColumna::Codigo);
          })
          .Calculada("SERIE_MOV_", TTipoColumna::Entero,
                     [](const M& o) { return DeCaja(o, [](const TMovimientoCaja& c) { return c.GetSerie(); }); })
          .SoloInsertar()
          .Calculada("MOVIMIENTOCAJA_", TTipoColumna::Entero,
                     [](const M& o) { return DeCaja(o, [](const TMovimientoCaja& c) { return c.Datos().Movimiento; }); })
          .SoloInsertar()
          .CodigoEntero("REMESA_", &D::Remesa).NuloSiAusente();
  return d;
}

TMovimientoCartera::TMovimientoCartera(std::unique_ptr<TConceptoCartera> concepto) : FConcepto(std::move(concepto)) {}

TMovimientoCartera::~TMovimientoCartera() = default;

// Const because the due date is not part of the movement's own state, yet the reference it gives
// back is mutable.
TVencimiento& TMovimientoCartera::VencimientoRequerido() const {
  if (FVencimiento == nullptr) throw std::logic_error("Movimiento de cartera sin vencimiento");
  return *FVencimiento;
}

// The due date's kind is tested before the held letter: a 'C' movement of a 'T' due date stores
// 'T' even when it holds 'F'. A held 'A' on a due date of another kind is not kept and becomes
// NULL, as does kSinSubTipo.
TValorCampo TMovimientoCartera::SubTipoAGuardar() const {
  const char vencimiento = VencimientoRequerido().GetTipo();
  const char tipo = GetTipo();
  if (tipo == 'C' && vencimiento == 'T') return LetraAGuardar('T');
  if ((tipo == 'C' && vencimiento == 'A') || (tipo == 'P' && vencimiento == 'B')) return LetraAGuardar('A');
  if (Datos().SubTipo == 'F') return LetraAGuardar('F');
  return TValorCampo();
}

void TMovimientoCartera::Limpiar() {
  TObjetoDeclarado::Limpiar();
  MarcarGuardado();
}

// The concept lives outside the record, so it has to be cleared separately; this also puts back
// its default side.
void TMovimientoCartera::TrasLimpiar() { FConcepto->Limpiar(); }

// Runs once the declared columns are read. The concept number comes from the movement's row, while
// side and description are taken only if the query's joins supply them; otherwise the concept
// keeps what it had.
void TMovimientoCartera::TrasLeer(TIBCustomStatement& dataset) {
  TField& concepto = dataset.FieldByName("CONCEPTO_");
  if (concepto.IsNull()) return;
  FConcepto->SetConcepto(concepto.AsInteger());
  if (TField* partida = dataset.FindField("PARTIDA")) {
    const std::string texto = partida->AsString();
    // An empty side becomes NUL, after which SetImporte writes neither debit nor credit.
    FConcepto->Datos().Partida = texto.empty() ? '\0' : texto[0];
  }
  if (TField* descripcion = dataset.FindField("DESCRIPCION")) FConcepto->Datos().Descripcion = descripcion->AsString();
}

int TMovimientoCartera::Consultar(TIBQuery& query) {
  query.Close();
  // The outer joins keep movements that no cash movement made; an inner join would lose them.
  query.SetSQL(
      "SELECT *\n"
      "FROM MOVIMIENTOCARTERA M \n"
      "left outer join movimientocaja caj on caj.movimiento_=m.movimientocaja_\n"
      "left outer join conceptomovimientocaja cm on caj.concepto_=cm.concepto_\n"
      "WHERE tipo_=:tipo_ AND vencimiento_=:vencimiento_ AND numero=:numero");
  query.ParamByName("tipo_").SetAsString(std::string(1, GetTipo()));
  query.ParamByName("vencimiento_").SetAsInteger(VencimientoRequerido().GetVencimiento());
  query.ParamByName("numero").SetAsInteger(Datos().Numero);
  return LeerPrimeraFila(query);
}

int TMovimientoCartera::Eliminar(TIBSQL& sql) {
  // Read directly instead of through VencimientoRequerido, so the posted check still works without
  // a due date.
  const TVencimiento* v = FVencimiento;
  std::string rechazo;
  // The first rule that matches supplies the text. Collected and paid block only number 1, so
  // settlement 2 of a collected instalment passes this test, but it is still refused if it is
  // posted, or if it has concept 0 and the due date is remitted.
  if (v != nullptr && Datos().Numero == 1 && v->GetTipo() == 'C' && v->GetCobradoPagado() == 'S')
    rechazo = "No se puede eliminar un movimiento de un vencimiento cobrado (" + NumeroAviso(v->GetVencimiento()) + ")";
  else if (v != nullptr && Datos().Numero == 1 && v->GetTipo() == 'P' && v->GetCobradoPagado() == 'S')
    rechazo = "No se puede eliminar un movimiento de un vencimiento pagado (" + NumeroAviso(v->GetVencimiento()) + ")";
  else if (v != nullptr && v->Datos().Remesado && FConcepto->GetConcepto() == 0)
    rechazo = "No se puede eliminar un movimiento de un vencimiento remesado (" + NumeroAviso(v->GetVencimiento()) + ")";
  else if (Datos().Contabilizado)
    rechazo = "No se puede eliminar un movimiento contabilizado";
  // The text stays after a later successful delete, so callers should look at it only when the
  // result is 0.
  if (!rechazo.empty()) {
    FAviso = std::move(rechazo);
    return 0;
  }
  return TObjetoGestion::Eliminar(sql);
}

// Numbers are shared by the whole due date, with no filter by kind: with 1, 2 and 4 stored the
// result is 3. Nothing is reserved, so each movement must be inserted before the next number is
// requested, as InsertarMovimientosCartera does.
int TMovimientoCartera::NuevoNumero(TIBQuery& query) {
  query.Close();
  query.SetSQL("SELECT numero FROM movimientocartera WHERE vencimiento_=:vencimiento_ ORDER BY numero ASC");
  query.ParamByName("vencimiento_").SetAsInteger(VencimientoRequerido().GetVencimiento());
  return PrimerNumeroLibre(query);
}

// Only one side is assigned and the other keeps its value. With side 'H', 50 sets Haber to 50 and
// leaves Debe alone, so the concept's side must be settled before this call.
void TMovimientoCartera::SetImporte(double importe) {
  switch (FConcepto->Datos().Partida) {
    case 'D': Datos().Debe = importe; break;
    case 'H': Datos().Haber = importe; break;
    default: break;
  }
}

int TMovimientoCartera::ActualizarUsado(TIBSQL& sql, double importe) {
  sql.Close();
  // COALESCE is needed because NULL plus an amount is NULL in SQL: a first application of 20
  // stores 20, and a further 30 makes 50. A negative amount takes an application back. No row
  // changes when movement 2 is not an advance.
  sql.SetSQL(
      "UPDATE MOVIMIENTOCARTERA SET USADO=COALESCE(USADO, 0)+:IMPORTE \n"
      "WHERE VENCIMIENTO_=:VENCIMIENTO_ AND NUMERO = 2 AND SUBTIPO ='A'");
  sql.ParamByName("IMPORTE").SetAsDouble(importe);
  sql.ParamByName("VENCIMIENTO_").SetAsInteger(VencimientoRequerido().GetVencimiento());
  return EjecutarSentencia(sql);
}
