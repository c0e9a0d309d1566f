/*
 * Lays out, paints and drives a paged grid of buttons. Arrange rebuilds the paging items, places
 * the buttons of all pages and has each ordinary item paint its face; after that ShowPage and
 * HidePage only change visibility, by index range. A click arrives through the button's OnClick,
 * moves the selection or the page, and then calls the user's handler. Several of these steps run
 * pending events, which can free items or change the list, so code that goes on afterwards first
 * checks a lifetime token or its indexes again.
 */
#include "desktop/touch_btn.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPainter>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

#include "desktop/image_list.h"
#include "desktop/qt_puente.h"
#include "desktop/rejilla_calculo.h"
#include "desktop/utiles_graficos.h"
#include "platform/os/small_file.h"
#include "platform/rtl/picture.h"
#include "platform/rtl/picture_file.h"
#include "platform/rtl/picture_resample.h"
#include "platform/rtl/png_image.h"

namespace fs = std::filesystem;

namespace {

// These captions, paired with the hints ">" and "<", are also the marks by which EsPaginacion
// recognises paging items. An ordinary item must not carry such a pair, because Arrange would
// erase it.
constexpr const char* kNext = "Next";
constexpr const char* kPrev = "Prev";

void ProcesarPendientes() { QCoreApplication::processEvents(); }

// Bulk changes to a container: its painting is suspended while the scope lives
// and done once at the end.
class TSuspension {
 public:
  explicit TSuspension(QWidget* contenedor, bool repintarYa) : FContenedor(contenedor), FYa(repintarYa) {
    if (FContenedor) FContenedor->setUpdatesEnabled(false);
  }
  ~TSuspension() {
    // The QPointer becomes null if the container is destroyed while the scope lives.
    if (!FContenedor) return;
    FContenedor->setUpdatesEnabled(true);
    // repaint draws before it returns, while update only queues a paint for the event loop.
    if (FYa) FContenedor->repaint();
    else FContenedor->update();
  }
  TSuspension(const TSuspension&) = delete;
  TSuspension& operator=(const TSuspension&) = delete;

 private:
  QPointer<QWidget> FContenedor;
  bool FYa;
};

bool EsFichero(const std::string& ruta) {
  // With the error_code overload a path that cannot be examined counts as no file instead of
  // throwing.
  std::error_code error;
  return !ruta.empty() && fs::is_regular_file(ruta, error);
}

std::string Leer(const std::string& ruta) {
  int error = 0;
  std::optional<std::string> bytes = ReadSmallFile(ruta, &error);
  if (!bytes) throw std::system_error(error, std::generic_category(), "No se puede leer " + ruta);
  return std::move(*bytes);
}

// Any picture the faces take: PNG, JPEG, GIF and BMP by their first bytes, and
// icons.
TRgbaImage LeerImagen(std::string_view bytes) {
  using namespace std::string_view_literals;
  // The sv suffix keeps the embedded zeros. As a plain C string the literal would end at its first
  // zero, and the empty prefix would match any picture.
  if (bytes.starts_with("\0\0\1\0"sv)) {
    const TPicture icono = PictureFromStream(bytes);
    return {icono.Width(), icono.Height(), icono.Pixels()};
  }
  return ReadPictureFile(bytes);
}

// Transparent parts of a picture drawn on an opaque bitmap show white.
QImage Opaca(const QImage& imagen) {
  QImage opaca(imagen.size(), QImage::Format_RGB32);
  opaca.fill(Qt::white);
  QPainter g(&opaca);
  g.drawImage(0, 0, imagen);
  return opaca;
}

void MostrarError(QWidget* padre, const QString& titulo, const QString& texto) {
  QMessageBox::critical(padre != nullptr ? padre->window() : nullptr, titulo, texto);
}

}  // namespace

// ---- TTouchBtn ------------------------------------------------------------------

TTouchBtn::TTouchBtn(TSetTouchBtn* owner) : Font(NuevaFuente()), Owner(owner) {}

