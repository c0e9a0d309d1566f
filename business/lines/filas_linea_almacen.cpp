/*
 * Maps the side rows of a warehouse line (property values, Intrastat data and e-invoice data) to
 * their tables, and stores the breakdown an article has selected when it is new. Storing either
 * keeps the breakdown's number or, when renumbering is allowed, locks its values, reuses a stored
 * breakdown that has them or tries successive numbers. All of it runs in the transaction of the
 * statement passed in, whose text is overwritten on the way. Because renumbering can change the
 * number, value rows, which copy it, have to be built after the breakdown is stored.
 */
#include "business/lines/filas_linea_almacen.h"

#include <cmath>
#include <memory>
#include <set>

#include "business/catalogue/articulo.h"
#include "business/catalogue/desglose.h"
#include "business/core/avisos.h"
#include "business/core/bloqueo.h"
#include "business/core/conjunto_detalle.h"
#include "platform/db/ambito_punto_guardado.h"
#include "platform/db/ib_error.h"

// One set of columns serves three tables, picked by variant. The property is the only key declared
// here; the key of the line that owns the row is not part of this record.
const TRegistro<TValorLinea>& TValorLinea::Declaracion() {
  using D = TDatosValorLinea;
  static const auto d =
      TRegistro<TValorLinea>({.nombre = "Valor de propiedad de línea"},
                             {{TTablaValoresLinea::Salida, "VAL_PROP_LIN_SAL"},
                              {TTablaValoresLinea::Entrada, "VAL_PROP_LIN_ENT"},
                              {TTablaValoresLinea::Formula, "VAL_PROP_LIN_FRM"}})
          .Clave("PROPIEDAD_", &D::Propiedad)
          .Entero("DESGLOSE_", &D::Desglose)
          .Texto("ARTICULO_", &D::Articulo)
          .Texto("VALOR_", &D::Valor)
          .Texto("VALOR_LIN", &D::ValorLin);
  return d;
}

const TRegistro<TIntrastatLinea>& TIntrastatLinea::Declaracion() {
  using D = TDatosIntrastatLinea;
  static const auto d = TRegistro<TIntrastatLinea>({.nombre = "Intrastat de línea"}, "INTST_DECLARACION")
                            .Letra("ES", &D::Es)
                            .Texto("CONDICIONES_", &D::Condiciones)
                            .Entero("NATURALEZA_", &D::Naturaleza)
                            .Entero("TRANSPORTE_", &D::Transporte)
                            .Entero("PUERTO_", &D::Puerto)
                            .Entero("REG_", &D::Reg)
                            .Entero("CN8_", &D::Cn8);
  return d;
}

namespace {

using TFACe = TDatosFACeLinea;

// Dates are day counts with the time as fraction. A time alone such as 0.75 fails both this test
// and the next, but -2.5 counts as a day here and not there, where the whole part must be at least
// 1.
bool ConDia(TDateTime fecha) { return std::trunc(fecha) != 0; }
bool DesdePrimerDia(TDateTime fecha) { return std::trunc(fecha) >= 1; }

// The column forms of the e-invoice row, on members of its record.
template <class M>
auto Miembro(M TFACe::*m) {
  // The generic parameter lets one function serve both reading a const row and filling a mutable
  // one. The reference return type is needed: by value, a load would write to a copy.
  return [m](auto& f) -> auto& { return f.Datos().*m; };
}


}  // namespace

// The tests follow the conditions under which the declaration below writes something other than
// NULL, so a record that would store only NULLs counts as empty. A field added to one has to be
// added to the other, with the same test for absence.
bool TDatosFACeLinea::TieneDatos() const {
  for (const std::string* t : {&InfoAdicional, &RefContratoEmi, &RefOpeEmi, &RefContratoRec, &RefOpeRec, &RefExpediente})
    if (!t->empty()) return true;
  for (TDateTime f : {FechaContratoEmi, FechaOpeEmi, FechaContratoRec, FechaOpeRec, FechaExpediente})
    if (ConDia(f)) return true;
  return NumLinPedido != 0 || IndicarSernumAlb || IndicarNumAlb || IndicarRefAlb || DesdePrimerDia(PeriodIni) ||
         DesdePrimerDia(PeriodFin);
}

