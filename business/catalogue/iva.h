// TIva: a VAT type (table IVA, integer key IVA_): its VAT rate and its
// equivalence-surcharge rate, in percent. A code of 0 or below means no VAT type:
// rows that copy it write NULL.
//
// VAT types appear joined into many rows, so besides LeerDeDataSet (iva_, iva, rec)
// three readers take the columns of the joins that repeat them: the dataset names
// the second, third and fourth occurrence of a column with the suffix 1, 2 and 3.
//
// Flags: Modificar leaves the object not loaded and Eliminar loaded, unlike the
// other classes. SetCodigo has no effect on a VAT type (SetIva-like assignment is
// Datos().Iva); the cursor moves take only the code, not the rates.
#pragma once

#include <cstdint>
#include <string>

#include "business/core/objeto_declarado.h"

struct TDatosIva {
  std::int32_t Iva = 0;  // the code: -1 when built, 0 after Limpiar
  double PorIva = 0;
  double PorRec = 0;
};

class TIva : public TObjetoDeclarado<TIva, TDatosIva> {
 public:
  // The largest code NuevoCodigo gives.
  static constexpr std::int32_t kCodigoMaximo = 99;

  static const TRegistro<TIva>& Declaracion();

  TIva();

  // ivacompra_ (required), iva1 and rec1 when present: an article row's purchase VAT.
  void LeerIvaCompra(TIBCustomStatement& dataset);
  // ivacompra_tasa_, iva2 and rec2, each when present: a fee row's purchase VAT.
  void LeerIvaCompraTasa(TIBCustomStatement& dataset);
  // ivaventa_tasa_, iva3 and rec3, each when present: a fee row's sales VAT.
  void LeerIvaVentaTasa(TIBCustomStatement& dataset);

  int Modificar(TIBSQL& sql) override;
  int Eliminar(TIBSQL& sql) override;
  // The smallest positive code missing from the table, from 1 up to kCodigoMaximo;
  // codes of 0 or below are ignored. Raises std::runtime_error when every code up
  // to kCodigoMaximo is taken.
  TVariant NuevoCodigo(TIBQuery& query) override;
  void SetCodigo(const TVariant&) override {}
  // The VAT rate as "#0.##%": 21%, 10.5%, 0%.
  std::string GetDescripcion() const override;

 protected:
  void TomarClaveCursor(const TVariant& clave) override;

 private:
  void LeerColumnas(TIBCustomStatement& dataset, const char* codigo, const char* iva, const char* rec,
                    bool codigoRequerido);
};
