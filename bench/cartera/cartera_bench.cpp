// Loading the receivables ledger of one customer, and the payables ledger of one
// supplier, each with 20,000 movements (10,000 invoice instalments, each charged
// and settled, on 1,000 invoices), as the collection save does on every call,
// beside the same rows read through the database layer without building anything:
//   Cartera    TCarteraCobros::CargarMovimientosFacturas (its three statements,
//              one movement, due date and invoice key holder per row);
//   Pagos      TCarteraPagos::CargarMovimientosFacturas (one purchase invoice
//              per row);
//   Filas, FilasPagos   one statement over the same joined rows, every column read.
// At the end the program prints the time ratios Cartera/Filas and Pagos/FilasPagos
// and the heap each loaded ledger holds against the bytes of the rows' values.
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
#include "business/parties/proveedor.h"
#include "business/ledger/cartera.h"
#include "tests/support/company_database.h"

namespace {

constexpr int kCliente = 9001;
// Each instalment gives two movements, so a full ledger has 2 * kPlazos = 20,000. The customer's
// due dates take numbers 1 to kPlazos and the supplier's start at 100001, so above 100,000 the two
// ranges would meet on VENCIMIENTO_.
constexpr int kPlazos = 10000;

// The charge of each instalment has no CONCEPTO_, so the concept has to come through an outer
// join: an inner one would drop those rows and leave 10,000 of the 20,000.
constexpr const char* kFilas =
    "SELECT M.*, V.*, VTO.*, C.PARTIDA, F.SERIEFRA_RECTIFICADA_, F.NUMFRA_RECTIFICADA_, F.FECHA_APERTURA, "
    "S.RECTIFICATIVA FROM MOVIMIENTOCARTERA M JOIN VENCIMIENTOCOBRO V ON M.VENCIMIENTO_=V.VENCIMIENTO_ "
    "JOIN VENCIMIENTO VTO ON VTO.VENCIMIENTO_=V.VENCIMIENTO_ "
    "LEFT OUTER JOIN CONCEPTOCARTERA C ON M.CONCEPTO_=C.CONCEPTO_ AND M.TIPO_=C.TIPO_ "
    "LEFT OUTER JOIN SERIE S ON S.SERIE_=V.SERIE_ "
    "LEFT OUTER JOIN FACTURA F ON V.SERIE_=F.SERIE_ AND V.FACTURA_=F.FACTURA_ "
    "WHERE V.CLIENTE_=:CLIENTE_ ORDER BY M.VENCIMIENTO_, M.NUMERO";

constexpr const char* kProveedor = "B901";
// The parameter is called CLIENTE_ although it is matched with PROVEEDOR_, because LeerFilas binds
// the party of either side under that one name.
constexpr const char* kFilasPagos =
    "SELECT M.*, V.*, VTO.*, C.PARTIDA, F.FECHA AS FECHA_DOC FROM MOVIMIENTOCARTERA M JOIN VENCIMIENTOPAGO V ON "
    "M.VENCIMIENTO_=V.VENCIMIENTO_ JOIN VENCIMIENTO VTO ON VTO.VENCIMIENTO_=V.VENCIMIENTO_ "
    "LEFT OUTER JOIN CONCEPTOCARTERA C ON M.CONCEPTO_=C.CONCEPTO_ AND M.TIPO_=C.TIPO_ "
    "LEFT OUTER JOIN FACTURACOMPRA F ON F.SERIEFAC_=V.SERIE_ AND F.FACTURA_=V.FACTURA_ "
    "WHERE V.PROVEEDOR_=:CLIENTE_ ORDER BY M.VENCIMIENTO_, M.NUMERO";

// Builds and fills the database on the first call and returns the same object afterwards, so the
// four benchmarks read the same rows.
TCompanyTestDatabase& Base() {
  static TCompanyTestDatabase* db = [] {
    auto* d = new TCompanyTestDatabase("bench_cartera");
    d->Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE, CTACONTABLE) VALUES (9001, 'Cartera', '4300009001')");
    d->Exec("INSERT INTO CONCEPTOCARTERA VALUES (1, 'C', 'Cobro', 'H', '5700000')");
    d->Exec("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 1000) DO BEGIN "
            "INSERT INTO FACTURA (SERIE_, FACTURA_, CLIENTE_, FECHA_APERTURA) VALUES (1, :I, 9001, "
            "DATEADD(:I MINUTE TO TIMESTAMP '2026-01-01 09:00:00')); I = I + 1; END END");
    // MOD(I, 1000) + 1 spreads the instalments over the invoices, ten to each: I = 1 goes to
    // invoice 2, I = 999 to 1000 and I = 1000 back to 1. Movement 1 debits 100; movement 2, dated
    // a day later, credits 100 and refers to movement 1 through VTO_REF and NUM_REF, so each
    // instalment nets to zero.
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
    // The supplier's: due dates 100001 on, each paid.
    d->Exec("INSERT INTO PROVEEDOR (PROVEEDOR_, NOMBRE) VALUES ('B901', 'Cartera')");
    // Number 1 again, told apart from the customer's concept by TIPO_. The queries join on both
    // columns; on CONCEPTO_ alone a settled movement would come out more than once.
    d->Exec("INSERT INTO CONCEPTOCARTERA VALUES (1, 'P', 'Pago', 'D', '5700000')");
    d->Exec("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 1000) DO BEGIN "
            "INSERT INTO FACTURACOMPRA (SERIEFAC_, FACTURA_, PROVEEDOR_, FECHA) VALUES (1, :I, 'B901', "
            "DATEADD(:I MINUTE TO TIMESTAMP '2026-01-01 09:00:00')); I = I + 1; END END");
    d->Exec("EXECUTE BLOCK AS DECLARE I INTEGER = 100001; BEGIN WHILE (I <= " + std::to_string(100000 + kPlazos) +
            ") DO BEGIN "
            "INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, FECHA, CONCEPTO, IMPORTE, TIPOPAGO) VALUES (:I, 'P', "
            "DATEADD(MOD(:I, 1000) DAY TO DATE '2026-01-01'), 'Plazo ' || :I, 100, 'CH'); "
            "INSERT INTO VENCIMIENTOPAGO (VENCIMIENTO_, PROVEEDOR_, SERIE_, FACTURA_, NUMERO, PAGADO) VALUES "
            "(:I, 'B901', 1, MOD(:I, 1000) + 1, 1, 'S'); "
            "INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, FECHA, TIPO_, CONCEPTO, DEBE, HABER, "
            "CONTABILIZADO, USADO) VALUES (:I, 1, DATEADD(MOD(:I, 1000) DAY TO DATE '2026-01-01'), 'P', 'Plazo ' || :I, "
            "0, 100, 'N', 0); "
            "INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, FECHA, TIPO_, CONCEPTO_, CONCEPTO, DEBE, HABER, "
            "CONTABILIZADO, SUBTIPO, USADO, VTO_REF, NUM_REF, VENDEDOR_) VALUES (:I, 2, "
            "DATEADD(MOD(:I, 1000) DAY TO DATE '2026-01-02'), 'P', 1, 'Pago ' || :I, 100, 0, 'N', 'F', 0, :I, 1, "
            "'01'); "
            "I = I + 1; END END");
    // The commit ends the transaction of the inserts, and a new one is left open for the
    // benchmarks, which start none themselves.
    d->Transaction().Commit();
    d->Transaction().StartTransaction();
    return d;
  }();
  return *db;
}

