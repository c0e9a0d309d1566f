// TLineaProducto: the base of the production stock lines: a warehouse line
// (its article, warehouse, quantity, price, fee fields) and a manufacturing cost
// line (its formula link and costs) at once, freed as its concrete class. It
// knows the production report it belongs to (not owned; none for a repair
// job's raw material). The lines write their rows but move no stock: the
// report's and the repair order's stock operations do.
#pragma once

#include <memory>

#include "business/lines/linea_almacen.h"
#include "business/production/linea_fabricacion.h"

class TParteFabricacion;

class TLineaProducto : public TLineaAlmacen, public TLineaFabricacion {
 public:
  ~TLineaProducto() override;

  TParteFabricacion* GetParte() const { return FParte; }
  void SetParte(TParteFabricacion* parte) { FParte = parte; }

  // IMPORTETOTAL := stock factor x box factor x CANTIDAD x PRECIO, and COSTETOTAL
  // the same. The stock factor is the article's stock formula for the selected
  // breakdown (1 without one); the box factor, when the unit is priced per box,
  // the purchase factor of a selected breakdown of fixed values, else the
  // article's (1 otherwise). The one computation of both bases.
  void CalcularImportes() override { CalcularImportes(RoundingDirection::Nearest); }
  void CalcularImportes(RoundingDirection direccion) override;

 protected:
  explicit TLineaProducto(std::unique_ptr<TDatosLineaAlmacen> datos);

 private:
  TParteFabricacion* FParte = nullptr;
};
