// The customer list of the field clients, page by page, over 10,000 customers that
// each have a sub-account, a contact and a vehicle, beside the same reads run as
// plain statements.
//
//   Servicio    GetClientesJSON_V2 over HTTP on loopback, 100 customers a page,
//               every page until the empty one: each customer is loaded whole
//               (its row with its joins, centres, province, country, addresses,
//               contacts, notes, files, seller, sub-accounts, vehicles) and mapped.
//   SqlDirecto  on one connection of the database layer, the page's number list
//               and, per customer, one statement per table the load reads, every
//               row fetched, no business object built.
//
// It prints the time per page of each, their ratio, the statements run per
// customer by each (the database layer's counter) and the process's private
// memory after the first and the last page of the service and every ten pages of
// its last pass (the service runs in this process, so a page that kept what it
// loaded would show here).
//
// Needs the test command's Firebird settings (TAVENOR_FB_PASSWORD,
// TAVENOR_TEST_DB_DIR).
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/banco_servicio.h"
#include "platform/db/ibx.h"
#include "platform/os/process_memory.h"
#include "tests/support/company_database.h"

namespace {

using json = nlohmann::ordered_json;

constexpr const char* kEmpresa = "CLIENTES";
constexpr int kClientes = 10000;
constexpr int kPagina = 100;

TBancoServicio& Entorno() {
  static TBancoServicio banco("bench_clientes", kEmpresa, [](TEntornoServicio& e, const std::string& empresa) {
    e.Ejecutar(empresa, {
        "EXECUTE BLOCK AS DECLARE I INTEGER = 100000; BEGIN WHILE (I < " + std::to_string(100000 + kClientes) +
        ") DO BEGIN "
        "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, NIF, DIRECCION, POBLACION, PROVINCIA_, PAIS_, RUTA_, ACTIVO, "
        "VENDEDOR_CLI, DTO, SALDO, LONGITUD, LATITUD) VALUES (:I, 'Cliente ' || :I, 'B' || :I, 'Calle ' || :I, "
        "'Málaga', 29, 724, 'R01', 'S', '01', 2.5, 100.25, -4.42, 36.72); "
        "INSERT INTO SUBCUENTA (CLIENTE_, NUMERO, DESCRIPCION, RUTA_) VALUES (:I, 1, 'Local', 'R01'); "
        "INSERT INTO CONTACTOCLI (CLIENTE_, NUMEROCONT_, CONTACTO_NOMBRE) VALUES (:I, 1, 'Contacto'); "
        "INSERT INTO AUTOMOVIL (MATRICULA_, CLIENTE_, MODELO) VALUES ('M' || :I, :I, 'Furgoneta'); "
        "I = I + 1; END END"});
    e.Datos().IniServicio().WriteInteger("Exportacion datos", "NumClientes", kPagina);
  });
  return banco;
}

struct Medida {
  double segundosPorPagina = 0;
  double sentenciasPorCliente = 0;
};
Medida gServicio, gDirecto;
std::uint64_t gMemoriaPrimera = 0, gMemoriaUltima = 0;
std::vector<std::uint64_t> gMemoriaCadaDiez;  // after pages 10, 20, … of the last pass

std::uint64_t MemoriaPrivadaKb() {
  const auto m = ReadProcessMemory();
  return m ? m->PrivateKb() : 0;
}

void BM_Servicio(benchmark::State& state) {
  TBancoServicio& b = Entorno();
  std::int64_t paginas = 0, clientes = 0;
  const std::uint64_t sentencias = SentenciasEjecutadas();
  for (auto _ : state) {
    gMemoriaCadaDiez.clear();
    for (int pagina = 0;; ++pagina) {
      const json r = json::parse(b.Llamar("GetClientesJSON_V2", {100000, 199999, "R01", "", pagina, ""}));
      const json& lista = r.at("result").at(1);
      if (r.at("result").at(0) != "") state.SkipWithError(r.dump().substr(0, 200).c_str());
      if (lista.empty()) break;
      ++paginas;
      clientes += static_cast<std::int64_t>(lista.size());
      if (pagina == 0 && gMemoriaPrimera == 0) gMemoriaPrimera = MemoriaPrivadaKb();
      if ((pagina + 1) % 10 == 0) gMemoriaCadaDiez.push_back(MemoriaPrivadaKb());
    }
  }
  gMemoriaUltima = MemoriaPrivadaKb();
  gServicio.sentenciasPorCliente =
      static_cast<double>(SentenciasEjecutadas() - sentencias) / static_cast<double>(std::max<std::int64_t>(clientes, 1));
  state.counters["paginas"] = benchmark::Counter(static_cast<double>(paginas), benchmark::Counter::kAvgIterations);
  state.counters["clientes"] = benchmark::Counter(static_cast<double>(clientes), benchmark::Counter::kAvgIterations);
}

// The statements of one customer's reads, by table.
const char* const kPorCliente[] = {
    "SELECT C.*, FP.*, RT.*, GC.* FROM CLIENTE C LEFT JOIN FORMAPAGO FP ON C.FORMAPAGO_=FP.FORMAPAGO_ "
    "LEFT JOIN RUTA RT ON C.RUTA_=RT.RUTA_ LEFT JOIN GRUPO_CLIENTE GC ON GC.GRUPO_CLIENTE_=C.GRUPO "
    "WHERE C.CLIENTE_ = :C",
    "SELECT * FROM PROVINCIA WHERE PROVINCIA_ = 29 AND PAIS_ = 724 AND :C > 0",
    "SELECT * FROM PAIS P LEFT JOIN PROVINCIA R ON P.PAIS_=R.PAIS_ WHERE P.PAIS_ = 724 AND :C > 0",
    "SELECT * FROM DIRECCIONENVIO WHERE CLIENTE_ = :C",
    "SELECT * FROM CONTACTOCLI WHERE CLIENTE_ = :C ORDER BY NUMEROCONT_",
    "SELECT * FROM OBSERVACIONES WHERE CLIENTE_ = :C",
    "SELECT * FROM FICHERO_CLIENTE WHERE CLIENTE_ = :C",
    "SELECT * FROM VENDEDOR WHERE VENDEDOR_ = '01' AND :C > 0",
    "SELECT * FROM SUBCUENTA WHERE CLIENTE_ = :C ORDER BY NUMERO",
    "SELECT * FROM AUTOMOVIL A LEFT JOIN SUBCUENTA S ON A.CLIENTE_=S.CLIENTE_ AND A.NUMERO=S.NUMERO "
    "WHERE A.CLIENTE_ = :C",
};

void BM_SqlDirecto(benchmark::State& state) {
  TBancoServicio& b = Entorno();
  TIBDatabase bd;
  AbrirBaseDatos(bd, b.Entorno().Servidor(), b.Entorno().FicheroEmpresa(kEmpresa));
  TIBTransaction t(&bd);
  TIBSQL lista(&bd, &t);
  TIBSQL carga(&bd, &t);
  std::int64_t paginas = 0, clientes = 0;
  const std::uint64_t sentencias = SentenciasEjecutadas();
  for (auto _ : state) {
    for (int pagina = 0;; ++pagina) {
      t.StartTransaction();
      lista.SQL().SetText("SELECT FIRST " + std::to_string(kPagina) + " SKIP " + std::to_string(kPagina * pagina) +
                          " DISTINCT(C.CLIENTE_) FROM CLIENTE C LEFT OUTER JOIN SUBCUENTA S ON S.CLIENTE_=C.CLIENTE_ "
                          "WHERE C.CLIENTE_>=100000 AND C.CLIENTE_<=199999 AND C.ACTIVO <> 'N' AND "
                          "((UPPER(C.RUTA_)='R01' OR UPPER(S.RUTA_)='R01')) ORDER BY C.CLIENTE_");
      lista.ExecQuery();
      int n = 0;
      std::size_t columnas = 0;
      for (; !lista.Eof(); lista.Next(), ++n) {
        const std::int32_t numero = lista.Fields(0).AsInteger();
        for (const char* sql : kPorCliente) {
          carga.Close();
          carga.SQL().SetText(sql);
          carga.ParamByName("C").SetAsInteger(numero);
          carga.ExecQuery();
          for (; !carga.Eof(); carga.Next())
            for (int i = 0; i < carga.FieldCount(); ++i) columnas += carga.Fields(i).AsString().size();
          carga.Close();
        }
      }
      benchmark::DoNotOptimize(columnas);
      lista.Close();
      t.Commit();
      if (n == 0) break;
      ++paginas;
      clientes += n;
    }
  }
  gDirecto.sentenciasPorCliente =
      static_cast<double>(SentenciasEjecutadas() - sentencias) / static_cast<double>(std::max<std::int64_t>(clientes, 1));
  state.counters["paginas"] = benchmark::Counter(static_cast<double>(paginas), benchmark::Counter::kAvgIterations);
  state.counters["clientes"] = benchmark::Counter(static_cast<double>(clientes), benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_SqlDirecto)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
// Two passes: in the first each page's list text (its own SKIP) fills the
// connection's cache of prepared statements up to its 64 entries; the second
// shows the memory of pages with the caches full.
BENCHMARK(BM_Servicio)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// Keeps each run's time per page for the ratio at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
      const double paginas = run.counters.at("paginas");
      Medida& m = run.benchmark_name().rfind("BM_Servicio", 0) == 0 ? gServicio : gDirecto;
      m.segundosPorPagina = run.real_accumulated_time / static_cast<double>(run.iterations) / paginas;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  try {
    Entorno();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_clientes: %s\n", e.what());
    return 1;
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("per page: servicio %.1f ms, sql %.1f ms, servicio/sql = %.2f\n", gServicio.segundosPorPagina * 1e3,
              gDirecto.segundosPorPagina * 1e3, gServicio.segundosPorPagina / gDirecto.segundosPorPagina);
  std::printf("statements per customer: servicio %.1f, sql %.1f\n", gServicio.sentenciasPorCliente,
              gDirecto.sentenciasPorCliente);
  std::printf("private memory: %llu KB after the first page, %llu KB after the last; cores %u\n",
              static_cast<unsigned long long>(gMemoriaPrimera), static_cast<unsigned long long>(gMemoriaUltima),
              std::thread::hardware_concurrency());
  std::printf("private memory every ten pages (KB):");
  for (const std::uint64_t kb : gMemoriaCadaDiez) std::printf(" %llu", static_cast<unsigned long long>(kb));
  std::printf("\n");
  benchmark::Shutdown();
  return 0;
}
