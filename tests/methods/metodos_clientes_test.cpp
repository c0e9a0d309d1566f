// The customer methods as the clients call them, on the demo company with rows of
// their own: the paged list with its route and seller filters (hostile texts
// included), one customer, the record both ways, the update and the save with
// their numbering and ledger accounts, partly read rows and writes at once.
#include <gtest/gtest.h>

#include <future>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/methods/exportaciones.h"
#include "tests/support/manual_clock.h"
#include "tests/service/log_capture.h"

namespace {

using json = nlohmann::ordered_json;
using V = std::vector<std::string>;

// The company that the filter, page and single-read tests share. Their expected lists name its
// rows one by one, so a customer added here between 100 and 199 can change several of them.
constexpr const char* kLista = "LISTA";

// A customer record as a client sends it.
json Registro(json cambios = json::object()) {
  // Each value is text, as the tests expect of outgoing records too, but some names differ by
  // direction: nombre_com, longitud and latitud come in, while GetClienteJSON sends nomcomercial,
  // lon and lat. The cases pass null in cambios for a key they treat as missing.
  const json r = {{"nif", "B11111111"},   {"nombre", "Nuevo"},      {"nombre_com", "Comercial"},
            {"direccion", "Calle 1"}, {"cpostal", "29001"},    {"poblacion", "Málaga"},
            {"provincia_", "29"},     {"pais_", "724"},        {"email", "n@x.example"},
            {"vendedor_", "01"},      {"ruta_", "CEN"},        {"formapago_", "2"},
            {"ordenruta", "5"},       {"tlffijo", "900"},      {"tlfmovil", "600"},
            {"observaciones", "obs"}, {"longitud", "-4.5"},    {"latitud", "36.5"}};
  return Con(r, cambios);
}

// One environment and one client are built for the whole suite and shared through static pointers.
// Tests that only read use lista_ on the kLista rows. Tests that change customers take a company
// of their own through Empresa, so their rows cannot disturb the expected lists, whatever the
// order the tests run in.
class MetodosClientesTest : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite. The environment has to exist before lista_,
  // which is built on it.
  static void SetUpTestSuite() {
    entorno_ = new TEntornoServicio("metodos_clientes");
    entorno_->AnadirEmpresa(kLista);
    // Customers 100 to 110 each hold one combination of route, sub-account routes, ACTIVO and
    // seller. 101 has two sub-accounts of the same route in different case, so a plain join would
    // list it twice. 95 and the block from 1000 to 1236 lie outside 100 to 199, which keeps them
    // out of the filter tests.
    entorno_->Ejecutar(kLista, {
        "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, RUTA_, ACTIVO, VENDEDOR_CLI) VALUES (100, 'C100', 'R01', 'S', 'V1')",
        "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, RUTA_, ACTIVO, VENDEDOR_CLI) VALUES (101, 'C101', 'R02', 'S', 'v2')",
        "INSERT INTO SUBCUENTA (CLIENTE_, NUMERO, DESCRIPCION, RUTA_) VALUES (101, 1, 'S', 'r01')",
        "INSERT INTO SUBCUENTA (CLIENTE_, NUMERO, DESCRIPCION, RUTA_) VALUES (101, 2, 'S', 'R01')",
        "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, RUTA_, ACTIVO, VENDEDOR_CLI) VALUES (102, 'C102', NULL, 'S', 'V3')",
        "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, RUTA_, ACTIVO, VENDEDOR_CLI) VALUES (103, 'C103', NULL, 'S', 'V1')",
        "INSERT INTO SUBCUENTA (CLIENTE_, NUMERO, DESCRIPCION, RUTA_) VALUES (103, 1, 'S', NULL)",
        "INSERT INTO SUBCUENTA (CLIENTE_, NUMERO, DESCRIPCION, RUTA_) VALUES (103, 2, 'S', 'R02')",
        "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, RUTA_, ACTIVO) VALUES (104, 'C104', NULL, 'S')",
        "INSERT INTO SUBCUENTA (CLIENTE_, NUMERO, DESCRIPCION, RUTA_) VALUES (104, 1, 'S', 'R01')",
        "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, RUTA_, ACTIVO) VALUES (105, 'C105', 'R02', 'S')",
        "INSERT INTO SUBCUENTA (CLIENTE_, NUMERO, DESCRIPCION, RUTA_) VALUES (105, 1, 'S', 'R02')",
        "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, RUTA_, ACTIVO) VALUES (106, 'C106', 'R01', 'N')",
        "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, RUTA_, ACTIVO) VALUES (107, 'C107', 'R01', NULL)",
        "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, RUTA_, ACTIVO, VENDEDOR_CLI) VALUES (108, 'C108', '', 'S', 'X''Y')",
        "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, RUTA_, ACTIVO, VENDEDOR_CLI) VALUES (109, 'C109', 'R01', 'S', 'V 1')",
        "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, RUTA_, ACTIVO, DTO, SALDO, LONGITUD, LATITUD, LOPD_FECFIRMA, "
        "FORMAPAGO_, TABLA_DTOS) VALUES (110, 'C110', 'R03', 'S', 12.5, 0, -3.7038, 40, NULL, -2, 7)",
        "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, RUTA_, ACTIVO, GRUPO) VALUES (95, 'C95', 'R03', 'S', 'NOEXISTE')",
        // 237 customers of route R01 for the pages.
        "EXECUTE BLOCK AS DECLARE I INTEGER = 1000; BEGIN WHILE (I < 1237) DO BEGIN "
        "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, RUTA_, ACTIVO) VALUES (:I, 'P' || :I, 'R01', 'S'); I = I + 1; END END",
    });
    // One company for each fixture test that writes. A new writing test needs its name in this
    // list as well as in its call to Empresa.
    for (const char* empresa : {"ENTRADAS", "ACTUALIZAR", "GUARDAR", "ILEGIBLE", "A LA VEZ"}) entorno_->AnadirEmpresa(empresa);
    lista_ = new TClienteExportaciones(*entorno_, kLista);
  }
  static void TearDownTestSuite() {
    // Reverse of the set-up order: the client was built on the environment, so it goes first.
    delete lista_;
    delete entorno_;
  }
  // Set again before each test. The page test counts on 100 customers to a page: its 237 rows make
  // pages of 100, 100 and 37.
  void SetUp() override { entorno_->Datos().IniServicio().WriteInteger("Exportacion datos", "NumClientes", 100); }

