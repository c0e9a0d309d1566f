// What the control panel's tests share beyond the Qt suites' helpers
// (tests/qt_support/qt_fixture.h): a runner that records launches and can stand
// in for systemctl, and the panel's surroundings beside a real service program
// (tests/support/servicio_programa.h).
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "panel/config_dialog.h"
#include "panel/correo_panel.h"
#include "panel/ip_publica_panel.h"
#include "panel/ventana_principal.h"
#include "platform/os/command_runner.h"
#include "platform/os/service_control.h"
#include "platform/os/special_folders.h"
#include "service/tavenor_server_data.h"
#include "tests/qt_support/qt_fixture.h"
#include "tests/support/servicio_programa.h"

// The real runner, recording every launch; `systemctl`, when set, answers the
// systemctl calls in its place.
class TRunnerGrabador final : public TCommandRunner {
 public:
  std::function<TCommandResult(const std::vector<std::string>&)> systemctl;

  TCommandResult Run(const std::vector<std::string>& argv, std::chrono::milliseconds timeout) override;
  bool Launch(const std::vector<std::string>& argv) override;
  bool ReplaceProcess(const std::vector<std::string>& argv) override { return real_.ReplaceProcess(argv); }
  int Lanzamientos() const;

 private:
  TProcessRunner real_;
  mutable std::mutex FMutex;
  int FLanzamientos = 0;
};

// The panel beside the real service: its program folder, its data folder, the
// panel's data module, its service control in pid-file mode and a window.
class TEntornoPanelPrueba {
 public:
  explicit TEntornoPanelPrueba(const std::string& nombre, bool https = false, const std::string& ajustes = "");
  ~TEntornoPanelPrueba();

  TServicioPrograma& Servicio() { return servicio_; }
  TTavenorServerData& Datos();
  const TVistaPaths& Paths() const { return *paths_; }
  TServiceControl& Control();
  TRunnerGrabador& Runner() { return runner_; }
  TOpenerGrabador& Opener() { return opener_; }

  // The data module in panel mode (made on first use).
  void CrearDatos();
  // A window with fast intervals (made by the test when it needs one).
  std::unique_ptr<TFTavenorInterface> CrearVentana(TIntervalosPanel intervalos = Rapidos());
  static TIntervalosPanel Rapidos();

  // The main log as text (UTF-8).
  std::string Log() const { return servicio_.Log(); }
  // Waits, spinning the event loop, until the main log holds `texto`.
  bool EsperarLog(const std::string& texto, std::chrono::milliseconds limite = std::chrono::seconds(30));

 private:
  TServicioPrograma servicio_;
  std::unique_ptr<TVistaPaths> paths_;
  std::unique_ptr<TTavenorServerData> datos_;
  TRunnerGrabador runner_;
  std::unique_ptr<TServiceControl> control_;
  TOpenerGrabador opener_;
};

// The configuration dialog over the panel's data module, shown, with its test
// mail (opening through the surroundings' opener) and public-IP task.
struct TDialogoPrueba {
  explicit TDialogoPrueba(TEntornoPanelPrueba& e)
      : correo(e.Datos(), [&e](const std::string& d) { e.Opener().Abrir(d); }), ip(e.Datos()),
        dialogo(e.Datos(), correo, ip) {
    dialogo.show();
  }
  TCorreoPanel correo;
  TIPPublicaPanel ip;
  TFTavenorConfig dialogo;
};
