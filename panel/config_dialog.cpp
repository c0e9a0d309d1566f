/*
 * Builds the three-page settings dialog and moves the values between its boxes and one
 * TAjustesPanel. LeerConfiguracion fills the boxes with FCargando set, so the change signals it
 * causes are not taken for edits; a later change reaches Modificar, which enables Aceptar. Saving
 * runs the other way: Ajustes collects the boxes, the result is validated and that same object is
 * written. The No-IP and SMTP buttons pass their slow work to EsperarTrabajo and touch the widgets
 * only before and after it.
 */
#include "panel/config_dialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedLayout>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <thread>

#include "panel/autoconfig_smtp.h"
#include "panel/correo_panel.h"
#include "panel/iconos.h"
#include "panel/ip_publica_panel.h"
#include "panel/noip_inmediato.h"
#include "platform/rtl/ini_file.h"
#include "service/ip_publica.h"
#include "service/tavenor_server_data.h"

namespace {

constexpr const char* kTituloNoIp = "Mantenimiento IP dinámica (no-ip)";

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

QLineEdit* Caja(QWidget* padre, const char* nombre, bool digitos = false) {
  auto* caja = new QLineEdit(padre);
  caja->setObjectName(QString::fromLatin1(nombre));
  caja->setMaxLength(1 << 20);  // the settings file holds long texts; Qt's default cuts at 32767
  // The validator filters typing only: setText bypasses it and an empty box passes, so a stored
  // text with letters can still be shown and reach Ajustes.
  if (digitos) caja->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), caja));
  return caja;
}

QLineEdit* CajaClave(QWidget* padre, const char* nombre) {
  QLineEdit* caja = Caja(padre, nombre);
  caja->setEchoMode(QLineEdit::Password);
  caja->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
  return caja;
}

QCheckBox* Casilla(QWidget* padre, const char* nombre, const char* texto) {
  auto* casilla = new QCheckBox(QString::fromUtf8(texto), padre);
  casilla->setObjectName(QString::fromLatin1(nombre));
  return casilla;
}

// A stored index outside the list shows no selection.
void Seleccionar(QComboBox* lista, int indice) { lista->setCurrentIndex(indice >= 0 && indice < lista->count() ? indice : -1); }

}  // namespace

