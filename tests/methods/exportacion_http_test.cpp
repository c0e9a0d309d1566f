// Every catalogue method over a real HTTP connection, as the mobile clients call
// it: one connection per call, a POST to the quoted method name with every input in
// "_parameters", the session in the Pragma header.
#include <gtest/gtest.h>

#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/StreamCopier.h>
#include <nlohmann/json.hpp>

#include "methods/server_methods.h"
#include "platform/remote/remote_server.h"
#include "tests/methods/exportaciones.h"

namespace {

using json = nlohmann::ordered_json;

struct TRespuestaHttp {
  int estado = 0;
  json cuerpo;
};

class ClienteHttp {
 public:
  explicit ClienteHttp(std::uint16_t puerto) : puerto_(puerto) {}

  TRespuestaHttp Post(const std::string& metodo, const json& cuerpo) {
    Poco::Net::HTTPClientSession sesion("127.0.0.1", puerto_);
    Poco::Net::HTTPRequest peticion("POST", std::string("/datasnap/rest/") + kClaseMetodos + "/%22" + metodo + "%22/",
                                    Poco::Net::HTTPMessage::HTTP_1_1);
    const std::string texto = cuerpo.dump();
    peticion.setContentType("text/plain;charset=UTF-8");
    peticion.setContentLength(static_cast<std::streamsize>(texto.size()));
    if (!pragma_.empty()) peticion.set("Pragma", pragma_);
    sesion.sendRequest(peticion) << texto;
    Poco::Net::HTTPResponse respuesta;
    std::string recibido;
    Poco::StreamCopier::copyToString(sesion.receiveResponse(respuesta), recibido);
    const std::string pragma = respuesta.get("Pragma", "");
    pragma_ = pragma.substr(0, pragma.find(','));
    return {static_cast<int>(respuesta.getStatus()), json::parse(recibido)};
  }

 private:
  std::uint16_t puerto_;
  std::string pragma_;  // "dssession=<id>" of the last answer
};

TEST(ExportacionHttp, EveryCatalogueMethodAnswersOverHttp) {
  TEntornoServicio& entorno = EntornoCatalogo();
  RemoteServerSettings ajustes;
  ajustes.bind_address = "127.0.0.1";
  ajustes.port = 0;
  RemoteServer servidor(CrearTablaMetodos(entorno.Datos()), ajustes);
  servidor.Start();
  entorno.Datos().IniServicio().WriteInteger("Exportacion datos", "NumArticulos", 100);
  entorno.Datos().IniServicio().WriteInteger("Exportacion datos", "NumItems", 500);

  ClienteHttp cliente(servidor.Port());
  const json login = {{"FIELD_BD", kCatalogo}, {"FIELD_LOGIN", "ana"}, {"FIELD_PASS", CifrarComoCliente("ana123")}};
  ASSERT_EQ(cliente.Post("LoginBDJSON", login).cuerpo, json::parse(R"({"result":["",true]})"));
  for (const TMetodoCatalogo& m : MetodosCatalogo()) {
    json parametros = json::array({login});
    for (const json& e : m.entradas) parametros.push_back(e);
    const TRespuestaHttp r = cliente.Post(m.nombre, {{"_parameters", parametros}});
    ASSERT_EQ(r.estado, 200) << m.nombre << r.cuerpo.dump();
    ASSERT_EQ(r.cuerpo.at("result").size(), 2u) << m.nombre;
    EXPECT_EQ(r.cuerpo["result"][0], "") << m.nombre;
    const json& lista = r.cuerpo["result"][1];
    ASSERT_TRUE(lista.is_array()) << m.nombre;
    for (const json& o : lista) {
      ASSERT_TRUE(o.is_object()) << m.nombre;
      for (const auto& [clave, valor] : o.items()) EXPECT_TRUE(valor.is_string()) << m.nombre << " " << clave;
    }
  }
  servidor.Stop();
}

}  // namespace
