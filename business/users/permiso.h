// TPermiso: one right (table PERMISO) with the value a profile grants it
// (PERF_PERM.VALOR). TConjuntoPermisos: the permissions of one profile.
//
// A permission is read from a result whose columns carry the prefix "PERM_"
// (PERM_PERMISO_, PERM_NOMBRE, PERM_DESCRIPCION, PERM_CATEGORIA, PERM_VALORACTIVO and,
// when present, PERM_VALOR), such as the permissions joined with one profile's
// values. Its insert writes code, name and description; update and delete do
// nothing and return 0.
#pragma once

#include <cstdint>
#include <string>

#include "business/core/conjunto_base.h"
#include "business/core/objeto_declarado.h"

class TPerfil;

struct TDatosPermiso {
  std::string Permiso;
  std::string Nombre;
  std::string Descripcion;
  std::string Categoria;
  std::int32_t ValorActivo = 0;
  std::int32_t Valor = 0;
};

class TPermiso : public TObjetoDeclarado<TPermiso, TDatosPermiso> {
 public:
  // The prefix of the result columns a permission is read from.
  static constexpr const char* kPrefijo = "PERM_";
  static const TRegistro<TPermiso>& Declaracion();

  // Does nothing: a permission keeps what it holds.
  void Limpiar() override {}
  // Reads the "PERM_" columns when the result has them, else the table's own; a
  // result without VALOR leaves the value as it was (so does the load by key).
  void LeerDeDataSet(TIBCustomStatement& dataset) override;
  int Eliminar(TIBSQL&) override { return 0; }
  int Modificar(TIBSQL&) override { return 0; }
};

class TConjuntoPermisos : public TConjuntoObjetos<TPermiso> {
 public:
  explicit TConjuntoPermisos(TPerfil* propietario = nullptr) : FPropietario(propietario) {}

  // Nothing fills this collection from the database: does nothing and returns 0
  // (TPerfil::CargarPermisos loads a profile's values).
  int Cargar(TIBQuery&) override { return 0; }

  TPerfil* GetPropietario() const { return FPropietario; }
  void SetPropietario(TPerfil* propietario) { FPropietario = propietario; }

 private:
  TPerfil* FPropietario;
};
