// tavenor-hostile: the service program (with its default settings but where a
// case says otherwise) under the hostile traffic of nginx's class, each case
// beside its baseline: the memory limit it must stay under, or nginx holding the
// same connections. Run by bench/hostile/run.sh, which gives it the environment
// of the test command and starts nginx.
//
//   tavenor-hostile [--case <name>]... [--nginx-port P --nginx-tls-port Q --nginx-pid N]
//
// Cases: bodies (30 MB bodies without a login, one after another for 60 s, then 16
// at once), keys (eight objects of a million keys at once), slow-bodies (17
// connections holding large declared bodies, a 200 KB record meanwhile),
// hold-heads, hold-bodies, hold-idle, hold-idle-tls (10,000 connections from 200
// addresses while a normal client does the main road; hold-bodies-19000 with
// 19,000), big-orders (orders of 1,000 and 20,000 lines against MaxMem),
// big-files (a 200 MB picture asked for, a 20 MB attachment stored and read
// back), sessions (the store full of logged-in sessions, fresh logins in a
// stream of Conectado), stall (the system database behind a relay that cuts,
// then stalls); uploads:<connections>:<declared>:<rate> (slow bodies beside a
// normal client and a logged-in one), order:<lines>[:<MaxMem MB>] and
// count:<lines>[:<MaxMem MB>] (one document of that many lines).
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <Poco/Net/Context.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/HTTPSClientSession.h>
#include <Poco/Net/NetSSL.h>
#include <Poco/StreamCopier.h>
#include <nlohmann/json.hpp>

#include "bench/hostile/holder.h"
#include "platform/rtl/base64.h"
#include "tests/service/cifrado_cliente.h"
#include "tests/support/firebird_test_env.h"
#include "tests/support/raw_client.h"
#include "tests/support/servicio_programa.h"
#include "tests/support/tcp_relay.h"
#include "tests/support/test_certificates.h"

namespace {

using namespace std::chrono_literals;
using json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

const std::string kRuta = "/datasnap/rest/THolvaneTavenorServerMethods/";
constexpr const char* kEmpresa = "EMPRESA DEMO";
constexpr std::int64_t kMaxMemKb = 500'000;  // the default MaxMem

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::int64_t PrivateKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  std::int64_t kb = 0;
  while (std::getline(status, line))
    if (line.rfind("RssAnon:", 0) == 0 || line.rfind("VmSwap:", 0) == 0) kb += std::stoll(line.substr(8));
  return kb;
}

// nginx's master and workers together.
std::int64_t NginxKb(pid_t master) {
  std::int64_t kb = PrivateKb(master);
  std::ifstream children("/proc/" + std::to_string(master) + "/task/" + std::to_string(master) + "/children");
  for (pid_t child; children >> child;) kb += PrivateKb(child);
  return kb;
}

struct Answer {
  int status = 0;  // 0: no answer (refused, reset, time-out)
  std::string body;
  std::string pragma;
  double ms = 0;
};

// One call on a new connection, waiting at most `wait`.
Answer Call(std::uint16_t port, bool https, const std::string& verb, const std::string& path,
            const std::string& body = "", const std::string& session = "", std::chrono::milliseconds wait = 30s) {
  static const Poco::Net::Context::Ptr context =
      new Poco::Net::Context(Poco::Net::Context::TLS_CLIENT_USE, "", "", "", Poco::Net::Context::VERIFY_NONE);
  Answer answer;
  const auto start = Clock::now();
  try {
    std::unique_ptr<Poco::Net::HTTPClientSession> client =
        https ? std::make_unique<Poco::Net::HTTPSClientSession>("127.0.0.1", port, context)
              : std::make_unique<Poco::Net::HTTPClientSession>("127.0.0.1", port);
    client->setTimeout(Poco::Timespan(wait.count() / 1000, static_cast<long>(wait.count() % 1000) * 1000));
    Poco::Net::HTTPRequest request(verb, path, Poco::Net::HTTPMessage::HTTP_1_1);
    if (!session.empty()) request.set("Pragma", "dssession=" + session);
    request.setContentLength(static_cast<std::streamsize>(body.size()));
    client->sendRequest(request) << body;
    Poco::Net::HTTPResponse response;
    std::istream& in = client->receiveResponse(response);
    Poco::StreamCopier::copyToString(in, answer.body);
    answer.status = response.getStatus();
    const std::string pragma = response.get("Pragma", "");
    const std::size_t at = pragma.find("dssession=");
    if (at != std::string::npos) answer.pragma = pragma.substr(at + 10, pragma.find(',', at) - at - 10);
  } catch (const std::exception&) {
    answer.status = 0;
  }
  answer.ms = Ms(Clock::now() - start);
  return answer;
}

std::string Login(const std::string& user = "ana", const std::string& password = "ana123",
                  const std::string& company = kEmpresa) {
  return json{{"FIELD_BD", company}, {"FIELD_LOGIN", user}, {"FIELD_PASS", CifrarComoCliente(password)}}.dump();
}

const std::string kVendedores = json{{"_parameters", {json::object(), ""}}}.dump();

