// The sales delivery note beside its baselines, measured in one run:
//
//   Consultar        the load of a stored 500-line note (two property values per
//                    line, every fourth line an offer, every fifth a pack), beside
//                    the raw statements of the same loads through Firebird's API
//                    (TConexionCruda): the header join, the lines join, and per
//                    line the offer, the pack and the article's properties;
//   Insertar         that note written through Insertar, beside raw prepared
//                    INSERTs of the same header, lines and value rows;
//   CalcularTotales  the totals of 1,000 lines, beside the same formulas in the
//                    thread's plain double arithmetic (the Plano baseline);
//   ActualizarStock  booking and unbooking a 200-line note whose customer has open
//                    rebates, beside the raw statements of the same updates;
//   Modificar        the 500-line note locked and loaded (Bloquear), given an
//                    advance and updated (Modificar), then rolled back, beside
//                    the raw statements of the same lock, loads and writes: the
//                    header row locked, the loads of Consultar, the header, each
//                    line, its value rows and the advance rewritten.
//
// Each run prints its time and the ratio to its baseline; then the statements per
// line of the service's load, insert and stock walk, and the process's private
// memory over repeated loads.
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
#include "business/catalogue/articulo.h"
#include "business/catalogue/conjunto_desgloses.h"
#include "business/catalogue/desglose.h"
#include "business/catalogue/iva.h"
#include "business/catalogue/propiedad.h"
#include "business/documents/albaran_venta.h"
#include "business/ledger/anticipos.h"
#include "business/parties/cliente.h"
#include "platform/db/ibx.h"