// The button may already be gone with its container, which the QPointer shows. OnClick is emptied
// before the button is released because its lambda holds a raw pointer to this item.
TTouchBtn::~TTouchBtn() {
  if (FButton) {
    FButton->OnClick = nullptr;
    TBitBtnWithColor::Liberar(FButton);
  }
}

bool TTouchBtn::EsPaginacion() const {
  return (Hint == ">" && Caption == kNext) || (Hint == "<" && Caption == kPrev);
}

// The cache name depends on the button's current height and width, or 0 by 0 without a button, so
// it is out of date as soon as the button is resized.
void TTouchBtn::SetPictureFile(const std::string& file) {
  FPictureFile = file;
  FCachedFile = NombreCache(Owner->CacheFolder(), file, FButton ? FButton->height() : 0,
                            FButton ? FButton->width() : 0);
}

void TTouchBtn::ApplyFace() {
  if (!FButton) return;
  TBitBtnWithColor* b = FButton;
  b->SetColor(ColorNormal());
  b->SetHint(Hint.empty() ? Caption : Hint);
  b->SetFuente(Font);
  try {
    // Names the cached copy again, since the button may have changed size after the file was set.
    SetPictureFile(FPictureFile);
    const bool enCache = EsFichero(FCachedFile);
    // The cached copy wins over the original, so an item whose original file has gone still shows
    // its picture. With neither file the string stays empty and the caption is used.
    const std::string fuente = enCache ? FCachedFile : EsFichero(FPictureFile) ? FPictureFile : std::string();
    if (!Glyph.isNull()) {
      b->SetGlyph(Glyph);
      b->SetLayout(Layout);
    } else if (!fuente.empty()) {
      CaraConImagen(fuente, enCache);
    } else {
      b->SetCaption(Caption);
    }
  } catch (const std::exception& e) {
    MostrarError(Owner->Container, QCoreApplication::applicationName(), QString::fromStdString(e.what()));
  }
}

// Fits the picture into the part of the button that the caption leaves free and sets it as the
// glyph. The PNG branch keeps transparency; the other one works on opaque bitmaps. A picture read
// from the original file is scaled and saved to the cache on the way.
void TTouchBtn::CaraConImagen(const std::string& fuente, bool enCache) {
  TBitBtnWithColor* b = FButton;
  // The caption has to be set first, because the text height t is measured from the button's own
  // caption.
  if (Owner->ShowCaptions) b->SetCaption(Caption);
  const std::string bytes = Leer(fuente);
  const int t = EspacioTexto(b->Caption(), FontHeight(b->Fuente()));
  b->SetLayout(TButtonLayout::blGlyphTop);
  const int ancho = b->width(), alto = b->height() - t;

  // The picture's format follows its name, as the class library picks it.
  if (PictureKind(fuente) == "PNG") {
    TPngImage png = TPngImage::Load(bytes);
    const TRect caja = EncajarImagen(b->width(), b->height(), t, static_cast<std::int32_t>(png.Width()),
                                     static_cast<std::int32_t>(png.Height()));
    if (!enCache) {
      // A negative size must not reach the unsigned cast: -1 would become 4294967295.
      SmoothResizePng(png, static_cast<std::uint32_t>(std::max(caja.width, 0)),
                      static_cast<std::uint32_t>(std::max(caja.height, 0)));
      fs::create_directories(fs::path(FCachedFile).parent_path());
      ReplaceSmallFile(FCachedFile, png.Save());
    }
    QImage glifo(std::max(ancho, 0), std::max(alto, 0), QImage::Format_ARGB32);
    glifo.fill(Qt::transparent);
    // A PNG without pixels leaves the glyph fully transparent.
    if (png.Width() > 0 && png.Height() > 0) {
      QPainter g(&glifo);
      g.drawImage(QRect(caja.left, caja.top, caja.width, caja.height), QImageDe(png.ToRgba()));
    }
    b->SetGlyph(glifo);
    return;
  }

  const TRgbaImage imagen = LeerImagen(bytes);
  const TRect caja = EncajarImagen(b->width(), b->height(), t, static_cast<std::int32_t>(imagen.width),
                                   static_cast<std::int32_t>(imagen.height));
  QImage trabajo;
  if (enCache) {
    // A cached picture was already scaled for this button size, so it is not resampled again.
    trabajo = Opaca(QImageDe(imagen));
  } else {
    if (caja.width <= 0 || caja.height <= 0) throw ERejilla("No hay sitio para la imagen");
    trabajo = Opaca(QImageDe(ResampleMitchell(imagen, static_cast<std::uint32_t>(caja.width),
                                              static_cast<std::uint32_t>(caja.height))));
    // SaveCache reports its own failures and returns, so the face is still drawn when the copy
    // cannot be written.
    SaveCache(trabajo);
  }
  QImage glifo(std::max(ancho, 0), std::max(alto, 0), QImage::Format_RGB32);
  // The area around the picture takes the colour of its top left pixel, so a picture with a plain
  // background blends into the rest of the glyph.
  glifo.fill(trabajo.pixel(0, 0));
  {
    QPainter g(&glifo);
    g.drawImage(caja.left, caja.top, trabajo);
  }
  b->SetGlyph(glifo);
}

