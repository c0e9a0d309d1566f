#include "business/production/orden_reparacion.h"

#include "business/parties/cliente.h"

TOrdenReparacion::TOrdenReparacion() {
  SetTipo(kTipoDocumento);
  SetClassName("TOrdenReparacion");
}

TOrdenReparacion::~TOrdenReparacion() = default;
