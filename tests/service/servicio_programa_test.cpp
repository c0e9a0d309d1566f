// The service program end to end: start, probes, protocol, retries, controls.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <thread>

#include "tests/service/servicio_programa.h"
#include "tests/support/test_certificates.h"

using namespace std::chrono_literals;

namespace {

constexpr const char* kRuta = "/datasnap/rest/THolvaneTavenorServerMethods/";

std::size_t Veces(const std::string& texto, const std::string& buscado) {
  std::size_t n = 0;
  for (auto p = texto.find(buscado); p != std::string::npos; p = texto.find(buscado, p + 1)) ++n;
  return n;
}

TEST(ServicioPrograma, AnswersTheProbesOverPlainHttp) {
  TServicioPrograma s("svc_http");
  s.CrearBDSistema();
  s.AjustesERP();
  s.AjustesServicio(false);
  s.Arrancar();
  ASSERT_TRUE(s.EsperarLog("Tavenor Server se ha iniciado en el puerto " + std::to_string(s.Puerto()), 20s)) << s.Log();

  struct Caso { const char* metodo; const char* cuerpo; } casos[] = {
      {"Conectado/", "{\"result\":[true]}"},
      {"OnLine/", "{\"result\":[true]}"},
      {"GetListaBD/", "{\"result\":[[\"Error de version. Debe actualizar la aplicaci\\u00F3n.\"]]}"},
      {"LoginBDString/a/b/c/",
       "{\"result\":[\"Version de servidor incompatible.\\r\\nDebe actualizar esta aplicaci\\u00F3n para poder "
       "conectarse al servidor.\",false]}"},
      {"LoginBDRegId/a/b/c/d/",
       "{\"result\":[\"Version de servidor incompatible.\\r\\nDebe actualizar esta aplicaci\\u00F3n para poder "
       "conectarse al servidor.\",false]}"},
  };
  for (const auto& c : casos) {
    const TRespuestaHttp r = s.Get(std::string(kRuta) + c.metodo);
    EXPECT_EQ(r.estado, 200) << c.metodo;
    EXPECT_EQ(r.cuerpo, c.cuerpo) << c.metodo;
    EXPECT_NE(r.pragma.find(",dssessionexpires=3600000"), std::string::npos) << r.pragma;
    EXPECT_EQ(r.pragma.rfind("dssession=", 0), 0u) << r.pragma;
  }

  // The version: the output text comes before the result object.
  const TRespuestaHttp version = s.Get(std::string(kRuta) + "GetVersionServicioJSON/");
  EXPECT_EQ(version.cuerpo.rfind("{\"result\":[\"\",{\"fecha\":\"", 0), 0u) << version.cuerpo;
  EXPECT_NE(version.cuerpo.find("\"urlActualizacion\":\"\",\"urlInstruccionesActualizacion\":\"\",\"urlInstalacion\":"
                                "\"\",\"urlInstruccionesInstalacion\":\"\",\"major\":\"7\",\"minor\":\"1\""),
            std::string::npos)
      << version.cuerpo;

  // Protocol errors keep the framework's forms.
  const TRespuestaHttp desconocido = s.Get(std::string(kRuta) + "Nope/");
  EXPECT_EQ(desconocido.estado, 500);
  EXPECT_EQ(desconocido.cuerpo,
            "{\"error\":\"THolvaneTavenorServerMethods.Nope method not found in the server method list\"}");
  const TRespuestaHttp caducada = s.Get(std::string(kRuta) + "Conectado/", "dssession=1.2.3");
  EXPECT_EQ(caducada.estado, 403);
  EXPECT_NE(caducada.cuerpo.find("SessionExpired"), std::string::npos);

  s.Senal(SIGTERM);
  EXPECT_EQ(s.EsperarFin(20s), 0);
  EXPECT_NE(s.Log().find("Tavenor Server se ha detenido"), std::string::npos);
}

TEST(ServicioPrograma, ServesHttpsWithTheCertificateBesideTheProgram) {
  TTestCertificates certificados;
  TServicioPrograma s("svc_https");
  s.CrearBDSistema();
  s.AjustesERP();
  s.AjustesServicio(true);
  s.Certificados(certificados.ServerCertFile(), certificados.ServerKeyFile());
  s.Arrancar();
  ASSERT_TRUE(s.EsperarLog("Iniciando conexión segura Tavenor Server en el puerto", 20s)) << s.Log();
  ASSERT_TRUE(s.EsperarPuerto(20s));
  const TRespuestaHttp r = s.GetHttps(std::string(kRuta) + "Conectado/", certificados.CAFile());
  EXPECT_EQ(r.cuerpo, "{\"result\":[true]}");
  EXPECT_NE(r.pragma.find(",dssessionexpires=1200000"), std::string::npos) << r.pragma;
  s.Senal(SIGTERM);
  EXPECT_EQ(s.EsperarFin(20s), 0);
}

TEST(ServicioPrograma, RetriesFiveTimesThenEndsWithAFailureSoThatSystemdStartsItAgain) {
  TServicioPrograma s("svc_sin_bd");
  s.AjustesERP();  // no database file there
  s.AjustesServicio(false, "IntervaloReintento=100\r\n");
  s.Arrancar();
  EXPECT_EQ(s.EsperarFin(30s), 1);  // Restart=on-failure starts it again after RestartSec
  const std::string log = s.Log();
  EXPECT_NE(log.find("Error conectando con base de datos de sistema. Reintentando..."), std::string::npos) << log;
  EXPECT_NE(log.find("Error. No se ha podido conectar con la base de datos de sistema."), std::string::npos) << log;
  // Why, with the server's words: once in the main log while it stays down, and at the end.
  EXPECT_EQ(Veces(log, ", 0, Sistema, -, No se puede abrir la BD de sistema: "), 1u) << log;
  EXPECT_NE(log.find(", 0, Sistema, -, El servicio termina con error: "), std::string::npos) << log;
  EXPECT_EQ(log.find("Conectado. Servicio activo y configurado."), std::string::npos);
  // The first open, then five retries, each closing the database.
  std::size_t cierres = 0;
  for (auto p = log.find("BD Sistema cerrada"); p != std::string::npos; p = log.find("BD Sistema cerrada", p + 1))
    ++cierres;
  EXPECT_EQ(cierres, 6u);
}

TEST(ServicioPrograma, WithoutTheErpsProgramStopsWithoutError) {
  TServicioPrograma s("svc_sin_erp");
  s.CrearBDSistema();
  s.AjustesERP();
  s.AjustesServicio(false);
  s.QuitarERP();
  s.Arrancar();
  EXPECT_EQ(s.EsperarFin(30s), 0);  // it would not mend itself: no restart
}

TEST(ServicioPrograma, ASystemDatabaseGoneIsSaidInTheMainLogOnceAMinute) {
  TServicioPrograma s("svc_bd_perdida");
  s.CrearBDSistema();
  s.AjustesERP();
  s.AjustesServicio(false);
  s.Arrancar();
  ASSERT_TRUE(s.EsperarLog("Tavenor Server se ha iniciado", 20s)) << s.Log();
  std::filesystem::remove(s.Raiz() / "bd" / "ZOVOREVURO.SISTEMA.FDB");
  for (int i = 0; i < 5; ++i) {
    // The answer stays the Part's: an empty list.
    EXPECT_EQ(s.Get(std::string(kRuta) + "GetListaBDJSON/").cuerpo, R"({"result":[[]]})");
  }
  const std::string log = s.Log();
  EXPECT_EQ(Veces(log, ", 0, Sistema, -, No se puede abrir la BD de sistema: "), 1u) << log;
  s.Senal(SIGTERM);
  EXPECT_EQ(s.EsperarFin(20s), 0);
}

TEST(ServicioPrograma, StartsWhenTheSystemDatabaseComesUpDuringTheRetries) {
  TServicioPrograma s("svc_bd_tarde");
  s.AjustesERP();
  s.AjustesServicio(false, "IntervaloReintento=1000\r\n");
  s.Arrancar();
  ASSERT_TRUE(s.EsperarLog("Error conectando con base de datos de sistema. Reintentando...", 20s)) << s.Log();
  s.CrearBDSistema();
  ASSERT_TRUE(s.EsperarLog("Conectado. Servicio activo y configurado.", 20s)) << s.Log();
  ASSERT_TRUE(s.EsperarPuerto(20s));
  EXPECT_EQ(s.Get(std::string(kRuta) + "Conectado/").cuerpo, "{\"result\":[true]}");
  s.Senal(SIGTERM);
  EXPECT_EQ(s.EsperarFin(20s), 0);
}

TEST(ServicioPrograma, PauseStopsTheServerAndContinueStartsItAgain) {
  TServicioPrograma s("svc_pausa");
  s.CrearBDSistema();
  s.AjustesERP();
  s.AjustesServicio(false);
  s.Arrancar();
  ASSERT_TRUE(s.EsperarLog("Tavenor Server se ha iniciado", 20s)) << s.Log();
  s.Senal(SIGUSR1);
  // Paused: the port closes.
  bool cerrado = false;
  for (int i = 0; i < 200 && !cerrado; ++i) {
    cerrado = !s.EsperarPuerto(0ms);
    if (!cerrado) std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(cerrado);
  s.Senal(SIGUSR2);
  ASSERT_TRUE(s.EsperarPuerto(20s));
  EXPECT_EQ(s.Get(std::string(kRuta) + "Conectado/").cuerpo, "{\"result\":[true]}");
  s.Senal(SIGTERM);
  EXPECT_EQ(s.EsperarFin(20s), 0);
}

}  // namespace
