// The delivery note's stock movement with kits and breakdowns, its rebates and
// its loyalty points, on a company database.
#include <gtest/gtest.h>

#include <string>

#include "business/catalogue/conjunto_desgloses.h"
#include "business/catalogue/desglose.h"
#include "business/catalogue/propiedad.h"
#include "tests/business/documents/albaran_venta_prueba.h"
#include "tests/business/sentencia_update.h"
#include "platform/db/ib_statement.h"

using namespace albaran_venta_test;

namespace {

class AlbaranVentaStockTest : public TAlbaranVentaBD {
 protected:
  // Stores `a` as number `numero`.
  static void Guardar(TAlbaranVenta& a, std::int32_t numero) {
    // The number is set before the insertion, which keeps a given number, so the tests can address
    // the rows by a known key.
    a.Datos().Numero = numero;
    a.Insertar(Sql());
  }
  // Joins the two marks into one text: "SN" means booked and not synchronised, "NN" neither. In
  // SQL a NULL in either column would make the whole result NULL.
  static std::string Cabecera(std::int32_t numero) {
    return Valor("SELECT STOCK || SINCRONIZADO FROM SALIDAALMACEN WHERE SERIE_ = 90 AND NUMEROSALIDA_ = " +
                 std::to_string(numero));
  }
};

TEST_F(AlbaranVentaStockTest, AnArticleOfFactorTwoMovesTwiceItsQuantityOnceEachWay) {
  auto a = Nota();
  TLineaAlmacen& l = Linea(*a, "SIMPLE", 5);
  // Five units at factor 2 move 10, so the stock goes from 100 to 90.
  l.GetArticulo().Datos().Factor = 2;
  Guardar(*a, 100);
  // The synchronised marks are raised in the rows and in the object first; otherwise the 'N' found
  // after booking would prove nothing.
  Exec("UPDATE ARTALMACEN SET SINCRONIZADO_ARTALM = 'S'");
  Exec("UPDATE SALIDAALMACEN SET SINCRONIZADO = 'S'");
  a->Datos().Sincronizado = true;

  a->ActualizarStock(Sql());
  EXPECT_EQ(Stock("SIMPLE"), 90);
  EXPECT_EQ(Cabecera(100), "SN");
  EXPECT_EQ(Valor("SELECT SINCRONIZADO_ARTALM FROM ARTALMACEN WHERE ARTICULO_ = 'SIMPLE'"), "N");
  // A second booking must leave 90; without the check on the note's mark it would fall to 80.
  a->ActualizarStock(Sql());  // booked already
  EXPECT_EQ(Stock("SIMPLE"), 90);

  a->DeshacerStock(Sql());
  EXPECT_EQ(Stock("SIMPLE"), 100);
  EXPECT_EQ(Cabecera(100), "NN");
  a->DeshacerStock(Sql());  // never booked now
  EXPECT_EQ(Stock("SIMPLE"), 100);

  // The booked mark is written alone, by the note's key.
  Exec("UPDATE SALIDAALMACEN SET SINCRONIZADO = 'S', STOCK = 'S'");
  // The rows now say 'S' for both marks while the object holds both as false. One single statement
  // must bring the row back to the object's state, so the executed statements are counted around
  // the call.
  const std::uint64_t antes = SentenciasEjecutadas();
  EXPECT_EQ(a->GuardarEstadoStock(Sql()), 1);
  EXPECT_EQ(SentenciasEjecutadas() - antes, 1u);
  EXPECT_EQ(PartesUpdate(Sql().SQL().Text()),
            (TPartesUpdate{"SALIDAALMACEN", {"STOCK", "SINCRONIZADO"}, {"TIPO_", "SERIE_", "NUMEROSALIDA_"}}));
  EXPECT_EQ(Cabecera(100), "NN");
}

// The note has a number and a line but was never inserted, so there is no stored row to mark as
// booked and the stock must stay at 100.
TEST_F(AlbaranVentaStockTest, ANoteThatIsNotStoredMovesNothing) {
  auto a = Nota(101);
  Linea(*a, "SIMPLE", 5);
  a->ActualizarStock(Sql());
  EXPECT_EQ(Stock("SIMPLE"), 100);
  EXPECT_FALSE(a->Datos().Stock);
}

TEST_F(AlbaranVentaStockTest, AKitMovesItsComponentsByTheirFactors) {
  Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, MAGNITUD_, AFECTA_STOCK) VALUES ('PK1', 'Pack', 'UD', 'S')");
  Exec("INSERT INTO PACK (PACK_, NOMBRE) VALUES ('PK1', 'Pack')");
  // One kit holds 1 SIMPLE and 3 CALCETIN, so a line of 2 kits takes 2 and 6: the stocks end at 98
  // and 94.
  Exec("INSERT INTO ARTPACK (PACK_, ARTICULO_, FACTOR) VALUES ('PK1', 'SIMPLE', 1)");
  Exec("INSERT INTO ARTPACK (PACK_, ARTICULO_, FACTOR) VALUES ('PK1', 'CALCETIN', 3)");
  auto a = Nota();
  Linea(*a, "PK1", 2);
  Guardar(*a, 102);
  // The note is loaded again because loading attaches the kit to its line, and the booking below
  // needs it to reach the components.
  auto cargada = Cargada(102);
  ASSERT_NE(cargada->Lineas().GetItem(0).GetKit(), nullptr);
  cargada->ActualizarStock(Sql());
  EXPECT_EQ(Stock("SIMPLE"), 98);
  EXPECT_EQ(Stock("CALCETIN"), 94);
  cargada->DeshacerStock(Sql());
  EXPECT_EQ(Stock("SIMPLE"), 100);
  EXPECT_EQ(Stock("CALCETIN"), 100);
}

