#include "business/production/orden_reparacion.h"

#include "business/parties/cliente.h"

TOrdenReparacion::TOrdenReparacion() {
  Datos().Tipo = kTipoDocumento;
  SetClassName("TOrdenReparacion");
}

TOrdenReparacion::~TOrdenReparacion() = default;
