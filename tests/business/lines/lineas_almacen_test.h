// Helpers of the warehouse-line tests: stock documents held by their keys, and
// lines bound to them with articles and breakdowns built in memory.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/desglose.h"
#include "business/catalogue/familia.h"
#include "business/catalogue/magnitud.h"
#include "business/catalogue/subfamilia.h"
#include "business/documents/pedido_cliente.h"
#include "business/documents/pedido_compra.h"
#include "business/documents/presupuesto.h"
#include "business/documents/propuesta_compra.h"
#include "business/lines/linea_almacen.h"
#include "business/parties/cliente.h"
#include "business/parties/proveedor.h"

namespace lineas_almacen_test {

// A sales document of `tipo` (8 quote, 9 order, 10 delivery note; another type a
// delivery note of that type) with its series and number.
inline std::unique_ptr<TSalidaAlmacen> Venta(std::int32_t tipo, std::int32_t serie = 1, std::int32_t numero = 1) {
  std::unique_ptr<TSalidaAlmacen> d;
  if (tipo == 8)
    d = std::make_unique<TPresupuesto>();
  else if (tipo == 9)
    d = std::make_unique<TPedidoCliente>();
  else
    d = std::make_unique<TAlbaranVenta>();
  d->Datos().Tipo = tipo;
  d->GetSerie().Datos().Serie = serie;
  d->Datos().Numero = numero;
  return d;
}

inline std::unique_ptr<TEntradaAlmacen> Compra(std::int32_t tipo, std::int32_t serie = 1, std::int32_t numero = 1) {
  std::unique_ptr<TEntradaAlmacen> d;
  if (tipo == 8)
    d = std::make_unique<TPropuestaCompra>();
  else if (tipo == 9)
    d = std::make_unique<TPedidoCompra>();
  else
    d = std::make_unique<TAlbaranCompra>();
  d->Datos().Tipo = tipo;
  d->GetSerie().Datos().Serie = serie;
  d->Datos().Numero = numero;
  return d;
}

struct TValor {
  std::string propiedad, valor, descripcion;
  bool variable = false;  // a freely typed value
};

// A breakdown of the line's article holding `valores`, selected unless told.
inline TDesglose& Desglose(TArticulo& articulo, std::int32_t numero, const std::vector<TValor>& valores,
                           bool seleccionado = true) {
  auto d = std::make_unique<TDesglose>();
  d->Datos().Desglose = numero;
  d->Datos().Seleccionado = seleccionado;
  for (const TValor& v : valores) {
    auto valor = std::make_unique<TValorPropiedad>();
    TPropiedad& p = valor->CrearPropiedad();
    p.Datos().Propiedad = v.propiedad;
    p.Datos().ValoresVariables = v.variable;
    valor->Datos().Valor = v.valor;
    valor->Datos().Descripcion = v.descripcion;
    d->AgregarValor(std::move(valor));
  }
  return articulo.GetDesgloses().Agregar(std::move(d));
}

// The article's codes and VAT types: sale VAT 21 % with surcharge 5.2 (type 3),
// purchase VAT 10 % with 1.4 (type 2).
inline void Articulo(TArticulo& a, const std::string& codigo = "ART1") {
  a.Datos().Articulo = codigo;
  a.GetMagnitud()->Datos().Magnitud = "UD";
  a.GetSubFamilia()->Datos().SubFamilia = "F01A";
  a.GetFamilia()->Datos().Familia = "F01";
  a.GetProveedor()->Datos().Proveedor = "P1";
  a.GetIva()->Datos().Iva = 3;
  a.GetIva()->Datos().PorIva = 21;
  a.GetIva()->Datos().PorRec = 5.2;
  a.GetIvaCompra().Datos().Iva = 2;
  a.GetIvaCompra().Datos().PorIva = 10;
  a.GetIvaCompra().Datos().PorRec = 1.4;
}

}  // namespace lineas_almacen_test
