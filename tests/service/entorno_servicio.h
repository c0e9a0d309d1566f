// The service's surroundings inside the test process: a program folder with the
// ERP's executable, special folders under a folder of its own, the ERP's settings
// pointing at a new system database, company databases made by the ERP creator
// and registered there, and the server data module built over all of it. Removed
// when the object goes.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "erp/erp_databases.h"
#include "platform/db/ibx.h"
#include "platform/os/special_folders.h"
#include "tests/service/cifrado_cliente.h"
#include "service/tavenor_server_data.h"

class TEntornoServicio {
 public:
  // `ajustes`: extra lines of Quenvar.ini after the database administrator;
  // `reloj`: the server's clock (it must outlive the object).
  explicit TEntornoServicio(const std::string& nombre, const std::string& ajustes = "",
                            const TClock& reloj = SystemClock());
  ~TEntornoServicio();
  TEntornoServicio(const TEntornoServicio&) = delete;
  TEntornoServicio& operator=(const TEntornoServicio&) = delete;

  // Creates a company database (demo rows or schema only) and registers it under
  // `descripcion`; returns its ID.
  int AnadirEmpresa(const std::string& descripcion, bool demo = true, std::optional<int> prefijo = {});
  // Runs statements on a company database in one committed transaction.
  void Ejecutar(const std::string& descripcion, std::initializer_list<std::string> sentencias);
  // The same on the system database.
  void EjecutarSistema(std::initializer_list<std::string> sentencias);
  // The path of a company database's file.
  std::filesystem::path FicheroEmpresa(const std::string& descripcion) const;
  // The name the service opens a registered company database with.
  std::string NombreConexion(const std::string& descripcion) const;

  TTavenorServerData& Datos() { return *datos_; }
  const TVistaPaths& Paths() const { return *paths_; }
  const std::filesystem::path& Raiz() const { return raiz_; }
  const TErpServer& Servidor() const { return servidor_; }

 private:
  void EjecutarEn(const std::filesystem::path& fichero, std::initializer_list<std::string> sentencias);

  std::filesystem::path raiz_, bd_;
  TErpServer servidor_;
  std::unique_ptr<TVistaPaths> paths_;
  std::unique_ptr<TTavenorServerData> datos_;
};
