// TTipoVenta: a sale type (table TIPOVENTA, text key TIPOVENTA_ of 8) that sales
// documents and contracts carry. The insert stores the code upper-cased; the
// object keeps the code it was given, so a later update or delete through the same
// object finds the row only if the code was already in capitals.
#pragma once

#include <string>

#include "business/core/objeto_declarado.h"

struct TDatosTipoVenta {
  std::string TipoVenta;
  std::string DescTipoVenta;
};

class TTipoVenta : public TObjetoDeclarado<TTipoVenta, TDatosTipoVenta> {
 public:
  static const TRegistro<TTipoVenta>& Declaracion();

  // True when the codes differ exactly, or else when the descriptions differ once
  // blanks and control characters are trimmed from both ends (letter case counts).
  bool Distinto(const TTipoVenta& otro) const;
  bool Igual(const TTipoVenta& otro) const { return !Distinto(otro); }
};
