// The stored sales delivery note rewritten and deleted: lines renumbered with no
// row of a removed line left, the loyalty-points confirmation answered "no", the
// invoice's collected state, what a delete removes and what it refuses.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "business/ledger/anticipos.h"
#include "tests/business/documents/albaran_venta_prueba.h"
#include "tests/business/sentencia_update.h"

using namespace albaran_venta_test;

namespace {

class AlbaranVentaEscrituraTest : public TAlbaranVentaBD {
 protected:
  // A stored note `numero` of three SIMPLE lines of quantities 1, 2 and 3.
  static void TresLineas(std::int32_t numero) {
    auto a = Nota(numero);
    for (const double c : {1.0, 2.0, 3.0}) Linea(*a, "SIMPLE", c);
    a->Insertar(Sql());
  }
};

std::string DeNota(std::int32_t numero, std::int32_t tipo = 10) {
  return " WHERE TIPO_ = " + std::to_string(tipo) + " AND SERIE_ = 90 AND NUMERO_ = " + std::to_string(numero);
}

}  // namespace

// A list loaded as 0, 1, 2 with the middle line taken out is stored as 0, 1: the
// third line's data at 1, and no value, intrastat or e-invoice row left at 2.
TEST_F(AlbaranVentaEscrituraTest, AnUpdateRenumbersTheLinesAndLeavesNoRowOfARemovedLine) {
  TresLineas(60);
  for (const int lin : {1, 2}) {
    Exec("INSERT INTO FACE_AMP_LIN_FAC (TIPO_, SERIE_, NUMERO_, NUM_LIN, REF_OPE_EMI, INDICAR_NUM_ALB) VALUES (10, 90, 60, " +
         std::to_string(lin) + ", 'OP', 'N')");
    Exec("INSERT INTO INTST_DECLARACION (ES, TIPO_, SERIE_, NUMERO_, NUM_LIN) VALUES ('S', 10, 90, 60, " +
         std::to_string(lin) + ")");
    Exec("INSERT INTO VAL_PROP_LIN_SAL (TIPO_, SERIE_, NUMERO_, NUM_LIN, PROPIEDAD_, DESGLOSE_, ARTICULO_, VALOR_) "
         "VALUES (10, 90, 60, " + std::to_string(lin) + ", 'COLOR', 1, 'CAMISA', 'ROJO')");
  }
  Exec("UPDATE SALIDAALMACEN SET SINCRONIZADO = 'S', CCARTANTICIPO = 4300 WHERE SERIE_ = 90 AND NUMEROSALIDA_ = 60");
  Exec("UPDATE LINEASALIDA SET CODBARRAS = '84001', ES_MANO_OBRA = 'S', VENDEDOR_ = 'V9' " + DeNota(60) + " AND NUM_LIN = 2");

  auto a = Cargada(60);
  ASSERT_EQ(a->Lineas().GetCount(), 3);
  EXPECT_TRUE(a->Datos().Sincronizado);
  a->Lineas().Extraer(1);
  a->Datos().ImporteTotal = 100;
  auto anticipo = std::make_unique<TVtoAnticipoCobro>();
  anticipo->Datos().Importe = 20;
  a->Anticipos().Agregar(std::move(anticipo));
  a->Datos().AnticipoTotal = 20;
  EXPECT_EQ(a->Modificar(Sql()), 1);

  EXPECT_EQ(Filas("SELECT NUM_LIN, CANTIDAD, CODBARRAS, ES_MANO_OBRA, VENDEDOR_ FROM LINEASALIDA" + DeNota(60) +
                  " ORDER BY NUM_LIN"),
            (TFilas{{"0", "1", "NULL", "NULL", "NULL"}, {"1", "3", "84001", "S", "V9"}}));
  for (const char* tabla : {"FACE_AMP_LIN_FAC", "INTST_DECLARACION", "VAL_PROP_LIN_SAL"})
    EXPECT_EQ(Contar(std::string("FROM ") + tabla + DeNota(60) + " AND NUM_LIN = 2"), 0) << tabla;
  EXPECT_EQ(Filas("SELECT SINCRONIZADO, CCARTANTICIPO FROM SALIDAALMACEN WHERE SERIE_ = 90 AND NUMEROSALIDA_ = 60"),
            (TFilas{{"N", "4300"}}));
  EXPECT_EQ(Contar("FROM VTOANTICOBRO WHERE SERIE_ = 90 AND NUMEROSALIDA_ = 60"), 1);
}

