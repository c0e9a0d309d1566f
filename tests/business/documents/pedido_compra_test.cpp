// The purchase order on a company database: the advance check, the order's own
// columns as inserts and updates write them, the pending amount, the load with
// its prospect supplier and advances, the delete of every row keyed by it, and
// its failures and concurrency.
#include "business/documents/pedido_compra.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "business/documents/numeracion.h"
#include "business/parties/posible_proveedor.h"
#include "tests/business/documents/albaran_compra_test.h"
#include "tests/business/documents/otra_conexion.h"

using namespace albaran_compra_test;

namespace {

// Google Test cases that drive TPedidoCompra against a company database, with orders kept as type
// 9 of series 1. A case usually builds an order in memory, writes it with Insertar or Modificar,
// and checks it either by SQL counts and column reads or by loading it into a new object. Rows
// that stand for advances and references to other documents are put in by raw SQL. The
// table-driven cases reuse one order number and so depend on Deshacer at the end of each pass,
// while the case that calls Confirmar has to delete its own rows.
const TDateTime kPrevista = EncodeDateTime({2026, 4, 1, 9, 0, 0, 0});
const TDateTime kRecibida = EncodeDateTime({2026, 3, 20, 12, 30, 0, 0});

class PedidoCompraTest : public TAlbaranCompraBD {
 protected:
  // An order of series 1 and `numero` from P001 with one SIMPLE line per served
  // state of `servidos` (1: all received).
  static std::unique_ptr<TPedidoCompra> Pedido(std::int32_t numero, const std::vector<int>& servidos) {
    auto p = Nota<TPedidoCompra>(numero);
    // The name is set in memory because the column cases expect it in NOMPROVEEDOR when the order
    // has no prospect.
    p->GetProveedor().Datos().Nombre = "Distribuciones Levante S.A.";
    for (int s : servidos) {
      TLineaAlmacen& l = Agregar(*p, "SIMPLE", 10, 10);
      // Only state 1 gives a received quantity, 10 of 10; another state leaves it at 0.
      l.Datos().CantServida = s == 1 ? 10 : 0;
      l.Datos().Servido = s;
    }
    return p;
  }
  static std::unique_ptr<TPedidoCompra> Leido(std::int32_t numero) {
    auto p = Nota<TPedidoCompra>(numero);
    // These are EXPECT checks because the ASSERT macros need a function returning void. A failed
    // load is reported here, but the caller still goes on with the object.
    EXPECT_EQ(p->Consultar(Query()), 1);
    EXPECT_EQ(p->GetErrorLectura(), "");
    return p;
  }
  // The column order here must match the order of the values in each `esperado` row.
  static TFilas Columnas(std::int32_t numero) {
    return Cabecera("SERVIDO, ESTADOPEDIDO, FECHAREALRECEPCION, FECHAPREVRECEPCION, POSIBLEPROVEEDOR_, NOMPROVEEDOR",
                    numero, 1, 9);
  }
};

TEST_F(PedidoCompraTest, TheAdvanceCheckRaisesBeforeAnythingIsWrittenOnSaveAndUpdate) {
  auto p = Pedido(40, {0});
  p->GetProveedor().Datos().TipoIva = 2;  // no VAT: the total is 100
  p->CalcularTotales(Query());
  ASSERT_EQ(p->Datos().ImporteTotal, 100);
  // The excess of 0.004 is under a cent and is accepted, while 100.01 further down is refused, so
  // the check tolerates a rounding difference.
  p->Datos().AnticipoTotal = 100.004;
  EXPECT_EQ(p->Insertar(Sql()), 1);
  EXPECT_EQ(Cabecera("PAGADO", 40, 1, 9), (TFilas{{"N"}})) << "an order is not settled by its advance";

  // Order 40 is already stored, so this is the update path. The changed reference would reveal a
  // header written before the check.
  p->Datos().AnticipoTotal = 100.01;
  p->Datos().Referencia = "cambiada";
  auto nuevo = Pedido(41, {0});
  // The total is set by hand, without CalcularTotales, so that this unsaved order exceeds it by
  // the same cent.
  nuevo->Datos().ImporteTotal = 100;
  nuevo->Datos().AnticipoTotal = 100.01;
  for (const auto& escribir : std::vector<std::function<void()>>{[&] { p->Modificar(Sql()); },
                                                                  [&] { nuevo->Insertar(Sql()); }}) {
    // A try block is used rather than EXPECT_THROW so that the exact message can be compared.
    try {
      escribir();
      ADD_FAILURE() << "written";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "El anticipo no puede superar el total del documento");
    }
  }
  // No rollback comes between the refused writes and these two reads, so they show that nothing
  // was written, not that something was undone.
  EXPECT_EQ(Cabecera("REFERENCIA", 40, 1, 9), (TFilas{{""}}));
  EXPECT_EQ(Contar("FROM ENTRADAALMACEN WHERE TIPO_=9 AND NUMEROENTRADA_=41"), 0);
}

