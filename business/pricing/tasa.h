// TTasa: a fee (table TASAS, integer key TASA_): a percentage and an amount, whether
// it is included, the VAT types applied to it on sales and on purchases (owned,
// stored as their codes, NULL when 0 or below) and its accounts. An article owns a
// copy of its fee; lines hold a fee by its number.
//
// Reading takes only the columns the row has (the number always), so a fee can be
// read from another table's row: the sales VAT reads itself from ivaventa_tasa_,
// iva3, rec3 and the purchase VAT from ivacompra_tasa_, iva2, rec2 when the row has
// their code column. Flags: Modificar leaves the fee not loaded, Eliminar loaded.
#pragma once

#include <cstdint>
#include <string>

#include "business/catalogue/iva.h"
#include "business/core/objeto_declarado.h"
#include "business/lines/tasa_linea.h"

struct TDatosTasa {
  std::int32_t Tasa = 0;
  std::string NombreTasa;
  double PorcentajeTasa = 0;
  double ImporteTasa = 0;
  bool TasaIncluida = false;
  std::string CCVentaTasa;
  std::string CCCompraTasa;
};

class TTasa : public TObjetoDeclarado<TTasa, TDatosTasa>, public TTasaLinea {
 public:
  static const TRegistro<TTasa>& Declaracion();

  std::unique_ptr<TTasaLinea> CopiaParaLinea() const override;
  std::int32_t NumeroTasa() const override { return Datos().Tasa; }

  int Modificar(TIBSQL& sql) override;
  int Eliminar(TIBSQL& sql) override;

  TIva& GetIvaVenta() { return FIvaVenta; }
  const TIva& GetIvaVenta() const { return FIvaVenta; }
  TIva& GetIvaCompra() { return FIvaCompra; }
  const TIva& GetIvaCompra() const { return FIvaCompra; }

 protected:
  void TrasLimpiar() override;
  void CopiarObjetos(const TTasa& origen) override;
  void TrasLeer(TIBCustomStatement& dataset) override;

 private:
  TIva FIvaVenta;
  TIva FIvaCompra;
};
