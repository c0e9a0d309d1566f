// TCodigoBarras: a bar code of an article (DESGLOSE_ 0) or of one of its
// breakdowns (CODIGOBARRAS). Its article is the breakdown's article when it points
// to a breakdown, else the article it points to; it owns neither. The rows copy
// that article's unit, sales VAT, subfamily and subfamily's family codes (NULL when
// missing or empty). The found members are written only by BuscarCodigo.
#pragma once

#include <cstdint>
#include <string>

#include "platform/db/ibx.h"

class TArticulo;
class TDesglose;

struct TDatosCodigoBarras {
  std::string Tipo;
  std::string ArticuloEncontrado;
  std::int32_t DesgloseEncontrado = 0;
  std::string Codigo;
};

class TCodigoBarras {
 public:
  TDatosCodigoBarras& Datos() { return FDatos; }
  const TDatosCodigoBarras& Datos() const { return FDatos; }

  TDesglose* GetDesglose() const { return FDesglose; }
  void SetDesglose(TDesglose* desglose) { FDesglose = desglose; }
  TArticulo* GetArticulo() const { return FArticulo; }
  void SetArticulo(TArticulo* articulo) { FArticulo = articulo; }

  // Inserts the code; 0 and nothing written when the code or the article's code is
  // empty (or there is no article).
  int Insertar(TIBSQL& sql) const;
  // Updates the row of the article and code (whatever its breakdown), writing the
  // breakdown number and the classification codes.
  int Modificar(TIBSQL& sql) const;
  // True when this article, code and breakdown are stored.
  bool ExisteCodigo(TIBQuery& query) const;
  // Looks `codigo` up in the whole table: true, with the found article and
  // breakdown, only when exactly one row has it; otherwise false with them empty
  // and 0.
  bool BuscarCodigo(TIBQuery& query, const std::string& codigo);

  // The article whose code the row carries (see the header note); null when none.
  const TArticulo* ArticuloDelCodigo() const;

 private:
  std::int32_t NumeroDesglose() const;
  void EnlazarFila(TIBSQL& sql, const TArticulo& articulo) const;

  TDatosCodigoBarras FDatos;
  TDesglose* FDesglose = nullptr;
  TArticulo* FArticulo = nullptr;
};
