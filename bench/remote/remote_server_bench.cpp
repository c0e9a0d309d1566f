// Requests per second of a trivial probe over plain HTTP on loopback, with 1, 16
// and 64 concurrent clients, on kept-alive connections and on one connection per
// request (as the mobile clients mostly do). items_per_second is the rate.
#include <benchmark/benchmark.h>

#include <Poco/Exception.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/StreamCopier.h>
#include <nlohmann/json.hpp>

#include "platform/remote/method_table.h"
#include "platform/remote/remote_server.h"

namespace {

const std::string kTarget = "/datasnap/rest/TServerMethods/Conectado/";

// One server and one session shared by every client thread; after construction the benchmarks only
// read both members.
struct BenchServer {
  std::unique_ptr<RemoteServer> server;
  std::string pragma;

  BenchServer() {
    auto table = std::make_shared<MethodTable>("TServerMethods");
    table->Add(RemoteMethod{"Conectado", {}, ResultKind::Boolean, false,
                            [](RemoteCall&) { return nlohmann::ordered_json(true); }});
    RemoteServerSettings settings;
    settings.bind_address = "127.0.0.1";
    // Port 0 lets the system pick a free port, so clients must ask the started server for it
    // through Port().
    settings.port = 0;
    settings.max_threads = 128;
    server = std::make_unique<RemoteServer>(table, settings);
    server->Start();
    Poco::Net::HTTPClientSession client("127.0.0.1", server->Port());
    Poco::Net::HTTPRequest request("GET", kTarget, Poco::Net::HTTPMessage::HTTP_1_1);
    client.sendRequest(request);
    Poco::Net::HTTPResponse response;
    client.receiveResponse(response);
    const std::string full = response.get("Pragma");
    // "a=1,b=2" gives "a=1"; without a comma, find returns npos and the whole value stays.
    pragma = full.substr(0, full.find(','));  // the client sends the id only
  }
};

BenchServer& Server() {
  // Initialised once even when 64 threads arrive together: the others wait until the constructor
  // ends.
  static BenchServer server;
  return server;
}

void Call(Poco::Net::HTTPClientSession& client, benchmark::State& state) try {
  Poco::Net::HTTPRequest request("GET", kTarget, Poco::Net::HTTPMessage::HTTP_1_1);
  request.set("Pragma", Server().pragma);
  request.set("Accept-Encoding", "identity");
  client.sendRequest(request);
  Poco::Net::HTTPResponse response;
  std::string body;
  // The body is read to its end before the session can carry another request on a kept connection.
  Poco::StreamCopier::copyToString(client.receiveResponse(response), body);
  if (response.getStatus() != 200 || body != R"({"result":[true]})") state.SkipWithError("wrong answer");
} catch (const Poco::Exception& error) {
  // Static per thread, so the text outlives the handler and threads don't overwrite each other's.
  static thread_local std::string message;
  message = error.displayText();
  state.SkipWithError(message.c_str());
}

// Each benchmark thread runs this with its own session, so Threads(16) means 16 connections.
void BM_KeepAlive(benchmark::State& state) {
  Poco::Net::HTTPClientSession client("127.0.0.1", Server().server->Port());
  client.setKeepAlive(true);
  for (auto _ : state) Call(client, state);
  state.SetItemsProcessed(state.iterations());
}

void BM_ConnectionPerRequest(benchmark::State& state) {
  const auto port = Server().server->Port();
  for (auto _ : state) {
    // Built inside the loop, so connecting and closing are timed too.
    Poco::Net::HTTPClientSession client("127.0.0.1", port);
    Call(client, state);
  }
  state.SetItemsProcessed(state.iterations());
}

// Real time counts the wait on the socket, which the client's CPU time would omit.
BENCHMARK(BM_KeepAlive)->Threads(1)->Threads(16)->Threads(64)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_ConnectionPerRequest)->Threads(1)->Threads(16)->Threads(64)->UseRealTime()->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
