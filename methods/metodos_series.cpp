// The numbering series the clients number their documents with, each carrying the
// company options the client needs to compute documents as the ERP does.
#include <nlohmann/json.hpp>

#include "business/core/consulta.h"
#include "json/registro_json.h"
#include "json/serie_json.h"
#include "methods/exportacion.h"
#include "methods/marco.h"
#include "methods/server_methods.h"
#include "service/session_data.h"

namespace {

// `series`: comma-separated series numbers, empty for all; a number that is no
// series number ("1.5") selects none, an item that is no number fails the call.
void GetSeriesJSON(TLlamada& c, TListaJSON& lista, TTextoPlano series) {
  TConsulta consulta("SELECT " + FormatoSerie().ListaSelect() + " FROM SERIE ");
  consulta.EnterosEnTexto("SERIE_", series.texto, "WHERE");
  const nlohmann::ordered_json opciones = OpcionesSerieJSON(*c.Sesion().ConfigAlmacen);
  Exportar(c, consulta, FormatoSerie(), lista, &opciones);
  c.Log(TNivelLog::Correcto, "Exportadas " + std::to_string(lista.size()) + " series.");
}

}  // namespace

void RegistrarMetodosSeries(TRegistroMetodos& r) {
  r.Registrar<GetSeriesJSON>("GetSeriesJSON", {"series"},
                             {.acceso = TAcceso::Lectura, .configAlmacen = true, .errorLog = "Error exportando series: "});
}
