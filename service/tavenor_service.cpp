/*
 * Hosts the remote server for the life of the process: gathers its settings from the service's ini
 * file, starts it at once or through timed retries, and stops, pauses or ends it on request. The
 * constructor builds the server without starting it; ServiceStart, the retry timer and DoContinue
 * then reach it through ArrancarServidor, which checks the certificate first on HTTPS. A failed
 * first start or retry goes to PararServicio, which records the exit code and stops the event
 * loop. The memory watch, ticking on the same loop, feeds its readings back into the server's
 * request limits through MemoriaPeticiones and ReposoPeticiones.
 */
#include "service/tavenor_service.h"

#include <algorithm>

#include "platform/os/process_memory.h"
#include "platform/remote/heap.h"
#include "platform/rtl/ini_file.h"
#include "platform/rtl/log.h"
#include "service/ajustes_defecto.h"
#include "service/aviso_mail.h"
#include "service/certificado_servicio.h"
#include "service/tavenor_server_data.h"

using namespace std::chrono_literals;

namespace {

constexpr const char* kSeccion = "DataSnap Server";

void LogServicio(TNivelLog nivel, const std::string& mensaje) { EscribirLog(nivel, "Sistema", "Servicio", mensaje); }
void LogSistema(TNivelLog nivel, const std::string& mensaje) { EscribirLog(nivel, "Sistema", "-", mensaje); }
void Marca(const std::string& texto) { EscribirLogDebug(TNivelLog::Informacion, "", "", texto); }

// The default is turned into milliseconds for the ini file, and the value read is turned back into
// Duracion. The cast truncates, so with a Duracion of seconds a setting of 1500 gives 1 s.
template <class Duracion>
Duracion LeerMs(const TIniFile& ini, const char* clave, Duracion defecto) {
  return std::chrono::duration_cast<Duracion>(
      std::chrono::milliseconds(ini.ReadInteger(kSeccion, clave, static_cast<int>(
                                                    std::chrono::duration_cast<std::chrono::milliseconds>(defecto).count()))));
}

// A negative setting counts as not given and yields the default; converted to std::size_t it would
// become a huge limit. Zero is passed on as it is.
std::size_t LeerTamano(const TIniFile& ini, const char* clave, std::size_t defecto) {
  const std::int64_t valor = ini.ReadInteger(kSeccion, clave, static_cast<int>(defecto));
  return valor < 0 ? defecto : static_cast<std::size_t>(valor);
}

// Starts from the defaults of RemoteServerSettings and passes most of them as the fallback of
// their own ini key, so an absent key leaves the default in place. The settings keep the address
// of the clock in `datos`, which therefore has to outlive their use.
RemoteServerSettings AjustesServidor(TTavenorServerData& datos, bool https) {
  const TIniFile& ini = datos.IniServicio();
  RemoteServerSettings s;
  s.clock = &datos.Reloj();
  s.bind_address = ini.ReadString(kSeccion, "DireccionEscucha", "0.0.0.0");
  s.port = static_cast<std::uint16_t>(ini.ReadInteger(kSeccion, "HttpPort", ajustes_defecto::kHttpPort));
  s.https = https;
  const TRutasCertificado certificado = RutasCertificadoServicio(datos.RutaPrograma);
  s.certificate_file = certificado.certificado;
  s.private_key_file = certificado.clave;
  s.private_key_passphrase = FraseClaveCertificado(ini);
  // Idle sessions end after one hour on plain HTTP, 20 minutes on HTTPS.
  s.session_idle_ms = ini.ReadInteger(kSeccion, "CaducidadSesion", https ? 1'200'000 : 3'600'000);
  s.max_sessions = LeerTamano(ini, "MaxSesiones", s.max_sessions);
  s.max_sessions_per_account = LeerTamano(ini, "MaxSesionesPorUsuario", s.max_sessions_per_account);
  // What a client may send and how slowly.
  s.max_body_bytes = LeerTamano(ini, "TamanoMaximoPeticion", s.max_body_bytes);
  s.max_json_depth = LeerTamano(ini, "ProfundidadJSON", s.max_json_depth);
  s.header_timeout = LeerMs(ini, "TiempoCabeceras", s.header_timeout);
  s.request_timeout = LeerMs(ini, "TiempoPeticion", s.request_timeout);
  s.keep_alive_timeout = LeerMs(ini, "TiempoInactividad", s.keep_alive_timeout);
  s.min_receive_rate = LeerTamano(ini, "VelocidadMinima", s.min_receive_rate);
  // The int limits go through std::size_t and back only to share the rule for negatives: -1 in the
  // ini file keeps the default.
  s.max_connections = static_cast<int>(LeerTamano(ini, "MaxConexiones", static_cast<std::size_t>(s.max_connections)));
  s.max_connections_per_address =
      static_cast<int>(LeerTamano(ini, "MaxConexionesPorIP", static_cast<std::size_t>(s.max_connections_per_address)));
  // Requests may hold what the memory the watch allows the whole service leaves
  // beside the service at rest (the watch updates it), and one address a share.
  // The requests' memory counts what the process holds, read as the watch reads it.
  if (datos.MemoriaMaxima > 0) {
    // An unreadable figure counts as 0 KB in use, so the requests start with three quarters of the
    // whole limit: 614400 bytes for a limit of 800 KB. No request bytes are subtracted because the
    // server does not exist yet.
    const std::optional<TProcessMemory> uso = ReadProcessMemory();
    const std::int64_t usoKb = uso ? static_cast<std::int64_t>(uso->PrivateKb()) : 0;
    s.request_memory = MemoriaPeticiones(datos.MemoriaMaxima, usoKb, 0);
    s.request_memory_rest = ReposoPeticiones(datos.MemoriaMaxima, usoKb, 0);
    // Gives bytes, while PrivateKb counts in KB. A failed reading gives nullopt instead of 0, so
    // it cannot be taken for an empty process.
    s.process_memory = []() -> std::optional<std::size_t> {
      const std::optional<TProcessMemory> ahora = ReadProcessMemory();
      if (!ahora) return std::nullopt;
      return static_cast<std::size_t>(ahora->PrivateKb()) * 1024;
    };
  }
  // A percentage held between 1 and 100: 0 becomes 1 and 250 becomes 100.
  s.request_memory_share = static_cast<unsigned>(
      std::clamp<std::int64_t>(ini.ReadInteger(kSeccion, "MemoriaPorIP", static_cast<int>(s.request_memory_share)), 1, 100));
  // Failures inside remote methods go to the system log as errors; the server's other messages go
  // to the debug log only.
  s.log = [](RemoteLogKind kind, const std::string& texto) {
    if (kind == RemoteLogKind::MethodError)
      LogSistema(TNivelLog::Error, "Server Error: " + texto);
    else
      EscribirLogDebug(TNivelLog::Informacion, "", "", texto);
  };
  return s;
}

}  // namespace

