// The grid fill of the breakdown dialog on a stock count that takes the stock at
// its date: an article of one lot property with 2,000 breakdowns, each with a
// stock row in the count's warehouse and booked movements. The fill reads the
// stock at the count's date of all breakdowns in one grouped statement. Beside it:
//   Agrupada   the baseline: the same grouped statement through the database
//              layer, its rows read, nothing built;
//   Sumas      the former fill's reads: the two sums per breakdown, the
//              statements prepared once (4,000 statements).
// At the end the program prints the time ratios, the statements each fill runs
// and the resident memory before and after 5 further fills.
//
// Needs the test command's Firebird settings (TAVENOR_FB_PASSWORD,
// TAVENOR_TEST_DB_DIR); runs offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdio>
#include <map>
#include <string>

#include "bench/support/informe_tiempos.h"
#include "business/catalogue/almacen.h"
#include "business/catalogue/articulo.h"
#include "business/catalogue/conjunto_desgloses.h"
#include "business/config/config_almacen.h"
#include "business/documents/parte_inventario.h"
#include "business/lines/linea_transferencia.h"
#include "desktop/seleccion_desglose.h"
#include "platform/db/ib_statement.h"
#include "platform/os/process_memory.h"
#include "tests/desktop/desglose_demo.h"
#include "tests/support/company_database.h"

namespace {

constexpr int kDesgloses = 2000;
constexpr const char* kArticulo = "BENCH-LOTE";

// Carries the statement count from BM_Rejilla to main, which prints it after the run. A benchmark
// that did not run reads as 0, because operator[] inserts a zero.
std::map<std::string, double>& Sentencias() {
  static std::map<std::string, double> s;
  return s;
}

struct TEscenario {
  TCompanyTestDatabase db{"bench_desglose"};
  TConfigAlmacen config{"", nullptr, nullptr};
  TArticulo articulo;
  TAlmacen almacen;
  TParteInventario parte;

  TEscenario() {
    // The inserts below name warehouse D1, property DSLOTE and unit UD without creating them, and
    // count 9001 is read further down; all must already exist at this point.
    CargarDemoDesgloses(db);
    db.Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, MAGNITUD_, FACTOR) VALUES ('BENCH-LOTE', 'Lotes', 'UD', 1)");
    db.Exec("INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('BENCH-LOTE', 'DSLOTE')");
    // Each breakdown gets one stock row and three movements. For I = 8 the entries are 10 + 1 = 11
    // on 1 March and 4 on 12 March, with 3 out on 5 March: 8 in stock before the 12th, 12 from
    // then on. The stored STOCK of 99 equals no such sum.
    db.Exec(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= " + std::to_string(kDesgloses) +
        ") DO BEGIN "
        "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION) VALUES ('DSLOTE', 'B' || :I, 'B' || :I); "
        "INSERT INTO DESGLOSE (ARTICULO_, DESGLOSE_) VALUES ('BENCH-LOTE', :I); "
        "INSERT INTO DESG_PROP_VAL (ARTICULO_, DESGLOSE_, PROPIEDAD_, VALOR_) VALUES ('BENCH-LOTE', :I, 'DSLOTE', "
        "'B' || :I); "
        "INSERT INTO DESG_ALMACEN (ALMACEN_, ARTICULO_, DESGLOSE_, STOCK) VALUES ('D1', 'BENCH-LOTE', :I, 99); "
        "INSERT INTO MOVIMIENTO_STOCK (ART, ALMACEN_, DESGLOSE, ES, CANTIDAD, FECHA) VALUES ('BENCH-LOTE', 'D1', :I, "
        "'E', 10 + MOD(:I, 7), DATE '2026-03-01'); "
        "INSERT INTO MOVIMIENTO_STOCK (ART, ALMACEN_, DESGLOSE, ES, CANTIDAD, FECHA) VALUES ('BENCH-LOTE', 'D1', :I, "
        "'S', 3, DATE '2026-03-05'); "
        "INSERT INTO MOVIMIENTO_STOCK (ART, ALMACEN_, DESGLOSE, ES, CANTIDAD, FECHA) VALUES ('BENCH-LOTE', 'D1', :I, "
        "'E', 4, DATE '2026-03-12'); "
        "I = I + 1; END END");
    // The commit ends the transaction that wrote the rows. The dialog is handed this same
    // transaction object, so it is started again at once.
    db.Transaction().Commit();
    db.Transaction().StartTransaction();
    // Each object is loaded the same way: its key goes into Datos() first, then the Consultar call
    // reads by that key.
    articulo.Datos().Articulo = kArticulo;
    articulo.ConsultarCompleto(db.Query(), true);
    almacen.Datos().Almacen = "D1";
    almacen.ConsultarAlmacen(db.Query(), true);
    parte.GetSerie().Datos().Serie = 1;
    parte.Datos().Numero = 9001;
    parte.Consultar(db.Query());
    // Points the count's first line at the benchmark article in memory only; nothing is written
    // back. The loaded count must therefore have at least one line.
    parte.Lineas().GetItem(0).GetArticulo().Datos().Articulo = kArticulo;
  }
};

