// Between the program's own values and Qt's: the class library's colours and
// fonts, and RGBA pixels.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>

#include "platform/rtl/picture_image.h"

#include "platform/rtl/colors.h"
#include "platform/rtl/font.h"

// A TColor (system colours by their Windows defaults); clNone and clDefault give
// an invalid QColor.
QColor QColorDe(TColor color);
TColor TColorDe(const QColor& color);
// Family, pixel size (the font's height at 96 pixels per inch) and style.
QFont QFontDe(const TFuente& fuente);
// The font a new control starts with: Tahoma, 8 points, window text.
TFuente NuevaFuente();

// Copies of the pixels (RGBA, alpha not premultiplied).
QImage QImageDe(TRgbaView pixels);
TRgbaImage RgbaDe(const QImage& image);
