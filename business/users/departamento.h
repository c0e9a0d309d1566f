// TDepartamento: a department of the company (table DEPARTAMENTO); every seller
// owns one.
#pragma once

#include <string>

#include "business/core/objeto_declarado.h"

struct TDatosDepartamento {
  std::string Departamento;
  std::string Descripcion;
  std::string Observaciones;
};

class TDepartamento : public TObjetoDeclarado<TDepartamento, TDatosDepartamento> {
 public:
  static const TRegistro<TDepartamento>& Declaracion();
};
