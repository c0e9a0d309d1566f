// One document by kind, series and number, and the outgoing-line references of a
// day, called as the clients call them against the demo company (demo_ventas.sql:
// orders 6711-6714 of April 2026 made from quotes 6701-6704; the day reads'
// quotes, orders and notes of March 2026; demo_produccion.sql's reports of
// 20/05/2024; demo_taller.sql's repair order 2/1 of 06/05/2024).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "erp/erp_databases.h"
#include "tests/methods/exportaciones.h"
#include "tests/service/log_capture.h"

namespace {

using json = nlohmann::ordered_json;
using V = std::vector<std::string>;

// Goes last among the inputs. The tests expect an empty `error` after sending it, so the text must
// not come back in the answer.
constexpr const char* kError = "lo que sea";  // what a client may send in `error`

// One demo company serves all the tests, which only read it. The test that has to damage a company
// builds its own.
class MetodosDocumentoReferenciasTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    entorno_ = new TEntornoServicio("metodos_documento_referencias");
    entorno_->AnadirEmpresa("DOCS");
    // The demo rows go in first because the order inserted below refers to the demo quote 1/6704.
    FillDemoCompany(entorno_->Servidor(), entorno_->FicheroEmpresa("DOCS"));
    // On 2026-04-09 only: customer 6790 on the route O'R, whose order 1/6790 came
    // from quote 1/6704.
    entorno_->Ejecutar("DOCS", {
        "INSERT INTO RUTA (RUTA_, DESCRIPCION_RUTA) VALUES ('O''R', 'Ruta con apóstrofo')",
        "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, RUTA_, VENDEDOR_CLI) VALUES (6790, 'Apóstrofo', 'O''R', '01')",
        "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, FECHA, CLIENTE_, ALMACEN_, VENDEDOR_) "
        "VALUES (9, 1, 6790, '2026-04-09 10:00:00', 6790, '01', '01')",
        "INSERT INTO REFERENCIASSALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, TIPO_REF, SERIE_REF, NUMERO_REF, "
        "NUM_LIN_REF, ES, ES_REF) VALUES (9, 1, 6790, 0, 8, 1, 6704, 0, 'S', 'S')",
    });
    cliente_ = new TClienteExportaciones(*entorno_, "DOCS");
  }
  static void TearDownTestSuite() {
    // The client goes before the environment it was built on.
    delete cliente_;
    delete entorno_;
  }

  // Takes the key as JSON and not as int so that a test can also send texts in it. Without
  // `conError` the argument is left out altogether, not sent empty.
  static TExportado Documento(const json& tipo, const json& serie, const json& numero, bool conError = true) {
    json e = {tipo, serie, numero};
    if (conError) e.push_back(kError);
    return cliente_->Llamar("GetDocumentoSAJSON", e);
  }

  static TEntornoServicio* entorno_;
  static TClienteExportaciones* cliente_;
};
TEntornoServicio* MetodosDocumentoReferenciasTest::entorno_ = nullptr;
TClienteExportaciones* MetodosDocumentoReferenciasTest::cliente_ = nullptr;

// --- One document by kind ----------------------------------------------------------------------

// The document with documento_ `numero` among the answer of a day read.
json DelDia(const TExportado& dia, const std::string& numero) {
  for (const json& o : dia.lista)
    if (o.at("documento_") == numero) return o;
  // Fails the test but returns, so the cases after it still run. The null returned here counts as
  // empty and is caught again where the expected document is checked.
  ADD_FAILURE() << "document " << numero << " not in " << dia.cuerpo.dump().substr(0, 300);
  return json();
}

