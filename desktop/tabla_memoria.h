// TTablaMemoria: a small typed table in memory, the data set behind the desktop
// forms' grids (the exporters' copies, the breakdown dialog's rows). It keeps a
// current row and the data-set states a grid edits through: a row is edited or
// inserted, then posted or cancelled; moving to another row posts first.
//
// Fields are text (cut to their size), floating point or date-time (TDateTime),
// and any value may be empty. The event handlers run as a data set's do; a
// handler that throws EAbort refuses the step silently (OnNewRecord and
// BeforeDelete leave the table as it was; BeforePost leaves the row in its
// state). DisableControls/EnableControls hold back the views' refreshes.
//
// It is a Qt item model so that a TDBGrid (rejilla_datos.h) shows and edits it.
#pragma once

#include <QAbstractTableModel>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

// The silent refusal of a step.
class EAbort : public std::runtime_error {
 public:
  EAbort() : std::runtime_error("Operation aborted") {}
};

enum class TTipoCampo { Texto, Flotante, FechaHora };

struct TCampoMemoria {
  std::string Nombre;
  TTipoCampo Tipo = TTipoCampo::Texto;
  int Tamano = 0;  // characters of a text field
  std::string Titulo;  // a grid's column title; the name when empty
  bool SoloLectura = false;
  // A float field's display pattern (FormatFloat, Spanish separators); empty: the
  // general form with ",".
  std::string FormatoPantalla;
  // What the grid shows of the stored text, when set.
  std::function<std::string(const std::string&)> OnGetText;
  // After a value is set through Set.
  std::function<void()> OnChange;

  static TCampoMemoria Texto(std::string nombre, int tamano) {
    TCampoMemoria c;
    c.Nombre = std::move(nombre);
    c.Tamano = tamano;
    return c;
  }
  static TCampoMemoria De(std::string nombre, TTipoCampo tipo) {
    TCampoMemoria c;
    c.Nombre = std::move(nombre);
    c.Tipo = tipo;
    return c;
  }
};

using TValorMemoria = std::variant<std::monostate, std::string, double>;

enum class TEstadoTabla { Inactiva, Consulta, Edicion, Insercion };

class TTablaMemoria : public QAbstractTableModel {
 public:
  using TEvento = std::function<void()>;

  explicit TTablaMemoria(QObject* parent = nullptr);

  // Fields are defined while the table is closed; the index is returned.
  int AddField(TCampoMemoria campo);
  int FieldCount() const { return static_cast<int>(FCampos.size()); }
  // -1 when there is none of that name (names match without regard to case).
  int FindField(std::string_view nombre) const;
  int FieldIndex(std::string_view nombre) const;  // raises std::out_of_range
  TCampoMemoria& Field(int i) { return FCampos.at(i); }
  const TCampoMemoria& Field(int i) const { return FCampos.at(i); }
  void ClearFields();

  void Open();
  void Close();  // cancels a pending row, drops every row
  bool Active() const { return FEstado != TEstadoTabla::Inactiva; }
  TEstadoTabla State() const { return FEstado; }
  void EmptyTable();

  int RecordCount() const { return static_cast<int>(FFilas.size()); }
  int RecNo() const { return FActual; }  // -1 without rows
  void First() { MoveTo(0); }
  void Last() { MoveTo(RecordCount() - 1); }
  void Next() { MoveTo(FActual + 1); }
  // Posts a pending row, then makes `fila` current (clamped to the rows).
  void MoveTo(int fila);
  bool Eof() const { return FActual < 0 || FActual >= RecordCount() - 1; }

  void Append();  // a new row at the end
  void Insert();  // a new row before the current one
  void Edit();    // no change while already editing or inserting
  void Post();    // no change in browse state
  void Cancel();
  void Delete();  // the current row

  TValorMemoria Get(int campo) const;
  TValorMemoria Get(std::string_view campo) const { return Get(FieldIndex(campo)); }
  bool IsNull(std::string_view campo) const { return std::holds_alternative<std::monostate>(Get(campo)); }
  std::string AsString(std::string_view campo) const;
  double AsFloat(std::string_view campo) const;  // 0 when empty
  // Sets a field of the current row, which must be in edit or insert state (a
  // browse row is put in edit state first). A text is cut to the field's size.
  void Set(int campo, TValorMemoria valor);
  void Set(std::string_view campo, TValorMemoria valor) { Set(FieldIndex(campo), std::move(valor)); }
  // Reads row `fila` without moving to it.
  const TValorMemoria& Valor(int fila, int campo) const { return FFilas.at(fila).at(campo); }

  void DisableControls();
  void EnableControls();

  TEvento OnNewRecord, AfterInsert, BeforePost, AfterPost, BeforeDelete, AfterDelete;

  // The text a grid shows for a value of a field.
  std::string TextoCampo(int campo, const TValorMemoria& valor) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

 private:
  void NuevaFila(int posicion);
  void Refrescar();
  void RequiereActiva() const;

  std::vector<TCampoMemoria> FCampos;
  std::vector<std::vector<TValorMemoria>> FFilas;
  std::vector<TValorMemoria> FCopia;  // the row as it was before an edit
  TEstadoTabla FEstado = TEstadoTabla::Inactiva;
  int FActual = -1;
  int FSinControles = 0;
  bool FPendienteRefresco = false;
};
