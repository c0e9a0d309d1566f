// The sales invoice's instalments made from its delivery notes: each note's own,
// merged by payment method when grouping, the advance's, and balanced to the
// invoice's total. Computed upward by the arithmetic itself (directed_rounding.h):
// the thread's rounding mode is never set.
#include <map>
#include <memory>
#include <vector>

#include "business/documents/salida_almacen.h"
#include "business/invoices/factura_salida_almacen.h"
#include "business/ledger/vencimientos_factura.h"
#include "business/parties/cliente.h"
#include "business/treasury/forma_pago.h"
#include "platform/rtl/directed_rounding.h"
#include "platform/rtl/text_helpers.h"

namespace {

constexpr RoundingDirection kArriba = RoundingDirection::Upward;

double Centimos(double x) { return ::Centimos(x, kArriba); }

using TPropios = std::vector<TVencimientoCobro*>;

}  // namespace

std::string TFacturaSalidaAlmacen::ConceptoVencimiento(int numero) const {
  return std::string(GetSerie().Datos().Rectificativa ? "Vto. Fra/Rect. " : "Vto. Fra. ") +
         ZeroFill(std::to_string(GetSerie().Datos().Serie), 4) + "/" + ZeroFill(std::to_string(Datos().Numero), 7) +
         "-" + ZeroFill(std::to_string(numero), 2);
}

TVencimientoCobro& TFacturaSalidaAlmacen::AgregarVencimiento(double importe, int numero, std::string concepto) {
  auto v = std::make_unique<TVencimientoCobro>();
  v->SetFactura(this);
  v->GetTercero().Copiar(GetCliente());
  TDatosVencimiento& d = v->Datos();
  d.Fecha = Datos().FechaCierre;
  d.Importe = Centimos(importe);
  d.Numero = static_cast<std::int16_t>(numero);
  d.Concepto = std::move(concepto);
  return Vencimientos().Agregar(std::move(v));
}

int TFacturaSalidaAlmacen::GenerarVencimientos(TIBQuery& query, bool agrupar) {
  LimpiarVencimientos();
  TVencimientos& lista = Vencimientos();
  const TDatosFacturaSalidaAlmacen& d = Datos();
  const TAlbaranes& albaranes = Albaranes();
  const auto n = static_cast<std::size_t>(albaranes.GetCount());

  // Each note's instalments, appended to the invoice's list and to the note's
  // own list while the notes leave part of the total uncovered.
  std::vector<TPropios> propios(n);
  std::vector<bool> conPropios(n, false);
  int generados = 0;
  struct TSoltar {  // the notes never keep a pointer to the lists above
    const TAlbaranes& a;
    ~TSoltar() {
      for (const auto& albaran : a) albaran->SetVencimientosPropios(nullptr);
    }
  } soltar{albaranes};
  for (std::size_t i = 0; i < n; ++i) {
    double asignado = 0;
    for (const auto& v : lista) asignado = directed::Add(asignado, v->Datos().Importe, kArriba);
    if (Redondear(directed::Sub(d.ImporteTotal, asignado, kArriba), 2, kArriba) == 0) continue;
    TSalidaAlmacen& albaran = albaranes.GetItem(static_cast<int>(i));
    conPropios[i] = true;
    albaran.SetVencimientosPropios(&propios[i]);
    generados += albaran.GenerarVencimientos(&lista, query, asignado);
  }

  if (agrupar) {
    // Notes of one payment method share the first one's instalments, which add
    // up the others'.
    std::vector<TVencimientoCobro*> descartados;
    for (std::size_t i = 0; i < n; ++i) {
      const TFormaPago& fp = albaranes.GetItem(static_cast<int>(i)).GetFormaPago();
      if (!conPropios[i] || fp.Datos().TipoImportes == 'M') continue;
      for (std::size_t j = 0; j < n; ++j) {
        if (j == i || !conPropios[j]) continue;
        if (albaranes.GetItem(static_cast<int>(j)).GetFormaPago().Datos().FormaPago != fp.Datos().FormaPago) continue;
        for (std::size_t k = 0; k < propios[i].size() && k < propios[j].size(); ++k) {
          double& importe = propios[i][k]->Datos().Importe;
          importe = directed::Add(importe, propios[j][k]->Datos().Importe, kArriba);
          descartados.push_back(propios[j][k]);
        }
        conPropios[j] = false;
      }
    }
    // The list rebuilt from the notes' lists in note order; the merged away go.
    std::map<const TVencimientoCobro*, std::unique_ptr<TVencimientoCobro>> sueltos;
    while (lista.GetCount() > 0) {
      std::unique_ptr<TVencimientoCobro> v = lista.Quitar(0);
      const TVencimientoCobro* clave = v.get();
      sueltos.emplace(clave, std::move(v));
    }
    for (std::size_t i = 0; i < n; ++i) {
      if (!conPropios[i]) continue;
      for (TVencimientoCobro* v : propios[i]) lista.Agregar(std::move(sueltos.at(v)));
    }
    // Numbers follow the list; concepts keep the number they were made with.
    const int desplazamiento = d.AnticipoTotal != 0 ? 2 : 1;
    for (int p = 0; p < lista.GetCount(); ++p)
      lista.GetItem(p).Datos().Numero = static_cast<std::int16_t>(p + desplazamiento);
    if (d.AnticipoTotal != 0) {
      if (lista.GetCount() == 0)
        AgregarVencimiento(directed::Sub(d.ImporteTotal, d.AnticipoTotal, kArriba), 2, ConceptoVencimiento(2));
      AgregarVencimiento(d.AnticipoTotal, 1, "Cobro por Anticipo");
    }
  }

  // Balanced to the invoice's total: the advance, with its own instalment, is
  // taken off the others; any other difference goes to the last.
  const int cuantos = lista.GetCount();
  if (cuantos == 0) return generados;
  double suma = 0;
  for (const auto& v : lista) suma = directed::Add(suma, Centimos(v->Datos().Importe), kArriba);
  const double diferencia = directed::Sub(d.ImporteTotal, suma, kArriba);
  if (diferencia == 0) return generados;
  const bool conVencimientoAnticipo = agrupar && d.AnticipoTotal != 0;
  if (!conVencimientoAnticipo || cuantos == 1) {
    double& ultimo = lista.GetItem(cuantos - 1).Datos().Importe;
    ultimo = directed::Add(ultimo, diferencia, kArriba);
    return generados;
  }
  const double parte = Centimos(directed::Div(d.AnticipoTotal, cuantos - 1, kArriba));
  for (int p = 0; p < cuantos - 1; ++p) {
    double& importe = lista.GetItem(p).Datos().Importe;
    importe = directed::Sub(importe, parte, kArriba);
  }
  double suma2 = 0;
  for (const auto& v : lista) suma2 = directed::Add(suma2, Centimos(v->Datos().Importe), kArriba);
  double& penultimo = lista.GetItem(cuantos - 2).Datos().Importe;
  penultimo = directed::Add(penultimo, directed::Sub(d.ImporteTotal, suma2, kArriba), kArriba);
  return generados;
}
