// TAlbaranVenta's amounts, stock movement, customer rebates and loyalty points.
//
// The ERP computes the totals with the processor's rounding direction set upward
// at the start, and set again for each line by the sign of its quantity; every
// sum after the lines runs in the direction the last line left. Here the
// direction is a value the computation carries (directed_rounding.h): the
// results are those of the hardware modes, bit for bit, and the thread's
// environment is never touched, also when a line's computation throws.
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "business/catalogue/almacen.h"
#include "business/catalogue/articulo.h"
#include "business/catalogue/conjunto_desgloses.h"
#include "business/catalogue/desglose.h"
#include "business/catalogue/iva.h"
#include "business/catalogue/kit.h"
#include "business/catalogue/magnitud.h"
#include "business/catalogue/marca.h"
#include "business/catalogue/subfamilia.h"
#include "business/catalogue/familia.h"
#include "business/core/bloqueo.h"
#include "business/documents/albaran_venta.h"
#include "business/documents/almacenes_lineas.h"
#include "business/documents/reglas_venta.h"
#include "business/parties/cliente.h"
#include "platform/rtl/directed_rounding.h"
#include "platform/rtl/text_helpers.h"

namespace {

using DD = DirectedDouble;

// Null when the line has no breakdown selected; the callers then use the article's own factor and
// cost.
TDesglose* Seleccionado(const TLineaAlmacen& linea) { return linea.GetArticulo().GetDesgloses().GetSeleccionado(); }

}  // namespace

