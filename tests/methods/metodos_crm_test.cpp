// CRM actions and service contracts as the clients read them: the filters of the
// lists as tables, the records of the mappers, and hostile list items.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/methods/exportaciones.h"
#include "tests/service/log_capture.h"

namespace {

using json = nlohmann::ordered_json;
using V = std::vector<std::string>;

// Stands in the date argument where a case wants no limit by date: with it, customer 501 gives all
// four of its actions, planned in 2020, in 2030 or without a planned start.
constexpr const char* kSinFecha = "1899-12-30 00:00:00.000";

// The tests share one company, filled once before the first of them, and only call Get methods on
// it, so they can run in any order. Expected lists are exact: another action or contract for
// customers 501 to 504 or prospect 9 would show up in several cases and must be added there too.
class MetodosCRMTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    entorno_ = new TEntornoServicio("metodos_crm");
    // The company has to exist under this name before rows can go into it. The expectations also
    // count on rows that the inserts below do not add, such as prospect 1, action 2 with supplier
    // P001 and the channels TEL, VIS and MAIL.
    entorno_->AnadirEmpresa("CRM");
    // Customers 501 (route R1, seller 01), 502 (no route, a sub-account on R1,
    // seller 02), 503 (ACTIVO NULL), 504 (inactive); prospect 9.
    entorno_->Ejecutar("CRM", {
        "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, ACTIVO, RUTA_, VENDEDOR_CLI) VALUES (501, 'Uno', 'S', 'R1', '01')",
        "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, ACTIVO, RUTA_, VENDEDOR_CLI) VALUES (502, 'Dos', 'S', '', '02')",
        "INSERT INTO SUBCUENTA (CLIENTE_, NUMERO, DESCRIPCION, RUTA_) VALUES (502, 1, 'S1', 'r1')",
        "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, ACTIVO, RUTA_) VALUES (503, 'Tres', NULL, 'R1')",
        "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, ACTIVO, RUTA_) VALUES (504, 'Cuatro', 'N', 'R1')",
        "INSERT INTO POSIBLECLIENTE (POSIBLECLIENTE_, NOMBRE) VALUES (9, 'Nueve')",
        // 101 open, 102 ended at the zero date, 103 ended yesterday, 104 without
        // planned start and an old planned end.
        "INSERT INTO CERM_ACCION (ACCION_, CANAL_, ESTADO_, EMPLEADO_ORIGEN_, EMPLEADO_DESTINO_, CLIENTE_, SUBCUENTA_, "
        "ASUNTO, FECHA_PREVISTA_INI, FECHA_PREVISTA_FIN, MEDIDA_RESOL, TIMEUPDATE) VALUES (101, 'VIS', 'PTE', '01', "
        "'03', 501, 2, 'Uno', '2030-01-01 10:00:00', '2030-01-01 11:00:00', 'H', '2024-07-01 12:00:00')",
        "INSERT INTO CERM_ACCION (ACCION_, CANAL_, ESTADO_, EMPLEADO_ORIGEN_, EMPLEADO_DESTINO_, CLIENTE_, "
        "POSIBLE_CLIENTE_, ASUNTO, FECHA_BAJA, FECHA_PREVISTA_INI, FECHA_PREVISTA_FIN) VALUES (102, 'TEL', 'PTE', "
        "'02', '02', 501, 9, 'Dos', '1899-12-30 00:00:00', '2020-01-01 10:00:00', '2020-01-01 11:00:00')",
        "INSERT INTO CERM_ACCION (ACCION_, CANAL_, ESTADO_, EMPLEADO_ORIGEN_, EMPLEADO_DESTINO_, CLIENTE_, ASUNTO, "
        "FECHA_BAJA, FECHA_PREVISTA_INI, FECHA_PREVISTA_FIN) VALUES (103, 'TEL', 'PTE', '02', '01', 501, 'Tres', "
        "DATEADD(-1 DAY TO CURRENT_DATE), '2030-01-01 10:00:00', '2030-01-01 11:00:00')",
        "INSERT INTO CERM_ACCION (ACCION_, CANAL_, ESTADO_, EMPLEADO_ORIGEN_, EMPLEADO_DESTINO_, CLIENTE_, ASUNTO, "
        "FECHA_PREVISTA_FIN) VALUES (104, 'TEL', 'PTE', '04', '04', 501, 'Cuatro', '2000-01-01 10:00:00')",
        "INSERT INTO CERM_ACCION (ACCION_, CANAL_, ESTADO_, EMPLEADO_ORIGEN_, EMPLEADO_DESTINO_, CLIENTE_, ASUNTO) "
        "VALUES (105, 'TEL', 'PTE', '02', '02', 502, 'Cinco')",
        "INSERT INTO CERM_ACCION (ACCION_, CANAL_, ESTADO_, EMPLEADO_ORIGEN_, EMPLEADO_DESTINO_, CLIENTE_, ASUNTO) "
        "VALUES (106, 'TEL', 'PTE', '01', '01', 503, 'Seis')",
        "INSERT INTO CERM_ACCION (ACCION_, CANAL_, ESTADO_, EMPLEADO_ORIGEN_, EMPLEADO_DESTINO_, CLIENTE_, ASUNTO) "
        "VALUES (107, 'TEL', 'PTE', '01', '01', 504, 'Siete')",
        "INSERT INTO CERM_ACCION (ACCION_, CANAL_, ESTADO_, EMPLEADO_ORIGEN_, EMPLEADO_DESTINO_, POSIBLE_CLIENTE_, "
        "ASUNTO) VALUES (108, 'TEL', 'PTE', '01', '01', 9, 'Ocho')",
        "INSERT INTO CERM_ACC_SAL_ALM (ACCION_, TIPO_, SERIE_, NUMERO_) VALUES (101, 10, 1, 345)",
        "INSERT INTO SUBCUENTA (CLIENTE_, NUMERO, DESCRIPCION) VALUES (501, 2, 'S2')",
        "INSERT INTO CERM_ESTADO (ESTADO_, DESCRIPCION, COLOR) VALUES ('C1', 'Rojo', 255)",
        "INSERT INTO CERM_ESTADO (ESTADO_, DESCRIPCION, COLOR) VALUES ('C2', 'Azul', 16711680)",
        "INSERT INTO CERM_ESTADO (ESTADO_, DESCRIPCION, COLOR) VALUES ('C3', 'Gris', 8421504)",
        "INSERT INTO CERM_ESTADO (ESTADO_, DESCRIPCION, COLOR) VALUES ('C4', 'Alto', 16777471)",
        "INSERT INTO CERM_ESTADO (ESTADO_, DESCRIPCION, COLOR) VALUES ('C5', 'Nulo', NULL)",
        // Contracts of 501: 201 with two lines, 202 starting tomorrow, 203 ended
        // yesterday, 204 with FECHA_BAJA NULL; 502 one, 503 (ACTIVO NULL) one.
        "INSERT INTO CONTRATO (CONTRATO_, TIPO_, CLIENTE_, VENDEDOR_, FECHA_ALTA, FECHA_BAJA, FORMAPAGO_, "
        "OBSERVACIONES) VALUES (201, 'MANTO', 501, '01', '2024-01-01', '1899-12-30', '1', 'Obs')",
        "INSERT INTO CONTRATO_LINEA (CONTRATO_, LINEA_, ESTADO_, ARTICULO_DESCRIPCION, CANTIDAD, PRECIO_EFECTIVO, "
        "PORDTO_1, PERIODICIDAD_DIAS) VALUES (201, 1, 'BAJA', 'Revisión', 2.5, 100, 10, 30)",
        "INSERT INTO CONTRATO_LINEA (CONTRATO_, LINEA_, ESTADO_, ARTICULO_DESCRIPCION) VALUES (201, 2, 'ACT', 'Otra')",
        "INSERT INTO CONTRATO (CONTRATO_, CLIENTE_, FECHA_ALTA) VALUES (202, 501, DATEADD(1 DAY TO CURRENT_DATE))",
        "INSERT INTO CONTRATO (CONTRATO_, CLIENTE_, FECHA_ALTA, FECHA_BAJA) "
        "VALUES (203, 501, '2024-01-01', DATEADD(-1 DAY TO CURRENT_DATE))",
        "INSERT INTO CONTRATO (CONTRATO_, CLIENTE_) VALUES (204, 501)",
        "INSERT INTO CONTRATO (CONTRATO_, CLIENTE_, FECHA_ALTA) VALUES (205, 502, '2024-01-01')",
        "INSERT INTO CONTRATO (CONTRATO_, CLIENTE_, FECHA_ALTA) VALUES (206, 503, '2024-01-01')",
    });
    // Built last, from the filled environment and with the same company name.
    cliente_ = new TClienteExportaciones(*entorno_, "CRM");
  }
  static void TearDownTestSuite() {
    // The client was built on the environment, so it goes first.
    delete cliente_;
    delete entorno_;
  }

  // The inputs are a JSON array of positional arguments, so a case must give them in the order the
  // method declares. Failures of the method come back in `error`, which callers check apart from
  // `lista`.
  static TExportado Llamar(const std::string& metodo, const json& entradas) { return cliente_->Llamar(metodo, entradas); }

  // Each list method with its inputs and the values of `clave` it answers.
  struct TCasoLista {
    const char* metodo;
    json entradas;
    const char* clave;
    // Compared as a vector, so the order of the answer and any repeated row count as well as the
    // values.
    V esperado;
  };
  // Uses EXPECT and not ASSERT, so one failing case does not hide those after it. The message
  // carries the method and its inputs because all cases fail on the same two lines.
  static void ComprobarListas(const std::vector<TCasoLista>& casos) {
    for (const TCasoLista& caso : casos) {
      const TExportado r = Llamar(caso.metodo, caso.entradas);
      EXPECT_EQ(r.error, "") << caso.metodo << caso.entradas.dump();
      EXPECT_EQ(Valores(r.lista, caso.clave), caso.esperado) << caso.metodo << caso.entradas.dump();
    }
  }

  static TEntornoServicio* entorno_;
  static TClienteExportaciones* cliente_;
};
// Static members need this definition outside the class. They stay null until SetUpTestSuite runs.
TEntornoServicio* MetodosCRMTest::entorno_ = nullptr;
TClienteExportaciones* MetodosCRMTest::cliente_ = nullptr;

