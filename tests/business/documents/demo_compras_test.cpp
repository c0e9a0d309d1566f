// The purchase demo rows (erp/sql/demo_compras.sql) read back through the purchase
// delivery note, and the served state of the order a demo note receives.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "business/documents/albaran_compra.h"
#include "business/documents/pedido_compra.h"
#include "business/documents/propuesta_compra.h"
#include "business/parties/posible_proveedor.h"
#include "business/parties/proveedor.h"
#include "erp/embedded_scripts.h"
#include "erp/script_runner.h"
#include "tests/business/empresa_test.h"

namespace {

class DemoComprasTest : public TEmpresaTest {
 protected:
  static void SetUpTestSuite() {
    TEmpresaTest::SetUpTestSuite();
    db_->Exec("UPDATE OR INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('01', 'Central') MATCHING (ALMACEN_)");
    db_->Transaction().Commit();
    RunSqlScript(db_->Database(), CompanyPurchaseDemoScript());
  }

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
  const auto anticipada = Cargado(4);
  EXPECT_EQ(anticipada->Anticipos().GetCount(), 1);
  EXPECT_EQ(anticipada->Datos().AnticipoTotal, 50);
  const auto comunitaria = Cargado(5);
  EXPECT_EQ(comunitaria->GetProveedor().Datos().Cee, 'S');
  EXPECT_EQ(comunitaria->GetProveedor().Datos().IntstCondiciones, "EXW");
  EXPECT_EQ(comunitaria->Datos().TotalIva, 0);
}

TEST_F(DemoComprasTest, TheDemoOrdersLoadServedInFullInPartOrNotWithTheirProspectAndAdvance) {
  EXPECT_EQ(Cargado<TPedidoCompra>(1)->Datos().Servido, 2);
  const auto completo = Cargado<TPedidoCompra>(2);
  EXPECT_EQ(completo->Datos().Servido, 1);
  EXPECT_EQ(completo->GetEstadoPedido(), 1);
  EXPECT_EQ(completo->GetImportePendiente(Query()), 0);
  const auto pendiente = Cargado<TPedidoCompra>(3);
  EXPECT_EQ(pendiente->Datos().Servido, 0);
  EXPECT_EQ(pendiente->Anticipos().GetCount(), 1);
  EXPECT_NEAR(pendiente->GetImportePendiente(Query()), 51.43, 1e-9);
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

TEST_F(DemoComprasTest, TheNoteOfAnOrderWritesTheOrdersServedState) {
  const auto nota = Cargado(2);
  std::vector<std::unique_ptr<TPedidoCompra>> pedidos;
  nota->CargarPedidosReferenciados(Sql(), pedidos);
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0]->Datos().Numero, 1);
  Exec("UPDATE ENTRADAALMACEN SET SERVIDO = 0 WHERE TIPO_ = 9");
  EXPECT_EQ(nota->ActualizarServidoPedidos(Sql(), pedidos), 1);
  EXPECT_EQ(Filas("SELECT SERVIDO FROM ENTRADAALMACEN WHERE TIPO_=9 AND SERIE_=1 AND NUMEROENTRADA_=1"),
            (std::vector<std::vector<std::string>>{{"2"}}));
  EXPECT_EQ(Cargado<TPedidoCompra>(1)->Lineas().GetItem(0).Datos().Cantidad, 10) << "the ordered quantity";

  // Without an active transaction nothing runs.
  Sql().Transaction()->Rollback();
  pedidos.clear();
  try {
    nota->CargarPedidosReferenciados(Sql(), pedidos);
    ADD_FAILURE() << "ran";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "La transacción no está activa");
  }
  EXPECT_TRUE(pedidos.empty());
  Sql().Transaction()->StartTransaction();
}

}  // namespace
