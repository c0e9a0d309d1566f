// The stock-document demo rows (erp/sql/demo_almacen.sql, beside the demo catalogue)
// read back and booked through the count and transfer classes.
#include <gtest/gtest.h>

#include "business/catalogue/pack.h"
#include "business/documents/parte_transferencia.h"
#include "erp/catalogue.h"
#include "erp/embedded_scripts.h"
#include "erp/script_runner.h"
#include "tests/business/empresa_test.h"

namespace {

class DemoAlmacenTest : public TEmpresaTest {
 protected:
  static void SetUpTestSuite() {
    TEmpresaTest::SetUpTestSuite();
    db_->Transaction().Commit();
    FillCatalogue(db_->Database(), kDemoCatalogue);
    RunSqlScript(db_->Database(), CompanyStockDemoScript());
  }

};

TEST_F(DemoAlmacenTest, TheDemoCountsAndTransfersLoadWithTheirLines) {
  TParteInventario cuenta;
  cuenta.GetSerie().Datos().Serie = 1;
  cuenta.Datos().Numero = 2;
  ASSERT_EQ(cuenta.Consultar(Query()), 1);
  EXPECT_EQ(cuenta.GetErrorLectura(), "");
  EXPECT_EQ(cuenta.GetAlmacen().Datos().Nombre, "Tienda Centro");
  EXPECT_TRUE(cuenta.Datos().StockFecha);
  ASSERT_EQ(cuenta.Lineas().GetCount(), 5);
  const TDesglose* talla = cuenta.Lineas().GetItem(1).GetArticulo().GetDesgloses().GetSeleccionado();
  ASSERT_NE(talla, nullptr);
  EXPECT_EQ(talla->Datos().Desglose, 1);
  const TDesglose* lote = cuenta.Lineas().GetItem(2).GetArticulo().GetDesgloses().GetSeleccionado();
  ASSERT_NE(lote, nullptr);
  EXPECT_FALSE(lote->TieneValoresFijos());
  EXPECT_EQ(lote->EvaluarFormulaStock(), 25);
  EXPECT_NE(dynamic_cast<const TPack*>(cuenta.Lineas().GetItem(3).GetKit()), nullptr);
  EXPECT_FALSE(cuenta.Lineas().GetItem(4).GetArticulo().Datos().AfectaStock);

  // Booked in a transaction that the test rolls back: the stock follows the count.
  cuenta.ActualizarStock(Sql());
  EXPECT_EQ(Filas("SELECT ARTICULO_, STOCK FROM ARTALMACEN WHERE ALMACEN_ = 'T1' ORDER BY ARTICULO_"),
            (TFilas{{"A00001", "17"},     // 20 - 20 + 18, and the pack's 4 out and 3 in
                    {"A00002", "29"},     // the pack's 4 out and 3 in
                    {"A00005", "7"},      // the sum of its breakdowns: 5 and 2
                    {"INV-PACK", "3"},    // 4 - 4 + 3
                    {"INV-TELA", "100"}}))  // 25 m out and in; the service has no row
      << "a count moves pack components by its own quantities";

  TParteTransferencia traspaso;
  traspaso.GetSerie().Datos().Serie = 1;
  traspaso.Datos().Numero = 2;
  ASSERT_EQ(traspaso.Consultar(Query()), 1);
  EXPECT_EQ(traspaso.GetAlmacenDestino().Datos().Nombre, "Tienda Norte");
  ASSERT_EQ(traspaso.Lineas().GetCount(), 3);
  EXPECT_EQ(traspaso.Lineas().GetItem(1).GetArticulo().GetDesgloses().GetSeleccionado()->Datos().Desglose, 4);

  for (int numero : {1, 3}) {
    TParteInventario booked;
    booked.GetSerie().Datos().Serie = 1;
    booked.Datos().Numero = numero;
    ASSERT_EQ(booked.Consultar(Query()), 1);
    EXPECT_EQ(booked.Datos().Stock, numero == 3);
  }
  TParteTransferencia cargado;
  cargado.GetSerie().Datos().Serie = 1;
  cargado.Datos().Numero = 3;
  ASSERT_EQ(cargado.Consultar(Query()), 1);
  EXPECT_TRUE(cargado.Datos().Stock);
  EXPECT_EQ(cargado.GetAlmacenDestino().Datos().Almacen, "D5");
}

}  // namespace
