/*
 * Checks touch button grids: how they lay out items over pages, follow clicks and selection, free
 * what they own, and turn picture files into button faces through an on-disk cache. GridTest holds
 * one grid on a panel that is never shown; tests set its size, columns and rows, add items, call
 * Arrange and then read captions, geometry and hidden flags from the real buttons. FaceTest builds
 * on it with a single button of known size, so glyph pixels and cache names can be worked out by
 * hand. Sizes must be set before Arrange, and item pointers last only until the next Clear.
 */
#include "desktop/touch_btn.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <fstream>

#include "desktop/image_list.h"
#include "desktop/qt_puente.h"
#include "desktop/rejilla_calculo.h"
#include "platform/os/small_file.h"
#include "platform/rtl/picture_file.h"
#include "platform/rtl/picture_writers.h"
#include "platform/rtl/png_image.h"
#include "tests/platform/os/temp_dir.h"
#include "tests/qt_support/qt_fixture.h"

namespace fs = std::filesystem;

namespace {

// Every pixel is opaque, so an alpha of 0 in a finished glyph can only come from the area around
// the picture.
TRgbaImage Solid(std::uint32_t w, std::uint32_t h, QColor c) {
  TRgbaImage image{w, h, {}};
  for (std::uint32_t i = 0; i < w * h; ++i)
    image.rgba.insert(image.rgba.end(), {std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue()), 255});
  return image;
}

QColor At(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

// A grid on a named container, its cache under a temporary common data folder.
class GridTest : public ::testing::Test {
 protected:
  GridTest() : paths(TCarpetasEspeciales{"", dir.Path("comun"), "", ""}) {
    panel.setObjectName("panelBotones");
    grid.Container = &panel;
    grid.Paths = &paths;
    grid.AppSubFolder = "Varenko lomvera/Holvane ERP";
  }

  // `count` items named "1", "2", ... on cols x rows, arranged.
  void Fill(int count, int cols, int rows) {
    grid.Cols = cols;
    grid.Rows = rows;
    for (int i = 1; i <= count; ++i) grid.AddButton()->Caption = std::to_string(i);
    grid.Arrange();
  }
  // Lists the items in index order with the paging items among them: Count() includes "Next" and
  // "Prev", while ItemCount() leaves them out.
  std::vector<std::string> Captions() const {
    std::vector<std::string> out;
    for (int i = 0; i < grid.Count(); ++i) out.push_back(grid.GetButton(i)->Caption);
    return out;
  }
  // Asks isHidden() rather than isVisible(), because the panel itself is never shown and Qt
  // reports every child of an invisible parent as not visible.
  std::vector<std::string> Shown() const {
    std::vector<std::string> out;
    for (int i = 0; i < grid.Count(); ++i)
      if (!grid.GetButton(i)->Button()->isHidden()) out.push_back(grid.GetButton(i)->Caption);
    return out;
  }
  // Writes `bytes` under the temporary folder and returns the full path. An existing file of that
  // name is replaced, which lets a test change a picture behind a button that already uses it.
  std::string Picture(const std::string& name, const std::string& bytes) {
    const std::string path = dir.Path(name);
    ReplaceSmallFile(path, bytes);
    return path;
  }
  std::string Cache() const { return grid.CacheFolder(); }

  // The order of these members matters. `paths` is initialised from dir.Path(), so `dir` must come
  // first, and destruction runs backwards, so the grid goes while its container and its paths
  // still exist.
  TTempDir dir;
  TVistaPaths paths;
  QWidget panel;
  TSetTouchBtn grid;
};

TEST_F(GridTest, PagingLayouts) {
  panel.resize(600, 400);
  struct Case {
    int count, cols, rows;
    std::vector<std::string> captions;
    int pages, items;
  };
  // Six cells hold six items on one page, but ten need two: five items and "Next", then "Prev" and
  // the other five, twelve entries in all. An empty grid still counts as one page.
  const Case cases[] = {
      {10, 3, 2, {"1", "2", "3", "4", "5", "Next", "Prev", "6", "7", "8", "9", "10"}, 2, 10},
      {6, 3, 2, {"1", "2", "3", "4", "5", "6"}, 1, 6},
      {0, 3, 2, {}, 1, 0},
      {2, 1, 2, {"1", "2"}, 1, 2},  // a small page that needs no paging
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " on " + std::to_string(c.cols) + "x" + std::to_string(c.rows));
    grid.Clear();
    Fill(c.count, c.cols, c.rows);
    EXPECT_EQ(Captions(), c.captions);
    EXPECT_EQ(grid.PageCount, c.pages);
    EXPECT_EQ(grid.ItemCount(), c.items);
    grid.Arrange();  // again: still one set of paging items
    EXPECT_EQ(Captions(), c.captions);
    EXPECT_EQ(grid.ItemCount(), c.items);
  }
  // Paging items carry their hints; page 1 shows "Prev" and items 6 to 10.
  grid.Clear();
  Fill(10, 3, 2);
  EXPECT_EQ(grid.GetButton(5)->Hint, ">");
  EXPECT_EQ(grid.GetButton(6)->Button()->Hint(), "<");
  // Page 0 takes indexes 0 to 5, so page 1 starts at index 6 with "Prev". Index 7, captioned "6",
  // is then the second cell of its page and must lie exactly where index 1 lies on page 0.
  grid.ShowPage(1);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Prev", "6", "7", "8", "9", "10"}));
  EXPECT_EQ(grid.GetButton(7)->Button()->geometry(), grid.GetButton(1)->Button()->geometry());
  // A column is 600 / 3 = 200 pixels, less one, so 199.
  EXPECT_EQ(grid.ButtonWidth, (600 - 0) / 3 - 1);
}

