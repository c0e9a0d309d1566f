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
#include <firebird/Interface.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "erp/catalogue.h"
#include "methods/server_methods.h"
#include "platform/os/process_memory.h"
#include "platform/remote/remote_server.h"
#include "platform/rtl/win1252.h"
#include "tests/methods/cliente_http.h"
#include "tests/service/entorno_servicio.h"

namespace {

using json = nlohmann::ordered_json;
using Firebird::IStatus;
using Firebird::ThrowStatusWrapper;

constexpr const char* kEmpresa = "CATALOGO";
constexpr const char* kVacia = R"({"result":["",[]]})";

const std::vector<std::string>& Familias() {
  static const std::vector<std::string> familias = [] {
    std::vector<std::string> f;
    for (int i = 1; i <= 12; ++i) f.push_back((i < 10 ? "F0" : "F") + std::to_string(i));
    f.push_back("");  // the articles without family
    return f;
  }();
  return familias;
}

struct Banco {
  TEntornoServicio entorno{"bench_catalogo"};
  std::unique_ptr<RemoteServer> servidor;
  std::unique_ptr<TClienteHttp> cliente;
  json login;

  Banco() {
    entorno.AnadirEmpresa(kEmpresa);
    FillCatalogue(entorno.Servidor(), entorno.FicheroEmpresa(kEmpresa));
    RemoteServerSettings ajustes;
    ajustes.bind_address = "127.0.0.1";
    ajustes.port = 0;
    servidor = std::make_unique<RemoteServer>(CrearTablaMetodos(entorno.Datos()), ajustes);
    servidor->Start();
    cliente = std::make_unique<TClienteHttp>(servidor->Port());
    login = {{"FIELD_BD", kEmpresa}, {"FIELD_LOGIN", "ana"}, {"FIELD_PASS", CifrarComoCliente("ana123")}};
    if (Post("LoginBDJSON", login.dump()) != R"({"result":["",true]})") throw std::runtime_error("login refused");
  }

  // One POST on a new connection, as the clients send it; the answer's body.
  std::string Post(const std::string& metodo, const std::string& cuerpo) { return cliente->Post(metodo, cuerpo).cuerpo; }

