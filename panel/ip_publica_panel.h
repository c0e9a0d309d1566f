// LanzarIPExterna in mode 1: the public address from the IP-echo service
// ([No-Ip] UrlServicioIP) for the configuration dialog's caption. One lookup at a
// time runs on a thread of its own; without an echo address nothing is asked.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

class TTavenorServerData;

class TIPPublicaPanel {
 public:
  // The module must outlive the object.
  explicit TIPPublicaPanel(TTavenorServerData& datos) : FDatos(datos) {}
  // Joins a lookup still running (bounded by its time-outs).
  ~TIPPublicaPanel();
  TIPPublicaPanel(const TIPPublicaPanel&) = delete;
  TIPPublicaPanel& operator=(const TIPPublicaPanel&) = delete;

  // Starts a lookup unless one runs; on an answer stores it in IPPublica and
  // calls `mostrar` with it on the lookup's thread; any other reply empties
  // IPPublica and calls nothing; failures are swallowed.
  void Lanzar(std::function<void(const std::string& ip)> mostrar);

 private:
  TTavenorServerData& FDatos;
  std::atomic<bool> FEnCurso{false};
  std::thread FHilo;
};
