// TObjetoGestion: the base of the business objects. An object mirrors one row of
// one ERP table and never owns a connection or a transaction: each persistence
// operation takes the caller's query (reads) or statement (writes), runs it and
// returns what it found or changed; committing is the caller's.
//
// Every class has one declaration (declaracion.h) from which the base derives its
// generic operations: reading a row (LeerDeDataSet), the existence test, the load,
// insert, update and delete by key (keys bound as parameters, composite keys
// included), the key as a variant and the description. A class overrides what is
// special and hooks its satellites (lines, attachments, defaults) into the
// Tras…/AntesDe… calls. A class without a table (an empty declaration) cannot
// use the generic SQL: Existe, Consultar and Eliminar raise std::logic_error,
// Insertar and Modificar do nothing and return 0.
//
// Flags: construction and Limpiar set new and clear modified and loaded;
// LeerDeDataSet and Modificar set loaded and clear new and modified; Insertar and
// Eliminar clear all three. An update that finds no row writes nothing else
// (TrasModificar does not run), leaves the flags and answers 0.
//
// A text key longer than the code length cannot be stored: Existe, Consultar and
// Eliminar find nothing for it. A record read only in part (a column that did not
// convert) keeps its reading error (TPortadorDatos): Modificar and Eliminar
// refuse with it before writing anything. Database errors reach the caller.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "business/core/declaracion.h"
#include "business/core/portador_datos.h"
#include "platform/db/ibx.h"
#include "platform/rtl/variant.h"

class TConjuntoFicherosObjeto;

class TObjetoGestion : public TPortadorDatos {
 public:
  ~TObjetoGestion() override;
  TObjetoGestion(const TObjetoGestion&) = delete;
  TObjetoGestion& operator=(const TObjetoGestion&) = delete;

  // Cursor operations over a dataset the caller binds (SetCursor). Localizar moves
  // to the row whose key column equals GetCodigo (stays put when none does).
  // Siguiente and Anterior locate, move one row and take the key of the row they
  // land on, answering true even at an end or on an empty cursor (empty key);
  // Primero and Ultimo answer false on an empty cursor. Without a cursor all of
  // them do nothing and answer false.
  virtual void Localizar();
  virtual bool BuscarPrimero();
  virtual bool Siguiente();
  virtual bool Anterior();
  virtual bool Primero();
  virtual bool Ultimo();

  virtual void Limpiar() = 0;
  // The next free key of the table (see nuevo_codigo.h); does not change the
  // object. NULL for a composite key.
  virtual TVariant NuevoCodigo(TIBQuery& query);
  // Fills the fields from the current row of `dataset` by column name, then
  // TrasLeer; flags loaded.
  virtual void LeerDeDataSet(TIBCustomStatement& dataset);
  // True when a row with the key exists (its key is then set again from the row).
  virtual bool Existe(TIBQuery& query);
  // INSERT of every written column, then TrasInsertar; returns the rows inserted.
  virtual int Insertar(TIBSQL& sql);
  // Loads the row with the key, then TrasConsultar; returns the records found (0
  // leaves the fields).
  virtual int Consultar(TIBQuery& query);
  // Loads `objetos` (of one class, each holding its key) as Consultar loads
  // each: their rows in one statement per slice of keys (FilaPagina, the first
  // row of each key, LeerDePagina), then TrasConsultarPagina for those found.
  // Answers, per object, whether it was found; one not found is left as
  // NoEncontradoEnPagina leaves it. A reader that walks the rows of its key
  // (LeerDePagina) takes objects of distinct keys (std::logic_error).
  static std::vector<bool> ConsultarPagina(TIBQuery& query, std::span<TObjetoGestion* const> objetos);
  // The object's key as FilaPagina's columns bind it (the declared key's values
  // by default).
  virtual std::vector<TValorSQL> ClavePagina() const;
  // Deletes the row with the key, then TrasEliminar; returns the rows deleted.
  virtual int Eliminar(TIBSQL& sql);
  // UPDATE of every written non-key column, then, when it changed a row,
  // TrasModificar; returns the rows updated.
  virtual int Modificar(TIBSQL& sql);
  // A text key longer than the code length of `id`, trailing blanks aside, cannot be stored: no row has it.
  static bool CodigoFueraDeMedida(const TIdentidadObjeto& id, const std::string& codigo);

  // The key of a single-column key, unassigned otherwise.
  virtual TVariant GetCodigo() const;
  virtual void SetCodigo(const TVariant& codigo);
  virtual std::string GetDescripcion() const;
  virtual std::string GetDescripcionAux() const;

  bool GetNuevo() const { return FNuevo; }
  bool GetModificado() const { return FModificado; }
  bool GetCargado() const { return FCargado; }
  void SetNuevo(bool value) { FNuevo = value; }
  void SetModificado(bool value) { FModificado = value; }
  void SetCargado(bool value) { FCargado = value; }

  const TDeclaracion& Declaracion() const { return *FDeclaracion; }
  const TIdentidadObjeto& Identidad() const { return FDeclaracion->Identidad(); }
  const std::string& GetCID() const { return FCID; }
  void SetCID(std::string cid) { FCID = std::move(cid); }