// An EU customer's note whose line 0 has no intrastat row and line 1 has its
// own: an update of the loaded note, and of line 1 alone, leave both as stored;
// a line added takes the customer's own terms, not another line's.
TEST_F(AlbaranVentaEscrituraTest, EachLineKeepsItsOwnIntrastatRowANewOneTakesTheCustomersTerms) {
  Exec("UPDATE CLIENTE SET CEE = 'S', INTST_CONDICIONES_ = 'FOB', INTST_NATURALEZA_ = 12, INTST_TRANSPORTE_ = 4, "
       "INTST_PUERTO_ = NULL, INTST_REG_ = 2 WHERE CLIENTE_ = 900");
  TresLineas(62);
  Exec("DELETE FROM INTST_DECLARACION" + DeNota(62));
  Exec("INSERT INTO INTST_DECLARACION (ES, TIPO_, SERIE_, NUMERO_, NUM_LIN, CONDICIONES_, NATURALEZA_, TRANSPORTE_, "
       "PUERTO_, REG_, CN8_) VALUES ('S', 10, 90, 62, 1, 'EXW', 11, 3, 7, 1, 39231090)");
  const std::string filas = "SELECT NUM_LIN, CONDICIONES_, NATURALEZA_, TRANSPORTE_, PUERTO_, REG_, CN8_ FROM "
                            "INTST_DECLARACION" + DeNota(62) + " AND ES = 'S' ORDER BY NUM_LIN";
  const TFilas guardada{{"1", "EXW", "11", "3", "7", "1", "39231090"}};
  ASSERT_EQ(Filas(filas), guardada);

  auto a = Cargada(62);
  a->Lineas().Extraer(2);
  a->Datos().Observaciones = "cambiada";
  EXPECT_EQ(a->Modificar(Sql()), 1);
  EXPECT_EQ(Filas(filas), guardada);
  a->Lineas().GetItem(1).Datos().Cantidad = 7;
  EXPECT_EQ(a->Lineas().GetItem(1).Modificar(Sql()), 1);
  EXPECT_EQ(Filas(filas), guardada);

  Linea(*a, "SIMPLE", 4).GetArticulo().Datos().IntstCn8 = 61091000;
  EXPECT_EQ(a->Modificar(Sql()), 1);
  EXPECT_EQ(Filas(filas), (TFilas{guardada[0], {"2", "FOB", "12", "4", "0", "2", "61091000"}}));
}

// What a line's row keeps beyond what the line writes (its picture, its rebate,
// the quantity bought for it) stays with the line when lines are removed or
// reordered, never with the row number.
TEST_F(AlbaranVentaEscrituraTest, RowBoundValuesFollowTheirLineWhenLinesAreRemovedOrReordered) {
  struct TCaso {
    const char* nombre;
    std::function<void(TAlbaranVenta&)> cambiar;
    TFilas esperado;  // NUM_LIN, CANTIDAD, picture, rebate code and amount, bought quantity
  };
  const std::vector<TCaso> casos = {
      {"the middle line removed", [](TAlbaranVenta& a) { a.Lineas().Extraer(1); },
       {{"0", "1", "IMG0", "10", "0.5", "1"}, {"1", "3", "IMG2", "12", "2.5", "3"}}},
      {"the last line moved first", [](TAlbaranVenta& a) { a.Lineas().Mover(2, 0); },
       {{"0", "3", "IMG2", "12", "2.5", "3"}, {"1", "1", "IMG0", "10", "0.5", "1"}, {"2", "2", "IMG1", "11", "1.5", "2"}}},
  };
  std::int32_t numero = 63;
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.nombre);
    TresLineas(++numero);
    for (const int lin : {0, 1, 2})
      Exec("UPDATE LINEASALIDA SET LSIMG = 'IMG" + std::to_string(lin) + "', RAPEL_CODIGO = " +
           std::to_string(10 + lin) + ", RAPEL_GENERADO = " + std::to_string(lin) + ".5, CANT_COMPRADA = " +
           std::to_string(lin + 1) + DeNota(numero) + " AND NUM_LIN = " + std::to_string(lin));
    auto a = Cargada(numero);
    ASSERT_EQ(a->Lineas().GetCount(), 3);
    c.cambiar(*a);
    EXPECT_EQ(a->Modificar(Sql()), 1);
    EXPECT_EQ(Filas("SELECT NUM_LIN, CANTIDAD, CAST(LSIMG AS VARCHAR(8)), RAPEL_CODIGO, RAPEL_GENERADO, CANT_COMPRADA "
                    "FROM LINEASALIDA" + DeNota(numero) + " ORDER BY NUM_LIN"),
              c.esperado);
  }
}

