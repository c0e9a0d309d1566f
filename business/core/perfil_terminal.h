// TPerfilTerminal: the profile that a terminal's configuration names (table
// PERFIL_TERM). Database errors reach the caller.
#pragma once

#include <string>

#include "business/core/objeto_gestion.h"

class TPerfilTerminal : public TObjetoGestion {
 public:
  TPerfilTerminal();

  void Limpiar() override;
  void LeerDeDataSet(TIBCustomStatement& dataset) override;
  // Returns the records found; none leaves the fields as they were.
  int Consultar(TIBQuery& query) override;
  int Insertar(TIBSQL& sql) override;
  // Updates the description of the row with the code (never renames it).
  int Modificar(TIBSQL& sql) override;
  int Eliminar(TIBSQL& sql) override;
  TVariant GetCodigo() const override { return TVariant(FPerfil); }
  void SetCodigo(const TVariant& codigo) override { FPerfil = codigo.AsString(); }
  std::string GetDescripcion() const override { return FDescPerfil; }

  const std::string& GetPerfil() const { return FPerfil; }
  void SetPerfil(std::string value) { FPerfil = std::move(value); }
  const std::string& GetDescPerfil() const { return FDescPerfil; }
  void SetDescPerfil(std::string value) { FDescPerfil = std::move(value); }

 private:
  friend struct TPerfilTerminalColumnas;

  std::string FPerfil;
  std::string FDescPerfil;
};
