/*
 * Answers the view out of a row count and one buffered record, both renewed by Refrescar inside a
 * model reset. Between resets the count stands still even if the file grows, so view and model
 * agree on which rows exist.
 */
#include "panel/modelo_log.h"

#include <QIcon>
#include <algorithm>
#include <limits>

#include "panel/iconos.h"

TModeloLog::TModeloLog(const TLectorLog& lector, QObject* parent) : QAbstractTableModel(parent), FLector(lector) {}

void TModeloLog::Refrescar() {
  beginResetModel();
  // The same row number may hold another record by now, so the buffer is forgotten before the view
  // asks again.
  FFilaLeida = -1;
  // The reader counts in 64 bits and Qt rows are int: a larger count is capped at 2147483647
  // instead of wrapping to a negative one.
  FFilas = static_cast<int>(std::min<std::int64_t>(FLector.Registros(), std::numeric_limits<int>::max()));
  endResetModel();
}

int TModeloLog::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FFilas; }

int TModeloLog::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : NumColumnas; }

QVariant TModeloLog::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::DecorationRole)) return {};
  // Requests that would yield nothing leave here, before Fila can cause a read.
  if (role == Qt::DecorationRole && index.column() != Icono) return {};
  if (role == Qt::DisplayRole && index.column() == Icono) return {};
  const TFilaLog& fila = Fila(index.row());
  switch (index.column()) {
    case Icono: {
      const QIcon icono = IconoNivel(fila.nivel);
      return icono.isNull() ? QVariant() : QVariant(icono);
    }
    case Hora:
      return QString::fromStdString(fila.hora);
    case Usuario:
      return QString::fromStdString(fila.usuario);
    case BBDD:
      return QString::fromStdString(fila.bd);
    case Mensaje:
      return QString::fromStdString(fila.mensaje);
    default:
      return {};
  }
}

const TFilaLog& TModeloLog::Fila(int fila) const {
  if (fila != FFilaLeida) {
    // The row number is stored after the read, so if Leer throws, number and record still belong
    // together. The reference returned holds its content until another row is asked for.
    FUltima = FLector.Leer(fila);
    FFilaLeida = fila;
  }
  return FUltima;
}

QVariant TModeloLog::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  static const char* titulos[] = {"", "Hora", "Usuario", "BBDD", "Mensaje"};
  return section >= 0 && section < NumColumnas ? QString::fromUtf8(titulos[section]) : QString();
}
