/*
 * Appends conditions to a query under construction. The clients' list items and dates are bound as
 * parameters, while column names and aliases are joined into the SQL and so must come from code.
 * The list filters hand GrupoOr two forms of one test, per item and for a whole list; the other
 * two add one line or nothing.
 */
#include "methods/filtros_crm.h"

#include <algorithm>
#include <functional>

#include "business/core/consulta.h"

namespace {

// One OR group over `items`, each item one parameter used in every ":?" of
// `condicion`; past TConsulta::kCodigosEnLinea distinct items, all of them in one
// text blob that `larga` compares (a list of thousands of parameters would break
// the statement's message limits).
void GrupoOr(TConsulta& consulta, const std::vector<std::string>& items, const std::string& condicion,
             const std::function<std::string(const std::string& lista)>& larga) {
  if (items.empty()) return;
  std::vector<std::string> distintos;
  for (const std::string& item : items)
    if (item.size() <= TConsulta::kLongitudMaximaCodigo &&
        std::find(distintos.begin(), distintos.end(), item) == distintos.end())
      distintos.push_back(item);
  // The false start lets each item begin with OR. It also decides the case where all items were
  // too long: the group stays " AND ( 1=0  ) " and matches no row, where dropping it would return
  // them all.
  consulta.Linea(" AND ( 1=0 ");
  if (distintos.size() > TConsulta::kCodigosEnLinea) {
    consulta.Linea(" OR " + larga(consulta.ListaEnMemo(distintos)));
  } else {
    for (const std::string& item : distintos) consulta.MismoTexto(condicion, item);
  }
  consulta.Linea(" ) ");
}

}  // namespace

void FiltroOrigenODestino(TConsulta& consulta, const std::vector<std::string>& items, std::string_view origen,
                          std::string_view destino) {
  const std::string o(origen), d(destino);
  GrupoOr(consulta, items, " OR UPPER(" + o + ")=UPPER(:?) OR UPPER(" + d + ")=UPPER(:?) ",
          [&](const std::string& lista) { return TConsulta::EnLista(o, lista) + " OR " + TConsulta::EnLista(d, lista); });
}

void FiltroEmpleados(TConsulta& consulta, const std::vector<std::string>& empleados) {
  FiltroOrigenODestino(consulta, empleados, "EMPLEADO_ORIGEN_", "EMPLEADO_DESTINO_");
}

void FiltroRutas(TConsulta& consulta, const std::vector<std::string>& rutas, std::string_view cliente) {
  const std::string c(cliente);
  GrupoOr(consulta, rutas,
          " OR UPPER(" + c + ".RUTA_)=UPPER(:?) OR UPPER(:?) IN (SELECT UPPER(RUTA_) FROM SUBCUENTA S "
          "WHERE S.CLIENTE_=" + c + ".CLIENTE_) ",
          [&c](const std::string& lista) {
            return TConsulta::EnLista(c + ".RUTA_", lista) + " OR EXISTS (SELECT 1 FROM SUBCUENTA S WHERE S.CLIENTE_=" +
                   c + ".CLIENTE_ AND " + TConsulta::EnLista("S.RUTA_", lista) + ") ";
          });
}

void FiltroActivas(TConsulta& consulta, std::string_view soloActivos, std::string_view prefijo) {
  if (soloActivos != "S") return;
  const std::string c = std::string(prefijo) + "FECHA_BAJA";
  // The literal is month first, the zero date. An end date of today still counts as active.
  consulta.Linea("AND (" + c + " IS NULL OR " + c + " = '12/30/1899' OR " + c + " >= CAST('Now' AS DATE)) ");
}

void FiltroFechaDesde(TConsulta& consulta, TDateTime desde, std::string_view prefijo) {
  if (desde == 0) return;
  const std::string p(prefijo);
  // A row with a planned start but a NULL end is left out: the comparison gives NULL and the
  // second test is false.
  consulta.Linea("AND ( CAST(" + p + "FECHA_PREVISTA_FIN AS DATE) >= :? OR " + p + "FECHA_PREVISTA_INI IS NULL) ",
                 {TValorSQL::Fecha(desde)});
}
