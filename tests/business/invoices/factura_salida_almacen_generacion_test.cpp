// The sales invoice's instalments made from its delivery notes, as one table:
// grouping on and off, advances, one or two notes of one or two payment methods,
// the 'M' method, the renumbering that keeps the concepts, and the balance.
#include <gtest/gtest.h>

#include <cfenv>
#include <memory>
#include <string>
#include <vector>

#include "business/documents/albaran_venta.h"
#include "business/invoices/factura_salida_almacen.h"
#include "business/ledger/vencimientos_factura.h"
#include "business/parties/cliente.h"
#include "business/treasury/forma_pago.h"
#include "tests/business/empresa_test.h"
#include "tests/business/invoices/vencimientos_generados.h"

namespace {

using namespace vencimientos_generados;
using FacturaGeneracionTest = TEmpresaTest;

// A delivery note of customer 900, series 1, its payment method in equal (or
// 'M') instalments every 30 days from the invoice's date.
std::unique_ptr<TAlbaranVenta> Nota(int numero, const TNota& n) {
  auto a = std::make_unique<TAlbaranVenta>();
  a->SetTipoAlbaran();
  a->GetSerie().Datos().Serie = 1;
  a->Datos().Numero = numero;
  a->NumeroCliente() = 900;
  a->Datos().ImporteTotal = n.total;
  a->Datos().AnticipoTotal = 0.001;  // no repair-order lookup; the invoice's advance is set apart
  FormaPago(a->GetFormaPago(), n);
  return a;
}

TEST_F(FacturaGeneracionTest, InstalmentsFromTheNotesGroupedOrNotWithAdvances) {
  // One note of 100 in three equal instalments: a third rounds to 33.33, and the last one takes
  // the odd cent, 33.34, so the sum is still 100.
  const TNota tercios{100, 1, 'I', 3};
  // The count after the grouping flag is what the call returns, not the length of the final list:
  // an advance's own instalment is left out (3 for four rows), and two grouped notes still count 4
  // though their 30 and 20 are summed into two rows of 50. An advance of 40 leaves 60 for the
  // thirds, 20 apiece, and takes number 1, so they move to 2, 3 and 4. Ungrouped, a total of 101
  // over notes of 100 puts the difference on the last: 33.34 + 1 = 34.34.
  const std::vector<TCaso> casos = {
      {"100 in thirds", {tercios}, 100, 0, true, 3, {{33.33, 1, "-01"}, {33.33, 2, "-02"}, {33.34, 3, "-03"}}},
      {"100 in thirds, not grouped", {tercios}, 100, 0, false, 3,
       {{33.33, 1, "-01"}, {33.33, 2, "-02"}, {33.34, 3, "-03"}}},
      {"advance 40, grouped: renumbered, concepts kept", {tercios}, 100, 40, true, 3,
       {{20, 2, "-01"}, {20, 3, "-02"}, {20, 4, "-03"}, {40, 1, "Cobro por Anticipo"}}},
      {"advance 40, not grouped: no advance instalment", {tercios}, 100, 40, false, 3,
       {{33.33, 1, "-01"}, {33.33, 2, "-02"}, {33.34, 3, "-03"}}},
      {"advance equal to the total", {tercios}, 100, 100, true, 3,
       {{0, 2, "-01"}, {0, 3, "-02"}, {0, 4, "-03"}, {100, 1, "Cobro por Anticipo"}}},
      {"two notes of one method, grouped: summed", {{60, 1, 'I', 2}, {40, 1, 'I', 2}}, 100, 0, true, 4,
       {{50, 1, "-01"}, {50, 2, "-02"}}},
      {"two notes of two methods, grouped", {{60, 1, 'I', 2}, {40, 2, 'I', 2}}, 100, 0, true, 4,
       {{30, 1, "-01"}, {30, 2, "-02"}, {20, 3, "-03"}, {20, 4, "-04"}}},
      {"two notes of one method, not grouped", {{60, 1, 'I', 2}, {40, 1, 'I', 2}}, 100, 0, false, 4,
       {{30, 1, "-01"}, {30, 2, "-02"}, {20, 3, "-03"}, {20, 4, "-04"}}},
      {"the 'M' method makes none", {{100, 3, 'M', 3}}, 100, 0, true, 0, {}},
      {"the 'M' method with an advance, grouped", {{100, 3, 'M', 3}}, 100, 40, true, 0,
       {{60, 2, "Vto. Fra. 0005/0000012-02"}, {40, 1, "Cobro por Anticipo"}}},
      {"not grouped, a difference to the last", {tercios}, 101, 40, false, 3,
       {{33.33, 1, "-01"}, {33.33, 2, "-02"}, {34.34, 3, "-03"}}},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.nombre);
    std::vector<std::unique_ptr<TAlbaranVenta>> notas;
    TFacturaSalidaAlmacen f;
    for (std::size_t i = 0; i < c.notas.size(); ++i) {
      notas.push_back(Nota(static_cast<int>(i) + 1, c.notas[i]));
      ASSERT_EQ(f.AnadirAlbaran(notas.back().get(), Query()), 1);
    }
    // The heading comes after the notes because the first note gives the invoice its own series
    // and closing date, and each note adds to the advance; set earlier, these values would be
    // lost.
    f.GetSerie().Datos().Serie = 5;
    f.Datos().Numero = 12;
    f.Datos().FechaCierre = 46030;
    f.Datos().ImporteTotal = c.total;
    f.Datos().AnticipoTotal = c.anticipo;
    f.Vencimientos().Agregar(std::make_unique<TVencimientoCobro>());  // replaced
    EXPECT_EQ(f.GenerarVencimientos(Query(), c.agrupar), c.generados);
    // Generating the instalments must leave the floating-point rounding mode at its default, or
    // later arithmetic in the process would round differently.
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
    Comprobar(f, c.esperado, "Vto. Fra. 0005/0000012");
    // The notes were declared before the invoice and so outlive it; clearing the link leaves them
    // no pointer to a destroyed invoice.
    for (const auto& n : notas) n->SetFactura(nullptr);
    // The copies held by the invoice must keep no instalments of their own once the invoice has
    // its list.
    for (const auto& a : f.Albaranes()) EXPECT_EQ(a->GetVencimientosPropios(), nullptr);
  }
}

}  // namespace
