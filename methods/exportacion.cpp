/*
 * Builds the SQL fragments and log texts that exports share, and runs a query into a JSON list. A
 * TPagina's size and skip give both the start of its SELECT and the range its log line names. The
 * date conditions begin with AND and end with a space, so they can be chained but need a condition
 * before them.
 */
#include "methods/exportacion.h"

#include <nlohmann/json.hpp>

#include "business/core/consulta.h"
#include "json/registro_json.h"
#include "methods/entradas.h"
#include "platform/db/ibx.h"
#include "service/session_data.h"

std::string TPagina::Select() const {
  return "SELECT FIRST " + std::to_string(FTamano) + " SKIP " + std::to_string(FSalto);
}

std::string TPagina::Rango(std::size_t elementos) const {
  // A skip of 100 with 37 elements gives "del 100 al 137".
  return "del " + std::to_string(FSalto) + " al " + std::to_string(FSalto + static_cast<std::int64_t>(elementos));
}

namespace {

std::string Columna(std::string_view alias, const char* columna) {
  return alias.empty() ? columna : std::string(alias) + "." + columna;
}

}  // namespace

std::string CondicionAlta(std::string_view alias) {
  const std::string alta = Columna(alias, "FECHAALTA");
  return "AND (" + alta + " IS NULL OR " + alta + " <= CAST('Now' AS DATE)) ";
}

std::string CondicionSinBaja(std::string_view alias) {
  const std::string baja = Columna(alias, "FECHABAJA");
  // A FECHABAJA of today already leaves the row out, whereas CondicionAlta admits a FECHAALTA of
  // today. 12/30/1899 is day zero of TDateTime and counts as no date, like NULL.
  return "AND (" + baja + " IS NULL OR " + baja + " = '12/30/1899' OR " + baja + " > CAST('Now' AS DATE)) ";
}

std::string DeLaFamilia(const std::string& familia) { return familia.empty() ? "" : " de la familia " + familia; }

void LogPagina(const TLlamada& c, const TPagina& pagina, std::size_t elementos, const std::string& antes,
               const std::string& despues) {
  if (elementos > 0) c.Log(TNivelLog::Correcto, antes + pagina.Rango(elementos) + despues);
}

void LogContados(const TLlamada& c, std::size_t elementos, const std::string& uno, const std::string& varios,
                 const std::string& resto) {
  // Zero elements log nothing; `uno` is a whole line, while the count goes between `varios` and
  // `resto`.
  if (elementos == 1) c.Log(TNivelLog::Correcto, uno);
  if (elementos > 1) c.Log(TNivelLog::Correcto, varios + std::to_string(elementos) + resto);
}

void Exportar(TLlamada& c, const TConsulta& consulta, const TFormatoJSON& formato, TListaJSON& lista,
              const nlohmann::ordered_json* deLlamada) {
  TIBSQL& filas = c.Sentencia();
  consulta.Ejecutar(filas);
  for (; !filas.Eof(); filas.Next())
    lista.push_back(deLlamada != nullptr ? formato.DeFila(filas, *deLlamada) : formato.DeFila(filas));
  filas.Close();
}
