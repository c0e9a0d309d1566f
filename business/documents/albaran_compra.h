// TAlbaranCompra: the purchase delivery note (kind 10, ENTRADAALMACEN), base of
// the purchase order and proposal. Held here by its keys (type, series, number):
// the document a line of another document refers to.
#pragma once

#include "business/documents/documento_clave.h"
#include "business/documents/entrada_almacen.h"

class TAlbaranCompra : public TDocumentoClave<TEntradaAlmacen> {
 public:
  TAlbaranCompra() {
    Datos().SetTipoAlmacen(kTipoAlbaran);
    SetClassName("TAlbaranCompra");
  }
};
