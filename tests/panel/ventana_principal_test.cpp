// The main window against the real service program in pid-file mode.
#include "panel/ventana_principal.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <thread>

#include "panel/ip_local.h"
#include "panel/modelo_log.h"
#include "panel/version_servicio.h"
#include "platform/os/systemd_unit.h"
#include "platform/rtl/ini_file.h"
#include "platform/rtl/log.h"
#include "tests/panel/panel_fixture.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr const char* kDetenido = "El servicio Tavenor Server está detenido. Intentando iniciarlo...";

// The search resumes one character after each hit, so overlapping hits count too: "aa" occurs
// twice in "aaa".
std::size_t Veces(const std::string& texto, const std::string& parte) {
  std::size_t n = 0;
  for (auto at = texto.find(parte); at != std::string::npos; at = texto.find(parte, at + 1)) ++n;
  return n;
}

// Signal 0 delivers nothing and only asks whether the process exists. A frozen process, or one
// that has ended but has not been reaped, still counts as alive.
bool Vive(pid_t pid) { return ::kill(pid, 0) == 0; }

void Clic(QWidget* w) {
  QTest::mouseClick(w, Qt::LeftButton);
}

// One long scenario in which each stage starts from the state the last one left. The pids primero
// to cuarto tell the successive service processes apart, and counts of the kDetenido line show
// whether an automatic start took place.
TEST(VentanaPrincipal, StartsStopsAndRestartsTheRunningServiceAsTheAutoStartTableSays) {
  TEntornoPanelPrueba e("panel_auto");
  auto ventana = e.CrearVentana();
  TIniFile& ini = e.Datos().IniServicio();
  // HttpIp is written at construction.
  EXPECT_EQ(ini.ReadString("DataSnap Server", "HttpIp", ""), PrimeraIPLocal());

  // Every action is disabled before the first tick.
  EXPECT_EQ(ventana->UltimoEstado(), -1);
  // Holds because no event loop has run since the window was made, so its timer has had no chance
  // to fire.
  for (QAction* a : {ventana->acIniciarServer, ventana->acPararServer, ventana->acReiniciarServer,
                     ventana->acConfigurarServicio})
    EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();

  // A stopped service is started, with the line and the 10-second interval.
  ASSERT_TRUE(Esperar([&] { return ventana->UltimoEstado() == 1; }));
  // Rapidos shortens the intervals: 1500 ms here is the longer one used after an automatic start,
  // and 200 ms below is the normal one.
  EXPECT_EQ(ventana->TimerStatusControl->interval(), 1500);
  ASSERT_TRUE(e.EsperarLog(kDetenido));
  ASSERT_TRUE(Esperar([&] { return ventana->UltimoEstado() == 4; }, 30s)) << e.Log();
  // Once seen running, 2 seconds again.
  EXPECT_EQ(ventana->TimerStatusControl->interval(), 200);
  EXPECT_TRUE(ventana->acPararServer->isEnabled());
  EXPECT_FALSE(ventana->acConfigurarServicio->isEnabled());
  const QString direccion = QStringLiteral("http://%1:%2").arg(QString::fromStdString(PrimeraIPLocal())).arg(e.Servicio().Puerto());
  EXPECT_EQ(ventana->TextoEstado(), "Estado del servicio: Activo en " + direccion);
  const pid_t primero = *e.Servicio().PidPublicado();

  // The status link reaches the opener, and the service answers that very address.
  ini.WriteString("DataSnap Server", "HttpIp", "127.0.0.1");
  // The running state comes from the pid file and says nothing about the port, so the port gets
  // its own wait before the request.
  ASSERT_TRUE(e.Servicio().EsperarPuerto(20s));
  Clic(ventana->lbEstado);
  ASSERT_EQ(e.Opener().Abiertos().size(), 1u);
  const std::string enlace = e.Opener().Abiertos()[0];
  const std::string base = "http://127.0.0.1:" + std::to_string(e.Servicio().Puerto());
  EXPECT_EQ(enlace, base + "/datasnap/rest/THolvaneTavenorServermethods/conectado");
  // Cutting off the base leaves the path alone, "/datasnap/rest/...", which is what Get takes.
  EXPECT_EQ(e.Servicio().Get(enlace.substr(base.size())).cuerpo, "{\"result\":[true]}");

  // After "Parar" the service stays stopped until "Iniciar".
  const std::size_t lineasAntes = Veces(e.Log(), kDetenido);
  // The count of lines was taken just before, so an automatic start after this point would show as
  // a larger count.
  ventana->acPararServer->trigger();
  EXPECT_FALSE(ventana->ArranqueAutomatico());
  ASSERT_TRUE(Esperar([&] { return ventana->UltimoEstado() == 1; }, 30s));
  EXPECT_EQ(ventana->TextoEstado(), "Estado del servicio: Detenido");
  EXPECT_TRUE(ventana->acConfigurarServicio->isEnabled());
  // 1000 ms covers about five status ticks of 200 ms, each of which would start the service again
  // if automatic starting were still on.
  QTest::qWait(1000);
  EXPECT_EQ(ventana->UltimoEstado(), 1);
  EXPECT_EQ(Veces(e.Log(), kDetenido), lineasAntes);

  // "Iniciar" writes HttpIp again and starts it.
  ini.WriteString("DataSnap Server", "HttpIp", "marca");
  ventana->acIniciarServer->trigger();
  // Checked without a wait: the action itself replaces "marca", a value that no local address can
  // equal, before it returns.
  EXPECT_EQ(ini.ReadString("DataSnap Server", "HttpIp", ""), PrimeraIPLocal());
  ASSERT_TRUE(Esperar([&] { return ventana->UltimoEstado() == 4; }, 30s));
  EXPECT_TRUE(ventana->ArranqueAutomatico());
  const pid_t segundo = *e.Servicio().PidPublicado();
  EXPECT_NE(segundo, primero);

  // A SIGTERM from outside is answered by a new start.
  ::kill(segundo, SIGTERM);
  // While no pid is published, value_or gives the old pid and the condition stays false. Only a
  // different pid together with the running state ends the wait.
  ASSERT_TRUE(Esperar([&] { return e.Servicio().PidPublicado().value_or(segundo) != segundo && ventana->UltimoEstado() == 4; }, 90s));
  EXPECT_GT(Veces(e.Log(), kDetenido), lineasAntes);
  const pid_t tercero = *e.Servicio().PidPublicado();

  // "Reiniciar": logged, a new pid, and HttpIp left as it was.
  ventana->TimerStatusControl->stop();
  // With the status timer stopped, the new process can only come from the restart and not from an
  // automatic start. "marca" shows afterwards whether the restart touched HttpIp.
  ini.WriteString("DataSnap Server", "HttpIp", "marca");
  ventana->acReiniciarServer->trigger();
  // The state is asked of the control directly, because without ticks UltimoEstado no longer
  // changes.
  ASSERT_TRUE(Esperar([&] {
    const auto pid = e.Servicio().PidPublicado();
    return pid && *pid != tercero && Vive(*pid) && e.Control().EstadoServicio() == TServiceState::Running;
  }, 90s)) << e.Log();
  EXPECT_NE(e.Log().find("Reiniciando servicio..."), std::string::npos);
  EXPECT_EQ(ini.ReadString("DataSnap Server", "HttpIp", ""), "marca");
  const pid_t cuarto = *e.Servicio().PidPublicado();

  // A restart whose stop cannot complete does not start the service.
  const int lanzados = e.Runner().Lanzamientos();
  // Lets the service finish starting before it is frozen, so the next restart meets a process that
  // is up but cannot react.
  ASSERT_TRUE(e.Servicio().EsperarLog("Tavenor Server se ha iniciado", 20s));
  ::kill(cuarto, SIGSTOP);
  // trigger() does nothing on a disabled action, and with the timer stopped no tick would enable
  // it again.
  ventana->acReiniciarServer->setEnabled(true);
  ventana->acReiniciarServer->trigger();
  // Waits 3000 + 1500 = 4500 ms, that is 30 polling steps of 100 ms from Rapidos plus a margin.
  // The frozen process cannot handle the stop in that time, so the restart must give up without a
  // launch.
  QTest::qWait(30 * 100 + 1500);
  EXPECT_EQ(e.Runner().Lanzamientos(), lanzados);
  EXPECT_EQ(e.Servicio().PidPublicado(), cuarto);
  ::kill(cuarto, SIGCONT);  // it handles the stop now and ends
  // Either sign of the end will do, because Vive still reports an ended process that has not been
  // reaped.
  ASSERT_TRUE(Esperar([&] { return !Vive(cuarto) || e.Control().EstadoServicio() == TServiceState::Stopped; }, 20s));
  // The late stop must not wake the abandoned restart: the service ends and the launch count is
  // unchanged.
  EXPECT_EQ(e.Runner().Lanzamientos(), lanzados);

  // A service that cannot start gets the line at every tick.
  fs::remove(e.Servicio().Programa() / "Holvane_ERP.exe");
  const std::size_t antes = Veces(e.Log(), kDetenido);
  ventana->TimerStatusControl->start();
  // Three more lines need three ticks that each found the service stopped, so this proves repeated
  // attempts and not one delayed line.
  ASSERT_TRUE(Esperar([&] { return Veces(e.Log(), kDetenido) >= antes + 3; }, 30s));
  // The short interval returns only once the service is seen running, which cannot happen here.
  EXPECT_EQ(ventana->TimerStatusControl->interval(), 1500);
  EXPECT_EQ(ventana->UltimoEstado(), 1);
}

