// CRM action saves and updates as the clients send them: the synchronisation
// rule as a table, the linked documents with bad and hostile elements, a row
// write that fails, the first free number and two saves at once.
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/methods/exportaciones.h"
#include "tests/service/log_capture.h"

namespace {

using json = nlohmann::ordered_json;
using Tabla = std::vector<std::vector<std::string>>;

// Takes json values instead of integers so that a test can send a number, a number as text or
// something unreadable in each place.
json Documento(json tipo, json serie, json numero) { return {{"tipo_", tipo}, {"serie_", serie}, {"documento_", numero}}; }

// A complete, acceptable record over which Con lays the changes of one case. Its customer is the
// 501 inserted by the suite and its timeupdate is the second stored for action 101, so without
// changes no synchronisation mode has a reason to refuse it. Its dates include 1 January 1900 and
// 31 December 1899, which the service treats differently.
json Accion(json cambios = json::object()) {
  const json r = {{"asunto", "Asunto"},        {"canal_", "TEL"},
                  {"estado_", "PTE"},          {"empleado_origen_", "01"},
                  {"empleado_destino_", "02"}, {"cliente_", "501"},
                  {"descripcion", "D"},        {"resultado", "R"},
                  {"observaciones", "O"},      {"fecha_alta", "01/01/1900 10:00:00"},
                  {"fecha_baja", "31/12/1899 00:00:00"}, {"fecha_prevista_ini", "02/03/2030 10:00:00"},
                  {"fecha_prevista_fin", "02/03/2030 11:00:00"}, {"fecha_resol", "01/01/1900 00:00:00"},
                  {"duracion_resol", "2"},     {"medida_resol", ""},
                  {"gce_id", ""},              {"gce_sequence", "0"},
                  {"gce_calendarid", ""},      {"gce_recurringid", ""},
                  {"timeupdate", "01/07/2024 12:00:00"}, {"documentos_asociados", json::array()}};
  return Con(r, cambios);
}

// One service environment serves the whole suite, so rows written by one test are still there for
// the next. Tests therefore put back the columns they compare before they act. Action 101 in CRM
// ESCRITURA is the one updated over and over; CRM NUEVAS is kept apart for the numbering test,
// which empties the action table and counts its rows.
class MetodosCRMEscrituraTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    entorno_ = new TEntornoServicio("metodos_crm_escritura");
    entorno_->AnadirEmpresa("CRM ESCRITURA");
    entorno_->AnadirEmpresa("CRM NUEVAS");
    // The stored subject, channel, employee and linked document all differ from what Accion()
    // sends, so an update that went through shows in the row.
    entorno_->Ejecutar("CRM ESCRITURA", {
        "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, ACTIVO) VALUES (501, 'Uno', 'S')",
        "INSERT INTO CERM_ACCION (ACCION_, CANAL_, ESTADO_, EMPLEADO_ORIGEN_, EMPLEADO_DESTINO_, CLIENTE_, "
        "SUBCUENTA_, ASUNTO, TIMEUPDATE) VALUES (101, 'VIS', 'PTE', '01', '03', 501, 1, 'Antes', "
        "'2024-07-01 12:00:00')",
        "INSERT INTO CERM_ACC_SAL_ALM (ACCION_, TIPO_, SERIE_, NUMERO_) VALUES (101, 10, 1, 345)",
    });
  }
  static void TearDownTestSuite() { delete entorno_; }

  static Tabla Consulta(const std::string& empresa, const std::string& sql) { return Filas(*entorno_, empresa, sql); }
  static TExportado Actualizar(const TClienteExportaciones& c, int accion, const json& datos, int modo) {
    return c.Escribir("UpdateAccionJSON", {std::to_string(accion)}, {datos, modo});
  }

  // Static because SetUpTestSuite runs once, before any test object exists; TearDownTestSuite
  // deletes it.
  static TEntornoServicio* entorno_;
};
TEntornoServicio* MetodosCRMEscrituraTest::entorno_ = nullptr;

