/*
 * Keeps rows of variant values and drives them through browse, edit and insert states, telling the
 * attached Qt views about each change. Writes go through Set, which converts the value to the
 * field's type and puts a browsing row in edit state; Post or Cancel then ends the change. Fields
 * are defined first, then the table is opened, since rows take their width from the field list.
 * While controls are disabled, changes only mark a refresh as pending, and the last EnableControls
 * does it once.
 */
#include "desktop/tabla_memoria.h"

#include <cmath>

#include "desktop/numeros_es.h"
#include "platform/rtl/datetime_text.h"
#include "platform/rtl/text_helpers.h"

namespace {

// The first `n` characters of a UTF-8 text.
std::string CortarCaracteres(std::string texto, int n) {
  int contados = 0;
  for (std::size_t i = 0; i < texto.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a character and are not counted, so the cut never splits
    // one. "años" with n = 2 stops at the "o", byte 3, and returns "añ".
    if ((static_cast<unsigned char>(texto[i]) & 0xC0) == 0x80) continue;
    if (contados++ == n) return texto.substr(0, i);
  }
  return texto;
}

}  // namespace

TTablaMemoria::TTablaMemoria(QObject* parent) : QAbstractTableModel(parent) {}

int TTablaMemoria::AddField(TCampoMemoria campo) {
  // Existing rows are not widened when a field is added, so a field defined on an open table would
  // have no value in them.
  if (Active()) throw std::logic_error("Los campos se definen con la tabla cerrada");
  beginResetModel();
  FCampos.push_back(std::move(campo));
  endResetModel();
  return FieldCount() - 1;
}

int TTablaMemoria::FindField(std::string_view nombre) const {
  const std::string buscado = UpperCase(nombre);
  for (int i = 0; i < FieldCount(); ++i)
    if (UpperCase(FCampos[i].Nombre) == buscado) return i;
  return -1;
}

int TTablaMemoria::FieldIndex(std::string_view nombre) const {
  const int i = FindField(nombre);
  if (i < 0) throw std::out_of_range("Campo no encontrado: " + std::string(nombre));
  return i;
}

void TTablaMemoria::ClearFields() {
  Close();
  beginResetModel();
  FCampos.clear();
  endResetModel();
}

void TTablaMemoria::Open() {
  if (Active()) return;
  FEstado = TEstadoTabla::Consulta;
  Refrescar();
}

void TTablaMemoria::Close() {
  if (!Active()) return;
  // A pending row is dropped without running Post or its handlers.
  FFilas.clear();
  FCopia.clear();
  FActual = -1;
  FEstado = TEstadoTabla::Inactiva;
  Refrescar();
}

void TTablaMemoria::EmptyTable() {
  RequiereActiva();
  FFilas.clear();
  FCopia.clear();
  FActual = -1;
  FEstado = TEstadoTabla::Consulta;
  Refrescar();
}

void TTablaMemoria::RequiereActiva() const {
  if (!Active()) throw std::logic_error("La tabla está cerrada");
}

void TTablaMemoria::MoveTo(int fila) {
  RequiereActiva();
  // If BeforePost throws, the move is abandoned here and the current row stays as it was.
  Post();
  if (FFilas.empty()) {
    FActual = -1;
    return;
  }
  // Moves past either end stop at the nearest row. The empty case has to return earlier, because
  // clamp needs a valid range.
  FActual = std::clamp(fila, 0, RecordCount() - 1);
}

void TTablaMemoria::NuevaFila(int posicion) {
  RequiereActiva();
  Post();
  if (OnNewRecord) {
    // A refusal leaves nothing behind: the row is added only once the handler
    // agreed, and its defaults go into the new row afterwards.
    OnNewRecord();
  }
  // Row signals are sent only while the views are live; otherwise the change is covered by the
  // full reset in EnableControls.
  if (FSinControles == 0) beginInsertRows({}, posicion, posicion);
  FFilas.insert(FFilas.begin() + posicion, std::vector<TValorMemoria>(FCampos.size()));
  if (FSinControles == 0)
    endInsertRows();
  else
    FPendienteRefresco = true;
  FActual = posicion;
  FEstado = TEstadoTabla::Insercion;
  // The new row is already current and in insert state, so a handler can fill in defaults with
  // Set.
  if (AfterInsert) AfterInsert();
}

