// The repair order's totals and its stock booking. The totals run upward, each
// operation rounded toward +infinity by the directed helpers, so that nothing
// is set on the thread and a failure half-way leaves it as it was; two-decimal
// roundings are RedondearProduccion's, halves away from zero.
#include <string>

#include "business/catalogue/almacen.h"
#include "business/catalogue/articulo.h"
#include "business/core/bandera_mientras.h"
#include "business/core/bloqueo.h"
#include "business/lines/movimiento_stock.h"
#include "business/production/filas_linea_produccion.h"
#include "business/production/orden_reparacion.h"
#include "business/production/redondeo_produccion.h"
#include "business/production/reserva_pasos.h"
#include "business/production/trabajo_reparacion.h"

namespace {

constexpr RoundingDirection kArriba = RoundingDirection::Upward;
using R = DirectedDouble;

double Redondeado(R x) { return RedondearProduccion(x.Value(), kArriba); }

// The running sums of the lines.
struct TSumas {
  R descuento{0, kArriba};
  R iva{0, kArriba};
  R recargo{0, kArriba};
};

template <class Lista>
void SumarCostes(const Lista& lista, TSumas& sumas, R& descuento) {
  for (const auto& l : lista) {
    const TDatosLineaCoste& d = l->Datos();
    descuento = descuento + R(d.Cantidad, kArriba) * d.VentaUd * d.PorDto / 100.0;
    sumas.iva = sumas.iva + d.ImporteIva;
    sumas.recargo = sumas.recargo + d.ImporteRecargo;
  }
}

}  // namespace

void TOrdenReparacion::CalcularTotales(TIBQuery&) {
  NotificarCalcularTotales();
  TDatosOrdenReparacion& d = Datos();
  R coste(0, kArriba), base(0, kArriba), tasas(0, kArriba), ivaTasas(0, kArriba), recargoTasas(0, kArriba);
  R mat(0, kArriba), maq(0, kArriba), mo(0, kArriba), items(0, kArriba);
  TSumas sumas;
  for (const auto& trabajo : Trabajos()) {
    trabajo->CalcularTotales(kArriba);
    coste = coste + RedondearProduccion(trabajo->Datos().CosteTotal, kArriba);
    base = base + RedondearProduccion(trabajo->Datos().BaseTotal, kArriba);
    for (const auto& l : trabajo->LineasMateriaPrima()) {
      const TDatosMateriaPrima& m = l->Datos();
      const R cantidad = R(FactorStock(l->GetArticulo()), kArriba) * m.Cantidad;
      mat = mat + R(m.PrecioVenta, kArriba) * cantidad * m.Dto / 100.0;
      sumas.iva = sumas.iva + m.ImporteIva;
      sumas.recargo = sumas.recargo + m.ImporteRecargo;
      tasas = tasas + m.Comercial->ImporteTasas;
      ivaTasas = ivaTasas + m.Comercial->ImpIvaTasas;
      recargoTasas = recargoTasas + m.Comercial->ImpRecargoTasas;
    }
    SumarCostes(trabajo->LineasMaquinaria(), sumas, maq);
    SumarCostes(trabajo->LineasManoObra(), sumas, mo);
    SumarCostes(trabajo->LineasOtros(), sumas, items);
  }
  d.ImpDto = Redondeado(R(d.PorDto, kArriba) * base.Value() / 100.0);
  d.ImpDtoMat = Redondeado(mat);
  d.ImpDtoMo = Redondeado(mo);
  d.ImpDtoMaq = Redondeado(maq);
  d.ImpDtoItems = Redondeado(items);
  d.Base = (base - d.ImpDto).Value();
  d.TotalIva = Redondeado(sumas.iva - sumas.iva * d.PorDto / 100.0);
  d.TotalRecargo = Redondeado(sumas.recargo - sumas.recargo * d.PorDto / 100.0);
  d.CosteTotal = Redondeado(coste);
  d.TotalTasas = tasas.Value();
  d.TotalIvaTasas = ivaTasas.Value();
  d.TotalRecargoTasas = recargoTasas.Value();
  d.VentaTotal = (R(d.Base, kArriba) + d.TotalIva + d.TotalRecargo + d.TotalTasas + d.TotalIvaTasas +
                  d.TotalRecargoTasas)
                     .Value();
  d.ImporteTotal = d.VentaTotal;
  NotificarCambio();
}

void TOrdenReparacion::ActualizarStock(TIBSQL& sql) {
  if (Reservar(sql, true)) NotificarCambio();
}

void TOrdenReparacion::DeshacerStock(TIBSQL& sql) {
  if (Reservar(sql, false)) NotificarCambio();
}

TFotoFilas TOrdenReparacion::FotoReserva() const {
  TFotoFilas foto;
  const int trabajo = static_cast<int>(TFilaMateriaPrima::Trabajo);
  const int coste = static_cast<int>(TTablaCoste::Trabajo);
  for (const auto& t : Trabajos()) {
    foto.Fila(TTrabajoReparacion::DeclaracionEnOrden(), *t);
    FotoPaso(foto, *t, trabajo, coste);
  }
  return foto;
}

void TOrdenReparacion::ReservarInsertada(TIBSQL& sql) {
  TBanderaMientras insertada(FReservandoInsertada);
  ActualizarStock(sql);
}

// An order not stored has no stock to book: nothing moves that no row records.
bool TOrdenReparacion::ComprobarReserva(TIBQuery& query, bool) {
  return FReservandoInsertada || ExisteDocumento(query);
}

void TOrdenReparacion::MoverReserva(TIBSQL& sql, TIBQuery& query, bool reservar) {
  const double signo = reservar ? 1 : -1;
  // Every line that moves stock needs a warehouse, checked before any moves.
  bool mueven = false;
  for (const auto& trabajo : Trabajos())
    for (const auto& l : trabajo->LineasMateriaPrima()) {
      ExigirAlmacenStock(*l, GetAlmacen());
      mueven = mueven || MueveStock(*l);
    }
  // Booking inserts the ARTALMACEN rows its raw materials lack: which they are
  // is read once for all of them.
  TFilasArtAlmacen filas;
  if (reservar && mueven)
    filas.Leer(query,
               "SELECT DISTINCT ARTICULO_ FROM LINEASALIDA WHERE TIPO_ = :TIPO_ AND SERIE_ = :SERIE_ AND "
               "NUMERO_ = :NUMERO_",
               [&](TIBQuery& q) { Declaracion().Enlazar(*this, q); });
  const TMovimientoStock m{sql, query, reservar, &filas};
  // Another transaction booking the same stock row: ERegistroOcupado.
  SinConflicto(GetDescripcion(), [&] {
    for (const auto& trabajo : Trabajos())
      for (const auto& l : trabajo->LineasMateriaPrima())
        if (MueveStock(*l)) MoverLineaStock(*l, GetAlmacen(), signo, m);
  });
}
