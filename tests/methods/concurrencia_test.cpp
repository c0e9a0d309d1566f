// Many calls at once and a database that goes away: logins of several companies run
// side by side, a long list of one company holds no other company up, and a
// Firebird that stops and comes back (a relay the test cuts) costs the calls of the
// outage their answer, never the service.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/methods/cliente_metodos.h"
#include "tests/service/entorno_servicio.h"
#include "tests/support/tcp_relay.h"

namespace {

using json = nlohmann::ordered_json;

json Login(const std::string& bd, const std::string& usuario = "ana", const std::string& pass = "ana123") {
  return {{"FIELD_BD", bd}, {"FIELD_LOGIN", usuario}, {"FIELD_PASS", CifrarComoCliente(pass)}};
}

TEST(Concurrencia, LoginsOfTwoCompaniesRunSideBySide) {
  TEntornoServicio entorno("concurrencia_logins");
  entorno.AnadirEmpresa("UNA");
  entorno.AnadirEmpresa("OTRA");
  TClienteMetodos cliente(entorno.Datos());
  std::vector<std::future<TRespuestaMetodo>> logins;
  for (int i = 0; i < 50; ++i)
    logins.push_back(std::async(std::launch::async, [&, i] {
      return cliente.Post("LoginBDJSON", Login(i % 2 ? "UNA" : "OTRA", i % 3 ? "ana" : "admin", i % 3 ? "ana123" : "admin"));
    }));
  for (auto& l : logins) EXPECT_EQ(l.get().cuerpo, json::parse(R"({"result":["",true]})"));
}

TEST(Concurrencia, ALongListOfOneCompanyHoldsNoLoginOfAnotherUp) {
  TEntornoServicio entorno("concurrencia_lista");
  entorno.AnadirEmpresa("GRANDE");
  entorno.AnadirEmpresa("PEQUENA");
  entorno.Ejecutar("GRANDE", {"EXECUTE BLOCK AS DECLARE I INTEGER = 1000; BEGIN WHILE (I < 10000) DO BEGIN "
                              "INSERT INTO VENDEDOR (VENDEDOR_, NOMBRE, LOGIN, PASS, PERFIL_) VALUES "
                              "(:I, 'Vendedor ' || :I, 'v' || :I, 'p', 'VENTAS'); I = I + 1; END END"});
  // GRANDE's database is reached through a relay: stalled, it holds the list on
  // its way for as long as the other company's login takes.
  TTcpRelay relay(entorno.Servidor().host, static_cast<std::uint16_t>(entorno.Servidor().port));
  entorno.EjecutarSistema({"UPDATE CONEXIONBD SET IP = '127.0.0.1/" + std::to_string(relay.Port()) +
                           "' WHERE DESCRIPCION = 'GRANDE'"});
  TClienteMetodos cliente(entorno.Datos());
  const std::string sesion = cliente.Post("LoginBDJSON", Login("GRANDE")).sesion;
  ASSERT_FALSE(sesion.empty());
  relay.SetMode(TTcpRelay::Mode::Stall);
  auto lista = std::async(std::launch::async, [&] {
    return cliente.Post("GetVendedoresJSON", {{"_parameters", {json::object(), ""}}}, sesion);
  });
  // The list has reached its database (a liveness bound, not a speed figure).
  const auto hasta = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!relay.Holds() && std::chrono::steady_clock::now() < hasta)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(relay.Holds()) << "the list never asked its database";
  const TRespuestaMetodo login = cliente.Post("LoginBDJSON", Login("PEQUENA"));
  const bool antes = lista.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
  relay.SetMode(TTcpRelay::Mode::Pass);
  EXPECT_EQ(lista.get().Resultado(1).size(), 9003u);
  EXPECT_EQ(login.cuerpo, json::parse(R"({"result":["",true]})"));
  EXPECT_TRUE(antes) << "the login waited for the other company's list";
}

TEST(Concurrencia, FirebirdGoneAndBackCostsTheOutageCallsTheirAnswerOnly) {
  TEntornoServicio entorno("concurrencia_caida");
  entorno.AnadirEmpresa("EMPRESA A");
  TTcpRelay relay(entorno.Servidor().host, static_cast<std::uint16_t>(entorno.Servidor().port));
  entorno.Datos().PortServidor = relay.Port();
  entorno.EjecutarSistema({"UPDATE CONEXIONBD SET IP = '127.0.0.1/" + std::to_string(relay.Port()) + "'"});
  TClienteMetodos cliente(entorno.Datos());
  const std::string sesion = cliente.Post("LoginBDJSON", Login("EMPRESA A")).sesion;
  const json vendedores = {{"_parameters", {json::object(), "01"}}};
  ASSERT_EQ(cliente.Post("GetVendedoresJSON", vendedores, sesion).Resultado(1).size(), 1u);

  relay.SetMode(TTcpRelay::Mode::Cut);
  const TRespuestaMetodo lista = cliente.Post("GetVendedoresJSON", vendedores, sesion);
  EXPECT_EQ(lista.estado, 200) << lista.cuerpo.dump();
  EXPECT_NE(lista.Resultado(0), "");
  EXPECT_EQ(lista.Resultado(1), json::array());
  const TRespuestaMetodo login = cliente.Post("LoginBDJSON", Login("EMPRESA A"));
  EXPECT_EQ(login.cuerpo, json::parse(R"({"result":["No se ha podido abrir la base de datos 'EMPRESA A'.",false]})"));
  EXPECT_EQ(cliente.Get("GetListaBDJSON").cuerpo, json::parse(R"({"result":[[]]})"));

  relay.SetMode(TTcpRelay::Mode::Pass);
  const TRespuestaMetodo despues = cliente.Post("GetVendedoresJSON", vendedores, sesion);
  EXPECT_EQ(despues.Resultado(0), "");
  EXPECT_EQ(despues.Resultado(1).size(), 1u);
  EXPECT_EQ(cliente.Post("LoginBDJSON", Login("EMPRESA A")).cuerpo, json::parse(R"({"result":["",true]})"));
}

}  // namespace
