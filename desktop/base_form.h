// TFBaseForm: the base window of the desktop forms. A header with icon, title
// and the application's colour strip; a footer with "&Aceptar" and "Cerrar"; the
// descendant's area (pnBaseMain); a status bar of three sections with the export
// progress bar in the second.
//
// Keyboard: AppMessage sees every key press of the application while the form
// is the application's key handler. Like the class library's single message
// handler there is one at a time: showing or activating a form makes it the
// handler (remembering the previous one), deactivating or closing it puts the
// previous one back, and destroying a form gives an owning TFBaseForm its own
// back. The rules name the class library's controls; controles.h maps them.
//
// Results: exec() answers FCloseResult, 1 accepted, 2 cancelled. The window is
// not released on close unless a descendant asks (it is then deleted once
// control returns to the event loop, so its caller still reads it after exec()).
//
// Layout: with a store, the window's placement and the values a descendant adds
// to fsBaseForm are restored at show and saved at close, under the form's
// storage path (almacen_ventanas.h).
//
// Export: "Exportar" (Ctrl+Alt+E) copies the focused grid, list or text into an
// in-memory table shown through a grid without parent and hands it to the
// virtual ExportGrid, empty here.
#pragma once

#include <QDialog>
#include <QPointer>
#include <string>
#include <vector>

#include "desktop/almacen_ventanas.h"
#include "desktop/controles.h"

class QAction;
class QFrame;
class QKeyEvent;
class QLabel;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QStatusBar;
class QTableWidget;
class QTextEdit;
class QTreeWidget;
class TDBGrid;
class TTablaMemoria;

class TFBaseForm : public QDialog {
 public:
  static constexpr int mrOk = 1, mrCancel = 2;
  // The colour strip: 6266376, red 8, green 158, blue 95.
  static constexpr std::int32_t kColorAplicacion = 6266376;

  // `ventanas` is the layout store (not owned; null: no layout is kept). The
  // storage path comes from the form's object name, set by the descendant before
  // it calls PrepararAlmacenamiento, or "TFBaseForm".
  explicit TFBaseForm(QWidget* owner = nullptr, TAppStorage* ventanas = nullptr);
  ~TFBaseForm() override;

  // Components.
  QFrame* pnBaseTop;
  QLabel* imgBaseMain;
  QLabel* lbBaseCaption;
  QFrame* pnAPPColor;
  QFrame* pnBaseBottom;
  QFrame* pnBottomBtns;
  TBitBtn* btnOk;
  TBitBtn* btnClose;
  QFrame* pnBaseMain;
  QStatusBar* sbBaseMain;
  QLabel* sbPanel1;
  QWidget* sbPanel2;
  QLabel* sbPanel3;  // the export status text
  QProgressBar* pbProgreso;
  QAction* acOk;
  QAction* acClose;
  QAction* acTabbedForm;
  QAction* acEraseFSSections;
  QAction* acExport;
  QMenu* pmExport;
  QMenu* pmFormStorage;
  TFormStorage fsBaseForm;

  bool TabbedForm() const { return FTabbedForm; }
  int CloseResult() const { return FCloseResult; }

  // The action handlers and their updates (the updates run before every key
  // press the form handles and from ActualizarAcciones).
  virtual void acOkExecute();
  virtual void acCloseExecute();
  void acEraseFSSectionsExecute();
  void acExportExecute();
  void ActualizarAcciones();
  virtual void acOkUpdate() {}

  // The exporters' progress: bar position, "%s (%i/%i)" in the third section.
  void OnExportProgress(QObject* sender, const std::string& texto, int posicion, int total);

  // The export title of a DB grid by its component name.
  static std::string TituloRejilla(std::string_view nombre);
  // The caption trimmed, "Campo" when empty, with "1" appended while taken.
  static std::string UniqueFieldName(const TTablaMemoria& tabla, std::string_view caption);
  static bool IsNumericColumn(const QTreeWidget& lista, int columna);

  // Every key press of the application while this form is the key handler.
  // `receptor` has the focus. Setting `handled` swallows the key.
  virtual void AppMessage(QObject* receptor, QKeyEvent* tecla, bool& handled);

  virtual void ExportGrid(TDBGrid* grid, const std::string& titulo);
  virtual void ExportListView(QTreeWidget* lista);
  virtual void ExportStrings(const std::vector<std::string>& lineas, std::string_view clase, std::string_view prefijo,
                             std::string_view nombre);
  virtual void ExportListBox(QListWidget* lista);
  virtual void ExportMemo(QTextEdit* memo);
  virtual void ExportSynEdit(QPlainTextEdit* editor);
  virtual void ExportStringGrid(QTableWidget* rejilla);
  // Gives the grids and lists the export menu; a descendant calls it again once
  // its own controls exist.
  virtual void AttachExportMenus();

  // Closes through the close check (FormCloseQuery) and FormClose.
  void Cerrar() { close(); }
  // The key handler now in place, if any.
  static TFBaseForm* ManejadorTeclado();
  // The form's control with focus, or null.
  QWidget* ActiveControl() const;
  // The position of a control among its parent's focusable children, in tab order.
  static int TabOrder(const QWidget* control);

 protected:
  std::int32_t FCloseResult = mrCancel;
  bool FTabbedForm = false;
  bool FAppWindow = true;
  QPointer<TFBaseForm> FOldAppMessage;

  // Sets the storage path from the object name (cut at its last "_").
  void PrepararAlmacenamiento();
  virtual void FormShow();
  virtual void FormActivate();
  virtual void FormDeactivate();
  virtual void FormCloseQuery(bool& canClose) { canClose = true; }
  virtual void FormClose();
  // Moves the focus like the class library's SelectNext.
  void SeleccionarSiguiente(bool adelante) { focusNextPrevChild(adelante); }

  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void reject() override { close(); }

 private:
  void RestaurarManejador();
  void DarMenuExportar(QWidget* control);
  // The table, the grid and the progress around `llenar`, which adds the fields
  // and returns the rows to copy and a row filler.
  struct TCopia;
  void Exportar(const TCopia& copia, const std::string& titulo);

  QPointer<TFBaseForm> FOwnerForm;
  bool FMostrada = false;
};
