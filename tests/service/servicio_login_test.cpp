// The main road over HTTP on the running program with real databases: the company
// list, the login, the seller list in the login's session, the refusals, and a
// session that expires and is restored from the login object.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/service/cifrado_cliente.h"
#include "tests/support/servicio_programa.h"

using namespace std::chrono_literals;
using json = nlohmann::ordered_json;

namespace {

constexpr const char* kRuta = "/datasnap/rest/THolvaneTavenorServerMethods/";
constexpr const char* kDemo = "EMPRESA DEMO";
constexpr const char* kFicheroDemo = "EMPRESA1.FDB";

// What a client keeps between calls: its session id.
struct TCliente {
  const TServicioPrograma& servicio;
  std::string pragma;  // "dssession=<id>", empty before the first answer

  // POSTs `cuerpo` to the quoted method, as the clients do for JSON inputs, and
  // keeps the session of the answer.
  TRespuestaHttp Post(const std::string& metodo, const json& cuerpo) {
    TRespuestaHttp r = servicio.Post(std::string(kRuta) + "%22" + metodo + "%22/", cuerpo.dump(), pragma);
    pragma = r.pragma.substr(0, r.pragma.find(','));
    return r;
  }
  json Resultado(const std::string& metodo, const json& cuerpo) {
    const TRespuestaHttp r = Post(metodo, cuerpo);
    EXPECT_EQ(r.estado, 200) << r.cuerpo;
    return json::parse(r.cuerpo).at("result");
  }
  // [error, logged in]
  json Login(const json& datos) { return Resultado("LoginBDJSON", datos); }
  // [error, sellers]
  json Vendedores(const json& login, const std::string& filtro = "") {
    return Resultado("GetVendedoresJSON", {{"_parameters", json::array({login, filtro})}});
  }
};

json DatosLogin(const std::string& bd, const std::string& login, const std::string& pass) {
  return {{"FIELD_BD", bd}, {"FIELD_LOGIN", login}, {"FIELD_PASS", CifrarComoCliente(pass)}};
}

// A log record as the log file holds it: level, user, database and message.
std::string Registro(int nivel, const std::string& usuario, const std::string& bd, const std::string& mensaje) {
  return ", " + std::to_string(nivel) + ", " + usuario + ", " + bd + ", " + mensaje + "  ";
}

std::size_t Veces(const std::string& texto, const std::string& buscado) {
  std::size_t n = 0;
  for (auto p = texto.find(buscado); p != std::string::npos; p = texto.find(buscado, p + 1)) ++n;
  return n;
}

// The rights of the demo profiles, in the clients' key order.
const char* const kDerechos[] = {"particulos",   "pcostes",        "pclientes",      "pdocsventa",   "pdocsstock",
                                 "pvencimientos", "ptarifascliente", "plineasnegativas", "pcuotas",      "pcerm",
                                 "pacc_all",     "pacc_dpto",      "pacc",           "pacc_validar", "prep_orden",
                                 "prep_trabajo", "prep_objeto",    "ppresupuesto",   "ppedido",      "palbaran",
                                 "pfactura",     "ptransferencia", "pinventario",    "pfabricacion", "pproceso",
                                 "pfichero"};

// One service for the suite: the demo companies, one company older than the service
// accepts and one without its version table.
class ServicioLogin : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_ = new TServicioPrograma("svc_login");
    s_->CrearDemo();
    s_->AnadirEmpresa("VIEJA");
    s_->Ejecutar("VIEJA.FDB", {"UPDATE APP_VERSION SET V_COMPILACION = 0"});
    s_->AnadirEmpresa("SIN VERSION");
    s_->Ejecutar("SIN_VERSION.FDB", {"DROP TABLE APP_VERSION"});
    s_->AjustesERP();
    s_->AjustesServicio(false);
    s_->Arrancar();
    ASSERT_TRUE(s_->EsperarLog("Tavenor Server se ha iniciado", 20s)) << s_->Log();
  }
  static void TearDownTestSuite() {
    delete s_;
    s_ = nullptr;
  }
  TCliente Cliente() { return {*s_, ""}; }

  static TServicioPrograma* s_;
};

TServicioPrograma* ServicioLogin::s_ = nullptr;

