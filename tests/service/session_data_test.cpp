// The session object on real system and company databases: opening a company by
// its list entry or by the keys of a session, restoring a login, the version check,
// the option block and the terminal configuration.
#include "service/session_data.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "business/config/conexion_bd.h"
#include "business/config/config_almacen.h"
#include "business/config/config_file.h"
#include "platform/remote/session_store.h"
#include "platform/rtl/ini_file.h"
#include "service/lista_empresas.h"
#include "service/login_erp.h"
#include "tests/service/entorno_servicio.h"
#include "tests/service/log_capture.h"
#include "tests/support/manual_clock.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr const char* kEmpresaA = "EMPRESA A";
constexpr const char* kEmpresaB = "EMPRESA B";
constexpr const char* kClaves[] = {kClaveLogin, kClaveBD, kClaveIdBD, kClaveAlmacenDB, kClavePrefijoConex};

// Two companies: A with the demo rows and configuration prefix 3, B with the
// schema alone (no CONFIG rows at all).
class SessionDataTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    entorno_ = new TEntornoServicio("sesion", "VigenciaEmpresas=0\r\n");  // the tests edit the list
    idA_ = entorno_->AnadirEmpresa(kEmpresaA, true, 3);
    idB_ = entorno_->AnadirEmpresa(kEmpresaB, false, 5);
  }
  static void TearDownTestSuite() {
    delete entorno_;
    entorno_ = nullptr;
  }

  TTavenorServerData& Datos() { return entorno_->Datos(); }

  std::unique_ptr<TTavenorSessionData> Sesion(RemoteSession* remota, const nlohmann::ordered_json* login = nullptr,
                                              bool opciones = false, bool configFile = false) {
    return std::make_unique<TTavenorSessionData>(Datos(), remota, opciones, configFile, login, entorno_->Paths());
  }

  // A remote session holding the keys of a login into `empresa`.
  void Claves(RemoteSession& remota, const std::string& empresa, const std::string& id, const std::string& prefijo) {
    remota.Set(kClaveLogin, "ana");
    remota.Set(kClaveBD, empresa);
    remota.Set(kClaveIdBD, id);
    remota.Set(kClaveAlmacenDB, entorno_->NombreConexion(empresa));
    remota.Set(kClavePrefijoConex, prefijo);
  }

  // The company listed under `descripcion`, opened on the session; null when not
  // listed or not opened.
  std::unique_ptr<TConexionBD> AbrirPorDescripcion(TTavenorSessionData& s, const std::string& descripcion) {
    std::unique_ptr<TConexionBD> entrada;
    if (BuscarEmpresa(Datos(), descripcion, entrada) != TResultadoLogin::Correcto) return nullptr;
    return s.AbrirEmpresa(*entrada) ? std::move(entrada) : nullptr;
  }

  static TEntornoServicio* entorno_;
  static int idA_, idB_;
};

TEntornoServicio* SessionDataTest::entorno_ = nullptr;
int SessionDataTest::idA_ = 0;
int SessionDataTest::idB_ = 0;

