// Runs the service program as the administrator would: a program folder with the
// ERP's executable beside it, the data folder with its settings files, and the
// system database the ERP's settings name. The program runs as a child process
// with its own special folders; the test talks to it over HTTP on loopback.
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

  // Starts the program; as `usuario` (its group too, no other groups) when given,
  // in the environment its systemd unit gives it.
  void Arrancar(const std::string& usuario = "");
  // Runs the program with --install <carpetaUnidad>; its exit status and output.
  std::pair<int, std::string> Instalar(const std::filesystem::path& carpetaUnidad) const;
  void Senal(int senal);
  // Waits (up to `espera`) for the program to end; its exit status or nullopt.
  std::optional<int> EsperarFin(std::chrono::milliseconds espera);
  // Waits until the main log holds `texto` (UTF-8); false after `espera`.
  bool EsperarLog(const std::string& texto, std::chrono::milliseconds espera);
  bool EsperarPuerto(std::chrono::milliseconds espera);
  std::string Log() const;

  TRespuestaHttp Get(const std::string& ruta, const std::string& pragma = "") const;
  TRespuestaHttp Post(const std::string& ruta, const std::string& cuerpo, const std::string& pragma = "") const;
  TRespuestaHttp GetHttps(const std::string& ruta, const std::string& ca) const;

  unsigned short Puerto() const { return puerto_; }
  pid_t Pid() const { return pid_; }
  const TErpServer& Servidor() const { return servidor_; }
  const std::filesystem::path& Raiz() const { return raiz_; }
  const std::filesystem::path& Datos() const { return datos_; }
  const std::filesystem::path& Programa() const { return programa_; }

 private:
  std::vector<std::string> Entorno() const;

  std::filesystem::path raiz_, raizBd_, programa_, datos_, bd_;
  TErpServer servidor_;
  unsigned short puerto_ = 0;
  pid_t pid_ = -1;
};
