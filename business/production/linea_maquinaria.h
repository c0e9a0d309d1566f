// TLineaMaquinaria: a machine cost line (linea_item.h).
#pragma once

#include "business/production/item_maquinaria.h"
#include "business/production/linea_item.h"

class TLineaMaquinaria : public TLineaItem<TItemMaquinaria> {
 public:
  static const TRegistro<TLineaMaquinaria>& Declaracion();

 protected:
  const TDeclaracion& DeclaracionFila() const override { return Declaracion(); }
};