TEST_F(SessionDataTest, OpensTheListedDatabaseByServerAndPathAndNamesTheCompanyFiles) {
  const std::string ruta = entorno_->FicheroEmpresa(kEmpresaA).string();
  struct Caso {
    const char* ip;
    std::string nombre;
  } casos[] = {
      {"0.0.0.0", ruta},
      {"", ruta},
      {"127.0.0.1", "127.0.0.1:" + ruta},
  };
  for (const Caso& c : casos) {
    // The port of the entry is never part of the name.
    entorno_->EjecutarSistema({"UPDATE CONEXIONBD SET IP = '" + std::string(c.ip) + "', PORT = 1 WHERE ID = " +
                               std::to_string(idA_)});
    auto s = Sesion(nullptr);
    const auto entrada = AbrirPorDescripcion(*s, kEmpresaA);
    ASSERT_NE(entrada, nullptr) << c.ip;
    EXPECT_EQ(entrada->Datos().ID, idA_);
    EXPECT_TRUE(s->BaseDatos().Connected()) << c.ip;
    EXPECT_EQ(s->BaseDatos().DatabaseName(), c.nombre) << c.ip;
  }
  entorno_->EjecutarSistema({"UPDATE CONEXIONBD SET IP = '127.0.0.1', PORT = 3050 WHERE ID = " + std::to_string(idA_)});

  // PREFIJOCFG 3: 3Quenvar.ini in the common and in the user's folder.
  auto s = Sesion(nullptr);
  ASSERT_NE(AbrirPorDescripcion(*s, kEmpresaA), nullptr);
  const std::string sub = "Varenko lomvera/Holvane ERP";
  EXPECT_EQ(s->RutaComun, entorno_->Paths().CommonAppFolder(sub));
  EXPECT_EQ(s->RutaUsuario, entorno_->Paths().AppFolder(sub));
  EXPECT_EQ(s->IniEmpresaComun, s->RutaComun + "/3Quenvar.ini");
  EXPECT_EQ(s->IniEmpresaUsuario, s->RutaUsuario + "/3Quenvar.ini");
  EXPECT_TRUE(fs::is_directory(s->RutaUsuario));
  EXPECT_EQ(s->IniERP, Datos().RutaIniERP);
  EXPECT_EQ(s->IniMenuBar, (entorno_->Raiz() / "common" / "HOLV.ini").string());
}

TEST_F(SessionDataTest, FindsNothingForAnUnlistedOrForgedDescription) {
  LogCapture log;
  for (const char* descripcion : {"EMPRESA C", "empresa a", "x' OR '1'='1", "EMPRESA A' OR ''='"}) {
    auto s = Sesion(nullptr);
    EXPECT_EQ(AbrirPorDescripcion(*s, descripcion), nullptr) << descripcion;
    EXPECT_FALSE(s->BaseDatos().Connected()) << descripcion;
  }
  for (const TLogRecord& r : log.Records()) EXPECT_NE(r.nivel, 0) << r.mensaje;
}

TEST_F(SessionDataTest, TheCompanyListKeepsWhatItReadForItsValidityOnItsClock) {
  TManualClock reloj;
  TListaEmpresas lista(30s, reloj);
  bool sinSistema = true;
  ASSERT_TRUE(lista.Buscar(Datos(), kEmpresaB, sinSistema));
  EXPECT_FALSE(sinSistema);
  entorno_->EjecutarSistema({"UPDATE CONEXIONBD SET DESCRIPCION = 'EMPRESA B2' WHERE ID = " + std::to_string(idB_)});
  // Within the validity the list answers from what it read; a miss reads again,
  // but not twice within a second.
  EXPECT_TRUE(lista.Buscar(Datos(), kEmpresaB, sinSistema));
  EXPECT_FALSE(lista.Buscar(Datos(), "EMPRESA B2", sinSistema));
  reloj.Advance(1s);
  EXPECT_TRUE(lista.Buscar(Datos(), "EMPRESA B2", sinSistema));
  entorno_->EjecutarSistema({"UPDATE CONEXIONBD SET DESCRIPCION = 'EMPRESA B' WHERE ID = " + std::to_string(idB_)});
  reloj.Advance(29s);  // 29 s after the last read
  EXPECT_TRUE(lista.Buscar(Datos(), "EMPRESA B2", sinSistema));
  reloj.Advance(1s);
  EXPECT_FALSE(lista.Buscar(Datos(), "EMPRESA B2", sinSistema));
  EXPECT_TRUE(lista.Buscar(Datos(), kEmpresaB, sinSistema));
}

