/*
 * Maps ledger concepts to their table and numbers new ones. The kind letter fixed at construction
 * is both a key column and the filter for free numbers, so receivables and payables are numbered
 * independently. That letter is written but not read back, so a loaded row cannot change an
 * object's kind.
 */
#include "business/ledger/concepto_cartera.h"

#include <algorithm>

#include "business/ledger/numero_libre.h"

const TRegistro<TConceptoCartera>& TConceptoCartera::Declaracion() {
  using D = TDatosConceptoCartera;
  using C = TConceptoCartera;
  static const auto d =
      TRegistro<C>({.nombre = "Concepto Cartera"}, "CONCEPTOCARTERA")
          .ClaveEntera("CONCEPTO_", &D::Concepto)
          .Clave("TIPO_", [](auto& o) -> auto& { return o.FTipo; }).SoloEscritura()
          .Texto("DESCRIPCION", &D::Descripcion).EsDescripcion()
          .Letra("PARTIDA", &D::Partida)
          .Texto("CONTRAPARTIDA", &D::Contrapartida);
  return d;
}

// The default side is also kept outside the record, because clearing resets the record and
// TrasLimpiar then restores it from there.
TConceptoCartera::TConceptoCartera(char tipo, char partida) : FTipo(tipo), FPartidaDefecto(partida) {
  Datos().Partida = partida;
}

TVariant TConceptoCartera::NuevoCodigo(TIBQuery& query) {
  query.Close();
  query.SetSQL("SELECT concepto_ FROM conceptocartera WHERE tipo_=:tipo_ ORDER BY concepto_ ASC");
  query.ParamByName("tipo_").SetAsString(std::string(1, FTipo));
  return TVariant(std::min<std::int64_t>(PrimerNumeroLibre(query), 9999));
}

TVariant TConceptoCartera::GetCodigo() const { return TVariant(static_cast<std::int64_t>(Datos().Concepto)); }

void TConceptoCartera::SetCodigo(const TVariant& codigo) { Datos().Concepto = static_cast<std::int32_t>(codigo.AsInt64()); }
