// The totals of a sales invoice from the notes it gathered: the lines'
// recomputation with each note's discount, or the notes' stored totals; computed
// upward without leaving the thread's rounding mode changed.
#include <gtest/gtest.h>

#include <cfenv>
#include <memory>
#include <vector>

#include "business/documents/albaran_venta.h"
#include "business/invoices/factura_salida_almacen.h"
#include "business/lines/linea_almacen.h"
#include "tests/business/empresa_test.h"
#include "tests/business/lines/lineas_almacen_test.h"

namespace {

using FacturaSalidaAlmacenTotalesTest = TEmpresaTest;

// A note of customer 900 with one line per amount (quantity 1, sale VAT 21 %).
std::unique_ptr<TAlbaranVenta> Nota(std::int32_t numero, const std::vector<double>& importes) {
  auto a = std::make_unique<TAlbaranVenta>();
  a->SetTipoAlbaran();
  a->GetSerie().Datos().Serie = 71;
  a->Datos().Numero = numero;
  a->NumeroCliente() = 900;
  a->Datos().AnticipoTotal = 1;
  for (double importe : importes) {
    auto l = std::make_unique<TLineaAlmacen>();
    l->SetSalidaAlmacen(a.get());
    lineas_almacen_test::Articulo(l->GetArticulo());
    l->Datos().Cantidad = 1;
    l->Datos().Precio = importe;
    a->Lineas().Agregar(std::move(l));
  }
  return a;
}

TEST_F(FacturaSalidaAlmacenTotalesTest, TheLinesWithEachNotesDiscountMakeBaseSubtotalVatAndTotal) {
  auto primera = Nota(1, {60, 40});
  primera->Datos().PorDto = 10;
  primera->Datos().ImporteDto = 10;
  auto segunda = Nota(2, {50});
  TFacturaSalidaAlmacen factura;
  ASSERT_EQ(factura.AnadirAlbaran(primera.get(), Query()), 1);
  ASSERT_EQ(factura.AnadirAlbaran(segunda.get(), Query()), 1);
  int empezadas = 0, cambios = 0;
  factura.SetOnCalcularTotales([&](TDocumento*) { ++empezadas; });
  factura.SetOnCambio([&](TDocumento*) { ++cambios; });
  factura.Datos().AnticipoFac = 7;
  factura.CalcularTotales(Query());
  const TDatosFacturaSalidaAlmacen& f = factura.Datos();
  // Exact to the cent; the upward subtractions of the last step leave a few units
  // in the last place.
  EXPECT_NEAR(f.Base, 150, 1e-9);
  EXPECT_NEAR(f.Subtotal, 140, 1e-9);
  EXPECT_NEAR(f.CuantiaIva, 29.4, 1e-9);
  EXPECT_NEAR(f.ImporteTotal, 169.4, 1e-9);
  EXPECT_DOUBLE_EQ(f.ImporteDto, 10);
  EXPECT_EQ(f.CuantiaRecargo, 0);
  EXPECT_EQ(f.AnticipoFac, 7);
  EXPECT_EQ(empezadas, 1);
  EXPECT_EQ(cambios, 1);
  // The notes passed in are not what is summed: their copies are.
  EXPECT_EQ(primera->Lineas().GetItem(0).Datos().ImporteTotal, 0);
}

TEST_F(FacturaSalidaAlmacenTotalesTest, CarriageWithholdingAndFeesJoinTheTotal) {
  auto nota = Nota(1, {100});
  nota->Datos().Portes = 10;
  nota->Datos().IvaPortes = 2.1;
  nota->Datos().ImpRetencion = 15;
  nota->Datos().TotalTasas = 3;
  nota->Datos().TotalIvaTasas = 0.63;
  TFacturaSalidaAlmacen factura;
  ASSERT_EQ(factura.AnadirAlbaran(nota.get(), Query()), 1);
  factura.CalcularTotales(Query());
  const TDatosFacturaSalidaAlmacen& f = factura.Datos();
  EXPECT_DOUBLE_EQ(f.Portes, 10);
  EXPECT_DOUBLE_EQ(f.ImpRetencion, 15);
  EXPECT_DOUBLE_EQ(f.TotalTasas, 3);
  // The line's 100 plus carriage; the withholding comes off the total, the fees
  // and their VAT go on it.
  EXPECT_DOUBLE_EQ(f.Base, 110);
  EXPECT_DOUBLE_EQ(f.CuantiaIva, 23.1);
  EXPECT_DOUBLE_EQ(f.ImporteTotal, 121.73);
  EXPECT_DOUBLE_EQ(f.Subtotal, 110);
}

// With AjustarDecimales the notes' stored totals are summed; two sums on a half
// cent round as the upward direction leaves them, one bit above round-to-nearest.
TEST_F(FacturaSalidaAlmacenTotalesTest, AdjustedDecimalsTakeTheNotesTotalsRoundedUpward) {
  struct TCaso {
    double total1, total2, esperado;
  };
  for (const TCaso& c : std::vector<TCaso>{{0.1, 0.205, 0.31000000000000005}, {0.07, 0.215, 0.29000000000000004}}) {
    SCOPED_TRACE(c.total2);
    auto primera = Nota(1, {1000});
    auto segunda = Nota(2, {});
    primera->Datos().ImporteTotal = c.total1;
    primera->Datos().TotalBase = c.total1;
    segunda->Datos().ImporteTotal = c.total2;
    segunda->Datos().TotalBase = c.total2;
    TFacturaSalidaAlmacen factura;
    factura.Opciones().AjustarDecimales = true;
    ASSERT_EQ(factura.AnadirAlbaran(primera.get(), Query()), 1);
    ASSERT_EQ(factura.AnadirAlbaran(segunda.get(), Query()), 1);
    factura.CalcularTotales(Query());
    EXPECT_EQ(factura.Datos().ImporteTotal, c.esperado);
    EXPECT_EQ(factura.Datos().CuantiaIva, 0) << "the lines' VAT is not what counts";
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
  }
}

}  // namespace
