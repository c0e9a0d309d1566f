// TItemProcesoVarios: another cost item ("Items varios", table
// ITEMPROCESOVARIOS, key ITEMPROCESOVARIOS_ of 14). See item_proceso.h.
#pragma once

#include "business/production/item_proceso.h"

class TItemProcesoVarios : public TItemDeclarado<TItemProcesoVarios, TDatosItemProceso> {
 public:
  static const TRegistro<TItemProcesoVarios>& Declaracion();

  std::int16_t GetTipoItem() const override { return 2; }
};
