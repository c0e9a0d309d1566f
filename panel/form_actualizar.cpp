/*
 * Looks for a newer version of the product, asks the user about it with its release notes, and
 * downloads it. Flujo starts by itself when TFActualizar is first shown and writes each stage as a
 * row of lvStatus; ComprobarSilencioso makes the same query without rows or download. Network
 * calls go through EnHilo, which keeps the event loop running, so FOcupado blocks closing in the
 * meantime. The download thread reports back through calls queued to the main thread.
 */
#include "panel/form_actualizar.h"

#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QTime>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QPainter>
#include <QPointer>
#include <cmath>
#include <thread>

#include "panel/enlaces.h"
#include "panel/iconos.h"
#include "panel/orvel_cliente.h"
#include "panel/version_producto.h"
#include "platform/net/http_client.h"
#include "platform/os/opener.h"
#include "platform/rtl/ini_file.h"

namespace {

// Limit for the release notes, 1048576 bytes; it bounds what a server can make the dialog hold in
// memory.
constexpr std::size_t kNotasMaximas = 1024u * 1024u;

QString Q(const std::string& s) { return QString::fromStdString(s); }

QColor Marca() {
  // The lowest byte is red and the third is blue: 0x00FF8000 gives red 0, green 128, blue 255.
  const std::uint32_t c = ColorPrograma();
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

QIcon IconoFila(int tipo) {
  static const QColor colores[] = {QColor(30, 110, 200), QColor(200, 40, 40), {}, {}, QColor(8, 158, 95),
                                   QColor(230, 150, 20)};
  // Types 2 and 3 have default-built, invalid colours and give an empty icon, like a number
  // outside 0 to 5.
  if (tipo < 0 || tipo > 5 || !colores[tipo].isValid()) return {};
  QPixmap p(16, 16);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(Qt::NoPen);
  g.setBrush(colores[tipo]);
  g.drawEllipse(2, 2, 12, 12);
  return QIcon(p);
}

// A text browser that loads nothing: notes may name images or style sheets
// anywhere, even local files; none is fetched.
class TNavegadorNotas : public QTextBrowser {
 public:
  using QTextBrowser::QTextBrowser;
  QVariant loadResource(int, const QUrl&) override { return {}; }
};

}  // namespace

// True when the product's flag is set or missing, or when two average months lie between the last
// check and `ahora`. A month is 2629800000 ms: 60 days are 5184000000 ms, which divides to 1 and
// gives false, while 61 days give 2 and true. Without a stored date the count starts at day 0, so
// the check is due. Any failure while reading means no check.
bool DebeComprobar(const TIniFile& ini, const std::string& codigo, TDateTime ahora) {
  try {
    if (ini.ReadBool("General", codigo, true)) return true;
    const TDateTime ultima = ini.ReadDateTime(codigo, "Lastcheck", 0);
    // The absolute value makes a last check dated in the future, after a clock change, count by
    // its distance as well.
    const auto ms = static_cast<std::int64_t>(std::llround(std::fabs(ahora - ultima) * 86400000.0));
    return ms / static_cast<std::int64_t>(30.4375 * 86400000.0) >= 2;
  } catch (...) {
    return false;
  }
}

std::string NombreEquipo() {
  char nombre[80] = {};
  // One byte is held back and the array starts zeroed, so a name cut at 79 characters still ends
  // in a zero.
  if (::gethostname(nombre, sizeof nombre - 1) != 0) return {};
  return nombre;
}

std::string TextoSistemaOperativo() { return "Unknown OS"; }

// ---- TFYesNoDialog

TFYesNoDialog::TFYesNoDialog(const TNetSettings& red, IOpener& opener, QWidget* parent)
    : QDialog(parent), FRed(red), FOpener(opener) {
  resize(1018, 671);
  setStyleSheet(QStringLiteral("QDialog { background: white; }"));
  auto* raiz = new QVBoxLayout(this);
  lbMensaje = new QLabel(this);
  QFont negrita = lbMensaje->font();
  negrita.setBold(true);
  lbMensaje->setFont(negrita);
  lbMensaje->setWordWrap(true);
  lbNovedades = new QLabel(QStringLiteral("Novedades de la versión:"), this);
  lbURLDocumento = new QLabel(this);
  lbURLDocumento->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
  lbURLDocumento->setCursor(Qt::PointingHandCursor);
  // A QLabel has no click signal; eventFilter catches the mouse release and opens the label's
  // text.
  lbURLDocumento->installEventFilter(this);
  WebBrowser1 = new TNavegadorNotas(this);
  // The browser never navigates by itself: a clicked link only emits anchorClicked and goes
  // through Abrir, which ignores anything but web addresses.
  WebBrowser1->setOpenLinks(false);
  WebBrowser1->setOpenExternalLinks(false);
  connect(WebBrowser1, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { Abrir(url.toString()); });
  raiz->addWidget(lbMensaje);
  raiz->addWidget(lbNovedades);
  raiz->addWidget(lbURLDocumento);
  raiz->addWidget(WebBrowser1, 1);
  auto* pie = new QWidget(this);
  pie->setAutoFillBackground(true);
  QPalette paleta = pie->palette();
  paleta.setColor(QPalette::Window, Marca());
  pie->setPalette(paleta);
  pie->setFixedHeight(41);
  auto* fila = new QHBoxLayout(pie);
  CancelBtn = new QPushButton(QStringLiteral("Cancelar"), pie);
  OKBtn = new QPushButton(QStringLiteral("&Actualizar"), pie);
  OKBtn->setDefault(true);
  fila->addWidget(CancelBtn);
  fila->addStretch(1);
  fila->addWidget(OKBtn);
  raiz->addWidget(pie);
  connect(OKBtn, &QPushButton::clicked, this, [this] {
    // Callers compare the result with 6, and only this button gives it. Cancelar and Escape give
    // 7; closing the window by its frame leaves the 0 set before exec, which also counts as not
    // accepted.
    FResultado = 6;
    done(6);
  });
  connect(CancelBtn, &QPushButton::clicked, this, [this] {
    FResultado = 7;
    done(7);
  });
}

void TFYesNoDialog::Abrir(const QString& direccion) {
  if (!EsEnlaceWeb(direccion.toStdString())) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  FOpener.Abrir(direccion.toStdString());
  QApplication::restoreOverrideCursor();
}

void TFYesNoDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    FResultado = 7;
    done(7);
    return;
  }
  QDialog::keyPressEvent(event);
}

