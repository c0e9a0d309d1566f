// The main road of the service against a demo company database: logins and seller
// lists per second over HTTP (one connection per call, as the mobile clients do),
// with 1, 16 and 64 concurrent clients, beside the statements one call runs in the
// service, captured and replayed alone on attachments that stay open (one set a
// client), each HTTP run right before its replay's. items_per_second is the rate;
// the ratio of the two rates is what a call costs beyond its SQL (HTTP, session,
// the database layer, JSON, log). A call that touches no database ("Conectado",
// answered by the front end's own threads) over the same client gives the floor:
// what the client's connection and the front end alone cost a call.
// Needs the Firebird settings of the test command (TAVENOR_FB_PASSWORD,
// TAVENOR_TEST_DB_DIR).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>

#include <Poco/Exception.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/StreamCopier.h>
#include <nlohmann/json.hpp>


#include "bench/support/sentencias_capturadas.h"
#include "methods/server_methods.h"
#include "platform/remote/remote_server.h"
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

void BM_ConectadoHttp(benchmark::State& state) {
  for (auto _ : state) {
    std::string pragma;
    if (Post("Conectado", "", pragma) != R"({"result":[true]})") state.SkipWithError("not connected");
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

// The statements one call of each method runs in the service, captured once (a
// login, then a seller list on its session) before any client starts, after a
// first call of each (what only a first call does is not a call's work).
struct Capturadas {
  TSentenciasCapturadas login, vendedores;
  Capturadas() {
    std::string pragma;
    const std::string cuerpo = json{{"_parameters", json::array({json::object(), ""})}}.dump();
    Post("LoginBDJSON", Entorno().login, pragma);
    Post("GetVendedoresJSON", cuerpo, pragma);
    login = TSentenciasCapturadas::Capturar([&] { Post("LoginBDJSON", Entorno().login, pragma); });
    vendedores = TSentenciasCapturadas::Capturar([&] { Post("GetVendedoresJSON", cuerpo, pragma); });
  }
};

const Capturadas& Sentencias() {
  static const Capturadas capturadas;
  return capturadas;
}

// The call's own statements replayed alone, each client on attachments of its own
// that stay open (bench/support/sentencias_capturadas.h).
void Reproducir(benchmark::State& state, const TSentenciasCapturadas& sentencias) {
  TReproduccion reproduccion(Entorno().entorno.Servidor());
  try {
    for (auto _ : state) reproduccion.Reproducir(sentencias);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
  state.SetItemsProcessed(state.iterations());
  // A label, not a counter: the CSV report wants the same counters in every run.
  state.SetLabel(std::to_string(sentencias.Cantidad()) + " statements a call");
}

void BM_LoginReproducidas(benchmark::State& state) { Reproducir(state, Sentencias().login); }
void BM_VendedoresReproducidas(benchmark::State& state) { Reproducir(state, Sentencias().vendedores); }

// Each cell's HTTP run right before its replay's, so that both meet the same
// load; the rounds (--rounds=N, 1 by default) repeat the whole sequence.
void Registrar() {
  for (const int clientes : {1, 16, 64})
    benchmark::RegisterBenchmark("BM_ConectadoHttp", BM_ConectadoHttp)->Threads(clientes)->UseRealTime()->MinTime(2.0);
  for (const int clientes : {1, 16, 64}) {
    benchmark::RegisterBenchmark("BM_LoginHttp", BM_LoginHttp)->Threads(clientes)->UseRealTime()->MinTime(2.0);
    benchmark::RegisterBenchmark("BM_LoginReproducidas", BM_LoginReproducidas)
        ->Threads(clientes)
        ->UseRealTime()
        ->MinTime(2.0);
  }
  for (const int clientes : {1, 16, 64}) {
    benchmark::RegisterBenchmark("BM_VendedoresHttp", BM_VendedoresHttp)
        ->Threads(clientes)
        ->UseRealTime()
        ->MinTime(2.0);
    benchmark::RegisterBenchmark("BM_VendedoresReproducidas", BM_VendedoresReproducidas)
        ->Threads(clientes)
        ->UseRealTime()
        ->MinTime(2.0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int rondas = 1;
  int quedan = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--rounds=", 0) == 0)
      rondas = std::max(1, std::atoi(arg.c_str() + 9));
    else
      argv[quedan++] = argv[i];
  }
  argc = quedan;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Registrar();
  Sentencias();  // the service started and each call's statements captured before any cell
  // One reporter for all the rounds (the library's own lasts one run).
  benchmark::BenchmarkReporter* informe = benchmark::CreateDefaultDisplayReporter();
  for (int ronda = 0; ronda < rondas; ++ronda) benchmark::RunSpecifiedBenchmarks(informe);
  benchmark::Shutdown();
  return 0;
}
