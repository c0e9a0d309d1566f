/*
 * Paints one small glyph into a new square image. Coordinates and pen widths are in units of a 32
 * by 32 grid that the painter's scale maps to the requested side, so at a side of 16 a pen of 5
 * covers 2.5 pixels.
 */
#include "desktop/dibujos.h"

#include <QPainter>
#include <QPainterPath>

namespace {

const QColor kTinta(45, 85, 140);
const QColor kVerde(40, 150, 70);
const QColor kRojo(200, 50, 50);

}  // namespace

QImage Dibujar(TDibujo dibujo, int lado) {
  QImage imagen(lado, lado, QImage::Format_ARGB32);
  // A new QImage has uninitialised pixels, so the fill must come before any drawing.
  imagen.fill(Qt::transparent);
  QPainter g(&imagen);
  g.setRenderHint(QPainter::Antialiasing);
  // Drawn on a 32-unit grid, scaled to the side.
  g.scale(lado / 32.0, lado / 32.0);
  const Qt::PenCapStyle redondo = Qt::RoundCap;
  switch (dibujo) {
    case TDibujo::Cerrar:
      g.setPen(QPen(kRojo, 5, Qt::SolidLine, redondo));
      g.drawLine(8, 8, 24, 24);
      g.drawLine(24, 8, 8, 24);
      break;
    case TDibujo::Exportar: {
      g.setPen(QPen(kTinta, 3, Qt::SolidLine, redondo, Qt::RoundJoin));
      // The frame stays open between (14, 6) and (26, 18), leaving room for the arrow that ends at
      // (26, 6).
      g.drawPolyline(QPolygon({QPoint(14, 6), QPoint(6, 6), QPoint(6, 26), QPoint(26, 26), QPoint(26, 18)}));
      g.setPen(QPen(kVerde, 3.5, Qt::SolidLine, redondo, Qt::RoundJoin));
      g.drawLine(14, 18, 26, 6);
      g.drawPolyline(QPolygon({QPoint(17, 6), QPoint(26, 6), QPoint(26, 15)}));
      break;
    }
    case TDibujo::Aceptar:
      g.setPen(QPen(kVerde, 5, Qt::SolidLine, redondo, Qt::RoundJoin));
      g.drawPolyline(QPolygon({QPoint(6, 17), QPoint(13, 24), QPoint(26, 9)}));
      break;
    case TDibujo::RestaurarDiseno: {
      g.setPen(QPen(kTinta, 2.5));
      g.setBrush(Qt::NoBrush);
      g.drawRect(QRectF(5, 7, 22, 18));
      g.fillRect(QRectF(5, 7, 22, 5), kTinta);
      g.setPen(QPen(kVerde, 3, Qt::SolidLine, redondo));
      // drawArc counts sixteenths of a degree, counterclockwise from three o'clock: from 30 a
      // sweep of 300 ends at 330, leaving a 60 degree gap on the right.
      g.drawArc(QRectF(10, 14, 12, 9), 30 * 16, 300 * 16);
      break;
    }
    case TDibujo::VistaPestanas: {
      g.setPen(QPen(kTinta, 2.5, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
      g.setBrush(Qt::NoBrush);
      g.drawPolyline(QPolygon({QPoint(4, 27), QPoint(4, 8), QPoint(13, 8), QPoint(13, 13), QPoint(28, 13),
                               QPoint(28, 27), QPoint(4, 27)}));
      // The second tab adds just a top and a right side; its left side is the first tab's edge at
      // x = 13.
      g.drawLine(13, 8, 21, 8);
      g.drawLine(21, 8, 21, 13);
      break;
    }
    case TDibujo::Neutro:
      g.setPen(Qt::NoPen);
      g.setBrush(QColor(150, 160, 175));
      g.drawRoundedRect(QRectF(7, 7, 18, 18), 4, 4);
      g.setBrush(QColor(235, 238, 242));
      g.drawEllipse(QPointF(16, 16), 4, 4);
      break;
  }
  return imagen;
}
