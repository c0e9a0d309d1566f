// Stock counts and warehouse transfers sent by the handheld clients, against a
// company filled as the demo: the terminal's series 7 (demo_facturas.sql, counters
// 10 and 20), warehouses T1 and T2
// (demo_almacen.sql) and 01, seller 01, articles A00001, A00002 and A00005 (the
// last with breakdowns in 01 and no row in T2).
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "erp/erp_databases.h"
#include "tests/methods/exportaciones.h"
#include "tests/service/log_capture.h"

namespace {

using json = nlohmann::ordered_json;

// Sends stock counts and warehouse transfers as JSON documents to the save methods and checks the
// answer, the log line and the rows left in the company database. Linea and Parte build a
// document, Inventario and Transferencia send it, and Uno, Stock and Partes read the tables back
// through SQL. The tests share one company and one client, so what one test books stays for the
// next and stock is compared with a value read just before. One order matters: the transfer test
// expects the series' first transfer number, so it has to run before the concurrency test, which
// stores transfers too.
class MetodosPartesAlmacenTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    entorno_ = new TEntornoServicio("metodos_partes_almacen");
    entorno_->AnadirEmpresa("PAR");
    FillDemoCompany(entorno_->Servidor(), entorno_->FicheroEmpresa("PAR"));
    FillInvoicesDemo(entorno_->Servidor(), entorno_->FicheroEmpresa("PAR"));
    cliente_ = new TClienteExportaciones(*entorno_, "PAR");
  }
  static void TearDownTestSuite() {
    // The client was built on the environment, so the two are destroyed in the reverse order of
    // their creation.
    delete cliente_;
    delete entorno_;
  }

  static std::string Uno(const std::string& select) {
    const auto filas = Filas(*entorno_, "PAR", select);
    return filas.empty() ? "<none>" : filas[0][0];
  }
  // An article without a row in the warehouse counts as stock 0. The case of A00005 in T2 relies
  // on this for its reading before the count, since the row is missing at that point.
  static double Stock(const std::string& articulo, const std::string& almacen) {
    const std::string s =
        Uno("SELECT STOCK FROM ARTALMACEN WHERE ARTICULO_ = '" + articulo + "' AND ALMACEN_ = '" + almacen + "'");
    return s == "<none>" ? 0 : std::stod(s);
  }
  // Counts stored documents of both kinds together, as text. Tests compare the texts for equality
  // or convert them when they need a difference.
  static std::string Partes() { return Uno("SELECT COUNT(*) FROM PARTEALMACEN"); }

  static TEntornoServicio* entorno_;
  static TClienteExportaciones* cliente_;
};
TEntornoServicio* MetodosPartesAlmacenTest::entorno_ = nullptr;
TClienteExportaciones* MetodosPartesAlmacenTest::cliente_ = nullptr;

// The stock figures travel as text. In a count, `final` is the quantity found on the shelf; in a
// transfer it is the quantity moved, so Linea("A00001", "0", "5") moves 5 units.
json Linea(const std::string& articulo, const std::string& inicial, const std::string& final, json mas = json::object()) {
  json l = {{"articulo_", articulo}, {"concepto", "Línea " + articulo}, {"stock_final", final}, {"precio", "2"},
            {"coste", "1"},          {"stock_inicial", inicial},       {"observaciones", ""}};
  // Assigning by key replaces a default or adds a new key, which is how a case attaches its
  // desglose_seleccionado.
  for (const auto& [k, v] : mas.items()) l[k] = v;
  return l;
}

// Builds a document that is valid for a count as it stands; a transfer also needs almacen_destino_
// in `mas`. Values in `mas` take the place of the defaults, and a null there makes the save answer
// that the key is missing.
json Parte(const std::string& almacen, bool validar, bool recalcular, json lineas, json mas = json::object()) {
  // The two flags are spelled differently on purpose of coverage: recalcular_stock goes out as
  // "true" or "0", validar as "TRUE" or "false", so the reader has to accept words in either case
  // and digits.
  json p = {{"serie_", "7"},         {"fecha", "20/04/2026 10:00:00"}, {"referencia", "TAB"},
            {"almacen_origen_", almacen}, {"vendedor_", "01"},           {"coste", "0"},
            {"valor", "0"},           {"observaciones", ""},             {"recalcular_stock", recalcular ? "true" : "0"},
            {"lineas_documento", std::move(lineas)}, {"validar", validar ? "TRUE" : "false"}};
  return Con(std::move(p), mas);
}

// Takes the client as a parameter, as Transferencia does, so that the concurrency test can pass
// either function around and give each thread its own client.
TExportado Inventario(const TClienteExportaciones& cliente, const json& parte) {
  return cliente.Escribir("SaveParteInventarioJSON", {}, std::vector<json>{parte});
}
TExportado Transferencia(const TClienteExportaciones& cliente, const json& parte) {
  return cliente.Escribir("SaveParteTransferenciaJSON", {}, std::vector<json>{parte});
}

