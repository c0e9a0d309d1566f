// The CRM reads of the notice sender, without a session: the company found by
// its description, who may call, and hostile lists of numbers.
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "methods/direcciones_permitidas.h"
#include "service/tavenor_server_data.h"
#include "tests/methods/cliente_metodos.h"
#include "tests/methods/exportaciones.h"
#include "tests/service/entorno_servicio.h"
#include "tests/service/log_capture.h"

namespace {

using json = nlohmann::ordered_json;
using V = std::vector<std::string>;

// PorIds sends this as the last input of its calls. 30 December 1899 is day zero of Delphi dates.
constexpr const char* kSinFecha = "1899-12-30 00:00:00.000";

TEST(DireccionPermitida, SettingAsTable) {
  struct {
    const char* ajuste;
    const char* direccion;
    bool permitida;
  } casos[] = {
      {"", "203.0.113.9", true},
      {"*", "2001:db8::1", true},
      {"no", "127.0.0.1", false},
      {"NO", "127.0.0.1", false},
      {"198.51.100.7", "198.51.100.7", true},
      {"198.51.100.7", "198.51.100.8", false},
      {"10.0.0.0/8, 198.51.100.0/24", "198.51.100.200", true},
      {"10.0.0.0/8 198.51.100.0/24", "198.51.101.1", false},
      {"127.0.0.1/32", "::ffff:127.0.0.1", true},
      {"2001:db8::/32", "2001:db8:5::1", true},
      {"2001:db8::/32", "2001:db9::1", false},
      {"10.0.0.0/33", "10.0.0.1", false},
      {"x, 10.0.0.1", "10.0.0.1", true},
      {"10.0.0.1", "", false},
  };
  for (const auto& c : casos) EXPECT_EQ(DireccionPermitida(c.ajuste, c.direccion), c.permitida) << c.ajuste << " " << c.direccion;
}

// The environment and a single client without a session are shared by the suite. Ajuste changes
// the settings of that shared service, so TearDown puts the empty value back after each test;
// otherwise a test that ends on a refusing value would shut out the next one.
class MetodosCRMSinSesionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    entorno_ = new TEntornoServicio("metodos_crm_sin_sesion");
    entorno_->AnadirEmpresa("AVISOS");
    entorno_->AnadirEmpresa("AVISOS OTRA");
    // Two descriptions differing only in case: the later in ORDEN is opened.
    entorno_->EjecutarSistema({"UPDATE CONEXIONBD SET ORDEN = 1 WHERE DESCRIPCION = 'AVISOS'",
                               "UPDATE CONEXIONBD SET ORDEN = 2, DESCRIPCION = 'Avisos Dos' WHERE DESCRIPCION = 'AVISOS OTRA'",
                               "INSERT INTO CONEXIONBD (ID, DESCRIPCION, PATH, ORDEN) SELECT 900, 'avisos dos', PATH, 0 "
                               "FROM CONEXIONBD WHERE DESCRIPCION = 'AVISOS'"});
    // Only the second company receives action 700, so the subject "Otra" proves which of the two
    // matching descriptions was opened.
    entorno_->Ejecutar("AVISOS OTRA", {"INSERT INTO CERM_ACCION (ACCION_, ASUNTO, CLIENTE_) VALUES (700, 'Otra', 1)"});
    cliente_ = new TClienteMetodos(entorno_->Datos());
  }
  static void TearDownTestSuite() {
    // The client was built on the environment's data, so it goes first.
    delete cliente_;
    delete entorno_;
  }
  void TearDown() override { Ajuste(""); }

  static void Ajuste(const std::string& valor) {
    entorno_->Datos().IniServicio().WriteString("DataSnap Server", "CRMSinSesion", valor);
  }
  // [error, result] of a call.
  static TRespuestaMetodo Llamar(const std::string& metodo, const json& entradas) {
    return cliente_->Post(metodo, {{"_parameters", entradas}});
  }
  // The inputs are positional, so their order here is the order of the method's parameters. The
  // default range is wide enough not to cut the lists used by these tests.
  static json PorIds(const std::string& ids, const std::string& bd = "avisos", const std::string& rutas = "",
                     int desde = 0, int hasta = 100000) {
    return {ids, bd, desde, hasta, rutas, "", "", kSinFecha};
  }

  static TEntornoServicio* entorno_;
  static TClienteMetodos* cliente_;
};
TEntornoServicio* MetodosCRMSinSesionTest::entorno_ = nullptr;
TClienteMetodos* MetodosCRMSinSesionTest::cliente_ = nullptr;

