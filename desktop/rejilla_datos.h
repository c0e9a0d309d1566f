// TDBGrid: a grid over a TTablaMemoria. Its columns are the table's fields (a
// field's title heads its column); columns can be hidden and the selected
// column chosen by field. Moving the cursor to another row moves the table's
// current row (which posts a pending one); a typed cell edits the current row.
#pragma once

#include <QPointer>
#include <QTableView>
#include <functional>
#include <string_view>

#include "desktop/tabla_memoria.h"

class TDBGrid : public QTableView {
 public:
  explicit TDBGrid(QWidget* parent = nullptr);

  void SetDataSet(TTablaMemoria* tabla);
  TTablaMemoria* DataSet() const { return FTabla; }

  void SetColumnVisible(std::string_view campo, bool visible);
  bool ColumnVisible(std::string_view campo) const;
  // The field of the selected column; -1 without a table.
  int SelectedField() const;
  void SetSelectedField(std::string_view campo);
  // Puts the view's cursor on the table's current row, in the selected column.
  void SincronizarFila();
  // Commits and closes an open cell editor.
  void CerrarEditor();

  std::function<void()> OnExit;

 protected:
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  QPointer<TTablaMemoria> FTabla;
  int FColumna = 0;
  bool FSincronizando = false;
};
