// The document machinery on the tests' document kind (documento_muestra.h), beside
// the same rows written and read by raw prepared statements through Firebird's
// API (TConexionCruda), in one run:
//
//   Guardar      a new document of 1,000 lines with two child rows each, inserted
//                in one transaction (the raw side: one prepared INSERT per table,
//                run per row);
//   Cargar       that document loaded whole (header, lines, child rows);
//   Sincronizar  the stored document with its middle line removed and saved
//                again (the raw side: the same updates, deletes and inserts);
//   Pagina       a page of 50 documents of 10 lines each through CargarDocumentos
//                (the raw side: the same three selects by the page's keys).
//
// Each line prints the service's time, the raw time and their ratio; then the
// statements per line of each operation (the database layer's counter) and the
// statements per page, and the process's private memory over 100 loads.
//
// Needs the test command's Firebird settings (TAVENOR_FB_PASSWORD,
// TAVENOR_TEST_DB_DIR).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/banco_servicio.h"
#include "platform/db/ibx.h"
#include "tests/business/documents/documento_muestra.h"
#include "tests/support/company_database.h"

namespace {

// The benchmarks share one company, built once by Entorno. Saves rewrite document 1, loads and
// synchronisations restore document 2 before using it, and the page documents are only read, so
// the groups do not disturb each other.
constexpr const char* kEmpresa = "DOCUMENTOS";
// The series is also written as a literal 77 in kClave, in the blocks that create the rows and in
// the raw parameters, so it cannot be changed here alone.
constexpr int kSerie = 77;
constexpr int kLineas = 1000;
constexpr int kNuevo = 1;       // the document each save writes
constexpr int kGuardado = 2;    // the document loaded and synchronised
// The page takes documents 1000 to 1049, well away from 1 and 2, which Borrar deletes. At 10 lines
// each it holds 500 lines and 1,000 child rows.
constexpr int kPrimeraPagina = 1000;
constexpr int kPagina = 50;
constexpr int kLineasPagina = 10;

// An unfinished condition: the caller appends the document number, so 2 gives "... AND NUMERO_ =
// 2".
const std::string kClave = "TIPO_ = 24 AND SERIE_ = 77 AND NUMERO_ = ";

TBancoServicio& Entorno() {
  // Built on the first call only; the later calls from connections and benchmarks get the same
  // company.
  static TBancoServicio banco("bench_documentos", kEmpresa, [](TEntornoServicio& e, const std::string& empresa) {
    // The sample tables are created one by one before the block that fills them, since they have
    // to exist when that block is prepared.
    for (const std::string& tabla : TablasMuestra()) e.Ejecutar(empresa, {tabla});
    e.Ejecutar(empresa,
               {"INSERT INTO SERIE (SERIE_, SIGORDENREPARACION) VALUES (77, 1)",
                "EXECUTE BLOCK AS DECLARE D INTEGER = " + std::to_string(kPrimeraPagina) +
                    "; DECLARE L INTEGER; BEGIN WHILE (D < " + std::to_string(kPrimeraPagina + kPagina) +
                    ") DO BEGIN INSERT INTO PRUEBA_DOC (TIPO_, SERIE_, NUMERO_, NOMBRE, IMPORTETOTAL) "
                    "VALUES (24, 77, :D, 'Cliente ' || :D, '10'); L = 0; WHILE (L < " +
                    std::to_string(kLineasPagina) +
                    ") DO BEGIN INSERT INTO PRUEBA_LIN_V (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO, CANTIDAD, "
                    "FACTOR) VALUES (24, 77, :D, :L, 'A' || :L, '2', 1); "
                    "INSERT INTO PRUEBA_VAL VALUES (24, 77, :D, :L, 1, 'rojo'); "
                    "INSERT INTO PRUEBA_VAL VALUES (24, 77, :D, :L, 2, 'XL'); L = L + 1; END D = D + 1; END END"});
  });
  return banco;
}

// The business objects' connection: the database layer on the company.
struct TConexion : TConexionEmpresa {
  // Lets a benchmark open a connection to the shared company without arguments, building that
  // company first if needed.
  TConexion() : TConexionEmpresa(Entorno()) {}
};

// Deletes child rows, then lines, then the header, so no row outlives the one it belongs to. A
// document that is not there is no error, so it can be called before the first save.
void Borrar(TConexion& c, int numero) {
  for (const char* tabla : {"PRUEBA_VAL", "PRUEBA_LIN_V", "PRUEBA_DOC"})
    c.Ejecutar(std::string("DELETE FROM ") + tabla + " WHERE " + kClave + std::to_string(numero));
}

// The stored document of kLineas lines, two child rows each, as the raw rows
// written by one block.
void Restaurar(TConexion& c, int numero) {
  // Starting with the delete makes this repeatable whatever state the last run left, including a
  // document with a line removed. The block then writes 3,001 rows in one statement: the header,
  // 1,000 lines numbered from 0 and two child rows for each, numbered from 1.
  Borrar(c, numero);
  const std::string n = std::to_string(numero);
  c.Ejecutar("EXECUTE BLOCK AS DECLARE L INTEGER = 0; BEGIN "
             "INSERT INTO PRUEBA_DOC (TIPO_, SERIE_, NUMERO_, NOMBRE, IMPORTETOTAL) VALUES (24, 77, " + n +
             ", 'Ana', '10'); WHILE (L < " + std::to_string(kLineas) +
             ") DO BEGIN INSERT INTO PRUEBA_LIN_V (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO, CANTIDAD, FACTOR) "
             "VALUES (24, 77, " + n + ", :L, 'A' || :L, '2', 1); "
             "INSERT INTO PRUEBA_VAL VALUES (24, 77, " + n + ", :L, 1, 'rojo'); "
             "INSERT INTO PRUEBA_VAL VALUES (24, 77, " + n + ", :L, 2, 'XL'); L = L + 1; END END");
}

// Builds in memory the same articles, quantities and child values that Restaurar writes as rows,
// which keeps saving and loading comparable. Lines and values get no number here; only their order
// is given. Each object is handed over to its list, and Agregar returns a reference through which
// it is filled.
void Llenar(TDocumentoMuestra& d, int numero) {
  d.GetSerie().Datos().Serie = kSerie;
  d.Datos().Numero = numero;
  d.Datos().Nombre = "Ana";
  for (int i = 0; i < kLineas; ++i) {
    TLineaMuestra& l = d.Lineas().Agregar(std::make_unique<TLineaMuestra>());
    l.Datos().Articulo = "A" + std::to_string(i);
    l.Datos().Cantidad = 2;
    l.Valores().Agregar(std::make_unique<TValorMuestra>()).Datos().Valor = "rojo";
    l.Valores().Agregar(std::make_unique<TValorMuestra>()).Datos().Valor = "XL";
  }
}

// Statements per line (or per page) of each run, by name.
std::map<std::string, double> gSentencias;

// For benchmarks without pauses: everything counted since `antes` belongs to the run. The unit is
// the caller's, lines for Cargar and pages for Pagina.
void Contar(const std::string& nombre, std::uint64_t antes, std::int64_t unidades) {
  gSentencias[nombre] = static_cast<double>(SentenciasEjecutadas() - antes) / static_cast<double>(unidades);
}

// The timed part of a save: the document saved in a transaction of its own; the
// statements it ran.
std::uint64_t GuardarContando(TConexion& c, TDocumentoMuestra& d) {
  const std::uint64_t antes = SentenciasEjecutadas();
  c.t.StartTransaction();
  // The same call serves both save benchmarks: it inserts a document built by Llenar, and updates
  // one that Consultar loaded.
  d.Guardar(c.sql);
  c.t.Commit();
  return SentenciasEjecutadas() - antes;
}

// For benchmarks that pause: they add up only the statements of their timed parts, so restoring
// the data is left out. Five iterations divide the sum by 5,000; Sincronizar keeps the 1,000 lines
// of the stored document as its measure although it saves 999.
void PorLinea(const char* nombre, benchmark::State& state, std::uint64_t sentencias) {
  gSentencias[nombre] = static_cast<double>(sentencias) / static_cast<double>(state.iterations() * kLineas);
}

// Saving -----------------------------------------------------------------------------------

void BM_Servicio_Guardar(benchmark::State& state) {
  TConexion c;
  std::uint64_t sentencias = 0;
  for (auto _ : state) {
    // Deleting the earlier copy and filling the object are kept out of the timing. The document is
    // a new object each time, because one already saved would no longer be an insert.
    state.PauseTiming();
    Borrar(c, kNuevo);
    auto d = std::make_unique<TDocumentoMuestra>();
    Llenar(*d, kNuevo);
    state.ResumeTiming();
    sentencias += GuardarContando(c, *d);
  }
  PorLinea("Guardar", state, sentencias);
}

void BM_Crudo_Guardar(benchmark::State& state) {
  // This connection only deletes the previous copy while the timer is paused; the measured rows go
  // through the raw one.
  TConexion c;
  TConexionCruda crudo(Entorno().Entorno(), kEmpresa);
  auto cabecera = crudo.Preparar("INSERT INTO PRUEBA_DOC (TIPO_, SERIE_, NUMERO_, FECHA, BASE1, BASE2, BASE3, "
                                 "IMPORTETOTAL, NOMBRE, ENTREGA) VALUES (?, ?, ?, NULL, ?, ?, ?, ?, ?, NULL)");
  auto linea = crudo.Preparar("INSERT INTO PRUEBA_LIN_V (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO, CANTIDAD, FACTOR, "
                              "NOTA) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
  auto valor = crudo.Preparar("INSERT INTO PRUEBA_VAL (TIPO_, SERIE_, NUMERO_, NUM_LIN, NUM_VAL, VALOR) "
                              "VALUES (?, ?, ?, ?, ?, ?)");
  const std::string n = std::to_string(kNuevo);
  for (auto _ : state) {
    state.PauseTiming();
    Borrar(c, kNuevo);
    state.ResumeTiming();
    Firebird::ITransaction* tra = crudo.Iniciar();
    cabecera->Escribir(tra, {"24", "77", n, "0", "0", "0", "0", "Ana"});
    // Three inserts per line make 3,001 statements with the header. Lines count from 0 and child
    // rows from 1, as in Restaurar.
    for (int i = 0; i < kLineas; ++i) {
      const std::string l = std::to_string(i);
      linea->Escribir(tra, {"24", "77", n, l, "A" + l, "2", "1", ""});
      valor->Escribir(tra, {"24", "77", n, l, "1", "rojo"});
      valor->Escribir(tra, {"24", "77", n, l, "2", "XL"});
    }
    crudo.Confirmar(tra);
  }
}

// Loading ----------------------------------------------------------------------------------

void BM_Servicio_Cargar(benchmark::State& state) {
  TConexion c;
  // The document is restored before the counter is read, so those statements do not enter the
  // figure. The loop only reads, so one restore serves all iterations.
  Restaurar(c, kGuardado);
  std::int64_t lineas = 0;
  const std::uint64_t antes = SentenciasEjecutadas();
  for (auto _ : state) {
    TDocumentoMuestra d;
    d.GetSerie().Datos().Serie = kSerie;
    d.Datos().Numero = kGuardado;
    c.t.StartTransaction();
    // Both the result and the number of lines are checked, so a document that is missing or
    // incomplete cannot pass as a quick load.
    if (d.Consultar(c.query) != 1 || d.Lineas().GetCount() != kLineas) state.SkipWithError("not loaded");
    c.t.Commit();
    lineas += d.Lineas().GetCount();
  }
  Contar("Cargar", antes, lineas);
}

void BM_Crudo_Cargar(benchmark::State& state) {
  TConexion c;
  Restaurar(c, kGuardado);
  TConexionCruda crudo(Entorno().Entorno(), kEmpresa);
  auto cabecera = crudo.Preparar("SELECT * FROM PRUEBA_DOC WHERE TIPO_ = ? AND SERIE_ = ? AND NUMERO_ = ?");
  auto lineas = crudo.Preparar("SELECT * FROM PRUEBA_LIN_V WHERE TIPO_ = ? AND SERIE_ = ? AND NUMERO_ = ? "
                               "ORDER BY NUM_LIN");
  auto valores = crudo.Preparar("SELECT * FROM PRUEBA_VAL WHERE TIPO_ = ? AND SERIE_ = ? AND NUMERO_ = ? "
                                "ORDER BY NUM_LIN, NUM_VAL");
  // One key serves the three selects, which name type, series and number in the same order.
  const std::vector<std::string> clave = {"24", "77", std::to_string(kGuardado)};
  for (auto _ : state) {
    Firebird::ITransaction* tra = crudo.Iniciar();
    cabecera->Ejecutar(tra, clave);
    // Ejecutar's result is compared with the expected line count, which gives the baseline the
    // same check as the service run.
    if (lineas->Ejecutar(tra, clave) != kLineas) state.SkipWithError("not loaded");
    valores->Ejecutar(tra, clave);
    crudo.Confirmar(tra);
  }
}

// Synchronising ----------------------------------------------------------------------------

void BM_Servicio_Sincronizar(benchmark::State& state) {
  TConexion c;
  std::uint64_t sentencias = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The previous iteration left the document one line short, so it is restored whole each time.
    // The load is paused as well: only the save is measured.
    Restaurar(c, kGuardado);
    auto d = std::make_unique<TDocumentoMuestra>();
    d->GetSerie().Datos().Serie = kSerie;
    d->Datos().Numero = kGuardado;
    c.t.StartTransaction();
    d->Consultar(c.query);
    c.t.Commit();
    // Takes out position 500, article A500. The 499 lines behind it each move up one place, so the
    // save has to deal with shifted lines and not just with one deletion.
    d->Lineas().Extraer(kLineas / 2);
    state.ResumeTiming();
    sentencias += GuardarContando(c, *d);
  }
  PorLinea("Sincronizar", state, sentencias);
}

void BM_Crudo_Sincronizar(benchmark::State& state) {
  // The statements follow one save step by step: header, rows that refer to the lines, child rows,
  // surplus lines, and then each remaining line with its children.
  TConexion c;
  TConexionCruda crudo(Entorno().Entorno(), kEmpresa);
  const std::string donde = " WHERE TIPO_ = ? AND SERIE_ = ? AND NUMERO_ = ?";
  auto cabecera = crudo.Preparar("UPDATE PRUEBA_DOC SET FECHA = NULL, BASE1 = ?, BASE2 = ?, BASE3 = ?, "
                                 "IMPORTETOTAL = ?, NOMBRE = ?, ENTREGA = NULL" + donde);
  auto numeros = crudo.Preparar("SELECT NUM_LIN FROM PRUEBA_LIN_V" + donde);
  // The rows that name the lines, in both roles.
  const std::string refiere = " WHERE TIPO_REF = ? AND SERIE_REF = ? AND NUMERO_REF = ?";
  auto desvincular = crudo.Preparar("DELETE FROM PRUEBA_REF" + donde + " AND NUM_LIN BETWEEN ? AND ?");
  auto desvincularRef = crudo.Preparar("DELETE FROM PRUEBA_REF" + refiere +
                                       " AND NUM_LIN_REF BETWEEN ? AND ? AND (ES_REF = 'S')");
  auto mover = crudo.Preparar("UPDATE PRUEBA_REF SET NUM_LIN = -NUM_LIN - 1 + ?" + donde + " AND NUM_LIN BETWEEN ? AND ?");
  auto moverRef = crudo.Preparar("UPDATE PRUEBA_REF SET NUM_LIN_REF = -NUM_LIN_REF - 1 + ?" + refiere +
                                 " AND NUM_LIN_REF BETWEEN ? AND ? AND (ES_REF = 'S')");
  auto hijas = crudo.Preparar("DELETE FROM PRUEBA_VAL" + donde);
  auto sobrantes = crudo.Preparar("DELETE FROM PRUEBA_LIN_V" + donde + " AND NUM_LIN >= ?");
  auto linea = crudo.Preparar("UPDATE PRUEBA_LIN_V SET ARTICULO = ?, CANTIDAD = ?, FACTOR = ?, NOTA = ?" + donde +
                              " AND NUM_LIN = ?");
  auto valor = crudo.Preparar("INSERT INTO PRUEBA_VAL (TIPO_, SERIE_, NUMERO_, NUM_LIN, NUM_VAL, VALOR) "
                              "VALUES (?, ?, ?, ?, ?, ?)");
  const std::string n = std::to_string(kGuardado);
  const std::string medio = std::to_string(kLineas / 2), ultima = std::to_string(kLineas - 1);
  for (auto _ : state) {
    state.PauseTiming();
    Restaurar(c, kGuardado);
    state.ResumeTiming();
    Firebird::ITransaction* tra = crudo.Iniciar();
    cabecera->Escribir(tra, {"0", "0", "0", "10", "Ana", "24", "77", n});
    numeros->Ejecutar(tra, {"24", "77", n});
    for (auto* s : {desvincular.get(), desvincularRef.get()}) s->Escribir(tra, {"24", "77", n, medio, medio});
    for (auto* m : {mover.get(), moverRef.get()}) {
      m->Escribir(tra, {"0", "24", "77", n, std::to_string(kLineas / 2 + 1), ultima});
      m->Escribir(tra, {"-1", "24", "77", n, std::to_string(-kLineas), std::to_string(-kLineas / 2 - 2)});
    }
    // All child rows are deleted at once and written again below, which avoids matching old and
    // new ones line by line.
    hijas->Escribir(tra, {"24", "77", n});
    // With 999 lines left, numbered 0 to 998, only row 999 is surplus. The removed line's own row
    // stays and is overwritten with the contents of the line that followed it.
    sobrantes->Escribir(tra, {"24", "77", n, ultima});
    for (int i = 0; i < kLineas - 1; ++i) {
      // From the middle on, each row takes the article of the next one: row 499 keeps A499, row
      // 500 gets A501 and row 998 gets A999.
      const std::string l = std::to_string(i), articulo = "A" + std::to_string(i < kLineas / 2 ? i : i + 1);
      linea->Escribir(tra, {articulo, "2", "1", "", "24", "77", n, l});
      valor->Escribir(tra, {"24", "77", n, l, "1", "rojo"});
      valor->Escribir(tra, {"24", "77", n, l, "2", "XL"});
    }
    crudo.Confirmar(tra);
  }
}

// A page of documents ----------------------------------------------------------------------

TConsulta Pagina() {
  // The placeholders are filled in order: series, first number and the number after the last. The
  // upper bound is exclusive, so 1000 and 1050 select 50 documents.
  TConsulta c;
  c.Linea("SELECT * FROM PRUEBA_DOC WHERE TIPO_ = 24 AND SERIE_ = :? AND NUMERO_ >= :? AND NUMERO_ < :? ORDER BY NUMERO_",
          {TValorSQL::Entero(kSerie), TValorSQL::Entero(kPrimeraPagina), TValorSQL::Entero(kPrimeraPagina + kPagina)});
  return c;
}

void BM_Servicio_Pagina(benchmark::State& state) {
  TConexion c;
  std::int64_t paginas = 0;
  const std::uint64_t antes = SentenciasEjecutadas();
  for (auto _ : state) {
    c.t.StartTransaction();
    const auto documentos = CargarDocumentos<TDocumentoMuestra>(c.query, Pagina());
    c.t.Commit();
    // The size is tested first, so back() is not reached when the page came back empty. The line
    // count of the last document shows that the lines were shared out down to the end of the page.
    if (documentos.size() != kPagina || documentos.back()->Lineas().GetCount() != kLineasPagina)
      state.SkipWithError("not loaded");
    ++paginas;
  }
  Contar("Pagina", antes, paginas);
}

void BM_Crudo_Pagina(benchmark::State& state) {
  // The texts of the line and child selects are built once, before the loop, with one key
  // condition per document: 50 conditions and 150 parameters, used for both.
  TConexionCruda crudo(Entorno().Entorno(), kEmpresa);
  std::string claves;
  std::vector<std::string> parametros;
  for (int d = kPrimeraPagina; d < kPrimeraPagina + kPagina; ++d) {
    claves += std::string(claves.empty() ? "" : " OR ") + "(TIPO_ = ? AND SERIE_ = ? AND NUMERO_ = ?)";
    parametros.insert(parametros.end(), {"24", "77", std::to_string(d)});
  }
  auto cabeceras = crudo.Preparar("SELECT * FROM PRUEBA_DOC WHERE TIPO_ = 24 AND SERIE_ = ? AND NUMERO_ >= ? AND "
                                  "NUMERO_ < ? ORDER BY NUMERO_");
  auto lineas = crudo.Preparar("SELECT * FROM PRUEBA_LIN_V WHERE (" + claves + ") ORDER BY TIPO_, SERIE_, NUMERO_, NUM_LIN");
  auto valores = crudo.Preparar("SELECT * FROM PRUEBA_VAL WHERE (" + claves +
                                ") ORDER BY TIPO_, SERIE_, NUMERO_, NUM_LIN, NUM_VAL");
  for (auto _ : state) {
    Firebird::ITransaction* tra = crudo.Iniciar();
    cabeceras->Ejecutar(tra, {"77", std::to_string(kPrimeraPagina), std::to_string(kPrimeraPagina + kPagina)});
    // The whole page's lines come from this single select, 500 rows, so the baseline runs three
    // statements however many documents the page has.
    if (lineas->Ejecutar(tra, parametros) != kPagina * kLineasPagina) state.SkipWithError("not loaded");
    valores->Ejecutar(tra, parametros);
    crudo.Confirmar(tra);
  }
}

// Iterations are fixed by hand, fewer for the saves, which restore or delete a large document each
// time. Real time makes waiting for the database count, and the word Crudo in the name is what
// main gives EjecutarBancos for the baselines.
BENCHMARK(BM_Crudo_Guardar)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Servicio_Guardar)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Crudo_Cargar)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_Servicio_Cargar)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_Crudo_Sincronizar)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Servicio_Sincronizar)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Crudo_Pagina)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_Servicio_Pagina)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