// For one customer, only a capital S drops ended actions: 103, ended yesterday, goes, while 102
// stays because the zero date means not ended. The date is held against the planned start: from
// 2025-06-01, 102 (2020) goes, and 104 stays without a start although its planned end is in 2000.
// An employee matches as origin or destination, so "03 04" finds 101 by its destination 03. The
// last input S reads the number as a prospect; a small s reads customer 9, who has nothing.
TEST_F(MetodosCRMTest, ActionListsFollowTheirFilters) {
  // 60 KiB of employee and route codes, bound as one long list.
  std::string largas;
  // None of these codes is stored, and the last comma lets a case append its real codes. Those
  // still have to match, which shows that the list is read to its end.
  for (int i = 0; largas.size() < 60 * 1024; ++i) largas += "Z" + std::to_string(i) + ",";
  // For the lists of customers, 503 (ACTIVO NULL) and 504 (inactive) never appear, and 502 matches
  // R1 through its sub-account's route r1. All conditions must hold on one same action. With
  // employee 02 and a date in 2029, customer 501 comes through 103, planned for 2030. Adding S
  // removes 103 as ended, and 102, still open, is planned for 2020, so only 502 is left, through
  // 105, which has no planned start.
  ComprobarListas({
      {"GetAccionesJSON", {501, "", largas + "03 04", kSinFecha, "N"}, "accion_", {"101", "104"}},
      {"GetClientesConAccionesJSON", {"", kSinFecha, 500, 600, largas + "r1", ""}, "cliente_", {"501", "502"}},
      {"GetAccionesJSON", {501, "", "", kSinFecha, "N"}, "accion_", {"101", "102", "103", "104"}},
      {"GetAccionesJSON", {501, "S", "", kSinFecha, "N"}, "accion_", {"101", "102", "104"}},
      {"GetAccionesJSON", {501, "s", "", kSinFecha, "N"}, "accion_", {"101", "102", "103", "104"}},
      {"GetAccionesJSON", {501, "", "", "2025-06-01 00:00:00.000", "N"}, "accion_", {"101", "103", "104"}},
      {"GetAccionesJSON", {501, "", "^01^,^04^", kSinFecha, "N"}, "accion_", {"101", "103", "104"}},
      {"GetAccionesJSON", {501, "", "03 04", kSinFecha, "N"}, "accion_", {"101", "104"}},
      {"GetAccionesJSON", {9, "", "", kSinFecha, "S"}, "accion_", {"102", "108"}},
      {"GetAccionesJSON", {9, "", "", kSinFecha, "s"}, "accion_", {}},
      {"GetAccionesJSON", {501, "", "x') OR ('1'='1", kSinFecha, "N"}, "accion_", {}},
      {"GetClientesConAccionesJSON", {"", kSinFecha, 500, 600, "", ""}, "cliente_", {"501", "502"}},
      {"GetClientesConAccionesJSON", {"", kSinFecha, 502, 600, "", ""}, "cliente_", {"502"}},
      {"GetClientesConAccionesJSON", {"", kSinFecha, 500, 600, "^R1^", ""}, "cliente_", {"501", "502"}},
      {"GetClientesConAccionesJSON", {"", kSinFecha, 500, 600, "R2", ""}, "cliente_", {}},
      {"GetClientesConAccionesJSON", {"", kSinFecha, 500, 600, "", "02"}, "cliente_", {"501", "502"}},
      {"GetClientesConAccionesJSON", {"", kSinFecha, 500, 600, "", "04"}, "cliente_", {"501"}},
      {"GetClientesConAccionesJSON", {"", "2029-01-01 00:00:00.000", 500, 600, "", "02"}, "cliente_", {"501", "502"}},
      {"GetClientesConAccionesJSON", {"S", "2029-01-01 00:00:00.000", 500, 600, "", "02"}, "cliente_", {"502"}},
      {"GetClientesConAccionesJSON", {"", kSinFecha, 500, 600, "x') OR ('1'='1", ""}, "cliente_", {}},
      {"GetPosiblesClientesConAccionesJSON", {"", kSinFecha, ""}, "posible_cliente_", {"1", "9"}},
      {"GetPosiblesClientesConAccionesJSON", {"", kSinFecha, "02"}, "posible_cliente_", {"9"}},
      {"GetPosiblesClientesConAccionesJSON", {"S", "2025-01-01 00:00:00.000", ""}, "posible_cliente_", {"9"}},
  });
}

