// TMagnitud: a unit of measure (table MAGNITUD); a seller owns two.
#pragma once

#include <string>

#include "business/core/objeto_declarado.h"

struct TDatosMagnitud {
  std::string Magnitud;
  std::string Descripcion;
  bool Sexagesimal = false;
  bool PorCajas = false;
  std::string RetoCodUd;
};

class TMagnitud : public TObjetoDeclarado<TMagnitud, TDatosMagnitud> {
 public:
  static const TRegistro<TMagnitud>& Declaracion();
};
