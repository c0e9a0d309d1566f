/*
 * Sends one update request and turns whatever comes of it, an answer or an exception, into a
 * sentence for the user. The reply's body is examined on status 200, and its words decide between
 * unchanged, changed and refused.
 */
#include "panel/noip_inmediato.h"

#include "platform/net/http_client.h"
#include "platform/rtl/uue.h"
#include "service/dyndns.h"

namespace {

std::string Recortar(std::string texto) {
  const auto b = texto.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return texto.substr(b, texto.find_last_not_of(" \t\r\n") - b + 1);
}

std::string Quitar(std::string texto, const std::string& parte) {
  // The search starts again from the front after each removal, so a match formed by the joined
  // halves goes too. An empty `parte` would match for ever and must not be passed.
  for (auto at = texto.find(parte); at != std::string::npos; at = texto.find(parte)) texto.erase(at, parte.size());
  return texto;
}

}  // namespace

std::string ActualizarNoIpAhora(const std::string& urlNoIp, const std::string& host, const std::string& usuario,
                                const std::string& password, const TNetSettings& red) {
  try {
    const THttpResponse r =
        THttpClient(red).Send(PeticionNoIp({urlNoIp, host, usuario, EncodeUUE(password, ' ')}, ""));
    if (r.Status == 200) {
      // "nochg" first: a body holding both words has not changed the address.
      if (r.Body.find("nochg") != std::string::npos) return "Servidor No-ip actualizado: La IP no ha cambiado.";
      // The rest of the body is taken as the new address: "good X" followed by a line break is
      // reported as "X".
      if (r.Body.find("good") != std::string::npos)
        return "Servidor No-ip actualizado: La IP ha cambiado a " + Recortar(Quitar(r.Body, "good "));
      return "Servidor No-ip no actualizado.  Error " + r.Body;
    }
    // Answers such as 204 carry no usable verdict and are shown with their body; from 400 up, the
    // status and reason are shown instead.
    if (r.Status < 400) return "No se ha podido actualizar la IP. Error: " + r.Body;
    return "Error actualizando ip: HTTP " + std::to_string(r.Status) + " " + r.Reason;
  } catch (const std::exception& e) {
    return std::string("Error actualizando ip: ") + e.what();
  }
}