// The notes are fetched before the dialog is shown, so it appears only once the download of the
// notes has ended or failed. With no notes address the link, the heading and the browser are
// hidden.
int TFYesNoDialog::MostrarDialogo(const TActualizacion& actualizacion, const QString& pregunta, const QString& titulo) {
  setWindowTitle(titulo);
  lbMensaje->setText(pregunta);
  const std::string notas = actualizacion.urlInstruccionesInstalacion;
  const bool conNotas = !notas.empty();
  lbURLDocumento->setText(Q(notas));
  lbURLDocumento->setVisible(conNotas);
  lbNovedades->setVisible(conNotas);
  WebBrowser1->setVisible(conNotas);
  if (conNotas && EsEnlaceWeb(notas)) {
    // Fetched over verified HTTPS, shown as rich text: no script runs, nothing
    // remote loads. A failed fetch leaves the pane empty.
    TNetSettings red = FRed;
    red.MaxResponseBytes = kNotasMaximas;
    std::string html;
    QEventLoop espera;
    std::thread hilo([&] {
      try {
        const THttpResponse r = THttpClient(red).Get(notas);
        // Any other status leaves `html` empty, just as an exception does. The main thread reads
        // it only after the join, so it needs no lock.
        if (r.Status == 200) html = r.Body;
      } catch (...) {
      }
      QMetaObject::invokeMethod(&espera, &QEventLoop::quit, Qt::QueuedConnection);
    });
    espera.exec(QEventLoop::ExcludeUserInputEvents);
    hilo.join();
    // The body is decoded as UTF-8 whatever charset the server declares.
    WebBrowser1->setHtml(QString::fromUtf8(html.data(), static_cast<qsizetype>(html.size())));
  }
  FResultado = 0;
  exec();
  return FResultado;
}

bool TFYesNoDialog::eventFilter(QObject* objeto, QEvent* evento) {
  if (objeto == lbURLDocumento && evento->type() == QEvent::MouseButtonRelease) {
    Abrir(lbURLDocumento->text());
    return true;
  }
  return QDialog::eventFilter(objeto, evento);
}

