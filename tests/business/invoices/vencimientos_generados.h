// What the tests of either invoice's instalment generation share: a delivery
// note's payment method and amount, a new instalment, and the instalments
// expected of a generation.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "business/treasury/forma_pago.h"

namespace vencimientos_generados {

struct TNota {
  double total;
  std::int16_t formaPago;
  char tipoImportes;
  std::int16_t vencimientos;
};

struct TPlazo {
  double importe;
  int numero;
  std::string concepto;  // its ending: "-01", or the whole text
};

// A generation: the notes, the invoice's total and advance, the grouping, the
// instalments the notes make and those the invoice ends with.
struct TCaso {
  const char* nombre;
  std::vector<TNota> notas;
  double total, anticipo;
  bool agrupar;
  int generados;
  std::vector<TPlazo> esperado;
};

// The note's payment method in equal (or 'M') instalments every 30 days from the
// invoice's date.
inline void FormaPago(TFormaPago& formaPago, const TNota& n) {
  TDatosFormaPago& fp = formaPago.Datos();
  fp.FormaPago = n.formaPago;
  fp.TipoImportes = n.tipoImportes;
  fp.NVencimientos = n.vencimientos;
  fp.VtosAlFra = 'F';
  fp.Dia = {30, 60, 90, 120, 150, 180};
}

// An instalment of `importe` numbered `numero`, dated 46030, not yet stored.
template <class V>
std::unique_ptr<V> NuevoVencimiento(double importe, int numero, const char* concepto) {
  auto v = std::make_unique<V>();
  v->Datos().Fecha = 46030;
  v->Datos().Importe = importe;
  v->Datos().Numero = static_cast<std::int16_t>(numero);
  v->Datos().Concepto = concepto;
  return v;
}

// The invoice's instalments are `esperado`, in order, each its own; a concept
// ending is the invoice's `raiz` followed by it.
template <class F>
void Comprobar(const F& f, const std::vector<TPlazo>& esperado, const std::string& raiz) {
  ASSERT_EQ(f.Vencimientos().GetCount(), static_cast<int>(esperado.size()));
  for (std::size_t k = 0; k < esperado.size(); ++k) {
    SCOPED_TRACE(k);
    const auto& v = f.Vencimientos().GetItem(static_cast<int>(k));
    EXPECT_NEAR(v.Datos().Importe, esperado[k].importe, 1e-9);
    EXPECT_EQ(v.Datos().Numero, esperado[k].numero);
    const std::string& fin = esperado[k].concepto;
    EXPECT_EQ(v.Datos().Concepto, fin.size() == 3 ? raiz + fin : fin);
    EXPECT_EQ(v.GetFactura(), &f);
  }
}

}  // namespace vencimientos_generados