// A logged-in client's session, or empty.
std::string LogIn(std::uint16_t port, bool https, const std::string& login = Login()) {
  const Answer first = Call(port, https, "GET", kRuta + "Conectado/");
  const Answer entered = Call(port, https, "POST", kRuta + "%22LoginBDJSON%22/", login, first.pragma);
  return entered.body == R"({"result":["",true]})" ? first.pragma : "";
}

// One round of the main road of a normal client, each call on a new connection:
// whether all three were answered well within the bound, and the slowest.
struct Road {
  bool ok = false;
  double slowest_ms = 0;
  std::string miss;  // the call that missed and how, e.g. "login: no answer within the bound"
};

Road TimedRoad(std::uint16_t port, bool https, std::chrono::milliseconds bound) {
  Road road;
  const auto answered = [&](const char* name, const Answer& a, bool well) {
    road.slowest_ms = std::max(road.slowest_ms, a.ms);
    if (well && a.ms <= Ms(bound)) return true;
    road.miss = std::string(name) + ": " +
                (a.status == 0 ? std::string("no answer within the bound")
                               : std::to_string(a.status) + " " + a.body.substr(0, 80));
    return false;
  };
  // A call that got no answer within the bound counts as the bound.
  const Answer conectado = Call(port, https, "GET", kRuta + "Conectado/", "", "", bound);
  if (!answered("Conectado", conectado, conectado.status == 200)) return road;
  const Answer login = Call(port, https, "POST", kRuta + "%22LoginBDJSON%22/", Login(), conectado.pragma, bound);
  if (!answered("login", login, login.body == R"({"result":["",true]})")) return road;
  const Answer vendedores = Call(port, https, "POST", kRuta + "%22GetVendedoresJSON%22/", kVendedores,
                                 conectado.pragma, bound);
  road.ok = answered("seller list", vendedores, vendedores.status == 200);
  return road;
}

bool MainRoad(std::uint16_t port, bool https, std::chrono::milliseconds bound) {
  return TimedRoad(port, https, bound).ok;
}

// The same three calls to nginx's static file.
Road NginxRoad(std::uint16_t port, bool https, std::chrono::milliseconds bound) {
  Road road;
  for (int i = 0; i < 3; ++i) {
    const Answer a = Call(port, https, "GET", "/conectado.json", "", "", bound);
    road.slowest_ms = std::max(road.slowest_ms, a.ms);
    if (a.status != 200 || a.ms > Ms(bound)) return road;
  }
  road.ok = true;
  return road;
}

// The service program, started with the default settings and `extra` lines.
class Servicio {
 public:
  Servicio(const std::string& name, bool https, const std::string& extra, std::uint16_t relay_port = 0)
      : program_(name) {
    program_.CrearDemo();
    program_.AjustesERP(relay_port);
    program_.AjustesServicio(https, extra);
    if (https) program_.Certificados(certificates_.ServerCertFile(), certificates_.ServerKeyFile());
    program_.Arrancar();
    if (!program_.EsperarLog("Tavenor Server se ha iniciado", 60s))
      throw std::runtime_error("the service did not start: " + program_.Log());
    https_ = https;
  }
  std::uint16_t Port() const { return program_.Puerto(); }
  bool Https() const { return https_; }
  pid_t Pid() const { return program_.PidPublicado().value_or(program_.Pid()); }
  std::int64_t Kb() const { return PrivateKb(Pid()); }
  // Whether the memory watch restarted it (or it is gone).
  bool Restarted() const {
    const std::string log = program_.Log();
    return log.find("se reiniciar") != std::string::npos || log.find("Liberando memoria") != std::string::npos ||
           PrivateKb(Pid()) == 0;
  }

 private:
  TTestCertificates certificates_;
  TServicioPrograma program_;
  bool https_ = false;
};

// Samples a process's private memory every 20 ms: the highest seen.
class MemoryPeak {
 public:
  explicit MemoryPeak(std::function<std::int64_t()> read) : read_(std::move(read)), peak_(read_()) {
    thread_ = std::thread([this] {
      while (!stop_) {
        peak_ = std::max(peak_.load(), read_());
        std::this_thread::sleep_for(20ms);
      }
    });
  }
  ~MemoryPeak() { Stop(); }
  std::int64_t Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return peak_;
  }

 private:
  std::function<std::int64_t()> read_;
  std::atomic<bool> stop_{false};
  std::atomic<std::int64_t> peak_{0};
  std::thread thread_;
};

