#include "business/catalogue/conjunto_desgloses.h"

int TConjuntoDesgloses::Limpiar() {
  const int n = GetCount();
  FDesgloses.clear();
  FGenerado = false;
  return n;
}

void TConjuntoDesgloses::Copiar(const TConjuntoDesgloses& otro) {
  Limpiar();
  FArticulo = otro.FArticulo;
  for (const auto& desglose : otro.FDesgloses) Agregar(std::make_unique<TDesglose>()).Copiar(*desglose);
}

TDesglose& TConjuntoDesgloses::Agregar(std::unique_ptr<TDesglose> desglose) {
  desglose->SetArticulo(FArticulo);
  FDesgloses.push_back(std::move(desglose));
  return *FDesgloses.back();
}

void TConjuntoDesgloses::SetArticulo(TArticulo* articulo) {
  FArticulo = articulo;
  for (const auto& desglose : FDesgloses) desglose->SetArticulo(articulo);
}