TFACeDeLinea& TFACeDeLinea::operator=(const TDatosFACeLinea& datos) {
  // Assigning the record already held must stop here, since dropping or changing the held block
  // could alter the source while it is being read.
  if (&datos == &*FDatos) return *this;
  // An empty record releases the block, so a line without e-invoice data holds none. The
  // comparison is with the whole empty record, not TieneDatos: a date holding only a time is still
  // kept.
  if (datos == TAparte<TDatosFACeLinea>::Vacio())
    FDatos.Soltar();
  else
    FDatos.Cambiar() = datos;
  return *this;
}

const TRegistro<TFACeLinea>& TFACeLinea::Declaracion() {
  using R = TRegistro<TFACeLinea>;
  // These helpers capture the member pointer by value because the functions they register stay in
  // the static declaration long after the helper has returned.
  const auto texto = [](R& r, const char* col, std::string TFACe::*m) -> R& {
    return r.Propia(
        col, TTipoColumna::Texto, [m](TFACeLinea& f, const TValorCampo& v) { f.Datos().*m = TextoDeValor(v); },
        [m](const TFACeLinea& f) { return TextoONulo(f.Datos().*m); });
  };
  // Fecha stores the day alone, NULL without one.
  const auto fecha = [](R& r, const char* col, TDateTime TFACe::*m) -> R& { return r.Fecha(col, Miembro(m)); };
  // The mark is the presence of a value: whatever is not NULL reads as true, even 'N'. False
  // therefore has to be written as NULL.
  const auto indicador = [](R& r, const char* col, bool TFACe::*m) -> R& {
    return r.Propia(
        col, TTipoColumna::Texto, [m](TFACeLinea& f, const TValorCampo& v) { f.Datos().*m = !EsNulo(v); },
        [m](const TFACeLinea& f) { return f.Datos().*m ? TValorCampo(std::string("S")) : TValorCampo(); });
  };
  // Unlike the plain dates, a period date is passed on with its time: 45000.25 goes out as it is,
  // while 0.5, being before day 1, goes out as NULL.
  const auto periodo = [](R& r, const char* col, TDateTime TFACe::*m) -> R& {
    return r.Propia(
        col, TTipoColumna::Fecha, [m](TFACeLinea& f, const TValorCampo& v) { f.Datos().*m = DobleDeValor(v); },
        [m](const TFACeLinea& f) { return DesdePrimerDia(f.Datos().*m) ? TValorCampo(f.Datos().*m) : TValorCampo(); });
  };

  // Calling the lambda on the spot lets ordinary statements fill the declaration once and still
  // leave it const.
  static const R d = [&] {
    R r({.nombre = "Datos FACe de línea"}, "FACE_AMP_LIN_FAC");
    texto(r, "REF_CONTRATO_EMI", &TFACe::RefContratoEmi);
    fecha(r, "FECHA_CONTRATO_EMI", &TFACe::FechaContratoEmi);
    texto(r, "REF_OPE_EMI", &TFACe::RefOpeEmi);
    fecha(r, "FECHA_OPE_EMI", &TFACe::FechaOpeEmi);
    texto(r, "REF_CONTRATO_REC", &TFACe::RefContratoRec);
    fecha(r, "FECHA_CONTRATO_REC", &TFACe::FechaContratoRec);
    texto(r, "REF_OPE_REC", &TFACe::RefOpeRec);
    fecha(r, "FECHA_OPE_REC", &TFACe::FechaOpeRec);
    texto(r, "REF_EXPEDIENTE", &TFACe::RefExpediente);
    fecha(r, "FECHA_EXPEDIENTE", &TFACe::FechaExpediente);
    texto(r, "INFO_ADICIONAL", &TFACe::InfoAdicional);
    // Zero stands for no order line, so it is written as NULL and cannot be stored as a number.
    r.Propia(
        "num_lin_pedido", TTipoColumna::Doble,
        [](TFACeLinea& f, const TValorCampo& v) { f.Datos().NumLinPedido = DobleDeValor(v); },
        [](const TFACeLinea& f) { return f.Datos().NumLinPedido != 0 ? TValorCampo(f.Datos().NumLinPedido) : TValorCampo(); });
    indicador(r, "indicar_sernum_alb", &TFACe::IndicarSernumAlb);
    indicador(r, "indicar_num_alb", &TFACe::IndicarNumAlb);
    indicador(r, "indicar_ref_alb", &TFACe::IndicarRefAlb);
    periodo(r, "PERIOD_INI", &TFACe::PeriodIni);
    periodo(r, "PERIOD_FIN", &TFACe::PeriodFin);
    return r;
  }();
  return d;
}

