// The running program under the attacks of a client on the network (no login
// needed for any): each one gets its answer or its connection closed, while a
// normal client doing the main road — the company list, the login, the sellers —
// gets its answers in its session. (Waits are liveness bounds, not speed figures.)
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/service/cifrado_cliente.h"
#include "tests/support/servicio_programa.h"
#include "tests/support/raw_client.h"
#include "tests/support/tcp_relay.h"

using namespace std::chrono_literals;
using json = nlohmann::ordered_json;

namespace {

constexpr const char* kRuta = "/datasnap/rest/THolvaneTavenorServerMethods/";
constexpr auto kPronto = 10s;
// The suite's TimeoutSentencia, and what a call may take beyond it when the
// database stalls (the cancel's grace, the answer).
constexpr auto kSentencia = 3s;
constexpr auto kMargen = 5s;

std::string Peticion(const std::string& verbo, const std::string& metodo, const std::string& cuerpo = "",
                     const std::string& extra = "") {
  return verbo + " " + kRuta + metodo + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" +
         (cuerpo.empty() ? "" : "Content-Length: " + std::to_string(cuerpo.size()) + "\r\n") + extra + "\r\n" + cuerpo;
}

class ServicioAtacado : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(EnoughDescriptors(3000)) << "the suite needs 3,000 open files";
    s_ = new TServicioPrograma("svc_ataques");
    s_->PuertoAlArrancar();
    relay_ = new TTcpRelay(s_->Servidor().host, static_cast<std::uint16_t>(s_->Servidor().port));
    s_->CrearDemo();
    // The system database through a relay the tests can stall; short deadlines.
    s_->AjustesERP(relay_->Port());
    s_->AjustesServicio(false, "TiempoCabeceras=2000\r\n[Firebird]\r\nTimeoutConexion=2000\r\nTimeoutSentencia=3000\r\n");
    s_->Arrancar();
    ASSERT_TRUE(s_->EsperarInicio(20s)) << s_->Log();
  }
  static void TearDownTestSuite() {
    delete s_;
    delete relay_;
  }
  void TearDown() override { relay_->SetMode(TTcpRelay::Mode::Pass); }

  // One round of the main road on new connections, in one session.
  static void CaminoPrincipal() {
    const TRespuestaHttp lista = s_->Get(std::string(kRuta) + "GetListaBDJSON/");
    ASSERT_EQ(lista.estado, 200);
    EXPECT_NE(lista.cuerpo.find("EMPRESA DEMO"), std::string::npos);
    const std::string sesion = lista.pragma.substr(0, lista.pragma.find(','));
    const json login = {{"FIELD_BD", "EMPRESA DEMO"}, {"FIELD_LOGIN", "ana"}, {"FIELD_PASS", CifrarComoCliente("ana123")}};
    const TRespuestaHttp entrada = s_->Post(std::string(kRuta) + "%22LoginBDJSON%22/", login.dump(), sesion);
    ASSERT_EQ(entrada.cuerpo, R"({"result":["",true]})");
    EXPECT_EQ(entrada.pragma.substr(0, entrada.pragma.find(',')), sesion);
    const TRespuestaHttp vendedores = s_->Post(std::string(kRuta) + "%22GetVendedoresJSON%22/",
                                               json{{"_parameters", {json::object(), ""}}}.dump(), sesion);
    ASSERT_EQ(vendedores.estado, 200);
    EXPECT_EQ(json::parse(vendedores.cuerpo)["result"][1].size(), 3u);
    EXPECT_EQ(vendedores.pragma.substr(0, vendedores.pragma.find(',')), sesion);
  }

  static std::string Llamada(const std::string& peticion, const std::string& origen = "127.0.0.1") {
    RawClient cliente(s_->Puerto(), origen);
    cliente.Send(peticion);
    EXPECT_TRUE(cliente.ClosedWithin(kPronto));
    return cliente.Received();
  }

  // An order of `lineas` lines of the catalogue's 300 articles, one a line.
  static json Pedido(int lineas) {
    json pedido = {{"documento_", "0"}, {"cliente_", "1"}, {"vendedor_", "01"}, {"serie_", "1"},
                   {"formapago_", "0"}, {"formaenvio_", "1"}, {"almacen_", "01"}, {"observaciones", ""},
                   {"referencia", ""}, {"fecha", "18/04/2026 10:00:00"}, {"imp_iva", "0"}, {"imp_rec", "0"},
                   {"por_dto", "0"}, {"imp_dto", "0"}, {"imp_tasas", "0"}, {"base", "0"}, {"subtotal", "0"},
                   {"total", std::to_string(lineas)}, {"anticipo", "0"}, {"fecha_vigencia", "01/01/1900"},
                   {"lineas_documento", json::array()}, {"anticipos", json::array()}, {"crear_tarifas", "false"}};
    for (int i = 0; i < lineas; ++i) {
      char articulo[16];
      std::snprintf(articulo, sizeof articulo, "A%05d", 1 + i % 300);
      pedido["lineas_documento"].push_back({{"articulo_", articulo}, {"concepto", "Artículo"}, {"cantidad", "1"},
                                            {"precio", "1"}, {"iva_", "21"}, {"por_iva", "21"}, {"por_rec", "0"},
                                            {"imp_iva", "0"}, {"por_dto", "0"}, {"imp_dto", "0"}, {"imp_rec", "0"},
                                            {"imp_tasas", "0"}, {"base", "0"}, {"total", "0"}, {"observaciones", ""},
                                            {"tipo_", "0"}});
    }
    return pedido;
  }

  // An order of `lineas` lines of the catalogue's articles with breakdowns, each
  // line sending a factor of its own: every line then holds its own copy of its
  // article with all its breakdowns, many times what its text takes.
  static json PedidoDeCopias(int lineas) {
    json pedido = Pedido(lineas);
    int i = 0;
    for (json& linea : pedido["lineas_documento"]) {
      char articulo[16];
      std::snprintf(articulo, sizeof articulo, "A%05d", 5 * (1 + i % 60));
      linea["articulo_"] = articulo;
      linea["articulo_factorventa"] = std::to_string(1 + ++i);
    }
    return pedido;
  }

  // A logged-in session on the main road.
  static std::string Sesion() {
    const TRespuestaHttp lista = s_->Get(std::string(kRuta) + "GetListaBDJSON/");
    const std::string sesion = lista.pragma.substr(0, lista.pragma.find(','));
    const json login = {{"FIELD_BD", "EMPRESA DEMO"}, {"FIELD_LOGIN", "ana"}, {"FIELD_PASS", CifrarComoCliente("ana123")}};
    EXPECT_EQ(s_->Post(std::string(kRuta) + "%22LoginBDJSON%22/", login.dump(), sesion).cuerpo,
              R"({"result":["",true]})");
    return sesion;
  }

  static TServicioPrograma* s_;
  static TTcpRelay* relay_;
};