TEST_F(SessionDataTest, BindsByTheSessionKeysAndReopensExactlyTheStoredName) {
  LogCapture log;
  RemoteSession remota("1.2.3");
  Claves(remota, kEmpresaA, "99", "3");  // the id is not what names the database
  auto s = Sesion(&remota);
  EXPECT_EQ(s->Sesion, &remota);
  EXPECT_EQ(s->Login, "ana");
  EXPECT_EQ(s->BD, kEmpresaA);
  EXPECT_EQ(s->PrefijoConex, "3");
  EXPECT_TRUE(s->BaseDatos().Connected());
  EXPECT_EQ(s->BaseDatos().DatabaseName(), entorno_->NombreConexion(kEmpresaA));
  EXPECT_EQ(s->IniEmpresaComun, s->RutaComun + "/3Quenvar.ini");
  EXPECT_FALSE(log.Contains("Error abriendo BD"));

  // Without keys and without a login object the call has no session.
  RemoteSession vacia("4.5.6");
  EXPECT_EQ(Sesion(&vacia)->Sesion, nullptr);
  EXPECT_EQ(Sesion(nullptr)->Sesion, nullptr);
}

TEST_F(SessionDataTest, AFailedReopeningIsLoggedAndTheCallStaysBound) {
  LogCapture log;
  RemoteSession remota("1.2.3");
  Claves(remota, kEmpresaA, "7", "3");
  remota.Set(kClaveAlmacenDB, (entorno_->Raiz() / "bd" / "NO_EXISTE.FDB").string());
  auto s = Sesion(&remota);
  EXPECT_EQ(s->Sesion, &remota);
  EXPECT_FALSE(s->BaseDatos().Connected());
  ASSERT_EQ(log.Count("Error abriendo BD por id  7 : "), 1);
  const TLogRecord r = log.Records().back();
  EXPECT_EQ(r.nivel, 0);
  EXPECT_EQ(r.usuario, "Sistema");
  EXPECT_EQ(r.bd, "-");
  EXPECT_GT(r.mensaje.size(), std::string("Error abriendo BD por id  7 : ").size());
  EXPECT_FALSE(s->AbrirBDPorId(7));
}

TEST_F(SessionDataTest, RestoresALoginFromTheLoginObjectOrLeavesNoSession) {
  entorno_->Ejecutar(kEmpresaA, {"UPDATE OR INSERT INTO VENDEDOR (VENDEDOR_, NOMBRE, LOGIN, PASS, PERFIL_) "
                                 "VALUES ('09', 'Sin clave', 'sinpass', '', 'VENTAS') MATCHING (VENDEDOR_)"});
  const std::string nombreA = entorno_->NombreConexion(kEmpresaA);
  struct Caso {
    const char* nombre;
    nlohmann::ordered_json login;
    bool restaurada;
    const char* registro;  // the restore's log line, empty for none
  } casos[] = {
      {"seller", {{"FIELD_BD", kEmpresaA}, {"FIELD_LOGIN", "ana"}, {"FIELD_PASS", CifrarComoCliente("ana123")}},
       true, "Se ha recuperado la sesión correctamente."},
      {"administrator", {{"FIELD_BD", kEmpresaA}, {"FIELD_LOGIN", "admin"}, {"FIELD_PASS", CifrarComoCliente("admin")}},
       true, "Se ha recuperado la sesión correctamente."},
      {"no password key", {{"FIELD_BD", kEmpresaA}, {"FIELD_LOGIN", "sinpass"}}, true,
       "Se ha recuperado la sesión correctamente."},
      {"wrong password", {{"FIELD_BD", kEmpresaA}, {"FIELD_LOGIN", "ana"}, {"FIELD_PASS", CifrarComoCliente("x")}},
       false, "Error haciendo login"},
      {"seller gone", {{"FIELD_BD", kEmpresaA}, {"FIELD_LOGIN", "jorge"}, {"FIELD_PASS", CifrarComoCliente("jorge123")}},
       false, "Error haciendo login"},
      {"unlisted database", {{"FIELD_BD", "EMPRESA C"}, {"FIELD_LOGIN", "ana"}, {"FIELD_PASS", CifrarComoCliente("ana123")}},
       false, ""},
      {"no login key", {{"FIELD_BD", kEmpresaA}, {"FIELD_PASS", CifrarComoCliente("ana123")}}, false,
       "No se ha podido recuperar la sesión. Vuelva a hacer login desde Tavenor."},
      {"no database key", {{"FIELD_LOGIN", "ana"}, {"FIELD_PASS", CifrarComoCliente("ana123")}}, false, ""},
  };
  for (const Caso& c : casos) {
    LogCapture log;
    RemoteSession remota("1.2.3");
    auto s = Sesion(&remota, &c.login);
    EXPECT_EQ(s->Sesion != nullptr, c.restaurada) << c.nombre;
    // A restore leaves the call's own log fields empty.
    EXPECT_EQ(s->Login, "") << c.nombre;
    EXPECT_EQ(s->BD, "") << c.nombre;
    const std::string usuario = c.login.value("FIELD_LOGIN", "");
    if (c.restaurada) {
      EXPECT_EQ(remota.Get(kClaveLogin), usuario) << c.nombre;
      EXPECT_EQ(remota.Get(kClaveBD), kEmpresaA) << c.nombre;
      EXPECT_EQ(remota.Get(kClaveIdBD), std::to_string(idA_)) << c.nombre;
      EXPECT_EQ(remota.Get(kClaveAlmacenDB), nombreA) << c.nombre;
      EXPECT_EQ(remota.Get(kClavePrefijoConex), "3") << c.nombre;
      EXPECT_TRUE(s->BaseDatos().Connected()) << c.nombre;
    } else {
      for (const char* clave : kClaves) EXPECT_FALSE(remota.Has(clave)) << c.nombre << " " << clave;
      EXPECT_FALSE(s->BaseDatos().Connected()) << c.nombre;
      EXPECT_EQ(s->BaseDatos().DatabaseName(), "") << c.nombre;
    }
    const std::string registro = c.registro;
    bool visto = false;
    for (const TLogRecord& r : log.Records()) {
      if (r.mensaje == "Se ha recuperado la sesión correctamente." || r.mensaje == "Error haciendo login" ||
          r.mensaje.rfind("No se ha podido recuperar", 0) == 0) {
        EXPECT_EQ(r.mensaje, registro) << c.nombre;
        EXPECT_EQ(r.nivel, c.restaurada ? 3 : 0) << c.nombre;
        EXPECT_EQ(r.usuario, usuario) << c.nombre;
        EXPECT_EQ(r.bd, c.login.value("FIELD_BD", "")) << c.nombre;
        visto = true;
      }
    }
    EXPECT_EQ(visto, !registro.empty()) << c.nombre;
  }
}