std::vector<std::string> Acciones(const json& lista) { return Valores(lista, "accion_"); }

TEST_F(MetodosCRMSinSesionTest, TheCompanyIsFoundByItsDescriptionInAnyCase) {
  {
    LogCapture log;
    // Blanks round a number and the form ^4^ are both accepted. The ids are sent out of order and
    // come back ascending.
    const TRespuestaMetodo r = Llamar("GetAccionesPorIdsJSON", PorIds(" 1 , 3,2,6,^4^"));
    EXPECT_EQ(r.Resultado(0), "");
    // 2 belongs to a supplier, 6 to a prospect: never returned.
    EXPECT_EQ(Acciones(r.Resultado(1)), (V{"1", "3", "4"}));
    ASSERT_EQ(log.Records().size(), 1u);
    EXPECT_EQ(log.Records()[0].mensaje, "Exportadas 3 acciones en segundo plano.");
    EXPECT_EQ(log.Records()[0].usuario, "Tavenor Cloud");
    // The log keeps the company as the caller wrote it, not as the connection table spells it.
    EXPECT_EQ(log.Records()[0].bd, "avisos");
  }
  // The quotes would close a literal if the text were pasted into the statement as it is; it
  // simply matches no action.
  EXPECT_EQ(Acciones(Llamar("GetAccionesPorIdsJSON", PorIds("1,2,3", "avisos", "x', 'y")).Resultado(1)), V{});
  // The range counts from 1 over the actions that qualify, not over the ids sent. Action 2 is left
  // out, so the second is 3.
  EXPECT_EQ(Acciones(Llamar("GetAccionesPorIdsJSON", PorIds("1,2,3", "avisos", "", 2, 2)).Resultado(1)), (V{"3"}));
  EXPECT_EQ(Llamar("GetAccionBDJSON", {700, "AVISOS DOS"}).Resultado(1).at("asunto"), "Otra");
  EXPECT_EQ(Llamar("GetAccionBDJSON", {1, "Avisos"}).Resultado(1).at("accion_"), "1");
  // An unknown company is not reported as an error: the answer has an empty text and an empty
  // object or list, and the log stays empty.
  for (const char* bd : {"nada", "x' OR '1'='1", "'"}) {
    LogCapture log;
    EXPECT_EQ(Llamar("GetAccionBDJSON", {1, bd}).cuerpo, json::parse(R"({"result":["",{}]})")) << bd;
    EXPECT_EQ(Llamar("GetAccionesPorIdsJSON", PorIds("1", bd)).cuerpo, json::parse(R"({"result":["",[]]})")) << bd;
    EXPECT_TRUE(log.Records().empty()) << bd;
  }
}

