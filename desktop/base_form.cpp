/*
 * Builds the common dialog frame (title band, main area, button bar, status bar) and gives it
 * keyboard handling, a stored layout and data export. One application-wide event filter passes key
 * presses to the form held in gManejador; a form takes that place when shown or activated and
 * gives it back to FOldAppMessage when deactivated or closed. FormShow restores the stored layout
 * and FormClose saves it. Exports act on the focused control: a data grid goes straight to
 * ExportGrid, while the other kinds are first copied into an in-memory table through a TCopia.
 * ExportGrid itself has an empty body here.
 */
#include "desktop/base_form.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStatusBar>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstdio>

#include "desktop/numeros_es.h"
#include "desktop/qt_puente.h"
#include "desktop/recursos.h"
#include "desktop/rejilla_datos.h"
#include "desktop/tabla_memoria.h"
#include "platform/rtl/colors.h"
#include "platform/rtl/text_helpers.h"

namespace {

// The form that receives the key presses. A QPointer turns null when its form is destroyed, and
// the filter then lets the keys pass.
QPointer<TFBaseForm> gManejador;

// The one application filter; it hands key presses to the form in place.
class TFiltroAplicacion : public QObject {
 public:
  // The static pointer keeps this to one filter however many forms are built; qApp owns it.
  static void Instalar() {
    static TFiltroAplicacion* filtro = nullptr;
    if (!filtro) {
      filtro = new TFiltroAplicacion(qApp);
      qApp->installEventFilter(filtro);
    }
  }

 protected:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || !gManejador) return false;
    // A key travels up the parents when ignored; only its first delivery, to the
    // focus widget, is the key-down message.
    if (!watched->isWidgetType() || watched != QApplication::focusWidget()) return false;
    bool handled = false;
    QPointer<TFBaseForm> form = gManejador;
    form->AppMessage(watched, static_cast<QKeyEvent*>(event), handled);
    // True swallows the key, so the focus widget never sees it; false lets the normal delivery go
    // on.
    return handled;
  }
};

// A text shorter than the prefix is compared whole, so it simply does not match.
bool EmpiezaSinCaso(std::string_view texto, std::string_view prefijo) {
  return UpperCase(texto.substr(0, prefijo.size())) == UpperCase(prefijo);
}

bool Contiene(std::string_view nombre, std::string_view parte) {
  return UpperCase(nombre).find(UpperCase(parte)) != std::string::npos;
}

// A title from a component name: lower case after `prefijo`, when the name does
// not contain `excluido`, is longer than 2 characters and begins with `prefijo`.
std::string TituloPorPrefijo(std::string_view nombre, std::string_view excluido, std::string_view prefijo) {
  // "lvClientes" with "LISTVIEW" and "lv" gives "clientes"; "ListView1" contains the excluded word
  // and gives an empty title.
  if (Contiene(nombre, excluido) || nombre.size() <= 2 || !EmpiezaSinCaso(nombre, prefijo)) return {};
  return LowerCase(nombre.substr(prefijo.size()));
}

std::string Nombre(const QObject* o) { return o->objectName().toStdString(); }

QAction* NuevaAccion(QObject* owner, const char* nombre, const QString& texto, int imagen) {
  auto* a = new QAction(texto, owner);
  a->setObjectName(nombre);
  a->setProperty("ImageIndex", imagen);
  return a;
}

// Null for a control that never went through SetPopupMenu.
QMenu* PopupMenuDe(const QWidget* control) { return control->property("popupMenu").value<QMenu*>(); }

void SetPopupMenu(QWidget* control, QMenu* menu) {
  control->setProperty("popupMenu", QVariant::fromValue(menu));
  control->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(control, &QWidget::customContextMenuRequested, menu,
                   [control, menu](const QPoint& p) { menu->popup(control->mapToGlobal(p)); });
}

QFrame* Panel(QWidget* parent, const char* nombre) {
  auto* p = new QFrame(parent);
  p->setObjectName(nombre);
  return p;
}

}  // namespace

