// The seller list on a real company database: who is listed, the filter of codes,
// the rights of each profile, and the failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include <nlohmann/json.hpp>

#include "platform/remote/json_writer.h"
#include "tests/methods/cliente_metodos.h"
#include "tests/service/entorno_servicio.h"
#include "tests/service/log_capture.h"

namespace {

using json = nlohmann::ordered_json;

constexpr const char* kEmpresa = "EMPRESA A";

// The keys of a seller record in the clients' order, with the JSON type of each
// value: every value is a string but "pupdates", a number.
constexpr const char* kClaves[] = {
    "vendedor_", "nombre", "nombre_completo", "comision", "login", "pass", "departamento", "aviso_acciones",
    "aviso_antelacion_min", "google_calendar_id", "particulos", "pcostes", "pclientes", "pdocsventa",
    "pdocsstock", "pvencimientos", "ptarifascliente", "plineasnegativas", "pcuotas", "pcerm", "pacc_all",
    "pacc_dpto", "pacc", "pacc_validar", "prep_orden", "prep_trabajo", "prep_objeto", "magnitud_1",
    "magnitud_2", "coste_1", "coste_2", "tarifa_1", "tarifa_2", "ppresupuesto", "ppedido", "palbaran",
    "pfactura", "ptransferencia", "pinventario", "pfabricacion", "pproceso", "pfichero", "pupdates", "repartidor"};

// The 27 rights among them.
constexpr const char* kDerechos[] = {
    "particulos", "pcostes", "pclientes", "pdocsventa", "pdocsstock", "pvencimientos", "ptarifascliente",
    "plineasnegativas", "pcuotas", "pcerm", "pacc_all", "pacc_dpto", "pacc", "pacc_validar", "prep_orden",
    "prep_trabajo", "prep_objeto", "ppresupuesto", "ppedido", "palbaran", "pfactura", "ptransferencia",
    "pinventario", "pfabricacion", "pproceso", "pfichero", "pupdates"};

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
    cliente_ = new TClienteMetodos(entorno_->Datos());
  }
  static void TearDownTestSuite() {
    delete cliente_;
    cliente_ = nullptr;
    delete entorno_;
    entorno_ = nullptr;
  }

  // A session logged in as ana, as the login leaves it.
  static std::string Login(TClienteMetodos& cliente = *cliente_, const std::string& usuario = "ana",
                           const std::string& pass = "ana123", const std::string& bd = kEmpresa) {
    const TRespuestaMetodo r = cliente.Post(
        "LoginBDJSON", {{"FIELD_BD", bd}, {"FIELD_LOGIN", usuario}, {"FIELD_PASS", CifrarComoCliente(pass)}});
    EXPECT_EQ(r.cuerpo, json::parse(R"({"result":["",true]})"));
    return r.sesion;
  }

  // GetVendedoresJSON as the clients call it; the list, with the answer's error.
  static json Vendedores(const std::string& sesion, const std::string& filtro, std::string& error,
                         const json& login = json::object(), TClienteMetodos& cliente = *cliente_) {
    const TRespuestaMetodo r = cliente.Post("GetVendedoresJSON", {{"_parameters", {login, filtro}}}, sesion);
    EXPECT_EQ(r.estado, 200) << r.cuerpo.dump();
    if (r.estado != 200) return {};
    error = r.Resultado(0).get<std::string>();
    return r.Resultado(1);
  }

  static std::vector<std::string> Codigos(const json& lista) {
    std::vector<std::string> codigos;
    for (const json& v : lista) codigos.push_back(v["vendedor_"]);
    std::sort(codigos.begin(), codigos.end());
    return codigos;
  }

  static TEntornoServicio* entorno_;
  static TClienteMetodos* cliente_;
};

TEntornoServicio* MetodosVendedoresTest::entorno_ = nullptr;
TClienteMetodos* MetodosVendedoresTest::cliente_ = nullptr;

TEST_F(MetodosVendedoresTest, ListsTheSellersThatHaveNotLeftFilteredByCode) {
  const std::string sesion = Login();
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
  const std::string sesion = Login();
  std::string error;
  const json lista = Vendedores(sesion, "05,ab,01", error);
  ASSERT_EQ(lista.size(), 3u);
  std::map<std::string, json> por;
  for (const json& v : lista) por[v["vendedor_"]] = v;

  // The keys of every record in the clients' order, each value of its JSON type.
  for (const json& v : lista) {
    std::vector<std::string> claves;
    for (const auto& [clave, valor] : v.items()) {
      claves.push_back(clave);
      EXPECT_EQ(valor.is_number_integer(), clave == "pupdates") << clave;
      EXPECT_EQ(valor.is_string(), clave != "pupdates") << clave;
    }
    EXPECT_EQ(claves, std::vector<std::string>(std::begin(kClaves), std::end(kClaves)));
  }

  // The records are written straight to text: the body is what writing the
  // answer's tree gives, byte for byte ("Mañana" escaped, "pass" encrypted).
  const TRespuestaMetodo r = cliente_->Post("GetVendedoresJSON", {{"_parameters", {json::object(), "05,ab,01"}}}, sesion);
  EXPECT_EQ(r.bruto, WriteJson(r.cuerpo));

  // Profile DOS: ARTICULO 3 and ACTUALIZAR 1, every other right 0.
  const json& manana = por["05"];
  for (const std::string clave : kDerechos) {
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
  for (const std::string clave : kDerechos)
    EXPECT_EQ(por["ab"][clave], clave == "pupdates" ? json(0) : json("0")) << clave;
}

TEST_F(MetodosVendedoresTest, AnswersUsuarioNoValidoWithoutALogin) {
  LogCapture log;
  std::string error;
  const json lista = Vendedores("", "", error, {{"FIELD_BD", kEmpresa}, {"FIELD_LOGIN", "ana"},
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
  TClienteMetodos cliente(entorno.Datos());
  const std::string sesion = Login(cliente, "admin", "admin", "ROTA");
  LogCapture log;
  std::string error;
  const json lista = Vendedores(sesion, "", error, json::object(), cliente);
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
