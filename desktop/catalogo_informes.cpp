/*
 * Turns the report files on disk into two levels of touch buttons and opens, or hands to the
 * owner, the report behind a button. GetReports does the building: it lists the files, groups them
 * by the Subject of their summaries, sorts the groups by category order and fills the grids. The
 * folder setters only store paths and load categories, so a GetReports call must follow them. Each
 * report button carries its path in Hint, which the click and the menu commands read back. Those
 * handlers share FBusy, so one does not start while another is running.
 */
#include "desktop/catalogo_informes.h"

#include <QApplication>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

#include "desktop/image_list.h"
#include "desktop/qt_puente.h"
#include "platform/rtl/text_helpers.h"

namespace fs = std::filesystem;

namespace {

// The error_code overload makes a path that cannot be queried count as absent instead of throwing.
bool Existe(const std::string& ruta) {
  std::error_code error;
  return !ruta.empty() && fs::is_regular_file(ruta, error);
}

// Both split after the last "/": "/a/b.rpt" gives "b.rpt" and "/a/". Without a "/", rfind's npos +
// 1 wraps to 0, so the name is the whole text and the folder is empty.
std::string NombreDe(const std::string& ruta) { return ruta.substr(ruta.rfind('/') + 1); }
std::string CarpetaDe(const std::string& ruta) { return ruta.substr(0, ruta.rfind('/') + 1); }

// The extension in lower case: letter case never decides which reader, icon or
// program a report gets.
std::string Extension(const std::string& ruta) {
  // Only the file name is searched, so a dot in a folder name is not taken for an extension:
  // "/v1.2/informe" gives "", "/v1.2/Informe.XLSX" gives ".xlsx".
  const std::string nombre = NombreDe(ruta);
  const std::size_t punto = nombre.rfind('.');
  return punto == std::string::npos ? std::string() : LowerCase(nombre.substr(punto));
}
bool EsOffice(const std::string& ruta) { return Extension(ruta) == ".xlsx" || Extension(ruta) == ".xlsm"; }
bool EsExcel(const std::string& ruta) { return EsOffice(ruta) || Extension(ruta) == ".xls"; }

// Every regular file below `carpeta` (sub-folders only when asked), each folder's
// files in name order without regard to case before its sub-folders.
void Listar(const fs::path& carpeta, bool subcarpetas, std::vector<std::string>& ficheros) {
  std::vector<std::pair<std::string, std::string>> propios, hijas;  // lower-case key, path
  // A folder that cannot be opened adds no files and raises nothing. Linked sub-folders are
  // skipped, which keeps a link back to a parent from recursing without end.
  std::error_code error;
  for (fs::directory_iterator it(carpeta, error), fin; !error && it != fin; it.increment(error)) {
    const std::string ruta = it->path().string();
    std::error_code e;
    if (it->is_regular_file(e)) propios.emplace_back(LowerCase(NombreDe(ruta)), ruta);
    else if (subcarpetas && it->is_directory(e) && !it->is_symlink(e)) hijas.emplace_back(LowerCase(NombreDe(ruta)), ruta);
  }
  // Names that differ only in case have equal keys; the path, second in the pair, then decides.
  std::sort(propios.begin(), propios.end());
  std::sort(hijas.begin(), hijas.end());
  for (auto& [clave, ruta] : propios) ficheros.push_back(std::move(ruta));
  for (auto& [clave, ruta] : hijas) Listar(ruta, true, ficheros);
}

std::string Absoluta(const std::string& carpeta) {
  std::string ruta = fs::absolute(carpeta).string();
  // The final "/" is relied on elsewhere: file names are appended directly, and EnCarpetaPropia
  // compares whole folder strings.
  if (ruta.empty() || ruta.back() != '/') ruta += '/';
  return ruta;
}

// Wraps the text in single quotes and doubles those inside: O'Neil becomes 'O''Neil'.
std::string QuotedStr(const std::string& texto) {
  std::string out = "'";
  for (char c : texto) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

// Holds Busy while a handler runs; clears it on every way out, unless the
// handler took the catalogue with it.
class TOcupado {
 public:
  TOcupado(TReportCatalog* catalogo, bool& ocupado) : FCatalogo(catalogo), FOcupado(ocupado) { FOcupado = true; }
  ~TOcupado() {
    // FOcupado refers to a member of the catalogue, so it is written only while the QPointer shows
    // that the catalogue still exists.
    if (FCatalogo) FOcupado = false;
  }
  TOcupado(const TOcupado&) = delete;
  TOcupado& operator=(const TOcupado&) = delete;

 private:
  QPointer<TReportCatalog> FCatalogo;
  bool& FOcupado;
};

// The hourglass while the reload runs.
class TCursorEspera {
 public:
  TCursorEspera() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TCursorEspera() { QApplication::restoreOverrideCursor(); }
  TCursorEspera(const TCursorEspera&) = delete;
  TCursorEspera& operator=(const TCursorEspera&) = delete;
};

}  // namespace

IXMLRptCategoriesType& CurrentRptCategories() {
  static IXMLRptCategoriesType actual;
  return actual;
}

TReportCatalog::TReportCatalog(IOpener& opener, QObject* owner)
    : QObject(owner),
      FOpener(opener),
      FCategoryBtnFont(NuevaFuente()),
      FReportBtnFont(NuevaFuente()),
      FCategoryGrid(std::make_unique<TSetTouchBtn>()),
      FPopup(std::make_unique<TPopupMenu>()) {
  FBuildActions();
}

TReportCatalog::~TReportCatalog() {
  // The buttons go first, while the members their click handlers reach through `this` still exist.
  FCategoryGrid.reset();
  FClearReportList();
}

void TReportCatalog::FBuildActions() {
  auto accion = [this](const char* nombre, const char* texto, void (TReportCatalog::*ejecutar)(QObject*)) {
    auto* a = new QAction(QString::fromUtf8(texto), this);
    // The object name is more than a label: InformeDelMenu and FOpenSourceReportUpdate compare it,
    // and a different name would make the command do nothing.
    a->setObjectName(nombre);
    connect(a, &QAction::triggered, this, [this, a, ejecutar] { (this->*ejecutar)(a); });
    return a;
  };
  acEditReport = accion("acEditReport", "Editar Informe", &TReportCatalog::FEditReportExecute);
  acOpenReport = accion("acOpenReport", "Abrir Informe", &TReportCatalog::FOpenReportExecute);
  acOpenSourceReport = accion("acOpenSourceReport", "Abrir Informe Original", &TReportCatalog::FOpenSourceReportExecute);
  acRefresh = accion("acRefresh", "Recargar", &TReportCatalog::FRefreshExecute);
  acRefresh->setShortcut(Qt::Key_F5);
  FPopup->addAction(acEditReport);
  FPopup->addAction(acOpenReport);
  FPopup->addAction(acOpenSourceReport);
  // Whether the source command shows depends on the button under the pointer, so it is decided at
  // each opening of the menu.
  connect(FPopup.get(), &QMenu::aboutToShow, this, [this] { FOpenSourceReportUpdate(acOpenSourceReport); });
}

void TReportCatalog::_SetReportPath(const std::string& folder) {
  std::error_code error;
  if (folder.empty() || !fs::is_directory(folder, error))
    throw ECatalogoInformes("Directorio " + folder + " no existente");
  FReportPath = Absoluta(folder);
  // The separator is doubled, as the categories path always was.
  const std::string fichero = FReportPath + "/" + CategoriesFileName;
  if (!Existe(fichero)) throw ECatalogoInformes("Fichero de categorías " + fichero + " no existente");
  Categories = LoadRptCategories(fichero);
  CurrentRptCategories() = Categories;
}

void TReportCatalog::_SetCustomReportPath(const std::string& folder) {
  std::error_code error;
  if (folder.empty() || !fs::is_directory(folder, error))
    throw ECatalogoInformes("Directorio " + folder + " no existente");
  FCustomReportPath = Absoluta(folder);
}

void TReportCatalog::_SetSearchCriteria(const std::string& text) {
  // Compared after trimming, so typing a space around the same text does not reload. The new text
  // is stored before GetReports because the filter reads it from the field.
  const std::string criterio(Trim(text));
  if (criterio == FSearchCriteria) return;
  FSearchCriteria = criterio;
  GetReports();
}

bool TReportCatalog::_ReportFitsCriteria(const TLineasResumen& summary) const {
  // A substring search without regard to case over five summary lines: "vent" finds the title
  // "Informe de Ventas". Empty criteria accept every report.
  const std::string criterio = UpperCase(Trim(FSearchCriteria));
  if (criterio.empty()) return true;
  for (const char* linea : {"Subject", "Title", "Author", "Comments", "KeyWords"})
    if (UpperCase(ValorResumen(summary, linea)).find(criterio) != std::string::npos) return true;
  return false;
}

std::string TReportCatalog::_GetReportIcon(const std::string& path) const {
  // "/i/ventas.rpt" gives "/i/ventas", and "/i/ventas.png" is tried first. The size check keeps
  // the unsigned subtraction from wrapping on a path shorter than 4 characters.
  const std::string base = path.substr(0, path.size() >= 4 ? path.size() - 4 : 0);
  for (const char* ext : {".png", ".ico", ".jpg", ".bmp"})
    if (Existe(base + ext)) return base + ext;
  return {};
}

IXMLCategoryType TReportCatalog::FindCategory(const std::string& key) const {
  const IXMLRptCategoriesType& categorias = CurrentRptCategories();
  if (!categorias) return nullptr;
  for (std::int32_t i = 0; i < categorias->Count(); ++i) {
    IXMLCategoryType c = categorias->Category(i);
    if (c->ID() == key) return c;
  }
  return nullptr;
}

bool TReportCatalog::EnCarpetaPropia(const std::string& path) const {
  // The folder must match exactly: with "/c/" as custom folder, "/c/a.rpt" belongs to it and
  // "/c/x/a.rpt" does not.
  return !FCustomReportPath.empty() && CarpetaDe(path) == FCustomReportPath;
}

void TReportCatalog::GetReports() {
  ReportCount = 0;
  FClearReportList();
  FCategoryGrid->Clear();
  // Restores the cursor on every way out, also when a summary reader throws.
  const TCursorEspera espera;

  std::vector<std::string> ficheros;
  if (!FReportPath.empty()) Listar(FReportPath, IncludeSubfolders, ficheros);
  TLineasResumen resumen;
  // The extension loop is the outer one, so within a category .rpt files come first, then .xls,
  // .xlsm and .xlsx, each in folder order. ends_with lets a file match just one of them: "a.xlsx"
  // does not end with ".xls".
  for (const char* ext : {".rpt", ".xls", ".xlsm", ".xlsx"}) {
    for (const std::string& fichero : ficheros) {
      if (LowerCase(NombreDe(fichero)).ends_with(ext) == false) continue;
      // A replacement copy in the custom folder takes the standard file's place.
      std::string ruta = fichero;
      // The custom folder is not listed itself; it is only asked for names found under
      // FReportPath.
      if (!FCustomReportPath.empty() && Existe(FCustomReportPath + NombreDe(fichero))) ruta = FCustomReportPath + NombreDe(fichero);
      // The same split as EsOffice makes in LlenarCategoria: .xlsx and .xlsm go to
      // Office_GetSummary, .rpt and .xls to CRPEGetSummary.
      if (std::string_view(ext).starts_with(".xlsm") || std::string_view(ext) == ".xlsx") Office_GetSummary(ruta, resumen);
      else CRPEGetSummary(ruta, resumen);
      const std::string clave = ValorResumen(resumen, "Subject");
      // The filter works on the summary, so a changed search text means reading the files again.
      if (!_ReportFitsCriteria(resumen)) continue;
      // Keys group without regard to case; the first report found gives the group its spelling,
      // which is the one FindCategory receives later.
      const std::string claveBaja = LowerCase(clave);
      auto it = std::find_if(FReportLists.begin(), FReportLists.end(),
                             [&](const auto& e) { return LowerCase(e.first) == claveBaja; });
      if (it == FReportLists.end()) FReportLists.push_back({clave, {ruta}});
      else it->second.push_back(ruta);
    }
  }

  TSetTouchBtn& grid = *FCategoryGrid;
  grid.Paths = Paths;
  grid.AppSubFolder = AppSubFolder;
  grid.Container = OwnerPanelCategories;
  grid.ShowCaptions = true;
  grid.Cols = FCategoriesCols;
  grid.Rows = FCategoriesRows;
  grid.Margin = 3;
  grid.PagingColor = CategoriesDefBtnColor;
  // The F5 shortcut needs a widget that holds the action. Adding it again on each reload does not
  // duplicate it.
  if (OwnerPanelCategories) OwnerPanelCategories->addAction(acRefresh);

  // By the categories' Order, a key without a category as 0.
  std::vector<std::pair<std::int32_t, std::size_t>> orden;
  for (std::size_t i = 0; i < FReportLists.size(); ++i) {
    const IXMLCategoryType c = FindCategory(FReportLists[i].first);
    orden.emplace_back(c ? c->Order() : 0, i);
  }
  // Orders 2, none and 1 give the pairs (2,0), (0,1), (1,2), sorted to groups 1, 2, 0: the group
  // without a category leads. Being stable, the sort keeps equal orders as they were found.
  std::stable_sort(orden.begin(), orden.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::pair<std::string, std::vector<std::string>>> ordenadas;
  for (const auto& [o, i] : orden) ordenadas.push_back(std::move(FReportLists[i]));
  FReportLists = std::move(ordenadas);

  for (const auto& [clave, rutas] : FReportLists) {
    TTouchBtn* item = grid.AddButton();
    item->Id = clave;
    if (const IXMLCategoryType c = FindCategory(clave)) {
      item->Caption = c->Description();
      item->SetPictureFile(Paths->GetCommonAppDataPath() + "/Informes/" + c->Icon());
      try {
        // A colour text that StringToColor rejects costs only the colour; the category keeps its
        // caption and picture.
        item->Color = StringToColor(c->Color());
      } catch (const std::exception&) {
        item->Color = CategoriesDefBtnColor;
      }
    } else {
      const std::string_view recortada = Trim(clave);
      // A subject that is empty or only blanks still gets a readable button.
      item->Caption = recortada.empty() ? "SIN CATEGORÍA" : std::string(recortada);
      item->Color = CategoriesDefBtnColor;
    }
    item->Font = FCategoryBtnFont;
    item->SetOnClick([this](QObject* sender) { FBtnCategClick(sender); });
    item->SubSet = std::make_unique<TSetTouchBtn>(item);
    TSetTouchBtn& informes = *item->SubSet;
    informes.Container = OwnerPanelReports;
    informes.ShowCaptions = true;
    informes.Margin = 3;
    informes.Cols = FReportsCols;
    informes.Rows = FReportsRows;
    LlenarCategoria(*item, rutas, resumen);
  }

  if (CaptionLabel) CaptionLabel->setText(QString::fromStdString(Caption + " " + std::to_string(ReportCount)));
  // Both levels are arranged once all buttons exist, and only then is the first page of the
  // categories and of the first category's reports shown.
  grid.Arrange();
  for (std::int32_t i = 0; i < grid.Count(); ++i)
    if (grid.GetButton(i)->SubSet) grid.GetButton(i)->SubSet->Arrange();
  grid.ShowPage(0);
  if (grid.Count() > 0 && grid.GetButton(0)->SubSet) grid.GetButton(0)->SubSet->ShowPage(0);
  // A null sender will do, as the method asks the grid for the selected button. This brings the
  // status text up to date after a reload.
  FBtnCategClick(nullptr);
}

// Adds one button per path. The summaries are read a second time because the first pass kept only
// the paths; `resumen` is a reused buffer.
void TReportCatalog::LlenarCategoria(TTouchBtn& item, const std::vector<std::string>& paths, TLineasResumen& resumen) {
  for (const std::string& ruta : paths) {
    TTouchBtn* r = item.SubSet->AddButton();
    r->Id = ruta;
    try {
      if (EsOffice(ruta)) Office_GetSummary(ruta, resumen);
      else CRPEGetSummary(ruta, resumen);
      // Title "Ventas" with comments "Por mes" gives Ventas, blank lines, then 'Por mes'. The line
      // breaks are added even without a title, hence the trimmed test below before falling back to
      // the file name.
      std::string caption = ValorResumen(resumen, "Title") + "\n\r\n\r";
      const std::string comentarios = ValorResumen(resumen, "Comments");
      if (!Trim(comentarios).empty()) caption += QuotedStr(comentarios);
      r->Caption = Trim(caption).empty() ? NombreDe(ruta) : caption;
      if (EnCarpetaPropia(ruta)) r->Caption += " (*)";
      r->SetPictureFile(_GetReportIcon(ruta));
    } catch (const std::exception&) {
      // A summary that fails at this point does not stop the reload: the button shows its path,
      // still opens the report and is counted.
      r->Caption = "***\r\n" + ruta;
    }
    r->Font = FReportBtnFont;
    r->Color = ReportBtnColor;
    // More than a tooltip: FReportClick and the menu commands take the path to open from the
    // button's hint.
    r->Hint = ruta;
    // The menu and the hot image belong to the button widget, so they are set only when there is
    // one.
    if (TBitBtnWithColor* b = r->Button()) {
      b->PopupMenu = FPopup.get();
      if (EsExcel(ruta)) {
        b->Images = Iconos16;
        b->HotImageIndex = 0;
        b->ImageMargin = 3;
      }
    }
    r->SetOnClick([this](QObject* sender) { FReportClick(sender); });
    ++ReportCount;
  }
}

void TReportCatalog::FBtnCategClick(QObject*) {
  TTouchBtn* seleccionado = FCategoryGrid->Selected();
  if (!StatusPanel || seleccionado == nullptr || !seleccionado->SubSet) return;
  StatusPanel->setText(QString::fromStdString("Mostrando " + std::to_string(seleccionado->SubSet->ItemCount()) +
                                              " informe(s) de la categoría '" + seleccionado->Caption + "'"));
}

TBitBtnWithColor* TReportCatalog::BotonDelMenu() const {
  // Looked for among the report buttons: the menu itself lies over the point.
  if (!OwnerPanelReports) return nullptr;
  // childAt expects panel coordinates, hence the conversion from the screen point. Anything there
  // that is not a button of this class yields null.
  auto* boton = dynamic_cast<TBitBtnWithColor*>(
      OwnerPanelReports->childAt(OwnerPanelReports->mapFromGlobal(FPopup->PopupPoint)));
  return boton != nullptr && boton->isEnabled() ? boton : nullptr;
}

void TReportCatalog::Abrir(const std::string& path, const TOnSelectReport& handler) {
  if (EsExcel(path)) {
    FOpener.Abrir(path);  // its answer is not looked at
    return;
  }
  // `handler` refers to a member such as OnReportClick, which the call may replace, or destroy
  // along with the catalogue; the copy keeps the running function alive.
  const TOnSelectReport copia = handler;
  copia(EventSender, path);
}

void TReportCatalog::FReportClick(QObject* sender) {
  // A click that arrives while a handler runs its own event loop, in a dialog for instance, is
  // dropped.
  if (FBusy) return;
  const TOcupado ocupado(this, FBusy);
  auto* boton = dynamic_cast<TBitBtnWithColor*>(sender);
  if (boton == nullptr || !OnReportClick) return;
  Abrir(boton->Hint(), OnReportClick);
}

std::optional<std::string> TReportCatalog::InformeDelMenu(QObject* sender, const char* accion,
                                                          const TOnSelectReport& handler) const {
  // A null `accion` accepts any sender, which is how the edit command calls it.
  if (accion != nullptr && (sender == nullptr || sender->objectName() != accion)) return std::nullopt;
  TBitBtnWithColor* boton = BotonDelMenu();
  if (boton == nullptr || !handler) return std::nullopt;
  // Returned as a copy, so the path outlives the button if a handler clears the grids.
  return boton->Hint();
}

void TReportCatalog::FEditReportExecute(QObject* sender) {
  if (FBusy) return;
  const TOcupado ocupado(this, FBusy);
  // Because this goes through Abrir, a workbook goes to the opener and OnReportEdit is not called
  // for it. The handler must still be assigned for the command to run.
  if (const auto ruta = InformeDelMenu(sender, nullptr, OnReportEdit)) Abrir(*ruta, OnReportEdit);
}

void TReportCatalog::FOpenReportExecute(QObject* sender) {
  if (FBusy) return;
  const TOcupado ocupado(this, FBusy);
  if (const auto ruta = InformeDelMenu(sender, "acOpenReport", OnReportClick)) Abrir(*ruta, OnReportClick);
}

// The standard copy of a replaced report, handed to the owner even when it is a
// workbook.
void TReportCatalog::FOpenSourceReportExecute(QObject* sender) {
  if (FBusy) return;
  const TOcupado ocupado(this, FBusy);
  std::optional<std::string> ruta = InformeDelMenu(sender, "acOpenSourceReport", OnReportClick);
  if (!ruta) return;
  if (EnCarpetaPropia(*ruta)) ruta = FReportPath + NombreDe(*ruta);
  // Copied for the same reason as in Abrir. The direct call passes over the opener, so workbooks
  // reach the owner too.
  const TOnSelectReport manejador = OnReportClick;
  manejador(EventSender, *ruta);
}

void TReportCatalog::FOpenSourceReportUpdate(QObject* sender) {
  auto* accion = qobject_cast<QAction*>(sender);
  if (accion == nullptr || accion->objectName() != "acOpenSourceReport") return;
  TBitBtnWithColor* boton = BotonDelMenu();
  // Shown only on a replacement copy; for other reports the command would open the same file as
  // "Abrir Informe".
  accion->setVisible(boton != nullptr && EnCarpetaPropia(boton->Hint()));
}