TEST_F(ServicioLogin, ListsTheCompaniesInTheErpsOrder) {
  const TRespuestaHttp r = s_->Get(std::string(kRuta) + "GetListaBDJSON/");
  ASSERT_EQ(r.estado, 200);
  EXPECT_EQ(r.cuerpo,
            R"({"result":[[{"id":"1","descripcion":"EMPRESA DEMO"},{"id":"2","descripcion":"EMPRESA PRUEBAS"},)"
            R"({"id":"3","descripcion":"VIEJA"},{"id":"4","descripcion":"SIN VERSION"}]]})");
}

TEST_F(ServicioLogin, LogsInTheAdministratorAndASellerAndServesTheSellersInThatSession) {
  for (const char* usuario : {"admin", "ana"}) {
    SCOPED_TRACE(usuario);
    const std::string pass = std::string(usuario) == "admin" ? "admin" : "ana123";
    const std::string regid = std::string("dispositivo-") + usuario;
    TCliente c = Cliente();
    json datos = DatosLogin(kDemo, usuario, pass);
    datos["FIELD_REGID"] = regid;
    EXPECT_EQ(c.Login(datos), json::array({"", true}));
    EXPECT_EQ(c.Login(datos), json::array({"", true}));  // the same device again
    EXPECT_TRUE(s_->EsperarLog(Registro(3, usuario, kDemo, "Login correcto"), 5s));
    EXPECT_EQ(s_->Consultar(kFicheroDemo, "SELECT COUNT(*) FROM CONFIG WHERE SECTION = 'Tavenor' AND "
                                          "OPTIONNAME = 'REGID' AND OPTIONVALUE = '" + regid + "'"),
              "1");

    // The session carries the login: no login object is needed now.
    const json todos = c.Vendedores(json::object());
    ASSERT_EQ(todos.size(), 2u);
    EXPECT_EQ(todos[0], "");
    ASSERT_EQ(todos[1].size(), 3u) << todos;  // 04 has left
    EXPECT_TRUE(s_->EsperarLog(Registro(3, usuario, kDemo, "Exportados 3 vendedores."), 5s));
    const json filtrados = c.Vendedores(json::object(), "^03, 01");
    ASSERT_EQ(filtrados[1].size(), 2u) << filtrados;
    EXPECT_TRUE(s_->EsperarLog(Registro(3, usuario, kDemo, "Exportados 2 vendedores."), 5s));
    for (const json& v : filtrados[1]) EXPECT_NE(v["vendedor_"], "02");
  }
  const std::string log = s_->Log();
  EXPECT_EQ(Veces(log, "Se ha registrado un dispositivo movil para el env\u00EDo de avisos en segundo plano."), 2u);
  EXPECT_EQ(Veces(log, "Se ha recuperado la sesi\u00F3n correctamente."), 0u);
  EXPECT_EQ(log.find("ana123"), std::string::npos);
}

TEST_F(ServicioLogin, SendsEachSellerWithTheRightsOfItsProfile) {
  TCliente c = Cliente();
  ASSERT_EQ(c.Login(DatosLogin(kDemo, "ana", "ana123")), json::array({"", true}));
  const json vendedores = c.Vendedores(json::object(), "01,02");
  ASSERT_EQ(vendedores[1].size(), 2u);
  json ana, luis;
  for (const json& v : vendedores[1]) (v["vendedor_"] == "01" ? ana : luis) = v;
  const json anaEsperada = json::parse(R"({"vendedor_":"01","nombre":"Ana","nombre_completo":"Ana Garc\u00EDa L\u00F3pez",
    "comision":"12.5","login":"ana","pass":"","departamento":"COM","aviso_acciones":"S","aviso_antelacion_min":"15",
    "google_calendar_id":"","particulos":"15","pcostes":"0","pclientes":"15","pdocsventa":"15","pdocsstock":"3",
    "pvencimientos":"7","ptarifascliente":"1","plineasnegativas":"0","pcuotas":"0","pcerm":"15","pacc_all":"0",
    "pacc_dpto":"1","pacc":"15","pacc_validar":"0","prep_orden":"0","prep_trabajo":"0","prep_objeto":"0",
    "magnitud_1":"UD","magnitud_2":"","coste_1":"0","coste_2":"0","tarifa_1":"0","tarifa_2":"0",
    "ppresupuesto":"15","ppedido":"15","palbaran":"15","pfactura":"7","ptransferencia":"0","pinventario":"0",
    "pfabricacion":"0","pproceso":"0","pfichero":"3","pupdates":1,"repartidor":"0"})");
  // The password goes scrambled; everything else, keys in order, as stored.
  EXPECT_NE(ana["pass"], "");
  EXPECT_NE(ana["pass"], "ana123");
  json sinPass = ana;
  sinPass["pass"] = "";
  EXPECT_EQ(sinPass.dump(), anaEsperada.dump());

  EXPECT_EQ(luis["comision"], "0");
  EXPECT_EQ(luis["coste_1"], "18.5");
  EXPECT_EQ(luis["coste_2"], "22.75");
  EXPECT_EQ(luis["tarifa_2"], "42.5");
  EXPECT_EQ(luis["repartidor"], "1");
  EXPECT_EQ(luis["pupdates"], 0);  // no row for the profile: 0
  EXPECT_EQ(luis["prep_objeto"], "15");
  EXPECT_EQ(luis["pcostes"], "0");
  for (const char* derecho : kDerechos) EXPECT_TRUE(luis[derecho].is_string()) << derecho;
}

