// SaveMovimientoCarteraJSON for a customer with 20,000 ledger movements (10,000
// invoice instalments, each charged and collected) as a client posts it over
// HTTP, each call a collection on the customer's one open instalment, beside the
// same reads and writes in raw SQL through Firebird's API in the same run: the
// customer locked and read, its ledger, the instalment, the movement collected,
// the duplicate check, the concept, the next number, the insert, the settled
// test, the totals, the commit and the instalment's movements.
//
// Needs the test command's Firebird settings (TAVENOR_FB_PASSWORD,
// TAVENOR_TEST_DB_DIR).
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/support/banco_servicio.h"

namespace {

using json = nlohmann::ordered_json;

constexpr const char* kEmpresa = "COBROS";
// These are the settled instalments, 900001 to 910000. With the charge of the open one the ledger
// starts at 20,001 movements, and each collection adds one.
constexpr int kPlazos = 10000;
constexpr const char* kCliente = "9001";
constexpr const char* kAbierto = "20001";

TBancoServicio& Entorno() {
  static TBancoServicio banco("bench_cobro", kEmpresa, [](TEntornoServicio& e, const std::string& empresa) {
    // The open instalment is for 1,000,000,000, so the small collections of a run never settle it
    // and each call finds it still open. Its number, 20001, stays clear of the settled block.
    e.Ejecutar(empresa, {
        "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, CTACONTABLE, ACTIVO) VALUES (9001, 'Cartera', '4300009001', 'S')",
        "INSERT INTO CONCEPTOCARTERA VALUES (9001, 'C', 'Cobro', 'H', '5700000')",
        "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 1000) DO BEGIN "
        "INSERT INTO FACTURA (SERIE_, FACTURA_, CLIENTE_) VALUES (1, 900000 + :I, 9001); I = I + 1; END END",
        "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= " + std::to_string(kPlazos) +
            ") DO BEGIN "
            "INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, FECHA, CONCEPTO, IMPORTE) VALUES (900000 + :I, 'C', "
            "DATEADD(:I DAY TO DATE '2000-01-01'), 'Plazo', 100); "
            "INSERT INTO VENCIMIENTOCOBRO (VENCIMIENTO_, CLIENTE_, SERIE_, FACTURA_, NUMERO, COBRADO) VALUES "
            "(900000 + :I, 9001, 1, 900000 + MOD(:I, 1000) + 1, 1, 'S'); "
            "INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, FECHA, TIPO_, CONCEPTO, DEBE, HABER) VALUES "
            "(900000 + :I, 1, DATEADD(:I DAY TO DATE '2000-01-01'), 'C', 'Plazo', 100, 0); "
            "INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, FECHA, TIPO_, CONCEPTO_, CONCEPTO, DEBE, HABER, "
            "VENDEDOR_) VALUES (900000 + :I, 2, DATEADD(:I DAY TO DATE '2000-01-02'), 'C', 9001, 'Cobro', 0, 100, "
            "'01'); I = I + 1; END END",
        "INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, FECHA, CONCEPTO, IMPORTE) VALUES (20001, 'C', '2026-01-01', "
        "'Abierto', 1000000000)",
        "INSERT INTO VENCIMIENTOCOBRO (VENCIMIENTO_, CLIENTE_, SERIE_, FACTURA_, NUMERO, COBRADO) VALUES "
        "(20001, 9001, 1, 900001, 2, 'N')",
        "INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, FECHA, TIPO_, CONCEPTO, DEBE, HABER) VALUES "
        "(20001, 1, '2026-01-01', 'C', 'Abierto', 1000000000, 0)",
    });
  });
  return banco;
}

// The ledger as the save reads it, one statement.
constexpr const char* kLibro =
    "SELECT M.*, V.*, VTO.IMPORTE, VTO.TIPOPAGO, C.PARTIDA, F.SERIEFRA_RECTIFICADA_, F.NUMFRA_RECTIFICADA_, "
    "F2.SERIE_ AS SERIEFRA_RECTIFICATIVA, F2.FACTURA_ AS NUMFRA_RECTIFICATIVA, S.RECTIFICATIVA "
    "FROM MOVIMIENTOCARTERA M JOIN VENCIMIENTOCOBRO V ON M.VENCIMIENTO_=V.VENCIMIENTO_ "
    "JOIN VENCIMIENTO VTO ON VTO.VENCIMIENTO_=V.VENCIMIENTO_ "
    "LEFT OUTER JOIN CONCEPTOCARTERA C ON M.CONCEPTO_=C.CONCEPTO_ AND M.TIPO_=C.TIPO_ "
    "LEFT OUTER JOIN SERIE S ON S.SERIE_=V.SERIE_ "
    "LEFT OUTER JOIN FACTURA F ON V.SERIE_=F.SERIE_ AND V.FACTURA_=F.FACTURA_ "
    "LEFT OUTER JOIN FACTURA F2 ON F.SERIE_=F2.SERIEFRA_RECTIFICADA_ AND F.FACTURA_=F2.NUMFRA_RECTIFICADA_ "
    "WHERE V.CLIENTE_=? ORDER BY M.VENCIMIENTO_, M.NUMERO";

// One collection in raw SQL; the statements it ran.
int CobroCrudo(TConexionCruda& c, const std::string& haber) {
  Firebird::ITransaction* tra = c.Iniciar();
  int sentencias = 0;
  // Runs a statement whose rows are not needed and counts it. The statements whose values are
  // used, and the writes, go through Preparada directly and add to sentencias by hand.
  auto leer = [&](const char* sql, const std::vector<std::string>& p) {
    ++sentencias;
    return c.Preparada(sql).Ejecutar(tra, p);
  };
  // WITH LOCK holds the customer's row until the transaction ends. The service's next call saves
  // the same customer, so this transaction has to be finished before it.
  leer("SELECT CLIENTE_ FROM CLIENTE WHERE CLIENTE_ = ? WITH LOCK", {kCliente});
  leer("SELECT * FROM CLIENTE WHERE CLIENTE_ = ?", {kCliente});
  TConexionCruda::TSentencia& libro = c.Preparada(kLibro);
  std::vector<std::vector<std::string>> importes;
  // Brings back two columns as text in the order asked, debits in importes[0] and credits in
  // importes[1]. Empty text counts as 0 because std::stod throws on it. Before any collection the
  // sums are 1,001,000,000 and 1,000,000.
  libro.Ejecutar(tra, {kCliente}, {libro.Columna("DEBE"), libro.Columna("HABER")}, importes);
  ++sentencias;
  double debe = 0, haberTotal = 0;
  for (const std::string& d : importes[0]) debe += d.empty() ? 0 : std::stod(d);
  for (const std::string& h : importes[1]) haberTotal += h.empty() ? 0 : std::stod(h);
  leer("SELECT * FROM VIEW_VENCIMIENTOS WHERE VENCIMIENTO_ = ?", {kAbierto});
  leer("SELECT * FROM MOVIMIENTOCARTERA WHERE TIPO_ = 'C' AND VENCIMIENTO_ = ? AND NUMERO = ?", {kAbierto, "1"});
  // Finds no row in a run: earlier raw collections end in .5 and differ from each other, and the
  // service's amounts are whole. COALESCE lets a null column match, which a plain = would not.
  leer("SELECT FIRST 1 NUMERO FROM MOVIMIENTOCARTERA WHERE FECHA = ? AND TIPO_ = 'C' AND COALESCE(CONCEPTO_,0) = ? "
       "AND COALESCE(CONCEPTO,'') = ? AND VENCIMIENTO_ = ? AND COALESCE(DEBE,0) = 0 AND HABER = ? AND "
       "COALESCE(VENDEDOR_,'') = ?",
       {"2026-03-05", "9001", "Cobro", kAbierto, haber, "01"});
  leer("SELECT * FROM CONCEPTOCARTERA WHERE CONCEPTO_ = ? AND TIPO_ = 'C'", {"9001"});
  std::vector<std::string> numeros;
  ++sentencias;
  c.Preparada("SELECT NUMERO FROM MOVIMIENTOCARTERA WHERE VENCIMIENTO_ = ? ORDER BY NUMERO")
      .Ejecutar(tra, {kAbierto}, 0, &numeros);
  // Finds the lowest free number in one pass, which depends on the ascending order: 1, 2, 4 gives
  // 3, and 1, 2, 3 gives 4. Read as 2, 1 it would give 2, already taken.
  int libre = 1;
  for (const std::string& n : numeros)
    if (std::stoi(n) == libre) ++libre;
  ++sentencias;
  c.Preparada("INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, FECHA, TIPO_, CONCEPTO_, CONCEPTO, DEBE, HABER, "
              "CONTRAPARTIDA, VENDEDOR_) VALUES (?, ?, ?, 'C', ?, ?, 0, ?, ?, ?)")
      .Escribir(tra, {kAbierto, std::to_string(libre), "2026-03-05", "9001", "Cobro", haber, "5700000", "01"});
  leer("SELECT SUM(DEBE), SUM(HABER), COUNT(*) FROM MOVIMIENTOCARTERA WHERE VENCIMIENTO_ = ?", {kAbierto});
  // The ledger was read before the insert, so the new amount is added here; without it HABER and
  // SALDO would leave this collection out.
  haberTotal += std::stod(haber);
  sentencias += 2;
  c.Preparada("UPDATE CLIENTE SET DEBE = ?, HABER = ? WHERE CLIENTE_ = ?")
      .Escribir(tra, {std::to_string(debe), std::to_string(haberTotal), kCliente});
  c.Preparada("UPDATE CLIENTE SET SALDO = ? WHERE CLIENTE_ = ?").Escribir(tra, {std::to_string(debe - haberTotal), kCliente});
  c.Confirmar(tra);
  // Starts after the commit, so the listing includes the movement just inserted.
  Firebird::ITransaction* lectura = c.IniciarLectura();
  ++sentencias;
  c.Preparada("SELECT MC.VENCIMIENTO_, MC.NUMERO, VC.CLIENTE_, MC.FECHA, MC.TIPO_, MC.SUBTIPO, MC.CONCEPTO_, "
              "MC.VENDEDOR_, MC.CONCEPTO, MC.DEBE, MC.HABER, VC.COBRADO, VC.SERIE_, VC.FACTURA_ FROM MOVIMIENTOCARTERA "
              "MC LEFT JOIN VENCIMIENTOCOBRO VC ON VC.VENCIMIENTO_=MC.VENCIMIENTO_ WHERE VC.VENCIMIENTO_ = ? "
              "ORDER BY MC.NUMERO")
      .Ejecutar(lectura, {kAbierto});
  c.Confirmar(lectura);
  // Thirteen for a full pass: ten SELECTs, the insert and the two updates. The commits are not
  // counted.
  return sentencias;
}

void BM_Cobro(benchmark::State& state) {
  TBancoServicio& b = Entorno();
  TConexionCruda conexion(b.Entorno(), kEmpresa);
  int paso = 0;
  auto cobro = [&](double haber) {
    const json registro = {{"subtipo", ""},           {"cliente_", kCliente},   {"vencimiento_", kAbierto},
                           {"numero_acobrar", "1"},    {"fecha", "05/03/2026"}, {"vendedor_", "01"},
                           {"concepto_", "9001"},      {"descripcion", "Cobro"}, {"haber", haber}};
    return json::parse(b.Post("SaveMovimientoCarteraJSON", json{{"_parameters", {registro, ""}}}.dump()));
  };
  // A call on each of the server's threads first.
  for (int i = 0; i < b.Hilos(); ++i) cobro(++paso);
  // Created after the warm-up calls, so their time is left out, though their movements stay in the
  // ledger.
  TMedidaIntercalada medida;
  std::int64_t cobros = 0;
  for (auto _ : state) {
    json respuesta;
    // Both sides take the same step: at 17 the service collects 17 and the raw side 17.5, so
    // neither repeats an amount already stored on the instalment.
    const int n = ++paso;
    medida.Servicio([&] { respuesta = cobro(n); });
    medida.Base([&] { return CobroCrudo(conexion, std::to_string(n) + ".5"); });
    ++cobros;
    // Looked at only after both timings. The first element of result has to be an empty string and
    // the second must hold something; otherwise the benchmark returns before Informar is reached.
    if (respuesta.at("result").at(0) != "" || respuesta.at("result").at(1).empty()) {
      state.SkipWithError(respuesta.dump().substr(0, 200).c_str());
      return;
    }
  }
  medida.Informar(state, "SaveMovimientoCarteraJSON, customer of 20,000 movements", static_cast<double>(cobros),
                  "collection");
}

// With a fixed count the library does not call the function again to find one. That matters
// because paso starts at 0 in each call while the database stays, so a second call would post
// amounts already stored. Real time is used because the work is done in the server's threads and
// in Firebird, which this thread's CPU time would not show.
BENCHMARK(BM_Cobro)->Unit(benchmark::kMillisecond)->Iterations(40)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return EjecutarBancos(argc, argv, "bench_cobro", {}, [] { Entorno(); }); }
