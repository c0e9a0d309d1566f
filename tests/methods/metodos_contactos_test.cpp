// A customer's contacts and sub-accounts, and the prospects, as the clients call
// them: lists and their lines, numbers kept by every write, names that follow the
// codes, two clients on one customer, two contact saves at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/methods/exportaciones.h"
#include "service/aviso_mail.h"
#include "tests/service/log_capture.h"

namespace {

using json = nlohmann::ordered_json;
using V = std::vector<std::string>;
using Tabla = std::vector<V>;

// Builds the body of a contact write, with every value as text, codes included, and lays the
// test's changes over it. The default customer is "1", so a test that saves names its own
// customer; updates take customer and number from the URL arguments, and the "1" left in the body
// does not redirect them.
json Contacto(const std::string& nombre, json cambios = json::object()) {
  const json r = {{"cliente_", "1"},   {"nombre", nombre},  {"nif", "X1"},       {"direccion", "Dir"},
            {"cpostal", "28001"}, {"poblacion", "Pob"}, {"provincia_", "0"}, {"pais_", "0"},
            {"email", "e@x.example"}, {"tlffijo", "91"}, {"tlfmovil", "61"}};
  return Con(r, cambios);
}

// Builds a sub-account body without customer or number, because those travel as the two URL
// arguments of the update. Longitude and latitude are text with a decimal point, and the empty
// "ruta_" ends up as NULL in the row.
json Subcuenta(json cambios = json::object()) {
  const json r = {{"descripcion", "Nueva"}, {"nif", "S1"},   {"direccion", "Dir"},   {"cpostal", "28001"},
            {"poblacion", "Pob"},     {"provincia_", "0"}, {"pais_", "0"},     {"email", "s@x.example"},
            {"ruta_", ""},            {"tlffijo", "91"}, {"tlfmovil", "61"},   {"observaciones", "o"},
            {"referencia", "REF"},    {"lon", "-3.7038"}, {"lat", "40.4"}};
  return Con(r, cambios);
}

// Builds a prospect body whose province 28 and country 724 are real codes, so a write with the
// defaults must also fill in the names "Madrid" and "España".
json Posible(json cambios = json::object()) {
  const json r = {{"nif", "P1"},          {"nombre", "Posible"}, {"nombre_com", "Com"}, {"direccion", "Dir"},
            {"cpostal", "28001"},    {"poblacion", "Pob"},  {"provincia_", "28"},  {"pais_", "724"},
            {"email", "p@x.example"}, {"vendedor_", "02"},  {"tlffijo", "91"},     {"tlfmovil", "61"},
            {"observaciones", "o"}};
  return Con(r, cambios);
}

// One service environment is shared by the whole suite, and each test writes only in a company of
// its own. That separation is what lets the tests expect exact numbers such as 6 or 4 for a new
// contact, whatever order they run in.
class MetodosContactosTest : public ::testing::Test {
 protected:
  // The environment has to exist before Preparar, which works through entorno_. A new test needs
  // its company name added to this list.
  static void SetUpTestSuite() {
    entorno_ = new TEntornoServicio("metodos_contactos");
    for (const char* empresa :
         {"CONTACTOS", "CONTACTOS NADA", "SUBCUENTAS", "CONTACTOS A LA VEZ", "POSIBLES", "DOS CLIENTES"})
      Preparar(empresa);
  }
  static void TearDownTestSuite() { delete entorno_; }

