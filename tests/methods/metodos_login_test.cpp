// The company list and the login, called on the server-methods class with real
// system and company databases: what the session keeps, the device registration
// and the texts clients send with "^".
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/remote/session_store.h"
#include "tests/methods/cliente_metodos.h"
#include "tests/service/entorno_servicio.h"
#include "tests/service/log_capture.h"

namespace {

using json = nlohmann::ordered_json;

// Posts logins and company-list requests through a TClienteMetodos built on an environment that
// the suite creates once and its tests share. Login sends the JSON made by Datos and returns both
// results with the live session, so a test can compare the answer with what the session holds,
// while LogCapture collects the records logged meanwhile. Dispositivos reads the company database
// directly to see what a login registered. Rows written by one test stay for the next: the
// registration test expects no devices at its start, and the failed-registration test therefore
// compares counts instead of contents.
constexpr const char* kEmpresa = "EMPRESA A";

class MetodosLoginTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    entorno_ = new TEntornoServicio("metodos_login");
    // The 7 comes back as the text "7" in FIELD_PREFIJOCONEX, and the returned id is what
    // FIELD_IDBD must hold after a login.
    id_ = entorno_->AnadirEmpresa(kEmpresa, true, 7);
    cliente_ = new TClienteMetodos(entorno_->Datos());
  }
  static void TearDownTestSuite() {
    // The client was built on the environment's data, so it goes first.
    delete cliente_;
    cliente_ = nullptr;
    delete entorno_;
    entorno_ = nullptr;
  }

  // LoginBDJSON as the clients call it: [error, logged in] and the answer's session.
  struct TLogin {
    std::string error;
    bool correcto = false;
    std::shared_ptr<RemoteSession> sesion;
  };
  // Passing the id of an earlier session makes the call continue it. An answer other than 200
  // fails the test without stopping it and returns an empty TLogin, whose session pointer is null.
  TLogin Login(const json& datos, const std::string& sesion = {}) {
    const TRespuestaMetodo r = cliente_->Post("LoginBDJSON", datos, sesion);
    EXPECT_EQ(r.estado, 200) << r.cuerpo.dump();
    if (r.estado != 200) return {};
    // The session is the service's own object and not a snapshot: changes made by a later call
    // with the same id show through this pointer.
    return {r.Resultado(0).get<std::string>(), r.Resultado(1).get<bool>(), cliente_->Sesion(r.sesion)};
  }

  // Only the password is encrypted; the description and the login travel as plain text.
  // FIELD_REGID is left out, so a test that registers a device adds it.
  static json Datos(const std::string& bd, const std::string& login, const std::string& pass) {
    return {{"FIELD_BD", bd}, {"FIELD_LOGIN", login}, {"FIELD_PASS", CifrarComoCliente(pass)}};
  }

  // The device identifiers registered in the company.
  std::vector<std::string> Dispositivos() {
    // A separate connection with its own transaction sees only what the service has committed.
    TIBDatabase bd;
    bd.SetDatabaseName(entorno_->Servidor().DatabaseName(entorno_->FicheroEmpresa(kEmpresa)));
    bd.SetUserName(entorno_->Servidor().user);
    bd.SetPassword(entorno_->Servidor().password);
    TIBTransaction t(&bd);
    TIBQuery q(&bd, &t);
    // The order lets the result be compared directly with a list: "^" sorts before "ab", and "ab"
    // before "x'...".
    q.SQL().SetText("SELECT OPTIONVALUE FROM CONFIG WHERE SECTION = 'Tavenor' AND OPTIONNAME = 'REGID' ORDER BY OPTIONVALUE");
    q.Open();
    std::vector<std::string> ids;
    for (; !q.Eof(); q.Next()) ids.push_back(q.Fields(0).AsString());
    return ids;
  }

  static TEntornoServicio* entorno_;
  static TClienteMetodos* cliente_;
  static int id_;
};

