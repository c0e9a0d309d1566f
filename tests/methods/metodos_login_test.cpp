// The company list and the login, called on the server-methods class with real
// system and company databases: what the session keeps, the device registration
// and the texts clients send with "^".
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "methods/server_methods.h"
#include "platform/remote/session_store.h"
#include "service/session_data.h"
#include "tests/service/entorno_servicio.h"
#include "tests/service/log_capture.h"

namespace {

using json = nlohmann::ordered_json;

constexpr const char* kEmpresa = "EMPRESA A";

class MetodosLoginTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    entorno_ = new TEntornoServicio("metodos_login");
    id_ = entorno_->AnadirEmpresa(kEmpresa, true, 7);
  }
  static void TearDownTestSuite() {
    delete entorno_;
    entorno_ = nullptr;
  }

  THolvaneTavenorServerMethods Metodos() { return THolvaneTavenorServerMethods(entorno_->Datos()); }

  static json Datos(const std::string& bd, const std::string& login, const std::string& pass) {
    return {{"FIELD_BD", bd}, {"FIELD_LOGIN", login}, {"FIELD_PASS", CifrarComoCliente(pass)}};
  }

  // The device identifiers registered in the company.
  std::vector<std::string> Dispositivos() {
    TIBDatabase bd;
    bd.SetDatabaseName(entorno_->Servidor().DatabaseName(entorno_->FicheroEmpresa(kEmpresa)));
    bd.SetUserName(entorno_->Servidor().user);
    bd.SetPassword(entorno_->Servidor().password);
    TIBTransaction t(&bd);
    TIBQuery q(&bd, &t);
    q.SQL().SetText("SELECT OPTIONVALUE FROM CONFIG WHERE SECTION = 'Tavenor' AND OPTIONNAME = 'REGID' ORDER BY ID");
    q.Open();
    std::vector<std::string> ids;
    for (; !q.Eof(); q.Next()) ids.push_back(q.Fields(0).AsString());
    return ids;
  }

  static TEntornoServicio* entorno_;
  static int id_;
};

TEntornoServicio* MetodosLoginTest::entorno_ = nullptr;
int MetodosLoginTest::id_ = 0;

TEST_F(MetodosLoginTest, WritesTheFiveKeysOfTheLoginInOrderOfTheEntry) {
  for (const char* usuario : {"admin", "ana"}) {
    LogCapture log;
    RemoteSession sesion("1.2.3");
    std::string error;
    const std::string pass = std::string(usuario) == "admin" ? "admin" : "ana123";
    // "^" is dropped from the description and the login.
    EXPECT_TRUE(Metodos().LoginBDJSON(Datos("EMPRESA^ A", std::string("^") + usuario + "^", pass), sesion, error))
        << usuario;
    EXPECT_EQ(error, "");
    EXPECT_EQ(sesion.Get(kClaveLogin), usuario);
    EXPECT_EQ(sesion.Get(kClaveBD), kEmpresa);
    EXPECT_EQ(sesion.Get(kClaveIdBD), std::to_string(id_));
    EXPECT_EQ(sesion.Get(kClaveAlmacenDB), entorno_->NombreConexion(kEmpresa));
    EXPECT_EQ(sesion.Get(kClavePrefijoConex), "7");
    ASSERT_TRUE(log.Contains("Login correcto"));
    for (const TLogRecord& r : log.Records())
      if (r.mensaje == "Login correcto") {
        EXPECT_EQ(r.nivel, 3);
        EXPECT_EQ(r.usuario, usuario);
        EXPECT_EQ(r.bd, kEmpresa);
      }
  }
}

TEST_F(MetodosLoginTest, ARefusedLoginRemovesOnlyTheDatabaseId) {
  RemoteSession sesion("1.2.3");
  std::string error;
  ASSERT_TRUE(Metodos().LoginBDJSON(Datos(kEmpresa, "luis", "luis123"), sesion, error));
  error = "antes";
  EXPECT_FALSE(Metodos().LoginBDJSON(Datos(kEmpresa, "luis", "otra"), sesion, error));
  EXPECT_EQ(error, "antes");  // left as it was
  EXPECT_FALSE(sesion.Has(kClaveIdBD));
  for (const char* clave : {kClaveLogin, kClaveBD, kClaveAlmacenDB, kClavePrefijoConex})
    EXPECT_TRUE(sesion.Has(clave)) << clave;
}

