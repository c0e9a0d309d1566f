// The main road of the service against a demo company database: logins and seller
// lists per second over HTTP (one connection per call, as the mobile clients do),
// with 1, 16 and 64 concurrent clients, beside the same SQL run on connections that
// are already open. items_per_second is the rate; the ratio of the two rates is
// what a call costs beyond its SQL (HTTP, session, attaching the databases, log).
// Needs the Firebird settings of the test command (TAVENOR_FB_PASSWORD,
// TAVENOR_TEST_DB_DIR).
#include <benchmark/benchmark.h>

#include <Poco/Exception.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/StreamCopier.h>
#include <nlohmann/json.hpp>

#include <mutex>

#include "business/config/conexion_bd.h"
#include "json/vendedor_json.h"
#include "business/core/consulta.h"
#include "json/registro_json.h"
#include "service/login_erp.h"
#include "methods/server_methods.h"
#include "platform/remote/remote_server.h"
#include "service/session_data.h"
#include "tests/service/entorno_servicio.h"

namespace {

using json = nlohmann::ordered_json;

constexpr const char* kEmpresa = "EMPRESA DEMO";
const std::string kRuta = "/datasnap/rest/THolvaneTavenorServerMethods/";

struct Banco {
  TEntornoServicio entorno{"bench_servicio"};
  std::unique_ptr<RemoteServer> servidor;
  std::string login;

  Banco() {
    entorno.AnadirEmpresa(kEmpresa);
    RemoteServerSettings ajustes;
    ajustes.bind_address = "127.0.0.1";
    ajustes.port = 0;
    ajustes.max_threads = 64;
    servidor = std::make_unique<RemoteServer>(CrearTablaMetodos(entorno.Datos()), ajustes);
    servidor->Start();
    login = json{{"FIELD_BD", kEmpresa}, {"FIELD_LOGIN", "ana"}, {"FIELD_PASS", CifrarComoCliente("ana123")}}.dump();
  }
};

Banco& Entorno() {
  static Banco banco;
  return banco;
}

// One POST on a new connection; the answer's body and session.
std::string Post(const std::string& metodo, const std::string& cuerpo, std::string& pragma) {
  Poco::Net::HTTPClientSession cliente("127.0.0.1", Entorno().servidor->Port());
  Poco::Net::HTTPRequest peticion("POST", kRuta + "%22" + metodo + "%22/", Poco::Net::HTTPMessage::HTTP_1_1);
  peticion.setContentType("text/plain;charset=UTF-8");
  peticion.setContentLength(static_cast<std::streamsize>(cuerpo.size()));
  if (!pragma.empty()) peticion.set("Pragma", pragma);
  cliente.sendRequest(peticion) << cuerpo;
  Poco::Net::HTTPResponse respuesta;
  std::string texto;
  Poco::StreamCopier::copyToString(cliente.receiveResponse(respuesta), texto);
  const std::string p = respuesta.get("Pragma", "");
  pragma = p.substr(0, p.find(','));
  return texto;
}

void BM_LoginHttp(benchmark::State& state) {
  const std::string& login = Entorno().login;
  for (auto _ : state) {
    std::string pragma;
    if (Post("LoginBDJSON", login, pragma) != R"({"result":["",true]})") state.SkipWithError("login refused");
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_VendedoresHttp(benchmark::State& state) {
  std::string pragma;
  Post("LoginBDJSON", Entorno().login, pragma);
  const std::string cuerpo = json{{"_parameters", json::array({json::object(), ""})}}.dump();
  for (auto _ : state) {
    const std::string r = Post("GetVendedoresJSON", cuerpo, pragma);
    if (r.rfind(R"({"result":["",[{"vendedor_")", 0) != 0) state.SkipWithError("no sellers");
  }
  state.SetItemsProcessed(state.iterations());
}

// A session object of this thread with the company database open, and its own
// connection to the system database: the connections stay open, the transactions
// do not.
struct ConexionesAbiertas {
  TTavenorSessionData sesion{Entorno().entorno.Datos(), nullptr, false, false, nullptr, Entorno().entorno.Paths()};
  TIBDatabase sistema;
  TIBTransaction transaccionSistema{&sistema};
  TIBQuery consultaSistema{&sistema, &transaccionSistema};

  ConexionesAbiertas() {
    TTavenorServerData& datos = Entorno().entorno.Datos();
    std::unique_ptr<TConexionBD> entrada;
    if (BuscarEmpresa(datos, kEmpresa, entrada) == TResultadoLogin::Correcto) sesion.AbrirEmpresa(*entrada);
    sistema.SetDatabaseName(datos.NombreConexionSistema());
    sistema.SetUserName(datos.AdminBD().usuario);
    sistema.SetPassword(datos.AdminBD().password);
    sistema.Open();
    // Reads, in read-only transactions as the service's reads are.
    sesion.SoloLectura();
    transaccionSistema.SetParams({"read_committed", "rec_version", "nowait", "read"});
  }

  // A call's SQL runs in transactions of its own: each ends with the call.
  void Terminar() {
    if (transaccionSistema.InTransaction()) transaccionSistema.Commit();
    if (sesion.IBTransaction.InTransaction()) sesion.IBTransaction.Commit();
  }
};

// The login's SQL: the company's entry, the database version, the user.
void BM_LoginSqlDirecto(benchmark::State& state) {
  ConexionesAbiertas c;
  for (auto _ : state) {
    c.consultaSistema.Close();
    c.consultaSistema.SQL().SetText("SELECT * FROM CONEXIONBD WHERE DESCRIPCION = :DESCRIPCION");
    c.consultaSistema.ParamByName("DESCRIPCION").SetAsString(kEmpresa);
    c.consultaSistema.Open();
    TConexionBD entrada;
    entrada.LeerDeDataSet(c.consultaSistema);
    std::string error;
    c.sesion.CheckVersionBD(error);
    c.sesion.Usuario.DatosUsuario().Login = "ana";
    c.sesion.Usuario.DatosUsuario().Pass = "ana123";
    if (c.sesion.Usuario.LoginUsuario(c.sesion.IBQuery) == 0) state.SkipWithError("login refused");
    c.Terminar();
  }
  state.SetItemsProcessed(state.iterations());
}

// The seller list's query and mapping.
void BM_VendedoresSqlDirecto(benchmark::State& state) {
  ConexionesAbiertas c;
  TTavenorServerData& datos = Entorno().entorno.Datos();
  const TCifrarJSON cifrar = [&](std::string_view pass) { return datos.Encriptar(pass, datos.Semilla()); };
  const TConsulta consulta = ConsultaVendedoresDerechos("");
  for (auto _ : state) {
    TIBSQL& q = c.sesion.IBSQL;
    consulta.Ejecutar(q);
    json lista = json::array();
    for (; !q.Eof(); q.Next()) lista.push_back(FormatoVendedorDerechos().DeFila(q, cifrar));
    q.Close();
    if (lista.size() != 3) state.SkipWithError("no sellers");
    c.Terminar();
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_LoginHttp)->Threads(1)->Threads(16)->Threads(64)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_LoginSqlDirecto)->Threads(1)->Threads(16)->Threads(64)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_VendedoresHttp)->Threads(1)->Threads(16)->Threads(64)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_VendedoresSqlDirecto)->Threads(1)->Threads(16)->Threads(64)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
