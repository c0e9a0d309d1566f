/*
 * Drives the breakdown dialog TFSeleccionarDesglose as a user would, over a demo company database
 * shared by the tests of a suite. A test makes a dialog with Nuevo, sets its options, shows it
 * with Mostrar, then reads the in-memory table or the property lists. A closed dialog deletes
 * itself later, from the event loop, so tests wait for the QPointer to become null before opening
 * another. Changes to the database stay in an open transaction that the fixture rolls back; the
 * ContadorTest cases commit, and therefore restore the counter themselves.
 */
#include "desktop/seleccion_desglose.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "business/catalogue/almacen.h"
#include "business/catalogue/articulo.h"
#include "business/catalogue/conjunto_desgloses.h"
#include "business/catalogue/magnitud.h"
#include "business/catalogue/propiedad.h"
#include "business/config/config_almacen.h"
#include "business/config/config_storage.h"
#include "business/documents/albaran_venta.h"
#include "business/documents/parte_inventario.h"
#include "business/documents/parte_transferencia.h"
#include "business/documents/pedido_cliente.h"
#include "business/lines/linea_transferencia.h"
#include "desktop/rejilla_datos.h"
#include "desktop/valores_consecutivos.h"
#include "tests/desktop/desglose_demo.h"
#include "platform/os/special_folders.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/datetime_text.h"
#include "platform/rtl/number_text.h"
#include "tests/platform/os/temp_dir.h"
#include "tests/qt_support/qt_fixture.h"
#include "tests/support/company_database.h"

namespace {

using TFilas = std::vector<std::pair<std::string, std::string>>;  // value, stock

class SeleccionDesgloseTest : public ::testing::Test {
 protected:
  // ConteoTest and ContadorTest inherit this pair, so googletest runs it once for each suite and
  // db_ holds one database at a time.
  static void SetUpTestSuite() {
    db_ = new TCompanyTestDatabase("dforms");
    CargarDemoDesgloses(*db_);
  }
  static void TearDownTestSuite() {
    delete db_;
    db_ = nullptr;
  }

  SeleccionDesgloseTest()
      : storage(db_->Database(), db_->Transaction()),
        config("", &storage, nullptr),
        paths(TCarpetasEspeciales{dir.Path("usuario"), dir.Path("comun"), "", ""}),
        ventanas(AbrirAlmacenVentanas(paths, "Varenko lomvera/Holvane ERP")) {
    config.NDecimales = 2;
  }
  // A test that fails midway leaves its dialog open, so it is closed here and awaited while the
  // articles, warehouses and storage it points to still exist. Then uncommitted changes are
  // dropped and a new transaction is started, because the next test expects one to be open.
  ~SeleccionDesgloseTest() override {
    if (dialogo) dialogo->acClose->trigger();
    Esperar([this] { return dialogo.isNull(); }, std::chrono::seconds(2));
    if (db_->Transaction().InTransaction()) db_->Transaction().Rollback();
    db_->Transaction().StartTransaction();
  }

