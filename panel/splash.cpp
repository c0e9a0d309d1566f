/*
 * Builds the About box: a drawn picture with labels laid over it, and a white strip below for the
 * close button. The texts are filled in once by the constructor, so one object can be shown again
 * and again through MostrarAcerca. Clicks on the support label come in through eventFilter, which
 * recolours it and hands the address to the opener, and showEvent saves the picture if that was
 * asked for.
 */
#include "panel/splash.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "panel/enlaces.h"
#include "panel/iconos.h"
#include "platform/os/app_version_info.h"
#include "platform/os/opener.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The splash picture: the brand colour with the product's name.
QPixmap Imagen() {
  // The size equals that of the label that shows it, so the picture is not stretched. The lower
  // part, from about y = 300, is left free for the version and legal labels.
  QPixmap p(500, 350);
  p.fill(kColorMarca);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.drawPixmap(100, 90, Logo(100));
  g.setPen(Qt::white);
  QFont letra = g.font();
  letra.setPixelSize(28);
  letra.setBold(true);
  g.setFont(letra);
  g.drawText(QRect(0, 220, 500, 40), Qt::AlignCenter, QStringLiteral("Tavenor Server"));
  return p;
}

}  // namespace

bool ConCapturaSplash(const QStringList& argumentos) {
  // The whole argument must match: "-GI" counts, "-gi2" does not.
  for (const QString& a : argumentos)
    if (a.compare(QLatin1String("-gi"), Qt::CaseInsensitive) == 0 || a.compare(QLatin1String("/gi"), Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

TFSplash::TFSplash(const TAppVersionInfo& version, const std::string& servicio, IOpener& opener, bool capturar,
                   QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Dialog),
      FOpener(opener),
      FCapturar(capturar) {
  setWindowTitle(Q(version.GetCompanyName()) + QStringLiteral(" - ") + Q(version.GetProductName()) +
                 QStringLiteral(" -> Acerca"));
  // The sizes depend on each other: 500 pixels of picture plus two margins of 1 give the width of
  // 502, and of the height of 417, 417 - 2 - 350 = 65 pixels are left for the button strip.
  setFixedSize(502, 417);
  auto* raiz = new QVBoxLayout(this);
  raiz->setContentsMargins(1, 1, 1, 1);
  raiz->setSpacing(0);
  auto* img = new QLabel(this);
  img->setPixmap(Imagen());
  img->setScaledContents(true);
  img->setFixedSize(500, 350);
  raiz->addWidget(img);

  // The labels are children of the picture and outside any layout, so the positions set below are
  // relative to its top left corner.
  lbGUIVersion = new QLabel(QStringLiteral("Interface ver.: ") + Q(version.GetProductVersion()), img);
  lbSVCVersion = new QLabel(QStringLiteral("Servicio ver.: ") + Q(servicio), img);
  for (QLabel* l : {lbGUIVersion, lbSVCVersion}) {
    QFont f = l->font();
    f.setBold(true);
    f.setItalic(true);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: rgb(255, 140, 0);"));
  }
  lbGUIVersion->setGeometry(20, 300, 230, 20);
  lbSVCVersion->setGeometry(260, 300, 230, 20);

  LabelLegalCopyright = new QLabel(Q(version.GetLegalCopyright()), img);
  LabelTelefono = new QLabel(Q(version.QueryStringValue("Telefono")), img);
  UrlSoporte = version.QueryStringValue("WWW");
  LabelWWW = new QLabel(QStringLiteral("Página Soporte"), img);
  LabelWWW->setToolTip(QStringLiteral("Visitar la página web..."));
  LabelWWW->setCursor(Qt::PointingHandCursor);
  LabelWWW->setAlignment(Qt::AlignRight);
  // A QLabel has no clicked signal, so its mouse events are taken in eventFilter.
  LabelWWW->installEventFilter(this);
  // Needs LabelWWW to exist already, since ColorEnlace writes to it.
  ColorEnlace("blue");
  LabelLegalCopyright->setGeometry(20, 325, 200, 18);
  LabelTelefono->setGeometry(220, 325, 130, 18);
  LabelWWW->setGeometry(360, 325, 120, 18);
  // A link that could open nothing (no support address, or not a web one) is not shown.
  LabelWWW->setVisible(EsEnlaceWeb(UrlSoporte));

  auto* banda = new QWidget(this);
  banda->setStyleSheet(QStringLiteral("background: white;"));
  auto* fila = new QHBoxLayout(banda);
  btnCerrar = new QPushButton(QStringLiteral("Cerrar"), banda);
  btnCerrar->setToolTip(QStringLiteral("Cerrar esta ventana..."));
  btnCerrar->hide();
  fila->addStretch(1);
  fila->addWidget(btnCerrar);
  raiz->addWidget(banda, 1);
  connect(btnCerrar, &QPushButton::clicked, this, &QDialog::reject);
}

void TFSplash::ColorEnlace(const char* color) {
  LabelWWW->setStyleSheet(QStringLiteral("color: %1; text-decoration: underline;").arg(QLatin1String(color)));
}

void TFSplash::MostrarAcerca() {
  btnCerrar->show();
  // Centres on the area free of task bars. On a free area of 1920 x 1080 at the origin, the centre
  // (959, 539) less the dialog's own (250, 208) puts the corner at (709, 331). Without a screen
  // the position is left to the system.
  if (const QScreen* pantalla = QApplication::primaryScreen())
    move(pantalla->availableGeometry().center() - rect().center());
  exec();
  btnCerrar->hide();
}

void TFSplash::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // grab renders the dialog itself, so other windows lying over it do not appear in the file. A
  // later showing overwrites the earlier picture.
  if (FCapturar) grab().save(QStringLiteral("Splash.bmp"), "BMP");
}

bool TFSplash::eventFilter(QObject* objeto, QEvent* evento) {
  if (objeto == LabelWWW) {
    // Red marks the link as held down. Returning true keeps the press from going on to the label
    // and its parent.
    if (evento->type() == QEvent::MouseButtonPress) {
      ColorEnlace("red");
      return true;
    }
    if (evento->type() == QEvent::MouseButtonRelease) {
      const auto* raton = static_cast<QMouseEvent*>(evento);
      // Qt sends the release to the label that took the press even if the pointer has left it, so
      // letting go outside cancels the click. The address is tested again because UrlSoporte is
      // public and can change after the constructor decided on the link's visibility.
      if (LabelWWW->rect().contains(raton->position().toPoint()) && EsEnlaceWeb(UrlSoporte)) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        FOpener.Abrir(UrlSoporte);
        QApplication::restoreOverrideCursor();
      }
      // Done for a cancelled click as well, or the link would stay red.
      ColorEnlace("blue");
      return true;
    }
  }
  return QDialog::eventFilter(objeto, evento);
}
