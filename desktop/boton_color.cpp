/*
 * Paints a push button entirely by hand and passes its clicks, context menu and drags to handlers
 * the owner assigns. The setters shown here store a value and ask for a repaint where one is due;
 * paintEvent reads that state afresh, so their order does not matter. A click reaches OnClick
 * through Clic, which counts running handlers in FEnClic, and Liberar reads that count to choose
 * between immediate and deferred deletion.
 */
#include "desktop/boton_color.h"

#include <QContextMenuEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPainter>
#include <optional>

#include "desktop/qt_puente.h"
#include "desktop/image_list.h"

TBitBtnWithColor::TBitBtnWithColor(QWidget* parent) : QAbstractButton(parent), FFuente(NuevaFuente()) {
  setFocusPolicy(Qt::NoFocus);
  setFont(QFontDe(FFuente));
  connect(this, &QAbstractButton::clicked, this, [this] { Clic(); });
}

void TBitBtnWithColor::Liberar(TBitBtnWithColor* button) {
  if (button == nullptr) return;
  // Hidden at once, so the button leaves the screen even when its deletion has to wait. With
  // FEnClic above 0 its Clic is still on the stack.
  button->hide();
  if (button->FEnClic > 0) button->deleteLater();
  else delete button;
}

// An error a click handler lets through ends here, as the class library's
// application shows it: in a message box. Qt's event loop must not see it.
void TBitBtnWithColor::Clic() {
  if (!OnClick) return;
  // Becomes null if the handler destroys the button; members are touched after the call only while
  // it is set.
  QPointer<TBitBtnWithColor> vivo(this);
  ++FEnClic;
  const auto manejador = OnClick;  // the handler may replace OnClick
  std::optional<QString> error;
  try {
    manejador(this);
  } catch (const std::exception& e) {
    error = QString::fromStdString(e.what());
  }
  // The count drops before the message box opens, and no member is used after it. Without a live
  // button the box has no parent.
  QWidget* ventana = vivo ? window() : nullptr;
  if (vivo) --FEnClic;
  if (error) QMessageBox::critical(ventana, QCoreApplication::applicationName(), *error);
}

void TBitBtnWithColor::SetColor(TColor color) {
  FColor = color;
  update();
}

void TBitBtnWithColor::SetGlyph(QImage glyph) {
  FGlyph = std::move(glyph);
  update();
}

void TBitBtnWithColor::SetLayout(TButtonLayout layout) {
  FLayout = layout;
  update();
}

void TBitBtnWithColor::SetHint(const std::string& hint) {
  FHint = hint;
  setToolTip(QString::fromStdString(hint));
}

void TBitBtnWithColor::SetFuente(const TFuente& fuente) {
  FFuente = fuente;
  setFont(QFontDe(fuente));
  update();
}

void TBitBtnWithColor::SetDragHandlers(TDragOverEvent over, TDragDropEvent drop) {
  FDragOver = std::move(over);
  FDragDrop = std::move(drop);
  // Either handler alone turns drops on; passing two empty ones turns them off again.
  setAcceptDrops(FDragOver || FDragDrop);
}