  TArticulo& Articulo(const std::string& codigo) {
    // The dialog works on an article with its properties' values loaded, hence the second query
    // per property. The objects sit behind unique_ptr, so references handed out earlier survive
    // the growth of the vector.
    auto a = std::make_unique<TArticulo>();
    a->Datos().Articulo = codigo;
    EXPECT_EQ(a->ConsultarCompleto(db_->Query(), true), 1) << codigo;
    for (int i = 0; i < a->GetPropiedades().GetCount(); ++i)
      a->GetPropiedades().GetPropiedad(i).CargarValores(db_->Query(), codigo);
    articulos.push_back(std::move(a));
    return *articulos.back();
  }
  TAlmacen* Almacen(const std::string& codigo) {
    auto a = std::make_unique<TAlmacen>();
    a->Datos().Almacen = codigo;
    EXPECT_EQ(a->ConsultarAlmacen(db_->Query(), true), 1);
    almacenes.push_back(std::move(a));
    return almacenes.back().get();
  }
  // A dialog on `articulo`, not yet shown; its layout is kept only `conVentanas`.
  TFSeleccionarDesglose& Nuevo(TArticulo& articulo, TAlmacen* almacen = nullptr, bool conVentanas = false) {
    // The QPointer follows only the latest dialog, so the previous one has to be gone before
    // another is made. Options such as Linea or NuevosValores are set by the test between this
    // call and Mostrar.
    dialogo = new TFSeleccionarDesglose(nullptr, conVentanas ? ventanas.get() : nullptr);
    dialogo->Articulo = &articulo;
    dialogo->Desgloses = &articulo.GetDesgloses();
    dialogo->Almacen = almacen;
    dialogo->Configuracion = &config;
    dialogo->BaseDatos = &db_->Database();
    dialogo->Transaccion = &db_->Transaction();
    return *dialogo;
  }
  // Keyboard focus is delivered only to the active window, so the tests that move the focus or
  // send keys rely on this wait.
  void Mostrar() {
    dialogo->show();
    QApplication::setActiveWindow(dialogo);
    EXPECT_TRUE(QTest::qWaitForWindowActive(dialogo));
  }
  // Pairs column 0 with the formatted text of column 3; a table not yet open counts as no rows.
  TFilas Filas() const {
    TFilas filas;
    TTablaMemoria& t = *dialogo->mdsValores;
    if (!t.Active()) return filas;
    for (int f = 0; f < t.RecordCount(); ++f)
      filas.emplace_back(std::get<std::string>(t.Valor(f, 0)), t.TextoCampo(3, t.Valor(f, 3)));
    return filas;
  }
  // Column 2 as numbers, with -1 standing for a row whose quantity holds no number.
  std::vector<double> Cantidades() const {
    std::vector<double> out;
    for (int f = 0; f < dialogo->mdsValores->RecordCount(); ++f) {
      const auto* v = std::get_if<double>(&dialogo->mdsValores->Valor(f, 2));
      out.push_back(v ? *v : -1);
    }
    return out;
  }
  // Gives null when the layout has no list for that property, so tests check it before use.
  QComboBox* Lista(int i) const { return dialogo->findChild<QComboBox*>(QString("cb_prop_%1").arg(i)); }
  QStringList Items(QComboBox* c) const {
    QStringList out;
    for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
    return out;
  }
  // Types a row into the grid's table as the grid would.
  void Escribir(const std::string& valor, double cantidad) {
    // One call may leave more than one new row when consecutive values are generated, and the
    // stored value may differ from the typed one, such as L-NUEVO for l-nuevo.
    TTablaMemoria& t = *dialogo->mdsValores;
    t.Append();
    t.Set("VALOR_PROP", valor);
    t.Set("CANTIDAD", cantidad);
    t.Post();
  }

  static TCompanyTestDatabase* db_;
  // Declaration order matters: config takes the address of storage, paths is built from dir and
  // ventanas from paths.
  TAppDBStorage storage;
  TConfigAlmacen config;
  TTempDir dir;
  TVistaPaths paths;
  std::unique_ptr<TAppStorage> ventanas;
  std::vector<std::unique_ptr<TArticulo>> articulos;
  std::vector<std::unique_ptr<TAlmacen>> almacenes;
  QPointer<TFSeleccionarDesglose> dialogo;
};

TCompanyTestDatabase* SeleccionDesgloseTest::db_ = nullptr;

TEST_F(SeleccionDesgloseTest, LayoutsByPropertiesAndCounterMode) {
  // One property gives the tall grid layout; counter mode swaps it for a single control in a lower
  // window, unless SeleccionLibre is set as well. Two properties give one control each without any
  // option.
  struct Caso { const char* articulo; bool porContador; bool libre; int alto; bool rejilla; int controles; } casos[] = {
      {"DS-TALLA", false, false, 600, true, 0},
      {"DS-TALLA", true, false, 375, false, 1},
      {"DS-TALLA", true, true, 600, true, 0},
      {"DS-TALCOL", false, false, 375, false, 2},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.articulo) + (c.porContador ? " por contador" : "") + (c.libre ? " libre" : ""));
    TFSeleccionarDesglose& d = Nuevo(Articulo(c.articulo));
    d.ValoresPorContador = c.porContador;
    d.SeleccionLibre = c.libre;
    Mostrar();
    EXPECT_EQ(d.height(), c.alto);
    EXPECT_EQ(d.pnGridValores->isVisible(), c.rejilla);
    EXPECT_EQ(static_cast<int>(d.Controles.size()), c.controles);
    EXPECT_EQ(d.LReferencia->text().toStdString(), c.articulo);
    EXPECT_EQ(d.windowTitle(), "Seleccionar Desglose");
    d.acClose->trigger();
    ASSERT_TRUE(Esperar([this] { return dialogo.isNull(); }, std::chrono::seconds(2)));
  }
}

