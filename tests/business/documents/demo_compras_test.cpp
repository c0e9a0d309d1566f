// The purchase demo rows (erp/sql/demo_compras.sql) read back through the purchase
// delivery note, the served state of the order a demo note receives, and the demo
// sales orders assembled into purchase orders.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "business/documents/albaran_compra.h"
#include "business/documents/pedido_compra.h"
#include "business/documents/propuesta_compra.h"
#include "business/invoices/factura_entrada_almacen.h"
#include "business/ledger/vencimientos_factura.h"
#include "business/parties/posible_proveedor.h"
#include "business/parties/proveedor.h"
#include "business/catalogue/articulo.h"
#include "business/lines/linea_almacen.h"
#include "erp/catalogue.h"
#include "erp/embedded_scripts.h"
#include "erp/script_runner.h"
#include "tests/business/documents/documentos_almacen_prueba.h"
#include "tests/business/empresa_test.h"

namespace {

// Purchase rows are loaded once for the suite, on top of the demo catalogue. The tests then load
// documents of series 1 by their number through Cargado.
class DemoComprasTest : public TEmpresaTest {
 protected:
  // This hides the base's static method of the same name, so the base's set-up has to be called
  // explicitly.
  static void SetUpTestSuite() {
    TEmpresaTest::SetUpTestSuite();
    // The scripts are handed the database and not this transaction, so the transaction is
    // committed before they run.
    db_->Transaction().Commit();
    // The demo company's catalogue, whose articles and warehouses the rows name.
    FillCatalogue(db_->Database(), kDemoCatalogue);
    // Runs after the catalogue has been filled, since these rows name its articles and warehouses.
    RunSqlScript(db_->Database(), CompanyPurchaseDemoScript());
  }

