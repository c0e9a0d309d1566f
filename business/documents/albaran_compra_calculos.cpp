// The purchase delivery note's computations and what it applies: totals, stock
// booking, the served state of the orders it refers to, renumbering and a line's
// cascaded discounts.
//
// Totals are computed as the ERP computes them with the thread rounding upward:
// every operation rounds toward +infinity (directed_rounding.h), and r(x), the
// rounding to cents half away from zero, is the whole part of x / 0.01 ± 0.5
// times 0.01 in extended precision, narrowed to double upward. The direction is
// carried by the values; the thread's environment is never touched.
#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "business/catalogue/almacen.h"
#include "business/catalogue/articulo.h"
#include "business/catalogue/conjunto_desgloses.h"
#include "business/catalogue/desglose.h"
#include "business/catalogue/iva.h"
#include "business/catalogue/pack.h"
#include "business/catalogue/stock.h"
#include "business/core/bloqueo.h"
#include "business/documents/albaran_compra.h"
#include "business/documents/almacenes_lineas.h"
#include "business/documents/pedido_compra.h"
#include "business/documents/propuesta_compra.h"
#include "business/documents/renumeracion_almacen.h"
#include "business/parties/proveedor.h"

namespace {

constexpr RoundingDirection kArriba = RoundingDirection::Upward;
using R = DirectedDouble;
using RL = DirectedLongDouble;

// `x` as a double, rounded upward.
double AlzarADoble(long double x) {
  double d = static_cast<double>(x);
  // The cast rounds to nearest and can land below `x`; one step to the next double restores the
  // upward rule, so the result is never less than `x`.
  if (static_cast<long double>(d) < x) d = std::nextafter(d, HUGE_VAL);
  return d;
}

// r(x): cents, half away from zero, every step upward.
double RedondearCentimos(double x) {
  // The half is added with the sign of `x` because the truncation that follows goes toward zero.
  // 2.346 gives 234.6, then 235.1, then 235, so 2.35; -2.346 gives -235.1, then -235, so -2.35.
  // Adding +0.5 to a negative would round it the wrong way.
  const RL escala = RL(x, kArriba) / 0.01L;
  const RL desplazado = x >= 0 ? escala + 0.5L : escala - 0.5L;
  return AlzarADoble((RL(std::trunc(desplazado.Value()), kArriba) * 0.01L).Value());
}

R Arriba(double x) { return R(x, kArriba); }

}  // namespace