// How a control is copied for export: Campos defines the fields, Filas counts the rows and Fila
// fills the record being inserted from row `fila`. The closures capture locals by reference, so a
// TCopia must be used up before the function that built it returns.
struct TFBaseForm::TCopia {
  std::function<void(TTablaMemoria&)> Campos;
  int Filas = 0;
  std::function<void(TTablaMemoria&, int fila)> Fila;
};

// FOwnerForm is null unless the owner is itself a TFBaseForm; the destructor uses it to return the
// keyboard. With a null `ventanas` the layout storage stays inactive.
TFBaseForm::TFBaseForm(QWidget* owner, TAppStorage* ventanas)
    : QDialog(owner), fsBaseForm(this, ventanas), FOwnerForm(dynamic_cast<TFBaseForm*>(owner)) {
  setObjectName("TFBaseForm");
  setWindowTitle("Form Title");
  resize(687, 648);
  QFont fuente("Arial");
  fuente.setPixelSize(13);
  setFont(fuente);
  setAutoFillBackground(true);
  setPalette(QPalette(Qt::white));
  TFResources& recursos = TFResources::Compartidos();

  auto* raiz = new QVBoxLayout(this);
  raiz->setContentsMargins(0, 0, 0, 0);
  raiz->setSpacing(0);

  pnBaseTop = Panel(this, "pnBaseTop");
  pnBaseTop->setFixedHeight(63);
  imgBaseMain = new QLabel(pnBaseTop);
  imgBaseMain->setObjectName("imgBaseMain");
  imgBaseMain->setGeometry(5, 5, 48, 48);
  lbBaseCaption = new QLabel("Form Title", pnBaseTop);
  lbBaseCaption->setObjectName("lbBaseCaption");
  QFont titulo("Arial Black");
  titulo.setPixelSize(20);
  lbBaseCaption->setFont(titulo);
  lbBaseCaption->setStyleSheet(QString("color: %1").arg(QColorDe(6447714).name()));
  lbBaseCaption->move(65, 14);
  lbBaseCaption->adjustSize();
  pnAPPColor = Panel(pnBaseTop, "pnAPPColor");
  pnAPPColor->setAutoFillBackground(true);
  pnAPPColor->setPalette(QPalette(QColorDe(kColorAplicacion)));
  auto* capaTop = new QVBoxLayout(pnBaseTop);
  capaTop->setContentsMargins(0, 0, 0, 0);
  // The stretch pushes the colour strip to the bottom edge; the image and caption are placed by
  // hand, outside this layout.
  capaTop->addStretch();
  pnAPPColor->setFixedHeight(5);
  capaTop->addWidget(pnAPPColor);
  raiz->addWidget(pnBaseTop);

  pnBaseMain = Panel(this, "pnBaseMain");
  raiz->addWidget(pnBaseMain, 1);

  pnBaseBottom = Panel(this, "pnBaseBottom");
  pnBaseBottom->setFixedHeight(41);
  pnBottomBtns = Panel(pnBaseBottom, "pnBottomBtns");
  // Fits the fixed button positions: btnOk spans 15 to 115 and btnClose 125 to 225, leaving 10
  // pixels at the right.
  pnBottomBtns->setFixedWidth(235);
  auto* capaPie = new QHBoxLayout(pnBaseBottom);
  capaPie->setContentsMargins(0, 0, 0, 0);
  capaPie->addStretch();
  capaPie->addWidget(pnBottomBtns);
  btnOk = new TBitBtn(pnBottomBtns);
  btnOk->setObjectName("btnOk");
  btnOk->setGeometry(15, 4, 100, 30);
  btnClose = new TBitBtn(pnBottomBtns);
  btnClose->setObjectName("btnClose");
  btnClose->setGeometry(125, 4, 100, 30);
  btnClose->setFocusPolicy(Qt::ClickFocus);  // not a tab stop
  for (TBitBtn* b : {btnOk, btnClose}) {
    // Keeps QDialog from making either one the button that Enter presses; AppMessage decides what
    // Enter does.
    b->setAutoDefault(false);
    b->Images = recursos.imlBaseActions22px;
  }
  raiz->addWidget(pnBaseBottom);

  sbBaseMain = new QStatusBar(this);
  sbBaseMain->setObjectName("sbBaseMain");
  sbBaseMain->setSizeGripEnabled(false);
  sbPanel1 = new QLabel(sbBaseMain);
  sbPanel1->setFixedWidth(120);
  sbPanel2 = new QWidget(sbBaseMain);
  sbPanel2->setFixedWidth(100);
  pbProgreso = new QProgressBar(sbPanel2);
  pbProgreso->setObjectName("pbProgreso");
  pbProgreso->setTextVisible(false);
  (new QHBoxLayout(sbPanel2))->addWidget(pbProgreso);
  sbPanel2->layout()->setContentsMargins(0, 0, 0, 0);
  pbProgreso->hide();
  sbPanel3 = new QLabel(sbBaseMain);
  sbPanel3->setMinimumWidth(50);
  sbBaseMain->addWidget(sbPanel1);
  sbBaseMain->addWidget(sbPanel2);
  sbBaseMain->addWidget(sbPanel3, 1);
  raiz->addWidget(sbBaseMain);

  acOk = NuevaAccion(this, "acOk", "&Aceptar", TFResources::kAceptar);
  acClose = NuevaAccion(this, "acClose", "Cerrar", TFResources::kCerrar);
  acTabbedForm = NuevaAccion(this, "acTabbedForm", "acTabbedForm", TFResources::kVistaPestanas);
  acTabbedForm->setToolTip("Enviar ventana actual a vista de pestañas");
  acEraseFSSections =
      NuevaAccion(this, "acEraseFSSections", "Restaurar configuración de ventana", TFResources::kRestaurarDiseno);
  acEraseFSSections->setToolTip("Elimina la configuración personalizada de esta ventana");
  acExport = NuevaAccion(this, "acExport", "Exportar", TFResources::kExportar);
  acExport->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_E));
  acExport->setShortcutContext(Qt::WindowShortcut);
  // Attached to the form itself, so the shortcut works without any menu being open.
  addAction(acExport);
  connect(acOk, &QAction::triggered, this, [this] { acOkExecute(); });
  connect(acClose, &QAction::triggered, this, [this] { acCloseExecute(); });
  connect(acEraseFSSections, &QAction::triggered, this, [this] { acEraseFSSectionsExecute(); });
  connect(acExport, &QAction::triggered, this, [this] { acExportExecute(); });
  AsignarAccion(btnOk, acOk);
  AsignarAccion(btnClose, acClose);

  pmExport = new QMenu(this);
  pmExport->addAction(acExport);
  pmFormStorage = new QMenu(this);
  pmFormStorage->addAction(acEraseFSSections);
  SetPopupMenu(pnBaseTop, pmFormStorage);
  SetPopupMenu(pnBaseBottom, pmFormStorage);
  // Action states are not kept up to date continuously; they are recomputed just before these
  // menus open and on the key presses AppMessage handles.
  connect(pmFormStorage, &QMenu::aboutToShow, this, [this] { ActualizarAcciones(); });
  connect(pmExport, &QMenu::aboutToShow, this, [this] { ActualizarAcciones(); });

  // The object name is still "TFBaseForm" here, so the path is "TFBaseForm\". A later change of
  // name does not alter it until PrepararAlmacenamiento runs again.
  PrepararAlmacenamiento();
  // Its own taskbar button: a top-level window of its own.
  if (FAppWindow) setWindowFlag(Qt::Window, true);
  // Only children that exist by now are found, so grids added afterwards need another call.
  AttachExportMenus();
  TFiltroAplicacion::Instalar();
}

