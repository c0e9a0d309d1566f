// Attached files: pictures, scans and other files stored as blobs in an attachment
// table beside their owner's table ("FICHERO_" + the owner's kind), one row per file.
//
// TConjuntoFicherosObjeto is the set of a master-data object, keyed by the owner's
// key column; TConjuntoFicherosDocumento the set of a document, keyed by TIPO_,
// SERIE_ and NUMERO_. Both tables carry DESCRIPCION, PATH, DOCUMENTO (NULL when the
// file has no content) and FECHA.
//
// Owners create their set in their constructor and free it with themselves; they
// call Guardar after their insert, Eliminar then Guardar on update, Cargar on load
// and Eliminar on delete. An owner that rewrites only what changed asks
// GetCargado and GetCambiado: whether the list holds the owner's rows as last
// loaded or saved, and whether it was changed since. Every value is bound as a parameter; table and key column
// come from the owner's code. Nothing is caught: database errors reach the caller.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "business/core/consulta.h"
#include "platform/db/ibx.h"
#include "platform/rtl/datetime.h"

class TObjetoGestion;
class TRecorridoTramos;

class TFicheroAdjunto {
 public:
  // Fills the fields from the current row, each only when the dataset has its
  // column; a NULL DOCUMENTO leaves the file without content.
  void LeerDeDataSet(TIBCustomStatement& dataset);

  const std::string& GetPath() const { return FPath; }
  void SetPath(std::string value) { FPath = std::move(value); }
  const std::string& GetDescripcion() const { return FDescripcion; }
  void SetDescripcion(std::string value) { FDescripcion = std::move(value); }
  TDateTime GetFecha() const { return FFecha; }
  void SetFecha(TDateTime value) { FFecha = value; }

  // The file's bytes; none is stored as NULL.
  bool TieneContenido() const { return FContenido.has_value(); }
  const std::optional<std::string>& GetContenido() const { return FContenido; }
  void SetContenido(std::string bytes) { FContenido = std::move(bytes); }
  void QuitarContenido() { FContenido.reset(); }

 private:
  std::string FPath;
  std::optional<std::string> FContenido;
  std::string FDescripcion;
  TDateTime FFecha = 0;
};

class TConjuntoFicherosAdjuntos {
 public:
  virtual ~TConjuntoFicherosAdjuntos();
  TConjuntoFicherosAdjuntos(const TConjuntoFicherosAdjuntos&) = delete;
  TConjuntoFicherosAdjuntos& operator=(const TConjuntoFicherosAdjuntos&) = delete;

  // Inserts one row per file, in list order, for the owner; closes the statement.
  // The set is then loaded and unchanged.
  void Guardar(TIBSQL& sql);
  // Deletes every row of the owner.
  void Eliminar(TIBSQL& sql);
  // Eliminar then Guardar, only when the set was loaded (or saved) and has changed
  // since; otherwise the stored rows stay as they are.
  void GuardarCambios(TIBSQL& sql);
  // Replaces the list by the owner's rows; returns the files read. The set is
  // then loaded and unchanged.
  int Cargar(TIBQuery& query);
  // Cargar for the sets of a page of owners of one table, in one query per
  // slice of their keys; with `recorrido`, the page's rows of the read's one
  // (TRecorridoTramos), whose key columns are `columnasRecorrido` where the
  // sets' key holds a column more (a kind column of their own, of one integer
  // value for the page: bound beside the walk's condition).
  static void CargarPagina(TIBQuery& query, std::span<TConjuntoFicherosAdjuntos* const> conjuntos,
                           TRecorridoTramos* recorrido = nullptr,
                           const std::vector<std::string>& columnasRecorrido = {});

  // The set takes ownership; returns the file added.
  TFicheroAdjunto& Agregar(std::unique_ptr<TFicheroAdjunto> fichero);
  // Raises std::out_of_range outside 0..GetCount()-1.
  TFicheroAdjunto& GetItem(int index) const { return *FFicheros.at(static_cast<std::size_t>(index)); }
  int GetCount() const { return static_cast<int>(FFicheros.size()); }
  // Deletes every file; returns how many there were.
  int Limpiar();
  // Replaces the list by copies of `origen`'s files, taking its loaded and
  // changed marks (a copy of an owner as its load left it).
  void CopiarDe(const TConjuntoFicherosAdjuntos& origen);

  // Loaded or saved at least once (Cargar, Guardar).
  bool GetCargado() const { return FCargado; }
  // Changed since: Agregar, a Limpiar that freed files, or a caller that edited a
  // file and said so with MarcarCambiado.
  bool GetCambiado() const { return FCambiado; }
  void MarcarCambiado() { FCambiado = true; }

  const std::string& GetTabla() const { return FTabla; }

 protected:
  explicit TConjuntoFicherosAdjuntos(std::string tabla) : FTabla(std::move(tabla)) {}

  // The owner's key: its columns with their parameters, and the binding of their
  // current values.
  struct ColumnaClave {
    std::string columna;
    std::string parametro;
  };
  virtual std::vector<ColumnaClave> ColumnasClave() const = 0;
  virtual void EnlazarClave(TIBCustomStatement& statement) const = 0;
  // The owner's current key values, in the order of ColumnasClave.
  virtual std::vector<TValorSQL> ValoresClave() const = 0;

 private:
  std::string WhereClave(const std::string& alias) const;

  std::vector<std::unique_ptr<TFicheroAdjunto>> FFicheros;
  std::string FTabla;
  bool FCargado = false;
  bool FCambiado = false;
};

// The files of a master-data object, keyed by the owner's current GetCodigo.
class TConjuntoFicherosObjeto : public TConjuntoFicherosAdjuntos {
 public:
  // `propietario` is not owned and must outlive the set.
  TConjuntoFicherosObjeto(const TObjetoGestion& propietario, std::string tabla, std::string columnaClave);

  const std::string& GetColumnaClave() const { return FColumnaClave; }

 protected:
  std::vector<ColumnaClave> ColumnasClave() const override;
  void EnlazarClave(TIBCustomStatement& statement) const override;
  std::vector<TValorSQL> ValoresClave() const override;

 private:
  const TObjetoGestion& FPropietario;
  std::string FColumnaClave;
};

// The key of a document as its attachment rows hold it.
struct TClaveDocumento {
  std::int32_t tipo = 0;
  std::int32_t serie = 0;
  std::int32_t numero = 0;
};

// The files of a document. The document hands a function that gives its key at the
// moment of each call (it captures the document, which outlives the set).
class TConjuntoFicherosDocumento : public TConjuntoFicherosAdjuntos {
 public:
  TConjuntoFicherosDocumento(std::function<TClaveDocumento()> clave, std::string tabla);

 protected:
  std::vector<ColumnaClave> ColumnasClave() const override;
  void EnlazarClave(TIBCustomStatement& statement) const override;
  std::vector<TValorSQL> ValoresClave() const override;

 private:
  std::function<TClaveDocumento()> FClave;
};