  void TamanoPagina(int tamano) {
    entorno.Datos().IniServicio().WriteInteger("Exportacion datos", "NumArticulos", tamano);
    entorno.Datos().IniServicio().WriteInteger("Exportacion datos", "NumItems", tamano);
  }
};

Banco& Entorno() {
  static Banco banco;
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
  Banco& b = Entorno();
  b.TamanoPagina(static_cast<int>(state.range(0)));
  std::int64_t llamadas = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (const std::string& familia : Familias()) {
      for (int pagina = 0;; ++pagina) {
        json parametros = json::array({b.login});
        for (const json& v : e.entradas(familia, pagina)) parametros.push_back(v);
        const std::string respuesta = b.Post(e.metodo, json{{"_parameters", parametros}}.dump());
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

struct RawConnection {
  RawConnection() : master(Firebird::fb_get_master_interface()), status(master->getStatus()) {
    const TErpServer& s = Entorno().entorno.Servidor();
    provider = master->getDispatcher();
    Firebird::IXpbBuilder* dpb =
        master->getUtilInterface()->getXpbBuilder(&status, Firebird::IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&status, isc_dpb_user_name, s.user.c_str());
    dpb->insertString(&status, isc_dpb_password, s.password.c_str());
    dpb->insertString(&status, isc_dpb_lc_ctype, "WIN1252");
    const std::string name = s.DatabaseName(Entorno().entorno.FicheroEmpresa(kEmpresa));
    att = provider->attachDatabase(&status, name.c_str(), dpb->getBufferLength(&status), dpb->getBuffer(&status));
    dpb->dispose();
  }
  ~RawConnection() {
    att->detach(&status);
    provider->release();
    status.dispose();
  }

  // Runs `sql` in a transaction of its own and fetches every row, decoding the text
  // columns; the number of rows.
  int Pagina(const std::string& sql) {
    ThrowStatusWrapper* st = &status;
    Firebird::ITransaction* tra = att->startTransaction(st, 0, nullptr);
    Firebird::IStatement* stmt =
        att->prepare(st, tra, 0, sql.c_str(), 3, Firebird::IStatement::PREPARE_PREFETCH_METADATA);
    Firebird::IMessageMetadata* meta = stmt->getOutputMetadata(st);
    const unsigned columnas = meta->getCount(st);
    std::string buffer(meta->getMessageLength(st), '\0');
    auto* fila = reinterpret_cast<unsigned char*>(buffer.data());
    Firebird::IResultSet* rs = stmt->openCursor(st, tra, nullptr, nullptr, meta, 0);
    int filas = 0;
    std::size_t caracteres = 0;
    while (rs->fetchNext(st, fila) == IStatus::RESULT_OK) {
      ++filas;
      for (unsigned i = 0; i < columnas; ++i) {
        short nulo;
        std::memcpy(&nulo, fila + meta->getNullOffset(st, i), sizeof nulo);
        if (nulo || meta->getType(st, i) != SQL_VARYING) continue;
        std::uint16_t largo;
        std::memcpy(&largo, fila + meta->getOffset(st, i), sizeof largo);
        caracteres += Win1252ToUtf8(std::string_view(reinterpret_cast<const char*>(fila + meta->getOffset(st, i) + 2), largo)).size();
      }
    }
    benchmark::DoNotOptimize(caracteres);
    rs->close(st);
    meta->release();
    stmt->free(st);
    tra->commit(st);
    return filas;
  }

  Firebird::IMaster* master;
  ThrowStatusWrapper status;
  Firebird::IProvider* provider = nullptr;
  Firebird::IAttachment* att = nullptr;
};

void Sql(benchmark::State& state, const TExportacion& e, bool conexionPorPagina) {
  Entorno();
  const int tamano = static_cast<int>(state.range(0));
  std::int64_t paginas = 0;
  std::int64_t filas = 0;
  std::unique_ptr<RawConnection> abierta;
  if (!conexionPorPagina) abierta = std::make_unique<RawConnection>();
  for (auto _ : state) {
    for (const std::string& familia : Familias()) {
      for (int pagina = 0;; ++pagina) {
        std::unique_ptr<RawConnection> propia;
        if (conexionPorPagina) propia = std::make_unique<RawConnection>();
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

// Keeps each run's time per iteration to print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration && run.iterations > 0)
        times_[run.benchmark_name().substr(0, run.benchmark_name().find("/iterations"))] =
            run.real_accumulated_time / static_cast<double>(run.iterations);
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintRatios() const {
    for (const auto& [nombre, servicio] : times_) {
      if (nombre.rfind("BM_Servicio_", 0) != 0) continue;
      const std::string resto = nombre.substr(std::strlen("BM_Servicio_"));
      const auto directo = times_.find("BM_SqlDirecto_" + resto);
      const auto conexion = times_.find("BM_SqlConexion_" + resto);
      if (directo == times_.end() || conexion == times_.end()) continue;
      std::printf("%-26s servicio/sql = %5.2f  servicio/sql+conexion = %5.2f  (servicio %.0f ms, sql %.0f ms, "
                  "sql+conexion %.0f ms)\n",
                  resto.c_str(), servicio / directo->second, servicio / conexion->second, servicio * 1e3,
                  directo->second * 1e3, conexion->second * 1e3);
    }
  }

 private:
  std::map<std::string, double> times_;
};

// VmHWM of /proc/self/status: the largest resident set the process had.
std::string PicoResidente() {
  std::ifstream status("/proc/self/status");
  for (std::string linea; std::getline(status, linea);)
    if (linea.rfind("VmHWM:", 0) == 0) return linea.substr(6);
  return "?";
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  try {
    Entorno();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_catalogo: %s\n", e.what());
    return 1;
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  const auto memoria = ReadProcessMemory();
  std::printf("cores %u; process memory: private %llu KB now, resident peak%s\n", std::thread::hardware_concurrency(),
              memoria ? static_cast<unsigned long long>(memoria->PrivateKb()) : 0ULL, PicoResidente().c_str());
  benchmark::Shutdown();
  return 0;
}
