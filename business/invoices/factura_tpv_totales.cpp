// The point-of-sale invoice's totals: the lines' amounts (or the grouped
// documents') with the customer's discount.
#include "business/invoices/factura_tpv.h"
#include "business/parties/cliente.h"
#include "platform/rtl/rounding.h"

void TFacturaTPV::CalcularTotales(TIBQuery&) {
  TDatosFacturaTPV& d = Datos();
  d.Subtotal = d.CuantiaIva = d.CuantiaRecargo = d.ImporteTotal = 0;
  double totalLineas = 0;
  for (int i = 0; i < GetCount(); ++i) {
    const TDatosLineaVenta& l = GetLinea(i).Datos();
    d.Subtotal += l.Base;
    d.CuantiaIva += l.ImporteIva;
    d.CuantiaRecargo += l.ImporteRecargo;
    totalLineas += l.ImporteTotal;
  }
  if (FAgrupados.empty()) {
    const double dto = GetCliente().Datos().Dto;
    d.PorDto = dto;
    // Taken before the subtotal is reduced. With a subtotal of 100, VAT of 21 and a discount of
    // 10, ImporteDto is 10, the subtotal 90, VAT 18.90 and the total 108.90.
    d.ImporteDto = d.Subtotal * dto / 100;
    d.Subtotal -= d.Subtotal * dto / 100;
    d.CuantiaIva -= d.CuantiaIva * dto / 100;
    d.CuantiaRecargo -= d.CuantiaRecargo * dto / 100;
  } else {
    // The sums of the invoice's own lines are dropped in favour of the documents' figures, already
    // discounted; totalLineas survives for the percentage below.
    d.PorDto = d.ImporteDto = d.Subtotal = d.CuantiaIva = d.CuantiaRecargo = 0;
    for (const TDocumentoVenta* agrupado : FAgrupados) {
      const TDatosDocumentoVenta& a = agrupado->Datos();
      d.ImporteDto += a.ImporteDto;
      d.Subtotal += a.Subtotal;
      d.CuantiaIva += a.CuantiaIva;
      d.CuantiaRecargo += a.CuantiaRecargo;
    }
  }
  d.ImporteTotal = d.Subtotal + d.CuantiaIva + d.CuantiaRecargo;
  // The discount as a share of the lines' total; none without lines to share.
  if (d.ImporteTotal != 0 && d.ImporteDto != 0 && d.PorDto == 0 && totalLineas != 0)
    d.PorDto = Redondear((1 - d.ImporteTotal / totalLineas) * 100, 2);
  d.ImporteTotal = Redondear(d.ImporteTotal, 2);
  d.CuantiaIva = Redondear(d.CuantiaIva, 2);
  d.CuantiaRecargo = Redondear(d.CuantiaRecargo, 2);
  // Derived from the rounded figures so that the parts add up to the total: 10.004 plus VAT of
  // 2.104 gives 12.11 and 2.10, hence a subtotal of 10.01.
  d.Subtotal = d.ImporteTotal - (d.CuantiaIva + d.CuantiaRecargo);
  d.APagar = d.ImporteTotal - d.Bonificacion;
}