void TTablaMemoria::Append() { NuevaFila(RecordCount()); }

void TTablaMemoria::Insert() { NuevaFila(FActual < 0 ? 0 : FActual); }

void TTablaMemoria::Edit() {
  RequiereActiva();
  if (FEstado != TEstadoTabla::Consulta) return;
  // Editing an empty table starts a new row instead, so Set always has a row to write to.
  if (FActual < 0) {
    Append();
    return;
  }
  FCopia = FFilas[FActual];
  FEstado = TEstadoTabla::Edicion;
}

void TTablaMemoria::Post() {
  if (FEstado != TEstadoTabla::Edicion && FEstado != TEstadoTabla::Insercion) return;
  // Runs while the row is still pending: the handler can still change it with Set, and if it
  // throws, the state and the saved copy remain.
  if (BeforePost) BeforePost();
  FEstado = TEstadoTabla::Consulta;
  FCopia.clear();
  Refrescar();
  if (AfterPost) AfterPost();
}

void TTablaMemoria::Cancel() {
  if (FEstado == TEstadoTabla::Insercion) {
    if (FSinControles == 0) beginRemoveRows({}, FActual, FActual);
    FFilas.erase(FFilas.begin() + FActual);
    if (FSinControles == 0) endRemoveRows();
    // After an inserted row is removed, the same position holds the row it was placed before. With
    // 3 rows, cancelling an append gives min(3, 2) = 2, the last row; with none left it gives -1.
    FActual = std::min(FActual, RecordCount() - 1);
  } else if (FEstado == TEstadoTabla::Edicion) {
    FFilas[FActual] = FCopia;
    Refrescar();
  } else {
    return;
  }
  FCopia.clear();
  FEstado = TEstadoTabla::Consulta;
}

void TTablaMemoria::Delete() {
  RequiereActiva();
  if (FActual < 0) return;
  // A row that was never posted is simply cancelled, without the delete handlers.
  if (FEstado == TEstadoTabla::Insercion) {
    Cancel();
    return;
  }
  // Comes before the edit is cancelled, so a refusal keeps the user's pending changes.
  if (BeforeDelete) BeforeDelete();
  if (FEstado == TEstadoTabla::Edicion) Cancel();
  if (FSinControles == 0) beginRemoveRows({}, FActual, FActual);
  FFilas.erase(FFilas.begin() + FActual);
  if (FSinControles == 0)
    endRemoveRows();
  else
    FPendienteRefresco = true;
  FActual = std::min(FActual, RecordCount() - 1);
  if (AfterDelete) AfterDelete();
}

TValorMemoria TTablaMemoria::Get(int campo) const {
  if (FActual < 0) return {};
  return FFilas[FActual].at(campo);
}

std::string TTablaMemoria::AsString(std::string_view campo) const {
  const int i = FieldIndex(campo);
  const TValorMemoria v = Get(i);
  // Stored text is returned as it is, without OnGetText; numbers and dates come back formatted as
  // the grid shows them.
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  if (std::holds_alternative<double>(v)) return TextoCampo(i, v);
  return {};
}

double TTablaMemoria::AsFloat(std::string_view campo) const {
  const TValorMemoria v = Get(campo);
  if (const auto* d = std::get_if<double>(&v)) return *d;
  if (const auto* s = std::get_if<std::string>(&v)) {
    double valor = 0;
    return LeerNumeroEs(*s, valor) ? valor : 0;
  }
  return 0;
}