// "validar" x "recalcular_stock" x breakdown or none: the stock after the count
// and the initial stock stored on the line's outgoing row.
TEST_F(MetodosPartesAlmacenTest, CountsBookWhatTheyAreAskedTo) {
  // The breakdown number is read from the demo data, not assumed; the ORDER BY makes FIRST 1 pick
  // the same breakdown on each run.
  const auto desglose = Filas(*entorno_, "PAR",
                              "SELECT FIRST 1 DESGLOSE_, STOCK FROM DESG_ALMACEN WHERE ARTICULO_ = 'A00005' AND "
                              "ALMACEN_ = '01' ORDER BY DESGLOSE_");
  ASSERT_EQ(desglose.size(), 1u);
  // The breakdown is named by its number alone, with an empty list of property values.
  const json conDesglose = {{"desglose_seleccionado", {{"desglose_", desglose[0][0]}, {"valores", json::array()}}}};
  const auto stockDesglose = [&] {
    return std::stod(Uno("SELECT STOCK FROM DESG_ALMACEN WHERE ARTICULO_ = 'A00005' AND ALMACEN_ = '01' AND "
                         "DESGLOSE_ = " + desglose[0][0]));
  };
  // One row of the table. The expected figures are functions of the stock before the count,
  // because earlier rows have already changed the same articles; plain function pointers suffice
  // since the lambdas capture nothing.
  struct TCaso {
    const char* que;
    std::string almacen, articulo;
    bool validar, recalcular;
    json mas;
    // Chooses which stock is measured, the breakdown's or the article's, and whether property rows
    // are expected for the outgoing line.
    bool deDesglose;
    // The stock after, from the stock before; the initial stock stored.
    double (*despues)(double antes);
    double (*inicial)(double antes);
  };
  // With the sent initial stock a count books the difference: initial 10 and counted 7 take 3 off
  // whatever is there, so 20 would become 17. With a recomputed initial the stock before is stored
  // as initial and the stock ends at 7. Without validation the stock stays put, yet the line still
  // stores its initial figure. A breakdown sent as the text "0" or "-1" counts as no breakdown.
  const TCaso casos[] = {
      {"sent initial 10, counted 7", "T1", "A00002", true, false, json::object(), false,
       [](double a) { return a - 3; }, [](double) { return 10.0; }},
      {"recomputed initial", "T1", "A00001", true, true, json::object(), false, [](double) { return 7.0; },
       [](double a) { return a; }},
      {"no row in the warehouse", "T2", "A00005", true, true, json::object(), false, [](double) { return 7.0; },
       [](double) { return 0.0; }},
      {"not validated", "T1", "A00001", false, true, json::object(), false, [](double a) { return a; },
       [](double a) { return a; }},
      {"not validated, sent initial", "T1", "A00001", false, false, json::object(), false,
       [](double a) { return a; }, [](double) { return 10.0; }},
      {"breakdown, recomputed", "01", "A00005", true, true, conDesglose, true, [](double) { return 7.0; },
       [](double a) { return a; }},
      {"breakdown, sent initial", "01", "A00005", true, false, conDesglose, true, [](double a) { return a - 3; },
       [](double) { return 10.0; }},
      {"breakdown \"0\"", "01", "A00005", true, true, {{"desglose_seleccionado", "0"}}, false,
       [](double) { return 7.0; }, [](double a) { return a; }},
      {"breakdown \"-1\"", "01", "A00005", true, false, {{"desglose_seleccionado", "-1"}}, false,
       [](double a) { return a - 3; }, [](double) { return 10.0; }},
  };
  // Minutes start at 10 to keep two digits: the nine cases run from 11:10 to 11:18.
  int minuto = 0;
  for (const TCaso& c : casos) {
    const double antes = c.deDesglose ? stockDesglose() : Stock(c.articulo, c.almacen);
    // Each count at a moment of its own: the same count twice is one count.
    const json fecha = {{"fecha", "20/04/2026 11:" + std::to_string(10 + minuto++) + ":00"}};
    const TExportado r = Inventario(
        *cliente_, Parte(c.almacen, c.validar, c.recalcular, json::array({Linea(c.articulo, "10", "7", c.mas)}), fecha));
    ASSERT_EQ(r.error, "") << c.que << " " << r.cuerpo.dump();
    // Type 21 marks a count, while a transfer is type 20. The same three columns identify the
    // document in its header, its lines and its property rows, so one condition serves all the
    // queries below.
    const std::string clave = "TIPO_ = 21 AND SERIE_ = 7 AND NUMERO_ = " + std::to_string(r.lista.get<int>());
    EXPECT_DOUBLE_EQ(c.deDesglose ? stockDesglose() : Stock(c.articulo, c.almacen), c.despues(antes)) << c.que;
    if (c.deDesglose) {  // the article's row is the sum of its breakdowns'
      EXPECT_DOUBLE_EQ(Stock(c.articulo, c.almacen),
                       std::stod(Uno("SELECT SUM(STOCK) FROM DESG_ALMACEN WHERE ARTICULO_ = 'A00005' AND "
                                     "ALMACEN_ = '01'")))
          << c.que;
    }
    // A count is stored as a pair of rows: the outgoing one holds the initial stock and the
    // incoming one the counted quantity. Their difference is the change in stock, 7 - 10 = -3 for
    // the sent initial.
    EXPECT_DOUBLE_EQ(std::stod(Uno("SELECT CANTIDAD FROM LINEASALIDA WHERE " + clave)), c.inicial(antes)) << c.que;
    EXPECT_DOUBLE_EQ(std::stod(Uno("SELECT CANTIDAD FROM LINEAENTRADA WHERE " + clave)), 7) << c.que;
    // The header's STOCK column records whether the document was booked, "S" or "N", and is
    // checked even where the quantities did not move.
    EXPECT_EQ(Uno("SELECT STOCK FROM PARTEALMACEN WHERE " + clave), c.validar ? "S" : "N") << c.que;
    // Checked in both directions: property rows must exist for a real breakdown and must be absent
    // for the others, including "0" and "-1".
    EXPECT_EQ(Uno("SELECT COUNT(*) FROM VAL_PROP_LIN_SAL WHERE " + clave) != "0", c.deDesglose) << c.que;
  }
}

