/*
 * Builds a private folder tree with a copy of the service program, its settings and its databases,
 * runs the program as a child process and talks to it over HTTP. Databases, settings and
 * certificates are prepared first, then the program is started, and a wait on its log or port
 * comes before the requests. The child's pid and the port are the shared state: the launch sets
 * the pid, the wait for its end clears it, and the start line in the log updates the port.
 * Destruction kills what still runs and removes the folders.
 */
#include "tests/support/servicio_programa.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <Poco/Net/Context.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/HTTPSClientSession.h>
#include <Poco/Net/SecureStreamSocket.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/StreamCopier.h>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/db/ibx.h"
#include "platform/os/pe_version_writer.h"
#include "platform/rtl/win1252.h"
#include "tests/support/company_database.h"
#include "tests/support/firebird_test_env.h"

// POSIX leaves this declaration to the program; Lanzar copies the environment from it.
extern char** environ;

namespace fs = std::filesystem;

namespace {

unsigned short PuertoLibre() {
  // Port 0 lets the system choose. The socket closes on return, which leaves the number free for
  // the program to listen on.
  Poco::Net::ServerSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0));
  return socket.address().port();
}

void Escribir(const fs::path& fichero, const std::string& texto) {
  fs::create_directories(fichero.parent_path());
  // Binary mode keeps the line ends exactly as the caller wrote them; an existing file is
  // replaced.
  std::ofstream(fichero, std::ios::binary) << texto;
}