// Works in 64 bits because a limit from 2097152 KB upwards no longer fits a signed 32-bit number
// once in bytes.
std::size_t MemoriaPeticiones(std::int32_t maximaKb, std::int64_t usoKb, std::size_t enPeticiones) {
  const std::int64_t limite = static_cast<std::int64_t>(maximaKb) * 1024;
  // usoKb already includes what the requests hold, so their bytes are taken out; otherwise a busy
  // service would shrink its own allowance. Held at 0 in case the count of requests exceeds the
  // measured use.
  const std::int64_t reposo = std::max<std::int64_t>(usoKb * 1024 - static_cast<std::int64_t>(enPeticiones), 0);
  const std::int64_t libre = limite - reposo;
  // With a limit of 800 KB, 500 KB in use and 102400 bytes in requests: 819200 - 409600 leaves
  // 409600, and three quarters are 307200. With 900 KB in use and no requests the remainder is
  // negative, and the eighth, 102400, applies.
  return static_cast<std::size_t>(std::max(libre - libre / 4, limite / 8));
}

std::size_t ReposoPeticiones(std::int32_t maximaKb, std::int64_t usoKb, std::size_t enPeticiones) {
  const std::int64_t limite = static_cast<std::int64_t>(maximaKb) * 1024;
  const std::int64_t reposo = std::max<std::int64_t>(usoKb * 1024 - static_cast<std::int64_t>(enPeticiones), 0);
  const std::int64_t peticiones = static_cast<std::int64_t>(MemoriaPeticiones(maximaKb, usoKb, enPeticiones));
  // The cap matters when the eighth was granted: at 900 KB in use of 800 KB the rest would be
  // 921600, but 819200 - 102400 gives 716800, so rest and requests together stay at the limit. At
  // 500 KB with 102400 bytes in requests the measured 409600 stands.
  return static_cast<std::size_t>(std::max<std::int64_t>(std::min(reposo, limite - peticiones), 0));
}