// The order matters here. The pages come first, then the actions, then the connections, and only
// then the first load, which needs all of them.
TFTavenorConfig::TFTavenorConfig(TTavenorServerData& datos, TCorreoPanel& correo, TIPPublicaPanel& ipPublica,
                                 QWidget* parent)
    : QDialog(parent), FDatos(datos), FCorreo(correo), FIPPublica(ipPublica) {
  setWindowTitle(QStringLiteral("Tavenor - Configuración"));
  setFixedSize(600, 475);

  auto* raiz = new QVBoxLayout(this);
  auto* cabecera = new QWidget(this);
  cabecera->setAutoFillBackground(true);
  cabecera->setStyleSheet(QStringLiteral("background: white;"));
  auto* filaCabecera = new QHBoxLayout(cabecera);
  auto* logo = new QLabel(cabecera);
  logo->setPixmap(Logo(24));
  auto* titulos = new QVBoxLayout;
  auto* titulo = new QLabel(QStringLiteral("Tavenor Server"), cabecera);
  QFont grande = titulo->font();
  grande.setBold(true);
  grande.setPointSize(grande.pointSize() + 3);
  titulo->setFont(grande);
  titulos->addWidget(titulo);
  titulos->addWidget(new QLabel(QStringLiteral("Configuración del Servicio"), cabecera));
  filaCabecera->addWidget(logo);
  filaCabecera->addLayout(titulos, 1);
  raiz->addWidget(cabecera);

  auto* cuerpo = new QHBoxLayout;
  auto* izquierda = new QVBoxLayout;
  izquierda->addWidget(new QLabel(QStringLiteral("Selecciona opción:"), this));
  tvOpciones = new QTreeWidget(this);
  tvOpciones->setHeaderHidden(true);
  tvOpciones->setFixedWidth(130);
  for (const auto& [texto, pagina] : {std::pair{"General", 0}, {"Correo", 1}, {"No-IP", 2}}) {
    // The number kept in the node is the page's position in the stacked layout below, so both
    // orders must stay equal: "No-IP" carries 2 and PaginaNoIp is the third page added.
    auto* nodo = new QTreeWidgetItem(tvOpciones, QStringList(QString::fromUtf8(texto)));
    nodo->setData(0, Qt::UserRole, pagina);
  }
  izquierda->addWidget(tvOpciones);
  cuerpo->addLayout(izquierda);
  auto* paginas = new QStackedLayout;
  paginas->addWidget(PaginaGeneral());
  paginas->addWidget(PaginaCorreo());
  paginas->addWidget(PaginaNoIp());
  cuerpo->addLayout(paginas, 1);
  raiz->addLayout(cuerpo, 1);

  acAccept = new QAction(QStringLiteral("&Aceptar"), this);
  acCancel = new QAction(QStringLiteral("&Cancelar"), this);
  acRefresh = new QAction(QStringLiteral("&Recargar"), this);
  addAction(acRefresh);
  btCancelar = new QPushButton(acCancel->text(), this);
  btAceptar = new QPushButton(acAccept->text(), this);
  btAceptar->setDefault(true);
  auto* botones = new QHBoxLayout;
  botones->addStretch(1);
  botones->addWidget(btCancelar);
  botones->addWidget(btAceptar);
  raiz->addLayout(botones);
  connect(btAceptar, &QPushButton::clicked, acAccept, &QAction::trigger);
  connect(btCancelar, &QPushButton::clicked, acCancel, &QAction::trigger);
  // The button follows the action's enabled state. This must be connected before LeerConfiguracion
  // runs at the end, since that call disables acAccept and the button would otherwise start
  // enabled.
  connect(acAccept, &QAction::changed, btAceptar, [this] { btAceptar->setEnabled(acAccept->isEnabled()); });
  connect(acAccept, &QAction::triggered, this, [this] {
    if (GuardarConfiguracion()) accept();
  });
  // Unsaved edits are dropped without a question; what an earlier "Probar envío" saved stays in
  // the file.
  connect(acCancel, &QAction::triggered, this, &QDialog::reject);
  connect(acRefresh, &QAction::triggered, this, [this] { LeerConfiguracion(); });

  connect(tvOpciones, &QTreeWidget::currentItemChanged, this, [this, paginas] {
    const QTreeWidgetItem* nodo = tvOpciones->currentItem();
    if (nodo == nullptr) return;
    const int pagina = nodo->data(0, Qt::UserRole).toInt();
    if (pagina >= 0 && pagina <= 2) paginas->setCurrentIndex(pagina);
  });

  LeerConfiguracion();
  tvOpciones->expandAll();
  tvOpciones->setCurrentItem(tvOpciones->topLevelItem(0));
  // Centres the dialog on its parent, which works before showing because the size is fixed. With a
  // parent at (100, 100) of 800 by 600 the centres are (499, 399) and (299, 237), so the dialog
  // moves to (200, 162).
  if (parent != nullptr) move(parent->geometry().center() - rect().center());
}

