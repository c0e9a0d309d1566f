// TAlbaranVenta: the sales delivery note (kind 10, SALIDAALMACEN), base of the
// sales order and quote. Held here by its keys (type, series, number): the
// document a line of another document refers to.
#pragma once

#include "business/documents/documento_clave.h"
#include "business/documents/salida_almacen.h"

class TAlbaranVenta : public TDocumentoClave<TSalidaAlmacen> {
 public:
  TAlbaranVenta() {
    Datos().SetTipoAlmacen(kTipoAlbaran);
    SetClassName("TAlbaranVenta");
  }
};