TEntornoServicio* MetodosLoginTest::entorno_ = nullptr;
TClienteMetodos* MetodosLoginTest::cliente_ = nullptr;
int MetodosLoginTest::id_ = 0;

TEST_F(MetodosLoginTest, WritesTheFiveKeysOfTheLoginInOrderOfTheEntry) {
  for (const char* usuario : {"admin", "ana"}) {
    // A capture for each user, so the second pass cannot be satisfied by the first user's records.
    LogCapture log;
    const std::string pass = std::string(usuario) == "admin" ? "admin" : "ana123";
    // "^" is dropped from the description and the login.
    const TLogin l = Login(Datos("EMPRESA^ A", std::string("^") + usuario + "^", pass));
    EXPECT_TRUE(l.correcto) << usuario;
    EXPECT_EQ(l.error, "");
    ASSERT_TRUE(l.sesion);
    // The session keeps the cleaned texts: "^ana^" was sent and "ana" is stored, "EMPRESA^ A" was
    // sent and "EMPRESA A" is stored.
    EXPECT_EQ(l.sesion->Get("FIELD_LOGIN"), usuario);
    EXPECT_EQ(l.sesion->Get("FIELD_BD"), kEmpresa);
    EXPECT_EQ(l.sesion->Get("FIELD_IDBD"), std::to_string(id_));
    EXPECT_EQ(l.sesion->Get("FIELD_ALMACENDB"), entorno_->NombreConexion(kEmpresa));
    EXPECT_EQ(l.sesion->Get("FIELD_PREFIJOCONEX"), "7");
    // Without this check the loop below would pass when no such record exists.
    ASSERT_TRUE(log.Contains("Login correcto"));
    for (const TLogRecord& r : log.Records())
      if (r.mensaje == "Login correcto") {
        EXPECT_EQ(r.nivel, 3);
        EXPECT_EQ(r.usuario, usuario);
        EXPECT_EQ(r.bd, kEmpresa);
      }
  }
}

// An unknown database is named in the answer, whereas a wrong password, an unknown user and a user
// who has left all answer an empty error. For those, the client has only the false result to go
// by, and the log says no more than that the login failed.
TEST_F(MetodosLoginTest, RefusalsAnswerAndLogTheSystemsTexts) {
  struct Caso {
    json datos;
    std::string error;    // the answer's error text
    std::string mensaje;  // the level-0 log record
  } casos[] = {
      {Datos("NO EXISTE", "ana", "ana123"), "No se ha encontrado la base de datos 'NO EXISTE'.",
       "No se ha encontrado la base de datos 'NO EXISTE'."},
      {Datos(kEmpresa, "ana", "mala"), "", "Error haciendo login"},
      {Datos(kEmpresa, "nadie", "x"), "", "Error haciendo login"},
      {Datos(kEmpresa, "jorge", "jorge123"), "", "Error haciendo login"},  // has left
  };
  for (const Caso& c : casos) {
    LogCapture log;
    const TLogin l = Login(c.datos);
    EXPECT_FALSE(l.correcto) << c.datos.dump();
    EXPECT_EQ(l.error, c.error);
    std::vector<TLogRecord> registros = log.Records();
    // Records of other levels or kinds may accompany a refusal; exactly one Main record of level 0
    // must remain.
    std::erase_if(registros, [](const TLogRecord& r) { return r.kind != TLogKind::Main || r.nivel != 0; });
    ASSERT_EQ(registros.size(), 1u) << c.datos.dump();
    EXPECT_EQ(registros[0].nivel, 0);
    // The record carries the login and database as sent, even when no such company exists.
    EXPECT_EQ(registros[0].usuario, c.datos["FIELD_LOGIN"]);
    EXPECT_EQ(registros[0].bd, c.datos["FIELD_BD"]);
    EXPECT_EQ(registros[0].mensaje, c.mensaje);
    // A refusal still leaves a session, but one without the database id.
    ASSERT_TRUE(l.sesion);
    EXPECT_FALSE(l.sesion->Has("FIELD_IDBD"));
  }
}

