/*
 * Lets the user choose which breakdown of an article a line takes, or type values for new ones.
 * There are two modes: a grid over the in-memory table mdsValores for an article with one
 * fixed-value property, and otherwise a row of controls built per property. FormShow wraps the
 * line in FLinea and picks the mode, then CargarDesgloses resets the panel and fills either the
 * grid or the controls, so Articulo, Linea and Desgloses must be set before showing.
 * StockDisponible is a shared scratch value that the stock calculations overwrite for the
 * breakdown in hand. On closing with OK, FormCloseQuery compares the quantities in the grid with
 * CantidadLinea.
 */
#include "desktop/seleccion_desglose.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <cstdio>
#include <unordered_set>

#include "business/catalogue/almacen.h"
#include "business/catalogue/articulo.h"
#include "business/catalogue/conjunto_desgloses.h"
#include "business/catalogue/magnitud.h"
#include "business/catalogue/propiedad.h"
#include "business/catalogue/stock.h"
#include "business/config/config_almacen.h"
#include "business/lines/linea_almacen.h"
#include "desktop/numeros_es.h"
#include "desktop/qt_puente.h"
#include "desktop/rejilla_datos.h"
#include "desktop/seleccion_desglose_linea.h"
#include "desktop/valores_consecutivos.h"
#include "platform/db/ibx.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/datetime_text.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/text_helpers.h"

namespace {

constexpr int kAnchoControl = 190;
constexpr const char* kValor = "VALOR_PROP";
constexpr const char* kValorFecha = "VALOR_PROP_DT";
constexpr const char* kCantidad = "CANTIDAD";
constexpr const char* kStock = "STOCK";
constexpr const char* kMaximo = "MAXVALUE";

// The index k is not checked here, so callers compare it with Valores().GetCount() first. The trim
// matters because the result is compared with trimmed control texts.
std::string TextoValor(const TDesglose& d, int k) { return std::string(Trim(d.GetValorPropiedad(k).Datos().Descripcion)); }

QLabel* Etiqueta(QWidget* padre, const char* nombre, const QString& texto, bool negrita) {
  auto* l = new QLabel(texto, padre);
  l->setObjectName(nombre);
  if (negrita) {
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
  }
  return l;
}

// The date column's editor: a date field writing "dd/mm/yyyy" into the row.
class TEditorFecha : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* e = new QDateEdit(parent);
    // AppMessage recognises the date editor by this object name when it decides what Enter does,
    // so the two strings must stay equal.
    e->setObjectName("dbeDateEdit");
    e->setDisplayFormat("dd/MM/yyyy");
    e->setCalendarPopup(true);
    return e;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    // Ten characters are kept so that a time part is dropped: "05/03/2024 10:30" becomes
    // 05/03/2024. An empty or unreadable cell starts at today's date.
    const QDate d = QDate::fromString(index.data(Qt::EditRole).toString().left(10), "dd/MM/yyyy");
    static_cast<QDateEdit*>(editor)->setDate(d.isValid() ? d : QDate::currentDate());
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    model->setData(index, static_cast<QDateEdit*>(editor)->date().toString("dd/MM/yyyy"));
  }
};

}  // namespace

// --- Construction -------------------------------------------------------------

