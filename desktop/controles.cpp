/*
 * Classifies Qt objects under class library names, binds buttons to actions and attaches a key
 * handler to a widget. Classification walks a table of dynamic_cast tests. A bound action is kept
 * in the button's dynamic property "accion", which AccionDe reads back and TBitBtn consults at
 * each click. A key handler sits in an event filter that is a child of its control, so it dies
 * with the control and is found again by object name.
 */
#include "desktop/controles.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QCheckBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <array>

#include "desktop/image_list.h"
#include "desktop/numeros_es.h"
#include "desktop/rejilla_datos.h"

namespace {

struct TEntradaClase {
  TClaseVcl Clase;
  const char* Nombre;
  bool (*Es)(const QObject*);
};

template <class T>
bool Es(const QObject* o) {
  return dynamic_cast<const T*>(o) != nullptr;
}

// First match wins: our subclasses come before the Qt classes they derive from.
constexpr std::array<TEntradaClase, 11> kClases{{
    {TClaseVcl::ValidateEdit, "TJvValidateEdit", Es<TValidateEdit>},
    {TClaseVcl::Edit, "TEdit", Es<QLineEdit>},
    {TClaseVcl::BitBtn, "TBitBtn", Es<TBitBtn>},
    {TClaseVcl::Button, "TButton", Es<QPushButton>},
    {TClaseVcl::ListView, "TListView", Es<QTreeWidget>},
    {TClaseVcl::SynEdit, "TSynEdit", Es<QPlainTextEdit>},
    {TClaseVcl::Memo, "TMemo", Es<QTextEdit>},
    {TClaseVcl::CheckBox, "TCheckBox", Es<QCheckBox>},
    {TClaseVcl::DBGrid, "TJvDBGrid", Es<TDBGrid>},
    {TClaseVcl::StringGrid, "TStringGrid", Es<QTableWidget>},
    {TClaseVcl::ListBox, "TListBox", Es<QListWidget>},
}};

class TFiltroOnKeyDown : public QObject {
 public:
  TFiltroOnKeyDown(QWidget* control, TManejadorTecla m) : QObject(control), Manejador(std::move(m)) {
    setObjectName("OnKeyDown");
    control->installEventFilter(this);
  }
  TManejadorTecla Manejador;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || watched != parent()) return false;
    auto* ke = static_cast<QKeyEvent*>(event);
    // The handler gets this copy by reference: setting it to 0 swallows the event, while any other
    // value leaves the control to receive the original key.
    int tecla = ke->key();
    Manejador(watched, tecla, ke->modifiers());
    return tecla == 0;
  }
};

}  // namespace

TClaseVcl ClaseVcl(const QObject* objeto) {
  if (!objeto) return TClaseVcl::Ninguna;
  for (const auto& e : kClases)
    if (e.Es(objeto)) return e.Clase;
  return TClaseVcl::Ninguna;
}

const char* NombreClaseVcl(TClaseVcl clase) {
  for (const auto& e : kClases)
    if (e.Clase == clase) return e.Nombre;
  return "";
}

// Null gives false, as dynamic_cast of null yields null. QPlainTextEdit does not derive from
// QTextEdit, so an object classed as SynEdit is not counted.
bool EsControlEdicion(const QObject* objeto) {
  return Es<QLineEdit>(objeto) || Es<QTextEdit>(objeto) || Es<QAbstractSpinBox>(objeto);
}

TValidateEdit::TValidateEdit(QWidget* parent) : QLineEdit(parent) { setAlignment(Qt::AlignRight); }

double TValidateEdit::Value() const {
  double valor = 0;
  return LeerNumeroEs(text().toStdString(), valor) ? valor : 0;
}

void TValidateEdit::SetValue(double valor) { setText(QString::fromStdString(FloatToStrEs(valor))); }

TBitBtn::TBitBtn(QWidget* parent) : QPushButton(parent) {
  // The action is looked up at click time, so one bound after construction works; while one is
  // bound, OnClick does not run.
  connect(this, &QPushButton::clicked, this, [this] {
    if (QAction* a = AccionDe(this))
      a->trigger();
    else if (OnClick)
      OnClick(this);
  });
}

void TBitBtn::ActualizarImagen() {
  if (!Images || ImageIndex < 0) return;
  setIcon(QPixmap::fromImage(Images->Image(ImageIndex)));
  setIconSize(QSize(Images->Width(), Images->Height()));
}

QAction* AccionDe(const QObject* control) {
  return control ? control->property("accion").value<QAction*>() : nullptr;
}

void AsignarAccion(QPushButton* boton, QAction* accion) {
  boton->setProperty("accion", QVariant::fromValue(accion));
  auto copiar = [boton, accion] {
    boton->setText(accion->text());
    boton->setEnabled(accion->isEnabled());
    boton->setToolTip(accion->toolTip());
  };
  copiar();
  QObject::connect(accion, &QAction::changed, boton, copiar);
  if (auto* bit = dynamic_cast<TBitBtn*>(boton)) {
    // The index is taken once, here. Images must already be set for the picture to show; otherwise
    // ActualizarImagen has to be called after setting it.
    if (const QVariant indice = accion->property("ImageIndex"); indice.isValid()) bit->ImageIndex = indice.toInt();
    bit->ActualizarImagen();
  } else {
    // A TBitBtn already triggers the action from its constructor's click handler, so connecting it
    // here too would run the action twice per click.
    QObject::connect(boton, &QPushButton::clicked, accion, &QAction::trigger);
  }
}

void SetOnKeyDown(QWidget* control, TManejadorTecla manejador) {
  if (auto* previo = control->findChild<TFiltroOnKeyDown*>("OnKeyDown", Qt::FindDirectChildrenOnly)) delete previo;
  if (manejador) new TFiltroOnKeyDown(control, std::move(manejador));
}

const TManejadorTecla* OnKeyDown(const QWidget* control) {
  if (!control) return nullptr;
  auto* f = control->findChild<TFiltroOnKeyDown*>("OnKeyDown", Qt::FindDirectChildrenOnly);
  // Points into the filter, so it is valid until the handler is replaced or the control destroyed.
  return f ? &f->Manejador : nullptr;
}
