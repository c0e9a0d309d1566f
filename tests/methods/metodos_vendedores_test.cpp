// The seller list on a real company database: who is listed, the filter of codes,
// the rights of each profile, and the failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include <nlohmann/json.hpp>

#include "json/vendedor_json.h"
#include "methods/server_methods.h"
#include "platform/remote/session_store.h"
#include "service/session_data.h"
#include "tests/service/entorno_servicio.h"
#include "tests/service/log_capture.h"

namespace {

using json = nlohmann::ordered_json;

constexpr const char* kEmpresa = "EMPRESA A";

// The demo company plus: a seller leaving tomorrow and one who left yesterday, a
// profile with two rights only, a lower-case code and a seller without profile.
class MetodosVendedoresTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    entorno_ = new TEntornoServicio("metodos_vendedores");
    entorno_->AnadirEmpresa(kEmpresa);
    entorno_->Ejecutar(kEmpresa, {
        "INSERT INTO PERFIL (PERFIL_, NOMBRE) VALUES ('DOS', 'Dos derechos')",
        "INSERT INTO PERF_PERM (PERFIL_, PERMISO_, VALOR) VALUES ('DOS', 'ARTICULO', 3)",
        "INSERT INTO PERF_PERM (PERFIL_, PERMISO_, VALOR) VALUES ('DOS', 'ACTUALIZAR', 1)",
        "INSERT INTO VENDEDOR (VENDEDOR_, NOMBRE, LOGIN, PASS, PERFIL_, COMISION, COSTEMO, FECHABAJA) "
        "VALUES ('05', 'Mañana', 'manana', 'm', 'DOS', 0.000001, 1E15, DATEADD(1 DAY TO CURRENT_DATE))",
        "INSERT INTO VENDEDOR (VENDEDOR_, NOMBRE, LOGIN, PASS, PERFIL_, FECHABAJA) "
        "VALUES ('06', 'Ayer', 'ayer', 'a', 'DOS', DATEADD(-1 DAY TO CURRENT_DATE))",
        "INSERT INTO VENDEDOR (VENDEDOR_, NOMBRE, LOGIN, PASS, PERFIL_) VALUES ('ab', 'Minúsculas', 'ab', 'ab', NULL)",
        "INSERT INTO VENDEDOR (VENDEDOR_, NOMBRE, LOGIN, PASS) VALUES ('', 'Sin código', 'nadie', 'n')",
    });
  }
  static void TearDownTestSuite() {
    delete entorno_;
    entorno_ = nullptr;
  }

  // A session logged in as ana, as the login leaves it.
  void Login(RemoteSession& sesion) {
    std::string error;
    ASSERT_TRUE(THolvaneTavenorServerMethods(entorno_->Datos())
                    .LoginBDJSON({{"FIELD_BD", kEmpresa}, {"FIELD_LOGIN", "ana"}, {"FIELD_PASS", CifrarComoCliente("ana123")}},
                                 sesion, error));
  }

  json Vendedores(RemoteSession& sesion, const std::string& filtro, std::string& error,
                  const json& login = json::object()) {
    return THolvaneTavenorServerMethods(entorno_->Datos()).GetVendedoresJSON(login, sesion, filtro, error);
  }

  static std::vector<std::string> Codigos(const json& lista) {
    std::vector<std::string> codigos;
    for (const json& v : lista) codigos.push_back(v["vendedor_"]);
    std::sort(codigos.begin(), codigos.end());
    return codigos;
  }

  static TEntornoServicio* entorno_;
};

TEntornoServicio* MetodosVendedoresTest::entorno_ = nullptr;

TEST_F(MetodosVendedoresTest, ListsTheSellersThatHaveNotLeftFilteredByCode) {
  RemoteSession sesion("1.2.3");
  Login(sesion);
  using V = std::vector<std::string>;
  struct Caso {
    const char* filtro;
    V codigos;
  } casos[] = {
      {"", {"01", "02", "03", "05", "ab"}},
      {"^", {"01", "02", "03", "05", "ab"}},
      {"01,^03", {"01", "03"}},
      {"AB", {"ab"}},  // without regard to case
      {"06", {}},      // left yesterday
      {"04,05", {"05"}},
      {"\"01\" 02", {"01", "02"}},
      {"01') OR ('1'='1", {}},
      {"x' OR '1'='1", {}},
      {"0123456789ABCDEF", {}},  // longer than any code
  };
  for (const Caso& c : casos) {
    LogCapture log;
    std::string error = "antes";
    const json lista = Vendedores(sesion, c.filtro, error);
    EXPECT_EQ(error, "") << c.filtro;
    EXPECT_EQ(Codigos(lista), c.codigos) << c.filtro;
    ASSERT_EQ(log.Records().size(), 1u) << c.filtro;
    const TLogRecord r = log.Records()[0];
    EXPECT_EQ(r.nivel, 3);
    EXPECT_EQ(r.usuario, "ana");
    EXPECT_EQ(r.bd, kEmpresa);
    EXPECT_EQ(r.mensaje, "Exportados " + std::to_string(c.codigos.size()) + " vendedores.");
  }
}

