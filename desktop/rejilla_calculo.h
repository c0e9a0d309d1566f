// The touch-button grid's arithmetic, apart from any window: paging positions,
// cell sizes and places, fitting a picture to a button face, and the name of a
// face's cached picture. Integer and MulDiv arithmetic as the class library does
// it, so existing layouts and cache names come out the same.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/font.h"

// What the grid raises for a layout it cannot make.
class ERejilla : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// a * b / c rounded to the nearest integer, halves away from zero; -1 when c is 0
// or the result does not fit.
std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c);

// The height of a font in pixels at 96 pixels per inch, negative as the class
// library gives a character height: -MulDiv(size, 96, 72).
std::int32_t FontHeight(const TFuente& font);

// The indexes at which paging items go, for `count` items without paging items
// and `pageSize` cells a page: a "Next" at each index and a "Prev" right after
// it, in the order they are inserted (each index counts the items inserted
// before it). Every page but the last ends with "Next" and every page but the
// first begins with "Prev". Raises ERejilla("La rejilla necesita al menos 3
// celdas por página para paginar") when paging is needed on a page of fewer than
// 3 cells: there would be no room left for items.
std::vector<std::int32_t> PosicionesPaginacion(std::uint16_t pageSize, std::int32_t count);

// Pages of `count` items (paging items included), at least 1.
std::int32_t NumeroPaginas(std::int32_t count, std::int32_t pageSize);

struct TCeldas {
  std::uint16_t width = 0;   // ButtonWidth
  std::uint16_t height = 0;  // ButtonHeight
  std::int32_t left = 0;     // offset of the first column
  std::int32_t top = 0;      // offset of the first row
};
// Cells of cols x rows on a container, `margin` x `scale` from its edges, one
// pixel apart, centred. Sizes are truncated and kept in 16 bits as the grid
// stores them. Cols and rows below 1 give empty cells.
TCeldas CalcularCeldas(std::int32_t containerWidth, std::int32_t containerHeight, std::uint16_t margin,
                       double scale, std::int32_t cols, std::int32_t rows);

struct TRect {
  std::int32_t left = 0, top = 0, width = 0, height = 0;
  bool operator==(const TRect&) const = default;
};
// The place of item `index` on its page.
TRect Celda(const TCeldas& celdas, std::int32_t index, std::int32_t cols, std::int32_t pageSize);

// Room left under a face's picture for its caption: three font heights when the
// trimmed caption is not empty, else 0.
std::int32_t EspacioTexto(std::string_view caption, std::int32_t fontHeight);

// A picture of width x height fitted into a button, keeping its proportions,
// above `textSpace` pixels of caption, centred. Raises ERejilla("Division by
// zero") for a button without room for the picture's height.
TRect EncajarImagen(std::int32_t buttonWidth, std::int32_t buttonHeight, std::int32_t textSpace,
                    std::int32_t width, std::int32_t height);

// The cached copy of `pictureFile` for a button of that size in `cacheFolder`
// (which ends with "/"): the file name without any occurrence of its extension,
// "_cached", the height, "_", the width and the extension. Only the file name of
// `pictureFile` is used, so the copy is always inside `cacheFolder`:
// "Ventas.png" at 120 x 90 gives "<folder>Ventas_cached90_120.png".
std::string NombreCache(std::string_view cacheFolder, std::string_view pictureFile, std::int32_t height,
                        std::int32_t width);