void TTablaMemoria::Set(int campo, TValorMemoria valor) {
  RequiereActiva();
  const TCampoMemoria& def = FCampos.at(campo);
  // Checked before Edit, so a refused write does not change the row's state.
  if (def.SoloLectura) throw std::logic_error("El campo " + def.Nombre + " es de solo lectura");
  if (FEstado == TEstadoTabla::Consulta) Edit();
  if (def.Tipo == TTipoCampo::Texto) {
    if (const auto* d = std::get_if<double>(&valor)) valor = FloatToStrEs(*d);
    if (auto* s = std::get_if<std::string>(&valor); s && def.Tamano > 0) *s = CortarCaracteres(std::move(*s), def.Tamano);
  } else if (const auto* s = std::get_if<std::string>(&valor)) {
    double numero = 0;
    // Blank text clears a number or date field, while a text field keeps it as text.
    if (Trim(*s).empty())
      valor = std::monostate{};
    else if (def.Tipo == TTipoCampo::Flotante && LeerNumeroEs(*s, numero))
      valor = numero;
    else if (def.Tipo == TTipoCampo::FechaHora && TryStrToDateTime(*s, numero))
      valor = numero;
    else
      throw std::invalid_argument("'" + *s + "' no es un valor válido para el campo " + def.Nombre);
  }
  FFilas[FActual][campo] = std::move(valor);
  if (FSinControles == 0) {
    emit dataChanged(index(FActual, campo), index(FActual, campo));
  } else {
    FPendienteRefresco = true;
  }
  // Runs after the value is stored, so the handler reads the new one. It also runs when the value
  // is unchanged, so a handler that sets its own field must have a stopping condition.
  if (def.OnChange) def.OnChange();
}

void TTablaMemoria::DisableControls() { ++FSinControles; }

void TTablaMemoria::EnableControls() {
  // Calls nest: only the one that brings the count back to 0 refreshes, and surplus calls are
  // ignored.
  if (FSinControles > 0 && --FSinControles == 0 && FPendienteRefresco) Refrescar();
}

void TTablaMemoria::Refrescar() {
  if (FSinControles > 0) {
    FPendienteRefresco = true;
    return;
  }
  FPendienteRefresco = false;
  beginResetModel();
  endResetModel();
}

std::string TTablaMemoria::TextoCampo(int campo, const TValorMemoria& valor) const {
  const TCampoMemoria& def = FCampos.at(campo);
  if (const auto* s = std::get_if<std::string>(&valor)) return def.OnGetText ? def.OnGetText(*s) : *s;
  if (const auto* d = std::get_if<double>(&valor)) {
    // A date-time without a fraction shows only its date: 45000 has no time part, while 45000.25
    // also shows 06:00.
    if (def.Tipo == TTipoCampo::FechaHora)
      return std::floor(*d) == *d ? FormatDateTime("dd/mm/yyyy", *d) : DateTimeToStr(*d);
    return def.FormatoPantalla.empty() ? FloatToStrEs(*d) : FormatoEs(def.FormatoPantalla, *d);
  }
  return {};
}

int TTablaMemoria::rowCount(const QModelIndex& parent) const {
  return parent.isValid() || !Active() ? 0 : RecordCount();
}

int TTablaMemoria::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FieldCount(); }

QVariant TTablaMemoria::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= RecordCount()) return {};
  const TValorMemoria& v = FFilas[index.row()][index.column()];
  if (role == Qt::DisplayRole) return QString::fromStdString(TextoCampo(index.column(), v));
  if (role == Qt::EditRole) {
    // The editor gets the number without its display pattern, so rounding is not written back:
    // 2.346 shown as "2,35" is edited as "2,346".
    if (const auto* d = std::get_if<double>(&v); d && FCampos[index.column()].Tipo == TTipoCampo::Flotante)
      return QString::fromStdString(FloatToStrEs(*d));
    return QString::fromStdString(TextoCampo(index.column(), v));
  }
  if (role == Qt::TextAlignmentRole && FCampos[index.column()].Tipo == TTipoCampo::Flotante)
    return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
  return {};
}

QVariant TTablaMemoria::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section >= FieldCount()) return {};
  const TCampoMemoria& c = FCampos[section];
  return QString::fromStdString(c.Titulo.empty() ? c.Nombre : c.Titulo);
}

Qt::ItemFlags TTablaMemoria::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  // Keeps grid editors away from columns where Set would throw.
  if (index.isValid() && !FCampos[index.column()].SoloLectura) f |= Qt::ItemIsEditable;
  return f;
}

bool TTablaMemoria::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !index.isValid()) return false;
  try {
    // Moving posts the pending row, so it is skipped within the same row; several cells can then
    // be edited as one change that Cancel undoes together.
    if (index.row() != FActual) MoveTo(index.row());
    Set(index.column(), value.toString().toStdString());
    return true;
  } catch (const EAbort&) {
    return false;
  } catch (const std::invalid_argument&) {
    return false;
  }
}
