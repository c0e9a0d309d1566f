// TDesglose: one breakdown (variant) of an article, numbered within it. It points
// to its owning article, which it does not own.
#pragma once

#include <cstdint>

#include "business/core/objeto_declarado.h"

class TArticulo;

struct TDatosDesglose {
  std::int32_t Desglose = 1;
  bool Seleccionado = false;  // the one chosen in the article's set; no column
};

class TDesglose : public TObjetoDeclarado<TDesglose, TDatosDesglose> {
 public:
  static const TRegistro<TDesglose>& Declaracion();

  TArticulo* GetArticulo() const { return FArticulo; }
  void SetArticulo(TArticulo* articulo) { FArticulo = articulo; }

 private:
  TArticulo* FArticulo = nullptr;
};