  // Loads a document of the given class, a delivery note unless told otherwise. The checks inside
  // are EXPECTs, so a failed load is reported with its number but the object is still returned to
  // the caller.
  template <class Documento = TAlbaranCompra>
  static std::unique_ptr<Documento> Cargado(std::int32_t numero) {
    auto d = std::make_unique<Documento>();
    d->GetSerie().Datos().Serie = 1;
    d->Datos().Numero = numero;
    EXPECT_EQ(d->Consultar(Query()), 1) << numero;
    EXPECT_EQ(d->GetErrorLectura(), "") << numero;
    return d;
  }
};

TEST_F(DemoComprasTest, TheDemoNotesLoadWithWhatEachShows) {
  EXPECT_TRUE(Cargado(1)->Datos().Validado);
  EXPECT_FALSE(Cargado(2)->Datos().Validado);
  const auto facturada = Cargado(3);
  EXPECT_TRUE(facturada->Datos().Facturado);
  EXPECT_EQ(facturada->Datos().Factura, 3);
  // The advance is present both as an item of the list and as the header's total of 50.
  const auto anticipada = Cargado(4);
  EXPECT_EQ(anticipada->Anticipos().GetCount(), 1);
  EXPECT_EQ(anticipada->Datos().AnticipoTotal, 50);
  const auto comunitaria = Cargado(5);
  EXPECT_EQ(comunitaria->GetProveedor().Datos().Cee, 'S');
  // The intrastat row is its line's; the supplier keeps its own terms.
  ASSERT_EQ(comunitaria->Lineas().GetItem(0).Intrastat().GetCount(), 1);
  EXPECT_EQ(comunitaria->Lineas().GetItem(0).Intrastat().GetItem(0).Datos().Condiciones, "EXW");
  EXPECT_EQ(comunitaria->Lineas().GetItem(0).Intrastat().GetItem(0).Datos().Cn8, 39231090);
  EXPECT_EQ(comunitaria->Datos().TotalIva, 0);
}

TEST_F(DemoComprasTest, TheDemoOrdersLoadServedInFullInPartOrNotWithTheirProspectAndAdvance) {
  // Servido is not a scale: 0 is not served, 1 is served in full and 2 is served in part. Order 1
  // is the partial one here.
  EXPECT_EQ(Cargado<TPedidoCompra>(1)->Datos().Servido, 2);
  const auto completo = Cargado<TPedidoCompra>(2);
  EXPECT_EQ(completo->Datos().Servido, 1);
  EXPECT_EQ(completo->GetEstadoPedido(), 1);
  EXPECT_EQ(completo->ImportePendiente(Query()), 0);
  const auto pendiente = Cargado<TPedidoCompra>(3);
  EXPECT_EQ(pendiente->Datos().Servido, 0);
  EXPECT_EQ(pendiente->Anticipos().GetCount(), 1);
  // The pending amount is a calculated double, so it is compared with a tolerance instead of
  // exactly.
  EXPECT_NEAR(pendiente->ImportePendiente(Query()), 51.43, 1e-9);
  const auto posible = Cargado<TPedidoCompra>(4);
  EXPECT_EQ(posible->GetPosibleProveedor()->Datos().Nombre, "Cafés del Sur");
}

TEST_F(DemoComprasTest, TheDemoProposalsLoadOrderedInPartAndForAProspect) {
  const auto parcial = Cargado<TPropuestaCompra>(1);
  EXPECT_EQ(parcial->Datos().Pedido, 2);
  ASSERT_EQ(parcial->Lineas().GetCount(), 3);
  EXPECT_EQ(parcial->Lineas().GetItem(0).Datos().Pedido, 1);
  EXPECT_EQ(parcial->Lineas().GetItem(1).Datos().Pedido, 2);
  EXPECT_EQ(Cargado<TPropuestaCompra>(2)->GetPosibleProveedor()->Datos().Nombre, "Cafés del Sur");
}

// The demo sales orders' lines, with their articles as stored, assemble purchase
// orders from each article's supplier.
TEST_F(DemoComprasTest, TheDemoSalesOrdersAreBoughtFromTheirArticlesSuppliers) {
  const auto venta = [](std::int32_t numero) {
    auto v = std::make_unique<TSalidaPrueba>(TDocumento::kTipoPedido);
    v->GetSerie().Datos().Serie = 1;
    v->Datos().Numero = numero;
    EXPECT_EQ(v->Consultar(Query()), 1) << numero;
    // Each line's article is read as stored, because its supplier decides which purchase order the
    // line can join.
    for (int i = 0; i < v->Lineas().GetCount(); ++i) v->Lineas().GetItem(i).GetArticulo().Consultar(Query());
    return v;
  };
  const auto reposicion = venta(5), oficina = venta(6);
  ASSERT_EQ(reposicion->Lineas().GetCount(), 2);
  ASSERT_EQ(oficina->Lineas().GetCount(), 2);

  // The order starts with no supplier and takes it from the lines it accepts, here P001.
  TPedidoCompra pedido;
  for (int i : {0, 1}) {
    TLineaAlmacen& l = reposicion->Lineas().GetItem(i);
    // The last argument is the quantity to buy. Passing the line's whole quantity marks it as
    // bought: the rows below end with COMPRADO 1 and 6 and 3 units.
    EXPECT_EQ(pedido.AnadirLineaVenta(&l, Query(), Sql(), l.Datos().Cantidad), 1) << i;
  }
  EXPECT_EQ(pedido.GetProveedor().Datos().Proveedor, "P001");
  EXPECT_EQ(pedido.GetProveedor().Datos().Nombre, "Distribuciones Levante S.A.");
  EXPECT_EQ(Filas("SELECT NUM_LIN, COMPRADO, CANT_COMPRADA FROM LINEASALIDA WHERE TIPO_=9 AND SERIE_=1 AND "
                  "NUMERO_=5 ORDER BY NUM_LIN"),
            (std::vector<std::vector<std::string>>{{"0", "1", "6"}, {"1", "1", "3"}}));
  // A00004 comes from P002, A00003 from no supplier: neither joins this order.
  for (int i : {0, 1}) EXPECT_EQ(pedido.AnadirLineaVenta(&oficina->Lineas().GetItem(i), Query(), Sql(), 1), 0) << i;
  EXPECT_EQ(pedido.Lineas().GetCount(), 2);
  // The line that the first order refused is accepted by an empty one, which becomes an order to
  // P002. The refusal therefore came from the supplier and not from the line.
  TPedidoCompra otro;
  EXPECT_EQ(otro.AnadirLineaVenta(&oficina->Lineas().GetItem(0), Query(), Sql(), 2), 1);
  EXPECT_EQ(otro.GetProveedor().Datos().Proveedor, "P002");
}

TEST_F(DemoComprasTest, TheNoteOfAnOrderWritesTheOrdersServedState) {
  const auto nota = Cargado(2);
  std::vector<std::unique_ptr<TPedidoCompra>> pedidos;
  nota->CargarPedidosReferenciados(Sql(), pedidos);
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0]->Datos().Numero, 1);
  // The state is set to 0 first, so the 2 read below must have been written by
  // ActualizarServidoPedidos.
  Exec("UPDATE ENTRADAALMACEN SET SERVIDO = 0 WHERE TIPO_ = 9");
  EXPECT_EQ(nota->ActualizarServidoPedidos(Sql(), pedidos), 1);
  EXPECT_EQ(Filas("SELECT SERVIDO FROM ENTRADAALMACEN WHERE TIPO_=9 AND SERIE_=1 AND NUMEROENTRADA_=1"),
            (std::vector<std::vector<std::string>>{{"2"}}));
  // The order is loaded again to show that writing its served state leaves the ordered quantity
  // alone.
  EXPECT_EQ(Cargado<TPedidoCompra>(1)->Lineas().GetItem(0).Datos().Cantidad, 10) << "the ordered quantity";

  // Without an active transaction nothing runs.
  Sql().Transaction()->Rollback();
  // Emptied so that the check after the refusal shows that the failing call added no order.
  pedidos.clear();
  try {
    nota->CargarPedidosReferenciados(Sql(), pedidos);
    ADD_FAILURE() << "ran";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "La transacción no está activa");
  }
  EXPECT_TRUE(pedidos.empty());
  // The test ended the transaction itself, so it leaves one active again.
  Sql().Transaction()->StartTransaction();
}

