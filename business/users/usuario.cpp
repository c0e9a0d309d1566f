/*
 * Logs a user in against the company database, with USR asked first and VENDEDOR second, and loads
 * what that user works with. LoginUsuario fills the login data, the profile code and the
 * administrator flag. For a seller it then reads the default series and warehouse through the page
 * loader, using the seller code just read. CargarPermisos relies on the profile code and the flag,
 * so it belongs after a login or a Copiar. The query passed in is reused from one statement to the
 * next, which is why it is closed between them.
 */
#include "business/users/usuario.h"

#include <vector>

#include "business/core/pagina_claves.h"
#include "business/users/vendedor_activo.h"

namespace {

// The user has no table of its own.
class TDeclaracionUsuario : public TDeclaracion {
 public:
  TDeclaracionUsuario() : TDeclaracion({.nombre = "Usuario"}, "") {}
};

}  // namespace

// The static inside the lambda is built at the first construction and shared by later ones, so the
// reference given to the base stays valid until the program ends.
TUsuario::TUsuario() : TUsuario([]() -> const TDeclaracion& {
  static const TDeclaracionUsuario d;
  return d;
}()) {}

TUsuario::TUsuario(const TDeclaracion& declaracion) : TObjetoGestion(declaracion) {}

// FAdministrador is not reset here: a user cleared after an administrator login still answers true
// to EsAdministrador.
void TUsuario::Limpiar() {
  FPerfil.Limpiar();
  FValoresDefecto = {};
  FUsuario.UsrTagId.clear();
}

// Without USRTAGID or VENDEDOR_ in the dataset the previous values stay. The profile is cleared
// first, so a code from an earlier row cannot survive a missing or NULL PERFIL_.
void TUsuario::LeerDeDataSet(TIBCustomStatement& dataset) {
  FUsuario.Login = dataset.FieldByName("LOGIN").AsString();
  FUsuario.Pass = dataset.FieldByName("PASS").AsString();
  FUsuario.Pin = dataset.FieldByName("PIN").AsString();
  if (TField* f = dataset.FindField("USRTAGID")) FUsuario.UsrTagId = f->AsString();
  if (TField* f = dataset.FindField("VENDEDOR_")) FUsuario.Vendedor = f->AsString();
  FPerfil.Limpiar();
  if (TField* f = dataset.FindField("PERFIL_"); f != nullptr && !f->IsNull()) FPerfil.Datos().Perfil = f->AsString();
}

int TUsuario::Insertar(TIBSQL&) { return 0; }

int TUsuario::Eliminar(TIBSQL&) { return 0; }

// With no matching row the password and tag keep their earlier values and the result is 0.
int TUsuario::Consultar(TIBQuery& query) {
  query.Close();
  query.SQL().SetText("SELECT * FROM USR WHERE UPPER(login) = UPPER('admin')");
  query.Open();
  const int encontrados = query.RecordCount();
  if (encontrados > 0) {
    query.First();
    FUsuario.Pass = query.FieldByName("PASS").AsString();
    FUsuario.UsrTagId = query.FieldByName("USRTAGID").AsString();
  }
  query.Close();
  return encontrados;
}

// Both columns are written from FUsuario, so a caller that changes just the tag has to load the
// password first with Consultar.
int TUsuario::Modificar(TIBSQL& sql) {
  sql.Close();
  sql.SQL().SetText("UPDATE USR SET PASS = :NEWPASS, USRTAGID=:USRTAGID WHERE UPPER(LOGIN) = UPPER('admin')");
  sql.ParamByName("NEWPASS").SetAsString(FUsuario.Pass);
  // A NULL tag can never satisfy the USRTAGID = :USRTAGID comparison of a login by tag.
  if (FUsuario.UsrTagId.empty())
    sql.ParamByName("USRTAGID").Clear();
  else
    sql.ParamByName("USRTAGID").SetAsString(FUsuario.UsrTagId);
  sql.ExecQuery();
  const int filas = static_cast<int>(sql.RowsAffected());
  sql.Close();
  return filas;
}