TServicioPrograma* ServicioAtacado::s_ = nullptr;
TTcpRelay* ServicioAtacado::relay_ = nullptr;

TEST_F(ServicioAtacado, DeepNestingAnswersAnErrorAndTheServiceGoesOn) {
  const std::string profundo(23000, '[');
  const struct {
    std::string peticion;
    const char* error;
  } casos[] = {
      {Peticion("POST", "%22LoginBDJSON%22/", profundo), "nested more than 64 levels deep"},
      {Peticion("POST", "%22GetVendedoresJSON%22/", profundo), "nested more than 64 levels deep"},
      {Peticion("POST", "%22Conectado%22/", R"({"_parameters":)" + std::string(52000, '[')),
       "nested more than 64 levels deep"},
      {Peticion("GET", "GetVendedoresJSON/" + std::string(360000, '[') + "/"), "is not a valid JSON object"},
  };
  for (const auto& c : casos) {
    const std::string respuesta = Llamada(c.peticion);
    EXPECT_EQ(respuesta.rfind("HTTP/1.1 500", 0), 0u) << respuesta.substr(0, 200);
    EXPECT_NE(respuesta.find(c.error), std::string::npos) << respuesta.substr(0, 300);
    CaminoPrincipal();
  }
}

TEST_F(ServicioAtacado, HugeBodiesAreRefusedOrBoundedAndManyKeysReadQuickly) {
  std::string unos = "[1";
  while (unos.size() < 30'000'000) unos += ",1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1";
  unos += "]";
  std::string claves = "{";
  for (int i = 0; i < 160000; ++i) claves += (i ? ",\"" : "\"") + std::to_string(i) + "\":0";
  claves += "}";
  const struct {
    std::string peticion;
    const char* respuesta;
  } casos[] = {
      // 60 MB: beyond the body limit, refused on its declared length.
      {"POST " + std::string(kRuta) + "%22LoginBDJSON%22/ HTTP/1.1\r\nContent-Length: 60000000\r\n\r\n[1,1",
       "HTTP/1.1 413"},
      // 30 MB of ones: its parsed form does not fit the request memory.
      {Peticion("POST", "%22LoginBDJSON%22/", unos), "HTTP/1.1 500"},
      // 160,000 keys: read in linear time; the login finds no database in them.
      {Peticion("POST", "%22LoginBDJSON%22/", claves), "HTTP/1.1 500"},
  };
  auto camino = std::async(std::launch::async, [] { for (int i = 0; i < 3; ++i) CaminoPrincipal(); });
  for (const auto& c : casos) {
    RawClient cliente(s_->Puerto(), "127.0.0.5");
    cliente.Send(c.peticion);
    EXPECT_TRUE(cliente.ReceivedWithin("\r\n\r\n", kPronto));
    EXPECT_EQ(cliente.Received().rfind(c.respuesta, 0), 0u) << cliente.Received().substr(0, 300);
    EXPECT_NE(cliente.Received().find("Pragma: dssession="), std::string::npos);
  }
  camino.get();
}