// Its first instalment was paid by the note's advance alone: the delete gives the
// advance back rather than refusing; a payment of the second refuses it.
TEST_F(DemoComprasTest, TheDemoReverseChargeInvoiceLoadsWithItsNoteAndInstalmentsAndGivesItsAdvanceBack) {
  TFacturaEntradaAlmacen f;
  f.GetSerie().Datos().Serie = 1;
  f.Datos().Numero = 4;
  ASSERT_EQ(f.Consultar(Query()), 1);
  EXPECT_EQ(f.GetProveedor().Datos().TipoOper, "04");
  ASSERT_EQ(f.Albaranes().GetCount(), 1);
  EXPECT_EQ(f.Albaranes().GetItem(0).Datos().Numero, 6);
  ASSERT_EQ(f.Vencimientos().GetCount(), 2);
  EXPECT_EQ(f.Vencimientos().GetItem(0).GetPagado(), 'S');
  EXPECT_EQ(f.Datos().AnticipoTotal, 30);
  // The totals are worked out again instead of trusting the stored ones: 120 in all, with no tax
  // added.
  f.CalcularTotales(Query());
  EXPECT_EQ(f.Datos().ImporteTotal, 120);
  EXPECT_EQ(f.Datos().TotalIva, 0);
  // Instalment 9113 is the second one. Marking it paid makes Eliminar answer 0, and both
  // instalments are still there afterwards.
  Exec("UPDATE VENCIMIENTOPAGO SET PAGADO = 'S' WHERE VENCIMIENTO_ = 9113");
  EXPECT_EQ(f.Eliminar(Sql()), 0) << "its second instalment is paid";
  EXPECT_EQ(Filas("SELECT COUNT(*) FROM VENCIMIENTOPAGO WHERE SERIE_ = 1 AND FACTURA_ = 4")[0][0], "2");
  // Undoing that one change shows that it alone caused the refusal: the same object now deletes
  // its invoice.
  Exec("UPDATE VENCIMIENTOPAGO SET PAGADO = 'N' WHERE VENCIMIENTO_ = 9113");
  EXPECT_EQ(f.Eliminar(Sql()), 1);
  EXPECT_EQ(Filas("SELECT COUNT(*) FROM VENCIMIENTOPAGO WHERE SERIE_ = 1 AND FACTURA_ = 4")[0][0], "0");
  EXPECT_EQ(Filas("SELECT USADO FROM MOVIMIENTOCARTERA WHERE VENCIMIENTO_ = 9111 AND NUMERO = 2")[0][0], "0")
      << "the advance is free again";
  // With the invoice gone, the supplier's debit, credit and balance are back to zero.
  EXPECT_EQ(Filas("SELECT DEBE, HABER, SALDO FROM PROVEEDOR WHERE PROVEEDOR_ = 'P003'"),
            (std::vector<std::vector<std::string>>{{"0", "0", "0"}}));
  // The delivery note outlives its invoice and goes back to not invoiced, with no invoice number.
  EXPECT_EQ(Filas("SELECT FACTURADO, FACTURA_ FROM ENTRADAALMACEN WHERE TIPO_ = 10 AND SERIE_ = 1 AND NUMEROENTRADA_ = 6"),
            (std::vector<std::vector<std::string>>{{"N", "NULL"}}));
}

}  // namespace