// Each kind answers the document as the clients' day read of that kind answers
// it, aliases 92 and 73 the same as 22 and 24; both with and without `error`.
TEST_F(MetodosDocumentoReferenciasTest, EachKindAnswersItsDocumentAsTheDayReadDoes) {
  // The three sales day reads share these first seven inputs; `mas` holds what a method takes in
  // addition, placed before `error`, which has to stay last. Orders take an object and delivery
  // notes a 0.
  const auto dia = [](const char* metodo, const char* fecha, json mas = json::array()) {
    json e = {0, 999999, "", "", fecha, "", ""};
    for (const json& m : mas) e.push_back(m);
    e.push_back(kError);
    const TExportado r = cliente_->Llamar(metodo, e);
    EXPECT_EQ(r.error, "") << metodo;
    return r;
  };
  const TExportado presupuestos = dia("GetPresupuestosVentaJSON", "2026-03-15 00:00:00.000");
  const TExportado pedidos = dia("GetPedidosVentaDatosJSON", "2026-03-19 00:00:00.000", {json::object()});
  const TExportado albaranes = dia("GetAlbaranesVentaJSON", "2026-03-20 00:00:00.000", {0});
  // This read takes a filter object with the day as dd/mm/yyyy, while the others take an ISO date
  // among positional inputs.
  const TExportado partes =
      cliente_->Llamar("GetPartesFabricacionJSON", json::array({json{{"FIELD_FECHA", "20/05/2024"}}}));
  const TExportado ordenes =
      cliente_->Llamar("GetOrdenesReparacionJSON", json::array({0, 999999, "", "2024-05-06 00:00:00.000", "", "S"}));
  // Stops here if a day read failed, since its answer is the expected value of the cases below.
  ASSERT_EQ(partes.error, "");
  ASSERT_EQ(ordenes.error, "");

  struct Caso {
    int tipo, serie, numero;
    json esperado;
    const char* linea;
  } casos[] = {
      {8, 1, 820, DelDia(presupuestos, "820"), "Exportado el presupuesto 1/820"},
      {9, 1, 840, DelDia(pedidos, "840"), "Exportado el pedido 1/840"},
      {10, 1, 830, DelDia(albaranes, "830"), "Exportado el albarán 1/830"},
      {22, 3, 1, DelDia(partes, "1"), "Exportado el parte de fabricación 3/1"},
      {92, 3, 1, DelDia(partes, "1"), "Exportado el parte de fabricación 3/1"},
      {24, 2, 1, DelDia(ordenes, "1"), "Exportada la orden de reparación 2/1"},
      {73, 2, 1, DelDia(ordenes, "1"), "Exportada la orden de reparación 2/1"},
  };
  for (const Caso& c : casos) {
    // An older or shorter call without the last argument must give the same answer and the same
    // log line, so each of the seven cases runs twice.
    for (const bool conError : {true, false}) {
      LogCapture log;
      const TExportado r = Documento(c.tipo, c.serie, c.numero, conError);
      ASSERT_EQ(r.estado, 200) << c.tipo << " " << r.bruto.substr(0, 300);
      EXPECT_EQ(r.error, "") << c.tipo;
      // Without this, a document missing from the day read would leave null as the expected value.
      EXPECT_FALSE(c.esperado.empty()) << c.tipo;
      // The day reads are the reference: a field added to one path and not to the other fails
      // here, and so does a different key order.
      EXPECT_EQ(r.lista, c.esperado) << c.tipo;
      const auto registros = log.Records();
      ASSERT_EQ(registros.size(), 1u) << c.tipo;
      // In these tests level 3 goes with the lines of a normal answer and level 4 with those of a
      // failure.
      EXPECT_EQ(registros[0].nivel, 3);
      EXPECT_EQ(registros[0].mensaje, c.linea);
      EXPECT_EQ(registros[0].usuario, "ana");
    }
  }
}

