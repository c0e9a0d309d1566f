// TModeloLog: the log list's model. It keeps no records: its row count is the
// log file's size divided by 500, and each row the view asks for is read from the
// file at that moment (TLectorLog). The view asks a row once per column and
// role, so the last row read is kept until another row is wanted: one read per
// row painted, and memory stays that of one record.
#pragma once

#include <QAbstractTableModel>

#include "panel/lector_log.h"

class TModeloLog : public QAbstractTableModel {
  Q_OBJECT

 public:
  // Columns: level icon, "Hora", "Usuario", "BBDD", "Mensaje".
  enum TColumna { Icono, Hora, Usuario, BBDD, Mensaje, NumColumnas };

  // `lector` must outlive the model.
  explicit TModeloLog(const TLectorLog& lector, QObject* parent = nullptr);

  // Resets the list to the file's current size (RefrescarLog).
  void Refrescar();

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  const TFilaLog& Fila(int fila) const;

  const TLectorLog& FLector;
  int FFilas = 0;
  mutable int FFilaLeida = -1;
  mutable TFilaLog FUltima;
};
