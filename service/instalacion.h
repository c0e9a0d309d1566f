// --install: the systemd unit of the service and what it needs to run as a
// system user of its own instead of root.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/os/command_runner.h"

// The account the service runs as (user and group of the same name).
inline constexpr const char* kUsuarioServicio = "tavenor";

struct TInstalacion {
  std::string programa;          // the service's program, absolute
  std::string carpetaDatos;      // settings, logs and notice mail
  std::string claveCertificado;  // Cert/tavenor_server.key beside the program
  std::string appDataComun;      // the common application-data root the unit passes on
  // Units of the database server found on this machine (the service starts
  // after them).
  std::vector<std::string> unidadesBaseDatos;
};

// What this program, run with --install, sets up: its own path, the data folder
// of the ERP beside it (named after Holvane_ERP.exe, as the service names it),
// the key, the common application-data root, Firebird's units in the usual
// systemd folders.
TInstalacion InstalacionDelProceso();

// Creates the system user and group when missing (useradd/groupadd through
// `runner`), makes the data folder and its Log and Temp folders when missing and
// gives it all to them, gives them the certificate's key (mode 0600), and writes
// the unit (name "tavenor", least privilege, writable data folder only) into
// `carpetaUnidad`; says what it did on `informe`. Returns the unit's path;
// raises std::runtime_error naming what failed.
std::filesystem::path InstalarServicio(const TInstalacion& instalacion, TCommandRunner& runner,
                                       const std::filesystem::path& carpetaUnidad, std::ostream& informe);
