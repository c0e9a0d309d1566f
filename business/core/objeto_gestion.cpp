#include "business/core/objeto_gestion.h"

#include <stdexcept>

#include "business/core/ficheros.h"
#include "business/core/nuevo_codigo.h"

TObjetoGestion::TObjetoGestion(TIdentidadObjeto identidad) : FIdentidad(std::move(identidad)) {}

TObjetoGestion::~TObjetoGestion() = default;

void TObjetoGestion::CrearFicheros(std::string tabla) {
  FFicheros = std::make_unique<TConjuntoFicherosObjeto>(*this, std::move(tabla), FIdentidad.columnaClave);
}

void TObjetoGestion::ExigirClaveSimple(const char* operacion) const {
  if (FIdentidad.tabla.empty() || FIdentidad.columnaClave.empty() ||
      FIdentidad.columnaClave.find(';') != std::string::npos)
    throw std::logic_error(std::string(operacion) + " - " + FIdentidad.nombre +
                           ": la clase no tiene una tabla con clave simple");
}

namespace {

std::size_t LongitudUtf8(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

}  // namespace

bool TObjetoGestion::ClaveFueraDeMedida(const std::string& codigo) const {
  return !FIdentidad.claveEntera && FIdentidad.longitudCodigo > 0 &&
         LongitudUtf8(codigo) > FIdentidad.longitudCodigo;
}

void TObjetoGestion::Localizar() {
  if (FCursor == nullptr || FCursor->IsEmpty()) return;
  const std::string codigo = GetCodigo().AsString();
  const int origen = FCursor->RecNo();
  for (FCursor->First(); !FCursor->Eof(); FCursor->Next())
    if (FCursor->FieldByName(FIdentidad.columnaClave).AsString() == codigo) return;
  // Not found: back to the row it was on.
  FCursor->First();
  for (int i = 1; i < origen; ++i) FCursor->Next();
}

bool TObjetoGestion::BuscarPrimero() {
  if (FCursor == nullptr || FCursor->IsEmpty()) return false;
  FCursor->First();
  LeerDeDataSet(*FCursor);
  return true;
}

bool TObjetoGestion::MoverCursor(void (TIBQuery::*mover)()) {
  if (FCursor == nullptr || FCursor->IsEmpty()) return false;
  (FCursor->*mover)();
  SetCodigo(TVariant(FCursor->FieldByName(FIdentidad.columnaClave).AsString()));
  return true;
}

bool TObjetoGestion::Siguiente() {
  Localizar();
  return MoverCursor(&TIBQuery::Next);
}

bool TObjetoGestion::Anterior() {
  Localizar();
  return MoverCursor(&TIBQuery::Prior);
}

bool TObjetoGestion::Primero() { return MoverCursor(&TIBQuery::First); }

bool TObjetoGestion::Ultimo() { return MoverCursor(&TIBQuery::Last); }

TVariant TObjetoGestion::NuevoCodigo(TIBQuery& query) {
  return NuevoCodigoObjeto(FIdentidad, GetCodigo(), query);
}

bool TObjetoGestion::Existe(TIBQuery& query) {
  ExigirClaveSimple("Existe");
  const std::string codigo = GetCodigo().AsString();
  if (ClaveFueraDeMedida(codigo)) return false;
  const std::string& clave = FIdentidad.columnaClave;
  query.Close();
  query.SQL().Clear();
  query.SQL().Add("SELECT " + clave + " FROM " + FIdentidad.tabla + " WHERE " + clave + " = :CODIGO");
  query.ParamByName("CODIGO").SetAsString(codigo);
  query.Open();
  const bool existe = !query.IsEmpty();
  if (existe) SetCodigo(FIdentidad.claveEntera ? TVariant(query.Fields(0).AsInt64())
                                               : TVariant(query.Fields(0).AsString()));
  query.Close();
  return existe;
}

int TObjetoGestion::Insertar(TIBSQL&) { return 0; }

int TObjetoGestion::Consultar(TIBQuery& query) {
  ExigirClaveSimple("Consulta");
  const std::string codigo = GetCodigo().AsString();
  if (ClaveFueraDeMedida(codigo)) return 0;
  query.Close();
  query.SQL().Clear();
  query.SQL().Add("SELECT * FROM " + FIdentidad.tabla + " WHERE " + FIdentidad.columnaClave + " = :CODIGO");
  query.ParamByName("CODIGO").SetAsString(codigo);
  query.Open();
  const int encontrados = query.RecordCount();
  if (encontrados > 0) {
    query.First();
    LeerDeDataSet(query);
    FNuevo = false;
    FModificado = false;
  }
  query.Close();
  return encontrados;
}

int TObjetoGestion::Eliminar(TIBSQL& sql) {
  ExigirClaveSimple("Eliminar");
  const std::string codigo = GetCodigo().AsString();
  if (ClaveFueraDeMedida(codigo)) {
    MarcarGuardado();
    return 0;
  }
  sql.Close();
  sql.SQL().Clear();
  sql.SQL().Add("DELETE FROM " + FIdentidad.tabla + " WHERE " + FIdentidad.columnaClave + " = :CODIGO");
  sql.ParamByName("CODIGO").SetAsString(codigo);
  sql.ExecQuery();
  const int borrados = static_cast<int>(sql.RowsAffected());
  sql.Close();
  MarcarGuardado();
  return borrados;
}

int TObjetoGestion::Modificar(TIBSQL&) { return 0; }

TVariant TObjetoGestion::GetCodigo() const { return {}; }

void TObjetoGestion::SetCodigo(const TVariant&) {}

std::string TObjetoGestion::GetDescripcion() const { return {}; }

std::string TObjetoGestion::GetDescripcionAux() const { return {}; }
