// The totals of a sales invoice, from the notes it gathered. Every sum and
// rounding is carried upward by the computation itself (and in the direction each
// line's recomputation leaves afterwards), never by the thread's rounding mode.
#include "business/documents/salida_almacen.h"
#include "business/invoices/factura_salida_almacen.h"
#include "business/lines/linea_almacen.h"
#include "platform/rtl/directed_rounding.h"

namespace {

using DD = DirectedDouble;

// What a note adds to the invoice, before the invoice's own roundings.
struct TSumas {
  double ImporteDto = 0, ImporteRecFinanciero = 0, Base = 0, CuantiaIva = 0, CuantiaRecargo = 0, Portes = 0,
         ImporteTotal = 0, ImpRetencion = 0, TotalTasas = 0, TotalIvaTasas = 0, TotalRecargoTasas = 0;
};

}  // namespace

// Keeps two sums side by side over the notes, one rebuilt from their lines and one of their stored
// totals; AjustarDecimales chooses which becomes the invoice's. The notes must be loaded with
// their lines, and their lines' amounts are recomputed on the way.
void TFacturaSalidaAlmacen::CalcularTotales(TIBQuery&) {
  TDatosFacturaSalidaAlmacen& f = Datos();
  NotificarCalcularTotales();
  const TOpcionesCalculo& opciones = Opciones();
  // The helpers below capture this by reference, so a change of direction inside the line loop
  // alters every later sum and rounding, in the following notes and in the final totals too.
  RoundingDirection dir = RoundingDirection::Upward;
  const auto V = [&dir](double x) { return DD(x, dir); };
  const auto RN = [&](double x) { return Redondear(x, opciones.NDecimales, dir); };
  const auto R2 = [&](double& x) { x = Redondear(x, 2, dir); };

  // The percentages are cleared because each note's own discount is applied to its amounts below.
  f.PorDto = f.PorRecFinanciero = 0;
  f.Bases = {};
  f.ImportesIva = {};
  f.Recargos = {};
  f.BaseExenta = 0;
  TSumas lineas, notas;  // from the lines; the notes' stored totals
  for (const auto& nota : Albaranes()) {
    // Set before the lines are computed, so that the note works under the same options as the
    // invoice.
    nota->Opciones() = opciones;
    double a = 0, v = 0, q = 0, w = 0, t = 0;
    for (int i = 0; i < nota->Lineas().GetCount(); ++i) {
      TLineaAlmacen& linea = nota->Lineas().GetItem(i);
      linea.CalcularImportes();
      const TDatosLineaAlmacen& l = linea.Datos();
      // The sign of the quantity sets the direction. After the loop the last line's direction
      // stays in force, and a note without lines keeps the one before it.
      dir = DirectionAwayFromZero(l.Cantidad);
      a = (V(a) + RN(l.ImporteTotal)).Value();
      v = (V(v) + l.ImporteIva).Value();
      q = (V(q) + l.ImporteRecargo).Value();
      w = (V(w) + l.Comercial->ImpRetencion).Value();
      t = (V(t) + l.Comercial->ImporteTasas).Value();
    }
    const TDatosSalidaAlmacen& d = nota->Datos();
    // Takes the note's discount off an amount, rounding the discount and not the result: 200 at 10
    // % gives 200 - 20 = 180.
    const auto descontado = [&](double x) { return (V(x) - RN((V(x) * d.PorDto / 100).Value())).Value(); };
    // Withholding is added back and the charges taken out before the discount, as both are summed
    // apart: 100 with 15 withheld and 5 of charges gives 110, and 99 after 10 %.
    a = descontado((V(a) + w - t).Value());
    v = descontado(v);
    q = descontado(q);
    const auto sumar = [&](double& total, double x) { total = (V(total) + x).Value(); };
    sumar(lineas.ImporteDto, RN(d.ImporteDto));
    sumar(lineas.ImporteRecFinanciero, RN(d.ImporteRecFinanciero));
    sumar(lineas.Base, a);
    sumar(lineas.CuantiaIva, v);
    sumar(lineas.CuantiaRecargo, q);
    sumar(lineas.Portes, RN(d.Portes));
    // Carriage counts twice on purpose, in its own total and inside the base; the stored sums do
    // the same.
    sumar(lineas.Base, RN(d.Portes));
    sumar(lineas.CuantiaIva, RN(d.IvaPortes));
    sumar(lineas.CuantiaRecargo, RN(d.RecPortes));
    sumar(lineas.ImpRetencion, RN(d.ImpRetencion));
    sumar(lineas.TotalTasas, RN(d.TotalTasas));
    sumar(lineas.TotalIvaTasas, RN(d.TotalIvaTasas));
    sumar(lineas.TotalRecargoTasas, RN(d.TotalRecargoTasas));

    sumar(notas.ImporteDto, d.ImporteDto);
    sumar(notas.ImporteRecFinanciero, d.ImporteRecFinanciero);
    sumar(notas.Base, (V(d.TotalBase) + d.Portes).Value());
    sumar(notas.CuantiaIva, d.TotalIva);
    sumar(notas.CuantiaRecargo, d.TotalRecargo);
    sumar(notas.Portes, d.Portes);
    // Only the stored sums carry a total; the one from the lines stays 0 and is worked out further
    // down.
    sumar(notas.ImporteTotal, d.ImporteTotal);
    sumar(notas.ImpRetencion, d.ImpRetencion);
    sumar(notas.TotalTasas, d.TotalTasas);
    sumar(notas.TotalIvaTasas, d.TotalIvaTasas);
    sumar(notas.TotalRecargoTasas, d.TotalRecargoTasas);
  }

  const TSumas& s = opciones.AjustarDecimales ? notas : lineas;
  f.ImporteDto = s.ImporteDto;
  f.ImporteRecFinanciero = s.ImporteRecFinanciero;
  f.Base = s.Base;
  f.CuantiaIva = s.CuantiaIva;
  f.CuantiaRecargo = s.CuantiaRecargo;
  f.Portes = s.Portes;
  f.ImporteTotal = s.ImporteTotal;
  f.ImpRetencion = s.ImpRetencion;
  f.TotalTasas = s.TotalTasas;
  f.TotalIvaTasas = s.TotalIvaTasas;
  f.TotalRecargoTasas = s.TotalRecargoTasas;
  // These are brought to two decimals whatever NDecimales says; the discount and the carriage are
  // left as summed.
  for (double* x : {&f.Base, &f.CuantiaIva, &f.CuantiaRecargo, &f.ImporteRecFinanciero, &f.ImpRetencion, &f.TotalTasas,
                    &f.TotalIvaTasas, &f.TotalRecargoTasas})
    R2(*x);

  // What the total holds besides base, VAT and surcharge; withholding lowers it.
  const double k =
      (V(f.ImporteRecFinanciero) - f.ImpRetencion + f.TotalTasas + f.TotalIvaTasas + f.TotalRecargoTasas).Value();
  if (opciones.AjustarDecimales)
    R2(f.ImporteTotal);
  else
    f.ImporteTotal = (V(f.Base) + f.CuantiaIva + f.CuantiaRecargo + k).Value();
  // Gives one part of the total as what remains after the other two and k, with the discount added
  // back.
  const auto resto = [&](double a, double b) {
    return (V(f.ImporteTotal) + f.ImporteDto - a - b - k).Value();
  };
  // With base 100, VAT 21, discount 10 and nothing else, the total is 121, the base becomes 121 +
  // 10 - 21 = 110 and the subtotal 100. VAT and surcharge are then derived from the new base, so
  // the parts agree with the total; the base has to come first.
  f.Base = resto(f.CuantiaIva, f.CuantiaRecargo);
  f.Subtotal = (V(f.Base) - f.ImporteDto).Value();
  f.CuantiaIva = resto(f.Base, f.CuantiaRecargo);
  f.CuantiaRecargo = resto(f.Base, f.CuantiaIva);
  NotificarCambio();
}
