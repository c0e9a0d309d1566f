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