  // The numbers of a page of customers 100 to 199.
  static V Numeros(const std::string& ruta, const std::string& vendedores, int desde = 100, int hasta = 199,
                   int pagina = 0) {
    // The numbers come back in the order of the answer, so comparing them with a list checks order
    // and duplicates as well as membership. The status and the error text are checked here, so an
    // empty result in a caller means an accepted request that matched nothing. Failure messages
    // cut the texts to 40 characters because some callers send 60 KiB.
    const TExportado r = lista_->Llamar("GetClientesJSON_V2", {desde, hasta, ruta, vendedores, pagina, ""});
    EXPECT_EQ(r.estado, 200) << r.cuerpo.dump();
    EXPECT_EQ(r.error, "") << ruta.substr(0, 40) << " / " << vendedores.substr(0, 40);
    return Valores(r.lista, "cliente");
  }

  // The company of its own of a test that writes (made with the suite: the
  // service reads the company list at most once a second).
  static TClienteExportaciones Empresa(const std::string& nombre) { return TClienteExportaciones(*entorno_, nombre); }

  // Null until SetUpTestSuite has run, so neither pointer may be used while statics are being
  // initialised.
  static TEntornoServicio* entorno_;
  static TClienteExportaciones* lista_;
};
TEntornoServicio* MetodosClientesTest::entorno_ = nullptr;
TClienteExportaciones* MetodosClientesTest::lista_ = nullptr;

// For R01, 100 and 109 match by their own route. 101 has route R02 but matches by its
// sub-accounts, and 104 has no route but a sub-account of R01. 106 and 107 have the route and are
// left out as inactive. For the empty route, 104 is left out because its only sub-account has a
// route, while 103 stays because one of its two has none. Carets are dropped before comparing, so
// ^R0^1 is R01 and a lone ^ is the empty route.
TEST_F(MetodosClientesTest, RouteFilterKeepsTheEmptyRouteRules) {
  struct {
    const char* ruta;
    V numeros;
  } casos[] = {
      // A customer of the route, or with a sub-account of it, once.
      {"R01", {"100", "101", "104", "109"}},
      {"r01", {"100", "101", "104", "109"}},
      {"^R0^1", {"100", "101", "104", "109"}},
      // No route and no sub-account, or one without route; or the empty text as route.
      {"", {"102", "103", "108"}},
      {"^", {"102", "103", "108"}},
      {"R03", {"110"}},
      // Hostile texts match only themselves.
      {"'", {}},
      {"x') OR 1=1 --", {}},
      {"R01\n", {}},
      {"R01' OR '1'='1", {}},
  };
  for (const auto& c : casos) EXPECT_EQ(Numeros(c.ruta, ""), c.numeros) << c.ruta;
  // A route of 60 KiB must still give status 200 and no error, just no customers.
  EXPECT_EQ(Numeros(std::string(60 * 1024, 'R'), ""), V{});
}