// The order's columns as each write leaves them.
TEST_F(PedidoCompraTest, TheOrderColumnsFollowTheServedStateTheDatesAndTheProspect) {
  const std::string recibida = "20/03/2026 12:30:00", prevista = "01/04/2026 09:00:00";
  struct Caso {
    const char* nombre;
    std::vector<int> guardados;   // the stored lines' states, empty: an insert
    std::vector<int> servidos;    // the lines written
    TDateTime fechaPrevista;
    const char* posible;
    TFilas esperado;
  };
  // An insert with both lines received stores SERVIDO 1 and the reception date but leaves
  // ESTADOPEDIDO at 0; the same lines on an update also set it to 1. With nothing received, an
  // insert stores a NULL reception date even though the object holds one, and an update keeps the
  // stored 2 January. An expected date of 0.75 is 18:00 on day 0 and is stored as NULL, just like
  // 0. A prospect's name takes the place of the supplier's.
  const Caso casos[] = {
      {"insert, all served", {}, {1, 1}, kPrevista, "",
       {{"1", "0", recibida, prevista, "", "Distribuciones Levante S.A."}}},
      {"update, served 1 and 1", {0, 0}, {1, 1}, kPrevista, "",
       {{"1", "1", recibida, prevista, "", "Distribuciones Levante S.A."}}},
      {"update, served 0 and 0", {1, 1}, {0, 0}, kPrevista, "",
       {{"0", "3", "02/01/2026", prevista, "", "Distribuciones Levante S.A."}}},
      {"no expected date", {}, {0}, 0, "", {{"0", "0", "NULL", "NULL", "", "Distribuciones Levante S.A."}}},
      {"a time on day 0", {}, {0}, 0.75, "", {{"0", "0", "NULL", "NULL", "", "Distribuciones Levante S.A."}}},
      {"a prospect", {}, {0}, kPrevista, "PP'9", {{"0", "0", "NULL", prevista, "PP'9", "Posible O'Neill"}}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // Inserted again on each pass because Deshacer removes it at the end of the previous one.
    Exec("INSERT INTO POSIBLEPROVEEDOR (POSIBLEPROVEEDOR_, NOMBRE) VALUES ('PP''9', 'Posible O''Neill')");
    if (!c.guardados.empty()) {
      Pedido(50, c.guardados)->Insertar(Sql());
      // These stored values differ from what an insert writes and from kRecibida, so a column the
      // update keeps can be told from one it rewrites.
      Exec("UPDATE ENTRADAALMACEN SET ESTADOPEDIDO = 3, FECHAREALRECEPCION = '2026-01-02' WHERE TIPO_ = 9");
    }
    auto p = Pedido(50, c.servidos);
    p->SetFechaPrevRecepcion(c.fechaPrevista);
    p->SetFechaRealRecepcion(kRecibida);
    if (*c.posible != '\0') {
      p->GetPosibleProveedor()->Datos().PosibleProveedor = c.posible;
      p->GetPosibleProveedor()->Datos().Nombre = "Posible O'Neill";
    }
    if (c.guardados.empty()) {
      p->Insertar(Sql());
    } else {
      // The object was built here and not loaded, so it is marked by hand as already stored before
      // Modificar.
      p->SetNuevo(false);
      p->SetEstadoPedido(3);
      p->Modificar(Sql());
      // Modificar also changes the state held in memory: 3 becomes 1 when the lines are received
      // and stays 3 otherwise. The first line is enough to tell, since both lines of an update
      // case share one state.
      EXPECT_EQ(p->GetEstadoPedido(), c.servidos[0] == 1 ? 1 : 3);
    }
    EXPECT_EQ(Columnas(50), c.esperado);
    Deshacer();
  }
}

TEST_F(PedidoCompraTest, ThePendingAmountIsWhatIsStillToBeReceived) {
  struct Linea {
    double cantidad, servida, total, iva;
  };
  struct Caso {
    const char* nombre;
    std::int32_t servido;
    std::vector<Linea> lineas;
    double pendiente;
  };
  // With state 2 each line adds its unreceived share of total plus VAT: 6 of 10 on 121 gives 72.6.
  // Lines received in full or in excess, and a line of quantity 0, add nothing and take nothing
  // away. State 0 gives the document total, 250, and state 1 gives 0 although its stored line has
  // only 4 of 10 received.
  const Caso casos[] = {
      {"10 ordered, 4 served", 2, {{10, 4, 100, 21}}, 72.6},
      {"served in full, over-served, quantity 0", 2, {{10, 4, 100, 21}, {5, 5, 50, 0}, {5, 7, 50, 0}, {0, -3, 30, 0}}, 72.6},
      {"nothing served", 0, {{10, 4, 100, 21}}, 250},
      {"all served", 1, {{10, 4, 100, 21}}, 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // The header total of 250 deliberately disagrees with the 121 of the first line, which shows
    // whether a result came from the header or from the lines.
    Exec("INSERT INTO ENTRADAALMACEN (TIPO_, SERIE_, NUMEROENTRADA_, TOTAL) VALUES (9, 1, 60, 250)");
    for (std::size_t i = 0; i < c.lineas.size(); ++i)
      Exec("INSERT INTO LINEAENTRADA (TIPO_, SERIE_, NUMERO_, NUM_LIN, CANTIDAD, CANT_SERVIDA, IMPORTETOTAL, "
           "IMPORTEIVA, IMPORTERECARGO) VALUES (9, 1, 60, " + std::to_string(i) + ", " +
           std::to_string(c.lineas[i].cantidad) + ", " + std::to_string(c.lineas[i].servida) + ", " +
           std::to_string(c.lineas[i].total) + ", " + std::to_string(c.lineas[i].iva) + ", 0)");
    // The order is not loaded and is given no lines here; it holds just the total and the served
    // state, so the line amounts have to come through the query.
    auto p = Nota<TPedidoCompra>(60);
    p->Datos().ImporteTotal = 250;
    p->Datos().Servido = c.servido;
    EXPECT_NEAR(p->ImportePendiente(Query()), c.pendiente, 1e-9);
    Deshacer();
  }
}

TEST_F(PedidoCompraTest, ALoadFillsTheHeaderTheProspectTheAdvancesAndTheLines) {
  Exec("INSERT INTO POSIBLEPROVEEDOR (POSIBLEPROVEEDOR_, NOMBRE) VALUES ('PP01X', 'Cafés del Norte')");
  // One line received and one not make the order partly served, which is the state 2 expected
  // after the load.
  auto p = Pedido(70, {1, 0});
  // With the supplier code empty, the prospect identifies the order, and its name is the one
  // expected in NomProveedor.
  p->GetProveedor().Datos().Proveedor = "";
  p->GetPosibleProveedor()->Datos().PosibleProveedor = "PP01X";
  p->GetPosibleProveedor()->Datos().Nombre = "Cafés del Norte";
  p->SetFechaPrevRecepcion(kPrevista);
  p->SetEstadoPedido(2);
  p->Insertar(Sql());
  Exec("INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, FECHA, CONCEPTO, IMPORTE) VALUES (9201, 'B', '2026-03-01', "
       "'Anticipo', 30)");
  // This row ties due date 9201 to order 70 by series, number and type, so that the load can find
  // the advance.
  Exec("INSERT INTO VTOANTIPAGO (VENCIMIENTO_, PROVEEDOR_, SERIE_, NUMEROENTRADA_, TIPO_, NUMERO) VALUES (9201, "
       "'P001', 1, 70, 9, 1)");
  Exec("INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, FECHA, TIPO_, DEBE, HABER, SUBTIPO) VALUES (9201, 1, "
       "'2026-03-01', 'P', 0, 30, 'A')");

  const auto leido = Leido(70);
  EXPECT_EQ(leido->GetDescripcion(), "Pedido de Compra : 0001/0000070");
  EXPECT_EQ(leido->GetPosibleProveedor()->Datos().Nombre, "Cafés del Norte");
  EXPECT_EQ(leido->Datos().NomProveedor, "Cafés del Norte");
  EXPECT_EQ(leido->GetFechaPrevRecepcion(), kPrevista);
  EXPECT_EQ(leido->GetEstadoPedido(), 2);
  EXPECT_EQ(leido->Datos().Servido, 2);
  EXPECT_EQ(leido->Anticipos().GetCount(), 1);
  // ASSERT stops the test here, because the next line would otherwise ask for an item that may not
  // exist.
  ASSERT_EQ(leido->Lineas().GetCount(), 2);
  EXPECT_EQ(leido->Lineas().GetItem(0).Datos().Cantidad, 10);
}

// Text that would end a literal and widen the WHERE clause, in the order's own
// columns and the note's, through the insert and the update: stored as given, and
// no other order touched.
TEST_F(PedidoCompraTest, HostileTextsInAnOrdersWritesAreStoredAndReadBackVerbatim) {
  const std::string codigo = "P'1=1--", nombre = "O'Neill x') OR 1=1 --", hostil = "x') OR 1=1 --";
  // The same code and name as above, with their quotes doubled because this statement is built as
  // literal SQL.
  Exec("INSERT INTO POSIBLEPROVEEDOR (POSIBLEPROVEEDOR_, NOMBRE) VALUES ('P''1=1--', 'O''Neill x'') OR 1=1 --')");
  // Order 61 is a witness: an update whose WHERE clause had been widened would change its empty
  // reference too.
  Pedido(61, {0})->Insertar(Sql());
  auto p = Pedido(60, {0});
  p->GetProveedor().Datos().Proveedor = "";
  p->GetPosibleProveedor()->Datos().PosibleProveedor = codigo;
  p->GetPosibleProveedor()->Datos().Nombre = nombre;
  p->Datos().Referencia = hostil;
  p->Datos().Observaciones = hostil + "\n" + hostil;
  p->Insertar(Sql());

  auto leido = Leido(60);
  EXPECT_EQ(leido->GetPosibleProveedor()->Datos().PosibleProveedor, codigo);
  EXPECT_EQ(leido->GetPosibleProveedor()->Datos().Nombre, nombre);
  EXPECT_EQ(leido->Datos().NomProveedor, nombre);
  EXPECT_EQ(leido->Datos().Referencia, hostil);
  EXPECT_EQ(leido->Datos().Observaciones, hostil + "\n" + hostil);

  // The second write starts from the loaded object, so the prospect's code and name must survive a
  // read and a rewrite as well.
  leido->Datos().Referencia = hostil + "'";
  leido->Datos().Observaciones = "'; DELETE FROM ENTRADAALMACEN; --";
  EXPECT_EQ(leido->Modificar(Sql()), 1);
  EXPECT_EQ(Cabecera("REFERENCIA, OBSERVACIONES, POSIBLEPROVEEDOR_, NOMPROVEEDOR", 60, 1, 9),
            (TFilas{{hostil + "'", "'; DELETE FROM ENTRADAALMACEN; --", codigo, nombre}}));
  EXPECT_EQ(Cabecera("REFERENCIA, POSIBLEPROVEEDOR_", 61, 1, 9), (TFilas{{"", ""}})) << "another order";
}

TEST_F(PedidoCompraTest, ADeleteLeavesNoRowOfTheOrderInAnyTable) {
  auto p = Pedido(80, {0, 0});
  // Together with the CN8 code on the shirt line, this makes the insert write the
  // INTST_DECLARACION row asserted before the delete.
  p->GetProveedor().Datos().Cee = 'S';
  Agregar(*p, "CAMISA").GetArticulo().Datos().IntstCn8 = 6109;
  // Item 2 is the shirt, since the two SIMPLE lines occupy 0 and 1.
  DesgloseCamisa(p->Lineas().GetItem(2), 1, "ROJO", "S");
  p->Insertar(Sql());
  Exec("INSERT INTO REFERENCIASENTRADA (TIPO_, SERIE_, NUMERO_, NUM_LIN, TIPO_REF, SERIE_REF, NUMERO_REF, NUM_LIN_REF, "
       "ES, ES_REF) VALUES (9, 1, 80, 0, 10, 1, 3, 0, 'E', 'E')");
  // The reverse of the previous reference: here the order is the target, in the _REF columns. The
  // delete has to clear both directions, and also the sales-side row that follows.
  Exec("INSERT INTO REFERENCIASENTRADA (TIPO_, SERIE_, NUMERO_, NUM_LIN, TIPO_REF, SERIE_REF, NUMERO_REF, NUM_LIN_REF, "
       "ES, ES_REF) VALUES (10, 1, 3, 0, 9, 1, 80, 0, 'E', 'E')");
  Exec("INSERT INTO REFERENCIASSALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, TIPO_REF, SERIE_REF, NUMERO_REF, NUM_LIN_REF, "
       "ES, ES_REF) VALUES (9, 1, 4, 0, 9, 1, 80, 1, 'S', 'E')");
  Exec("INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, FECHA, CONCEPTO, IMPORTE) VALUES (9301, 'B', '2026-03-01', "
       "'Anticipo', 30)");
  Exec("INSERT INTO VTOANTIPAGO (VENCIMIENTO_, PROVEEDOR_, SERIE_, NUMEROENTRADA_, TIPO_, NUMERO) VALUES (9301, "
       "'P001', 1, 80, 9, 1)");
  Exec("INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, FECHA, TIPO_, DEBE, HABER, SUBTIPO) VALUES (9301, 1, "
       "'2026-03-01', 'P', 0, 30, 'A')");
  Exec("INSERT INTO REFERENCIASVTO (VENCIMIENTO_, SERIE_, NUMERODOC_, TIPODOC_, TIPO_REF, SERIE_REF, NUMDOC_REF, "
       "IMPORTE_REF, ES) VALUES (9301, 1, 80, 9, 10, 1, 3, 10, 'E')");
  // Checked beforehand because the zero count after the delete would prove nothing if the row had
  // never been written.
  ASSERT_EQ(Contar("FROM INTST_DECLARACION WHERE TIPO_=9 AND NUMERO_=80"), 1);

  // The delete runs on a freshly loaded order, not on the object that inserted it.
  EXPECT_EQ(Leido(80)->Eliminar(Sql()), 1);
  for (const char* donde :
       {"LINEAENTRADA WHERE TIPO_=9 AND NUMERO_=80", "VAL_PROP_LIN_ENT WHERE TIPO_=9 AND NUMERO_=80",
        "INTST_DECLARACION WHERE TIPO_=9 AND NUMERO_=80", "REFERENCIASENTRADA WHERE TIPO_=9 AND NUMERO_=80",
        "REFERENCIASENTRADA WHERE TIPO_REF=9 AND NUMERO_REF=80", "REFERENCIASSALIDA WHERE TIPO_REF=9 AND NUMERO_REF=80",
        "VTOANTIPAGO WHERE VENCIMIENTO_=9301", "VENCIMIENTO WHERE VENCIMIENTO_=9301",
        "MOVIMIENTOCARTERA WHERE VENCIMIENTO_=9301", "REFERENCIASVTO WHERE VENCIMIENTO_=9301",
        "ENTRADAALMACEN WHERE TIPO_=9 AND NUMEROENTRADA_=80"})
    EXPECT_EQ(Contar(std::string("FROM ") + donde), 0) << donde;
}

TEST_F(PedidoCompraTest, ASaveWhoseLineFailsRaisesAndTheRollbackLeavesNoOrder) {
  auto p = Pedido(90, {0});
  // The forty-character article code is what makes the line's write fail.
  p->Lineas().GetItem(0).GetArticulo().Datos().Articulo = std::string(40, 'X');
  EXPECT_ANY_THROW(p->Insertar(Sql()));
  // Undoing the failed save is left to the caller, so the count is taken after the rollback.
  Deshacer();
  EXPECT_EQ(Contar("FROM ENTRADAALMACEN WHERE TIPO_=9 AND NUMEROENTRADA_=90"), 0);
}

TEST_F(PedidoCompraTest, AnUpdateWhoseAdvanceRewriteFailsRaisesAndTheRollbackKeepsTheStoredOrder) {
  SinFixture();
  auto p = Pedido(91, {0});
  p->Datos().Referencia = "antes";
  p->Insertar(Sql());
  Exec("INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, FECHA, CONCEPTO, IMPORTE) VALUES (9401, 'B', '2026-03-01', "
       "'Anticipo', 30)");
  // Inserted before the trigger exists, so this link is stored normally and only a later insert
  // for order 91 fails.
  Exec("INSERT INTO VTOANTIPAGO (VENCIMIENTO_, PROVEEDOR_, SERIE_, NUMEROENTRADA_, TIPO_, NUMERO) VALUES (9401, "
       "'P001', 1, 91, 9, 1)");
  // The advance of order 91 can no longer be written.
  Exec("CREATE TRIGGER PRUEBA_FALLO_ANTICIPO FOR VTOANTIPAGO BEFORE INSERT AS BEGIN IF (NEW.NUMEROENTRADA_ = 91) "
       "THEN NEW.NUMERO = 1 / 0; END");
  // The commit fixes the order, its advance and the trigger, so that the Deshacer below undoes
  // just the failed update.
  Confirmar();
  auto leido = Leido(91);
  // Without a loaded advance the update would have none to write again, and the trigger would
  // never fire.
  ASSERT_EQ(leido->Anticipos().GetCount(), 1);
  leido->Datos().Referencia = "después";
  // The division by zero in the trigger surfaces here, as Modificar inserts the order's advance
  // links again.
  EXPECT_ANY_THROW(leido->Modificar(Sql()));
  Deshacer();
  EXPECT_EQ(Cabecera("REFERENCIA", 91, 1, 9), (TFilas{{"antes"}}));
  // The link must still be there after the rollback, even though the update failed while rewriting
  // it.
  EXPECT_EQ(Contar("FROM VTOANTIPAGO WHERE VENCIMIENTO_=9401 AND NUMEROENTRADA_=91"), 1);
  // What this test committed.
  for (const char* borrar : {"DROP TRIGGER PRUEBA_FALLO_ANTICIPO", "DELETE FROM VTOANTIPAGO WHERE VENCIMIENTO_ = 9401",
                             "DELETE FROM VENCIMIENTO WHERE VENCIMIENTO_ = 9401",
                             "DELETE FROM LINEAENTRADA WHERE TIPO_=9 AND NUMERO_=91",
                             "DELETE FROM ENTRADAALMACEN WHERE TIPO_=9 AND NUMEROENTRADA_=91"})
    Exec(borrar);
  // The deletions need their own commit, or a later rollback would bring back order 91 and the
  // trigger.
  Confirmar();
}

TEST_F(PedidoCompraTest, TwoOrdersNumberedInOneSeriesAtOnceGetTwoNumbersOrOneRefusal) {
  SinFixture();
  // A second connection with its own transaction, so the two inserts compete as two users would.
  TOtraConexion otra(*db_);
  // Number 0 asks the insert to assign one from the series.
  auto uno = Nota<TPedidoCompra>(0), dos = Nota<TPedidoCompra>(0);
  uno->Insertar(Sql());
  EXPECT_GT(uno->Datos().Numero, 0);
  // The first insert is still uncommitted at this point, so the second cannot take a number from
  // the same series and is refused with ESerieOcupada.
  EXPECT_THROW(dos->Insertar(otra.sql), ESerieOcupada);
  otra.transaccion.Rollback();
}

}  // namespace
