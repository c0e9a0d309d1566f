/*
 * Exercises the construction of the service's shared data from a program folder, two settings
 * files and a system database, all built in a temporary tree. A test first writes the pieces it
 * wants present, then calls Crear, whose constructor reads them, creates the logs and tries the
 * system database once. A missing ERP executable makes the constructor throw, whereas a system
 * database that cannot be opened only leaves its name empty. The last test checks by itself how
 * the database name is put together.
 */
#include "service/tavenor_server_data.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "business/config/config_almacen.h"
#include "business/config/conjunto_conexiones.h"
#include "erp/erp_databases.h"
#include "platform/os/pe_version_writer.h"
#include "platform/rtl/win1252.h"
#include "tests/support/firebird_test_env.h"

namespace fs = std::filesystem;

namespace {

// A program folder with the ERP's executable, special folders under a temporary
// root, and the ERP's settings pointing at a system database of its own.
class ServerDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const TFirebirdTestEnv& env = TFirebirdTestEnv::Get();
    // The process id and test name give each test its own folder, so runs in parallel do not
    // delete each other's files.
    raiz_ = fs::path(env.dbDir) / ("server_data_" + std::to_string(::getpid()) + "_" +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted run with the same name may have left, since old settings or logs
    // would change the result.
    fs::remove_all(raiz_);
    fs::create_directories(raiz_ / "prog");
    fs::create_directories(raiz_ / "bd");
    // The database server may run under another account and must be able to create and open files
    // here.
    fs::permissions(raiz_ / "bd", fs::perms::all);
    paths_ = std::make_unique<TVistaPaths>(TCarpetasEspeciales{(raiz_ / "user").string(), (raiz_ / "common").string(),
                                                               (raiz_ / "docs").string(), (raiz_ / "cdocs").string()});
    // Both settings files and the Log and Temp folders are looked for under this path, so it has
    // to match the one the constructor derives from the common folder.
    datos_ = raiz_ / "common" / "Varenko lomvera" / "Holvane ERP";
    fs::create_directories(datos_);
    servidor_ = {env.host, env.port, env.user, env.password};
  }
  void TearDown() override { fs::remove_all(raiz_); }

  void CrearEjecutableERP() {
    WriteVersionExe((raiz_ / "prog" / "Holvane_ERP.exe").string(),
                    MakeVersionRecord(*TVersionNumber::Parse("12.3.4.5"), *TVersionNumber::Parse("12.3.4.9"),
                                      {*TVersionTranslation::Parse("0C0A04E4")},
                                      {{"ProductName", "Holvane ERP"}, {"FileDescription", "Holvane ERP"}}));
  }
  void CrearSistema() { CreateSystemDatabase(servidor_, raiz_ / "bd" / kSystemDatabaseFile, TExistingFile::kReplace); }
  void Escribir(const fs::path& fichero, const std::string& texto) { std::ofstream(fichero) << texto; }
  // Takes the folder of the database, not the file; the file name is appended by the code under
  // test.
  void AjustesERP(const std::string& rutaBD) {
    Escribir(datos_ / "HOLV.ini", "[Sistema]\r\nIPServidor=" + servidor_.host + "\r\nPortServidor=" +
                                      std::to_string(servidor_.port) + "\r\nRutaBD=" + rutaBD + "\r\n");
  }
  // Writes the working credentials first; extra may open further sections because it is added
  // after the Firebird one.
  void AjustesServicio(const std::string& extra = "") {
    Escribir(datos_ / "Quenvar.ini", "[Firebird]\r\nUsuario=" + servidor_.user + "\r\nPassword=" + servidor_.password +
                                         "\r\n" + extra);
  }
  // The settings must be written before this call, as the constructor reads them. The object
  // receives a plain pointer to paths_, which the fixture keeps alive longer than the test's local
  // variable.
  std::unique_ptr<TTavenorServerData> Crear() {
    return std::make_unique<TTavenorServerData>(TUbicacionServicio{(raiz_ / "prog").string(), paths_.get()});
  }
  // The log is stored in Windows-1252, so it is converted before being compared with the UTF-8
  // literals. A log that does not exist gives an empty string, so a search for text in it fails
  // instead of throwing.
  std::string Log(const char* nombre) {
    std::ifstream f(datos_ / "Log" / nombre);
    std::stringstream s;
    s << f.rdbuf();
    return Win1252ToUtf8(s.str());
  }