// A transfer of 5 moves both warehouses; the client's number is ignored and the
// series' counter ends one above the number given.
TEST_F(MetodosPartesAlmacenTest, ATransferMovesBothWarehouses) {
  // Read before the save because the counts test may already have changed A00001 in T1; only the
  // differences of 5 are fixed.
  const double origen = Stock("A00001", "T1"), destino = Stock("A00001", "T2");
  LogCapture log;
  const TExportado r = Transferencia(*cliente_, Parte("T1", true, true, json::array({Linea("A00001", "0", "5")}),
                                           {{"almacen_destino_", "T2"}, {"documento_", "999"}}));
  ASSERT_EQ(r.error, "") << r.cuerpo.dump();
  const int numero = r.lista.get<int>();
  // 20 is the demo's starting counter for transfers, so this holds only while no earlier test has
  // stored a transfer in series 7.
  EXPECT_EQ(numero, 20);
  EXPECT_EQ(Uno("SELECT SIGPARTETRANSFERENCIA FROM SERIE WHERE SERIE_ = 7"), "21");
  EXPECT_DOUBLE_EQ(Stock("A00001", "T1"), origen - 5);
  EXPECT_DOUBLE_EQ(Stock("A00001", "T2"), destino + 5);
  EXPECT_EQ(Uno("SELECT ALMACENORIGEN_ || ALMACENDESTINO_ || STOCK FROM PARTEALMACEN WHERE TIPO_ = 20 AND SERIE_ = 7 "
                "AND NUMERO_ = 20"),
            "T1T2S");
  EXPECT_TRUE(log.Contains("Guardado nueva transferencia con número 7/20"));
}