// ---- TFActualizar

TFActualizar::TFActualizar(TIniFile* ini, TProductoActualizable producto, TClienteOrvel& cliente,
                           const TVistaPaths& paths, std::string& salida, IOpener& opener, QWidget* parent)
    : QDialog(parent),
      FIni(ini),
      FProducto(std::move(producto)),
      FCliente(cliente),
      FPaths(paths),
      FSalida(salida),
      FOpener(opener) {
  setWindowTitle(QStringLiteral("Actualizaciones Varenko Software"));
  resize(644, 358);
  auto* raiz = new QVBoxLayout(this);
  raiz->setContentsMargins(0, 0, 0, 6);
  auto* pnTitulo = new QWidget(this);
  pnTitulo->setObjectName(QStringLiteral("pnTitulo"));
  pnTitulo->setFixedHeight(59);
  pnTitulo->setAutoFillBackground(true);
  QPalette paleta = pnTitulo->palette();
  paleta.setColor(QPalette::Window, Marca());
  pnTitulo->setPalette(paleta);
  auto* filaTitulo = new QHBoxLayout(pnTitulo);
  auto* titulo = new QLabel(QStringLiteral("Actualizaciones en línea"), pnTitulo);
  QFont letra(QStringLiteral("Arial Black"));
  letra.setPixelSize(23);
  titulo->setFont(letra);
  titulo->setStyleSheet(QStringLiteral("color: white;"));
  auto* logo = new QLabel(pnTitulo);
  logo->setPixmap(Logo(36));
  filaTitulo->addWidget(titulo, 1);
  filaTitulo->addWidget(logo);
  raiz->addWidget(pnTitulo);

  lvStatus = new QTreeWidget(this);
  lvStatus->setColumnCount(3);
  lvStatus->setHeaderLabels({QString(), QStringLiteral("Hora"), QStringLiteral("Estado")});
  lvStatus->setRootIsDecorated(false);
  lvStatus->header()->setSectionsClickable(false);
  lvStatus->setColumnWidth(0, 28);
  lvStatus->setColumnWidth(1, 80);
  lvStatus->setColumnWidth(2, 524);
  lvStatus->setFixedHeight(270);
  raiz->addWidget(lvStatus);
  cbCheckOnStart = new QCheckBox(QStringLiteral("Comprobar la próxima vez que se inicie la aplicación"), this);
  raiz->addWidget(cbCheckOnStart);
  acCancelar = new QAction(QStringLiteral("Cancelar"), this);
  acCancelar->setToolTip(QStringLiteral("Cancela la descarga en curso ..."));
  acCancelar->setEnabled(false);
  connect(acCancelar, &QAction::triggered, this, [this] {
    // Only raises a flag in the shared TDescarga; the window goes on waiting until the download
    // function returns.
    if (FDescarga) FDescarga->cancelada = true;
  });

  connect(cbCheckOnStart, &QCheckBox::toggled, this, [this](bool marcado) {
    if (FIni != nullptr) FIni->WriteBool("General", FProducto.codigo, marcado);
  });
  cbCheckOnStart->setVisible(FIni != nullptr);
  // Ticking the box fires the handler connected above, so the flag is written as true even when it
  // was false and only the two-month rule made the check due.
  if (FIni != nullptr && DebeComprobar(*FIni, FProducto.codigo, Now())) cbCheckOnStart->setChecked(true);
  FHost = NombreEquipo();
  FSistema = TextoSistemaOperativo();
}

TFActualizar::~TFActualizar() = default;

// Runs `trabajo` on a thread and returns when it has ended, while the window keeps handling
// events, clicks included; that is what lets Cancelar work during a download. An exception is
// stored, carried across and thrown again here, so callers catch it as if the call were direct.
void TFActualizar::EnHilo(const std::function<void()>& trabajo) {
  std::exception_ptr error;
  QEventLoop espera;
  std::thread hilo([&] {
    try {
      trabajo();
    } catch (...) {
      error = std::current_exception();
    }
    QMetaObject::invokeMethod(&espera, &QEventLoop::quit, Qt::QueuedConnection);
  });
  espera.exec();
  // Joined before the rethrow: leaving with the thread still joinable would end the process.
  hilo.join();
  if (error) std::rethrow_exception(error);
}

