// TItemMaquinaria: a machine (table MAQUINA, key MAQUINA_ of 14), with its
// remarks, written as they are (empty text, never NULL). See item_proceso.h.
#pragma once

#include <string>

#include "business/production/item_proceso.h"

struct TDatosItemMaquinaria : TDatosItemProceso {
  std::string Observaciones;
};

class TItemMaquinaria : public TItemDeclarado<TItemMaquinaria, TDatosItemMaquinaria> {
 public:
  static const TRegistro<TItemMaquinaria>& Declaracion();

  std::int16_t GetTipoItem() const override { return 1; }
};