// Commas and blanks both separate codes, and double quotes keep a blank inside one: "V 1" in
// quotes finds 109, while V 1 without them is the two codes V and 1, which nobody has. Carets are
// dropped, and a list with nothing left in it filters nothing. Once there is a code, 104 drops out
// because it has no seller. 101 is stored as v2 and is still found by V2.
TEST_F(MetodosClientesTest, SellerListsAreSplitLikeCommaTextAndComparedWithoutCase) {
  struct {
    const char* vendedores;
    V numeros;
  } casos[] = {
      {"", {"100", "101", "104", "109"}},
      {" ^ ^ ", {"100", "101", "104", "109"}},
      {"V1,^V2^", {"100", "101"}},
      {"v1 V2", {"100", "101"}},
      {"\"V 1\"", {"109"}},
      {"V 1", {}},
      {"x') OR 1=1 --", {}},
      {"'", {}},
  };
  for (const auto& c : casos) EXPECT_EQ(Numeros("R01", c.vendedores), c.numeros) << c.vendedores;
  // The apostrophe is part of the stored seller code (doubled only in the INSERT), so it has to
  // reach the comparison as an ordinary character. The empty route narrows the candidates to 102,
  // 103 and 108.
  EXPECT_EQ(Numeros("", "X'Y"), V{"108"});
  // A list of 60 KiB of codes, one of them real.
  std::string larga = "V3";
  // Adds Z0, Z1 and so on until the text reaches 60 KiB. No customer has such a code, so only V3,
  // the first in the list, can match, and among the customers without route that is 102.
  for (int i = 0; larga.size() < 60 * 1024; ++i) larga += ",Z" + std::to_string(i);
  EXPECT_EQ(Numeros("", larga), V{"102"});
}

TEST_F(MetodosClientesTest, InactiveCustomersAreNeverListedButReadSingly) {
  // The bounds take in just the two inactive customers, both of route R01, so only their ACTIVO
  // value can keep them out.
  const V listados = Numeros("R01", "", 106, 107);
  EXPECT_EQ(listados, V{});
  // A NULL in ACTIVO counts as inactive for the list and goes out as empty text in the single
  // read, not as N.
  for (const auto& [numero, activo] : std::vector<std::pair<int, std::string>>{{106, "N"}, {107, ""}}) {
    const TExportado r = lista_->Llamar("GetClienteJSON", {numero, ""});
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.lista.at("cliente"), std::to_string(numero));
    EXPECT_EQ(r.lista.at("activo"), activo);
  }
}

// The range in the log line is counted in positions, not customer numbers: it starts at page times
// 100 and ends at that plus the rows sent, so page 2 logs 200 to 237. Page 3 would start at 300,
// past the 237 rows, and gives an empty list without a line.
TEST_F(MetodosClientesTest, PagesLogTheirRangeAndAPagePastTheEndIsEmptyAndSilent) {
  struct {
    int pagina;
    std::size_t elementos;
    const char* linea;
  } casos[] = {
      {0, 100, "Exportados clientes del 0 al 100 de la ruta R01"},
      {2, 37, "Exportados clientes del 200 al 237 de la ruta R01"},
      {3, 0, nullptr},
  };
  for (const auto& c : casos) {
    // A capture for each case, so the check for exactly one line is not upset by the lines of the
    // cases before it.
    LogCapture log;
    // The route is sent with a trailing blank, yet it must match R01 and be logged without the
    // blank.
    const TExportado r = lista_->Llamar("GetClientesJSON_V2", {1000, 1999, "R01 ", "", c.pagina, ""});
    EXPECT_EQ(r.error, "");
    // Stops the test on a wrong size, because the next check reads element 0.
    ASSERT_EQ(r.lista.size(), c.elementos);
    if (c.elementos > 0) {
      // The block numbers its customers without gaps from 1000, so the first one of a page follows
      // from the page number: page 2 starts at 1200.
      EXPECT_EQ(r.lista.at(0).at("cliente"), std::to_string(1000 + 100 * c.pagina));
    }
    const std::vector<TLogRecord> lineas = log.Records();
    if (c.linea == nullptr) {
      EXPECT_TRUE(lineas.empty());
      continue;
    }
    // Has to hold before lineas[0] is read.
    ASSERT_EQ(lineas.size(), 1u);
    EXPECT_EQ(lineas[0].nivel, 3);
    EXPECT_EQ(lineas[0].mensaje, c.linea);
    EXPECT_EQ(lineas[0].usuario, "ana");
  }
  // Bounds the wrong way round: nothing, no line.
  LogCapture log;
  EXPECT_EQ(Numeros("R01", "", 199, 100), V{});
  EXPECT_TRUE(log.Records().empty());
}