// Adds the lines up in local accumulators and writes the document's amounts after the loop, so an
// exception out of a line leaves the previous totals in place. Discount, shipping, optional
// rounding and grand total follow in that order, each working on what the step before left.
void TAlbaranVenta::CalcularTotales(TIBQuery&) {
  TDatosAlbaranVenta& d = Datos();
  NotificarCalcularTotales();
  const TOpcionesCalculo& opciones = Opciones();
  RoundingDirection dir = RoundingDirection::Upward;
  // `dir` is captured by reference, so each V() made after a line changes the direction rounds the
  // new way. A capture by value would keep every sum rounding upward.
  const auto V = [&dir](double x) { return DD(x, dir); };

  double totalBase = 0, totalIva = 0, totalRecargo = 0, totalIvaTasas = 0, totalRecargoTasas = 0;
  double coste = 0, retencion = 0, tasas = 0;
  std::int32_t bultos = 0;
  // Each of the line's tax amounts, rounded first when the totals are.
  const auto sumando = [&](double x) {
    return opciones.RedondearTotales ? Redondear(x, opciones.NDecimales, dir) : x;
  };
  for (int i = 0; i < Lineas().GetCount(); ++i) {
    TLineaAlmacen& linea = Lineas().GetItem(i);
    TDatosLineaAlmacen& l = linea.Datos();
    // Lines are renumbered from 0 by position on each calculation.
    l.NumLin = i;
    linea.CalcularImportes();
    bultos += l.BultosLin;
    const TArticulo& articulo = std::as_const(linea).GetArticulo();
    const TDesglose* desglose = Seleccionado(linea);
    // The quantity is scaled in the direction the line's own amounts left.
    double q = l.Cantidad;
    // With PorCajas the quantity is multiplied by a factor, the selected breakdown's before the
    // article's: 3 with factor 12 gives q = 36. q feeds the cost and the rounding direction, not
    // the line's amounts.
    if (articulo.GetMagnitud() != nullptr && articulo.GetMagnitud()->Datos().PorCajas)
      q = directed::Mul(q, desglose != nullptr ? desglose->Datos().Factor : articulo.Datos().Factor,
                        DirectionAwayFromZero(l.Cantidad));
    // Must come before the sums below, which read it through V. A document without lines keeps
    // Upward to the end.
    dir = DirectionAwayFromZero(q);
    // A breakdown's cost of zero or less counts as not set, and the article's is used.
    const double c = desglose != nullptr && desglose->Datos().PrecioCoste > 0 ? desglose->Datos().PrecioCoste
                                                                              : articulo.Datos().PrecioCoste;
    totalBase = (V(totalBase) + l.ImporteTotal).Value();
    coste = (V(coste) + V(c) * q).Value();
    totalIva = (V(totalIva) + sumando(l.ImporteIva)).Value();
    totalRecargo = (V(totalRecargo) + sumando(l.ImporteRecargo)).Value();
    totalIvaTasas = (V(totalIvaTasas) + sumando(l.Comercial->ImpIvaTasas)).Value();
    totalRecargoTasas = (V(totalRecargoTasas) + sumando(l.Comercial->ImpRecargoTasas)).Value();
    retencion = (V(retencion) + l.Comercial->ImpRetencion).Value();
    tasas = (V(tasas) + l.Comercial->ImporteTasas).Value();
  }
  // A sum of zero keeps the number of packages the document already had.
  if (bultos > 0) d.NumBultos = bultos;

  // Retention is added back and fees are taken out, to be applied again in ImporteTotal: lines of
  // 100 with retention 15 and fees 2 give a base of 113.
  totalBase = (V(totalBase) + retencion - tasas).Value();
  d.Subtotal = totalBase;
  // Subtotal holds the amount before discount here and the discounted one from the next line on.
  // With 200 and 10%, ImporteDto is 20 and Subtotal 180; a financial surcharge of 5% is then 9,
  // taken on the 180.
  d.ImporteDto = (V(d.Subtotal) * d.PorDto / 100.0).Value();
  d.Subtotal = (V(d.Subtotal) - d.ImporteDto).Value();
  d.ImporteRecFinanciero = (V(d.Subtotal) * d.PorRecFinanciero / 100.0).Value();
  // Applies the document discount to the base and the lines' taxes: a tax of 42 at 10% becomes
  // 37.8. The fees and the taxes on them do not pass through it.
  const auto sinDto = [&](double x) { return (V(x) - V(x) * d.PorDto / 100.0).Value(); };
  totalBase = sinDto(totalBase);
  totalIva = sinDto(totalIva);
  totalRecargo = sinDto(totalRecargo);
  d.ImpMargen = (V(d.Subtotal) - coste).Value();
  // The percentage is taken over cost: a Subtotal of 180 with a cost of 120 gives a margin of 60
  // and 50%. A zero cost yields 100 instead of a division by zero.
  d.PorMargen = coste == 0 ? 100 : ((V(d.Subtotal) - coste) * 100.0 / coste).Value();

  // Cleared first, so that a customer exempt from VAT keeps no shipping tax from an earlier
  // calculation.
  d.IvaPortes = 0;
  d.RecPortes = 0;
  const TCliente& cliente = GetCliente();
  if (!cliente.Datos().ExentoIva) {
    d.IvaPortes = (V(d.Portes) * GetIvaPortes().Datos().PorIva / 100.0).Value();
    // Either the customer or the series is enough to charge the surcharge on shipping.
    if (cliente.Datos().ConRecargo || GetSerie().Datos().ConRecargo)
      d.RecPortes = (V(d.Portes) * GetIvaPortes().Datos().PorRec / 100.0).Value();
  }
  // Shipping joins the totals after the discount, which therefore does not reduce it. Subtotal and
  // the margin leave it out.
  totalBase = (V(totalBase) + d.Portes).Value();
  totalIva = (V(totalIva) + d.IvaPortes).Value();
  totalRecargo = (V(totalRecargo) + d.RecPortes).Value();
  d.ImpRetencion = (V(retencion) - V(retencion) * d.PorDto / 100.0).Value();
  d.TotalTasas = tasas;
  if (opciones.RedondearTotales) {
    // These six amounts are rounded in place to 2 decimals, whatever NDecimales says; that setting
    // applies to each line's taxes. The margin was already computed from the unrounded Subtotal.
    for (double* x : {&d.Subtotal, &totalBase, &totalIva, &totalRecargo, &d.ImporteRecFinanciero, &d.ImporteDto})
      *x = Redondear(*x, 2, dir);
  }
  d.TotalBase = totalBase;
  d.TotalIva = totalIva;
  d.TotalRecargo = totalRecargo;
  d.TotalIvaTasas = totalIvaTasas;
  d.TotalRecargoTasas = totalRecargoTasas;
  // The additions run left to right, and with directed rounding their order can change the last
  // bits of the result. A base of 180 with VAT of 37.8 and nothing else gives 217.8.
  d.ImporteTotal = (V(totalBase) + totalIva + totalRecargo + d.ImporteRecFinanciero - d.ImpRetencion + d.TotalTasas +
                    d.TotalIvaTasas + d.TotalRecargoTasas)
                       .Value();
  NotificarCambio();
}

