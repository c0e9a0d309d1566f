// TFResources: the image lists the desktop forms share (action pictures in three
// sizes, with grey "disabled" copies of two of them made at creation), and the
// image-list side of the picture utilities.
#pragma once

#include <QImage>
#include <QObject>

#include "desktop/image_list.h"

// Every pixel replaced by its DisabledColor.
void GrayOutBitmap(QImage& bitmap);

// A new list, owned by the source list's owner, of the same size and colour
// depth, with a grey copy of each source image in order: drawn on medium grey,
// greyed, and that grey (208) made transparent.
TImageList* DisabledImages(const TImageList& source);

class TFResources : public QObject {
 public:
  // Action-list indexes the base window uses.
  static constexpr int kCerrar = 0, kExportar = 87, kAceptar = 138, kRestaurarDiseno = 139,
                       kVistaPestanas = 171;
  static constexpr int kAcciones = 245, kIconos16 = 45;

  explicit TFResources(QObject* owner = nullptr);
  // The program's one module, made on first use and owned by the application.
  static TFResources& Compartidos();

  // All owned by the module.
  TImageList* imlBaseActions22px;
  TImageList* imlBaseActions22px_disabled;
  TImageList* imlBaseActions32px;
  TImageList* imlBaseActions32px_disabled;
  TImageList* iml16px;
};