TEST_F(ServicioLogin, RefusesWithTheSystemsTextsAndLeavesNoLogin) {
  const std::string antigua =
      "La base de datos no est\u00E1 actualizada.\r\nVersi\u00F3n actual: 9.0.5.0.\r\nVersi\u00F3n necesaria: 9.0.5.1";
  struct Caso {
    std::string bd, login, pass;
    std::string error;     // the answer's error text
    std::string registro;  // the log record's message
  } casos[] = {
      {"NO EXISTE", "ana", "ana123", "No se ha encontrado la base de datos 'NO EXISTE'.",
       "No se ha encontrado la base de datos 'NO EXISTE'."},
      {"x' OR '1'='1", "ana", "ana123", "No se ha encontrado la base de datos 'x' OR '1'='1'.",
       "No se ha encontrado la base de datos 'x' OR '1'='1'."},
      {kDemo, "ana", "mala", "", "Error haciendo login"},
      {kDemo, "nadie", "nadie", "", "Error haciendo login"},
      {kDemo, "jorge", "jorge123", "", "Error haciendo login"},  // has left
      {"VIEJA", "ana", "ana123", antigua,
       "La base de datos no est\u00E1 actualizada.  Versi\u00F3n actual: 9.0.5.0.  Versi\u00F3n necesaria: 9.0.5.1"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.bd + " " + caso.login);
    TCliente c = Cliente();
    EXPECT_EQ(c.Login(DatosLogin(caso.bd, caso.login, caso.pass)), json::array({caso.error, false}));
    EXPECT_TRUE(s_->EsperarLog(Registro(0, caso.login, caso.bd, caso.registro), 5s));
    // Nothing was bound to the session.
    EXPECT_EQ(c.Vendedores(json::object()), json::array({"Usuario no v\u00E1lido", json::array()}));
  }

  // A wrong password after a login unbinds the session.
  TCliente c = Cliente();
  ASSERT_EQ(c.Login(DatosLogin(kDemo, "luis", "luis123")), json::array({"", true}));
  ASSERT_EQ(c.Vendedores(json::object())[1].size(), 3u);
  EXPECT_EQ(c.Login(DatosLogin(kDemo, "luis", "otra")), json::array({"", false}));
  EXPECT_EQ(c.Vendedores(json::object()), json::array({"Usuario no v\u00E1lido", json::array()}));
}

TEST_F(ServicioLogin, AcceptsACompanyWithoutItsVersionTable) {
  TCliente c = Cliente();
  EXPECT_EQ(c.Login(DatosLogin("SIN VERSION", "marta", "marta123")), json::array({"", true}));
  EXPECT_TRUE(s_->EsperarLog(Registro(3, "marta", "SIN VERSION", "Login correcto"), 5s));
  const std::string log = s_->Log();
  const auto p = log.find(", 0, Sistema, -, Error recuperando versiones de bds ");
  ASSERT_NE(p, std::string::npos) << log;
  EXPECT_NE(log.find("APP_VERSION", p), std::string::npos);
}

