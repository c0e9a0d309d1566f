// TAlbaranVenta: a sales delivery note (table SALIDAALMACEN, type 10) with its
// lines; it moves stock.
#pragma once

#include <memory>
#include <vector>

#include "business/core/documento.h"
#include "business/lines/linea_almacen.h"

class TAlbaranVenta : public TDocumento {
 public:
  using TLineas = std::vector<std::unique_ptr<TLineaAlmacen>>;

  TAlbaranVenta();

  void LimpiarLineas() override { FLineas.clear(); }

  TLineas& GetLineas() { return FLineas; }
  const TLineas& GetLineas() const { return FLineas; }

 private:
  TLineas FLineas;
};