TEST(VentanaPrincipal, StatusTextsAndLinkFollowTheSettings) {
  // States 2 and 5 share one text, as do 3 and 6. Only state 4 uses the address, so the others
  // must ignore the one passed in.
  const std::pair<int, const char*> estados[] = {
      {0, "El servicio Tavenor no está instalado."},      {1, "Estado del servicio: Detenido"},
      {2, "Estado del servicio: Iniciando..."},           {3, "Estado del servicio: Deteniendo..."},
      {5, "Estado del servicio: Iniciando..."},           {6, "Estado del servicio: Deteniendo..."},
      {7, "Estado del servicio: En pausa"},               {4, "Estado del servicio: Activo en https://1.2.3.4:9"},
  };
  for (const auto& [estado, texto] : estados)
    EXPECT_EQ(TextoEstadoServicio(estado, QStringLiteral("https://1.2.3.4:9")).toStdString(), texto) << estado;

  TEntornoPanelPrueba e("panel_textos");
  auto ventana = e.CrearVentana();
  // Stopped before an event loop runs, so no tick starts the service while the settings are being
  // changed.
  ventana->TimerStatusControl->stop();
  TIniFile& ini = e.Datos().IniServicio();
  struct TCaso {
    const char* https;  // nullptr: key missing
    const char* ip;
    const char* puerto;
    const char* enlace;
  };
  const TCaso casos[] = {
      {nullptr, nullptr, nullptr, "https://127.0.0.1:8084"},
      {"1", "10.0.0.7", "9000", "https://10.0.0.7:9000"},
      {"0", "10.0.0.7", "9000", "http://10.0.0.7:9000"},
      {"0", nullptr, "9000", "http://127.0.0.1:9000"},
      {"0", "10.0.0.7", nullptr, "http://10.0.0.7:8084"},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.enlace);
    // Removes what the previous row wrote, so a null field really means a missing key. One window
    // serves all rows because the link is built from the ini file at each call.
    ini.EraseSection("DataSnap Server");
    if (c.https) ini.WriteString("DataSnap Server", "Habilitar https", c.https);
    if (c.ip) ini.WriteString("DataSnap Server", "HttpIp", c.ip);
    if (c.puerto) ini.WriteString("DataSnap Server", "HttpPort", c.puerto);
    EXPECT_EQ(ventana->EnlaceEstado().toStdString(),
              std::string(c.enlace) + "/datasnap/rest/THolvaneTavenorServermethods/conectado");
  }
}