// Customer 110 leaves most columns unset, so this also fixes what goes out for a NULL.
TEST_F(MetodosClientesTest, TheRecordGoesOutWithEveryKeyAsText) {
  const TExportado r = lista_->Llamar("GetClienteJSON", {110, ""});
  ASSERT_EQ(r.error, "");
  const json& o = r.lista;
  V claves;
  // The ordered json type keeps the keys in the order they arrived, so comparing claves with the
  // list checks their order too. A key added, lost or moved in the answer fails here.
  for (auto& [k, v] : o.items()) {
    claves.push_back(k);
    EXPECT_TRUE(v.is_string()) << k;
  }
  EXPECT_EQ(claves, (V{"cliente", "nombre", "nomcomercial", "nif", "direccion", "poblacion", "provincia_", "pais_",
                       "cpostal", "tlffijo", "tlfmovil", "email", "observaciones", "grupo", "vendedor_", "ruta_",
                       "ordenruta", "conrecargo", "exentoiva", "recfinanciero", "porretencion", "dto", "incremento",
                       "saldo", "impriesgo", "tarifa_articulo_", "formapago_", "tabladtos", "lon", "lat", "activo",
                       "obs_estado", "tiene_subcuentas", "tiene_contactos", "tiene_objetos_reparacion",
                       "tarifa_rep", "dto_mat", "dto_mo", "dto_maq", "dto_item", "lopd_firmado", "lopd_fecfirma",
                       "ptos_consolidados", "ptos_fecconsol"}));
  // Numbers go out with a decimal point and no padding: 12.5, and 40 rather than 40.0. A NULL date
  // goes out as 30/12/1899, the zero of Delphi dates; lopd_fecfirma carries the date alone,
  // ptos_fecconsol also the time. The INSERT sets neither country nor province, and they go out as
  // 724 and 0.
  const std::pair<const char*, const char*> valores[] = {
      {"dto", "12.5"},           {"saldo", "0"},          {"lon", "-3.7038"},         {"lat", "40"},
      {"lopd_fecfirma", "30/12/1899"}, {"ptos_fecconsol", "30/12/1899 00:00:00"}, {"formapago_", "-2"},
      {"tabladtos", "7"},        {"tiene_subcuentas", "N"}, {"tiene_contactos", "N"}, {"tiene_objetos_reparacion", "N"},
      {"ruta_", "R03"},          {"pais_", "724"},        {"provincia_", "0"},
  };
  for (const auto& [k, v] : valores) EXPECT_EQ(o.at(k), v) << k;
  // The demo's customer 1 has sub-accounts, contacts and vehicles.
  const json uno = lista_->Llamar("GetClienteJSON", {1, ""}).lista;
  // The counterpart of the three N values of customer 110, which has no such rows.
  for (const char* k : {"tiene_subcuentas", "tiene_contactos", "tiene_objetos_reparacion"}) EXPECT_EQ(uno.at(k), "S");
  EXPECT_EQ(uno.at("lopd_fecfirma"), "10/03/2023");
  EXPECT_EQ(uno.at("ptos_consolidados"), "100");
  EXPECT_EQ(uno.at("ptos_fecconsol"), "01/01/2024 00:00:00");
  EXPECT_EQ(uno.at("grupo"), "HOSTEL");
  // A GRUPO that names no group goes out empty.
  EXPECT_EQ(lista_->Llamar("GetClienteJSON", {95, ""}).lista.at("grupo"), "");
}

// A client can tell a missing customer only by the empty object, since the error text stays empty.
// An update of a missing customer differs: it answers with an error text.
TEST_F(MetodosClientesTest, AMissingCustomerIsAnEmptyObjectStillLogged) {
  LogCapture log;
  const TExportado r = lista_->Llamar("GetClienteJSON", {999999, ""});
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.lista, json::object());
  EXPECT_TRUE(log.Contains("Exportado cliente 999999"));
}

// The empty value follows the kind of method: an array for lists, an object for single reads,
// false for updates and -1 for saves. The status stays 200, so the refusal shows only in the error
// text and the log.
TEST_F(MetodosClientesTest, WithoutASessionEveryMethodAnswersItsEmptyValue) {
  struct {
    const char* metodo;
    bool lectura;
    std::vector<std::string> url;
    std::vector<json> cuerpo;
    json vacio;
  } casos[] = {
      {"GetClientesJSON_V2", true, {}, {100, 199, "", "", 0, ""}, json::array()},
      {"GetClienteJSON", true, {}, {1, ""}, json::object()},
      {"UpdateClienteJSON", false, {"1"}, {Registro(), ""}, false},
      {"SaveClienteJSON", false, {}, {Registro(), ""}, -1},
      {"GetPosiblesClientesJSON", true, {}, {1, 99, ""}, json::array()},
      {"GetPosibleClienteJSON", true, {}, {1}, json::object()},
      {"UpdatePosibleClienteJSON", false, {"1"}, {Registro()}, false},
      {"SavePosibleClienteJSON", false, {}, {Registro()}, -1},
      {"GetContactosClienteJSON", true, {}, {1}, json::array()},
      {"SaveContactoJSON", false, {}, {Registro()}, -1},
      {"UpdateContactoJSON", false, {"1", "1"}, {Registro()}, false},
      {"GetSubcuentasClienteJSON", true, {}, {1}, json::array()},
      {"UpdateSubcuentaJSON", false, {"1", "1"}, {Registro()}, false},
  };
  for (const auto& c : casos) {
    LogCapture log;
    // The last argument, false, makes the call without a session. Reads send one list of
    // arguments, while writes send URL parts and body apart, hence the two ways to call.
    const TExportado r = c.lectura ? lista_->Llamar(c.metodo, json(c.cuerpo), false)
                                        : lista_->Escribir(c.metodo, c.url, c.cuerpo, false);
    EXPECT_EQ(r.estado, 200) << c.metodo << r.cuerpo.dump();
    EXPECT_EQ(r.error, "Usuario no válido") << c.metodo;
    EXPECT_EQ(r.lista, c.vacio) << c.metodo;
    EXPECT_TRUE(log.Contains("Usuario no válido. Sesión expirada.")) << c.metodo;
  }
  // The sub-account save answers -1 and nothing else, session or not.
  for (bool sesion : {false, true}) {
    LogCapture log;
    // The whole body is compared, to show that the error text stays empty even without a session,
    // unlike the methods above.
    const TExportado r = lista_->Escribir("SaveSubcuentaJSON", {}, {Registro()}, sesion);
    EXPECT_EQ(r.cuerpo, json::parse(R"({"result":["",-1]})"));
    EXPECT_TRUE(log.Records().empty());
  }
}