TEST_F(SeleccionDesgloseTest, WithoutAnArticleClosesCancelled) {
  // The dialog has to close by itself here, or exec would never return.
  dialogo = new TFSeleccionarDesglose(nullptr, ventanas.get());
  EXPECT_EQ(dialogo->exec(), TFBaseForm::mrCancel);
}

// The second list offers only the colours that form a breakdown with the size,
// once the first list loses the focus.
TEST_F(SeleccionDesgloseTest, ListsRestrictEachOtherAfterFocusLeaves) {
  TFSeleccionarDesglose& d = Nuevo(Articulo("DS-TALCOL"));
  Mostrar();
  ASSERT_NE(Lista(1), nullptr);
  // Properties come in code order: colour, then size.
  EXPECT_EQ(Items(Lista(0)), (QStringList{"", "ROJO", "AZUL"}));
  EXPECT_EQ(Items(Lista(1)), (QStringList{"", "S", "M"}));
  Lista(0)->setFocus();
  Lista(0)->hidePopup();
  Lista(0)->setCurrentIndex(2);  // AZUL
  EXPECT_EQ(Items(Lista(1)), (QStringList{"", "S", "M"})) << "not before the focus leaves";
  Lista(1)->setFocus();
  // Polled, because the refill may arrive with a later event. In the demo data AZUL combines only
  // with S, so M drops out.
  ASSERT_TRUE(Esperar([&] { return Items(Lista(1)) == QStringList({"", "S"}); }, std::chrono::seconds(2)))
      << Items(Lista(1)).join(",").toStdString();
  Lista(1)->hidePopup();
  d.ActualizarAcciones();
  EXPECT_FALSE(d.acOk->isEnabled()) << "a list is still empty";
  Lista(1)->setCurrentIndex(1);
  d.ActualizarAcciones();
  EXPECT_TRUE(d.acOk->isEnabled());
}

// Without dynamic values the fill works out no stock: the rows show none and take
// no bound, so quantities can be typed even without negative stock.
TEST_F(SeleccionDesgloseTest, StockOptionsWithAndWithoutADocumentWarehouse) {
  storage.WriteBool("Stock\\StockNegPropDinManual", false);
  // With warehouse D1 each higher option adds one size. Without a warehouse the options are
  // disabled and the group reads 0 although 2 was asked for, yet all three sizes are listed.
  struct Caso { bool conAlmacen; int opcion; std::vector<std::string> valores; bool habilitadas; } casos[] = {
      {true, 0, {"S"}, true},
      {true, 1, {"S", "M"}, true},
      {true, 2, {"S", "M", "L"}, true},
      {false, 2, {"S", "M", "L"}, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.opcion) + (c.conAlmacen ? " D1" : " sin almacén"));
    TFSeleccionarDesglose& d = Nuevo(Articulo("DS-TALLA"), c.conAlmacen ? Almacen("D1") : nullptr);
    d.SetOpcionStock(c.opcion);
    Mostrar();
    std::vector<std::string> valores;
    for (const auto& [valor, stock] : Filas()) {
      valores.push_back(valor);
      EXPECT_EQ(stock, "") << valor;
    }
    EXPECT_EQ(valores, c.valores);
    EXPECT_EQ(d.rgOpciones->isEnabled(), c.habilitadas);
    if (!c.habilitadas) {
      EXPECT_EQ(d.OpcionStock(), 0);
    }
    d.mdsValores->First();
    d.mdsValores->Set("CANTIDAD", 7.0);
    d.mdsValores->Post();
    EXPECT_EQ(d.mdsValores->AsFloat("CANTIDAD"), 7.0);
    EXPECT_TRUE(d.mdsValores->IsNull("MAXVALUE"));
    d.acClose->trigger();
    ASSERT_TRUE(Esperar([this] { return dialogo.isNull(); }, std::chrono::seconds(2)));
  }
}