// Built on first use and shared by the benchmarks and main. It is held by a pointer that is never
// deleted, so no static destructor runs after main has destroyed the QApplication.
TEscenario& Escenario() {
  static TEscenario* e = new TEscenario;
  return *e;
}

// A dialog showing the grid of the article on the count's line.
TFSeleccionarDesglose* Dialogo() {
  TEscenario& e = Escenario();
  auto* d = new TFSeleccionarDesglose;
  // The dialog is pointed at the scenario's objects, which outlive it, and everything is set
  // before show(). The caller owns the returned dialog and deletes it.
  d->Articulo = &e.articulo;
  d->Desgloses = &e.articulo.GetDesgloses();
  d->Almacen = &e.almacen;
  d->Linea = &e.parte.Lineas().GetItem(0);
  d->Configuracion = &e.config;
  d->BaseDatos = &e.db.Database();
  d->Transaccion = &e.db.Transaction();
  d->SetOpcionStock(0);
  d->show();
  return d;
}

void BM_Rejilla(benchmark::State& state) {
  TFSeleccionarDesglose* d = Dialogo();
  // Opening the dialog has already filled the grid once. With a wrong row count the benchmark is
  // marked as failed, and the loop below runs no iterations.
  if (d->mdsValores->RecordCount() != kDesgloses) state.SkipWithError("rows missing");
  std::uint64_t sentencias = 0;
  for (auto _ : state) {
    // The counter keeps running across the program, so a fill's own statements are the difference
    // around the click. The value of the last iteration is the one kept.
    const std::uint64_t antes = SentenciasEjecutadas();
    d->rgOpcionesClick();
    sentencias = SentenciasEjecutadas() - antes;
  }
  Sentencias()["Rejilla"] = static_cast<double>(sentencias);
  // Checked again after the refills: a fill that appended to the old rows or lost some would
  // otherwise give a time for the wrong work.
  if (d->mdsValores->RecordCount() != kDesgloses) state.SkipWithError("rows missing");
  delete d;
}

constexpr const char* kSuma =
    "SELECT sum(CANTIDAD) AS TOTAL FROM VIEW_MOVIMIENTOS_ES WHERE ART=:A AND ALMACEN_=:W AND DESGLOSE=:D "
    "AND ES=:ES AND FECHA<=:F AND STOCKADO='S'";

