/*
 * Puts a percentage discount or a fixed price on a ticket's last line and declares the columns of
 * the two offer kinds that do so. Both kinds reach AplicarImporteOferta, which picks one helper;
 * that helper changes the line first and then moves the ticket's subtotal.
 */
#include "business/pricing/oferta_dto.h"

#include "business/lines/linea_venta.h"
#include "business/pos/ticket.h"
#include "platform/rtl/number_text.h"

namespace {

void AplicarDescuento(TTicket& ticket, TLineaVenta& linea, double dto) {
  TDatosLineaVenta& l = linea.Datos();
  // Zero would be the divisor of ImpDto below. With quantity 3, price 10 and dto 20, importe is 6,
  // ImpDto 2, and the subtotal falls by 6.
  if (l.Cantidad == 0) return;
  const double importe = l.Cantidad * l.Precio * dto / 100;
  l.Concepto += " " + FormatFloat("###0.00", dto) + "%";
  l.Dto = dto;
  l.ImpDto = importe / l.Cantidad;
  l.ImporteDto = importe;
  l.EnOferta = true;
  linea.CalcularImportes();
  ticket.Datos().Subtotal -= importe;
}

void AplicarPrecio(TTicket& ticket, TLineaVenta& linea, double precio) {
  // Brings Base up to date before it is read, since the subtotal moves by new Base minus old; a
  // stale one would skew it.
  linea.CalcularImportes();
  const double antes = linea.Datos().Base;
  linea.Datos().Precio = precio;
  linea.CalcularImportes();
  ticket.Datos().Subtotal += linea.Datos().Base - antes;
  linea.Datos().EnOferta = true;
}

}  // namespace

void AplicarImporteOferta(TTicket& ticket, double dto, double precio) {
  try {
    if (ticket.GetCount() == 0) return;
    TLineaVenta& ultima = ticket.GetLinea(ticket.GetCount() - 1);
    if (precio > 0)
      AplicarPrecio(ticket, ultima, precio);
    else if (dto > 0)
      AplicarDescuento(ticket, ultima, dto);
  } catch (const std::exception&) {
    // An offer never stops the sale: the ticket stays as far as it got.
  }
}

const TRegistro<TOfertaDto>& TOfertaDto::Declaracion() {
  static const auto d = DeclararImporte({.nombre = "Oferta Descuento", .codigoEntidad = "OFEDTO"}, "OFERTA_DTO");
  return d;
}

const TRegistro<TOfertaVol>& TOfertaVol::Declaracion() {
  static const auto d = [] {
    auto r = DeclararImporte({.nombre = "Oferta Volumen", .codigoEntidad = "OFEVOL"}, "OFERTA_VOL");
    r.Real("VOLVENTAMIN", &TDatosOfertaVol::VolVentaMin).Opcional();
    r.Real("VOLVENTAMAX", &TDatosOfertaVol::VolVentaMax).Opcional();
    return r;
  }();
  return d;
}
