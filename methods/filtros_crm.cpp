#include "methods/filtros_crm.h"

#include "business/core/consulta.h"

namespace {

void GrupoOr(TConsulta& consulta, const std::vector<std::string>& items, const std::string& condicion) {
  if (items.empty()) return;
  consulta.Linea(" AND ( 1=0 ");
  for (const std::string& item : items)
    if (item.size() <= TConsulta::kLongitudMaximaCodigo) consulta.MismoTexto(condicion, item);
  consulta.Linea(" ) ");
}

}  // namespace

void FiltroOrigenODestino(TConsulta& consulta, const std::vector<std::string>& items, std::string_view origen,
                          std::string_view destino) {
  GrupoOr(consulta, items,
          " OR UPPER(" + std::string(origen) + ")=UPPER(:?) OR UPPER(" + std::string(destino) + ")=UPPER(:?) ");
}

void FiltroEmpleados(TConsulta& consulta, const std::vector<std::string>& empleados) {
  FiltroOrigenODestino(consulta, empleados, "EMPLEADO_ORIGEN_", "EMPLEADO_DESTINO_");
}

void FiltroRutas(TConsulta& consulta, const std::vector<std::string>& rutas, std::string_view cliente) {
  const std::string c(cliente);
  GrupoOr(consulta, rutas,
          " OR UPPER(" + c + ".RUTA_)=UPPER(:?) OR UPPER(:?) IN (SELECT UPPER(RUTA_) FROM SUBCUENTA S "
          "WHERE S.CLIENTE_=" + c + ".CLIENTE_) ");
}

void FiltroActivas(TConsulta& consulta, std::string_view soloActivos, std::string_view prefijo) {
  if (soloActivos != "S") return;
  const std::string c = std::string(prefijo) + "FECHA_BAJA";
  consulta.Linea("AND (" + c + " IS NULL OR " + c + " = '12/30/1899' OR " + c + " >= CAST('Now' AS DATE)) ");
}

void FiltroFechaDesde(TConsulta& consulta, TDateTime desde, std::string_view prefijo) {
  if (desde == 0) return;
  const std::string p(prefijo);
  consulta.Linea("AND ( CAST(" + p + "FECHA_PREVISTA_FIN AS DATE) >= :? OR " + p + "FECHA_PREVISTA_INI IS NULL) ",
                 {TValorSQL::Fecha(desde)});
}
