// The panel's program entry: single instance and the errors that end it.
#include "panel/programa.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QProcess>
#include <QTimer>
#include <filesystem>

#include "tests/panel/panel_fixture.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

TEntornoPanel Entorno(TEntornoPanelPrueba& e) {
  TEntornoPanel entorno;
  entorno.ubicacion = TUbicacionServicio{e.Servicio().Programa().string() + "/", &e.Paths()};
  entorno.opener = &e.Opener();
  entorno.runner = &e.Runner();
  entorno.intervalos = TEntornoPanelPrueba::Rapidos();
  // Replaces the 200 ms of Rapidos, so periodic status ticks stay out of these short runs.
  entorno.intervalos.estado = std::chrono::hours(1);
  // No stub is set on the runner in these tests, so this path is really tried and finds no
  // program.
  entorno.control.systemctl = "/nonexistent/systemctl";
  return entorno;
}

// EjecutarPanel does not hand out its window, so it is looked up among Qt's top-level widgets;
// null means that none exists.
TFTavenorInterface* Ventana() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* v = qobject_cast<TFTavenorInterface*>(w)) return v;
  return nullptr;
}

TEST(ProgramaPanel, ASecondStartRaisesTheFirstAndEndsHavingCreatedNothing) {
  TEntornoPanelPrueba e("panel_instancia");
  const fs::path vacia = e.Servicio().Raiz() / "segunda";
  fs::create_directories(vacia);
  // Stays -1 if the checks below do not reach the second program's end; -2 marks a crash. Either
  // fails the comparison with 0.
  int salidaSegunda = -1;
  bool normal = false;
  // EjecutarPanel blocks until the panel ends, so the checks are queued first and run inside its
  // event loop.
  QTimer::singleShot(0, [&] {
    ASSERT_TRUE(Esperar([] { return Ventana() != nullptr; }));
    TFTavenorInterface* ventana = Ventana();
    EXPECT_TRUE(ventana->isMinimized());  // the panel starts minimised
    QProcess segunda;
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    entorno.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Both data locations point at the empty folder, so a file the second start created there
    // would show up in the last check.
    entorno.insert(QStringLiteral("TAVENOR_COMMON_APPDATA"), QString::fromStdString(vacia.string()));
    entorno.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(vacia.string()));
    segunda.setProcessEnvironment(entorno);
    segunda.start(QStringLiteral(TAVENOR_GUI_PROGRAM), {});
    // Waits with the event loop spinning, because the first panel lives in this same thread and
    // must be able to react to the second start.
    Esperar([&] { return segunda.state() == QProcess::NotRunning; }, 20s);
    salidaSegunda = segunda.exitStatus() == QProcess::NormalExit ? segunda.exitCode() : -2;
    normal = Esperar([ventana] { return ventana->isVisible() && !ventana->isMinimized(); }, 10s);
    // Ends the panel's event loop, which lets the EjecutarPanel call below return.
    ventana->acSalir->trigger();
  });
  EXPECT_EQ(EjecutarPanel(*qApp, Entorno(e)), 0);
  EXPECT_EQ(salidaSegunda, 0);
  EXPECT_TRUE(normal);
  EXPECT_TRUE(fs::is_empty(vacia));  // no folder, log or settings of its own
}

TEST(ProgramaPanel, ErrorsOfTheStartAreShownAndEndTheProgram) {
  struct TCaso {
    const char* nombre;
    std::function<void(TEntornoPanelPrueba&)> preparar;
    std::string texto;
  };
  // Each case breaks one thing before the start. The second puts a folder where the log file
  // belongs, so opening it for reading fails with the system's own message.
  const TCaso casos[] = {
      {"no Holvane_ERP.exe",
       [](TEntornoPanelPrueba& e) { fs::remove(e.Servicio().Programa() / "Holvane_ERP.exe"); },
       "No se encuentra el fichero Holvane_ERP.exe.  No se puede cargar la configuración."},
      {"a log that cannot be read",
       [](TEntornoPanelPrueba& e) { fs::create_directories(e.Servicio().Datos() / "Log" / "Quenvar.log"); },
       "Is a directory"},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // The text length picks a separate name for each case: "Is a directory" has 14 characters and
    // gives "log", the longer message gives "erp".
    TEntornoPanelPrueba e(std::string("panel_error_") + (c.texto.size() > 20 ? "erp" : "log"));
    c.preparar(e);
    // Must exist before the call, since the error box opens inside EjecutarPanel.
    TRespuestaModal caja;
    EXPECT_EQ(EjecutarPanel(*qApp, Entorno(e)), 1);
    EXPECT_NE(caja.Texto().toStdString().find(c.texto), std::string::npos);
    EXPECT_EQ(Ventana(), nullptr);
  }
}

}  // namespace