TEST_F(SeleccionDesgloseTest, QuantityIsCappedAtTheAvailableStock) {
  storage.WriteBool("Stock\\StockNegPropDinManual", false);
  TFSeleccionarDesglose& d = Nuevo(Articulo("DS-LOTE"), Almacen("D2"));
  d.SetOpcionStock(0);
  Mostrar();
  EXPECT_EQ(Filas(), (TFilas{{"L20260002", "5,00"}}));
  d.mdsValores->Set("CANTIDAD", 8.0);
  // The cap applies on the assignment, before Post: 8 typed against 5 in stock becomes 5.
  EXPECT_EQ(d.mdsValores->AsFloat("CANTIDAD"), 5.0);
  d.mdsValores->Post();

  // With negative stock allowed the bound is empty.
  d.acClose->trigger();
  ASSERT_TRUE(Esperar([this] { return dialogo.isNull(); }, std::chrono::seconds(2)));
  storage.WriteBool("Stock\\StockNegPropDinManual", true);
  // A second dialog is opened after the setting changed, so the new value is in place from its
  // start. It stays open with an unposted row for the fixture to close.
  TFSeleccionarDesglose& e = Nuevo(Articulo("DS-LOTE"), Almacen("D2"));
  e.SetOpcionStock(0);
  Mostrar();
  e.mdsValores->Set("CANTIDAD", 8.0);
  EXPECT_EQ(e.mdsValores->AsFloat("CANTIDAD"), 8.0);
}

TEST_F(SeleccionDesgloseTest, ConsecutiveValuesFromTheFirst) {
  // A quantity of n asks for n values of quantity 1 each. The trailing digits count up and keep
  // their zero padding, so 098 and 099 lead to 100; they grow a digit when full, and a value
  // without digits gets 1 appended.
  struct Caso { const char* valor; double cantidad; std::vector<std::string> valores; } casos[] = {
      {"LOT098", 3, {"LOT098", "LOT099", "LOT100"}},
      {"A0009", 3, {"A0009", "A0010", "A0011"}},
      {"999999999", 2, {"999999999", "1000000000"}},
      {"ABC", 2, {"ABC", "ABC1"}},
      {"L7", 1, {"L7"}},
      {"L1234567890123456789", 2, {"L1234567890123456789"}},  // 19 digits: nothing
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.valor);
    TFSeleccionarDesglose& d = Nuevo(Articulo("DS-TALLA"));
    d.NuevosValores = true;
    d.cbGenAuto->setChecked(true);
    Mostrar();
    EXPECT_TRUE(Filas().empty());
    EXPECT_FALSE(d.rgOpciones->isEnabled());
    Escribir(c.valor, c.cantidad);
    std::vector<std::string> valores;
    for (const auto& f : Filas()) valores.push_back(f.first);
    EXPECT_EQ(valores, c.valores);
    if (c.valores.size() > 1) {
      EXPECT_EQ(Cantidades(), std::vector<double>(c.valores.size(), 1.0));
    }
    d.acClose->trigger();
    ASSERT_TRUE(Esperar([this] { return dialogo.isNull(); }, std::chrono::seconds(2)));
  }
  EXPECT_EQ(PartirValor("L1234567890123456789"), std::nullopt);
  // A run of 18 trailing digits is still accepted; with 19 the result is nullopt and the typed row
  // stays alone.
  EXPECT_EQ(PartirValor("L123456789012345678")->Valor(1), "L123456789012345679");
}

