/*
 * Binds a kitchen monitor's table to the code and description kept in the output device data it
 * inherits; the monitor adds no columns.
 */
#include "business/pos/monitor_cocina.h"

const TRegistro<TMonitorCocina>& TMonitorCocina::Declaracion() {
  static const auto d =
      TRegistro<TMonitorCocina>({.nombre = "Monitor de cocina", .longitudCodigo = 8},
                                "MONITORCOCINA")
          .Clave("CODMON_", [](auto& m) -> auto& { return m.DatosDispositivo().Codigo; })
          .Texto("DESCMON", [](auto& m) -> auto& { return m.DatosDispositivo().Descripcion; }).EsDescripcion();
  return d;
}