namespace {

// The benchmarks of this program share one company, which Entorno builds with the rows they
// expect. Loads and updates work on note 1, the stock runs on note 2 and the inserts on note 3, so
// the figures stay comparable only while each benchmark leaves its note as the next one needs it.
constexpr const char* kEmpresa = "ALBARANES";
constexpr int kLineas = 500;
constexpr int kLineasStock = 200;
constexpr int kLineasTotales = 1000;
// Notes 1 and 2 are stored by Entorno; note 3 exists only between an insert and the next Borrar.
// Several raw statements spell these numbers out as literals ("2" in the stock baseline, 3 in
// Borrar and in the raw insert), so a change here has to be repeated there.
constexpr int kNotaCargada = 1, kNotaStock = 2, kNotaInsertada = 3;

// Lines of note `numero`: CAMISA with two values, every fourth with offer 1, every
// fifth the pack PK.
std::string BloqueLineas(int numero, int lineas) {
  // The block writes only lines and value rows, so the header of note `numero` comes from
  // elsewhere: Entorno inserts it earlier in the same list. With 500 lines it gives 100 packs, 400
  // CAMISA lines with 800 value rows, and 125 lines with an offer.
  const std::string n = std::to_string(numero);
  return "EXECUTE BLOCK AS DECLARE L INTEGER = 0; BEGIN WHILE (L < " + std::to_string(lineas) +
         ") DO BEGIN INSERT INTO LINEASALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, CONCEPTO, CANTIDAD, "
         "PRECIO, ALMACEN_, OFERTA_) VALUES (10, 90, " + n +
         ", :L, IIF(MOD(:L, 5) = 4, 'PK', 'CAMISA'), 'Línea ' || :L, 1, 10, '01', IIF(MOD(:L, 4) = 0, 1, NULL)); "
         "IF (MOD(:L, 5) <> 4) THEN BEGIN "
         "INSERT INTO VAL_PROP_LIN_SAL (TIPO_, SERIE_, NUMERO_, NUM_LIN, PROPIEDAD_, DESGLOSE_, ARTICULO_, VALOR_, "
         "VALOR_LIN) VALUES (10, 90, " + n + ", :L, 'COLOR', 1, 'CAMISA', 'ROJO', 'Rojo'); "
         "INSERT INTO VAL_PROP_LIN_SAL (TIPO_, SERIE_, NUMERO_, NUM_LIN, PROPIEDAD_, DESGLOSE_, ARTICULO_, VALOR_, "
         "VALOR_LIN) VALUES (10, 90, " + n + ", :L, 'TALLA', 1, 'CAMISA', 'M', 'Mediana'); END "
         "L = L + 1; END END";
}

TBancoServicio& Entorno() {
  // The static is built on the first call and shared by every later one, so the company is seeded
  // once per process however many benchmarks and connections ask for it.
  static TBancoServicio banco("bench_albaran_venta", kEmpresa, [](TEntornoServicio& e, const std::string& empresa) {
    // The rows follow their dependencies: articles before their properties, breakdowns and packs,
    // headers before the lines. The pack PK holds 2 units of SIMPLE, so selling one pack takes 2
    // from SIMPLE. The two rebates of customer 900 cover CAMISA and PK over a century of dates, so
    // each line of the stock note finds one open. Both notes start with STOCK 'N', not yet booked.
    e.Ejecutar(empresa,
               {"UPDATE OR INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('01', 'Central') MATCHING (ALMACEN_)",
                "INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (900, 'Cliente')",
                "INSERT INTO SERIE (SERIE_, DESCRIPCION, SIGALBARANVENTA) VALUES (90, 'Banco', 100)",
                "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('COLOR', 'Color')",
                "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('TALLA', 'Talla')",
                "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, MAGNITUD_, AFECTA_STOCK, FACTOR) "
                "VALUES ('CAMISA', 'Camisa', 'UD', 'S', 1)",
                "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, MAGNITUD_, AFECTA_STOCK, FACTOR) "
                "VALUES ('SIMPLE', 'Simple', 'UD', 'S', 1)",
                "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, MAGNITUD_, AFECTA_STOCK, FACTOR) "
                "VALUES ('PK', 'Pack', 'UD', 'N', 1)",
                "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('CAMISA', 'COLOR')",
                "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('CAMISA', 'TALLA')",
                "INSERT INTO DESGLOSE (ARTICULO_, DESGLOSE_) VALUES ('CAMISA', 1)",
                "INSERT INTO DESG_PROP_VAL (ARTICULO_, DESGLOSE_, PROPIEDAD_, VALOR_) VALUES ('CAMISA', 1, 'COLOR', 'ROJO')",
                "INSERT INTO DESG_PROP_VAL (ARTICULO_, DESGLOSE_, PROPIEDAD_, VALOR_) VALUES ('CAMISA', 1, 'TALLA', 'M')",
                "INSERT INTO PACK (PACK_, NOMBRE) VALUES ('PK', 'Pack')",
                "INSERT INTO ARTPACK (PACK_, ARTICULO_, FACTOR) VALUES ('PK', 'SIMPLE', 2)",
                "UPDATE OR INSERT INTO OFERTA (OFERTA_, TIPO_) VALUES (1, 1) MATCHING (OFERTA_)",
                "INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('CAMISA', '01', 100000)",
                "INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('SIMPLE', '01', 100000)",
                "INSERT INTO DESG_ALMACEN (ALMACEN_, DESGLOSE_, ARTICULO_, STOCK) VALUES ('01', 1, 'CAMISA', 100000)",
                "INSERT INTO RAPEL (RAPEL_, CLIENTE_, FECHAINI, FECHAFIN, ARTICULO_, TIPO_RAPEL, CERRADO) "
                "VALUES (1, 900, '2000-01-01', '2100-12-31', 'CAMISA', 1, 'N')",
                "INSERT INTO RAPEL (RAPEL_, CLIENTE_, FECHAINI, FECHAFIN, ARTICULO_, TIPO_RAPEL, CERRADO) "
                "VALUES (2, 900, '2000-01-01', '2100-12-31', 'PK', 1, 'N')",
                "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, FECHA, CLIENTE_, ALMACEN_, STOCK) "
                "VALUES (10, 90, 1, CURRENT_TIMESTAMP, 900, '01', 'N')",
                "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, FECHA, CLIENTE_, ALMACEN_, STOCK) "
                "VALUES (10, 90, 2, CURRENT_TIMESTAMP, 900, '01', 'N')",
                BloqueLineas(kNotaCargada, kLineas), BloqueLineas(kNotaStock, kLineasStock)});
  });
  return banco;
}

// Ties the business objects' connection to the seeded company, so a benchmark can declare one
// without arguments. Creating it calls Entorno, which builds the company if nothing has done so
// yet.
struct TConexion : TConexionEmpresa {
  TConexion() : TConexionEmpresa(Entorno()) {}
};

// Filled by Por when a service benchmark ends and printed by main once all have run. Being a map,
// it prints in the order of the names, not of the runs.
std::map<std::string, double> gSentencias;

// Gives the mean per line over all iterations: with 5 iterations of 500 lines the total is divided
// by 2,500. A second run under the same name replaces the first figure.
void Por(const char* nombre, std::uint64_t sentencias, std::int64_t iteraciones, int lineas) {
  gSentencias[nombre] = static_cast<double>(sentencias) / static_cast<double>(iteraciones * lineas);
}

// Sets only the series and number that identify the note. The object has no lines until Consultar,
// Bloquear or CopiarLineasDe gives it some, and the caller owns it.
std::unique_ptr<TAlbaranVenta> Nota(int numero) {
  auto a = std::make_unique<TAlbaranVenta>();
  a->GetSerie().Datos().Serie = 90;
  a->Datos().Numero = numero;
  return a;
}

// Loading ------------------------------------------------------------------------------

void BM_Servicio_Consultar(benchmark::State& state) {
  // The connection is opened before the loop, so connecting is not part of the measured time.
  TConexion c;
  std::uint64_t sentencias = 0;
  for (auto _ : state) {
    // A fresh object per iteration makes each load start from an empty note; reusing one would
    // measure loading over lines that are already there.
    auto a = Nota(kNotaCargada);
    const std::uint64_t antes = SentenciasEjecutadas();
    c.t.StartTransaction();
    // Checks the result as well as the line count, since a load that found nothing would otherwise
    // pass for a very fast one. SkipWithError only marks the run as failed and does not leave the
    // function, so the commit below still closes the transaction.
    if (a->Consultar(c.query) != 1 || a->Lineas().GetCount() != kLineas) state.SkipWithError("not loaded");
    c.t.Commit();
    sentencias += SentenciasEjecutadas() - antes;
  }
  Por("Consultar", sentencias, state.iterations(), kLineas);
}

// The raw statements of Consultar's loads of the 500-line note.
struct TCargaCruda {
  // Prepares each statement once, so that Cargar pays only for running it and fetching. The lines
  // join brings the value rows along: a CAMISA line comes back as two rows and a pack line as one,
  // 900 rows for the 500 lines. Both users declare this object after its connection, so the
  // statements are released first.
  explicit TCargaCruda(TConexionCruda& crudo)
      : cabecera(crudo.Preparar(
            "SELECT * FROM SALIDAALMACEN S LEFT OUTER JOIN FORMAPAGO FP ON S.FORMAPAGO_=FP.FORMAPAGO_ "
            "LEFT OUTER JOIN FORMAENVIO FE ON S.FORMAENVIO_=FE.FORMAENVIO_ LEFT OUTER JOIN SUBCUENTA SC ON "
            "S.CLIENTE_=SC.CLIENTE_ AND S.SUBCUENTA=SC.NUMERO WHERE S.NUMEROSALIDA_=? AND S.SERIE_=? AND S.TIPO_=?")),
        cliente(crudo.Preparar("SELECT * FROM CLIENTE WHERE CLIENTE_=?")),
        lineas(crudo.Preparar(
            "SELECT L.*, A.*, M.*, V.*, O.TIPO_ AS TIPO_OFERTA FROM LINEASALIDA L LEFT OUTER JOIN ARTICULO A ON "
            "L.ARTICULO_=A.ARTICULO_ LEFT OUTER JOIN MAGNITUD M ON A.MAGNITUD_=M.MAGNITUD_ LEFT OUTER JOIN "
            "VAL_PROP_LIN_SAL V ON L.TIPO_=V.TIPO_ AND L.SERIE_=V.SERIE_ AND L.NUMERO_=V.NUMERO_ AND "
            "L.NUM_LIN=V.NUM_LIN LEFT OUTER JOIN OFERTA O ON O.OFERTA_=L.OFERTA_ WHERE L.NUMERO_=? AND L.SERIE_=? AND "
            "L.TIPO_=? ORDER BY L.NUM_LIN, V.PROPIEDAD_")),
        oferta(crudo.Preparar("SELECT * FROM OFERTA_DTO WHERE OFERTA_=?")),
        pack(crudo.Preparar("SELECT * FROM PACK P LEFT OUTER JOIN ARTPACK C ON C.PACK_=P.PACK_ WHERE P.PACK_=?")),
        propiedades(crudo.Preparar(
            "SELECT * FROM ART_PROP AP JOIN PROPIEDAD P ON P.PROPIEDAD_=AP.PROPIEDAD_ WHERE AP.ARTICULO_=?")) {}