TEST(VentanaPrincipal, RefusedRightsAreLoggedAndTheStateStays) {
  TEntornoPanelPrueba e("panel_polkit");
  // systemd runs the unit; polkit refuses every request of this user.
  e.Runner().systemctl = [](const std::vector<std::string>& argv) {
    // Only the "show" query succeeds, describing an active unit; any other command ends with code
    // 4 and the refusal text.
    if (std::find(argv.begin(), argv.end(), "show") != argv.end())
      return TCommandResult{TCommandResult::TEnd::Exited, 0, "LoadState=loaded\nActiveState=active\nMainPID=1\n", ""};
    return TCommandResult{TCommandResult::TEnd::Exited, 4, "", "Failed to stop tavenor.service: Access denied\n"};
  };
  // Made after the stub is set, because creating the control installs an empty stub when it finds
  // none.
  auto ventana = e.CrearVentana();
  ASSERT_TRUE(Esperar([&] { return ventana->UltimoEstado() == 4; }));
  ventana->acPararServer->trigger();
  ASSERT_TRUE(e.EsperarLog("Se requieren privilegios de Administrador."));
  const std::string log = e.Log();
  // The record carries level 0, user "Sistema" and "-" for the database, in the order the log
  // viewer splits them.
  EXPECT_NE(log.find(", 0, Sistema, -, Se requieren privilegios de Administrador."), std::string::npos);
  // 600 ms spans about three ticks, so the state has been read again since the refusal and is
  // still 4.
  QTest::qWait(600);
  EXPECT_EQ(ventana->UltimoEstado(), 4);
  EXPECT_TRUE(ventana->TextoEstado().startsWith("Estado del servicio: Activo en http://"));
}