// A delivery note whose other line takes 4 of size S, with 10 in stock: choosing S
// shows the stock and what is left of it.
TEST_F(SeleccionDesgloseTest, DeliveryNoteSubtractsItsOtherLines) {
  TArticulo& articulo = Articulo("DS-TALLA");
  TAlbaranVenta albaran;
  for (int i = 0; i < 2; ++i) {
    auto linea = std::make_unique<TLineaAlmacen>();
    linea->SetSalidaAlmacen(&albaran);
    linea->Datos().NumLin = i;
    linea->Datos().Cantidad = i == 0 ? 2 : 4;
    linea->GetArticulo().Copiar(articulo);
    linea->GetArticulo().GetDesgloses().Seleccionar(1);  // S
    albaran.Lineas().Agregar(std::move(linea));
  }
  {
    TFSeleccionarDesglose& d = Nuevo(articulo, Almacen("D1"));
    d.Linea = &albaran.Lineas().GetItem(0);
    d.CantidadLinea = 2;
    d.ValoresPorContador = true;  // the property layout for one property
    d.SetOpcionStock(0);
    Mostrar();
    ASSERT_NE(Lista(0), nullptr);
    EXPECT_EQ(Items(Lista(0)), (QStringList{"", "S"}));
    Lista(0)->hidePopup();
    Lista(0)->setCurrentIndex(1);
    d.MostrarStockSeleccion();
    EXPECT_EQ(d.LAlma->text(), "(D1)");
    EXPECT_EQ(d.LStock->text(), "10,00");
    EXPECT_EQ(d.LStockTeorico->text(), "6,00");
    EXPECT_TRUE(d.LStock->isVisible());
    // The note is a local of this test, so the dialog that points to its line must be gone before
    // the test returns; the fixture's destructor would wait too late.
    d.acClose->trigger();
    ASSERT_TRUE(Esperar([this] { return dialogo.isNull(); }, std::chrono::seconds(2)));
  }
}

TEST_F(SeleccionDesgloseTest, CloseCheckOnAnOrderLine) {
  TArticulo& articulo = Articulo("DS-TALLA");
  TPedidoCliente pedido;
  TLineaAlmacen linea;
  linea.SetSalidaAlmacen(&pedido);
  // The line asks for 10. An excess of 0.004 is refused although the message shows both figures as
  // 10.00, while an excess of 0.00004 is tolerated.
  struct Caso { double total; bool cierra; } casos[] = {{10.004, false}, {10.00004, true}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.total);
    TFSeleccionarDesglose& d = Nuevo(articulo);
    d.NuevosValores = true;
    d.Linea = &linea;
    d.CantidadLinea = 10;
    Mostrar();
    Escribir("A", c.total);
    d.ActualizarAcciones();
    ASSERT_TRUE(d.acOk->isEnabled());
    if (c.cierra) {
      d.acOk->trigger();
      EXPECT_FALSE(d.isVisible());
      EXPECT_EQ(d.result(), TFBaseForm::mrOk);
    } else {
      // The answer object has to exist before the trigger, since the warning is modal and opens
      // inside that call.
      TRespuestaModal aviso;
      d.acOk->trigger();
      EXPECT_EQ(aviso.Texto(), "La cantidad total seleccionada es de 10.00 y no puede exceder de 10.00");
      EXPECT_TRUE(d.isVisible());
      d.acClose->trigger();
    }
    ASSERT_TRUE(Esperar([this] { return dialogo.isNull(); }, std::chrono::seconds(2)));
  }
}

// The demo stock count of D1 at 2026-03-10, taking the stock at its date.
class ConteoTest : public SeleccionDesgloseTest {
 protected:
  template <class T>
  std::unique_ptr<T> Parte() {
    // Both kinds of document are found under the same key, series 1 and number 9001, and are
    // expected to have one line.
    auto p = std::make_unique<T>();
    p->GetSerie().Datos().Serie = 1;
    p->Datos().Numero = 9001;
    EXPECT_EQ(p->Consultar(db_->Query()), 1);
    EXPECT_EQ(p->Lineas().GetCount(), 1);
    return p;
  }
  // Adds up the movements of one direction, es being E or S, up to and including fecha; E less S
  // is the stock at that date. The default of -1 marks a result that isn't a number.
  double Suma(const std::string& es, const std::string& fecha) {
    return StrToFloatDef(db_->Valor("SELECT COALESCE(SUM(CANTIDAD), 0) FROM MOVIMIENTO_STOCK WHERE ART = 'DS-LOTE' "
                                    "AND ALMACEN_ = 'D1' AND DESGLOSE = 1 AND STOCKADO = 'S' AND ES = '" + es +
                                    "' AND FECHA <= '" + fecha + "'"),
                         -1);
  }
};