// A new box needs four places: its creation and row here, the loop that connects it to Modificar,
// LeerConfiguracion and Ajustes. Without the connection, editing it alone would leave Aceptar
// disabled.
QWidget* TFTavenorConfig::PaginaGeneral() {
  pnGeneral = new QGroupBox(QStringLiteral("Servicio Tavenor"), this);
  pnGeneral->setObjectName(QStringLiteral("pnGeneral"));
  auto* f = new QFormLayout(pnGeneral);
  edHttpPort = Caja(pnGeneral, "edHttpPort", true);
  cbhttps = Casilla(pnGeneral, "cbhttps", "Habilitar el uso de conexión segura (HTTPS)");
  edMaxMBDoc = Caja(pnGeneral, "edMaxMBDoc", true);
  edMaxMem = Caja(pnGeneral, "edMaxMem", true);
  edNumClientes = Caja(pnGeneral, "edNumClientes", true);
  edNumArticulos = Caja(pnGeneral, "edNumArticulos", true);
  edNumDocumentos = Caja(pnGeneral, "edNumDocumentos", true);
  edNumItems = Caja(pnGeneral, "edNumItems", true);
  f->addRow(QStringLiteral("Puerto servidor:"), edHttpPort);
  f->addRow(cbhttps);
  f->addRow(new QLabel(QStringLiteral("Gestión de memoria:"), pnGeneral));
  f->addRow(QStringLiteral("Tamaño máximo de docs a enviar (MB):"), edMaxMBDoc);
  f->addRow(QStringLiteral("Máxima memoria a utilizar (MB):"), edMaxMem);
  f->addRow(new QLabel(QStringLiteral("Datos a enviar en cada llamada:"), pnGeneral));
  f->addRow(QStringLiteral("Número de clientes enviar por consulta:"), edNumClientes);
  f->addRow(QStringLiteral("Número de artículos a enviar por consulta:"), edNumArticulos);
  f->addRow(QStringLiteral("Número de documentos a enviar por consulta:"), edNumDocumentos);
  f->addRow(QStringLiteral("Número de items a enviar por consulta:"), edNumItems);
  for (QLineEdit* caja : {edHttpPort, edMaxMBDoc, edMaxMem, edNumClientes, edNumArticulos, edNumDocumentos, edNumItems})
    connect(caja, &QLineEdit::textChanged, this, [this] { Modificar(); });
  connect(cbhttps, &QCheckBox::toggled, this, [this] { Modificar(); });
  return pnGeneral;
}