// The functions are matched to the fields of TEntorno by position, so their order here must follow
// the declaration there. They capture `this` and run only on ticks, after construction has
// finished.
TVigilanteMemoria::TEntorno TTavenor::EntornoMemoria() {
  return {[this] { return static_cast<std::int32_t>(FControl.EstadoServicio()); },
          [] { return ReadProcessMemory(); },
          [] { return ReadSystemMemory(); },
          [this] {
            // systemd restarts a service that fails (Restart=on-failure); asking it
            // to restart would need rights the service does not have.
            if (TServiceControl::StartedBySystemd()) {
              LogSistema(TNivelLog::Informacion, "El servicio termina para que systemd lo reinicie");
              // Takes the default code 1, the failure status that on-failure needs; ending with 0
              // would leave the service down.
              PararServicio();
            } else {
              FControl.ReiniciarServicio();
            }
          },
          [] {
            // Memory goes back first, so that the new peak starts from the lower figure and not
            // from memory already freed.
            heap::ReturnFreeMemorySparingly();
            ResetPeakMemory();
          },
          [this](std::int64_t usoKb) {
            if (FServidor) {
              // Read right beside the watch's figure and used for both results, so that the
              // request memory and the rest are worked out from the same state.
              const std::size_t enPeticiones = FServidor->RequestMemoryInUse();
              FServidor->SetRequestMemory(MemoriaPeticiones(FVigilante.MemoriaMaxima, usoKb, enPeticiones),
                                          ReposoPeticiones(FVigilante.MemoriaMaxima, usoKb, enPeticiones));
            }
          }};
}

// The watch and timers are set up in the member list, but the server is built in the body, since
// its settings depend on FHttps. The 10 s of the mail timer is only a starting value:
// ConfigurarTimers replaces it when notices are enabled.
TTavenor::TTavenor(TTavenorServerData& datos, TEventLoop& bucle, std::shared_ptr<const MethodTable> metodos,
                   TServiceControl& control)
    : FDatos(datos),
      FBucle(bucle),
      FControl(control),
      FVigilante(datos.MemoriaMaxima, EntornoMemoria()),
      FTimerStart(bucle, std::chrono::milliseconds(datos.IniServicio().ReadInteger(kSeccion, "IntervaloReintento", 10000)),
                  [this] { TimerStartTimer(); }),
      FTimerMail(bucle, 10s,
                 [this] {
                   Marca("TimerMailTimer");
                   if (OnTimerMail) OnTimerMail();
                 }),
      FTimerNoIp(bucle, std::chrono::milliseconds(datos.IniServicio().ReadInteger("No-Ip", "IntervaloNoIp", 600000)),
                 [this] {
                   Marca("TimerNoIpTimer");
                   if (OnTimerNoIp) OnTimerNoIp();
                 }),
      FTimerMemoria(bucle, 10s, [this] { FVigilante.Tick(); }) {
  Marca("d1");
  Marca("d2");
  Marca("d3");
  FHttps = datos.IniServicio().ReadBool(kSeccion, "Habilitar https", ajustes_defecto::kHttps);
  Marca(FHttps ? "d4" : "d5");
  FServidor = std::make_unique<RemoteServer>(std::move(metodos), AjustesServidor(datos, FHttps));
  Reintentos = 0;
  Marca("d6");
  try {
    ConfigurarTimers();
  } catch (const std::exception&) {
    // The start works with what was configured.
  }
  // Enabled last, once FServidor exists, and independently of whether ConfigurarTimers succeeded.
  FTimerMemoria.SetEnabled(true);
}

// Members go in reverse order of declaration: the timers first, then the watch and the server that
// their callbacks use.
TTavenor::~TTavenor() = default;

// Sets each timer on or off explicitly, so a second call also switches off what the settings no
// longer enable. An exception while reading the mail settings leaves the public-IP timer
// untouched.
void TTavenor::ConfigurarTimers() {
  const TIniFile& ini = FDatos.IniServicio();
  const TAjustesMailAvisos avisos = LeerAjustesMailAvisos(ini);
  if (avisos.HabilitarEnvio) {
    const std::chrono::milliseconds intervalo = IntervaloAvisos(avisos);
    FTimerMail.SetInterval(intervalo);
    FTimerMail.SetEnabled(true);
    Marca("Timer mail intervalo " + std::to_string(intervalo.count()));
  } else {
    Marca("Iniciando timers 4");
    FTimerMail.SetEnabled(false);
  }
  Marca("Iniciando timers 5");
  const bool noIp = ini.ReadBool("No-Ip", "HabilitarNoIp", false);
  Marca(noIp ? "Iniciando timers 6" : "Iniciando timers 7");
  FTimerNoIp.SetEnabled(noIp);
}