// A refused record must leave the row exactly as it was reset, with Bar Pepe and -4.4214, so no
// field is applied before a later one fails. The keys differ in strictness: a province of 0, empty
// or abc is accepted and the row ends with 29, while abc as payment method or an empty longitude
// refuses the record. Only a capital S sets the surcharge. Dates are read day first, so 1/2/2024
// is 1 February, and the form 2024-02-01 is refused.
TEST_F(MetodosClientesTest, IncomingKeysApplyOrFailAsTheyShould) {
  TClienteExportaciones c = Empresa("ENTRADAS");
  const std::string estado = "SELECT PROVINCIA_, FORMAPAGO_, LONGITUD, CONRECARGO, NOMBRE, LOPD_FECFIRMA "
                             "FROM CLIENTE WHERE CLIENTE_ = 1";
  struct {
    const char* nombre;
    json cambios;
    bool acepta;
    V fila;  // PROVINCIA_, FORMAPAGO_, LONGITUD, CONRECARGO, NOMBRE, LOPD_FECFIRMA afterwards
  } casos[] = {
      {"base", {}, true, {"29", "2", "-4.5", "N", "Nuevo", "10/03/2023 12:00:00"}},
      {"sin nombre", {{"nombre", nullptr}}, false, {"29", "2", "-4.4214", "N", "Bar Pepe", "10/03/2023 12:00:00"}},
      {"provincia 0", {{"provincia_", "0"}}, true, {"29", "2", "-4.5", "N", "Nuevo", "10/03/2023 12:00:00"}},
      {"provincia vacía", {{"provincia_", ""}}, true, {"29", "2", "-4.5", "N", "Nuevo", "10/03/2023 12:00:00"}},
      {"provincia abc", {{"provincia_", "abc"}}, true, {"29", "2", "-4.5", "N", "Nuevo", "10/03/2023 12:00:00"}},
      {"sin provincia", {{"provincia_", nullptr}}, true, {"29", "2", "-4.5", "N", "Nuevo", "10/03/2023 12:00:00"}},
      {"provincia 28", {{"provincia_", 28}}, true, {"28", "2", "-4.5", "N", "Nuevo", "10/03/2023 12:00:00"}},
      {"provincia desconocida", {{"provincia_", "77"}}, true, {"77", "2", "-4.5", "N", "Nuevo", "10/03/2023 12:00:00"}},
      {"formapago 0", {{"formapago_", "0"}}, true, {"29", "2", "-4.5", "N", "Nuevo", "10/03/2023 12:00:00"}},
      {"formapago abc", {{"formapago_", "abc"}}, false, {"29", "2", "-4.4214", "N", "Bar Pepe", "10/03/2023 12:00:00"}},
      {"longitud vacía", {{"longitud", ""}}, false, {"29", "2", "-4.4214", "N", "Bar Pepe", "10/03/2023 12:00:00"}},
      {"longitud con coma", {{"longitud", "1,5"}}, false, {"29", "2", "-4.4214", "N", "Bar Pepe", "10/03/2023 12:00:00"}},
      {"longitud 0", {{"longitud", "0"}}, true, {"29", "2", "0", "N", "Nuevo", "10/03/2023 12:00:00"}},
      {"recargo s", {{"recargo", "s"}}, true, {"29", "2", "-4.5", "N", "Nuevo", "10/03/2023 12:00:00"}},
      {"recargo S", {{"recargo", "S"}}, true, {"29", "2", "-4.5", "S", "Nuevo", "10/03/2023 12:00:00"}},
      {"firma", {{"fecha_firma_lopd", "01/02/2024 10:11:12"}}, true, {"29", "2", "-4.5", "N", "Nuevo", "01/02/2024 10:11:12"}},
      {"firma sin hora", {{"fecha_firma_lopd", "1/2/2024"}}, true, {"29", "2", "-4.5", "N", "Nuevo", "01/02/2024"}},
      {"firma mala", {{"fecha_firma_lopd", "2024-02-01"}}, false, {"29", "2", "-4.4214", "N", "Bar Pepe", "10/03/2023 12:00:00"}},
  };
  for (const auto& caso : casos) {
    // Puts back the six columns that are checked, because an accepted case leaves Nuevo and -4.5
    // behind. Without it, the refused case after it could not be told from one that had been
    // applied.
    c.Entorno().Ejecutar(c.Empresa(), {"UPDATE CLIENTE SET PROVINCIA_ = 29, FORMAPAGO_ = 2, LONGITUD = -4.4214, "
                                       "CONRECARGO = 'N', NOMBRE = 'Bar Pepe', LOPD_FECFIRMA = '2023-03-10 12:00:00' "
                                       "WHERE CLIENTE_ = 1"});
    LogCapture log;
    const TExportado r = c.Escribir("UpdateClienteJSON", {"1"}, {Registro(caso.cambios), ""});
    EXPECT_EQ(r.lista, caso.acepta) << caso.nombre << " " << r.error;
    EXPECT_EQ(r.error.empty(), caso.acepta) << caso.nombre;
    // A refusal is logged once; a second line would mean that the failure is reported at two
    // levels.
    if (!caso.acepta) {
      EXPECT_EQ(log.Count("Error actualizando cliente: "), 1) << caso.nombre;
    }
    EXPECT_EQ(Filas(c.Entorno(), c.Empresa(), estado).at(0), caso.fila) << caso.nombre;
  }
}