QWidget* TFTavenorConfig::PaginaCorreo() {
  pnCorreo = new QGroupBox(QStringLiteral("Avisos Tavenor: Configuración de correo saliente"), this);
  pnCorreo->setObjectName(QStringLiteral("pnCorreo"));
  auto* f = new QFormLayout(pnCorreo);
  f->setVerticalSpacing(3);
  cbEnvioMail = Casilla(pnCorreo, "cbEnvioMail", "Habilitar envío de avisos por mail");
  cbMostrarNombreComercial = Casilla(pnCorreo, "cbMostrarNombreComercial", "Utilizar nombre comercial de clientes");
  edCantidadRepeticion = Caja(pnCorreo, "edCantidadRepeticion", true);
  edCantidadRepeticion->setMaximumWidth(50);
  auto* arriba = new QToolButton(pnCorreo);
  arriba->setArrowType(Qt::UpArrow);
  auto* abajo = new QToolButton(pnCorreo);
  abajo->setArrowType(Qt::DownArrow);
  // The up-down control of the repetition: 1 to 60.
  auto paso = [this](int delta) {
    // toInt gives 0 for an empty or overflowing text, so either arrow then yields 1. From 60 the
    // up arrow stays at 60, and a typed 90 falls to 60 on the down arrow (89, clamped).
    const int actual = edCantidadRepeticion->text().toInt();
    edCantidadRepeticion->setText(QString::number(std::clamp(actual + delta, 1, 60)));
  };
  connect(arriba, &QToolButton::clicked, this, [paso] { paso(1); });
  connect(abajo, &QToolButton::clicked, this, [paso] { paso(-1); });
  cbMedidaRepeticion = new QComboBox(pnCorreo);
  cbMedidaRepeticion->setObjectName(QStringLiteral("cbMedidaRepeticion"));
  // The position in the list is the stored value: Minutos 0, Horas 1, Dias 2. Reordering the
  // entries would change the meaning of files already saved; the same holds for cbVersionSSL.
  cbMedidaRepeticion->addItems({QStringLiteral("Minutos"), QStringLiteral("Horas"), QStringLiteral("Dias")});
  auto* cada = new QHBoxLayout;
  cada->addWidget(edCantidadRepeticion);
  cada->addWidget(arriba);
  cada->addWidget(abajo);
  cada->addWidget(cbMedidaRepeticion);
  cada->addStretch(1);
  edDestinatarios = Caja(pnCorreo, "edDestinatarios");
  edRemitente = Caja(pnCorreo, "edRemitente");
  edDirRemitente = Caja(pnCorreo, "edDirRemitente");
  edSMTP = Caja(pnCorreo, "edSMTP");
  edPuerto = Caja(pnCorreo, "edPuerto", true);
  // Replaces the large limit set by Caja. It bounds the length, not the value: 999999 still fits.
  edPuerto->setMaxLength(6);
  edPuerto->setAlignment(Qt::AlignRight);
  edPuerto->setMaximumWidth(70);
  edUsuario = Caja(pnCorreo, "edUsuario");
  edPassword = CajaClave(pnCorreo, "edPassword");
  cbTLS = Casilla(pnCorreo, "cbTLS", "Usar TLS:");
  cbAutenticacion = Casilla(pnCorreo, "cbAutenticacion", "Usar autenticación:");
  cbVersionSSL = new QComboBox(pnCorreo);
  cbVersionSSL->setObjectName(QStringLiteral("cbVersionSSL"));
  cbVersionSSL->addItems({QStringLiteral("SSLv2"), QStringLiteral("SSLv23"), QStringLiteral("SSLv3"),
                          QStringLiteral("TLSv1"), QStringLiteral("TLSv1_1"), QStringLiteral("TLSv1_2")});
  btSMTPAutoconfig = new QPushButton(QStringLiteral("Autoconfigurar SMTP"), pnCorreo);
  btSMTPAutoconfig->setFocusPolicy(Qt::NoFocus);
  lbSMTPEstado = new QLabel(pnCorreo);
  lbSMTPEstado->setObjectName(QStringLiteral("lbSMTPEstado"));
  lbSMTPEstado->setWordWrap(true);
  lbSMTPEstado->setFixedSize(250, 32);
  lbSMTPEstado->hide();
  btProbar = new QPushButton(QStringLiteral("Probar envío"), pnCorreo);

  f->addRow(cbEnvioMail);
  f->addRow(cbMostrarNombreComercial);
  f->addRow(QStringLiteral("Enviar cada:"), cada);
  f->addRow(QStringLiteral("Emails destinatarios:"), edDestinatarios);
  f->addRow(QStringLiteral("Nombre del remitente:"), edRemitente);
  f->addRow(QStringLiteral("Dirección del remitente:"), edDirRemitente);
  auto* servidor = new QHBoxLayout;
  servidor->addWidget(edSMTP, 1);
  servidor->addWidget(new QLabel(QStringLiteral("Puerto:"), pnCorreo));
  servidor->addWidget(edPuerto);
  f->addRow(QStringLiteral("Nombre servidor SMTP:"), servidor);
  auto* cuenta = new QHBoxLayout;
  cuenta->addWidget(edUsuario, 1);
  cuenta->addWidget(new QLabel(QStringLiteral("Password:"), pnCorreo));
  cuenta->addWidget(edPassword, 1);
  f->addRow(QStringLiteral("Usuario:"), cuenta);
  auto* seguridad = new QHBoxLayout;
  seguridad->addWidget(cbTLS);
  seguridad->addWidget(cbAutenticacion);
  seguridad->addWidget(new QLabel(QStringLiteral("Versión SSL:"), pnCorreo));
  seguridad->addWidget(cbVersionSSL);
  f->addRow(seguridad);
  auto* acciones = new QHBoxLayout;
  acciones->addWidget(btSMTPAutoconfig);
  acciones->addWidget(lbSMTPEstado, 1);
  acciones->addWidget(btProbar);
  f->addRow(acciones);

  // Connected only after the combo boxes were filled. The first item added to an empty combo box
  // becomes current and emits currentIndexChanged, and Modificar would then use acAccept before
  // the constructor has created it.
  for (QLineEdit* caja : {edCantidadRepeticion, edDestinatarios, edRemitente, edDirRemitente, edSMTP, edPuerto,
                          edUsuario, edPassword})
    connect(caja, &QLineEdit::textChanged, this, [this] { Modificar(); });
  for (QCheckBox* casilla : {cbEnvioMail, cbMostrarNombreComercial, cbAutenticacion})
    connect(casilla, &QCheckBox::toggled, this, [this] { Modificar(); });
  for (QComboBox* lista : {cbMedidaRepeticion, cbVersionSSL})
    connect(lista, &QComboBox::currentIndexChanged, this, [this] { Modificar(); });
  // cbTLS is left out of the loop above because its handler may fill in the port before it calls
  // Modificar.
  connect(cbTLS, &QCheckBox::toggled, this, [this] { cbTLSClick(); });
  connect(btProbar, &QPushButton::clicked, this, [this] { btProbarClick(); });
  connect(btSMTPAutoconfig, &QPushButton::clicked, this, [this] { btSMTPAutoconfigClick(); });
  return pnCorreo;
}

