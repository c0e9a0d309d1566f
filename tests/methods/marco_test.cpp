// The frame of the remote methods, with throw-away methods of the test's own: the
// declaration the clients see, the session binding, the transaction of a write and
// the failure paths.
#include "methods/marco.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "methods/server_methods.h"
#include "service/session_data.h"
#include "tests/methods/cliente_metodos.h"
#include "tests/service/entorno_servicio.h"
#include "tests/service/log_capture.h"

namespace {

using json = nlohmann::ordered_json;

constexpr const char* kEmpresa = "EMPRESA A";

// Writes a department row, then fails when its description says so.
void GuardarDepartamento(TLlamada& c, bool& guardado, std::string codigo, std::string descripcion) {
  TIBSQL& sql = c.Sesion().IBSQL;
  sql.Close();
  sql.SQL().SetText("INSERT INTO DEPARTAMENTO (DEPARTAMENTO_, DESCRIPCION) VALUES (:D, :X)");
  sql.ParamByName("D").SetAsString(codigo);
  sql.ParamByName("X").SetAsString(descripcion);
  sql.ExecQuery();
  sql.Close();
  if (descripcion == "falla") throw std::runtime_error("fallo tras escribir");
  guardado = true;
  c.Log(TNivelLog::Correcto, "Guardado " + codigo);
}

// Echoes every kind of input it is given.
void Eco(TLlamada&, TListaJSON& eco, std::string texto, std::int32_t entero, bool logico, double numero,
         TFechaEntrada fecha, TObjetoEntrada objeto) {
  eco = json::array({texto, entero, logico, numero, fecha.valor, *objeto});
}

void SinPrefijo(TLlamada&, TObjetoJSON&) { throw std::runtime_error("sin prefijo"); }

// Writes a department on the auxiliary transaction, then fails when told to.
void GuardarAuxiliar(TLlamada& c, bool& guardado, std::string codigo, bool fallar) {
  TIBSQL& sql = c.Sesion().IBSQLAux;
  sql.Close();
  sql.SQL().SetText("INSERT INTO DEPARTAMENTO (DEPARTAMENTO_, DESCRIPCION) VALUES (:D, 'aux')");
  sql.ParamByName("D").SetAsString(codigo);
  sql.ExecQuery();
  sql.Close();
  if (fallar) {
    c.SetPrefijoError("Error auxiliar " + codigo + ": ");
    throw std::runtime_error("fallo");
  }
  guardado = true;
}

class MarcoTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    entorno_ = new TEntornoServicio("marco");
    entorno_->AnadirEmpresa(kEmpresa);
    auto tabla = CrearTablaMetodos(entorno_->Datos());
    TRegistroMetodos r(*tabla, entorno_->Datos());
    r.Registrar<GuardarDepartamento>("GuardarDepartamento", {"codigo", "descripcion"},
                                     {.acceso = TAcceso::Escritura, .errorLog = "Error guardando departamento: "});
    r.Registrar<Eco>("Eco", {"texto", "entero", "logico", "numero", "fecha", "objeto"}, {.acceso = TAcceso::Lectura});
    r.Registrar<SinPrefijo>("SinPrefijo", {.salidaError = false});
    r.Registrar<GuardarAuxiliar>("GuardarAuxiliar", {"codigo", "fallar"},
                                 {.acceso = TAcceso::Lectura, .transaccionAux = true, .errorLog = "Error: "});
    tabla_ = tabla;
    cliente_ = new TClienteMetodos(tabla);
  }
  static void TearDownTestSuite() {
    delete cliente_;
    delete entorno_;
  }

  static std::string Login() {
    return cliente_
        ->Post("LoginBDJSON", {{"FIELD_BD", kEmpresa}, {"FIELD_LOGIN", "ana"}, {"FIELD_PASS", CifrarComoCliente("ana123")}})
        .sesion;
  }
  static int Departamentos(const std::string& codigo) {
    TIBDatabase bd;
    bd.SetDatabaseName(entorno_->NombreConexion(kEmpresa));
    bd.SetUserName(entorno_->Servidor().user);
    bd.SetPassword(entorno_->Servidor().password);
    TIBTransaction t(&bd);
    TIBQuery q(&bd, &t);
    q.SQL().SetText("SELECT COUNT(*) FROM DEPARTAMENTO WHERE DEPARTAMENTO_ = '" + codigo + "'");
    q.Open();
    return q.Fields(0).AsInteger();
  }

  static TEntornoServicio* entorno_;
  static std::shared_ptr<MethodTable> tabla_;
  static TClienteMetodos* cliente_;
};
TEntornoServicio* MarcoTest::entorno_ = nullptr;
std::shared_ptr<MethodTable> MarcoTest::tabla_;
TClienteMetodos* MarcoTest::cliente_ = nullptr;