  // Two integers of open meaning for whoever holds the object (an offer keeps a
  // scope entry's mark in the first); 0 when built. Classes that say so clear and
  // copy them with their record.
  std::int32_t GetEntero1() const { return FEntero1; }
  void SetEntero1(std::int32_t value) { FEntero1 = value; }
  std::int32_t GetEntero2() const { return FEntero2; }
  void SetEntero2(std::int32_t value) { FEntero2 = value; }

  // The object's attached files, the set built when first asked for (a page of
  // many objects builds none); null for classes without attachments.
  TConjuntoFicherosObjeto* GetFicheros() const;

  // The dataset the cursor operations move over; not owned.
  void SetCursor(TIBQuery* cursor) { FCursor = cursor; }
  TIBQuery* GetCursor() const { return FCursor; }

 protected:
  explicit TObjetoGestion(const TDeclaracion& declaracion);

  // Flag helpers for the three moments of the convention.
  void MarcarLimpio() {
    FNuevo = true;
    FModificado = false;
    FCargado = false;
    LimpiarErrorLectura();
  }
  void MarcarCargado() { FNuevo = false; FModificado = false; FCargado = true; }
  void MarcarGuardado() { FNuevo = false; FModificado = false; FCargado = false; }

  // Hooks of the generic operations; none does anything by default.
  virtual void TrasLeer(TIBCustomStatement& dataset);
  virtual void TrasConsultar(TIBQuery& query);

  // What ConsultarPagina reads: the statement of Consultar's row up to its
  // WHERE, and the key columns as that statement names them (the
  // declaration's table and key by default); `campos`, the key's columns as the
  // rows name them where not the columns without their alias; `orden`, what
  // follows the key condition (an ORDER BY that keeps a key's rows together).
  struct TFilaPagina {
    std::string select;
    std::vector<std::string> columnas;
    std::vector<std::string> campos = {};
    std::string orden = {};
  };
  virtual TFilaPagina FilaPagina() const;
  // FilaPagina for a page read through `query`, for a class whose statement
  // depends on the database (how it declares a column); FilaPagina() by default.
  // May run statements on `query` before the page's.
  virtual TFilaPagina FilaPagina(TIBQuery& query) const;
  // Reads the object from the current row of its page (LeerDeDataSet by
  // default); true when it moved past the row, having read the rows of its key
  // that follow (a country walks its provinces).
  virtual bool LeerDePagina(TIBSQL& filas);
  // For an object of a page whose key no row holds: what Consultar does to it
  // when it finds nothing (nothing by default).
  virtual void NoEncontradoEnPagina() {}
  // What Consultar reads past its row, for the objects of a page found (all of
  // this object's class): each one's TrasConsultar by default. A class whose
  // Consultar reads more reads it here for the whole page.
  virtual void TrasConsultarPagina(TIBQuery& query, std::span<TObjetoGestion* const> encontrados);
  // Before the INSERT or UPDATE: a failure here writes nothing.
  virtual void AntesDeGuardar();
  virtual void TrasInsertar(TIBSQL& sql);
  virtual void TrasModificar(TIBSQL& sql);
  virtual void TrasEliminar(TIBSQL& sql);

  // For the classes whose Limpiar and Copiar carry the two integers.
  void LimpiarEnteros() { FEntero1 = FEntero2 = 0; }
  void CopiarEnteros(const TObjetoGestion& origen) {
    FEntero1 = origen.FEntero1;
    FEntero2 = origen.FEntero2;
  }

  // The cursor operations take the key of the row they land on through this (an
  // empty text on an empty cursor); SetCodigo by default.
  virtual void TomarClaveCursor(const TVariant& clave) { SetCodigo(clave); }
  // The cursor's column that holds the object's code (GetCodigo): the key column
  // unless the class keys its rows by more than its code.
  virtual const std::string& ColumnaCursor() const;

  // Runs the declaration's `texto` with the object bound (with the INSERT's values
  // when `insertar`); returns the rows affected.
  int Ejecutar(TIBSQL& sql, const std::string& texto, bool insertar = false) const;
  // Opens `query` (its SQL set and bound), reads its first row with LeerDeDataSet
  // when there is one and closes it; returns the records found.
  int LeerPrimeraFila(TIBQuery& query);

  // For the constructors of classes with attachments: the object's set is over
  // `tabla` ("FICHERO_VENDEDOR"), keyed by the object's key column. The object owns it.
  void CrearFicheros(std::string tabla);

 protected:
  // A text key longer than the code length cannot be stored: no row has it.
  bool ClaveFueraDeMedida() const;

 private:
  bool TieneTabla() const;
  // Moves the cursor with `mover` and takes the key of the row it lands on.
  bool MoverCursor(void (TIBQuery::*mover)());

  const TDeclaracion* FDeclaracion;
  TIBQuery* FCursor = nullptr;
  std::string FTablaFicheros;  // empty: no attachments
  mutable std::unique_ptr<TConjuntoFicherosObjeto> FFicheros;
  bool FNuevo = true;
  bool FModificado = false;
  bool FCargado = false;
  std::int32_t FEntero1 = 0;
  std::int32_t FEntero2 = 0;
  std::string FCID;
};

// Runs the statement the caller set and bound, closes it and returns the rows
// affected.
int EjecutarSentencia(TIBSQL& sql);

// The picture file extensions of the business objects, upper case with the dot.
inline constexpr const char* ExtensionesImagen[] = {".JPG", ".JPEG", ".PNG", ".BMP"};
