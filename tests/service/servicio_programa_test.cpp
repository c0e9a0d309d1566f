// The service program end to end: start, probes, protocol, retries, controls.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/rtl/ini_file.h"
#include "tests/support/local_http_server.h"
#include "tests/support/servicio_programa.h"
#include "tests/support/tcp_relay.h"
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

// A second start in the same run folder ends at once, cleanly, with one line
// that names the running instance and the folder; the first serves on.
TEST(ServicioPrograma, ASecondStartSaysWhichInstanceHoldsTheRunFolderAndEnds) {
  TServicioPrograma s("svc_segundo");
  s.CrearBDSistema();
  s.AjustesERP();
  s.AjustesServicio(false);
  s.Arrancar();
  ASSERT_TRUE(s.EsperarLog("Tavenor Server se ha iniciado en el puerto " + std::to_string(s.Puerto()), 20s)) << s.Log();
  const std::string linea = "El servicio ya se está ejecutando (proceso " + std::to_string(s.Pid()) +
                            ") en la carpeta " + s.Ejecucion().string() + ": este arranque termina.\n";
  // More starts than the instance's queue holds still name it.
  for (int i = 0; i < 8; ++i) {
    const auto [estado, salida] = s.OtroArranque();
    EXPECT_EQ(estado, 0) << i;
    EXPECT_EQ(salida, linea) << i;
  }
  EXPECT_EQ(s.PidPublicado(), s.Pid());
  EXPECT_EQ(s.Get(std::string(kRuta) + "Conectado/").cuerpo, "{\"result\":[true]}");
  s.Senal(SIGTERM);
  EXPECT_EQ(s.EsperarFin(20s), 0);
}

// "Habilitar https" set, and absent (secure is the default): only the secure service
// listens, with the certificate and key of Cert/ beside the program.
TEST(ServicioPrograma, ServesHttpsWithTheCertificateBesideTheProgram) {
  TTestCertificates certificados;
  for (const bool ausente : {false, true}) {
    SCOPED_TRACE(ausente ? "absent" : "set");
    TServicioPrograma s("svc_https");
    s.CrearBDSistema();
    s.AjustesERP();
    s.AjustesServicio(true);
    if (ausente) TIniFile(s.FicheroAjustes().string()).DeleteKey("DataSnap Server", "Habilitar https");
    s.Certificados(certificados.ServerCertFile(), certificados.ServerKeyFile());
    s.Arrancar();
    ASSERT_TRUE(s.EsperarLog("Iniciando conexión segura Tavenor Server en el puerto " + std::to_string(s.Puerto()), 20s))
        << s.Log();
    ASSERT_TRUE(s.EsperarPuerto(20s));
    const TRespuestaHttp r = s.GetHttps(std::string(kRuta) + "Conectado/", certificados.CAFile());
    EXPECT_EQ(r.cuerpo, "{\"result\":[true]}");
    EXPECT_NE(r.pragma.find(",dssessionexpires=1200000"), std::string::npos) << r.pragma;
    bool plano = false;
    try {
      plano = s.Get(std::string(kRuta) + "Conectado/").estado == 200;
    } catch (const std::exception&) {
    }
    EXPECT_FALSE(plano);
    s.Senal(SIGTERM);
    EXPECT_EQ(s.EsperarFin(20s), 0);
  }
}