void TTouchBtn::SaveCache(const QImage& bitmap) {
  try {
    fs::create_directories(fs::path(FCachedFile).parent_path());
    const std::string tipo = PictureKind(FCachedFile);
    // PNG faces keep their own form and are saved by ApplyFace.
    const TPictureEncoder escribir = tipo == "PNG" ? nullptr : EncoderForKind(tipo);
    if (escribir != nullptr) ReplaceSmallFile(FCachedFile, escribir(RgbaDe(bitmap)));
  } catch (const std::exception& e) {
    QMessageBox caja(QMessageBox::Critical, "Error guardando imagen",
                     QString::fromStdString("Error guardando caché " + FCachedFile + "\n" + e.what()),
                     QMessageBox::Ok, Owner->Container ? Owner->Container->window() : nullptr);
    caja.exec();
  }
}

void TTouchBtn::ButtonClick(QObject* sender) {
  // The weak pointer expires together with the item. It is a local copy, so it can still be tested
  // after an event handler has destroyed this object.
  const std::weak_ptr<int> vida = FVida;
  TSetTouchBtn& g = *Owner;
  TTouchBtn* anterior = g.Selected();
  if (anterior != nullptr && anterior->FButton) anterior->FButton->SetColor(anterior->ColorNormal());
  if (SubSet && this != anterior) {
    if (anterior != nullptr && anterior->SubSet) {
      anterior->SubSet->HidePage();
      if (vida.expired()) return;
    }
    SubSet->ShowPage(0);
  }
  // The selection is read again instead of using anterior, because the events run by HidePage may
  // have changed it.
  if (this != g.Selected()) {
    g.SelectButton(this);
    if (SelectedColor != clNone && FButton) FButton->SetColor(SelectedColor);
  }
  ProcesarPendientes();
  if (vida.expired()) return;
  if (FOnClick) {
    // Calls a copy, because the handler may replace FOnClick or free the item while it runs.
    const TNotifyEvent manejador = FOnClick;
    manejador(sender);
  }
}

// The direction comes from the hint of the button clicked: on page 2, ">" hides page 2 and shows
// page 3. If the item survives the events run by HidePage, so does the grid that owns it, and g
// can still be used.
void TTouchBtn::PagingClick(QObject* sender) {
  const std::weak_ptr<int> vida = FVida;
  TSetTouchBtn& g = *Owner;
  if (auto* boton = dynamic_cast<TBitBtnWithColor*>(sender)) {
    const std::string hint = boton->Hint();
    if (hint == "<" || hint == ">") {
      g.HidePage();
      if (vida.expired()) return;
      if (hint == ">") g.ShowPage(static_cast<std::uint16_t>(g.Page() + 1));
      else if (g.Page() > 0) g.ShowPage(static_cast<std::uint16_t>(g.Page() - 1));
    }
  }
  if (g.OnPageChange) {
    const TNotifyEvent manejador = g.OnPageChange;
    manejador(sender);
  }
}

// ---- TSetTouchBtn ----------------------------------------------------------------