TEST_F(MetodosVendedoresTest, SendsTheRightsOfEachProfileAndNumbersInTheGeneralForm) {
  RemoteSession sesion("1.2.3");
  Login(sesion);
  std::string error;
  const json lista = Vendedores(sesion, "05,ab,01", error);
  ASSERT_EQ(lista.size(), 3u);
  std::map<std::string, json> por;
  for (const json& v : lista) por[v["vendedor_"]] = v;

  // The keys of every record, in the clients' order.
  for (const json& v : lista) {
    std::size_t i = 0;
    for (const TClaveVendedor& c : ClavesVendedor()) {
      ASSERT_LT(i, v.size());
      EXPECT_EQ(std::next(v.items().begin(), static_cast<std::ptrdiff_t>(i)).key(), c.clave.clave);
      ++i;
    }
    EXPECT_EQ(i, v.size());
  }

  // Profile DOS: ARTICULO 3 and ACTUALIZAR 1, every other right 0.
  const json& manana = por["05"];
  for (const TClaveVendedor& c : ClavesVendedor()) {
    if (!c.EsDerecho()) continue;
    const std::string clave(c.clave.clave);
    if (clave == "particulos")
      EXPECT_EQ(manana[clave], "3");
    else if (clave == "pupdates")
      EXPECT_EQ(manana[clave], 1);
    else
      EXPECT_EQ(manana[clave], "0") << clave;
  }
  EXPECT_EQ(manana["comision"], "1E-6");
  EXPECT_EQ(manana["coste_1"], "1E15");
  EXPECT_EQ(manana["aviso_antelacion_min"], "0");
  EXPECT_EQ(manana["magnitud_1"], "");
  // The password travels scrambled with the server's own scrambler.
  EXPECT_EQ(manana["pass"], entorno_->Datos().Encriptar("m", entorno_->Datos().Semilla()));
  EXPECT_EQ(por["01"]["pass"], entorno_->Datos().Encriptar("ana123", entorno_->Datos().Semilla()));
  EXPECT_EQ(por["01"]["comision"], "12.5");

  // No profile: every right 0.
  for (const TClaveVendedor& c : ClavesVendedor()) {
    if (!c.EsDerecho()) continue;
    const json cero = c.clave.tipo == TTipoValorJSON::Entero ? json(0) : json("0");
    EXPECT_EQ(por["ab"][std::string(c.clave.clave)], cero) << c.clave.clave;
  }
}

TEST_F(MetodosVendedoresTest, AnswersUsuarioNoValidoWithoutALogin) {
  LogCapture log;
  RemoteSession sesion("1.2.3");
  std::string error;
  const json lista = Vendedores(sesion, "", error, {{"FIELD_BD", kEmpresa}, {"FIELD_LOGIN", "ana"},
                                                    {"FIELD_PASS", CifrarComoCliente("mala")}});
  EXPECT_EQ(lista, json::array());
  EXPECT_EQ(error, "Usuario no válido");
  const auto registros = log.Records();
  ASSERT_FALSE(registros.empty());
  EXPECT_EQ(registros.back().nivel, 0);
  EXPECT_EQ(registros.back().usuario, "");
  EXPECT_EQ(registros.back().bd, "");
  EXPECT_EQ(registros.back().mensaje, "Usuario no válido. Sesión expirada.");
}

TEST_F(MetodosVendedoresTest, ReportsADatabaseErrorWithTheSessionsUserAndDatabase) {
  TEntornoServicio entorno("metodos_vendedores_rota");
  entorno.AnadirEmpresa("ROTA");
  entorno.Ejecutar("ROTA", {"ALTER TABLE VENDEDOR DROP REPARTIDOR"});
  RemoteSession sesion("1.2.3");
  std::string error;
  THolvaneTavenorServerMethods metodos(entorno.Datos());
  ASSERT_TRUE(metodos.LoginBDJSON({{"FIELD_BD", "ROTA"}, {"FIELD_LOGIN", "admin"}, {"FIELD_PASS", CifrarComoCliente("admin")}},
                                  sesion, error));
  LogCapture log;
  const json lista = metodos.GetVendedoresJSON(json::object(), sesion, "", error);
  EXPECT_EQ(lista, json::array());
  EXPECT_NE(error.find("REPARTIDOR"), std::string::npos) << error;
  ASSERT_EQ(log.Count("Error exportando vendedores: "), 1);
  const TLogRecord r = log.Records().back();
  EXPECT_EQ(r.nivel, 4);
  EXPECT_EQ(r.usuario, "admin");
  EXPECT_EQ(r.bd, "ROTA");
  EXPECT_EQ(r.mensaje, "Error exportando vendedores: " + error);
}

}  // namespace
