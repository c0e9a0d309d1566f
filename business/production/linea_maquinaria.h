// TLineaMaquinaria: a machine cost line (linea_item.h).
#pragma once

#include "business/production/item_maquinaria.h"
#include "business/production/linea_item.h"

class TLineaMaquinaria : public TLineaItem<TItemMaquinaria> {
 public:
  static const TRegistro<TLineaMaquinaria>& Declaracion();
  // The join of a row of its tables (alias T) with its machine and the machine's unit.
  static const char* UnionMaestro() {
    return "LEFT OUTER JOIN MAQUINA Q ON T.MAQUINA_=Q.MAQUINA_ LEFT OUTER JOIN MAGNITUD M ON Q.MAGNITUD_=M.MAGNITUD_";
  }

 protected:
  const TDeclaracion& DeclaracionFila() const override { return Declaracion(); }
};
