// TPerfilTerminal: the profile that a terminal's configuration names (table
// PERFIL_TERM). Its update writes the description of the row with the code (it
// never renames it).
#pragma once

#include <string>

#include "business/core/objeto_declarado.h"

struct TDatosPerfilTerminal {
  std::string Perfil;
  std::string DescPerfil;
};

class TPerfilTerminal : public TObjetoDeclarado<TPerfilTerminal, TDatosPerfilTerminal> {
 public:
  static const TRegistro<TPerfilTerminal>& Declaracion();
};
