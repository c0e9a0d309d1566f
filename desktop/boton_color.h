// TBitBtnWithColor: the large owner-drawn button of the touch grids. A face
// colour, a glyph placed left, right, above or below a word-wrapped caption, no
// focus frame; optionally a popup menu, an image list whose "hot" image shows
// under the mouse, and drag-over and drop handlers.
#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/rtl/colors.h"
#include "platform/rtl/font.h"

class TImageList;

enum class TButtonLayout : std::uint8_t { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

// A popup menu that remembers the screen point it was last opened at.
class TPopupMenu : public QMenu {
 public:
  using QMenu::QMenu;
  QPoint PopupPoint;
};

// Drag handlers: the button under the drag, the drag's source, the point in the
// button; the over-handler says whether a drop would be taken.
using TDragOverEvent = std::function<void(QObject* sender, QObject* source, int x, int y, bool& accept)>;
using TDragDropEvent = std::function<void(QObject* sender, QObject* source, int x, int y)>;

class TBitBtnWithColor : public QAbstractButton {
 public:
  explicit TBitBtnWithColor(QWidget* parent = nullptr);

  // Deletes the button now, or once the click it is handling has returned (a
  // click handler may clear the grid that owns it).
  static void Liberar(TBitBtnWithColor* button);

  // Called on a click, with the button. An exception it lets through is shown in
  // a message box.
  std::function<void(TBitBtnWithColor*)> OnClick;

  TColor Color() const { return FColor; }
  void SetColor(TColor color);
  const QImage& Glyph() const { return FGlyph; }
  void SetGlyph(QImage glyph);
  TButtonLayout Layout() const { return FLayout; }
  void SetLayout(TButtonLayout layout);
  std::string Caption() const { return text().toStdString(); }
  void SetCaption(const std::string& caption) { setText(QString::fromStdString(caption)); }
  const std::string& Hint() const { return FHint; }
  void SetHint(const std::string& hint);
  void SetFuente(const TFuente& fuente);
  const TFuente& Fuente() const { return FFuente; }

  TImageList* Images = nullptr;
  int HotImageIndex = -1;
  int ImageMargin = -1;
  QPointer<TPopupMenu> PopupMenu;
  void SetDragHandlers(TDragOverEvent over, TDragDropEvent drop);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void Clic();

  TColor FColor = clBtnFace;
  QImage FGlyph;
  TButtonLayout FLayout = TButtonLayout::blGlyphLeft;
  std::string FHint;
  TFuente FFuente;
  TDragOverEvent FDragOver;
  TDragDropEvent FDragDrop;
  int FEnClic = 0;
};
