/*
 * Paints the panel's pictures with QPainter on transparent pixmaps, so no image files are loaded.
 * IconoNivel hands out numbered discs from a table that is built once, while IconoAccion paints an
 * active and a grey pixmap on every call and joins them in one QIcon. Logo scales its whole
 * drawing from the height it is given. QPixmap needs a running QGuiApplication, so none of these
 * may be called before it exists.
 */
#include "panel/iconos.h"

#include <QPainter>
#include <QPainterPath>

namespace {

QPixmap Lienzo(int lado) {
  QPixmap p(lado, lado);
  p.fill(Qt::transparent);
  return p;
}

QPixmap DibujarAccion(TIconoAccion accion, bool activo) {
  QPixmap p = Lienzo(32);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  const QColor color = !activo                              ? QColor(160, 160, 160)
                       : accion == TIconoAccion::Parar     ? QColor(200, 40, 40)
                       : accion == TIconoAccion::Iniciar   ? kColorMarca
                                                           : QColor(30, 110, 200);
  g.setPen(Qt::NoPen);
  g.setBrush(color);
  switch (accion) {
    case TIconoAccion::Iniciar: {
      QPainterPath triangulo;
      triangulo.moveTo(9, 5);
      triangulo.lineTo(27, 16);
      triangulo.lineTo(9, 27);
      triangulo.closeSubpath();
      g.drawPath(triangulo);
      break;
    }
    case TIconoAccion::Parar:
      g.drawRoundedRect(7, 7, 18, 18, 3, 3);
      break;
    case TIconoAccion::Reiniciar: {
      // The ring is a stroke, so the pen comes back for it and the brush goes; both are reset
      // afterwards for the filled arrowhead.
      g.setPen(QPen(color, 4, Qt::SolidLine, Qt::RoundCap));
      g.setBrush(Qt::NoBrush);
      // Qt counts angles in sixteenths of a degree, counterclockwise from three o'clock: the arc
      // starts at 60 degrees and spans 280, leaving an 80-degree gap on the right. Its start, near
      // (21, 7), lies under the arrowhead.
      g.drawArc(6, 6, 20, 20, 60 * 16, 280 * 16);
      g.setPen(Qt::NoPen);
      g.setBrush(color);
      QPainterPath punta;
      punta.moveTo(18, 2);
      punta.lineTo(27, 8);
      punta.lineTo(18, 13);
      punta.closeSubpath();
      g.drawPath(punta);
      break;
    }
  }
  return p;
}

}  // namespace

namespace {

// Indexes the six colours without a check, so callers must pass 0 to 5.
QIcon DibujarNivel(int nivel) {
  static const QColor colores[] = {QColor(200, 40, 40), QColor(230, 150, 20), QColor(30, 110, 200),
                                   kColorMarca,          QColor(150, 60, 170), QColor(120, 120, 120)};
  QPixmap p = Lienzo(16);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(Qt::NoPen);
  g.setBrush(colores[nivel]);
  g.drawEllipse(2, 2, 12, 12);
  g.setPen(Qt::white);
  QFont letra = g.font();
  letra.setPixelSize(9);
  letra.setBold(true);
  g.setFont(letra);
  g.drawText(QRect(2, 2, 12, 12), Qt::AlignCenter, QString::number(nivel));
  return QIcon(p);
}

}  // namespace

QIcon IconoNivel(int nivel) {
  if (nivel < 0 || nivel >= 6) return {};
  // Drawn once: the log list asks for them at every painted row.
  static const QIcon iconos[] = {DibujarNivel(0), DibujarNivel(1), DibujarNivel(2),
                                 DibujarNivel(3), DibujarNivel(4), DibujarNivel(5)};
  return iconos[nivel];
}

QIcon IconoAccion(TIconoAccion accion) {
  QIcon icono;
  icono.addPixmap(DibujarAccion(accion, true), QIcon::Normal);
  icono.addPixmap(DibujarAccion(accion, false), QIcon::Disabled);
  return icono;
}

// Everything follows from the height: 40 gives a 120 by 40 plate with corner radius 10 and
// 24-pixel letters.
QPixmap Logo(int alto) {
  QPixmap p(alto * 3, alto);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(Qt::NoPen);
  g.setBrush(kColorMarca);
  g.drawRoundedRect(QRectF(0, 0, alto * 3, alto), alto / 4.0, alto / 4.0);
  g.setPen(Qt::white);
  QFont letra = g.font();
  letra.setPixelSize(alto * 6 / 10);
  letra.setBold(true);
  g.setFont(letra);
  g.drawText(p.rect(), Qt::AlignCenter, QStringLiteral("Tavenor"));
  return p;
}
