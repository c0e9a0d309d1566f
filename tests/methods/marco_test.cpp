// The frame of the remote methods, with throw-away methods of the test's own: the
// declaration the clients see, the session binding, the transaction of a write and
// the failure paths.
#include "methods/marco.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <utility>

#include <nlohmann/json.hpp>

#include "methods/server_methods.h"
#include "platform/remote/json_writer.h"
#include "platform/db/ambito_transaccion.h"
#include "service/session_data.h"
#include "tests/methods/cliente_metodos.h"
#include "tests/service/entorno_servicio.h"
#include "tests/service/log_capture.h"

namespace {

using json = nlohmann::ordered_json;

constexpr const char* kEmpresa = "EMPRESA A";

// Inserts a department from the call's statement.
void InsertarDepartamento(const TLlamada& c, const std::string& codigo, const std::string& descripcion) {
  TIBSQL& sql = c.Sentencia();
  sql.Close();
  sql.SQL().SetText("INSERT INTO DEPARTAMENTO (DEPARTAMENTO_, DESCRIPCION) VALUES (:D, :X)");
  sql.ParamByName("D").SetAsString(codigo);
  sql.ParamByName("X").SetAsString(descripcion);
  sql.ExecQuery();
  sql.Close();
}

// Writes a department row, then fails when its description says so.
void GuardarDepartamento(TLlamada& c, bool& guardado, std::string codigo, std::string descripcion) {
  InsertarDepartamento(c, codigo, descripcion);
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
  TIBSQL& sql = c.SentenciaAux();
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

// Writes `cuantos` objects where the answer goes out; object `fallaEn` raises
// halfway, with `mensaje`.
void ListaEscrita(TLlamada&, TListaJSON& lista, std::int32_t cuantos, std::int32_t fallaEn, std::string mensaje) {
  lista.EscribirObjetos(static_cast<std::size_t>(cuantos), [&](JsonObjectWriter& o, std::size_t i) {
    o.Text("n", std::to_string(i));
    if (static_cast<std::int32_t>(i) == fallaEn) throw std::runtime_error(mensaje);
    o.Text("texto", "\u00e9/\"");
    o.Objects("hijos", i, [](JsonObjectWriter& h, std::size_t j) { h.Value("j", static_cast<int>(j)); });
  });
}

// The element `i` of ListaDeValores: its lines written to their text, and from
// the second on a pair written in place of the key "par".
json ValorDeLista(int i) {
  json lineas = json::array();
  for (int j = 0; j < i; ++j) lineas.push_back(WrittenJson({{"j", j}, {"t", "\u00e9/\""}}));
  json valor = {{"n", std::to_string(i)}, {"lineas", std::move(lineas)}};
  if (i > 0) valor["par"] = PairInPlace("n", i);
  return valor;
}

// Writes `cuantos` such values where the answer goes out, in groups of `grupo`,
// room for a group like the last taken after each.
void ListaDeValores(TLlamada&, TListaJSON& lista, std::int32_t cuantos, std::int32_t grupo) {
  std::size_t desde = lista.BytesEnTexto();
  for (int i = 0; i < cuantos; ++i) {
    lista.EscribirValor(ValorDeLista(i));
    if ((i + 1) % grupo != 0) continue;
    lista.Reservar(lista.BytesEnTexto() - desde);
    desde = lista.BytesEnTexto();
  }
}

class MarcoTest : public ::testing::Test {
 public:
  // What the after-commit actions saw: the departments of the code another
  // connection counted from inside the first action (-1 before it ran) and how
  // many times the last action ran.
  static inline std::atomic<int> vistos_{-1};
  static inline std::atomic<int> ultimas_{0};

  // Writes a department, answers 7 and hands over three actions: one that looks
  // for the row from another connection, one that raises when the mode says so,
  // and one that counts. The mode "falla" raises after that; a description
  // "rechazar" makes the test database refuse the commit.
  static void GuardarConAcciones(TLlamada& c, TNumeroGuardado& n, std::string codigo, std::string modo) {
    InsertarDepartamento(c, codigo, modo);
    n.valor = 7;
    c.TrasConfirmar([codigo] { vistos_ = Departamentos(codigo); });
    c.TrasConfirmar([modo] {
      if (modo == "accion") throw std::runtime_error("la acción falla");
    });
    c.TrasConfirmar([] { ++ultimas_; });
    if (modo == "falla") throw std::runtime_error("el cuerpo falla");
    if (modo == "mudo") throw std::runtime_error("");
    if (modo == "interno") throw std::logic_error("TDepartamento: an internal fault");
  }
  // A read whose action writes in a transaction of its own.
  static void LeerYAnotar(TLlamada& c, bool& leido, std::string codigo) {
    leido = Departamentos(codigo) == 0;
    c.TrasConfirmar([&c, codigo] {
      TAmbitoTransaccion t(c.Transaccion());
      InsertarDepartamento(c, codigo, "anotado");
      t.Confirmar();
    });
  }

 protected:
  static void SetUpTestSuite() {
    entorno_ = new TEntornoServicio("marco");
    entorno_->AnadirEmpresa(kEmpresa);
    entorno_->Ejecutar(kEmpresa, {"CREATE EXCEPTION E_RECHAZADA 'confirmación rechazada'"});
    entorno_->Ejecutar(kEmpresa, {"CREATE TRIGGER RECHAZA_CONFIRMACION ON TRANSACTION COMMIT AS BEGIN "
                                  "IF (EXISTS (SELECT 1 FROM DEPARTAMENTO WHERE DESCRIPCION = 'rechazar')) THEN "
                                  "EXCEPTION E_RECHAZADA; END"});
    auto tabla = CrearTablaMetodos(entorno_->Datos());
    TRegistroMetodos r(*tabla, entorno_->Datos());
    r.Registrar<GuardarDepartamento>("GuardarDepartamento", {"codigo", "descripcion"},
                                     {.acceso = TAcceso::Escritura, .errorLog = "Error guardando departamento: "});
    r.Registrar<Eco>("Eco", {"texto", "entero", "logico", "numero", "fecha", "objeto"}, {.acceso = TAcceso::Lectura});
    r.Registrar<SinPrefijo>("SinPrefijo", {.salidaError = false});
    r.Registrar<GuardarAuxiliar>("GuardarAuxiliar", {"codigo", "fallar"},
                                 {.acceso = TAcceso::Lectura, .transaccionAux = true, .errorLog = "Error: "});
    r.Registrar<GuardarConAcciones>("GuardarConAcciones", {"codigo", "modo"},
                                    {.acceso = TAcceso::Escritura, .errorLog = "Error guardando: "});
    r.Registrar<GuardarConAcciones>("GuardarSinMensaje", {"codigo", "modo"},
                                    {.acceso = TAcceso::Escritura, .errorLog = "Error guardando: ",
                                     .errorSinMensaje = "Error no capturado guardando"});
    r.Registrar<ListaEscrita>("ListaEscrita", {"cuantos", "fallaEn", "mensaje"}, {.errorLog = "Error lista: "});
    r.Registrar<ListaDeValores>("ListaDeValores", {"cuantos", "grupo"}, {.errorLog = "Error lista: "});
    r.Registrar<LeerYAnotar>("LeerYAnotar", {"codigo"}, {.acceso = TAcceso::Lectura, .errorLog = "Error leyendo: "});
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

TEST_F(MarcoTest, AFailureWithoutMessageIsReportedByTheRegistrationsText) {
  const std::string sesion = Login();
  struct Caso {
    const char* metodo;
    const char* codigo;
    const char* error;
    const char* linea;
  } casos[] = {
      {"GuardarSinMensaje", "M1", "Error no capturado guardando", "Error no capturado guardando"},
      {"GuardarConAcciones", "M2", "", "Error guardando: "},
  };
  for (const Caso& c : casos) {
    LogCapture log;
    const TRespuestaMetodo r = cliente_->Get(c.metodo, {c.codigo, "mudo"}, sesion);
    ASSERT_EQ(r.estado, 200) << r.cuerpo.dump();
    EXPECT_EQ(r.Resultado(0), c.error) << c.metodo;
    EXPECT_EQ(Departamentos(c.codigo), 0) << c.metodo;
    int lineas = 0;
    for (const TLogRecord& l : log.Records())
      if (l.mensaje.rfind("Error", 0) == 0) {
        ++lineas;
        EXPECT_EQ(l.mensaje, c.linea);
        EXPECT_EQ(l.nivel, 4);
      }
    EXPECT_EQ(lineas, 1) << c.metodo;
  }
  // A failure with a message keeps it.
  const TRespuestaMetodo r = cliente_->Get("GuardarSinMensaje", {"M3", "falla"}, sesion);
  EXPECT_EQ(r.Resultado(0), "el cuerpo falla");
}

// A broken invariant of the program is the developers' text: the client reads
// the method's failure text, the log line has both; nothing is written.
TEST_F(MarcoTest, AnInternalFaultReachesTheClientAsTheMethodsFailureText) {
  const std::string sesion = Login();
  LogCapture log;
  const TRespuestaMetodo r = cliente_->Get("GuardarConAcciones", {"M4", "interno"}, sesion);
  ASSERT_EQ(r.estado, 200) << r.cuerpo.dump();
  EXPECT_EQ(r.Resultado(0), "Error guardando");
  EXPECT_EQ(Departamentos("M4"), 0);
  int lineas = 0;
  for (const TLogRecord& l : log.Records())
    if (l.mensaje.rfind("Error", 0) == 0) {
      ++lineas;
      EXPECT_EQ(l.mensaje, "Error guardando: TDepartamento: an internal fault");
    }
  EXPECT_EQ(lineas, 1);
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

// The actions follow the commit of a write: they see its row from another
// connection, a failing one is one level-4 line and the next still runs, and none
// runs when the body raises or the commit is refused (the answer is then -1).
TEST_F(MarcoTest, ActionsRunAfterTheCommitOnly) {
  const std::string sesion = Login();
  struct Caso {
    const char* codigo;
    const char* modo;
    const char* respuesta;
    int guardados;
    bool acciones;     // the actions ran
    const char* log;   // the level-4 line, or none
  } casos[] = {
      {"AC1", "bien", R"({"result":["",7]})", 1, true, nullptr},
      {"AC2", "accion", R"({"result":["",7]})", 1, true, "Error guardando: la acción falla"},
      {"AC3", "falla", R"({"result":["el cuerpo falla",7]})", 0, false, "Error guardando: el cuerpo falla"},
      {"AC4", "rechazar", nullptr, 0, false, "Error guardando: "},
  };
  for (const Caso& c : casos) {
    vistos_ = -1;
    ultimas_ = 0;
    LogCapture log;
    const TRespuestaMetodo r = cliente_->Get("GuardarConAcciones", {c.codigo, c.modo}, sesion);
    ASSERT_EQ(r.estado, 200) << r.cuerpo.dump();
    if (c.respuesta != nullptr) {
      EXPECT_EQ(r.cuerpo, json::parse(c.respuesta)) << c.modo;
    } else {  // the refused commit: the empty value and the engine's refusal
      EXPECT_EQ(r.Resultado(1), -1) << r.cuerpo.dump();
      EXPECT_NE(r.Resultado(0).get<std::string>().find("confirmación rechazada"), std::string::npos)
          << r.cuerpo.dump();
    }
    EXPECT_EQ(Departamentos(c.codigo), c.guardados) << c.modo;
    EXPECT_EQ(vistos_, c.acciones ? 1 : -1) << c.modo;
    EXPECT_EQ(ultimas_, c.acciones ? 1 : 0) << c.modo;
    std::vector<TLogRecord> excepciones;
    for (const TLogRecord& l : log.Records())
      if (l.nivel == 4) excepciones.push_back(l);
    ASSERT_EQ(excepciones.size(), c.log ? 1u : 0u) << c.modo;
    if (c.log) {
      EXPECT_EQ(excepciones[0].mensaje.rfind(c.log, 0), 0u) << excepciones[0].mensaje;
      EXPECT_EQ(excepciones[0].usuario, "ana");
      EXPECT_EQ(excepciones[0].bd, kEmpresa);
    }
  }
}

// A read's actions run once its body returned, outside its read-only
// transaction: an action may write in a scope of its own.
TEST_F(MarcoTest, AReadsActionsRunOutsideItsTransaction) {
  const std::string sesion = Login();
  LogCapture log;
  const TRespuestaMetodo r = cliente_->Post("LeerYAnotar", {{"_parameters", {json::object(), "LA1"}}}, sesion);
  EXPECT_EQ(r.cuerpo, json::parse(R"({"result":["",true]})"));
  EXPECT_EQ(Departamentos("LA1"), 1);
  EXPECT_EQ(log.Count("Error leyendo: "), 0);
}

}  // namespace

namespace {

// A list written where its answer goes out answers the bytes of the same tree
// written whole; an element that raises halfway is taken back whole, and an
// error text too long for the room before the list still stands before it.
TEST_F(MarcoTest, AListWrittenInPlaceAnswersItsTreesBytes) {
  const std::string largo(700, 'x');
  const struct {
    int cuantos, fallaEn;
    std::string mensaje;
    int escritos;
  } casos[] = {{3, -1, "", 3}, {0, -1, "", 0}, {4, 2, "corto", 2}, {3, 0, "primero", 0}, {3, 2, largo, 2}};
  for (const auto& caso : casos) {
    json lista = json::array();
    for (int i = 0; i < caso.escritos; ++i) {
      json hijos = json::array();
      for (int j = 0; j < i; ++j) hijos.push_back({{"j", j}});
      lista.push_back({{"n", std::to_string(i)}, {"texto", "\u00e9/\""}, {"hijos", hijos}});
    }
    const std::string error = caso.fallaEn >= 0 ? caso.mensaje : "";
    const TRespuestaMetodo r =
        cliente_->Post("ListaEscrita", {{"_parameters", {caso.cuantos, caso.fallaEn, caso.mensaje}}});
    EXPECT_EQ(r.bruto, WriteJson(json{{"result", json::array({error, lista})}})) << caso.cuantos << " " << caso.fallaEn;
  }
}

// Values written where their answer goes out, room taken as they go, answer
// the bytes of the same values written whole: their written parts and pairs in
// place as they stand in a tree.
TEST_F(MarcoTest, ValuesWrittenInPlaceAnswerTheirTreesBytes) {
  for (const auto& [cuantos, grupo] : {std::pair{0, 1}, {1, 1}, {5, 2}, {40, 8}}) {
    json lista = json::array();
    for (int i = 0; i < cuantos; ++i) lista.push_back(ValorDeLista(i));
    const TRespuestaMetodo r = cliente_->Post("ListaDeValores", {{"_parameters", {cuantos, grupo}}});
    EXPECT_EQ(r.bruto, WriteJson(json{{"result", json::array({"", lista})}})) << cuantos << " " << grupo;
  }
}

}  // namespace