std::string Leer(const fs::path& fichero) {
  // A file that does not exist yet reads as empty text, so a wait can begin before the program has
  // created its log.
  std::ifstream f(fichero, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Calls `leer` afresh every 20 ms and searches the whole text each time. The check comes before
// the clock, so even a wait of 0 looks once.
bool Esperar(const std::function<std::string()>& leer, const std::string& texto, std::chrono::milliseconds espera) {
  const auto fin = std::chrono::steady_clock::now() + espera;
  do {
    if (leer().find(texto) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < fin);
  return false;
}

TRespuestaHttp Enviar(Poco::Net::HTTPClientSession& sesion, const std::string& metodo, const std::string& ruta,
                      const std::string& pragma, const std::string& cuerpo,
                      std::chrono::seconds espera = std::chrono::seconds(10)) {
  sesion.setTimeout(Poco::Timespan(static_cast<long>(espera.count()), 0));
  Poco::Net::HTTPRequest peticion(metodo, ruta, Poco::Net::HTTPMessage::HTTP_1_1);
  // Asks for an uncompressed body, so that `cuerpo` can be compared as plain text.
  peticion.set("Accept-Encoding", "identity");
  if (!pragma.empty()) peticion.set("Pragma", pragma);
  if (!cuerpo.empty()) {
    peticion.setContentType("text/plain;charset=UTF-8");
    peticion.setContentLength(static_cast<std::streamsize>(cuerpo.size()));
  }
  sesion.sendRequest(peticion) << cuerpo;
  Poco::Net::HTTPResponse respuesta;
  std::istream& entrada = sesion.receiveResponse(respuesta);
  TRespuestaHttp r;
  r.estado = respuesta.getStatus();
  r.pragma = respuesta.get("Pragma", "");
  // The body is read to its end here because the stream belongs to the session, which the callers
  // destroy on return. An HTTP error status comes back in `estado` like any other; a lost
  // connection or a timeout raises a Poco exception.
  Poco::StreamCopier::copyToString(entrada, r.cuerpo);
  return r;
}

}  // namespace

TServicioPrograma::TServicioPrograma(const std::string& nombre, const fs::path& raizPrograma) {
  const TFirebirdTestEnv& env = TFirebirdTestEnv::Get();
  servidor_ = {env.host, env.port, env.user, env.password};
  // The process id keeps test processes running at the same time apart: "alta" in process 4321
  // uses "alta_4321".
  const std::string hoja = nombre + "_" + std::to_string(::getpid());
  raizBd_ = fs::path(env.dbDir) / hoja;
  // Without a program root of its own, program and databases share one folder. The databases stay
  // under the Firebird test folder in either case.
  raiz_ = raizPrograma.empty() ? raizBd_ : raizPrograma / hoja;
  // Clears what an earlier process with the same name and id may have left.
  fs::remove_all(raiz_);
  fs::remove_all(raizBd_);
  programa_ = raiz_ / "prog";
  // The settings files are written here, and the program's logs are read from its Log folder.
  datos_ = raiz_ / "common" / "Varenko lomvera" / "Holvane ERP";
  bd_ = raizBd_ / "bd";
  fs::create_directories(programa_);
  fs::create_directories(bd_);
  // Open to every account, so that a process running under another user can create files in it.
  fs::permissions(bd_, fs::perms::all);
  fs::copy_file(TAVENOR_SERVICE_PROGRAM, programa_ / "TavenorServerSvc");
  WriteVersionExe((programa_ / "Holvane_ERP.exe").string(),
                  MakeVersionRecord(*TVersionNumber::Parse("9.1.0.0"), *TVersionNumber::Parse("9.1.0.0"),
                                    {*TVersionTranslation::Parse("0C0A04E4")},
                                    {{"ProductName", "Holvane ERP"}, {"FileDescription", "Holvane ERP"}}));
  puerto_ = PuertoLibre();
}

TServicioPrograma::~TServicioPrograma() {
  // The waitpid after the kill reaps the child, which would otherwise stay as a zombie.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  // The pid file may name a process other than the direct child, or one long gone.
  if (const auto otro = PidPublicado()) {
    std::error_code ec;
    const auto exe = fs::read_symlink("/proc/" + std::to_string(*otro) + "/exe", ec);
    // The pid may since belong to an unrelated process, so it is killed only if its executable
    // lies under this instance's program folder.
    if (!ec && exe.string().rfind(programa_.string(), 0) == 0) {
      ::kill(*otro, SIGCONT);
      ::kill(*otro, SIGKILL);
      // This process need not be a child, so waitpid does not serve; signal 0 only asks whether it
      // exists. 200 rounds of 10 ms give it about two seconds to go before the folders are
      // removed.
      for (int i = 0; i < 200 && ::kill(*otro, 0) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  // Removal errors go to `ec` and are dropped, since an exception must not leave the destructor.
  std::error_code ec;
  fs::remove_all(raiz_, ec);
  fs::remove_all(raizBd_, ec);
}

void TServicioPrograma::CrearBDSistema() {
  CreateSystemDatabase(servidor_, bd_ / kSystemDatabaseFile, TExistingFile::kReplace);
}

void TServicioPrograma::CrearDemo() { CreateDemo(servidor_, bd_, TExistingFile::kReplace); }

int TServicioPrograma::AnadirEmpresa(const std::string& descripcion, bool demo) {
  std::string fichero;
  // Turns each byte that is not a letter or digit into "_": "Taller 2, S.L." gives
  // "Taller_2__S_L_.FDB". The cast matters because isalnum is undefined for negative values. "A B"
  // and "A-B" give the same file, and the later one replaces the earlier, so descriptions must
  // differ in more than punctuation.
  for (char c : descripcion) fichero += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  fichero += ".FDB";
  CreateCompanyDatabase(servidor_, bd_ / fichero, demo, TExistingFile::kReplace);
  // The company is registered in the system database, which has to be created before this call.
  return RegisterCompany(servidor_, bd_ / kSystemDatabaseFile, {descripcion, bd_ / fichero, {}, {}});
}

void TServicioPrograma::Ejecutar(const std::string& fichero, std::initializer_list<std::string> sentencias) const {
  EjecutarSentencias(servidor_, bd_ / fichero, sentencias);
}

std::string TServicioPrograma::Consultar(const std::string& fichero, const std::string& consulta) const {
  TIBDatabase bd;
  AbrirBaseDatos(bd, servidor_, bd_ / fichero);
  TIBTransaction t(&bd);
  TIBQuery q(&bd, &t);
  q.SQL().SetText(consulta);
  q.Open();
  // The first column of the first row as text. No rows and an empty value both give an empty
  // string.
  return q.IsEmpty() ? std::string() : q.Fields(0).AsString();
}

void TServicioPrograma::AjustesERP(unsigned short puerto) {
  // A port of 0 means the Firebird server's own; another value sends the program to that port on
  // the same host, for instance to a relay that can be cut.
  Escribir(datos_ / "HOLV.ini", "[Sistema]\r\nIPServidor=" + servidor_.host + "\r\nPortServidor=" +
                                    std::to_string(puerto ? puerto : servidor_.port) + "\r\nRutaBD=" + bd_.string() +
                                    "\r\n");
}

void TServicioPrograma::QuitarERP() { fs::remove(programa_ / "Holvane_ERP.exe"); }

void TServicioPrograma::AjustesServicio(bool https, const std::string& extra) {
  // Takes the current puerto_, so a call after EsperarInicio writes the port the program last
  // reported. `extra` is appended as it is: it continues the [DataSnap Server] section unless it
  // opens another, and must bring its own line ends.
  Escribir(datos_ / "Quenvar.ini",
           "[Firebird]\r\nUsuario=" + servidor_.user + "\r\nPassword=" + servidor_.password +
               "\r\n[DataSnap Server]\r\nDireccionEscucha=127.0.0.1\r\nHttpPort=" + std::to_string(puerto_) +
               "\r\nHabilitar https=" + (https ? "1" : "0") + "\r\nClaveCertificado=\r\n" + extra);
}

void TServicioPrograma::Certificados(const std::string& certificado, const std::string& clave) {
  fs::create_directories(programa_ / "Cert");
  // copy_file raises an error when the target exists, so certificates can be placed once per
  // instance.
  fs::copy_file(certificado, programa_ / "Cert" / "tavenor_server.cer");
  fs::copy_file(clave, programa_ / "Cert" / "tavenor_server.key");
}

// The single source of the variables that point the program at this instance's folders, as
// NAME=value; Exportar, Lanzar and OtroArranque build on it.
std::vector<std::string> TServicioPrograma::Entorno() const {
  return {"TAVENOR_COMMON_APPDATA=" + Comun().string(), "TAVENOR_RUN_DIR=" + Ejecucion().string(),
          "XDG_DATA_HOME=" + Usuario().string()};
}

// Changes the environment of the test process itself, and the change outlives this object. Each
// entry is split at its first "=", so a value may contain more of them.
void TServicioPrograma::Exportar() const {
  for (const std::string& e : Entorno()) {
    const auto igual = e.find('=');
    ::setenv(e.substr(0, igual).c_str(), e.substr(igual + 1).c_str(), 1);
  }
}

std::optional<pid_t> TServicioPrograma::PidPublicado() const {
  std::ifstream f(Ejecucion() / "tavenor.pid");
  pid_t pid = 0;
  // Zero and negative numbers are rejected because kill would take them as process groups.
  if (f >> pid && pid > 0) return pid;
  return std::nullopt;
}

void TServicioPrograma::Arrancar(const std::vector<std::string>& argumentos) { Lanzar(argumentos, {}); }

void TServicioPrograma::ArrancarComo(const std::string& usuario) {
  // What systemd does for the unit's User= and Group=, and its own folders.
  for (const fs::path& suyo : {Ejecucion(), Usuario()}) {
    fs::create_directories(suyo);
    const std::string cambio = "chown " + usuario + ":" + usuario + " '" + suyo.string() + "'";
    // Without the change of owner nothing is launched, and a later wait for the start simply runs
    // out.
    if (std::system(cambio.c_str()) != 0) return;
  }
  // setpriv replaces itself with the program, so pid_ is the service's own and signals reach it
  // directly. The full path is needed because posix_spawn does not search PATH.
  Lanzar({}, {"/usr/bin/setpriv", "--reuid=" + usuario, "--regid=" + usuario, "--clear-groups"});
}

// `orden` is a command prefix, empty for a plain start; the program and its arguments are added
// after it. Only one child is tracked, so a previous one should have ended through EsperarFin
// before the next launch.
void TServicioPrograma::Lanzar(const std::vector<std::string>& argumentos, std::vector<std::string> orden) {
  std::vector<std::string> entorno;
  const std::vector<std::string> propios = Entorno();
  // Inherited variables are kept except those this instance sets. Names are compared up to the
  // "=", so that no name appears twice with different values.
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view actual(*e);
    bool sustituido = false;
    for (const std::string& p : propios)
      sustituido = sustituido || actual.substr(0, actual.find('=')) == p.substr(0, p.find('='));
    if (!sustituido) entorno.emplace_back(*e);
  }
  for (const std::string& e : propios) entorno.push_back(e);
  // Pointers are taken only when the vector of strings is complete: growing it later would move
  // the strings and leave them dangling. The same holds for argv below.
  std::vector<char*> envp;
  for (auto& e : entorno) envp.push_back(e.data());
  envp.push_back(nullptr);
  orden.push_back((programa_ / "TavenorServerSvc").string());
  orden.insert(orden.end(), argumentos.begin(), argumentos.end());
  std::vector<char*> argv;
  for (auto& a : orden) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string salida = (raiz_ / "salida.txt").string();
  posix_spawn_file_actions_t acciones;
  posix_spawn_file_actions_init(&acciones);
  // Appending keeps the output of earlier launches of the same instance.
  posix_spawn_file_actions_addopen(&acciones, STDOUT_FILENO, salida.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  // The actions run in the order they were added, so standard error joins the file already opened
  // as standard output.
  posix_spawn_file_actions_adddup2(&acciones, STDOUT_FILENO, STDERR_FILENO);
  // After a failed launch, -1 makes Senal do nothing and EsperarFin return no value.
  if (posix_spawn(&pid_, argv[0], &acciones, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&acciones);
}

namespace {

// Runs the shell command `orden` to its end: its exit status and output.
std::pair<int, std::string> HastaElFin(const std::string& orden) {
  FILE* salida = ::popen(orden.c_str(), "r");
  std::string texto;
  // A line longer than 511 characters arrives in pieces, which are joined again in `texto`.
  char linea[512];
  while (salida && std::fgets(linea, sizeof linea, salida)) texto += linea;
  const int estado = salida ? ::pclose(salida) : -1;
  // A command ended by a signal, or one whose pipe could not be opened, gives -1.
  return {WIFEXITED(estado) ? WEXITSTATUS(estado) : -1, texto};
}

}  // namespace

std::pair<int, std::string> TServicioPrograma::Instalar(const fs::path& carpetaUnidad) const {
  // The single quotes keep paths with spaces whole for the shell; a path must not contain a single
  // quote itself.
  std::string orden = "env 'TAVENOR_COMMON_APPDATA=" + Comun().string() + "' ";
  orden += "'" + (programa_ / "TavenorServerSvc").string() + "' --install '" + carpetaUnidad.string() + "' 2>&1";
  return HastaElFin(orden);
}

// Runs the program a second time with the same folders and blocks until it ends, so it suits a
// start that is expected to finish by itself. pid_ is left alone, and the first process goes on
// being tracked.
std::pair<int, std::string> TServicioPrograma::OtroArranque() const {
  std::string orden = "env";
  for (const std::string& e : Entorno()) orden += " '" + e + "'";
  return HastaElFin(orden + " '" + (programa_ / "TavenorServerSvc").string() + "' 2>&1");
}

void TServicioPrograma::Senal(int senal) {
  // The guard matters: kill with -1 would signal every process the user may signal.
  if (pid_ > 0) ::kill(pid_, senal);
}

std::optional<int> TServicioPrograma::EsperarFin(std::chrono::milliseconds espera) {
  const auto fin = std::chrono::steady_clock::now() + espera;
  while (pid_ > 0 && std::chrono::steady_clock::now() < fin) {
    int estado = 0;
    if (::waitpid(pid_, &estado, WNOHANG) == pid_) {
      // Once reaped, the pid can be reused by the system; forgetting it keeps Senal and the
      // destructor away from a stranger.
      pid_ = -1;
      // -1 stands for an end by signal. No value means that the time ran out or that no child was
      // tracked.
      return WIFEXITED(estado) ? std::optional<int>(WEXITSTATUS(estado)) : std::optional<int>(-1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::nullopt;
}

// The log is written in Windows-1252; converted to UTF-8, its accented letters match the texts in
// the tests.
std::string TServicioPrograma::Log() const { return Win1252ToUtf8(Leer(datos_ / "Log" / "Quenvar.log")); }

std::string TServicioPrograma::LogDebug() const { return Win1252ToUtf8(Leer(datos_ / "Log" / "Quenvar_debug.log")); }

std::string TServicioPrograma::Salida() const { return Leer(raiz_ / "salida.txt"); }

bool TServicioPrograma::EsperarLog(const std::string& texto, std::chrono::milliseconds espera) {
  return Esperar([this] { return Log(); }, texto, espera);
}

bool TServicioPrograma::EsperarLogDebug(const std::string& texto, std::chrono::milliseconds espera) {
  return Esperar([this] { return LogDebug(); }, texto, espera);
}

bool TServicioPrograma::EsperarInicio(std::chrono::milliseconds espera) {
  const std::string inicio = "Tavenor Server se ha iniciado en el puerto ";
  if (!EsperarLog(inicio, espera)) return false;
  const std::string log = Log();
  // The last start line counts when the log holds several. stoi stops at the first character that
  // is not a digit, so "puerto 18080" followed by a line end gives 18080, which later requests
  // use.
  puerto_ = static_cast<unsigned short>(std::stoi(log.substr(log.rfind(inicio) + inicio.size())));
  return puerto_ != 0;
}

bool TServicioPrograma::EsperarPuerto(std::chrono::milliseconds espera) {
  const auto fin = std::chrono::steady_clock::now() + espera;
  do {
    try {
      Poco::Net::StreamSocket socket;
      // Each attempt waits up to 0.2 s. Success shows only that something accepts connections on
      // the port; the socket closes again without sending a request.
      socket.connect(Poco::Net::SocketAddress("127.0.0.1", puerto_), Poco::Timespan(0, 200000));
      return true;
    } catch (const Poco::Exception&) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  } while (std::chrono::steady_clock::now() < fin);
  return false;
}

TRespuestaHttp TServicioPrograma::Get(const std::string& ruta, const std::string& pragma) const {
  Poco::Net::HTTPClientSession sesion("127.0.0.1", puerto_);
  return Enviar(sesion, "GET", ruta, pragma, "");
}

// Each request opens its own session, so no connection is carried over between calls. `espera`
// allows for requests that take longer than the usual timeout.
TRespuestaHttp TServicioPrograma::Post(const std::string& ruta, const std::string& cuerpo, const std::string& pragma,
                                       std::chrono::seconds espera) const {
  Poco::Net::HTTPClientSession sesion("127.0.0.1", puerto_);
  return Enviar(sesion, "POST", ruta, pragma, cuerpo, espera);
}

TRespuestaHttp TServicioPrograma::GetHttps(const std::string& ruta, const std::string& ca) const {
  // The server's certificate is verified against the authorities in `ca`.
  Poco::Net::Context::Ptr contexto(
      new Poco::Net::Context(Poco::Net::Context::TLS_CLIENT_USE, "", "", ca, Poco::Net::Context::VERIFY_RELAXED));
  Poco::Net::HTTPSClientSession sesion("127.0.0.1", puerto_, contexto);
  return Enviar(sesion, "GET", ruta, "", "");
}

std::string TServicioPrograma::HuellaHttps() const {
  // Verification is off because the certificate is only read here, whoever signed it.
  Poco::Net::Context::Ptr contexto(new Poco::Net::Context(Poco::Net::Context::TLS_CLIENT_USE, "", "", "",
                                                          Poco::Net::Context::VERIFY_NONE));
  Poco::Net::SecureStreamSocket socket(Poco::Net::SocketAddress("127.0.0.1", puerto_), contexto);
  const Poco::Net::X509Certificate certificado = socket.peerCertificate();
  unsigned char resumen[EVP_MAX_MD_SIZE];
  unsigned int longitud = 0;
  // The digest covers the certificate's DER encoding: 32 bytes, which make 95 characters with the
  // colons between them.
  X509_digest(certificado.certificate(), EVP_sha256(), resumen, &longitud);
  std::string huella;
  for (unsigned int i = 0; i < longitud; ++i) {
    // Room for a colon, two digits and the terminating null. The first byte goes without a colon,
    // so 0x0A and 0xFF give "0A:FF".
    char hex[4];
    std::snprintf(hex, sizeof hex, i ? ":%02X" : "%02X", resumen[i]);
    huella += hex;
  }
  return huella;
}
