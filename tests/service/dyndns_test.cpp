// The public-IP check and the No-IP update against local HTTPS servers: an echo
// service, an update service and a server that never answers.
#include <gtest/gtest.h>

#include "tests/support/manual_clock.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/rtl/base64.h"
#include "platform/rtl/ini_file.h"
#include "platform/rtl/uue.h"
#include "service/dyndns.h"
#include "service/ip_publica.h"
#include "tests/support/local_http_server.h"
#include "tests/support/silent_server.h"
#include "tests/support/test_certificates.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kRutaEco = "/datasnap/rest/TOrvel/GetMyIP";
constexpr const char* kIPEco = "203.0.113.7";

struct TRegistro {
  int nivel;
  std::string usuario, bd, mensaje;
};

std::string RespuestaEco(const std::string& ip) { return R"({"result":[")" + ip + R"("]})"; }

// The "myip" value of an update request, percent-decoded.
std::string MyIp(const TRecordedRequest& request) {
  const auto at = request.Uri.find("&myip=");
  if (at == std::string::npos) return {};
  std::string ip;
  for (std::size_t i = at + 6; i < request.Uri.size(); ++i) {
    if (request.Uri[i] == '%' && i + 2 < request.Uri.size()) {
      ip += static_cast<char>(std::stoi(request.Uri.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      ip += request.Uri[i];
    }
  }
  return ip;
}

class NoIpTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { certificados_ = std::make_unique<TTestCertificates>(); }
  static void TearDownTestSuite() { certificados_.reset(); }

  void SetUp() override {
    ajustes_.UrlServicioIP = eco_.BaseUrl();
    ajustes_.UrlNoIp = noip_.BaseUrl() + "/nic/update";
    ajustes_.Host = "casa.example.net";
    ajustes_.Usuario = "usuario";
    ajustes_.PasswordUUE = EncodeUUE("secreto");
    ajustes_.TimeoutConexion = 2000ms;
    ajustes_.TimeoutLectura = 2000ms;
    ajustes_.FicheroCA = certificados_->CAFile();

    eco_.SetHandler([this](const TRecordedRequest&) {
      std::lock_guard lock(mutex_);
      return TScriptedReply{200, {}, RespuestaEco(ipEco_), "application/json"};
    });
    noip_.SetHandler([](const TRecordedRequest& request) {
      return TScriptedReply{200, {}, "nochg " + MyIp(request)};
    });

    TTareaIPPublica::TEntorno entorno;
    entorno.ajustes = [this] {
      std::lock_guard lock(mutex_);
      return ajustes_;
    };
    entorno.reloj = &reloj_;
    entorno.log = [this](int nivel, const std::string& usuario, const std::string& bd, const std::string& mensaje) {
      std::lock_guard lock(mutex_);
      registros_.push_back({nivel, usuario, bd, mensaje});
    };
    tarea_ = std::make_unique<TTareaIPPublica>(ipPublica_, ipPublicaAnterior_, std::move(entorno));
  }

  // The task's callbacks use the members below: stop it before they go.
  void TearDown() override { tarea_.reset(); }

  // One timer tick, waited for.
  void Ciclo() {
    tarea_->Tick();
    tarea_->Esperar();
  }

  void CambiarIPEco(const std::string& ip) {
    std::lock_guard lock(mutex_);
    ipEco_ = ip;
  }
  void Avanzar(std::chrono::minutes minutos) { reloj_.Advance(minutos); }
  std::vector<TRegistro> Registros() {
    std::lock_guard lock(mutex_);
    return registros_;
  }

  static std::unique_ptr<TTestCertificates> certificados_;
  TLocalHttpsServer eco_{*certificados_};
  TLocalHttpsServer noip_{*certificados_};
  TAjustesNoIp ajustes_;
  std::string ipPublica_;
  std::string ipPublicaAnterior_;
  std::unique_ptr<TTareaIPPublica> tarea_;

 private:
  std::mutex mutex_;
  std::string ipEco_ = kIPEco;
  TManualClock reloj_;
  std::vector<TRegistro> registros_;
};

std::unique_ptr<TTestCertificates> NoIpTest::certificados_;

// --- The update's answers -------------------------------------------------------

enum class TSiguiente {
  SiguienteTick,      // the same address is sent again at the next tick
  CambioDeDireccion,  // not again until the echo service reports another address
  Tras911,            // not before 30 minutes, whatever the address
};

struct TCasoRespuesta {
  const char* nombre;
  int status;
  std::string cuerpo;
  bool silencioso;  // the update server never answers (read time-out)
  std::optional<int> nivel;  // the one record logged, if any
  std::string mensaje;       // its text (a prefix when `silencioso`)
  std::string ipPublica;
  std::string ipPublicaAnterior;
  TSiguiente siguiente;
};

void PrintTo(const TCasoRespuesta& caso, std::ostream* os) { *os << caso.nombre; }

const std::string kRechazo = "Servidor No-ip no actualizado.  Error ";

const TCasoRespuesta kCasosRespuesta[] = {
    {"good", 200, "good 203.0.113.7", false, 2, "Servidor No-ip actualizado: La IP ha cambiado a 203.0.113.7",
     kIPEco, kIPEco, TSiguiente::CambioDeDireccion},
    // The name now points elsewhere than the echo's address, so the next tick sends again.
    {"good_otra", 200, "good 203.0.113.8\r\n", false, 2,
     "Servidor No-ip actualizado: La IP ha cambiado a 203.0.113.8", "203.0.113.8", "203.0.113.8",
     TSiguiente::SiguienteTick},
    {"nochg", 200, "nochg 203.0.113.7\r\n", false, std::nullopt, "", kIPEco, kIPEco, TSiguiente::CambioDeDireccion},
    {"nochg_ipv6", 200, "nochg 2001:db8::7", false, std::nullopt, "", "2001:db8::7", "2001:db8::7",
     TSiguiente::SiguienteTick},
    {"badauth", 200, "badauth", false, 1, kRechazo + "badauth", kIPEco, kIPEco, TSiguiente::CambioDeDireccion},
    {"nohost", 200, "nohost\r\n", false, 1, kRechazo + "nohost", kIPEco, kIPEco, TSiguiente::CambioDeDireccion},
    {"abuse", 200, "abuse", false, 1, kRechazo + "abuse", kIPEco, kIPEco, TSiguiente::CambioDeDireccion},
    {"donator", 200, "!donator", false, 1, kRechazo + "!donator", kIPEco, kIPEco, TSiguiente::CambioDeDireccion},
    {"badagent", 200, "badagent", false, 1, kRechazo + "badagent", kIPEco, kIPEco, TSiguiente::CambioDeDireccion},
    {"servidor911", 200, "911", false, 1, kRechazo + "911", kIPEco, "", TSiguiente::Tras911},
    {"basura", 200, "<html>hola</html>", false, 1, kRechazo + "<html>hola</html>", kIPEco, kIPEco,
     TSiguiente::CambioDeDireccion},
    {"good_sin_ip", 200, "good hola", false, 1, kRechazo + "good hola", kIPEco, kIPEco,
     TSiguiente::CambioDeDireccion},
    {"nochg_solo", 200, "nochg", false, 1, kRechazo + "nochg", kIPEco, kIPEco, TSiguiente::CambioDeDireccion},
    {"http500", 500, "fallo", false, 1, "Error actualizando ip: HTTP 500 Internal Server Error", kIPEco, "",
     TSiguiente::SiguienteTick},
    {"http202", 202, "en cola", false, 1, "No se ha podido actualizar la IP. Error: en cola", kIPEco, "",
     TSiguiente::SiguienteTick},
    {"timeout", 0, "", true, 1, "Error actualizando ip: ", kIPEco, "", TSiguiente::SiguienteTick},
};

class RespuestaNoIpTest : public NoIpTest, public ::testing::WithParamInterface<TCasoRespuesta> {
 protected:
  void SetUp() override {
    NoIpTest::SetUp();
    if (GetParam().silencioso) {
      silencioso_.emplace();
      ajustes_.UrlNoIp = "https://127.0.0.1:" + std::to_string(silencioso_->Port()) + "/nic/update";
      ajustes_.TimeoutConexion = ajustes_.TimeoutLectura = 300ms;
    } else {
      noip_.Enqueue({GetParam().status, {}, GetParam().cuerpo});
    }
  }

  // Update attempts so far: the requests recorded, or the failures logged when
  // the server never answers.
  std::size_t Intentos() {
    if (!silencioso_) return noip_.Requests().size();
    std::size_t n = 0;
    for (const auto& r : Registros()) n += r.mensaje.rfind("Error actualizando ip: ", 0) == 0;
    return n;
  }

  std::optional<TSilentServer> silencioso_;
};

TEST_P(RespuestaNoIpTest, LogsKeepsTheAddressesAndSchedulesTheNextTry) {
  const TCasoRespuesta& caso = GetParam();
  Ciclo();

  if (!caso.silencioso) {
    const auto peticiones = noip_.Requests();
    ASSERT_EQ(peticiones.size(), 1u);
    EXPECT_EQ(MyIp(peticiones[0]), kIPEco);
  }
  const auto registros = Registros();
  if (caso.nivel) {
    ASSERT_EQ(registros.size(), 1u);
    EXPECT_EQ(registros[0].nivel, *caso.nivel);
    EXPECT_EQ(registros[0].usuario, "Sistema");
    EXPECT_EQ(registros[0].bd, "-");
    if (caso.silencioso)
      EXPECT_EQ(registros[0].mensaje.rfind(caso.mensaje, 0), 0u) << registros[0].mensaje;
    else
      EXPECT_EQ(registros[0].mensaje, caso.mensaje);
  } else {
    EXPECT_TRUE(registros.empty());
  }
  EXPECT_EQ(ipPublica_, caso.ipPublica);
  EXPECT_EQ(ipPublicaAnterior_, caso.ipPublicaAnterior);

  switch (caso.siguiente) {
    case TSiguiente::SiguienteTick:
      Ciclo();
      EXPECT_EQ(Intentos(), 2u);
      break;
    case TSiguiente::CambioDeDireccion:
      Ciclo();
      Avanzar(60min);
      Ciclo();
      EXPECT_EQ(Intentos(), 1u) << "the same address was sent again";
      EXPECT_EQ(Registros().size(), registros.size()) << "a refusal is logged once";
      CambiarIPEco("203.0.113.9");
      Ciclo();
      ASSERT_EQ(Intentos(), 2u);
      EXPECT_EQ(MyIp(noip_.Requests()[1]), "203.0.113.9");
      break;
    case TSiguiente::Tras911:
      CambiarIPEco("203.0.113.9");  // not even a new address is sent before the wait is over
      Ciclo();
      Avanzar(29min);
      Ciclo();
      EXPECT_EQ(Intentos(), 1u);
      Avanzar(1min);
      Ciclo();
      ASSERT_EQ(Intentos(), 2u);
      EXPECT_EQ(MyIp(noip_.Requests()[1]), "203.0.113.9");
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Respuestas, RespuestaNoIpTest, ::testing::ValuesIn(kCasosRespuesta),
                         [](const auto& info) { return std::string(info.param.nombre); });

// --- The echo service's answers -------------------------------------------------

struct TCasoEco {
  const char* nombre;
  int status;
  std::string cuerpo;
  std::string ipPublica;  // after the check; both addresses start at 198.51.100.1
  bool actualiza;         // an update request follows
};

void PrintTo(const TCasoEco& caso, std::ostream* os) { *os << caso.nombre; }

const TCasoEco kCasosEco[] = {
    {"ipv4", 200, RespuestaEco("203.0.113.7"), "203.0.113.7", true},
    {"ipv6", 200, RespuestaEco("2001:db8::7"), "2001:db8::7", true},
    {"misma_ip", 200, RespuestaEco("198.51.100.1"), "198.51.100.1", false},
    {"texto", 200, RespuestaEco("hola"), "198.51.100.1", false},
    {"ip_con_blanco", 200, RespuestaEco("203.0.113.7 "), "198.51.100.1", false},
    {"ip_con_puerto", 200, RespuestaEco("203.0.113.7:80"), "198.51.100.1", false},
    {"numero", 200, R"({"result":[7]})", "198.51.100.1", false},
    {"lista_vacia", 200, R"({"result":[]})", "198.51.100.1", false},
    {"sin_result", 200, R"({"resultado":["203.0.113.7"]})", "198.51.100.1", false},
    {"no_json", 200, "203.0.113.7", "198.51.100.1", false},
    {"http202", 202, RespuestaEco("203.0.113.7"), "", false},
    {"http500", 500, RespuestaEco("203.0.113.7"), "198.51.100.1", false},
    {"http404", 404, "", "198.51.100.1", false},
};

class EcoTest : public NoIpTest, public ::testing::WithParamInterface<TCasoEco> {};

TEST_P(EcoTest, AcceptsOnlyAnIPAddressAndLogsNothing) {
  const TCasoEco& caso = GetParam();
  ipPublica_ = ipPublicaAnterior_ = "198.51.100.1";
  eco_.Enqueue({caso.status, {}, caso.cuerpo, "application/json"});

  Ciclo();

  const auto peticiones = eco_.Requests();
  ASSERT_EQ(peticiones.size(), 1u);
  EXPECT_EQ(peticiones[0].Uri, kRutaEco);
  EXPECT_EQ(ipPublica_, caso.ipPublica);
  EXPECT_EQ(noip_.Requests().size(), caso.actualiza ? 1u : 0u);
  EXPECT_EQ(ipPublicaAnterior_, caso.actualiza ? caso.ipPublica : "198.51.100.1");
  EXPECT_TRUE(Registros().empty());
}

INSTANTIATE_TEST_SUITE_P(Respuestas, EcoTest, ::testing::ValuesIn(kCasosEco),
                         [](const auto& info) { return std::string(info.param.nombre); });

TEST_F(NoIpTest, AnEchoServiceThatNeverAnswersChangesNothing) {
  TSilentServer mudo;
  ajustes_.UrlServicioIP = "https://127.0.0.1:" + std::to_string(mudo.Port());
  ajustes_.TimeoutConexion = ajustes_.TimeoutLectura = 300ms;
  ipPublica_ = "198.51.100.1";

  Ciclo();

  EXPECT_EQ(ipPublica_, "198.51.100.1");
  EXPECT_TRUE(noip_.Requests().empty());
  EXPECT_TRUE(Registros().empty());
}

TEST_F(NoIpTest, AnEchoServerWithAnUntrustedCertificateIsNotBelieved) {
  ajustes_.FicheroCA.clear();
  Ciclo();
  EXPECT_EQ(eco_.Requests().size(), 0u);
  EXPECT_TRUE(ipPublica_.empty());
  EXPECT_TRUE(noip_.Requests().empty());
}

TEST_F(NoIpTest, WithoutAnEchoAddressNothingIsCheckedAndThatIsLoggedOnce) {
  ajustes_.UrlServicioIP.clear();
  Ciclo();
  Ciclo();

  const auto registros = Registros();
  ASSERT_EQ(registros.size(), 1u);
  EXPECT_EQ(registros[0].nivel, 2);
  EXPECT_EQ(registros[0].mensaje, "Sin dirección del servicio de IP pública: no se comprueba la IP");
  EXPECT_TRUE(eco_.Requests().empty());
  EXPECT_TRUE(noip_.Requests().empty());
  EXPECT_TRUE(ipPublica_.empty());
}

// --- The request itself -----------------------------------------------------------

class TCarpetaTemporal {
 public:
  TCarpetaTemporal() {
    char plantilla[] = "/tmp/dyndns_test_XXXXXX";
    const char* ruta = mkdtemp(plantilla);
    if (ruta == nullptr) throw std::runtime_error("mkdtemp failed");
    ruta_ = ruta;
  }
  ~TCarpetaTemporal() { std::filesystem::remove_all(ruta_); }
  std::string Ruta(const std::string& nombre) const { return ruta_ + "/" + nombre; }

 private:
  std::string ruta_;
};

TEST_F(NoIpTest, TheUpdateCarriesTheAccountInTheHeaderAndEncodesTheQuery) {
  const std::string password = "pa:ss wörd&";
  TCarpetaTemporal carpeta;
  TIniFile ini(carpeta.Ruta("Quenvar.ini"));
  ini.WriteString("No-Ip", "UrlServicioIP", eco_.BaseUrl() + "/");
  ini.WriteString("No-Ip", "UrlNoIp", ajustes_.UrlNoIp);
  ini.WriteString("No-Ip", "Host", "mi casa&myip=1.2.3.4");
  ini.WriteString("No-Ip", "Usuario", "yo@example.com");
  ini.WriteString("No-Ip", "Password", EncodeUUE(password));
  ini.WriteString("No-Ip", "Contacto", "soporte@example.com");
  ini.WriteString("No-Ip", "FicheroCA", certificados_->CAFile());
  ajustes_ = LeerAjustesNoIp(ini);

  Ciclo();

  const auto ecos = eco_.Requests();
  ASSERT_EQ(ecos.size(), 1u);
  EXPECT_EQ(ecos[0].Uri, kRutaEco);
  EXPECT_EQ(ecos[0].Header("Authorization"), "");
  EXPECT_EQ(ecos[0].Header("User-Agent"), "Tavenor/4.0 soporte@example.com");

  const auto peticiones = noip_.Requests();
  ASSERT_EQ(peticiones.size(), 1u);
  const TRecordedRequest& p = peticiones[0];
  EXPECT_EQ(p.Method, "GET");
  EXPECT_EQ(p.Uri, "/nic/update?hostname=mi%20casa%26myip%3D1.2.3.4&myip=203.0.113.7");
  EXPECT_EQ(p.Header("Authorization"), "Basic " + EncodeBase64("yo@example.com:" + password));
  EXPECT_EQ(p.Header("User-Agent"), "Tavenor/4.0 soporte@example.com");
  for (const std::string secreto : {"yo@", "yo%40", "pa:ss", "pa%3Ass"})
    EXPECT_EQ(p.Uri.find(secreto), std::string::npos) << secreto;
  for (const auto& r : Registros()) EXPECT_EQ(r.mensaje.find("pa:ss"), std::string::npos);
  EXPECT_EQ(ipPublicaAnterior_, kIPEco);
}

TEST(LeerAjustesNoIpTest, AnEmptyFileGivesTheDefaults) {
  TCarpetaTemporal carpeta;
  const TAjustesNoIp a = LeerAjustesNoIp(TIniFile(carpeta.Ruta("Quenvar.ini")));
  EXPECT_EQ(a.UrlNoIp, "https://dynupdate.no-ip.com/nic/update");
  EXPECT_EQ(a.UrlServicioIP, "");
  EXPECT_EQ(a.TimeoutConexion, 10000ms);
  EXPECT_EQ(a.TimeoutLectura, 20000ms);
}

TEST_F(NoIpTest, APasswordThatDoesNotDecodeSendsNothingAndIsRetried) {
  ajustes_.PasswordUUE = "~~~~";
  Ciclo();
  Ciclo();

  EXPECT_TRUE(noip_.Requests().empty());
  const auto registros = Registros();
  ASSERT_EQ(registros.size(), 2u);
  EXPECT_EQ(registros[0].nivel, 1);
  EXPECT_EQ(registros[0].mensaje.rfind("Error actualizando ip: ", 0), 0u);
  EXPECT_EQ(registros[0].mensaje.find("~~~~"), std::string::npos);
  EXPECT_EQ(ipPublica_, kIPEco);
  EXPECT_EQ(ipPublicaAnterior_, "");
}

// --- One check at a time ------------------------------------------------------------

TEST_F(NoIpTest, ATickWhileACheckRunsDoesNothingAndAStoppedTaskIgnoresTicks) {
  std::mutex m;
  std::condition_variable cv;
  bool llego = false, soltar = false;
  eco_.SetHandler([&](const TRecordedRequest&) {
    std::unique_lock lock(m);
    llego = true;
    cv.notify_all();
    cv.wait_for(lock, 10s, [&] { return soltar; });
    return TScriptedReply{200, {}, RespuestaEco(kIPEco), "application/json"};
  });
  auto soltarEco = [&] {
    std::lock_guard lock(m);
    soltar = true;
    cv.notify_all();
  };

  tarea_->Tick();
  {
    std::unique_lock lock(m);
    const bool enEspera = cv.wait_for(lock, 10s, [&] { return llego; });
    if (!enEspera) {
      lock.unlock();
      soltarEco();
      FAIL() << "the echo request never arrived";
    }
  }
  tarea_->Tick();  // the first check still waits for its answer
  soltarEco();
  tarea_->Esperar();
  EXPECT_EQ(eco_.Requests().size(), 1u);
  EXPECT_EQ(noip_.Requests().size(), 1u);

  Ciclo();
  EXPECT_EQ(eco_.Requests().size(), 2u);

  tarea_->Detener();
  Ciclo();
  EXPECT_EQ(eco_.Requests().size(), 2u);
}

}  // namespace
