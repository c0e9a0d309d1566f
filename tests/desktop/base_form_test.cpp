/*
 * Drives TFBaseForm with simulated keys, actions and closes, and checks where the focus goes, what
 * is kept in the window store and what reaches the exporter. One fixture holds a form with a
 * control for each key rule, another gives forms a store in a temporary folder, and a third
 * exports one control at a time. TFormaPrueba replaces ExportGrid, so an export ends as plain data
 * the tests can compare. Keys and exports depend on the focused control, so the form must first be
 * the active window and the focus must have arrived.
 */
#include "desktop/base_form.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QTimer>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "desktop/rejilla_datos.h"
#include "desktop/tabla_memoria.h"
#include "platform/os/special_folders.h"
#include "platform/rtl/ini_file.h"
#include "tests/platform/os/temp_dir.h"
#include "tests/qt_support/qt_fixture.h"

namespace {

// What ExportGrid was handed: the title and the table's fields and rows.
struct TExportado {
  std::string Titulo;
  std::vector<std::pair<std::string, TTipoCampo>> Campos;
  std::vector<std::vector<std::string>> Filas;
  // Tells an export of an empty table from no export at all, since both leave the lists empty.
  bool Llamado = false;
};

class TFormaPrueba : public TFBaseForm {
 public:
  using TFBaseForm::TFBaseForm;
  TExportado Exportado;
  void ExportGrid(TDBGrid* grid, const std::string& titulo) override {
    // Replaces the earlier result as a whole, so fields and rows from a previous export do not mix
    // with the new ones.
    Exportado = {titulo, {}, {}, true};
    // Fields and rows are copied out as text, so the tests can look at them after this call
    // whatever becomes of the table.
    TTablaMemoria& t = *grid->DataSet();
    for (int k = 0; k < t.FieldCount(); ++k) Exportado.Campos.emplace_back(t.Field(k).Nombre, t.Field(k).Tipo);
    for (int f = 0; f < t.RecordCount(); ++f) {
      Exportado.Filas.emplace_back();
      for (int k = 0; k < t.FieldCount(); ++k) {
        const TValorMemoria v = t.Valor(f, k);
        // A "#" marks values that arrived as double: the number 1234.5 is recorded as "#1234,5",
        // the same characters held as text as "1234,5".
        Exportado.Filas.back().push_back(std::holds_alternative<double>(v) ? "#" + t.TextoCampo(k, v)
                                                                           : t.TextoCampo(k, v));
      }
    }
  }
  using TFBaseForm::SeleccionarSiguiente;
};

// Released on close, as the dialogs are.
class TFormaLiberada : public TFBaseForm {
 protected:
  // deleteLater leaves the object alive until the event loop handles the deletion, so the caller
  // can still read the result just after the close.
  void FormClose() override {
    TFBaseForm::FormClose();
    deleteLater();
  }
};

// The parent must already have a layout, as the control is added to it, and the parent owns the
// control. The name matters: the form derives export titles from it and treats "edGridFilter"
// specially.
template <class T>
T* Nuevo(QWidget* padre, const char* nombre) {
  auto* w = new T(padre);
  w->setObjectName(nombre);
  padre->layout()->addWidget(w);
  return w;
}

// A form with one control of each kind the key rules name, in this tab order.
class BaseFormKeys : public ::testing::Test {
 protected:
  BaseFormKeys() : form(nullptr) {
    // The layout comes first because Nuevo uses it. The order of the calls below is the tab order,
    // which the tests for Return, Escape and F3 count on.
    new QVBoxLayout(form.pnBaseMain);
    edPrimero = Nuevo<QLineEdit>(form.pnBaseMain, "edPrimero");
    edConManejador = Nuevo<QLineEdit>(form.pnBaseMain, "edConManejador");
    // The handler gets the key by reference and could change it; this one only records it.
    SetOnKeyDown(edConManejador, [this](QObject*, int& tecla, Qt::KeyboardModifiers) { teclasManejador.push_back(tecla); });
    veDos = Nuevo<TValidateEdit>(form.pnBaseMain, "veDos");
    // veCero is left without this setting, which makes the two edits differ in the decimal key
    // test.
    veDos->DecimalPlaces = 2;
    veCero = Nuevo<TValidateEdit>(form.pnBaseMain, "veCero");
    btnBuscar = Nuevo<TBitBtn>(form.pnBaseMain, "btnBuscar");
    btnBuscar->ImageIndex = 97;
    // Keeps the sender, which on F3 is the edit where the key was pressed and not the button.
    btnBuscar->OnClick = [this](QObject* sender) { buscadoDesde = sender; };
    boton = Nuevo<QPushButton>(form.pnBaseMain, "boton");
    QObject::connect(boton, &QPushButton::clicked, [this] { ++clics; });
    lista = Nuevo<QTreeWidget>(form.pnBaseMain, "lvLista");
    memo = Nuevo<QTextEdit>(form.pnBaseMain, "memNotas");
    syn = Nuevo<QPlainTextEdit>(form.pnBaseMain, "synTexto");
    filtro = Nuevo<QPlainTextEdit>(form.pnBaseMain, "edGridFilter");
    SetOnKeyDown(filtro, [this](QObject* sender, int& tecla, Qt::KeyboardModifiers mods) {
      filtroLlamado = {sender, tecla, mods};
    });
    check = Nuevo<QCheckBox>(form.pnBaseMain, "cbMarca");
    grid = Nuevo<TDBGrid>(form.pnBaseMain, "dbgImportes");
    tabla.AddField(TCampoMemoria::Texto("NOMBRE", 20));
    tabla.AddField(TCampoMemoria::De("IMPORTE", TTipoCampo::Flotante));
    tabla.Open();
    // The one row leaves IMPORTE unset, so a letter that got through to that column could be seen
    // as a value that is no longer NULL.
    tabla.Append();
    tabla.Set("NOMBRE", std::string("uno"));
    tabla.Post();
    grid->SetDataSet(&tabla);
    form.show();
    // The application reports a focus widget only for an active window, so the constructor waits
    // until the form is active.
    QApplication::setActiveWindow(&form);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
  }