// A USR match ends the search whatever its outcome; VENDEDOR is asked only when USR returns no
// row. `porPin` affects the seller's statement alone, and a non-empty `tag` makes it irrelevant.
int TUsuario::LoginUsuario(TIBQuery& query, bool porPin, const std::string& tag) {
  query.Close();
  query.SQL().Clear();
  if (!tag.empty()) {
    query.SQL().Add("SELECT * FROM USR WHERE USRTAGID = :USRTAGID");
    query.ParamByName("USRTAGID").SetAsString(tag);
  } else {
    query.SQL().Add("SELECT * FROM USR WHERE login = :login AND pass = :pass");
    query.ParamByName("login").SetAsString(FUsuario.Login);
    query.ParamByName("pass").SetAsString(FUsuario.Pass);
  }
  query.Open();
  int encontrados = query.RecordCount();
  if (encontrados > 0) {
    query.First();
    const bool administrador = query.FieldByName("LOGIN").AsString() == kLoginAdministrador;
    query.Close();
    if (!administrador) return 0;  // only the administrator's USR row logs in
    // Limpiar has to run before the assignments, because it empties the profile that is set below.
    Limpiar();
    FAdministrador = true;
    FUsuario.Login = kLoginAdministrador;
    FPerfil.Datos().Perfil = TPerfil::kPerfilAdministrador;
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
      query.ParamByName("pin").SetAsString(FUsuario.Pin);
    } else {
      query.SQL().Add("AND pass = :pass");
      query.ParamByName("pass").SetAsString(FUsuario.Pass);
    }
    query.ParamByName("login").SetAsString(FUsuario.Login);
  }
  // The condition brings its own parentheses. Without them its OR terms would escape the AND, and
  // a seller with no leaving date would match whatever the credentials.
  query.SQL().Add("AND " + SqlVendedorEnActivo());
  query.Open();
  encontrados = query.RecordCount();
  if (encontrados > 0) {
    query.First();
    LeerDeDataSet(query);
  }
  // LeerValoresDefecto reuses this query, and takes as its key the seller code that LeerDeDataSet
  // has just stored.
  query.Close();
  if (encontrados > 0)
    LeerValoresDefecto(query);
  else
    FValoresDefecto = {};
  return encontrados;
}

int TUsuario::LeerValoresDefecto(TIBQuery& query) {
  TUsuario* const usuario = this;
  return LeerValoresDefectoPagina(query, {&usuario, 1});
}

// The keys are pushed in the order of `usuarios`, so the numbers Duenos gives for a row index that
// span. If a row yields 0 and 2, both users receive its values and the count rises by 2.
int TUsuario::LeerValoresDefectoPagina(TIBQuery& query, std::span<TUsuario* const> usuarios) {
  std::vector<std::vector<TValorSQL>> claves;
  for (TUsuario* u : usuarios) {
    // Emptied before reading, so a user without a VEND_DEFVAL row ends with no defaults instead of
    // old ones.
    u->FValoresDefecto = {};
    claves.push_back({TValorSQL::Texto(u->FUsuario.Vendedor)});
  }
  std::vector<bool> leidos(usuarios.size(), false);
  int encontrados = 0;
  const TPaginaClaves pagina({"DV.VENDEDOR_"}, std::move(claves));
  for (const TConsulta& consulta :
       pagina.Consultas("SELECT DV.VENDEDOR_, DV.SERIE_, DV.ALMACEN_ FROM VEND_DEFVAL DV ", "WHERE", "")) {
    consulta.Abrir(query);
    for (; !query.Eof(); query.Next())
      for (const int d : pagina.Duenos(query)) {
        // The first row read for a user wins; later ones neither overwrite it nor count again.
        if (leidos[static_cast<std::size_t>(d)]) continue;
        leidos[static_cast<std::size_t>(d)] = true;
        ++encontrados;
        TUsrDefValues& v = usuarios[static_cast<std::size_t>(d)]->FValoresDefecto;
        v.serie = query.FieldByName("SERIE_").AsInteger();
        v.almacen = query.FieldByName("ALMACEN_").AsString();
      }
    query.Close();
  }
  return encontrados;
}

int TUsuario::CargarPermisos(TIBQuery& query) { return FPerfil.CargarPermisos(query, EsAdministrador()); }

// Takes over the administrator flag too, but of the profile just the code: call CargarPermisos on
// the copy to load its rights.
TUsuario& TUsuario::Copiar(const TUsuario& origen) {
  FUsuario = origen.FUsuario;
  FPerfil.Datos().Perfil = origen.FPerfil.Datos().Perfil;
  FValoresDefecto = origen.FValoresDefecto;
  FAdministrador = origen.FAdministrador;
  return *this;
}
