#include "business/catalogue/grupo.h"

TGrupo::TGrupo() = default;

TGrupo::~TGrupo() = default;

TArticulo& TGrupo::NuevoArticulo() {
  TArticulo& plato = FArticulos.Agregar(std::make_unique<TArticuloConObjetos>()).Articulo();
  plato.SetGrupoMenu(this);
  return plato;
}

TGrupo& TGrupo::Copiar(const TGrupo& origen) {
  if (&origen == this) return *this;
  FDatos = origen.FDatos;
  LimpiarArticulos();
  for (const auto& fuente : origen.FArticulos) {
    // The article's copy takes the dish's record but keeps its own increment.
    TArticulo& plato = NuevoArticulo();
    plato.Copiar(fuente->Articulo());
    plato.Datos().IncPrecio = fuente->Articulo().Datos().IncPrecio;
  }
  return *this;
}

int TGrupo::BuscarNumLinComanda(std::int32_t numero) const {
  for (int i = 0; i < GetCount(); ++i)
    if (GetArticulo(i).Datos().NumLinComanda == numero) return i;
  return -1;
}

std::int32_t TGrupo::NuevoNumLinComanda(std::int32_t base) const {
  const std::int32_t primero = base * 1000 + 1000;
  for (std::int32_t i = 0; i < GetCount(); ++i)
    if (BuscarNumLinComanda(primero + i) < 0) return primero + i;
  return primero + GetCount();
}