// The process's private memory over 100 loads of the document and of the page.
void Memoria() {
  // Restores document 2 first, since the synchronising runs leave it with 999 lines. The document
  // and the page are local to the lambda and freed after each call, so memory that keeps growing
  // was retained by something else.
  TConexion c;
  Restaurar(c, kGuardado);
  MemoriaTrasCienVeces("load", [&c] {
    c.t.StartTransaction();
    TDocumentoMuestra d;
    d.GetSerie().Datos().Serie = kSerie;
    d.Datos().Numero = kGuardado;
    d.Consultar(c.query);
    const auto pagina = CargarDocumentos<TDocumentoMuestra>(c.query, Pagina());
    c.t.Commit();
  });
}

}  // namespace

int main(int argc, char** argv) {
  const int resultado = EjecutarBancos(argc, argv, "bench_documentos", {"Crudo"}, [] { Entorno(); });
  if (resultado != 0) return resultado;
  // Looking up a name that no benchmark recorded adds it with zero, so a run limited to some
  // benchmarks prints 0.000 for the others.
  for (const char* nombre : {"Guardar", "Cargar", "Sincronizar"})
    std::printf("statements per line, %s: %.3f\n", nombre, gSentencias[nombre]);
  std::printf("statements per page of %d documents: %.0f\n", kPagina, gSentencias["Pagina"]);
  Memoria();
  return 0;
}
