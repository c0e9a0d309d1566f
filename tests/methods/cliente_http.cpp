/*
 * Sends one HTTP request for each call and gathers the status, content type and body of its
 * answer. The public calls only build the verb and the path; Enviar does the exchange and keeps
 * the session text for the next call, so the calls of one client depend on their order and must
 * not overlap. The service object supplies the loopback server whose port such a client is given.
 */
#include "tests/methods/cliente_http.h"

#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/StreamCopier.h>
#include <Poco/URI.h>

#include "methods/server_methods.h"
#include "platform/remote/remote_server.h"

TRespuestaHttpMetodo TClienteHttp::Post(const std::string& metodo, const std::string& cuerpo) {
  TRespuestaHttpMetodo r;
  Post(metodo, cuerpo, r);
  return r;
}

void TClienteHttp::Post(const std::string& metodo, const std::string& cuerpo, TRespuestaHttpMetodo& r) {
  Enviar("POST", "%22" + metodo + "%22/", cuerpo, r);
}

TRespuestaHttpMetodo TClienteHttp::Get(const std::string& metodo, const std::string& valor) {
  std::string codificado;
  // Encoding the slash keeps the value in one path segment: "a/b" travels as "a%2Fb".
  Poco::URI::encode(valor, "/?#%&+ \\:", codificado);
  TRespuestaHttpMetodo r;
  Enviar("GET", metodo + "/" + codificado + "/", "", r);
  return r;
}

void TClienteHttp::Enviar(const std::string& verbo, const std::string& ruta, const std::string& cuerpo,
                          TRespuestaHttpMetodo& r) {
  Poco::Net::HTTPClientSession sesion("127.0.0.1", FPuerto);
  Poco::Net::HTTPRequest peticion(verbo, std::string("/datasnap/rest/") + kClaseMetodos + "/" + ruta,
                                  Poco::Net::HTTPMessage::HTTP_1_1);
  if (verbo == "POST") {
    peticion.setContentType("text/plain;charset=UTF-8");
    peticion.setContentLength(static_cast<std::streamsize>(cuerpo.size()));
  }
  if (!FPragma.empty()) peticion.set("Pragma", FPragma);
  sesion.sendRequest(peticion) << cuerpo;
  Poco::Net::HTTPResponse respuesta;
  std::istream& entrada = sesion.receiveResponse(respuesta);
  r.cuerpo.clear();
  if (respuesta.hasContentLength()) {
    // Read at once into the room the body kept.
    r.cuerpo.resize(static_cast<std::size_t>(respuesta.getContentLength64()));
    entrada.read(r.cuerpo.data(), static_cast<std::streamsize>(r.cuerpo.size()));
    // Cut to what arrived: if 100 bytes were announced and 60 came, the body has 60.
    r.cuerpo.resize(static_cast<std::size_t>(entrada.gcount()));
  }
  // Appends what is left: the whole body when no length was announced, nothing after a complete
  // read.
  Poco::StreamCopier::copyToString(entrada, r.cuerpo);
  r.estado = static_cast<int>(respuesta.getStatus());
  r.tipo = respuesta.getContentType();
  const std::string pragma = respuesta.get("Pragma", "");
  // Keeps the text before the first comma, or all of it when there is none. An answer without the
  // header empties it, and the next call then sends no session.
  FPragma = pragma.substr(0, pragma.find(','));
}

TServicioHttp::TServicioHttp(TTavenorServerData& datos) {
  RemoteServerSettings ajustes;
  ajustes.bind_address = "127.0.0.1";
  // Port 0 lets the system pick a free one, so Puerto has to be asked after Start.
  ajustes.port = 0;
  FServidor = std::make_unique<RemoteServer>(CrearTablaMetodos(datos), ajustes);
  FServidor->Start();
}

TServicioHttp::~TServicioHttp() { FServidor->Stop(); }

std::uint16_t TServicioHttp::Puerto() const { return FServidor->Port(); }
