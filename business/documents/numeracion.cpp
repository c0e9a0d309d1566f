#include "business/documents/numeracion.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "business/core/avisos.h"
#include "business/core/bloqueo.h"
#include "platform/db/espera_bloqueo.h"

namespace {

// Ascending stored numbers from the open query: the candidate moves past each one
// it meets and stops at the first gap, or at the largest number a document can
// have.
std::int32_t PrimerHueco(TIBQuery& query, std::int32_t candidato) {
  query.Open();
  for (; !query.Eof() && candidato < std::numeric_limits<std::int32_t>::max(); query.Next()) {
    const std::int32_t usado = query.Fields(0).AsInteger();
    if (usado > candidato) break;
    if (usado == candidato) ++candidato;
  }
  query.Close();
  return candidato;
}

// The first free number at or above `suelo` among the rows of the declared
// table that share the document's key but for its number.
std::int32_t PrimerLibreDeclarado(TIBQuery& query, const TLugarNumero& lugar, std::int32_t suelo) {
  const TDeclaracion& d = lugar.declaracion;
  const std::vector<const TColumna*> claves = d.ColumnasClave();
  const std::vector<TValorSQL> valores = d.ValoresClave(lugar.documento);
  const std::string numero(lugar.columnaNumero);
  std::string sql = "SELECT " + numero + " FROM " + d.Tabla(lugar.variante) + " WHERE " + numero + " >= :INICIO";
  std::vector<std::pair<std::string, const TValorSQL*>> iguales;
  bool conNumero = false;
  for (std::size_t i = 0; i < claves.size(); ++i) {
    if (!claves[i]->EstaEn(lugar.variante)) continue;
    const std::string& nombre = claves[i]->NombreEn(lugar.variante);
    if (nombre == numero) {
      conNumero = true;
      continue;
    }
    sql += " AND " + nombre + " = :" + nombre;
    iguales.emplace_back(nombre, &valores[i]);
  }
  if (!conNumero) throw std::logic_error(d.Identidad().nombre + ": " + numero + " no es columna de su clave");
  sql += " ORDER BY " + numero;
  query.Close();
  query.SQL().SetText(sql);
  const std::int32_t candidato = std::max(suelo, std::int32_t{1});
  query.ParamByName("INICIO").SetAsInteger(candidato);
  for (const auto& [nombre, valor] : iguales) EnlazarCampo(query.ParamByName(nombre), valor->valor, valor->tipo);
  return PrimerHueco(query, candidato);
}

std::int32_t Suelo(const TSerie& serie, const TClaseNumeracion& d) {
  if (d.desdeUno) return 1;
  std::int32_t suelo = serie.Datos().Contador(d.contador);
  if (d.inicio) suelo = std::max(suelo, serie.Datos().Contador(*d.inicio));
  // Number 0 means "not numbered yet" to every document.
  return std::max(suelo, std::int32_t{1});
}

// The counter writer of the kind, with a lock conflict turned into ESerieOcupada.
int EscribirContador(TSerie& serie, const TClaseNumeracion& d, std::int32_t valor, TIBSQL& sql) {
  try {
    return serie.ActualizarContador(d.contador, sql, valor);
  } catch (const EIBError& e) {
    if (EsConflictoDeBloqueo(e)) {
      sql.Close();
      throw ESerieOcupada(serie.Datos().Serie);
    }
    throw;
  }
}

}  // namespace

ESerieOcupada::ESerieOcupada(std::int32_t serie)
    : std::runtime_error("La serie " + std::to_string(serie) +
                         " está siendo numerada por otra operación. Vuelva a intentarlo."),
      serie_(serie) {}

std::int32_t PrimerNumeroLibre(TIBQuery& query, const TBusquedaNumero& b) {
  const std::string numero = b.columnaNumero;
  const bool porSerie = *b.columnaSerie != '\0';
  std::string sql = std::string("SELECT ") + numero + " FROM " + b.tabla + " WHERE " + numero + " >= :INICIO";
  if (porSerie) sql += std::string(" AND ") + b.columnaSerie + " = :SERIE";
  if (b.tipo) sql += " AND TIPO_ = :TIPO";
  sql += " ORDER BY " + numero;

  query.Close();
  query.SQL().SetText(sql);
  const std::int32_t candidato = std::max(b.suelo, std::int32_t{1});
  query.ParamByName("INICIO").SetAsInteger(candidato);
  if (porSerie) query.ParamByName("SERIE").SetAsInteger(b.serie);
  if (b.tipo) query.ParamByName("TIPO").SetAsInteger(*b.tipo);
  return PrimerHueco(query, candidato);
}

