// TPack: a pack of articles (table PACK, key PACK_ of 14, components in ARTPACK).
// Its code is the code of its kit article: new codes come from the ARTICULO key
// space (NuevoCodigo). The kit article of a new or cleared pack has family "PAC",
// subfamily "PACK", VAT code 21 for sale and purchase and unit "U".
//
// Insertar stores a missing kit article and leaves a stored one untouched;
// Modificar also updates a stored one in full, its warehouse stock excepted.
#pragma once

#include "business/catalogue/kit.h"

class TPack : public TKit {
 public:
  static const TRegistro<TPack>& Declaracion();

  TPack();
  ~TPack() override;

  int Consultar(TIBQuery& query) override;
  // The joined load of Consultar.
  static const TSelectKit& SelectKit();
  int CargarComponentes(TIBQuery& query) override;
  TPack& Copiar(const TPack& origen);

 protected:
  // For the voucher, a pack of its own table.
  explicit TPack(const TDeclaracion& declaracion);

  TDefectosArticulo Defectos() const override { return {"PAC", "PACK", 21, "U"}; }
  const char* TablaComponentes() const override { return "ARTPACK"; }
};