// A negative `tipo` adds a continuation row without icon or time. Type 5 adds a second row holding
// the speed, the bar and the cancel button, and that row must stay last, because
// QuitarFilaDescarga removes the last one.
void TFActualizar::AnadirEstado(const std::string& texto, int tipo) {
  auto* fila = new QTreeWidgetItem(lvStatus);
  if (tipo >= 0) {
    fila->setIcon(0, IconoFila(tipo));
    fila->setText(1, QTime::currentTime().toString(QStringLiteral("hh:mm:ss")));
  }
  fila->setText(2, Q(texto));
  lvStatus->scrollToItem(fila);
  if (tipo == 5) {
    auto* filaDescarga = new QTreeWidgetItem(lvStatus);
    auto* celda = new QWidget(lvStatus);
    auto* disposicion = new QHBoxLayout(celda);
    disposicion->setContentsMargins(0, 0, 0, 0);
    Velocidad = new QLabel(celda);
    Velocidad->hide();
    Progreso = new QProgressBar(celda);
    Progreso->setTextVisible(false);
    Cancelar = new QPushButton(acCancelar->text(), celda);
    Cancelar->setToolTip(acCancelar->toolTip());
    connect(Cancelar, &QPushButton::clicked, acCancelar, &QAction::trigger);
    connect(acCancelar, &QAction::changed, Cancelar, [this] { Cancelar->setEnabled(acCancelar->isEnabled()); });
    disposicion->addWidget(Velocidad);
    disposicion->addWidget(Progreso, 1);
    disposicion->addWidget(Cancelar);
    lvStatus->setItemWidget(filaDescarga, 2, celda);
    lvStatus->scrollToItem(filaDescarga);
  }
}

QString TFActualizar::TextoVelocidadActual() const { return Velocidad != nullptr ? Velocidad->text() : QString(); }

void TFActualizar::Progresar(std::int64_t recibidos, std::int64_t esperados) {
  // Progress calls that arrive after the row was removed find the pointer null and are dropped.
  if (Progreso == nullptr) return;
  if (recibidos == 0) {
    FInicioDescarga = Now();
    // The call with 0 bytes starts the clock and sets the scale. With an unknown size the maximum
    // stays 0, which Qt shows as a busy bar; sizes beyond INT32_MAX are clamped, so the bar fills
    // early.
    Progreso->setMaximum(esperados > 0 ? static_cast<int>(std::min<std::int64_t>(esperados, INT32_MAX)) : 0);
  }
  if (esperados > 0) Progreso->setValue(static_cast<int>(std::min<std::int64_t>(recibidos, INT32_MAX)));
  const auto segundos = static_cast<std::int64_t>((Now() - FInicioDescarga) * 86400.0);
  // Nothing is shown during the first second, which also avoids dividing by zero. 3000000 bytes
  // after 2 seconds give 1500000 per second.
  if (segundos > 0) {
    Velocidad->setText(Q(TextoVelocidad(recibidos / segundos)));
    Velocidad->show();
  }
}

void TFActualizar::QuitarFilaDescarga() {
  if (Progreso == nullptr) return;
  delete lvStatus->takeTopLevelItem(lvStatus->topLevelItemCount() - 1);
  // The null pointers mark that no download row exists, so a second call does nothing and cannot
  // remove an ordinary status row.
  Progreso = nullptr;
  Velocidad = nullptr;
  Cancelar = nullptr;
}

