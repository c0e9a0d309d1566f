/*
 * Builds on disk what the server data module works from, then constructs that module over it. The
 * constructor lays out the folder tree, the system database and both ini files before it creates
 * the data module, which receives the program folder and the special-folder paths. Company
 * databases are added later, and statements for them and for the system database run through one
 * shared helper. The destructor releases the data module before it deletes the tree.
 */
#include "tests/service/entorno_servicio.h"

#include <unistd.h>

#include <atomic>
#include <cctype>
#include <fstream>

#include "platform/os/pe_version_writer.h"
#include "tests/support/company_database.h"
#include "tests/support/firebird_test_env.h"

namespace fs = std::filesystem;

namespace {

void Escribir(const fs::path& fichero, const std::string& texto) {
  fs::create_directories(fichero.parent_path());
  std::ofstream(fichero, std::ios::binary) << texto;
}

// Each byte that isalnum rejects becomes an underscore, so "Demo 1" gives "Demo_1.FDB". "A-B" and
// "A B" give the same name, so descriptions within one test must differ in more than punctuation.
std::string FicheroDe(const std::string& descripcion) {
  std::string f;
  for (char c : descripcion) f += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return f + ".FDB";
}

}  // namespace

TEntornoServicio::TEntornoServicio(const std::string& nombre, const std::string& ajustes, const TClock& reloj) {
  static std::atomic<int> contador{0};
  const TFirebirdTestEnv& env = TFirebirdTestEnv::Get();
  servidor_ = {env.host, env.port, env.user, env.password};
  // The process id separates test processes running side by side, and the counter separates
  // objects within one process. The remove_all that follows clears a folder left by an earlier
  // process with the same id.
  raiz_ = fs::path(env.dbDir) / (nombre + "_" + std::to_string(::getpid()) + "_" + std::to_string(contador++));
  fs::remove_all(raiz_);
  bd_ = raiz_ / "bd";
  fs::create_directories(raiz_ / "prog");
  fs::create_directories(bd_);
  fs::permissions(bd_, fs::perms::all);
  WriteVersionExe((raiz_ / "prog" / "Holvane_ERP.exe").string(),
                  MakeVersionRecord(*TVersionNumber::Parse("9.1.0.0"), *TVersionNumber::Parse("9.1.0.0"),
                                    {*TVersionTranslation::Parse("0C0A04E4")},
                                    {{"ProductName", "Holvane ERP"}, {"FileDescription", "Holvane ERP"}}));
  paths_ = std::make_unique<TVistaPaths>(TCarpetasEspeciales{(raiz_ / "user").string(), (raiz_ / "common").string(),
                                                             (raiz_ / "docs").string(), (raiz_ / "cdocs").string()});
  const fs::path datos = raiz_ / "common" / "Varenko lomvera" / "Holvane ERP";
  CreateSystemDatabase(servidor_, bd_ / kSystemDatabaseFile, TExistingFile::kReplace);
  Escribir(datos / "HOLV.ini", "[Sistema]\r\nIPServidor=" + servidor_.host + "\r\nPortServidor=" +
                                   std::to_string(servidor_.port) + "\r\nRutaBD=" + bd_.string() + "\r\n");
  // `ajustes` is appended as it stands, so its lines continue the [Firebird] section unless it
  // opens a section of its own.
  Escribir(datos / "Quenvar.ini", "[Firebird]\r\nUsuario=" + servidor_.user + "\r\nPassword=" + servidor_.password +
                                      "\r\n" + ajustes);
  datos_ = std::make_unique<TTavenorServerData>(TUbicacionServicio{(raiz_ / "prog").string(), paths_.get()}, reloj);
}

TEntornoServicio::~TEntornoServicio() {
  // The data module was given a pointer to paths_ and works on files under raiz_, so it goes
  // first. The error_code overload keeps a failed deletion from throwing out of the destructor.
  datos_.reset();
  std::error_code ec;
  fs::remove_all(raiz_, ec);
}

int TEntornoServicio::AnadirEmpresa(const std::string& descripcion, bool demo, std::optional<int> prefijo) {
  const fs::path fichero = FicheroEmpresa(descripcion);
  CreateCompanyDatabase(servidor_, fichero, demo, TExistingFile::kReplace);
  return RegisterCompany(servidor_, bd_ / kSystemDatabaseFile, {descripcion, fichero, {}, prefijo});
}

fs::path TEntornoServicio::FicheroEmpresa(const std::string& descripcion) const { return bd_ / FicheroDe(descripcion); }

std::string TEntornoServicio::NombreConexion(const std::string& descripcion) const {
  return servidor_.host + ":" + FicheroEmpresa(descripcion).string();
}

void TEntornoServicio::Ejecutar(const std::string& descripcion, std::initializer_list<std::string> sentencias) {
  EjecutarEn(FicheroEmpresa(descripcion), sentencias);
}

void TEntornoServicio::EjecutarSistema(std::initializer_list<std::string> sentencias) {
  EjecutarEn(bd_ / kSystemDatabaseFile, sentencias);
}

void TEntornoServicio::EjecutarEn(const fs::path& fichero, std::initializer_list<std::string> sentencias) {
  EjecutarSentencias(servidor_, fichero, sentencias);
}
