// TavenorServerSvc: the service program. Runs in the foreground (systemd's
// Type=simple, or a shell) until SIGTERM or SIGINT; SIGUSR1 pauses and SIGUSR2
// continues the remote-method server. `--install` writes the systemd unit and
// prepares the user it runs as.
//
// Exit status: 0 after a stop, or when the ERP's program is missing (that will
// not mend itself); 1 when the service could not start or ends to be started
// again (the system database did not open, a restart to free memory), so that
// systemd's Restart=on-failure brings it back.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "methods/server_methods.h"
#include "platform/os/command_runner.h"
#include "platform/os/service_control.h"
#include "platform/os/service_rights.h"
#include "platform/os/systemd_unit.h"
#include "platform/rtl/event_loop.h"
#include "platform/rtl/log.h"
#include "service/aviso_mail.h"
#include "service/certificado_servicio.h"
#include "service/google_authorize.h"
#include "service/instalacion.h"
#include "service/ip_publica.h"
#include "service/tavenor_server_data.h"
#include "service/tavenor_service.h"

namespace {

// The secure service's certificate and key on a new installation (an existing
// pair is kept), with the fingerprint the administrator gives the clients.
void InstalarCertificado(const TTavenorServerData& datos) {
  TNuevoCertificado nuevo;
  nuevo.host = NombreHostLocal();
  nuevo.frase = FraseClaveCertificado(datos.IniServicio());
  const TRutasCertificado rutas = RutasCertificadoServicio(datos.RutaPrograma);
  const TResultadoCertificado resultado = AsegurarCertificadoServicio(rutas, nuevo);
  std::cout << (resultado.creado ? "Certificado autofirmado creado en " : "Se conserva el certificado ")
            << rutas.certificado << "\nHuella SHA-256: " << resultado.huella << "\n";
}

int Instalar(const std::string& carpeta) {
  try {
    // The panel's build of the data module names the folders and files the two
    // programs share, and reads the certificate's pass phrase.
    const TTavenorServerData datos(TUbicacionServicio::DelProceso(), TModoDatos::Panel);
    InstalarCertificado(datos);
    TProcessRunner runner;
    InstalarServicio(InstalacionDelProceso(), runner, carpeta.empty() ? std::string(kSystemdUnitFolder) : carpeta,
                     std::cout);
    TServiceRights derechos;
    derechos.folders = {datos.CarpetaDatos, datos.CarpetaLog, datos.CarpetaTemp};
    derechos.files = {datos.FicheroLog(), datos.FicheroLogDebug(), datos.IniServicio().FileName()};
    InstallServiceRights(derechos, runner);
    std::cout << "Grupo " << derechos.group << " y regla de polkit instalados\n";
    std::cout << "Para arrancarlo: systemctl daemon-reload && systemctl enable --now tavenor\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
}

// A thousand clients at once need more descriptors than the usual soft limit.
void SubirLimiteFicheros() {
  rlimit limite{};
  if (::getrlimit(RLIMIT_NOFILE, &limite) != 0 || limite.rlim_cur >= limite.rlim_max) return;
  limite.rlim_cur = limite.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limite);
}

TServiceControlSettings AjustesControl() {
  TServiceControlSettings s;
  if (const char* carpeta = std::getenv("TAVENOR_RUN_DIR")) s.runFolder = carpeta;
  return s;
}

// Obtains the Google tokens for the calendar push: the administrator consents in a
// browser, the code comes back on loopback (or is pasted) and the tokens are stored.
int AutorizarGoogle() {
  try {
    TTavenorServerData datos;
    return GoogleAuthorizeCommand(datos);
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
}

int Ejecutar() {
  // Signals are taken by one thread with sigwait; every other thread blocks them.
  sigset_t senales;
  sigemptyset(&senales);
  for (int s : {SIGTERM, SIGINT, SIGHUP, SIGUSR1, SIGUSR2}) sigaddset(&senales, s);
  pthread_sigmask(SIG_BLOCK, &senales, nullptr);

  // A second start (the panel's automatic start meeting its restart) ends here,
  // before it touches the pid file, the logs or the settings: one line for the
  // journal names the instance that holds the run folder.
  TProcessRunner runner;
  const TServiceControlSettings ajustes = AjustesControl();
  TServiceControl control(ajustes, runner);
  if (!control.ClaimInstance()) {
    const std::optional<pid_t> titular = control.InstanceHolder();
    std::cerr << "El servicio ya se está ejecutando"
              << (titular ? " (proceso " + std::to_string(*titular) + ")" : std::string())
              << " en la carpeta " << ajustes.runFolder.string() << ": este arranque termina.\n";
    return 0;
  }

  SubirLimiteFicheros();
  std::unique_ptr<TTavenorServerData> datos;
  try {
    datos = std::make_unique<TTavenorServerData>();
  } catch (const ESinERP& e) {
    // No log is open yet: the journal keeps the line. Without the ERP's program a
    // restart cannot help, so the exit is clean and systemd does not restart it.
    std::cerr << e.what() << "\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  SetTavenorServerData(datos.get());

  control.SetOwnState(TServiceState::StartPending);
  try {
    control.PublishPidFile();
  } catch (const std::exception& e) {
    EscribirLogDebug(TNivelLog::Informacion, "", "", std::string("Sin fichero de proceso: ") + e.what());
  }

  TEventLoop bucle(datos->Reloj());
  TTavenor servicio(*datos, bucle, CrearTablaMetodos(*datos), control);
  // The background jobs the timers start.
  auto avisos = CrearEnvioAvisos(*datos, datos->AjustesRed("Email avisos"));
  SetEnvioAvisos(avisos.get());
  auto ipPublica = CrearTareaIPPublica(*datos);
  servicio.OnTimerMail = [&avisos] { avisos->Tick(); };
  servicio.OnTimerNoIp = [&ipPublica] { ipPublica->Tick(); };

  std::thread senalero([&] {
    for (;;) {
      int senal = 0;
      if (sigwait(&senales, &senal) != 0) continue;
      if (senal == SIGUSR1) {
        bucle.Post([&] { servicio.DoPause(); });
      } else if (senal == SIGUSR2) {
        bucle.Post([&] { servicio.DoContinue(); });
      } else if (senal != SIGHUP) {
        bucle.Stop();
        return;
      }
    }
  });

  bucle.Post([&] { servicio.ServiceStart(); });
  bucle.Run();
  servicio.DoStop();
  ipPublica->Detener();
  avisos->Detener();
  SetEnvioAvisos(nullptr);
  control.WithdrawPidFile();
  // A self-stop ended the loop: wake the signal thread so it can end too.
  pthread_kill(senalero.native_handle(), SIGTERM);
  senalero.join();
  SetTavenorServerData(nullptr);
  return servicio.CodigoSalida();
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--install") return Instalar(i + 1 < argc ? argv[i + 1] : "");
    if (arg == "--google-authorize") return AutorizarGoogle();
    std::cerr << "Uso: " << argv[0] << " [--install [carpeta] | --google-authorize]\n";
    return 2;
  }
  return Ejecutar();
}