// CTACONTABLE, SINCRONIZADO and SALDO are not in the record and are checked to show that the
// update does not blank them. The record carries only the codes 28 and 724, so the names Madrid
// and España must come from the service's side.
TEST_F(MetodosClientesTest, AnUpdateKeepsWhatTheRecordDoesNotCarryAndNamesFollowCodes) {
  TClienteExportaciones c = Empresa("ACTUALIZAR");
  LogCapture log;
  const TExportado r =
      c.Escribir("UpdateClienteJSON", {"1"}, {Registro({{"provincia_", "28"}, {"pais_", "724"}}), ""});
  // The body is a pair: the error text first, then the method's value.
  EXPECT_EQ(r.cuerpo, json::parse(R"({"result":["",true]})"));
  EXPECT_EQ(Filas(c.Entorno(), c.Empresa(),
                  "SELECT TIMEUPDATE, SINCRONIZADO, CTACONTABLE, PROVINCIA_, PROVINCIA, PAIS, NOMCOMERCIAL, SALDO "
                  "FROM CLIENTE WHERE CLIENTE_ = 1"),
            (std::vector<V>{{"01/06/2024 10:15:00", "S", "4300000001", "28", "Madrid", "España", "Comercial",
                             "120.5"}}));
  EXPECT_TRUE(log.Contains("Actualizado correctamente el cliente 1"));
  // The contacts are written back, sub-accounts and vehicles untouched.
  EXPECT_EQ(Filas(c.Entorno(), c.Empresa(), "SELECT COUNT(*) FROM CONTACTOCLI WHERE CLIENTE_ = 1")[0][0], "2");
  // The numbers 1 and 4 leave a gap, so sub-accounts that were deleted and numbered afresh would
  // show here. Filas writes a NULL as <null>.
  EXPECT_EQ(Filas(c.Entorno(), c.Empresa(), "SELECT NUMERO, HUESPED_ FROM SUBCUENTA WHERE CLIENTE_ = 1 ORDER BY 1"),
            (std::vector<V>{{"1", "<null>"}, {"4", "12"}}));
  const TExportado falta = c.Escribir("UpdateClienteJSON", {"424242"}, {Registro(), ""});
  EXPECT_EQ(falta.cuerpo, json::parse(R"({"result":["El cliente no existe",false]})"));
}