// A document that does not exist is an answer, not an error: {"ERROR": true},
// `error` empty, the kind's not-found line. The kind is part of the key: 1/6701
// is a quote and no order. Kinds the method does not serve answer {} and log
// nothing.
TEST_F(MetodosDocumentoReferenciasTest, AMissingDocumentAnswersErrorTrueAndAnUnknownKindAnEmptyObject) {
  // Some keys miss by one part only: delivery note 830 exists in series 1 but is asked for in
  // series 7, and report 3/1 exists but 3/0 does not. This shows that each part counts. Zero and
  // negative numbers are plain misses too, not errors.
  struct Caso {
    int tipo, serie, numero;
    json esperado;
    const char* linea;  // null: no line
  } casos[] = {
      {8, 1, 999999, {{"ERROR", true}}, "No existe el presupuesto 1/999999"},
      {9, 1, 6701, {{"ERROR", true}}, "No existe el pedido 1/6701"},
      {10, 7, 830, {{"ERROR", true}}, "No existe el albarán 7/830"},
      {22, 3, 0, {{"ERROR", true}}, "No existe el parte de fabricación 3/0"},
      {92, -1, 2, {{"ERROR", true}}, "No existe el parte de fabricación -1/2"},
      {24, 2, 999, {{"ERROR", true}}, "No existe la orden de reparación 2/999"},
      {73, 1, 999, {{"ERROR", true}}, "No existe la orden de reparación 1/999"},
      {11, 1, 830, json::object(), nullptr},
      {26, 3, 1, json::object(), nullptr},
      {0, 0, 0, json::object(), nullptr},
  };
  for (const Caso& c : casos) {
    LogCapture log;
    const TExportado r = Documento(c.tipo, c.serie, c.numero);
    ASSERT_EQ(r.estado, 200) << c.tipo;
    EXPECT_EQ(r.error, "") << c.tipo;
    // Compared as text, so that {} and {"ERROR":true} must match to the letter.
    EXPECT_EQ(r.lista.dump(), c.esperado.dump()) << c.tipo;
    const auto registros = log.Records();
    if (c.linea == nullptr) {
      // An unknown kind leaves no trace, so the log alone cannot tell that such a call was made.
      EXPECT_TRUE(registros.empty()) << c.tipo;
      continue;
    }
    ASSERT_EQ(registros.size(), 1u) << c.tipo;
    EXPECT_EQ(registros[0].nivel, 3);
    EXPECT_EQ(registros[0].mensaje, c.linea);
  }
  // The answer on the wire: a JSON boolean, not a text.
  EXPECT_NE(Documento(8, 1, 999999).bruto.find(R"({"ERROR":true})"), std::string::npos);
}

// Kind, series and number are integers: anything else is the framework's error
// reply before any session or log line.
TEST_F(MetodosDocumentoReferenciasTest, AKeyThatIsNoIntegerIsRefusedBeforeAnyRead) {
  // The series is sent as text in each case; even "1.5", a number but not an integer, is refused.
  for (const json& serie : {json("1 OR 1=1"), json("1) OR (1=1"), json("1.5")}) {
    LogCapture log;
    const TExportado r = Documento(8, serie, 820);
    // This separates a malformed key from a missing document, which is answered with status 200.
    EXPECT_NE(r.estado, 200) << serie;
    EXPECT_TRUE(log.Records().empty()) << serie;
  }
  // The same document with a proper key still answers after the refusals.
  EXPECT_EQ(Documento(8, 1, 820).error, "");
}

// A load that fails (a column of the header gone in a copy of the company) is
// the call's error with its one line, and the answer stays empty.
TEST_F(MetodosDocumentoReferenciasTest, AFailingLoadIsReportedInErrorWithOneLine) {
  // Dropping a column would break every other test on the shared company, so this one works on its
  // own environment.
  TEntornoServicio entorno("metodos_documento_rota");
  entorno.AnadirEmpresa("ROTA");
  FillDemoCompany(entorno.Servidor(), entorno.FicheroEmpresa("ROTA"));
  entorno.Ejecutar("ROTA", {"ALTER TABLE SALIDAALMACEN DROP NOMCLI"});
  // Declared after the environment and so destroyed before it.
  TClienteExportaciones cliente(entorno, "ROTA");
  LogCapture log;
  const TExportado r = cliente.Llamar("GetDocumentoSAJSON", json::array({8, 1, 820, kError}));
  // The failure travels inside a normal reply: status 200, with the reason in `error`.
  ASSERT_EQ(r.estado, 200) << r.bruto.substr(0, 300);
  EXPECT_NE(r.error, "");
  // Empty, and not {"ERROR": true}: that form means the document does not exist, which a failed
  // load cannot claim.
  EXPECT_EQ(r.lista, json::object());
  const auto registros = log.Records();
  ASSERT_EQ(registros.size(), 1u);
  EXPECT_EQ(registros[0].nivel, 4);
  // The line repeats the error given to the client, after the series and number.
  EXPECT_EQ(registros[0].mensaje, "Error 1/820: " + r.error);
}

