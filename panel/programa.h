// The control panel's program entry: single instance, the panel's build of the
// server data module, the main window started minimised, the message loop. An
// error on the way (no Holvane_ERP.exe, a log that cannot be read) is shown in an
// error box and ends the program.
#pragma once

#include <QString>
#include <optional>

#include "panel/ventana_principal.h"
#include "platform/os/service_control.h"
#include "service/tavenor_server_data.h"

class QApplication;
class TCommandRunner;
class IOpener;

struct TEntornoPanel {
  // The program's folder and special folders (default: the process's).
  std::optional<TUbicacionServicio> ubicacion;
  // The service: TavenorServerSvc beside the panel unless set; the run folder of
  // TAVENOR_RUN_DIR when that is set, as the service reads it.
  TServiceControlSettings control;
  TCommandRunner* runner = nullptr;  // default: the real one
  IOpener* opener = nullptr;         // default: xdg-open
  TIntervalosPanel intervalos;
  QString instancia;  // default: TInstanciaUnica::NombrePorDefecto()
};

// Runs the panel in the given application; its exit code. A second start ends
// with 0 at once, having created nothing.
int EjecutarPanel(QApplication& app, TEntornoPanel entorno);
