/*
 * Runs a report catalogue against real folders in a temporary directory and checks what it lists,
 * how it captions and groups it, and where a click ends up. A test writes report files, then
 * categorias.xml, then sets the report folder, and reads the result from two levels of buttons:
 * one per category, whose SubSet holds the reports, each with its file path as Id. Setting the
 * folder loads the categories, while the reports are listed by GetReports, a changed search text
 * or the refresh action. Opened workbooks are recorded by opener, other reports reach the
 * OnReportClick callback.
 */
#include "desktop/catalogo_informes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <filesystem>

#include "desktop/image_list.h"
#include "desktop/qt_puente.h"
#include "platform/os/small_file.h"
#include "platform/rtl/picture_writers.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/xml_seguro.h"
#include "tests/desktop/ficheros_informe.h"
#include "tests/platform/os/temp_dir.h"
#include "tests/qt_support/qt_fixture.h"

namespace fs = std::filesystem;

namespace {

// The entries are built to tell rules apart. CAJA comes twice, with Order 1 and 0, so its place
// and colour show which entry won. COMPRAS (3) stands before ALMACEN (2), so file order and Order
// differ. 255 and $000000FF are two spellings of one colour, "rojizo" is none, and "ventas " with
// its trailing blank and Order -5 would jump to the front if it were matched to "ventas".
const char* kCategorias =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><RptCategories>"
    "<Category><ID>CAJA</ID><Description>Caja</Description><Order>1</Order><Icon>caja.png</Icon><Color>clRed</Color></Category>"
    "<Category><ID>CAJA</ID><Description>Caja 2</Description><Order>0</Order><Icon>x.png</Icon><Color>clBlue</Color></Category>"
    "<Category><ID>COMPRAS</ID><Description>Compras</Description><Order>3</Order><Icon>c.png</Icon><Color>255</Color></Category>"
    "<Category><ID>ALMACEN</ID><Description>Almacén</Description><Order>2</Order><Icon>a.png</Icon><Color>$000000FF</Color></Category>"
    "<Category><ID>TALLER</ID><Description>Taller</Description><Order>4</Order><Icon>t.png</Icon><Color>rojizo</Color></Category>"
    "<Category><ID>ventas </ID><Description>No</Description><Order>-5</Order><Icon>n.png</Icon><Color>clLime</Color></Category>"
    "</RptCategories>";

class CatalogTest : public ::testing::Test {
 protected:
  CatalogTest() : paths(TCarpetasEspeciales{"", dir.Path("comun"), "", ""}), catalogo(opener) {
    // The loaded categories are reached through a free function and so are not part of the
    // fixture; without this reset a test could find those of the test before it.
    CurrentRptCategories() = nullptr;
    fs::create_directories(dir.Path("informes"));
    fs::create_directories(dir.Path("propios"));
    ventana.resize(1000, 700);
    categorias.setParent(&ventana);
    informes.setParent(&ventana);
    categorias.setObjectName("panelCategorias");
    informes.setObjectName("panelInformes");
    categorias.setGeometry(0, 0, 1000, 120);
    informes.setGeometry(0, 130, 1000, 570);
    catalogo.Paths = &paths;
    catalogo.AppSubFolder = "Varenko lomvera/Holvane ERP";
    catalogo.OwnerPanelCategories = &categorias;
    catalogo.OwnerPanelReports = &informes;
    catalogo.CaptionLabel = &etiqueta;
    catalogo.StatusPanel = &estado;
    // No entry of kCategorias uses this colour, so a button that has it must have fallen back to
    // the default.
    catalogo.CategoriesDefBtnColor = clAqua;
    catalogo._SetCategoriesCols(8);
    catalogo._SetReportsCols(4);
    catalogo._SetReportsRows(3);
    // Shown last because Qt keeps a child hidden when it is added to a window already visible;
    // panels attached beforehand appear together with it.
    ventana.show();
  }