// A logged-in client that calls in its session every half second; its session is
// alive throughout when it logged in, no call met SessionExpired (403) and a call
// after the case is still answered in it.
class LoggedIn {
 public:
  explicit LoggedIn(const Servicio& s) : s_(s), session_(LogIn(s.Port(), s.Https())), start_(Clock::now()) {
    thread_ = std::thread([this] {
      while (!stop_) {
        const Answer a = Call(s_.Port(), s_.Https(), "POST", kRuta + "%22GetVendedoresJSON%22/", kVendedores, session_);
        (a.status == 200 ? ok_ : refused_)++;
        if (a.status == 403 && expired_++ == 0) first_expired_s_ = static_cast<int>(Ms(Clock::now() - start_) / 1000);
        std::this_thread::sleep_for(500ms);
      }
    });
  }
  ~LoggedIn() { Stop(); }
  std::string Stop() {
    if (!stop_.exchange(true) && thread_.joinable()) {
      thread_.join();
      alive_after_ = Call(s_.Port(), s_.Https(), "POST", kRuta + "%22GetVendedoresJSON%22/", kVendedores, session_)
                         .status == 200;
    }
    std::string session = "session alive throughout";
    if (session_.empty()) session = "NO SESSION (its login failed)";
    else if (expired_ > 0)
      session = "SESSION LOST (" + std::to_string(expired_.load()) + "x 403 SessionExpired, the first " +
                std::to_string(first_expired_s_.load()) + " s in)";
    else if (!alive_after_) session = "SESSION LOST (not answered in it after the case)";
    return std::to_string(ok_.load()) + " answered, " + std::to_string(refused_.load()) + " refused, " + session;
  }

 private:
  const Servicio& s_;
  const std::string session_;
  const Clock::time_point start_;
  std::atomic<bool> stop_{false};
  std::atomic<int> ok_{0}, refused_{0}, expired_{0}, first_expired_s_{0};
  bool alive_after_ = false;
  std::thread thread_;
};

std::vector<std::string> g_report;

void Report(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  g_report.push_back(line);
}

std::string Kb(std::int64_t kb) { return std::to_string(kb / 1000) + " MB"; }

// A memory case: `attack` runs while a logged-in client calls; peak and settled
// memory against MaxMem.
void MemoryCase(const std::string& name, const std::function<std::string(const Servicio&)>& attack) {
  Servicio s("bench_hostile_" + name, false, "");
  LoggedIn client(s);
  // The start is taken once the logged-in client's first calls opened the company.
  std::this_thread::sleep_for(2s);
  const std::int64_t start = s.Kb();
  MemoryPeak peak([&] { return s.Kb(); });
  const std::string answers = attack(s);
  const std::int64_t highest = peak.Stop();
  std::this_thread::sleep_for(5s);
  const std::int64_t settled = s.Kb();
  Report(name + ": private memory start " + Kb(start) + ", peak " + Kb(highest) + " (MaxMem " + Kb(kMaxMemKb) +
         ", peak/MaxMem " + std::to_string(highest * 100 / kMaxMemKb) + "%), settled " + Kb(settled) +
         (s.Restarted() ? ", RESTARTED" : ", not restarted") + "; attack answers: " + answers +
         "; logged-in client: " + client.Stop());
}

// "3x500, 2x503" (0: closed without an answer).
std::string StatusCounts(const std::vector<int>& statuses) {
  std::map<int, int> count;
  for (const int status : statuses) ++count[status];
  std::string text;
  for (const auto& [status, n] : count)
    text += (text.empty() ? "" : ", ") + std::to_string(n) + "x" + (status ? std::to_string(status) : "closed");
  return text;
}

std::string Ones(std::size_t bytes) {
  std::string text = "[1";
  text.reserve(bytes + 16);
  while (text.size() < bytes) text += ",1";
  return text + "]";
}

std::string ManyKeys(int count) {
  std::string text = "{";
  for (int i = 0; i < count; ++i) text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":0";
  return text + "}";
}

// A request from `source` on a new connection; the answer's status (read while
// the request goes, as the server may answer before taking all of a body), 0
// when the connection ended without one.
int Exchange(std::uint16_t port, const std::string& source, const std::string& bytes) {
  const int fd = ConnectFrom(port, source);
  if (fd < 0) return 0;
  std::string answer;
  std::size_t sent = 0;
  for (const auto end = Clock::now() + 120s; Clock::now() < end;) {
    pollfd ready{fd, static_cast<short>(POLLIN | (sent < bytes.size() ? POLLOUT : 0)), 0};
    if (::poll(&ready, 1, 1000) <= 0) continue;
    if (ready.revents & POLLIN) {
      char buffer[4096];
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      answer.append(buffer, static_cast<std::size_t>(n));
      if (answer.find("\r\n\r\n") != std::string::npos) break;
    } else if (ready.revents & POLLOUT) {
      const ssize_t n = ::send(fd, bytes.data() + sent, std::min<std::size_t>(bytes.size() - sent, 1 << 16), MSG_NOSIGNAL);
      if (n <= 0) sent = bytes.size();  // the server stopped reading: wait for its answer
      else sent += static_cast<std::size_t>(n);
    } else {
      break;
    }
  }
  ::close(fd);
  return answer.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(answer.c_str() + 9) : 0;
}

