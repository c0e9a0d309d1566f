// TTavenor: the service object. It hosts the remote-method server (plain HTTP or
// HTTPS on "HttpPort", as "Habilitar https" says, with the limits of section
// [DataSnap Server]), starts it once the system database could be opened —
// retrying every 10 seconds five times, then ending the process with a failure
// status so that the service manager starts it again later —, and runs the
// service's timers on the event loop: the start retry, the notice mail, the
// public-IP check and the memory watch. Under systemd the memory watch restarts
// the service by ending it with a failure status (Restart=on-failure brings it
// back); elsewhere the program executes itself again.
//
// Every operation runs on the event loop's thread (signals and controls are
// posted to it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/os/service_control.h"
#include "platform/remote/method_table.h"
#include "platform/remote/remote_server.h"
#include "platform/rtl/event_loop.h"
#include "service/vigilante_memoria.h"

class TTavenorServerData;

// The request memory (RemoteServerSettings::request_memory) for a memory limit
// of `maximaKb` and a process using `usoKb` of which `enPeticiones` bytes are
// the requests': three quarters of what the limit leaves beside the service at
// rest (the rest is for what calls hold that the count does not see: the heaps'
// slack, answers being sent, the database client's buffers), never below an
// eighth of the limit, so that logins and small calls still pass while the
// watch restarts a service grown past it.
std::size_t MemoriaPeticiones(std::int32_t maximaKb, std::int64_t usoKb, std::size_t enPeticiones);
// What the service holds at rest beside the requests, in bytes, for the same
// figures (RemoteServerSettings::request_memory_rest): the requests' memory
// counts what the process holds above it, so that with the request memory it
// stays within the limit.
std::size_t ReposoPeticiones(std::int32_t maximaKb, std::int64_t usoKb, std::size_t enPeticiones);

class TTavenor {
 public:
  // Reads the transport and timer settings and configures the server (not started).
  TTavenor(TTavenorServerData& datos, TEventLoop& bucle, std::shared_ptr<const MethodTable> metodos,
           TServiceControl& control);
  ~TTavenor();

  // The start: the server when the system database opened, otherwise the retries.
  void ServiceStart();
  // Stop, pause and continue controls.
  void DoStop();
  void DoPause();
  void DoContinue();
  // Ends the service from inside (the retries gave up, the start failed, a
  // restart under systemd): the loop stops and CodigoSalida() says `codigo`;
  // 1 has the service manager start it again, 0 (what a restart cannot mend,
  // as a missing certificate) does not.
  void PararServicio(int codigo = 1);
  int CodigoSalida() const { return FCodigoSalida; }

  void ConfigurarTimers();

  // Jobs of the mail and public-IP timers (each tick runs them on the loop).
  std::function<void()> OnTimerMail;
  std::function<void()> OnTimerNoIp;

  bool Https() const { return FHttps; }
  RemoteServer& Servidor() { return *FServidor; }
  int Reintentos = 0;

 private:
  void TimerStartTimer();
  void IniciarServidor();
  // Starts the server; raises when the secure service lacks its certificate or key.
  void ArrancarServidor();
  TVigilanteMemoria::TEntorno EntornoMemoria();

  TTavenorServerData& FDatos;
  TEventLoop& FBucle;
  TServiceControl& FControl;
  bool FHttps = true;
  int FCodigoSalida = 0;
  std::unique_ptr<RemoteServer> FServidor;
  TVigilanteMemoria FVigilante;
  TTimer FTimerStart;
  TTimer FTimerMail;
  TTimer FTimerNoIp;
  TTimer FTimerMemoria;
};