  // Returns the full path, which tests later compare with a button's Id or with what was opened.
  std::string Fichero(const std::string& ruta, const std::string& bytes) {
    ReplaceSmallFile(dir.Path(ruta), bytes);
    return dir.Path(ruta);
  }
  // Writes a report, the extension picking the container: .xlsx, .xlsm and .XLSX become Office
  // workbooks, the rest, .xls included, compound files. ends_with minds case, hence the separate
  // upper-case test. The overload with one argument looks a listed report up instead.
  std::string Informe(const std::string& ruta, const TResumenPrueba& r) {
    const bool office = ruta.ends_with("xlsx") || ruta.ends_with("xlsm") || ruta.ends_with("XLSX");
    return Fichero(ruta, office ? LibroOffice(r) : FicheroCompuesto(r));
  }
  // The file has to be written before the folder is set, since _SetReportPath throws when
  // categorias.xml is missing. No report is listed yet: a reload must follow.
  void Cargar(const std::string& categoriasXml = kCategorias) {
    Fichero("informes/categorias.xml", categoriasXml);
    catalogo._SetReportPath(dir.Path("informes"));
  }

  std::vector<std::string> Categorias() {
    std::vector<std::string> out;
    TSetTouchBtn& g = catalogo.CategoryGrid();
    for (int i = 0; i < g.Count(); ++i) out.push_back(g.GetButton(i)->Caption);
    return out;
  }
  // Gives the first match only, which matters for "SIN CATEGORÍA", a caption that can occur twice.
  // Callers use the result unchecked, so the caption must be in the grid.
  TTouchBtn* Categoria(const std::string& caption) {
    TSetTouchBtn& g = catalogo.CategoryGrid();
    for (int i = 0; i < g.Count(); ++i)
      if (g.GetButton(i)->Caption == caption) return g.GetButton(i);
    return nullptr;
  }
  // The report item of that path (across categories).
  TTouchBtn* Informe(const std::string& ruta) {
    TSetTouchBtn& g = catalogo.CategoryGrid();
    // SubSet may be null, so the inner loop tests it before asking for its count.
    for (int i = 0; i < g.Count(); ++i)
      for (int j = 0; g.GetButton(i)->SubSet && j < g.GetButton(i)->SubSet->Count(); ++j)
        if (g.GetButton(i)->SubSet->GetButton(j)->Id == ruta) return g.GetButton(i)->SubSet->GetButton(j);
    return nullptr;
  }
  // Shows the report's category and opens the popup menu over its button.
  TBitBtnWithColor* MenuSobre(const std::string& ruta) {
    // The path must belong to a listed report, as the result is used without a null check.
    TTouchBtn* r = Informe(ruta);
    // Goes from the report to the category that owns it and clicks that, so its reports are the
    // ones on display before the button's position is taken.
    r->Owner->ParentItem->Button()->click();
    TBitBtnWithColor* b = r->Button();
    // No menu is really opened. The test sets the point where it would have popped up, the middle
    // of the button in screen coordinates, and runs the update handler itself; the actions
    // triggered afterwards work on the report under that point.
    catalogo.PopupMenu().PopupPoint = b->mapToGlobal(b->rect().center());
    catalogo.FOpenSourceReportUpdate(catalogo.acOpenSourceReport);
    return b;
  }