TEST_F(MetodosCRMTest, AnActionIsWrittenWithItsPartyDocumentsAndSubAccount) {
  // The capture has to exist before the call whose line it is to see.
  LogCapture log;
  const TExportado r = Llamar("GetAccionJSON", {101});
  EXPECT_EQ(r.error, "");
  EXPECT_TRUE(log.Contains("Exportada la acción 101"));
  const json& a = r.lista;
  V claves;
  for (const auto& [clave, valor] : a.items()) claves.push_back(clave);
  // ordered_json keeps the keys as they arrived, so this fixes their order and not only their
  // presence. A key added to the record must be added here in its place.
  EXPECT_EQ(claves, (V{"accion_", "canal_", "canal", "estado_", "estado", "empleado_origen_", "empleado_destino_",
                       "cliente_", "accion_periodica_", "accion_periodica_resumen", "asunto", "descripcion",
                       "resultado", "observaciones", "fecha_alta", "fecha_baja", "fecha_prevista_ini",
                       "fecha_prevista_fin", "duracion_resol", "medida_resol", "fecha_resol", "gce_id",
                       "gce_sequence", "gce_calendarid", "gce_recurringid", "timeupdate", "timeupdate_erp",
                       "validado", "documentos_asociados", "subcuenta_"}));
  EXPECT_EQ(a.at("cliente_"), "501");
  EXPECT_EQ(a.at("canal"), "Visita");
  // The insert of 101 gives no FECHA_BAJA, and the record still carries the key, with the zero
  // date as its text.
  EXPECT_EQ(a.at("fecha_baja"), "30/12/1899 00:00:00");
  EXPECT_EQ(a.at("fecha_prevista_ini"), "01/01/2030 10:00:00");
  EXPECT_EQ(a.at("timeupdate"), "01/07/2024 12:00:00");
  // Only TIMEUPDATE was inserted; both keys show that one value.
  EXPECT_EQ(a.at("timeupdate_erp"), "01/07/2024 12:00:00");
  EXPECT_EQ(a.at("medida_resol"), "H");
  EXPECT_EQ(a.at("validado"), "N");
  // Numbers inside the documents are texts too. Objects of ordered_json are equal only with their
  // keys in the same order, so the order is checked here as well.
  EXPECT_EQ(a.at("documentos_asociados"),
            json::parse(R"([{"accion_":"101","tipo_":"10","serie_":"1","numero_":"345"}])"));
  // A JSON number, unlike the other codes of this record, which are texts; 0 stands for no
  // sub-account, as action 102 shows.
  EXPECT_EQ(a.at("subcuenta_"), 2);

  // The party key: a customer before a prospect; a supplier with its name; a
  // parent action; no documents and no sub-account.
  const json b = Llamar("GetAccionJSON", {102}).lista;
  // Action 102 is stored with customer 501 and prospect 9, and only the customer's key is written.
  // Action 108 has the prospect alone and so gets the other key.
  EXPECT_EQ(b.at("cliente_"), "501");
  EXPECT_FALSE(b.contains("posible_cliente_"));
  EXPECT_EQ(b.at("documentos_asociados"), json::array());
  EXPECT_EQ(b.at("subcuenta_"), 0);
  EXPECT_EQ(Llamar("GetAccionJSON", {108}).lista.at("posible_cliente_"), "9");
  const json d = Llamar("GetAccionJSON", {2}).lista;
  EXPECT_EQ(d.at("proveedor_"), "P001");
  EXPECT_TRUE(d.contains("proveedor"));
  EXPECT_EQ(d.at("accion_padre_"), "1");
}

