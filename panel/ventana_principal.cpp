/*
 * Runs the main window: a list over the log file, a status line and the actions that drive the
 * service. A timer has the service's state queried on a worker thread; the result returns to the
 * main thread, where AplicarEstado updates texts and actions and may start a stopped service.
 * FArranqueAutomatico, FParadaPedida and FGeneracion carry the user's last wish to those late
 * results and are used on the main thread only, so they need no lock. A file watcher refreshes the
 * list, and a one-shot timer runs a silent update search. Closing the window merely puts it away
 * until acSalirExecute sets FSaliendo.
 */
#include "panel/ventana_principal.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>
#include <system_error>

#include "panel/config_dialog.h"
#include "panel/correo_panel.h"
#include "panel/ip_publica_panel.h"
#include "panel/orvel_cliente.h"
#include "panel/form_actualizar.h"
#include "panel/iconos.h"
#include "panel/ip_local.h"
#include "panel/modelo_log.h"
#include "panel/splash.h"
#include "panel/version_servicio.h"
#include "platform/os/opener.h"
#include "platform/os/service_control.h"
#include "platform/rtl/log.h"
#include "service/ajustes_defecto.h"
#include "service/tavenor_server_data.h"

namespace {

constexpr const char* kSeccion = "DataSnap Server";

void LogSistema(TNivelLog nivel, const std::string& mensaje) { EscribirLog(nivel, "Sistema", "-", mensaje); }

QString Texto(const std::string& s) { return QString::fromStdString(s); }

// The width of a cell that shows a whole date and time ("dd/mm/yyyy hh:nn:ss",
// each digit the font's widest) in the view's font and style.
int AnchoFechaHora(const QTableView& vista) {
  QStyleOptionViewItem opcion;
  opcion.initFrom(&vista);
  opcion.font = vista.font();
  opcion.fontMetrics = QFontMetrics(opcion.font);
  // In a proportional font the digits may differ in width, so the widest is looked up. If that is
  // 8, the text measured is "88/88/8888 88:88:88", and no real date can need more room.
  QChar ancha = u'0';
  for (QChar d = u'1'; d <= u'9'; d = QChar(d.unicode() + 1))
    if (opcion.fontMetrics.horizontalAdvance(d) > opcion.fontMetrics.horizontalAdvance(ancha)) ancha = d;
  opcion.text = QStringLiteral("00/00/0000 00:00:00");
  opcion.text.replace(u'0', ancha);
  // There is no model index to supply the text, so the flag that tells the style to measure it is
  // set by hand.
  opcion.features |= QStyleOptionViewItem::HasDisplay;
  // A pixel for the grid line, a few for the header's sort arrow and slack.
  return vista.itemDelegate()->sizeHint(opcion, QModelIndex()).width() + 6;
}

// The log list: its type-ahead search finds nothing, as the original list's did.
class TVistaLog : public QTableView {
 public:
  using QTableView::QTableView;
  // The inherited search would ask the model for row after row, and each row is a read from the
  // file.
  void keyboardSearch(const QString&) override {}
};

}  // namespace

QString TextoEstadoServicio(int estado, const QString& direccion) {
  // States 2 and 5 share a text, as do 3 and 6. `direccion` matters for 4 alone. Anything outside
  // 1 to 7, such as the 0 of a failed query, is shown as not installed.
  switch (estado) {
    case 1:
      return QStringLiteral("Estado del servicio: Detenido");
    case 2:
    case 5:
      return QStringLiteral("Estado del servicio: Iniciando...");
    case 3:
    case 6:
      return QStringLiteral("Estado del servicio: Deteniendo...");
    case 4:
      return QStringLiteral("Estado del servicio: Activo en ") + direccion;
    case 7:
      return QStringLiteral("Estado del servicio: En pausa");
    default:
      return QStringLiteral("El servicio Tavenor no está instalado.");
  }
}