// The set is emptied before anything is checked, so an article with no breakdown selected ends
// with no rows instead of those of an earlier choice.
void ValoresDesgloseSeleccionado(const TArticulo& articulo, TConjuntoDetalle<TValorLinea>& valores) {
  valores.Limpiar();
  const TDesglose* desglose = articulo.GetDesgloses().GetSeleccionado();
  if (desglose == nullptr) return;
  // A breakdown with a freely typed value has no row of its own.
  const std::int32_t numero = desglose->TieneValoresFijos() ? desglose->Datos().Desglose : 0;
  for (const auto& valor : desglose->Valores()) {
    auto fila = std::make_unique<TValorLinea>();
    TDatosValorLinea& v = fila->Datos();
    // Colour and size under fixed breakdown 7 give two rows, both numbered 7; if a value was typed
    // freely, both carry 0. A value without a property gets an empty key.
    v.Propiedad = valor->GetPropiedad() != nullptr ? valor->GetPropiedad()->Datos().Propiedad : std::string();
    v.Desglose = numero;
    v.Articulo = articulo.Datos().Articulo;
    v.Valor = valor->Datos().Valor;
    v.ValorLin = valor->Datos().Descripcion;
    valores.Agregar(std::move(fila));
  }
}

namespace {

// The stored breakdown of the article that carries every value of `desglose`
// (a lot another save stored first); -1 when none.
int DesgloseConLosValores(TIBSQL& sql, const TDesglose& desglose) {
  // Holds the breakdowns that match all the values looked at so far. If the first value gives {3,
  // 5, 8} and the second {5, 8, 9}, then {5, 8} remains and 5 is returned, as the set is ordered.
  // A breakdown with no values gives -1.
  std::set<int> comunes;
  bool primero = true;
  for (const auto& valor : desglose.Valores()) {
    if (valor->GetPropiedad() == nullptr) return -1;
    sql.Close();
    sql.SQL().SetText(
        "SELECT DESGLOSE_ FROM DESG_PROP_VAL WHERE ARTICULO_ = :ARTICULO_ AND PROPIEDAD_ = :PROPIEDAD_ AND VALOR_ = "
        ":VALOR_");
    sql.ParamByName("ARTICULO_").SetAsString(desglose.CodigoArticulo());
    sql.ParamByName("PROPIEDAD_").SetAsString(valor->GetPropiedad()->Datos().Propiedad);
    sql.ParamByName("VALOR_").SetAsString(valor->Datos().Valor);
    sql.ExecQuery();
    std::set<int> deEste;
    for (; !sql.Eof(); sql.Next()) deEste.insert(sql.Fields(0).AsInteger());
    sql.Close();
    // The first result is taken whole; intersecting it with the still empty set would discard
    // everything.
    if (!primero) std::erase_if(deEste, [&](int n) { return comunes.count(n) == 0; });
    comunes = std::move(deEste);
    primero = false;
  }
  return comunes.empty() ? -1 : *comunes.begin();
}

// The key of a property's value row, which a save creating a breakdown locks.
struct TDatosClaveValor {
  std::string Propiedad, Valor;
};
// Gives BloquearFila a declaration and a record for the value's row, with nothing but its key. The
// column is VALOR in this table, not VALOR_ as in DESG_PROP_VAL.
class TClaveValor : public TPortadorDatos {
 public:
  static const TRegistro<TClaveValor>& Declaracion() {
    using D = TDatosClaveValor;
    static const auto d = TRegistro<TClaveValor>({.nombre = "Valor"}, "VALOR_PROP")
                              .Clave("PROPIEDAD_", &D::Propiedad)
                              .Clave("VALOR", &D::Valor);
    return d;
  }
  TDatosClaveValor& Datos() { return FDatos; }
  const TDatosClaveValor& Datos() const { return FDatos; }

