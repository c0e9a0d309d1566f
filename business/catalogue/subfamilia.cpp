/*
 * Reads and writes a subfamily along with its property links and the family object attached to it.
 * Consultar fetches subfamily and family in one joined row, and TrasLeer passes that same row to
 * the attached family. The family's code is kept only in the family object, from which the
 * declaration takes it when writing. Property links go the other way only, from memory to
 * SUBF_PROP.
 */
#include "business/catalogue/subfamilia.h"

#include "business/catalogue/enlaces.h"
#include "business/catalogue/familia.h"

const TRegistro<TSubFamilia>& TSubFamilia::Declaracion() {
  using D = TDatosSubFamilia;
  using S = TSubFamilia;
  static const auto d =
      TRegistro<S>({.nombre = "Subfamilia", .codigoEntidad = "SUBFAM", .longitudCodigo = 4}, "SUBFAMILIA")
          .Clave("SUBFAMILIA_", &D::SubFamilia)
          // The family reads its code itself (TrasLeer).
          .Propia("FAMILIA_", TTipoColumna::Texto, [](S&, const TValorCampo&) {},
                  [](const S& s) { return TValorCampo(s.FFamilia ? s.FFamilia->Datos().Familia : std::string()); })
          .Opcional()
          .Texto("NOMBRE", &D::Nombre).Alias("NOMSF").EsDescripcion()
          .Texto("CTACON", &D::CtaConVentas).Alias("CTACONSF_VENTAS")
          .Texto("CTACON_COMPRAS", &D::CtaConCompras).Alias("CTACONSF_COMPRAS")
          .Texto("FORMULASTOCK", &D::FormulaStock).Opcional();
  return d;
}

TSubFamilia::TSubFamilia() = default;

TSubFamilia::~TSubFamilia() = default;

int TSubFamilia::Consultar(TIBQuery& query) {
  query.Close();
  query.SQL().Clear();
  // Both tables have NOMBRE, CTACON and CTACON_COMPRAS, so aliases keep them apart. Those of the
  // subfamily must match the aliases given in Declaracion.
  query.SQL().Add(
      "SELECT SF.SUBFAMILIA_, SF.NOMBRE AS NOMSF, SF.CTACON AS CTACONSF_VENTAS, SF.CTACON_COMPRAS AS CTACONSF_COMPRAS, "
      "SF.FAMILIA_, F.NOMBRE AS NOMFAM, F.CTACON AS CTACONF_VENTAS, F.CTACON_COMPRAS AS CTACONF_COMPRAS, "
      "SF.FORMULASTOCK");
  query.SQL().Add("FROM SUBFAMILIA SF JOIN FAMILIA F ON SF.FAMILIA_=F.FAMILIA_");
  query.SQL().Add("WHERE SF.subfamilia_ = :subfamilia_");
  query.ParamByName("subfamilia_").SetAsString(Datos().SubFamilia);
  return LeerPrimeraFila(query);
}

void TSubFamilia::TrasLeer(TIBCustomStatement& dataset) {
  if (FFamilia == nullptr) return;
  // Only EIBError is held back; an exception of another type still reaches the caller.
  try {
    FFamilia->LeerDeDataSet(dataset);
  } catch (const EIBError&) {
    // A row without the family's columns: the family keeps what it read.
  }
}

// An empty set runs no statement and returns 0.
int TSubFamilia::GuardarPropiedades(TIBSQL& sql) const {
  for (int i = 0; i < FPropiedades.GetCount(); ++i) {
    sql.Close();
    sql.SQL().SetText("INSERT INTO SUBF_PROP (subfamilia_, propiedad_) VALUES (:subfamilia_, :propiedad_)");
    sql.ParamByName("subfamilia_").SetAsString(Datos().SubFamilia);
    sql.ParamByName("propiedad_").SetAsString(FPropiedades.GetItem(i).Datos().Propiedad);
    EjecutarSentencia(sql);
  }
  return FPropiedades.GetCount();
}

int TSubFamilia::BorrarPropiedades(TIBSQL& sql) const {
  sql.Close();
  sql.SQL().SetText("DELETE FROM SUBF_PROP WHERE SUBFAMILIA_ = :SUBFAMILIA_");
  sql.ParamByName("SUBFAMILIA_").SetAsString(Datos().SubFamilia);
  return EjecutarSentencia(sql);
}

void TSubFamilia::TrasModificar(TIBSQL& sql) {
  // The old links go first, so the new ones cannot clash with them or be deleted in turn. With an
  // empty property set the subfamily is left without links.
  ReescribirEnlaces(sql, [this](TIBSQL& s) { BorrarPropiedades(s); }, [this](TIBSQL& s) { GuardarPropiedades(s); });
}

void TSubFamilia::TrasLimpiar() {
  LimpiarEnteros();
  // This empties the caller's family object, not just the link to it, so anything else using that
  // object sees it cleared; the pointer itself stays.
  if (FFamilia != nullptr) FFamilia->Limpiar();
  FPropiedades.Limpiar();
}

void TSubFamilia::CopiarObjetos(const TSubFamilia& origen) {
  FPropiedades.Copiar(origen.FPropiedades);
  // Copies content and never the pointer. When either side has no family, this subfamily keeps its
  // own family as it was, and a later write stores that family's code.
  if (FFamilia != nullptr && origen.FFamilia != nullptr) FFamilia->Copiar(*origen.FFamilia);
  CopiarEnteros(origen);
}
