/*
 * Keeps the cursor of a Qt table view and the current record of a table in step. A move in the
 * view goes through currentChanged to the table, and a reset of the table comes back through
 * SincronizarFila. FSincronizando stops the second path from setting off the first, and FColumna
 * remembers the selected column across both.
 */
#include "desktop/rejilla_datos.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>

TDBGrid::TDBGrid(QWidget* parent) : QTableView(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                  QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
  verticalHeader()->setDefaultSectionSize(20);
}

void TDBGrid::SetDataSet(TTablaMemoria* tabla) {
  FTabla = tabla;
  setModel(tabla);
  // A model reset makes the view lose its current cell, so it is put back from the table's record.
  if (tabla) connect(tabla, &QAbstractItemModel::modelReset, this, [this] { SincronizarFila(); });
}

void TDBGrid::SetColumnVisible(std::string_view campo, bool visible) {
  if (FTabla) setColumnHidden(FTabla->FieldIndex(campo), !visible);
}

bool TDBGrid::ColumnVisible(std::string_view campo) const {
  return FTabla && !isColumnHidden(FTabla->FieldIndex(campo));
}

int TDBGrid::SelectedField() const { return FTabla ? FColumna : -1; }

void TDBGrid::SetSelectedField(std::string_view campo) {
  if (!FTabla) return;
  FColumna = FTabla->FieldIndex(campo);
  SincronizarFila();
}

void TDBGrid::SincronizarFila() {
  if (!FTabla || FSincronizando) return;
  // setCurrentIndex calls currentChanged before it returns; the flag makes that call leave the
  // table alone.
  FSincronizando = true;
  if (FTabla->RecNo() >= 0) setCurrentIndex(FTabla->index(FTabla->RecNo(), FColumna));
  FSincronizando = false;
}

void TDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  if (!current.isValid() || FSincronizando) return;
  // Stored before the table moves, so a synchronisation during the move already uses the new
  // column.
  FColumna = current.column();
  // Moving sideways within the current record does not reach MoveTo.
  if (FTabla && FTabla->Active() && current.row() != FTabla->RecNo()) {
    try {
      FTabla->MoveTo(current.row());
    } catch (const EAbort&) {
    }
  }
}

void TDBGrid::focusOutEvent(QFocusEvent* event) {
  QTableView::focusOutEvent(event);
  // An editor of the grid's own takes the focus without leaving the grid.
  if (OnExit && !isAncestorOf(QApplication::focusWidget())) OnExit();
}

void TDBGrid::CerrarEditor() {
  // The focus may be on a widget inside the editor, so this climbs to the direct child of the
  // viewport, which is the widget the view knows as its editor.
  QWidget* editor = QApplication::focusWidget();
  while (editor && editor->parentWidget() != viewport()) editor = editor->parentWidget();
  if (!editor || state() != QAbstractItemView::EditingState) return;
  // The value must be committed first, as closing gives the editor up.
  commitData(editor);
  closeEditor(editor, QAbstractItemDelegate::NoHint);
}