QWidget* TFTavenorConfig::PaginaNoIp() {
  pnNoIp = new QGroupBox(QString::fromUtf8(kTituloNoIp), this);
  pnNoIp->setObjectName(QStringLiteral("pnNoIp"));
  auto* f = new QFormLayout(pnNoIp);
  cbnoip = Casilla(pnNoIp, "cbnoip", "Habilitar IP dinámica");
  ednoipHost = Caja(pnNoIp, "ednoipHost");
  ednoipUsuario = Caja(pnNoIp, "ednoipUsuario");
  ednoipPassword = CajaClave(pnNoIp, "ednoipPassword");
  btnoip = new QPushButton(QStringLiteral("Actualizar ahora"), pnNoIp);
  f->addRow(cbnoip);
  f->addRow(QStringLiteral("Host:"), ednoipHost);
  f->addRow(QStringLiteral("Usuario:"), ednoipUsuario);
  f->addRow(QStringLiteral("Password:"), ednoipPassword);
  f->addRow(btnoip);
  for (QLineEdit* caja : {ednoipHost, ednoipUsuario, ednoipPassword})
    connect(caja, &QLineEdit::textChanged, this, [this] { Modificar(); });
  connect(cbnoip, &QCheckBox::toggled, this, [this] { Modificar(); });
  connect(btnoip, &QPushButton::clicked, this, [this] { btnoipClick(); });
  return pnNoIp;
}

// Any change signal counts as an edit, without comparing values: typing a digit and deleting it
// again still leaves Aceptar enabled.
void TFTavenorConfig::Modificar() {
  if (FCargando) return;
  FModificado = true;
  acAccept->setEnabled(true);
  acRefresh->setEnabled(true);
}

void TFTavenorConfig::LeerConfiguracion() {
  // Read before FCargando is set: if this throws, the flag cannot stay true and make Modificar
  // ignore every later edit.
  const TAjustesPanel a = LeerAjustesPanel(FDatos.IniServicio());
  FCargando = true;
  edHttpPort->setText(Q(a.HttpPort));
  cbhttps->setChecked(a.Https);
  edMaxMBDoc->setText(Q(a.MaxMBDoc));
  edMaxMem->setText(Q(a.MaxMem));
  edNumItems->setText(Q(a.NumItems));
  edNumClientes->setText(Q(a.NumClientes));
  edNumArticulos->setText(Q(a.NumArticulos));
  edNumDocumentos->setText(Q(a.NumDocs));
  cbnoip->setChecked(a.HabilitarNoIp);
  ednoipHost->setText(Q(a.NoIpHost));
  ednoipUsuario->setText(Q(a.NoIpUsuario));
  ednoipPassword->setText(Q(a.NoIpPassword));
  edDestinatarios->setText(Q(a.Destinatarios));
  edRemitente->setText(Q(a.Remitente));
  edDirRemitente->setText(Q(a.DirRemitente));
  edSMTP->setText(Q(a.SMTP));
  edPuerto->setText(Q(a.SMTPPort));
  edUsuario->setText(Q(a.Usuario));
  edPassword->setText(Q(a.Password));
  // Ticked after the port was loaded: an empty port then gets the TLS default.
  cbTLS->setChecked(a.TLS);
  // setChecked emits toggled only when the state changes. On a reload with TLS already ticked
  // cbTLSClick does not run, so the default for an empty port is repeated here.
  if (a.TLS && edPuerto->text().isEmpty()) edPuerto->setText(QStringLiteral("465"));
  // Keeps the raw number even when the list cannot show it. A stored 9 leaves the six-entry list
  // without a selection, and Ajustes still hands 9 back on saving.
  FSSLLeido = a.SSL;
  Seleccionar(cbVersionSSL, a.SSL);
  cbAutenticacion->setChecked(a.Autenticacion);
  FMedidaLeida = a.Medida;
  Seleccionar(cbMedidaRepeticion, a.Medida);
  edCantidadRepeticion->setText(Q(a.Cantidad));
  cbEnvioMail->setChecked(a.HabilitarEnvio);
  cbMostrarNombreComercial->setChecked(a.MostrarNombreComercial);
  FCargando = false;

  QPointer<TFTavenorConfig> dialogo(this);
  FIPPublica.Lanzar([dialogo](const std::string& ip) {
    // On the lookup's thread: the caption changes on the main thread, and only
    // while this dialog still exists.
    QMetaObject::invokeMethod(
        qApp,
        [dialogo, ip] {
          // The test and the call both run on the main thread, where the dialog is destroyed, so
          // it cannot disappear between them.
          if (dialogo) dialogo->MostrarIPPublica(ip);
        },
        Qt::QueuedConnection);
  });
  // A load discards the edits, so the dialog returns to its unmodified state, and disabling
  // acAccept also greys btAceptar.
  FModificado = false;
  acAccept->setEnabled(false);
  acRefresh->setEnabled(false);
}

