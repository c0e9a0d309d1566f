// TMarca: a brand (table MARCA, text key MARCA_ of 8): its name (MARCA) and its
// description, which is what GetDescripcion gives. The offer increment holds the
// INCOFER of an offer's scope entry for the brand; Limpiar clears it and the two
// integers of the base, Copiar copies them.
#pragma once

#include <string>

#include "business/core/objeto_declarado.h"

struct TDatosMarca {
  std::string Marca;
  std::string Nombre;
  std::string Descripcion;
  double IncOferta = 0;  // no column
};

class TMarca : public TObjetoDeclarado<TMarca, TDatosMarca> {
 public:
  static const TRegistro<TMarca>& Declaracion();

 protected:
  void TrasLimpiar() override { LimpiarEnteros(); }
  void CopiarObjetos(const TMarca& origen) override { CopiarEnteros(origen); }
};
