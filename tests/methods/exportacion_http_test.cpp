// Every catalogue method over a real HTTP connection, as the mobile clients call
// it: one connection per call, a POST to the quoted method name with every input in
// "_parameters", the session in the Pragma header.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/methods/cliente_http.h"
#include "tests/methods/exportaciones.h"

namespace {

using json = nlohmann::ordered_json;

TEST(ExportacionHttp, EveryCatalogueMethodAnswersOverHttp) {
  TEntornoServicio& entorno = EntornoCatalogo();
  TServicioHttp servicio(entorno.Datos());
  entorno.Datos().IniServicio().WriteInteger("Exportacion datos", "NumArticulos", 100);
  entorno.Datos().IniServicio().WriteInteger("Exportacion datos", "NumItems", 500);

  TClienteHttp cliente(servicio.Puerto());
  const json login = {{"FIELD_BD", kCatalogo}, {"FIELD_LOGIN", "ana"}, {"FIELD_PASS", CifrarComoCliente("ana123")}};
  ASSERT_EQ(cliente.Post("LoginBDJSON", login.dump()).cuerpo, R"({"result":["",true]})");
  for (const TMetodoCatalogo& m : MetodosCatalogo()) {
    json parametros = json::array({login});
    for (const json& e : m.entradas) parametros.push_back(e);
    const TRespuestaHttpMetodo r = cliente.Post(m.nombre, json{{"_parameters", parametros}}.dump());
    ASSERT_EQ(r.estado, 200) << m.nombre << r.cuerpo;
    const json cuerpo = json::parse(r.cuerpo);
    ASSERT_EQ(cuerpo.at("result").size(), 2u) << m.nombre;
    EXPECT_EQ(cuerpo["result"][0], "") << m.nombre;
    const json& lista = cuerpo["result"][1];
    ASSERT_TRUE(lista.is_array()) << m.nombre;
    for (const json& o : lista) {
      ASSERT_TRUE(o.is_object()) << m.nombre;
      for (const auto& [clave, valor] : o.items()) EXPECT_TRUE(valor.is_string()) << m.nombre << " " << clave;
    }
  }
}

}  // namespace
