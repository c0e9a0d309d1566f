/*
 * Maps a profile to its PERFIL row and keeps its permission values in PERF_PERM. Reading a profile
 * fills code and name only; CargarPermisos must run afterwards, with the code already set, to fill
 * the collection that GetValorPermiso searches. Insertar and Modificar write the row first and
 * then pass the same statement object to GuardarPermisos.
 */
#include "business/core/perfil.h"

#include <memory>

#include "business/core/columnas.h"

// Declared outside the unnamed namespace because the header befriends this global struct, which
// gives it access to the private fields. The map is built once, on the first call.
struct TPerfilColumnas {
  static const TColumnas<TPerfil>& Get() {
    static const TColumnas<TPerfil> columnas = TColumnas<TPerfil>("PERFIL")
                                                   .Clave("PERFIL_", &TPerfil::FPerfil)
                                                   .Texto("NOMBRE", &TPerfil::FNombre);
    return columnas;
  }
};

namespace {
const TColumnas<TPerfil>& Columnas() { return TPerfilColumnas::Get(); }

void EnlazarValor(TIBSQL& sql, const std::string& perfil, const TPermiso& permiso) {
  sql.ParamByName("PERFIL_").SetAsString(perfil);
  sql.ParamByName("PERMISO_").SetAsString(permiso.GetPermiso());
  sql.ParamByName("VALOR").SetAsString(std::to_string(permiso.GetValor()));
}

// Closes after each run so that the same statement can take the next permission's values. If
// ExecQuery throws, the Close is skipped and falls to the caller.
void EjecutarValor(TIBSQL& sql, const std::string& perfil, const TPermiso& permiso) {
  EnlazarValor(sql, perfil, permiso);
  sql.ExecQuery();
  sql.Close();
}
}  // namespace

TPerfil::TPerfil()
    : TObjetoGestion({.nombre = "Perfil de usuario",
                      .codigoEntidad = "PERUSR",
                      .tabla = "PERFIL",
                      .columnaClave = "PERFIL_",
                      .claveEntera = false,
                      .longitudCodigo = 8}) {}

void TPerfil::Limpiar() {
  FPerfil.clear();
  FNombre.clear();
  FPermisos.Limpiar();
  MarcarLimpio();
}

void TPerfil::LeerDeDataSet(TIBCustomStatement& dataset) {
  Columnas().Leer(*this, dataset);
  MarcarCargado();
}

int TPerfil::Consultar(TIBQuery& query) { return Columnas().Consultar(*this, query); }

// Returns the PERFIL rows, not the permissions written. The flags change last, so an exception
// from either write leaves them as they were.
int TPerfil::Insertar(TIBSQL& sql) {
  const int filas = Columnas().Insertar(*this, sql);
  GuardarPermisos(sql);
  MarcarGuardado();
  return filas;
}

int TPerfil::Modificar(TIBSQL& sql) {
  const int filas = Columnas().Modificar(*this, sql);
  GuardarPermisos(sql);
  MarcarCargado();
  return filas;
}

int TPerfil::Eliminar(TIBSQL& sql) {
  const int filas = Columnas().Eliminar(*this, sql);
  MarcarGuardado();
  return filas;
}

int TPerfil::GuardarPermisos(TIBSQL& sql) {
  sql.Close();
  sql.SQL().SetText(
      "UPDATE OR INSERT INTO PERF_PERM (PERFIL_, PERMISO_, VALOR) VALUES (:PERFIL_, :PERMISO_, :VALOR) "
      "MATCHING (PERFIL_, PERMISO_)");
  for (int i = 0; i < FPermisos.GetCount(); ++i) {
    const TPermiso& permiso = FPermisos.GetItem(i);
    // Only an error whose text names PERF_PERM_PERMISO is handled here; others go on to the
    // caller.
    try {
      EjecutarValor(sql, FPerfil, permiso);
    } catch (const EIBError& e) {
      // The foreign key to PERMISO: the permission does not exist yet.
      if (std::string(e.what()).find("PERF_PERM_PERMISO") == std::string::npos) throw;
      sql.Close();
      // A second statement in the same transaction, so that `sql` keeps its UPDATE OR INSERT text
      // for the retry and the remaining permissions.
      TIBSQL alta(sql.Database(), sql.Transaction());
      alta.SQL().SetText("INSERT INTO PERMISO (PERMISO_, NOMBRE) VALUES (:PERMISO_, :NOMBRE)");
      alta.ParamByName("PERMISO_").SetAsString(permiso.GetPermiso());
      alta.ParamByName("NOMBRE").SetAsString(permiso.GetPermiso());
      alta.ExecQuery();
      alta.Close();
      // Already inside the handler, so a second failure is not caught here and leaves the method.
      EjecutarValor(sql, FPerfil, permiso);
    }
  }
  return FPermisos.GetCount();
}

int TPerfil::CargarPermisos(TIBQuery& query, bool todos) {
  FPermisos.Limpiar();
  query.Close();
  query.SQL().Clear();
  query.SQL().Add("SELECT P.PERMISO_ AS PERM_PERMISO_, P.NOMBRE AS PERM_NOMBRE, P.DESCRIPCION AS PERM_DESCRIPCION,");
  query.SQL().Add("  P.CATEGORIA AS PERM_CATEGORIA, P.VALORACTIVO AS PERM_VALORACTIVO, COALESCE(PP.VALOR, 0) AS PERM_VALOR");
  query.SQL().Add("FROM PERMISO P");
  // The profile is matched in the ON clause, not in a WHERE, which would drop permissions without
  // a row. With A and B in PERMISO and only A=5 stored, the result is A=5, B=0.
  query.SQL().Add("LEFT JOIN PERF_PERM PP ON PP.PERMISO_ = P.PERMISO_ AND PP.PERFIL_ = :PERFIL_");
  query.SQL().Add("ORDER BY P.PERMISO_");
  query.ParamByName("PERFIL_").SetAsString(FPerfil);
  query.Open();
  for (; !query.Eof(); query.Next()) {
    auto permiso = std::make_unique<TPermiso>();
    permiso->LeerDeDataSet(query);
    // Must follow the read, which sets the value from PERM_VALOR. It changes memory only;
    // PERF_PERM gets it when GuardarPermisos runs.
    if (todos) permiso->SetValor(kValorTotal);
    FPermisos.Agregar(std::move(permiso));
  }
  query.Close();
  return FPermisos.GetCount();
}

// Linear search by exact text, so case and trailing blanks count. A result of 0 may also be a
// stored 0.
std::int32_t TPerfil::GetValorPermiso(const std::string& permiso) const {
  for (int i = 0; i < FPermisos.GetCount(); ++i)
    if (FPermisos.GetItem(i).GetPermiso() == permiso) return FPermisos.GetItem(i).GetValor();
  return 0;
}