TEST_F(AlbaranVentaStockTest, BreakdownsOfFixedValuesMoveBothRowsAndFreeOnesOnlyThroughTheBreakdown) {
  auto a = Nota();
  TLineaAlmacen& fija = Linea(*a, "CAMISA", 4);
  DesgloseCamisa(fija, 1, "ROJO", "S").Datos().Factor = 1;
  fija.GetArticulo().GetDesgloses().GetSeleccionado()->SetNuevo(false);
  TLineaAlmacen& libre = Linea(*a, "CALCETIN", 3);
  // ValoresVariables marks the property as one whose values are free text, such as the lot "L-7"
  // here.
  Desglose(libre.GetArticulo(), 0, {{"LOTE", "L-7", "L-7"}}).GetValorPropiedad(0).GetPropiedad()->Datos().ValoresVariables =
      true;
  Guardar(*a, 103);
  // The starting stocks are read after the insertion, so the checks measure the booking alone.
  const double camisa = Stock("CAMISA"), calcetin = Stock("CALCETIN");
  // Loaded, each line's breakdown comes with its stock rows.
  auto cargada = Cargada(103);
  cargada->ActualizarStock(Sql());
  EXPECT_EQ(Stock("CAMISA"), camisa - 4);
  EXPECT_EQ(Valor("SELECT STOCK FROM DESG_ALMACEN WHERE ARTICULO_ = 'CAMISA' AND DESGLOSE_ = 1"), "46");
  // The free-valued line lowers the article by its 3 exactly once; counting it both through the
  // article and through the breakdown would take 6.
  EXPECT_EQ(Stock("CALCETIN"), calcetin - 3);
}