// A form destroyed while holding the keyboard passes it to its predecessor first; then the owner
// form, if there is one, takes it.
TFBaseForm::~TFBaseForm() {
  if (gManejador == this) gManejador = FOldAppMessage;
  if (FOwnerForm) FOwnerForm->FormActivate();
}

TFBaseForm* TFBaseForm::ManejadorTeclado() { return gManejador; }

void TFBaseForm::PrepararAlmacenamiento() { fsBaseForm.StoragePath = RutaAlmacenamiento(Nombre(this)); }

// Null when the focus is nowhere or in another window.
QWidget* TFBaseForm::ActiveControl() const {
  QWidget* w = QApplication::focusWidget();
  return w && isAncestorOf(w) ? w : nullptr;
}

// The control's place among the focusable children of its own parent, counted along the window's
// focus chain. In creation order, btnOk gives 0 and btnClose 1, since a click-only focus policy
// also counts. Escape relies on 0 meaning the first control.
int TFBaseForm::TabOrder(const QWidget* control) {
  const QWidget* padre = control->parentWidget();
  if (!padre) return 0;
  int orden = 0;
  for (QWidget* w = control->window()->nextInFocusChain(); w != control->window(); w = w->nextInFocusChain()) {
    if (w == control) return orden;
    if (w->parentWidget() == padre && w->focusPolicy() != Qt::NoFocus) ++orden;
  }
  return orden;
}

void TFBaseForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for instance after a minimize; restoring
  // the layout again then would undo the user's changes.
  if (!event->spontaneous()) FormShow();
}

void TFBaseForm::FormShow() {
  fsBaseForm.Restore();
  // Without an image the caption takes its place, moving from x 65 to x 5.
  if (imgBaseMain->pixmap().isNull()) lbBaseCaption->move(imgBaseMain->x(), lbBaseCaption->y());
  // A form must not become its own predecessor, or giving the keyboard back would leave it in
  // charge.
  if (gManejador != this) FOldAppMessage = gManejador;
  gManejador = this;
  FMostrada = true;
}

void TFBaseForm::FormActivate() {
  if (gManejador != this) {
    // The predecessor is recorded only before the form is shown; after that, switching between
    // windows leaves it as FormShow set it.
    if (!FMostrada) FOldAppMessage = gManejador;
    gManejador = this;
  }
}

void TFBaseForm::FormDeactivate() { RestaurarManejador(); }

// Does nothing when another form has already taken over, so a late deactivation cannot displace
// the new holder.
void TFBaseForm::RestaurarManejador() {
  if (gManejador == this) gManejador = FOldAppMessage;
}

void TFBaseForm::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() != QEvent::ActivationChange || !isVisible()) return;
  if (isActiveWindow())
    FormActivate();
  else
    FormDeactivate();
}

// FormCloseQuery can veto the close, and then nothing has been saved or released. Otherwise
// FormClose runs first, while the window still has its geometry, and done() hides the dialog and
// delivers FCloseResult.
void TFBaseForm::closeEvent(QCloseEvent* event) {
  bool canClose = true;
  FormCloseQuery(canClose);
  if (!canClose) {
    event->ignore();
    return;
  }
  FormClose();
  event->accept();
  QDialog::done(FCloseResult);
}

// Clearing FMostrada lets the next activation record a new predecessor if the form is used again.
void TFBaseForm::FormClose() {
  RestaurarManejador();
  fsBaseForm.Save();
  FMostrada = false;
  setResult(FCloseResult);
}

void TFBaseForm::keyPressEvent(QKeyEvent* event) {
  // Enter and Escape are the key handler's; a dialog's own defaults do not apply.
  QWidget::keyPressEvent(event);
}

void TFBaseForm::acOkExecute() {
  // Set before Cerrar because closeEvent passes FCloseResult on to done().
  FCloseResult = mrOk;
  setResult(mrOk);
  Cerrar();
}

void TFBaseForm::acCloseExecute() {
  FCloseResult = mrCancel;
  setResult(mrCancel);
  // A form embedded in a tab is not closed; it only gives up the keyboard.
  if (FTabbedForm && !isWindow())
    RestaurarManejador();
  else
    Cerrar();
}

// Erasing also deactivates the storage, so the Save on closing does not write the section back.
void TFBaseForm::acEraseFSSectionsExecute() { fsBaseForm.EraseSections(); }

