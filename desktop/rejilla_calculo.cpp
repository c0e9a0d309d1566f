/*
 * Computes the layout of a paged button grid without touching any widget. PosicionesPaginacion
 * says where the paging items go, NumeroPaginas counts the pages once they are in, CalcularCeldas
 * sizes the cells and Celda places an item with that result. EspacioTexto gives the caption room
 * that EncajarImagen keeps free under a picture.
 */
#include "desktop/rejilla_calculo.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/rtl/text_helpers.h"

std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c) {
  if (c == 0) return -1;
  // The product needs 64 bits; only the final quotient has to fit in 32.
  const std::int64_t product = std::int64_t{a} * b;
  // Adding half the divisor before dividing rounds to nearest. Working on magnitudes makes it
  // symmetric: -5 * 1 / 2 gives (5 + 1) / 2 = 3, then -3.
  const std::int64_t half = std::llabs(c) / 2;
  const bool negative = (product < 0) != (c < 0);
  // |product| + |c| / 2, divided by |c|, with the sign of the quotient.
  const std::int64_t magnitude = (std::llabs(product) + half) / std::llabs(c);
  const std::int64_t rounded = negative ? -magnitude : magnitude;
  // The lowest 32-bit value is refused as well. A result of -1 can also be a true quotient, so
  // callers cannot tell it from a failure.
  if (rounded > std::numeric_limits<std::int32_t>::max() || rounded < -std::numeric_limits<std::int32_t>::max())
    return -1;
  return static_cast<std::int32_t>(rounded);
}

std::int32_t FontHeight(const TFuente& font) { return -MulDiv(font.Size, 96, 72); }

std::vector<std::int32_t> PosicionesPaginacion(std::uint16_t pageSize, std::int32_t count) {
  const std::int32_t p = pageSize;
  // This also protects the modulo below: with a page size of 0, any positive count throws here and
  // any other count skips the loop.
  if (count > p && p < 3) throw ERejilla("La rejilla necesita al menos 3 celdas por página para paginar");
  std::vector<std::int32_t> at;
  for (std::int32_t i = 1; i < count; ++i) {
    // With 4 cells and 7 items, index 3 is taken first and count grows to 9; index 7 then closes
    // the second page and count becomes 11. The last page holds a "Prev" and two items. Counting
    // the insertions as they happen is what reveals that a further page is needed.
    if ((i == p - 1 && p < count) || ((i + 1) % p == 0 && i + 1 < count && i > p)) {
      at.push_back(i);
      count += 2;
    }
  }
  return at;
}

std::int32_t NumeroPaginas(std::int32_t count, std::int32_t pageSize) {
  if (pageSize < 1) return 1;
  // Rounds up: 11 items on pages of 4 give 14 / 4 = 3 pages.
  return std::max((count + pageSize - 1) / pageSize, 1);
}

TCeldas CalcularCeldas(std::int32_t containerWidth, std::int32_t containerHeight, std::uint16_t margin,
                       double scale, std::int32_t cols, std::int32_t rows) {
  TCeldas c;
  if (cols < 1 || rows < 1) return c;
  auto side = [&](std::int32_t container, std::int32_t n) {
    // Truncated toward zero, then kept in 16 bits as the grid stores it.
    return static_cast<std::uint16_t>(static_cast<std::int64_t>((container - margin * scale * 2) / n - 1));
  };
  c.width = side(containerWidth, cols);
  c.height = side(containerHeight, rows);
  c.top = static_cast<std::int32_t>((containerHeight - (std::int64_t{c.height} * rows + rows - 1)) / 2);
  // Centres the cells and the gaps between them: 194 * 4 + 3 = 779 leaves 21 pixels, so the first
  // column starts at 10.
  c.left = static_cast<std::int32_t>((containerWidth - (std::int64_t{c.width} * cols + cols - 1)) / 2);
  return c;
}

TRect Celda(const TCeldas& celdas, std::int32_t index, std::int32_t cols, std::int32_t pageSize) {
  if (cols < 1 || pageSize < 1) return {};
  // The modulo makes the index relative to its page; adding column and row below accounts for the
  // one-pixel gaps. Item 17 on pages of 12 with 4 columns is number 5, in row 1 and column 1.
  const std::int32_t s = index % pageSize, row = s / cols, column = s % cols;
  return {column * celdas.width + celdas.left + column, row * celdas.height + celdas.top + row, celdas.width,
          celdas.height};
}

std::int32_t EspacioTexto(std::string_view caption, std::int32_t fontHeight) {
  return Trim(caption).empty() ? 0 : 3 * std::abs(fontHeight);
}

TRect EncajarImagen(std::int32_t buttonWidth, std::int32_t buttonHeight, std::int32_t textSpace,
                    std::int32_t width, std::int32_t height) {
  const std::int32_t bw = buttonWidth - 2, bh = buttonHeight - textSpace;
  if (height == 0 || bh == 0 || width == 0) throw ERejilla("Division by zero");
  std::int32_t fw, fh;
  // Both ratios are whole-number divisions, so different shapes can compare equal and the side
  // chosen may overflow; the two corrections below handle that. A 100 x 100 picture in a 150 x 100
  // space compares 1 with 1, becomes 150 x 150 and is then reduced by 1.5 to 100 x 100.
  if (width / height < bw / bh) {
    fw = MulDiv(bh, width, height);
    fh = bh;
  } else {
    fw = bw;
    fh = MulDiv(bw, height, width);
  }
  if (fw > bw) {
    const float r = float(fw) / float(bw);
    fw = static_cast<std::int32_t>(float(fw) / r);
    fh = static_cast<std::int32_t>(float(fh) / r);
  }
  if (fh > bh) {
    const float r = float(fh) / float(bh);
    fh = static_cast<std::int32_t>(float(fh) / r);
    fw = static_cast<std::int32_t>(float(fw) / r);
  }
  return {(buttonWidth - fw) / 2, (buttonHeight - textSpace - fh) / 2, fw, fh};
}

std::string NombreCache(std::string_view cacheFolder, std::string_view pictureFile, std::int32_t height,
                        std::int32_t width) {
  const std::size_t slash = pictureFile.rfind('/');
  std::string name(slash == std::string_view::npos ? pictureFile : pictureFile.substr(slash + 1));
  const std::size_t dot = name.rfind('.');
  const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
  // An empty extension would be found at the same place forever, so a name without a dot skips the
  // removal.
  if (!ext.empty())
    for (std::size_t at = name.find(ext); at != std::string::npos; at = name.find(ext, at)) name.erase(at, ext.size());
  return std::string(cacheFolder) + name + "_cached" + std::to_string(height) + "_" + std::to_string(width) + ext;
}
