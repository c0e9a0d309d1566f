// The instalments an invoice draws from a delivery note (documento_almacen_lado.h):
// one routine for both sides. What differs: the sales side counts 'F' from the
// invoice's closing date and, with at most six instalments, takes a January base
// of day 30 or 31 to the end of February without the two-day correction; its
// instalments of a corrective series read "Vto. Fra/Rect. ". The purchase side
// counts 'F' from the invoice's date. The customer's or supplier's payment days
// move the due dates.
//
// The amounts are those of the ERP, which computes them with the processor
// rounding upward: every operation on an amount (the split, each step of the cent
// rounding, the sums of the last instalment's adjustment) is rounded toward +∞
// explicitly (directed_rounding.h); the thread's environment is never touched.
#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>

#include "business/documents/entrada_almacen.h"
#include "business/documents/salida_almacen.h"
#include "business/invoices/factura_entrada_almacen.h"
#include "business/invoices/factura_salida_almacen.h"
#include "business/ledger/vencimientos_factura.h"
#include "business/parties/cliente.h"
#include "business/parties/proveedor.h"
#include "business/treasury/forma_pago.h"
#include "platform/rtl/directed_rounding.h"
#include "platform/rtl/text_helpers.h"

namespace {

constexpr RoundingDirection kArriba = RoundingDirection::Upward;

// Where 'F' counts from.
TDateTime FechaFactura(TFacturaSalidaAlmacen& f) { return f.Datos().FechaCierre; }
TDateTime FechaFactura(TFacturaEntradaAlmacen& f) { return f.Datos().Fecha; }

// The party's payment days (0: none).
std::array<int, 3> DiasPago(TSalidaAlmacen& d) {
  const TDatosCliente& c = d.GetCliente().Datos();
  return {c.DiaPago1, c.DiaPago2, c.DiaPago3};
}
std::array<int, 3> DiasPago(TEntradaAlmacen& d) {
  const TDatosProveedor& p = d.GetProveedor().Datos();
  return {p.DiaPago1, p.DiaPago2, p.DiaPago3};
}

// The instalment's party: a copy of the invoice's.
void CopiarTercero(TVencimientoCobro& v, TFacturaSalidaAlmacen& f) { v.GetTercero().Copiar(f.GetCliente()); }
void CopiarTercero(TVencimientoPago& v, TFacturaEntradaAlmacen& f) { v.GetTercero().Copiar(f.GetProveedor()); }

TDateTime FinDeFebrero(int anio) { return EncodeDate(anio, 3, 1) - 1; }

// The date one month later: the same day, or the new month's last one.
TDateTime MesSiguiente(TDateTime fecha) {
  TDateTimeParts p = DecodeDateTime(fecha);
  if (++p.month > 12) {
    p.month = 1;
    ++p.year;
  }
  return EncodeDate(p.year, p.month, std::min(p.day, DaysInMonth(p.year, p.month)));
}

double Centimos(double x) { return ::Centimos(x, kArriba); }

}  // namespace