  // Focus may arrive only after events are processed, so this waits for it. The assertion leaves
  // just this helper: after a failure the calling test goes on.
  void Enfocar(QWidget* w) {
    w->setFocus();
    ASSERT_TRUE(Esperar([&] { return QApplication::focusWidget() == w; })) << w->objectName().toStdString();
  }
  QWidget* Foco() const { return QApplication::focusWidget(); }

  TFormaPrueba form;
  TTablaMemoria tabla;
  QLineEdit *edPrimero, *edConManejador;
  TValidateEdit *veDos, *veCero;
  TBitBtn* btnBuscar;
  QPushButton* boton;
  QTreeWidget* lista;
  QTextEdit* memo;
  QPlainTextEdit *syn, *filtro;
  QCheckBox* check;
  TDBGrid* grid;
  std::vector<int> teclasManejador;
  QObject* buscadoDesde = nullptr;
  int clics = 0;
  // Starts with key 0, which no case expects, so a handler that was not called cannot pass for one
  // that was.
  std::tuple<QObject*, int, Qt::KeyboardModifiers> filtroLlamado{nullptr, 0, Qt::NoModifier};
};

TEST_F(BaseFormKeys, EnterFollowsTheControlsClass) {
  struct Caso {
    const char* nombre;
    QWidget* control;
    QWidget* focoDespues;  // null: the focus stays
    std::function<void()> comprobar;
  };
  // All cases run on one form, in this order. The counters are not reset between them, so each
  // control with a counter appears only once: one Return gives exactly one recorded key or one
  // click.
  const std::vector<Caso> casos = {
      {"edit without handler moves on", edPrimero, edConManejador, [] {}},
      {"edit with handler gets the key", edConManejador, nullptr,
       [&] { EXPECT_EQ(teclasManejador, std::vector<int>{Qt::Key_Return}); }},
      {"numeric edit without handler moves on", veDos, veCero, [] {}},
      {"button is clicked", boton, nullptr, [&] { EXPECT_EQ(clics, 1); }},
      {"list view without handler swallows", lista, nullptr, [] {}},
      {"memo keeps the key", memo, nullptr, [&] { EXPECT_EQ(memo->toPlainText(), "\n"); }},
      {"SynEdit keeps the key", syn, nullptr, [&] { EXPECT_EQ(syn->toPlainText(), "\n"); }},
      {"edGridFilter's handler is called with no sender", filtro, nullptr,
       [&] {
         // The casts give the expected tuple the element types of the recorded one. The sender
         // must be null although the key was sent to the filter itself.
         EXPECT_EQ(filtroLlamado, std::make_tuple(static_cast<QObject*>(nullptr), int(Qt::Key_Return), Qt::KeyboardModifiers()));
         EXPECT_EQ(filtro->toPlainText(), "") << "the key does not reach the editor";
       }},
      {"check box moves on", check, grid, [] {}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    Enfocar(c.control);
    QTest::keyClick(c.control, Qt::Key_Return);
    // A null focoDespues means the focus must still be on the control that received the key.
    EXPECT_EQ(Foco(), c.focoDespues ? c.focoDespues : c.control);
    c.comprobar();
  }
  // None of the Return keys above may have closed the form, not even those the controls did not
  // use.
  EXPECT_TRUE(form.isVisible());
}

TEST_F(BaseFormKeys, EscapeMovesBackOrClosesOnTheFirstControl) {
  // The text is there so the selection can be seen: when Escape brings the focus back, all of
  // "abc" must be selected.
  edPrimero->setText("abc");
  Enfocar(edConManejador);
  QTest::keyClick(edConManejador, Qt::Key_Escape);
  EXPECT_EQ(Foco(), edPrimero);
  EXPECT_EQ(edPrimero->selectedText(), "abc");
  EXPECT_TRUE(form.isVisible());

  // There is no control before the first one, so the same key now closes the form with the cancel
  // result.
  QTest::keyClick(edPrimero, Qt::Key_Escape);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.result(), TFBaseForm::mrCancel);
}

TEST_F(BaseFormKeys, EndGoesToOkExceptInEdits) {
  Enfocar(edPrimero);
  QTest::keyClick(edPrimero, Qt::Key_End);
  // In an edit, End keeps its usual meaning of moving the cursor.
  EXPECT_EQ(Foco(), edPrimero);
  Enfocar(lista);
  QTest::keyClick(lista, Qt::Key_End);
  EXPECT_EQ(Foco(), form.btnOk);
  // With the accept action disabled, End has to go on to the close button.
  form.acOk->setEnabled(false);
  Enfocar(check);
  QTest::keyClick(check, Qt::Key_End);
  EXPECT_EQ(Foco(), form.btnClose);
}

TEST_F(BaseFormKeys, DecimalKeysTypeACommaOnlyWithDecimals) {
  // Each edit is tried with the main dot and the keypad dot. Typing 1 and then a dot gives "1," in
  // veDos, which has two decimals, and "1." in veCero: the dot is turned into a comma only where
  // decimals are allowed.
  struct Caso { TValidateEdit* edit; Qt::KeyboardModifiers mods; const char* texto; } casos[] = {
      {veDos, Qt::NoModifier, "1,"},
      {veDos, Qt::KeypadModifier, "1,"},
      {veCero, Qt::NoModifier, "1."},
      {veCero, Qt::KeypadModifier, "1."},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.edit->objectName().toStdString() + (c.mods ? " keypad" : ""));
    // Each edit serves two cases; without clearing, the second round would add to the text of the
    // first.
    c.edit->clear();
    Enfocar(c.edit);
    QTest::keyClick(c.edit, Qt::Key_1);
    QTest::keyClick(c.edit, Qt::Key_Period, c.mods);
    EXPECT_EQ(c.edit->text().toStdString(), c.texto);
  }
}

