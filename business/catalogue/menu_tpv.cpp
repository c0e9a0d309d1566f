#include "business/catalogue/menu_tpv.h"

TMenuTPV::TMenuTPV() = default;

TMenuTPV::~TMenuTPV() = default;

TGrupo& TMenuTPV::NuevoGrupo() {
  TGrupo& grupo = FGrupos.Agregar(std::make_unique<TGrupo>());
  grupo.SetMenu(this);
  return grupo;
}

TMenuTPV& TMenuTPV::Copiar(const TMenuTPV& origen) {
  if (&origen == this) return *this;
  LimpiarGrupos();
  for (const auto& grupo : origen.FGrupos) NuevoGrupo().Copiar(*grupo);
  return *this;
}
