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
#include <vector>

#include "erp/erp_databases.h"

struct TRespuestaHttp {
  int estado = 0;
  std::string cuerpo;
  std::string pragma;
};

class TServicioPrograma {
 public:
  explicit TServicioPrograma(const std::string& nombre);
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
  void AjustesERP();  // [Sistema] pointing at the system database's folder
  // Quenvar.ini: the database administrator, a free port, plain HTTP unless
  // `https`, and the extra lines given.
  void AjustesServicio(bool https, const std::string& extra = "");
  // Cert/ beside the program: the server certificate and its unencrypted key.
  void Certificados(const std::string& certificado, const std::string& clave);

  // Runs the program with `argumentos` (none: the service itself).
  void Arrancar(const std::vector<std::string>& argumentos = {});
  void Senal(int senal);
  // Waits (up to `espera`) for the program to end; its exit status or nullopt.
  std::optional<int> EsperarFin(std::chrono::milliseconds espera);
  // Waits until the main (debug) log holds `texto` (UTF-8); false after `espera`.
  bool EsperarLog(const std::string& texto, std::chrono::milliseconds espera);
  bool EsperarLogDebug(const std::string& texto, std::chrono::milliseconds espera);
  bool EsperarPuerto(std::chrono::milliseconds espera);
  std::string Log() const;
  std::string LogDebug() const;
  // What the program wrote to its standard output and error.
  std::string Salida() const;

  TRespuestaHttp Get(const std::string& ruta, const std::string& pragma = "") const;
  TRespuestaHttp Post(const std::string& ruta, const std::string& cuerpo, const std::string& pragma = "") const;
  TRespuestaHttp GetHttps(const std::string& ruta, const std::string& ca) const;
  // The SHA-256 fingerprint ("AB:CD:…") of the certificate the secure service shows.
  std::string HuellaHttps() const;

  std::filesystem::path FicheroAjustes() const { return datos_ / "Quenvar.ini"; }
  unsigned short Puerto() const { return puerto_; }
  const std::filesystem::path& Raiz() const { return raiz_; }

 private:
  std::filesystem::path raiz_, programa_, datos_, bd_;
  TErpServer servidor_;
  unsigned short puerto_ = 0;
  pid_t pid_ = -1;
};