TEST_F(MetodosCRMEscrituraTest, TheSynchronisationRuleDecidesByTheSecond) {
  TClienteExportaciones c(*entorno_, "CRM ESCRITURA");
  const char* m1 = "Modo sincronización FECHA ULTIMA MODIFICACION";
  const char* m3 = "Modo sincronización PREVALECER DATOS HOLVANE ERP";
  // The stored time comes first and the sent time second, both cut to the second.
  const std::string tras =
      "Acción no sincronizada. Esta acción ha sido modificada en Holvane ERP (01/07/2024 12:00:00) con "
      "posterioridad a su edición en Tavenor (01/07/2024 11:59:59).";
  // Mode 1 refuses when the stored time is later than timeupdate: 12:00:00 against 11:59:59 fails,
  // while 12:00:00.700 against 12:00:00 passes because the fraction is ignored. Mode 3 compares
  // with timeupdate_erp when it is sent, so 11:59:59 there refuses even though timeupdate is
  // 12:00:05; without it, timeupdate is used. Modes 0, 2 and 7 accept an older record, and a NULL
  // stored time has nothing to lose against. A missing or unreadable date is refused even in mode
  // 2, which does not compare.
  struct {
    const char* nombre;
    const char* guardado;  // TIMEUPDATE stored before the call
    int modo;
    json cambios;
    const char* error;  // nullptr: accepted; "" any failure text
    const char* nivel1;
  } casos[] = {
      {"1 igual", "2024-07-01 12:00:00", 1, {}, nullptr, nullptr},
      {"1 fracción", "2024-07-01 12:00:00.700", 1, {}, nullptr, nullptr},
      {"1 Terp un segundo después", "2024-07-01 12:00:00", 1, {{"timeupdate", "01/07/2024 11:59:59"}}, tras.c_str(), m1},
      {"3 importada antes", "2024-07-01 12:00:00", 3,
       {{"timeupdate", "01/07/2024 12:00:05"}, {"timeupdate_erp", "01/07/2024 11:59:59"}},
       "Acción no sincronizada. Esta acción ha sido modificada en Holvane ERP (01/07/2024 12:00:00) después de su "
       "importación en Tavenor (01/07/2024 11:59:59).",
       m3},
      {"3 sin timeupdate_erp", "2024-07-01 12:00:00", 3, {{"timeupdate", "01/07/2024 11:59:59"}}, tras.c_str(), m3},
      {"3 igual", "2024-07-01 12:00:00", 3, {{"timeupdate_erp", "01/07/2024 12:00:00"}}, nullptr, nullptr},
      {"2 Terp posterior", "2024-07-01 12:00:00", 2, {{"timeupdate", "01/07/2024 11:00:00"}}, nullptr, nullptr},
      {"0 Terp posterior", "2024-07-01 12:00:00", 0, {{"timeupdate", "01/07/2024 11:00:00"}}, nullptr, nullptr},
      {"7 Terp posterior", "2024-07-01 12:00:00", 7, {{"timeupdate", "01/07/2024 11:00:00"}}, nullptr, nullptr},
      {"1 TIMEUPDATE vacío", nullptr, 1, {{"timeupdate", "01/01/2000 00:00:00"}}, nullptr, nullptr},
      {"2 sin timeupdate", "2024-07-01 12:00:00", 2, {{"timeupdate", nullptr}}, "", nullptr},
      {"2 timeupdate ilegible", "2024-07-01 12:00:00", 2, {{"timeupdate", "ayer"}}, "", nullptr},
      {"2 timeupdate_erp ilegible", "2024-07-01 12:00:00", 2, {{"timeupdate_erp", "x"}}, "", nullptr},
  };
  for (const auto& caso : casos) {
    // The quotes are part of the value, so that NULL goes into the statement bare and not as the
    // text 'NULL'.
    const std::string guardado = caso.guardado ? std::string("'") + caso.guardado + "'" : "NULL";
    // Puts the subject back on each round. An accepted case leaves "Asunto" behind, and without
    // this the next refused case would find it and look as if it had written.
    entorno_->Ejecutar("CRM ESCRITURA", {"UPDATE CERM_ACCION SET ASUNTO = 'Antes', TIMEUPDATE = " + guardado +
                                             " WHERE ACCION_ = 101"});
    LogCapture log;
    const TExportado r = Actualizar(c, 101, Accion(caso.cambios), caso.modo);
    const std::string asunto = Consulta("CRM ESCRITURA", "SELECT ASUNTO FROM CERM_ACCION WHERE ACCION_ = 101")[0][0];
    // Counts the level-1 lines, which belong to refusals by the synchronisation rule; an accepted
    // update must leave none.
    int nivel1 = 0;
    for (const TLogRecord& l : log.Records()) nivel1 += l.nivel == 1;
    if (caso.error == nullptr) {
      EXPECT_EQ(r.cuerpo, json::parse(R"({"result":["",101]})")) << caso.nombre;
      EXPECT_EQ(asunto, "Asunto") << caso.nombre;
      EXPECT_TRUE(log.Contains("Actualizada correctamente la acción 101")) << caso.nombre;
      EXPECT_EQ(nivel1, 0) << caso.nombre;
      continue;
    }
    EXPECT_EQ(r.lista, -1) << caso.nombre;
    EXPECT_EQ(asunto, "Antes") << caso.nombre;
    EXPECT_TRUE(log.Contains("Error actualizando acción: ")) << caso.nombre;
    // An empty expected text stands for a failure whose wording is not fixed; the test then only
    // asks that there is some.
    if (*caso.error != '\0') {
      EXPECT_EQ(r.error, caso.error) << caso.nombre;
      EXPECT_TRUE(log.Contains(std::string("Error actualizando acción: ") + caso.error)) << caso.nombre;
    } else {
      EXPECT_NE(r.error, "") << caso.nombre;
    }
    // A refusal by the rule gives exactly one line naming its mode. An unreadable date is refused
    // without one, since the rule never decided.
    EXPECT_EQ(nivel1, caso.nivel1 ? 1 : 0) << caso.nombre;
    if (caso.nivel1) {
      EXPECT_TRUE(log.Contains(caso.nivel1)) << caso.nombre;
    }
  }
}

