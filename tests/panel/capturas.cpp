// Pictures of the panel's windows for the closing note: run by
// scripts/screenshots.sh under Xvfb, never by the test suite. Writes PNG files into
// the folder named by its first argument.
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <iostream>

#include "panel/config_dialog.h"
#include "panel/form_actualizar.h"
#include "panel/orvel_cliente.h"
#include "panel/splash.h"
#include "panel/version_servicio.h"
#include "tests/panel/orvel_falso.h"
#include "tests/panel/panel_fixture.h"

using namespace std::chrono_literals;

namespace {

// The wait runs the event loop, so pending layout and painting are done before the picture is
// taken. The path is printed whether or not the save succeeded.
void Guardar(QWidget& ventana, const std::string& carpeta, const char* nombre) {
  QTest::qWait(300);
  ventana.grab().save(QString::fromStdString(carpeta + "/" + nombre));
  std::cout << carpeta << "/" << nombre << "\n";
}

}  // namespace

// Takes the pictures in turn: main window, settings, a running download and the About window. The
// last two run in their own loops and are captured by timers.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const std::string carpeta = argc > 1 ? argv[1] : ".";
  TEntornoPanelPrueba e("capturas");
  auto ventana = e.CrearVentana();
  ventana->show();
  // The results of both waits are ignored: after 30 seconds each, the picture is taken of whatever
  // is there.
  Esperar([&] { return ventana->UltimoEstado() == 4; }, 30s);
  Esperar([&] { return e.Log().find("Tavenor Server se ha iniciado") != std::string::npos; }, 30s);
  ventana->RefrescarLog();
  Guardar(*ventana, carpeta, "ventana_principal.png");

  {
    TDialogoPrueba d(e);
    Guardar(d.dialogo, carpeta, "configuracion.png");
  }

  TOrvelFalso orvel;
  TClaveFirma clave;
  orvel.Ajustes(e.Servicio().Programa(), "ClavePublica=" + clave.Publica() + "\r\nCliente=5\r\n");
  orvel.Responder("GetDatosAPP", "codigo=7,\"nombre=Tavenor Server\"");
  orvel.Responder("GetActualizaciones", "fecha=01/02/2026,\"urlInstalacion=" + orvel.Base() +
                                            "/f/setup.exe\",major=7,minor=2,release=0,build=15");
  // Sent in 64 KiB pieces 60 ms apart, 6 MiB make 96 pieces and about 5.8 seconds, long enough for
  // the 50 ms timer to catch the download halfway.
  const std::string contenido(6 * 1024 * 1024, 'i');
  orvel.Fichero("/f/setup.exe", {200, {}, contenido, "application/octet-stream", 64 * 1024, 60ms});
  orvel.Fichero("/f/setup.exe.sig", {200, {}, clave.Firmar(contenido)});
  TClienteOrvel cliente(e.Servicio().Programa().string() + "/");
  std::string salida;
  TFActualizar forma(&e.Datos().IniServicio(), {"Quenvar", TVersion(7, 1, 0, 0)}, cliente, e.Paths(), salida,
                     e.Opener());
  // Nothing here answers a question dialog, so the form has to download without asking.
  forma.Silencioso = true;
  // The flow runs in the form's nested loops: a timer there takes the picture
  // while the download row shows.
  QTimer reloj;
  bool tomada = false;
  QObject::connect(&reloj, &QTimer::timeout, [&] {
    // The null test comes before value() because the progress bar does not exist until the
    // download row does. The picture waits for 2 MiB, a third of the file, and for a speed text.
    if (tomada || forma.Progreso == nullptr || forma.Progreso->value() < 2 * 1024 * 1024 ||
        forma.TextoVelocidadActual().isEmpty())
      return;
    tomada = true;
    forma.grab().save(QString::fromStdString(carpeta + "/actualizacion_descarga.png"));
    std::cout << carpeta << "/actualizacion_descarga.png\n";
  });
  reloj.start(50);
  forma.exec();

  TFSplash acerca(e.Datos().VersionInfo(), LeerVersionServicio(e.Control()), e.Opener(), false);
  // Queued before MostrarAcerca() blocks; reject() is what lets that call return.
  QTimer::singleShot(0, [&] {
    Esperar([&] { return acerca.isVisible(); });
    Guardar(acerca, carpeta, "acerca.png");
    acerca.reject();
  });
  acerca.MostrarAcerca();
  ventana->acSalir->trigger();
  return 0;
}