TEST_F(MetodosCRMSinSesionTest, ListsThatAreNotNumbersFailCleanly) {
  // One bad entry refuses the whole list instead of being skipped. An empty entry counts as bad,
  // as in "1,,2", and so does 99999999999, which does not fit in 32 bits.
  for (const char* ids : {"1) OR (1=1", "1;DELETE", "", ",", "1,,2", "1.5", "99999999999"}) {
    LogCapture log;
    const TRespuestaMetodo r = Llamar("GetAccionesPorIdsJSON", PorIds(ids));
    EXPECT_EQ(r.cuerpo, json::parse(R"({"result":["Lista de acciones no válida",[]]})")) << ids;
    ASSERT_EQ(log.Records().size(), 1u) << ids;
    EXPECT_EQ(log.Records()[0].mensaje, "Error exportando acciones: Lista de acciones no válida");
    EXPECT_EQ(log.Records()[0].nivel, 4);
  }
  // 5,000 numbers: every stored action once, in order.
  std::string muchos;
  // Counts down, so the ascending result cannot come from the order sent. The last number gets no
  // comma, which would leave an empty entry and refuse the list.
  for (int i = 5000; i >= 1; --i) muchos += std::to_string(i) + (i > 1 ? "," : "");
  // Sends 1 and 2 a second time: 1 must still come back once, and 2 not at all.
  const TRespuestaMetodo r = Llamar("GetAccionesPorIdsJSON", PorIds(muchos + ",1,2"));
  EXPECT_EQ(r.Resultado(0), "");
  EXPECT_EQ(Acciones(r.Resultado(1)), (V{"1", "3", "4", "5"}));
}

TEST_F(MetodosCRMSinSesionTest, TheSettingSaysWhoMayCall) {
  struct {
    const char* ajuste;
    bool permitida;
  } casos[] = {{"", true}, {"*", true}, {"no", false}, {"192.0.2.1, 127.0.0.0/8", true}, {"10.0.0.0/8", false}};
  for (const auto& caso : casos) {
    // Written while the service is running; the very next call must already obey it.
    Ajuste(caso.ajuste);
    LogCapture log;
    const TRespuestaMetodo r = Llamar("GetAccionBDJSON", {1, "AVISOS"});
    if (caso.permitida) {
      EXPECT_EQ(r.Resultado(0), "") << caso.ajuste;
      EXPECT_EQ(r.Resultado(1).at("accion_"), "1") << caso.ajuste;
      continue;
    }
    // A refusal has the same shape as an answer, with an error text and an empty object.
    EXPECT_EQ(r.cuerpo, json::parse(R"({"result":["Usuario no válido",{}]})")) << caso.ajuste;
    ASSERT_EQ(log.Records().size(), 1u) << caso.ajuste;
    const TLogRecord l = log.Records()[0];
    EXPECT_EQ(l.nivel, 0);
    // The log line must name the address of the caller, here the loopback one.
    EXPECT_NE(l.mensaje.find("127.0.0.1"), std::string::npos) << l.mensaje;
    EXPECT_EQ(l.usuario, "Tavenor Cloud");
    EXPECT_EQ(l.bd, "AVISOS");
  }
}

}  // namespace

namespace {

// The list of companies is read on a connection of its own: a login completes
// while the notice sender's calls run.
TEST_F(MetodosCRMSinSesionTest, ALoginCompletesDuringABurst) {
  std::vector<std::future<bool>> rafaga;
  // Six threads make up to ten calls each, all through the one shared client.
  for (int i = 0; i < 6; ++i)
    rafaga.push_back(std::async(std::launch::async, [] {
      bool bien = true;
      // Once a call returns something other than three actions, && skips the remaining calls of
      // that thread and the result stays false.
      for (int j = 0; j < 10; ++j) bien = bien && Llamar("GetAccionesPorIdsJSON", PorIds("1,3,4")).Resultado(1).size() == 3;
      return bien;
    }));
  // Built on the main thread with the burst already started, so the login has to get through
  // alongside those calls.
  TClienteExportaciones vendedor(*entorno_, "AVISOS");
  EXPECT_EQ(vendedor.Llamar("GetAccionJSON", {1}).lista.at("accion_"), "1");
  // get() waits for each thread and rethrows what it threw, so an exception in the burst fails the
  // test too.
  for (auto& f : rafaga) EXPECT_TRUE(f.get());
}

}  // namespace