TEST_F(GridTest, SmallPagesThatWouldPageRaiseAndLeaveTheContainerUsable) {
  panel.resize(300, 300);
  // Three items do not fit in one or two cells, so both layouts would have to page.
  for (auto [cols, rows] : {std::pair{1, 1}, {1, 2}}) {
    grid.Clear();
    grid.Cols = cols;
    grid.Rows = rows;
    for (int i = 0; i < 3; ++i) grid.AddButton()->Caption = "x";
    try {
      grid.Arrange();
      ADD_FAILURE() << "no exception";
    } catch (const ERejilla& e) {
      EXPECT_STREQ(e.what(), "La rejilla necesita al menos 3 celdas por página para paginar");
    }
    // An exception that left updates switched off would freeze the panel, so this is checked after
    // the throw. The same three items then fit 3 x 1 exactly, which shows the grid can be arranged
    // again without a Clear.
    EXPECT_TRUE(panel.updatesEnabled());
    EXPECT_EQ(grid.Count(), 3);  // nothing was inserted
    grid.Cols = 3;
    grid.Rows = 1;
    EXPECT_NO_THROW(grid.Arrange());
  }
}

TEST_F(GridTest, PagingButtonsTakeTheirPictures) {
  TImageList small(nullptr, 16, 16), large(nullptr, 32, 32);
  // Picture 0 is red and picture 1 blue, and "Next" is expected to take picture 1. The large list
  // holds darker shades, so one pixel tells both which picture and which list was used.
  for (TImageList* list : {&small, &large})
    for (QColor c : {QColor(Qt::red), QColor(Qt::blue)}) {
      QImage image(list->Width(), list->Height(), QImage::Format_ARGB32);
      image.fill(list == &small ? c : c.darker());
      list->Add(image);
    }
  struct Case {
    int width, height;  // of the container: three columns, two rows, no margin
    bool lists;
    const char* prevCaption;
    QColor nextGlyph;
  };
  const Case cases[] = {
      {303, 400, true, "", QColor(Qt::blue)},          // 100 wide: small pictures
      {306, 204, true, "", QColor(Qt::blue).darker()},  // 101 x 101: large pictures
      {303, 400, false, "<", QColor()},
      {306, 204, false, "<", QColor()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    grid.Clear();
    panel.resize(c.width, c.height);
    // The grid is a fixture member and outlives the two local lists. The last two cases set both
    // pointers back to null before the lists go.
    grid.SmallPagingImages = c.lists ? &small : nullptr;
    grid.LargePagingImages = c.lists ? &large : nullptr;
    // Eight items give five and "Next" on page 0, then "Prev" and three more, so the paging
    // buttons are at indexes 5 and 6.
    Fill(8, 3, 2);
    TBitBtnWithColor* next = grid.GetButton(5)->Button();
    TBitBtnWithColor* prev = grid.GetButton(6)->Button();
    EXPECT_EQ(prev->Caption(), c.prevCaption);
    EXPECT_EQ(next->Caption(), c.lists ? "" : ">");
    if (c.lists) EXPECT_EQ(At(next->Glyph(), 2, 2).rgb(), c.nextGlyph.rgb());
    else EXPECT_TRUE(next->Glyph().isNull());
  }
}

TEST_F(GridTest, PagingLeavesTheSelectionAlone) {
  panel.resize(600, 400);
  Fill(10, 3, 2);
  int pageChanges = 0;
  // Attached after Fill, so nothing raised while arranging is counted. The total of three below
  // covers the whole run: ShowPage, the item click, "Next", "Prev" and the last "Prev" on page 0.
  grid.OnPageChange = [&](QObject*) { ++pageChanges; };
  grid.ShowPage(0);
  EXPECT_EQ(grid.SelectedIndex(), 0);
  grid.GetButton(1)->Button()->click();
  EXPECT_EQ(grid.SelectedIndex(), 1);

  grid.GetButton(5)->Button()->click();  // Next
  EXPECT_EQ(grid.Page(), 1);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Prev", "6", "7", "8", "9", "10"}));
  EXPECT_EQ(grid.SelectedIndex(), 1);
  grid.GetButton(6)->Button()->click();  // Prev
  EXPECT_EQ(grid.Page(), 0);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"1", "2", "3", "4", "5", "Next"}));
  // "Prev" on page 0 hides the page and shows nothing.
  grid.GetButton(6)->PagingClick(grid.GetButton(6)->Button());
  EXPECT_EQ(grid.Page(), 0);
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(pageChanges, 3);
  EXPECT_EQ(grid.SelectedIndex(), 1);
}

