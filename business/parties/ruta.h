// TRuta: a delivery or visiting route (table RUTA, text code RUTA_ of up to five
// characters). Customers and their sub-accounts each own one, read from their
// own joined row. Reading takes each column only when the row has it.
#pragma once

#include <string>

#include "business/core/objeto_declarado.h"

struct TDatosRuta {
  std::string Ruta;
  std::string DescripcionRuta;
};

class TRuta : public TObjetoDeclarado<TRuta, TDatosRuta> {
 public:
  static const TRegistro<TRuta>& Declaracion();
};
