// TMonitorCocina: a kitchen monitor (table MONITORCOCINA, code CODMON_); an article
// lists the monitors that show it (ARTMONITOR).
#pragma once

#include "business/core/objeto_declarado.h"
#include "business/pos/dispositivo_salida.h"

struct TDatosMonitorCocina {};

class TMonitorCocina : public TObjetoDeclarado<TMonitorCocina, TDatosMonitorCocina, TDispositivoSalida> {
 public:
  static const TRegistro<TMonitorCocina>& Declaracion();

  TMonitorCocina() { SetTablaArticulos("ARTMONITOR"); }
};