std::int32_t SueloNumeracion(const TSerie& serie, const TClaseNumeracion& clase) { return Suelo(serie, clase); }

std::int32_t PrimerNumeroLibre(const TSerie& serie, const TClaseNumeracion& clase, TIBQuery& query) {
  const TTablaNumeracion& t = clase.tabla;
  if (t.tabla == nullptr)
    throw std::logic_error("La numeración del contador " + std::string(ColumnaContador(clase.contador)) +
                           " se busca en la declaración de su clase");
  std::optional<std::int32_t> tipo;
  if (t.tipo != 0) tipo = t.tipo;
  return PrimerNumeroLibre(query, {t.tabla, t.columnaNumero, t.columnaSerie, serie.Datos().Serie, tipo, Suelo(serie, clase)});
}

namespace {

// Numbers with the first free number `buscar` finds in the locked series.
template <class F>
std::int32_t Numerar(TSerie& serie, const TClaseNumeracion& d, TIBQuery& query, TIBSQL& sql, F buscar,
                     bool bloqueada = false) {
  // Locked first: the search then sees every number a save committed before it,
  // and none can be taken until this transaction ends.
  if (!bloqueada) BloquearSerie(serie, query);
  const std::int32_t numero = buscar();
  if (EscribirContador(serie, d, numero + 1, sql) > 0) return numero;
  // Without its row the counter cannot move. The cash register takes the loaded
  // counter minus one, as it always has; any other document could be handed a
  // number twice, so it is refused.
  if (d.desdeUno) return serie.Datos().Contador(d.contador) - 1;
  throw std::runtime_error("No existe la serie " + std::to_string(serie.Datos().Serie));
}

}  // namespace

std::int32_t NumerarDocumento(TSerie& serie, const TClaseNumeracion& clase, TIBQuery& query, TIBSQL& sql,
                              bool bloqueada) {
  return Numerar(serie, clase, query, sql, [&] { return PrimerNumeroLibre(serie, clase, query); }, bloqueada);
}

std::int32_t PrimerNumeroLibre(const TSerie& serie, const TClaseNumeracion& clase, const TLugarNumero& lugar,
                               TIBQuery& query) {
  return PrimerLibreDeclarado(query, lugar, Suelo(serie, clase));
}

std::int32_t NumerarDocumento(TSerie& serie, const TClaseNumeracion& clase, const TLugarNumero& lugar, TIBQuery& query,
                              TIBSQL& sql, bool bloqueada) {
  return Numerar(serie, clase, query, sql, [&] { return PrimerNumeroLibre(serie, clase, lugar, query); }, bloqueada);
}

bool BloquearSerie(TSerie& serie, TIBQuery& query, bool contadores) {
  ExigirTransaccionActiva(query);
  const TDeclaracion& declaracion = TSerie::Declaracion();
  const TIBDatabase* bd = query.Database();
  bool existe = false;
  try {
    EsperarBloqueo(bd != nullptr ? bd->EsperaBloqueo() : std::chrono::milliseconds{0}, [&] {
      query.Close();
      query.SQL().SetText(contadores ? declaracion.SqlConsultar() + " WITH LOCK" : declaracion.SqlBloquear());
      declaracion.Enlazar(serie, query);
      query.Open();
    });
    existe = !query.Eof();
    if (contadores && existe) {
      TSerie leida;
      leida.LeerDeDataSet(query);
      serie.Datos().Contadores = leida.Datos().Contadores;
    }
  } catch (const EIBError& e) {
    query.Close();
    if (!EsConflictoDeBloqueo(e)) throw;
    Avisar(TNivelLog::Informacion, "Serie " + std::to_string(serie.Datos().Serie) + " bloqueada: " + e.what());
    throw ESerieOcupada(serie.Datos().Serie);
  }
  query.Close();
  return existe;
}

int RegistrarNumeroPropio(TSerie& serie, const TClaseNumeracion& clase, std::int32_t numero, TIBSQL& sql,
                          bool bloqueada) {
  const TClaseNumeracion& d = clase;
  if (!bloqueada) {
    TIBQuery query(sql.Database(), sql.Transaction());
    BloquearSerie(serie, query);
  }
  if (d.soloAvanza && numero < serie.Datos().Contador(d.contador)) return 0;
  return EscribirContador(serie, d, numero + 1, sql);
}