// A new installation: the service has no certificate and says what to do; --install
// makes the pair, the service serves HTTPS with it, and a second --install keeps it.
TEST(ServicioPrograma, InstallMakesTheSecureServicesCertificateOnce) {
  namespace fs = std::filesystem;
  TServicioPrograma s("svc_instalar");
  s.CrearBDSistema();
  s.AjustesERP();
  s.AjustesServicio(true);
  TIniFile(s.FicheroAjustes().string()).DeleteKey("DataSnap Server", "ClaveCertificado");  // the default phrase
  const fs::path cert = s.Raiz() / "prog" / "Cert";
  const std::string certificado = (cert / "tavenor_server.cer").string();
  const std::string clave = (cert / "tavenor_server.key").string();

  s.Arrancar();
  EXPECT_EQ(s.EsperarFin(20s), 0);
  EXPECT_NE(s.Log().find("Error iniciando servicio: Falta el certificado " + certificado +
                         ". Ejecute TavenorServerSvc --install para crear un certificado autofirmado, o copie el "
                         "suyo y su clave en " + cert.string() + " (v\u00E9ase el README)."),
            std::string::npos)
      << s.Log();

  const fs::path unidades = s.Raiz() / "unidades";
  fs::create_directories(unidades);
  s.Arrancar({"--install", unidades.string()});
  ASSERT_EQ(s.EsperarFin(60s), 0) << s.Salida();
  EXPECT_TRUE(fs::exists(unidades / "tavenor.service"));
  ASSERT_TRUE(fs::exists(certificado)) << s.Salida();
  for (const std::string& fichero : {certificado, clave})
    EXPECT_EQ(fs::status(fichero).permissions(), fs::perms::owner_read | fs::perms::owner_write) << fichero;
  std::ifstream ficheroClave(clave);
  std::string primeraLinea;
  std::getline(ficheroClave, primeraLinea);
  EXPECT_EQ(primeraLinea, "-----BEGIN ENCRYPTED PRIVATE KEY-----");
  const auto huella = [&] {
    const std::string salida = s.Salida();
    const auto p = salida.rfind("Huella SHA-256: ");
    return p == std::string::npos ? std::string() : salida.substr(p + 16, 95);
  };
  const std::string creada = huella();
  EXPECT_NE(s.Salida().find("Certificado autofirmado creado en " + certificado), std::string::npos) << s.Salida();
  EXPECT_EQ(creada.size(), 95u) << s.Salida();

  s.Arrancar();
  ASSERT_TRUE(s.EsperarLog("Tavenor Server se ha iniciado en el puerto " + std::to_string(s.Puerto()), 20s)) << s.Log();
  EXPECT_EQ(s.HuellaHttps(), creada);
  s.Senal(SIGTERM);
  EXPECT_EQ(s.EsperarFin(20s), 0);

  const auto leer = [](const std::string& fichero) {
    std::ifstream f(fichero, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  };
  const std::string antes = leer(certificado) + leer(clave);
  s.Arrancar({"--install", unidades.string()});
  ASSERT_EQ(s.EsperarFin(60s), 0) << s.Salida();
  EXPECT_NE(s.Salida().find("Se conserva el certificado " + certificado), std::string::npos) << s.Salida();
  EXPECT_EQ(huella(), creada);
  EXPECT_EQ(leer(certificado) + leer(clave), antes);
}

// Without the ERP's program there is nothing to serve: the program says why and ends
// cleanly, so that systemd's Restart=on-failure does not start it again and again.
TEST(ServicioPrograma, EndsCleanlyWithoutTheErpsProgram) {
  TServicioPrograma s("svc_sin_erp");
  s.CrearBDSistema();
  s.AjustesERP();
  s.AjustesServicio(false);
  std::filesystem::remove(s.Raiz() / "prog" / "Holvane_ERP.exe");
  s.Arrancar();
  EXPECT_EQ(s.EsperarFin(20s), 0);
  EXPECT_NE(s.Salida().find("No se encuentra el fichero Holvane_ERP.exe.  No se puede cargar la configuraci\u00F3n."),
            std::string::npos)
      << s.Salida();
  EXPECT_FALSE(s.EsperarPuerto(0ms));
}

// The mail timer's interval as the program sets it at start: Cantidad minutes, hours
// or days as Medida says, any other Medida as minutes.
TEST(ServicioPrograma, SetsTheMailIntervalFromCantidadAndMedida) {
  struct Caso {
    const char* ajustes;
    const char* linea;
  } casos[] = {
      {"HabilitarEnvio=1\r\nMedida=1\r\nCantidad=2\r\n", "Timer mail intervalo 7200000"},
      {"HabilitarEnvio=1\r\nMedida=2\r\nCantidad=3\r\n", "Timer mail intervalo 259200000"},
      {"HabilitarEnvio=1\r\nMedida=0\r\nCantidad=5\r\n", "Timer mail intervalo 300000"},
      {"HabilitarEnvio=1\r\nMedida=7\r\nCantidad=2\r\n", "Timer mail intervalo 120000"},
      {"HabilitarEnvio=1\r\nCantidad=0\r\n", "Timer mail intervalo 0"},
      {"HabilitarEnvio=1\r\n", "Timer mail intervalo 1800000"},
      {"HabilitarEnvio=0\r\nMedida=1\r\nCantidad=2\r\n", "Iniciando timers 4"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.ajustes);
    TServicioPrograma s("svc_timer_mail");
    s.AjustesERP();
    s.AjustesServicio(false, std::string("[Debug]\r\nDebug=1\r\n[Email avisos]\r\n") + c.ajustes);
    s.Arrancar();
    // Records are blank-padded: the blanks end the number.
    EXPECT_TRUE(s.EsperarLogDebug(std::string(c.linea) + "  ", 20s)) << s.LogDebug();
    EXPECT_EQ(s.LogDebug().find("Timer mail intervalo"), s.LogDebug().rfind("Timer mail intervalo"));
    s.Senal(SIGTERM);
    EXPECT_EQ(s.EsperarFin(20s), 0);
  }
}

// The public-IP check at program level: switched on, the echo service is asked at
// every tick and the name updated; switched off, neither service hears from it.
TEST(ServicioPrograma, AsksForThePublicAddressOnlyWithDynamicDnsOn) {
  TTestCertificates certificados;
  for (const bool habilitado : {true, false}) {
    SCOPED_TRACE(habilitado ? "on" : "off");
    TLocalHttpsServer eco(certificados);
    TLocalHttpsServer noip(certificados);
    eco.SetHandler([](const TRecordedRequest&) {
      return TScriptedReply{200, {}, R"({"result":["203.0.113.7"]})", "application/json"};
    });
    noip.SetHandler([](const TRecordedRequest&) { return TScriptedReply{200, {}, "good 203.0.113.7"}; });
    TServicioPrograma s("svc_noip");
    s.AjustesERP();
    s.AjustesServicio(false, "[Debug]\r\nDebug=1\r\n[No-Ip]\r\nHabilitarNoIp=" + std::string(habilitado ? "1" : "0") +
                                 "\r\nIntervaloNoIp=100\r\nUrlServicioIP=" + eco.BaseUrl() + "\r\nUrlNoIp=" +
                                 noip.BaseUrl() + "/nic/update\r\nHost=casa.example.net\r\nUsuario=u\r\nFicheroCA=" +
                                 certificados.CAFile() + "\r\n");
    s.Arrancar();
    ASSERT_TRUE(s.EsperarLogDebug(habilitado ? "Iniciando timers 6" : "Iniciando timers 7", 20s)) << s.LogDebug();
    if (habilitado) {
      EXPECT_TRUE(s.EsperarLog("Servidor No-ip actualizado: La IP ha cambiado a 203.0.113.7", 20s)) << s.Log();
      EXPECT_FALSE(eco.Requests().empty());
      EXPECT_EQ(noip.Requests().size(), 1u);
    } else {
      std::this_thread::sleep_for(1s);  // ten intervals
      EXPECT_TRUE(eco.Requests().empty());
      EXPECT_TRUE(noip.Requests().empty());
      EXPECT_EQ(s.LogDebug().find("TimerNoIpTimer"), std::string::npos);
    }
    s.Senal(SIGTERM);
    EXPECT_EQ(s.EsperarFin(20s), 0);
  }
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

// Firebird gone (a relay in front of it cut) with the company list not cached.
TEST(ServicioPrograma, ASystemDatabaseGoneIsSaidInTheMainLogOnceAMinute) {
  TServicioPrograma s("svc_bd_perdida");
  TTcpRelay relay(s.Servidor().host, static_cast<std::uint16_t>(s.Servidor().port));
  s.CrearBDSistema();
  s.AjustesERP(relay.Port());
  s.AjustesServicio(false);
  TIniFile(s.FicheroAjustes().string()).WriteInteger("Firebird", "VigenciaEmpresas", 0);
  s.Arrancar();
  ASSERT_TRUE(s.EsperarLog("Tavenor Server se ha iniciado", 20s)) << s.Log();
  relay.SetMode(TTcpRelay::Mode::Cut);
  for (int i = 0; i < 5; ++i) {
    // The answer stays the method's own for an unreadable list: an empty one.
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

// A stop while the start is still retrying is a stop all the same.
TEST(ServicioPrograma, LogsTheStopWhileRetrying) {
  TServicioPrograma s("svc_parada_reintento");
  s.AjustesERP();  // no database file there
  s.AjustesServicio(false);
  s.Arrancar();
  ASSERT_TRUE(s.EsperarLog("Error conectando con base de datos de sistema. Reintentando...", 20s)) << s.Log();
  s.Senal(SIGTERM);
  EXPECT_EQ(s.EsperarFin(20s), 0);
  const std::string log = s.Log();
  EXPECT_NE(log.find("Tavenor Server se ha detenido"), std::string::npos) << log;
  EXPECT_EQ(log.find("Tavenor Server se ha iniciado"), std::string::npos) << log;
}

TEST(ServicioPrograma, PauseStopsTheServerAndContinueStartsItAgain) {
  TServicioPrograma s("svc_pausa");
  s.CrearBDSistema();
  s.AjustesERP();
  s.AjustesServicio(false);
  s.Arrancar();
  ASSERT_TRUE(s.EsperarLog("Tavenor Server se ha iniciado", 20s)) << s.Log();
  const std::string antes = s.Log();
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
  EXPECT_EQ(s.Log(), antes);  // neither pause nor continue writes a line
  s.Senal(SIGTERM);
  EXPECT_EQ(s.EsperarFin(20s), 0);
}

}  // namespace
