// TFilaTarifaVenta: one TARIFASVENTA row, the line of a sales tariff (tariff and
// line number identify it): the price, discount percentage and amount of one
// article (and breakdown, 0 none), family or subfamily, with an optional validity
// period and a VAT type. The tariff's lines (TLineaTarifaVenta) and a customer's
// discount entries (TTablaDescuentos) are this row.
//
// The row owns its article (with the subfamily, family, unit, VAT and supplier
// objects the article needs), its VAT type, its family and its subfamily (with a
// family of its own). Codes left empty and a VAT code of 0 or less are written
// NULL, and so are validity dates of 0; an insert writes today's date as the
// registration date when the row has none.
//
// The breakdown of a row is its article's selected breakdown. Reading keeps the
// stored breakdown number: when the article's set lacks it, a breakdown with that
// number is added (nothing is written to the breakdown tables) and selected, so a
// row read and written back keeps its breakdown.
#pragma once

#include <cstdint>
#include <string>

#include "business/catalogue/articulo.h"
#include "business/catalogue/familia.h"
#include "business/catalogue/iva.h"
#include "business/catalogue/objetos_articulo.h"
#include "business/catalogue/subfamilia.h"
#include "business/core/objeto_declarado.h"

struct TDatosFilaTarifaVenta {
  std::int32_t Tarifa = 0;  // TARIFA_
  std::int32_t NumLin = 0;  // NUMLIN_
  double Ptv = 0;
  double Dto = 0;
  double ImpDto = 0;
  TDateTime FechaAlta = 0;     // 0 = none
  TDateTime FechaInicial = 0;  // 0 = open
  TDateTime FechaFinal = 0;    // 0 = open
  bool PeriodoActivo = false;
  std::string Concepto;
};

class TFilaTarifaVenta : public TObjetoDeclarado<TFilaTarifaVenta, TDatosFilaTarifaVenta> {
 public:
  static const TRegistro<TFilaTarifaVenta>& Declaracion();

  TFilaTarifaVenta();
  ~TFilaTarifaVenta() override;

  // The row; returns the rows inserted.
  int Insertar(TIBSQL& sql) override;

  TArticulo& GetArticulo() { return FArticulo; }
  const TArticulo& GetArticulo() const { return FArticulo; }
  TIva& GetIva() { return FIva; }
  const TIva& GetIva() const { return FIva; }
  TSubFamilia& GetSubFamilia() { return FSubFamilia; }
  const TSubFamilia& GetSubFamilia() const { return FSubFamilia; }
  TFamilia& GetFamilia() { return FFamilia; }
  const TFamilia& GetFamilia() const { return FFamilia; }

 protected:
  // The VAT type: the joined ITIVA_, ITIVA and ITREC when the row has them, else
  // cleared when IVA_ is NULL, else from the row's IVA_, IVA and REC.
  void TrasLeer(TIBCustomStatement& dataset) override;
  void CopiarObjetos(const TFilaTarifaVenta& origen) override;
  void TrasLimpiar() override;

  // Selects the stored breakdown in the article's set as it stands (see above).
  void SeleccionarDesglose();
  // The same after loading the article's set; the article holds only its code
  // (no properties), so the set's load brings no breakdown.
  void CargarDesglose();

 private:
  TObjetosArticulo FObjetosArticulo;  // before the article: freed after it
  TArticulo FArticulo;
  TIva FIva;
  TFamilia FFamiliaSubFamilia;  // before the subfamily: freed after it
  TSubFamilia FSubFamilia;
  TFamilia FFamilia;
  std::int32_t FDesgloseLeido = 0;  // DESGLOSE_ of the last row read
};