TEST_F(ServicioAtacado, AThousandSlowClientsHoldNothingTheMainRoadNeeds) {
  std::vector<std::unique_ptr<RawClient>> lentos;
  for (int i = 0; i < 1000; ++i) {
    lentos.push_back(std::make_unique<RawClient>(s_->Puerto(), "127.0.0." + std::to_string(2 + i % 10)));
    if (i % 3 == 1) lentos.back()->Send("G");  // a byte now and then; the others send nothing
    if (i % 3 == 2) lentos.back()->Send("GET " + std::string(kRuta) + "Conectado/ HTTP/1.1\r\nHost: x\r\n");
  }
  for (int ronda = 0; ronda < 3; ++ronda) {
    for (int i = 1; i < 1000; i += 3) lentos[i]->Send("E");
    CaminoPrincipal();
  }
  // The head's deadline (2 s here) closes every one of them, still sending or not.
  for (auto& lento : lentos) {
    lento->Send("T");
    EXPECT_TRUE(lento->ClosedWithin(kPronto));
  }
  CaminoPrincipal();
}

TEST_F(ServicioAtacado, BusyKeptAliveConnectionsDoNotStarveNewClients) {
  std::atomic<bool> parar{false};
  std::vector<std::thread> ocupados;
  for (int c = 0; c < 200; ++c)
    ocupados.emplace_back([&, c] {
      // Each sends its next request, in its session, as soon as it has the
      // answer to the last.
      RawClient cliente(s_->Puerto(), "127.0.1." + std::to_string(1 + c % 8));
      std::string pragma;
      for (std::size_t n = 1; !parar; ++n) {
        cliente.Send("GET " + std::string(kRuta) + "GetListaBD/ HTTP/1.1\r\nHost: x\r\n" + pragma + "\r\n");
        if (!cliente.ReceivedWithin("aplicaci\\u00F3n.\"]]}", kPronto, n)) return;
        if (pragma.empty()) {
          const std::size_t inicio = cliente.Received().find("Pragma: ");
          pragma = cliente.Received().substr(inicio, cliente.Received().find(',', inicio) - inicio) + "\r\n";
        }
      }
    });
  for (int ronda = 0; ronda < 5; ++ronda) CaminoPrincipal();
  parar = true;
  for (auto& t : ocupados) t.join();
}

TEST_F(ServicioAtacado, WithFirebirdStalledTheProbesStillAnswer) {
  relay_->SetMode(TTcpRelay::Mode::Stall);
  // 110 clients log in and wait on the stalled database.
  std::vector<std::unique_ptr<RawClient>> logins;
  const json login = {{"FIELD_BD", "EMPRESA DEMO"}, {"FIELD_LOGIN", "ana"}, {"FIELD_PASS", CifrarComoCliente("ana123")}};
  for (int i = 0; i < 110; ++i) {
    logins.push_back(std::make_unique<RawClient>(s_->Puerto(), "127.0.2." + std::to_string(1 + i % 8)));
    logins.back()->Send(Peticion("POST", "%22LoginBDJSON%22/", login.dump()));
  }
  for (int i = 0; i < 50; ++i)
    for (const char* sonda : {"Conectado/", "OnLine/", "GetVersionServicioJSON/"}) {
      const std::string respuesta = Llamada(Peticion("GET", sonda));
      EXPECT_EQ(respuesta.rfind("HTTP/1.1 200 OK", 0), 0u) << sonda << respuesta.substr(0, 200);
    }
  relay_->SetMode(TTcpRelay::Mode::Pass);
}