TSetTouchBtn::TSetTouchBtn() : ParentItem(nullptr), Paths(&VistaPaths()) {}

// The cache location is copied once, here. Later changes to the parent's grid do not reach the
// sub-grid, and the container and the cell counts are left for the caller to set.
TSetTouchBtn::TSetTouchBtn(TTouchBtn* parentItem)
    : ParentItem(parentItem), Paths(parentItem->Owner->Paths), AppSubFolder(parentItem->Owner->AppSubFolder) {}

// Destroying a grid therefore runs pending events too, through Clear.
TSetTouchBtn::~TSetTouchBtn() { Clear(); }

std::string TSetTouchBtn::CacheFolder() const { return Paths->CommonAppFolder(AppSubFolder) + "/pics_cache/"; }

TTouchBtn* TSetTouchBtn::InsertButton(std::int32_t index) {
  if (index < 0 || index > Count()) throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
  auto item = std::make_unique<TTouchBtn>(this);
  auto* boton = new TBitBtnWithColor(Container);
  boton->hide();
  boton->SetLayout(TButtonLayout::blGlyphRight);
  TTouchBtn* nuevo = item.get();
  // The raw pointer stays valid when the vector grows or shifts, because the item itself lives on
  // the heap and only its unique_ptr moves.
  boton->OnClick = [nuevo](TBitBtnWithColor* b) { nuevo->ButtonClick(b); };
  item->FButton = boton;
  FItems.insert(FItems.begin() + index, std::move(item));
  return nuevo;
}

TTouchBtn* TSetTouchBtn::GetButton(std::int32_t index) const {
  if (index < 0 || index >= Count()) throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
  return FItems[static_cast<std::size_t>(index)].get();
}

// Only records the index, with -1 for none; it changes no colours and calls no handler.
void TSetTouchBtn::Select(std::int32_t index) { FSelectedIndex = index >= 0 && index < Count() ? index : -1; }

// Compares addresses without following them, so a null pointer or one to an erased item simply
// clears the selection.
void TSetTouchBtn::SelectButton(TTouchBtn* item) {
  const auto it = std::find_if(FItems.begin(), FItems.end(), [item](const auto& p) { return p.get() == item; });
  Select(it == FItems.end() ? -1 : static_cast<std::int32_t>(it - FItems.begin()));
}

void TSetTouchBtn::Clear() {
  const bool nombrado = Container && !Container->objectName().isEmpty();
  {
    std::optional<TSuspension> suspension;
    // A container without an object name is cleared with its painting left on.
    if (nombrado) suspension.emplace(Container, false);
    // The list is emptied first: freeing a sub-grid processes events, and the
    // grid must be consistent by then.
    std::vector<std::unique_ptr<TTouchBtn>> items = std::move(FItems);
    FItems.clear();
    FSelectedIndex = -1;
    FPage = 0;
    items.clear();
  }
  // The suspension has ended by now, so the paint it queued is among the events run here.
  ProcesarPendientes();
}

TTouchBtn* TSetTouchBtn::InsertarPaginacion(std::int32_t index, bool siguiente) {
  TTouchBtn* item = InsertButton(index);
  item->Caption = siguiente ? kNext : kPrev;
  item->Hint = siguiente ? ">" : "<";
  TBitBtnWithColor* b = item->FButton;
  b->SetColor(PagingColor);
  b->SetHint(item->Hint);
  TFuente fuente = NuevaFuente();
  fuente.Size = 18;
  fuente.Style = TFuente::fsBold;
  b->SetFuente(fuente);
  b->SetDragHandlers(OnDragOver, OnDragDrop);
  // Replaces the handler set by InsertButton, so a click on a paging button turns the page and
  // does not select the item.
  b->OnClick = [item](TBitBtnWithColor* sender) { item->PagingClick(sender); };
  return item;
}

