// TCombinado: a combined article (table COMBINADO, key COMBINADO_ of 14, components
// in ARTCOMBINADO): a code of its own made from a base article (ARTICULO_, the kit
// article) and, optionally, one value of a property (PROPIEDAD_, VALOR_PROP). The
// kit article of a new or cleared combination has family "COM", subfamily "COMB",
// VAT code 10 for sale and purchase and unit "U".
//
// Consultar loads the kit article by the combination's own code, then reports the
// base article's code as the kit article's. The header stores the base code (NULL
// when blank) and the property with its value only when both are given (else both
// NULL). Insertar stores a missing base article (not synchronised, created now)
// unless its code is blank; Modificar inserts a missing one, or updates it in full
// without stock when it is the combination's own code: another base article is
// never touched.
#pragma once

#include "business/catalogue/kit.h"
#include "business/catalogue/propiedad.h"

class TCombinado : public TKit {
 public:
  static const TRegistro<TCombinado>& Declaracion();

  TCombinado();
  ~TCombinado() override;

  // Also clears the property and the value code.
  void Limpiar() override;
  int Consultar(TIBQuery& query) override;
  // The joined load of Consultar.
  static const TSelectKit& SelectKit();
  int CargarComponentes(TIBQuery& query) override;
  // Code and name, and the flags of a read.
  void LeerCabecera(TIBCustomStatement& dataset) override;
  // The kit's copy, then the property value and its property.
  TCombinado& Copiar(const TCombinado& origen);

  // The property value that qualifies the combination, with its own property.
  TValorPropiedad& GetValorPropiedad() { return FValorPropiedad; }
  const TValorPropiedad& GetValorPropiedad() const { return FValorPropiedad; }
  TPropiedad& GetPropiedad() const { return *FValorPropiedad.GetPropiedad(); }

 protected:
  TDefectosArticulo Defectos() const override { return {"COM", "COMB", 10, "U"}; }
  const char* TablaComponentes() const override { return "ARTCOMBINADO"; }
  void GuardarArticulo(TIBSQL& sql, TIBQuery& auxiliar, bool existe, bool modificar) override;
  // The base article's code from CODARTBASE when the row has it.
  void TrasLeer(TIBCustomStatement& dataset) override;

 private:
  TValorPropiedad FValorPropiedad;
};
