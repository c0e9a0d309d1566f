/*
 * Runs each public-address check on a thread that reads the settings afresh, asks the echo service
 * and passes a changed address to ActualizarNoIp. Tick starts the thread, Comprobar does the
 * asking and Actualizar decides whether to send. FMutex guards only the run flags and the thread
 * handle; the two addresses and the retry state are not covered by it and rely on FEnCurso letting
 * one check run at a time.
 */
#include "service/ip_publica.h"

#include <exception>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/net/http_client.h"
#include "platform/rtl/ini_file.h"
#include "platform/rtl/log.h"
#include "service/tavenor_server_data.h"

namespace {

constexpr const char* kSeccion = "No-Ip";
constexpr const char* kRutaEco = "/datasnap/rest/TOrvel/GetMyIP";
constexpr const char* kAgente = "Tavenor/4.0";
// Both services answer a few bytes; anything much larger is not theirs.
constexpr std::size_t kRespuestaMaxima = 64u * 1024u;

std::chrono::milliseconds LeerMilisegundos(const TIniFile& ini, const char* clave, std::chrono::milliseconds def) {
  const std::int32_t valor = ini.ReadInteger(kSeccion, clave, static_cast<std::int32_t>(def.count()));
  return valor > 0 ? std::chrono::milliseconds(valor) : def;
}

}  // namespace

TNetSettings AjustesRedNoIp(const TAjustesNoIp& ajustes) {
  TNetSettings red;
  red.ConnectTimeout = ajustes.TimeoutConexion;
  red.ReadTimeout = ajustes.TimeoutLectura;
  red.ExtraCAFile = ajustes.FicheroCA;
  red.UserAgent = ajustes.Contacto.empty() ? std::string(kAgente) : std::string(kAgente) + " " + ajustes.Contacto;
  red.MaxResponseBytes = kRespuestaMaxima;
  return red;
}

std::pair<TEcoIP, std::string> ConsultarEcoIP(const IHttpClient& http, const std::string& urlBase) {
  THttpRequest request;
  request.Url = urlBase + kRutaEco;
  request.Headers = {{"Accept", "text/html, */*"}};
  const THttpResponse response = http.Send(request);
  // Another 2xx, such as 204, means the service answered without an address; 301 or 500 is a
  // failure.
  if (response.Status != 200)
    return {response.Status > 200 && response.Status < 300 ? TEcoIP::SinDireccion : TEcoIP::Fallo, {}};

  // With exceptions off, malformed JSON yields a discarded value, which fails the is_object test
  // below instead of raising.
  const nlohmann::json cuerpo = nlohmann::json::parse(response.Body, nullptr, false);
  if (!cuerpo.is_object()) return {TEcoIP::Fallo, {}};
  const auto resultado = cuerpo.find("result");
  // The tests run left to right, so element 0 is read only from an array that has one.
  if (resultado == cuerpo.end() || !resultado->is_array() || resultado->empty() || !(*resultado)[0].is_string())
    return {TEcoIP::Fallo, {}};
  std::string ip = (*resultado)[0].get<std::string>();
  if (!EsDireccionIP(ip)) return {TEcoIP::Fallo, {}};
  return {TEcoIP::Direccion, std::move(ip)};
}

TAjustesNoIp LeerAjustesNoIp(const TIniFile& ini) {
  TAjustesNoIp a;
  a.UrlServicioIP = ini.ReadString(kSeccion, "UrlServicioIP", "");
  while (!a.UrlServicioIP.empty() && a.UrlServicioIP.back() == '/') a.UrlServicioIP.pop_back();
  a.UrlNoIp = ini.ReadString(kSeccion, "UrlNoIp", a.UrlNoIp);
  a.Host = ini.ReadString(kSeccion, "Host", "");
  a.Usuario = ini.ReadString(kSeccion, "Usuario", "");
  a.PasswordUUE = ini.ReadString(kSeccion, "Password", "");
  a.Contacto = ini.ReadString(kSeccion, "Contacto", "");
  a.TimeoutConexion = LeerMilisegundos(ini, "TimeoutConexion", a.TimeoutConexion);
  a.TimeoutLectura = LeerMilisegundos(ini, "TimeoutLectura", a.TimeoutLectura);
  a.FicheroCA = ini.ReadString(kSeccion, "FicheroCA", "");
  return a;
}

TTareaIPPublica::TTareaIPPublica(std::string& ipPublica, std::string& ipPublicaAnterior, TEntorno entorno)
    : FIPPublica(ipPublica), FIPPublicaAnterior(ipPublicaAnterior), FEntorno(std::move(entorno)) {
  // Calling an empty std::function raises, so a missing log gets its default here.
  if (!FEntorno.log)
    FEntorno.log = static_cast<void (*)(int, const std::string&, const std::string&, const std::string&) noexcept>(
        EscribirLog);
  if (!FEntorno.reloj) FEntorno.reloj = &SystemClock();
}