TEST_F(MetodosCRMTest, EmptyAnswersWriteNoLogLine) {
  struct {
    const char* metodo;
    json entradas;
    // A single record that is not found is an empty object and a list without rows an empty array.
    // The two are not equal in JSON, so each case states which it expects.
    json esperado;
  } casos[] = {
      {"GetAccionJSON", {999}, json::object()},
      {"GetAccionesJSON", {777, "", "", kSinFecha, "N"}, json::array()},
      {"GetContratosJSON", {777, ""}, json::array()},
      {"GetClientesConContratosJSON", {"", 900, 950, "", ""}, json::array()},
  };
  for (const auto& caso : casos) {
    // A new capture for each case, so that a line from one call cannot be counted against the
    // next.
    LogCapture log;
    const TExportado r = Llamar(caso.metodo, caso.entradas);
    EXPECT_EQ(r.error, "") << caso.metodo;
    EXPECT_EQ(r.lista, caso.esperado) << caso.metodo;
    EXPECT_TRUE(log.Records().empty()) << caso.metodo;
  }
}

// The lowest and the third byte change places: 255 is 0x0000FF and leaves as 0xFF0000, which is
// 16711680, and the other way round. 8421504 is 0x808080 and stays the same. 16777471 is
// 0x010000FF; its fourth byte is dropped, so it gives the same result as 255. NULL gives 0.
TEST_F(MetodosCRMTest, StatesExchangeTheirColourBytes) {
  LogCapture log;
  const TExportado r = Llamar("GetEstadosCRMJSON", json::array());
  std::map<std::string, std::string> colores;
  // Keyed by state so that neither the order nor other states in the answer matter. A state that
  // is absent would read as an empty text below and fail its comparison.
  for (const json& e : r.lista) colores[e.at("estado_")] = e.at("color");
  EXPECT_EQ(colores["C1"], "16711680");
  EXPECT_EQ(colores["C2"], "255");
  EXPECT_EQ(colores["C3"], "8421504");
  EXPECT_EQ(colores["C4"], "16711680");
  EXPECT_EQ(colores["C5"], "0");
  // The count comes from the answer because the table may hold more than the five states inserted
  // above.
  EXPECT_TRUE(log.Contains("Exportados " + std::to_string(r.lista.size()) + " estados."));

  const TExportado canales = Llamar("GetCanalesCRMJSON", json::array());
  // The order is part of the answer, and it is not the alphabetical one.
  EXPECT_EQ(Valores(canales.lista, "canal_"), (V{"TEL", "VIS", "MAIL"}));
  EXPECT_EQ(canales.lista.at(2).at("observaciones"), "");
  EXPECT_TRUE(log.Contains("Exportados 3 canales."));
}

