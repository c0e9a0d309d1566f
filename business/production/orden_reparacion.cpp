#include "business/production/orden_reparacion.h"

#include "business/parties/cliente.h"

TOrdenReparacion::TOrdenReparacion() : FCliente(std::make_unique<TCliente>()) {
  SetTipo(kTipoDocumento);
  SetClassName("TOrdenReparacion");
}

TOrdenReparacion::~TOrdenReparacion() = default;
