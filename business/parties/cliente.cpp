#include "business/parties/cliente.h"

const TRegistro<TCliente>& TCliente::Declaracion() {
  static const auto d = TRegistro<TCliente>({.nombre = "Cliente", .codigoEntidad = "CLIENTE"}, "CLIENTE")
                            .ClaveEntera("CLIENTE_", &TDatosCliente::Cliente);
  return d;
}
