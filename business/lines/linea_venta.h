// TLineaVenta: a sale line: its article (with the article's subfamily and brand)
// and its amounts after discounts.
#pragma once

#include <string>

class TLineaVenta {
 public:
  virtual ~TLineaVenta() = default;

  const std::string& GetArticulo() const { return FArticulo; }
  void SetArticulo(std::string value) { FArticulo = std::move(value); }
  const std::string& GetSubFamilia() const { return FSubFamilia; }
  void SetSubFamilia(std::string value) { FSubFamilia = std::move(value); }
  const std::string& GetMarca() const { return FMarca; }
  void SetMarca(std::string value) { FMarca = std::move(value); }
  double GetImporteTotal() const { return FImporteTotal; }
  void SetImporteTotal(double value) { FImporteTotal = value; }
  double GetImporteIva() const { return FImporteIva; }
  void SetImporteIva(double value) { FImporteIva = value; }
  double GetImporteRecargo() const { return FImporteRecargo; }
  void SetImporteRecargo(double value) { FImporteRecargo = value; }

 private:
  std::string FArticulo;     // ARTICULO_
  std::string FSubFamilia;   // the article's subfamily code
  std::string FMarca;        // the article's brand code
  double FImporteTotal = 0;  // IMPORTETOTAL
  double FImporteIva = 0;    // IMPORTEIVA
  double FImporteRecargo = 0;  // IMPORTERECARGO
};
