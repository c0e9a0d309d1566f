// TPerfil: a user profile (table PERFIL); every seller names one, the ERP's
// administrator has "ADM". It owns the collection of its permission values, which
// it writes to PERF_PERM (Insertar and Modificar) and loads on request
// (CargarPermisos).
#pragma once

#include <cstdint>
#include <string>

#include "business/core/objeto_gestion.h"
#include "business/core/permiso.h"

class TPerfil : public TObjetoGestion {
 public:
  static constexpr const char* kPerfilAdministrador = "ADM";
  // The value of every right of a profile that has all of them (every access bit).
  static constexpr std::int32_t kValorTotal = 0x7FFFFFFF;

  TPerfil();

  // Empty code and name, no permissions; flags new.
  void Limpiar() override;
  void LeerDeDataSet(TIBCustomStatement& dataset) override;
  // Loads code and name (not the permissions).
  int Consultar(TIBQuery& query) override;
  // Insert and update write the PERFIL row, then the permission values
  // (GuardarPermisos). A failure after the PERFIL row reaches the caller.
  int Insertar(TIBSQL& sql) override;
  int Modificar(TIBSQL& sql) override;
  // Deletes the PERFIL row; its PERF_PERM rows stay.
  int Eliminar(TIBSQL& sql) override;
  TVariant GetCodigo() const override { return TVariant(FPerfil); }
  void SetCodigo(const TVariant& codigo) override { FPerfil = codigo.AsString(); }
  std::string GetDescripcion() const override { return FNombre; }

  const std::string& GetPerfil() const { return FPerfil; }
  void SetPerfil(std::string value) { FPerfil = std::move(value); }
  const std::string& GetNombre() const { return FNombre; }
  void SetNombre(std::string value) { FNombre = std::move(value); }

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

 private:
  friend struct TPerfilColumnas;

  std::string FPerfil;
  std::string FNombre;
  TConjuntoPermisos FPermisos{this};
};
