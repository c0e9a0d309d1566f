// The public-IP check: every tick of the service's No-IP timer asks the maker's
// IP-echo service for the machine's public address and, when it differs from the
// address of the previous run, updates the dynamic-DNS name (service/dyndns.h).
//
// Retries: a failed request or an HTTP error is tried again at the next tick;
// after "911" no update is sent for kEsperaTras911; any other refusal is not sent
// again until the address changes.
#pragma once

#include "platform/rtl/clock.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "service/dyndns.h"

class TIniFile;
class TTavenorServerData;

inline constexpr const char* kUrlNoIpPorDefecto = "https://dynupdate.no-ip.com/nic/update";

// Section [No-Ip] of the service's settings file (Quenvar.ini):
//   UrlServicioIP                      base address of the IP-echo service
//                                      ("https://host:port"); empty: no check
//   UrlNoIp                            update address (kUrlNoIpPorDefecto)
//   Host, Usuario, Password            the name to update and the account; the
//                                      password is stored UUE-encoded
//   Contacto                           contact mail address for the user agent
//   TimeoutConexion, TimeoutLectura    milliseconds (defaults 10000, 20000)
//   FicheroCA                          extra trusted CA file (PEM)
struct TAjustesNoIp {
  std::string UrlServicioIP;
  std::string UrlNoIp = kUrlNoIpPorDefecto;
  std::string Host;
  std::string Usuario;
  std::string PasswordUUE;
  std::string Contacto;
  std::chrono::milliseconds TimeoutConexion{10000};
  std::chrono::milliseconds TimeoutLectura{20000};
  std::string FicheroCA;
};

// A missing file or key gives the default; a time-out of 0 or less too; a
// trailing "/" of UrlServicioIP is dropped.
TAjustesNoIp LeerAjustesNoIp(const TIniFile& ini);

// The outgoing-connection settings of the section's requests.
struct TNetSettings;
TNetSettings AjustesRedNoIp(const TAjustesNoIp& ajustes);

// One question to the IP-echo service at `urlBase`: on a 200 its body is
// {"result":["<address>", …]}. Raises ENetError when no answer arrives.
enum class TEcoIP { Direccion, SinDireccion, Fallo };
std::pair<TEcoIP, std::string> ConsultarEcoIP(const IHttpClient& http, const std::string& urlBase);

class TTareaIPPublica {
 public:
  struct TEntorno {
    std::function<TAjustesNoIp()> ajustes;  // read at every run
    const TClock* reloj = &SystemClock();  // times the pause after a "911"
    TFuncionLog log;  // EscribirLog when empty
  };

  // `ipPublica` and `ipPublicaAnterior` (the data module's IPPublica and
  // IPPublicaAnterior) must outlive the object; only its checks write them, and
  // they are read safely only while no check runs (after Esperar).
  TTareaIPPublica(std::string& ipPublica, std::string& ipPublicaAnterior, TEntorno entorno);
  ~TTareaIPPublica();  // Detener()
  TTareaIPPublica(const TTareaIPPublica&) = delete;
  TTareaIPPublica& operator=(const TTareaIPPublica&) = delete;

  // One timer tick: starts a check on a thread of its own and returns at once.
  // Does nothing while the previous check still runs, or after Detener.
  void Tick();
  // Blocks until no check runs (a check is bounded by the two time-outs).
  void Esperar();
  // Refuses further ticks and waits for the running check.
  void Detener();

 private:
  void Comprobar();
  void Actualizar(const TAjustesNoIp& ajustes, const IHttpClient& http);

  std::string& FIPPublica;
  std::string& FIPPublicaAnterior;
  TEntorno FEntorno;
  // Written by the checks alone, one at a time.
  std::optional<TClock::SteadyPoint> FNoAntesDe;  // after "911"
  bool FSinServicioAvisado = false;

  std::mutex FMutex;
  std::condition_variable FFin;
  bool FEnCurso = false;
  bool FDetenida = false;
  std::thread FHilo;
};

// The check over the data module: its settings file, IPPublica and
// IPPublicaAnterior, and the service's log. The module must outlive the task.
std::unique_ptr<TTareaIPPublica> CrearTareaIPPublica(TTavenorServerData& datos);