// --- Outgoing-line references of a day ------------------------------------------------------------

struct TFiltroReferencias {
  // Defaults that a case overrides by name. Designated initializers must follow the order of
  // declaration, so moving a field here breaks the cases that set several.
  int tipo = 9;
  const char* dia = "2026-04-06 00:00:00.000";
  int cliIni = 0, cliFin = 999999;
  // An empty list means no filter by that field.
  std::string rutas{}, vendedores{}, series{}, almacenes{};
};

TExportado Referencias(const TClienteExportaciones& cliente, const TFiltroReferencias& f, bool conError = true) {
  // The order of the method's inputs, which is not that of the struct: the day goes between the
  // sellers and the series.
  json e = {f.tipo, f.cliIni, f.cliFin, f.rutas, f.vendedores, f.dia, f.series, f.almacenes};
  if (conError) e.push_back(kError);
  return cliente.Llamar("GetReferenciasSalidaJSON", e);
}

// Each row as "tipo serie/numero/num_lin -> tipo_ref serie_ref/numero_ref/num_lin_ref es es_ref", sorted.
V Filas(const TExportado& r) {
  V filas;
  for (const json& o : r.lista) {
    // Checks each value before it is joined, so a number sent as such is reported with its key.
    for (const auto& [k, v] : o.items()) EXPECT_TRUE(v.is_string()) << k;
    filas.push_back(o.at("tipo").get<std::string>() + " " + o.at("serie").get<std::string>() + "/" +
                    o.at("numero").get<std::string>() + "/" + o.at("num_lin").get<std::string>() + " -> " +
                    o.at("tipo_ref").get<std::string>() + " " + o.at("serie_ref").get<std::string>() + "/" +
                    o.at("numero_ref").get<std::string>() + "/" + o.at("num_lin_ref").get<std::string>() + " " +
                    o.at("es").get<std::string>() + o.at("es_ref").get<std::string>());
  }
  // The order of the answer is therefore not checked, only which rows it has and how often.
  std::sort(filas.begin(), filas.end());
  return filas;
}

const char* const k6711a = "9 1/6711/0 -> 8 1/6701/0 SS";
const char* const k6711b = "9 1/6711/1 -> 8 1/6701/1 SS";
const char* const k6712 = "9 2/6712/0 -> 8 2/6702/0 SS";
const char* const k6713 = "9 1/6713/0 -> 8 1/6703/0 SS";
const char* const k6714 = "9 1/6714/0 -> 8 1/6704/0 SS";
const char* const k6790 = "9 1/6790/0 -> 8 1/6704/0 SS";

