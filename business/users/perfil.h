// TPerfil: a user profile (table PERFIL); every seller names one, the ERP's
// administrator has "ADM". It owns the collection of its permission values, which
// its insert and update write to PERF_PERM (GuardarPermisos; a failure after the
// PERFIL row reaches the caller) and which CargarPermisos loads on request. Its
// load reads code and name only; its delete leaves the PERF_PERM rows.
#pragma once

#include <cstdint>
#include <string>

#include "business/core/objeto_declarado.h"
#include "business/users/permiso.h"

struct TDatosPerfil {
  std::string Perfil;
  std::string Nombre;
};

class TPerfil : public TObjetoDeclarado<TPerfil, TDatosPerfil> {
 public:
  static constexpr const char* kPerfilAdministrador = "ADM";
  // The value of every right of a profile that has all of them (every access bit).
  static constexpr std::int32_t kValorTotal = 0x7FFFFFFF;

  static const TRegistro<TPerfil>& Declaracion();

  TConjuntoPermisos& GetPermisos() { return FPermisos; }
  const TConjuntoPermisos& GetPermisos() const { return FPermisos; }

  // Writes one PERF_PERM row per permission (UPDATE OR INSERT on profile and
  // permission). A permission missing from PERMISO is created with its code as its
  // name and its value written again. Returns the permissions written.
  int GuardarPermisos(TIBSQL& sql);

  // Replaces the collection by every permission of PERMISO with this profile's value
  // (0 without a PERF_PERM row); with `todos` every value is kValorTotal. Returns the
  // permissions read.
  int CargarPermisos(TIBQuery& query, bool todos = false);
  // The value of the permission in the collection; 0 when it is not there.
  std::int32_t GetValorPermiso(const std::string& permiso) const;

 protected:
  void TrasLimpiar() override { FPermisos.Limpiar(); }
  void TrasInsertar(TIBSQL& sql) override { GuardarPermisos(sql); }
  void TrasModificar(TIBSQL& sql) override { GuardarPermisos(sql); }

 private:
  TConjuntoPermisos FPermisos{this};
};
