/*
 * Assembles the panel's objects in order of dependence, runs the message loop and takes everything
 * down again. Whatever TEntornoPanel leaves unset is replaced by the real implementation, so the
 * same path serves with substitutes.
 */
#include "panel/programa.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdlib>
#include <memory>

#include "panel/instancia_unica.h"
#include "platform/os/command_runner.h"
#include "platform/os/opener.h"

int EjecutarPanel(QApplication& app, TEntornoPanel entorno) {
  TInstanciaUnica instancia(entorno.instancia.isEmpty() ? TInstanciaUnica::NombrePorDefecto() : entorno.instancia);
  if (instancia.AvisarPrimera()) return 0;
  instancia.Escuchar();
  app.setApplicationName(QStringLiteral("Tavenor Server"));
  app.setApplicationDisplayName(QStringLiteral("Tavenor Server"));
  // The main window is often hidden in the tray; without this, closing a dialog then could end the
  // program.
  app.setQuitOnLastWindowClosed(false);

  TProcessRunner runnerReal;
  TCommandRunner& runner = entorno.runner != nullptr ? *entorno.runner : runnerReal;
  // Built on the chosen runner, so a runner passed in also serves the default opener.
  TXdgOpener openerReal(runner);
  IOpener& opener = entorno.opener != nullptr ? *entorno.opener : openerReal;
  try {
    const TUbicacionServicio ubicacion = entorno.ubicacion ? *entorno.ubicacion : TUbicacionServicio::DelProceso();
    TTavenorServerData datos(ubicacion, TModoDatos::Panel);
    SetTavenorServerData(&datos);
    if (entorno.control.executable.empty()) entorno.control.executable = datos.RutaPrograma + "TavenorServerSvc";
    // Only an absolute path is accepted; otherwise the run folder already in the settings stays.
    if (const char* carpeta = std::getenv("TAVENOR_RUN_DIR"); carpeta != nullptr && *carpeta == '/')
      entorno.control.runFolder = carpeta;
    TServiceControl control(entorno.control, runner);
    int codigo = 0;
    {
      // The window lives in an inner block so that it is destroyed while the global data pointer
      // is still set.
      TFTavenorInterface ventana(datos, ubicacion.paths != nullptr ? *ubicacion.paths : VistaPaths(), control, opener,
                                 entorno.intervalos);
      QObject::connect(&instancia, &TInstanciaUnica::MostrarPedido, &ventana, [&ventana] {
        ventana.showNormal();
        ventana.raise();
        ventana.activateWindow();
      });
      ventana.showMinimized();
      codigo = app.exec();
    }
    SetTavenorServerData(nullptr);
    return codigo;
  } catch (const std::exception& e) {
    // `datos` is already destroyed here, so the global pointer is cleared before the message box
    // starts processing events.
    SetTavenorServerData(nullptr);
    QMessageBox::critical(nullptr, QStringLiteral("Tavenor Server"), QString::fromUtf8(e.what()));
    return 1;
  }
}
