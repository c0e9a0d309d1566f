// The touch-button grid: large buttons laid out on a container in pages of Cols
// x Rows cells. Where the items do not fit one page, paging items are inserted:
// the last cell of a full page becomes "Next" and the first of the following
// page "Prev". An item shows a picture fitted to its button, or its caption; its
// picture is scaled once per button size and kept in the cache folder
// (common application data / application sub-folder / pics_cache). An item may
// own a sub-grid, shown while the item is selected (two-level menus).
//
// Main (window) thread only. Clear, Arrange, HidePage and a click process
// pending window events while they run, so other handlers may run in between.
#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/boton_color.h"
#include "platform/os/special_folders.h"
#include "platform/rtl/colors.h"
#include "platform/rtl/font.h"

class TImageList;
class TSetTouchBtn;

using TNotifyEvent = std::function<void(QObject* sender)>;

// Face colour of an item whose Color is clNone: red 218, green 193, blue 18.
inline constexpr TColor kColorCaraDefecto = 1229274;

class TTouchBtn {
 public:
  explicit TTouchBtn(TSetTouchBtn* owner);
  ~TTouchBtn();
  TTouchBtn(const TTouchBtn&) = delete;
  TTouchBtn& operator=(const TTouchBtn&) = delete;

  std::string Id;  // for the owner; the grid never reads it
  std::string Caption;
  std::string Hint;
  TColor Color = clNone;
  TColor SelectedColor = clNone;  // clNone: no highlight
  TFuente Font;
  TButtonLayout Layout = TButtonLayout::blGlyphLeft;
  std::unique_ptr<TSetTouchBtn> SubSet;
  QImage Glyph;  // a ready-made glyph, used instead of a picture file
  TSetTouchBtn* const Owner;

  TBitBtnWithColor* Button() const { return FButton; }
  const std::string& PictureFile() const { return FPictureFile; }
  const std::string& CachedFile() const { return FCachedFile; }
  const TNotifyEvent& OnClick() const { return FOnClick; }

  // Stores the picture and names its cached copy for the button's size now.
  void SetPictureFile(const std::string& file);
  void SetOnClick(TNotifyEvent handler) { FOnClick = std::move(handler); }
  // Paints the item's look onto its button. A picture that cannot be shown is
  // reported in a message box; the button keeps what was set before.
  void ApplyFace();
  // Writes a scaled picture to CachedFile in the format of its extension (JPEG,
  // GIF, BMP; nothing for others). A failure is reported in a message box.
  void SaveCache(const QImage& bitmap);

  void ButtonClick(QObject* sender);
  void PagingClick(QObject* sender);

 private:
  friend class TSetTouchBtn;
  bool EsPaginacion() const;
  // The face colour when not selected.
  TColor ColorNormal() const { return Color == clNone ? kColorCaraDefecto : Color; }
  void CaraConImagen(const std::string& fuente, bool enCache);

  QPointer<TBitBtnWithColor> FButton;
  std::string FPictureFile;
  std::string FCachedFile;
  TNotifyEvent FOnClick;
  // Lives as long as the item: a click that processes pending events checks it
  // before going on.
  std::shared_ptr<int> FVida = std::make_shared<int>(0);
};

class TSetTouchBtn {
 public:
  // A top-level grid.
  TSetTouchBtn();
  // The sub-grid of `parentItem`; it takes the cache location of the item's grid.
  explicit TSetTouchBtn(TTouchBtn* parentItem);
  ~TSetTouchBtn();
  TSetTouchBtn(const TSetTouchBtn&) = delete;
  TSetTouchBtn& operator=(const TSetTouchBtn&) = delete;

  QPointer<QWidget> Container;
  std::int32_t Cols = 0;
  std::int32_t Rows = 0;
  std::uint16_t Margin = 0;
  double Scale = 1.0;
  bool ShowCaptions = false;
  TColor PagingColor = clBtnFace;
  // Index 0 "Prev", 1 "Next"; small for paging buttons of at most 100 pixels in
  // width or height, large for others.
  TImageList* SmallPagingImages = nullptr;
  TImageList* LargePagingImages = nullptr;
  bool CascadeHide = false;
  TNotifyEvent OnPageChange;
  TDragOverEvent OnDragOver;
  TDragDropEvent OnDragDrop;
  TTouchBtn* const ParentItem;

  // Where scaled pictures are kept: Paths->CommonAppFolder(AppSubFolder) +
  // "/pics_cache/".
  const TVistaPaths* Paths;
  std::string AppSubFolder;
  std::string CacheFolder() const;

  std::uint16_t ButtonWidth = 0;
  std::uint16_t ButtonHeight = 0;
  std::int32_t PageCount = 1;

  std::int32_t Count() const { return static_cast<std::int32_t>(FItems.size()); }
  std::int32_t SelectedIndex() const { return FSelectedIndex; }
  TTouchBtn* Selected() const { return FSelectedIndex < 0 ? nullptr : FItems[FSelectedIndex].get(); }
  std::int32_t Page() const { return FPage; }

  TTouchBtn* AddButton() { return InsertButton(Count()); }
  // A new item with its hidden button on Container, at `index` (0..Count).
  TTouchBtn* InsertButton(std::int32_t index);
  // Raises std::out_of_range("List index out of bounds (<index>)") outside the list.
  TTouchBtn* GetButton(std::int32_t index) const;
  std::int32_t PageSize() const { return Cols * Rows; }
  // Items that are not paging items (meaningful after Arrange).
  std::int32_t ItemCount() const { return Count() - 2 * PageCount + 2; }
  void Select(std::int32_t index);
  void SelectButton(TTouchBtn* item);

  // Frees every item with its button, font, sub-grid and glyph.
  void Clear();
  // Rebuilds the paging items, sizes and places every button and paints the
  // faces; shows nothing. Raises ERejilla when paging is needed on pages of
  // fewer than 3 cells (before any item is inserted).
  void Arrange();
  void ShowPage(std::uint16_t page);
  void HidePage();

 private:
  friend class TTouchBtn;
  TTouchBtn* InsertarPaginacion(std::int32_t index, bool siguiente);

  std::vector<std::unique_ptr<TTouchBtn>> FItems;
  std::int32_t FSelectedIndex = -1;
  std::int32_t FPage = 0;
};
