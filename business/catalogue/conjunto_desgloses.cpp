#include "business/catalogue/conjunto_desgloses.h"

int TConjuntoDesgloses::Limpiar() {
  FGenerado = false;
  return FDesgloses.Limpiar();
}

void TConjuntoDesgloses::Copiar(const TConjuntoDesgloses& otro) {
  Limpiar();
  FArticulo = otro.FArticulo;
  for (const auto& desglose : otro.FDesgloses) Agregar(std::make_unique<TDesglose>()).Copiar(*desglose);
}

TDesglose& TConjuntoDesgloses::Agregar(std::unique_ptr<TDesglose> desglose) {
  desglose->SetArticulo(FArticulo);
  return FDesgloses.Agregar(std::move(desglose));
}

void TConjuntoDesgloses::SetArticulo(TArticulo* articulo) {
  FArticulo = articulo;
  for (const auto& desglose : FDesgloses) desglose->SetArticulo(articulo);
}

int TConjuntoDesgloses::BuscarPorCodigo(std::int32_t desglose) const {
  for (int i = 0; i < GetCount(); ++i)
    if (GetItem(i).Datos().Desglose == desglose) return i;
  return -1;
}

void TConjuntoDesgloses::Seleccionar(std::int32_t desglose) {
  for (const auto& d : FDesgloses) d->Datos().Seleccionado = d->Datos().Desglose == desglose;
}

TDesglose* TConjuntoDesgloses::GetSeleccionado() const {
  for (const auto& d : FDesgloses)
    if (d->Datos().Seleccionado) return d.get();
  return nullptr;
}

std::int32_t TConjuntoDesgloses::GetCodigoSeleccionado() const {
  const TDesglose* d = GetSeleccionado();
  return d != nullptr ? d->Datos().Desglose : 0;
}
