// TAccionesServicio: the control panel's start, stop and restart of the service,
// each on a worker thread of its own that touches only the service-control layer
// and the log writer. Requests are not serialised: they may overlap, and the
// layer refuses what does not fit the service's state (the panel ignores that).
// A refusal for lack of rights is logged: "Se requieren privilegios de
// Administrador." (level 0, user "Sistema", database "-").
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/os/service_control.h"

inline constexpr int kSondeosReinicio = 30;

class TAccionesServicio {
 public:
  // `control` must outlive the object. `sondeo`: the wait between the restart's
  // state polls.
  TAccionesServicio(TServiceControl& control, std::chrono::milliseconds sondeo);
  // Joins the workers still running (each bounded by the layer's time-outs and,
  // for a restart, by its polls).
  ~TAccionesServicio();
  TAccionesServicio(const TAccionesServicio&) = delete;
  TAccionesServicio& operator=(const TAccionesServicio&) = delete;

  // Each starts its worker and returns at once. Raises std::system_error when
  // no thread can be created.
  void Iniciar();
  void Parar();
  // Logs "Reiniciando servicio...", stops the service, polls its state up to 30
  // times and starts it only when a poll saw it stopped; otherwise gives up
  // without a message.
  void Reiniciar();

 private:
  struct THilo;
  void Lanzar(std::function<void()> trabajo);
  void Reinicio();

  TServiceControl& FControl;
  const std::chrono::milliseconds FSondeo;
  std::mutex FMutex;
  std::list<std::unique_ptr<THilo>> FHilos;
};
