// TAlmacenCaja: the least of a warehouse that a cash register uses — its code
// ALMACEN_, cleared with the register. It has the shape of the warehouse class of
// the articles (Datos().Almacen, Limpiar()), which takes its place in TCaja when
// it is in the tree; the register names nothing else of it.
#pragma once

#include <string>

struct TDatosAlmacenCaja {
  std::string Almacen;
};

class TAlmacenCaja {
 public:
  TDatosAlmacenCaja& Datos() { return FDatos; }
  const TDatosAlmacenCaja& Datos() const { return FDatos; }
  void Limpiar() { FDatos = {}; }

 private:
  TDatosAlmacenCaja FDatos;
};