TFSeleccionarDesglose::TFSeleccionarDesglose(QWidget* owner, TAppStorage* ventanas) : TFBaseForm(owner, ventanas) {
  setObjectName("FSeleccionarDesglose");
  PrepararAlmacenamiento();
  setWindowTitle("Seleccionar Desglose");
  lbBaseCaption->setText("Seleccionar Desglose");
  lbBaseCaption->adjustSize();
  resize(558, 560);
  setMinimumSize(570, 375);
  sbBaseMain->hide();
  acClose->setText("&Cancelar");

  auto* capa = new QVBoxLayout(pnBaseMain);
  capa->setContentsMargins(0, 0, 0, 0);
  capa->setSpacing(0);

  pnCabecera = new QFrame(pnBaseMain);
  pnCabecera->setFixedHeight(35);
  auto* cab = new QHBoxLayout(pnCabecera);
  Label1 = Etiqueta(pnCabecera, "Label1", "Referencia:", true);
  LReferencia = Etiqueta(pnCabecera, "LReferencia", "", false);
  Label2 = Etiqueta(pnCabecera, "Label2", "Concepto:", true);
  LConcepto = Etiqueta(pnCabecera, "LConcepto", "", false);
  for (QLabel* l : {Label1, LReferencia, Label2, LConcepto}) cab->addWidget(l);
  cab->addStretch();
  capa->addWidget(pnCabecera);

  cpDesgloses = new QFrame(pnBaseMain);
  cpDesgloses->setObjectName("cpDesgloses");
  // The grid panel is placed by hand, not by a layout, so eventFilter must see this frame's
  // resizes to keep the panel filling it.
  cpDesgloses->installEventFilter(this);
  auto* titulo = Etiqueta(cpDesgloses, "cpDesglosesCaption", "Desgloses", false);
  titulo->setGeometry(0, 0, 2000, 22);
  titulo->setAutoFillBackground(true);
  titulo->setFrameShape(QFrame::Panel);
  capa->addWidget(cpDesgloses, 1);

  // Shares its parent with the controls that CrearControles makes. CargarDesgloses deletes the
  // parent's other direct children on reload and spares this panel and the caption by pointer and
  // by name.
  pnGridValores = new QFrame(cpDesgloses);
  pnGridValores->setObjectName("pnGridValores");
  auto* capaRejilla = new QVBoxLayout(pnGridValores);
  mdsValores = new TTablaMemoria(this);
  dbgValores = new TDBGrid(pnGridValores);
  dbgValores->setObjectName("dbgValores");
  dbgValores->verticalHeader()->setDefaultSectionSize(20);
  // Leaving the grid posts the row being edited, so a typed quantity counts in the totals without
  // a further key.
  dbgValores->OnExit = [this] { dbgValoresExit(); };
  capaRejilla->addWidget(dbgValores, 1);
  FNavegador = new QWidget(pnGridValores);
  FNavegador->setObjectName("DBNavigator1");
  auto* nav = new QHBoxLayout(FNavegador);
  nav->setContentsMargins(0, 0, 0, 0);
  auto boton = [&](const char* texto, std::function<void()> accion) {
    auto* b = new QPushButton(texto, FNavegador);
    b->setAutoDefault(false);
    // Without focus of its own, a pressed button leaves the focus in the grid, so the pending row
    // is not posted by the grid's exit handler before a button such as "x" can cancel it.
    b->setFocusPolicy(Qt::NoFocus);
    // A refused insertion or deletion arrives as EAbort and is dropped silently. The grid's row is
    // then synchronised in either case.
    connect(b, &QPushButton::clicked, this, [this, accion] {
      if (!mdsValores->Active()) return;
      try {
        accion();
      } catch (const EAbort&) {
      }
      dbgValores->SincronizarFila();
    });
    nav->addWidget(b);
  };
  boton("|<", [this] { mdsValores->First(); });
  boton("<", [this] { mdsValores->MoveTo(mdsValores->RecNo() - 1); });
  boton(">", [this] { mdsValores->Next(); });
  boton(">|", [this] { mdsValores->Last(); });
  boton("+", [this] { mdsValores->Insert(); });
  boton("-", [this] { mdsValores->Delete(); });
  boton("\u2713", [this] { mdsValores->Post(); });
  boton("x", [this] { mdsValores->Cancel(); });
  nav->addStretch();
  capaRejilla->addWidget(FNavegador);
  cbEnterNextField = new QCheckBox("Intro pasa a siguiente campo (F7)", pnGridValores);
  cbEnterNextField->setObjectName("cbEnterNextField");
  cbEnterNextField->setChecked(true);
  cbGenAuto = new QCheckBox("Generar a partir del primer valor (F8)", pnGridValores);
  cbGenAuto->setObjectName("cbGenAuto");
  capaRejilla->addWidget(cbEnterNextField);
  capaRejilla->addWidget(cbGenAuto);

  pnPie = new QFrame(pnBaseMain);
  pnPie->setFixedHeight(107);
  auto* pie = new QHBoxLayout(pnPie);
  rgOpciones = new QGroupBox("Opciones", pnPie);
  rgOpciones->setObjectName("rgOpciones");
  auto* opciones = new QVBoxLayout(rgOpciones);
  FOpciones = new QButtonGroup(this);
  // The button ids 0, 1 and 2 are the values OpcionStock returns, and the stock filters compare
  // against them, so the order of the texts is part of the logic.
  int id = 0;
  for (const char* texto :
       {"Con Stocks en almacén del documento", "Con Stocks en cualquier almacén", "Todos los Desgloses"}) {
    auto* r = new QRadioButton(texto, rgOpciones);
    FOpciones->addButton(r, id++);
    opciones->addWidget(r);
  }
  SetOpcionStock(2);
  // idClicked follows a click by the user, not setChecked, so SetOpcionStock can change the option
  // during a load without triggering a refill.
  connect(FOpciones, &QButtonGroup::idClicked, this, [this] { rgOpcionesClick(); });
  pie->addWidget(rgOpciones);
  auto* datos = new QGridLayout;
  LbStock = Etiqueta(pnPie, "LbStock", "Stock :", true);
  LAlma = Etiqueta(pnPie, "LAlma", "(  )", false);
  LStock = Etiqueta(pnPie, "LStock", "LStock", true);
  LStock->setStyleSheet(QString("color: %1").arg(QColorDe(12937777).name()));
  lbStockCajas = Etiqueta(pnPie, "lbStockCajas", "* stock en cajas", false);
  lbStockCajas->hide();
  lbRestan = Etiqueta(pnPie, "lbRestan", "Restan:", true);
  lbRestan->hide();
  LStockTeorico = Etiqueta(pnPie, "LStockTeorico", "LStockTeorico", true);
  LStockTeorico->setStyleSheet("color: red");
  datos->addWidget(LbStock, 0, 0);
  // Shares cell (0, 0) with LbStock. CargarDesgloses shows one of the two and hides the other.
  datos->addWidget(lbRestan, 0, 0);
  datos->addWidget(LAlma, 0, 1);
  datos->addWidget(LStock, 0, 2);
  datos->addWidget(LStockTeorico, 1, 2);
  datos->addWidget(lbStockCajas, 2, 0, 1, 3);
  pie->addLayout(datos);
  pie->addStretch();
  capa->addWidget(pnPie);

  // The order of these calls fixes the indexes used elsewhere: 0 value, 1 date, 2 quantity, 3
  // stock, 4 maximum. Field(n), the column settings and TotalCantidad all depend on it.
  mdsValores->AddField(TCampoMemoria::Texto(kValor, 50));
  mdsValores->AddField(TCampoMemoria::De(kValorFecha, TTipoCampo::FechaHora));
  mdsValores->AddField(TCampoMemoria::De(kCantidad, TTipoCampo::Flotante));
  mdsValores->AddField(TCampoMemoria::De(kStock, TTipoCampo::Flotante));
  mdsValores->AddField(TCampoMemoria::De(kMaximo, TTipoCampo::Flotante));
  // Changes the displayed text; the stored value is put into upper case by BeforePost.
  mdsValores->Field(0).OnGetText = [](const std::string& s) { return UpperCase(s); };
  mdsValores->Field(2).Titulo = "Cantidad";
  mdsValores->Field(3).Titulo = "Stock";
  mdsValores->Field(3).FormatoPantalla = "00.0000";
  // Caps the quantity at the row's maximum: with MAXVALUE 5, typing 8 stores 5. If that Set fires
  // the handler again, 5 < 5 is false and it stops there. A null maximum means no bound.
  mdsValores->Field(2).OnChange = [this] {
    if (mdsValores->IsNull(kMaximo)) return;
    const double maximo = mdsValores->AsFloat(kMaximo);
    if (maximo < mdsValores->AsFloat(kCantidad)) mdsValores->Set(kCantidad, maximo);
  };
  // Rows may be added when new values are being entered or when the line is an inventory. EAbort
  // stops the insertion, and the callers here swallow it. The same test guards deletion below.
  mdsValores->OnNewRecord = [this] {
    if (!NuevosValores && !FLinea->EsInventario()) throw EAbort();
  };
  mdsValores->AfterInsert = [this] { mdsValores->Set(kCantidad, NuevosValores ? 1.0 : 0.0); };
  // The value is rewritten only while its field is writable. In a filled grid outside an inventory
  // it is read-only, and the user edits just the quantity.
  mdsValores->BeforePost = [this] {
    if (!mdsValores->Field(0).SoloLectura) mdsValores->Set(kValor, UpperCase(mdsValores->AsString(kValor)));
  };
  mdsValores->BeforeDelete = mdsValores->OnNewRecord;
  mdsValores->AfterDelete = [this] { MostrarRestante(true); };
  dbgValores->SetDataSet(mdsValores);
  // The maximum stays in the table for the quantity check but is not shown.
  dbgValores->setColumnHidden(4, true);
  dbgValores->setColumnWidth(0, 321);
  QFont negrita = dbgValores->horizontalHeader()->font();
  negrita.setBold(true);
  dbgValores->horizontalHeader()->setFont(negrita);

  // These three settings are saved with the form. A stored option outside the range is brought
  // back into it by SetOpcionStock.
  fsBaseForm.AddInteger("rgOpciones.ItemIndex", [this] { return OpcionStock(); }, [this](int i) { SetOpcionStock(i); });
  fsBaseForm.AddBool("cbEnterNextField.Checked", [this] { return cbEnterNextField->isChecked(); },
                     [this](bool v) { cbEnterNextField->setChecked(v); });
  fsBaseForm.AddBool("cbGenAuto.Checked", [this] { return cbGenAuto->isChecked(); },
                     [this](bool v) { cbGenAuto->setChecked(v); });
  // A wrapper without a line, so handlers that dereference FLinea have an object before FormShow
  // replaces it.
  FLinea = std::make_unique<TLineaSeleccion>(nullptr);
  AttachExportMenus();
}