  // Runs inside the caller's transaction and neither commits nor rolls back, which lets the update
  // baseline reuse it after taking its lock. One call runs 1,128 statements: header, customer and
  // lines, then 125 offers, 500 packs and 500 property lookups.
  void Cargar(Firebird::ITransaction* tra) {
    // The order is number, series, type, as the placeholders of both the header and the lines
    // select expect it.
    const std::vector<std::string> clave = {std::to_string(kNotaCargada), "90", "10"};
    cabecera->Ejecutar(tra, clave);
    cliente->Ejecutar(tra, {"900"});
    std::vector<std::vector<std::string>> valores;
    // The positions refer to the columns of L.*, which the select puts first; moving another table
    // ahead of it would shift them.
    lineas->Ejecutar(tra, clave, {3, 4}, valores);  // NUM_LIN, ARTICULO_
    for (int l = 0; l < kLineas; ++l) {
      // The article is derived from the line index by the rule of BloqueLineas, not taken from the
      // fetched rows. The pack lookup runs for CAMISA too and finds nothing there, because whether
      // an article is a pack is known only after asking.
      const std::string articulo = l % 5 == 4 ? "PK" : "CAMISA";
      if (l % 4 == 0) oferta->Ejecutar(tra, {"1"});
      pack->Ejecutar(tra, {articulo});
      propiedades->Ejecutar(tra, {articulo});
    }
  }