TEST_F(MetodosLoginTest, RegistersEachDeviceOnceAsSent) {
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
    RemoteSession sesion("1.2.3");
    std::string error;
    json datos = Datos(kEmpresa, "marta", "marta123");
    datos["FIELD_REGID"] = c.regid;
    EXPECT_TRUE(Metodos().LoginBDJSON(datos, sesion, error)) << c.regid;
    EXPECT_EQ(Dispositivos(), c.tras) << c.regid;
    const int registros = log.Count("Se ha registrado un dispositivo movil para el envío de avisos en segundo plano.");
    EXPECT_LE(registros, 1);
    for (const TLogRecord& r : log.Records())
      if (r.mensaje.rfind("Se ha registrado", 0) == 0) {
        EXPECT_EQ(r.nivel, 2);
        EXPECT_EQ(r.usuario, "Tavenor Cloud");
        EXPECT_EQ(r.bd, kEmpresa);
      }
  }
  // Nothing is registered for a refused login.
  RemoteSession sesion("1.2.3");
  std::string error;
  json datos = Datos(kEmpresa, "marta", "mala");
  datos["FIELD_REGID"] = "otro";
  EXPECT_FALSE(Metodos().LoginBDJSON(datos, sesion, error));
  EXPECT_EQ(Dispositivos().size(), 3u);
}

TEST_F(MetodosLoginTest, AFailedRegistrationLeavesTheLoginStanding) {
  LogCapture log;
  RemoteSession sesion("1.2.3");
  std::string error;
  json datos = Datos(kEmpresa, "ana", "ana123");
  datos["FIELD_REGID"] = std::string(9000, 'r');  // longer than OPTIONVALUE holds
  const std::size_t antes = Dispositivos().size();
  EXPECT_TRUE(Metodos().LoginBDJSON(datos, sesion, error));
  EXPECT_EQ(error, "");
  EXPECT_TRUE(sesion.Has(kClaveIdBD));
  EXPECT_EQ(Dispositivos().size(), antes);
  EXPECT_FALSE(log.Contains("Se ha registrado"));
}

TEST_F(MetodosLoginTest, ALoginObjectWithoutDatabaseOrLoginIsTheFrameworksError) {
  for (const json& datos : {json{{"FIELD_LOGIN", "ana"}}, json{{"FIELD_BD", kEmpresa}}, json()}) {
    LogCapture log;
    RemoteSession sesion("1.2.3");
    std::string error;
    EXPECT_THROW(Metodos().LoginBDJSON(datos, sesion, error), std::exception) << datos.dump();
    EXPECT_TRUE(log.Records().empty());
    EXPECT_FALSE(sesion.Has(kClaveIdBD));
  }
}

TEST_F(MetodosLoginTest, ListsTheCompaniesInListOrder) {
  TEntornoServicio entorno("metodos_lista");
  THolvaneTavenorServerMethods metodos(entorno.Datos());
  EXPECT_EQ(metodos.GetListaBDJSON(), json::array());
  entorno.AnadirEmpresa("SEGUNDA", false);
  entorno.AnadirEmpresa("PRIMERA", false);
  entorno.EjecutarSistema({"UPDATE CONEXIONBD SET ORDEN = 5 WHERE DESCRIPCION = 'SEGUNDA'",
                           "UPDATE CONEXIONBD SET ORDEN = 3 WHERE DESCRIPCION = 'PRIMERA'"});
  EXPECT_EQ(metodos.GetListaBDJSON(), json::parse(R"([{"id":"2","descripcion":"PRIMERA"},{"id":"1","descripcion":"SEGUNDA"}])"));
  EXPECT_EQ(entorno.Datos().QSistema(), nullptr);  // closed again

  // Without its system database the service lists nothing.
  entorno.Datos().RutaBD = (entorno.Raiz() / "no_existe").string();
  EXPECT_EQ(metodos.GetListaBDJSON(), json::array());
}

}  // namespace