TEST_F(MetodosCRMEscrituraTest, AnUpdateRewritesTheLinkedDocumentsOrNothing) {
  TClienteExportaciones c(*entorno_, "CRM ESCRITURA");
  const std::string docs = "SELECT TIPO_, SERIE_, NUMERO_ FROM CERM_ACC_SAL_ALM WHERE ACCION_ = 101 ORDER BY 1, 2, 3";
  const std::string fila = "SELECT ASUNTO, FECHA_ALTA, FECHA_BAJA, MEDIDA_RESOL, SUBCUENTA_ FROM CERM_ACCION WHERE ACCION_ = 101";
  // Other tests of the suite use the same action, so its row and links are set again here. The
  // DELETE has no WHERE: it clears the links of every action in this company, leaving 345 as the
  // only one.
  entorno_->Ejecutar("CRM ESCRITURA", {"UPDATE CERM_ACCION SET ASUNTO = 'Antes', CLIENTE_ = 501, SUBCUENTA_ = 1 WHERE ACCION_ = 101",
                                       "DELETE FROM CERM_ACC_SAL_ALM",
                                       "INSERT INTO CERM_ACC_SAL_ALM VALUES (101, 10, 1, 345)"});
  // A row write that fails (a subject wider than its column), a missing list:
  // -1, the level-4 line, nothing changed.
  for (const json& cambios : {json{{"asunto", std::string(300, 'x')}, {"documentos_asociados", json::array()}},
                              json{{"documentos_asociados", nullptr}}}) {
    LogCapture log;
    const TExportado r = Actualizar(c, 101, Accion(cambios), 2);
    EXPECT_EQ(r.lista, -1);
    EXPECT_NE(r.error, "");
    EXPECT_TRUE(log.Contains("Error actualizando acción: " + r.error));
    // The record with the long subject also sends an empty document list, which would have removed
    // this link had the update gone through. Finding it shows that the links are not changed when
    // the row is not.
    EXPECT_EQ(Consulta("CRM ESCRITURA", docs), (Tabla{{"10", "1", "345"}}));
    EXPECT_EQ(Consulta("CRM ESCRITURA", fila)[0][0], "Antes");
  }
  {
    LogCapture log;
    // An unknown number is answered with its own message and writes no log line, unlike the
    // failures above.
    const TExportado r = Actualizar(c, 999, Accion(), 2);
    EXPECT_EQ(r.cuerpo, json::parse(R"({"result":["La acción no existe",-1]})"));
    EXPECT_TRUE(log.Records().empty());
  }
  // Counted before the update because one element below carries a DELETE in its series; the count
  // is compared again at the end.
  const Tabla acciones = Consulta("CRM ESCRITURA", "SELECT COUNT(*) FROM CERM_ACCION");
  // Bad, repeated and hostile elements are skipped, each with a level-2 line; the
  // customer changes and the sub-account stays without "subcuenta_".
  LogCapture log;
  // Of six elements two are kept: 10/2/7 and 11/1/9, though some of their values come as text.
  // Skipped are the series "x", the second 10/2/7, which is equal to the first once its values are
  // read as numbers, the series with SQL in it and the one without documento_.
  const json lista = {Documento(10, "2", 7), Documento(10, "x", 8), Documento("11", 1, 9), Documento(10, 2, "7"),
                      Documento(10, "1); DELETE FROM CERM_ACCION; --", 1), json{{"tipo_", 10}, {"serie_", 1}}};
  const TExportado r = Actualizar(c, 101, Accion({{"documentos_asociados", lista}, {"medida_resol", "H"}}), 2);
  EXPECT_EQ(r.cuerpo, json::parse(R"({"result":["",101]})"));
  // The list replaces the stored links instead of adding to them: 345 is gone.
  EXPECT_EQ(Consulta("CRM ESCRITURA", docs), (Tabla{{"10", "2", "7"}, {"11", "1", "9"}}));
  int saltados = 0;
  // Counts by level and by the start of the message, so the reason given for each element can
  // vary.
  for (const TLogRecord& l : log.Records()) saltados += l.nivel == 2 && l.mensaje.rfind("Acción 101: documento", 0) == 0;
  EXPECT_EQ(saltados, 4);
  // 1 January 1900 cleared, 31 December 1899 kept.
  EXPECT_EQ(Consulta("CRM ESCRITURA", fila),
            (Tabla{{"Asunto", "<null>", "31/12/1899", "H", "1"}}));
  EXPECT_EQ(Consulta("CRM ESCRITURA", "SELECT COUNT(*) FROM CERM_ACCION"), acciones);
}

