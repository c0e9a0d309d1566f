// TCodigosVendedor: the sellers that the rows of a list page name, by their
// stored codes. A seller's load leaves in its code the code as stored (equal to
// the one asked but for trailing blanks), and the code is all a list answers of
// a seller: one statement per 256 codes reads them, each once in a call.
#pragma once

#include <string>

#include "business/core/registros_por_codigo.h"

class TIBSQL;

class TCodigosVendedor {
 public:
  TCodigosVendedor();

  void Pedir(const std::string& codigo);
  // Reads the codes asked since the last call.
  void Cargar(TIBSQL& sql);
  // A seller's code (DatosUsuario().Vendedor) as stored, when a seller has it;
  // else left as it is.
  void Aplicar(std::string& codigo) const;

 private:
  TRegistrosPorCodigo<std::string> FCodigos;
};