TEST_F(BaseFormKeys, F3PlusCheckBoxAndGridLetters) {
  // F3 in an edit: the next control is the search button (image 97).
  Enfocar(veCero);
  // btnBuscar follows veCero in the tab order, so F3 presses it on behalf of the edit.
  QTest::keyClick(veCero, Qt::Key_F3);
  EXPECT_EQ(buscadoDesde, veCero);
  // Cleared so the next check can tell a second click from the first. With image 96 the neighbour
  // is an ordinary button and F3 must leave it alone.
  buscadoDesde = nullptr;
  btnBuscar->ImageIndex = 96;
  QTest::keyClick(veCero, Qt::Key_F3);
  EXPECT_EQ(buscadoDesde, nullptr);

  // "+" of the main keyboard becomes the keypad's; with Shift it stays.
  std::vector<Qt::KeyboardModifiers> vistos;
  SetOnKeyDown(edPrimero, [&](QObject*, int& tecla, Qt::KeyboardModifiers mods) {
    // Other keys are skipped because a shifted click also sends a press of the Shift key itself.
    if (tecla == Qt::Key_Plus) vistos.push_back(mods);
  });
  Enfocar(edPrimero);
  QTest::keyClick(edPrimero, Qt::Key_Plus);
  QTest::keyClick(edPrimero, Qt::Key_Plus, Qt::ShiftModifier);
  // Stops the test here if a key is missing, as the two lines below index the vector.
  ASSERT_EQ(vistos.size(), 2u);
  EXPECT_EQ(vistos[0], Qt::KeypadModifier);
  EXPECT_EQ(vistos[1], Qt::ShiftModifier);

  // On a check box S ticks and N clears; the box starts unticked, so both steps show a change.
  Enfocar(check);
  QTest::keyClick(check, Qt::Key_S);
  EXPECT_TRUE(check->isChecked());
  QTest::keyClick(check, Qt::Key_N);
  EXPECT_FALSE(check->isChecked());

  // Letters are dropped on a float column of the grid, typed on a text column.
  Enfocar(grid);
  grid->SetSelectedField("IMPORTE");
  QTest::keyClick(grid, Qt::Key_A);
  EXPECT_EQ(Foco(), grid) << "no editor opened";
  EXPECT_TRUE(tabla.IsNull("IMPORTE"));
  grid->SetSelectedField("NOMBRE");
  // The focus is put back on the grid, so its later loss can only come from the letter opening the
  // cell editor.
  Enfocar(grid);
  QTest::keyClick(grid, Qt::Key_B);
  EXPECT_NE(Foco(), grid) << "the cell editor took the letter";
}