// Kind 9 looks from the orders of the 6th to their quotes; kind 8 on 1 April returns the same
// pairs from the quotes' side. Filters combine, so the case with every list keeps only what passes
// all four. The seller is that of the customer: on the 7th, 01 finds order 6714 and 04, the
// document's seller, finds nothing. A route also matches through a sub-account, as COSTA does for
// 6711.
TEST_F(MetodosDocumentoReferenciasTest, TheReferencesOfADayFollowTheFilters) {
  struct Caso {
    const char* nombre;
    TFiltroReferencias filtro;
    V filas;
  } casos[] = {
      {"all lists empty: kind, range and day only", {}, {k6711a, k6711b, k6712, k6713}},
      {"a time of day keeps its whole day", {.dia = "2026-04-06 18:30:00.000"}, {k6711a, k6711b, k6712, k6713}},
      {"another day", {.dia = "2026-04-07 00:00:00.000"}, {k6714}},
      {"the quotes' side", {.tipo = 8, .dia = "2026-04-01 00:00:00.000"},
       {"8 1/6701/0 -> 9 1/6711/0 SS", "8 1/6701/1 -> 9 1/6711/1 SS", "8 2/6702/0 -> 9 2/6712/0 SS"}},
      {"a kind without references that day", {.tipo = 10}, {}},
      {"range", {.cliIni = 3, .cliFin = 11}, {k6712, k6713}},
      {"range reversed", {.cliIni = 11, .cliFin = 3}, {}},
      {"two routes", {.rutas = "CEN,NORTE"}, {k6711a, k6711b, k6712}},
      {"a route in any case", {.rutas = "norte"}, {k6712}},
      {"a sub-account's route", {.rutas = "COSTA"}, {k6711a, k6711b}},
      {"a route between carets", {.rutas = "^COSTA^"}, {k6711a, k6711b}},
      {"a route no customer has", {.rutas = "SUR"}, {}},
      {"series 1 and 2 with a comma and a blank", {.series = "1, 2"}, {k6711a, k6711b, k6712, k6713}},
      {"series 2", {.series = "2"}, {k6712}},
      {"series between carets", {.series = "^2^"}, {k6712}},
      {"a warehouse", {.almacenes = "02"}, {k6712}},
      {"two warehouses", {.almacenes = "01 02"}, {k6711a, k6711b, k6712, k6713}},
      {"the customer's seller", {.vendedores = "03"}, {k6713}},
      {"the customer's seller, not the document's", {.dia = "2026-04-07 00:00:00.000", .vendedores = "01"}, {k6714}},
      {"the document's seller counts not", {.dia = "2026-04-07 00:00:00.000", .vendedores = "04"}, {}},
      {"every list at once", {.rutas = "CEN", .vendedores = "01", .series = "1", .almacenes = "01"},
       {k6711a, k6711b}},
  };
  for (const Caso& c : casos) {
    for (const bool conError : {true, false}) {
      LogCapture log;
      const TExportado r = Referencias(*cliente_, c.filtro, conError);
      ASSERT_EQ(r.estado, 200) << c.nombre << r.bruto.substr(0, 300);
      EXPECT_EQ(r.error, "") << c.nombre;
      V esperadas = c.filas;
      // Filas sorts as text, so the expected rows must be sorted too: "9 1/6713" comes before "9
      // 2/6712", although the cases list them by number.
      std::sort(esperadas.begin(), esperadas.end());
      EXPECT_EQ(Filas(r), esperadas) << c.nombre;
      const auto registros = log.Records();
      if (c.filas.empty()) {
        // A day without references is not an error and logs nothing.
        EXPECT_TRUE(registros.empty()) << c.nombre;
        continue;
      }
      ASSERT_EQ(registros.size(), 1u) << c.nombre;
      EXPECT_EQ(registros[0].nivel, 3);
      // Only the first word is compared, 11 characters with its blank; the full line is checked in
      // the next test.
      EXPECT_EQ(registros[0].mensaje.substr(0, 11), "Exportadas ") << c.nombre;
    }
  }
}

// Keys, their order and their texts, and the day's line.
TEST_F(MetodosDocumentoReferenciasTest, AReferenceIsAnObjectOfTexts) {
  LogCapture log;
  const TExportado r = Referencias(*cliente_, {.dia = "2026-04-07 00:00:00.000"});
  // ASSERT, since the next line reads the first element.
  ASSERT_EQ(r.lista.size(), 1u) << r.cuerpo.dump();
  // The dump fixes the order of the keys and shows numbers as quoted texts.
  EXPECT_EQ(r.lista[0].dump(),
            R"({"tipo":"9","serie":"1","numero":"6714","num_lin":"0","tipo_ref":"8","serie_ref":"1",)"
            R"("numero_ref":"6704","num_lin_ref":"0","es":"S","es_ref":"S"})");
  const auto registros = log.Records();
  ASSERT_EQ(registros.size(), 1u);
  // The day is written as dd/mm/yyyy without its time.
  EXPECT_EQ(registros[0].mensaje, "Exportadas 1 referencias del día 07/04/2026");
  EXPECT_EQ(registros[0].usuario, "ana");

  // A second capture, so that the line of the first read does not count here.
  LogCapture otro;
  EXPECT_EQ(Referencias(*cliente_, {.dia = "2026-04-08 00:00:00.000"}).lista, json::array());
  EXPECT_TRUE(otro.Records().empty());
}

