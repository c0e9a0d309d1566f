// The small controls of the desktop forms and the one table that names our Qt
// classes as the class library's, which the forms' keyboard and export rules
// test: "TEdit", "TJvValidateEdit", "TBitBtn", "TButton", "TListView", SynEdit,
// memo, check box, DB grid, string grid and list box.
#pragma once

#include <QLineEdit>
#include <QPushButton>
#include <functional>

class QAction;
class QKeyEvent;
class TImageList;

enum class TClaseVcl {
  Ninguna,
  Edit,          // QLineEdit itself
  ValidateEdit,  // TValidateEdit
  BitBtn,        // TBitBtn
  Button,        // any other QPushButton
  ListView,      // QTreeWidget
  SynEdit,       // QPlainTextEdit
  Memo,          // QTextEdit
  CheckBox,      // QCheckBox
  DBGrid,        // TDBGrid
  StringGrid,    // QTableWidget
  ListBox,       // QListWidget
};

// The first entry of the table that the object is; Ninguna for null.
TClaseVcl ClaseVcl(const QObject* objeto);
// The class library's name ("TEdit"); "" for Ninguna.
const char* NombreClaseVcl(TClaseVcl clase);
// An edit control of the class library (a single-line edit of either kind, a
// memo or a date or number spin field).
bool EsControlEdicion(const QObject* objeto);

// A numeric field: a line edit that keeps a number with `DecimalPlaces`.
class TValidateEdit : public QLineEdit {
 public:
  explicit TValidateEdit(QWidget* parent = nullptr);
  int DecimalPlaces = 0;
  // 0 when the text reads as no number.
  double Value() const;
  void SetValue(double valor);
};

// A button with an image from a list, a tag and an OnClick handler; bound to an
// action it shows the action's text and runs it when clicked.
class TBitBtn : public QPushButton {
 public:
  explicit TBitBtn(QWidget* parent = nullptr);
  TImageList* Images = nullptr;
  int ImageIndex = -1;
  int Tag = 0;
  std::function<void(QObject* sender)> OnClick;
  // Shows the list's image at ImageIndex.
  void ActualizarImagen();
};

// A control's action (the button's bound QAction); null without one.
QAction* AccionDe(const QObject* control);
// Binds the button to the action: its text, image index, enabled state and click.
void AsignarAccion(QPushButton* boton, QAction* accion);

// The OnKeyDown handler of a control: called with the sender (null when the
// form calls it itself), the key and the modifiers, before the control sees
// the key. One handler per control; setting another replaces it.
using TManejadorTecla = std::function<void(QObject* sender, int& tecla, Qt::KeyboardModifiers shift)>;
void SetOnKeyDown(QWidget* control, TManejadorTecla manejador);
// The control's handler, or null.
const TManejadorTecla* OnKeyDown(const QWidget* control);