// The range comes from two CONFIG rows, and a save takes the lowest free number in it. The steps
// build on each other: the first save takes 1000, the next has to find the gap between the
// inserted rows, and the final count relies on all of them.
TEST_F(MetodosClientesTest, SavesNumberInTheTerminalRangeAndBuildTheLedgerAccounts) {
  TClienteExportaciones c = Empresa("GUARDAR");
  c.Entorno().Ejecutar(c.Empresa(), {
      "INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('Pelvadur', 'NClienteInicial', '1000')",
      "INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('Pelvadur', 'NClienteFinal', '1999')",
  });
  const TExportado vacio = c.Escribir("SaveClienteJSON", {}, {Registro(), ""});
  EXPECT_EQ(vacio.cuerpo, json::parse(R"({"result":["",1000]})"));
  // Leaves 1002 as the first gap. Taking the highest number plus one would give 1004 instead.
  c.Entorno().Ejecutar(c.Empresa(), {"INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (1001, 'x')",
                                     "INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (1003, 'x')"});
  LogCapture log;
  const TExportado r = c.Escribir("SaveClienteJSON", {}, {Registro({{"provincia_", "28"}}), ""});
  EXPECT_EQ(r.cuerpo, json::parse(R"({"result":["",1002]})"));
  EXPECT_TRUE(log.Contains("Guardado nuevo cliente 1002"));
  // The accounts are a prefix, 430 or 438, and the number padded with zeros to ten characters in
  // all: 1002 gives 4300001002 and 4380001002.
  EXPECT_EQ(Filas(c.Entorno(), c.Empresa(),
                  "SELECT CTACONTABLE, CTACONANTICIPOS, SINCRONIZADO, ACTIVO, PROVINCIA, PAIS, RUTA_, NOMCOMERCIAL "
                  "FROM CLIENTE WHERE CLIENTE_ = 1002"),
            (std::vector<V>{{"4300001002", "4380001002", "N", "S", "Madrid", "España", "CEN", "Comercial"}}));
  // A short account length cuts the prefix.
  c.Entorno().Ejecutar(c.Empresa(), {
      "UPDATE CONFIG SET OPTIONVALUE = '57' WHERE SECTION = 'Pelvadur' AND OPTIONNAME = 'NClienteInicial'",
      "INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('A3', 'LongCtaCon', '4')",
  });
  // With a length of 4, the number 57 leaves room for two characters of prefix. Both 430 and 438
  // are cut to 43, so the two accounts come out equal.
  EXPECT_EQ(c.Escribir("SaveClienteJSON", {}, {Registro(), ""}).lista, 57);
  EXPECT_EQ(Filas(c.Entorno(), c.Empresa(), "SELECT CTACONTABLE, CTACONANTICIPOS FROM CLIENTE WHERE CLIENTE_ = 57"),
            (std::vector<V>{{"4357", "4357"}}));
  // A full range: the insert fails on the key.
  c.Entorno().Ejecutar(c.Empresa(), {
      "UPDATE CONFIG SET OPTIONVALUE = '1000' WHERE SECTION = 'Pelvadur' AND OPTIONNAME = 'NClienteInicial'",
      "UPDATE CONFIG SET OPTIONVALUE = '1001' WHERE SECTION = 'Pelvadur' AND OPTIONNAME = 'NClienteFinal'",
  });
  // A fresh capture, so that only failures from here on are counted.
  LogCapture fallo;
  const TExportado lleno = c.Escribir("SaveClienteJSON", {}, {Registro(), ""});
  EXPECT_EQ(lleno.lista, -1);
  EXPECT_NE(lleno.error, "");
  EXPECT_EQ(fallo.Count("Error guardando cliente: "), 1);
  // A record without a required key saves nothing.
  const TExportado incompleto = c.Escribir("SaveClienteJSON", {}, {Registro({{"email", nullptr}}), ""});
  EXPECT_EQ(incompleto.lista, -1);
  // The four are 1000 to 1003: two saved and two inserted by hand. Customer 57 lies outside the
  // bounds, and neither failed save has added a row.
  EXPECT_EQ(Filas(c.Entorno(), c.Empresa(), "SELECT COUNT(*) FROM CLIENTE WHERE CLIENTE_ BETWEEN 1000 AND 1999")[0][0],
            "4");
}

// The unreadable column belongs to the customer, yet the contact and sub-account writes must be
// refused too, not just the customer's own update. Reading stays possible, without an error.
TEST_F(MetodosClientesTest, APartlyReadCustomerIsServedButNeverWrittenBack) {
  TClienteExportaciones c = Empresa("ILEGIBLE");
  // A repair tariff that is not a number: the row reads only in part.
  c.Entorno().Ejecutar(c.Empresa(), {"UPDATE CLIENTE SET TARIFA_REP = 'R1' WHERE CLIENTE_ = 1"});
  const std::string antes = "SELECT NOMBRE, TIMEUPDATE FROM CLIENTE WHERE CLIENTE_ = 1";
  // Taken before the calls and compared after them. TIMEUPDATE is included so that a write that
  // changed nothing but the stamp would also show.
  const auto filas = Filas(c.Entorno(), c.Empresa(), antes);
  const TExportado leido = c.Llamar("GetClienteJSON", {1, ""});
  EXPECT_EQ(leido.error, "");
  EXPECT_EQ(leido.lista.at("cliente"), "1");
  struct {
    const char* metodo;
    std::vector<std::string> url;
    std::vector<json> cuerpo;
    const char* prefijo;
  } escrituras[] = {
      {"UpdateClienteJSON", {"1"}, {Registro(), ""}, "Error actualizando cliente: "},
      {"UpdateContactoJSON", {"1", "1"}, {Registro()}, "Error actualizando contacto: "},
      {"SaveContactoJSON", {}, {Registro({{"cliente_", "1"}})}, "Error creando contacto: "},
      {"UpdateSubcuentaJSON", {"1", "1"}, {Registro({{"descripcion", "d"}, {"referencia", "r"}, {"lon", "1"},
                                                     {"lat", "2"}})}, "Error actualizando subcuenta: "},
  };
  for (const auto& e : escrituras) {
    LogCapture log;
    const TExportado r = c.Escribir(e.metodo, e.url, e.cuerpo);
    EXPECT_NE(r.error, "") << e.metodo;
    // Covers both kinds of method, since a refused update and a refused save need not answer with
    // the same value.
    EXPECT_NE(r.lista, true) << e.metodo;
    // Guarantees that there is a record for back() on the next line.
    ASSERT_EQ(log.Count(e.prefijo), 1) << e.metodo;
    // Failures are logged at level 4, while the export lines of the page test have level 3.
    EXPECT_EQ(log.Records().back().nivel, 4);
  }
  // Four refused writes later, the customer's name and stamp are the same, and the contacts are
  // still the two it had.
  EXPECT_EQ(Filas(c.Entorno(), c.Empresa(), antes), filas);
  EXPECT_EQ(Filas(c.Entorno(), c.Empresa(), "SELECT COUNT(*) FROM CONTACTOCLI WHERE CLIENTE_ = 1")[0][0], "2");
}