TEST_F(AlbaranVentaStockTest, TheLowestOpenRebateIsAppliedAlsoToLinesThatMoveNoStock) {
  Exec("UPDATE ARTICULO SET AFECTA_STOCK = 'N' WHERE ARTICULO_ = 'CALCETIN'");
  // For SIMPLE, rebates 7 and 3 are open and the lower code, 3, wins. Codes 1 and 2 are lower
  // still but do not count: one is closed and the other has NULL instead of 'N'.
  for (const char* sql : {
           "INSERT INTO RAPEL (RAPEL_, CLIENTE_, FECHAINI, FECHAFIN, ARTICULO_, TIPO_RAPEL, CERRADO) "
           "VALUES (7, 900, '2026-01-01', '2026-12-31', 'SIMPLE', 1, 'N')",
           "INSERT INTO RAPEL (RAPEL_, CLIENTE_, FECHAINI, FECHAFIN, ARTICULO_, TIPO_RAPEL, CERRADO) "
           "VALUES (3, 900, '2026-01-01', '2026-12-31', 'SIMPLE', 1, 'N')",
           "INSERT INTO RAPEL (RAPEL_, CLIENTE_, FECHAINI, FECHAFIN, ARTICULO_, TIPO_RAPEL, CERRADO) "
           "VALUES (1, 900, '2026-01-01', '2026-12-31', 'SIMPLE', 1, 'S')",
           "INSERT INTO RAPEL (RAPEL_, CLIENTE_, FECHAINI, FECHAFIN, ARTICULO_, TIPO_RAPEL, CERRADO) "
           "VALUES (2, 900, '2026-01-01', '2026-12-31', 'SIMPLE', 1, NULL)",
           "INSERT INTO RAPEL (RAPEL_, CLIENTE_, FECHAINI, FECHAFIN, ARTICULO_, TIPO_RAPEL, CERRADO) "
           "VALUES (9, 900, '2026-01-01', '2026-12-31', 'CALCETIN', 1, 'N')",
       })
    Exec(sql);
  auto a = Nota();
  Linea(*a, "SIMPLE", 1);
  // The flag is also set on the object, since this line is built in memory and does not read the
  // article row changed above.
  Linea(*a, "CALCETIN", 1).GetArticulo().Datos().AfectaStock = false;
  Linea(*a, "CAMISA", 1);
  Guardar(*a, 104);
  a->ActualizarStock(Sql());
  // CALCETIN gets its rebate 9 although it moves no stock; CAMISA has no rebate and keeps NULL.
  EXPECT_EQ(Filas("SELECT NUM_LIN, RAPEL_CODIGO FROM LINEASALIDA WHERE SERIE_ = 90 AND NUMERO_ = 104 ORDER BY 1"),
            (TFilas{{"0", "3"}, {"1", "9"}, {"2", "NULL"}}));
  // The rebates the lines took are written back with the measure of the stored
  // lines, keeping their customer and article.
  const std::string rapeles = "SELECT RAPEL_, CLIENTE_, ARTICULO_, CANTIDAD_VENDIDA FROM RAPEL WHERE RAPEL_ IN (3, 9) "
                              "ORDER BY 1";
  EXPECT_EQ(Filas(rapeles), (TFilas{{"3", "900", "SIMPLE", "1"}, {"9", "900", "CALCETIN", "1"}}));
  EXPECT_EQ(Stock("CALCETIN"), 100);
  // Undoing measures the rebates again without these lines, so the sold quantities return from 1
  // to 0.
  a->DeshacerStock(Sql());
  EXPECT_EQ(Filas(rapeles), (TFilas{{"3", "900", "SIMPLE", "0"}, {"9", "900", "CALCETIN", "0"}}));
  EXPECT_EQ(Filas("SELECT RAPEL_CODIGO, RAPEL_GENERADO FROM LINEASALIDA WHERE SERIE_ = 90 AND NUMERO_ = 104 "
                  "ORDER BY NUM_LIN"),
            (TFilas{{"NULL", "0"}, {"NULL", "0"}, {"NULL", "0"}}));
}

// --- Loyalty points ----------------------------------------------------------------------

