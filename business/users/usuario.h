// TUsuario: the user a remote call works for — the ERP's administrator (the USR row
// whose LOGIN is exactly "admin") or a seller (a VENDEDOR row). LoginUsuario checks
// the credentials in the company database; for a seller it loads the seller's code,
// profile code and default series and warehouse.
//
// Passwords are compared by the database and never logged. Database errors reach
// the caller.
#pragma once

#include <cstdint>
#include <string>

#include "business/core/objeto_gestion.h"
#include "business/users/perfil.h"

// A seller's default series (0 = none) and warehouse (empty = none), VEND_DEFVAL.
struct TUsrDefValues {
  std::int32_t serie = 0;
  std::string almacen;
};

struct TDatosUsuario {
  std::string Login;
  std::string Pass;
  std::string Pin;
  std::string Vendedor;  // the seller's code
  std::string UsrTagId;
};

class TUsuario : public TObjetoGestion {
 public:
  static constexpr const char* kLoginAdministrador = "admin";

  // A user without table: the generic SQL does not apply to it.
  TUsuario();

  // Clears profile, default values and tag; login, password, PIN and seller code stay.
  void Limpiar() override;
  // LOGIN, PASS and PIN (required); USRTAGID and VENDEDOR_ when present; the profile
  // code from PERFIL_ when present and not NULL. Leaves the flags alone.
  void LeerDeDataSet(TIBCustomStatement& dataset) override;
  // Do nothing and return 0.
  int Insertar(TIBSQL& sql) override;
  int Eliminar(TIBSQL& sql) override;
  // The administrator's row: loads its password and tag / writes them (tag NULL
  // when empty).
  int Consultar(TIBQuery& query) override;
  int Modificar(TIBSQL& sql) override;

  // Checks login and password (or PIN with `porPin`; or the tag alone when `tag` is
  // not empty) first against USR, then against the sellers that have not left.
  // Returns the rows matched: > 0 logged in, 0 refused. A USR match that is not
  // exactly "admin" refuses. The administrator gets profile "ADM" and no defaults.
  int LoginUsuario(TIBQuery& query, bool porPin = false, const std::string& tag = {});
  // Loads the default series and warehouse of the user's seller code; returns the
  // rows found.
  int LeerValoresDefecto(TIBQuery& query);
  // LeerValoresDefecto for a page of users, in one statement per slice of codes;
  // answers the users that have them.
  static int LeerValoresDefectoPagina(TIBQuery& query, std::span<TUsuario* const> usuarios);
  // Loads the rights of the user's profile (PERF_PERM); the administrator has all.
  // Returns the permissions loaded.
  int CargarPermisos(TIBQuery& query);
  // True after a login as the administrator.
  bool EsAdministrador() const { return FAdministrador; }

  // Login, password, PIN, seller code, tag, profile code and default values.
  virtual TUsuario& Copiar(const TUsuario& origen);

  TDatosUsuario& DatosUsuario() { return FUsuario; }
  const TDatosUsuario& DatosUsuario() const { return FUsuario; }
  TPerfil& GetPerfil() { return FPerfil; }
  const TPerfil& GetPerfil() const { return FPerfil; }
  TUsrDefValues& GetValoresDefecto() { return FValoresDefecto; }
  const TUsrDefValues& GetValoresDefecto() const { return FValoresDefecto; }

 protected:
  explicit TUsuario(const TDeclaracion& declaracion);

 private:
  TDatosUsuario FUsuario;
  TPerfil FPerfil;
  TUsrDefValues FValoresDefecto;
  bool FAdministrador = false;
};
