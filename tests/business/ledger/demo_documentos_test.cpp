// The demo documents with advances (erp/sql/demo_documentos.sql) read back through
// the stock-document bases: their numbering, advances and instalments.
#include <gtest/gtest.h>

#include <string>

#include "business/invoices/factura_salida_almacen.h"
#include "business/ledger/anticipos.h"
#include "business/ledger/vencimientos_factura.h"
#include "business/parties/cliente.h"
#include "business/treasury/forma_pago.h"
#include "erp/embedded_scripts.h"
#include "erp/script_runner.h"
#include "tests/business/documents/documentos_almacen_prueba.h"
#include "tests/business/empresa_test.h"

namespace {

// Runs the demo script once for the whole suite and then reads its documents back through the test
// classes for sales and purchases. A test builds a document from its key alone, type, series 3 and
// number, and then asks it to load itself, its advances or its instalments. The expected figures
// therefore depend on the script's contents and must change with them.
class DemoDocumentosTest : public TEmpresaTest {
 protected:
  static void SetUpTestSuite() {
    TEmpresaTest::SetUpTestSuite();
    // Commits what the base set-up left pending before the script runs, so that a script working
    // in a transaction of its own can see it.
    db_->Transaction().Commit();
    RunSqlScript(db_->Database(), CompanyDocumentsDemoScript());
  }

  template <class D>
  static std::unique_ptr<D> Documento(std::int32_t tipo, std::int32_t numero) {
    // Sets the key and reads nothing; the caller must still load whatever other data it needs.
    auto d = std::make_unique<D>(tipo);
    d->GetSerie().Datos().Serie = 3;
    d->Datos().Numero = numero;
    return d;
  }
};

TEST_F(DemoDocumentosTest, TheDemoDocumentsNumberOnFromTheirSeriesStart) {
  for (const auto& [tipo, venta, esperado] : {std::tuple{9, true, 8}, std::tuple{10, true, 101},
                                              std::tuple{9, false, 8}, std::tuple{10, false, 121}}) {
    std::unique_ptr<TDocumentoAlmacen> d;
    // Both sides go through the common base, so the virtual numbering is exercised for sales and
    // purchases by the same lines.
    if (venta)
      d = std::make_unique<TSalidaPrueba>(tipo);
    else
      d = std::make_unique<TEntradaPrueba>(tipo);
    d->GetSerie().Datos().Serie = 3;
    // The series is read before a number is asked for. The results follow the demo documents used
    // below: 7 gives 8, 100 gives 101 and 120 gives 121.
    ASSERT_EQ(d->GetSerie().Consultar(Query()), 1);
    EXPECT_EQ(d->NuevoNumero(Query()), esperado) << tipo << (venta ? " sales" : " purchases");
  }
}

TEST_F(DemoDocumentosTest, TheDemoAdvancesLoadOnceWithTheirUses) {
  auto pedido = Documento<TSalidaPrueba>(9, 7);
  ASSERT_EQ(pedido->Consultar(Query()), 1);
  // The return value is not the number of advances: it is 3 here, while the lists end with one
  // advance and two references.
  EXPECT_EQ(pedido->CargarAnticipos(Query()), 3);
  ASSERT_EQ(pedido->Anticipos().GetCount(), 1) << "two receipts, one advance";
  EXPECT_EQ(pedido->Anticipos().GetItem(0).GetConcepto(), 20);
  EXPECT_EQ(pedido->Anticipos().GetItem(0).Datos().Referencia, "Señal del pedido");
  EXPECT_EQ(pedido->ReferenciasVto().GetCount(), 2);

  auto albaran = Documento<TSalidaPrueba>(10, 100);
  // This note is never read first; its key is enough to find the advances.
  EXPECT_EQ(albaran->CargarAnticipos(Query()), 2);
  EXPECT_EQ(albaran->ReferenciasVto().GetItem(0).GetReferencia().ImporteRef, 40);

  for (std::int32_t tipo : {9, 10}) {
    // Orders are number 7 on both sides, but the purchase note is 120 where the sales note is 100.
    auto compra = Documento<TEntradaPrueba>(tipo, tipo == 9 ? 7 : 120);
    EXPECT_EQ(compra->CargarAnticipos(Query()), 2) << tipo;
    EXPECT_EQ(compra->ReferenciasVto().GetItem(0).GetReferencia().ImporteRef, 30);
  }
}

// The demo delivery note of the customer paying on the 10th and 25th, half at 30
// and half at 60 days of its date.
TEST_F(DemoDocumentosTest, TheDemoNoteGivesItsInstalmentsOnThePaymentDays) {
  auto albaran = Documento<TSalidaPrueba>(10, 100);
  ASSERT_EQ(albaran->Consultar(Query()), 1);
  ASSERT_EQ(albaran->GetFormaPago().Consultar(Query()), 1);
  ASSERT_EQ(albaran->GetCliente().Consultar(Query()), 1);
  TFacturaSalidaAlmacen factura;
  factura.GetSerie().Datos().Serie = 1;
  factura.Datos().Numero = 78;
  // The note must know its invoice before it can generate instalments, and the concept checked at
  // the end is built from this series 1 and number 78.
  albaran->SetFactura(&factura);
  TSalidaAlmacen::TVencimientos vencimientos;
  EXPECT_EQ(albaran->GenerarVencimientos(&vencimientos, Query(), 0), 2);
  ASSERT_EQ(vencimientos.GetCount(), 2);
  EXPECT_EQ(vencimientos.GetItem(0).Datos().Fecha, EncodeDate(2026, 4, 10));
  EXPECT_EQ(vencimientos.GetItem(1).Datos().Fecha, EncodeDate(2026, 5, 10));
  // Checks the sum, so the two halves must add up to the note's total with no cent lost.
  EXPECT_DOUBLE_EQ(vencimientos.GetItem(0).Datos().Importe + vencimientos.GetItem(1).Datos().Importe, 121);
  // Series, number and instalment are padded with zeros to 4, 7 and 2 digits.
  EXPECT_EQ(vencimientos.GetItem(1).Datos().Concepto, "Vto. Fra. 0001/0000078-02");
}

}  // namespace