// A stored order or quote keeps its advance rows through the note's update.
TEST_F(AlbaranVentaEscrituraTest, AnUpdateOfAnOrderOrQuoteWritesNoAdvances) {
  for (const std::int32_t tipo : {TDocumento::kTipoPresupuesto, TDocumento::kTipoPedido}) {
    SCOPED_TRACE(tipo);
    Nota(61, tipo)->Insertar(Sql());
    auto a = Cargada(61, tipo);
    auto anticipo = std::make_unique<TVtoAnticipoCobro>();
    anticipo->Datos().Importe = 5;
    a->Anticipos().Agregar(std::move(anticipo));
    EXPECT_EQ(a->Modificar(Sql()), 1);
    EXPECT_EQ(Contar("FROM VTOANTICOBRO WHERE SERIE_ = 90 AND NUMEROSALIDA_ = 61"), 0);
  }
}

// The customer's balance plus the new movement minus the stored one below 0 is
// answered "no": the note reloaded, the change notification raised, nothing written.
TEST_F(AlbaranVentaEscrituraTest, APointsBalanceThatWouldTurnNegativeCancelsTheUpdate) {
  struct TCaso {
    const char* nombre;
    bool validado;
    int saldo;
    int canjeados;  // points the first line redeems in memory
    bool cancelada;
  };
  const TCaso casos[] = {
      {"movement unchanged, balance 0", false, 0, 0, false},
      {"redeeming 4 of 10", false, 10, 4, false},
      {"redeeming 11 of 10", false, 10, 11, true},
      {"validated, movement unchanged, balance -3", true, -3, 11, true},
      {"validated, movement unchanged, balance 2", true, 2, 11, false},
  };
  std::int32_t numero = 70;
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.nombre);
    ++numero;
    auto nueva = Nota(numero);
    Linea(*nueva, "SIMPLE", 1);
    nueva->Insertar(Sql());
    Exec("UPDATE CLIENTE SET TFIDE_NUMERO_ = 'CARD1', TFIDE_SALDO = " + std::to_string(c.saldo) + " WHERE CLIENTE_ = 900");
    Exec("UPDATE SALIDAALMACEN SET TFIDE_NUMERO_ = 'CARD1', TFIDE_MOV_PUNTOS = 0, STOCK = '" +
         std::string(c.validado ? "S" : "N") + "' WHERE SERIE_ = 90 AND NUMEROSALIDA_ = " + std::to_string(numero));
    auto a = Cargada(numero);
    int avisos = 0;
    a->SetOnCambio([&](TDocumento*) { ++avisos; });
    a->Lineas().GetItem(0).Datos().TPV.Cambiar().TfidePuntosCanjeados = c.canjeados;
    a->Datos().Referencia = "CAMBIADA";
    const std::string error = Mensaje([&] { a->Modificar(Sql()); });
    const std::string referencia =
        Valor("SELECT REFERENCIA FROM SALIDAALMACEN WHERE SERIE_ = 90 AND NUMEROSALIDA_ = " + std::to_string(numero));
    if (c.cancelada) {
      EXPECT_EQ(error, "Edición cancelada");
      EXPECT_EQ(avisos, 1);
      EXPECT_NE(referencia, "CAMBIADA");
      EXPECT_NE(a->Datos().Referencia, "CAMBIADA") << "the object holds the stored state";
    } else {
      EXPECT_EQ(error, "<ninguno>");
      EXPECT_EQ(referencia, "CAMBIADA");
    }
  }
}