// Sums the lines first, then applies the header's discount, financial surcharge and special tax,
// then adds freight, and only at the end rounds and stores. The order matters: freight joins after
// the discount and is therefore not discounted. Everything is accumulated in locals and copied to
// the header in one block, except a few fields that the final sum reads back from the header.
void TAlbaranCompra::CalcularTotales(TIBQuery&) {
  NotificarCalcularTotales();
  TDatosEntradaAlmacen& d = Datos();
  const TDatosProveedor& proveedor = GetProveedor().Datos();

  R totalBase = Arriba(0), totalIva = Arriba(0), totalRecargo = Arriba(0);
  R ivaTasas = Arriba(0), recargoTasas = Arriba(0), retencion = Arriba(0), tasas = Arriba(0);
  std::int64_t bultos = 0;
  for (int i = 0; i < Lineas().GetCount(); ++i) {
    TLineaAlmacen& linea = Lineas().GetItem(i);
    TDatosLineaAlmacen& l = linea.Datos();
    // Line numbers are reset to the position in the list, from 0, so every recalculation closes
    // gaps left by inserted or removed lines.
    l.NumLin = i;
    // The header's warehouse code is imposed on each line before its amounts are computed; a
    // different code set on a line does not survive this call.
    linea.GetAlmacen().Datos().Almacen = GetAlmacen().Datos().Almacen;
    linea.CalcularImportes();
    bultos += l.BultosLin;
    // Base, VAT and surcharge are rounded line by line, so the totals add up what each line shows:
    // two lines of 1.004 give 2.00, not 2.01. The fee and retention amounts below are added
    // unrounded.
    totalBase += RedondearCentimos(l.ImporteTotal);
    totalIva += RedondearCentimos(l.ImporteIva);
    totalRecargo += RedondearCentimos(l.ImporteRecargo);
    ivaTasas += l.Comercial->ImpIvaTasas;
    recargoTasas += l.Comercial->ImpRecargoTasas;
    retencion += l.Comercial->ImpRetencion;
    tasas += l.Comercial->ImporteTasas;
  }
  // When the lines count no packages, the header keeps the number it already had.
  if (bultos > 0) d.NumBultos = static_cast<std::int32_t>(bultos);
  if (proveedor.TipoRetencion != 5) totalBase += retencion;
  // The fees leave the base here, so that the header discount and the percentages below do not
  // touch them; they come back whole in the final sum through `TotalTasas`.
  totalBase -= tasas;

  R subtotal = totalBase;
  // The discount comes off first and the two percentages after it apply to what remains. With a
  // base of 200, a 10 % discount and a 5 % financial surcharge, `importeDto` is 20, `subtotal` 180
  // and `recFinanciero` 9.
  R importeDto = subtotal * d.PorDto / 100.0;
  subtotal -= importeDto;
  R recFinanciero = subtotal * d.PorRecFinanciero / 100.0;
  const R impEspecial = subtotal * d.PorImpEspecial / 100.0;
  totalBase -= totalBase * d.PorDto / 100.0;
  // VAT and surcharge are lowered by the discount percentage instead of being worked out again
  // from the rates, since lines may carry different ones: 42 of VAT with a 10 % discount becomes
  // 37.8.
  totalIva -= totalIva * d.PorDto / 100.0;
  totalRecargo -= totalRecargo * d.PorDto / 100.0;

  R ivaPortes = Arriba(0), recPortes = Arriba(0);
  // Freight is taxed apart from the lines, with its own VAT object, and carries no tax when
  // `TipoIva` is 2. Freight of 10 at 21 % adds 2.10 of VAT; the surcharge is added only for
  // `TipoIva` 3 or a series with `ConRecargo`.
  if (proveedor.TipoIva != 2) {
    ivaPortes = Arriba(d.Portes) * GetIvaPortes().Datos().PorIva / 100.0;
    d.ImpIvaImpEspecial = (impEspecial * GetIvaImpEspecial().Datos().PorIva / 100.0).Value();
    if (proveedor.TipoIva == 3 || GetSerie().Datos().ConRecargo) {
      recPortes = Arriba(d.Portes) * GetIvaPortes().Datos().PorRec / 100.0;
      d.RecImpEspecial = (impEspecial * GetIvaImpEspecial().Datos().PorRec / 100.0).Value();
    }
  }
  R impRetencion = retencion;
  d.TotalTasas = tasas.Value();
  totalBase += d.Portes;
  totalIva += ivaPortes;
  totalRecargo += recPortes;
  // The base already took in the full retention and was discounted with it, so this reduces only
  // the separate figure stored in the header.
  impRetencion -= impRetencion * d.PorDto / 100.0;

  R total = Arriba(0);
  // In this branch the main parts are rounded before they are added, so the total agrees with the
  // rounded figures stored beside it; fee taxes and special tax enter unrounded. The other branch
  // totals only base and financial surcharge, clears VAT and surcharge, and rounds nothing to
  // cents.
  if (proveedor.Cee != 'S' && proveedor.TipoOper != "04") {
    subtotal = Arriba(RedondearCentimos(subtotal.Value()));
    totalBase = Arriba(RedondearCentimos(totalBase.Value()));
    totalIva = Arriba(RedondearCentimos(totalIva.Value()));
    totalRecargo = Arriba(RedondearCentimos(totalRecargo.Value()));
    recFinanciero = Arriba(RedondearCentimos(recFinanciero.Value()));
    importeDto = Arriba(RedondearCentimos(importeDto.Value()));
    total = totalBase + totalIva + totalRecargo + recFinanciero + d.TotalTasas + ivaTasas + recargoTasas +
            impEspecial + d.ImpIvaImpEspecial + d.RecImpEspecial;
  } else {
    total = totalBase + recFinanciero;
    totalIva = Arriba(0);
    totalRecargo = Arriba(0);
  }

  d.TotalBase = totalBase.Value();
  d.TotalIva = totalIva.Value();
  d.TotalRecargo = totalRecargo.Value();
  d.TotalIvaTasas = ivaTasas.Value();
  d.TotalRecargoTasas = recargoTasas.Value();
  d.Subtotal = subtotal.Value();
  d.ImporteDto = importeDto.Value();
  d.ImporteRecFinanciero = recFinanciero.Value();
  d.TotalImpEspecial = impEspecial.Value();
  d.IvaPortes = ivaPortes.Value();
  d.RecPortes = recPortes.Value();
  d.ImpRetencion = impRetencion.Value();
  d.ImporteTotal = total.Value();
  NotificarCambio();
}