// Rebuilds the whole caption from the constant instead of appending to the current one, because
// each reload starts another lookup and the suffixes would pile up.
void TFTavenorConfig::MostrarIPPublica(const std::string& ip) {
  pnNoIp->setTitle(QString::fromUtf8(kTituloNoIp) + QStringLiteral(" - IP Pública(") + Q(ip) + QStringLiteral(")"));
}

// The mirror of LeerConfiguracion, without any checks. A setting forgotten here would go to the
// save with TAjustesPanel's default instead of the text in its box.
TAjustesPanel TFTavenorConfig::Ajustes() const {
  TAjustesPanel a;
  a.HttpPort = S(edHttpPort->text());
  a.Https = cbhttps->isChecked();
  a.MaxMBDoc = S(edMaxMBDoc->text());
  a.MaxMem = S(edMaxMem->text());
  a.NumItems = S(edNumItems->text());
  a.NumClientes = S(edNumClientes->text());
  a.NumArticulos = S(edNumArticulos->text());
  a.NumDocs = S(edNumDocumentos->text());
  a.HabilitarNoIp = cbnoip->isChecked();
  a.NoIpHost = S(ednoipHost->text());
  a.NoIpUsuario = S(ednoipUsuario->text());
  a.NoIpPassword = S(ednoipPassword->text());
  a.Destinatarios = S(edDestinatarios->text());
  a.Remitente = S(edRemitente->text());
  a.DirRemitente = S(edDirRemitente->text());
  a.SMTP = S(edSMTP->text());
  a.SMTPPort = S(edPuerto->text());
  a.Usuario = S(edUsuario->text());
  a.Password = S(edPassword->text());
  a.TLS = cbTLS->isChecked();
  // Without a new choice the value that was read goes back, never -1.
  a.SSL = cbVersionSSL->currentIndex() >= 0 ? cbVersionSSL->currentIndex() : FSSLLeido;
  a.Autenticacion = cbAutenticacion->isChecked();
  a.Cantidad = S(edCantidadRepeticion->text());
  a.Medida = cbMedidaRepeticion->currentIndex() >= 0 ? cbMedidaRepeticion->currentIndex() : FMedidaLeida;
  a.HabilitarEnvio = cbEnvioMail->isChecked();
  a.MostrarNombreComercial = cbMostrarNombreComercial->isChecked();
  return a;
}

// One snapshot is both validated and written. On a refusal or an exception the flags stay as they
// were, so Aceptar remains enabled for another try.
bool TFTavenorConfig::GuardarConfiguracion() {
  const TAjustesPanel a = Ajustes();
  if (const auto rechazo = ValidarAjustesPanel(a)) {
    QMessageBox::warning(this, windowTitle(), Q(*rechazo));
    return false;
  }
  try {
    GuardarAjustesPanel(FDatos.IniServicio(), a);
  } catch (const std::exception& e) {
    QMessageBox::critical(this, windowTitle(), QString::fromUtf8(e.what()));
    return false;
  }
  // These now match what was saved, so a later save without a selection in a list repeats this
  // value and not an older one.
  FSSLLeido = a.SSL;
  FMedidaLeida = a.Medida;
  FModificado = false;
  acAccept->setEnabled(false);
  acRefresh->setEnabled(false);
  return true;
}

