/*
 * Maps a user profile to PERFIL and moves its permission values between memory and PERF_PERM.
 * CargarPermisos fills the collection, GetValorPermiso answers from it without touching the
 * database, and GuardarPermisos writes it back, so a value is only as fresh as the last load.
 */
#include "business/users/perfil.h"

#include <memory>

const TRegistro<TPerfil>& TPerfil::Declaracion() {
  using D = TDatosPerfil;
  static const auto d =
      TRegistro<TPerfil>({.nombre = "Perfil de usuario", .codigoEntidad = "PERUSR", .longitudCodigo = 8}, "PERFIL")
          .Clave("PERFIL_", &D::Perfil)
          .Texto("NOMBRE", &D::Nombre).EsDescripcion();
  return d;
}

namespace {

void EnlazarValor(TIBSQL& sql, const std::string& perfil, const TPermiso& permiso) {
  sql.ParamByName("PERFIL_").SetAsString(perfil);
  sql.ParamByName("PERMISO_").SetAsString(permiso.Datos().Permiso);
  sql.ParamByName("VALOR").SetAsString(std::to_string(permiso.Datos().Valor));
}

void EjecutarValor(TIBSQL& sql, const std::string& perfil, const TPermiso& permiso) {
  EnlazarValor(sql, perfil, permiso);
  sql.ExecQuery();
  sql.Close();
}
}  // namespace

int TPerfil::GuardarPermisos(TIBSQL& sql) {
  sql.Close();
  sql.SQL().SetText(
      "UPDATE OR INSERT INTO PERF_PERM (PERFIL_, PERMISO_, VALOR) VALUES (:PERFIL_, :PERMISO_, :VALOR) "
      "MATCHING (PERFIL_, PERMISO_)");
  for (int i = 0; i < FPermisos.GetCount(); ++i) {
    const TPermiso& permiso = FPermisos.GetItem(i);
    // A failed write is retried once, after creating the permission; an error from the creation or
    // the retry goes to the caller.
    try {
      EjecutarValor(sql, Datos().Perfil, permiso);
    } catch (const EIBError& e) {
      // The foreign key to PERMISO: the permission does not exist yet.
      if (std::string(e.what()).find("PERF_PERM_PERMISO") == std::string::npos) throw;
      sql.Close();
      // A second statement leaves the text of `sql` in place for the retry and the remaining
      // permissions. It shares the transaction, so the retry sees the new PERMISO row.
      TIBSQL alta(sql.Database(), sql.Transaction());
      alta.SQL().SetText("INSERT INTO PERMISO (PERMISO_, NOMBRE) VALUES (:PERMISO_, :NOMBRE)");
      alta.ParamByName("PERMISO_").SetAsString(permiso.Datos().Permiso);
      alta.ParamByName("NOMBRE").SetAsString(permiso.Datos().Permiso);
      alta.ExecQuery();
      alta.Close();
      EjecutarValor(sql, Datos().Perfil, permiso);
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
  // The profile is tested in the ON clause, not in a WHERE, so a permission without a row for it
  // still appears, with value 0.
  query.SQL().Add("LEFT JOIN PERF_PERM PP ON PP.PERMISO_ = P.PERMISO_ AND PP.PERFIL_ = :PERFIL_");
  query.SQL().Add("ORDER BY P.PERMISO_");
  query.ParamByName("PERFIL_").SetAsString(Datos().Perfil);
  query.Open();
  for (; !query.Eof(); query.Next()) {
    auto permiso = std::make_unique<TPermiso>();
    permiso->LeerDeDataSet(query);
    // Changes the value in memory only; PERF_PERM gets it if the profile is saved afterwards.
    if (todos) permiso->Datos().Valor = kValorTotal;
    FPermisos.Agregar(std::move(permiso));
  }
  query.Close();
  return FPermisos.GetCount();
}

std::int32_t TPerfil::GetValorPermiso(const std::string& permiso) const {
  // A linear search with exact comparison, so case and trailing blanks count.
  for (int i = 0; i < FPermisos.GetCount(); ++i)
    if (FPermisos.GetItem(i).Datos().Permiso == permiso) return FPermisos.GetItem(i).Datos().Valor;
  return 0;
}