TEST_F(ServicioAtacado, AStalledDatabaseCostsEveryCallABoundedTimeAndRecoversAtOnce) {
  CaminoPrincipal();
  const json login = {{"FIELD_BD", "EMPRESA DEMO"}, {"FIELD_LOGIN", "ana"}, {"FIELD_PASS", CifrarComoCliente("ana123")}};
  for (const TTcpRelay::Mode modo : {TTcpRelay::Mode::Cut, TTcpRelay::Mode::Stall}) {
    SCOPED_TRACE(modo == TTcpRelay::Mode::Cut ? "cut" : "stalled");
    relay_->SetMode(modo);
    // Calls that read the system database, all at once: each has its answer
    // within the bound, counted from when it was sent.
    std::vector<std::unique_ptr<RawClient>> llamadas;
    for (int i = 0; i < 60; ++i) {
      llamadas.push_back(std::make_unique<RawClient>(s_->Puerto(), "127.0.3." + std::to_string(1 + i % 8)));
      llamadas.back()->Send(i % 3 ? Peticion("GET", "GetListaBDJSON/")
                                  : Peticion("POST", "%22LoginBDJSON%22/", login.dump()));
    }
    const auto limite = std::chrono::steady_clock::now() + kSentencia + kMargen;
    // The probes do not wait for the database at all.
    for (int i = 0; i < 20; ++i)
      EXPECT_EQ(Llamada(Peticion("GET", "Conectado/")).rfind("HTTP/1.1 200 OK", 0), 0u);
    for (auto& llamada : llamadas) {
      const auto resto = std::chrono::duration_cast<std::chrono::milliseconds>(limite - std::chrono::steady_clock::now());
      EXPECT_TRUE(llamada->ClosedWithin(std::max(resto, 0ms)));
      EXPECT_EQ(llamada->Received().rfind("HTTP/1.1 ", 0), 0u) << llamada->Received();
    }
    // Once the database answers again, the next calls are served.
    relay_->SetMode(TTcpRelay::Mode::Pass);
    CaminoPrincipal();
  }
}

TEST_F(ServicioAtacado, FramingThatReadsTwoWaysGets400) {
  for (const std::string& extra : {std::string("Content-Length: 2\r\nContent-Length: 3\r\n"),
                                  std::string("Content-Length: 2\r\nTransfer-Encoding: chunked\r\n"),
                                  std::string("Content-Length: 2\r\nX-A: 1\rContent-Length: 3\r\n"),
                                  std::string("Content-Length: 2\r\nX-A: 1\0Content-Length: 3\r\n", 45)}) {
    const std::string respuesta = Llamada("POST " + std::string(kRuta) + "%22LoginBDJSON%22/ HTTP/1.1\r\n" + extra +
                                          "\r\n{}");
    EXPECT_EQ(respuesta.rfind("HTTP/1.1 400", 0), 0u) << respuesta;
  }
  CaminoPrincipal();
}

// An order of 50,000 lines (14 MB) from a logged-in client: what the save
// builds from it is held to the client's share of the request memory, so it is
// refused with its text before the service is at risk, nothing is written, and
// the service (the same process) goes on serving.
TEST_F(ServicioAtacado, AnOrderTooLargeForTheRequestMemoryIsRefusedAndTheServiceGoesOn) {
  const std::string sesion = Sesion();
  const json pedido = Pedido(50000);
  const std::string pedidos = "SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_ = 9";
  const std::string antes = s_->Consultar("EMPRESA1.FDB", pedidos);
  const pid_t pid = s_->PidPublicado().value_or(s_->Pid());
  const TRespuestaHttp respuesta =
      s_->Post(std::string(kRuta) + "%22SavePedidoJSON%22/", json{{"_parameters", {pedido, ""}}}.dump(), sesion, 120s);
  ASSERT_EQ(respuesta.estado, 200) << respuesta.cuerpo.substr(0, 300);
  EXPECT_EQ(json::parse(respuesta.cuerpo),
            json({{"result", {"El documento es demasiado grande: necesita más memoria de la que el servidor da a una "
                              "petición.",
                              -1}}}));
  EXPECT_TRUE(s_->EsperarLog("Error guardando pedido: El documento es demasiado grande", 5s)) << s_->Log();
  EXPECT_EQ(s_->Consultar("EMPRESA1.FDB", pedidos), antes);
  EXPECT_EQ(s_->PidPublicado().value_or(s_->Pid()), pid);
  CaminoPrincipal();
}