TEST_F(SessionDataTest, ChecksTheCompanyDatabaseVersionAgainstTheServicesMinimum) {
  const std::string kAntigua = "La base de datos no está actualizada.\r\nVersión actual: ";
  struct Caso {
    std::vector<std::string> preparacion;
    bool aceptada;
    std::string error;
  } casos[] = {
      {{"INSERT INTO APP_VERSION VALUES (9, 0, 5, 1)"}, true, ""},
      {{"INSERT INTO APP_VERSION VALUES (10, 0, 0, 0)"}, true, ""},
      {{"INSERT INTO APP_VERSION VALUES (9, 0, 6, 0)"}, true, ""},
      {{"INSERT INTO APP_VERSION VALUES (9, 0, 5, 0)"}, false, kAntigua + "9.0.5.0.\r\nVersión necesaria: 9.0.5.1"},
      {{"INSERT INTO APP_VERSION VALUES (9, 0, 3, 0)"}, false, kAntigua + "9.0.3.0.\r\nVersión necesaria: 9.0.5.1"},
      {{}, false, kAntigua + "0.0.0.0.\r\nVersión necesaria: 9.0.5.1"},  // empty table
  };
  for (const Caso& c : casos) {
    entorno_->Ejecutar(kEmpresaB, {"DELETE FROM APP_VERSION"});
    for (const std::string& sql : c.preparacion) entorno_->Ejecutar(kEmpresaB, {sql});
    auto s = Sesion(nullptr);
    ASSERT_NE(AbrirPorDescripcion(*s, kEmpresaB), nullptr);
    std::string error;
    EXPECT_EQ(s->CheckVersionBD(error), c.aceptada) << c.error;
    EXPECT_EQ(error, c.error);
  }
}