// The hook follows the forms: a child form takes it and gives it back.
TEST_F(BaseFormKeys, TheKeyHandlerFollowsShowCloseAndDestruction) {
  EXPECT_EQ(TFBaseForm::ManejadorTeclado(), &form);
  // The fixture has already shown the main form, which therefore holds the handler before the
  // child appears.
  auto* hija = new TFBaseForm(&form);
  hija->show();
  EXPECT_EQ(TFBaseForm::ManejadorTeclado(), hija);
  hija->Cerrar();
  EXPECT_EQ(TFBaseForm::ManejadorTeclado(), &form);
  hija->show();
  // Deleted while still shown, without a close: destruction alone must hand the handler back, or
  // it would go on pointing at a dead form.
  delete hija;
  EXPECT_EQ(TFBaseForm::ManejadorTeclado(), &form);
}

TEST(BaseForm, ResultsAndReleasedFormStaysReadable) {
  struct Caso { const char* accion; int resultado; } casos[] = {{"acOk", 1}, {"acClose", 2}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.accion);
    // The QPointer turns null when the form is destroyed, which lets the test watch for the
    // release without touching a deleted object.
    QPointer<TFBaseForm> form = new TFormaLiberada;
    // exec blocks, so the action is queued beforehand; the zero timer fires once the dialog's own
    // event loop runs.
    QTimer::singleShot(0, form, [&] { form->findChild<QAction*>(c.accion)->trigger(); });
    EXPECT_EQ(form->exec(), c.resultado);
    ASSERT_FALSE(form.isNull()) << "released only once the event loop runs";
    EXPECT_EQ(form->CloseResult(), c.resultado);
    // Lets events run for up to two seconds so that the pending deletion can happen.
    Esperar([&] { return form.isNull(); }, std::chrono::seconds(2));
    EXPECT_TRUE(form.isNull());
  }
  TFBaseForm form;
  EXPECT_EQ(form.btnOk->text(), "&Aceptar");
  EXPECT_EQ(form.btnClose->text(), "Cerrar");
  EXPECT_EQ(form.pnAPPColor->palette().color(QPalette::Window), QColor(8, 158, 95));
  EXPECT_EQ(form.acExport->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_E));
}