TEST_F(MarcoTest, TheDeclarationComesFromTheBody) {
  struct Esperado {
    const char* nombre;
    ParamKind tipo;
  };
  const auto comprobar = [](const char* metodo, std::vector<Esperado> esperado, ResultKind resultado) {
    const RemoteMethod* m = tabla_->Find(metodo);
    ASSERT_NE(m, nullptr) << metodo;
    ASSERT_EQ(m->params.size(), esperado.size()) << metodo;
    for (std::size_t i = 0; i < esperado.size(); ++i) {
      EXPECT_EQ(m->params[i].name, esperado[i].nombre) << metodo;
      EXPECT_EQ(m->params[i].kind, esperado[i].tipo) << metodo << " " << i;
    }
    EXPECT_EQ(m->result, resultado) << metodo;
  };
  comprobar("Eco",
            {{"JSONLogin", ParamKind::JsonObject}, {"texto", ParamKind::Text}, {"entero", ParamKind::Integer},
             {"logico", ParamKind::Boolean}, {"numero", ParamKind::Float}, {"fecha", ParamKind::Date},
             {"objeto", ParamKind::JsonObject}, {"error", ParamKind::OutText}},
            ResultKind::JsonArray);
  comprobar("GuardarDepartamento",
            {{"codigo", ParamKind::Text}, {"descripcion", ParamKind::Text}, {"error", ParamKind::OutText}},
            ResultKind::Boolean);
  comprobar("SinPrefijo", {}, ResultKind::JsonObject);
  comprobar("GetVendedoresJSON",
            {{"JSONLogin", ParamKind::JsonObject}, {"vendedores", ParamKind::Text}, {"error", ParamKind::OutText}},
            ResultKind::JsonArray);
  comprobar("Conectado", {}, ResultKind::Boolean);
}

TEST_F(MarcoTest, InputsAreDecodedByTheirKinds) {
  const std::string sesion = Login();
  const TRespuestaMetodo r = cliente_->Post(
      "Eco", {{"_parameters", {json::object(), "tëxto", -12, true, 2.5, "2024-05-31", {{"a", 1}}}}}, sesion);
  ASSERT_EQ(r.estado, 200) << r.cuerpo.dump();
  EXPECT_EQ(r.Resultado(0), "");
  EXPECT_EQ(r.Resultado(1), json::parse(R"(["tëxto",-12,true,2.5,45443.0,{"a":1}])"));

  const TRespuestaMetodo mal = cliente_->Post("Eco", {{"_parameters", {json::object(), "t", "12x"}}}, sesion);
  EXPECT_EQ(mal.estado, 500);
  EXPECT_NE(mal.cuerpo.value("error", "").find("12x"), std::string::npos) << mal.cuerpo.dump();

  // Before any session: a login object that would restore one is not used.
  LogCapture log;
  const json login = {{"FIELD_BD", kEmpresa}, {"FIELD_LOGIN", "ana"}, {"FIELD_PASS", CifrarComoCliente("ana123")}};
  EXPECT_EQ(cliente_->Post("Eco", {{"_parameters", {login, "t", "12x"}}}).estado, 500);
  EXPECT_TRUE(log.Records().empty());
}

