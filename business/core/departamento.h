// TDepartamento: a department of the company (table DEPARTAMENTO); every seller
// owns one.
#pragma once

#include <string>

#include "business/core/objeto_gestion.h"

class TDepartamento : public TObjetoGestion {
 public:
  TDepartamento();

  void Limpiar() override;
  void LeerDeDataSet(TIBCustomStatement& dataset) override;
  int Insertar(TIBSQL& sql) override;
  int Consultar(TIBQuery& query) override;
  int Eliminar(TIBSQL& sql) override;
  int Modificar(TIBSQL& sql) override;
  // Wraps the text key in a TVariant; SetCodigo reverses it through AsString, so callers of the
  // base interface need not know that the key is text.
  TVariant GetCodigo() const override { return TVariant(FDepartamento); }
  void SetCodigo(const TVariant& codigo) override { FDepartamento = codigo.AsString(); }
  std::string GetDescripcion() const override { return FDescripcion; }

  const std::string& GetDepartamento() const { return FDepartamento; }
  const std::string& GetObservaciones() const { return FObservaciones; }
  // Taken by value and moved in, so a temporary costs no deep copy.
  void SetDepartamento(std::string value) { FDepartamento = std::move(value); }
  void SetDescripcion(std::string value) { FDescripcion = std::move(value); }
  void SetObservaciones(std::string value) { FObservaciones = std::move(value); }

  TDepartamento& Copiar(const TDepartamento& origen);

 private:
  // The column declaration holds pointers to the private fields below, so renaming or retyping one
  // means changing the declaration too.
  friend struct TDepartamentoColumnas;

  std::string FDepartamento;
  std::string FDescripcion;
  std::string FObservaciones;
};