void TBitBtnWithColor::paintEvent(QPaintEvent*) {
  QPainter g(this);
  const QRect caja = rect();
  QColor cara = QColorDe(FColor);
  if (!cara.isValid()) cara = QColorDe(clBtnFace);
  // QColor::darker divides the brightness by factor/100: a face of 230 is painted as 200 while
  // pressed, and its border as 125.
  if (isDown()) cara = cara.darker(115);
  g.fillRect(caja, cara);
  g.setPen(cara.darker(160));
  // A one-pixel outline extends one pixel past the rectangle's size, so without the adjustment the
  // right and bottom edges would be clipped.
  g.drawRect(caja.adjusted(0, 0, -1, -1));

  QImage glifo = FGlyph;
  if (underMouse() && Images != nullptr && Images->Image(HotImageIndex).width() > 0)
    glifo = Images->Image(HotImageIndex);
  const int espacio = 4;
  const QRect zonaTexto = caja.adjusted(2, 2, -2, -2);
  const int flags = Qt::TextWordWrap | Qt::AlignCenter;
  // Measured with the flags used for drawing below, so both wrap the caption alike.
  QRect texto = text().isEmpty() ? QRect() : g.fontMetrics().boundingRect(zonaTexto, flags, text());

  // The glyph and the caption as one block, centred.
  QPoint pGlifo;
  const QSize sg = glifo.size();
  const bool vertical = FLayout == TButtonLayout::blGlyphTop || FLayout == TButtonLayout::blGlyphBottom;
  // The gap counts only when there are both a glyph and a caption; a lone one is centred by
  // itself.
  const int hueco = glifo.isNull() || texto.isNull() ? 0 : espacio;
  if (vertical) {
    // Height 100, glyph 32 and caption 20 give a block of 56 starting at 22: glyph on top at 22,
    // caption at 58; with blGlyphBottom, caption at 22, glyph at 46.
    const int alto = sg.height() + hueco + texto.height();
    const int y0 = (caja.height() - alto) / 2;
    const bool arriba = FLayout == TButtonLayout::blGlyphTop;
    pGlifo = QPoint((caja.width() - sg.width()) / 2, arriba ? y0 : y0 + texto.height() + hueco);
    texto.moveTop(arriba ? y0 + sg.height() + hueco : y0);
    texto.moveLeft((caja.width() - texto.width()) / 2);
  } else {
    const int ancho = sg.width() + hueco + texto.width();
    // The margin places the picture block of a button that has its image list.
    const int x0 = ImageMargin >= 0 && Images != nullptr ? ImageMargin : (caja.width() - ancho) / 2;
    const bool izquierda = FLayout == TButtonLayout::blGlyphLeft;
    pGlifo = QPoint(izquierda ? x0 : x0 + texto.width() + hueco, (caja.height() - sg.height()) / 2);
    texto.moveLeft(izquierda ? x0 + sg.width() + hueco : x0);
    texto.moveTop((caja.height() - texto.height()) / 2);
  }
  if (!glifo.isNull()) g.drawImage(pGlifo, glifo);
  if (!texto.isNull()) {
    QColor tinta = QColorDe(FFuente.Color);
    g.setPen(tinta.isValid() ? tinta : QColor(Qt::black));
    g.drawText(texto, flags, text());
  }
}

void TBitBtnWithColor::contextMenuEvent(QContextMenuEvent* event) {
  if (!PopupMenu) return QAbstractButton::contextMenuEvent(event);
  // Stored before popup(), which emits aboutToShow: handlers of that signal already read the
  // point.
  PopupMenu->PopupPoint = event->globalPos();
  PopupMenu->popup(event->globalPos());
}

void TBitBtnWithColor::enterEvent(QEnterEvent* event) {
  QAbstractButton::enterEvent(event);
  update();
}

void TBitBtnWithColor::leaveEvent(QEvent* event) {
  QAbstractButton::leaveEvent(event);
  update();
}

void TBitBtnWithColor::dragEnterEvent(QDragEnterEvent* event) { dragMoveEvent(event); }

void TBitBtnWithColor::dragMoveEvent(QDragMoveEvent* event) {
  // Starts as a refusal, so a missing handler, or one that leaves it alone, rejects the drag.
  bool acepta = false;
  if (FDragOver) FDragOver(this, event->source(), event->position().toPoint().x(), event->position().toPoint().y(), acepta);
  if (acepta) event->acceptProposedAction();
  else event->ignore();
}

void TBitBtnWithColor::dropEvent(QDropEvent* event) {
  if (FDragDrop) FDragDrop(this, event->source(), event->position().toPoint().x(), event->position().toPoint().y());
  event->acceptProposedAction();
}