TEST_F(MetodosLoginTest, ARefusedLoginRemovesOnlyTheDatabaseId) {
  const TLogin primero = Login(Datos(kEmpresa, "luis", "luis123"));
  ASSERT_TRUE(primero.correcto);
  // Reusing the first session's id makes the wrong password act on a session that is already
  // logged in.
  const TLogin segundo = Login(Datos(kEmpresa, "luis", "otra"), primero.sesion->Id());
  EXPECT_FALSE(segundo.correcto);
  EXPECT_EQ(segundo.error, "");
  EXPECT_FALSE(primero.sesion->Has("FIELD_IDBD"));
  for (const char* clave : {"FIELD_LOGIN", "FIELD_BD", "FIELD_ALMACENDB", "FIELD_PREFIJOCONEX"})
    EXPECT_TRUE(primero.sesion->Has(clave)) << clave;
}

TEST_F(MetodosLoginTest, RegistersEachDeviceOnceAsSent) {
  // The cases build on each other, because the database is not reset between them: each list
  // includes the identifiers left by the cases before it. "a^b" loses its "^" and is stored as
  // "ab", so sending "ab" later adds nothing. The last text is stored literally, quotes included.
  struct Caso {
    const char* regid;
    std::vector<std::string> tras;  // the identifiers registered afterwards
  } casos[] = {
      {"", {}},
      {"^", {"^"}},  // a single character keeps its "^"
      {"a^b", {"^", "ab"}},
      {"a^b", {"^", "ab"}},  // logging in again registers nothing
      {"ab", {"^", "ab"}},
      {"x' OR '1'='1", {"^", "ab", "x' OR '1'='1"}},
  };
  for (const Caso& c : casos) {
    LogCapture log;
    json datos = Datos(kEmpresa, "marta", "marta123");
    datos["FIELD_REGID"] = c.regid;
    EXPECT_TRUE(Login(datos).correcto) << c.regid;
    EXPECT_EQ(Dispositivos(), c.tras) << c.regid;
    const int registros = log.Count("Se ha registrado un dispositivo movil para el envío de avisos en segundo plano.");
    // At most one, because the cases mix new identifiers with known ones; the list compared above
    // tells which of them were added.
    EXPECT_LE(registros, 1);
    for (const TLogRecord& r : log.Records())
      if (r.mensaje.rfind("Se ha registrado", 0) == 0) {
        EXPECT_EQ(r.nivel, 2);
        // The registration is logged under this fixed user, not under the login "marta".
        EXPECT_EQ(r.usuario, "Tavenor Cloud");
        EXPECT_EQ(r.bd, kEmpresa);
      }
  }
  // Nothing is registered for a refused login.
  json datos = Datos(kEmpresa, "marta", "mala");
  datos["FIELD_REGID"] = "otro";
  EXPECT_FALSE(Login(datos).correcto);
  // Still the three identifiers left by the last case.
  EXPECT_EQ(Dispositivos().size(), 3u);
}

