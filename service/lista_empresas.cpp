/*
 * Keeps the company list read from the system database and answers lookups by description from it.
 * Leer reads anew and replaces the kept copy; Buscar calls it only when the copy is absent, too
 * old or lacks the entry.
 */
#include "service/lista_empresas.h"

#include "business/config/conjunto_conexiones.h"
#include "service/uso_bd_sistema.h"

TListaEmpresas::TListaEmpresas(std::chrono::milliseconds vigencia, const TClock& reloj)
    : FVigencia(vigencia), FReloj(reloj) {}

std::optional<std::vector<TDatosConexionBD>> TListaEmpresas::Leer(TTavenorServerData& datos) {
  TUsoBDSistema sistema(datos);
  TIBQuery* q = sistema.Query();
  if (q == nullptr) return std::nullopt;
  TConjuntoConexiones conexiones;
  conexiones.Cargar(*q);
  std::vector<TDatosConexionBD> entradas;
  for (int i = 0; i < conexiones.GetCount(); ++i) entradas.push_back(conexiones.GetItem(i).Datos());
  std::lock_guard lock(FMutex);
  FEntradas = entradas;
  FLeida = FReloj.Steady();
  return entradas;
}

std::optional<TDatosConexionBD> TListaEmpresas::Encontrar(const std::string& descripcion) const {
  for (const TDatosConexionBD& e : FEntradas)
    if (e.Descripcion == descripcion) return e;
  return std::nullopt;
}

std::optional<TDatosConexionBD> TListaEmpresas::Buscar(TTavenorServerData& datos, const std::string& descripcion,
                                                       bool& sinSistema) {
  sinSistema = false;
  {
    std::lock_guard lock(FMutex);
    const auto ahora = FReloj.Steady();
    // With a validity of 30 s, a hit 10 s after the read comes from memory and a miss then reads
    // again, while a miss after 0.5 s returns nullopt at once.
    if (FLeida && ahora - *FLeida < FVigencia) {
      if (auto e = Encontrar(descripcion)) return e;
      if (ahora - *FLeida < std::chrono::seconds(1)) return std::nullopt;
    }
  }
  // FMutex is released by now because Leer locks it too, and std::mutex is not recursive.
  if (!Leer(datos)) {
    sinSistema = true;
    return std::nullopt;
  }
  std::lock_guard lock(FMutex);
  return Encontrar(descripcion);
}
