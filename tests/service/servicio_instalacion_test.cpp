// --install and the service running as the user it prepares, on the demo's data.
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "service/instalacion.h"
#include "tests/support/servicio_programa.h"
#include "tests/support/test_certificates.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr const char* kRuta = "/datasnap/rest/THolvaneTavenorServerMethods/";

// A file that cannot be opened reads as an empty string, with no exception.
std::string Leer(const fs::path& fichero) {
  std::ifstream entrada(fichero);
  std::stringstream texto;
  texto << entrada.rdbuf();
  return texto.str();
}

// The owner's name and the mode of a file.
std::pair<std::string, unsigned> Dueno(const fs::path& fichero) {
  // A failed stat gives {"?", 0}, and a user id with no account gives the name "?". The mask 07777
  // drops the file type bits, so a regular file stored as 0100600 compares equal to a plain 0600.
  struct stat st {};
  if (::stat(fichero.c_str(), &st) != 0) return {"?", 0};
  const passwd* usuario = ::getpwuid(st.st_uid);
  return {usuario ? usuario->pw_name : "?", st.st_mode & 07777};
}

// A folder any user may reach, for the program and its data.
class TCarpetaAbierta {
 public:
  TCarpetaAbierta() {
    // mkdtemp replaces the XXXXXX inside the buffer it is given, so the pattern must be a writable
    // string; the final path is read back from it.
    std::string patron = (fs::temp_directory_path() / "tavenor-instalacion.XXXXXX").string();
    if (::mkdtemp(patron.data()) == nullptr) throw std::runtime_error("mkdtemp");
    ruta_ = patron;
    // mkdtemp creates the folder as 0700, which would keep the service's user from reaching
    // anything below it.
    fs::permissions(ruta_, fs::perms(0755));
  }
  ~TCarpetaAbierta() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(ruta_, ec);
  }
  const fs::path& Ruta() const { return ruta_; }

 private:
  fs::path ruta_;
};

TEST(Instalacion, WritesALeastPrivilegeUnitAndTheServiceRunsAsItsUser) {
  // Declared before the service so that it is destroyed after it: the folder goes last.
  TCarpetaAbierta carpeta;
  TTestCertificates certificados;
  TServicioPrograma s("svc_instalado", carpeta.Ruta());
  s.CrearDemo();
  s.AjustesERP();
  s.AjustesServicio(true);
  s.Certificados(certificados.ServerCertFile(), certificados.ServerKeyFile());
  fs::permissions(s.Raiz(), fs::perms(0755));

  const fs::path unidades = carpeta.Ruta() / "systemd";
  fs::create_directories(unidades);
  // The data, settings and certificates are already in place here, because the ownership checks
  // below look at those same files after the install.
  const auto [estado, salida] = s.Instalar(unidades);
  ASSERT_EQ(estado, 0) << salida;
  const std::string unidad = Leer(unidades / "tavenor.service");
  // Each entry is searched with a line break on both sides, so it must be a whole line of the
  // unit: "PrivateTmp=yes" would not match inside a longer line.
  for (const std::string& linea : std::vector<std::string>{"User=tavenor", "Group=tavenor", "NoNewPrivileges=yes", "ProtectSystem=strict", "ProtectHome=yes",
        "PrivateTmp=yes", "Restart=on-failure", "RuntimeDirectory=tavenor", "LimitNOFILE=65536",
        "ReadWritePaths=\"" + s.Datos().string() + "\"",
        "Environment=\"TAVENOR_COMMON_APPDATA=" + (s.Raiz() / "common").string() + "\"",
        "ExecStart=\"" + (s.Programa() / "TavenorServerSvc").string() + "\""})
    EXPECT_NE(unidad.find("\n" + linea + "\n"), std::string::npos) << linea << "\n" << unidad;
  if (fs::exists("/lib/systemd/system/firebird3.0.service")) {
    EXPECT_NE(unidad.find("After=network-online.target firebird3.0.service\n"), std::string::npos) << unidad;
  }
  EXPECT_EQ(Dueno(s.Datos()).first, kUsuarioServicio);
  EXPECT_EQ(Dueno(s.Datos() / "Quenvar.ini").first, kUsuarioServicio);
  EXPECT_EQ(Dueno(s.Programa() / "Cert" / "tavenor_server.key"), std::make_pair(std::string(kUsuarioServicio), 0600u));

  // systemd's own reading of the unit, where the machine has it: no complaint.
  if (fs::exists("/usr/bin/systemd-analyze")) {
    // popen hands back only standard output, so 2>&1 is needed to catch complaints written to
    // standard error.
    const std::string orden = "systemd-analyze verify '" + (unidades / "tavenor.service").string() + "' 2>&1";
    FILE* tubo = ::popen(orden.c_str(), "r");
    std::string avisos;
    char linea[512];
    while (tubo && std::fgets(linea, sizeof linea, tubo)) avisos += linea;
    // pclose returns the command's wait status, 0 for a clean exit; the -1 makes the check fail if
    // the pipe never opened.
    EXPECT_EQ(tubo ? ::pclose(tubo) : -1, 0);
    EXPECT_EQ(avisos, "");
  }

  // As that user: it reads its settings and key, writes its logs, answers.
  s.ArrancarComo(kUsuarioServicio);
  ASSERT_TRUE(s.EsperarLog("Tavenor Server se ha iniciado", 20s)) << s.Log();
  ASSERT_TRUE(s.EsperarPuerto(20s));
  EXPECT_EQ(s.GetHttps(std::string(kRuta) + "Conectado/", certificados.CAFile()).cuerpo, R"({"result":[true]})");
  // The first number of the Uid line is the real user id, and 0 is root.
  EXPECT_EQ(Leer("/proc/" + std::to_string(s.Pid()) + "/status").find("\nUid:\t0\t"), std::string::npos);
  EXPECT_EQ(Dueno(s.Datos() / "Log" / "Quenvar.log"), std::make_pair(std::string(kUsuarioServicio), 0640u));
  s.Senal(SIGTERM);
  EXPECT_EQ(s.EsperarFin(20s), 0);
}

}  // namespace
