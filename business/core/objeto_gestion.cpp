/*
 * Runs the generic load, save, delete and cursor moves of a business object. The declaration
 * supplies the SQL, the binding and the reading of fields; this code adds the checks, the order of
 * the hooks and the flags. Loads pass through LeerPrimeraFila to the virtual LeerDeDataSet, writes
 * through Ejecutar. The flags are set after the hooks, so an exception on the way skips that step.
 * Cursor moves take only the key of the row they reach; BuscarPrimero reads the whole row.
 */
#include "business/core/objeto_gestion.h"

#include <stdexcept>

#include "business/core/ficheros.h"
#include "business/core/nuevo_codigo.h"
#include "platform/rtl/call_memory.h"
#include "platform/rtl/text_helpers.h"

namespace {

std::size_t LongitudUtf8(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

}  // namespace

// Only a pointer to the declaration is kept, so it must outlive the object.
TObjetoGestion::TObjetoGestion(const TDeclaracion& declaracion) : FDeclaracion(&declaracion) {
  // Each object a call builds is a moment to hold the call to its memory.
  call_memory::Check();
}

// Defined here because destroying FFicheros needs the complete TConjuntoFicherosObjeto, which the
// header only names.
TObjetoGestion::~TObjetoGestion() = default;

void TObjetoGestion::CrearFicheros(std::string tabla) {
  FTablaFicheros = std::move(tabla);
  // Drops a set built over the earlier table, so that the next GetFicheros builds one over the new
  // table.
  FFicheros.reset();
}

TConjuntoFicherosObjeto* TObjetoGestion::GetFicheros() const {
  if (!FFicheros && !FTablaFicheros.empty())
    FFicheros = std::make_unique<TConjuntoFicherosObjeto>(*this, FTablaFicheros, Identidad().columnaClave);
  return FFicheros.get();
}

bool TObjetoGestion::TieneTabla() const { return !Identidad().tabla.empty() && !Identidad().columnaClave.empty(); }

bool TObjetoGestion::CodigoFueraDeMedida(const TIdentidadObjeto& id, const std::string& codigo) {
  // Integer keys, keys without a declared length and composite keys have no single text to
  // measure, so they are never too long. With a length of 4, "AB01  " fits and "AB012" does not.
  if (id.claveEntera || id.longitudCodigo == 0 || id.columnaClave.find(';') != std::string::npos) return false;
  // Trailing blanks do not count: the database compares the code without them.
  return LongitudUtf8(WithoutTrailingSpaces(codigo)) > id.longitudCodigo;
}

bool TObjetoGestion::ClaveFueraDeMedida() const { return CodigoFueraDeMedida(Identidad(), GetCodigo().AsString()); }

int EjecutarSentencia(TIBSQL& sql) {
  sql.ExecQuery();
  const int filas = static_cast<int>(sql.RowsAffected());
  sql.Close();
  return filas;
}

int TObjetoGestion::Ejecutar(TIBSQL& sql, const std::string& texto, bool insertar) const {
  sql.Close();
  // The text goes in before the binding, since the parameters to bind come from it.
  sql.SQL().SetText(texto);
  FDeclaracion->Enlazar(*this, sql, insertar);
  return EjecutarSentencia(sql);
}

int TObjetoGestion::LeerPrimeraFila(TIBQuery& query) {
  query.Open();
  const int encontrados = query.RecordCount();
  if (encontrados > 0) {
    query.First();
    LeerDeDataSet(query);
  }
  query.Close();
  return encontrados;
}

void TObjetoGestion::Localizar() {
  if (FCursor == nullptr || FCursor->IsEmpty()) return;
  const std::string codigo = GetCodigo().AsString();
  // The search moves the cursor itself, so the starting row is noted to return to it.
  const int origen = FCursor->RecNo();
  for (FCursor->First(); !FCursor->Eof(); FCursor->Next())
    if (FCursor->FieldByName(ColumnaCursor()).AsString() == codigo) return;
  // Not found: back to the row it was on.
  FCursor->First();
  // RecNo counts from 1: from row 5, First and four Next lead back to it.
  for (int i = 1; i < origen; ++i) FCursor->Next();
}

// Unlike Primero, which takes only the key, this loads every field of the row and marks the object
// as loaded.
bool TObjetoGestion::BuscarPrimero() {
  if (FCursor == nullptr || FCursor->IsEmpty()) return false;
  FCursor->First();
  LeerDeDataSet(*FCursor);
  return true;
}

bool TObjetoGestion::MoverCursor(void (TIBQuery::*mover)()) {
  // Reached from Siguiente and Anterior; Primero and Ultimo have already answered false for an
  // empty cursor.
  if (FCursor->IsEmpty()) {
    TomarClaveCursor(TVariant(std::string()));
    return true;
  }
  (FCursor->*mover)();
  TomarClaveCursor(TVariant(FCursor->FieldByName(ColumnaCursor()).AsString()));
  return true;
}

bool TObjetoGestion::Siguiente() {
  if (FCursor == nullptr) return false;
  // The object's key may have changed since the last move, so the cursor is first brought to its
  // row. When no row has the key, the step starts from where the cursor stood.
  Localizar();
  return MoverCursor(&TIBQuery::Next);
}

bool TObjetoGestion::Anterior() {
  if (FCursor == nullptr) return false;
  Localizar();
  return MoverCursor(&TIBQuery::Prior);
}

bool TObjetoGestion::Primero() {
  if (FCursor == nullptr || FCursor->IsEmpty()) return false;
  return MoverCursor(&TIBQuery::First);
}

bool TObjetoGestion::Ultimo() {
  if (FCursor == nullptr || FCursor->IsEmpty()) return false;
  return MoverCursor(&TIBQuery::Last);
}

// Localizar compares this column with GetCodigo as text and MoverCursor passes its value to
// TomarClaveCursor, so a class that overrides one of them must keep the three in agreement.
const std::string& TObjetoGestion::ColumnaCursor() const { return Identidad().columnaClave; }

TVariant TObjetoGestion::NuevoCodigo(TIBQuery& query) { return NuevoCodigoObjeto(Identidad(), GetCodigo(), query); }

void TObjetoGestion::LeerDeDataSet(TIBCustomStatement& dataset) {
  // Cleared before reading, not after: an error recorded by this read must remain for Modificar
  // and Eliminar to refuse on.
  LimpiarErrorLectura();
  FDeclaracion->Leer(*this, dataset);
  TrasLeer(dataset);
  // Marked after the hook, so that a flag TrasLeer changes does not make a fresh row look
  // modified.
  MarcarCargado();
}

bool TObjetoGestion::Existe(TIBQuery& query) {
  if (!TieneTabla()) throw std::logic_error("Existe - " + Identidad().nombre + ": la clase no tiene tabla");
  if (ClaveFueraDeMedida()) return false;
  query.Close();
  query.SQL().SetText(FDeclaracion->SqlExiste());
  FDeclaracion->Enlazar(*this, query);
  query.Open();
  const bool existe = !query.IsEmpty();
  // A composite key was bound whole: nothing to take back.
  const bool claveSimple = Identidad().columnaClave.find(';') == std::string::npos;
  // The key is taken from the first column, so SqlExiste has to select it there. The other fields
  // and the flags stay as they were.
  if (existe && claveSimple && !Identidad().claveEntera)
    SetCodigo(TVariant(query.Fields(0).AsString()));
  else if (existe && claveSimple)
    SetCodigo(TVariant(query.Fields(0).AsInt64()));
  query.Close();
  return existe;
}

int TObjetoGestion::Consultar(TIBQuery& query) {
  if (!TieneTabla()) throw std::logic_error("Consulta - " + Identidad().nombre + ": la clase no tiene tabla");
  if (ClaveFueraDeMedida()) return 0;
  query.Close();
  query.SQL().SetText(FDeclaracion->SqlConsultar());
  FDeclaracion->Enlazar(*this, query);
  const int encontrados = LeerPrimeraFila(query);
  if (encontrados > 0) {
    // The query is already closed here, so the hook may use it for statements of its own. The
    // flags are set again afterwards in case the hook changed them.
    TrasConsultar(query);
    MarcarCargado();
  }
  return encontrados;
}

int TObjetoGestion::Insertar(TIBSQL& sql) {
  if (!TieneTabla()) return 0;
  // Runs before the values are bound, so what the hook changes in the object goes into the INSERT.
  AntesDeGuardar();
  const int filas = Ejecutar(sql, FDeclaracion->SqlInsertar(), true);
  // Runs whatever the count of rows, unlike the hook in Modificar.
  TrasInsertar(sql);
  MarcarGuardado();
  return filas;
}

int TObjetoGestion::Modificar(TIBSQL& sql) {
  if (!TieneTabla()) return 0;
  // Comes first, so that a partly read record is refused before AntesDeGuardar can do anything.
  ExigirLecturaCompleta();
  AntesDeGuardar();
  const int filas = Ejecutar(sql, FDeclaracion->SqlModificar(*this));
  // No row: nothing of the object is written.
  if (filas == 0) return 0;
  TrasModificar(sql);
  MarcarCargado();
  return filas;
}

int TObjetoGestion::Eliminar(TIBSQL& sql) {
  if (!TieneTabla()) throw std::logic_error("Eliminar - " + Identidad().nombre + ": la clase no tiene tabla");
  ExigirLecturaCompleta();
  // No row can hold such a key, so nothing is run, not even TrasEliminar, but the flags end as
  // after a delete.
  if (ClaveFueraDeMedida()) {
    MarcarGuardado();
    return 0;
  }
  const int filas = Ejecutar(sql, FDeclaracion->SqlEliminar());
  // Also runs when the DELETE found no row, so the hook cannot assume that one was removed.
  TrasEliminar(sql);
  MarcarGuardado();
  return filas;
}

TVariant TObjetoGestion::GetCodigo() const { return FDeclaracion->Clave(*this); }

// Existe, and by default the cursor moves, write the key through here, so an override must accept
// both the text and the integer form its key can arrive in.
void TObjetoGestion::SetCodigo(const TVariant& codigo) { FDeclaracion->SetClave(*this, codigo); }

std::string TObjetoGestion::GetDescripcion() const { return FDeclaracion->Descripcion(*this); }

std::string TObjetoGestion::GetDescripcionAux() const { return {}; }

void TObjetoGestion::TrasLeer(TIBCustomStatement&) {}
void TObjetoGestion::TrasConsultar(TIBQuery&) {}
void TObjetoGestion::AntesDeGuardar() {}
void TObjetoGestion::TrasInsertar(TIBSQL&) {}
void TObjetoGestion::TrasModificar(TIBSQL&) {}
void TObjetoGestion::TrasEliminar(TIBSQL&) {}
