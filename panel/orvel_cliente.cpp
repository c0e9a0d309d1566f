/*
 * Reads orvel.ini and talks to the update service over HTTP. The probe in ServidorDisponible and
 * the remote methods are independent of each other: the first caches a yes or no, the others go
 * through Llamar, which builds the address, sends the GET and unpacks the JSON answer. Llamar
 * opens the connection itself when no base address is known yet, so callers need not call
 * AbrirConexion first.
 */
#include "panel/orvel_cliente.h"

#include <filesystem>

#include <nlohmann/json.hpp>

#include "platform/rtl/ini_file.h"

namespace {

constexpr const char* kSeccion = "Server";
constexpr const char* kRutaMetodos = "/datasnap/rest/TOrvel/";

// Scheme, host and port of an http(s) address; empty when it has none.
std::string Base(const std::string& url) {
  const auto esquema = url.find("://");
  if (esquema == std::string::npos) return {};
  const std::string nombre = url.substr(0, esquema);
  // The comparison is exact, so the scheme has to be written in lower case.
  if (nombre != "https" && nombre != "http") return {};
  const auto fin = url.find_first_of("/?#", esquema + 3);
  const std::string autoridad = url.substr(esquema + 3, fin == std::string::npos ? std::string::npos : fin - esquema - 3);
  // An address with user data before the host ("@") counts as unusable, as does one without a
  // host.
  if (autoridad.empty() || autoridad.find('@') != std::string::npos) return {};
  return nombre + "://" + autoridad;
}

}  // namespace

TNetSettings TAjustesOrvel::Red() const {
  TNetSettings red;
  // Zero or negative times in the file fall back to the defaults, 2000 and 3000 ms, so they never
  // reach the HTTP client.
  red.ConnectTimeout = std::chrono::milliseconds(ConnectTimeout > 0 ? ConnectTimeout : 2000);
  red.ReadTimeout = std::chrono::milliseconds(CommunicationTimeout > 0 ? CommunicationTimeout : 3000);
  red.ExtraCAFile = FicheroCA;
  return red;
}

TAjustesOrvel LeerAjustesOrvel(const std::string& rutaPrograma) {
  TAjustesOrvel a;
  const std::string fichero = rutaPrograma + "orvel.ini";
  std::error_code ec;
  // With the error code overload, a path that cannot be examined counts as a missing file and the
  // defaults stand.
  if (std::filesystem::exists(fichero, ec)) {
    const TIniFile ini(fichero);
    a.HostName = ini.ReadString(kSeccion, "HostName", a.HostName);
    a.Port = ini.ReadString(kSeccion, "Port", a.Port);
    a.ConnectTimeout = ini.ReadInteger(kSeccion, "ConnectTimeout", a.ConnectTimeout);
    a.CommunicationTimeout = ini.ReadInteger(kSeccion, "CommunicationTimeout", a.CommunicationTimeout);
    a.URL = ini.ReadString(kSeccion, "URL", "");
    a.FicheroCA = ini.ReadString(kSeccion, "FicheroCA", "");
    a.ClavePublica = ini.ReadString(kSeccion, "ClavePublica", "");
    a.Cliente = ini.ReadInteger(kSeccion, "Cliente", 0);
  }
  // A URL in the file wins over HostName. The derived address has the fixed port 8081, not the
  // value of Port.
  if (a.URL.empty() && !a.HostName.empty()) a.URL = "https://" + a.HostName + ":8081/datasnap/rest/TOrvel/IsAlive";
  return a;
}

TClienteOrvel::TClienteOrvel(std::string rutaPrograma, TReloj reloj)
    : FRuta(std::move(rutaPrograma)), FReloj(std::move(reloj)) {}