  // Members are built in this order and destroyed in reverse: paths needs dir, and catalogo comes
  // last so that the opener, panels and labels it points to outlive it.
  TTempDir dir;
  TVistaPaths paths;
  TOpenerGrabador opener;
  QWidget ventana;
  // Declared after ventana so that they are destroyed first and leave its list of children;
  // otherwise ventana would try to delete objects that were not allocated with new.
  QWidget categorias, informes;
  QLabel etiqueta, estado;
  TReportCatalog catalogo;
};

TEST_F(CatalogTest, GroupsCaptionsAndCategories) {
  // The first text of the summary becomes the caption, the second names the category and the
  // fourth is the remark shown in quotes.
  Informe("informes/Cierre.rpt", {"Cierre", "CAJA", "", "de caja", ""});
  Informe("propios/Cierre.rpt", {"Cierre propio", "CAJA", "", "", ""});
  Informe("propios/SoloPropio.rpt", {"Solo", "CAJA", "", "", ""});
  Informe("informes/Pedidos.xls", {"Pedidos", "COMPRAS", "", "it's", ""});
  Informe("informes/Stock.xlsx", {"Stock", "ALMACEN", "", "", ""});
  Informe("informes/Partes.rpt", {"", "TALLER", "", "", ""});
  Informe("informes/Semana.rpt", {"Ventas semana", "ventas", "", "", ""});
  Informe("informes/Ventas.rpt", {"Ventas", "VENTAS", "", "", ""});
  Informe("informes/Blanco.rpt", {"Blanco", "  ", "", "", ""});
  Informe("informes/Vacio.rpt", {"Vacío", "", "", "", ""});
  Informe("informes/MAYOR.XLSX", {"Mayor", "ventas", "", "", ""});
  Fichero("informes/notas.txt", "no es un informe");
  // A 2 by 2 image with four bytes a pixel takes 16 bytes, hence the size of the vector.
  // Cierre.jpg and Cierre.bmp need only exist, since their report is replaced and _GetReportIcon
  // is merely asked for the path.
  const std::string png = EncodePng(TRgbaImage{2, 2, std::vector<std::uint8_t>(16, 200)});
  Fichero("informes/Ventas.png", png);
  Fichero("informes/Ventas.ico", "i");
  Fichero("informes/Cierre.jpg", "j");
  Fichero("informes/Cierre.bmp", "b");
  Fichero("informes/Stock..png", png);
  Cargar();
  catalogo._SetCustomReportPath(dir.Path("propios"));
  catalogo.GetReports();

  // Order 0 (no category) first, in the order met; then by Order. Subjects that
  // differ in case are one category keyed by the first met ("ventas"), and the
  // "ventas " entry does not apply to it; blank and empty Subjects are
  // "SIN CATEGORÍA"; the first "CAJA" entry wins.
  EXPECT_EQ(Categorias(), (std::vector<std::string>{"SIN CATEGORÍA", "ventas", "SIN CATEGORÍA", "Caja", "Almacén",
                                                    "Compras", "Taller"}));
  // Red comes from the first CAJA entry; the second would have given blue and, with Order 0, a
  // place among the categories without an entry.
  EXPECT_EQ(Categoria("Caja")->Color, clRed);
  EXPECT_EQ(Categoria("Compras")->Color, clRed);  // 255
  EXPECT_EQ(Categoria("Almacén")->Color, clRed);  // $000000FF
  EXPECT_EQ(Categoria("Taller")->Color, clAqua);  // no such colour: the default
  // The "ventas " entry would have given lime and n.png, so the default colour and the empty
  // picture both show that it was not applied.
  EXPECT_EQ(Categoria("ventas")->Color, clAqua);
  // Only the path is checked, built from the common folder, "Informes" and the entry's Icon: the
  // test writes no caja.png there.
  EXPECT_EQ(Categoria("Caja")->PictureFile(), dir.Path("comun") + "/Informes/caja.png");
  EXPECT_EQ(Categoria("ventas")->PictureFile(), "");

  const std::string cierre = dir.Path("propios/Cierre.rpt");
  // The custom copy stands in for the standard report of the same file name and is marked with
  // (*). Title and remark are joined by "\n\r\n\r", which stays even when the remark is empty, as
  // for "Mayor". A remark is quoted with its apostrophes doubled, so it's becomes 'it''s'. Without
  // a title the bare file name is the whole caption.
  EXPECT_EQ(Informe(cierre)->Caption, "Cierre propio\n\r\n\r (*)");
  EXPECT_EQ(Informe(dir.Path("informes/Cierre.rpt")), nullptr);
  // A custom report with no standard counterpart is not listed: the custom folder replaces reports
  // but does not add any.
  EXPECT_EQ(Informe(dir.Path("propios/SoloPropio.rpt")), nullptr);
  EXPECT_EQ(Informe(dir.Path("informes/Pedidos.xls"))->Caption, "Pedidos\n\r\n\r'it''s'");
  EXPECT_EQ(Informe(dir.Path("informes/Partes.rpt"))->Caption, "Partes.rpt");
  EXPECT_EQ(Informe(dir.Path("informes/MAYOR.XLSX"))->Caption, "Mayor\n\r\n\r");
  // Icons: .png before .ico, .jpg before .bmp, "Stock..png" for a workbook.
  EXPECT_EQ(Informe(dir.Path("informes/Ventas.rpt"))->PictureFile(), dir.Path("informes/Ventas.png"));
  EXPECT_EQ(Informe(cierre)->PictureFile(), "");  // icons are looked for beside the copy
  EXPECT_EQ(catalogo._GetReportIcon(dir.Path("informes/Cierre.rpt")), dir.Path("informes/Cierre.jpg"));
  EXPECT_EQ(Informe(dir.Path("informes/Stock.xlsx"))->PictureFile(), dir.Path("informes/Stock..png"));
  EXPECT_EQ(Informe(dir.Path("informes/Pedidos.xls"))->PictureFile(), "");

  // Eleven reports were written. SoloPropio.rpt is left out and the two Cierre.rpt count once,
  // which leaves 9; notas.txt and the pictures do not count.
  EXPECT_EQ(catalogo.ReportCount, 9);
  EXPECT_EQ(etiqueta.text(), "INFORMES DISPONIBLES: 9");
  // The reload shows the first category without a click. Blank and empty subjects share a caption
  // but stay two categories, so this one holds a single report.
  EXPECT_EQ(estado.text(), "Mostrando 1 informe(s) de la categoría 'SIN CATEGORÍA'");
  Categoria("ventas")->Button()->click();
  // Semana.rpt and MAYOR.XLSX say "ventas" and Ventas.rpt says "VENTAS", which makes 3 in one
  // category.
  EXPECT_EQ(estado.text(), "Mostrando 3 informe(s) de la categoría 'ventas'");
}

TEST_F(CatalogTest, SearchesTheSummaries) {
  Informe("informes/A.rpt", {"Ventas del mes", "X", "", "", ""});
  Informe("informes/B.rpt", {"Compras", "X", "", "", ""});
  Informe("informes/C.xlsx", {"Caja", "X", "", "", "ventas"});
  Cargar();
  // Blanks around the text are dropped and case is ignored: A.rpt matches by its title and C.xlsx
  // by the last text of its summary, while B.rpt does not match. The change of text alone causes
  // the reload.
  catalogo._SetSearchCriteria(" ventas ");
  EXPECT_EQ(catalogo.SearchCriteria(), "ventas");
  EXPECT_EQ(catalogo.ReportCount, 2);
  // The same text again does not reload: a new report stays unseen until then.
  Informe("informes/D.rpt", {"ventas", "X", "", "", ""});
  catalogo._SetSearchCriteria("ventas");
  EXPECT_EQ(catalogo.ReportCount, 2);
  catalogo.acRefresh->trigger();
  EXPECT_EQ(catalogo.ReportCount, 3);
  // An empty text lifts the filter, so B.rpt joins the other three.
  catalogo._SetSearchCriteria("");
  EXPECT_EQ(catalogo.ReportCount, 4);
}

TEST_F(CatalogTest, EmptyFoldersSizesAndPaths) {
  // A column count below 1 is raised to 1; the 8 is put back before anything is laid out.
  catalogo._SetCategoriesCols(0);
  EXPECT_EQ(catalogo.CategoriesCols(), 1);
  catalogo._SetCategoriesCols(8);
  Cargar();
  catalogo.GetReports();
  EXPECT_EQ(etiqueta.text(), "INFORMES DISPONIBLES: 0");
  EXPECT_EQ(catalogo.CategoryGrid().Count(), 0);

  try {
    catalogo._SetReportPath(dir.Path("no-existe"));
    // Reached only when nothing was thrown. The try block is used because the message is checked
    // too, which EXPECT_THROW cannot do.
    ADD_FAILURE();
  } catch (const ECatalogoInformes& e) {
    EXPECT_EQ(std::string(e.what()), "Directorio " + dir.Path("no-existe") + " no existente");
  }
  // A missing folder is refused before anything changes, so the previous one remains, stored with
  // a closing slash.
  EXPECT_EQ(catalogo.ReportPath(), dir.Path("informes") + "/");
  EXPECT_THROW(catalogo._SetCustomReportPath(dir.Path("no-existe")), ECatalogoInformes);
  // A folder without its categories file stays set; the categories stay.
  fs::create_directories(dir.Path("otros"));
  try {
    catalogo._SetReportPath(dir.Path("otros"));
    ADD_FAILURE();
  } catch (const ECatalogoInformes& e) {
    // The double slash is expected: the stored folder already ends in one and the message adds
    // another.
    EXPECT_EQ(std::string(e.what()), "Fichero de categorías " + dir.Path("otros") + "//categorias.xml no existente");
  }
  EXPECT_EQ(catalogo.ReportPath(), dir.Path("otros") + "/");
  EXPECT_TRUE(catalogo.FindCategory("CAJA"));
  // A categories file with an external entity is refused and changes nothing.
  Fichero("otros/categorias.xml", "<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><RptCategories/>");
  EXPECT_THROW(catalogo._SetReportPath(dir.Path("otros")), EXmlRechazado);
  EXPECT_TRUE(catalogo.FindCategory("CAJA"));
  // Lookup by ID is exact, with neither blanks trimmed nor case folded.
  EXPECT_FALSE(catalogo.FindCategory("CAJA "));
  EXPECT_FALSE(catalogo.FindCategory("caja"));
}

TEST_F(CatalogTest, ReadErrorsOfTheReload) {
  Informe("informes/A.rpt", {"A", "CAJA", "", "", ""});
  Fichero("informes/Roto.rpt", "no es un almacenamiento");
  Cargar();
  // One report whose summary cannot be read stops the reload; both grids stay empty.
  EXPECT_THROW(catalogo.GetReports(), EStructuredStorage);
  EXPECT_EQ(catalogo.CategoryGrid().Count(), 0);
  // Qt returns null when no override cursor is active, so this proves that the cursor is restored
  // on the way out of a failed reload too.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // Removed so that the next failure can only come from the Order.
  fs::remove(dir.Path("informes/Roto.rpt"));
  // An Order that is not an integer stops it too.
  Cargar("<RptCategories><Category><ID>CAJA</ID><Order>uno</Order></Category></RptCategories>");
  // Cargar itself goes through: the text of Order is converted when the reports are listed, not
  // when the file is loaded.
  EXPECT_THROW(catalogo.GetReports(), EConvertError);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(CatalogTest, ClicksMenusAndTheOpener) {
  const std::string rpt = Informe("informes/Ventas.rpt", {"Ventas", "CAJA", "", "", ""});
  const std::string xls = Informe("informes/Libro.xls", {"Libro", "CAJA", "", "", ""});
  const std::string mayor = Informe("informes/MAYOR.XLSX", {"Mayor", "CAJA", "", "", ""});
  Informe("informes/Cierre.rpt", {"Cierre", "CAJA", "", "", ""});
  const std::string propio = Informe("propios/Cierre.rpt", {"Cierre propio", "CAJA", "", "", ""});
  Cargar();
  catalogo._SetCustomReportPath(dir.Path("propios"));
  catalogo.GetReports();

  // Unassigned: nothing happens, workbooks included.
  Informe(rpt)->Button()->click();
  Informe(xls)->Button()->click();
  // Workbooks go to the opener and not to OnReportClick, yet without that callback they are not
  // opened either.
  EXPECT_TRUE(opener.Abiertos().empty());

  QObject remitente;
  // This object is what both callbacks receive as their first argument, in place of the button
  // clicked.
  catalogo.EventSender = &remitente;
  std::vector<std::pair<QObject*, std::string>> abiertos, editados;
  catalogo.OnReportClick = [&](QObject* s, const std::string& r) { abiertos.emplace_back(s, r); };
  catalogo.OnReportEdit = [&](QObject* s, const std::string& r) { editados.emplace_back(s, r); };
  Informe(rpt)->Button()->click();
  Informe(xls)->Button()->click();
  Informe(mayor)->Button()->click();  // upper-case extension: still a workbook
  EXPECT_EQ(abiertos, (std::vector<std::pair<QObject*, std::string>>{{&remitente, rpt}}));
  EXPECT_EQ(opener.Abiertos(), (std::vector<std::string>{xls, mayor}));

  // "Abrir Informe Original" shows only on a replaced report and hands over the
  // standard copy.
  MenuSobre(rpt);
  EXPECT_FALSE(catalogo.acOpenSourceReport->isVisible());
  MenuSobre(propio);
  EXPECT_TRUE(catalogo.acOpenSourceReport->isVisible());
  // Both actions act on the report the menu was placed over, whose Id is the custom copy: this one
  // opens the standard file it replaces, acOpenReport the copy itself.
  catalogo.acOpenSourceReport->trigger();
  EXPECT_EQ(abiertos.back().second, dir.Path("informes/Cierre.rpt"));
  catalogo.acOpenReport->trigger();
  EXPECT_EQ(abiertos.back().second, propio);
  catalogo.acEditReport->trigger();
  EXPECT_EQ(editados, (std::vector<std::pair<QObject*, std::string>>{{&remitente, propio}}));
  MenuSobre(xls);
  // Editing a workbook goes to the opener as well; editados keeps its single entry.
  catalogo.acEditReport->trigger();
  EXPECT_EQ(opener.Abiertos().back(), xls);
  // Only the actions of their own name run the open handlers.
  catalogo.FOpenReportExecute(catalogo.acEditReport);
  // The three are xls, mayor and xls again from the edit. The handler called with another action
  // as its sender has added none.
  EXPECT_EQ(opener.Abiertos().size(), 3u);
}

TEST_F(CatalogTest, BusyDropsClicksThatArriveMeanwhile) {
  const std::string a = Informe("informes/A.rpt", {"A", "CAJA", "", "", ""});
  const std::string b = Informe("informes/B.rpt", {"B", "CAJA", "", "", ""});
  Cargar();
  catalogo.GetReports();
  std::vector<std::string> abiertos;
  catalogo.OnReportClick = [&](QObject*, const std::string& r) {
    abiertos.push_back(r);
    // The owner's handler runs a nested loop, in which a second click arrives.
    QEventLoop bucle;
    // Queued before exec, so it runs inside the nested loop while the first click is still being
    // handled. The quit is needed for exec to return; had the second click been accepted, abiertos
    // would also hold b.
    QTimer::singleShot(0, [&] {
      Informe(b)->Button()->click();
      EXPECT_TRUE(catalogo.Busy());
      bucle.quit();
    });
    bucle.exec();
  };
  Informe(a)->Button()->click();
  EXPECT_EQ(abiertos, (std::vector<std::string>{a}));
  EXPECT_FALSE(catalogo.Busy());

  catalogo.OnReportClick = [](QObject*, const std::string&) { throw std::runtime_error("falla el dueño"); };
  // The handler is called directly because the exception then reaches the test. Busy must be
  // cleared on this path too, or later clicks would be dropped.
  EXPECT_THROW(catalogo.FReportClick(Informe(a)->Button()), std::runtime_error);
  EXPECT_FALSE(catalogo.Busy());
  // Through the button, the error is shown as the application shows one.
  TRespuestaModal respuesta;
  Informe(a)->Button()->click();
  EXPECT_EQ(respuesta.Texto(), "falla el dueño");
  EXPECT_FALSE(catalogo.Busy());
}

TEST_F(CatalogTest, HostileNamesListAndOpenLiterally) {
  // Each name would change if it passed through a shell, were read as an option or were trimmed:
  // quotes, a leading dash, leading dots, a line break and outer blanks.
  const std::vector<std::string> nombres = {"comillas \"dobles\" y 'simples'.xlsx", "-rf.xlsx", "..x.xls",
                                            "salto\nde línea.xlsm", "  blancos  .xlsx"};
  std::vector<std::string> rutas;
  for (const std::string& n : nombres) rutas.push_back(Informe("informes/" + n, {"T", "CAJA", "", "", ""}));
  // Written by hand because Cargar would set the absolute folder, and this test needs to pass a
  // relative one.
  Fichero("informes/categorias.xml", kCategorias);
  // A relative folder is stored absolute.
  const fs::path relativa = fs::relative(dir.Path("informes"), fs::current_path());
  catalogo._SetReportPath(relativa.string());
  EXPECT_EQ(catalogo.ReportPath().front(), '/');
  catalogo.GetReports();
  EXPECT_EQ(catalogo.ReportCount, static_cast<int>(nombres.size()));
  // The reports are all workbooks and the callback does nothing, but a click is ignored while none
  // is assigned.
  catalogo.OnReportClick = [](QObject*, const std::string&) {};
  for (const std::string& n : nombres) {
    // Joining the two works because ReportPath ends in a slash.
    TTouchBtn* r = Informe(catalogo.ReportPath() + n);
    ASSERT_NE(r, nullptr) << n;
    r->Button()->click();
    EXPECT_EQ(opener.Abiertos().back(), catalogo.ReportPath() + n);
    // The stored folder may still hold ".." parts from the relative path, so both sides are
    // resolved before they are compared.
    EXPECT_EQ(fs::weakly_canonical(opener.Abiertos().back()), fs::weakly_canonical(dir.Path("informes/" + n)));
  }
}

}  // namespace
