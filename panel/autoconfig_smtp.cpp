/*
 * Finds the outgoing mail server for a sender's address by asking a web directory about its
 * domain. The result is filled step by step, so an early return hands back what was found so far
 * with `exito` still false. Only a run through every step sets `exito` and clears the status text.
 */
#include "panel/autoconfig_smtp.h"

#include <Poco/DOM/Element.h>

#include "platform/rtl/number_text.h"
#include "platform/rtl/xml_seguro.h"

namespace {

constexpr std::size_t kRespuestaMaxima = 1024u * 1024u;

// The first child element of that name; null when there is none.
Poco::XML::Element* Hijo(Poco::XML::Element* padre, const std::string& nombre) {
  // Accepting a null parent lets lookups be chained: if "emailProvider" is missing, the server is
  // null and its texts read as empty.
  return padre == nullptr ? nullptr : padre->getChildElement(nombre);
}

std::string TextoDe(Poco::XML::Element* e) { return e == nullptr ? std::string() : e->innerText(); }

}  // namespace

TAutoconfiguracion AutoconfigurarSMTP(const std::string& remitente, const std::string& urlBase,
                                      const TNetSettings& red) {
  TAutoconfiguracion r;
  const auto arroba = remitente.find('@');
  if (arroba == std::string::npos) {
    r.estado = "Dominio incorrecto.\nRevise dirección remitente.";
    return r;
  }
  const std::string dominio = remitente.substr(arroba + 1);
  std::string linea;
  try {
    TNetSettings ajustes = red;
    ajustes.MaxResponseBytes = kRespuestaMaxima;
    const THttpResponse respuesta = THttpClient(ajustes).Get(urlBase + PercentEncode(dominio));
    // Kept outside the try so the handlers can tell the stages apart: empty means no reply came,
    // otherwise a later failure shows this status line.
    linea = "HTTP/1.1 " + std::to_string(respuesta.Status) + " " + respuesta.Reason;
    r.estado = linea;
    if (respuesta.Status == 404) {
      r.estado = "Dominio no encontrado";
      return r;
    }
    if (respuesta.Status >= 400) return r;

    // A document with a DTD is refused (the catch below answers it).
    Poco::AutoPtr<Poco::XML::Document> documento = ParseXmlSinDtd(respuesta.Body);
    Poco::XML::Element* raiz = documento->documentElement();
    if (raiz == nullptr || raiz->nodeName() != "clientConfig") return r;

    Poco::XML::Element* servidor = Hijo(Hijo(raiz, "emailProvider"), "outgoingServer");
    r.host = TextoDe(Hijo(servidor, "hostname"));
    std::int32_t puerto = 0;
    // The host is already set here, so a reply without a usable port still delivers it.
    if (!TryStrToInt(TextoDe(Hijo(servidor, "port")), puerto)) return r;
    r.puerto = std::to_string(puerto);
    const std::string tipo = TextoDe(Hijo(servidor, "socketType"));
    // Any other type, or none, sets false rather than leaving the field unset.
    r.tls = tipo == "STARTTLS" || tipo == "SSL";
    const std::string usuario = TextoDe(Hijo(servidor, "username"));
    // Only these two placeholders are resolved; with any other user name the field stays unset and
    // the lookup still succeeds.
    if (usuario == "%EMAILADDRESS%")
      r.usuario = remitente;
    else if (usuario == "%EMAILLOCALPART%")
      r.usuario = remitente.substr(0, arroba);
    r.exito = true;
    r.estado.clear();
  } catch (const ENetError& e) {
    r.estado = linea.empty() ? std::string(e.what()) : linea;
  } catch (const std::exception&) {
    r.estado = linea;
  }
  return r;
}