bool TClienteOrvel::ServidorDisponible() {
  const auto ahora = FReloj();
  // The zero time point means that no probe has been made yet. Otherwise an answer younger than 15
  // minutes is given again without any traffic.
  if (FUltimaSonda != std::chrono::system_clock::time_point{} && ahora - FUltimaSonda < std::chrono::minutes(15))
    return FDisponible;
  try {
    // If reading the settings throws, FUltimaSonda has not been moved, so the next call tries
    // again instead of keeping the false answer for 15 minutes.
    const TAjustesOrvel ajustes = Ajustes();
    FDisponible = false;
    FUltimaSonda = ahora;
    if (ajustes.URL.empty()) return false;
    TNetSettings red = ajustes.Red();
    // The probe waits at most two seconds for a connection whatever the file says; the read
    // time-out remains the configured one.
    red.ConnectTimeout = std::chrono::milliseconds(2000);
    const THttpClient http(red);
    for (int intento = 0; intento < 2 && !FDisponible; ++intento) {
      try {
        THttpRequest sonda;
        sonda.Url = ajustes.URL;
        sonda.FollowRedirects = true;
        FDisponible = http.Send(sonda).Status < 400;
      } catch (const std::exception&) {
        FDisponible = false;
      }
      // Stamped after each attempt, so the 15 minutes run from the end of the last one and not
      // from before a slow time-out.
      FUltimaSonda = FReloj();
    }
  } catch (...) {
    FDisponible = false;
  }
  return FDisponible;
}

void TClienteOrvel::AbrirConexion() {
  const TAjustesOrvel ajustes = Ajustes();
  FBase = Base(ajustes.URL);
  if (FBase.empty())
    throw EOrvelError("Error abriendo conexión remota:\r\n" +
                      (ajustes.URL.empty() ? std::string("Sin dirección del servicio de actualizaciones")
                                           : "Dirección no válida: " + UrlForMessages(ajustes.URL)));
}

std::string TClienteOrvel::Llamar(const std::string& metodo, const std::vector<std::string>& parametros) {
  // The base address is kept once found, while time-outs and CA are read anew for each call. A
  // changed URL takes effect after another AbrirConexion.
  if (FBase.empty()) AbrirConexion();
  std::string url = FBase + kRutaMetodos + metodo + "/";
  for (const std::string& p : parametros) url += PercentEncode(p) + "/";
  THttpResponse respuesta;
  try {
    respuesta = THttpClient(Ajustes().Red()).Get(url, {{"Accept", "application/json"}});
  } catch (const ENetError& e) {
    throw EOrvelError(e.what());
  }
  // Parsing without exceptions: a body that is not JSON gives a value that is no object, and so
  // ends in the status error or in "respuesta no válida" below.
  const nlohmann::json cuerpo = nlohmann::json::parse(respuesta.Body, nullptr, false);
  // Examined before the status, so that the server's own explanation is preferred to a bare HTTP
  // code.
  if (cuerpo.is_object() && cuerpo.contains("error"))
    throw EOrvelError(cuerpo["error"].is_string() ? cuerpo["error"].get<std::string>() : cuerpo["error"].dump());
  if (respuesta.Status != 200)
    throw EOrvelError("TOrvel." + metodo + ": HTTP " + std::to_string(respuesta.Status) + " " + respuesta.Reason);
  if (!cuerpo.is_object() || !cuerpo.contains("result") || !cuerpo["result"].is_array() || cuerpo["result"].empty())
    throw EOrvelError("TOrvel." + metodo + ": respuesta no válida");
  const nlohmann::json& valor = cuerpo["result"][0];
  // A string loses its JSON quotes; other values are given as JSON text, so the number 7 becomes
  // "7", which InsertLOG can convert.
  return valor.is_string() ? valor.get<std::string>() : valor.dump();
}

std::string TClienteOrvel::GetDatosAPP(const std::string& producto) { return Llamar("GetDatosAPP", {producto}); }

std::string TClienteOrvel::GetActualizaciones(const std::string& producto) {
  return Llamar("GetActualizaciones", {producto});
}

std::string TClienteOrvel::GetActualizaciones2(const std::string& producto, std::int32_t cliente) {
  return Llamar("GetActualizaciones2", {producto, std::to_string(cliente)});
}

std::int32_t TClienteOrvel::InsertLOG(const std::string& host, const std::string& sistema, const std::string& evento,
                                      std::int32_t numero) {
  const std::string r = Llamar("InsertLOG", {host, sistema, evento, std::to_string(numero)});
  // Only the conversion is guarded: an answer that is no number gives 0, whereas a failed call
  // still raises EOrvelError from Llamar.
  try {
    return std::stoi(r);
  } catch (...) {
    return 0;
  }
}