TFTavenorInterface::TFTavenorInterface(TTavenorServerData& datos, const TVistaPaths& paths, TServiceControl& control,
                                       IOpener& opener, TIntervalosPanel intervalos, QWidget* parent)
    : QMainWindow(parent),
      FDatos(datos),
      FPaths(paths),
      FControl(control),
      FOpener(opener),
      FIntervalos(intervalos),
      FLector(datos.FicheroLog()),
      FAcciones(control, intervalos.sondeoReinicio) {
  setWindowTitle(QStringLiteral("Tavenor Server"));
  setMinimumSize(925, 400);
  FOrvel = std::make_unique<TClienteOrvel>(datos.RutaPrograma);
  FIPPublica = std::make_unique<TIPPublicaPanel>(datos);
  FCorreo = std::make_unique<TCorreoPanel>(datos, [this](const std::string& direccion) {
    // From the send's thread: the opener is called on the main thread.
    QMetaObject::invokeMethod(this, [this, direccion] { FOpener.Abrir(direccion); }, Qt::QueuedConnection);
  });
  resize(925, 500);

  // The order counts: the bar's buttons wrap the actions made by ConstruirMenus, and
  // ConstruirBarra creates the lbSVCVersion that is filled in further down.
  ConstruirMenus();
  ConstruirBarra();

  FModelo = new TModeloLog(FLector, this);
  lvLog = new TVistaLog(this);
  lvLog->setModel(FModelo);
  lvLog->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvLog->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvLog->verticalHeader()->hide();
  lvLog->verticalHeader()->setDefaultSectionSize(20);
  lvLog->setWordWrap(false);
  lvLog->setShowGrid(false);
  // The message takes what is left (the last section stretches).
  const int anchos[] = {25, AnchoFechaHora(*lvLog), 100, 100, 400};
  // `anchos` holds one width per column in the order of TColumna. A new column needs an entry
  // there, or this loop reads past the end.
  for (int c = 0; c < TModeloLog::NumColumnas; ++c) lvLog->setColumnWidth(c, anchos[c]);
  lvLog->horizontalHeader()->setStretchLastSection(true);
  setCentralWidget(lvLog);

  lbEstado = new QLabel(this);
  lbEstado->setCursor(Qt::PointingHandCursor);
  lbEstado->installEventFilter(this);
  statusBar()->addWidget(lbEstado, 1);

  FVigilante = new QFileSystemWatcher(this);
  // The folder is watched besides the file, so that a log created anew under the same name is
  // noticed; CambioEnLog then watches the file again.
  FVigilante->addPath(Texto(datos.CarpetaLog));
  FVigilante->addPath(Texto(datos.FicheroLog()));
  connect(FVigilante, &QFileSystemWatcher::fileChanged, this, [this] { CambioEnLog(); });
  connect(FVigilante, &QFileSystemWatcher::directoryChanged, this, [this] { CambioEnLog(); });

  EscribirHttpIp();
  lbSVCVersion->setText(QStringLiteral("Tavenor v.") + Texto(LeerVersionServicio(control)));

  // Without a tray there is no FBandeja, and changeEvent and closeEvent test for that before they
  // hide the window.
  if (QSystemTrayIcon::isSystemTrayAvailable()) {
    FBandeja = new QSystemTrayIcon(QIcon(Logo(16)), this);
    FBandeja->setToolTip(QStringLiteral("Tavenor Server"));
    auto* menu = new QMenu(this);
    menu->addAction(QStringLiteral("Salir"), this, [this] { acSalirExecute(); });
    FBandeja->setContextMenu(menu);
    connect(FBandeja, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason razon) {
      // Only a plain click toggles the window; the other reasons, such as the one for the context
      // menu, are left alone.
      if (razon != QSystemTrayIcon::Trigger) return;
      if (isHidden() || isMinimized()) {
        showNormal();
        raise();
        activateWindow();
      } else {
        showMinimized();
      }
    });
    FBandeja->show();
  }

  TimerStatusControl = new QTimer(this);
  TimerStatusControl->setInterval(static_cast<int>(FIntervalos.estado.count()));
  connect(TimerStatusControl, &QTimer::timeout, this, [this] { TimerStatusControlTimer(); });
  TimerActualizacion = new QTimer(this);
  TimerActualizacion->setSingleShot(true);
  TimerActualizacion->setInterval(static_cast<int>(FIntervalos.actualizacion.count()));
  connect(TimerActualizacion, &QTimer::timeout, this, [this] { TimerActualizacionTimer(); });
  // Sets the actions once before the first query has answered.
  ActualizarAcciones();
  TimerStatusControl->start();
  TimerActualizacion->start();

  if (const QScreen* pantalla = QApplication::primaryScreen())
    move(pantalla->availableGeometry().center() - rect().center());
}