  fs::path raiz_, datos_;
  std::unique_ptr<TVistaPaths> paths_;
  TErpServer servidor_;
};

TEST_F(ServerDataTest, RefusesToStartWithoutTheErpProgram) {
  // The explicit try block is used to compare the whole message, which a check on the exception
  // type would not do.
  try {
    Crear();
    FAIL() << "constructed without Holvane_ERP.exe";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "No se encuentra el fichero Holvane_ERP.exe.  No se puede cargar la configuración.");
  }
}

TEST_F(ServerDataTest, TakesNamesVersionsAndFoldersFromTheErpProgram) {
  CrearEjecutableERP();
  AjustesServicio("[DataSnap Server]\r\nMaxMem=0\r\n");
  auto datos = Crear();
  EXPECT_EQ(datos->CodigoERP, "HOLV");
  EXPECT_EQ(datos->NombreERP, "Holvane ERP");
  EXPECT_EQ(datos->VersionERP.ComoTexto(), "12.3.4.0");
  EXPECT_EQ(datos->VersionServicio.ComoTexto(), datos->VersionInfo().GetProductVersion());
  EXPECT_EQ(datos->RutaIniERP, (datos_ / "HOLV.ini").string());
  EXPECT_TRUE(fs::is_directory(datos_ / "Log"));
  EXPECT_TRUE(fs::is_directory(datos_ / "Temp"));
  EXPECT_EQ(datos->FicheroMail, (datos_ / "Temp" / "temp_mail_tavenor.eml").string());
  EXPECT_TRUE(fs::exists(datos_ / "Log" / "Quenvar.log"));
  EXPECT_TRUE(fs::exists(datos_ / "Log" / "Quenvar_debug.log"));
  EXPECT_EQ(datos->MemoriaMaxima, 0);
  EXPECT_EQ(datos->MascaraDecimales(), ",0.;-,0.");
  // The mask follows the current number of decimals at each call: 0 gives no digits after the
  // point and 2 gives two zeros, in both the positive and the negative half.
  datos->ConfigAlmacen().NDecimales = 2;
  EXPECT_EQ(datos->MascaraDecimales(), ",0.00;-,0.00");
}

TEST_F(ServerDataTest, OpensTheSystemDatabaseOnceAndListsItsCompanies) {
  CrearEjecutableERP();
  CrearSistema();
  // SEGUNDA is registered before PRIMERA, so the order expected below cannot come from the order
  // of insertion.
  RegisterCompany(servidor_, raiz_ / "bd" / kSystemDatabaseFile, {"SEGUNDA", raiz_ / "bd" / "B.FDB", 2, {}});
  RegisterCompany(servidor_, raiz_ / "bd" / kSystemDatabaseFile, {"PRIMERA", raiz_ / "bd" / "A.FDB", 1, {}});
  AjustesERP((raiz_ / "bd").string());
  AjustesServicio();
  auto datos = Crear();
  // AjustesServicio wrote no MaxMem here, so this is the default, in contrast to the explicit 0 of
  // the previous test.
  EXPECT_EQ(datos->MemoriaMaxima, 500000);
  // A name that is not empty is the sign that the opening during construction succeeded.
  ASSERT_FALSE(datos->NombreBDSistema().empty());
  EXPECT_FALSE(datos->BDSISTEMA().Connected());  // opened once and closed again
  EXPECT_EQ(datos->QSistema(), nullptr);

  // The lock is held from before the opening until the end of the test, covering the whole time
  // the shared connection and its query are in use.
  std::lock_guard bloqueo(datos->BloqueoBDSistema());
  datos->AbrirBDSistema();
  ASSERT_NE(datos->QSistema(), nullptr);
  TConjuntoConexiones lista;
  lista.Cargar(*datos->QSistema());
  ASSERT_EQ(lista.GetCount(), 2);
  EXPECT_EQ(lista.GetItem(0).GetDescripcion(), "PRIMERA");
  EXPECT_EQ(lista.GetItem(1).GetDescripcion(), "SEGUNDA");
  datos->ConfigAlmacen().SetGoogleTokenRefresh("token");  // the system CONFIG storage is plugged in
  EXPECT_EQ(datos->ConfigAlmacen().GetGoogleTokenRefresh(), "token");
  // Closing also withdraws the query, so a pointer obtained from QSistema must not be kept beyond
  // this call.
  datos->CerrarBDSistema();
  EXPECT_EQ(datos->QSistema(), nullptr);
  EXPECT_NE(Log("Quenvar.log").find("Cargando configuración BDSistema"), std::string::npos);
  EXPECT_NE(Log("Quenvar.log").find("BD Sistema cerrada"), std::string::npos);
}