TFSeleccionarDesglose::~TFSeleccionarDesglose() = default;

int TFSeleccionarDesglose::OpcionStock() const { return FOpciones->checkedId(); }

void TFSeleccionarDesglose::SetOpcionStock(int item) {
  // Out-of-range numbers are clamped: -1 selects option 0 and 7 selects option 2.
  if (QAbstractButton* b = FOpciones->button(std::clamp(item, 0, 2))) b->setChecked(true);
}

bool TFSeleccionarDesglose::eventFilter(QObject* watched, QEvent* event) {
  // Covers the drop-down lists placed directly on cpDesgloses. Gaining focus opens a blank list,
  // and losing it refills the lists so they reflect the new choice.
  if (auto* lista = dynamic_cast<QComboBox*>(watched); lista && lista->parent() == cpDesgloses) {
    if (event->type() == QEvent::FocusIn) ListaEnter(lista);
    if (event->type() == QEvent::FocusOut) ListaExit();
  }
  // The 25 pixels leave room for the 22-pixel caption: a frame 400 high gives the grid 375.
  if (watched == cpDesgloses && event->type() == QEvent::Resize && FRejillaVisible)
    pnGridValores->setGeometry(0, 25, cpDesgloses->width(), cpDesgloses->height() - 25);
  return TFBaseForm::eventFilter(watched, event);
}

TIBQuery& TFSeleccionarDesglose::Query() {
  // Created at the first call and reused afterwards, so BaseDatos and Transaccion must be set
  // before anything needs a query.
  if (!FQuery) FQuery = std::make_unique<TIBQuery>(BaseDatos, Transaccion);
  return *FQuery;
}

TIBSQL& TFSeleccionarDesglose::Sql() {
  if (!FSql) FSql = std::make_unique<TIBSQL>(BaseDatos, Transaccion);
  return *FSql;
}

std::string TFSeleccionarDesglose::MascaraNumero() const {
  // A negative setting is raised to 0, because converted to an unsigned size it would ask for an
  // enormous string. Three decimals give ",0.000"; without a configuration two are used.
  const int decimales = Configuracion ? std::max<int>(0, Configuracion->NDecimales) : 2;
  return ",0." + std::string(static_cast<std::size_t>(decimales), '0');
}

// --- Showing and setup --------------------------------------------------------

bool TFSeleccionarDesglose::UsaRejilla() const {
  // The grid holds one value per row, so it serves a single property. A breakdown already
  // selected, or counter values without free selection, need the controls instead. CargarDesgloses
  // repeats these conditions, so a change here must be made there too.
  return Articulo->GetPropiedades().GetCount() == 1 && (!ValoresPorContador || SeleccionLibre) &&
         (!Desgloses || Desgloses->GetSeleccionado() == nullptr) && Articulo->TieneValoresFijos();
}

void TFSeleccionarDesglose::FormShow() {
  TFBaseForm::FormShow();
  // Linea is known by now, so the empty wrapper from the constructor is replaced before anything
  // asks about the line.
  FLinea = std::make_unique<TLineaSeleccion>(Linea);
  if (!Articulo) {
    FCloseResult = mrCancel;
    setResult(mrCancel);
    // The close is queued so that it runs after this show has finished. With mrCancel already set,
    // FormCloseQuery lets it through without checking quantities.
    QMetaObject::invokeMethod(this, [this] { Cerrar(); }, Qt::QueuedConnection);
    return;
  }
  FRejillaVisible = UsaRejilla();
  if (FRejillaVisible) {
    resize(width(), 600);
    // The part after the semicolon formats negatives: two decimals give ",0.00;-,0.00".
    const std::string mascara = MascaraNumero() + ";-" + MascaraNumero();
    for (int campo : {2, 3, 4}) mdsValores->Field(campo).FormatoPantalla = mascara;
    pnGridValores->show();
    pnGridValores->setGeometry(0, 25, cpDesgloses->width(), cpDesgloses->height() - 25);
    dbgValores->SetSelectedField(kValor);
  } else {
    resize(width(), 375);
    pnGridValores->hide();
  }
  CargarDesgloses();
  MostrarCabecera();
}

void TFSeleccionarDesglose::MostrarCabecera() {
  LReferencia->setText(QString::fromStdString(Articulo->Datos().Articulo));
  LConcepto->setText(QString::fromStdString(Articulo->Datos().Nombre));
}

// With both flags false, only the delegate and the title of column 0 are touched; which columns
// are visible is then left to the caller. A date property replaces the value column by the date
// column, while an expiry date shows both.
void TFSeleccionarDesglose::ConfigurarColumnasValor(bool fecha, bool caducidad) {
  dbgValores->setItemDelegateForColumn(1, nullptr);
  // AppMessage reads this, together with the visibility of column 0, to choose the column where a
  // new row starts.
  FEditorFecha = fecha || caducidad;
  // The grid is made the parent because a view does not take ownership of a delegate set on it.
  if (FEditorFecha) dbgValores->setItemDelegateForColumn(1, new TEditorFecha(dbgValores));
  const TPropiedad& p = Articulo->GetPropiedades().GetPropiedad(0);
  if (fecha) {
    dbgValores->setColumnHidden(0, true);
    dbgValores->setColumnHidden(1, false);
    mdsValores->Field(1).Titulo = p.Datos().Nombre;
  } else if (caducidad) {
    dbgValores->setColumnHidden(0, false);
    dbgValores->setColumnHidden(1, false);
    mdsValores->Field(1).Titulo = "Fecha Caducidad";
  }
  mdsValores->Field(0).Titulo = p.Datos().Nombre;
}