TEST_F(GridTest, ClicksSelectColourAndShowSubGrids) {
  QWidget reports;
  panel.resize(600, 200);
  reports.resize(600, 400);
  grid.Cols = 3;
  grid.Rows = 1;
  std::vector<std::string> clicked;
  for (int i = 0; i < 3; ++i) {
    TTouchBtn* item = grid.AddButton();
    item->Caption = "C" + std::to_string(i);
    item->SelectedColor = clRed;
    // A "?" is added to the entry if the sender is not the button itself, so the comparison with
    // "C1" checks the sender as well as the number of calls.
    item->SetOnClick([&clicked, i](QObject* sender) {
      clicked.push_back("C" + std::to_string(i) + (dynamic_cast<TBitBtnWithColor*>(sender) ? "" : "?"));
    });
    item->SubSet = std::make_unique<TSetTouchBtn>(item);
    // All three sub-grids share one container and cover the same cells, so selecting an item must
    // hide the previous item's sub-grid as well as show its own.
    item->SubSet->Container = &reports;
    item->SubSet->Cols = 2;
    item->SubSet->Rows = 2;
    for (int r = 0; r < 2; ++r) item->SubSet->AddButton()->Caption = "R" + std::to_string(i) + std::to_string(r);
  }
  grid.Arrange();
  for (int i = 0; i < 3; ++i) grid.GetButton(i)->SubSet->Arrange();
  grid.ShowPage(0);
  grid.GetButton(0)->SubSet->ShowPage(0);
  // Renders the button and reads a pixel near its corner, clear of the centred caption.
  auto face = [&](int i) { return At(grid.GetButton(i)->Button()->grab().toImage(), 3, 3); };
  auto subShown = [&](int i) { return !grid.GetButton(i)->SubSet->GetButton(0)->Button()->isHidden(); };

  grid.GetButton(1)->Button()->click();
  EXPECT_EQ(grid.Selected(), grid.GetButton(1));
  EXPECT_EQ(face(1), QColor(Qt::red));
  EXPECT_EQ(face(0), QColor(218, 193, 18));
  EXPECT_TRUE(subShown(1));
  EXPECT_FALSE(subShown(0));
  EXPECT_EQ(clicked, (std::vector<std::string>{"C1"}));

  // The selected item again: still selected, in its normal colour.
  grid.GetButton(1)->Button()->click();
  EXPECT_EQ(grid.Selected(), grid.GetButton(1));
  EXPECT_EQ(face(1), QColor(218, 193, 18));
  EXPECT_TRUE(subShown(1));

  // CascadeHide hides the sub-grids with the page.
  grid.HidePage();
  EXPECT_TRUE(subShown(1));
  // The page is already hidden by the first call, so the second shows that HidePage still reaches
  // the sub-grids when there are no buttons left to hide.
  grid.CascadeHide = true;
  grid.HidePage();
  EXPECT_FALSE(subShown(1));
}