TEST_F(MetodosCRMEscrituraTest, SavesTakeTheFirstFreeNumber) {
  TClienteExportaciones c(*entorno_, "CRM NUEVAS");
  // Starts from an empty table so that the first save must get number 1.
  entorno_->Ejecutar("CRM NUEVAS", {"DELETE FROM CERM_ACCION"});
  const TExportado primero = c.Escribir("SaveAccionJSON", {}, {Accion({{"documentos_asociados", {Documento(1, 1, 1)}}})});
  EXPECT_EQ(primero.cuerpo, json::parse(R"({"result":["",1]})"));
  // Without a measure: stored as NULL, sent back as an empty text.
  EXPECT_EQ(Consulta("CRM NUEVAS", "SELECT MEDIDA_RESOL FROM CERM_ACCION WHERE ACCION_ = 1"), (Tabla{{"<null>"}}));
  EXPECT_EQ(c.Llamar("GetAccionJSON", {1}).lista.at("medida_resol"), "");
  // Takes 2 and 4, leaving a gap. The next save must get 3, the first free number, and not 5,
  // which the highest number plus one would give.
  entorno_->Ejecutar("CRM NUEVAS", {"INSERT INTO CERM_ACCION (ACCION_, ASUNTO) VALUES (2, 'Dos')",
                                    "INSERT INTO CERM_ACCION (ACCION_, ASUNTO) VALUES (4, 'Cuatro')"});
  {
    LogCapture log;
    const TExportado r = c.Escribir("SaveAccionJSON", {}, {Accion({{"documentos_asociados", {Documento(2, 2, 2)}}})});
    EXPECT_EQ(r.cuerpo, json::parse(R"({"result":["",3]})"));
    EXPECT_TRUE(log.Contains("Guardado nueva acción 3"));
  }
  {
    LogCapture log;
    // A save with no document list fails as a whole; the counts below show that it left neither an
    // action nor a link.
    const TExportado r = c.Escribir("SaveAccionJSON", {}, {Accion({{"documentos_asociados", nullptr}})});
    EXPECT_EQ(r.lista, -1);
    EXPECT_TRUE(log.Contains("Error guardando acción: "));
  }
  // Actions 2 and 4 were inserted directly and have no links, so only the two saves appear, each
  // with its own document type.
  EXPECT_EQ(Consulta("CRM NUEVAS", "SELECT ACCION_, TIPO_ FROM CERM_ACC_SAL_ALM ORDER BY 1"),
            (Tabla{{"1", "1"}, {"3", "2"}}));
  // Four rows are 1, 2, 3 and 4; a fifth would be left over from the refused save.
  EXPECT_EQ(Consulta("CRM NUEVAS", "SELECT COUNT(*) FROM CERM_ACCION")[0][0], "4");

  // Two saves at once: two numbers, or one clean refusal; each action's
  // documents under its own number.
  TClienteExportaciones otro(*entorno_, "CRM NUEVAS");
  // launch::async gives each save its own thread. With the default policy a call may wait until
  // get() and the two would never overlap. Each thread also has its own client.
  auto a = std::async(std::launch::async, [&] {
    return c.Escribir("SaveAccionJSON", {}, {Accion({{"asunto", "A"}, {"documentos_asociados", {Documento(7, 7, 7)}}})});
  });
  auto b = std::async(std::launch::async, [&] {
    return otro.Escribir("SaveAccionJSON", {}, {Accion({{"asunto", "B"}, {"documentos_asociados", {Documento(8, 8, 8)}}})});
  });
  // Both saves are finished before anything is read from the database.
  const TExportado ra = a.get(), rb = b.get();
  // Pairs each answer with the subject and document type its own save sent, so rows mixed up
  // between the two show as a mismatch. A refused save must carry an error text and has no row to
  // look up.
  for (const auto& [r, asunto, tipo] : {std::tuple{ra, "A", "7"}, std::tuple{rb, "B", "8"}}) {
    if (r.lista == -1) {
      EXPECT_NE(r.error, "");
      continue;
    }
    const std::string n = std::to_string(r.lista.get<int>());
    EXPECT_EQ(Consulta("CRM NUEVAS", "SELECT ASUNTO FROM CERM_ACCION WHERE ACCION_ = " + n), (Tabla{{asunto}}));
    EXPECT_EQ(Consulta("CRM NUEVAS", "SELECT TIPO_ FROM CERM_ACC_SAL_ALM WHERE ACCION_ = " + n), (Tabla{{tipo}}));
  }
  // One refusal is allowed, two are not.
  EXPECT_TRUE(ra.lista != -1 || rb.lista != -1);
  // Two successes must have different numbers. With one refusal this holds by itself, -1 against a
  // number.
  EXPECT_NE(ra.lista, rb.lista);
}

}  // namespace