void TFBaseForm::ActualizarAcciones() {
  const bool incrustada = FTabbedForm && !isWindow();
  acClose->setEnabled(!incrustada);
  acTabbedForm->setEnabled(FTabbedForm && isWindow());
  try {
    acEraseFSSections->setEnabled(fsBaseForm.Active());
  } catch (...) {
  }
  QObject* c = QApplication::focusWidget();
  bool exportable = false;
  // The casts depend on ClaseVcl naming the real class of the widget. acExportExecute switches
  // over the same cases, so a new exportable kind belongs in both.
  switch (ClaseVcl(c)) {
    case TClaseVcl::DBGrid: {
      const TTablaMemoria* t = static_cast<TDBGrid*>(c)->DataSet();
      exportable = t && t->Active() && t->RecordCount() > 0;
      break;
    }
    case TClaseVcl::ListView: exportable = static_cast<QTreeWidget*>(c)->topLevelItemCount() > 0; break;
    case TClaseVcl::StringGrid: exportable = static_cast<QTableWidget*>(c)->rowCount() > 0; break;
    case TClaseVcl::ListBox: exportable = static_cast<QListWidget*>(c)->count() > 0; break;
    case TClaseVcl::Memo: exportable = !static_cast<QTextEdit*>(c)->toPlainText().trimmed().isEmpty(); break;
    case TClaseVcl::SynEdit: exportable = !static_cast<QPlainTextEdit*>(c)->toPlainText().trimmed().isEmpty(); break;
    default: break;
  }
  acExport->setEnabled(exportable);
  acOkUpdate();
}

void TFBaseForm::OnExportProgress(QObject*, const std::string& texto, int posicion, int) {
  pbProgreso->setValue(posicion);
  // Two ints take at most 11 characters each, so 64 bytes always hold the text; position 3 of 10
  // gives " (3/10)".
  char buf[64];
  std::snprintf(buf, sizeof buf, " (%i/%i)", posicion, pbProgreso->maximum());
  sbPanel3->setText(QString::fromStdString(texto + buf));
  // Lets the bar and the text repaint while the export is still running; user input can be handled
  // here as well.
  QApplication::processEvents();
}