TEST_F(SessionDataTest, AcceptsADatabaseWhoseVersionCannotBeRead) {
  TEntornoServicio entorno("sesion_sin_version");
  entorno.AnadirEmpresa("VIEJA", false);
  entorno.Ejecutar("VIEJA", {"DROP TABLE APP_VERSION"});
  LogCapture log;
  TTavenorSessionData s(entorno.Datos(), nullptr, false, false, nullptr, entorno.Paths());
  std::unique_ptr<TConexionBD> entrada;
  ASSERT_EQ(BuscarEmpresa(entorno.Datos(), "VIEJA", entrada), TResultadoLogin::Correcto);
  ASSERT_TRUE(s.AbrirEmpresa(*entrada));
  std::string error;
  EXPECT_TRUE(s.CheckVersionBD(error));
  EXPECT_EQ(error, "");
  EXPECT_EQ(s.VersionBD->ComoTexto(), "6.0.0.0");
  ASSERT_EQ(log.Count("Error recuperando versiones de bds "), 1);
  for (const TLogRecord& r : log.Records())
    if (r.mensaje.rfind("Error recuperando", 0) == 0) {
      EXPECT_EQ(r.nivel, 0);
      EXPECT_EQ(r.usuario, "Sistema");
      EXPECT_NE(r.mensaje.find("APP_VERSION"), std::string::npos) << r.mensaje;
    }
}

// Each call reads the options of its own company, even while another call of
// another company is open.
TEST_F(SessionDataTest, ReadsTheOptionBlockFromTheCallsOwnCompany) {
  entorno_->Ejecutar(kEmpresaA, {"UPDATE CONFIG SET OPTIONVALUE = '3' WHERE SECTION = 'General' AND OPTIONNAME = 'NDecimales'",
                                 "UPDATE CONFIG SET OPTIONVALUE = 'TRUE' WHERE SECTION = 'Ventas' AND OPTIONNAME = 'RedondearTotales'",
                                 "UPDATE CONFIG SET OPTIONVALUE = 'FALSE' WHERE SECTION = 'Ventas' AND OPTIONNAME = 'AjustarDecimales'",
                                 "UPDATE CONFIG SET OPTIONVALUE = 'FALSE' WHERE SECTION = 'General' AND OPTIONNAME = 'IvaIncPrecios'",
                                 "UPDATE CONFIG SET OPTIONVALUE = 'FALSE' WHERE SECTION = 'General' AND OPTIONNAME = 'AgruparVencimientosFP'"});
  RemoteSession remotaA("1"), remotaB("2");
  Claves(remotaA, kEmpresaA, std::to_string(idA_), "3");
  Claves(remotaB, kEmpresaB, std::to_string(idB_), "5");
  auto a = Sesion(&remotaA, nullptr, true);
  auto b = Sesion(&remotaB, nullptr, true);
  auto sinBloque = Sesion(&remotaA, nullptr, false);
  struct Caso {
    const char* nombre;
    const TOpcionesERP& opciones;
    TOpcionesERP esperadas;
  } casos[] = {
      {"A", a->Opciones, {.AgruparVencimientosFP = false, .RedondearTotales = true, .RedondearLineas = false,
                          .NDecimales = 3, .AjustarDecimales = false, .IvaIncPrecios = false}},
      {"B without rows: the defaults", b->Opciones, {}},
      {"A without the flag: the defaults", sinBloque->Opciones, {}},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(c.opciones.AgruparVencimientosFP, c.esperadas.AgruparVencimientosFP) << c.nombre;
    EXPECT_EQ(c.opciones.RedondearTotales, c.esperadas.RedondearTotales) << c.nombre;
    EXPECT_EQ(c.opciones.RedondearLineas, c.esperadas.RedondearLineas) << c.nombre;
    EXPECT_EQ(c.opciones.NDecimales, c.esperadas.NDecimales) << c.nombre;
    EXPECT_EQ(c.opciones.AjustarDecimales, c.esperadas.AjustarDecimales) << c.nombre;
    EXPECT_EQ(c.opciones.IvaIncPrecios, c.esperadas.IvaIncPrecios) << c.nombre;
  }
  EXPECT_NE(a->ConfigAlmacen->GetIniEmpresaComun(), nullptr);
  EXPECT_EQ(b->ConfigAlmacen->NDecimales, 2);
  entorno_->Ejecutar(kEmpresaA, {"UPDATE CONFIG SET OPTIONVALUE = '2' WHERE SECTION = 'General' AND OPTIONNAME = 'NDecimales'",
                                 "UPDATE CONFIG SET OPTIONVALUE = 'FALSE' WHERE SECTION = 'Ventas' AND OPTIONNAME = 'RedondearTotales'",
                                 "UPDATE CONFIG SET OPTIONVALUE = 'TRUE' WHERE SECTION = 'Ventas' AND OPTIONNAME = 'AjustarDecimales'",
                                 "UPDATE CONFIG SET OPTIONVALUE = 'TRUE' WHERE SECTION = 'General' AND OPTIONNAME = 'IvaIncPrecios'",
                                 "UPDATE CONFIG SET OPTIONVALUE = 'TRUE' WHERE SECTION = 'General' AND OPTIONNAME = 'AgruparVencimientosFP'"});
}