// A body without a login.
int SendBody(std::uint16_t port, const std::string& source, const std::string& body) {
  return Exchange(port, source,
                  "POST " + kRuta + "%22LoginBDJSON%22/ HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
                  "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

// Bodies sent at once, each from an address of its own.
std::vector<int> AtOnce(std::uint16_t port, const std::string& body, int count) {
  std::vector<std::future<int>> calls;
  for (int i = 0; i < count; ++i)
    calls.push_back(std::async(std::launch::async, [&, i] {
      return SendBody(port, "127.0.20." + std::to_string(i + 1), body);
    }));
  std::vector<int> statuses;
  for (auto& call : calls) statuses.push_back(call.get());
  return statuses;
}

void Bodies() {
  const std::string body = Ones(30'000'000);
  MemoryCase("30 MB bodies one after another for 60 s", [&](const Servicio& s) {
    std::vector<int> statuses;
    for (const auto end = Clock::now() + 60s; Clock::now() < end;)
      statuses.push_back(SendBody(s.Port(), "127.0.20.1", body));
    return StatusCounts(statuses);
  });
  MemoryCase("16 bodies of 30 MB at once", [&](const Servicio& s) { return StatusCounts(AtOnce(s.Port(), body, 16)); });
}

void Keys() {
  const std::string body = ManyKeys(1'000'000);
  MemoryCase("8 objects of a million keys at once",
             [&](const Servicio& s) { return StatusCounts(AtOnce(s.Port(), body, 8)); });
}

void SlowBodies() {
  Servicio s("bench_hostile_slow_bodies", false, "");
  std::vector<int> statuses;
  {
    // 17 connections from 17 addresses, declaring 30 MB each, sending just above
    // the minimum rate.
    HoldSettings slow;
    slow.port = s.Port();
    slow.kind = HoldKind::Bodies;
    slow.connections = 17;
    slow.sources = 17;
    slow.threads = 1;
    slow.post = kRuta + "%22LoginBDJSON%22/";
    slow.declared = 30'000'000;
    ConnectionHolder holder(slow);
    std::this_thread::sleep_for(10s);
    // A login carrying a 200 KB picture, as a record with a picture would.
    json record = json::parse(Login());
    record["FOTO"] = std::string(200'000, 'Q');
    for (int i = 0; i < 15; ++i) {
      const Answer a = Call(s.Port(), false, "POST", kRuta + "%22LoginBDJSON%22/", record.dump());
      statuses.push_back(a.body == R"({"result":["",true]})" ? 200 : a.status == 200 ? 500 : a.status);
      std::this_thread::sleep_for(1s);
    }
    Report("17 slow bodies of 30 MB declared (" + std::to_string(holder.Held()) +
           " held at the end): 200 KB records " + StatusCounts(statuses) + " (200: logged in)");
  }
}

// `count` connections of one kind against the service and then nginx, while a
// normal client does its main road 100 times, each call within 1 s (0.2 s
// apart); for the service, the slowest answer of the road beside the slowest of
// 100 rounds on the same service before the attackers came (its baseline).
void Hold(const std::string& name, HoldKind kind, bool tls, std::uint16_t nginx_port, pid_t nginx_pid,
          int count = 10'000) {
  const auto run = [&](const std::string& server, std::uint16_t port, const std::function<Road()>& road,
                       const std::function<std::int64_t()> memory) {
    std::string baseline;
    if (server == "service") {
      double slowest = 0;
      int within = 0;
      for (int i = 0; i < 100; ++i) {
        const Road r = road();
        slowest = std::max(slowest, r.slowest_ms);
        within += r.ok ? 1 : 0;
        std::this_thread::sleep_for(200ms);
      }
      baseline = "; without the attackers " + std::to_string(within) + " of 100, slowest answer " +
                 std::to_string(static_cast<int>(slowest)) + " ms";
    }
    const std::int64_t before = memory();
    HoldSettings settings;
    settings.port = port;
    settings.tls = tls;
    settings.kind = kind;
    settings.connections = count;
    settings.path = server == "service" ? kRuta + "Conectado/" : "/conectado.json";
    settings.post = server == "service" ? kRuta + "%22LoginBDJSON%22/" : "/conectado.json";
    ConnectionHolder holder(settings);
    for (const auto end = Clock::now() + 90s; holder.Held() < count * 95 / 100 && Clock::now() < end;)
      std::this_thread::sleep_for(100ms);
    // Past the service's memory watch's next tick, which returns freed memory.
    std::this_thread::sleep_for(12s);
    long held = 0;
    int within = 0;
    double slowest = 0;
    MemoryPeak peak(memory);
    for (int i = 0; i < 100; ++i) {
      held += holder.Held();
      const Road r = road();
      within += r.ok ? 1 : 0;
      slowest = std::max(slowest, r.slowest_ms);
      std::this_thread::sleep_for(200ms);
    }
    Report(name + (tls ? " (HTTPS)" : " (HTTP)") + ", " + server + ": " + std::to_string(held / 100) +
           " connections held on average, " + std::to_string(holder.Closed()) + " closed by the server and opened again; "
           "main road within 1 s in " + std::to_string(within) + " of 100 tries, slowest answer " +
           std::to_string(static_cast<int>(slowest)) + " ms" + baseline + "; private memory " + Kb(memory()) +
           " (peak " + Kb(peak.Stop()) + ", " + Kb(before) + " before)");
  };
  {
    Servicio s("bench_hostile_hold", tls, kind == HoldKind::Idle ? "TiempoInactividad=60000\r\n" : "");
    run("service", s.Port(), [&] { return TimedRoad(s.Port(), tls, 1s); }, [&] { return s.Kb(); });
  }
  if (nginx_port != 0)
    run("nginx", nginx_port, [&] { return NginxRoad(nginx_port, tls, 1s); },
        [&] { return NginxKb(nginx_pid); });
}

// A document of `lines` lines (catalogue articles, one a line) from a logged-in
// client on a service started afresh with its defaults (`max_mem_mb`: MaxMem
// otherwise): an order through SavePedidoJSON, or a stock count through
// SaveParteInventarioJSON. Its answer, time, the service's peak memory and what
// each line cost, whether it restarted, and the main road after it.
std::string OrderBody(int lines) {
  json order = {{"documento_", "0"}, {"cliente_", "1"}, {"vendedor_", "01"}, {"serie_", "1"},
                {"formapago_", "0"}, {"formaenvio_", "1"}, {"almacen_", "01"}, {"observaciones", ""},
                {"referencia", ""}, {"fecha", "18/04/2026 10:00:00"}, {"imp_iva", "0"}, {"imp_rec", "0"},
                {"por_dto", "0"}, {"imp_dto", "0"}, {"imp_tasas", "0"}, {"base", "0"}, {"subtotal", "0"},
                {"total", std::to_string(lines)}, {"anticipo", "0"}, {"fecha_vigencia", "01/01/1900"},
                {"lineas_documento", json::array()}, {"anticipos", json::array()}, {"crear_tarifas", "false"}};
  for (int i = 0; i < lines; ++i) {
    char article[16];
    std::snprintf(article, sizeof article, "A%05d", 1 + i % 300);
    order["lineas_documento"].push_back({{"articulo_", article}, {"concepto", "Artículo"}, {"cantidad", "1"},
                                         {"precio", "1"}, {"iva_", "21"}, {"por_iva", "21"}, {"por_rec", "0"},
                                         {"imp_iva", "0"}, {"por_dto", "0"}, {"imp_dto", "0"}, {"imp_rec", "0"},
                                         {"imp_tasas", "0"}, {"base", "0"}, {"total", "0"},
                                         {"observaciones", ""}, {"tipo_", "0"}});
  }
  return json{{"_parameters", {order, ""}}}.dump();
}

std::string CountBody(int lines) {
  json count = {{"serie_", "7"},        {"fecha", "20/04/2026 10:00:00"}, {"referencia", "BENCH"},
                {"almacen_origen_", "01"}, {"vendedor_", "01"},          {"coste", "0"},
                {"valor", "0"},          {"observaciones", ""},           {"recalcular_stock", "0"},
                {"lineas_documento", json::array()}, {"validar", "false"}};
  for (int i = 0; i < lines; ++i) {
    char article[16];
    std::snprintf(article, sizeof article, "A%05d", 1 + i % 300);
    count["lineas_documento"].push_back({{"articulo_", article}, {"concepto", "Artículo"}, {"stock_final", "5"},
                                         {"precio", "2"}, {"coste", "1"}, {"stock_inicial", "4"},
                                         {"observaciones", ""}});
  }
  return count.dump();  // its one parameter, as the body
}

void BigDocument(bool stock_count, int lines, int max_mem_mb) {
  Servicio s("bench_hostile_big_document", false,
             max_mem_mb > 0 ? "MaxMem=" + std::to_string(max_mem_mb) + "\r\n" : "");
  const std::int64_t max_mem_kb = max_mem_mb > 0 ? max_mem_mb * 1000LL : kMaxMemKb;
  const std::string session = LogIn(s.Port(), false);
  const std::string body = stock_count ? CountBody(lines) : OrderBody(lines);
  const std::string method = stock_count ? "%22SaveParteInventarioJSON%22/" : "%22SavePedidoJSON%22/";
  const pid_t pid = s.Pid();
  const std::int64_t start = s.Kb();
  MemoryPeak peak([&] { return s.Kb(); });
  const Answer a = Call(s.Port(), false, "POST", kRuta + method, body, session, 600s);
  const std::int64_t highest = peak.Stop();
  std::this_thread::sleep_for(12s);  // the memory watch's tick
  const Road after = TimedRoad(s.Port(), false, 1s);
  Report(std::to_string(lines) + "-line " + (stock_count ? "stock count" : "order") + " (" +
         std::to_string(body.size() / 1000) + " KB, MaxMem " + Kb(max_mem_kb) + "): answered " +
         std::to_string(a.status) + " " + a.body.substr(0, 200) + " in " + std::to_string(static_cast<int>(a.ms)) +
         " ms; private memory start " + Kb(start) + ", peak " + Kb(highest) + " (" +
         std::to_string((highest - start) * 1000 / lines) + " bytes a line, peak above start / body " +
         std::to_string((highest - start) * 10240 / static_cast<std::int64_t>(body.size()) / 10.0).substr(0, 4) +
         "), settled " + Kb(s.Kb()) + (s.Restarted() || s.Pid() != pid ? ", RESTARTED" : ", not restarted") +
         "; the main road after it " + (after.ok ? "served" : "NOT served"));
}

void BigOrders() {
  BigDocument(false, 1'000, 0);
  BigDocument(false, 20'000, 0);
}

// `count` connections from 200 addresses, each declaring a body of `declared`
// bytes and sending `rate` bytes of it a second, for 150 s, on a service started
// afresh with its defaults; a logged-in client calls in its session every half
// second and a normal client does its main road (each call on a new connection,
// 0.2 s apart) before the attack (its baseline) and throughout it.
void Uploads(int count, std::size_t declared, std::size_t rate) {
  Servicio s("bench_hostile_uploads", false, "");
  const pid_t pid = s.Pid();
  LoggedIn client(s);
  double base_slowest = 0;
  for (int i = 0; i < 50; ++i) {
    base_slowest = std::max(base_slowest, TimedRoad(s.Port(), false, 1s).slowest_ms);
    std::this_thread::sleep_for(200ms);
  }
  const std::int64_t start = s.Kb();
  MemoryPeak peak([&] { return s.Kb(); });
  HoldSettings settings;
  settings.port = s.Port();
  settings.kind = HoldKind::Bodies;
  settings.connections = count;
  settings.post = kRuta + "%22LoginBDJSON%22/";
  settings.declared = declared;
  settings.rate = rate;
  ConnectionHolder holder(settings);
  long held = 0;
  int rounds = 0, within = 0;
  double slowest = 0;
  std::map<std::string, int> misses;
  for (const auto end = Clock::now() + 150s; Clock::now() < end; ++rounds) {
    held += holder.Held();
    const auto began = Clock::now();
    const Road r = TimedRoad(s.Port(), false, 1s);
    // When slow rounds happened (the monotonic clock's seconds, as perf and the
    // kernel's traces give them), to be laid beside a trace of the service.
    if (!r.ok || r.slowest_ms > 700)
      std::fprintf(stderr, "slow round %.3f-%.3f: %s (slowest %d ms)\n",
                   std::chrono::duration<double>(began.time_since_epoch()).count(),
                   std::chrono::duration<double>(Clock::now().time_since_epoch()).count(),
                   r.ok ? "answered" : r.miss.c_str(), static_cast<int>(r.slowest_ms));
    within += r.ok ? 1 : 0;
    if (!r.ok) ++misses[r.miss];
    slowest = std::max(slowest, r.slowest_ms);
    std::this_thread::sleep_for(200ms);
  }
  std::string missed;
  for (const auto& [what, n] : misses) missed += (missed.empty() ? " (" : "; ") + std::to_string(n) + "x " + what;
  if (!missed.empty()) missed += ")";
  const long closed = holder.Closed();
  const std::int64_t highest = peak.Stop();
  const std::string logged_in = client.Stop();
  Report(std::to_string(count) + " slow bodies of " + std::to_string(declared / 1000) + " KB declared at " +
         std::to_string(rate) + " B/s for 150 s: " + std::to_string(held / std::max(rounds, 1)) +
         " held on average, " + std::to_string(closed) + " closed by the service and opened again; main road within 1 s in " +
         std::to_string(within) + " of " + std::to_string(rounds) + missed + ", slowest answer " +
         std::to_string(static_cast<int>(slowest)) + " ms (without the attackers " +
         std::to_string(static_cast<int>(base_slowest)) + " ms); private memory start " + Kb(start) + ", peak " +
         Kb(highest) + " (" + (highest < kMaxMemKb ? "below" : "NOT BELOW") + " MaxMem " + Kb(kMaxMemKb) + "), " +
         (s.Pid() == pid ? "pid unchanged" : "PID CHANGED") +
         (s.Restarted() ? ", RESTARTED" : ", no restart in the log") + "; logged-in client: " + logged_in);
}

// A 200 MB picture under the folders the service serves, asked for by both
// picture methods; then a 20 MB attachment stored and read back: the service's
// peak memory beside the file's size.
void BigFiles() {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tavenor-bench-pictures";
  std::filesystem::create_directories(folder);
  {
    // A JPEG that declares 12,000 x 12,000 pixels, then 200 MB (a sparse file).
    std::ofstream picture(folder / "enorme.jpg", std::ios::binary);
    picture << std::string("\xFF\xD8\xFF\xC0\x00\x11\x08\x2E\xE0\x2E\xE0\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 21);
  }
  std::filesystem::resize_file(folder / "enorme.jpg", 200'000'000);
  Servicio s("bench_hostile_big_files", false,
             "MaxMBDoc=25\r\n[Rutas ERP]\r\nC:\\Imagenes=" + folder.string() + "\r\n");
  const auto measured = [&](const std::string& what, const std::function<std::string()>& call) {
    const std::int64_t start = s.Kb();
    MemoryPeak peak([&] { return s.Kb(); });
    const std::string answer = call();
    const std::int64_t highest = peak.Stop();
    Report(what + ": " + answer + "; private memory start " + Kb(start) + ", peak " + Kb(highest) + ", after " +
           Kb(s.Kb()) + (s.Restarted() ? ", RESTARTED" : ", not restarted"));
  };
  measured("200 MB picture, GetImagenJSON", [&] {
    const Answer a = Call(s.Port(), false, "POST", kRuta + "%22GetImagenJSON%22/",
                          json{{"_parameters", {"C:\\Imagenes\\enorme.jpg", "2000-01-01 00:00:00.000", ""}}}.dump());
    return std::to_string(a.status) + " " + a.body.substr(0, 120);
  });
  measured("200 MB picture, GetImagen", [&] {
    const Answer a = Call(s.Port(), false, "GET", kRuta + "GetImagen/C%3A%5CImagenes%5Cenorme.jpg/");
    return std::to_string(a.status) + ", " + std::to_string(a.body.size()) + " bytes";
  });
  std::filesystem::remove_all(folder);

  const std::string session = LogIn(s.Port(), false);
  std::string bytes(20'000'000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
  const json key = {{"FIELD_TIPO", "10"}, {"FIELD_SERIE", "1"}, {"FIELD_DOCUMENTO", "801"}};
  measured("20 MB attachment, SaveFicheroJSON", [&] {
    json data = key;
    data["FIELD_FICHERO"] = EncodeBase64(bytes);
    data["FIELD_DESCRIPCION"] = "grande.bin";
    const std::string body = json{{"_parameters", {data, ""}}}.dump();
    const Answer a = Call(s.Port(), false, "POST", kRuta + "%22SaveFicheroJSON%22/", body, session, 120s);
    return std::to_string(a.status) + " " + a.body.substr(0, 120) + " (body " + std::to_string(body.size() / 1000) +
           " KB)";
  });
  measured("20 MB attachment, GetFicheroJSON", [&] {
    json data = key;
    data["FIELD_FICHERO"] = "grande.bin";
    data["FIELD_FECHA"] = "01/01/2000";
    const Answer a = Call(s.Port(), false, "POST", kRuta + "%22GetFicheroJSON%22/",
                          json{{"_parameters", {json::object(), data, ""}}}.dump(), session, 120s);
    std::string read;
    try {
      read = DecodeBase64(json::parse(a.body)["result"][1]["fichero"].get<std::string>());
    } catch (const std::exception&) {
    }
    return std::to_string(a.status) + ", read back " + (read == bytes ? "whole" : "NOT whole");
  });
}

// The store full of logged-in sessions, then fresh logins in a stream of
// session-less calls: each fresh login's session must serve its first call.
void Sessions() {
  const struct {
    const char* name;
    const char* settings;
    int logins;
    bool many_accounts;
  } cases[] = {{"one account", "MaxSesiones=400\r\n", 600, false},
               {"eight accounts", "MaxSesiones=2000\r\n", 2400, true}};
  for (const auto& c : cases) {
    Servicio s("bench_hostile_sessions", false, c.settings);
    const char* users[][2] = {{"ana", "ana123"}, {"luis", "luis123"}, {"marta", "marta123"}, {"admin", "admin"}};
    const char* companies[] = {"EMPRESA DEMO", "EMPRESA PRUEBAS"};
    std::atomic<int> filled{0};
    std::vector<std::thread> fill;
    for (int t = 0; t < 8; ++t)
      fill.emplace_back([&, t] {
        for (int i = t; i < c.logins; i += 8) {
          const int account = c.many_accounts ? i % 8 : 0;
          if (!LogIn(s.Port(), false, Login(users[account % 4][0], users[account % 4][1], companies[account / 4])).empty())
            ++filled;
        }
      });
    for (auto& t : fill) t.join();
    std::atomic<bool> stop{false};
    std::atomic<long> stream{0};
    std::vector<std::thread> conectado;
    // Session-less calls from four other addresses.
    for (int t = 0; t < 4; ++t)
      conectado.emplace_back([&, t] {
        const std::string request = "GET " + kRuta + "Conectado/ HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
        while (!stop) {
          Exchange(s.Port(), "127.0.30." + std::to_string(t + 1), request);
          ++stream;
        }
      });
    // A fresh login (its call makes the session), then its first call.
    int served = 0, after_conectado = 0;
    for (int i = 0; i < 100; ++i) {
      const Answer login = Call(s.Port(), false, "POST", kRuta + "%22LoginBDJSON%22/", Login());
      const Answer first = Call(s.Port(), false, "POST", kRuta + "%22GetVendedoresJSON%22/", kVendedores, login.pragma);
      served += login.body == R"({"result":["",true]})" && first.status == 200 ? 1 : 0;
      // A client that takes a session with Conectado before it logs in.
      const std::string session = LogIn(s.Port(), false);
      const Answer next = Call(s.Port(), false, "POST", kRuta + "%22GetVendedoresJSON%22/", kVendedores, session);
      after_conectado += !session.empty() && next.status == 200 ? 1 : 0;
    }
    stop = true;
    for (auto& t : conectado) t.join();
    std::string setting = c.settings;
    setting.erase(setting.find('\r'));
    Report(std::string("sessions, store full of logged-in sessions of ") + c.name + " (" + setting + ", " +
           std::to_string(filled.load()) + " logins): a fresh login's session served its first call in " +
           std::to_string(served) + " of 100 tries (a login in a session taken with Conectado before: " +
           std::to_string(after_conectado) + " of 100), amid " + std::to_string(stream.load()) + " session-less calls");
  }
}

// The system database behind a relay that cuts, then stalls.
void Stall() {
  const TFirebirdTestEnv& env = TFirebirdTestEnv::Get();
  TTcpRelay relay(env.host, static_cast<std::uint16_t>(env.port));
  Servicio s("bench_hostile_stall", false, "[Firebird]\r\nTimeoutConexion=5000\r\nTimeoutSentencia=10000\r\n",
             relay.Port());
  MainRoad(s.Port(), false, 30s);
  for (const TTcpRelay::Mode mode : {TTcpRelay::Mode::Cut, TTcpRelay::Mode::Stall}) {
    relay.SetMode(mode);
    std::vector<std::future<Answer>> calls;
    for (int i = 0; i < 60; ++i)
      calls.push_back(std::async(std::launch::async, [&, i] {
        return i % 3 ? Call(s.Port(), false, "GET", kRuta + "GetListaBDJSON/", "", "", 120s)
                     : Call(s.Port(), false, "POST", kRuta + "%22LoginBDJSON%22/", Login(), "", 120s);
      }));
    double conectado = 0;
    for (int i = 0; i < 20; ++i) conectado = std::max(conectado, Call(s.Port(), false, "GET", kRuta + "Conectado/").ms);
    double slowest = 0;
    std::vector<int> statuses;
    for (auto& call : calls) {
      const Answer a = call.get();
      slowest = std::max(slowest, a.ms);
      statuses.push_back(a.status);
    }
    relay.SetMode(TTcpRelay::Mode::Pass);
    const auto back = Clock::now();
    while (!MainRoad(s.Port(), false, 30s) && Clock::now() - back < 120s) std::this_thread::sleep_for(10ms);
    Report(std::string("database ") + (mode == TTcpRelay::Mode::Cut ? "cut" : "stalled") +
           " (TimeoutSentencia 10 s): 60 calls at once, slowest " + std::to_string(static_cast<int>(slowest)) +
           " ms, answers " + StatusCounts(statuses) + "; Conectado meanwhile at most " +
           std::to_string(static_cast<int>(conectado)) + " ms; the main road served again " +
           std::to_string(static_cast<int>(Ms(Clock::now() - back))) + " ms after the database answered");
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::set<std::string> cases;
  std::uint16_t nginx_port = 0, nginx_tls_port = 0;
  pid_t nginx_pid = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i], value = argv[i + 1];
    if (option == "--case") cases.insert(value);
    else if (option == "--nginx-port") nginx_port = static_cast<std::uint16_t>(std::stoi(value));
    else if (option == "--nginx-tls-port") nginx_tls_port = static_cast<std::uint16_t>(std::stoi(value));
    else if (option == "--nginx-pid") nginx_pid = std::stoi(value);
  }
  const auto wanted = [&](const char* name) { return cases.empty() || cases.contains(name); };
  // Parameterised cases: uploads:<connections>:<declared bytes>:<bytes a second>,
  // order:<lines>[:<MaxMem MB>], count:<lines>[:<MaxMem MB>].
  const auto fields = [](const std::string& name) {
    std::vector<long> values;
    for (std::size_t at = name.find(':'); at != std::string::npos; at = name.find(':', at + 1))
      values.push_back(std::stol(name.substr(at + 1)));
    return values;
  };
  if (!RaiseOpenFiles(wanted("hold-bodies-19000") ? 22'000 : 12'000)) {
    std::fprintf(stderr, "the bench needs 12,000 open files (22,000 for 19,000 connections)\n");
    return 2;
  }
  Poco::Net::initializeSSL();
  try {
    if (wanted("bodies")) Bodies();
    if (wanted("keys")) Keys();
    if (wanted("slow-bodies")) SlowBodies();
    if (wanted("hold-heads")) Hold("10,000 slow heads", HoldKind::Heads, false, nginx_port, nginx_pid);
    if (wanted("hold-bodies")) Hold("10,000 slow bodies", HoldKind::Bodies, false, nginx_port, nginx_pid);
    if (wanted("hold-bodies-19000"))
      Hold("19,000 slow bodies", HoldKind::Bodies, false, nginx_port, nginx_pid, 19'000);
    if (wanted("hold-idle")) Hold("10,000 idle kept-alive connections", HoldKind::Idle, false, nginx_port, nginx_pid);
    if (wanted("hold-idle-tls"))
      Hold("10,000 idle kept-alive connections", HoldKind::Idle, true, nginx_tls_port, nginx_pid);
    if (wanted("big-orders")) BigOrders();
    if (wanted("big-files")) BigFiles();
    if (wanted("sessions")) Sessions();
    if (wanted("stall")) Stall();
    for (const std::string& name : cases) {
      const std::vector<long> v = fields(name);
      if (name.rfind("uploads:", 0) == 0 && v.size() == 3)
        Uploads(static_cast<int>(v[0]), static_cast<std::size_t>(v[1]), static_cast<std::size_t>(v[2]));
      else if ((name.rfind("order:", 0) == 0 || name.rfind("count:", 0) == 0) && !v.empty())
        BigDocument(name[0] == 'c', static_cast<int>(v[0]), v.size() > 1 ? static_cast<int>(v[1]) : 0);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "error: %s\n", e.what());
    return 1;
  }
  std::printf("\nSummary\n");
  for (const std::string& line : g_report) std::printf("- %s\n", line.c_str());
  return 0;
}
