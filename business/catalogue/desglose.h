// TDesglose: one breakdown (variant) of an article, numbered within it. It points
// to its owning article, which it does not own.
#pragma once

#include <cstdint>

#include "business/core/objeto_declarado.h"

class TArticulo;

struct TDatosDesglose {
  std::int32_t Desglose = 1;
};

class TDesglose : public TObjetoDeclarado<TDesglose, TDatosDesglose> {
 public:
  static const TRegistro<TDesglose>& Declaracion();

  TArticulo* GetArticulo() const { return FArticulo; }
  void SetArticulo(TArticulo* articulo) { FArticulo = articulo; }

  // Selection within the article's set (TConjuntoDesgloses::Seleccionar).
  bool GetSeleccionado() const { return FSeleccionado; }
  void SetSeleccionado(bool value) { FSeleccionado = value; }

 private:
  TArticulo* FArticulo = nullptr;
  bool FSeleccionado = false;
};
