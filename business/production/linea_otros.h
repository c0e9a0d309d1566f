// TLineaOtros: an other-items cost line (linea_item.h).
#pragma once

#include "business/production/item_proceso_varios.h"
#include "business/production/linea_item.h"

class TLineaOtros : public TLineaItem<TItemProcesoVarios> {
 public:
  static const TRegistro<TLineaOtros>& Declaracion();

 protected:
  const TDeclaracion& DeclaracionFila() const override { return Declaracion(); }
};