// --- Layout storage -----------------------------------------------------------

class BaseFormStorage : public ::testing::Test {
 protected:
  // The paths are built from dir, so dir must stay declared before paths: members are initialised
  // in order of declaration.
  BaseFormStorage() : paths(TCarpetasEspeciales{dir.Path("usuario"), dir.Path("comun"), "", ""}) {
    ventanas = AbrirAlmacenVentanas(paths, "Varenko lomvera/Holvane ERP");
  }
  // Builds a form without a parent on the shared store, with the section taken from its name. The
  // store must outlive the form, which holds a plain pointer to it.
  std::unique_ptr<TFBaseForm> Forma(const char* nombre) {
    auto f = std::make_unique<TFBaseForm>(nullptr, ventanas.get());
    f->setObjectName(nombre);
    f->fsBaseForm.StoragePath = RutaAlmacenamiento(nombre);
    return f;
  }
  std::string Ini() const { return paths.AppFolder("Varenko lomvera/Holvane ERP") + "/Ventanas.ini"; }

  TTempDir dir;
  TVistaPaths paths;
  std::unique_ptr<TAppStorage> ventanas;
};

TEST_F(BaseFormStorage, PathsAreCutAtTheLastUnderscore) {
  // A name without an underscore is kept whole; with several, only the last part goes, so
  // "FVentas_Linea_3" keeps "FVentas_Linea".
  struct Caso { const char* nombre; const char* ruta; } casos[] = {
      {"FArticulos", "FArticulos\\"},
      {"FArticulos_2", "FArticulos\\"},
      {"FVentas_Linea_3", "FVentas_Linea\\"},
  };
  for (const Caso& c : casos) EXPECT_EQ(RutaAlmacenamiento(c.nombre), c.ruta) << c.nombre;
}

TEST_F(BaseFormStorage, PlacementSurvivesACloseAndIsClearedOnRestore) {
  // Declared outside the block because the callbacks of both forms refer to it: the first reads it
  // when closing, the second writes it when shown.
  bool marca = false;
  {
    auto f = Forma("FArticulos");
    f->fsBaseForm.AddBool("cbMarca.Checked", [&] { return marca; }, [&](bool v) { marca = v; });
    f->show();
    f->setGeometry(40, 50, 700, 500);
    marca = true;
    // Closing is what stores the placement; the file is read directly afterwards, independently of
    // the form.
    f->Cerrar();
  }
  TIniFile ini(Ini());
  EXPECT_EQ(ini.ReadInteger("FArticulos", "Width", 0), 700);
  EXPECT_EQ(ini.ReadString("FArticulos", "cbMarca.Checked", ""), "TRUE");

  // Set back to false so that the true found after the show can only come from the store.
  marca = false;
  auto otra = Forma("FArticulos_2");  // shares the section
  otra->fsBaseForm.AddBool("cbMarca.Checked", [&] { return marca; }, [&](bool v) { marca = v; });
  otra->show();
  EXPECT_EQ(otra->geometry().size(), QSize(700, 500));
  EXPECT_EQ(otra->geometry().topLeft(), QPoint(40, 50));
  EXPECT_TRUE(marca);

  // The enabled state is refreshed by this call, so it is needed before each look at the action.
  otra->ActualizarAcciones();
  EXPECT_TRUE(otra->acEraseFSSections->isEnabled());
  EXPECT_EQ(otra->acEraseFSSections->text(), "Restaurar configuración de ventana");
  otra->acEraseFSSections->trigger();
  EXPECT_FALSE(ini.SectionExists("FArticulos"));
  otra->ActualizarAcciones();
  EXPECT_FALSE(otra->acEraseFSSections->isEnabled());
  // A close normally stores the placement, as the first form did; after erasing, this one must not
  // bring the section back.
  otra->Cerrar();
  EXPECT_FALSE(ini.SectionExists("FArticulos")) << "an erased storage stores nothing more";
}