// Brings the form back to a neutral state before filling it, because a previous load may have left
// controls, rows, labels and a disabled option group behind.
void TFSeleccionarDesglose::CargarDesgloses() {
  // Without a configuration negative stock is allowed, so RellenarRejilla sets no maximum on the
  // rows.
  PermitirStockNegativo = Configuracion ? Configuracion->GetStockNegPropDinManual() : true;

  LAlma->setText("( )");
  LStock->setText("0,00");
  LStockTeorico->setText("0,00");
  for (QLabel* w : {lbRestan, lbStockCajas, LAlma, LStock, LStockTeorico}) w->hide();
  if (CantidadPendiente == 0) {
    LbStock->show();
  } else {
    LStockTeorico->show();
    lbRestan->show();
    LbStock->hide();
    // Shows the full pending quantity. Rows of an earlier load may still be in the table, which is
    // emptied further down, so they must not be subtracted here.
    MostrarRestante(false);
  }

  // A group disabled by an earlier load is enabled again and goes back to option 0. A group that
  // was enabled keeps the user's or the saved choice.
  if (!rgOpciones->isEnabled()) {
    SetOpcionStock(0);
    rgOpciones->setEnabled(true);
  }
  if (!Almacen) {
    rgOpciones->setEnabled(false);
    SetOpcionStock(0);
  }

  // Cleared before the widgets are deleted, so the vector never holds pointers to destroyed
  // controls.
  Controles.clear();
  // Direct children are enough, since deleting a widget deletes its own children. A recursive list
  // would hold pointers already freed by the time the loop reached them.
  const QList<QWidget*> hijos = cpDesgloses->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  for (auto it = hijos.rbegin(); it != hijos.rend(); ++it)
    if (*it != pnGridValores && (*it)->objectName() != "cpDesglosesCaption") delete *it;

  // Must come before the visibility lines below, which set the plain layout: value shown, date and
  // stock hidden. A second call further down may change the first two columns.
  ConfigurarColumnasValor(false, false);
  mdsValores->Field(0).SoloLectura = false;
  mdsValores->Field(1).SoloLectura = false;
  dbgValores->setColumnHidden(0, false);
  dbgValores->setColumnHidden(1, true);
  dbgValores->setColumnHidden(3, true);
  mdsValores->Open();
  mdsValores->EmptyTable();

  cbGenAuto->setEnabled(NuevosValores);
  // New values do not come from stock, so the filter has no use for them. The first operand keeps
  // the group disabled when there is no warehouse.
  rgOpciones->setEnabled(rgOpciones->isEnabled() && !NuevosValores);
  // For new values, the series is generated first and the remainder computed after it, so that the
  // figure includes the generated rows.
  mdsValores->AfterPost = [this] {
    if (NuevosValores) {
      GenerarValores();
      MostrarRestante(true);
    } else {
      ActualizarRestante();
    }
  };

  const TConjuntoPropiedades& propiedades = Articulo->GetPropiedades();
  if (propiedades.GetCount() == 0) return;

  if (propiedades.GetCount() == 1 && (!Desgloses || !Desgloses->GetSeleccionado()) && Articulo->TieneValoresFijos()) {
    const TPropiedad& p = propiedades.GetPropiedad(0);
    // The two flags exclude each other: a date property takes the date column when new values are
    // entered, and the expiry column applies in the other cases.
    ConfigurarColumnasValor(p.Datos().ValoresFecha && NuevosValores,
                            !(p.Datos().ValoresFecha && NuevosValores) && p.Datos().ValoresFechaCad);
    if (!ValoresPorContador || SeleccionLibre) {
      // When entering new values the grid starts empty for the user to fill.
      if (!NuevosValores) RellenarRejilla();
      dbgValores->setFocus();
      return;
    }
  }

  // From here on a closed table marks the controls mode: RellenarRejilla, dbgValoresExit and the
  // navigator buttons do nothing, and TotalCantidad returns 0.
  mdsValores->Close();
  CrearControles();
  // The lists need their items before Preseleccionar can find the selected texts in them. The
  // second filling then narrows each list to what fits the other choices.
  RellenarListas();
  if (Desgloses && Desgloses->GetSeleccionado()) {
    Preseleccionar(*Desgloses->GetSeleccionado());
    RellenarListas();
  }
  if (!Controles.empty()) {
    Controles.front()->setFocus();
    // A blank first list is opened at once so the user can choose. The call is queued to let the
    // form finish showing first.
    if (auto* lista = dynamic_cast<QComboBox*>(Controles.front()); lista && Trim(lista->currentText().toStdString()).empty())
      QMetaObject::invokeMethod(lista, &QComboBox::showPopup, Qt::QueuedConnection);
  }
}

void TFSeleccionarDesglose::CrearControles() {
  const TConjuntoPropiedades& propiedades = Articulo->GetPropiedades();
  const int n = propiedades.GetCount();
  // The names built here, such as "cb_prop_0" or "e_prop_1", are how RellenarListas and
  // MostrarStockSeleccion find a property's control. The order of Controles matters too:
  // Preseleccionar walks it in step with the properties.
  auto colocar = [&](QWidget* w, const char* nombre, int i, int izquierda, int arriba) {
    w->setObjectName(QString(nombre) + QString::number(i));
    w->setGeometry(izquierda, arriba, kAnchoControl, w->sizeHint().height());
    w->show();
    Controles.push_back(w);
  };
  for (int i = 0; i < n; ++i) {
    TPropiedad& p = propiedades.GetPropiedad(i);
    const TDatosPropiedad& d = p.Datos();
    // Each column takes 190 pixels plus a gap of 8, so properties 0, 1 and 2 start at x = 8, 206
    // and 404.
    const int izquierda = (kAnchoControl + 8) * i + 8;
    QLabel* etiqueta = Etiqueta(cpDesgloses, "", QString::fromStdString(d.Nombre.empty() ? d.Propiedad : d.Nombre), true);
    etiqueta->setObjectName(QString("l_prop_%1").arg(i));
    etiqueta->move(izquierda, 30);
    etiqueta->adjustSize();
    etiqueta->show();
    const int arriba = etiqueta->y() + etiqueta->height() + 3;
    QWidget* valor = nullptr;
    if (d.ValoresVariables) {
      // Numeric is tested before date, so a property marked as both gets the numeric field.
      if (d.ValoresNumericos) {
        auto* e = new TValidateEdit(cpDesgloses);
        e->DecimalPlaces = 6;
        e->SetValue(0);
        valor = e;
      } else if (d.ValoresFecha) {
        auto* e = new QDateTimeEdit(QDateTime::currentDateTime(), cpDesgloses);
        e->setDisplayFormat("dd/MM/yyyy");
        valor = e;
      } else {
        auto* e = new QLineEdit(cpDesgloses);
        e->setMaxLength(50);
        // Puts typed text into upper case at once. textEdited is not emitted by setText, so the
        // handler does not call itself.
        if (d.ValoresDinamicos)
          connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
            if (t != t.toUpper()) {
              const int pos = e->cursorPosition();
              e->setText(t.toUpper());
              // setText sends the cursor to the end, which would disturb typing in the middle of
              // the text.
              e->setCursorPosition(pos);
            }
          });
        // The property supplies the next value through the database. If the counter is busy the
        // user is warned and the field stays empty, which keeps OK disabled until something is
        // typed.
        if (ValoresPorContador && !SeleccionLibre) {
          try {
            e->setText(QString::fromStdString(p.ReservarValorContador(Sql(), RelojActual().Now())));
          } catch (const EContadorOcupado& error) {
            QMessageBox::warning(this, "Advertencia", QString::fromStdString(error.what()));
          }
        }
        valor = e;
      }
      valor->setToolTip(QString::fromStdString(d.Descripcion));
      colocar(valor, "e_prop_", i, izquierda, arriba);
      // The expiry field goes into Controles right after its value field, and Preseleccionar
      // counts on that position.
      if (d.ValoresFechaCad) {
        auto* fc = new QDateEdit(QDate::currentDate(), cpDesgloses);
        fc->setDisplayFormat("dd/MM/yyyy");
        fc->setToolTip("Fecha de Caducidad");
        colocar(fc, "e_prop_fc_", i, valor->geometry().right() + 1 + 8, arriba);
      }
      // One property with typed values is enough to disable the stock filter for the whole form.
      rgOpciones->setEnabled(false);
    } else {
      auto* lista = new QComboBox(cpDesgloses);
      lista->setEditable(false);
      lista->setToolTip(QString::fromStdString(d.Descripcion));
      lista->installEventFilter(this);
      // activated follows a choice by the user, so refilling or preselecting the lists in code
      // does not recompute the stock labels.
      connect(lista, qOverload<int>(&QComboBox::activated), this, [this] { MostrarStockSeleccion(); });
      colocar(lista, "cb_prop_", i, izquierda, arriba);
    }
  }
  // Placed in the column after the last property: with two properties x = 404. It is added last
  // and its name matches none of the property prefixes, so filling and preselecting leave it
  // alone.
  if (Articulo->TieneValoresDinamicos() && CantidadLinea != 0) {
    const int izquierda = (kAnchoControl + 8) * n + 8;
    QLabel* etiqueta = Etiqueta(cpDesgloses, "l_cantsel_", "Cantidad", true);
    etiqueta->move(izquierda, 30);
    etiqueta->adjustSize();
    etiqueta->show();
    auto* cantidad = new TValidateEdit(cpDesgloses);
    cantidad->DecimalPlaces = 4;
    cantidad->SetValue(CantidadLinea);
    cantidad->setToolTip("Cantidad seleccionada para este desglose");
    cantidad->setObjectName("e_cantsel_");
    cantidad->setGeometry(izquierda, etiqueta->y() + etiqueta->height() + 3, kAnchoControl,
                          cantidad->sizeHint().height());
    cantidad->show();
    Controles.push_back(cantidad);
  }
}

