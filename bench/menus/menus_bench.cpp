// TMenuTPV::Consultar of a set menu of 5 courses of 20 dishes, each dish with a
// breakdown of two property values and a stock row, beside the same reads as raw
// prepared statements through Firebird's API (TConexionCruda), in one run: the
// joined select, each dish's properties and breakdown stock, and the menu's article
// with its warehouse rows.
//
// Prints the service's time, the raw time and their ratio, the time and the
// statements per dish.
//
// Needs the test command's Firebird settings (TAVENOR_FB_PASSWORD,
// TAVENOR_TEST_DB_DIR).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/support/banco_servicio.h"
#include "business/catalogue/menu_tpv.h"
#include "platform/db/ibx.h"
#include "tests/support/company_database.h"

namespace {

// Company the seed fills and that both sides of the comparison open, so they read the same rows.
constexpr const char* kEmpresa = "MENUS";
constexpr int kCursos = 5;
constexpr int kPlatosCurso = 20;
constexpr int kPlatos = kCursos * kPlatosCurso;

// The static local is built on the first call and shared by every later one, so both benchmarks
// and main work on a single seeded environment.
TBancoServicio& Entorno() {
  static TBancoServicio banco("bench_menus", kEmpresa, [](TEntornoServicio& e, const std::string& empresa) {
    // The block names the dishes 'D' || course || '_' || position, from D0_0 to D4_19, and
    // BM_Crudo_Menu rebuilds the same codes, so the two must change together. Each dish gets
    // breakdown 1 with two property values, which is why the joined select yields two rows per
    // dish.
    e.Ejecutar(empresa,
               {"INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('TALLA', 'Talla')",
                "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('COLOR', 'Color')",
                "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION) VALUES ('TALLA', 'M', 'Mediana')",
                "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION) VALUES ('COLOR', 'ROJO', 'Rojo')",
                "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, TARIFA1) VALUES ('MB', 'Menú de prueba', 20)",
                "INSERT INTO MENU (MENU_, NOMBRE, NPLATOS) VALUES ('MB', 'Menú de prueba', " +
                    std::to_string(kCursos) + ")",
                "EXECUTE BLOCK AS DECLARE G INTEGER = 0; DECLARE J INTEGER; DECLARE A VARCHAR(14); BEGIN "
                "WHILE (G < " + std::to_string(kCursos) + ") DO BEGIN J = 0; WHILE (J < " +
                    std::to_string(kPlatosCurso) + ") DO BEGIN A = 'D' || G || '_' || J; "
                    "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, PRECIOCOSTE) VALUES (:A, 'Plato ' || :A, 1.5); "
                    "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES (:A, 'TALLA'); "
                    "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES (:A, 'COLOR'); "
                    "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_) VALUES (1, :A); "
                    "INSERT INTO DESG_PROP_VAL (ARTICULO_, DESGLOSE_, PROPIEDAD_, VALOR_) VALUES (:A, 1, 'TALLA', 'M'); "
                    "INSERT INTO DESG_PROP_VAL (ARTICULO_, DESGLOSE_, PROPIEDAD_, VALOR_) VALUES (:A, 1, 'COLOR', "
                    "'ROJO'); "
                    "INSERT INTO ARTMENU (MENU_, ORDGRUPO, GORDART, ARTICULO_, DESGLOSE_, CANTIDAD, DESCRIPCION) "
                    "VALUES ('MB', :G, :J, :A, 1, 1, 'Curso ' || :G); J = J + 1; END G = G + 1; END END"});
  });
  return banco;
}

// bd has to be declared first because t and query take its address. The constructor's body runs
// after all three exist, so the database is opened with both already attached.
struct TConexion {
  TConexion() { AbrirBaseDatos(bd, Entorno().Entorno().Servidor(), Entorno().Entorno().FicheroEmpresa(kEmpresa)); }
  TIBDatabase bd;
  TIBTransaction t{&bd};
  TIBQuery query{&bd, &t};
};

// Written at the end of BM_Servicio_Menu and printed by main after the run; it stays 0 if that
// benchmark does not run.
double gSentenciasPorPlato = 0;

void BM_Servicio_Menu(benchmark::State& state) {
  TConexion c;
  std::uint64_t sentencias = 0;
  for (auto _ : state) {
    // A new object for each load, so no iteration starts with courses from the one before.
    TMenuTPV menu;
    menu.SetArticulo("MB");
    // The counter is a running total, so only its growth across the transaction is added up;
    // statements run outside this span are left out.
    const std::uint64_t antes = SentenciasEjecutadas();
    c.t.StartTransaction();
    menu.Consultar(c.query);
    c.t.Commit();
    sentencias += SentenciasEjecutadas() - antes;
    // The number of courses is tested first, so the last one is only asked for when all five were
    // loaded.
    if (menu.GetCountGrupos() != kCursos || menu.GetGrupo(kCursos - 1).GetCount() != kPlatosCurso)
      state.SkipWithError("not loaded");
  }
  gSentenciasPorPlato = static_cast<double>(sentencias) / static_cast<double>(state.iterations() * kPlatos);
  // The rate is dishes over elapsed time, and kInvert turns it into seconds per dish: 20
  // iterations in 1 s give 2000 dishes per second, so 0.0005 s, or 500 us.
  state.counters["us_por_plato"] =
      benchmark::Counter(static_cast<double>(kPlatos), benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}

// Firebird's API takes positional parameters, so "MENU_ = :menu_" becomes "MENU_ = ?". The search
// can restart from the beginning because the replacement never contains the name. Each occurrence
// becomes a separate parameter, and BM_Crudo_Menu binds just one value.
std::string ConInterrogaciones(std::string texto) {
  for (std::size_t at = texto.find(":menu_"); at != std::string::npos; at = texto.find(":menu_"))
    texto.replace(at, 6, "?");
  return texto;
}

void BM_Crudo_Menu(benchmark::State& state) {
  TConexionCruda crudo(Entorno().Entorno(), kEmpresa);
  // Takes the service's own query text, so a change to that select reaches both sides. All five
  // statements are prepared before the loop, which keeps preparation out of the measured time.
  auto menu = crudo.Preparar(ConInterrogaciones(TMenuTPV::TextoConsulta()));
  auto propiedades = crudo.Preparar(
      "SELECT P.PROPIEDAD_, P.NOMBRE, P.DESCRIPCION, P.VALORESVARIABLES, P.VALORESDINAMICOS, P.VALORESNUMERICOS, "
      "P.VALORESFECHA, P.VALORESFECHACAD, P.IMAGEN, P.CONTADOR_GA, P.MASCARA_GA, P.NUMDIGITCONTADOR FROM ARTICULO A "
      "JOIN ART_PROP AP ON A.ARTICULO_=AP.ARTICULO_ JOIN PROPIEDAD P ON AP.PROPIEDAD_=P.PROPIEDAD_ WHERE "
      "AP.ARTICULO_ = ? ORDER BY P.PROPIEDAD_ ASC");
  auto stock = crudo.Preparar(
      "SELECT almacen_, stock, exmin, exmax FROM DESG_ALMACEN WHERE articulo_=? AND desglose_=?");
  auto articulo = crudo.Preparar("SELECT * FROM ARTICULO WHERE ARTICULO_ = ?");
  auto almacenes = crudo.Preparar("SELECT * FROM ARTALMACEN WHERE ARTICULO_ = ?");
  std::vector<std::string> platos;
  for (int g = 0; g < kCursos; ++g)
    for (int j = 0; j < kPlatosCurso; ++j) platos.push_back("D" + std::to_string(g) + "_" + std::to_string(j));
  for (auto _ : state) {
    Firebird::ITransaction* tra = crudo.Iniciar();
    // 200 rows are expected: 100 dishes with one row for each of their two property values. On a
    // mismatch the iteration still runs on to Confirmar, so the transaction is closed.
    if (menu->Ejecutar(tra, {"MB"}) != 2 * kPlatos) state.SkipWithError("not loaded");
    for (const std::string& p : platos) {
      propiedades->Ejecutar(tra, {p});
      stock->Ejecutar(tra, {p, "1"});
    }
    articulo->Ejecutar(tra, {"MB"});
    almacenes->Ejecutar(tra, {"MB"});
    crudo.Confirmar(tra);
  }
  state.counters["us_por_plato"] =
      benchmark::Counter(static_cast<double>(kPlatos), benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}

// The fixed count gives both sides the same 20 loads, and real time includes the waits for the
// database, which CPU time would miss.
BENCHMARK(BM_Crudo_Menu)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_Servicio_Menu)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  const int resultado = EjecutarBancos(argc, argv, "bench_menus", {"Crudo"}, [] { Entorno(); });
  if (resultado != 0) return resultado;
  // The raw figure is calculated, not counted: one joined select, two statements for each of 100
  // dishes and two for the menu's article make 203 / 100 = 2.03. It must follow any change to the
  // statements in BM_Crudo_Menu.
  std::printf("statements per dish, Consultar: %.2f (the raw side: %.2f)\n", gSentenciasPorPlato,
              (1.0 + 2.0 * kPlatos + 2.0) / kPlatos);
  return 0;
}