// An invoiced note's update sets its invoice collected when every note of it is,
// by its last statement: the invoice's COBRADO alone by the invoice's key.
TEST_F(AlbaranVentaEscrituraTest, AnInvoicedNotesUpdateRefreshesTheInvoicesCollectedState) {
  Exec("INSERT INTO FACTURA (SERIE_, FACTURA_, COBRADO) VALUES (90, 5, 'X')");
  Exec("INSERT INTO FACTURA (SERIE_, FACTURA_, COBRADO) VALUES (91, 5, 'X')");
  Exec("INSERT INTO FACTURA (SERIE_, FACTURA_, COBRADO) VALUES (90, 6, 'X')");
  for (const std::int32_t n : {80, 81}) {
    Nota(n)->Insertar(Sql());
    Exec("UPDATE SALIDAALMACEN SET FACTURADO = 'S', SERIEFAC_ = 90, NUMEROFAC_ = 5, COBRADO = '" +
         std::string(n == 81 ? "S" : "N") + "' WHERE SERIE_ = 90 AND NUMEROSALIDA_ = " + std::to_string(n));
  }
  for (const bool cobrado : {true, false}) {
    SCOPED_TRACE(cobrado);
    auto a = Cargada(80);
    ASSERT_TRUE(a->Datos().Facturado);
    a->Datos().Cobrado = cobrado;
    a->Modificar(Sql());
    EXPECT_EQ(PartesUpdate(Sql().SQL().Text()), (TPartesUpdate{"FACTURA", {"COBRADO"}, {"SERIE_", "FACTURA_"}}));
    EXPECT_EQ(Valor("SELECT COBRADO FROM FACTURA WHERE SERIE_ = 90 AND FACTURA_ = 5"), cobrado ? "S" : "N");
  }
  EXPECT_EQ(Filas("SELECT SERIE_, FACTURA_, COBRADO FROM FACTURA WHERE COBRADO = 'X' ORDER BY 1, 2"),
            (TFilas{{"90", "6", "X"}, {"91", "5", "X"}}))
      << "the other invoices stay";
}

TEST_F(AlbaranVentaEscrituraTest, ANoteWithAPointsMovementCannotBeDeleted) {
  Nota(90)->Insertar(Sql());
  for (const int movimiento : {-20, 15}) {
    SCOPED_TRACE(movimiento);
    Exec("UPDATE SALIDAALMACEN SET TFIDE_NUMERO_ = 'CARD1', TFIDE_MOV_PUNTOS = " + std::to_string(movimiento) +
         " WHERE SERIE_ = 90 AND NUMEROSALIDA_ = 90");
    auto a = Cargada(90);
    EXPECT_EQ(Mensaje([&] { a->Eliminar(Sql()); }),
              "No se pueden eliminar documentos con movimiento de puntos de fidelización");
    EXPECT_EQ(Contar("FROM SALIDAALMACEN WHERE SERIE_ = 90 AND NUMEROSALIDA_ = 90"), 1);
  }
}

