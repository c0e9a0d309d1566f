// TRefProveedor: the code under which a supplier sells an article (REFSPROVEEDOR).
// The row's article code is the member's; the classification codes and the usual
// supplier (PROVEEDORHABITUAL_, an empty text without one) come from the article it
// points to, which it does not own.
#pragma once

#include <string>

#include "platform/db/ibx.h"

class TArticulo;

struct TDatosRefProveedor {
  std::string Articulo;
  std::string Proveedor;
  std::string RefArticulo;
};

class TRefProveedor {
 public:
  TDatosRefProveedor& Datos() { return FDatos; }
  const TDatosRefProveedor& Datos() const { return FDatos; }

  TArticulo* GetArticulo() const { return FArticulo; }
  void SetArticulo(TArticulo* articulo) { FArticulo = articulo; }

  // Inserts the reference; 0 and nothing written when the reference is empty or no
  // article is set.
  int Insertar(TIBSQL& sql) const;
  // True when the same article, supplier and reference are stored.
  bool Existe(TIBQuery& query) const;

 private:
  TDatosRefProveedor FDatos;
  TArticulo* FArticulo = nullptr;
};