// Decides what a key press does for the focused control. Leaving `handled` false lets the key go
// on to the widget, even where an action was taken here.
void TFBaseForm::AppMessage(QObject* receptor, QKeyEvent* tecla, bool& handled) {
  if (handled || (!isActiveWindow() && !FTabbedForm)) return;
  QWidget* control = FTabbedForm ? QApplication::focusWidget() : ActiveControl();
  if (!control) return;
  // Refreshed first because the Enter branch tests whether the control's action is enabled.
  ActualizarAcciones();
  const int key = tecla->key();
  const bool teclado = tecla->modifiers().testFlag(Qt::KeypadModifier);
  const TClaseVcl clase = ClaseVcl(control);
  // Sends a replacement key press and swallows the original. The replacement passes through the
  // application filter and this method again, so it must not match the branch that sent it: a
  // comma has no branch, and the resent plus carries the keypad modifier that its branch excludes.
  auto reenviar = [&](int nueva, Qt::KeyboardModifiers mods, const QString& texto) {
    QKeyEvent otra(QEvent::KeyPress, nueva, mods, texto);
    QCoreApplication::sendEvent(receptor, &otra);
    handled = true;
  };

  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    // The control's action takes precedence over its class. A disabled action still swallows
    // Enter.
    if (QAction* a = AccionDe(control)) {
      if (a->isEnabled()) a->trigger();
      handled = true;
    } else if (clase == TClaseVcl::BitBtn || clase == TClaseVcl::Button) {
      static_cast<QPushButton*>(control)->click();
      handled = true;
    } else if (clase == TClaseVcl::ListView) {
      // A list with its own key handler gets the key; without one, Enter is swallowed.
      handled = OnKeyDown(control) == nullptr;
    } else if (clase == TClaseVcl::Edit || clase == TClaseVcl::ValidateEdit) {
      // Enter moves on to the next control as Tab would, unless the edit has a key handler, which
      // then receives the key.
      if (!OnKeyDown(control)) {
        SeleccionarSiguiente(true);
        handled = true;
      }
    } else if (clase == TClaseVcl::SynEdit && Nombre(control) == "edGridFilter" && OnKeyDown(control)) {
      // The grid filter editor runs its handler instead of taking a line break. Other SynEdit and
      // Memo controls match no branch and keep Enter for themselves.
      int enter = Qt::Key_Return;
      (*OnKeyDown(control))(nullptr, enter, Qt::NoModifier);
      handled = true;
    } else if (clase != TClaseVcl::SynEdit && clase != TClaseVcl::Memo) {
      SeleccionarSiguiente(true);
      handled = true;
    }
  } else if (key == Qt::Key_Escape) {
    handled = true;
    // Escape walks back one control at a time and closes the form only from the first control of
    // its parent. An Edit reached this way has its text selected, so typing replaces it.
    if (TabOrder(control) != 0) {
      SeleccionarSiguiente(false);
      if (QWidget* anterior = ActiveControl(); ClaseVcl(anterior) == TClaseVcl::Edit)
        static_cast<QLineEdit*>(anterior)->selectAll();
    } else {
      Cerrar();
    }
  } else if (key == Qt::Key_End) {
    // Jumps to the OK button, or to the close button when OK is hidden or disabled. In edit
    // controls End keeps its usual meaning.
    if (!EsControlEdicion(control)) {
      if (btnOk->isVisible() && btnOk->isEnabled())
        btnOk->setFocus();
      else if (btnClose->isVisible() && btnClose->isEnabled())
        btnClose->setFocus();
    }
  } else if (key == Qt::Key_Period) {  // the full stop or the keypad's decimal point
    // The full stop is turned into the decimal comma, so typing 3.5 enters 3,5; fields without
    // decimals get the key unchanged.
    if (clase == TClaseVcl::ValidateEdit && static_cast<TValidateEdit*>(control)->DecimalPlaces > 0)
      reenviar(Qt::Key_Comma, tecla->modifiers() & ~Qt::KeypadModifier, ",");
  } else if (key == Qt::Key_F3) {
    if (EsControlEdicion(control)) {
      // Finds the first usable control after the edit and stops there, whatever it is. Its OnClick
      // runs only if it is a TBitBtn with image 97, and it receives the edit as its argument.
      for (QWidget* w = control->nextInFocusChain(); w && w != control; w = w->nextInFocusChain()) {
        if (!isAncestorOf(w) || w->focusPolicy() == Qt::NoFocus || !w->isVisible() || !w->isEnabled()) continue;
        if (auto* b = dynamic_cast<TBitBtn*>(w); b && b->ImageIndex == 97 && b->OnClick) b->OnClick(control);
        break;
      }
    }
  } else if (key == Qt::Key_Plus && !teclado) {
    if (!(tecla->modifiers() & (Qt::AltModifier | Qt::ShiftModifier)))
      reenviar(Qt::Key_Plus, tecla->modifiers() | Qt::KeypadModifier, "+");
  } else {
    // S checks the box and N unchecks it.
    if (clase == TClaseVcl::CheckBox && (key == Qt::Key_N || key == Qt::Key_S))
      static_cast<QCheckBox*>(control)->setChecked(key == Qt::Key_S);
    if (key >= Qt::Key_A && key <= Qt::Key_Z && ClaseVcl(QApplication::focusWidget()) == TClaseVcl::DBGrid) {
      auto* grid = static_cast<TDBGrid*>(QApplication::focusWidget());
      const int campo = grid->SelectedField();
      // Letters are swallowed while a floating-point column is selected in a data grid.
      if (campo >= 0 && grid->DataSet()->Field(campo).Tipo == TTipoCampo::Flotante) handled = true;
    }
  }
}

// --- Export -------------------------------------------------------------------

std::string TFBaseForm::TituloRejilla(std::string_view nombre) {
  // "dbgVentas" gives "ventas"; a name without "dbg" loses its first two characters instead. Names
  // containing "grid" in any case give no title.
  if (Contiene(nombre, "GRID") || nombre.size() <= 2) return {};
  return LowerCase(nombre.substr(EmpiezaSinCaso(nombre, "dbg") ? 3 : 2));
}