TEST_F(ConteoTest, CountLineRowsAreEditableAndStartAtTheStockOfTheDate) {
  auto parte = Parte<TParteInventario>();
  ASSERT_TRUE(parte->Datos().StockFecha);
  TLineaTransferencia& linea = parte->Lineas().GetItem(0);
  struct Caso { const char* fecha; } casos[] = {{"2026-03-10"}, {"2026-03-20"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.fecha);
    TDateTime fecha = 0;
    // Turns 2026-03-10 into 10/03/2026, the day-first form handed to TryStrToDate.
    ASSERT_TRUE(TryStrToDate(std::string(c.fecha).substr(8, 2) + "/" + std::string(c.fecha).substr(5, 2) + "/" +
                                 std::string(c.fecha).substr(0, 4),
                             fecha));
    parte->Datos().Fecha = fecha;
    // The dialog is given D2, but the line belongs to a count of D1: L20260001 is the lot expected
    // from D1, whereas D2 holds L20260002.
    TFSeleccionarDesglose& d = Nuevo(Articulo("DS-LOTE"), Almacen("D2"));
    d.Linea = &linea;
    d.SetOpcionStock(0);
    Mostrar();
    const double esperado = Suma("E", c.fecha) - Suma("S", c.fecha);
    EXPECT_GT(esperado, 0);
    ASSERT_EQ(Filas().size(), 1u) << "the origin warehouse D1 replaces D2";
    EXPECT_EQ(Filas()[0].first, "L20260001");
    EXPECT_EQ(Cantidades(), std::vector<double>{esperado});
    EXPECT_EQ(d.mdsValores->AsFloat("STOCK"), esperado);
    EXPECT_TRUE(d.mdsValores->IsNull("MAXVALUE"));
    // Rows may be added, edited and deleted.
    EXPECT_FALSE(d.mdsValores->Field(0).SoloLectura);
    Escribir("l-nuevo", 1);
    EXPECT_EQ(Filas().back().first, "L-NUEVO");
    d.mdsValores->Delete();
    EXPECT_EQ(Filas().size(), 1u);
    d.acClose->trigger();
    ASSERT_TRUE(Esperar([this] { return dialogo.isNull(); }, std::chrono::seconds(2)));
  }
  // Fixed figures for both dates show that they differ, so the loop really tests the date.
  EXPECT_EQ(Suma("E", "2026-03-10") - Suma("S", "2026-03-10"), 10);
  EXPECT_EQ(Suma("E", "2026-03-20") - Suma("S", "2026-03-20"), 14);
}

TEST_F(ConteoTest, TransferLineCountsStockInBoxes) {
  auto parte = Parte<TParteTransferencia>();
  TLineaTransferencia& linea = parte->Lineas().GetItem(0);
  TArticulo& caja = Articulo("DS-CAJA");

  ASSERT_NE(linea.GetParteTransferencia(), nullptr);
  ASSERT_NE(linea.GetArticulo().GetMagnitud(), nullptr);
  // The lines load their article's unit by code; the caller reads the unit whole.
  ASSERT_EQ(linea.GetArticulo().GetMagnitud()->Consultar(db_->Query()), 1);
  ASSERT_TRUE(linea.GetArticulo().GetMagnitud()->Datos().PorCajas);
  // The 24 units are shown as 24 / 12 = 2 boxes; with factor 0 there is no division and the plain
  // 24 appears under the same label.
  struct Caso { double factor; const char* stock; } casos[] = {{12, "2,00"}, {0, "24,00"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.factor);
    linea.GetArticulo().Datos().Factor = c.factor;
    TFSeleccionarDesglose& d = Nuevo(caja, Almacen("D2"));
    d.Linea = &linea;
    d.SetOpcionStock(1);
    Mostrar();
    EXPECT_EQ(Filas(), (TFilas{{"L20260001", c.stock}}));
    EXPECT_TRUE(d.lbStockCajas->isVisible());
    EXPECT_EQ(d.lbStockCajas->text(), "* stock en cajas");
    d.acClose->trigger();
    ASSERT_TRUE(Esperar([this] { return dialogo.isNull(); }, std::chrono::seconds(2)));
  }
}