TEST_F(GridTest, ClearFreesEverythingWithoutAContainer) {
  // Run under the address and leak sanitizers: every item, button, sub-grid and
  // glyph is freed once.
  TSetTouchBtn loose;
  loose.Paths = &paths;
  loose.Cols = 3;
  loose.Rows = 2;
  // Nine items on six cells also need "Next" and "Prev", so Clear has paging items to free besides
  // the nine added here.
  for (int i = 0; i < 9; ++i) {
    TTouchBtn* item = loose.AddButton();
    item->Glyph = QImage(8, 8, QImage::Format_ARGB32);
    item->SubSet = std::make_unique<TSetTouchBtn>(item);
    item->SubSet->AddButton();
  }
  loose.Arrange();
  loose.Clear();
  EXPECT_EQ(loose.Count(), 0);
  EXPECT_EQ(loose.SelectedIndex(), -1);
  // A container that goes first takes the buttons with it; the items notice.
  {
    auto gone = std::make_unique<QWidget>();
    loose.Container = gone.get();
    loose.AddButton();
  }
  EXPECT_EQ(loose.GetButton(0)->Button(), nullptr);
  // The item is still in the grid but its button was deleted with the container, so Clear must
  // free the item without deleting the button again.
  loose.Clear();
}

// ---- faces and the picture cache -------------------------------------------------

class FaceTest : public GridTest {
 protected:
  // One button of 122 x 80 (a container of 123 x 81, no margin).
  TTouchBtn* One(const std::string& picture, bool captions = false) {
    // One cell of 123 x 81 less one pixel each way gives 122 x 80. The returned item belongs to
    // the grid and is freed by the next call, which clears it.
    panel.resize(123, 81);
    grid.Clear();
    grid.Cols = 1;
    grid.Rows = 1;
    grid.ShowCaptions = captions;
    TTouchBtn* item = grid.AddButton();
    item->Caption = "Ventas";
    item->SetPictureFile(picture);
    grid.Arrange();
    return item;
  }
  QImage Glyph(TTouchBtn* item) { return item->Button()->Glyph(); }
};

