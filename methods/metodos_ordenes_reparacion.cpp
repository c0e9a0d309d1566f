// Repair orders on the handheld clients: the days on which orders exist that match
// the client's filters (customer range, routes, series, finished orders).
#include <cstdint>
#include <string>

#include "business/production/orden_reparacion.h"
#include "methods/documentos_dia.h"
#include "methods/marco.h"
#include "methods/server_methods.h"

namespace {

// Finished orders are left out unless `finalizadas` is exactly "S"; so are those
// whose FINALIZADA is NULL.
const char* CondicionFinalizadas(const std::string& finalizadas) {
  return finalizadas == "S" ? "" : "AND OREP.FINALIZADA != 'S' ";
}

void GetFechasOrdenesReparacionJSON(TLlamada& c, TListaJSON& lista, std::int32_t cliIni, std::int32_t cliFin,
                                    TTextoPlano rutas, TFechaHoraEntrada desde, TTextoPlano series,
                                    std::string finalizadas) {
  TFiltroDia filtro{cliIni, cliFin, std::move(rutas), TTextoPlano(""), desde.valor, std::move(series),
                    TTextoPlano("")};
  FechasDia(c, lista,
            ConsultaDia(c, TLecturaDia::Fechas, TOrdenReparacion::kTipoDocumento, CondicionFinalizadas(finalizadas),
                        filtro, TFechaDia::Propia, nullptr, kOrdenesReparacion));
}

}  // namespace

void RegistrarMetodosOrdenesReparacion(TRegistroMetodos& r) {
  r.Registrar<GetFechasOrdenesReparacionJSON>(
      "GetFechasOrdenesReparacionJSON", {"cli_ini", "cli_fin", "rutas", "fecha_desde", "series", "finalizadas"},
      {.acceso = TAcceso::Lectura, .errorLog = "Error exportando fechas de ordenes de reparacion: "});
}