TEST_F(SeleccionDesgloseTest, F7IsStoredForTheNextRun) {
  // The first dialog starts checked and F7 turns it off; the second finds it off, so the state
  // went through ventanas. That is why Nuevo gets true here.
  for (bool esperado : {true, false}) {
    TFSeleccionarDesglose& d = Nuevo(Articulo("DS-TALLA"), nullptr, true);
    Mostrar();
    EXPECT_EQ(d.cbEnterNextField->isChecked(), esperado);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F7);
    EXPECT_EQ(d.cbEnterNextField->isChecked(), !esperado);
    d.acClose->trigger();
    ASSERT_TRUE(Esperar([this] { return dialogo.isNull(); }, std::chrono::seconds(2)));
  }
}

// Enter in the grid moves from the value to the quantity, then on to a new row.
TEST_F(SeleccionDesgloseTest, EnterWalksTheGrid) {
  TFSeleccionarDesglose& d = Nuevo(Articulo("DS-TALLA"));
  d.NuevosValores = true;
  Mostrar();
  Escribir("A", 1);
  d.dbgValores->setFocus();
  d.dbgValores->SetSelectedField("VALOR_PROP");
  ASSERT_TRUE(Esperar([&] { return QApplication::focusWidget() == d.dbgValores; }, std::chrono::seconds(2)));
  QTest::keyClick(d.dbgValores, Qt::Key_Return);
  // Enter skips column 1 and lands on the quantity in column 2.
  EXPECT_EQ(d.dbgValores->SelectedField(), 2);
  QTest::keyClick(d.dbgValores, Qt::Key_Return);
  EXPECT_EQ(d.mdsValores->RecordCount(), 2);
  EXPECT_EQ(d.dbgValores->SelectedField(), 0);
}

TEST_F(SeleccionDesgloseTest, HostileValuesStayLiteral) {
  TFSeleccionarDesglose& d = Nuevo(Articulo("DS-TALLA"));
  d.NuevosValores = true;
  Mostrar();
  const std::string largo(60 * 1024, 'x');
  // The quotes, the SQL text and the line break have to come through as plain characters; the
  // table only turns letters to upper case. The last value has 61440 characters and is cut to 50.
  const std::vector<std::string> valores = {"O'Brien \"dos\"", "x') OR 1=1 --", "linea1\nlinea2", largo};
  for (const std::string& v : valores) Escribir(v, 1);
  const TFilas filas = Filas();
  ASSERT_EQ(filas.size(), 4u);
  EXPECT_EQ(filas[0].first, "O'BRIEN \"DOS\"");
  EXPECT_EQ(filas[1].first, "X') OR 1=1 --");
  EXPECT_EQ(filas[2].first, "LINEA1\nLINEA2");
  EXPECT_EQ(filas[3].first, std::string(50, 'X'));
  EXPECT_EQ(db_->Valor("SELECT COUNT(*) FROM PROPIEDAD WHERE PROPIEDAD_ = 'DSTALLA'"), "1");
}

// --- The counter --------------------------------------------------------------

class ContadorTest : public SeleccionDesgloseTest {
 protected:
  std::string Esperado(int contador) const {
    // Counter 7 in the year 2026 gives L20260007.
    return "L" + FormatDateTime("yyyy", RelojActual().Now()) + ZeroFill(std::to_string(contador), 4);
  }
  // min keeps the subtraction from wrapping below zero when the number already has more digits
  // than n.
  static std::string ZeroFill(std::string s, std::size_t n) { return std::string(n - std::min(n, s.size()), '0') + s; }
  QLineEdit* Campo() const { return dialogo->findChild<QLineEdit*>("e_prop_0"); }
  // Read on the dialog's own transaction, so it sees the increment before any commit.
  std::string Contador() { return db_->Valor("SELECT CONTADOR_GA FROM PROPIEDAD WHERE PROPIEDAD_ = 'DSLOTEV'"); }
};

