/*
 * Keeps pictures ready for drawing: whatever comes in is converted to 32 bits with alpha and
 * brought to the list's size, so Image can hand it out as it is.
 */
#include "desktop/image_list.h"

#include "desktop/qt_puente.h"

TImageList::TImageList(QObject* owner, int width, int height, int colorDepth)
    : QObject(owner), FWidth(width), FHeight(height), FColorDepth(colorDepth) {}

QImage TImageList::Image(int index) const {
  return index >= 0 && index < Count() ? FImages[static_cast<std::size_t>(index)] : QImage();
}

void TImageList::Add(const QImage& image) {
  QImage copia = image.convertToFormat(QImage::Format_ARGB32);
  // Width and height are scaled independently, so a picture of other proportions is stretched to
  // fill the cell.
  if (copia.width() != FWidth || copia.height() != FHeight)
    copia = copia.scaled(FWidth, FHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  FImages.push_back(std::move(copia));
}

void TImageList::AddMasked(const QImage& bitmap, TColor mask) {
  QImage copia = bitmap.convertToFormat(QImage::Format_ARGB32);
  // The key is opaque, hence each pixel is made opaque too before the comparison below.
  const QRgb clave = QColorDe(mask).rgb();
  for (int y = 0; y < copia.height(); ++y) {
    auto* fila = reinterpret_cast<QRgb*>(copia.scanLine(y));
    for (int x = 0; x < copia.width(); ++x)
      if ((fila[x] | 0xFF000000u) == clave) fila[x] = 0;
  }
  // Masking comes before any scaling, as smooth scaling would blend the mask colour into its
  // neighbours and leave a fringe that no longer matches.
  Add(copia);
}
