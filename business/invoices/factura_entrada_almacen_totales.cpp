// The totals of a purchase invoice, from the notes it gathered. Every sum and
// rounding is carried upward by the computation itself, never by the thread's
// rounding mode.
#include "business/documents/entrada_almacen.h"
#include "business/invoices/factura_entrada_almacen.h"
#include "business/lines/linea_almacen.h"
#include "platform/rtl/directed_rounding.h"

// Sums each note's lines, applies that note's discount, rounds the invoice's sums and then forms
// the grand total according to the supplier's tax treatment.
void TFacturaEntradaAlmacen::CalcularTotales(TIBQuery&) {
  TDatosFacturaEntradaAlmacen& f = Datos();
  NotificarCalcularTotales();
  constexpr RoundingDirection kArriba = RoundingDirection::Upward;
  const auto V = [](double x) { return DirectedDouble(x, kArriba); };
  const auto R2 = [](double x) { return Redondear(x, 2, kArriba); };
  const auto sumar = [&](double& total, double x) { total = (V(total) + x).Value(); };

  // The loop below only adds to these fields, so without clearing them a second call would double
  // the amounts.
  f.TotalBase = f.Portes = f.ImporteTotal = f.PorDto = f.ImporteDto = f.PorRecFinanciero = 0;
  f.ImporteRecFinanciero = f.Subtotal = f.TotalIva = f.TotalRecargo = f.BaseExenta = 0;
  f.Bases = {};
  f.Ivas = {};
  f.Recargos = {};
  f.ImpRetencion = f.TotalTasas = f.TotalIvaTasas = f.TotalRecargoTasas = 0;
  f.TotalImpEspecial = f.ImpIvaImpEspecial = f.RecImpEspecial = 0;

  for (const auto& nota : Albaranes()) {
    double a = 0, v = 0, q = 0, w = 0, t = 0;
    for (int i = 0; i < nota->Lineas().GetCount(); ++i) {
      const TDatosLineaAlmacen& l = nota->Lineas().GetItem(i).Datos();
      sumar(a, R2(l.ImporteTotal));
      sumar(v, l.ImporteIva);
      sumar(q, l.ImporteRecargo);
      sumar(w, l.Comercial->ImpRetencion);
      sumar(t, l.Comercial->ImporteTasas);
    }
    const TDatosEntradaAlmacen& d = nota->Datos();
    // Withholding is added to the line amounts and fees are taken out: lines of 100, withholding 2
    // and fees 5 give a base of 97.
    const double base = (V(w) + a - t).Value();
    const auto descontado = [&](double x) { return (V(x) - R2((V(x) * d.PorDto / 100).Value())).Value(); };
    // SUBTOTAL takes off the note's stored discount amount and leaves carriage out, whereas
    // TOTALBASE applies the percentage and gets carriage added below. At 10 percent, a base of 200
    // adds 180 to TOTALBASE.
    sumar(f.Subtotal, (V(base) - d.ImporteDto).Value());
    sumar(f.TotalBase, descontado(base));
    sumar(f.TotalIva, descontado(v));
    sumar(f.TotalRecargo, descontado(q));
    sumar(f.ImporteDto, R2(d.ImporteDto));
    sumar(f.ImporteRecFinanciero, R2(d.ImporteRecFinanciero));
    sumar(f.Portes, R2(d.Portes));
    sumar(f.TotalBase, R2(d.Portes));
    sumar(f.TotalIva, R2(d.IvaPortes));
    sumar(f.TotalRecargo, R2(d.RecPortes));
  }
  // Rounded before the branch below, because the grand total is added up from these figures.
  for (double* x : {&f.TotalBase, &f.TotalIva, &f.TotalRecargo, &f.ImporteRecFinanciero, &f.ImpRetencion,
                    &f.TotalTasas, &f.TotalIvaTasas, &f.TotalRecargoTasas})
    *x = R2(*x);

  const TDatosProveedor& proveedor = GetProveedor().Datos();
  // Either condition is enough. With base 100 and financial surcharge 2, TOTALBASE and TOTAL both
  // become 102; in the other branch the base stays 100 and VAT of 21 brings the total to 123.
  if (proveedor.Cee == 'S' || proveedor.TipoOper == "04") {
    // Intra-EU and reverse-charge purchases carry no VAT of their own.
    f.ImporteTotal = f.TotalBase = (V(f.TotalBase) + f.ImporteRecFinanciero).Value();
    f.TotalIva = f.TotalRecargo = 0;
  } else {
    f.ImporteTotal = (V(f.TotalBase) + f.TotalIva + f.TotalRecargo + f.ImporteRecFinanciero - f.ImpRetencion +
                      f.TotalTasas + f.TotalIvaTasas + f.TotalRecargoTasas + f.TotalImpEspecial + f.ImpIvaImpEspecial +
                      f.RecImpEspecial)
                         .Value();
  }
  // Sent last, once both branches have left their final amounts.
  NotificarCambio();
}