// uordblks counts the bytes malloc has handed out from its arenas and hblkhd those in blocks
// mapped on their own. Large buffers can be in the second, so a sum without it would miss them.
std::size_t HeapEnUso() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

std::map<std::string, double>& Memoria() {
  static std::map<std::string, double> m;
  return m;
}

// Keeps despues - antes as the bytes of this benchmark. Both are unsigned, so despues must not be
// below antes. The library may call a benchmark several times while it settles the iteration
// count; each call overwrites the entry and the last one stays for main.
void Anotar(benchmark::State& state, const std::string& nombre, std::size_t antes, std::size_t despues) {
  state.SetItemsProcessed(state.iterations() * 2 * kPlazos);
  Memoria()[nombre] = static_cast<double>(despues - antes);
  state.counters["KB"] = static_cast<double>(despues - antes) / 1024;
}

// The ledger of one side as the collection save loads it.
template <class Tercero>
void CargarLedger(benchmark::State& state, Tercero& tercero, const std::string& nombre) {
  TCompanyTestDatabase& db = Base();
  std::size_t antes = 0, despues = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The previous iteration's ledger is emptied before the first reading; otherwise its memory
    // would be part of antes and the difference would not be that of one whole ledger.
    tercero.GetCartera().Limpiar();
    antes = HeapEnUso();
    state.ResumeTiming();
    tercero.GetCartera().CargarMovimientosFacturas(db.Query(), false);
    state.PauseTiming();
    despues = HeapEnUso();
    if (tercero.GetCartera().GetCount() != 2 * kPlazos) state.SkipWithError("ledger incomplete");
    state.ResumeTiming();
  }
  Anotar(state, nombre, antes, despues);
}

