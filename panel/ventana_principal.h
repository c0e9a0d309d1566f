// TFTavenorInterface: the control panel's main window. It watches the service's
// state (a query off the main thread at every tick of the status timer), shows it
// in the status bar, starts a stopped service unless the administrator stopped it
// from the panel, runs start, stop and restart on worker threads, shows the log,
// and opens the configuration dialog, the About window and the update check.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "panel/acciones_servicio.h"
#include "panel/config_dialog.h"
#include "panel/lector_log.h"

class IOpener;
class QAction;
class QFileSystemWatcher;
class QLabel;
class QSystemTrayIcon;
class QTableView;
class QTimer;
class TFSplash;
class TModeloLog;
class TServiceControl;
class TClienteOrvel;
class TCorreoPanel;
class TIPPublicaPanel;
class TTavenorServerData;
class TVistaPaths;

// The panel's intervals; tests run them fast.
struct TIntervalosPanel {
  std::chrono::milliseconds estado{2000};               // status timer
  std::chrono::milliseconds estadoTrasArranque{10000};  // status timer after an automatic start
  std::chrono::milliseconds actualizacion{20000};       // the one update check after start
  std::chrono::milliseconds sondeoReinicio{1000};       // between the restart's state polls
};

// The status-bar text of a service state (0 to 7); for 4, the address part
// ("https://" or "http://", HttpIp, ":", HttpPort) comes from `direccion`.
QString TextoEstadoServicio(int estado, const QString& direccion);

class TFTavenorInterface : public QMainWindow {
  Q_OBJECT

 public:
  // Opens the log for reading (raises std::system_error with the reason when it
  // cannot), writes HttpIp, and starts the two timers. The arguments must
  // outlive the window.
  TFTavenorInterface(TTavenorServerData& datos, const TVistaPaths& paths, TServiceControl& control, IOpener& opener,
                     TIntervalosPanel intervalos = {}, QWidget* parent = nullptr);
  ~TFTavenorInterface() override;

  int UltimoEstado() const { return FUltimoEstado; }
  bool ArranqueAutomatico() const { return FArranqueAutomatico; }
  QString TextoEstado() const;
  // The status link: the service's Conectado method at HttpIp:HttpPort.
  QString EnlaceEstado() const;

  // The update check (silent at start-up, interactive from the menu).
  void BuscarActualizaciones(bool silencioso);
  // Shows the update form; the path of a downloaded installer, or "".
  std::string MostrarActualizador(bool silencioso);

  void RefrescarLog();
  TModeloLog& ModeloLog() { return *FModelo; }
  TClienteOrvel& ClienteOrvel() { return *FOrvel; }
  bool BandejaDisponible() const { return FBandeja != nullptr; }
  TFTavenorConfig* ConfiguracionAbierta() const { return FTavenorConfig; }

  QAction* acIniciarServer;
  QAction* acPararServer;
  QAction* acReiniciarServer;
  QAction* acConfigurarServicio;
  QAction* acActualizacion;
  QAction* acAcerca;
  QAction* acSalir;
  QAction* acAbrirCarpetaLog;
  QTableView* lvLog;
  QLabel* lbSVCVersion;
  QLabel* lbEstado;
  QTimer* TimerStatusControl;
  QTimer* TimerActualizacion;

 signals:
  // A status tick's result was applied (tests wait on it).
  void EstadoAplicado(int estado);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* objeto, QEvent* evento) override;

 private:
  void ConstruirMenus();
  void ConstruirBarra();
  void TimerStatusControlTimer();
  void AplicarEstado(int estado);
  void ActualizarAcciones();
  void EscribirHttpIp();
  void IniciarServicio();
  void acIniciarServerExecute();
  void acPararServerExecute();
  void acReiniciarServerExecute();
  void acConfigurarServicioExecute();
  void acAcercaExecute();
  void acSalirExecute();
  void TimerActualizacionTimer();
  void CambioEnLog();
  // Starts a service action; ends the program with code 1 when no thread can be had.
  template <typename F>
  void Accion(F&& accion);

  TTavenorServerData& FDatos;
  const TVistaPaths& FPaths;
  TServiceControl& FControl;
  IOpener& FOpener;
  const TIntervalosPanel FIntervalos;
  TLectorLog FLector;
  TModeloLog* FModelo;
  QFileSystemWatcher* FVigilante;
  QSystemTrayIcon* FBandeja = nullptr;
  TAccionesServicio FAcciones;
  int FUltimoEstado = -1;
  bool FArranqueAutomatico = true;
  bool FSaliendo = false;
  std::atomic<bool> FConsultando{false};
  // Bumped by "Parar": a state read before the press must not turn the
  // automatic start on again.
  int FGeneracion = 0;
  // Set by "Parar" until the service is seen not running: a service still
  // shutting down reads as running, and that must not turn the automatic start on.
  bool FParadaPedida = false;
  std::thread FConsulta;
  QPointer<TFTavenorConfig> FTavenorConfig;
  TFSplash* FSplash = nullptr;
  // The update service's client lives as long as the window: its probe's answer
  // stands for 15 minutes.
  std::unique_ptr<TClienteOrvel> FOrvel;
  std::unique_ptr<TIPPublicaPanel> FIPPublica;
  std::unique_ptr<TCorreoPanel> FCorreo;
};