TFTavenorInterface::~TFTavenorInterface() {
  // The worker uses this object and FControl, so it must end first; this may wait as long as the
  // query takes. A result it has already queued is dropped by Qt together with the window.
  if (FConsulta.joinable()) FConsulta.join();
  // Sends and lookups still running end before what they use goes.
  FCorreo.reset();
  FIPPublica.reset();
}

void TFTavenorInterface::ConstruirMenus() {
  acIniciarServer = new QAction(IconoAccion(TIconoAccion::Iniciar), QStringLiteral("&Iniciar"), this);
  acPararServer = new QAction(IconoAccion(TIconoAccion::Parar), QStringLiteral("&Parar"), this);
  acReiniciarServer = new QAction(IconoAccion(TIconoAccion::Reiniciar), QStringLiteral("&Reiniciar"), this);
  acConfigurarServicio = new QAction(QStringLiteral("&Configurar servicio"), this);
  acActualizacion = new QAction(QStringLiteral("&Buscar actualización"), this);
  acAcerca = new QAction(QStringLiteral("&Acerca"), this);
  acSalir = new QAction(QStringLiteral("&Salir"), this);
  acAbrirCarpetaLog = new QAction(QStringLiteral("Abrir carpeta log"), this);
  acAbrirCarpetaLog->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_T));
  // This action is in no menu, and a shortcut works only for an action that belongs to a widget,
  // so it is added to the window itself.
  addAction(acAbrirCarpetaLog);

  connect(acIniciarServer, &QAction::triggered, this, [this] { acIniciarServerExecute(); });
  connect(acPararServer, &QAction::triggered, this, [this] { acPararServerExecute(); });
  connect(acReiniciarServer, &QAction::triggered, this, [this] { acReiniciarServerExecute(); });
  connect(acConfigurarServicio, &QAction::triggered, this, [this] { acConfigurarServicioExecute(); });
  connect(acActualizacion, &QAction::triggered, this, [this] { BuscarActualizaciones(false); });
  connect(acAcerca, &QAction::triggered, this, [this] { acAcercaExecute(); });
  connect(acSalir, &QAction::triggered, this, [this] { acSalirExecute(); });
  connect(acAbrirCarpetaLog, &QAction::triggered, this, [this] { FOpener.Abrir(FDatos.CarpetaLog); });

  QMenu* servicio = menuBar()->addMenu(QStringLiteral("  &Servicio  "));
  servicio->addAction(acIniciarServer);
  servicio->addAction(acReiniciarServer);
  servicio->addAction(acPararServer);
  servicio->addSeparator();
  servicio->addAction(acConfigurarServicio);
  servicio->addSeparator();
  servicio->addAction(acSalir);
  QMenu* ayuda = menuBar()->addMenu(QStringLiteral("  &Ayuda  "));
  ayuda->addAction(acActualizacion);
  ayuda->addAction(acAcerca);
}

void TFTavenorInterface::ConstruirBarra() {
  auto* barra = new QToolBar(this);
  barra->setMovable(false);
  barra->setIconSize(QSize(32, 32));
  barra->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  const std::pair<QAction*, const char*> botones[] = {{acIniciarServer, " &Iniciar servicio    "},
                                                      {acPararServer, " &Parar servicio    "},
                                                      {acReiniciarServer, " &Reiniciar servicio    "}};
  for (const auto& [accion, texto] : botones) {
    auto* boton = new QToolButton(barra);
    boton->setDefaultAction(accion);
    // setDefaultAction copies the action's caption to the button, so the longer text has to be set
    // after it.
    boton->setText(QString::fromUtf8(texto));
    boton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    boton->setIconSize(QSize(32, 32));
    // The menu's caption changes would overwrite the button's own.
    connect(accion, &QAction::changed, boton, [boton, t = QString::fromUtf8(texto)] { boton->setText(t); });
    barra->addWidget(boton);
  }
  // An empty widget that takes the spare width pushes the logo and the version to the right edge.
  auto* hueco = new QWidget(barra);
  hueco->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  barra->addWidget(hueco);

  auto* marca = new QWidget(barra);
  auto* columna = new QVBoxLayout(marca);
  columna->setContentsMargins(4, 2, 8, 2);
  columna->setSpacing(2);
  auto* imgLogoLan = new QLabel(marca);
  imgLogoLan->setPixmap(Logo(28));
  imgLogoLan->setAlignment(Qt::AlignCenter);
  imgLogoLan->setCursor(Qt::PointingHandCursor);
  // The label is a local variable with no member to compare against, so eventFilter recognises it
  // by this name.
  imgLogoLan->setObjectName(QStringLiteral("imgLogoLan"));
  imgLogoLan->installEventFilter(this);
  lbSVCVersion = new QLabel(marca);
  lbSVCVersion->setAlignment(Qt::AlignCenter);
  QFont negrita = lbSVCVersion->font();
  negrita.setBold(true);
  lbSVCVersion->setFont(negrita);
  lbSVCVersion->setCursor(Qt::PointingHandCursor);
  lbSVCVersion->installEventFilter(this);
  columna->addWidget(imgLogoLan);
  columna->addWidget(lbSVCVersion);
  barra->addWidget(marca);
  addToolBar(Qt::TopToolBarArea, barra);
}