bool TFActualizar::Descargar(const TActualizacion& actualizacion) {
  const TAjustesOrvel ajustes = FCliente.Ajustes();
  const TNetSettings red = ajustes.Red();
  // A new object for each download, so a cancellation of an earlier one does not carry over.
  FDescarga = std::make_shared<TDescarga>();
  FDescarga->carpeta = CarpetaActualizaciones(FPaths, FProducto.codigo);
  FDescarga->clavePublica = ajustes.ClavePublica;
  // Points to the local `red`, which stays alive during the download because EnHilo returns only
  // after the thread has ended.
  FDescarga->red = &red;
  // Called on the download's thread: the rows and the bar change on this one.
  QPointer<TFActualizar> yo(this);
  FDescarga->estado = [yo](const std::string& texto, int tipo) {
    QMetaObject::invokeMethod(qApp, [yo, texto, tipo] {
      if (yo) {
        // The bar's row goes before the status is added; the other way round, the new row would be
        // last and be deleted in its place.
        yo->QuitarFilaDescarga();
        yo->AnadirEstado(texto, tipo);
      }
    }, Qt::QueuedConnection);
  };
  FDescarga->progreso = [yo](std::int64_t recibidos, std::int64_t esperados) {
    QMetaObject::invokeMethod(qApp, [yo, recibidos, esperados] {
      if (yo) yo->Progresar(recibidos, esperados);
    }, Qt::QueuedConnection);
  };
  acCancelar->setEnabled(true);
  bool ok = false;
  // The thread writes to a copy, and FSalida changes only after a successful download.
  std::string salida = FSalida;
  auto descarga = FDescarga;
  EnHilo([&] { ok = ::Descargar(actualizacion, *descarga, salida); });
  // Runs the status and progress calls still queued by the thread, so they act before the row is
  // removed and before the caller adds further rows.
  QCoreApplication::sendPostedEvents();
  acCancelar->setEnabled(false);
  QuitarFilaDescarga();
  if (ok) FSalida = salida;
  return ok;
}

QString TFActualizar::Pregunta(const TPrograma& programa, const TVersion& ofrecida) const {
  return QStringLiteral("Se ha encontrado una nueva versión de la aplicación disponible para instalar.\n\n"
                        "Última versión disponible: ") +
         Q(programa.nombre) + QStringLiteral(" ") + Q(ofrecida.ComoTexto()) +
         QStringLiteral("\n\n¿Desea descargar la actualización?");
}

int TFActualizar::PreguntarActualizar(const TActualizacion& actualizacion, const QString& pregunta,
                                      const QString& titulo) {
  const TNetSettings red = FCliente.Ajustes().Red();
  TFYesNoDialog dialogo(red, FOpener, this);
  return dialogo.MostrarDialogo(actualizacion, pregunta, titulo);
}

void TFActualizar::EscribirUltimaComprobacion() {
  if (FIni != nullptr) FIni->WriteDateTime(FProducto.codigo, "Lastcheck", Now());
}

// Writes no rows and downloads nothing, but still asks when a newer version is offered; true means
// the user accepted. An unreachable service returns false without touching the last-check date,
// and an exception from a request goes on to the caller, also without a date.
bool TFActualizar::ComprobarSilencioso() {
  bool disponible = false;
  EnHilo([&] { disponible = FCliente.ServidorDisponible(); });
  if (!disponible) return false;
  TPrograma programa;
  programa.codigoProducto = FProducto.codigo;
  std::string datos, oferta;
  const std::int32_t cliente = FCliente.Ajustes().Cliente;
  EnHilo([&] {
    FCliente.AbrirConexion();
    datos = FCliente.GetDatosAPP(FProducto.codigo);
  });
  if (!datos.empty()) programa.CargarDeLista(TListaValores(datos));
  EnHilo([&] { oferta = FCliente.GetActualizaciones2(FProducto.codigo, cliente); });
  bool aceptada = false;
  if (!oferta.empty()) {
    TActualizacion actualizacion;
    actualizacion.CargarDeLista(TListaValores(oferta));
    TVersion instalada(0, 0, 0, 0);
    instalada.Copiar(FProducto.instalada);
    if (EsPosterior(actualizacion.Version(), instalada))
      aceptada = PreguntarActualizar(actualizacion, Pregunta(programa, actualizacion.Version()), windowTitle()) == 6;
  }
  EscribirUltimaComprobacion();
  return aceptada;
}

void TFActualizar::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Only the first showing starts the flow. It is queued, so the show event finishes before the
  // work begins.
  if (!FEnFlujo) {
    FEnFlujo = true;
    QMetaObject::invokeMethod(this, [this] { Flujo(); }, Qt::QueuedConnection);
  }
}

