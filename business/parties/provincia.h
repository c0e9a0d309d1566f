// TProvincia: a province (table PROVINCIA, integer key PROVINCIA_). It owns the
// country it belongs to (only the country's code is read and written with it);
// the numbering series and the seller each hold one.
#pragma once

#include <cstdint>
#include <string>

#include "business/core/objeto_declarado.h"
#include "business/parties/pais.h"

struct TDatosProvincia {
  std::int32_t Provincia = 0;
  std::string Nombre;
  std::int32_t Autonomia = 0;
  std::string NombreAutonomia;  // read from a join, never written
  std::string NutIII;
};

class TProvincia : public TObjetoDeclarado<TProvincia, TDatosProvincia> {
 public:
  static const TRegistro<TProvincia>& Declaracion();

  TPais& GetPais() { return FPais; }
  const TPais& GetPais() const { return FPais; }

 protected:
  void TrasLimpiar() override { FPais.Limpiar(); }

 private:
  TPais FPais;
};