bool TFTavenorInterface::eventFilter(QObject* objeto, QEvent* evento) {
  // The window filters the events of three labels: the status text opens the service's address,
  // the logo and the version open the About box. Other events go on to the base class.
  if (evento->type() == QEvent::MouseButtonRelease) {
    if (objeto == lbEstado) {
      FOpener.Abrir(EnlaceEstado().toStdString());
      return true;
    }
    if (objeto == lbSVCVersion || objeto->objectName() == QLatin1String("imgLogoLan")) {
      acAcercaExecute();
      return true;
    }
  }
  return QMainWindow::eventFilter(objeto, evento);
}

QString TFTavenorInterface::TextoEstado() const { return lbEstado->text(); }

QString TFTavenorInterface::EnlaceEstado() const {
  // Scheme, address and port are put together as in AplicarEstado, with the same keys and
  // defaults. The two must be changed together, or the link would differ from the address on
  // display.
  const TIniFile& ini = FDatos.IniServicio();
  return QStringLiteral("%1%2:%3/datasnap/rest/THolvaneTavenorServermethods/conectado")
      .arg(ini.ReadBool(kSeccion, "Habilitar https", ajustes_defecto::kHttps) ? "https://" : "http://")
      .arg(Texto(ini.ReadString(kSeccion, "HttpIp", "127.0.0.1")))
      .arg(ini.ReadInteger(kSeccion, "HttpPort", ajustes_defecto::kHttpPort));
}

void TFTavenorInterface::EscribirHttpIp() {
  // Called at start-up and before each start, since the machine's address may have changed in
  // between. A failure is logged and goes no further, so the service is started all the same with
  // the HttpIp already in the file.
  try {
    FDatos.IniServicio().WriteString(kSeccion, "HttpIp", PrimeraIPLocal());
  } catch (const std::exception& e) {
    LogSistema(TNivelLog::Error, std::string("TFTavenorInterface::TimerLogTimer Error: ") + e.what());
  }
}

// Wraps the calls to FAcciones. Only std::system_error is handled; other exceptions go on to the
// caller. QApplication::exit just asks the loop to end, so control still returns from here
// normally.
template <typename F>
void TFTavenorInterface::Accion(F&& accion) {
  try {
    accion();
  } catch (const std::system_error&) {
    // No worker thread: the panel cannot act on the service any more.
    QApplication::exit(1);
  }
}

// Shared by the button and the automatic start. It leaves FParadaPedida alone; the button clears
// that itself, because a start by hand cancels an earlier wish to stop.
void TFTavenorInterface::IniciarServicio() {
  EscribirHttpIp();
  Accion([this] { FAcciones.Iniciar(); });
}

void TFTavenorInterface::acIniciarServerExecute() {
  FParadaPedida = false;
  IniciarServicio();
}

void TFTavenorInterface::acPararServerExecute() {
  // Three marks keep the panel from undoing the user's stop. Automatic start is switched off, the
  // new generation voids a query already under way, and FParadaPedida covers later queries that
  // still find the service active while it is stopping.
  FArranqueAutomatico = false;
  FParadaPedida = true;
  ++FGeneracion;
  Accion([this] { FAcciones.Parar(); });
}

void TFTavenorInterface::acReiniciarServerExecute() {
  Accion([this] { FAcciones.Reiniciar(); });
}