int TAlbaranCompra::GuardarEstadoStock(TIBSQL& sql) {
  return EscribirParcial(sql, TEscrituraParcial::Stock);
}

void TAlbaranCompra::ActualizarStock(TIBSQL& sql) {
  // The flag is what makes booking happen once: a second call returns here, and undoing requires
  // it set. Changing it elsewhere without moving stock would make the next call book twice or not
  // at all.
  if (Datos().Stock || !Datos().AfectaStock) return;
  MoverStockNota(sql, 1);
}

void TAlbaranCompra::DeshacerStock(TIBSQL& sql) {
  if (!Datos().Stock || !Datos().AfectaStock) return;
  MoverStockNota(sql, -1);
}

// Booking (signo 1) raises the stock of each line's warehouse by the received
// units and creates the warehouse and breakdown rows it lacks; undoing (-1)
// lowers it by the same amounts and creates nothing. A line books through its
// shared article, but one whose selected breakdown gets its rows and stock here,
// or whose article gets its warehouse row, which change (or bind) its own copy;
// and through one warehouse object per code.
void TAlbaranCompra::MoverStockNota(TIBSQL& sql, int signo) {
  ExigirEscritura(sql);
  TIBQuery aux(sql.Database(), sql.Transaction());
  if (!ExisteDocumento(aux)) return;
  // Recomputing first renumbers the lines and gives each one the header's warehouse before the
  // walk asks for its warehouse object.
  CalcularTotales(aux);
  const bool reservar = signo > 0;
  SinConflicto(GetDescripcion(), [&] {
    TAlmacenesLineas almacenes(GetAlmacen());
    for (int i = 0; i < Lineas().GetCount(); ++i) {
      TLineaAlmacen& linea = Lineas().GetItem(i);
      // Access through const reads the shared article without separating it; the non-const
      // `GetArticulo()` gives the line its own copy, so it is called only where the article is
      // about to change.
      const TArticulo& leido = std::as_const(linea).GetArticulo();
      if (!leido.Datos().AfectaStock) continue;
      const double cantidad = linea.Datos().Cantidad;
      TAlmacen& almacen = almacenes.De(linea);
      almacen.Datos().Sincronizado = false;
      const bool sinFila = reservar && !leido.ExisteEnAlmacen(aux, almacen.Datos().Almacen);
      TArticulo* propio =
          sinFila || leido.GetDesgloses().GetSeleccionado() != nullptr ? &linea.GetArticulo() : nullptr;
      const TArticulo& articulo = propio != nullptr ? *propio : std::as_const(linea).GetArticulo();
      if (sinFila) {
        // The warehouse object serves several lines, so it is tied to this line's article only
        // while the row is inserted and released straight after.
        almacen.SetArticulo(propio);
        almacen.InsertarArtAlmacen(sql);
        almacen.SetArticulo(nullptr);
      }
      TDesglose* desglose = propio != nullptr ? propio->GetDesgloses().GetSeleccionado() : nullptr;
      // `DescontarStock` subtracts, hence the minus sign: booking 3 units with a purchase factor
      // of 12 passes -36 and raises stock by 36, and undoing passes 36. A breakdown with fixed
      // values uses its own factor; one without them leaves the article's stock alone and moves
      // only the breakdown's, below.
      if (desglose == nullptr)
        almacen.DescontarStock(sql, articulo, -signo * (cantidad * articulo.Datos().FactorCompra));
      else if (desglose->TieneValoresFijos())
        almacen.DescontarStock(sql, articulo, -signo * (cantidad * desglose->Datos().FactorCompra));
      // A pack also moves its components: 2 packs with a component of factor 3 move 6 of that
      // component.
      if (const auto* pack = dynamic_cast<const TPack*>(linea.GetKit())) {
        for (int c = 0; c < pack->GetCountComponentes(); ++c) {
          const TArticulo& componente = pack->GetComponente(c);
          almacen.DescontarStock(sql, componente, -signo * (componente.Datos().Factor * cantidad));
        }
      }
      if (desglose == nullptr) continue;
      if (reservar) {
        // The breakdown row and its stock row must be there before the quantity is applied to them
        // below; an existing stock row is loaded rather than created again.
        if (!desglose->Existe(aux)) desglose->Insertar(sql);
        if (desglose->TieneValoresFijos()) {
          if (desglose->ExisteEnAlmacen(aux, almacen)) {
            desglose->CargarStock(aux);
          } else {
            auto stock = std::make_unique<TStock>();
            stock->GetAlmacen().Datos().Almacen = almacen.Datos().Almacen;
            desglose->AgregarStock(std::move(stock)).Insertar(sql);
          }
        }
      }
      desglose->DescontarStock(sql, almacen, -signo * (cantidad * desglose->Datos().FactorCompra));
    }
    return 0;
  });
  // The flag changes only once the whole walk has finished; an exception inside it leaves the flag
  // as it was. It is then written with the caller's statement, so a rollback undoes stock and
  // stored flag together.
  Datos().Stock = reservar;
  NotificarCambio();
  GuardarEstadoStock(sql);
}

