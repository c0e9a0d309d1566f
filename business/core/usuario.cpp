/*
 * Logs users in and holds their credentials, profile and default series and warehouse.
 * LoginUsuario tries table USR first, which admits only the administrator, and then the active
 * sellers in VENDEDOR, whose row fills the object and supplies the key for the defaults. Consultar
 * and Modificar deal solely with the administrator's row, while TVendedor extends the class with
 * the seller's own persistence. The query passed in is reused from step to step, so each step
 * closes it before the next.
 */
#include "business/core/usuario.h"

#include "business/core/vendedor.h"

TUsuario::TUsuario() : TUsuario(TIdentidadObjeto{.nombre = "Usuario"}) {}

TUsuario::TUsuario(TIdentidadObjeto identidad) : TObjetoGestion(std::move(identidad)) {}

// Login, password, PIN, seller code and administrator mark are left as they are; TVendedor clears
// the first four in its own version.
void TUsuario::Limpiar() {
  FPerfil.Limpiar();
  FValoresDefecto.Limpiar();
  FUsrTagId.clear();
}

void TUsuario::LeerDeDataSet(TIBCustomStatement& dataset) {
  FLogin = dataset.FieldByName("LOGIN").AsString();
  FPass = dataset.FieldByName("PASS").AsString();
  FPin = dataset.FieldByName("PIN").AsString();
  if (TField* f = dataset.FindField("USRTAGID")) FUsrTagId = f->AsString();
  if (TField* f = dataset.FindField("VENDEDOR_")) FVendedor = f->AsString();
  // Cleared first so that a missing or NULL PERFIL_ leaves no profile from an earlier row.
  FPerfil.Limpiar();
  if (TField* f = dataset.FindField("PERFIL_"); f != nullptr && !f->IsNull()) FPerfil.SetPerfil(f->AsString());
}

int TUsuario::Insertar(TIBSQL&) { return 0; }

int TUsuario::Eliminar(TIBSQL&) { return 0; }

int TUsuario::Consultar(TIBQuery& query) {
  query.Close();
  // The login held in the object plays no part: the administrator's row is always the one read.
  query.SQL().SetText("SELECT * FROM USR WHERE UPPER(login) = UPPER('admin')");
  query.Open();
  const int encontrados = query.RecordCount();
  if (encontrados > 0) {
    query.First();
    FPass = query.FieldByName("PASS").AsString();
    FUsrTagId = query.FieldByName("USRTAGID").AsString();
  }
  query.Close();
  return encontrados;
}

int TUsuario::Modificar(TIBSQL& sql) {
  sql.Close();
  sql.SQL().SetText("UPDATE USR SET PASS = :NEWPASS, USRTAGID=:USRTAGID WHERE UPPER(LOGIN) = UPPER('admin')");
  sql.ParamByName("NEWPASS").SetAsString(FPass);
  // No tag is stored as NULL, which never equals a tag presented at login.
  if (FUsrTagId.empty())
    sql.ParamByName("USRTAGID").Clear();
  else
    sql.ParamByName("USRTAGID").SetAsString(FUsrTagId);
  sql.ExecQuery();
  const int filas = static_cast<int>(sql.RowsAffected());
  sql.Close();
  return filas;
}

int TUsuario::LoginUsuario(TIBQuery& query, bool porPin, const std::string& tag) {
  query.Close();
  query.SQL().Clear();
  // A tag takes precedence over login and password, and porPin has no effect on this first search.
  if (!tag.empty()) {
    query.SQL().Add("SELECT * FROM USR WHERE USRTAGID = :USRTAGID");
    query.ParamByName("USRTAGID").SetAsString(tag);
  } else {
    query.SQL().Add("SELECT * FROM USR WHERE login = :login AND pass = :pass");
    query.ParamByName("login").SetAsString(FLogin);
    query.ParamByName("pass").SetAsString(FPass);
  }
  query.Open();
  int encontrados = query.RecordCount();
  if (encontrados > 0) {
    query.First();
    const bool administrador = query.FieldByName("LOGIN").AsString() == kLoginAdministrador;
    query.Close();
    // A match on another USR row ends the login here, without trying the sellers.
    if (!administrador) return 0;  // only the administrator's USR row logs in
    // Limpiar is virtual and a derived version also empties the login, so the administrator's
    // values are set after it.
    Limpiar();
    FAdministrador = true;
    FLogin = kLoginAdministrador;
    FPerfil.SetPerfil(TPerfil::kPerfilAdministrador);
    return encontrados;
  }

  // A seller that has not left.
  FAdministrador = false;
  query.Close();
  query.SQL().Clear();
  if (!tag.empty()) {
    query.SQL().Add("SELECT * FROM VENDEDOR WHERE USRTAGID = :USRTAGID");
    query.ParamByName("USRTAGID").SetAsString(tag);
  } else {
    query.SQL().Add("SELECT * FROM VENDEDOR WHERE login = :login");
    if (porPin) {
      query.SQL().Add("AND pin=:pin");
      query.ParamByName("pin").SetAsString(FPin);
    } else {
      query.SQL().Add("AND pass = :pass");
      query.ParamByName("pass").SetAsString(FPass);
    }
    query.ParamByName("login").SetAsString(FLogin);
  }
  query.SQL().Add("AND " + SqlVendedorEnActivo());
  query.Open();
  encontrados = query.RecordCount();
  if (encontrados > 0) {
    query.First();
    LeerDeDataSet(query);
  }
  query.Close();
  // Needs the seller code that LeerDeDataSet has just stored, and a closed query to reuse.
  if (encontrados > 0)
    LeerValoresDefecto(query);
  else
    FValoresDefecto.Limpiar();
  return encontrados;
}

int TUsuario::LeerValoresDefecto(TIBQuery& query) {
  // A seller without a row in VEND_DEFVAL ends up with empty defaults, not those of the previous
  // one.
  FValoresDefecto.Limpiar();
  query.Close();
  query.SQL().SetText("SELECT DV.SERIE_, DV.ALMACEN_ FROM VEND_DEFVAL DV WHERE DV.VENDEDOR_ = :VENDEDOR_");
  query.ParamByName("VENDEDOR_").SetAsString(FVendedor);
  query.Open();
  const int encontrados = query.RecordCount();
  if (encontrados > 0) {
    query.First();
    FValoresDefecto.serie = query.FieldByName("SERIE_").AsInteger();
    FValoresDefecto.almacen = query.FieldByName("ALMACEN_").AsString();
  }
  query.Close();
  return encontrados;
}

int TUsuario::CargarPermisos(TIBQuery& query) { return FPerfil.CargarPermisos(query, EsAdministrador()); }

TUsuario& TUsuario::Copiar(const TUsuario& origen) {
  FLogin = origen.FLogin;
  FPass = origen.FPass;
  FPin = origen.FPin;
  FVendedor = origen.FVendedor;
  FUsrTagId = origen.FUsrTagId;
  // Only the profile's code is handed over, not the permissions loaded in the origin.
  FPerfil.SetPerfil(origen.FPerfil.GetPerfil());
  FValoresDefecto = origen.FValoresDefecto;
  FAdministrador = origen.FAdministrador;
  return *this;
}