// The server's clock is the call's: a customer saved under a pinned clock is
// registered and stamped at that moment.
TEST(MetodosClientesReloj, ASavedCustomerTakesItsMomentFromTheServersClock) {
  // Uses an environment of its own because the clock is handed over when it is built. Declared
  // first, the clock is also destroyed last, after the environment and the client that work with
  // it.
  const TManualClock reloj(EncodeDateTime({2031, 5, 6, 7, 8, 9, 0}));
  TEntornoServicio entorno("clientes_reloj", "", reloj);
  entorno.AnadirEmpresa("RELOJ");
  TClienteExportaciones c(entorno, "RELOJ");
  const TExportado r = c.Escribir("SaveClienteJSON", {}, {Registro(), ""});
  ASSERT_EQ(r.error, "");
  // The casts make the database write the dates as text, year first and with fractions, so the
  // whole stamp can be compared. The dump of r.lista gives the bare digits of the new number for
  // the WHERE clause.
  EXPECT_EQ(Filas(entorno, "RELOJ",
                  "SELECT CAST(FECHAALTA AS VARCHAR(10)), CAST(TIMEUPDATE AS VARCHAR(24)) FROM CLIENTE "
                  "WHERE CLIENTE_ = " + r.lista.dump()),
            (std::vector<V>{{"2031-05-06", "2031-05-06 07:08:09.0000"}}));
}

// Saves that find the same first free number at once: each gets a number of its
// own, none is refused, and every customer is stored whole under its number.
TEST_F(MetodosClientesTest, SixteenSavesAtOnceGetSixteenNumbers) {
  // The threads share this one client by reference. The futures are declared after it and so
  // destroyed before it, and the future of std::async waits for its thread, so no call can outlive
  // the client even if a check ends the test early.
  TClienteExportaciones c = Empresa("A LA VEZ");
  const std::string antes = Filas(c.Entorno(), c.Empresa(), "SELECT COUNT(*) FROM CLIENTE")[0][0];
  std::vector<std::future<TExportado>> guardados;
  // The launch policy matters: without it the library may put off each call until get(), and the
  // saves would run one after another and never compete for a number.
  for (int i = 0; i < 16; ++i)
    guardados.push_back(std::async(std::launch::async, [&] { return c.Escribir("SaveClienteJSON", {}, {Registro(), ""}); }));
  std::set<int> numeros;
  for (auto& g : guardados) {
    // Also throws here whatever exception the call threw in its thread, so it cannot go unnoticed.
    const TExportado r = g.get();
    EXPECT_EQ(r.estado, 200);
    EXPECT_EQ(r.error, "");
    numeros.insert(r.lista.get<int>());
  }
  // A set drops repeats, so sixteen entries mean sixteen different answers. One failed save would
  // still fit in that count with its -1, hence the next check.
  ASSERT_EQ(numeros.size(), 16u);
  ASSERT_FALSE(numeros.contains(-1));
  // Exactly sixteen rows more: a save that stored a second row while trying for a number would
  // show here.
  EXPECT_EQ(std::stoi(Filas(c.Entorno(), c.Empresa(), "SELECT COUNT(*) FROM CLIENTE")[0][0]), std::stoi(antes) + 16);
  // Rebuilds the account from the number, so a row stored with the account of another try is
  // caught: 57 would need 4300000057. The padding holds for numbers of up to seven digits; a
  // longer one would make the count of zeros wrap around.
  for (int n : numeros)
    EXPECT_EQ(Filas(c.Entorno(), c.Empresa(),
                    "SELECT CTACONTABLE FROM CLIENTE WHERE CLIENTE_ = " + std::to_string(n))[0][0],
              "430" + std::string(7 - std::to_string(n).size(), '0') + std::to_string(n));
}

}  // namespace