TTareaIPPublica::~TTareaIPPublica() { Detener(); }

void TTareaIPPublica::Tick() {
  std::lock_guard lock(FMutex);
  if (FEnCurso || FDetenida) return;
  // An ended thread still leaves FHilo joinable, and assigning over a joinable std::thread ends
  // the process. Joining under FMutex does not deadlock, since that thread took the mutex for the
  // last time to clear FEnCurso.
  if (FHilo.joinable()) FHilo.join();  // the previous check has ended
  FEnCurso = true;
  try {
    FHilo = std::thread([this] {
      Comprobar();
      {
        std::lock_guard fin(FMutex);
        FEnCurso = false;
      }
      FFin.notify_all();
    });
  } catch (const std::exception&) {
    FEnCurso = false;  // no thread to be had: the next tick tries again
  }
}

void TTareaIPPublica::Esperar() {
  std::unique_lock lock(FMutex);
  FFin.wait(lock, [this] { return !FEnCurso; });
}

void TTareaIPPublica::Detener() {
  std::thread hilo;
  {
    std::unique_lock lock(FMutex);
    // Set before the wait, which releases FMutex: a Tick getting in meanwhile finds the flag and
    // starts nothing.
    FDetenida = true;
    FFin.wait(lock, [this] { return !FEnCurso; });
    hilo = std::move(FHilo);
  }
  if (hilo.joinable()) hilo.join();
}

void TTareaIPPublica::Comprobar() {
  try {
    const TAjustesNoIp ajustes = FEntorno.ajustes();
    if (ajustes.UrlServicioIP.empty()) {
      // Logged once per stretch without a service address rather than at each tick; finding one
      // re-arms the notice.
      if (!FSinServicioAvisado)
        FEntorno.log(2, "Sistema", "-", "Sin dirección del servicio de IP pública: no se comprueba la IP");
      FSinServicioAvisado = true;
      return;
    }
    FSinServicioAvisado = false;

    const THttpClient http(AjustesRedNoIp(ajustes));
    auto [eco, ip] = ConsultarEcoIP(http, ajustes.UrlServicioIP);
    if (eco == TEcoIP::Fallo) return;
    if (eco == TEcoIP::SinDireccion) {
      // The previous address is kept, so if the same one comes back later no update is sent.
      FIPPublica.clear();
      return;
    }
    FIPPublica = std::move(ip);
    Actualizar(ajustes, http);
  } catch (...) {
    // No answer from the echo service, or unreadable settings: the next tick tries again.
  }
}

void TTareaIPPublica::Actualizar(const TAjustesNoIp& ajustes, const IHttpClient& http) {
  if (FIPPublica == FIPPublicaAnterior) return;
  // Only sending pauses: FIPPublica already holds the new address, and while it still differs from
  // the previous one, the first tick after the pause sends it.
  if (FNoAntesDe && FEntorno.reloj->Steady() < *FNoAntesDe) return;
  FNoAntesDe.reset();

  const TPeticionNoIp peticion{ajustes.UrlNoIp, ajustes.Host, ajustes.Usuario, ajustes.PasswordUUE};
  const TResultadoNoIp resultado = ActualizarNoIp(http, peticion, FIPPublica, FEntorno.log);
  switch (resultado.Desenlace) {
    case TDesenlaceNoIp::Actualizado:
      FIPPublica = resultado.IP;
      FIPPublicaAnterior = FIPPublica;
      break;
    case TDesenlaceNoIp::Rechazado:
      // Counting the refused address as the previous one makes the comparison at the top skip it
      // at later ticks, until the echo service returns a different one.
      FIPPublicaAnterior = FIPPublica;
      break;
    case TDesenlaceNoIp::Servidor911:
      FNoAntesDe = FEntorno.reloj->Steady() + kEsperaTras911;
      break;
    // The previous address stays as it was, so the next tick finds the difference again and
    // retries.
    case TDesenlaceNoIp::Fallido:
      break;
  }
}

std::unique_ptr<TTareaIPPublica> CrearTareaIPPublica(TTavenorServerData& datos) {
  TTareaIPPublica::TEntorno entorno;
  entorno.ajustes = [&datos] { return LeerAjustesNoIp(datos.IniServicio()); };
  entorno.reloj = &datos.Reloj();
  return std::make_unique<TTareaIPPublica>(datos.IPPublica, datos.IPPublicaAnterior, std::move(entorno));
}