// The frame starts the auxiliary transaction for a body that asks for it, commits
// it when the body returns and rolls it back when it raises.
TEST_F(MarcoTest, TheAuxiliaryTransactionEndsWithTheBody) {
  const std::string sesion = Login();
  EXPECT_EQ(cliente_->Post("GuardarAuxiliar", {{"_parameters", {json::object(), "AX1", false}}}, sesion).cuerpo,
            json::parse(R"({"result":["",true]})"));
  EXPECT_EQ(Departamentos("AX1"), 1);
  LogCapture log;
  EXPECT_EQ(cliente_->Post("GuardarAuxiliar", {{"_parameters", {json::object(), "AX2", true}}}, sesion).cuerpo,
            json::parse(R"({"result":["fallo",false]})"));
  EXPECT_EQ(Departamentos("AX2"), 0);
  ASSERT_EQ(log.Records().size(), 1u);
  EXPECT_EQ(log.Records()[0].mensaje, "Error auxiliar AX2: fallo");  // the body's own prefix
}

TEST_F(MarcoTest, AWriteThatFailsAfterAFirstRowLeavesNothingWritten) {
  const std::string sesion = Login();
  LogCapture log;
  const TRespuestaMetodo fallo = cliente_->Get("GuardarDepartamento", {"F1", "falla"}, sesion);
  ASSERT_EQ(fallo.estado, 200) << fallo.cuerpo.dump();
  EXPECT_EQ(fallo.cuerpo, json::parse(R"({"result":["fallo tras escribir",false]})"));
  EXPECT_EQ(Departamentos("F1"), 0);
  ASSERT_EQ(log.Count("Error guardando departamento: "), 1);
  for (const TLogRecord& r : log.Records())
    if (r.mensaje.rfind("Error guardando", 0) == 0) {
      EXPECT_EQ(r.nivel, 4);
      EXPECT_EQ(r.usuario, "ana");
      EXPECT_EQ(r.bd, kEmpresa);
      EXPECT_EQ(r.mensaje, "Error guardando departamento: fallo tras escribir");
    }

  // A database error is the same failure, with the database's message.
  const TRespuestaMetodo largo = cliente_->Get("GuardarDepartamento", {"DEMASIADO", "x"}, sesion);
  EXPECT_EQ(largo.Resultado(1), false);
  EXPECT_NE(largo.Resultado(0).get<std::string>().find("truncation"), std::string::npos) << largo.cuerpo.dump();

  // The body that returns commits.
  const TRespuestaMetodo bien = cliente_->Get("GuardarDepartamento", {"F2", "bien"}, sesion);
  EXPECT_EQ(bien.cuerpo, json::parse(R"({"result":["",true]})"));
  EXPECT_EQ(Departamentos("F2"), 1);
  EXPECT_TRUE(log.Contains("Guardado F2"));
}

TEST_F(MarcoTest, AWriteNeedsALiveSession) {
  LogCapture log;
  const TRespuestaMetodo r = cliente_->Get("GuardarDepartamento", {"F3", "x"});
  EXPECT_EQ(r.cuerpo, json::parse(R"({"result":["Usuario no válido",false]})"));
  EXPECT_EQ(Departamentos("F3"), 0);
  const auto registros = log.Records();
  ASSERT_FALSE(registros.empty());
  EXPECT_EQ(registros.back().nivel, 0);
  EXPECT_EQ(registros.back().usuario, "");
  EXPECT_EQ(registros.back().mensaje, "Usuario no válido. Sesión expirada.");
}

TEST_F(MarcoTest, WithoutALogPrefixAnExceptionIsTheFrameworksReply) {
  const TRespuestaMetodo r = cliente_->Get("SinPrefijo");
  EXPECT_EQ(r.estado, 500);
  EXPECT_EQ(r.cuerpo, json::parse(R"({"error":"sin prefijo"})"));
}

}  // namespace
