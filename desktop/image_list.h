// TImageList: pictures of one size for buttons and menus, kept as 32-bit images
// with alpha. Owned through Qt's object tree, like the class library's lists.
#pragma once

#include <QImage>
#include <QObject>
#include <vector>

#include "platform/rtl/colors.h"

class TImageList : public QObject {
 public:
  TImageList(QObject* owner, int width, int height, int colorDepth = 32);

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  int ColorDepth() const { return FColorDepth; }
  int Count() const { return static_cast<int>(FImages.size()); }
  // The image at `index`; a null image outside the list.
  QImage Image(int index) const;

  // Added as it is, scaled to the list's size when it differs.
  void Add(const QImage& image);
  // Added with every pixel of colour `mask` made transparent.
  void AddMasked(const QImage& bitmap, TColor mask);
  void Clear() { FImages.clear(); }

 private:
  int FWidth;
  int FHeight;
  int FColorDepth;
  std::vector<QImage> FImages;
};
