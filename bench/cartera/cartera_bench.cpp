// Loading the receivables ledger of one customer with 20,000 movements (10,000
// invoice instalments, each charged and collected, on 1,000 invoices), as the
// collection save does on every call, beside the same rows read through the
// database layer without building anything:
//   Cartera    TCarteraCobros::CargarMovimientosFacturas (its three statements,
//              one movement, due date and invoice key holder per row);
//   Filas      one statement over the same joined rows, every column read.
// At the end the program prints the time ratio Cartera/Filas and the heap the
// loaded ledger holds against the bytes of the rows' values.
//
// Needs the test command's Firebird settings (TAVENOR_FB_PASSWORD,
// TAVENOR_TEST_DB_DIR).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <map>
#include <string>

#include "bench/support/informe_tiempos.h"
#include "business/parties/cliente.h"
#include "business/ledger/cartera.h"
#include "tests/support/company_database.h"

namespace {

constexpr int kCliente = 9001;
constexpr int kPlazos = 10000;

constexpr const char* kFilas =
    "SELECT M.*, V.*, VTO.*, C.PARTIDA, F.SERIEFRA_RECTIFICADA_, F.NUMFRA_RECTIFICADA_, F.FECHA_APERTURA, "
    "S.RECTIFICATIVA FROM MOVIMIENTOCARTERA M JOIN VENCIMIENTOCOBRO V ON M.VENCIMIENTO_=V.VENCIMIENTO_ "
    "JOIN VENCIMIENTO VTO ON VTO.VENCIMIENTO_=V.VENCIMIENTO_ "
    "LEFT OUTER JOIN CONCEPTOCARTERA C ON M.CONCEPTO_=C.CONCEPTO_ AND M.TIPO_=C.TIPO_ "
    "LEFT OUTER JOIN SERIE S ON S.SERIE_=V.SERIE_ "
    "LEFT OUTER JOIN FACTURA F ON V.SERIE_=F.SERIE_ AND V.FACTURA_=F.FACTURA_ "
    "WHERE V.CLIENTE_=:CLIENTE_ ORDER BY M.VENCIMIENTO_, M.NUMERO";

TCompanyTestDatabase& Base() {
  static TCompanyTestDatabase* db = [] {
    auto* d = new TCompanyTestDatabase("bench_cartera");
    d->Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE, CTACONTABLE) VALUES (9001, 'Cartera', '4300009001')");
    d->Exec("INSERT INTO CONCEPTOCARTERA VALUES (1, 'C', 'Cobro', 'H', '5700000')");
    d->Exec("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 1000) DO BEGIN "
            "INSERT INTO FACTURA (SERIE_, FACTURA_, CLIENTE_, FECHA_APERTURA) VALUES (1, :I, 9001, "
            "DATEADD(:I MINUTE TO TIMESTAMP '2026-01-01 09:00:00')); I = I + 1; END END");
    d->Exec("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= " + std::to_string(kPlazos) +
            ") DO BEGIN "
            "INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, FECHA, CONCEPTO, IMPORTE, TIPOPAGO) VALUES (:I, 'C', "
            "DATEADD(:I DAY TO DATE '2026-01-01'), 'Plazo ' || :I, 100, 'CH'); "
            "INSERT INTO VENCIMIENTOCOBRO (VENCIMIENTO_, CLIENTE_, SERIE_, FACTURA_, NUMERO, COBRADO) VALUES "
            "(:I, 9001, 1, MOD(:I, 1000) + 1, 1, 'S'); "
            "INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, FECHA, TIPO_, CONCEPTO, DEBE, HABER, "
            "CONTABILIZADO, USADO) VALUES (:I, 1, DATEADD(:I DAY TO DATE '2026-01-01'), 'C', 'Plazo ' || :I, 100, "
            "0, 'N', 0); "
            "INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, FECHA, TIPO_, CONCEPTO_, CONCEPTO, DEBE, HABER, "
            "CONTABILIZADO, SUBTIPO, USADO, VTO_REF, NUM_REF, VENDEDOR_) VALUES (:I, 2, "
            "DATEADD(:I DAY TO DATE '2026-01-02'), 'C', 1, 'Cobro ' || :I, 0, 100, 'N', 'F', 0, :I, 1, '01'); "
            "I = I + 1; END END");
    d->Transaction().Commit();
    d->Transaction().StartTransaction();
    return d;
  }();
  return *db;
}

std::size_t HeapEnUso() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

std::map<std::string, double>& Memoria() {
  static std::map<std::string, double> m;
  return m;
}

void Anotar(benchmark::State& state, const std::string& nombre, std::size_t antes, std::size_t despues) {
  state.SetItemsProcessed(state.iterations() * 2 * kPlazos);
  Memoria()[nombre] = static_cast<double>(despues - antes);
  state.counters["KB"] = static_cast<double>(despues - antes) / 1024;
}

void BM_Cartera(benchmark::State& state) {
  TCompanyTestDatabase& db = Base();
  TCliente cliente;
  cliente.Datos().Cliente = kCliente;
  std::size_t antes = 0, despues = 0;
  for (auto _ : state) {
    state.PauseTiming();
    cliente.GetCartera().Limpiar();
    antes = HeapEnUso();
    state.ResumeTiming();
    cliente.GetCartera().CargarMovimientosFacturas(db.Query(), false);
    state.PauseTiming();
    despues = HeapEnUso();
    if (cliente.GetCartera().GetCount() != 2 * kPlazos) state.SkipWithError("ledger incomplete");
    state.ResumeTiming();
  }
  Anotar(state, "Cartera", antes, despues);
}

void BM_Filas(benchmark::State& state) {
  TCompanyTestDatabase& db = Base();
  TIBQuery& q = db.Query();
  std::size_t antes = 0, despues = 0;
  for (auto _ : state) {
    state.PauseTiming();
    q.Close();
    antes = HeapEnUso();
    state.ResumeTiming();
    q.SetSQL(kFilas);
    q.ParamByName("CLIENTE_").SetAsInteger(kCliente);
    q.Open();
    std::size_t leido = 0;
    for (; !q.Eof(); q.Next())
      for (int i = 0; i < q.FieldCount(); ++i) leido += q.Fields(i).IsNull() ? 0 : q.Fields(i).AsString().size();
    benchmark::DoNotOptimize(leido);
    state.PauseTiming();
    despues = antes + leido;
    if (q.RecordCount() != 2 * kPlazos) state.SkipWithError("rows missing");
    state.ResumeTiming();
  }
  q.Close();
  Anotar(state, "Filas", antes, despues);
}

BENCHMARK(BM_Filas)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Cartera)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TInformeTiempos informe;
  benchmark::RunSpecifiedBenchmarks(&informe);
  const double cartera = informe.Tiempo("BM_Cartera"), filas = informe.Tiempo("BM_Filas");
  if (filas > 0)
    std::printf("\nCartera/Filas time: %.2f (%.1f ms against %.1f ms for %d movements)\n", cartera / filas, cartera,
                filas, 2 * kPlazos);
  if (Memoria()["Filas"] > 0)
    std::printf("Ledger's heap %.0f KB (%.2f KB a movement) against %.0f KB of row values: %.1f times\n",
                Memoria()["Cartera"] / 1024, Memoria()["Cartera"] / 1024 / (2 * kPlazos), Memoria()["Filas"] / 1024,
                Memoria()["Cartera"] / Memoria()["Filas"]);
  benchmark::Shutdown();
  return 0;
}