TEST(VentanaPrincipal, ServiceVersionIsReadFromItsProgramFile) {
  TEntornoPanelPrueba e("panel_version");
  const std::string programa = (e.Servicio().Programa() / "TavenorServerSvc").string();
  // No stub has been set yet, so this first reading goes through pid-file mode, where the control
  // knows the program's path from its own settings.
  EXPECT_EQ(LeerVersionServicio(e.Control()), PROJECT_VERSION_TEXT);

  // Under systemd: the unit's ExecStart, its path between double quotes.
  TSystemdUnit servicio;
  servicio.displayName = "Tavenor";
  servicio.description = "x";
  servicio.executable = programa;
  // The unit comes from the project's own writer, so the reader is tried on the quoting that an
  // installed unit would have.
  const fs::path unidad = WriteSystemdUnit(servicio, e.Servicio().Raiz());
  e.Runner().systemctl = [unidad](const std::vector<std::string>& argv) {
    // Two different queries arrive: the one for FragmentPath gets the unit file's path, any other
    // gets the state of a loaded, stopped unit.
    if (std::find(argv.begin(), argv.end(), "--property=FragmentPath") != argv.end())
      return TCommandResult{TCommandResult::TEnd::Exited, 0, unidad.string() + "\n", ""};
    return TCommandResult{TCommandResult::TEnd::Exited, 0, "LoadState=loaded\nActiveState=inactive\nMainPID=0\n", ""};
  };
  {
    std::ifstream f(unidad);
    std::string texto((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // Makes sure that the quotes are really in the file; without them the next check would not
    // show that the reader removes them.
    ASSERT_NE(texto.find("ExecStart=\"" + programa + "\""), std::string::npos) << texto;
  }
  EXPECT_EQ(LeerVersionServicio(e.Control()), PROJECT_VERSION_TEXT);

  // A missing program gives "", and the window's label shows nothing after the prefix.
  e.Runner().systemctl = [](const std::vector<std::string>&) { return TCommandResult{}; };
  fs::remove(programa);
  EXPECT_EQ(LeerVersionServicio(e.Control()), "");
  auto ventana = e.CrearVentana();
  EXPECT_EQ(ventana->lbSVCVersion->text(), "Tavenor v.");
  // With the program file gone and systemctl answering nothing, the state is 0, not installed,
  // rather than 1, stopped. That leaves nothing to start, so the action stays disabled.
  ASSERT_TRUE(Esperar([&] { return ventana->UltimoEstado() == 0; }));
  EXPECT_EQ(ventana->TextoEstado(), "El servicio Tavenor no está instalado.");
  EXPECT_FALSE(ventana->acIniciarServer->isEnabled());
}

TEST(VentanaPrincipal, TwoStartsThatMeetLeaveOneService) {
  TEntornoPanelPrueba e("panel_carrera");
  auto ventana = e.CrearVentana();
  ASSERT_TRUE(Esperar([&] { return ventana->UltimoEstado() == 4; }, 30s)) << e.Log();
  // The restart's start and the status timer's automatic start meet, again and again.
  for (int i = 0; i < 3; ++i) {
    // Forced on, since an action still disabled by the restart before would ignore the trigger.
    ventana->acReiniciarServer->setEnabled(true);
    ventana->acReiniciarServer->trigger();
    // Equal to the interval after an automatic start, so restarts and status ticks fall close
    // together.
    QTest::qWait(1500);
  }
  ASSERT_TRUE(Esperar([&] { return ventana->UltimoEstado() == 4; }, 30s));
  QTest::qWait(1500);
  // Exactly one service process, and the pid file names it.
  std::vector<pid_t> vivos;
  // /proc shows each executable by its resolved path, so a symbolic link in the temporary folder's
  // path would otherwise prevent a match.
  const std::string programa = fs::canonical(e.Servicio().Programa() / "TavenorServerSvc").string();
  for (const auto& entrada : fs::directory_iterator("/proc")) {
    std::error_code ec;
    // The error_code skips entries without a readable link, such as files that are no process or
    // processes that have just ended. "self" leads to the test program and does not match, so stoi
    // sees only numeric names.
    const auto exe = fs::read_symlink(entrada.path() / "exe", ec);
    if (!ec && exe.string() == programa) vivos.push_back(std::stoi(entrada.path().filename().string()));
  }
  ASSERT_EQ(vivos.size(), 1u);
  // Checked apart from the count: a losing start could leave one process but the wrong pid in the
  // file.
  EXPECT_EQ(e.Servicio().PidPublicado(), vivos[0]);
}

// "Hora" shows a whole date and time in the font in use, a larger one too.
TEST(VentanaPrincipal, TheTimeColumnFitsAWholeDateAndTime) {
  TEntornoPanelPrueba e("panel_hora");
  // The font belongs to the whole application, so it is kept here and put back at the end for the
  // tests that follow.
  const QFont original = QApplication::font();
  // 0 keeps the font in use and 14 sets a larger one.
  for (int puntos : {0, 14}) {
    QFont fuente = original;
    if (puntos > 0) fuente.setPointSize(puntos);
    // Set before the window is made, so the window lays out its columns with this font.
    QApplication::setFont(fuente);
    auto ventana = e.CrearVentana();
    ventana->TimerStatusControl->stop();
    ventana->show();
    EscribirLog(2, "Sistema", "-", "Sistema arrancado");
    ventana->RefrescarLog();
    ASSERT_GT(ventana->ModeloLog().rowCount(), 0);
    QAbstractItemView& lista = *ventana->lvLog;  // sizeHintForColumn is public here
    // "01/02/2026 10:11:12" has 10 + 1 + 8 = 19 characters. This makes sure that the row holds a
    // whole date and time, since a shorter text would make the width check below pass too easily.
    EXPECT_EQ(ventana->ModeloLog().data(ventana->ModeloLog().index(0, TModeloLog::Hora), Qt::DisplayRole).toString().size(),
              19);
    EXPECT_LE(lista.sizeHintForColumn(TModeloLog::Hora), ventana->lvLog->columnWidth(TModeloLog::Hora)) << puntos;
  }
  QApplication::setFont(original);
}

TEST(VentanaPrincipal, ClosingWithoutATrayMinimisesAndOnlySalirEnds) {
  TEntornoPanelPrueba e("panel_bandeja");
  auto ventana = e.CrearVentana();
  ventana->TimerStatusControl->stop();
  ventana->show();
  ASSERT_FALSE(ventana->BandejaDisponible());  // offscreen has no tray
  ventana->close();
  EXPECT_TRUE(ventana->isMinimized());
  // Qt counts a minimised window as visible, so this tells minimising from closing; after "Salir"
  // the same query gives false.
  EXPECT_TRUE(ventana->isVisible());
  // Type-ahead search in the log list finds nothing.
  EscribirLog(2, "Sistema", "-", "Sistema arrancado");
  ventana->RefrescarLog();
  ASSERT_GT(ventana->ModeloLog().rowCount(), 0);
  ventana->lvLog->keyboardSearch("1");
  // The current index stays invalid, so typing in the list has not moved the selection to a row.
  EXPECT_FALSE(ventana->lvLog->currentIndex().isValid());
  // The log folder opens in the file manager through the opener.
  ventana->acAbrirCarpetaLog->trigger();
  EXPECT_EQ(e.Opener().Abiertos(), std::vector<std::string>{e.Datos().CarpetaLog});
  ventana->acSalir->trigger();
  EXPECT_FALSE(ventana->isVisible());
}

}  // namespace
