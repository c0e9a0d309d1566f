// Runs the service program as the administrator would: a program folder with the
// ERP's executable beside it, the data folder with its settings files, and the
// system database the ERP's settings name. The program runs as a child process
// with its own special folders; the test talks to it over HTTP on loopback. The
// control panel's tests let the panel start it instead (pid-file mode): they
// export the same surroundings into the test process first.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "erp/erp_databases.h"

struct TRespuestaHttp {
  int estado = 0;
  std::string cuerpo;
  std::string pragma;
};

class TServicioPrograma {
 public:
  // The program and data folders go under `raizPrograma` when given (a folder
  // other users may reach), otherwise beside the databases in the test folder.
  explicit TServicioPrograma(const std::string& nombre, const std::filesystem::path& raizPrograma = {});
  ~TServicioPrograma();  // stops the program when it still runs, removes the folders

  // Settings files and databases (before Arrancar).
  void CrearBDSistema();
  // The system database with the demo companies of the ERP creator.
  void CrearDemo();
  // A company database (demo rows or the schema alone) registered under
  // `descripcion`; returns its ID.
  int AnadirEmpresa(const std::string& descripcion, bool demo = true);
  // Runs statements on a database of the database folder in one committed transaction.
  void Ejecutar(const std::string& fichero, std::initializer_list<std::string> sentencias) const;
  // The first column of the first row of `consulta` as text ("" for none).
  std::string Consultar(const std::string& fichero, const std::string& consulta) const;
  // [Sistema] pointing at the system database's folder, on the Firebird server
  // or on `puerto` of the same host (a relay in front of it).
  void AjustesERP(unsigned short puerto = 0);
  // Removes the ERP's program from beside the service.
  void QuitarERP();
  // Quenvar.ini: the database administrator, a free port, plain HTTP unless
  // `https`, and the extra lines given.
  void AjustesServicio(bool https, const std::string& extra = "");
  // Cert/ beside the program: the server certificate and its unencrypted key.
  void Certificados(const std::string& certificado, const std::string& clave);

  // Runs the program with `argumentos` (none: the service itself).
  void Arrancar(const std::vector<std::string>& argumentos = {});
  // The special folders and run folder of the program, as environment entries
  // ("NAME=value"); Exportar sets them in this process, so that programs it
  // starts (the panel's start of the service) run in them too.
  std::vector<std::string> Entorno() const;
  void Exportar() const;
  // The pid the service's pid file names; nullopt without one.
  std::optional<pid_t> PidPublicado() const;
  // Runs the service as `usuario` (its group too, no other groups), in the
  // folders its systemd unit gives it.
  void ArrancarComo(const std::string& usuario);
  // Runs the service once more in the same folders, to its end (a second start
  // beside the one Arrancar made); its exit status and output.
  std::pair<int, std::string> OtroArranque() const;
  // Runs the program with --install <carpetaUnidad>; its exit status and output.
  std::pair<int, std::string> Instalar(const std::filesystem::path& carpetaUnidad) const;
  void Senal(int senal);
  // Waits (up to `espera`) for the program to end; its exit status or nullopt.
  std::optional<int> EsperarFin(std::chrono::milliseconds espera);
  // Waits until the main (debug) log holds `texto` (UTF-8); false after `espera`.
  bool EsperarLog(const std::string& texto, std::chrono::milliseconds espera);
  bool EsperarLogDebug(const std::string& texto, std::chrono::milliseconds espera);
  bool EsperarPuerto(std::chrono::milliseconds espera);
  // Before AjustesServicio: the service binds a port the system chooses as it
  // starts (no other program can take it in between, as one can a port found
  // free beforehand); Puerto() is 0 until EsperarInicio has read it.
  void PuertoAlArrancar() { puerto_ = 0; }
  // Waits (up to `espera`) for the log's start line and takes the port it names.
  bool EsperarInicio(std::chrono::milliseconds espera);
  std::string Log() const;
  std::string LogDebug() const;
  // What the program wrote to its standard output and error.
  std::string Salida() const;

  TRespuestaHttp Get(const std::string& ruta, const std::string& pragma = "") const;
  // Each waits at most `espera` for its answer.
  TRespuestaHttp Post(const std::string& ruta, const std::string& cuerpo, const std::string& pragma = "",
                      std::chrono::seconds espera = std::chrono::seconds(10)) const;
  TRespuestaHttp GetHttps(const std::string& ruta, const std::string& ca) const;
  // The SHA-256 fingerprint ("AB:CD:…") of the certificate the secure service shows.
  std::string HuellaHttps() const;

  std::filesystem::path FicheroAjustes() const { return datos_ / "Quenvar.ini"; }
  unsigned short Puerto() const { return puerto_; }
  pid_t Pid() const { return pid_; }
  const TErpServer& Servidor() const { return servidor_; }
  const std::filesystem::path& Raiz() const { return raiz_; }
  const std::filesystem::path& Programa() const { return programa_; }  // the program's folder
  const std::filesystem::path& Datos() const { return datos_; }        // Quenvar.ini, Log, Temp
  std::filesystem::path Ejecucion() const { return raiz_ / "run"; }    // the pid file's folder
  std::filesystem::path Comun() const { return raiz_ / "common"; }     // common application data
  std::filesystem::path Usuario() const { return raiz_ / "user"; }     // the user's application data

 private:
  // Runs `orden` (a wrapper, or nothing) + the program + `argumentos`, output to salida.txt.
  void Lanzar(const std::vector<std::string>& argumentos, std::vector<std::string> orden);

  std::filesystem::path raiz_, raizBd_, programa_, datos_, bd_;
  TErpServer servidor_;
  unsigned short puerto_ = 0;
  pid_t pid_ = -1;
};
