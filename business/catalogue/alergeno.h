// TAlergeno: an allergen (table ALERGENO, code CODALER_ of 8, description DESCALER,
// picture PATHIMG), linked to articles through ARTALER. Allergens are only read by
// this system: Insertar and Modificar write nothing and return 0. Limpiar leaves
// the allergen as it is, and Buscar finds nothing.
#pragma once

#include <string>

#include "business/core/objeto_declarado.h"
#include "business/catalogue/dispositivo_salida.h"

struct TDatosAlergeno {
  std::string PathImg;
};

class TAlergeno : public TObjetoDeclarado<TAlergeno, TDatosAlergeno, TDispositivoSalida> {
 public:
  static const TRegistro<TAlergeno>& Declaracion();

  TAlergeno() { SetTablaArticulos("ARTALER"); }

  void Limpiar() override {}
  int Insertar(TIBSQL&) override { return 0; }
  int Modificar(TIBSQL&) override { return 0; }
  bool Buscar(TIBQuery&, bool) override { return false; }
};
