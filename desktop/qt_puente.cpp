/*
 * Converts colours, fonts and pixel buffers between the program's types and Qt's. Pixel
 * conversions copy in both directions, so neither side depends on the other's memory.
 */
#include "desktop/qt_puente.h"

#include <cstdlib>

#include "desktop/rejilla_calculo.h"

QColor QColorDe(TColor color) {
  // These two values name no actual colour, so they are caught before the conversion to RGB.
  if (color == clNone || color == clDefault) return {};
  const TColor rgb = ColorToRGB(color);
  return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

TColor TColorDe(const QColor& color) {
  return RGB(static_cast<std::uint8_t>(color.red()), static_cast<std::uint8_t>(color.green()),
             static_cast<std::uint8_t>(color.blue()));
}

QFont QFontDe(const TFuente& fuente) {
  QFont font(QString::fromStdString(fuente.Name));
  // FontHeight is negative, hence the absolute value: 8 points give -11 and so 11 pixels. Qt needs
  // a size above zero, which the lower limit of 1 ensures.
  font.setPixelSize(std::max(1, std::abs(FontHeight(fuente))));
  font.setBold((fuente.Style & TFuente::fsBold) != 0);
  font.setItalic((fuente.Style & TFuente::fsItalic) != 0);
  font.setUnderline((fuente.Style & TFuente::fsUnderline) != 0);
  font.setStrikeOut((fuente.Style & TFuente::fsStrikeOut) != 0);
  return font;
}

TFuente NuevaFuente() { return TFuente{"Tahoma", clWindowText, 8, 0}; }

QImage QImageDe(TRgbaView pixels) {
  pixels.CheckPixels();
  // This constructor only refers to the caller's buffer; copy() gives the result pixels of its
  // own.
  return QImage(pixels.rgba.data(), static_cast<int>(pixels.width), static_cast<int>(pixels.height),
                static_cast<qsizetype>(pixels.width) * 4, QImage::Format_RGBA8888)
      .copy();
}

TRgbaImage RgbaDe(const QImage& image) {
  const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
  TRgbaImage out{static_cast<std::uint32_t>(rgba.width()), static_cast<std::uint32_t>(rgba.height()), {}};
  out.rgba.reserve(std::size_t{out.width} * out.height * 4);
  // Copied line by line, so the output is tightly packed even if the image's lines are longer than
  // width * 4.
  for (int y = 0; y < rgba.height(); ++y) {
    const uchar* fila = rgba.constScanLine(y);
    out.rgba.insert(out.rgba.end(), fila, fila + std::size_t{out.width} * 4);
  }
  return out;
}