TEST_F(MetodosCRMTest, ContractListsFollowTheirFilters) {
  // Again only a capital S filters: it drops 202, which starts tomorrow, and 203, which ended
  // yesterday, but keeps 204, whose FECHA_BAJA is NULL. The seller is the customer's: contract 205
  // has none of its own, and 02 still finds 502. An empty route list means no filter, whereas ","
  // holds only empty items and finds 502, whose own route is empty; in "R1," the trailing comma
  // changes nothing.
  ComprobarListas({
      {"GetContratosJSON", {501, ""}, "contrato_", {"201", "202", "203", "204"}},
      {"GetContratosJSON", {501, "s"}, "contrato_", {"201", "202", "203", "204"}},
      {"GetContratosJSON", {501, "S"}, "contrato_", {"201", "204"}},
      {"GetClientesConContratosJSON", {"", 500, 600, "", ""}, "cliente_", {"501", "502"}},
      {"GetClientesConContratosJSON", {"S", 500, 600, "", ""}, "cliente_", {"501", "502"}},
      {"GetClientesConContratosJSON", {"", 500, 600, "R1", ""}, "cliente_", {"501", "502"}},
      {"GetClientesConContratosJSON", {"", 500, 600, "R1,", ""}, "cliente_", {"501", "502"}},
      {"GetClientesConContratosJSON", {"", 500, 600, ",", ""}, "cliente_", {"502"}},
      {"GetClientesConContratosJSON", {"", 500, 600, "", "^02^"}, "cliente_", {"502"}},
      {"GetClientesConContratosJSON", {"", 500, 600, "R1", "01 03"}, "cliente_", {"501"}},
      {"GetClientesConContratosJSON", {"", 500, 600, "", "x') OR ('1'='1"}, "cliente_", {}},
  });
}