void TSetTouchBtn::Arrange() {
  const std::uint16_t p = static_cast<std::uint16_t>(Cols * Rows);
  // Runs on success and on failure alike, so PageCount matches the list even after an exception.
  // In both cases the suspension has already ended when the events run.
  auto terminar = [this, p] {
    PageCount = NumeroPaginas(Count(), p);
    ProcesarPendientes();
  };
  try {
    TSuspension suspension(Container, false);
    // Old paging items out, keeping the selection on its item.
    TTouchBtn* seleccionado = Selected();
    std::erase_if(FItems, [](const auto& item) { return item->EsPaginacion(); });
    SelectButton(seleccionado);

    // The positions are computed once, before the first insertion. With 9 cells a page, position 8
    // puts "Next" in the last cell of page 0 and "Prev" at 9, the first cell of page 1.
    for (std::int32_t i : PosicionesPaginacion(p, Count())) {
      // Insertion shifts the items but not FSelectedIndex, so the selected item is kept by pointer
      // and looked up again: with the selection at 10, a pair inserted at 8 moves it to 12.
      seleccionado = Selected();
      InsertarPaginacion(i, true);
      InsertarPaginacion(i + 1, false);
      SelectButton(seleccionado);
    }

    const TCeldas celdas = CalcularCeldas(Container ? Container->width() : 0, Container ? Container->height() : 0,
                                          Margin, Scale, Cols, Rows);
    ButtonWidth = celdas.width;
    ButtonHeight = celdas.height;
    for (std::int32_t j = 0; j < Count(); ++j) {
      TTouchBtn* item = FItems[static_cast<std::size_t>(j)].get();
      TBitBtnWithColor* b = item->FButton;
      if (b == nullptr) continue;
      const TRect r = Celda(celdas, j, Cols, p);
      b->setGeometry(r.left, r.top, r.width, r.height);
      const bool prev = item->Caption == kPrev && b->Hint() == "<";
      const bool next = item->Caption == kNext && b->Hint() == ">";
      if (prev || next) {
        // One small side is enough: a button of 120 by 90 takes the small images.
        TImageList* lista = b->width() <= 100 || b->height() <= 100 ? SmallPagingImages : LargePagingImages;
        if (lista != nullptr) b->SetGlyph(lista->Image(prev ? 0 : 1));
        else b->SetCaption(prev ? "<" : ">");
      } else if (item->Caption != kNext && item->Caption != kPrev && item->Hint != ">" && item->Hint != "<") {
        // Must follow setGeometry, since the picture's fit and its cache name depend on the
        // button's size.
        item->ApplyFace();
      }
    }
  } catch (...) {
    terminar();
    throw;
  }
  terminar();
}

// Does not hide the page on view, so callers run HidePage first. When nothing is selected yet, the
// first item becomes selected without a click.
void TSetTouchBtn::ShowPage(std::uint16_t page) {
  // In 64 bits because the product can exceed 32-bit range: 65535 * 65535 is 4294836225.
  const std::int64_t p = static_cast<std::uint16_t>(Cols * Rows);
  {
    TSuspension suspension(Container, true);
    // With 12 cells, page 2 covers indexes 24 to 35, cut short at the end of the list.
    for (std::int64_t i = p * page; i < p * page + p && i < Count(); ++i)
      if (TBitBtnWithColor* b = FItems[static_cast<std::size_t>(i)]->FButton) b->show();
  }
  FPage = page;
  if (FSelectedIndex < 0 && Count() > 0) Select(0);
}

// FPage is kept, so the same page can be shown again later.
void TSetTouchBtn::HidePage() {
  const std::int64_t p = static_cast<std::uint16_t>(Cols * Rows);
  {
    TSuspension suspension(Container, true);
    // Indexes are checked again at each step: a sub-grid's HidePage processes
    // events, which may change this grid.
    for (std::int64_t i = p * FPage; i < p * FPage + p && i < Count(); ++i) {
      TTouchBtn* item = FItems[static_cast<std::size_t>(i)].get();
      if (item->FButton) item->FButton->hide();
      // Comes last in the step, because the events it runs may free the item.
      if (CascadeHide && FSelectedIndex >= 0 && item->SubSet) item->SubSet->HidePage();
    }
  }
  ProcesarPendientes();
}