// --- Exporters ----------------------------------------------------------------

class BaseFormExport : public ::testing::Test {
 protected:
  BaseFormExport() : form(nullptr) {
    new QVBoxLayout(form.pnBaseMain);
    form.show();
    QApplication::setActiveWindow(&form);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
  }
  // The export action works on the focused control. The order is fixed: focus it, refresh the
  // actions so that the export is enabled for it, then trigger.
  void Exportar(QWidget* control) {
    control->show();
    control->setFocus();
    ASSERT_TRUE(Esperar([&] { return QApplication::focusWidget() == control; }, std::chrono::seconds(2)));
    form.ActualizarAcciones();
    ASSERT_TRUE(form.acExport->isEnabled());
    form.acExport->trigger();
    ASSERT_TRUE(form.Exportado.Llamado);
  }
  TFormaPrueba form;
};

// Row 0 holds the titles; each of the n rows under it is one row of the copy,
// the last one too.
TEST_F(BaseFormExport, StringGridCopiesEveryRowUnderTheHeader) {
  using F = std::vector<std::vector<std::string>>;
  const F celdas = {{"Concepto", "Importe"}, {"uno", "1.234,50 €"}, {"dos", "x"}, {"Total", "9"}};
  // One row is the title alone and must give an empty export; 2 and 4 give one and three rows, so
  // a lost last row would show.
  for (int filas : {1, 2, 4}) {
    SCOPED_TRACE(filas);
    auto* sg = Nuevo<QTableWidget>(form.pnBaseMain, "sgTotales");
    sg->setRowCount(filas);
    sg->setColumnCount(2);
    for (int f = 0; f < filas; ++f)
      for (int k = 0; k < 2; ++k) sg->setItem(f, k, new QTableWidgetItem(QString::fromStdString(celdas[f][k])));
    // Cleared each round, so the check for a call speaks of this export and not the previous one.
    form.Exportado = {};
    Exportar(sg);
    EXPECT_EQ(form.Exportado.Titulo, "totales");
    // The amount "1.234,50 €" loses its thousands dot, currency sign and last zero but stays text,
    // hence no "#". Only the first filas - 1 of these rows are expected.
    const F esperadas = {{"uno", "1234,5"}, {"dos", "x"}, {"Total", "9"}};
    EXPECT_EQ(form.Exportado.Filas, F(esperadas.begin(), esperadas.begin() + (filas - 1)));
    EXPECT_EQ(form.pbProgreso->value(), 0);
    EXPECT_TRUE(form.sbPanel3->text().isEmpty());
    // Removed from the form before the next round adds a grid of the same name.
    delete sg;
  }
}