// Hostile list items match literally or fail cleanly with one line; the
// statement never changes and the session's connection keeps answering.
TEST_F(MetodosDocumentoReferenciasTest, HostileListsMatchLiterallyOrFailCleanly) {
  std::string rutas, series, codigos;
  for (int i = 0; rutas.size() < 60 * 1024; ++i) rutas += "Z" + std::to_string(i) + ",";
  // Series are read as integers, so the filler must be numeric. Starting at 100000 keeps it clear
  // of series 1, which a case appends at the end.
  for (int i = 0; series.size() < 60 * 1024; ++i) series += std::to_string(100000 + i) + ",";
  codigos = rutas;
  const char* const dia = "2026-04-09 00:00:00.000";
  struct Caso {
    const char* nombre;
    TFiltroReferencias filtro;
    V filas;
    // The whole text of the error is compared, because it names the item that failed.
    const char* error;  // empty: none
  } casos[] = {
      {"a quote in a route", {.dia = dia, .rutas = "O'R"}, {k6790}, ""},
      {"a quote in a route, in any case", {.dia = dia, .rutas = "o'r"}, {k6790}, ""},
      {"a closing quote and a comment", {.dia = dia, .rutas = "x') OR 1=1 --"}, {}, ""},
      {"the same as a seller", {.dia = dia, .vendedores = "x') OR 1=1 --"}, {}, ""},
      {"the same as a warehouse", {.dia = dia, .almacenes = "x') OR 1=1 --"}, {}, ""},
      {"a line feed separates two routes", {.dia = dia, .rutas = "XX\nO'R"}, {k6790}, ""},
      {"a quoted item keeps its line feed", {.dia = dia, .rutas = "\"O'R\nX\""}, {}, ""},
      {"a 60 KiB list of routes", {.dia = dia, .rutas = rutas + "O'R"}, {k6790}, ""},
      {"a 60 KiB list of routes, none stored", {.dia = dia, .rutas = rutas}, {}, ""},
      {"a 60 KiB list of series", {.dia = dia, .series = series + "1"}, {k6790}, ""},
      {"a 60 KiB list of warehouses", {.dia = dia, .almacenes = codigos + "01"}, {k6790}, ""},
      {"a 60 KiB list of sellers", {.dia = dia, .vendedores = codigos + "01"}, {k6790}, ""},
      {"a 60 KiB route", {.dia = dia, .rutas = std::string(60 * 1024, 'R')}, {}, ""},
      {"a series that breaks out", {.dia = dia, .series = "1) OR (1=1"}, {}, "'1)' is not a valid integer value"},
      {"a series that is a text", {.dia = dia, .series = "1,x"}, {}, "'x' is not a valid integer value"},
      {"an empty series item", {.dia = dia, .series = "1,,2"}, {}, "'' is not a valid integer value"},
  };
  // Route, seller and warehouse items are compared as texts, so a hostile one finds nothing.
  // Series must be integers: "1) OR (1=1" is split at its blanks, and the first piece, '1)', is
  // already refused. An empty item is refused as well. A line feed separates items unless the item
  // is in double quotes; "O'R\nX" in quotes is then one route, which no customer has.
  for (const Caso& c : casos) {
    LogCapture log;
    const TExportado r = Referencias(*cliente_, c.filtro);
    ASSERT_EQ(r.estado, 200) << c.nombre << r.bruto.substr(0, 300);
    EXPECT_EQ(r.error, c.error) << c.nombre;
    // The expected rows need no sorting here, as no case has more than one.
    EXPECT_EQ(Filas(r), c.filas) << c.nombre;
    // Copied now, so that the plain read at the end of the loop does not add its line to the
    // count.
    const auto registros = log.Records();
    if (*c.error != '\0') {
      ASSERT_EQ(registros.size(), 1u) << c.nombre;
      EXPECT_EQ(registros[0].nivel, 4);
      EXPECT_EQ(registros[0].mensaje, std::string("Error exportando referencias de salida: ") + c.error);
    } else {
      // A list that matches nothing logs nothing, and a match logs one line, as with ordinary
      // filters.
      EXPECT_EQ(registros.size(), c.filas.empty() ? 0u : 1u) << c.nombre;
    }
    // The connection still answers the plain read after each.
    EXPECT_EQ(Filas(Referencias(*cliente_, {.dia = dia})), V{k6790}) << c.nombre;
  }
}

}  // namespace
