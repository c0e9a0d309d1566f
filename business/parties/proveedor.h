// TProveedor: a supplier (table PROVEEDOR, text key PROVEEDOR_). Every purchase
// document owns one.
#pragma once

#include <string>

#include "business/core/objeto_declarado.h"

struct TDatosProveedor {
  std::string Proveedor;
};

class TProveedor : public TObjetoDeclarado<TProveedor, TDatosProveedor> {
 public:
  static const TRegistro<TProveedor>& Declaracion();
};