TEST_F(ContadorTest, ShowingTakesTheStoredCounterAndTheCallerKeepsOrUndoesIt) {
  const int inicial = std::stoi(Contador());
  // Rollback goes first so that the counter is back at inicial for the second pass; after a commit
  // the expected value would be one higher.
  for (bool confirmar : {false, true}) {
    SCOPED_TRACE(confirmar ? "commit" : "rollback");
    TFSeleccionarDesglose& d = Nuevo(Articulo("DS-LOTEV"));
    d.ValoresPorContador = true;
    Mostrar();
    ASSERT_NE(Campo(), nullptr);
    EXPECT_EQ(Campo()->text().toStdString(), Esperado(inicial));
    EXPECT_EQ(Contador(), std::to_string(inicial + 1));
    d.acClose->trigger();
    ASSERT_TRUE(Esperar([this] { return dialogo.isNull(); }, std::chrono::seconds(2)));
    if (confirmar)
      db_->Transaction().Commit();
    else
      db_->Transaction().Rollback();
    db_->Transaction().StartTransaction();
    EXPECT_EQ(Contador(), std::to_string(inicial + (confirmar ? 1 : 0)));
  }
  // The commit above is beyond the reach of the fixture's rollback, so the counter is put back and
  // committed by hand.
  db_->Exec("UPDATE PROPIEDAD SET CONTADOR_GA = " + std::to_string(inicial) + " WHERE PROPIEDAD_ = 'DSLOTEV'");
  db_->Transaction().Commit();
}

// Two dialogs on two connections: the second meets the first's lock and says so;
// once the first commits, it gets the next value. Never the same value twice.
TEST_F(ContadorTest, TwoDialogsNeverShareAValue) {
  const int inicial = std::stoi(Contador());
  auto otra = db_->Connect();
  TIBTransaction transaccion;
  transaccion.SetDefaultDatabase(otra.get());
  transaccion.StartTransaction();

  TFSeleccionarDesglose& primero = Nuevo(Articulo("DS-LOTEV"));
  primero.ValoresPorContador = true;
  // Showing takes the value and leaves the counter's row changed but uncommitted, which is the
  // lock that the second connection meets.
  Mostrar();
  const std::string valor1 = Campo()->text().toStdString();
  EXPECT_EQ(valor1, Esperado(inicial));

  // The same dialog on the other connection.
  auto otro = [&] {
    auto* d = new TFSeleccionarDesglose(nullptr, nullptr);
    d->Articulo = &Articulo("DS-LOTEV");
    d->Desgloses = &d->Articulo->GetDesgloses();
    d->Configuracion = &config;
    d->ValoresPorContador = true;
    d->BaseDatos = otra.get();
    d->Transaccion = &transaccion;
    return d;
  };
  QPointer<TFSeleccionarDesglose> segundo = otro();
  {
    TRespuestaModal aviso;
    segundo->show();
    EXPECT_EQ(aviso.Texto(),
              "El contador de la propiedad DSLOTEV está siendo usado por otra operación. Vuelva a intentarlo.");
  }
  // No value is handed out while the lock stands, so the field stays empty instead of repeating
  // the first one.
  EXPECT_EQ(segundo->findChild<QLineEdit*>("e_prop_0")->text(), "");
  segundo->close();

  // Ending the first transaction releases the lock and makes its increment visible to the other
  // connection.
  db_->Transaction().Commit();
  db_->Transaction().StartTransaction();
  segundo = otro();
  segundo->show();
  const std::string valor2 = segundo->findChild<QLineEdit*>("e_prop_0")->text().toStdString();
  EXPECT_EQ(valor2, Esperado(inicial + 1));
  EXPECT_NE(valor1, valor2);
  segundo->close();
  // The second connection now holds the counter itself, so it has to let go before the UPDATE on
  // db_; the rollback also drops its own increment.
  transaccion.Rollback();
  Esperar([&] { return segundo.isNull(); }, std::chrono::seconds(2));
  db_->Exec("UPDATE PROPIEDAD SET CONTADOR_GA = " + std::to_string(inicial) + " WHERE PROPIEDAD_ = 'DSLOTEV'");
  db_->Transaction().Commit();
}

}  // namespace
