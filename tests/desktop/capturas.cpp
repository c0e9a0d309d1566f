// Pictures of the desktop components for the closing note: run by
// scripts/screenshots.sh under Xvfb, never by the test suite. Writes PNG files
// into the folder named by its first argument.
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <filesystem>
#include <iostream>

#include "business/catalogue/almacen.h"
#include "business/catalogue/articulo.h"
#include "business/config/config_almacen.h"
#include "desktop/catalogo_informes.h"
#include "desktop/dibujos.h"
#include "desktop/image_list.h"
#include "desktop/qt_puente.h"
#include "desktop/seleccion_desglose.h"
#include "desktop/touch_btn.h"
#include "platform/os/small_file.h"
#include "platform/rtl/picture_writers.h"
#include "tests/desktop/desglose_demo.h"
#include "tests/desktop/ficheros_informe.h"
#include "tests/platform/os/temp_dir.h"
#include "tests/qt_support/qt_fixture.h"
#include "tests/support/company_database.h"

namespace {

// The wait keeps the event loop running for 300 ms so the window can be laid out and painted
// before it is grabbed. The path is printed for whoever runs the program.
void Guardar(QWidget& ventana, const std::string& carpeta, const char* nombre) {
  QTest::qWait(300);
  ventana.grab().save(QString::fromStdString(carpeta + "/" + nombre));
  std::cout << carpeta << "/" << nombre << "\n";
}

// A picture for a face: a coloured disc with a letter.
std::string Imagen(const TTempDir& dir, const std::string& nombre, QColor color, QChar letra) {
  QImage imagen(240, 160, QImage::Format_ARGB32);
  // A new QImage holds undefined pixels, so it is cleared before drawing; the area around the disc
  // stays transparent.
  imagen.fill(Qt::transparent);
  {
    // The painter lives in its own block so that it has finished with the image before the pixels
    // are encoded.
    QPainter g(&imagen);
    g.setRenderHint(QPainter::Antialiasing);
    g.setBrush(color);
    g.setPen(Qt::NoPen);
    // A disc 140 wide at (50, 10) has its centre at (120, 80), the middle of the 240 by 160
    // picture; the letter is centred in the same rectangle.
    g.drawEllipse(QRectF(50, 10, 140, 140));
    g.setPen(Qt::white);
    QFont f("DejaVu Sans");
    f.setPixelSize(80);
    f.setBold(true);
    g.setFont(f);
    g.drawText(QRectF(50, 10, 140, 140), Qt::AlignCenter, QString(letra));
  }
  const std::string ruta = dir.Path(nombre);
  ReplaceSmallFile(ruta, EncodePng(RgbaDe(imagen)));
  return ruta;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Without an argument the pictures go to the current folder.
  const std::string carpeta = argc > 1 ? argv[1] : ".";
  TTempDir dir;
  TVistaPaths paths(TCarpetasEspeciales{"", dir.Path("comun"), "", ""});

  QWidget ventana;
  ventana.resize(900, 600);
  // These panels are children of ventana but live on the stack. Being declared after it, they are
  // destroyed first and leave its list of children; the other way round it would try to delete
  // them.
  QWidget categorias(&ventana), informes(&ventana);
  categorias.setObjectName("panelCategorias");
  informes.setObjectName("panelInformes");
  categorias.setGeometry(0, 0, 900, 130);
  // The upper panel is 130 high and a gap of 4 follows, so this one starts at 134 and its 466 fill
  // the window's 600.
  informes.setGeometry(0, 134, 900, 466);

  TImageList flechas(nullptr, 32, 32);
  // Left arrow first, then right: the position in the list is how the paging buttons tell them
  // apart.
  for (QChar c : {QChar(0x25C0), QChar(0x25B6)}) {
    QImage i(32, 32, QImage::Format_ARGB32);
    i.fill(Qt::transparent);
    QPainter g(&i);
    g.setPen(QColor(60, 60, 60));
    QFont f("DejaVu Sans");
    f.setPixelSize(26);
    g.setFont(f);
    g.drawText(i.rect(), Qt::AlignCenter, QString(c));
    flechas.Add(i);
  }

  TSetTouchBtn rejilla;
  rejilla.Paths = &paths;
  rejilla.AppSubFolder = "Varenko lomvera/Holvane ERP";
  rejilla.Container = &categorias;
  // Five places in one row for six groups, so they do not fit on a single page and paging comes
  // into the picture.
  rejilla.Cols = 5;
  rejilla.Rows = 1;
  rejilla.Margin = 3;
  rejilla.ShowCaptions = true;
  rejilla.SmallPagingImages = &flechas;
  rejilla.LargePagingImages = &flechas;
  const struct {
    const char* nombre;
    QColor color;
  } grupos[] = {{"Ventas", QColor(40, 140, 70)},  {"Compras", QColor(40, 90, 170)}, {"Caja", QColor(190, 120, 20)},
                {"Almacén", QColor(120, 70, 160)}, {"Clientes", QColor(180, 50, 60)}, {"Taller", QColor(90, 90, 90)}};
  for (const auto& g : grupos) {
    TTouchBtn* item = rejilla.AddButton();
    item->Caption = g.nombre;
    item->Color = TColorDe(g.color.lighter(170));
    item->SelectedColor = TColorDe(QColor(255, 214, 90));
    item->Font.Size = 10;
    item->Font.Style = TFuente::fsBold;
    // Takes the first byte of the name as its letter, which works because each name here begins
    // with an ASCII letter.
    item->SetPictureFile(Imagen(dir, std::string(g.nombre) + ".png", g.color, QChar(g.nombre[0])));
    // The button owns its set of report buttons; the reference below is only a shorthand and lives
    // as long as the button keeps the set.
    item->SubSet = std::make_unique<TSetTouchBtn>(item);
    TSetTouchBtn& sub = *item->SubSet;
    // The sets of all groups share this one panel, and choosing a group decides whose buttons are
    // seen there.
    sub.Container = &informes;
    sub.Cols = 4;
    sub.Rows = 3;
    sub.Margin = 3;
    sub.ShowCaptions = true;
    sub.PagingColor = TColorDe(QColor(225, 225, 225));
    // 14 buttons against 4 by 3 places, again more than one page holds.
    for (int i = 1; i <= 14; ++i) {
      TTouchBtn* r = sub.AddButton();
      r->Caption = std::string(g.nombre) + " " + std::to_string(i) + "\n\r\n\r'Listado del mes'";
      r->Color = clBtnFace;
      r->Font.Size = 9;
    }
  }
  // Arranged only now that all buttons and their properties are set, first the groups and then the
  // set inside each of them.
  rejilla.Arrange();
  for (int i = 0; i < rejilla.Count(); ++i)
    if (rejilla.GetButton(i)->SubSet) rejilla.GetButton(i)->SubSet->Arrange();
  rejilla.ShowPage(0);
  rejilla.GetButton(0)->SubSet->ShowPage(0);
  ventana.show();
  // Clicks the second group, Compras, as a user would, so the picture shows a chosen group with
  // its own reports.
  rejilla.GetButton(1)->Button()->click();
  Guardar(ventana, carpeta, "rejilla_tactil.png");
  ventana.hide();

  // The report catalogue over a folder of reports and workbooks.
  const std::string raiz = dir.Path("informes");
  std::filesystem::create_directories(raiz);
  std::filesystem::create_directories(dir.Path("propios"));
  std::filesystem::create_directories(dir.Path("comun/Informes"));
  std::string xml = "<RptCategories>";
  int orden = 0;
  for (const auto& g : grupos) {
    // The identifier also serves as file name and as the category of the reports, so it is kept
    // free of accents. The loop that writes the reports repeats the rule and must give the same
    // result.
    const std::string id = std::string(g.nombre) == "Almacén" ? "ALMACEN" : std::string(g.nombre);
    // Uses the pictures written while the button grid was built, so that part has to run first.
    std::filesystem::copy_file(dir.Path(std::string(g.nombre) + ".png"), dir.Path("comun/Informes/" + id + ".png"),
                               std::filesystem::copy_options::overwrite_existing);
    // The order counts from 1, and the colour is written as "$" with eight hexadecimal digits,
    // padded with zeros.
    xml += "<Category><ID>" + id + "</ID><Description>" + g.nombre + "</Description><Order>" + std::to_string(++orden) +
           "</Order><Icon>" + id + ".png</Icon><Color>$" + QString::number(TColorDe(g.color.lighter(170)), 16)
               .rightJustified(8, '0').toStdString() + "</Color></Category>";
  }
  ReplaceSmallFile(raiz + "/categorias.xml", xml + "</RptCategories>");
  const char* titulos[] = {"Resumen diario", "Por familias", "Comparativa anual", "Pendientes", "Márgenes"};
  int n = 0;
  for (const auto& g : grupos) {
    const std::string id = std::string(g.nombre) == "Almacén" ? "ALMACEN" : std::string(g.nombre);
    for (const char* t : titulos) {
      // n is read here before the next line raises it, so the reports numbered 1, 4, 7 and so on
      // get the comment "de este mes".
      const TResumenPrueba r{std::string(g.nombre) + ": " + t, id, "Administración", n % 3 ? "" : "de este mes", ""};
      const std::string nombre = id + "_" + std::to_string(++n);
      // Odd numbers become .rpt files and even ones .xlsx workbooks. Both conditions must agree,
      // or the content would not match the extension.
      ReplaceSmallFile(raiz + "/" + nombre + (n % 2 ? ".rpt" : ".xlsx"), n % 2 ? FicheroCompuesto(r) : LibroOffice(r));
    }
  }
  // Has the same file name as the first general report, so the catalogue meets one name in both
  // folders.
  ReplaceSmallFile(dir.Path("propios/Ventas_1.rpt"), FicheroCompuesto({"Ventas: resumen propio", "Ventas", "", "", ""}));
  // Belongs to no category, to have such a report among the others.
  ReplaceSmallFile(raiz + "/Suelto.rpt", FicheroCompuesto({"Informe sin categoría", "", "", "", ""}));

  QWidget formulario;
  formulario.resize(900, 640);
  QWidget panelCategorias(&formulario), panelInformes(&formulario);
  QLabel rotulo(&formulario), estado(&formulario);
  rotulo.setGeometry(8, 4, 600, 22);
  panelCategorias.setGeometry(0, 28, 900, 130);
  panelInformes.setGeometry(0, 162, 900, 450);
  estado.setGeometry(8, 616, 880, 20);
  TOpenerGrabador opener;
  TReportCatalog catalogo(opener);
  catalogo.Paths = &paths;
  catalogo.AppSubFolder = "Varenko lomvera/Holvane ERP";
  catalogo.OwnerPanelCategories = &panelCategorias;
  catalogo.OwnerPanelReports = &panelInformes;
  catalogo.CaptionLabel = &rotulo;
  catalogo.StatusPanel = &estado;
  catalogo._SetCategoriesCols(5);
  catalogo._SetReportsCols(4);
  catalogo._SetReportsRows(3);
  // This is a copy, so the changes take effect only when it is handed back below.
  TFuente fuente = catalogo.CategoryBtnFont();
  fuente.Size = 10;
  fuente.Style = TFuente::fsBold;
  catalogo._SetCategoryBtnFont(fuente);
  catalogo._SetReportPath(raiz);
  catalogo._SetCustomReportPath(dir.Path("propios"));
  // Called after both folders and the grid sizes are set, since it collects the reports from them.
  catalogo.GetReports();
  formulario.show();
  catalogo.CategoryGrid().GetButton(1)->Button()->click();
  Guardar(formulario, carpeta, "catalogo_informes.png");

  // The breakdown dialog in both layouts, on the demo articles of a company
  // database of the test server.
  TCompanyTestDatabase db("capturas");
  CargarDemoDesgloses(db);
  TConfigAlmacen config("", nullptr, nullptr);
  TAlmacen almacen;
  almacen.Datos().Almacen = "D1";
  almacen.ConsultarAlmacen(db.Query(), true);
  // The article decides the layout: the first is shown as a grid, the second as properties.
  for (const auto& [codigo, nombre] : {std::pair{"DS-LOTE", "seleccion_desglose_rejilla.png"},
                                       std::pair{"DS-TALCOL", "seleccion_desglose_propiedades.png"}}) {
    // A new article for each picture. The dialog keeps pointers to it and to its breakdowns, so
    // the dialog is deleted before the article goes out of scope at the end of the turn.
    TArticulo articulo;
    articulo.Datos().Articulo = codigo;
    articulo.ConsultarCompleto(db.Query(), true);
    auto* dialogo = new TFSeleccionarDesglose;
    dialogo->Articulo = &articulo;
    dialogo->Desgloses = &articulo.GetDesgloses();
    dialogo->Almacen = &almacen;
    dialogo->Configuracion = &config;
    dialogo->BaseDatos = &db.Database();
    dialogo->Transaccion = &db.Transaction();
    dialogo->CantidadLinea = 5;
    dialogo->SetOpcionStock(1);
    // show returns at once, where exec would wait for a user, so the picture can be taken next.
    dialogo->show();
    Guardar(*dialogo, carpeta, nombre);
    delete dialogo;
  }
  return 0;
}
