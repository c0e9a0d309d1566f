// The property values of the lines of the sales documents of one day, for the
// handheld to show beside the day's documents.
#include <nlohmann/json.hpp>

#include "methods/documentos_dia.h"
#include "methods/marco.h"
#include "methods/server_methods.h"
#include "platform/db/ibx.h"
#include "platform/rtl/datetime_text.h"
#include "service/session_data.h"

namespace {

// Two published methods share one routine and differ only in the served filter: one passes on the
// filter it receives, the other a default-constructed one. Each packs its loose arguments into a
// TFiltroDia; ValoresPropiedades then has ConsultaDia build the query, opens it and turns each row
// into one element of the list.
constexpr std::int32_t kTipoAlbaran = 10;

void ValoresPropiedades(TLlamada& c, TListaJSON& lista, std::int32_t tipo, const TFiltroDia& filtro,
                        const TFiltroServidos& servidos) {
  // A delivery note counts on its own day and on its invoice's: the served
  // filter plays no part for it.
  const bool albaran = tipo == kTipoAlbaran;
  TIBQuery& filas = c.Consulta();
  // Two choices hang on the same flag and must change together: tipo 10 reads with OFactura, while
  // another tipo, say 3, reads with Propia and the caller's served condition.
  ConsultaDia(c, TLecturaDia::Propiedades, tipo, albaran ? "" : servidos.Condicion(), filtro,
              albaran ? TFechaDia::OFactura : TFechaDia::Propia)
      .Abrir(filas);
  for (; !filas.Eof(); filas.Next()) lista.push_back(ValorPropiedadLinea(filas));
  filas.Close();
  // A day without values leaves no log line. The count is the size of the whole list, so it equals
  // the rows read here only if the list arrives empty.
  if (!lista.empty())
    c.Log(TNivelLog::Correcto, "Exportados " + std::to_string(lista.size()) +
                                   " valores de propiedades de las líneas de documentos del día " +
                                   DateToStr(filtro.fecha));
}

void GetValPropLinSalJSONDatos(TLlamada& c, TListaJSON& lista, std::int32_t tipo, std::int32_t cliIni,
                               std::int32_t cliFin, TTextoPlano rutas, TTextoPlano vendedores, TFechaHoraEntrada dia,
                               TTextoPlano series, TTextoPlano almacenes, TDatos<TFiltroServidos> datos) {
  // The braces fill TFiltroDia by position: swapping rutas and vendedores, both TTextoPlano, would
  // still compile and filter by the wrong lists. The texts are moved from, so they must not be
  // read after this call.
  ValoresPropiedades(c, lista, tipo,
                     {cliIni, cliFin, std::move(rutas), std::move(vendedores), dia.valor, std::move(series),
                      std::move(almacenes)},
                     datos);
}

void GetValPropLinSalJSON(TLlamada& c, TListaJSON& lista, std::int32_t tipo, std::int32_t cliIni,
                          std::int32_t cliFin, TTextoPlano rutas, TTextoPlano vendedores, TFechaHoraEntrada dia,
                          TTextoPlano series, TTextoPlano almacenes) {
  ValoresPropiedades(c, lista, tipo,
                     {cliIni, cliFin, std::move(rutas), std::move(vendedores), dia.valor, std::move(series),
                      std::move(almacenes)},
                     TFiltroServidos());
}

constexpr TMarco kMarcoPropiedades{.acceso = TAcceso::Lectura, .errorLog = "Error exportando valores de propiedades: "};

}  // namespace

void RegistrarMetodosPropiedadesLineas(TRegistroMetodos& r) {
  // The names stand in the same order as the parameters after the list, so a new parameter needs
  // its name at the same position.
  r.Registrar<GetValPropLinSalJSON>(
      "GetValPropLinSalJSON",
      {"tipo_", "cli_ini", "cli_fin", "rutas", "vendedores", "docs_del_dia", "series", "almacenes"},
      kMarcoPropiedades);
  r.Registrar<GetValPropLinSalJSONDatos>(
      "GetValPropLinSalJSONDatos",
      {"tipo_", "cli_ini", "cli_fin", "rutas", "vendedores", "docs_del_dia", "series", "almacenes", "JSONDatos"},
      kMarcoPropiedades);
}
