// The actions of one customer with 1,000 actions, beside the same reads run as
// plain statements.
//
//   Servicio    GetAccionesJSON over HTTP on loopback: the number list, then each
//               action loaded whole (its row, channel, state, both employees, the
//               customer, its sub-account, parent, files) and mapped with its
//               linked documents.
//   SqlDirecto  on one connection of the database layer, the number list and,
//               per action, one statement per table the load reads, every row
//               fetched, no business object built.
//
// It prints the time of each, their ratio and the statements run per action by
// each (the database layer's counter).
//
// Needs the test command's Firebird settings (TAVENOR_FB_PASSWORD,
// TAVENOR_TEST_DB_DIR).
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/banco_servicio.h"
#include "platform/db/ibx.h"
#include "tests/support/company_database.h"

namespace {

using json = nlohmann::ordered_json;

constexpr const char* kEmpresa = "ACCIONES";
constexpr int kAcciones = 1000;
constexpr int kCliente = 1;

TBancoServicio& Entorno() {
  static TBancoServicio banco("bench_acciones", kEmpresa, [](TEntornoServicio& e, const std::string& empresa) {
    e.Ejecutar(empresa, {
        "EXECUTE BLOCK AS DECLARE I INTEGER = 10000; BEGIN WHILE (I < " + std::to_string(10000 + kAcciones) +
        ") DO BEGIN "
        "INSERT INTO CERM_ACCION (ACCION_, CANAL_, ESTADO_, EMPLEADO_ORIGEN_, EMPLEADO_DESTINO_, CLIENTE_, "
        "SUBCUENTA_, ACCION_PADRE_, ASUNTO, DESCRIPCION, FECHA_ALTA, FECHA_PREVISTA_INI, FECHA_PREVISTA_FIN, "
        "MEDIDA_RESOL, VALIDADO, TIMEUPDATE) VALUES (:I, 'VIS', 'PTE', '01', '02', " + std::to_string(kCliente) +
        ", 1, 1, 'Visita ' || :I, 'Revisión', '2024-01-01 09:00:00', '2024-02-01 10:00:00', "
        "'2024-02-01 11:00:00', 'H', 'N', '2024-01-01 09:00:00'); "
        "INSERT INTO CERM_ACC_SAL_ALM (ACCION_, TIPO_, SERIE_, NUMERO_) VALUES (:I, 10, 1, :I); "
        "I = I + 1; END END"});
  });
  return banco;
}

struct Medida {
  double segundos = 0;
  double sentenciasPorAccion = 0;
};
Medida gServicio, gDirecto;

void Contar(benchmark::State& state, Medida& m, std::uint64_t sentencias, std::int64_t acciones) {
  m.sentenciasPorAccion = static_cast<double>(SentenciasEjecutadas() - sentencias) /
                          static_cast<double>(std::max<std::int64_t>(acciones, 1));
  state.counters["acciones"] = benchmark::Counter(static_cast<double>(acciones), benchmark::Counter::kAvgIterations);
}

void BM_Servicio(benchmark::State& state) {
  TBancoServicio& b = Entorno();
  std::int64_t acciones = 0;
  const std::uint64_t sentencias = SentenciasEjecutadas();
  for (auto _ : state) {
    const json r = json::parse(b.Llamar("GetAccionesJSON", {kCliente, "", "", "1899-12-30 00:00:00.000", "N"}));
    if (r.at("result").at(0) != "") state.SkipWithError(r.dump().substr(0, 200).c_str());
    acciones += static_cast<std::int64_t>(r.at("result").at(1).size());
  }
  Contar(state, gServicio, sentencias, acciones);
}

// The statements of one action's reads, by table.
const char* const kPorAccion[] = {
    "SELECT * FROM CERM_ACCION WHERE ACCION_ = :A",
    "SELECT * FROM CERM_CANAL WHERE CANAL_ = 'VIS' AND :A > 0",
    "SELECT * FROM CERM_ESTADO WHERE ESTADO_ = 'PTE' AND :A > 0",
    "SELECT * FROM VENDEDOR WHERE VENDEDOR_ = '01' AND :A > 0",
    "SELECT * FROM VENDEDOR WHERE VENDEDOR_ = '02' AND :A > 0",
    "SELECT * FROM CLIENTE WHERE CLIENTE_ = 1 AND :A > 0",
    "SELECT * FROM SUBCUENTA WHERE CLIENTE_ = 1 AND NUMERO = 1 AND :A > 0",
    "SELECT * FROM CERM_ACCION WHERE ACCION_ = 1 AND :A > 0",
    "SELECT * FROM FICHERO_ACCION WHERE ACCION_ = :A",
    "SELECT ACCION_, TIPO_, SERIE_, NUMERO_ FROM CERM_ACC_SAL_ALM WHERE ACCION_ = :A",
};

void BM_SqlDirecto(benchmark::State& state) {
  TBancoServicio& b = Entorno();
  TIBDatabase bd;
  AbrirBaseDatos(bd, b.Entorno().Servidor(), b.Entorno().FicheroEmpresa(kEmpresa));
  TIBTransaction t(&bd);
  TIBSQL lista(&bd, &t);
  TIBSQL carga(&bd, &t);
  std::int64_t acciones = 0;
  const std::uint64_t sentencias = SentenciasEjecutadas();
  for (auto _ : state) {
    t.StartTransaction();
    lista.SQL().SetText("SELECT ACCION_ FROM CERM_ACCION CA WHERE CLIENTE_ = " + std::to_string(kCliente) +
                        " ORDER BY ACCION_ ASC");
    lista.ExecQuery();
    std::size_t columnas = 0;
    for (; !lista.Eof(); lista.Next(), ++acciones) {
      const std::int32_t numero = lista.Fields(0).AsInteger();
      for (const char* sql : kPorAccion) {
        carga.Close();
        carga.SQL().SetText(sql);
        carga.ParamByName("A").SetAsInteger(numero);
        carga.ExecQuery();
        for (; !carga.Eof(); carga.Next())
          for (int i = 0; i < carga.FieldCount(); ++i) columnas += carga.Fields(i).AsString().size();
        carga.Close();
      }
    }
    benchmark::DoNotOptimize(columnas);
    lista.Close();
    t.Commit();
  }
  Contar(state, gDirecto, sentencias, acciones);
}

BENCHMARK(BM_SqlDirecto)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Servicio)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Keeps each run's time for the ratio at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
      Medida& m = run.benchmark_name().rfind("BM_Servicio", 0) == 0 ? gServicio : gDirecto;
      m.segundos = run.real_accumulated_time / static_cast<double>(run.iterations);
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
    std::fprintf(stderr, "bench_acciones: %s\n", e.what());
    return 1;
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("%d actions: servicio %.1f ms, sql %.1f ms, servicio/sql = %.2f\n", kAcciones, gServicio.segundos * 1e3,
              gDirecto.segundos * 1e3, gServicio.segundos / gDirecto.segundos);
  std::printf("statements per action: servicio %.1f, sql %.1f\n", gServicio.sentenciasPorAccion,
              gDirecto.sentenciasPorAccion);
  benchmark::Shutdown();
  return 0;
}
