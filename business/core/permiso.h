// TPermiso: one right (table PERMISO) with the value a profile grants it
// (PERF_PERM.VALOR). TConjuntoPermisos: the permissions of one profile.
//
// A permission is read from a result whose columns carry the prefix "PERM_"
// (PERM_PERMISO_, PERM_NOMBRE, PERM_DESCRIPCION, PERM_CATEGORIA, PERM_VALORACTIVO and,
// when present, PERM_VALOR), such as the permissions joined with one profile's values.
#pragma once

#include <cstdint>
#include <string>

#include "business/core/conjunto_base.h"
#include "business/core/objeto_gestion.h"

class TPerfil;

class TPermiso : public TObjetoGestion {
 public:
  TPermiso();

  // Does nothing.
  void Limpiar() override {}
  void LeerDeDataSet(TIBCustomStatement& dataset) override;
  // Inserts PERMISO_, NOMBRE and DESCRIPCION; clears the three flags.
  int Insertar(TIBSQL& sql) override;
  // Loads the permission with the code (its value stays as it was).
  int Consultar(TIBQuery& query) override;
  // Do nothing and return 0.
  int Eliminar(TIBSQL& sql) override;
  int Modificar(TIBSQL& sql) override;

  const std::string& GetPermiso() const { return FPermiso; }
  void SetPermiso(std::string value) { FPermiso = std::move(value); }
  const std::string& GetNombre() const { return FNombre; }
  void SetNombre(std::string value) { FNombre = std::move(value); }
  const std::string& GetDescripcionPermiso() const { return FDescripcion; }
  void SetDescripcionPermiso(std::string value) { FDescripcion = std::move(value); }
  std::int32_t GetValor() const { return FValor; }
  void SetValor(std::int32_t value) { FValor = value; }
  const std::string& GetCategoria() const { return FCategoria; }
  void SetCategoria(std::string value) { FCategoria = std::move(value); }
  std::int32_t GetValorActivo() const { return FValorActivo; }
  void SetValorActivo(std::int32_t value) { FValorActivo = value; }

 private:
  friend struct TPermisoColumnas;

  std::string FPermiso;
  std::string FNombre;
  std::string FDescripcion;
  std::int32_t FValor = 0;
  std::string FCategoria;
  std::int32_t FValorActivo = 0;
};

class TConjuntoPermisos : public TConjuntoObjetos<TPermiso> {
 public:
  explicit TConjuntoPermisos(TPerfil* propietario = nullptr) : FPropietario(propietario) {}
  ~TConjuntoPermisos() override { Limpiar(); }

  // Nothing fills this collection from the database: does nothing and returns 0
  // (TPerfil::CargarPermisos loads a profile's values).
  int Cargar(TIBQuery&) override { return 0; }

  TPerfil* GetPropietario() const { return FPropietario; }
  void SetPropietario(TPerfil* propietario) { FPropietario = propietario; }

 private:
  TPerfil* FPropietario;
};