void TTavenor::IniciarServidor() {
  const std::string puerto =
      std::to_string(FDatos.IniServicio().ReadInteger(kSeccion, "HttpPort", ajustes_defecto::kHttpPort));
  LogServicio(TNivelLog::Informacion, (FHttps ? "Iniciando conexión segura Tavenor Server en el puerto " : "Iniciando Tavenor Server en el puerto ") +
                     puerto);
  ArrancarServidor();
  // Written only after ArrancarServidor has returned; a start that raises leaves the stored time
  // as it was.
  FDatos.IniServicio().WriteDateTime(kSeccion, "StartTime", Now());
  LogServicio(TNivelLog::Informacion, "Tavenor Server se ha iniciado en el puerto " + std::to_string(FServidor->Port()));
  FTimerStart.SetEnabled(false);
}

void TTavenor::ServiceStart() {
  try {
    if (!FDatos.NombreBDSistema().empty()) {
      IniciarServidor();
    } else {
      LogServicio(TNivelLog::Informacion, "Error conectando con base de datos de sistema. Reintentando...");
      Reintentos = 0;
      FTimerStart.SetEnabled(true);
    }
  } catch (const ECertificadoAusente& e) {
    LogServicio(TNivelLog::Error, std::string("Error iniciando servicio: ") + e.what());
    PararServicio(0);
  } catch (const std::exception& e) {
    LogServicio(TNivelLog::Error, std::string("Error iniciando servicio: ") + e.what());
    PararServicio();
  }
  // Reached while the retries are still pending too, so a service waiting for its database already
  // reports itself as running.
  FControl.SetOwnState(TServiceState::Running);
}

void TTavenor::TimerStartTimer() {
  ++Reintentos;
  // The count goes up before the test, so ticks 1 to 5 each try the database and tick 6 gives up
  // without trying. At the default 10000 ms that is about a minute after the start.
  if (Reintentos >= 6) {
    LogSistema(TNivelLog::Error, "Error. No se ha podido conectar con la base de datos de sistema.");
    LogSistema(TNivelLog::Error, "El servicio termina con error: " + FDatos.UltimoErrorBDSistema());
    FTimerStart.SetEnabled(false);
    PararServicio();
    return;
  }
  if (!FDatos.ReintentarBDSistema()) return;
  LogSistema(TNivelLog::Informacion, "Conectado. Servicio activo y configurado.");
  // Switched off before the server starts, so a start that raises is not tried again by the next
  // tick.
  FTimerStart.SetEnabled(false);
  try {
    ArrancarServidor();
  } catch (const std::exception& e) {
    LogServicio(TNivelLog::Error, std::string("Error iniciando servicio: ") + e.what());
    PararServicio();
  }
}

void TTavenor::DoStop() {
  // A retry still pending would otherwise start the server again after the stop.
  FTimerStart.SetEnabled(false);
  FServidor->Stop();
  LogSistema(TNivelLog::Informacion, "Tavenor Server se ha detenido");
  FControl.SetOwnState(TServiceState::Stopped);
}

void TTavenor::DoPause() {
  FServidor->Stop();
  FControl.SetOwnState(TServiceState::Paused);
}

void TTavenor::DoContinue() {
  try {
    ArrancarServidor();
  } catch (const std::exception& e) {
    LogSistema(TNivelLog::Error, std::string("Server Error: ") + e.what());
  }
  FControl.SetOwnState(TServiceState::Running);
}

// Does not stop the server itself: it only leaves the code for CodigoSalida and makes the loop
// end. A later call overwrites the code of an earlier one.
void TTavenor::PararServicio(int codigo) {
  FCodigoSalida = codigo;
  FBucle.Stop();
}

// The certificate is checked on each start, a continue after a pause included; plain HTTP skips
// the check.
void TTavenor::ArrancarServidor() {
  // Said here in the log's words: the server's own error would not say what to do.
  if (FHttps) ComprobarCertificadoServicio(RutasCertificadoServicio(FDatos.RutaPrograma));
  FServidor->Start();
}