  // Members are initialised in this order whatever the constructor's list says, so keep the two
  // alike. Each statement is owned here and ends with the struct.
  std::unique_ptr<TConexionCruda::TSentencia> cabecera, cliente, lineas, oferta, pack, propiedades;
};

void BM_Crudo_Consultar(benchmark::State& state) {
  // Connection and prepared statements live outside the loop; an iteration covers the
  // transaction's start, the load and the commit, the same span the service run is timed over.
  TConexionCruda crudo(Entorno().Entorno(), kEmpresa);
  TCargaCruda carga(crudo);
  for (auto _ : state) {
    Firebird::ITransaction* tra = crudo.Iniciar();
    carga.Cargar(tra);
    crudo.Confirmar(tra);
  }
}

// Locking, loading and updating ---------------------------------------------------------------

void BM_Servicio_Modificar(benchmark::State& state) {
  // Each iteration does the whole round on note 1 and undoes it, so nothing has to be restored
  // between iterations and the timer is not paused.
  TConexion c;
  std::uint64_t sentencias = 0;
  for (auto _ : state) {
    // The count starts before the lock, so the figure reported per line includes the load done by
    // Bloquear as well as the writes of Modificar.
    const std::uint64_t antes = SentenciasEjecutadas();
    c.t.StartTransaction();
    auto a = Nota(kNotaCargada);
    // Bloquear has to come first in the transaction: it takes the lock and fills the lines that
    // Modificar later writes back. Its result is checked like that of Consultar.
    if (a->Bloquear(c.query) != 1 || a->Lineas().GetCount() != kLineas) state.SkipWithError("not loaded");
    auto anticipo = std::make_unique<TVtoAnticipoCobro>();
    anticipo->Datos().Importe = 5;
    a->Anticipos().Agregar(std::move(anticipo));
    // The header totals are set by hand to agree with the contents: the one advance of 5, and 500
    // lines of 1 unit at 10, which make 5000.
    a->Datos().AnticipoTotal = 5;
    a->Datos().ImporteTotal = 5000;
    if (a->Modificar(c.sql) != 1) state.SkipWithError("not updated");
    // Rolling back releases the lock and drops the advance, so the next iteration and any later
    // benchmark find note 1 as it was seeded. A commit here would make each iteration start from a
    // different note.
    c.t.Rollback();
    sentencias += SentenciasEjecutadas() - antes;
  }
  Por("Bloquear + Modificar", sentencias, state.iterations(), kLineas);
}

void BM_Crudo_Modificar(benchmark::State& state) {
  TConexionCruda crudo(Entorno().Entorno(), kEmpresa);
  TCargaCruda carga(crudo);
  // WITH LOCK makes Firebird hold the header row until the transaction ends, so it is run before
  // the loads, in the same order as on the service side.
  auto bloqueo = crudo.Preparar(
      "SELECT NUMEROSALIDA_ FROM SALIDAALMACEN WHERE NUMEROSALIDA_=? AND SERIE_=? AND TIPO_=? WITH LOCK");
  auto cabecera = crudo.Preparar(
      "UPDATE SALIDAALMACEN SET FECHA=CURRENT_TIMESTAMP, NUMLINEAS=?, TOTAL=?, ANTICIPOTOTAL=?, SINCRONIZADO='N', "
      "CAJA_=0, PORRETENCION=0 WHERE NUMEROSALIDA_=? AND SERIE_=? AND TIPO_=?");
  // Values are passed as texts, so a line without an offer passes an empty one and NULLIF turns it
  // into NULL. The cast gives the placeholder a type, which it would lack as a bare argument of
  // NULLIF.
  auto linea = crudo.Preparar(
      "UPDATE LINEASALIDA SET ARTICULO_=?, CONCEPTO=?, CANTIDAD=?, PRECIO=?, ALMACEN_=?, "
      "OFERTA_=NULLIF(CAST(? AS VARCHAR(10)), ''), HORA=CURRENT_TIMESTAMP WHERE TIPO_=10 AND SERIE_=90 AND "
      "NUMERO_=? AND NUM_LIN=?");
  auto borrarValores = crudo.Preparar(
      "DELETE FROM VAL_PROP_LIN_SAL WHERE TIPO_=10 AND SERIE_=90 AND NUMERO_=? AND NUM_LIN=?");
  auto valor = crudo.Preparar(
      "INSERT INTO VAL_PROP_LIN_SAL (TIPO_, SERIE_, NUMERO_, NUM_LIN, PROPIEDAD_, DESGLOSE_, ARTICULO_, VALOR_, "
      "VALOR_LIN) VALUES (10, 90, ?, ?, ?, 1, 'CAMISA', ?, ?)");
  auto borrarAnticipos = crudo.Preparar(
      "DELETE FROM VTOANTICOBRO WHERE TIPO_=10 AND SERIE_=90 AND NUMEROSALIDA_=?");
  auto vencimiento = crudo.Preparar(
      "INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, FECHA, CONCEPTO, IMPORTE, ESTADO) "
      "VALUES (?, 'A', CURRENT_DATE, 'Anticipo', 5, 'N')");
  auto anticipo = crudo.Preparar(
      "INSERT INTO VTOANTICOBRO (VENCIMIENTO_, CLIENTE_, SERIE_, NUMEROSALIDA_, TIPO_, NUMERO) VALUES (?, 900, 90, ?, 10, 1)");
  const std::string nota = std::to_string(kNotaCargada);
  for (auto _ : state) {
    Firebird::ITransaction* tra = crudo.Iniciar();
    bloqueo->Ejecutar(tra, {nota, "90", "10"});
    carga.Cargar(tra);
    cabecera->Escribir(tra, {std::to_string(kLineas), "5000", "5", nota, "90", "10"});
    // The loop runs 500 line updates, 500 deletes and 800 inserts. With the lock, the 1,128
    // statements of the load, the header and the three statements for the advance, an iteration
    // comes to 2,933.
    for (int l = 0; l < kLineas; ++l) {
      const bool esPack = l % 5 == 4;
      const std::string n = std::to_string(l);
      linea->Escribir(tra, {esPack ? "PK" : "CAMISA", "Línea " + n, "1", "10", "01", l % 4 == 0 ? "1" : "", nota, n});
      borrarValores->Escribir(tra, {nota, n});
      // The value rows are deleted for pack lines too, but only CAMISA lines have two to write
      // back.
      if (esPack) continue;
      valor->Escribir(tra, {nota, n, "COLOR", "ROJO", "Rojo"});
      valor->Escribir(tra, {nota, n, "TALLA", "M", "Mediana"});
    }
    borrarAnticipos->Escribir(tra, {nota});
    // The due date goes in before the advance row that names it. The fixed number 990001 can be
    // used in each iteration only because the transaction is rolled back at the end.
    vencimiento->Escribir(tra, {"990001"});
    anticipo->Escribir(tra, {"990001", nota});
    crudo.Deshacer(tra);
  }
}

// Inserting ----------------------------------------------------------------------------

void Borrar(TConexion& c) {
  // Rows go from the innermost table outwards, values, then lines, then the header, so no row is
  // left pointing at a deleted one. When note 3 does not exist the deletes match nothing, which is
  // the case on the very first run.
  for (const char* tabla : {"VAL_PROP_LIN_SAL", "LINEASALIDA"})
    c.Ejecutar(std::string("DELETE FROM ") + tabla + " WHERE TIPO_=10 AND SERIE_=90 AND NUMERO_=3");
  c.Ejecutar("DELETE FROM SALIDAALMACEN WHERE TIPO_=10 AND SERIE_=90 AND NUMEROSALIDA_=3");
}

void BM_Servicio_Insertar(benchmark::State& state) {
  TConexion c;
  std::uint64_t sentencias = 0;
  for (auto _ : state) {
    // Deleting the previous copy, loading the source and building the new note are preparation, so
    // they stay outside both the timer and the statement count.
    state.PauseTiming();
    Borrar(c);
    c.t.StartTransaction();
    auto origen = Nota(kNotaCargada);
    origen->Consultar(c.query);
    c.t.Commit();
    auto a = Nota(kNotaInsertada);
    // Customer and warehouse are set here by hand, next to the key set by Nota, while
    // CopiarLineasDe brings the lines from note 1.
    a->NumeroCliente() = 900;
    a->GetAlmacen().Datos().Almacen = "01";
    a->CopiarLineasDe(*origen);
    // The breakdown selected on the copied lines is already stored by the seed, so it is marked as
    // not new before the insert. GetSeleccionado can give null, and those lines are passed over.
    for (int i = 0; i < a->Lineas().GetCount(); ++i)
      if (TDesglose* d = a->Lineas().GetItem(i).GetArticulo().GetDesgloses().GetSeleccionado()) d->SetNuevo(false);
    state.ResumeTiming();
    const std::uint64_t antes = SentenciasEjecutadas();
    c.t.StartTransaction();
    a->Insertar(c.sql);
    c.t.Commit();
    sentencias += SentenciasEjecutadas() - antes;
  }
  Por("Insertar", sentencias, state.iterations(), kLineas);
}

void BM_Crudo_Insertar(benchmark::State& state) {
  // Two connections are used: this one only clears note 3 while the timer is paused, and the raw
  // one does the measured writes.
  TConexion c;
  TConexionCruda crudo(Entorno().Entorno(), kEmpresa);
  auto cabecera = crudo.Preparar(
      "INSERT INTO SALIDAALMACEN (NUMEROSALIDA_, SERIE_, TIPO_, CLIENTE_, ALMACEN_, FECHA, NUMLINEAS, NOMCLI, STOCK, "
      "COBRADO, SINCRONIZADO) VALUES (?, ?, ?, ?, ?, CURRENT_TIMESTAMP, ?, ?, 'N', 'N', 'N')");
  auto linea = crudo.Preparar(
      "INSERT INTO LINEASALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, CONCEPTO, CANTIDAD, PRECIO, BASE, "
      "IMPORTETOTAL, ALMACEN_, OFERTA_, HORA) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, NULLIF(CAST(? AS VARCHAR(10)), ''), "
      "CURRENT_TIMESTAMP)");
  auto valor = crudo.Preparar(
      "INSERT INTO VAL_PROP_LIN_SAL (TIPO_, SERIE_, NUMERO_, NUM_LIN, PROPIEDAD_, DESGLOSE_, ARTICULO_, VALOR_, "
      "VALOR_LIN) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
  for (auto _ : state) {
    state.PauseTiming();
    Borrar(c);
    state.ResumeTiming();
    Firebird::ITransaction* tra = crudo.Iniciar();
    cabecera->Escribir(tra, {"3", "90", "10", "900", "01", std::to_string(kLineas), "Cliente"});
    // One iteration runs 1,301 inserts: the header, 500 lines and 800 value rows. Base and total
    // are both 10, being 1 unit at 10 with no discount.
    for (int l = 0; l < kLineas; ++l) {
      const bool esPack = l % 5 == 4;
      const std::string n = std::to_string(l);
      linea->Escribir(tra, {"10", "90", "3", n, esPack ? "PK" : "CAMISA", "Línea " + n, "1", "10", "10", "10", "01",
                            l % 4 == 0 ? "1" : ""});
      if (esPack) continue;
      valor->Escribir(tra, {"10", "90", "3", n, "COLOR", "1", "CAMISA", "ROJO", "Rojo"});
      valor->Escribir(tra, {"10", "90", "3", n, "TALLA", "1", "CAMISA", "M", "Mediana"});
    }
    crudo.Confirmar(tra);
  }
}

// Totals --------------------------------------------------------------------------------

struct TNotaTotales {
  // A note that exists only in memory, with the same figures for both totals benchmarks; each of
  // them builds its own, so neither reads results left by the other.
  TAlbaranVenta nota;
  TNotaTotales() {
    nota.GetIvaPortes().Datos().PorIva = 21;
    nota.Datos().Portes = 12.5;
    nota.Datos().PorDto = 3;
    for (int i = 0; i < kLineasTotales; ++i) {
      auto l = std::make_unique<TLineaAlmacen>();
      TDatosLineaAlmacen& d = l->Datos();
      // Quantities cycle from -1.5 to 4.5, so some lines are returns and none is a whole number;
      // prices cycle from 3.17 to 13.17. The two cycles have lengths 7 and 11, so a pair of values
      // repeats only after 77 lines.
      d.Cantidad = (i % 7) - 1.5;
      d.Precio = 3.17 + i % 11;
      d.Dto = 5;
      l->GetArticulo().GetIva()->Datos().PorIva = 21;
      l->GetArticulo().Datos().PrecioCoste = 1.1;
      nota.Lineas().Agregar(std::move(l));
    }
  }
};

void BM_Servicio_CalcularTotales(benchmark::State& state) {
  TNotaTotales t;
  // This query is never attached to a database, so the run measures only work on the objects in
  // memory.
  TIBQuery sinBase;
  for (auto _ : state) t.nota.CalcularTotales(sinBase);
  benchmark::DoNotOptimize(t.nota.Datos().ImporteTotal);
}

// The same line and header formulas in the thread's round-to-nearest.
void BM_Plano_CalcularTotales(benchmark::State& state) {
  TNotaTotales t;
  for (auto _ : state) {
    TDatosAlbaranVenta& n = t.nota.Datos();
    // The sums restart at zero on each pass, and the line results are overwritten, so all passes
    // compute the same figures.
    double base = 0, iva = 0, coste = 0;
    for (int i = 0; i < t.nota.Lineas().GetCount(); ++i) {
      TLineaAlmacen& l = t.nota.Lineas().GetItem(i);
      TDatosLineaAlmacen& d = l.Datos();
      const double bruto = d.Cantidad * d.Precio;
      d.ImpDto = bruto * (d.Dto / 100);
      d.Base = bruto - d.ImpDto;
      d.ImporteIva = d.Base * (l.GetArticulo().GetIva()->Datos().PorIva / 100);
      d.ImporteTotal = d.Base;
      base += d.ImporteTotal;
      iva += d.ImporteIva;
      coste += l.GetArticulo().Datos().PrecioCoste * d.Cantidad;
    }
    n.Subtotal = base;
    // The header discount applies to the goods and their tax but not to the carriage. With a base
    // of 100, the 3% discount leaves a subtotal of 97, and 12.5 of carriage brings the taxable
    // total to 109.5.
    n.ImporteDto = n.Subtotal * n.PorDto / 100;
    n.Subtotal -= n.ImporteDto;
    n.TotalBase = base - base * n.PorDto / 100 + n.Portes;
    // The 21 repeats the carriage tax rate set in TNotaTotales, so change both together; 12.5 of
    // carriage gives 2.625.
    n.IvaPortes = n.Portes * 21 / 100;
    n.TotalIva = iva - iva * n.PorDto / 100 + n.IvaPortes;
    n.ImpMargen = n.Subtotal - coste;
    // With no cost the division is impossible, and the margin is given as 100%. Otherwise it is a
    // percentage of the cost, not of the sale.
    n.PorMargen = coste == 0 ? 100 : (n.Subtotal - coste) * 100 / coste;
    n.ImporteTotal = n.TotalBase + n.TotalIva;
  }
  benchmark::DoNotOptimize(t.nota.Datos().ImporteTotal);
}

// Stock ---------------------------------------------------------------------------------

void BM_Servicio_ActualizarStock(benchmark::State& state) {
  // The note is loaded once, outside the timed loop, and the same object is booked and unbooked in
  // each iteration.
  TConexion c;
  c.t.StartTransaction();
  auto a = Nota(kNotaStock);
  a->Consultar(c.query);
  c.t.Commit();
  std::uint64_t sentencias = 0;
  for (auto _ : state) {
    const std::uint64_t antes = SentenciasEjecutadas();
    c.t.StartTransaction();
    // Booking and undoing come in pairs inside one transaction, so stock, header and object are
    // back where they began and the next iteration can book again.
    a->ActualizarStock(c.sql);
    a->DeshacerStock(c.sql);
    c.t.Commit();
    sentencias += SentenciasEjecutadas() - antes;
  }
  // The divisor counts each line once although it is booked and unbooked, so the figure covers
  // both directions.
  Por("ActualizarStock (book and undo)", sentencias, state.iterations(), kLineasStock);
}

void BM_Crudo_ActualizarStock(benchmark::State& state) {
  TConexionCruda crudo(Entorno().Entorno(), kEmpresa);
  auto existe = crudo.Preparar("SELECT NUMEROSALIDA_ FROM SALIDAALMACEN WHERE NUMEROSALIDA_=? AND SERIE_=? AND TIPO_=?");
  auto articulo = crudo.Preparar(
      "UPDATE ARTALMACEN SET STOCK = STOCK - ?, SINCRONIZADO_ARTALM='N' WHERE ALMACEN_=? AND ARTICULO_=?");
  auto desglose = crudo.Preparar(
      "UPDATE DESG_ALMACEN SET STOCK = STOCK - ? WHERE ALMACEN_=? AND ARTICULO_=? AND DESGLOSE_=?");
  auto cabecera = crudo.Preparar(
      "UPDATE SALIDAALMACEN SET STOCK=?, SINCRONIZADO='N' WHERE NUMEROSALIDA_=? AND SERIE_=? AND TIPO_=?");
  auto rapel = crudo.Preparar(
      "SELECT * FROM RAPEL R WHERE CLIENTE_=? AND (ARTICULO_=? OR FAMILIA_=? OR SUBFAMILIA_=?) AND FECHAINI <= "
      "CURRENT_DATE AND CURRENT_DATE <= FECHAFIN AND CERRADO <> 'S' ORDER BY RAPEL_");
  auto linea = crudo.Preparar(
      "UPDATE LINEASALIDA SET RAPEL_GENERADO=?, RAPEL_CODIGO=NULLIF(CAST(? AS VARCHAR(10)), '') WHERE TIPO_=10 AND SERIE_=90 AND NUMERO_=? AND "
      "NUM_LIN=?");
  for (auto _ : state) {
    Firebird::ITransaction* tra = crudo.Iniciar();
    // The same statements serve both directions, because the stock update subtracts a signed
    // quantity: 1 takes stock out and -1 puts it back. Booking takes CAMISA from 100,000 to 99,840
    // and SIMPLE to 99,920, and the second pass restores both. The two passes run 1,524
    // statements.
    for (int signo : {1, -1}) {
      existe->Ejecutar(tra, {"2", "90", "10"});
      for (int l = 0; l < kLineasStock; ++l) {
        const bool esPack = l % 5 == 4;
        if (esPack) {
          // A pack has no stock of its own here: selling one moves 2 units of its component SIMPLE
          // and no breakdown.
          articulo->Escribir(tra, {std::to_string(2 * signo), "01", "SIMPLE"});
        } else {
          articulo->Escribir(tra, {std::to_string(signo), "01", "CAMISA"});
          desglose->Escribir(tra, {std::to_string(signo), "01", "CAMISA", "1"});
        }
      }
      // The header is marked between the two walks over the lines, 'S' when booked and 'N' when
      // undone; the second walk then looks up and records the rebates.
      cabecera->Escribir(tra, {signo > 0 ? "S" : "N", "2", "90", "10"});
      for (int l = 0; l < kLineasStock; ++l) {
        rapel->Ejecutar(tra, {"900", l % 5 == 4 ? "PK" : "CAMISA", "", ""});
        // An empty code becomes NULL through the statement's NULLIF, so undoing clears the rebate
        // that booking wrote on the line.
        linea->Escribir(tra, {"0", signo > 0 ? "1" : "", "2", std::to_string(l)});
      }
    }
    crudo.Confirmar(tra);
  }
}

// The database runs have a fixed number of iterations because each one is long, and real time is
// used so that waiting for the database counts. The totals have no fixed number and let the
// library choose. Keep the Crudo and Plano words in the names, since main passes them to
// EjecutarBancos to tell the baselines.
BENCHMARK(BM_Crudo_Consultar)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Servicio_Consultar)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Crudo_Insertar)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Servicio_Insertar)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Plano_CalcularTotales)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Servicio_CalcularTotales)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Crudo_Modificar)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Servicio_Modificar)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Crudo_ActualizarStock)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Servicio_ActualizarStock)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // A result other than zero ends the program here, before any statement or memory figures are
  // printed.
  const int resultado = EjecutarBancos(argc, argv, "bench_albaran_venta", {"Crudo", "Plano"}, [] { Entorno(); });
  if (resultado != 0) return resultado;
  for (const auto& [nombre, porLinea] : gSentencias)
    std::printf("statements per line, %s: %.3f\n", nombre.c_str(), porLinea);
  // One connection serves all the repeated loads, so what grows between them comes from loading
  // and not from connecting. The note is created inside the lambda and freed at the end of each
  // call.
  TConexion c;
  MemoriaTrasCienVeces("loading the 500-line note", [&] {
    auto a = Nota(kNotaCargada);
    c.t.StartTransaction();
    a->Consultar(c.query);
    c.t.Commit();
  });
  return 0;
}
