// TLineaOtros: an other-items cost line (linea_item.h).
#pragma once

#include "business/production/item_proceso_varios.h"
#include "business/production/linea_item.h"

class TLineaOtros : public TLineaItem<TItemProcesoVarios> {
 public:
  static const TRegistro<TLineaOtros>& Declaracion();
  // The join of a row of its tables (alias T) with its item and the item's unit.
  static const char* UnionMaestro() {
    return "LEFT OUTER JOIN ITEMPROCESOVARIOS I ON T.ITEMPROCESOVARIOS_=I.ITEMPROCESOVARIOS_ "
           "LEFT OUTER JOIN MAGNITUD M ON I.MAGNITUD_=M.MAGNITUD_";
  }

 protected:
  const TDeclaracion& DeclaracionFila() const override { return Declaracion(); }
};