void TFTavenorInterface::TimerStatusControlTimer() {
  // The query may hang in systemctl up to the layer's time-out: it never runs on
  // this thread, and a tick that finds it still running is skipped.
  if (FConsultando) return;
  // The last result has arrived, so that thread is at its end and the join is short. It cannot be
  // left out: assigning to a std::thread that is still joinable terminates the program.
  if (FConsulta.joinable()) FConsulta.join();
  FConsultando = true;
  // Copied now and compared when the result arrives, to tell whether a stop was asked for in the
  // meantime.
  const int generacion = FGeneracion;
  try {
    FConsulta = std::thread([this, generacion] {
      // Stays 0 if the query throws, which is shown as not installed and disables the service
      // actions. No exception may leave the thread function, as that would end the program.
      int estado = 0;
      try {
        estado = static_cast<int>(FControl.EstadoServicio());
      } catch (...) {
      }
      QMetaObject::invokeMethod(
          this,
          [this, estado, generacion] {
            // Cleared even when the result is discarded, or no later tick would ever query again.
            FConsultando = false;
            if (generacion == FGeneracion) AplicarEstado(estado);
          },
          Qt::QueuedConnection);
    });
  } catch (const std::system_error&) {
    // No thread was started and no callback will come, so the flag is taken back and the next tick
    // can try again.
    FConsultando = false;
  }
}

void TFTavenorInterface::AplicarEstado(int estado) {
  try {
    FUltimoEstado = estado;
    QString direccion;
    // After a stop, the results may run 4, 3, 1. The 4 does not arm the automatic start because
    // FParadaPedida is set, the 3 clears that mark, and the 1 finds automatic start off, so the
    // service stays stopped. A later 4 arms it again.
    if (estado != 4) FParadaPedida = false;
    if (estado == 4 && !FParadaPedida) {
      FArranqueAutomatico = true;
      // Returns to the normal pace after the interval set below for an automatic start.
      TimerStatusControl->setInterval(static_cast<int>(FIntervalos.estado.count()));
    }
    if (estado == 4) {
      const TIniFile& ini = FDatos.IniServicio();
      direccion = QStringLiteral("%1%2:%3")
                      .arg(ini.ReadBool(kSeccion, "Habilitar https", ajustes_defecto::kHttps) ? "https://" : "http://")
                      .arg(Texto(ini.ReadString(kSeccion, "HttpIp", "127.0.0.1")))
                      .arg(ini.ReadInteger(kSeccion, "HttpPort", ajustes_defecto::kHttpPort));
    }
    lbEstado->setText(TextoEstadoServicio(estado, direccion));
    ActualizarAcciones();
    // Reached when the service was seen active and then stopped without the Parar button, for
    // example after a crash.
    if (estado == 1 && FArranqueAutomatico) {
      LogSistema(TNivelLog::Informacion, "El servicio Tavenor Server está detenido. Intentando iniciarlo...");
      // Changing the interval of a running timer starts it afresh, so the service gets this whole
      // time before the next query. If it is still stopped then, another start is tried.
      TimerStatusControl->setInterval(static_cast<int>(FIntervalos.estadoTrasArranque.count()));
      IniciarServicio();
    }
  } catch (const std::exception& e) {
    LogSistema(TNivelLog::Error, std::string("TFTavenorInterface::TimerLogTimer Error: ") + e.what());
  }
  // Sent also when an error was logged above, so a listener hears of each applied state; for state
  // 1 any automatic start has been requested by then.
  emit EstadoAplicado(estado);
}

void TFTavenorInterface::ActualizarAcciones() {
  // Start and configuration need a stopped service (1), stop and restart an active one (4). In the
  // states between, and when it is not installed, all four are disabled.
  acIniciarServer->setEnabled(FUltimoEstado == 1);
  acPararServer->setEnabled(FUltimoEstado == 4);
  acReiniciarServer->setEnabled(FUltimoEstado == 4);
  acConfigurarServicio->setEnabled(FUltimoEstado == 1);
}

void TFTavenorInterface::RefrescarLog() {
  try {
    FModelo->Refrescar();
    // Goes to the last rows, at the end of the file. Errors are swallowed because this runs inside
    // Qt event handlers, which exceptions must not leave.
    if (FModelo->rowCount() > 0) lvLog->scrollToBottom();
  } catch (...) {
  }
}

void TFTavenorInterface::CambioEnLog() {
  // A file that was replaced is watched no more: watch it again.
  const QString fichero = Texto(FDatos.FicheroLog());
  if (!FVigilante->files().contains(fichero)) FVigilante->addPath(fichero);
  // A window out of sight reads nothing; showEvent and changeEvent refresh the list when it comes
  // back.
  if (isVisible() && !isMinimized()) RefrescarLog();
}