// A document that is too large says so whichever bound it meets: a body whose
// parsed form alone can never fit what one request may hold (refused at its
// parse), and a small body that parses but whose save builds more than fits
// (each line's own copy of its article: refused while the save is built).
// Nothing is written and the service (the same process) goes on serving.
TEST_F(ServicioAtacado, ADocumentTooLargeIsRefusedAtItsParseAndWhileItsSaveIsBuilt) {
  const std::string sesion = Sesion();
  const std::string pedidos = "SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_ = 9";
  const std::string antes = s_->Consultar("EMPRESA1.FDB", pedidos);
  const pid_t pid = s_->PidPublicado().value_or(s_->Pid());
  const struct {
    const char* caso;
    json pedido;
  } casos[] = {{"never read whole", Pedido(80000)}, {"read, its save cannot fit", PedidoDeCopias(8000)}};
  const std::string error = "Error guardando pedido: El documento es demasiado grande";
  const auto veces = [&] {
    const std::string log = s_->Log();
    std::size_t n = 0;
    for (std::size_t p = log.find(error); p != std::string::npos; p = log.find(error, p + 1)) ++n;
    return n;
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    const std::size_t antesLog = veces();
    const std::string cuerpo = json{{"_parameters", {c.pedido, ""}}}.dump();
    const TRespuestaHttp respuesta = s_->Post(std::string(kRuta) + "%22SavePedidoJSON%22/", cuerpo, sesion, 120s);
    ASSERT_EQ(respuesta.estado, 200) << respuesta.cuerpo.substr(0, 300);
    EXPECT_EQ(json::parse(respuesta.cuerpo),
              json({{"result", {"El documento es demasiado grande: necesita más memoria de la que el servidor da a "
                                "una petición.",
                                -1}}}));
    const auto hasta = std::chrono::steady_clock::now() + 5s;
    while (veces() == antesLog && std::chrono::steady_clock::now() < hasta) std::this_thread::sleep_for(50ms);
    EXPECT_GT(veces(), antesLog) << s_->Log();
    EXPECT_EQ(s_->Consultar("EMPRESA1.FDB", pedidos), antes);
    EXPECT_EQ(s_->PidPublicado().value_or(s_->Pid()), pid);
  }
  CaminoPrincipal();
}

// A body whose parsed form can never fit what one request may hold is refused
// as a save that outgrew its memory, even on an idle service; one that would
// fit alone but finds the memory taken (here by two bodies of its address still
// arriving) is refused for now, with "try again later".
TEST_F(ServicioAtacado, AnOrderTooLargeToReadIsTooLargeAndOneThatWouldFitAloneIsBusy) {
  const std::string sesion = Sesion();
  const std::string pedidos = "SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_ = 9";
  const std::string antes = s_->Consultar("EMPRESA1.FDB", pedidos);
  const pid_t pid = s_->PidPublicado().value_or(s_->Pid());
  const auto guardar = [&](int lineas) {
    return s_->Post(std::string(kRuta) + "%22SavePedidoJSON%22/", json{{"_parameters", {Pedido(lineas), ""}}}.dump(),
                    sesion, 120s);
  };
  const TRespuestaHttp nunca = guardar(80000);
  ASSERT_EQ(nunca.estado, 200) << nunca.cuerpo.substr(0, 300);
  EXPECT_EQ(json::parse(nunca.cuerpo),
            json({{"result", {"El documento es demasiado grande: necesita más memoria de la que el servidor da a una "
                              "petición.",
                              -1}}}));
  EXPECT_TRUE(s_->EsperarLog("Error guardando pedido: El documento es demasiado grande", 5s)) << s_->Log();

  std::vector<std::unique_ptr<RawClient>> llegando;
  for (int i = 0; i < 2; ++i) {
    llegando.push_back(std::make_unique<RawClient>(s_->Puerto()));
    ASSERT_TRUE(llegando.back()->Send("POST " + std::string(kRuta) +
                                      "%22LoginBDJSON%22/ HTTP/1.1\r\nContent-Length: 30000000\r\n\r\n\"" +
                                      std::string(29'000'000, 'x')));
  }
  const TRespuestaHttp ahoraNo = guardar(40000);
  EXPECT_EQ(ahoraNo.estado, 500);
  EXPECT_EQ(ahoraNo.cuerpo, R"({"error":"The server has no memory free for this request now; try again later"})");
  llegando.clear();
  EXPECT_EQ(s_->Consultar("EMPRESA1.FDB", pedidos), antes);
  EXPECT_EQ(s_->PidPublicado().value_or(s_->Pid()), pid);
  CaminoPrincipal();
}

}  // namespace