TEST_F(SessionDataTest, LoadsTheTerminalConfigurationWithoutTheSystemLockAndFreesItWithoutSaving) {
  entorno_->EjecutarSistema({"INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) "
                             "VALUES ('Agenda', 'GoogleAuthCode', 'codigo-del-sistema')"});
  RemoteSession remota("1");
  Claves(remota, kEmpresaA, std::to_string(idA_), "3");
  const std::string sub = "Varenko lomvera/Holvane ERP";
  const std::string iniUsuario = entorno_->Paths().AppFolder(sub) + "/3Quenvar.ini";
  const std::string iniComun = entorno_->Paths().CommonAppFolder(sub) + "/3Quenvar.ini";
  fs::create_directories(fs::path(iniUsuario).parent_path());
  std::ofstream(iniUsuario) << "[Operativa]\r\nUltimoUsuario=pepe\r\n";

  // Another holder of the system lock (a shared write) does not hold the load up:
  // it reads on a connection of its own.
  std::unique_ptr<TTavenorSessionData> s;
  {
    std::unique_lock bloqueo(Datos().BloqueoBDSistema());
    std::thread llamada([&] { s = Sesion(&remota, nullptr, false, true); });
    llamada.join();
  }
  ASSERT_NE(s, nullptr);

  TConfigFile* config = s->ConfigAlmacen->GetConfigFile();
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(config->IniComun, iniComun);
  EXPECT_EQ(config->GetIniUsuario(), iniUsuario);
  EXPECT_EQ(config->UltimoUsuario, "pepe");                          // the per-user file
  EXPECT_EQ(config->NDecimales, 2);                                  // the company's CONFIG
  EXPECT_EQ(config->Agenda.GoogleAuthCode, "codigo-del-sistema");  // the system's CONFIG
  EXPECT_EQ(Datos().QSistema(), nullptr);                            // opened for the load only

  config->UltimoUsuario = "otro";
  config->NDecimales = 4;
  config->Agenda.GoogleAuthCode = "otro-codigo";
  s.reset();
  EXPECT_EQ(TIniFile(iniUsuario).ReadString("Operativa", "UltimoUsuario", ""), "pepe");
  EXPECT_EQ(TIniFile(iniComun).ReadString("Operativa", "UltimoUsuario", "ninguno"), "ninguno");
  // A fresh load sees what was stored before.
  auto otra = Sesion(&remota, nullptr, false, true);
  EXPECT_EQ(otra->ConfigAlmacen->GetConfigFile()->NDecimales, 2);
  EXPECT_EQ(otra->ConfigAlmacen->GetConfigFile()->Agenda.GoogleAuthCode, "codigo-del-sistema");
  otra.reset();
  entorno_->EjecutarSistema({"DELETE FROM CONFIG WHERE SECTION = 'Agenda'"});
}

}  // namespace