// A delete removes every row keyed by the note and reopens its repair orders; the
// references other sales lines hold to a purchase note of the same key stay.
TEST_F(AlbaranVentaEscrituraTest, ADeleteRemovesEveryRowOfTheNoteAndNoOtherDocumentsReferences) {
  TresLineas(91);
  const std::string refs = "INSERT INTO REFERENCIASSALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, TIPO_REF, SERIE_REF, "
                           "NUMERO_REF, NUM_LIN_REF, ES, ES_REF) VALUES ";
  const std::string refe = "INSERT INTO REFERENCIASENTRADA (TIPO_, SERIE_, NUMERO_, NUM_LIN, TIPO_REF, SERIE_REF, "
                           "NUMERO_REF, NUM_LIN_REF, ES, ES_REF) VALUES ";
  Exec(refs + "(10, 90, 91, 0, 9, 90, 3, 0, 'S', 'S')");    // the note's line serves an order
  Exec(refs + "(8, 90, 4, 0, 10, 90, 91, 1, 'S', 'S')");    // a sales line names the note
  Exec(refe + "(10, 90, 6, 0, 10, 90, 91, 2, 'E', 'S')");   // a purchase line names the note
  Exec(refs + "(10, 90, 92, 0, 10, 90, 91, 0, 'S', 'E')");  // a sales line names purchase note 90/91
  Exec("INSERT INTO VAL_PROP_LIN_SAL (TIPO_, SERIE_, NUMERO_, NUM_LIN, PROPIEDAD_, DESGLOSE_, ARTICULO_, VALOR_) "
       "VALUES (10, 90, 91, 0, 'COLOR', 1, 'CAMISA', 'ROJO')");
  Exec("INSERT INTO FACE_AMP_LIN_FAC (TIPO_, SERIE_, NUMERO_, NUM_LIN, REF_OPE_EMI, INDICAR_NUM_ALB) "
       "VALUES (10, 90, 91, 1, 'OP', 'N')");
  Exec("INSERT INTO FICHERO_SALIDAALMACEN (TIPO_, SERIE_, NUMERO_, DESCRIPCION) VALUES (10, 90, 91, 'plano')");
  Exec("INSERT INTO ORDEN_REPARACION (TIPO_, SERIE_, NUMERO_, TIPO_ALB_, SERIE_ALB_, NUMERO_ALB_, FINALIZADA, "
       "FACTURADA) VALUES (50, 90, 1, 10, 90, 91, 'S', 'S')");

  auto a = Cargada(91);
  EXPECT_EQ(a->Eliminar(Sql()), 1);
  for (const char* tabla : {"LINEASALIDA", "VAL_PROP_LIN_SAL", "FACE_AMP_LIN_FAC", "FICHERO_SALIDAALMACEN"})
    EXPECT_EQ(Contar(std::string("FROM ") + tabla + DeNota(91)), 0) << tabla;
  EXPECT_EQ(Contar("FROM REFERENCIASSALIDA WHERE NUMERO_ = 91 OR (NUMERO_REF = 91 AND ES_REF = 'S')"), 0);
  EXPECT_EQ(Contar("FROM REFERENCIASENTRADA WHERE NUMERO_REF = 91 AND ES_REF = 'S'"), 0);
  EXPECT_EQ(Contar("FROM REFERENCIASSALIDA WHERE NUMERO_ = 92 AND ES_REF = 'E'"), 1) << "a purchase note's reference";
  EXPECT_EQ(Filas("SELECT FINALIZADA, FACTURADA FROM ORDEN_REPARACION WHERE NUMERO_ = 1"), (TFilas{{"N", "N"}}));
  EXPECT_EQ(Contar("FROM SALIDAALMACEN WHERE SERIE_ = 90 AND NUMEROSALIDA_ = 91"), 0);
  EXPECT_FALSE(a->GetNuevo());
  EXPECT_FALSE(a->GetModificado());
}

TEST_F(AlbaranVentaEscrituraTest, EliminarReferenciasYLineasOfANoteWithoutLinesStillRemovesTheReferencesToIt) {
  Nota(93)->Insertar(Sql());
  Exec("INSERT INTO REFERENCIASSALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, TIPO_REF, SERIE_REF, NUMERO_REF, NUM_LIN_REF, "
       "ES, ES_REF) VALUES (8, 90, 4, 0, 10, 90, 93, 0, 'S', 'S')");
  auto a = Cargada(93);
  EXPECT_EQ(a->EliminarReferenciasYLineas(Sql()), 0);
  EXPECT_EQ(Contar("FROM REFERENCIASSALIDA WHERE NUMERO_REF = 93"), 0);
}