TEST_F(FaceTest, PicturesFitTheirButtons) {
  // 200 x 100 into 122 x 80: 120 x 60 at (1, 10), transparent around it.
  TTouchBtn* item = One(Picture("Ventas.png", EncodePng(Solid(200, 100, Qt::red))));
  EXPECT_EQ(Glyph(item).size(), QSize(122, 80));
  // The picture covers x 1 to 120 and y 10 to 69. These two points are its opposite corners, and
  // the three alpha checks fall one pixel outside its left, top and bottom edges.
  EXPECT_EQ(At(Glyph(item), 1, 10), QColor(Qt::red));
  EXPECT_EQ(At(Glyph(item), 120, 69), QColor(Qt::red));
  EXPECT_EQ(Glyph(item).pixelColor(0, 10).alpha(), 0);
  EXPECT_EQ(Glyph(item).pixelColor(60, 9).alpha(), 0);
  EXPECT_EQ(Glyph(item).pixelColor(60, 70).alpha(), 0);
  EXPECT_EQ(item->Button()->Caption(), "");
  EXPECT_EQ(item->Button()->Hint(), "Ventas");
  EXPECT_EQ(item->Button()->Layout(), TButtonLayout::blGlyphTop);

  // A caption in a font 12 pixels high (9 points) leaves 36 pixels for it.
  grid.Clear();
  grid.ShowCaptions = true;
  item = grid.AddButton();
  item->Caption = "Ventas";
  item->Font.Size = 9;
  item->SetPictureFile(dir.Path("Ventas.png"));
  grid.Arrange();
  EXPECT_EQ(Glyph(item).size(), QSize(122, 80 - 36));
  EXPECT_EQ(item->Button()->Caption(), "Ventas");

  // No picture: the caption on the default face colour.
  grid.Clear();
  item = grid.AddButton();
  item->Caption = "Sin imagen";
  grid.Arrange();
  EXPECT_EQ(item->Button()->Caption(), "Sin imagen");
  EXPECT_EQ(At(item->Button()->grab().toImage(), 3, 3), QColor(218, 193, 18));
}

TEST_F(FaceTest, ACacheIsWrittenOnceAndUsedUnchanged) {
  struct Case {
    const char* name;
    TPictureEncoder encode;
  };
  for (const Case& c : {Case{"Ventas.png", EncodePng}, Case{"Ventas.gif", EncodeGif}}) {
    SCOPED_TRACE(c.name);
    TTouchBtn* item = One(Picture(c.name, c.encode(Solid(200, 100, Qt::red))));
    // Inserts the suffix after the six letters of "Ventas", giving "Ventas_cached80_122.png", with
    // the button's height before its width. The original extension stays, so the PNG and the GIF
    // have separate caches.
    const std::string cached = Cache() + std::string(c.name).replace(6, 0, "_cached80_122");
    EXPECT_EQ(item->CachedFile(), cached);
    ASSERT_TRUE(fs::exists(cached));
    const TRgbaImage written = ReadPictureFile(*ReadSmallFile(cached));
    // The cache holds only the scaled picture, 120 x 60. The transparent surround that fills the
    // glyph up to 122 x 80 is not stored.
    EXPECT_EQ(written.width, 120u);
    EXPECT_EQ(written.height, 60u);
    // A different cache in its place: the next face shows it, so the picture
    // was not resampled and the cache not rewritten.
    ReplaceSmallFile(cached, c.encode(Solid(120, 60, Qt::green)));
    item->ApplyFace();
    EXPECT_EQ(At(Glyph(item), 60, 40), QColor(Qt::green));
    EXPECT_EQ(*ReadSmallFile(cached), c.encode(Solid(120, 60, Qt::green)));
  }
}

TEST_F(FaceTest, BitmapAndJpegCachesAreWritten) {
  for (auto [name, encode] : {std::pair<const char*, TPictureEncoder>{"Caja.bmp", EncodeBmp}, {"Caja.jpg", EncodeJpeg}}) {
    SCOPED_TRACE(name);
    TTouchBtn* item = One(Picture(name, encode(Solid(200, 100, Qt::blue))));
    ASSERT_TRUE(fs::exists(item->CachedFile()));
    const TRgbaImage written = ReadPictureFile(*ReadSmallFile(item->CachedFile()));
    EXPECT_EQ(written.width, 120u);
    EXPECT_EQ(written.height, 60u);
    // parent_path() drops the final slash that Cache() ends with, so it is added back before
    // comparing.
    EXPECT_EQ(fs::path(item->CachedFile()).parent_path().string() + "/", Cache());
    const QColor centre = At(Glyph(item), 60, 40);
    // JPEG is lossy, so the colour is checked within a tolerance for both formats.
    EXPECT_LT(centre.red(), 10);
    EXPECT_GT(centre.blue(), 245);
  }
}

