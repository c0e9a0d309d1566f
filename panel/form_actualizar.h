// TFActualizar: the update check of one product (the panel's own, "Quenvar") with
// its timed status rows, and the silent check of start-up; TFYesNoDialog: the
// question with the release notes. The probe, the calls and the download run on
// a worker thread while the form waits in its own event loop, so it keeps
// painting; its rows are added on the main thread.
#pragma once

#include <QDialog>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "panel/actualizacion.h"
#include "platform/rtl/datetime.h"
#include "service/version.h"

class IOpener;
class QAction;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTextBrowser;
class QTreeWidget;
class TClienteOrvel;
class TIniFile;
class TVistaPaths;

struct TProductoActualizable {
  std::string codigo;  // "Quenvar"
  TVersion instalada;
};

// Whether the form's check box starts ticked: "General"/<code> true (the default),
// or at least two whole months (of 30.4375 days) since <code>/"Lastcheck".
bool DebeComprobar(const TIniFile& ini, const std::string& codigo, TDateTime ahora);

// Host name (gethostname) and operating-system text ("Unknown OS": the Windows
// version names have no meaning here).
std::string NombreEquipo();
std::string TextoSistemaOperativo();

class TFYesNoDialog : public QDialog {
  Q_OBJECT

 public:
  TFYesNoDialog(const TNetSettings& red, IOpener& opener, QWidget* parent = nullptr);
  // 6 yes, 7 no (also Escape), 0 closed otherwise.
  int MostrarDialogo(const TActualizacion& actualizacion, const QString& pregunta, const QString& titulo);

  QLabel* lbMensaje;
  QLabel* lbNovedades;
  QLabel* lbURLDocumento;
  QTextBrowser* WebBrowser1;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;

  // Opens an address of the notes through the opener: http and https only.
  void Abrir(const QString& direccion);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* objeto, QEvent* evento) override;

 private:

  const TNetSettings& FRed;
  IOpener& FOpener;
  int FResultado = 0;
};

class TFActualizar : public QDialog {
  Q_OBJECT

 public:
  // `ini` may be null (no settings file: the check box is hidden and no
  // "Lastcheck" is written). The others must outlive the form. `salida` receives
  // the path of a verified installer.
  TFActualizar(TIniFile* ini, TProductoActualizable producto, TClienteOrvel& cliente, const TVistaPaths& paths,
               std::string& salida, IOpener& opener, QWidget* parent = nullptr);
  ~TFActualizar() override;

  bool Silencioso = false;

  // The silent check: true when a later version is on offer and the user said
  // yes. Errors reach the caller, and "Lastcheck" is then not written.
  bool ComprobarSilencioso();

  // One status row: an icon by kind (none for -1), the time for kinds other than
  // -1, the text. Kind 5 adds the download row (bar, rate, cancel button).
  void AnadirEstado(const std::string& texto, int tipo);
  // 6 yes, 7 no.
  int PreguntarActualizar(const TActualizacion& actualizacion, const QString& pregunta, const QString& titulo);

  bool Ocupado() const { return FOcupado; }
  // The check flow of this showing has ended (its rows are all there).
  bool FlujoFinalizado() const { return FFinalizado; }
  // The rate label's text while a download runs.
  QString TextoVelocidadActual() const;

  QTreeWidget* lvStatus;
  QCheckBox* cbCheckOnStart;
  QAction* acCancelar;
  QProgressBar* Progreso = nullptr;
  QLabel* Velocidad = nullptr;
  QPushButton* Cancelar = nullptr;

 signals:
  void FlujoTerminado();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Flujo();
  bool Descargar(const TActualizacion& actualizacion);
  void Progresar(std::int64_t recibidos, std::int64_t esperados);
  void QuitarFilaDescarga();
  void EscribirUltimaComprobacion();
  QString Pregunta(const TPrograma& programa, const TVersion& ofrecida) const;
  // Runs `trabajo` on a worker thread while this form's event loop spins; its
  // exception is raised again here.
  void EnHilo(const std::function<void()>& trabajo);

  TIniFile* FIni;
  TProductoActualizable FProducto;
  TClienteOrvel& FCliente;
  const TVistaPaths& FPaths;
  std::string& FSalida;
  IOpener& FOpener;
  std::string FHost, FSistema;
  bool FOcupado = false;
  bool FEnFlujo = false;
  bool FFinalizado = false;
  std::shared_ptr<TDescarga> FDescarga;
  TDateTime FInicioDescarga = 0;
};