// Two indexes advance together, the property and the control, because a typed property with an
// expiry date occupies two controls.
void TFSeleccionarDesglose::Preseleccionar(const TDesglose& desglose) {
  const int n = std::min<int>(desglose.Valores().GetCount(), Articulo->GetPropiedades().GetCount());
  int control = 0;
  for (int i = 0; i < n && control < static_cast<int>(Controles.size()); ++i) {
    QWidget* w = Controles[static_cast<std::size_t>(control)];
    const std::string texto = TextoValor(desglose, i);
    if (auto* lista = dynamic_cast<QComboBox*>(w)) {
      // A text that is not in the list gives -1, which leaves the list without a selection.
      lista->setCurrentIndex(lista->findText(QString::fromStdString(texto), Qt::MatchExactly));
    } else if (auto* numero = dynamic_cast<TValidateEdit*>(w)) {
      double v = 0;
      numero->SetValue(LeerNumeroEs(texto, v) ? v : 0);
    } else if (auto* fecha = dynamic_cast<QDateTimeEdit*>(w)) {
      // Reads year, month and day by position: "2024-03-15" gives 2024, 03 and 15. The length
      // tests keep substr from throwing on short texts; missing parts count as 0, which makes an
      // invalid date, and today is used.
      const QDate d(StrToIntDef(texto.substr(0, 4), 0), StrToIntDef(texto.size() > 6 ? texto.substr(5, 2) : "", 0),
                    StrToIntDef(texto.size() > 9 ? texto.substr(8, 2) : "", 0));
      fecha->setDateTime(QDateTime(d.isValid() ? d : QDate::currentDate(), QTime(0, 0)));
    } else if (auto* edit = dynamic_cast<QLineEdit*>(w)) {
      edit->setText(QString::fromStdString(texto));
    }
    // The expiry-date field belongs to the same property.
    ++control;
    // Both conditions are needed, since CrearControles makes an expiry field for typed properties
    // but not for those shown as a list.
    if (Articulo->GetPropiedades().GetPropiedad(i).Datos().ValoresVariables &&
        Articulo->GetPropiedades().GetPropiedad(i).Datos().ValoresFechaCad)
      ++control;
  }
}

// A null pointer or another kind of widget gives an empty text. RellenarListas relies on this for
// properties that have no control.
std::string TFSeleccionarDesglose::TextoControl(const QWidget* control) {
  if (auto* lista = dynamic_cast<const QComboBox*>(control)) return lista->currentText().toStdString();
  if (auto* edit = dynamic_cast<const QLineEdit*>(control)) return edit->text().toStdString();
  if (auto* fecha = dynamic_cast<const QDateTimeEdit*>(control)) return fecha->text().toStdString();
  return {};
}

// --- Lists --------------------------------------------------------------------

void TFSeleccionarDesglose::RellenarListas() {
  // Rebuilds each list from the breakdowns that agree with what the other lists show. The lists
  // are handled in order, so a later one already filters by the choice just restored in an earlier
  // one.
  const TConjuntoPropiedades& propiedades = Articulo->GetPropiedades();
  const int n = propiedades.GetCount();
  // The control of each property.
  std::vector<QWidget*> deProp(static_cast<std::size_t>(n), nullptr);
  for (QWidget* w : Controles) {
    const QString nombre = w->objectName();
    for (const char* prefijo : {"cb_prop_", "e_prop_"})
      if (nombre.startsWith(prefijo)) {
        bool ok = false;
        // The rest of the name must be a whole number. "e_prop_1" gives 1, while "e_prop_fc_1"
        // leaves "fc_1", fails to convert and is skipped, so an expiry field never takes the place
        // of its value field.
        const int i = nombre.mid(static_cast<int>(std::strlen(prefijo))).toInt(&ok);
        if (ok && i >= 0 && i < n) deProp[static_cast<std::size_t>(i)] = w;
      }
  }
  // If the article has no fixed values, the values defined for the property are offered as well as
  // those found in the breakdowns.
  const bool hayLibres = !Articulo->TieneValoresFijos();
  for (int p = 0; p < n; ++p) {
    auto* lista = dynamic_cast<QComboBox*>(deProp[static_cast<std::size_t>(p)]);
    if (!lista) continue;
    const QSignalBlocker bloqueo(lista);
    // The choice is remembered as text because the indexes change with the refill. It is looked up
    // again at the end, and if it no longer fits, the list is left without a selection.
    const QString recordado = lista->currentText().trimmed();
    lista->clear();
    lista->addItem("");
    auto agregar = [lista](const std::string& texto) {
      const QString t = QString::fromStdString(texto);
      if (lista->findText(t, Qt::MatchExactly) < 0) lista->addItem(t);
    };
    if (hayLibres) {
      const TPropiedad& prop = propiedades.GetPropiedad(p);
      for (int j = 0; j < prop.GetCountValores(); ++j) agregar(std::string(Trim(prop.GetValor(j).Datos().Descripcion)));
    }
    for (int b = 0; Desgloses && b < Desgloses->GetCount(); ++b) {
      TDesglose& d = Desgloses->GetItem(b);
      bool cuenta = true;
      // Tests the breakdown against the other choices. With "Rojo" chosen in list 0, a breakdown
      // "Azul"/"42" does not put "42" into list 1. A blank choice excludes nothing, and typed
      // properties are ignored.
      for (int k = 0; k < n && cuenta; ++k) {
        if (k == p || propiedades.GetPropiedad(k).Datos().ValoresVariables) continue;
        const std::string texto(Trim(TextoControl(deProp[static_cast<std::size_t>(k)])));
        if (!texto.empty() && k < d.Valores().GetCount() && texto != TextoValor(d, k)) cuenta = false;
      }
      if (cuenta && d.TieneValoresFijos() && Almacen) {
        if (OpcionStock() == 0) {
          const int fila = d.BuscarStock(*Almacen);
          cuenta = fila >= 0;
          if (cuenta && Articulo->TieneValoresDinamicos()) {
            // What other lines take is deducted: stock 10 with 4 taken leaves 6 and the value is
            // offered; with 10 taken it leaves 0 and it is not.
            StockDisponible = d.GetStock(fila).Datos().Stock - CantidadOtrasLineas(d);
            cuenta = StockDisponible > 0;
            if (cuenta) AplicarCajas();
          }
        } else if (OpcionStock() == 1) {
          // Here a stock row in some warehouse is enough, whatever its quantity.
          cuenta = d.Stocks().GetCount() > 0;
        }
      }
      if (cuenta && p < d.Valores().GetCount()) agregar(TextoValor(d, p));
    }
    lista->setCurrentIndex(lista->findText(recordado, Qt::MatchExactly));
  }
}

