// TObjetoGestion: the base of the business objects. An object mirrors one row of
// one ERP table and never owns a connection or a transaction: each persistence
// operation takes the caller's query (reads) or statement (writes), runs it and
// returns what it found or changed; committing is the caller's.
//
// Flags: construction and Limpiar set new and clear modified and loaded;
// LeerDeDataSet and Modificar set loaded and clear new and modified; Insertar and
// Eliminar clear all three.
//
// The base's Existe, Consultar and Eliminar work from the identity (table and key
// column) with the key bound as a parameter; database errors reach the caller, and a
// text key longer than the code length is simply absent.
// Composite keys (columns joined by ";") have no base SQL.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/db/ibx.h"
#include "platform/rtl/variant.h"

// The identity of a class of business objects, fixed by its constructor.
class TConjuntoFicherosObjeto;

struct TIdentidadObjeto {
  std::string nombre{};        // display name ("Departamento")
  std::string codigoEntidad{}; // short entity code ("DPTO")
  std::string tabla{};         // ERP table ("DEPARTAMENTO")
  std::string columnaClave{};  // key column(s), joined by ";" ("ENTIDAD;SUCURSAL")
  bool claveEntera = false;  // integer key allocated as the first free number
  std::uint16_t longitudCodigo = 0;  // maximum length of a text key
};

class TObjetoGestion {
 public:
  virtual ~TObjetoGestion();
  TObjetoGestion(const TObjetoGestion&) = delete;
  TObjetoGestion& operator=(const TObjetoGestion&) = delete;

  // Cursor operations over a dataset the caller binds (SetCursor). Localizar moves
  // to the row whose key column equals GetCodigo (stays put when none does).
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
  // Fills the fields from the current row of `dataset` by column name.
  virtual void LeerDeDataSet(TIBCustomStatement& dataset) = 0;
  // True when a row with the key exists (its key is then set again from the row).
  virtual bool Existe(TIBQuery& query);
  // Base: does nothing and returns 0.
  virtual int Insertar(TIBSQL& sql);
  // Loads the row with the key; returns the records found (0 leaves the fields).
  virtual int Consultar(TIBQuery& query);
  // Deletes the row with the key; returns the rows deleted.
  virtual int Eliminar(TIBSQL& sql);
  // Base: does nothing and returns 0.
  virtual int Modificar(TIBSQL& sql);
  // Base: unassigned / ignored; every class with a key overrides both.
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

  const TIdentidadObjeto& Identidad() const { return FIdentidad; }
  const std::string& GetCID() const { return FCID; }
  void SetCID(std::string cid) { FCID = std::move(cid); }

  // The object's attached files; null for classes without attachments.
  TConjuntoFicherosObjeto* GetFicheros() const { return FFicheros.get(); }

  // The dataset the cursor operations move over; not owned.
  void SetCursor(TIBQuery* cursor) { FCursor = cursor; }
  TIBQuery* GetCursor() const { return FCursor; }

 protected:
  explicit TObjetoGestion(TIdentidadObjeto identidad);

  // Flag helpers for the three moments of the convention.
  void MarcarLimpio() { FNuevo = true; FModificado = false; FCargado = false; }
  void MarcarCargado() { FNuevo = false; FModificado = false; FCargado = true; }
  void MarcarGuardado() { FNuevo = false; FModificado = false; FCargado = false; }

  // For the constructors of classes with attachments: creates the object's set over
  // `tabla` ("FICHERO_VENDEDOR"), keyed by the object's key column. The object owns it.
  void CrearFicheros(std::string tabla);

 private:
  // A text key longer than the code length cannot be stored: no row has it.
  bool ClaveFueraDeMedida(const std::string& codigo) const;
  // The base SQL needs one key column; raises std::logic_error otherwise.
  void ExigirClaveSimple(const char* operacion) const;
  // Moves the cursor with `mover` and takes the key of the row it lands on.
  bool MoverCursor(void (TIBQuery::*mover)());

  TIdentidadObjeto FIdentidad;
  TIBQuery* FCursor = nullptr;
  std::unique_ptr<TConjuntoFicherosObjeto> FFicheros;
  bool FNuevo = true;
  bool FModificado = false;
  bool FCargado = false;
  std::string FCID;
};

// The picture file extensions of the business objects, upper case with the dot.
inline constexpr const char* ExtensionesImagen[] = {".JPG", ".JPEG", ".PNG", ".BMP"};
