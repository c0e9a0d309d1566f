/*
 * Surrounds a panel test with a real service program in its own folders and builds the panel's
 * parts on demand. The constructor prepares the service's database and settings, then points the
 * panel's paths at the same folders, so both sides meet in one ini file and one log. Datos and
 * Control create their object on first use, and CrearVentana pulls in both.
 */
#include "tests/panel/panel_fixture.h"

#include <filesystem>

namespace fs = std::filesystem;

TCommandResult TRunnerGrabador::Run(const std::vector<std::string>& argv, std::chrono::milliseconds timeout) {
  // Compares only the file name, so a systemctl given with a full path is caught too.
  if (systemctl && !argv.empty() && fs::path(argv[0]).filename() == "systemctl") return systemctl(argv);
  return real_.Run(argv, timeout);
}

bool TRunnerGrabador::Launch(const std::vector<std::string>& argv) {
  {
    std::lock_guard lock(FMutex);
    // Counted before the attempt, so a launch that fails is included.
    ++FLanzamientos;
  }
  return real_.Launch(argv);
}

int TRunnerGrabador::Lanzamientos() const {
  std::lock_guard lock(FMutex);
  return FLanzamientos;
}

TEntornoPanelPrueba::TEntornoPanelPrueba(const std::string& nombre, bool https, const std::string& ajustes)
    : servicio_(nombre) {
  servicio_.CrearBDSistema();
  servicio_.AjustesERP();
  servicio_.AjustesServicio(https, ajustes);
  servicio_.Exportar();
  TCarpetasEspeciales carpetas;
  carpetas.commonAppData = servicio_.Comun().string();
  carpetas.appData = servicio_.Usuario().string();
  carpetas.documents = (servicio_.Raiz() / "docs").string();
  carpetas.commonDocuments = (servicio_.Raiz() / "commondocs").string();
  paths_ = std::make_unique<TVistaPaths>(carpetas);
}

TEntornoPanelPrueba::~TEntornoPanelPrueba() {
  // The control goes first, then the data module, while the runner and the paths they were given
  // still exist.
  control_.reset();
  datos_.reset();
}

void TEntornoPanelPrueba::CrearDatos() {
  if (!datos_)
    datos_ = std::make_unique<TTavenorServerData>(
        TUbicacionServicio{servicio_.Programa().string() + "/", paths_.get()}, TModoDatos::Panel);
}

TTavenorServerData& TEntornoPanelPrueba::Datos() {
  CrearDatos();
  return *datos_;
}

TServiceControl& TEntornoPanelPrueba::Control() {
  // Built once. A stub the test set earlier is kept, and one set later also takes effect, because
  // Run consults the member at each call.
  if (!control_) {
    TServiceControlSettings ajustes;
    ajustes.executable = (servicio_.Programa() / "TavenorServerSvc").string();
    ajustes.runFolder = servicio_.Ejecucion();
    ajustes.systemctl = "systemctl";
    // No systemd here: a systemctl that is not there leaves the pid file to answer.
    if (!runner_.systemctl)
      runner_.systemctl = [](const std::vector<std::string>&) { return TCommandResult{}; };
    control_ = std::make_unique<TServiceControl>(ajustes, runner_);
  }
  return *control_;
}

TIntervalosPanel TEntornoPanelPrueba::Rapidos() {
  TIntervalosPanel i;
  // The two status intervals differ clearly, so a test can tell from the timer which one is in
  // force. The hour for updates keeps that timer from firing during a test.
  i.estado = std::chrono::milliseconds(200);
  i.estadoTrasArranque = std::chrono::milliseconds(1500);
  i.actualizacion = std::chrono::hours(1);
  i.sondeoReinicio = std::chrono::milliseconds(100);
  return i;
}

std::unique_ptr<TFTavenorInterface> TEntornoPanelPrueba::CrearVentana(TIntervalosPanel intervalos) {
  return std::make_unique<TFTavenorInterface>(Datos(), *paths_, Control(), opener_, intervalos);
}

bool TEntornoPanelPrueba::EsperarLog(const std::string& texto, std::chrono::milliseconds limite) {
  // Searches the whole log, so a text written earlier satisfies the wait at once.
  return Esperar([&] { return servicio_.Log().find(texto) != std::string::npos; }, limite);
}
