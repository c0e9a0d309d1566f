// TMagnitud: a unit of measure (table MAGNITUD); a seller owns two.
#pragma once

#include <string>

#include "business/core/objeto_gestion.h"

class TMagnitud : public TObjetoGestion {
 public:
  TMagnitud();

  // Empty texts, both flags false; flags new.
  void Limpiar() override;
  void LeerDeDataSet(TIBCustomStatement& dataset) override;
  // Loads the unit with the code; returns the records found. Database errors raise.
  int Consultar(TIBQuery& query) override;
  TVariant GetCodigo() const override { return TVariant(FMagnitud); }
  void SetCodigo(const TVariant& codigo) override { FMagnitud = codigo.AsString(); }
  std::string GetDescripcion() const override { return FDescripcion; }

  const std::string& GetMagnitud() const { return FMagnitud; }
  void SetMagnitud(std::string value) { FMagnitud = std::move(value); }
  void SetDescripcion(std::string value) { FDescripcion = std::move(value); }
  bool GetSexagesimal() const { return FSexagesimal; }
  void SetSexagesimal(bool value) { FSexagesimal = value; }
  bool GetPorCajas() const { return FPorCajas; }
  void SetPorCajas(bool value) { FPorCajas = value; }
  const std::string& GetRetoCodUd() const { return FRetoCodUd; }
  void SetRetoCodUd(std::string value) { FRetoCodUd = std::move(value); }

  TMagnitud& Copiar(const TMagnitud& origen);

 private:
  friend struct TMagnitudColumnas;

  std::string FMagnitud;
  std::string FDescripcion;
  bool FSexagesimal = false;
  bool FPorCajas = false;
  std::string FRetoCodUd;
};