void TFTavenorInterface::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  RefrescarLog();
}

void TFTavenorInterface::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange) return;
  // Hiding is put off until the event loop runs again, so the window does not vanish in the middle
  // of its own state change. Without a tray it simply stays minimised.
  if (isMinimized() && FBandeja != nullptr)
    QTimer::singleShot(0, this, [this] { hide(); });
  else if (!isMinimized())
    RefrescarLog();
}

void TFTavenorInterface::closeEvent(QCloseEvent* event) {
  if (FSaliendo) {
    event->accept();
    return;
  }
  // Only "Salir" ends the program: the window goes to the tray, or, without a
  // tray to find it in again, to the task bar.
  event->ignore();
  if (FBandeja != nullptr)
    hide();
  else
    showMinimized();
}

void TFTavenorInterface::acSalirExecute() {
  // Set before close, since closeEvent would otherwise refuse and put the window away. quit is
  // needed as well, because EjecutarPanel has turned off ending with the last window.
  FSaliendo = true;
  close();
  QApplication::quit();
}

void TFTavenorInterface::acConfigurarServicioExecute() {
  auto* dialogo = new TFTavenorConfig(FDatos, *FCorreo, *FIPPublica, this);
  // The pointer is set only while the dialog is open; it is cleared before the deletion so that it
  // never refers to a dead dialog.
  FTavenorConfig = dialogo;
  dialogo->exec();
  FTavenorConfig = nullptr;
  delete dialogo;
}

void TFTavenorInterface::acAcercaExecute() {
  // Created at the first request and kept as a child of the window, so the service version it
  // shows is the one read at that moment.
  if (FSplash == nullptr)
    FSplash = new TFSplash(FDatos.VersionInfo(), LeerVersionServicio(FControl), FOpener,
                           ConCapturaSplash(QCoreApplication::arguments()), this);
  FSplash->MostrarAcerca();
}

void TFTavenorInterface::TimerActualizacionTimer() {
  TimerActualizacion->stop();
  try {
    EscribirLog(TNivelLog::Informacion, "Sistema", "GUI", "Conectando para buscar actualizaciones...");
    {
      // The lock covers the opening of the database alone. It is released before the search, which
      // may show a dialog and last long.
      std::lock_guard bloqueo(FDatos.BloqueoBDSistema());
      FDatos.AbrirBDSistema();
    }
    // Without a system database there is nothing to search for, and nothing is shown to a user who
    // did not ask.
    if (!FDatos.NombreBDSistema().empty()) BuscarActualizaciones(true);
  } catch (...) {
  }
}

void TFTavenorInterface::BuscarActualizaciones(bool silencioso) {
  LogSistema(TNivelLog::Informacion, "Buscando actualizaciones...");
  try {
    // Tested here too, since the menu comes straight to this method. Without a database name only
    // the two log lines are written.
    if (!FDatos.NombreBDSistema().empty()) {
      // An empty path means that there is no installer to show. The check below takes an error in
      // reading the path as no file.
      const std::string instalador = MostrarActualizador(silencioso);
      std::error_code ec;
      // The maker's installers are Windows programs: the panel shows where the
      // verified file lies instead of running it.
      if (!instalador.empty() && std::filesystem::is_regular_file(instalador, ec))
        FOpener.Abrir(std::filesystem::path(instalador).parent_path().string());
    }
    LogSistema(TNivelLog::Informacion, "Búsqueda de actualizaciones finalizada.");
  } catch (const std::exception& e) {
    LogSistema(TNivelLog::Error, std::string("Error buscando actualización: ") + e.what());
  }
}

std::string TFTavenorInterface::MostrarActualizador(bool silencioso) {
  // Handed to the form, which puts the installer's path here; it stays empty if the form sets
  // nothing.
  std::string salida;
  TFActualizar formulario(&FDatos.IniServicio(), TProductoActualizable{FDatos.CodigoProducto, FDatos.VersionServicio},
                          *FOrvel, FPaths, salida, FOpener, this);
  // Set before either way of running the form, so that it knows from the start which one applies.
  formulario.Silencioso = silencioso;
  if (silencioso) {
    // In a silent search the check runs without a window, and the dialog opens only if the check
    // returns true.
    if (formulario.ComprobarSilencioso()) formulario.exec();
  } else {
    formulario.exec();
  }
  return salida;
}