void TFSeleccionarDesglose::ListaEnter(QComboBox* lista) {
  if (lista->currentText().trimmed().isEmpty()) lista->showPopup();
}

void TFSeleccionarDesglose::ListaExit() {
  // Stops a second filling from starting if a refill itself causes a list to lose focus.
  if (FRellenando) return;
  FRellenando = true;
  RellenarListas();
  FRellenando = false;
}

// Finds the breakdown whose values equal the chosen texts and shows its stock. It needs a list for
// every property, so one typed property is enough to leave the labels hidden.
void TFSeleccionarDesglose::MostrarStockSeleccion() {
  const int n = Articulo->GetPropiedades().GetCount();
  const TDesglose* elegido = nullptr;
  std::vector<std::string> textos;
  bool todasListas = true;
  for (int i = 0; i < n; ++i) {
    const QString nombre = QString("cb_prop_%1").arg(i);
    auto* lista = cpDesgloses->findChild<QComboBox*>(nombre, Qt::FindDirectChildrenOnly);
    if (!lista) {
      todasListas = false;
      break;
    }
    textos.emplace_back(Trim(lista->currentText().toStdString()));
  }
  for (int b = 0; todasListas && Desgloses && b < Desgloses->GetCount() && !elegido; ++b) {
    const TDesglose& d = Desgloses->GetItem(b);
    bool iguales = d.Valores().GetCount() >= n;
    for (int i = 0; i < n && iguales; ++i) iguales = TextoValor(d, i) == textos[static_cast<std::size_t>(i)];
    if (iguales) elegido = &d;
  }
  // The labels are cleared and hidden first, so the early returns below cannot leave the figures
  // of the previous choice on screen.
  LAlma->setText("( )");
  LStock->setText("0,00");
  LStockTeorico->setText("0,00");
  LAlma->hide();
  LStock->hide();
  LStockTeorico->hide();
  if (!elegido || !elegido->TieneValoresFijos() || !Almacen || OpcionStock() != 0) return;
  const int fila = elegido->BuscarStock(*Almacen);
  if (fila < 0) return;
  const double stock = elegido->GetStock(fila).Datos().Stock;
  // Two figures are shown: with stock 10 and 3 taken by other lines, LStock shows 10 and
  // LStockTeorico 7.
  StockDisponible = stock - CantidadOtrasLineas(*elegido);
  if (StockDisponible <= 0) return;
  LAlma->setText(QString::fromStdString("(" + Almacen->Datos().Almacen + ")"));
  LStock->setText(QString::fromStdString(FormatoEs(MascaraNumero(), stock)));
  LStockTeorico->setText(QString::fromStdString(FormatoEs(MascaraNumero(), StockDisponible)));
  LAlma->show();
  LStock->show();
  LStockTeorico->show();
}

void TFSeleccionarDesglose::rgOpcionesClick() {
  if (!rgOpciones->isEnabled()) return;
  // Both refills are called without asking for the mode: in grid mode there are no lists to fill,
  // and in controls mode the table is closed and RellenarRejilla returns at once.
  RellenarListas();
  RellenarRejilla();
}

// --- Grid ---------------------------------------------------------------------

bool TFSeleccionarDesglose::CantidadTomada() const {
  // The window title takes part in the calculation, so changing those texts where the form is
  // opened changes whether other lines' quantities are deducted. "Sirviendo" is matched with its
  // letter case, the second text without it.
  return (Linea && windowTitle().contains("Sirviendo")) ||
         windowTitle().toUpper().contains("VALIDANDO MATERIA PRIMA PARTE") || FLinea->ConInventario();
}

// Converts StockDisponible from units to boxes: 30 units with a factor of 12 become 2.5. A factor
// of 0 or less is not applied, which avoids a division by zero.
void TFSeleccionarDesglose::AplicarCajas() {
  if (!FLinea->EsCajas()) return;
  const double factor = Linea->GetArticulo().Datos().Factor;
  if (factor > 0) StockDisponible /= factor;
  lbStockCajas->show();
}

void TFSeleccionarDesglose::CalcularDisponible(const TDesglose& desglose, TStock& stock) {
  // Writes into the stock row received by reference, so later reads of that row see the stock at
  // the inventory date.
  if (FLinea->StockFecha()) stock.Datos().Stock = StockFecha(desglose);
  StockDisponible = stock.Datos().Stock - (CantidadTomada() ? CantidadOtrasLineas(desglose) : 0);
  // The sign decides before the conversion. A row without available stock is about to be rejected
  // unless this is an inventory, which lists it too.
  if (FLinea->EsInventario() || StockDisponible > 0) AplicarCajas();
}

double TFSeleccionarDesglose::StockFecha(const TDesglose& desglose) {
  // One query brings the stocks of the whole article, and the map serves the remaining breakdowns.
  // RellenarRejilla discards it so that each filling reads current figures. A breakdown missing
  // from the map has stock 0.
  if (!FStocksFecha)
    FStocksFecha = FLinea->AlmacenOrigen()->CalcularStockFechaDesgloses(
        Query(), Linea->GetArticulo().Datos().Articulo, FLinea->FechaInventario());
  const auto it = FStocksFecha->find(desglose.Datos().Desglose);
  return it == FStocksFecha->end() ? 0 : it->second;
}

