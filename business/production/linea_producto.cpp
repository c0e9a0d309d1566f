/*
 * Computes the stock amount and the equal cost total shared by the production lines; the derived
 * classes call it first and add their own figures on top.
 */
#include "business/production/linea_producto.h"

#include <utility>

#include "business/catalogue/desglose.h"
#include "business/catalogue/magnitud.h"
#include "business/production/filas_linea_produccion.h"

TLineaProducto::TLineaProducto(std::unique_ptr<TDatosLineaAlmacen> datos) : TLineaAlmacen(std::move(datos)) {}

TLineaProducto::~TLineaProducto() = default;

void TLineaProducto::CalcularImportes(RoundingDirection direccion) {
  const TArticulo& articulo = std::as_const(*this).GetArticulo();
  double cajas = 1;
  // A unit priced per box brings in the purchase factor: with 12, quantity 2, price 1.5 and stock
  // factor 1 the total is 36.
  if (const TMagnitud* magnitud = articulo.GetMagnitud(); magnitud != nullptr && magnitud->Datos().PorCajas) {
    const TDesglose* desglose = articulo.GetDesgloses().GetSeleccionado();
    cajas = desglose != nullptr && desglose->TieneValoresFijos() ? desglose->Datos().FactorCompra
                                                                 : articulo.Datos().FactorCompra;
  }
  TDatosLineaAlmacen& d = Datos();
  d.ImporteTotal = (DirectedDouble(FactorStock(articulo), direccion) * cajas * d.Cantidad * d.Precio).Value();
  Fabricacion().CosteTotal = d.ImporteTotal;
}