// --- Stock and rebates -----------------------------------------------------------------

void TAlbaranVenta::ActualizarStock(TIBSQL& sql) {
  // The Stock flag makes booking happen once: a document already booked is left alone, and
  // DeshacerStock does the reverse check.
  if (Datos().Stock) return;
  MoverStockLineas(sql, 1);
}

void TAlbaranVenta::DeshacerStock(TIBSQL& sql) {
  if (!Datos().Stock) return;
  MoverStockLineas(sql, -1);
}

// `signo` is 1 to book and -1 to give back. The lines move first, then the flag is stored, then
// the rebates are applied or undone, all through the caller's transaction, which is not committed
// here.
void TAlbaranVenta::MoverStockLineas(TIBSQL& sql, int signo) {
  ExigirLecturaCompleta();
  ExigirTransaccionActiva(sql);
  TIBQuery query(sql.Database(), sql.Transaction());
  // A document that is not stored moves no stock and keeps its flag.
  if (!ExisteDocumento(query)) return;
  // Another transaction booking the same stock row: ERegistroOcupado, nothing kept.
  SinConflicto(GetDescripcion(), [&] { MoverLineas(sql, signo); });
  // Reached after all lines have moved: an exception out of MoverLineas leaves the flag as it was.
  Datos().Stock = signo > 0;
  Datos().Sincronizado = false;
  NotificarCambio();
  GuardarEstadoStock(sql);
  SinConflicto(GetDescripcion(), [&] { reglas_venta::Rapeles(*this, sql, signo > 0); });
}

void TAlbaranVenta::MoverLineas(TIBSQL& sql, int signo) {
  // The lines read their articles and warehouses: a shared article stays
  // shared, and the warehouses are one object per code.
  TAlmacenesLineas almacenes(GetAlmacen());
  for (int i = 0; i < Lineas().GetCount(); ++i) {
    TLineaAlmacen& linea = Lineas().GetItem(i);
    const TArticulo& articulo = std::as_const(linea).GetArticulo();
    // Skips the whole line, its kit's components included.
    if (!articulo.Datos().AfectaStock) continue;
    TAlmacen& almacen = almacenes.De(linea);
    const double cantidad = linea.Datos().Cantidad;
    almacen.Datos().Sincronizado = false;
    TDesglose* desglose = Seleccionado(linea);
    // Without a breakdown the article's factor applies: 5 with factor 12 books 60, and -60 when
    // undone. A breakdown with fixed values moves the article's stock by its own factor; one
    // without them moves nothing here, just its own stock below.
    if (desglose == nullptr)
      almacen.DescontarStock(sql, articulo, cantidad * articulo.Datos().Factor * signo);
    else if (desglose->TieneValoresFijos())
      almacen.DescontarStock(sql, articulo, cantidad * desglose->Datos().Factor * signo);
    // Components move in addition to the line's article: a component with factor 2 on a line of 3
    // moves 6. The line's own factor plays no part.
    if (const TKit* kit = linea.GetKit()) {
      for (int k = 0; k < kit->GetCountComponentes(); ++k) {
        const TArticulo& componente = kit->GetComponente(k);
        almacen.DescontarStock(sql, componente, componente.Datos().Factor * cantidad * signo);
      }
    }
    // The same warehouse object can serve several lines, so its article is cleared before the
    // breakdown books and the next line uses it.
    almacen.SetArticulo(nullptr);
    if (desglose != nullptr) desglose->DescontarStock(sql, almacen, cantidad * desglose->Datos().Factor * signo);
  }
}

