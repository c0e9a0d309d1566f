// TCliente: a customer (table CLIENTE, integer key CLIENTE_). Every sales document
// holds one.
#pragma once

#include <cstdint>

#include "business/core/objeto_declarado.h"

struct TDatosCliente {
  std::int32_t Cliente = 0;
};

class TCliente : public TObjetoDeclarado<TCliente, TDatosCliente> {
 public:
  static const TRegistro<TCliente>& Declaracion();
};