TEST_F(ServicioLogin, AnswersUsuarioNoValidoWithoutAUsableLogin) {
  for (const json& login : {json::object(), DatosLogin(kDemo, "ana", "mala"), DatosLogin("NO EXISTE", "ana", "ana123")}) {
    SCOPED_TRACE(login.dump());
    TCliente c = Cliente();
    EXPECT_EQ(c.Vendedores(login), json::array({"Usuario no v\u00E1lido", json::array()}));
  }
  EXPECT_TRUE(s_->EsperarLog(Registro(0, "", "", "Usuario no v\u00E1lido. Sesi\u00F3n expirada."), 5s));
  EXPECT_TRUE(s_->EsperarLog(Registro(0, "ana", kDemo, "Error haciendo login"), 5s));
}

// A scrambled password with a character the clients never send is malformed, however
// well the rest decodes: the login and the restore from the same login object are
// refused, and each logs why.
TEST_F(ServicioLogin, RefusesAScrambledPasswordWithABlankALineBreakOrAnAsterisk) {
  const std::string pass = CifrarComoCliente("ana123");
  const std::string malas[] = {pass.substr(0, 4) + " " + pass.substr(4), pass.substr(0, 4) + "\n" + pass.substr(4),
                               pass + "\n", pass.substr(0, 4) + "*" + pass.substr(4)};
  const std::string registro = ", 0, Sistema, -, Error desencriptando: ";
  for (const std::string& mala : malas) {
    SCOPED_TRACE(mala);
    const std::size_t antes = Veces(s_->Log(), registro);
    const json datos = {{"FIELD_BD", kDemo}, {"FIELD_LOGIN", "ana"}, {"FIELD_PASS", mala}};
    TCliente c = Cliente();
    EXPECT_EQ(c.Login(datos), json::array({"", false}));
    EXPECT_EQ(c.Vendedores(datos), json::array({"Usuario no v\u00E1lido", json::array()}));
    bool registrados = false;
    for (int i = 0; i < 250 && !registrados; ++i) {
      registrados = Veces(s_->Log(), registro) >= antes + 2;
      if (!registrados) std::this_thread::sleep_for(20ms);
    }
    EXPECT_TRUE(registrados) << s_->Log();
  }
  // The same password whole logs in.
  TCliente c = Cliente();
  EXPECT_EQ(c.Login({{"FIELD_BD", kDemo}, {"FIELD_LOGIN", "ana"}, {"FIELD_PASS", pass}}), json::array({"", true}));
}

// A session the service no longer has (expired, or lost with a restart): the old id
// is refused, and the next call, which carries the login object, logs in again in a
// new session.
TEST(ServicioSesion, RestoresALostLoginFromTheLoginObject) {
  TServicioPrograma s("svc_caducada");
  s.CrearDemo();
  s.AjustesERP();
  s.AjustesServicio(false);
  s.Arrancar();
  ASSERT_TRUE(s.EsperarLog("Tavenor Server se ha iniciado", 20s)) << s.Log();
  TCliente c{s, ""};
  const json login = DatosLogin(kDemo, "ana", "ana123");
  ASSERT_EQ(c.Login(login), json::array({"", true}));
  const std::string sesionLogin = c.pragma;
  c.pragma = "dssession=111111111.222222222.333333333.444444444";  // not a session of the service

  const TRespuestaHttp caducada = c.Post("GetVendedoresJSON", {{"_parameters", json::array({login, ""})}});
  EXPECT_EQ(caducada.estado, 403);
  EXPECT_TRUE(json::parse(caducada.cuerpo).contains("SessionExpired")) << caducada.cuerpo;

  c.pragma.clear();  // the client drops its session
  const json restaurada = c.Vendedores(login);
  // The next call of the new session comes at once (its idle time is a second).
  const json siguiente = c.Vendedores(json::object());
  EXPECT_EQ(restaurada[0], "");
  EXPECT_EQ(restaurada[1].size(), 3u);
  EXPECT_NE(c.pragma, sesionLogin);
  EXPECT_EQ(siguiente[1].size(), 3u);
  EXPECT_TRUE(s.EsperarLog(Registro(3, "ana", kDemo, "Se ha recuperado la sesi\u00F3n correctamente."), 5s));
  // The restoring call logs without user and database; the next call of the new
  // session is bound by its keys.
  EXPECT_TRUE(s.EsperarLog(Registro(3, "", "", "Exportados 3 vendedores."), 5s));
  EXPECT_TRUE(s.EsperarLog(Registro(3, "ana", kDemo, "Exportados 3 vendedores."), 5s));
}

}  // namespace