int TAlbaranVenta::GuardarEstadoStock(TIBSQL& sql) { return EscribirParcial(sql, TEscrituraParcial::Stock); }

void TAlbaranVenta::AplicarRapeles(TIBSQL& sql) { reglas_venta::Rapeles(*this, sql, true); }

void TAlbaranVenta::DeshacerRapeles(TIBSQL& sql) { reglas_venta::Rapeles(*this, sql, false); }

// --- Loyalty points ----------------------------------------------------------------------

void TAlbaranVenta::CalcularPuntosTarjeta(TIBSQL& sql) {
  TDatosAlbaranVenta& d = Datos();
  if (d.TfideNumero.empty()) return;
  std::int32_t canjeados = 0;
  for (int i = 0; i < Lineas().GetCount(); ++i) canjeados += Lineas().GetItem(i).Datos().TPV->TfidePuntosCanjeados;
  // Redeemed points are stored as a negative movement: 120 redeemed gives -120, and such a
  // document earns no points.
  d.TfideMovPuntos = -canjeados;
  if (d.TfideMovPuntos != 0) return;
  TIBQuery query(sql.Database(), sql.Transaction());
  if (!reglas_venta::SumarPuntosTarjeta(*this, d.TfideNumero, query)) return;
  // The handler is detached before the totals are computed again and is not put back here.
  SetOnCalcularTotales(nullptr);
  CalcularTotales(query);
}

std::vector<TLineaPuntos> TAlbaranVenta::LineasPuntos() const {
  std::vector<TLineaPuntos> lineas;
  lineas.reserve(static_cast<std::size_t>(Lineas().GetCount()));
  for (int i = 0; i < Lineas().GetCount(); ++i) {
    const TLineaAlmacen& linea = Lineas().GetItem(i);
    const TDatosLineaAlmacen& l = linea.Datos();
    const TArticulo& a = linea.GetArticulo();
    // Needs each line's article to have its subfamily loaded. The amount includes VAT, surcharge
    // and the fees' taxes, added without directed rounding.
    lineas.push_back({a.Datos().Articulo, a.GetSubFamilia()->Datos().SubFamilia, a.GetMarca().Datos().Marca,
                      l.ImporteTotal + l.ImporteIva + l.Comercial->ImpIvaTasas + l.ImporteRecargo + l.Comercial->ImpRecargoTasas});
  }
  return lineas;
}

// Each discount applies to what the earlier ones left, so each amount must be stored before the
// next is computed. A gross of 100 with four discounts of 10% gives 10, 9, 8.1 and 7.29.
void TAlbaranVenta::CalcularDescuentosLinea(TLineaAlmacen& linea) {
  TDatosLineaAlmacen& l = linea.Datos();
  const double g = l.Precio * l.Cantidad;
  l.ImpDto = g * l.Dto / 100;
  l.Comercial.Poner(&TDatosComercialesLinea::ImpDto2, (g - l.ImpDto) * l.Comercial->Dto2 / 100);
  l.Comercial.Poner(&TDatosComercialesLinea::ImpDto3, (g - l.ImpDto - l.Comercial->ImpDto2) * l.Comercial->Dto3 / 100);
  l.Comercial.Poner(&TDatosComercialesLinea::ImpDto4, (g - l.ImpDto - l.Comercial->ImpDto2 - l.Comercial->ImpDto3) * l.Comercial->Dto4 / 100);
}