TEST_F(ServerDataTest, AMissingSystemDatabaseLeavesTheNameEmpty) {
  CrearEjecutableERP();
  AjustesERP((raiz_ / "bd").string());  // no database file there
  // Debug is switched on because the error is looked for in the debug log, while the closing
  // message is in the ordinary one.
  AjustesServicio("[Debug]\r\nDebug=1\r\n");
  auto datos = Crear();
  EXPECT_TRUE(datos->NombreBDSistema().empty());
  EXPECT_NE(Log("Quenvar_debug.log").find("Error abriendo BD de sistema: No existe la base de datos de sistema"),
            std::string::npos);
  // The closing is logged even though the opening failed.
  EXPECT_NE(Log("Quenvar.log").find("BD Sistema cerrada"), std::string::npos);
}

TEST_F(ServerDataTest, AWrongAdministratorPasswordLeavesTheNameEmpty) {
  CrearEjecutableERP();
  CrearSistema();
  AjustesERP((raiz_ / "bd").string());
  // Written directly because AjustesServicio would put the valid password in the file.
  Escribir(datos_ / "Quenvar.ini", "[Firebird]\r\nPassword=incorrecta\r\n[Debug]\r\nDebug=1\r\n");
  auto datos = Crear();
  EXPECT_TRUE(datos->NombreBDSistema().empty());
  const std::string debug = Log("Quenvar_debug.log");
  EXPECT_NE(debug.find("Error abriendo BD de sistema: ZOVOREVURO.SISTEMA.FDB"), std::string::npos);
  // An empty log would pass this check too; the preceding one, on the same text, proves that the
  // error was written.
  EXPECT_EQ(debug.find("incorrecta"), std::string::npos);  // the password is never logged
}

TEST(NombreBDSistemaERP, JoinsWithTheFoldersOwnSeparator) {
  struct Caso { const char* ip; int puerto; const char* ruta; const char* esperado; } casos[] = {
      {"0.0.0.0", 3050, "C:\\Datos", "C:\\Datos\\ZOVOREVURO.SISTEMA.FDB"},
      {"", 3050, "C:\\Datos\\", "C:\\Datos\\ZOVOREVURO.SISTEMA.FDB"},
      {"192.168.1.10", 3050, "D:\\ERP", "192.168.1.10/3050:D:\\ERP\\ZOVOREVURO.SISTEMA.FDB"},
      {" 127.0.0.1 ", 3051, "/var/lib/erp", "127.0.0.1/3051:/var/lib/erp/ZOVOREVURO.SISTEMA.FDB"},
      {"0.0.0.0", 3050, "/var/lib/erp/", "/var/lib/erp/ZOVOREVURO.SISTEMA.FDB"},
  };
  for (const auto& c : casos) EXPECT_EQ(NombreBDSistemaERP(c.ip, c.puerto, c.ruta), c.esperado) << c.ruta;
}

}  // namespace
