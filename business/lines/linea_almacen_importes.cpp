// The amounts of a warehouse line. CalcularImportes rounds each operation away
// from zero in the direction its quantity chooses, as the ERP computes these
// amounts, carrying the direction in its values (directed_rounding.h) instead of
// setting it on the thread: nothing of it outlives the call.
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "business/catalogue/magnitud.h"
#include "business/lines/linea_almacen.h"
#include "business/parties/cliente.h"
#include "business/parties/proveedor.h"

namespace {

using R = DirectedDouble;

// The division is itself a directed operation, so the rate is already rounded the chosen way
// before it multiplies an amount.
R Porcentaje(double p, RoundingDirection direccion) { return R(p, direccion) / 100.0; }

// The whole part of `x` as a 32-bit integer, cut toward zero (0 for a value
// that is no number, the nearest bound beyond the range).
double Truncar32(double x) {
  // Infinity gives 0 as well as NaN, so an infinite quotient does not turn into one of the bounds
  // below.
  if (!std::isfinite(x)) return 0;
  const double t = std::trunc(x);
  if (t > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (t < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return t;
}

}  // namespace

// The ordered or served quantity replaces Cantidad only when it is above zero. An order with
// Cantidad 10 and CantPedida 0 gives 10, with CantPedida 4 it gives 4. Without a document, or with
// another document type, the result is 0.
double TLineaAlmacen::CantidadSegunTipo() const {
  const TDocumentoAlmacenLinea* documento = Documento();
  if (documento == nullptr) return 0;
  const TDatosLineaAlmacen& d = Datos();
  switch (documento->ClaveTipo()) {
    case TDocumentoAlmacenLinea::kTipoPresupuesto: return d.Cantidad;
    case TDocumentoAlmacenLinea::kTipoPedido: return d.CantPedida > 0 ? d.CantPedida : d.Cantidad;
    case TDocumentoAlmacenLinea::kTipoAlbaran: return d.CantServida > 0 ? d.CantServida : d.Cantidad;
    default: return 0;
  }
}

bool TLineaAlmacen::PorCajas() const {
  const TMagnitud* magnitud = GetArticulo().GetMagnitud();
  return magnitud != nullptr && magnitud->Datos().PorCajas;
}

// The factor of the selected desglose replaces the article's outright; the two are not multiplied.
// A line without a document gets 1, which leaves quantities as they are.
double TLineaAlmacen::FactorLado() const {
  if (Documento() == nullptr) return 1;
  const TDesglose* desglose = GetArticulo().GetDesgloses().GetSeleccionado();
  if (EsCompra()) return desglose != nullptr ? desglose->Datos().FactorCompra : GetArticulo().Datos().FactorCompra;
  return desglose != nullptr ? desglose->Datos().Factor : GetArticulo().Datos().Factor;
}

// Without a selected desglose the result is 1, so callers can multiply by it unconditionally.
double TLineaAlmacen::FactorFormula() const {
  const TDesglose* desglose = GetArticulo().GetDesgloses().GetSeleccionado();
  return desglose != nullptr ? desglose->EvaluarFormulaStock() : 1;
}

// Works from Cantidad itself, not from the ordered or served quantity that CantidadSegunTipo may
// choose. The formula comes first and the box factor second, and only the box step rounds to 2
// decimals: Cantidad 3 with a formula of 2 and a factor of 1.5 gives 6 and then 9.
double TLineaAlmacen::CantidadUnidades(RoundingDirection direccion) const {
  R u(Datos().Cantidad, direccion);
  const TDesglose* desglose = GetArticulo().GetDesgloses().GetSeleccionado();
  if (!GetArticulo().Datos().FormulaStock.empty() && desglose != nullptr) u = desglose->EvaluarFormulaStock() * u;
  if (PorCajas() && Documento() != nullptr) u = Redondear(u * FactorLado(), 2);
  return u.Value();
}

// Stores the box count in the line besides returning it, and clears it when the article is not
// sold by boxes. Incomplete boxes are dropped: Cantidad 2.5 with a factor of 12 and no formula is
// 30 units, and 30 / 12 = 2.5 is cut to 2.
double TLineaAlmacen::CalcularCajas(RoundingDirection direccion) {
  TDatosLineaAlmacen& d = Datos();
  if (!PorCajas()) {
    d.Cajas = 0;
    return 0;
  }
  const double unidades = CantidadUnidades(direccion);
  d.Cajas = Truncar32((R(unidades, direccion) / FactorLado()).Value());
  return d.Cajas;
}

// Reads the stored Base, so the amounts must have been calculated first for the commission to
// match the line.
double TLineaAlmacen::ComisionCalculada() const { return Datos().Base * Datos().PorComision / 100; }

// The state comes from comparing the two quantities: with Cantidad 10, a served 4 gives 2 and a
// served 10 gives 1. A served 12 fits no case and keeps the stored Servido.
std::int32_t TLineaAlmacen::ServidoCalculado() const {
  const TDatosLineaAlmacen& d = Datos();
  if (d.CantServida == 0) return 0;
  if (d.CantServida < d.Cantidad) return 2;
  if (d.CantServida == d.Cantidad) return 1;
  return d.Servido;
}

// Runs in a fixed order: rates, quantity, discounts and base, which need no document, and then the
// taxes, retention and total, which depend on the client or supplier. The sale branch returns on
// its own; what follows it is the purchase side.
void TLineaAlmacen::CalcularImportes() {
  TDatosLineaAlmacen& d = Datos();
  TDocumentoAlmacenLinea* documento = Documento();
  const double cantidad = CantidadSegunTipo();
  const RoundingDirection dir = DirectionAwayFromZero(cantidad);
  const auto pct = [dir](double p) { return Porcentaje(p, dir); };

  const TArticulo& articulo = std::as_const(*this).GetArticulo();
  // A line that is neither sale nor purchase has no tax record, and a sale article may lack one
  // too; the rates are then 0.
  const TIva* iva = EsVenta() ? articulo.GetIva() : EsCompra() ? &articulo.GetIvaCompra() : nullptr;
  d.Iva = iva != nullptr ? iva->Datos().PorIva : 0;
  d.Recargo = iva != nullptr ? iva->Datos().PorRec : 0;

  R q(cantidad, dir);
  if (PorCajas()) q = q * FactorLado();
  // Called for the box count it stores in the line; the amounts do not use its result.
  CalcularCajas(dir);
  R base = q * FactorFormula() * d.Precio;

  // The discounts start from the quantity in units, whatever quantity the amounts take.
  const R bruto = R(CantidadUnidades(dir), dir) * d.Precio;
  // The discounts are chained, each taken on what the earlier ones leave. A bruto of 1000 with 10,
  // 5 and 2 percent gives 100, then 45 on 900, then 17.1 on 855: 162.1 in all, where adding the
  // percentages would give 170.
  const R dto1 = bruto * pct(d.Dto);
  const R dto2 = (bruto - dto1) * pct(d.Comercial->Dto2);
  const R dto3 = (bruto - dto1 - dto2) * pct(d.Comercial->Dto3);
  const R dto4 = (bruto - dto1 - dto2 - dto3) * pct(d.Comercial->Dto4);
  const R importeDto = dto1 + dto2 + dto3 + dto4;
  d.ImpDto = dto1.Value();
  d.Comercial.Poner(&TDatosComercialesLinea::ImpDto2, dto2.Value());
  d.Comercial.Poner(&TDatosComercialesLinea::ImpDto3, dto3.Value());
  d.Comercial.Poner(&TDatosComercialesLinea::ImpDto4, dto4.Value());
  d.ImporteDto = importeDto.Value();
  base = base - importeDto;
  d.Base = base.Value();
  // Cleared before the return below and before the exempt cases, which write no tax amounts, so
  // that no tax from an earlier calculation remains.
  d.ImporteIva = d.ImporteRecargo = 0;
  d.Comercial.Poner(&TDatosComercialesLinea::ImpIvaTasas, 0);
  d.Comercial.Poner(&TDatosComercialesLinea::ImpRecargoTasas, 0);
  if (documento == nullptr) return;

  const bool serieConRecargo = documento->SerieConRecargo();
  const R tasas(d.Comercial->ImporteTasas, dir);
  if (EsVenta()) {
    const TOpcionesCalculo& opciones = documento->OpcionesCalculo();
    // Passes the amount through unchanged unless the document's options ask for rounding by line.
    const auto redondear = [&](R x) { return opciones.RedondearLineas ? Redondear(x, opciones.NDecimales) : x; };
    const TDatosCliente& cliente = documento->ClienteAlmacen()->Datos();
    // The base is rounded before anything is derived from it, so tax, margin and retention agree
    // with the base stored. With 2 decimals, 10.456 becomes 10.46, and 21 percent is taken on
    // 10.46, not on 10.456.
    base = redondear(base);
    d.Base = base.Value();
    R importeIva(0, dir);
    if (cliente.ExentoIva) {
      // The rates taken from the article are cleared too, so an exempt line does not keep a rate
      // beside a zero amount. The local importeIva stays 0 for the retention below.
      d.Iva = d.Recargo = 0;
      d.Comercial.Poner(&TDatosComercialesLinea::IvaTasas, 0);
      d.Comercial.Poner(&TDatosComercialesLinea::RecargoTasas, 0);
    } else {
      importeIva = redondear(base * pct(d.Iva));
      d.ImporteIva = importeIva.Value();
      const double ivaTasas = d.Comercial->IvaTasas;
      d.Comercial.Poner(&TDatosComercialesLinea::ImpIvaTasas,
                        redondear(ivaTasas > 0 ? tasas * pct(ivaTasas) : tasas.With(0)).Value());
      // Either the client or the document's series is enough to apply the surcharge. It is taken
      // on the base, not on the base plus VAT.
      if (cliente.ConRecargo || serieConRecargo) {
        d.ImporteRecargo = redondear(base * pct(d.Recargo)).Value();
        const double recargoTasas = d.Comercial->RecargoTasas;
        d.Comercial.Poner(&TDatosComercialesLinea::ImpRecargoTasas,
                          redondear(recargoTasas > 0 ? tasas * pct(recargoTasas) : tasas.With(0)).Value());
      } else {
        d.Recargo = 0;
        d.Comercial.Poner(&TDatosComercialesLinea::RecargoTasas, 0);
      }
    }
    // The margin over the cost of the quantity.
    const TDesglose* desglose = articulo.GetDesgloses().GetSeleccionado();
    // A cost of zero or less in the desglose counts as not set, and the article's cost is used.
    const double costeUnidad = desglose != nullptr && desglose->Datos().PrecioCoste > 0
                                   ? desglose->Datos().PrecioCoste
                                   : articulo.Datos().PrecioCoste;
    const R coste = q * costeUnidad;
    d.ImpMargen = (base - coste).Value();
    // The percentage is over the cost, not over the price: a base of 150 and a cost of 100 give 50
    // percent. A zero cost gives 0 instead of a division by zero.
    d.PorMargen = coste.Value() == 0 ? 0 : ((base - coste) / coste * 100.0).Value();
    // The series decides whether VAT enters the retention; the surcharge does not. With base 100,
    // VAT 21 and 15 percent, the retention is 18.15 on the total or 15 on the base.
    const R retencion = (documento->SerieRetSobreTotal() ? base + importeIva : base) * pct(d.Comercial->PorRetencion);
    d.Comercial.Poner(&TDatosComercialesLinea::ImpRetencion, retencion.Value());
    // The total of the line leaves out VAT and surcharge, which stay in their own fields.
    d.ImporteTotal = (base - retencion + tasas).Value();
    return;
  }

  // Purchase side: no fee, nothing rounded to NDecimales.
  const TDatosProveedor& proveedor = documento->ProveedorAlmacen()->Datos();
  // Clears the fee stored in the line, so the fee taxes below start from sinTasas and come out as
  // 0.
  d.Comercial.Poner(&TDatosComercialesLinea::ImporteTasas, 0);
  const R sinTasas(0, dir);
  R importeIva(0, dir), importeRecargo(0, dir);
  // A TipoIva of 2 drops both taxes; 3 adds the surcharge, as the document's series can also do.
  if (proveedor.TipoIva == 2) {
    d.Iva = d.Recargo = 0;
    d.Comercial.Poner(&TDatosComercialesLinea::IvaTasas, 0);
    d.Comercial.Poner(&TDatosComercialesLinea::RecargoTasas, 0);
  } else {
    importeIva = base * pct(d.Iva);
    d.ImporteIva = importeIva.Value();
    if (d.Comercial->IvaTasas > 0)
      d.Comercial.Poner(&TDatosComercialesLinea::ImpIvaTasas, (sinTasas * pct(d.Comercial->IvaTasas)).Value());
    if (proveedor.TipoIva == 3 || serieConRecargo) {
      importeRecargo = base * pct(d.Recargo);
      d.ImporteRecargo = importeRecargo.Value();
      if (d.Comercial->RecargoTasas > 0)
        d.Comercial.Poner(&TDatosComercialesLinea::ImpRecargoTasas, (sinTasas * pct(d.Comercial->RecargoTasas)).Value());
    } else {
      d.Recargo = 0;
      d.Comercial.Poner(&TDatosComercialesLinea::RecargoTasas, 0);
    }
  }
  // Here the retention is recorded but not subtracted: base 100 with VAT 21, no surcharge and 2
  // percent stores 2.42 and leaves a total of 100. For TipoOper "01" it is taken on price by
  // Cantidad, before discounts and factors.
  if (proveedor.TipoRetencion == 5) {
    const R retencion = proveedor.TipoOper != "01" ? (base + importeIva + importeRecargo) * pct(d.Comercial->PorRetencion)
                                                    : R(d.Precio, dir) * d.Cantidad * pct(d.Comercial->PorRetencion);
    d.Comercial.Poner(&TDatosComercialesLinea::ImpRetencion, retencion.Value());
    d.ImporteTotal = (base + sinTasas).Value();
  } else {
    const R retencion = base * pct(d.Comercial->PorRetencion);
    d.Comercial.Poner(&TDatosComercialesLinea::ImpRetencion, retencion.Value());
    d.ImporteTotal = (base - retencion + sinTasas).Value();
  }
}

// Uses plain double arithmetic, without direction, box factor or rounding by line, and leaves
// Cajas alone. Its results can therefore differ from those of CalcularImportes for the same line.
void TLineaAlmacen::RecalcularImportes(bool mantenerDto) {
  TDatosLineaAlmacen& d = Datos();
  TDocumentoAlmacenLinea* documento = Documento();
  const double q = CantidadSegunTipo();
  const TArticulo& articulo = std::as_const(*this).GetArticulo();
  const TIva* iva = EsVenta() ? articulo.GetIva() : EsCompra() ? &articulo.GetIvaCompra() : nullptr;
  d.Iva = iva != nullptr ? iva->Datos().PorIva : 0;
  d.Recargo = iva != nullptr ? iva->Datos().PorRec : 0;
  double base = FactorFormula() * q * d.Precio;
  // Each discount on the whole base, side by side.
  const auto descuento = [&](double dto, double impDto) { return (base - q * impDto) * (dto / 100) + q * impDto; };
  // When kept, ImpDto goes into the sum below exactly as it stands; the other three are
  // recalculated either way.
  if (!mantenerDto) d.ImpDto = descuento(d.Dto, d.ImpDto);
  d.Comercial.Poner(&TDatosComercialesLinea::ImpDto2, descuento(d.Comercial->Dto2, d.Comercial->ImpDto2));
  d.Comercial.Poner(&TDatosComercialesLinea::ImpDto3, descuento(d.Comercial->Dto3, d.Comercial->ImpDto3));
  d.Comercial.Poner(&TDatosComercialesLinea::ImpDto4, descuento(d.Comercial->Dto4, d.Comercial->ImpDto4));
  d.ImporteDto = d.ImpDto + d.Comercial->ImpDto2 + d.Comercial->ImpDto3 + d.Comercial->ImpDto4;
  // The lambda holds base by reference, so this subtraction must come after all four discounts or
  // the later ones would see a reduced base.
  base -= d.ImporteDto;
  d.Base = base;
  d.ImporteIva = d.ImporteRecargo = 0;
  if (documento == nullptr) return;

  bool exento, conRecargo;
  if (EsVenta()) {
    const TDatosCliente& cliente = documento->ClienteAlmacen()->Datos();
    exento = cliente.ExentoIva;
    conRecargo = cliente.ConRecargo || documento->SerieConRecargo();
  } else {
    // Any line that is not a sale is handled as a purchase here and needs a supplier in its
    // document.
    const TDatosProveedor& proveedor = documento->ProveedorAlmacen()->Datos();
    exento = proveedor.TipoIva == 2;
    conRecargo = proveedor.TipoIva == 3 || documento->SerieConRecargo();
  }
  if (exento) {
    d.Iva = d.Recargo = 0;
  } else {
    d.ImporteIva = base * (d.Iva / 100);
    if (conRecargo)
      d.ImporteRecargo = base * (d.Recargo / 100);
    else
      d.Recargo = 0;
  }
  if (EsVenta()) {
    const TDesglose* desglose = articulo.GetDesgloses().GetSeleccionado();
    const double costeUnidad = desglose != nullptr && desglose->Datos().PrecioCoste > 0
                                   ? desglose->Datos().PrecioCoste
                                   : articulo.Datos().PrecioCoste;
    const double coste = q * costeUnidad;
    d.ImpMargen = base - coste;
    d.PorMargen = coste == 0 ? 0 : (base - coste) / coste * 100;
  }
  // The retention is not recalculated: the amount already stored in the line is subtracted as it
  // is.
  d.ImporteTotal = base - d.Comercial->ImpRetencion;
}
