#include "tests/methods/cliente_http.h"

#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/StreamCopier.h>
#include <Poco/URI.h>

#include "methods/server_methods.h"
#include "platform/remote/remote_server.h"

TRespuestaHttpMetodo TClienteHttp::Post(const std::string& metodo, const std::string& cuerpo) {
  return Enviar("POST", "%22" + metodo + "%22/", cuerpo);
}

TRespuestaHttpMetodo TClienteHttp::Get(const std::string& metodo, const std::string& valor) {
  std::string codificado;
  Poco::URI::encode(valor, "/?#%&+ \\:", codificado);
  return Enviar("GET", metodo + "/" + codificado + "/", "");
}

TRespuestaHttpMetodo TClienteHttp::Enviar(const std::string& verbo, const std::string& ruta, const std::string& cuerpo) {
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
  TRespuestaHttpMetodo r;
  Poco::StreamCopier::copyToString(sesion.receiveResponse(respuesta), r.cuerpo);
  r.estado = static_cast<int>(respuesta.getStatus());
  r.tipo = respuesta.getContentType();
  const std::string pragma = respuesta.get("Pragma", "");
  FPragma = pragma.substr(0, pragma.find(','));
  return r;
}

TServicioHttp::TServicioHttp(TTavenorServerData& datos) {
  RemoteServerSettings ajustes;
  ajustes.bind_address = "127.0.0.1";
  ajustes.port = 0;
  FServidor = std::make_unique<RemoteServer>(CrearTablaMetodos(datos), ajustes);
  FServidor->Start();
}

TServicioHttp::~TServicioHttp() { FServidor->Stop(); }

std::uint16_t TServicioHttp::Puerto() const { return FServidor->Port(); }