 private:
  TDatosClaveValor FDatos;
};

// Two saves creating one value at once meet on its row in the property's values:
// the second fails at once with the lock-conflict text while the first has not
// committed, and once it has, finds its breakdown. A value with no row of its own
// locks nothing.
void BloquearValores(TIBSQL& sql, const TDesglose& desglose) {
  // A query of its own leaves the caller's statement alone, but it shares the transaction, so the
  // row locks last until the save commits or rolls back.
  TIBQuery query(sql.Database(), sql.Transaction());
  TClaveValor clave;
  for (const auto& valor : desglose.Valores()) {
    if (valor->GetPropiedad() == nullptr) continue;
    clave.Datos() = {valor->GetPropiedad()->Datos().Propiedad, valor->Datos().Valor};
    BloquearFila(TClaveValor::Declaracion(), clave, query);
  }
}

// A number another save took meanwhile, stored or being stored, passes to the
// next, unless that save stored the same values: its breakdown serves. Each
// attempt in a savepoint, so that a refused one leaves nothing.
void InsertarConNumeroLibre(TIBSQL& sql, TDesglose& desglose) {
  constexpr int kIntentos = 20;
  // Locking comes before the search: otherwise another save could store the same values between
  // the search and the insert, leaving two breakdowns for them.
  BloquearValores(sql, desglose);
  for (int intento = 1;; ++intento) {
    // Searched again on each attempt, since the save that took the number may have stored these
    // very values. In that case its number is adopted and the breakdown stops being new.
    if (const int otro = DesgloseConLosValores(sql, desglose); otro >= 0) {
      desglose.Datos().Desglose = otro;
      desglose.SetNuevo(false);
      return;
    }
    try {
      // The savepoint is released only after the insert succeeds. On an error it is destroyed
      // unreleased before the handler runs, so the next attempt starts from a clean transaction.
      TAmbitoPuntoGuardado punto(*sql.Transaction());
      desglose.Insertar(sql);
      punto.Liberar();
      return;
    } catch (const EIBError& e) {
      // Only a taken number or a lock conflict is worth another try; other errors go straight up.
      // Starting at 7, the attempts reach at most 26, and the twentieth refusal is rethrown.
      if (intento == kIntentos || (!EsClaveDuplicada(e, "PK_DESGLOSE") && !EsConflictoDeBloqueo(e))) throw;
      ++desglose.Datos().Desglose;
    }
  }
}

}  // namespace

// Does nothing without a selected breakdown or when it is already stored. With `renumerar` its
// number may change; without it the number is fixed, and a stored row with the same article and
// number is taken as this breakdown without comparing values.
void InsertarDesgloseSeleccionado(TIBSQL& sql, TArticulo& articulo, bool renumerar) {
  TDesglose* desglose = articulo.GetDesgloses().GetSeleccionado();
  if (desglose == nullptr || !desglose->GetNuevo()) return;
  if (renumerar) {
    InsertarConNumeroLibre(sql, *desglose);
    return;
  }
  // Used before the insert and again after a refused one, so it closes the statement on both sides
  // to leave it ready for the next use.
  const auto guardado = [&] {
    sql.Close();
    sql.SQL().SetText("SELECT articulo_,desglose_ FROM DESGLOSE WHERE articulo_=:articulo_ and desglose_=:desglose_");
    sql.ParamByName("articulo_").SetAsString(articulo.Datos().Articulo);
    sql.ParamByName("desglose_").SetAsInteger(desglose->Datos().Desglose);
    sql.ExecQuery();
    const bool hay = !sql.Eof();
    sql.Close();
    return hay;
  };
  if (guardado()) {
    desglose->SetNuevo(false);
    return;
  }
  try {
    TAmbitoPuntoGuardado punto(*sql.Transaction());
    desglose->Insertar(sql);
    punto.Liberar();
  } catch (const EIBError& e) {
    // Another document stored the same breakdown meanwhile: its row serves once it
    // is committed; while it is not, this save fails with the lock-conflict text.
    if (!EsClaveDuplicada(e, "PK_DESGLOSE") && !EsConflictoDeBloqueo(e)) throw;
    // The refused insert has already been undone, so the transaction can still run this query.
    // Finding the row now means the other save's breakdown can be used.
    if (guardado()) {
      desglose->SetNuevo(false);
      return;
    }
    // The exception thrown next does not carry the database's text, so it is logged here with the
    // article and number.
    Avisar(TNivelLog::Informacion, "Desglose " + articulo.Datos().Articulo + "/" +
                                       std::to_string(desglose->Datos().Desglose) + " bloqueado: " + e.what());
    throw ERegistroOcupado();
  }
}