void BM_Cartera(benchmark::State& state) {
  TCliente cliente;
  cliente.Datos().Cliente = kCliente;
  CargarLedger(state, cliente, "Cartera");
}

void BM_Pagos(benchmark::State& state) {
  TProveedor proveedor;
  proveedor.Datos().Proveedor = kProveedor;
  proveedor.GetCartera().SetProveedor(&proveedor);
  CargarLedger(state, proveedor, "Pagos");
}

// The same rows read without building anything; `enlazar` binds the party.
template <class Enlazar>
void LeerFilas(benchmark::State& state, const char* texto, Enlazar enlazar, const std::string& nombre) {
  TCompanyTestDatabase& db = Base();
  TIBQuery& q = db.Query();
  std::size_t antes = 0, despues = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The query is the database's shared one and is still open from the previous iteration;
    // closing it here keeps that cost out of the time.
    q.Close();
    antes = HeapEnUso();
    state.ResumeTiming();
    q.SetSQL(texto);
    enlazar(q.ParamByName("CLIENTE_"));
    q.Open();
    // Every column is turned into text so that each value is really read, and nulls add nothing.
    // The total is thus the length of the values as text.
    std::size_t leido = 0;
    for (; !q.Eof(); q.Next())
      for (int i = 0; i < q.FieldCount(); ++i) leido += q.Fields(i).IsNull() ? 0 : q.Fields(i).AsString().size();
    benchmark::DoNotOptimize(leido);
    state.PauseTiming();
    // No heap is measured here: antes + leido makes the difference in Anotar come out as the bytes
    // of the values, which main sets against the ledger's heap.
    despues = antes + leido;
    if (q.RecordCount() != 2 * kPlazos) state.SkipWithError("rows missing");
    state.ResumeTiming();
  }
  q.Close();
  Anotar(state, nombre, antes, despues);
}

void BM_Filas(benchmark::State& state) {
  LeerFilas(state, kFilas, [](TParam& p) { p.SetAsInteger(kCliente); }, "Filas");
}

void BM_FilasPagos(benchmark::State& state) {
  LeerFilas(state, kFilasPagos, [](TParam& p) { p.SetAsString(kProveedor); }, "FilasPagos");
}

BENCHMARK(BM_Filas)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Cartera)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_FilasPagos)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Pagos)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TInformeTiempos informe;
  benchmark::RunSpecifiedBenchmarks(&informe);
  // The first pair spells out its type so that the list's element type can be deduced; the second
  // is then converted to it.
  for (const auto& [ledger, filas] : {std::pair<std::string, std::string>{"Cartera", "Filas"}, {"Pagos", "FilasPagos"}}) {
    const double t = informe.Tiempo("BM_" + ledger), base = informe.Tiempo("BM_" + filas);
    if (base > 0)
      std::printf("\n%s/%s time: %.2f (%.1f ms against %.1f ms for %d movements)\n", ledger.c_str(), filas.c_str(),
                  t / base, t, base, 2 * kPlazos);
    // operator[] adds a zero for a benchmark that did not run, for example under a filter, so this
    // test leaves the line out instead of dividing by zero. With 20,480,000 bytes held, the line
    // gives 20,000 KB and 1.00 KB a movement.
    if (Memoria()[filas] > 0)
      std::printf("%s heap %.0f KB (%.2f KB a movement) against %.0f KB of row values: %.1f times\n", ledger.c_str(),
                  Memoria()[ledger] / 1024, Memoria()[ledger] / 1024 / (2 * kPlazos), Memoria()[filas] / 1024,
                  Memoria()[ledger] / Memoria()[filas]);
  }
  benchmark::Shutdown();
  return 0;
}