// The checks in order (every lookup runs, the first failure answers), the line
// refusals (every line's keys before any article) and a missing flag: -1 and
// nothing written.
TEST_F(MetodosPartesAlmacenTest, RefusalsWriteNothing) {
  // `cambios` overrides the valid document and `error` is the exact answer, or null where the text
  // is left open. `log` is the prefix that the service puts before the error.
  struct TCaso {
    bool transferencia;
    json cambios;
    json lineas;
    const char* error;
    const char* log;
  };
  const json linea = json::array({Linea("A00001", "1", "2")});
  json sinConcepto = Linea("A00001", "1", "2");
  sinConcepto.erase("concepto");
  // The first three transfers carry several faults at once to fix the order of the checks: series
  // before origin, origin before destination, destination before seller. The count with series 99
  // and an empty article answers with the article, so the lines are read before the series is
  // looked up. The log prefix differs too: failed lookups use one wording, unreadable documents
  // another.
  const TCaso casos[] = {
      {true, {{"serie_", "99"}, {"almacen_origen_", "ZZ"}, {"almacen_destino_", "ZY"}}, linea,
       "No se puede importar el parte de transferencia. Serie inexistente", "No se ha podido guardar la transferencia: "},
      {true, {{"almacen_origen_", "ZZ"}, {"almacen_destino_", "ZY"}, {"vendedor_", "ZZ"}}, linea,
       "No se puede importar el parte de transferencia. Almacen origen inexistente",
       "No se ha podido guardar la transferencia: "},
      {true, {{"almacen_destino_", "ZY"}, {"vendedor_", "ZZ"}}, linea,
       "No se puede importar el parte de transferencia. Almacen destino inexistente",
       "No se ha podido guardar la transferencia: "},
      {false, {{"vendedor_", "ZZ"}}, linea, "No se puede importar el parte de inventario. Vendedor inexistente",
       "No se ha podido guardar el inventario: "},
      {false, {{"almacen_origen_", "ZZ"}}, linea, "No se puede importar el parte de inventario. Almacen inexistente",
       "No se ha podido guardar el inventario: "},
      {false, {{"serie_", "99"}}, json::array({Linea("", "1", "2")}),
       "El artículo es NULL. No se puede guardar el documento", "Error guardando inventario: "},
      {false, json::object(), json::array({Linea("A00001", "1", "2"), Linea("NOEXISTE", "1", "2")}),
       "El artículo NOEXISTE no existe en la BBDD. No se puede guardar el documento", "Error guardando inventario: "},
      // Every line's keys are read before any line's article is looked up.
      {false, json::object(), json::array({Linea("NOEXISTE", "1", "2"), sinConcepto}),
       "Falta la clave concepto en el JSON", "Error guardando inventario: "},
      {false, {{"validar", nullptr}}, linea, "Falta la clave validar en el JSON", "Error guardando inventario: "},
      {true, {{"almacen_destino_", "T2"}, {"recalcular_stock", "quizá"}}, linea, nullptr,
       "Error guardando transferencia: "},
  };
  // Taken once before the loop, so a write by any case shows up in its own check and in those
  // after it.
  const std::string antes = Partes();
  const double stock = Stock("A00001", "T1");
  for (const TCaso& c : casos) {
    LogCapture log;
    // validar is true on purpose: if a count of 1 to 2 slipped through it would add one unit to
    // T1, and the stock check below would notice.
    const json parte = Parte("T1", true, false, c.lineas, c.cambios);
    const TExportado r = c.transferencia ? Transferencia(*cliente_, parte) : Inventario(*cliente_, parte);
    EXPECT_EQ(r.lista.get<int>(), -1) << c.cambios.dump();
    if (c.error) {
      EXPECT_EQ(r.error, c.error);
      EXPECT_TRUE(log.Contains(std::string(c.log) + c.error)) << c.error;
    } else {
      // For the flag "quizá" only some error and the log prefix are required, not a wording.
      EXPECT_NE(r.error, "");
      EXPECT_TRUE(log.Contains(c.log));
    }
    EXPECT_EQ(Partes(), antes);
    EXPECT_DOUBLE_EQ(Stock("A00001", "T1"), stock);
  }
}

// Two counts and two transfers in one series at once: two numbers each, the
// second save waiting for the series; and one count sent twice at once is
// stored once, both answers its number.
TEST_F(MetodosPartesAlmacenTest, TwoCountsAtOnce) {
  // Runs one save in a thread on the shared client and the other on a client of its own, then
  // joins before either result is read. Numbers above zero rule out the -1 of a refusal.
  const auto aLaVez = [](auto guardar, const json& pa, const json& pb) {
    TClienteExportaciones otro(*entorno_, "PAR");
    TExportado a, b;
    std::thread t([&] { a = guardar(*cliente_, pa); });
    b = guardar(otro, pb);
    t.join();
    EXPECT_EQ(a.error, "") << a.cuerpo.dump();
    EXPECT_EQ(b.error, "") << b.cuerpo.dump();
    EXPECT_GT(a.lista.get<int>(), 0);
    EXPECT_GT(b.lista.get<int>(), 0);
    return std::make_pair(a.lista.get<int>(), b.lista.get<int>());
  };
  // Not validated, so these documents leave the stock alone; they differ only in their date, which
  // decides whether two of them are the same count.
  const auto parte = [](const char* fecha) {
    return Parte("T1", false, false, json::array({Linea("A00001", "1", "2")}), {{"fecha", fecha}});
  };
  const auto conDestino = [&](const char* fecha) { return Con(parte(fecha), {{"almacen_destino_", "01"}}); };
  const auto [c1, c2] = aLaVez(Inventario, parte("21/04/2026 10:00:00"), parte("21/04/2026 11:00:00"));
  EXPECT_NE(c1, c2);
  const auto [t1, t2] = aLaVez(Transferencia, conDestino("21/04/2026 10:00:00"), conDestino("21/04/2026 11:00:00"));
  EXPECT_NE(t1, t2);
  // Read after the four documents above are stored, so the pair of identical counts must raise it
  // by exactly one.
  const std::string antes = Partes();
  const auto [d1, d2] = aLaVez(Inventario, parte("22/04/2026 10:00:00"), parte("22/04/2026 10:00:00"));
  EXPECT_EQ(d1, d2);
  EXPECT_EQ(std::stoi(Partes()), std::stoi(antes) + 1);
}

}  // namespace