void TFTavenorConfig::cbTLSClick() {
  // Only an empty port is filled. Ticking with no port gives 465; unticking afterwards leaves 465,
  // because the box is no longer empty. Unticking with an empty box gives 587.
  if (edPuerto->text().isEmpty()) edPuerto->setText(cbTLS->isChecked() ? QStringLiteral("465") : QStringLiteral("587"));
  Modificar();
}

void TFTavenorConfig::btProbarClick() {
  // The test send takes its settings from the file, not from the boxes, so they must be saved
  // first.
  if (!GuardarConfiguracion()) return;
  // The save has just disabled Aceptar; this enables it again, so the dialog can still be closed
  // with it after a test.
  Modificar();
  try {
    // Returns before the mail is sent, so a failed send is not seen here: it ends in
    // ClasificarFallo. Only the failure to create the thread arrives, and it ends the application
    // with code 1.
    FCorreo.EnviarPrueba();
  } catch (const std::system_error&) {
    QApplication::exit(1);
  }
}

// `trabajo` must not touch widgets, since it runs off the main thread, and must not throw: nothing
// catches an exception in the thread, and one that escapes ends the process. Results go out
// through captured variables, which the caller may read without a lock because the thread has been
// joined by then.
void TFTavenorConfig::EsperarTrabajo(const std::function<void()>& trabajo) {
  setEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  QEventLoop espera;
  std::thread hilo([&] {
    trabajo();
    // Queued, so a very short job that ends before exec starts is not missed: the quit waits in
    // the event queue until the loop runs.
    QMetaObject::invokeMethod(&espera, &QEventLoop::quit, Qt::QueuedConnection);
  });
  // Painting, timers and queued calls go on; mouse and keyboard events are held back.
  espera.exec(QEventLoop::ExcludeUserInputEvents);
  // The thread uses `espera` and `trabajo` by reference, so it must have ended before this
  // function returns.
  hilo.join();
  QApplication::restoreOverrideCursor();
  setEnabled(true);
}

void TFTavenorConfig::btnoipClick() {
  // The boxes are copied here because the worker may not read widgets. The update uses these texts
  // even when they are unsaved; only the service URL comes from the file.
  const std::string host = S(ednoipHost->text()), usuario = S(ednoipUsuario->text()),
                    password = S(ednoipPassword->text());
  const TAjustesNoIp ajustes = LeerAjustesNoIp(FDatos.IniServicio());
  std::string mensaje;
  EsperarTrabajo([&] {
    mensaje = ActualizarNoIpAhora(ajustes.UrlNoIp, host, usuario, password, FDatos.AjustesRed("No-Ip"));
  });
  QMessageBox::information(this, windowTitle(), Q(mensaje));
}

void TFTavenorConfig::btSMTPAutoconfigClick() {
  lbSMTPEstado->clear();
  lbSMTPEstado->show();
  const std::string remitente = S(edDirRemitente->text());
  const std::string base =
      FDatos.IniServicio().ReadString("Email avisos", "UrlAutoconfiguracion", kUrlAutoconfiguracionPorDefecto);
  // Shows the domain being asked for, the part after the first "@": "x@y" gives "y". Without an
  // "@" the label stays blank and the lookup runs anyway.
  if (remitente.find('@') != std::string::npos)
    lbSMTPEstado->setText(QStringLiteral("Consultando 'Mozilla ISP database' ...\nDominio: ") +
                          Q(remitente.substr(remitente.find('@') + 1)) + QStringLiteral(" ..."));
  TAutoconfiguracion r;
  EsperarTrabajo([&] { r = AutoconfigurarSMTP(remitente, base, FDatos.AjustesRed("Email avisos")); });
  // Each found value replaces its box and a missing one leaves the user's text alone, even if the
  // lookup as a whole failed. The changes count as edits and still have to be saved.
  if (r.host) edSMTP->setText(Q(*r.host));
  if (r.puerto) edPuerto->setText(Q(*r.puerto));
  // Set after the port, so cbTLSClick finds the box filled and keeps the port that was found; its
  // 465 or 587 applies only when the box is still empty.
  if (r.tls) cbTLS->setChecked(*r.tls);
  if (r.usuario) edUsuario->setText(Q(*r.usuario));
  if (r.exito)
    lbSMTPEstado->hide();
  else
    lbSMTPEstado->setText(Q(r.estado));
}
