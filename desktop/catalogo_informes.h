// TReportCatalog: the report files of a folder as two levels of touch buttons,
// one per category (the Subject of each report's summary) and, for the selected
// category, one per report. The categories file gives each category its caption,
// order, picture and colour. A custom folder may hold replacement copies of
// standard reports (same file name): the copy is read and opened instead, and
// its button is marked " (*)". A click opens an Excel workbook with the
// desktop's default program and hands any other report to the owner.
//
// Paths use "/"; ReportPath and CustomReportPath are absolute and end with "/".
// Main (window) thread only; see TSetTouchBtn for the events processed meanwhile.
#pragma once

#include <QAction>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "desktop/boton_color.h"
#include "desktop/categorias_informe.h"
#include "desktop/resumen_informe.h"
#include "desktop/touch_btn.h"
#include "platform/os/opener.h"
#include "platform/os/special_folders.h"
#include "platform/rtl/colors.h"
#include "platform/rtl/font.h"

class TImageList;

// The owner opens or edits a report: the sender (EventSender) and the report's
// full path.
using TOnSelectReport = std::function<void(QObject* sender, const std::string& reportName)>;

// A folder or categories file that is not there.
class ECatalogoInformes : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The categories document most recently loaded by any catalogue: category lookups
// of every catalogue use it.
IXMLRptCategoriesType& CurrentRptCategories();

class TReportCatalog : public QObject {
 public:
  // `opener` opens workbooks (IOpener::Abrir with the absolute path) and must
  // outlive the catalogue.
  explicit TReportCatalog(IOpener& opener, QObject* owner = nullptr);
  ~TReportCatalog() override;

  std::uint16_t CategoriesCols() const { return FCategoriesCols; }
  std::uint16_t CategoriesRows() const { return FCategoriesRows; }
  std::uint16_t ReportsCols() const { return FReportsCols; }
  std::uint16_t ReportsRows() const { return FReportsRows; }
  // 0 is stored as 1. None reloads.
  void _SetCategoriesCols(std::uint16_t v) { FCategoriesCols = std::max<std::uint16_t>(v, 1); }
  void _SetCategoriesRows(std::uint16_t v) { FCategoriesRows = std::max<std::uint16_t>(v, 1); }
  void _SetReportsCols(std::uint16_t v) { FReportsCols = std::max<std::uint16_t>(v, 1); }
  void _SetReportsRows(std::uint16_t v) { FReportsRows = std::max<std::uint16_t>(v, 1); }

  std::string CategoriesFileName = "categorias.xml";
  std::string Caption = "INFORMES DISPONIBLES:";
  QPointer<QLabel> CaptionLabel;
  QPointer<QWidget> OwnerPanelCategories;
  QPointer<QWidget> OwnerPanelReports;
  TColor ReportBtnColor = clBtnFace;
  TColor CategoriesDefBtnColor = clBtnFace;
  const TFuente& CategoryBtnFont() const { return FCategoryBtnFont; }
  const TFuente& ReportBtnFont() const { return FReportBtnFont; }
  void _SetCategoryBtnFont(const TFuente& font) { FCategoryBtnFont = font; }
  void _SetReportBtnFont(const TFuente& font) { FReportBtnFont = font; }
  TImageList* Iconos16 = nullptr;
  TOnSelectReport OnReportClick;
  TOnSelectReport OnReportEdit;

  const std::string& ReportPath() const { return FReportPath; }
  const std::string& CustomReportPath() const { return FCustomReportPath; }
  const std::string& SearchCriteria() const { return FSearchCriteria; }
  // Raises ECatalogoInformes("Directorio <folder> no existente") for a missing
  // folder, changing nothing; else stores the folder and loads its categories
  // file, raising ECatalogoInformes("Fichero de categorías <file> no existente")
  // when it is missing (the folder stays set, the categories loaded before stay
  // in use). No reload.
  void _SetReportPath(const std::string& folder);
  // "Directorio <folder> no existente" for a missing folder. No reload.
  void _SetCustomReportPath(const std::string& folder);
  // Stores the trimmed text and reloads when it changed.
  void _SetSearchCriteria(const std::string& text);
  bool IncludeSubfolders = false;
  // Receives "Mostrando %i informe(s) de la categoría '%s'".
  QPointer<QLabel> StatusPanel;
  QObject* EventSender = nullptr;
  std::int32_t ReportCount = 0;
  IXMLRptCategoriesType Categories;

  // The grids' picture cache: Paths->CommonAppFolder(AppSubFolder). Category
  // pictures are looked for in Paths' common application-data folder, "Informes".
  const TVistaPaths* Paths = &VistaPaths();
  std::string AppSubFolder;

  TSetTouchBtn& CategoryGrid() { return *FCategoryGrid; }
  // Each category key (compared without regard to case) with its report paths.
  const std::vector<std::pair<std::string, std::vector<std::string>>>& ReportLists() const { return FReportLists; }
  bool Busy() const { return FBusy; }

  QAction* acEditReport;
  QAction* acOpenReport;
  QAction* acOpenSourceReport;
  QAction* acRefresh;
  TPopupMenu& PopupMenu() { return *FPopup; }

  // Rebuilds both levels of buttons from the folders. A report whose summary
  // cannot be read stops it with the reader's error, both grids left empty.
  void GetReports();
  void FClearReportList() { FReportLists.clear(); }
  bool _ReportFitsCriteria(const TLineasResumen& summary) const;
  // The first of <path without its last 4 characters>.png, .ico, .jpg, .bmp that
  // exists; "" when none does.
  std::string _GetReportIcon(const std::string& path) const;
  // The first category whose ID equals `key` exactly; none without categories.
  IXMLCategoryType FindCategory(const std::string& key) const;

  void FBtnCategClick(QObject* sender);
  void FReportClick(QObject* sender);
  void FEditReportExecute(QObject* sender);
  void FOpenReportExecute(QObject* sender);
  void FOpenSourceReportExecute(QObject* sender);
  void FOpenSourceReportUpdate(QObject* sender);
  void FRefreshExecute(QObject*) { GetReports(); }

 private:
  void FBuildActions();
  // The enabled button under the point the popup menu was last opened at.
  TBitBtnWithColor* BotonDelMenu() const;
  // The path of that button's report when a menu command may run: `handler`
  // assigned, the sending action named `accion` (when one is given) and a report
  // button under the point.
  std::optional<std::string> InformeDelMenu(QObject* sender, const char* accion, const TOnSelectReport& handler) const;
  bool EnCarpetaPropia(const std::string& path) const;
  // Opens a workbook through the opener, hands any other report to `handler`.
  void Abrir(const std::string& path, const TOnSelectReport& handler);
  void LlenarCategoria(TTouchBtn& item, const std::vector<std::string>& paths, TLineasResumen& resumen);

  IOpener& FOpener;
  std::uint16_t FCategoriesCols = 5, FCategoriesRows = 1, FReportsCols = 5, FReportsRows = 8;
  TFuente FCategoryBtnFont;
  TFuente FReportBtnFont;
  std::string FReportPath;
  std::string FCustomReportPath;
  std::string FSearchCriteria;
  std::unique_ptr<TSetTouchBtn> FCategoryGrid;
  std::vector<std::pair<std::string, std::vector<std::string>>> FReportLists;
  std::unique_ptr<TPopupMenu> FPopup;
  bool FBusy = false;
};
