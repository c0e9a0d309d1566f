/*
 * Reads permissions through "PERM_" aliases and inserts them under the real column names of
 * PERMISO, hence two column maps. LeerDeDataSet serves both the single-row query here and the
 * joined query of TPerfil::CargarPermisos, so both must select the same aliases. The granted value
 * belongs to a profile and is not written from here.
 */
#include "business/core/permiso.h"

#include "business/core/columnas.h"

struct TPermisoColumnas {
  // The columns of PERMISO as they are written.
  static const TColumnas<TPermiso>& Tabla() {
    // Insertar uses this map, so category and active value are not part of the row it writes.
    static const TColumnas<TPermiso> columnas = TColumnas<TPermiso>("PERMISO")
                                                    .Clave("PERMISO_", &TPermiso::FPermiso)
                                                    .Texto("NOMBRE", &TPermiso::FNombre)
                                                    .Texto("DESCRIPCION", &TPermiso::FDescripcion);
    return columnas;
  }
  // The "PERM_" result columns a permission is read from.
  static const TColumnas<TPermiso>& Lectura() {
    // PERM_VALOR alone is optional: Consultar selects from PERMISO without a profile and has no
    // such column, while the profile's join supplies it.
    static const TColumnas<TPermiso> columnas = TColumnas<TPermiso>("PERMISO")
                                                    .Texto("PERM_PERMISO_", &TPermiso::FPermiso)
                                                    .Texto("PERM_NOMBRE", &TPermiso::FNombre)
                                                    .Texto("PERM_DESCRIPCION", &TPermiso::FDescripcion)
                                                    .Texto("PERM_CATEGORIA", &TPermiso::FCategoria)
                                                    .Entero("PERM_VALORACTIVO", &TPermiso::FValorActivo)
                                                    .Entero("PERM_VALOR", &TPermiso::FValor).Opcional();
    return columnas;
  }
};

TPermiso::TPermiso()
    : TObjetoGestion({.nombre = "Permiso",
                      .codigoEntidad = "PERMISO",
                      .tabla = "PERMISO",
                      .columnaClave = "PERMISO_",
                      .claveEntera = false,
                      .longitudCodigo = 10}) {}

void TPermiso::LeerDeDataSet(TIBCustomStatement& dataset) {
  TPermisoColumnas::Lectura().Leer(*this, dataset);
  MarcarCargado();
}

int TPermiso::Insertar(TIBSQL& sql) {
  const int filas = TPermisoColumnas::Tabla().Insertar(*this, sql);
  MarcarGuardado();
  return filas;
}

// Writes its own SELECT because the aliases must match the Lectura map. When no row has the code,
// LeerDeDataSet is not called, so fields and flags stay unchanged and 0 is returned.
int TPermiso::Consultar(TIBQuery& query) {
  query.Close();
  query.SQL().Clear();
  query.SQL().Add("SELECT PERMISO_ AS PERM_PERMISO_, NOMBRE AS PERM_NOMBRE, DESCRIPCION AS PERM_DESCRIPCION,");
  query.SQL().Add("  CATEGORIA AS PERM_CATEGORIA, VALORACTIVO AS PERM_VALORACTIVO");
  query.SQL().Add("FROM PERMISO WHERE PERMISO_ = :PERMISO_");
  query.ParamByName("PERMISO_").SetAsString(FPermiso);
  query.Open();
  const int encontrados = query.RecordCount();
  if (encontrados > 0) {
    query.First();
    LeerDeDataSet(query);
  }
  query.Close();
  return encontrados;
}

int TPermiso::Eliminar(TIBSQL&) { return 0; }

int TPermiso::Modificar(TIBSQL&) { return 0; }
