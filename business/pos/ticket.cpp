#include "business/pos/ticket.h"

#include <stdexcept>

namespace {

[[noreturn]] void SinPersistencia(const char* operacion) {
  throw std::logic_error(std::string("TTicket::") + operacion + ": el servicio no carga ni guarda tickets");
}

}  // namespace

TTicket::TTicket() {
  SetTipo(kTipoDocumento);
  SetClassName("TTicket");
  CrearLineas();
}

TTicket::~TTicket() = default;

TLineaVenta& TTicket::GetLinea(int index) const {
  if (index < 0 || index >= GetCount()) throw std::out_of_range("Índice de lista fuera de límites");
  return *(*GetLineas())[static_cast<std::size_t>(index)];
}

TLineaVenta& TTicket::NuevaLinea() {
  auto linea = std::make_unique<TLineaVenta>();
  linea->SetDocumento(this);
  return *GetLineas()->emplace_back(std::move(linea));
}

void TTicket::LimpiarLineas() { GetLineas()->clear(); }

std::string TTicket::GetDescripcion() const { return {}; }

int TTicket::Eliminar(TIBSQL&) { SinPersistencia("Eliminar"); }
int TTicket::Modificar(TIBSQL&) { SinPersistencia("Modificar"); }
int TTicket::Insertar(TIBSQL&) { SinPersistencia("Insertar"); }
int TTicket::Consultar(TIBQuery&) { SinPersistencia("Consultar"); }
void TTicket::LeerCabecera(TIBCustomStatement&) { SinPersistencia("LeerCabecera"); }
bool TTicket::ExisteDocumento(TIBQuery&) { SinPersistencia("ExisteDocumento"); }
int TTicket::CargarLineas(TIBQuery&) { SinPersistencia("CargarLineas"); }
int TTicket::EliminarLineas(TIBSQL&) { SinPersistencia("EliminarLineas"); }