// Every repeat adds another "1": three columns titled "Total" become "Total", "Total1" and
// "Total11". A blank caption becomes "Campo".
std::string TFBaseForm::UniqueFieldName(const TTablaMemoria& tabla, std::string_view caption) {
  std::string nombre(Trim(caption));
  if (nombre.empty()) nombre = "Campo";
  while (tabla.FindField(nombre) >= 0) nombre += '1';
  return nombre;
}

// One cell that is not a number makes the column text. A list without rows counts as numeric in
// every column.
bool TFBaseForm::IsNumericColumn(const QTreeWidget& lista, int columna) {
  for (int i = 0; i < lista.topLevelItemCount(); ++i)
    if (!IsNumber(lista.topLevelItem(i)->text(columna).toStdString())) return false;
  return true;
}

void TFBaseForm::Exportar(const TCopia& copia, const std::string& titulo) {
  // Declared before the grid so that it is destroyed after it. Both are locals, so ExportGrid must
  // be done with them when it returns.
  TTablaMemoria tabla;
  copia.Campos(tabla);
  tabla.Open();
  TDBGrid rejilla;
  rejilla.SetDataSet(&tabla);
  pbProgreso->setValue(0);
  pbProgreso->setMaximum(copia.Filas);
  pbProgreso->show();
  sbPanel3->setText("Recorriendo lista de datos ...");
  QApplication::processEvents();
  // Runs from the last row to the first: where Insert puts a record before the current one, rows
  // 2, 1, 0 end up in the order 0, 1, 2.
  for (int fila = copia.Filas - 1; fila >= 0; --fila) {
    tabla.Insert();
    copia.Fila(tabla, fila);
    tabla.Post();
    pbProgreso->setValue(pbProgreso->value() + 1);
  }
  sbPanel3->clear();
  pbProgreso->setValue(0);
  ExportGrid(&rejilla, titulo);
}

void TFBaseForm::ExportGrid(TDBGrid*, const std::string&) {}

void TFBaseForm::ExportListView(QTreeWidget* lista) {
  const int columnas = lista->columnCount();
  TCopia copia;
  copia.Campos = [&](TTablaMemoria& t) {
    for (int k = 0; k < columnas; ++k) {
      // The name is checked against the fields added so far, so each field must be added before
      // the next name is made.
      const std::string nombre = UniqueFieldName(t, lista->headerItem()->text(k).toStdString());
      if (IsNumericColumn(*lista, k))
        t.AddField(TCampoMemoria::De(nombre, TTipoCampo::Flotante));
      else
        t.AddField(TCampoMemoria::Texto(nombre, 255));
    }
  };
  copia.Filas = lista->topLevelItemCount();
  copia.Fila = [&](TTablaMemoria& t, int fila) {
    for (int k = 0; k < columnas; ++k) {
      const std::string texto = SinMoneda(lista->topLevelItem(fila)->text(k).toStdString());
      double numero = 0;
      if (LeerNumeroEs(texto, numero))
        t.Set(k, numero);
      else
        t.Set(k, texto);
    }
  };
  Exportar(copia, TituloPorPrefijo(Nombre(lista), "LISTVIEW", "lv"));
}

void TFBaseForm::ExportStringGrid(QTableWidget* rejilla) {
  const int columnas = rejilla->columnCount();
  // A QTableWidget has no item for a cell never filled; it reads as an empty text.
  auto celda = [rejilla](int fila, int k) {
    const QTableWidgetItem* item = rejilla->item(fila, k);
    return item ? item->text().toStdString() : std::string();
  };
  TCopia copia;
  copia.Campos = [&](TTablaMemoria& t) {
    for (int k = 0; k < columnas; ++k)
      t.AddField(TCampoMemoria::Texto(UniqueFieldName(t, celda(0, k)), 255));
  };
  // Row 0 holds the titles; every row under it is copied.
  copia.Filas = std::max(rejilla->rowCount() - 1, 0);
  copia.Fila = [&](TTablaMemoria& t, int fila) {
    for (int k = 0; k < columnas; ++k) {
      // Record 0 comes from grid row 1: a grid of 5 rows gives 4 records, the last from row 4.
      const std::string texto = celda(fila + 1, k);
      double numero = 0;
      // Every field here is text, so a number is written back in normalized form; anything else
      // keeps the cell's text, including what SinMoneda would remove.
      t.Set(k, LeerNumeroEs(SinMoneda(texto), numero) ? FloatToStrEs(numero) : texto);
    }
  };
  Exportar(copia, TituloPorPrefijo(Nombre(rejilla), "GRID", "sg"));
}