namespace {

// The destination employee has a calendar but the service has no Google account
// (login impossible), or no calendar: the push is skipped and the update commits.
TEST_F(MetodosCRMEscrituraTest, AnUpdateCommitsWhenThePushCannotRun) {
  TClienteExportaciones c(*entorno_, "CRM ESCRITURA");
  // The values are pieces of SQL: the address brings its own quotes and NULL goes in bare.
  for (const char* agenda : {"'agenda@example.com'", "NULL"}) {
    // Sets ev1 again on each round. The first update empties the column, and without this the
    // second round could not tell its own write from the earlier one.
    entorno_->Ejecutar("CRM ESCRITURA", {std::string("UPDATE VENDEDOR SET GOOGLE_CALENDAR_ID = ") + agenda,
                                         "UPDATE CERM_ACCION SET ASUNTO = 'Antes', GOOCAL_EVENTID = 'ev1' "
                                         "WHERE ACCION_ = 101"});
    const TExportado r = Actualizar(c, 101, Accion({{"documentos_asociados", {Documento(3, 3, 3)}}}), 2);
    EXPECT_EQ(r.cuerpo, json::parse(R"({"result":["",101]})")) << agenda;
    // The record's empty event id is stored as sent when no push took place.
    EXPECT_EQ(Consulta("CRM ESCRITURA", "SELECT ASUNTO, GOOCAL_EVENTID FROM CERM_ACCION WHERE ACCION_ = 101"),
              (Tabla{{"Asunto", ""}}))
        << agenda;
    // The link has been replaced as well, so skipping the push does not cut the update short.
    EXPECT_EQ(Consulta("CRM ESCRITURA", "SELECT TIPO_ FROM CERM_ACC_SAL_ALM WHERE ACCION_ = 101"), (Tabla{{"3"}}));
  }
}

}  // namespace