void TFSeleccionarDesglose::RellenarRejilla() {
  if (!mdsValores->Active()) return;
  FStocksFecha.reset();
  // Both fields are made writable for the filling, which also lets BeforePost store the value in
  // upper case. They are locked again at the end unless this is an inventory.
  mdsValores->Field(0).SoloLectura = false;
  mdsValores->Field(1).SoloLectura = false;
  StockDisponible = 0;
  // The handler would refuse these rows when the line is not an inventory and no new values are
  // being entered. It is set aside during the filling and put back on both the normal and the
  // exception path.
  const auto alNuevo = std::move(mdsValores->OnNewRecord);
  mdsValores->OnNewRecord = nullptr;
  dbgValores->setColumnHidden(3, false);
  mdsValores->DisableControls();
  mdsValores->EmptyTable();
  const bool dinamicos = Articulo->TieneValoresDinamicos();
  std::unordered_set<std::string> mostrados;  // the values as the rows appended so far hold them
  try {
    for (int b = 0; Desgloses && b < Desgloses->GetCount(); ++b) {
      TDesglose& d = Desgloses->GetItem(b);
      // An inventory replaces the form's warehouse with the one the line comes from, and the
      // change remains after the filling.
      if (FLinea->ConInventario()) Almacen = FLinea->AlmacenOrigen();
      bool ofrecido = true;
      // Whether this breakdown's available stock was worked out.
      bool conStock = false;
      // Without a warehouse, or without fixed values, the breakdown is offered with no stock test
      // and its row shows no stock.
      if (d.TieneValoresFijos() && Almacen) {
        if (OpcionStock() == 0) {
          const int fila = d.BuscarStock(*Almacen);
          ofrecido = fila >= 0;
          if (ofrecido && dinamicos) {
            CalcularDisponible(d, d.GetStock(fila));
            conStock = true;
            // An inventory must list breakdowns with zero or negative stock too, since they have
            // to be counted.
            ofrecido = FLinea->EsInventario() || StockDisponible > 0;
          }
        } else if (OpcionStock() == 1) {
          ofrecido = false;
          if (dinamicos) {
            // Stops at the first warehouse with something available, so StockDisponible, and with
            // it the row, holds that warehouse's figure and not a sum.
            for (int s = 0; s < d.Stocks().GetCount() && !ofrecido; ++s) {
              CalcularDisponible(d, d.GetStock(s));
              ofrecido = StockDisponible > 0;
            }
            conStock = ofrecido;
          } else {
            ofrecido = d.Stocks().GetCount() > 0;
          }
        }
      }
      if (!ofrecido || d.Valores().GetCount() == 0) continue;
      const std::string texto = TextoValor(d, 0);
      if (mostrados.contains(texto)) continue;
      mdsValores->Append();
      mdsValores->Set(kValor, texto);
      // The whole part of the number is the day. A value such as 0 or 0.5 carries no day, so the
      // date is left null.
      if (std::floor(d.Datos().FechaCad) > 0) mdsValores->Set(kValorFecha, d.Datos().FechaCad);
      // Without a worked-out stock the row shows none and takes no bound.
      if (conStock) {
        mdsValores->Set(kStock, StockDisponible);
        // The bound that the quantity's OnChange applies. It is set when existing values are
        // chosen, negative stock is not allowed and no inventory is involved.
        if (!NuevosValores && !PermitirStockNegativo && !FLinea->ConInventario())
          mdsValores->Set(kMaximo, StockDisponible);
        // An inventory proposes the known stock as the counted quantity, for the user to correct.
        if (FLinea->EsInventario()) mdsValores->Set(kCantidad, StockDisponible);
      }
      mdsValores->Post();
      mostrados.insert(mdsValores->AsString(kValor));
    }
  } catch (...) {
    mdsValores->OnNewRecord = alNuevo;
    mdsValores->EnableControls();
    throw;
  }
  const bool editable = FLinea->EsInventario();
  mdsValores->Field(0).SoloLectura = !editable;
  mdsValores->Field(1).SoloLectura = !editable;
  mdsValores->OnNewRecord = alNuevo;
  mdsValores->EnableControls();
  if (mdsValores->RecordCount() > 0) mdsValores->First();
  dbgValores->viewport()->update();
}

// Turns the first row into a series. A quantity of 3 lowers that row to 1 and appends
// serie->Valor(1) and serie->Valor(2) with quantity 1, so the total is still 3. It applies just to
// a table whose single row was posted, and a value that PartirValor cannot split is left alone.
void TFSeleccionarDesglose::GenerarValores() {
  if (!cbGenAuto->isChecked() || mdsValores->RecordCount() != 1 || mdsValores->RecNo() != 0) return;
  const double cantidad = mdsValores->AsFloat(kCantidad);
  if (cantidad <= 1) return;
  const std::optional<TValoresConsecutivos> serie = PartirValor(mdsValores->AsString(kValor));
  if (!serie) return;
  const auto n = static_cast<std::int64_t>(cantidad);
  // The posts below would otherwise call GenerarValores again through AfterPost. The handler is
  // restored on the exception path as well.
  auto despues = std::move(mdsValores->AfterPost);
  mdsValores->AfterPost = nullptr;
  mdsValores->DisableControls();
  try {
    mdsValores->Edit();
    mdsValores->Set(kCantidad, 1.0);
    mdsValores->Post();
    for (std::int64_t k = 1; k < n; ++k) {
      mdsValores->Append();
      mdsValores->Set(kCantidad, 1.0);
      mdsValores->Set(kValor, serie->Valor(k));
      mdsValores->Post();
    }
  } catch (...) {
    mdsValores->EnableControls();
    mdsValores->AfterPost = std::move(despues);
    throw;
  }
  mdsValores->EnableControls();
  mdsValores->AfterPost = std::move(despues);
}

// Adds column 2 over the rows. A null quantity is not a double, so get_if skips it.
double TFSeleccionarDesglose::TotalCantidad() const {
  if (!mdsValores->Active()) return 0;
  double total = 0;
  for (int f = 0; f < mdsValores->RecordCount(); ++f)
    if (const auto* v = std::get_if<double>(&mdsValores->Valor(f, 2))) total += *v;
  return total;
}

// With 10 pending and rows adding up to 4, it shows 6 when restar is true and 10 when it is false.
void TFSeleccionarDesglose::MostrarRestante(bool restar) {
  const double valor = CantidadPendiente - (restar ? TotalCantidad() : 0);
  LStockTeorico->setText(QString::fromStdString(FormatoEs(MascaraNumero(), valor)));
}

double TFSeleccionarDesglose::CantidadOtrasLineas(const TDesglose& desglose) const {
  return FLinea->CantidadOtrasLineas(desglose);
}

void TFSeleccionarDesglose::dbgValoresExit() {
  if (!mdsValores->Active()) return;
  try {
    // A post refused with EAbort is ignored here, so leaving the grid raises no error.
    mdsValores->Post();
  } catch (const EAbort&) {
  }
}

// --- Closing ------------------------------------------------------------------

void TFSeleccionarDesglose::acOkUpdate() {
  // Free selection can be accepted at any time, and new values in the grid need at least one row.
  // Otherwise each control must have text, expiry and quantity fields included; a grid of existing
  // values has no controls, so OK stays enabled.
  bool enabled = true;
  if (SeleccionLibre) {
    enabled = true;
  } else if (NuevosValores && pnGridValores->isVisible()) {
    enabled = mdsValores->Active() && mdsValores->RecordCount() > 0;
  } else {
    for (const QWidget* c : Controles)
      if (Trim(TextoControl(c)).empty()) enabled = false;
  }
  acOk->setEnabled(enabled);
}

void TFSeleccionarDesglose::acOkExecute() {
  TFBaseForm::acOkExecute();
  // Read after the base handler has run, so the dialog result follows the value it left in
  // FCloseResult.
  setResult(FCloseResult);
}