class AlbaranVentaPuntosTest : public AlbaranVentaStockTest {
 protected:
  // The base setup runs first, since the customer updated here must already be stored. Card type
  // 77 gives 1 point per 10 of amount, with no minimum sale and for every article.
  void SetUp() override {
    AlbaranVentaStockTest::SetUp();
    Exec("INSERT INTO FIDE_TIPO_TARJETA (FIDE_TT_TIPO_, FIDE_TT_PUNTOS_ACUM, FIDE_TT_IMPORTE_ACUM, "
         "FIDE_TT_IMP_MIN_VENTA, FIDE_TT_TODOS_ART) VALUES (77, 1, 10, 0, 'S')");
    Exec("UPDATE CLIENTE SET TFIDE_NUMERO_ = 'CARD1', TFIDE_TIPO_ = 77 WHERE CLIENTE_ = 900");
  }
  // Returns a note whose totals are already calculated, because the points are worked out from
  // them. It uses a query of its own on the shared database and transaction, which leaves the
  // shared query free.
  static std::unique_ptr<TAlbaranVenta> ConTarjeta(const std::string& tarjeta) {
    auto a = Nota();
    Linea(*a, "SIMPLE", 2);  // 20 and its VAT
    a->Datos().TfideNumero = tarjeta;
    TIBQuery q(Query().Database(), Query().Transaction());
    a->CalcularTotales(q);
    return a;
  }
};

TEST_F(AlbaranVentaPuntosTest, ANoteEarnsPointsUnlessItRedeemsOrItsCardIsUnknown) {
  auto gana = ConTarjeta("CARD1");
  int llamadas = 0;
  gana->SetOnCalcularTotales([&](TDocumento*) { ++llamadas; });
  gana->CalcularPuntosTarjeta(Sql());
  EXPECT_EQ(gana->Datos().TfideMovPuntos, 2);  // 24.2 at one point per 10
  // The before-totals notification is cleared for good.
  TIBQuery q(Query().Database(), Query().Transaction());
  gana->CalcularTotales(q);
  // Zero covers both the points step and the later calculation: the callback set above ran in
  // neither.
  EXPECT_EQ(llamadas, 0);

  auto canjea = ConTarjeta("CARD1");
  canjea->Lineas().GetItem(0).Datos().TPV.Cambiar().TfidePuntosCanjeados = 5;
  canjea->CalcularPuntosTarjeta(Sql());
  // Redeeming 5 points records -5, and the 2 points the sale would earn are not added.
  EXPECT_EQ(canjea->Datos().TfideMovPuntos, -5);

  auto desconocida = ConTarjeta("NOPE");
  desconocida->Datos().TfideMovPuntos = 9;
  desconocida->CalcularPuntosTarjeta(Sql());
  // An unknown card resets the old 9 to 0, whereas the empty card below leaves the 9 as it was;
  // the two cases must stay distinct.
  EXPECT_EQ(desconocida->Datos().TfideMovPuntos, 0);

  auto sinTarjeta = ConTarjeta("");
  sinTarjeta->Datos().TfideMovPuntos = 9;
  sinTarjeta->CalcularPuntosTarjeta(Sql());
  EXPECT_EQ(sinTarjeta->Datos().TfideMovPuntos, 9);
}

TEST_F(AlbaranVentaPuntosTest, TheInsertionRunsThePointsStepUnlessTold) {
  auto a = ConTarjeta("CARD1");
  Guardar(*a, 110);
  EXPECT_EQ(Valor("SELECT TFIDE_MOV_PUNTOS FROM SALIDAALMACEN WHERE SERIE_ = 90 AND NUMEROSALIDA_ = 110"), "2");
  auto omite = ConTarjeta("CARD1");
  // The field is set to 0 first, so a stored 0 shows that the insertion skipped the step that gave
  // 2 above.
  omite->SetOmitirPuntos(-1);
  omite->Datos().TfideMovPuntos = 0;
  Guardar(*omite, 111);
  EXPECT_EQ(Valor("SELECT TFIDE_MOV_PUNTOS FROM SALIDAALMACEN WHERE SERIE_ = 90 AND NUMEROSALIDA_ = 111"), "0");
}

}  // namespace