namespace {

// The party of a new action: a customer (with its sub-account) before a prospect;
// optional keys of 0 are absent; a present one must be an integer.
TEST_F(MetodosCRMEscrituraTest, TheRecordChoosesTheParty) {
  TClienteExportaciones c(*entorno_, "CRM ESCRITURA");
  // Accion() already names customer 501, so each case must override cliente_ to get another party.
  // A "0" counts as absent, so prospect 12 is stored. With customer 5 and prospect 12, the
  // customer and its sub-account 3 stay and the prospect is dropped. A sub-account without a
  // customer is dropped too, while the parent 101 is kept. A customer of -4 is stored as none, but
  // "abc" and "1.5" refuse the whole save.
  struct {
    json cambios;
    std::vector<std::string> fila;  // CLIENTE_, SUBCUENTA_, POSIBLE_CLIENTE_, ACCION_PADRE_; empty: refused
  } casos[] = {
      {{{"cliente_", "0"}, {"posible_cliente_", "12"}}, {"<null>", "<null>", "12", "<null>"}},
      {{{"cliente_", "5"}, {"posible_cliente_", "12"}, {"subcuenta_", 3}}, {"5", "3", "<null>", "<null>"}},
      {{{"cliente_", nullptr}, {"subcuenta_", "3"}, {"accion_padre_", "101"}}, {"<null>", "<null>", "<null>", "101"}},
      {{{"cliente_", "-4"}, {"posible_cliente_", "0"}, {"accion_padre_", 0}}, {"<null>", "<null>", "<null>", "<null>"}},
      {{{"cliente_", "abc"}}, {}},
      {{{"posible_cliente_", "1.5"}, {"cliente_", nullptr}}, {}},
  };
  for (const auto& caso : casos) {
    const TExportado r = c.Escribir("SaveAccionJSON", {}, {Accion(caso.cambios)});
    // An empty expected row marks a refusal: -1 and an error text.
    if (caso.fila.empty()) {
      EXPECT_EQ(r.lista, -1) << caso.cambios.dump();
      EXPECT_NE(r.error, "") << caso.cambios.dump();
      continue;
    }
    // Needed before get<int>() below, which throws when the answer is not a number.
    ASSERT_TRUE(r.lista.is_number()) << r.cuerpo.dump();
    // The new row is found by the number the save returned, because the cases do not fix which
    // number each one gets.
    EXPECT_EQ(Consulta("CRM ESCRITURA", "SELECT CLIENTE_, SUBCUENTA_, POSIBLE_CLIENTE_, ACCION_PADRE_ FROM CERM_ACCION "
                                        "WHERE ACCION_ = " + std::to_string(r.lista.get<int>())),
              (Tabla{caso.fila}))
        << caso.cambios.dump();
  }
}

}  // namespace
