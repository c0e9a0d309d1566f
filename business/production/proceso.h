// TProceso: a production process (table PROCESOFABRICACION, integer key
// PROCESOFABRICACION_): master data, and a step of a production report or of a
// production formula, whose cost lines and raw materials it holds. A step
// belongs to one report or one formula (not owned), never to both; a
// master-data process to neither. Its lines and their loading and storing
// belong to the process's own code; its lines read its code and owner.
#pragma once

#include <cstdint>
#include <string>

#include "business/core/objeto_declarado.h"

class TFormulaFabricacion;
class TParteFabricacion;

struct TDatosProceso {
  std::int32_t ProcesoFabricacion = 0;
  std::string Descripcion;
  double CosteTotal = 0;  // the step's cost within its report or formula
  std::string Observaciones;
};

class TProceso : public TObjetoDeclarado<TProceso, TDatosProceso> {
 public:
  static const TRegistro<TProceso>& Declaracion();

  TProceso();
  ~TProceso() override;

  TParteFabricacion* GetParte() const { return FParte; }
  void SetParte(TParteFabricacion* parte) { FParte = parte; }
  TFormulaFabricacion* GetFormula() const { return FFormula; }
  void SetFormula(TFormulaFabricacion* formula) { FFormula = formula; }

 private:
  TParteFabricacion* FParte = nullptr;
  TFormulaFabricacion* FFormula = nullptr;
};
