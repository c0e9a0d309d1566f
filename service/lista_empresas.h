// TListaEmpresas: the ERP's list of company databases (CONEXIONBD of the system
// database), kept between calls so that a login does not read the system database:
// reloaded when older than its validity, and once more on a miss (at most once a
// second, so unknown descriptions cannot keep the system database busy).
// Thread-safe; each reload reads on a connection of its own.
#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "business/config/conexion_bd.h"
#include "platform/rtl/clock.h"

class TTavenorServerData;

class TListaEmpresas {
 public:
  // `reloj` times the validity; it must outlive the list.
  explicit TListaEmpresas(std::chrono::milliseconds vigencia = std::chrono::seconds(30),
                          const TClock& reloj = SystemClock());

  // The entries in list order read now from the system database (and kept); nullopt
  // when it did not open. Database errors of the read raise.
  std::optional<std::vector<TDatosConexionBD>> Leer(TTavenorServerData& datos);
  // The entry whose description is exactly `descripcion`: nullopt when it is not
  // listed; `sinSistema` is set when the list could not be read at all.
  std::optional<TDatosConexionBD> Buscar(TTavenorServerData& datos, const std::string& descripcion, bool& sinSistema);

 private:
  std::optional<TDatosConexionBD> Encontrar(const std::string& descripcion) const;

  const std::chrono::milliseconds FVigencia;
  const TClock& FReloj;
  mutable std::mutex FMutex;
  std::vector<TDatosConexionBD> FEntradas;
  std::optional<TClock::SteadyPoint> FLeida;
};
