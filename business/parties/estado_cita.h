// TEstadoCita: a state of the appointment book (pending, confirmed, attended…)
// with a name and a display colour (table ESTADOCITA, integer code ESTADO_).
// Nothing in the service creates one; the class keeps the library whole.
#pragma once

#include <cstdint>
#include <string>

#include "business/core/objeto_declarado.h"

struct TDatosEstadoCita {
  std::string Nombre;
  std::string Descripcion;
  std::int32_t Color = 0;
  std::int32_t Estado = 0;
};

class TEstadoCita : public TObjetoDeclarado<TEstadoCita, TDatosEstadoCita> {
 public:
  static const TRegistro<TEstadoCita>& Declaracion();
};
