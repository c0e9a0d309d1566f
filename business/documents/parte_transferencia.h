// TParteTransferencia: the warehouse transfer (kind 20, PARTEALMACEN). Held here
// by its keys (type, series, number).
#pragma once

#include "business/documents/parte_inventario.h"

class TParteTransferencia : public TParteInventario {
 public:
  TParteTransferencia() {
    Datos().Tipo = kTipoTransferencia;
    SetClassName("TParteTransferencia");
  }
};