void BM_Sumas(benchmark::State& state) {
  TEscenario& e = Escenario();
  TIBQuery& q = e.db.Query();
  const TDateTime fecha = e.parte.Datos().Fecha;
  double total = 0;
  for (auto _ : state) {
    for (int i = 1; i <= kDesgloses; ++i) {
      // Two directions for each of 2,000 breakdowns make 4,000 executions per iteration.
      for (const char* es : {"E", "S"}) {
        q.Close();
        q.SetSQL(kSuma);
        q.ParamByName("A").SetAsString(kArticulo);
        q.ParamByName("W").SetAsString("D1");
        q.ParamByName("D").SetAsInteger(i);
        q.ParamByName("ES").SetAsString(es);
        q.ParamByName("F").SetAsDateTime(fecha);
        q.Open();
        // A sum without GROUP BY returns exactly one row even when nothing matches, so no Eof test
        // is needed.
        total += q.Fields(0).AsDouble();
      }
    }
    q.Close();
  }
  benchmark::DoNotOptimize(total);
}

void BM_Agrupada(benchmark::State& state) {
  TEscenario& e = Escenario();
  TIBQuery& q = e.db.Query();
  double total = 0;
  for (auto _ : state) {
    // The query object belongs to the scenario and is shared with BM_Sumas and the loading code,
    // so it is closed before it gets new SQL.
    q.Close();
    // Grouping by breakdown and direction gives at most 2,000 x 2 = 4,000 rows from one execution,
    // where BM_Sumas runs a statement for each of them.
    q.SetSQL(
        "SELECT DESGLOSE, ES, sum(CANTIDAD) FROM VIEW_MOVIMIENTOS_ES WHERE ART=:A AND ALMACEN_=:W AND FECHA<=:F "
        "AND STOCKADO='S' AND DESGLOSE IS NOT NULL AND ES IN ('E', 'S') GROUP BY DESGLOSE, ES");
    q.ParamByName("A").SetAsString(kArticulo);
    q.ParamByName("W").SetAsString("D1");
    q.ParamByName("F").SetAsDateTime(e.parte.Datos().Fecha);
    q.Open();
    for (; !q.Eof(); q.Next()) total += q.Fields(2).AsDouble();
  }
  q.Close();
  benchmark::DoNotOptimize(total);
}

// One pass is enough for this baseline, as it already runs 4,000 statements; the other two repeat
// until their minimum time is reached.
BENCHMARK(BM_Sumas)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Agrupada)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_Rejilla)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  TInformeTiempos informe;
  benchmark::RunSpecifiedBenchmarks(&informe);
  const double rejilla = informe.Tiempo("BM_Rejilla"), sumas = informe.Tiempo("BM_Sumas");
  const double agrupada = informe.Tiempo("BM_Agrupada");
  // The comparison is printed only if both baselines have a time, so a filter that leaves one out
  // drops this line.
  if (sumas > 0 && agrupada > 0)
    std::printf(
        "\nRejilla/Agrupada time: %.2f; Sumas/Rejilla: %.0f (%.2f ms, %.2f ms, %.1f ms for %d breakdowns)\n",
        rejilla / agrupada, sumas / rejilla, rejilla, agrupada, sumas, kDesgloses);
  // The second figure shows how the count scales: 4,000 statements would print 2.0 a breakdown,
  // while a handful for the whole grid prints 0.0.
  std::printf("Statements a fill runs: %.0f (%.1f a breakdown)\n", Sentencias()["Rejilla"],
              Sentencias()["Rejilla"] / kDesgloses);
  TFSeleccionarDesglose* d = Dialogo();
  // One more fill before the first reading, so memory that the new dialog allocates once and then
  // reuses is not taken for growth.
  d->rgOpcionesClick();
  const auto antes = ReadProcessMemory();
  for (int i = 0; i < 5; ++i) d->rgOpcionesClick();
  const auto despues = ReadProcessMemory();
  // Either reading may be missing, and the line is then left out.
  if (antes && despues)
    std::printf("Resident anonymous memory over 5 more fills: %llu KB -> %llu KB\n",
                static_cast<unsigned long long>(antes->rssAnonKb), static_cast<unsigned long long>(despues->rssAnonKb));
  // The dialog is a widget and has to be gone before app is destroyed at the end of main.
  delete d;
  benchmark::Shutdown();
  return 0;
}
