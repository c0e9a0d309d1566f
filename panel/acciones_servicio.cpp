/*
 * Runs each service action as a job on its own thread and keeps the threads in a list until they
 * are joined. Iniciar, Parar and Reiniciar wrap their work in a lambda and hand it to Lanzar.
 * FMutex guards only the list; the jobs run without it. Of the layer's answers only Denied leaves
 * a log line.
 */
#include "panel/acciones_servicio.h"

#include "platform/rtl/log.h"

namespace {

void Registrar(TServiceRequest resultado) {
  if (resultado == TServiceRequest::Denied)
    EscribirLog(TNivelLog::Error, "Sistema", "-", "Se requieren privilegios de Administrador.");
}

}  // namespace

struct TAccionesServicio::THilo {
  std::atomic<bool> terminado{false};
  std::thread hilo;
};

TAccionesServicio::TAccionesServicio(TServiceControl& control, std::chrono::milliseconds sondeo)
    : FControl(control), FSondeo(sondeo) {}

// Joining under the lock cannot deadlock, because no worker takes FMutex.
TAccionesServicio::~TAccionesServicio() {
  std::lock_guard lock(FMutex);
  for (auto& h : FHilos)
    if (h->hilo.joinable()) h->hilo.join();
}

void TAccionesServicio::Lanzar(std::function<void()> trabajo) {
  std::lock_guard lock(FMutex);
  // Workers that have ended are joined here, so the list stays short.
  for (auto it = FHilos.begin(); it != FHilos.end();) {
    if ((*it)->terminado) {
      (*it)->hilo.join();
      it = FHilos.erase(it);
    } else {
      ++it;
    }
  }
  auto h = std::make_unique<THilo>();
  THilo* propio = h.get();
  // The worker keeps a bare pointer to its THilo, which stays valid because the record is freed
  // only after its thread is joined.
  h->hilo = std::thread([trabajo = std::move(trabajo), propio] {
    try {
      trabajo();
    } catch (...) {
      // A worker's failure is the layer's refusal, which the panel ignores.
    }
    propio->terminado = true;
  });
  FHilos.push_back(std::move(h));
}

void TAccionesServicio::Iniciar() {
  Lanzar([this] { Registrar(FControl.IniciarServicio()); });
}

void TAccionesServicio::Parar() {
  Lanzar([this] { Registrar(FControl.PararServicio()); });
}

void TAccionesServicio::Reiniciar() {
  Lanzar([this] { Reinicio(); });
}

void TAccionesServicio::Reinicio() {
  EscribirLog(TNivelLog::Informacion, "Sistema", "-", "Reiniciando servicio...");
  const TServiceRequest parada = FControl.PararServicio();
  // Any other answer goes on to the polls, so a service found already stopped is still started.
  if (parada == TServiceRequest::Denied) {
    Registrar(parada);
    return;
  }
  TServiceState estado = TServiceState::Unreadable;
  // With a `sondeo` of 1000 ms the sleeps add up to 30 seconds at most.
  for (int i = 0; i < kSondeosReinicio; ++i) {
    estado = FControl.EstadoServicio();
    if (estado == TServiceState::Stopped) break;
    std::this_thread::sleep_for(FSondeo);
  }
  if (estado == TServiceState::Stopped) Registrar(FControl.IniciarServicio());
}
