// TConceptoMovimientoCaja: a reason for putting cash into the till or taking it
// out (table CONCEPTOMOVIMIENTOCAJA, integer code CONCEPTO_), with its kind of
// movement, description and ledger account. Nothing in the service creates one:
// the cash-desk statements join the table themselves.
#pragma once

#include <cstdint>
#include <string>

#include "business/core/objeto_declarado.h"

struct TDatosConceptoMovimientoCaja {
  std::int32_t Concepto = 0;
  std::int32_t TipoMovimiento = 0;
  std::string DescripcionConcepto;
  std::string CtaContable;
};

class TConceptoMovimientoCaja : public TObjetoDeclarado<TConceptoMovimientoCaja, TDatosConceptoMovimientoCaja> {
 public:
  static const TRegistro<TConceptoMovimientoCaja>& Declaracion();
};
