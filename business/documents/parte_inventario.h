// TParteInventario: the stock count (kind 21, PARTEALMACEN), base of the warehouse
// transfer. Held here by its keys (type, series, number), which its transfer
// lines store their two rows under.
#pragma once

#include "business/documents/documento_clave.h"

class TParteInventario : public TDocumentoClave<TDocumento> {
 public:
  TParteInventario() {
    Datos().Tipo = kTipoInventario;
    SetClassName("TParteInventario");
  }
};
