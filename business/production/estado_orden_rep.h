// TEstadoOrdenRep: one of the shop's repair-order states (table
// ORDEN_REPARACION_ESTADO, text key ESTADO_ of 3): a description, remarks and
// two display colours as the ERP stores colours (0 black, 16777215 white). The
// states mean nothing to the server; a repair order holds the code of its own.
// A state that was neither cleared nor loaded has the colours of Limpiar:
// background 0, font 16777215. Reading needs all five columns. Every operation
// is the declared one, keys bound; database errors reach the caller.
#pragma once

#include <cstdint>
#include <string>

#include "business/core/objeto_declarado.h"

struct TDatosEstadoOrdenRep {
  std::string Estado;
  std::string Descripcion;
  std::int32_t Color = 0;
  std::string Observaciones;
  std::int32_t ColorFuente = 16777215;
};

class TEstadoOrdenRep : public TObjetoDeclarado<TEstadoOrdenRep, TDatosEstadoOrdenRep> {
 public:
  static const TRegistro<TEstadoOrdenRep>& Declaracion();

  void SetEstado(std::string estado) { Datos().Estado = std::move(estado); }
};