// `clase` is the word that rules out a title and `prefijo` the part cut from the name:
// "lbClientes" with "lb" gives "clientes".
void TFBaseForm::ExportStrings(const std::vector<std::string>& lineas, std::string_view clase, std::string_view prefijo,
                               std::string_view nombre) {
  TCopia copia;
  copia.Campos = [](TTablaMemoria& t) { t.AddField(TCampoMemoria::Texto("Columna1", 255)); };
  copia.Filas = static_cast<int>(lineas.size());
  copia.Fila = [&](TTablaMemoria& t, int fila) { t.Set(0, lineas[fila]); };
  Exportar(copia, TituloPorPrefijo(nombre, clase, prefijo));
}

namespace {
std::vector<std::string> Lineas(const QString& texto) {
  std::vector<std::string> out;
  // Splitting an empty text would yield one empty line, and with it one empty record.
  if (texto.isEmpty()) return out;
  for (const QString& l : texto.split('\n')) out.push_back(l.toStdString());
  return out;
}
}  // namespace

void TFBaseForm::ExportListBox(QListWidget* lista) {
  std::vector<std::string> items;
  for (int i = 0; i < lista->count(); ++i) items.push_back(lista->item(i)->text().toStdString());
  ExportStrings(items, NombreClaseVcl(TClaseVcl::ListBox), "lb", Nombre(lista));
}

void TFBaseForm::ExportMemo(QTextEdit* memo) {
  ExportStrings(Lineas(memo->toPlainText()), NombreClaseVcl(TClaseVcl::Memo), "mem", Nombre(memo));
}

void TFBaseForm::ExportSynEdit(QPlainTextEdit* editor) {
  ExportStrings(Lineas(editor->toPlainText()), NombreClaseVcl(TClaseVcl::SynEdit), "syn", Nombre(editor));
}

void TFBaseForm::acExportExecute() {
  QWidget* c = QApplication::focusWidget();
  switch (ClaseVcl(c)) {
    case TClaseVcl::DBGrid: ExportGrid(static_cast<TDBGrid*>(c), TituloRejilla(Nombre(c))); break;
    case TClaseVcl::ListView: ExportListView(static_cast<QTreeWidget*>(c)); break;
    case TClaseVcl::StringGrid: ExportStringGrid(static_cast<QTableWidget*>(c)); break;
    case TClaseVcl::ListBox: ExportListBox(static_cast<QListWidget*>(c)); break;
    case TClaseVcl::Memo: ExportMemo(static_cast<QTextEdit*>(c)); break;
    case TClaseVcl::SynEdit: ExportSynEdit(static_cast<QPlainTextEdit*>(c)); break;
    default: break;
  }
}

void TFBaseForm::DarMenuExportar(QWidget* control) {
  QMenu* propio = PopupMenuDe(control);
  if (!propio) {
    SetPopupMenu(control, pmExport);
    return;
  }
  // Makes repeated calls harmless: a menu that already offers the export is left as it is.
  if (propio == pmExport || propio->actions().contains(acExport)) return;
  propio->addSeparator();
  propio->addAction(acExport);
}

void TFBaseForm::AttachExportMenus() {
  for (QWidget* w : findChildren<QWidget*>()) {
    const TClaseVcl c = ClaseVcl(w);
    if (c == TClaseVcl::DBGrid || c == TClaseVcl::ListView || c == TClaseVcl::StringGrid) DarMenuExportar(w);
  }
  // Lists and text editors get the menu only if they hold the focus at the time of the call,
  // unlike the grids above.
  const TClaseVcl activo = ClaseVcl(ActiveControl());
  if (activo == TClaseVcl::ListBox || activo == TClaseVcl::Memo || activo == TClaseVcl::SynEdit)
    DarMenuExportar(ActiveControl());
}