TEST_F(FaceTest, PicturesWithoutACacheWriterAreResampledEveryTime) {
  const std::string jfif = Picture("foto.jfif", EncodeJpeg(Solid(200, 100, Qt::red)));
  TTouchBtn* item = One(jfif);
  EXPECT_GT(At(Glyph(item), 60, 40).red(), 240);
  EXPECT_FALSE(fs::exists(item->CachedFile()));
  // Same path, new content: the face can only turn blue if ApplyFace reads the picture again.
  Picture("foto.jfif", EncodeJpeg(Solid(200, 100, Qt::blue)));
  item->ApplyFace();
  EXPECT_GT(At(Glyph(item), 60, 40).blue(), 240);
  EXPECT_FALSE(fs::exists(Cache()) && !fs::is_empty(Cache()));
}

TEST_F(FaceTest, AFailedCacheWriteIsShownWithTheFileName) {
  // With the final slash removed this is the cache folder itself. Its parents are created and a
  // plain file takes its name, so the folder cannot be made and the cache write fails.
  const fs::path folder = fs::path(Cache()).parent_path();  // Cache() ends with "/"
  fs::create_directories(folder.parent_path());
  std::ofstream(folder) << "a file where the folder should be";
  // Must exist before One, because the message comes up while One is still running.
  TRespuestaModal respuesta;
  TTouchBtn* item = One(Picture("Caja.bmp", EncodeBmp(Solid(200, 100, Qt::blue))));
  const QString texto = respuesta.Texto();
  EXPECT_TRUE(texto.startsWith(QString::fromStdString("Error guardando caché " + item->CachedFile() + "\n")))
      << texto.toStdString();
  EXPECT_EQ(At(Glyph(item), 60, 40), QColor(Qt::blue));  // the face is still painted
}

TEST_F(FaceTest, PathsInPictureNamesStillCacheInsideTheFolder) {
  // The system resolves ".." only through folders that exist, so a/b is created although the
  // picture lies above it. The cache name must come from "Ventas.png" alone; keeping the "../.."
  // would lead out of the cache folder.
  fs::create_directories(dir.Path("a/b"));
  const std::string picture = Picture("Ventas.png", EncodePng(Solid(200, 100, Qt::red)));
  TTouchBtn* item = One(dir.Path("a/b/../../Ventas.png"));
  EXPECT_EQ(item->CachedFile(), Cache() + "Ventas_cached80_122.png");
  EXPECT_TRUE(fs::exists(item->CachedFile()));
  EXPECT_EQ(fs::weakly_canonical(fs::path(item->CachedFile()).parent_path()),
            fs::weakly_canonical(fs::path(Cache())));
}

TEST_F(FaceTest, APictureThatCannotBeShownIsReported) {
  TRespuestaModal respuesta;
  One(Picture("Mal.png", "esto no es un png"));
  EXPECT_TRUE(respuesta.Texto().startsWith("Invalid PNG image"));
  TRespuestaModal paleta;
  // This file is a valid PNG, so it gets past decoding and is refused for its colour type, with
  // the same text SmoothResizePng raises for a palette image.
  TPngImage indexed(TPngImage::COLOR_PALETTE, 4, 4);
  One(Picture("Paleta.png", indexed.Save()));
  EXPECT_EQ(paleta.Texto(), "Only COLOR_RGBALPHA and COLOR_RGB formats are supported");
}

}  // namespace