template <class L>
int TDocumentoAlmacenDe<L>::GenerarVencimientos(TVencimientos* lista, TIBQuery&, double) {
  using TDocumentoLado = typename L::TDocumentoLado;
  constexpr bool kVenta = L::kLado == TLado::Venta;
  TDocumentoLado& documento = static_cast<TDocumentoLado&>(*this);
  if (lista == nullptr) return 0;
  const TDatosFormaPago& fp = GetFormaPago().Datos();
  if (fp.TipoImportes == 'M') return 0;
  const int n = fp.NVencimientos;
  if (n <= 0) return 0;
  if (FFactura == nullptr) throw std::runtime_error("El documento no pertenece a ninguna factura");
  TFactura& factura = *FFactura;

  const int primero = lista->GetCount() == 0 ? 1 : lista->GetItem(lista->GetCount() - 1).Datos().Numero + 1;
  const double total = Datos().ImporteTotal;
  const bool desdeFactura = fp.VtosAlFra == 'F';
  const bool conBase = fp.VtosAlFra == 'A' || desdeFactura;
  // Without a base ('A' or 'F') the days count from day 0 and none are added.
  const TDateTime base = fp.VtosAlFra == 'A' ? Datos().Fecha : desdeFactura ? FechaFactura(factura) : 0;
  const TDateTimeParts b = DecodeDateTime(base);
  const std::array<int, 3> pagos = DiasPago(documento);
  const bool conDiasPago = pagos[0] != 0 || pagos[1] != 0 || pagos[2] != 0;
  const std::string conceptoBase = std::string(kVenta && GetSerie().Datos().Rectificativa ? "Vto. Fra/Rect. " : "Vto. Fra. ") +
                                   ZeroFill(std::to_string(factura.GetSerie().Datos().Serie), 4) + "/" +
                                   ZeroFill(std::to_string(factura.Datos().Numero), 7) + "-";

  int mesAnterior = 0;
  TDateTime fechaAnterior = 0;
  for (int i = 0; i < n; ++i) {
    // The days of instalment i: its DIA up to six instalments, every DIA1 beyond.
    const int dias = n > 6 ? fp.Dia[0] * (i + 1) : fp.Dia[static_cast<std::size_t>(i)];
    double importe = 0;
    if (fp.TipoImportes == 'D') {
      // Only six instalments have a percentage; the adjustment gives the rest to the last.
      const int por = i < 6 ? fp.Por[static_cast<std::size_t>(i)] : 0;
      importe = directed::Mul(directed::Div(por, 100.0, kArriba), total, kArriba);
    } else if (fp.TipoImportes == 'I') {
      importe = directed::Div(total, static_cast<double>(n), kArriba);
    }

    // The tentative date: a base in January (or after an instalment in January)
    // 28 to 31 days away comes two days earlier.
    const bool enero = (mesAnterior == 1 || b.month == 1) && dias >= 28 && dias <= 31;
    TDateTime tentativa = 0;
    if (conBase) {
      if (kVenta && desdeFactura && n <= 6)
        tentativa = enero && b.day >= 30 ? FinDeFebrero(DecodeDateTime(base + dias).year) : base + dias;
      else
        tentativa = base + dias - (enero ? 2 : 0);
    }
    const TDateTimeParts t = DecodeDateTime(tentativa);
    int anio = t.year, mes = t.month, dia = t.day;
    if (conDiasPago) {
      const int finFebrero = t.month == 2 ? DaysInMonth(t.year, 2) : 31;
      const int comparado = t.month == 3 && mesAnterior == 2 ? t.day - 2 : t.day;
      bool elegido = false;
      for (int p : pagos) {
        if (p != 0 && p >= comparado) {
          dia = std::min(p, finFebrero);
          elegido = true;
          break;
        }
      }
      if (!elegido && pagos[0] != 0) {
        dia = std::min(pagos[0], finFebrero);
        if (t.month == 12) {
          mes = 1;
          ++anio;
        } else if (pagos[0] < b.day) {
          ++mes;
        }
      }
      // A day the due month does not have is its last.
      dia = std::min(dia, DaysInMonth(anio, mes));
    }
    TDateTime fecha = EncodeDate(anio, mes, dia);
    if (conDiasPago) {
      const double transcurridos = conBase ? std::trunc(fecha - base) : 0;
      if (transcurridos < dias) fecha = MesSiguiente(fecha);
      if (std::trunc(fechaAnterior) > 0 && DecodeDateTime(fechaAnterior).month == DecodeDateTime(fecha).month)
        fecha = MesSiguiente(fecha);
    }

    auto v = std::make_unique<TVencimientoLado>();
    v->SetFactura(&factura);
    CopiarTercero(*v, factura);
    TDatosVencimiento& d = v->Datos();
    d.Fecha = fecha;
    d.Numero = static_cast<std::int16_t>(primero + i);
    d.Concepto = conceptoBase + ZeroFill(std::to_string(primero + i), 2);
    d.TipoPago = fp.TipoPago;
    d.Estado = fp.EstadoRecibos;
    d.Importe = Centimos(importe);
    TVencimientoLado& anadido = lista->Agregar(std::move(v));
    if (FVencimientosPropios != nullptr) FVencimientosPropios->push_back(&anadido);
    mesAnterior = DecodeDateTime(fecha).month;
    fechaAnterior = fecha;
  }

  // The rounding remainder goes to the last instalment, so that this note's add up
  // to its total to the cent.
  if (lista->GetCount() > 1) {
    double suma = 0;
    for (int k = lista->GetCount() - n; k < lista->GetCount(); ++k)
      suma = directed::Add(suma, lista->GetItem(k).Datos().Importe, kArriba);
    double& ultimo = lista->GetItem(lista->GetCount() - 1).Datos().Importe;
    ultimo = directed::Sub(ultimo, directed::Sub(suma, Centimos(total), kArriba), kArriba);
  }
  return n;
}

template int TDocumentoAlmacenDe<TLadoVenta>::GenerarVencimientos(TVencimientos*, TIBQuery&, double);
template int TDocumentoAlmacenDe<TLadoCompra>::GenerarVencimientos(TVencimientos*, TIBQuery&, double);