// The registration runs after the login's commit: its failure is rolled back,
// logged once, and the login stands.
TEST_F(MetodosLoginTest, AFailedRegistrationLeavesTheLoginStanding) {
  // The exception gets a call of its own because the trigger's body names it and it must exist by
  // then. Both stay in the shared database, but the trigger refuses only the value 'rechazado'.
  entorno_->Ejecutar(kEmpresa, {"CREATE EXCEPTION E_DISPOSITIVO 'dispositivo rechazado'"});
  entorno_->Ejecutar(kEmpresa, {"CREATE TRIGGER RECHAZA_DISPOSITIVO FOR CONFIG AFTER INSERT AS BEGIN "
                                "IF (NEW.OPTIONVALUE = 'rechazado') THEN EXCEPTION E_DISPOSITIVO; END"});
  struct Caso {
    std::string regid;
    const char* motivo;  // in the log line
  } casos[] = {
      {"rechazado", "dispositivo rechazado"},  // the database refuses the insert
      {std::string(9000, 'r'), "truncation"},  // longer than OPTIONVALUE holds
  };
  for (const Caso& c : casos) {
    LogCapture log;
    json datos = Datos(kEmpresa, "ana", "ana123");
    datos["FIELD_REGID"] = c.regid;
    // Counted beforehand because other tests may already have registered devices in this company.
    const std::size_t antes = Dispositivos().size();
    const TLogin l = Login(datos);
    EXPECT_TRUE(l.correcto) << c.motivo;
    EXPECT_EQ(l.error, "");
    EXPECT_TRUE(l.sesion->Has("FIELD_IDBD"));
    EXPECT_EQ(Dispositivos().size(), antes);
    EXPECT_FALSE(log.Contains("Se ha registrado"));
    EXPECT_TRUE(log.Contains("Login correcto"));
    ASSERT_EQ(log.Count("Error registrando el dispositivo: "), 1) << c.motivo;
    for (const TLogRecord& r : log.Records())
      if (r.mensaje.rfind("Error registrando", 0) == 0) {
        // Unlike a successful registration, the failure is logged under the user who logged in,
        // with the database's own reason after the prefix.
        EXPECT_EQ(r.nivel, 4);
        EXPECT_EQ(r.usuario, "ana");
        EXPECT_EQ(r.bd, kEmpresa);
        EXPECT_NE(r.mensaje.find(c.motivo), std::string::npos) << r.mensaje;
      }
  }
}

TEST_F(MetodosLoginTest, ALoginObjectWithoutDatabaseOrLoginIsTheFrameworksError) {
  for (const json& datos : {json{{"FIELD_LOGIN", "ana"}}, json{{"FIELD_BD", kEmpresa}}, json::object()}) {
    LogCapture log;
    // Posted directly, since Login would report any status other than 200 as a failure.
    const TRespuestaMetodo r = cliente_->Post("LoginBDJSON", datos);
    EXPECT_EQ(r.estado, 500) << datos.dump();
    EXPECT_TRUE(r.cuerpo.contains("error")) << r.cuerpo.dump();
    // A refused login leaves a record of level 0, but a login object lacking a key leaves none at
    // all.
    EXPECT_TRUE(log.Records().empty());
    EXPECT_FALSE(cliente_->Sesion(r.sesion)->Has("FIELD_IDBD"));
  }
}

TEST_F(MetodosLoginTest, ListsTheCompaniesInListOrder) {
  // An environment of its own, because the shared one already has a company and the first check
  // needs an empty list.
  TEntornoServicio entorno("metodos_lista");
  TClienteMetodos cliente(entorno.Datos());
  auto lista = [&] {
    const TRespuestaMetodo r = cliente.Get("GetListaBDJSON");
    EXPECT_EQ(r.estado, 200);
    return r.cuerpo;
  };
  EXPECT_EQ(lista(), json::parse(R"({"result":[[]]})"));
  entorno.AnadirEmpresa("SEGUNDA", false);
  entorno.AnadirEmpresa("PRIMERA", false);
  // SEGUNDA was added first and has id 1, yet PRIMERA with id 2 must come first because its ORDEN
  // is 3 against 5.
  entorno.EjecutarSistema({"UPDATE CONEXIONBD SET ORDEN = 5 WHERE DESCRIPCION = 'SEGUNDA'",
                           "UPDATE CONEXIONBD SET ORDEN = 3 WHERE DESCRIPCION = 'PRIMERA'"});
  EXPECT_EQ(lista(), json::parse(R"({"result":[[{"id":"2","descripcion":"PRIMERA"},{"id":"1","descripcion":"SEGUNDA"}]]})"));
  EXPECT_EQ(entorno.Datos().QSistema(), nullptr);  // closed again

  // Without its system database the service lists nothing.
  entorno.Datos().RutaBD = (entorno.Raiz() / "no_existe").string();
  EXPECT_EQ(lista(), json::parse(R"({"result":[[]]})"));
}

}  // namespace
