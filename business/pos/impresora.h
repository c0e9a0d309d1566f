// TImpresora: a point-of-sale printer (table IMPRESORA, code CODIMPRE_); an article
// lists the printers of its kitchen orders (ARTIMPRE).
#pragma once

#include "business/core/objeto_declarado.h"
#include "business/pos/dispositivo_salida.h"

struct TDatosImpresora {};

class TImpresora : public TObjetoDeclarado<TImpresora, TDatosImpresora, TDispositivoSalida> {
 public:
  static const TRegistro<TImpresora>& Declaracion();

  TImpresora() { SetTablaArticulos("ARTIMPRE"); }
};