void TAlbaranCompra::CargarPedidosReferenciados(TIBSQL& sql, std::vector<std::unique_ptr<TPedidoCompra>>& lista) {
  CargarReferenciados(sql, kTipoPedido, lista);
}

void TAlbaranCompra::CargarPropuestasReferenciadas(TIBSQL& sql,
                                                  std::vector<std::unique_ptr<TPropuestaCompra>>& lista) {
  CargarReferenciados(sql, kTipoPresupuesto, lista);
}

int TAlbaranCompra::ActualizarServidoPedidos(TIBSQL& sql, std::vector<std::unique_ptr<TPedidoCompra>>& lista) {
  return ActualizarServido(sql, lista);
}

int TAlbaranCompra::ActualizarNumeracion(TIBSQL& sql, std::int32_t serieAnterior, std::int32_t numeroAnterior) {
  SetNuevo(false);
  SetModificado(false);
  return RenumerarDocumentoAlmacen(sql, *this, serieAnterior, numeroAnterior);
}

// Each discount applies to what the earlier ones left, so the four statements must keep their
// order: each reads the amounts just stored. A gross of 100 with 10, 5, 2 and 1 % gives 10, 4.50,
// 1.71 and 0.8379.
void TAlbaranCompra::CalcularDescuentosLinea(TLineaAlmacen& linea) const {
  TDatosLineaAlmacen& l = linea.Datos();
  const double bruto = l.Precio * l.Cantidad;
  l.ImpDto = bruto * l.Dto / 100;
  l.Comercial.Poner(&TDatosComercialesLinea::ImpDto2, (bruto - l.ImpDto) * l.Comercial->Dto2 / 100);
  l.Comercial.Poner(&TDatosComercialesLinea::ImpDto3, (bruto - l.ImpDto - l.Comercial->ImpDto2) * l.Comercial->Dto3 / 100);
  l.Comercial.Poner(&TDatosComercialesLinea::ImpDto4, (bruto - l.ImpDto - l.Comercial->ImpDto2 - l.Comercial->ImpDto3) * l.Comercial->Dto4 / 100);
}