void TFActualizar::closeEvent(QCloseEvent* event) {
  if (FOcupado) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void TFActualizar::keyPressEvent(QKeyEvent* event) {
  // QDialog answers Escape by rejecting the dialog, so the guard in closeEvent alone would not
  // hold it open.
  if (event->key() == Qt::Key_Escape && FOcupado) return;
  QDialog::keyPressEvent(event);
}

void TFActualizar::Flujo() {
  lvStatus->clear();
  const TAjustesOrvel ajustes = FCliente.Ajustes();
  AnadirEstado("Buscando actualizaciones para el cliente " + std::to_string(ajustes.Cliente) + " ...", 0);
  // Ending for the two early exits, before FOcupado is set: it adds an error row and announces the
  // end, and the window stays open so the text can be read.
  const auto terminar = [this](const std::string& estado) {
    AnadirEstado(estado, 1);
    FFinalizado = true;
    emit FlujoTerminado();
  };
  // Nothing to try: no address of the service.
  if (ajustes.URL.empty())
    return terminar("El servicio de actualizaciones Orvel no está configurado (HostName o URL de orvel.ini).");
  AnadirEstado("Comprobando conexión a Internet ...", 0);
  bool disponible = false;
  EnHilo([&] { disponible = FCliente.ServidorDisponible(); });
  if (!disponible) return terminar("¡No se puede conectar con el servicio de actualizaciones Orvel!");
  AnadirEstado("Conectando con el servicio web Orvel Cloud ...", 0);
  bool respondido = false;
  // -1 leaves the window open at the end, as when there is nothing newer or the download fails. A
  // finished download gives Accepted and a declined offer gives Rejected.
  int cierre = -1;
  try {
    EnHilo([&] { FCliente.AbrirConexion(); });
    FOcupado = true;
    TPrograma programa;
    programa.codigoProducto = FProducto.codigo;
    std::string datos;
    EnHilo([&] { datos = FCliente.GetDatosAPP(FProducto.codigo); });
    // From here on the service has answered, so the check counts for the last-check date even if a
    // later request fails.
    respondido = true;
    if (!datos.empty()) programa.CargarDeLista(TListaValores(datos));
    AnadirEstado("Buscando actualizaciones disponibles para " + programa.nombre + " ...", 0);
    std::string oferta;
    EnHilo([&] { oferta = FCliente.GetActualizaciones(FProducto.codigo); });
    if (oferta.empty()) {
      AnadirEstado("No hay actualizaciones disponibles", 0);
    } else {
      TActualizacion actualizacion;
      actualizacion.CargarDeLista(TListaValores(oferta));
      const TVersion ofrecida = actualizacion.Version();
      TVersion instalada(0, 0, 0, 0);
      instalada.Copiar(FProducto.instalada);
      if (EsPosterior(ofrecida, instalada)) {
        AnadirEstado("Última versión disponible:", 4);
        AnadirEstado(programa.nombre + " " + ofrecida.ComoTexto(), -1);
        // With Silencioso set, the offer is taken without showing the question.
        const bool aceptada =
            Silencioso || PreguntarActualizar(actualizacion, Pregunta(programa, ofrecida), windowTitle()) == 6;
        if (aceptada) {
          // Type 5 creates the progress row that the download updates, so this must come directly
          // before Descargar.
          AnadirEstado("Descargando actualización: " + actualizacion.urlInstalacion, 5);
          if (Descargar(actualizacion)) {
            EnHilo([&] { FCliente.InsertLOG(FHost, FSistema, "sendUpdate::" + actualizacion.urlInstalacion, 0); });
            cierre = QDialog::Accepted;
          }
        } else {
          cierre = QDialog::Rejected;
        }
      } else {
        AnadirEstado("La aplicación está al día:", 0);
        AnadirEstado("No hay actualizaciones más recientes", -1);
      }
    }
  } catch (const EOrvelError& e) {
    // An error reported by the service becomes a row and the flow continues to the common ending
    // below, date included.
    AnadirEstado(e.what(), 1);
  } catch (const std::exception& e) {
    // The message box waits for the user, so the window is released and the date written first.
    // `respondido` is then cleared to keep the common ending from writing the date again.
    FOcupado = false;
    if (respondido) EscribirUltimaComprobacion();
    respondido = false;
    QMessageBox::critical(this, windowTitle(), QString::fromUtf8(e.what()));
  }
  if (respondido) EscribirUltimaComprobacion();
  FOcupado = false;
  FFinalizado = true;
  // Emitted before done, so directly connected receivers run while the dialog is still open.
  emit FlujoTerminado();
  if (cierre >= 0) done(cierre);
}