TEST_F(MetodosCRMTest, AContractIsWrittenWithItsLines) {
  LogCapture log;
  // With S the answer is contract 201 and then 204, the two read by position below.
  const TExportado r = Llamar("GetContratosJSON", {501, "S"});
  EXPECT_TRUE(log.Contains("Exportados 2 contratos del cliente 501"));
  const json& c = r.lista.at(0);
  // A number here, while the record of an action writes the same key as a text.
  EXPECT_EQ(c.at("cliente_"), 501);
  EXPECT_EQ(c.at("tipo"), "Mantenimiento");
  EXPECT_EQ(c.at("fecha_baja"), "30/12/1899 00:00:00");
  EXPECT_EQ(c.at("formapago_"), "1");
  EXPECT_EQ(c.at("observaciones"), "Obs");
  const json& lineas = c.at("lineas_contrato");
  // ASSERT, because the reads by position that follow need both lines.
  ASSERT_EQ(lineas.size(), 2u);
  const json& l = lineas.at(0);
  EXPECT_EQ(l.at("linea_"), "1");
  EXPECT_EQ(l.at("estado"), "De baja");
  // 0x808080 reads the same in either byte order, so this value does not tell whether the bytes
  // were exchanged.
  EXPECT_EQ(l.at("color"), "8421504");
  // Amounts are texts with a decimal point and no trailing zeros: 2.5 and 100, not 2.50 and
  // 100.00.
  EXPECT_EQ(l.at("cantidad"), "2.5");
  EXPECT_EQ(l.at("precio_efectivo"), "100");
  EXPECT_EQ(l.at("por_dto1"), "10");
  EXPECT_EQ(l.at("periodicidad"), "30");
  // Only the first and last keys are pinned: the line's own number opens the record and its
  // contract closes it.
  EXPECT_EQ(l.items().begin().key(), "linea_");
  EXPECT_EQ((--l.end()).key(), "contrato_");
  EXPECT_EQ(l.at("contrato_"), "201");
  // A NULL FECHA_BAJA prints the zero date; no lines, an empty array.
  const json& sinLineas = r.lista.at(1);
  EXPECT_EQ(sinLineas.at("fecha_baja"), "30/12/1899 00:00:00");
  EXPECT_EQ(sinLineas.at("lineas_contrato"), json::array());
}

}  // namespace
