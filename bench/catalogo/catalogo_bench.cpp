// A full paged export of the catalogue's stock and breakdowns through the service,
// beside the same statements run through Firebird's OO API.
//
// The catalogue is the deterministic one of erp/ (9,000 stock rows, 7,200
// breakdowns in 21,600 warehouse rows). An export walks every family (and the
// articles without family) from page 0 until an empty page, as a client does:
//   Servicio     HTTP on loopback, one connection per call, the session in Pragma;
//   SqlDirecto   the same SQL texts, literal values for the bound ones, on one open
//                attachment, a transaction per page, every row fetched;
//   SqlConexion  the same, attaching and detaching for each page as each call of
//                the service does (it has no attachment pool).
// The argument is the page size written to the settings file. At the end the
// program prints the ratios Servicio/SqlDirecto and Servicio/SqlConexion, the core
// count and the process's memory (the service runs in this process).
//
// Needs the test command's Firebird settings (TAVENOR_FB_PASSWORD,
// TAVENOR_TEST_DB_DIR).
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/banco_servicio.h"
#include "erp/catalogue.h"

namespace {

using json = nlohmann::ordered_json;

constexpr const char* kEmpresa = "CATALOGO";
constexpr const char* kVacia = R"({"result":["",[]]})";

TBancoServicio& Entorno() {
  static TBancoServicio banco("bench_catalogo", kEmpresa, [](TEntornoServicio& e, const std::string& empresa) {
    FillCatalogue(e.Servidor(), e.FicheroEmpresa(empresa));
  });
  return banco;
}

// ------------------------------------------------------------------ exports

// What one export asks for one page of one family: the service call, and the same
// statement with literal values.
struct TExportacion {
  const char* metodo;
  std::function<json(const std::string& familia, int pagina)> entradas;
  std::function<std::string(const std::string& familia, int tamano, int pagina)> sql;
};

std::string CondicionFamilia(const char* conector, const char* columna, const std::string& familia) {
  return std::string(conector) + " (UPPER(" + columna + ")=UPPER('" + familia + "') " +
         (familia.empty() ? std::string(" OR ") + columna + " is null " : "") + " )";
}

std::string Primera(int tamano, int pagina) {
  return "SELECT FIRST " + std::to_string(tamano) + " SKIP " + std::to_string(tamano * pagina);
}

json DatosDesgloses(const std::string& familia, int pagina) {
  return {{"FIELD_ART_INI", "A"}, {"FIELD_ART_FIN", "B"},     {"FIELD_FAMILIA", familia},
          {"FIELD_ALMACEN", ""}, {"FIELD_TIPO_DESGLOSE", "TODOS"}, {"FIELD_ITER", std::to_string(pagina)}};
}

const TExportacion kStock{
    "GetStockArticulosAlmacenJSON_V2",
    [](const std::string& familia, int pagina) { return json{"A", "B", familia, "", pagina}; },
    [](const std::string& familia, int tamano, int pagina) {
      return Primera(tamano, pagina) + " ALMACEN_, ARTICULO_, STOCK, UBICART FROM ARTALMACEN " +
             "WHERE UPPER(ARTICULO_)>=UPPER('A') AND UPPER(ARTICULO_)<=UPPER('B') " +
             CondicionFamilia("AND", "FAMILIA_", familia) + " ORDER BY ALMACEN_, ARTICULO_, STOCK";
    }};

const TExportacion kDesglosesAlmacen{
    "GetDesglosesAlmacenJSON_V4",
    [](const std::string& familia, int pagina) { return json{DatosDesgloses(familia, pagina), "2024-01-01 00:00:00.000"}; },
    [](const std::string& familia, int tamano, int pagina) {
      return Primera(tamano, pagina) + " DA.ALMACEN_, DA.DESGLOSE_, DA.ARTICULO_, DA.STOCK, DA.DESGFECHAALTA " +
             "FROM DESG_ALMACEN DA LEFT JOIN ARTICULO A ON A.ARTICULO_=DA.ARTICULO_ " +
             CondicionFamilia("WHERE", "A.FAMILIA_", familia) + " ORDER BY DA.ALMACEN_, DA.DESGLOSE_, DA.ARTICULO_";
    }};

const TExportacion kDesgloses{
    "GetDesglosesJSON_V4",
    [](const std::string& familia, int pagina) { return json{DatosDesgloses(familia, pagina), "2024-01-01 00:00:00.000"}; },
    [](const std::string& familia, int tamano, int pagina) {
      return Primera(tamano, pagina) +
             " DISTINCT D.DESGLOSE_, D.ARTICULO_, D.TARIFA1, D.TARIFA1S, D.TARIFA2, D.TARIFA2S, D.TARIFA3, "
             "D.TARIFA3S, D.PORTASA, D.IMPTASA, D.IMAGEN, D.FECHACAD FROM DESGLOSE D "
             "LEFT JOIN ARTICULO A ON A.ARTICULO_=D.ARTICULO_ "
             "LEFT JOIN DESG_ALMACEN DA ON DA.ARTICULO_=A.ARTICULO_ AND DA.DESGLOSE_=D.DESGLOSE_ "
             "WHERE UPPER(A.ARTICULO_)>=UPPER('A') AND UPPER(A.ARTICULO_)<=UPPER('B') "
             "AND (A.FECHAALTA IS NULL OR A.FECHAALTA <= CAST('Now' AS DATE)) " +
             CondicionFamilia("AND", "A.FAMILIA_", familia) + " ORDER BY D.DESGLOSE_, D.ARTICULO_";
    }};

// ----------------------------------------------------------- the service

void Servicio(benchmark::State& state, const TExportacion& e) {
  TBancoServicio& b = Entorno();
  b.TamanoPagina(static_cast<int>(state.range(0)));
  std::int64_t llamadas = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (const std::string& familia : FamiliasCatalogo()) {
      for (int pagina = 0;; ++pagina) {
        const std::string respuesta = b.Llamar(e.metodo, e.entradas(familia, pagina));
        ++llamadas;
        bytes += respuesta.size();
        if (respuesta.rfind(R"({"result":["",)", 0) != 0) state.SkipWithError(respuesta.substr(0, 200).c_str());
        if (respuesta == kVacia || respuesta.rfind(R"({"result":["",)", 0) != 0) break;
      }
    }
  }
  state.counters["llamadas"] = benchmark::Counter(static_cast<double>(llamadas), benchmark::Counter::kAvgIterations);
  state.counters["bytes"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}

// --------------------------------------------------------------- raw SQL

void Sql(benchmark::State& state, const TExportacion& e, bool conexionPorPagina) {
  Entorno();
  const int tamano = static_cast<int>(state.range(0));
  std::int64_t paginas = 0;
  std::int64_t filas = 0;
  std::unique_ptr<TConexionCruda> abierta;
  if (!conexionPorPagina) abierta = std::make_unique<TConexionCruda>(Entorno().Entorno(), kEmpresa);
  for (auto _ : state) {
    for (const std::string& familia : FamiliasCatalogo()) {
      for (int pagina = 0;; ++pagina) {
        std::unique_ptr<TConexionCruda> propia;
        if (conexionPorPagina) propia = std::make_unique<TConexionCruda>(Entorno().Entorno(), kEmpresa);
        const int n = (conexionPorPagina ? *propia : *abierta).Pagina(e.sql(familia, tamano, pagina));
        ++paginas;
        filas += n;
        if (n == 0) break;
      }
    }
  }
  state.counters["llamadas"] = benchmark::Counter(static_cast<double>(paginas), benchmark::Counter::kAvgIterations);
  state.counters["filas"] = benchmark::Counter(static_cast<double>(filas), benchmark::Counter::kAvgIterations);
}

void BM_Servicio_Stock(benchmark::State& s) { Servicio(s, kStock); }
void BM_SqlDirecto_Stock(benchmark::State& s) { Sql(s, kStock, false); }
void BM_SqlConexion_Stock(benchmark::State& s) { Sql(s, kStock, true); }
void BM_Servicio_DesglosesAlmacen(benchmark::State& s) { Servicio(s, kDesglosesAlmacen); }
void BM_SqlDirecto_DesglosesAlmacen(benchmark::State& s) { Sql(s, kDesglosesAlmacen, false); }
void BM_SqlConexion_DesglosesAlmacen(benchmark::State& s) { Sql(s, kDesglosesAlmacen, true); }
void BM_Servicio_Desgloses(benchmark::State& s) { Servicio(s, kDesgloses); }
void BM_SqlDirecto_Desgloses(benchmark::State& s) { Sql(s, kDesgloses, false); }
void BM_SqlConexion_Desgloses(benchmark::State& s) { Sql(s, kDesgloses, true); }

// Default page sizes ("NumArticulos" 100 for stock, "NumItems" 500 for breakdowns)
// and pages ten times larger.
#define TAVENOR_EXPORT(nombre, tamano)                                                           \
  BENCHMARK(nombre)->Arg(tamano)->Arg(10 * (tamano))->Unit(benchmark::kMillisecond)->Iterations(3) \
      ->UseRealTime()
TAVENOR_EXPORT(BM_SqlDirecto_Stock, 100);
TAVENOR_EXPORT(BM_SqlConexion_Stock, 100);
TAVENOR_EXPORT(BM_Servicio_Stock, 100);
TAVENOR_EXPORT(BM_SqlDirecto_DesglosesAlmacen, 500);
TAVENOR_EXPORT(BM_SqlConexion_DesglosesAlmacen, 500);
TAVENOR_EXPORT(BM_Servicio_DesglosesAlmacen, 500);
TAVENOR_EXPORT(BM_SqlDirecto_Desgloses, 500);
TAVENOR_EXPORT(BM_SqlConexion_Desgloses, 500);
TAVENOR_EXPORT(BM_Servicio_Desgloses, 500);

}  // namespace

int main(int argc, char** argv) {
  return EjecutarBancos(argc, argv, "bench_catalogo", {"SqlDirecto", "SqlConexion"}, [] { Entorno(); });
}
