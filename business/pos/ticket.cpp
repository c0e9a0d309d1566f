#include "business/pos/ticket.h"

TTicket::TTicket() {
  Datos().Tipo = kTipoDocumento;
  SetClassName("TTicket");
  CrearLineas();
}

TTicket::~TTicket() = default;

TLineaVenta& TTicket::NuevaLinea() {
  auto linea = std::make_unique<TLineaVenta>();
  linea->SetDocumento(this);
  return GetLineas()->Agregar(std::move(linea));
}

void TTicket::LimpiarLineas() { GetLineas()->Limpiar(); }
