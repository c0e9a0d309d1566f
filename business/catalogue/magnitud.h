// TMagnitud: a unit of measure (table MAGNITUD, text key MAGNITUD_ of 2). The
// by-boxes flag makes prices and lines convert between units and boxes; the
// sexagesimal flag and the RETO unit code are only carried. The insert stores the
// code upper-cased (the object keeps the code it was given); a row without one of
// the other columns leaves that member as it was.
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