  // The company of its own of each test (all made with the suite: the service
  // reads the company list at most once a second).
  static TClienteExportaciones Empresa(const std::string& nombre) { return TClienteExportaciones(*entorno_, nombre); }
  // Customer 120 (contacts 1, 2 and 5) and customer 130 (contacts 1 and 3,
  // sub-accounts 1, 4 and 7) on the demo.
  static void Preparar(const std::string& nombre) {
    entorno_->AnadirEmpresa(nombre);
    // The gaps in the numbers make a row's number differ from its position: contact 3 of customer
    // 130 is the second row, and the contact after 5 is 6, not 4. Sub-account 7 leaves route,
    // province and country unset, so those columns are NULL.
    entorno_->Ejecutar(nombre, {
        "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, NOMCOMERCIAL, ACTIVO) VALUES (120, 'Ciento veinte', '', 'S')",
        "INSERT INTO CONTACTOCLI (CLIENTE_, NUMEROCONT_, CONTACTO_NOMBRE) VALUES (120, 1, 'Uno')",
        "INSERT INTO CONTACTOCLI (CLIENTE_, NUMEROCONT_, CONTACTO_NOMBRE) VALUES (120, 2, 'Dos')",
        "INSERT INTO CONTACTOCLI (CLIENTE_, NUMEROCONT_, CONTACTO_NOMBRE, CONTACTO_APELLIDO1, PROVINCIA_, PAIS_) "
        "VALUES (120, 5, 'Cinco', 'Apellido', 29, 724)",
        "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, ACTIVO) VALUES (130, 'Ciento treinta', 'S')",
        "INSERT INTO CONTACTOCLI (CLIENTE_, NUMEROCONT_, CONTACTO_NOMBRE) VALUES (130, 1, 'Uno')",
        "INSERT INTO CONTACTOCLI (CLIENTE_, NUMEROCONT_, CONTACTO_NOMBRE) VALUES (130, 3, 'Tres')",
        "INSERT INTO SUBCUENTA (CLIENTE_, NUMERO, DESCRIPCION, RUTA_, PROVINCIA_, PAIS_, HUESPED_) "
        "VALUES (130, 1, 'S1', 'CEN', 29, 724, 11)",
        "INSERT INTO SUBCUENTA (CLIENTE_, NUMERO, DESCRIPCION, RUTA_, PROVINCIA_, PAIS_, HUESPED_) "
        "VALUES (130, 4, 'S4', 'COSTA', 29, 724, 44)",
        "INSERT INTO SUBCUENTA (CLIENTE_, NUMERO, DESCRIPCION, HUESPED_) VALUES (130, 7, 'S7', 77)",
    });
  }
  // Reads the rows with SQL instead of through the methods under test, so a write is checked
  // against what was stored. Values come back as text, with NULL as "<null>" and an empty text as
  // "", which keeps the two apart in the expected tables.
  static Tabla Consulta(const TClienteExportaciones& c, const std::string& sql) { return Filas(*entorno_, c.Empresa(), sql); }

