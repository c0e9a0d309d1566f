/*
 * Decides whether a line moves stock, refuses one that has no warehouse to move through, and
 * performs the move. MoverLineaStock makes neither check itself, so callers ask MueveStock first,
 * as MoverReserva does.
 */
#include "business/production/reserva_pasos.h"

#include <optional>
#include <stdexcept>
#include <string>

#include "business/catalogue/almacen.h"
#include "business/catalogue/desglose.h"
#include "business/lines/movimiento_stock.h"

bool MueveStock(const TLineaProducto& linea) { return linea.GetArticulo().Datos().AfectaStock; }

void ExigirAlmacenStock(const TLineaProducto& linea, const TAlmacen& respaldo) {
  if (!MueveStock(linea) || !linea.GetAlmacen().Datos().Almacen.empty() || !respaldo.Datos().Almacen.empty()) return;
  throw std::runtime_error("La línea " + std::to_string(linea.Datos().NumLin) + " (artículo " +
                           linea.GetArticulo().Datos().Articulo + ") no tiene almacén: no se puede mover su stock.");
}

void MoverLineaStock(TLineaProducto& linea, const TAlmacen& respaldo, double signo, const TMovimientoStock& m) {
  TDesglose* desglose = linea.GetArticulo().GetDesgloses().GetSeleccionado();
  // With signo -1, quantity 3 and factor 12 this is -36, while the plain -3 is passed alongside
  // it.
  const double cantidad = signo * linea.Datos().Cantidad * linea.GetArticulo().Datos().Factor;
  // A selected breakdown without fixed values gets no direct quantity, only nullopt.
  const bool directa = desglose == nullptr || desglose->TieneValoresFijos();
  MoverLadoStock(linea, linea.GetAlmacen(), respaldo, directa ? std::optional<double>(cantidad) : std::nullopt,
                 signo * linea.Datos().Cantidad, true, desglose, cantidad, m);
}
