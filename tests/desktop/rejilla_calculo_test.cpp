#include "desktop/rejilla_calculo.h"

#include <gtest/gtest.h>

namespace {

TEST(MulDiv, RoundsHalvesAwayFromZero) {
  EXPECT_EQ(MulDiv(120, 100, 200), 60);
  EXPECT_EQ(MulDiv(8, 96, 72), 11);  // 10.67
  EXPECT_EQ(MulDiv(3, 1, 2), 2);
  EXPECT_EQ(MulDiv(-3, 1, 2), -2);
  EXPECT_EQ(MulDiv(3, 1, -2), -2);
  EXPECT_EQ(MulDiv(1, 1, 0), -1);
  EXPECT_EQ(MulDiv(1 << 30, 8, 1), -1);
  EXPECT_EQ(FontHeight(TFuente{"Tahoma", 0, 9, 0}), -12);
}

TEST(PosicionesPaginacion, PagesEndWithNextAndBeginWithPrev) {
  struct Case {
    std::uint16_t pageSize;
    std::int32_t count;
    std::vector<std::int32_t> at;
    std::int32_t pages;
  };
  const Case cases[] = {
      {6, 10, {5}, 2},            // 5 "Next", 6 "Prev": 1-5 | 6-10
      {6, 6, {}, 1},              // exactly one page
      {6, 0, {}, 1},              // empty
      {6, 7, {5}, 2},             // 5 items, then "Prev" and 2
      {6, 20, {5, 11, 17, 23}, 5},  // 5 items, then 4, 4, 4 and 3
      {3, 4, {2}, 2},               // the smallest page that pages
      {3, 7, {2, 5, 8, 11}, 5},     // 2 items, then 1 a middle page, then 2
      {2, 2, {}, 1},              // small pages without paging arrange
      {1, 1, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pageSize) + " / " + std::to_string(c.count));
    const std::vector<std::int32_t> at = PosicionesPaginacion(c.pageSize, c.count);
    EXPECT_EQ(at, c.at);
    EXPECT_EQ(NumeroPaginas(c.count + 2 * static_cast<std::int32_t>(at.size()), c.pageSize), c.pages);
  }
  for (auto [pageSize, count] : {std::pair<std::uint16_t, int>{1, 2}, {2, 3}, {0, 1}}) {
    try {
      PosicionesPaginacion(pageSize, count);
      ADD_FAILURE() << pageSize << " / " << count;
    } catch (const ERejilla& e) {
      EXPECT_STREQ(e.what(), "La rejilla necesita al menos 3 celdas por página para paginar");
    }
  }
  EXPECT_EQ(NumeroPaginas(5, 0), 1);
}

TEST(CalcularCeldas, SizesAndCentring) {
  // (600 - 3 * 2) / 3 - 1 = 197; (400 - 6) / 2 - 1 = 196; left (600 - (591 + 2)) / 2 = 3.
  const TCeldas c = CalcularCeldas(600, 400, 3, 1.0, 3, 2);
  EXPECT_EQ(c.width, 197);
  EXPECT_EQ(c.height, 196);
  EXPECT_EQ(c.left, 3);
  EXPECT_EQ(c.top, (400 - (196 * 2 + 1)) / 2);
  EXPECT_EQ(Celda(c, 4, 3, 6), (TRect{1 * 197 + 3 + 1, 1 * 196 + c.top + 1, 197, 196}));
  EXPECT_EQ(Celda(c, 7, 3, 6), Celda(c, 1, 3, 6));  // the next page starts again
  // A scaled margin: (600 - 3 * 1.5 * 2) / 3 - 1 = 196.
  EXPECT_EQ(CalcularCeldas(600, 400, 3, 1.5, 3, 2).width, 196);
  // Sizes are kept in 16 bits as the grid keeps them: a container too small wraps.
  EXPECT_EQ(CalcularCeldas(0, 0, 3, 1.0, 5, 1).width, static_cast<std::uint16_t>(-2));
  EXPECT_EQ(CalcularCeldas(100, 100, 3, 1.0, 0, 1).width, 0);
}

TEST(EncajarImagen, FitsKeepingProportions) {
  // 200 x 100 into 122 x 80 without a caption: 120 x 60 at (1, 10).
  EXPECT_EQ(EncajarImagen(122, 80, 0, 200, 100), (TRect{1, 10, 120, 60}));
  // A tall picture fits the height: 50 x 100 into 122 x 80 gives 40 x 80.
  EXPECT_EQ(EncajarImagen(122, 80, 0, 50, 100), (TRect{41, 0, 40, 80}));
  // With a caption of a font 12 pixels high 36 pixels stay for the text.
  EXPECT_EQ(EspacioTexto("Ventas", -12), 36);
  EXPECT_EQ(EspacioTexto("  \t", -12), 0);
  EXPECT_EQ(EncajarImagen(122, 116, 36, 200, 100), (TRect{1, 10, 120, 60}));
  EXPECT_THROW(EncajarImagen(122, 36, 36, 200, 100), ERejilla);
}

TEST(NombreCache, AlwaysInsideTheCacheFolder) {
  struct Case {
    const char* file;
    const char* cached;
  };
  const Case cases[] = {
      {"/srv/informes/Ventas.png", "/c/pics_cache/Ventas_cached90_120.png"},
      {"Ventas.png", "/c/pics_cache/Ventas_cached90_120.png"},
      {"a.png.png", "/c/pics_cache/a_cached90_120.png"},
      {"sin_extension", "/c/pics_cache/sin_extension_cached90_120"},
      {"../../etc/foto.jpg", "/c/pics_cache/foto_cached90_120.jpg"},
      {"..", "/c/pics_cache/_cached90_120."},
      {"C:\\Fotos\\x.bmp", "/c/pics_cache/C:\\Fotos\\x_cached90_120.bmp"},
  };
  for (const Case& c : cases) EXPECT_EQ(NombreCache("/c/pics_cache/", c.file, 90, 120), c.cached) << c.file;
}

}  // namespace