  static TEntornoServicio* entorno_;
};
TEntornoServicio* MetodosContactosTest::entorno_ = nullptr;

TEST_F(MetodosContactosTest, ContactsAreReadAndWrittenWithTheirStoredNumbers) {
  TClienteExportaciones c = Empresa("CONTACTOS");
  const std::filesystem::path cola = entorno_->Raiz() / "avisos_contactos.eml";
  TEnvioAvisos avisos(cola.string(), [] { return TAjustesMailAvisos{}; });
  // The registered object is a local of this test, so the pointer must be set back to null before
  // the test returns.
  SetEnvioAvisos(&avisos);
  {
    LogCapture log;
    const TExportado r = c.Llamar("GetContactosClienteJSON", {120});
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(Valores(r.lista, "numero_"), (V{"1", "2", "5"}));
    EXPECT_EQ(Valores(r.lista, "cliente_"), (V{"120", "120", "120"}));
    EXPECT_EQ(r.lista.at(2).at("provincia_"), "29");
    EXPECT_TRUE(log.Contains("Exportados 3 contactos del cliente 120"));
  }
  {
    LogCapture log;
    // The setting is on for this save only. Customer 120 has an empty trade name, so its notice
    // ends after the dash, while the later update of customer 130 runs with the setting off and
    // its notice carries "Ciento treinta".
    entorno_->Datos().IniServicio().WriteBool("Email avisos", "MostrarNombreComercial", true);
    const TExportado r = c.Escribir("SaveContactoJSON", {}, {Contacto("Nuevo", {{"cliente_", "120"}})});
    entorno_->Datos().IniServicio().WriteBool("Email avisos", "MostrarNombreComercial", false);
    // The result pairs an error text, empty on success, with the value, here the number given to
    // the new contact: the highest was 5, so 5 + 1 = 6.
    EXPECT_EQ(r.cuerpo, json::parse(R"({"result":["",6]})"));
    EXPECT_TRUE(log.Contains("Creado correctamente el contacto 6 del cliente 120"));
  }
  // The highest number plus one; the others keep theirs.
  EXPECT_EQ(Consulta(c, "SELECT NUMEROCONT_, CONTACTO_NOMBRE, CONTACTO_APELLIDO1 FROM CONTACTOCLI "
                        "WHERE CLIENTE_ = 120 ORDER BY 1"),
            (Tabla{{"1", "Uno", ""}, {"2", "Dos", ""}, {"5", "Cinco", "Apellido"}, {"6", "Nuevo", ""}}));
  // Contact 3 of {1, 3}: found, and both keep their numbers.
  LogCapture log;
  // The body still says customer "1"; the row that changes is the one named by the URL arguments,
  // customer 130 and contact 3.
  const TExportado r = c.Escribir("UpdateContactoJSON", {"130", "3"}, {Contacto("Tercero", {{"provincia_", "28"}, {"pais_", "724"}})});
  EXPECT_EQ(r.cuerpo, json::parse(R"({"result":["",true]})"));
  EXPECT_TRUE(log.Contains("Actualizado correctamente el contacto 3 del cliente 130"));
  // Only the codes 28 and 724 were sent, so the names in the text columns were filled in by the
  // write. Contact 1 keeps its NULL province, which shows that the neighbouring row was not
  // rewritten.
  EXPECT_EQ(Consulta(c, "SELECT NUMEROCONT_, CONTACTO_NOMBRE, PROVINCIA_, CONTACTO_PROVINCIA, CONTACTO_PAIS "
                        "FROM CONTACTOCLI WHERE CLIENTE_ = 130 ORDER BY 1"),
            (Tabla{{"1", "Uno", "<null>", "", ""}, {"3", "Tercero", "28", "Madrid", "España"}}));
  SetEnvioAvisos(nullptr);
  // The trade name (empty here) while "MostrarNombreComercial" is set, else the name.
  std::ifstream fichero(cola, std::ios::binary);
  std::stringstream texto;
  texto << fichero.rdbuf();
  // The match covers the whole file, read in binary so that the line ends count too: exactly two
  // notices, in the order of the writes. Only the time of day is left open.
  EXPECT_TRUE(std::regex_match(texto.str(), std::regex("\\d\\d:\\d\\d:\\d\\d - Creado el contacto 6 del cliente 120 - \r\n"
                                                       "\\d\\d:\\d\\d:\\d\\d - Actualizado el contacto 3 del cliente 130 - "
                                                       "Ciento treinta\r\n")))
      << texto.str();
}

TEST_F(MetodosContactosTest, ContactWritesThatFindNothingWriteNothing) {
  TClienteExportaciones c = Empresa("CONTACTOS NADA");
  // Takes the contacts of all customers, not just the one addressed, so a write that landed on
  // another customer, such as the "1" in the default body, would show up as well.
  const std::string contactos = "SELECT CLIENTE_, NUMEROCONT_, CONTACTO_NOMBRE FROM CONTACTOCLI ORDER BY 1, 2";
  const Tabla antes = Consulta(c, contactos);
  // A null "cuerpo" means that the call must fail with some error text, without fixing which. A
  // null "log" means that the call must leave no log line at all.
  struct {
    const char* nombre;
    const char* metodo;
    std::vector<std::string> url;
    json contacto;
    json cuerpo;      // the expected answer
    const char* log;  // the one line, at its level
    int nivel;
  } casos[] = {
      {"contacto 2 de {1, 3}", "UpdateContactoJSON", {"130", "2"}, Contacto("X"),
       json::parse(R"({"result":["El contacto no existe",false]})"),
       "El contacto 2 del cliente 130 no se ha encontrado, no se ha podido actualizar.", 0},
      {"cliente que no existe", "SaveContactoJSON", {}, Contacto("X", {{"cliente_", "999"}}),
       json::parse(R"({"result":["El cliente no existe",-1]})"), nullptr, 0},
      {"cliente abc", "SaveContactoJSON", {}, Contacto("X", {{"cliente_", "abc"}}), nullptr, "Error creando contacto: ",
       4},
      {"sin tlfmovil", "SaveContactoJSON", {}, Contacto("X", {{"cliente_", "120"}, {"tlfmovil", nullptr}}), nullptr,
       "Error creando contacto: ", 4},
      {"sin email", "UpdateContactoJSON", {"120", "1"}, Contacto("X", {{"email", nullptr}}), nullptr,
       "Error actualizando contacto: ", 4},
      {"actualizar sin cliente", "UpdateContactoJSON", {"999", "1"}, Contacto("X"),
       json::parse(R"({"result":["El cliente no existe",false]})"), nullptr, 0},
  };
  for (const auto& caso : casos) {
    LogCapture log;
    const TExportado r = c.Escribir(caso.metodo, caso.url, {caso.contacto});
    // An exact answer is compared whole. For the other cases it is enough that there is an error
    // and that the value cannot be taken for a success.
    if (!caso.cuerpo.is_null()) {
      EXPECT_EQ(r.cuerpo, caso.cuerpo) << caso.nombre;
    } else {
      EXPECT_NE(r.error, "") << caso.nombre;
      EXPECT_NE(r.lista, true) << caso.nombre;
      EXPECT_NE(r.lista, 4) << caso.nombre;
    }
    const std::vector<TLogRecord> lineas = log.Records();
    if (caso.log == nullptr) {
      EXPECT_TRUE(lineas.empty()) << caso.nombre;
    } else {
      // This has to stop the test on a mismatch, because the next lines read element 0, which does
      // not exist in an empty list.
      ASSERT_EQ(lineas.size(), 1u) << caso.nombre;
      // Searching backwards from position 0 can only match at the start, so this is a prefix test.
      // It leaves room for the error detail that follows "Error creando contacto: ".
      EXPECT_EQ(lineas[0].mensaje.rfind(caso.log, 0), 0u) << lineas[0].mensaje;
      EXPECT_EQ(lineas[0].nivel, caso.nivel) << caso.nombre;
    }
    // Comparing after each case, not once at the end, ties an unwanted write to the case that made
    // it.
    EXPECT_EQ(Consulta(c, contactos), antes) << caso.nombre;
  }
  // Reads of nothing: empty, silent.
  for (int cliente : {2 /* demo customer without…*/, 999}) {
    LogCapture log;
    const TExportado r = c.Llamar("GetSubcuentasClienteJSON", {cliente});
    // A customer that does not exist gets the same answer as one without sub-accounts: no error
    // and an empty list. A caller cannot tell the two apart from this.
    EXPECT_EQ(r.cuerpo, json::parse(R"({"result":["",[]]})"));
    EXPECT_TRUE(log.Records().empty());
  }
  LogCapture log;
  EXPECT_EQ(c.Llamar("GetContactosClienteJSON", {999}).cuerpo, json::parse(R"({"result":["",[]]})"));
  EXPECT_TRUE(log.Records().empty());
}

TEST_F(MetodosContactosTest, SubAccountsKeepTheirNumbersAndHotelColumns) {
  TClienteExportaciones c = Empresa("SUBCUENTAS");
  {
    LogCapture log;
    const TExportado r = c.Llamar("GetSubcuentasClienteJSON", {130});
    EXPECT_EQ(Valores(r.lista, "numero_"), (V{"1", "4", "7"}));
    // Sub-account 7 has a NULL route, which reaches the client as an empty text.
    EXPECT_EQ(Valores(r.lista, "ruta_"), (V{"CEN", "COSTA", ""}));
    EXPECT_TRUE(log.Contains("Exportadas 3 subcuentas del cliente 130"));
  }
  LogCapture log;
  const TExportado r =
      c.Escribir("UpdateSubcuentaJSON", {"130", "4"}, {Subcuenta({{"provincia_", "28"}, {"pais_", "724"}})});
  EXPECT_EQ(r.cuerpo, json::parse(R"({"result":["",true]})"));
  EXPECT_TRUE(log.Contains("Actualizada correctamente la subcuenta 4 del cliente 130"));
  // HUESPED_ is not part of the body, so 44 must survive the update, whereas the empty "ruta_"
  // does replace 'COSTA' with NULL. Rows 1 and 7 must stay as they were inserted.
  EXPECT_EQ(Consulta(c, "SELECT NUMERO, DESCRIPCION, RUTA_, HUESPED_, PROVINCIA_, PROVINCIA, PAIS, SCLONGITUD "
                        "FROM SUBCUENTA WHERE CLIENTE_ = 130 ORDER BY 1"),
            (Tabla{{"1", "S1", "CEN", "11", "29", "", "", "0"},
                   {"4", "Nueva", "<null>", "44", "28", "Madrid", "España", "-3.7038"},
                   {"7", "S7", "<null>", "77", "<null>", "", "", "0"}}));
  // The customer's update keeps its contacts' numbers.
  EXPECT_EQ(Consulta(c, "SELECT NUMEROCONT_ FROM CONTACTOCLI WHERE CLIENTE_ = 130 ORDER BY 1"), (Tabla{{"1"}, {"3"}}));

  // Only number, description and province are compared. The last update of this test succeeds and
  // may change other columns, yet must leave these three equal.
  const std::string subcuentas = "SELECT NUMERO, DESCRIPCION, PROVINCIA_ FROM SUBCUENTA WHERE CLIENTE_ = 130 ORDER BY 1";
  const Tabla antes = Consulta(c, subcuentas);
  LogCapture otro;
  // Unlike a missing contact, a missing sub-account answers false with an empty error text; the
  // reason appears only in the log.
  EXPECT_EQ(c.Escribir("UpdateSubcuentaJSON", {"130", "5"}, {Subcuenta()}).cuerpo,
            json::parse(R"({"result":["",false]})"));
  EXPECT_TRUE(otro.Contains("La subcuenta 5 del cliente 130 no se ha encontrado, no se ha podido actualizar."));
  // The three bodies fail on the coordinates: no latitude, an empty longitude, and a longitude
  // with a decimal comma. Each must leave one error line, hence the count of 3 below.
  for (const json& malo : {Subcuenta({{"lat", nullptr}}), Subcuenta({{"lon", ""}}), Subcuenta({{"lon", "1,5"}})}) {
    const TExportado f = c.Escribir("UpdateSubcuentaJSON", {"130", "1"}, {malo});
    EXPECT_NE(f.error, "");
    EXPECT_EQ(f.lista, false);
  }
  EXPECT_EQ(otro.Count("Error actualizando subcuenta: "), 3);
  // "provincia_" 0 keeps the code.
  EXPECT_EQ(c.Escribir("UpdateSubcuentaJSON", {"130", "1"}, {Subcuenta({{"descripcion", "S1"}})}).lista, true);
  EXPECT_EQ(Consulta(c, subcuentas), antes);
}

// Two devices on customer 130 (contacts 1 "Uno" and 3 "Tres"): the second's writes
// leave the number the first holds naming the same contact.
TEST_F(MetodosContactosTest, AContactNumberNamesTheSameContactAcrossAnotherDevicesWrites) {
  TClienteExportaciones primero = Empresa("DOS CLIENTES");
  TClienteExportaciones segundo = Empresa("DOS CLIENTES");
  // Index 1 is the second row of the list, and its number is 3. The rest of the test relies on
  // that difference between position and number, so the two checks that follow stop it if the data
  // is not as expected.
  const json tres = primero.Llamar("GetContactosClienteJSON", {130}).lista.at(1);
  ASSERT_EQ(tres.at("numero_"), "3");
  ASSERT_EQ(tres.at("nombre"), "Tres");

  EXPECT_EQ(segundo.Escribir("UpdateContactoJSON", {"130", "1"}, {Contacto("Uno bis", {{"cliente_", "130"}})}).cuerpo,
            json::parse(R"({"result":["",true]})"));
  EXPECT_EQ(segundo.Escribir("SaveContactoJSON", {}, {Contacto("Cuatro", {{"cliente_", "130"}})}).cuerpo,
            json::parse(R"({"result":["",4]})"));
  const std::string contactos = "SELECT NUMEROCONT_, CONTACTO_NOMBRE, CONTACTO_NIF FROM CONTACTOCLI WHERE CLIENTE_ = 130 "
                                "ORDER BY 1";
  // The empty tax number of "Tres" is the sign that the second client's writes did not touch it,
  // since both of the bodies sent carry "X1".
  EXPECT_EQ(Consulta(primero, contactos), (Tabla{{"1", "Uno bis", "X1"}, {"3", "Tres", ""}, {"4", "Cuatro", "X1"}}));

  EXPECT_EQ(primero.Escribir("UpdateContactoJSON", {"130", "3"}, {Contacto("Tres bis", {{"nif", "T3"}})}).cuerpo,
            json::parse(R"({"result":["",true]})"));
  EXPECT_EQ(Consulta(primero, contactos), (Tabla{{"1", "Uno bis", "X1"}, {"3", "Tres bis", "T3"}, {"4", "Cuatro", "X1"}}));

  const Tabla antes = Consulta(primero, contactos);
  // Number 2 falls in the gap of {1, 3, 4}. It must be refused, not read as the second contact of
  // the list.
  EXPECT_EQ(primero.Escribir("UpdateContactoJSON", {"130", "2"}, {Contacto("Dos")}).cuerpo,
            json::parse(R"({"result":["El contacto no existe",false]})"));
  EXPECT_EQ(Consulta(primero, contactos), antes);
}

// Runs two saves on one customer at the same time for five rounds. One of them may be refused, but
// the rows in the table must match the saves that were reported as done.
TEST_F(MetodosContactosTest, TwoContactSavesAtOnceNeverLoseAReportedContact) {
  TClienteExportaciones c = Empresa("CONTACTOS A LA VEZ");
  int guardados = 0;
  for (int vuelta = 0; vuelta < 5; ++vuelta) {
    // The lambda captures by reference and runs on two other threads, so "c" is used by both at
    // once. Both results are collected before the round ends, while the lambda still exists.
    auto guardar = [&](const std::string& nombre) {
      return c.Escribir("SaveContactoJSON", {}, {Contacto(nombre, {{"cliente_", "120"}})});
    };
    auto a = std::async(std::launch::async, guardar, "A" + std::to_string(vuelta));
    auto b = std::async(std::launch::async, guardar, "B" + std::to_string(vuelta));
    // Building this list waits for both saves. The counter is therefore changed only on the test's
    // own thread and needs no lock, and the row count below is taken when neither save is running.
    for (const TExportado& r : {a.get(), b.get()}) {
      EXPECT_EQ(r.estado, 200);
      // An error text and the value -1 must come together: a refused save may not return a number,
      // and a successful one may not carry an error.
      EXPECT_EQ(r.error.empty(), r.lista != -1) << r.error;
      if (r.lista != -1) ++guardados;
    }
    const Tabla filas = Consulta(c, "SELECT COUNT(*) FROM CONTACTOCLI WHERE CLIENTE_ = 120");
    // Customer 120 starts with 3 contacts. If both saves of the first round succeed the count must
    // be 5, and if one is refused it must be 4.
    EXPECT_EQ(filas[0][0], std::to_string(3 + guardados));
  }
  // Without this minimum the test would also pass if every save were refused.
  EXPECT_GE(guardados, 5);
}

TEST_F(MetodosContactosTest, ProspectsListReadUpdateAndSave) {
  TClienteExportaciones c = Empresa("POSIBLES");
  // The doubled quote is SQL for a single one, so the seller of prospect 5 is X'Y, a code that has
  // to be matched as plain text by the filter below.
  entorno_->Ejecutar(c.Empresa(), {
      "INSERT INTO POSIBLECLIENTE (POSIBLECLIENTE_, NOMBRE, VENDEDOR_CLI, PROVINCIA_, PAIS_) VALUES (4, 'P4', 'v1', 29, 724)",
      "INSERT INTO POSIBLECLIENTE (POSIBLECLIENTE_, NOMBRE, VENDEDOR_CLI) VALUES (5, 'P5', 'X''Y')",
  });
  // The inputs are the first and last number and a list of sellers. An empty list, or one with
  // only blanks and "^", filters nothing. "V1" finds the stored 'v1', so case does not count, and
  // "^01^" works as 01. The text with "OR 1=1" is compared as a seller code and finds nothing, and
  // a reversed range gives an empty list.
  struct {
    json entradas;
    V numeros;
  } listas[] = {
      // The demo's prospect 2 is customer 3 already.
      {{1, 99, ""}, {"1", "4", "5"}},
      {{1, 99, " ^ "}, {"1", "4", "5"}},
      {{1, 99, "V1,^01^"}, {"1", "4"}},
      {{1, 99, "X'Y"}, {"5"}},
      {{1, 99, "x') OR 1=1 --"}, {}},
      {{99, 1, ""}, {}},
  };
  for (const auto& l : listas) {
    LogCapture log;
    const TExportado r = c.Llamar("GetPosiblesClientesJSON", l.entradas);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(Valores(r.lista, "posible_cliente_"), l.numeros) << l.entradas.dump();
    // Compares two truth values: the line with the count must be there when prospects are
    // returned, and must be absent when the list is empty.
    EXPECT_EQ(log.Contains("Exportados " + std::to_string(l.numeros.size()) + " posibles clientes"), !l.numeros.empty());
  }
  // Prospect 2 is left out of the list above but can still be read by its number.
  EXPECT_EQ(c.Llamar("GetPosibleClienteJSON", {2}).lista.at("nombre"), "Lucía Martín");
  EXPECT_EQ(c.Llamar("GetPosibleClienteJSON", {4}).lista.at("vendedor_"), "v1");
  // An unknown number gives an empty object without an error, so the caller has to check for
  // missing fields.
  EXPECT_EQ(c.Llamar("GetPosibleClienteJSON", {77}).cuerpo, json::parse(R"({"result":["",{}]})"));

  const std::string fila = "SELECT NOMBRE, NOMCOMERCIAL, PROVINCIA_, PROVINCIA, PAIS, VENDEDOR_CLI, CLIENTE_ "
                           "FROM POSIBLECLIENTE WHERE POSIBLECLIENTE_ = ";
  EXPECT_EQ(c.Escribir("UpdatePosibleClienteJSON", {"4"}, {Posible()}).cuerpo, json::parse(R"({"result":["",true]})"));
  EXPECT_EQ(Consulta(c, fila + "4"), (Tabla{{"Posible", "Com", "28", "Madrid", "España", "02", "<null>"}}));
  // On an update, province "0" leaves the stored code and its name alone: the row keeps 28 and
  // "Madrid" while the name changes to "Otro".
  EXPECT_EQ(c.Escribir("UpdatePosibleClienteJSON", {"4"}, {Posible({{"provincia_", "0"}, {"nombre", "Otro"}})}).lista,
            true);
  EXPECT_EQ(Consulta(c, fila + "4"), (Tabla{{"Otro", "Com", "28", "Madrid", "España", "02", "<null>"}}));
  const TExportado sinEmail = c.Escribir("UpdatePosibleClienteJSON", {"4"}, {Posible({{"email", nullptr}})});
  EXPECT_EQ(sinEmail.lista, false);
  EXPECT_NE(sinEmail.error, "");
  // The refused body carried the name "Posible", so finding "Otro" shows that nothing of it was
  // stored.
  EXPECT_EQ(Consulta(c, fila + "4")[0][0], "Otro");
  EXPECT_EQ(c.Escribir("UpdatePosibleClienteJSON", {"77"}, {Posible()}).cuerpo,
            json::parse(R"({"result":["El posible cliente no existe",false]})"));

  LogCapture log;
  // Prospects 1, 2, 4 and 5 exist, and the new one gets 3: the free number in the gap is used,
  // unlike contacts, which continue after the highest.
  EXPECT_EQ(c.Escribir("SavePosibleClienteJSON", {}, {Posible({{"vendedor_", "0"}, {"provincia_", "0"}})}).cuerpo,
            json::parse(R"({"result":["",3]})"));
  EXPECT_TRUE(log.Contains("Guardado nuevo posible cliente 3"));
  // In a new row there is no earlier code to keep, so "0" for seller and province is stored as
  // NULL and the province name stays empty. Country 724 is still resolved to its name.
  EXPECT_EQ(Consulta(c, fila + "3"), (Tabla{{"Posible", "Com", "<null>", "", "España", "<null>", "<null>"}}));
}

}  // namespace
