// TGrupoCliente: a group of customers (table GRUPO_CLIENTE, text code of up to
// eight characters); a customer names its group in its column GRUPO and owns one,
// read from its own joined row. Reading takes each column only when the row has
// it; a load answers 1 when the group exists.
#pragma once

#include <string>

#include "business/core/objeto_declarado.h"

struct TDatosGrupoCliente {
  std::string GrupoCliente;
  std::string DescGrupoCliente;
  std::string ObsGrupoCliente;
};

class TGrupoCliente : public TObjetoDeclarado<TGrupoCliente, TDatosGrupoCliente> {
 public:
  static const TRegistro<TGrupoCliente>& Declaracion();
};