TEST_F(BaseFormExport, ListViewColumnsTitlesAndTypes) {
  auto* lv = Nuevo<QTreeWidget>(form.pnBaseMain, "lvFacturas");
  // The headings hold a duplicate and a blank: the second "Importe" becomes "Importe1" and the
  // blank one "Campo", so every field gets a distinct, non-empty name.
  lv->setHeaderLabels({"Importe", "Importe", " ", "Cliente"});
  lv->addTopLevelItem(new QTreeWidgetItem(QStringList{"1.234,50 €", "3", "a", "Ana"}));
  // The first column holds amounts in both rows and becomes a float field, so "12,00 €" arrives as
  // "#12". The second has "3" and then "x", and one such value makes the whole column text.
  lv->addTopLevelItem(new QTreeWidgetItem(QStringList{"12,00 €", "x", "b", "Eva"}));
  Exportar(lv);
  EXPECT_EQ(form.Exportado.Titulo, "facturas");
  using C = std::vector<std::pair<std::string, TTipoCampo>>;
  EXPECT_EQ(form.Exportado.Campos, (C{{"Importe", TTipoCampo::Flotante},
                                      {"Importe1", TTipoCampo::Texto},
                                      {"Campo", TTipoCampo::Texto},
                                      {"Cliente", TTipoCampo::Texto}}));
  using F = std::vector<std::vector<std::string>>;
  EXPECT_EQ(form.Exportado.Filas, (F{{"#1234,5", "3", "a", "Ana"}, {"#12", "x", "b", "Eva"}}));
}

TEST_F(BaseFormExport, TitlesOfGridsAndTextControls) {
  // The prefix is dropped and the rest put in lower case; names such as "DBGrid1" and "db" leave
  // no usable title and give an empty one.
  struct Caso { const char* nombre; const char* titulo; } rejillas[] = {
      {"dbgClientes", "clientes"}, {"gdClientes", "clientes"}, {"DBGrid1", ""}, {"db", ""}};
  for (const Caso& c : rejillas) EXPECT_EQ(TFBaseForm::TituloRejilla(c.nombre), c.titulo) << c.nombre;

  auto* lb = Nuevo<QListWidget>(form.pnBaseMain, "lbNombres");
  lb->addItems({"Ana", "Eva"});
  Exportar(lb);
  EXPECT_EQ(form.Exportado.Titulo, "nombres");
  using F = std::vector<std::vector<std::string>>;
  EXPECT_EQ(form.Exportado.Filas, (F{{"Ana"}, {"Eva"}}));
  auto* memo = Nuevo<QTextEdit>(form.pnBaseMain, "MemoTMemo");
  memo->setPlainText("x");
  Exportar(memo);
  EXPECT_EQ(form.Exportado.Titulo, "") << "the name contains the class name";
}

TEST_F(BaseFormExport, ProgressText) {
  // The total in the text is the bar's maximum, so 3 of 7 reads "(3/7)".
  form.pbProgreso->setMaximum(7);
  form.OnExportProgress(nullptr, "Exportando", 3, 0);
  EXPECT_EQ(form.sbPanel3->text(), "Exportando (3/7)");
  EXPECT_EQ(form.pbProgreso->value(), 3);
}

TEST_F(BaseFormExport, ExportMenusAreAttachedOnce) {
  auto* lv = Nuevo<QTreeWidget>(form.pnBaseMain, "lvSinMenu");
  auto* sg = Nuevo<QTableWidget>(form.pnBaseMain, "sgConMenu");
  auto* propio = new QMenu(sg);
  // The menu starts with one entry. Attaching adds a separator and the export action, which makes
  // 3; a second attachment that repeated them would make 5.
  propio->addAction("Otra");
  sg->setProperty("popupMenu", QVariant::fromValue(propio));
  form.AttachExportMenus();
  form.AttachExportMenus();
  // A control without a menu of its own gets the form's shared export menu.
  EXPECT_EQ(lv->property("popupMenu").value<QMenu*>(), form.pmExport);
  ASSERT_EQ(propio->actions().size(), 3);
  EXPECT_TRUE(propio->actions()[1]->isSeparator());
  EXPECT_EQ(propio->actions()[2], form.acExport);
}

}  // namespace