void TFSeleccionarDesglose::FormCloseQuery(bool& canClose) {
  canClose = true;
  if (FCloseResult != mrOk) return;
  // With a line that is not an order the total has no limit. The check applies to orders and to a
  // form opened without a line.
  if (Linea && !FLinea->EsPedido()) return;
  const double total = TotalCantidad();
  // Rounding to four decimals hides binary residue: three rows of 0.1 add up to slightly more than
  // 0.3 and must still pass. Absolute values let negative quantities be compared by size, so -5
  // against -3 is refused.
  if (std::abs(Redondear(total, 4)) > std::abs(Redondear(CantidadLinea, 4))) {
    char texto[160];
    // snprintf cuts the text at the buffer size, so very large amounts cannot write past it.
    std::snprintf(texto, sizeof texto, "La cantidad total seleccionada es de %#.2f y no puede exceder de %#.2f", total,
                  CantidadLinea);
    QMessageBox::warning(this, "Advertencia", texto);
    canClose = false;
  }
}

void TFSeleccionarDesglose::FormClose() {
  TFBaseForm::FormClose();
  // The form destroys itself once control returns to the event loop, so a caller must not keep its
  // pointer beyond that.
  deleteLater();
}

// --- Keys ---------------------------------------------------------------------

void TFSeleccionarDesglose::AppMessage(QObject* receptor, QKeyEvent* tecla, bool& handled) {
  // Sees a key before the focused control does. Setting handled consumes it; leaving it false lets
  // the control receive the key as usual.
  QWidget* control = ActiveControl();
  if (handled || !isActiveWindow() || !control) return;
  // The enabled states are refreshed first because the Enter and End branches below test them.
  ActualizarAcciones();
  const int key = tecla->key();
  const bool enRejilla = control == dbgValores || dbgValores->isAncestorOf(control);
  bool enFecha = false;
  // Climbs from the focused widget to the grid, so the date editor is recognised even when one of
  // its inner widgets has the focus.
  for (QWidget* w = control; enRejilla && w && w != dbgValores; w = w->parentWidget())
    enFecha = enFecha || w->objectName() == "dbeDateEdit";
  // Sends a replacement key straight to the receiver and consumes the original. sendEvent returns
  // after delivery, so an event on the stack is enough.
  auto reenviar = [&](int nueva, Qt::KeyboardModifiers mods, const QString& texto) {
    QKeyEvent otra(QEvent::KeyPress, nueva, mods, texto);
    QCoreApplication::sendEvent(receptor, &otra);
    handled = true;
  };
  // The editor is closed before moving, while the current row is still the one it belongs to. A
  // negative row number means staying on the same row.
  auto irA = [&](const char* campo, int fila) {
    dbgValores->CerrarEditor();
    if (fila >= 0) mdsValores->MoveTo(fila);
    dbgValores->setFocus();
    dbgValores->SetSelectedField(campo);
  };
  auto anadir = [&](const char* campo) {
    dbgValores->CerrarEditor();
    try {
      // The table's OnNewRecord may refuse the row. The focus still returns to the grid, on the
      // requested column.
      mdsValores->Append();
    } catch (const EAbort&) {
    }
    dbgValores->setFocus();
    dbgValores->SetSelectedField(campo);
  };

  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      const TClaseVcl clase = ClaseVcl(control);
      // The order of these tests decides who gets Enter: an attached action, a button, a control
      // with its own key handling, the date editor, the grid, and last the move to the next
      // control.
      if (QAction* a = AccionDe(control)) {
        if (a->isEnabled()) a->trigger();
        handled = true;
      } else if (clase == TClaseVcl::BitBtn) {
        static_cast<TBitBtn*>(control)->click();
        // After the click, a button with Tag 0 also passes the focus on; others keep it.
        if (static_cast<TBitBtn*>(control)->Tag == 0) SeleccionarSiguiente(true);
        handled = true;
      } else if (((clase == TClaseVcl::Edit || clase == TClaseVcl::ValidateEdit) && OnKeyDown(control) && !enRejilla) ||
                 clase == TClaseVcl::SynEdit || clase == TClaseVcl::Memo) {
        // The control keeps the key.
      } else if (enFecha) {
        // With the F7 option on, Enter goes from the date to the quantity of the same row. From
        // another column it opens a new row for new values, or moves to the next row's quantity.
        // With it off, it just adds a row for new values.
        if (cbEnterNextField->isChecked()) {
          if (dbgValores->SelectedField() == 1)
            irA(kCantidad, -1);
          else if (NuevosValores)
            anadir(kValorFecha);
          else
            irA(kCantidad, mdsValores->RecNo() + 1);
        } else if (NuevosValores) {
          anadir(kValorFecha);
        }
        handled = true;
      } else if (enRejilla) {
        if (cbEnterNextField->isChecked()) {
          // Follows the same path as the date editor, starting from the value column. A new row
          // begins in the date column when the value column is hidden.
          if (dbgValores->SelectedField() == 0)
            irA(kCantidad, -1);
          else if (NuevosValores)
            anadir(FEditorFecha && dbgValores->isColumnHidden(0) ? kValorFecha : kValor);
          else
            irA(kCantidad, mdsValores->RecNo() + 1);
        } else if (NuevosValores) {
          anadir(kValor);
        }
        handled = true;
      } else {
        SeleccionarSiguiente(true);
        handled = true;
      }
      break;
    }
    case Qt::Key_Escape:
      handled = true;
      // Escape steps back one control at a time and closes the form from the first one.
      if (TabOrder(control) > 0)
        SeleccionarSiguiente(false);
      else
        Cerrar();
      break;
    case Qt::Key_End:
      // handled stays false, so the control still receives End after the focus has moved.
      if (btnOk->isVisible() && btnOk->isEnabled()) btnOk->setFocus();
      break;
    case Qt::Key_Period:
      // Numeric fields take a decimal comma, so a typed point, from the numeric keypad or not, is
      // replaced by one.
      if (ClaseVcl(control) == TClaseVcl::ValidateEdit)
        reenviar(Qt::Key_Comma, tecla->modifiers() & ~Qt::KeypadModifier, ",");
      break;
    case Qt::Key_F7:
      // The key is consumed even when the check box is disabled, so it does not reach the control.
      if (cbEnterNextField->isEnabled()) cbEnterNextField->toggle();
      handled = true;
      break;
    case Qt::Key_F8:
      if (cbGenAuto->isEnabled()) cbGenAuto->toggle();
      handled = true;
      break;
    case Qt::Key_Plus:
      // A plain plus is sent again as the keypad plus. The added modifier makes this test fail for
      // the new key, so it is not converted twice.
      if (!tecla->modifiers().testFlag(Qt::KeypadModifier) &&
          !(tecla->modifiers() & (Qt::AltModifier | Qt::ShiftModifier)))
        reenviar(Qt::Key_Plus, tecla->modifiers() | Qt::KeypadModifier, "+");
      break;
    case Qt::Key_N:
    case Qt::Key_S:
      // On a check box S ticks and N clears, for "sí" and "no". The key is not consumed, so in
      // other controls both letters are typed normally.
      if (auto* check = dynamic_cast<QCheckBox*>(control)) check->setChecked(key == Qt::Key_S);
      break;
    default: break;
  }
}
