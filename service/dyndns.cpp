/*
 * Sends one dynamic-DNS update and turns its answer into an outcome for the caller. ActualizarNoIp
 * builds the request with PeticionNoIp, sends it and trims the body; LeerRespuesta judges the text
 * of a 200, while other statuses and exceptions are logged and give Fallido. Nothing is kept
 * between calls, so waiting or retrying rests with the caller.
 */
#include "service/dyndns.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <exception>

#include "platform/net/http_client.h"
#include "platform/rtl/base64.h"
#include "platform/rtl/uue.h"

namespace {

constexpr const char* kUsuarioLog = "Sistema";
constexpr const char* kBdLog = "-";

// Blanks, tabs and line ends (every control character) at both ends.
std::string_view Recortar(std::string_view texto) {
  while (!texto.empty() && static_cast<unsigned char>(texto.front()) <= ' ') texto.remove_prefix(1);
  while (!texto.empty() && static_cast<unsigned char>(texto.back()) <= ' ') texto.remove_suffix(1);
  return texto;
}

std::string UrlDeActualizacion(const TPeticionNoIp& peticion, const std::string& ip) {
  // An address that already has a query is extended: "/u?a=1" goes on with "&hostname=", a plain
  // "/u" with "?hostname=".
  const char separador = peticion.Url.find('?') == std::string::npos ? '?' : '&';
  return peticion.Url + separador + BuildQuery({{"hostname", peticion.Host}, {"myip", ip}});
}

// The answer of a 200: "good <ip>", "nochg <ip>", "911" or anything else.
TResultadoNoIp LeerRespuesta(std::string_view respuesta, const TFuncionLog& log) {
  const std::size_t blanco = respuesta.find_first_of(" \t");
  const std::string_view palabra = respuesta.substr(0, blanco);
  // A one-word answer has no address; the test also keeps substr from raising out_of_range on
  // npos.
  const std::string_view resto =
      blanco == std::string_view::npos ? std::string_view{} : Recortar(respuesta.substr(blanco));

  if ((palabra == "good" || palabra == "nochg") && EsDireccionIP(resto)) {
    // Copied because `resto` only views the response body, which is gone once ActualizarNoIp
    // returns.
    std::string ip(resto);
    if (palabra == "good") log(2, kUsuarioLog, kBdLog, "Servidor No-ip actualizado: La IP ha cambiado a " + ip);
    return {TDesenlaceNoIp::Actualizado, std::move(ip)};
  }
  log(1, kUsuarioLog, kBdLog, "Servidor No-ip no actualizado.  Error " + std::string(respuesta));
  if (respuesta == "911") return {TDesenlaceNoIp::Servidor911, {}};
  return {TDesenlaceNoIp::Rechazado, {}};
}

}  // namespace

bool EsDireccionIP(std::string_view texto) {
  // inet_pton needs a terminated text and rejects blanks, ports and zones.
  const std::string copia(texto);
  in_addr v4;
  in6_addr v6;
  return inet_pton(AF_INET, copia.c_str(), &v4) == 1 || inet_pton(AF_INET6, copia.c_str(), &v6) == 1;
}

THttpRequest PeticionNoIp(const TPeticionNoIp& peticion, const std::string& ip) {
  const std::string credencial = peticion.Usuario + ":" + DecodeUUE(peticion.PasswordUUE);
  THttpRequest request;
  request.Url = UrlDeActualizacion(peticion, ip);
  request.Headers = {{"Authorization", "Basic " + EncodeBase64(credencial)}, {"Accept", "text/html, */*"}};
  return request;
}

TResultadoNoIp ActualizarNoIp(const IHttpClient& http, const TPeticionNoIp& peticion, const std::string& ip,
                              const TFuncionLog& log) {
  // The request is built inside the try too, so a password that does not decode gives Fallido like
  // a network failure.
  try {
    const THttpResponse response = http.Send(PeticionNoIp(peticion, ip));

    if (response.Status == 200) return LeerRespuesta(Recortar(response.Body), log);
    if (response.Status < 400) {
      log(1, kUsuarioLog, kBdLog, "No se ha podido actualizar la IP. Error: " + std::string(Recortar(response.Body)));
    } else {
      log(1, kUsuarioLog, kBdLog,
          "Error actualizando ip: HTTP " + std::to_string(response.Status) + " " + response.Reason);
    }
  } catch (const std::exception& e) {
    log(1, kUsuarioLog, kBdLog, std::string("Error actualizando ip: ") + e.what());
  }
  return {TDesenlaceNoIp::Fallido, {}};
}
