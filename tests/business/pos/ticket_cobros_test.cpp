// A closed ticket's payments, its point-of-sale due date and the customer's
// balance, its delete, the failures that reach the caller and two writers at once.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <stdexcept>
#include <string>

#include "business/ledger/vencimiento_tpv.h"
#include "platform/db/ib_error.h"
#include "platform/db/ibx.h"
#include "tests/business/pos/tickets_test.h"

namespace {

using namespace tickets_test;

// Reads balances and due dates straight from the tables, so that what a ticket object says of
// itself is checked against what was stored. Both helpers see the fixture's own transaction,
// uncommitted rows included.
class TicketCobrosTest : public TTicketsTest {
 protected:
  // DEBE, HABER and SALDO of the customer.
  static TFilas Saldo(std::int32_t cliente = kCliente) {
    // The three columns must stay in step, SALDO being DEBE less HABER: a stored 107 and 40 go
    // with 67.
    return Filas("SELECT DEBE, HABER, SALDO FROM CLIENTE WHERE CLIENTE_ = " + std::to_string(cliente));
  }
  // The due dates of ticket `numero` on register 2: amount, number, concept, customer.
  static TFilas Vencimientos(std::int32_t numero) {
    // The join starts from pairs, so a link row without its due date, or a due date without its
    // link, does not appear. No order is asked for, which matters only if a ticket had more than
    // one.
    return Filas(
        "SELECT V.IMPORTE, C.NUMERO, V.CONCEPTO, C.CLIENTE_ FROM VENCIMIENTO V JOIN VENCIMIENTOTPV C ON "
        "C.VENCIMIENTO_ = V.VENCIMIENTO_ WHERE C.CAJA_ = 2 AND C.SERIE_ = 1 AND C.TICKET_ = " +
        std::to_string(numero));
  }
};

// Payments are numbered by their place in the document, not by their method: methods 1, 4 and 2
// become rows 0, 1 and 2. OTRASFP holds their sum, 10 + 5.5 + 2 = 17.5.
TEST_F(TicketCobrosTest, PaymentsAreWrittenFromZeroAndReadBackWithTheirStoredTexts) {
  auto sin = Nuevo(200);
  sin->Insertar(Sql());
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TICKET_FP WHERE TICKET_ = 200"), "0");
  EXPECT_EQ(Valor("SELECT OTRASFP FROM TICKET WHERE TICKET_ = 200"), "0");

  auto t = Nuevo(201);
  Pago(*t, 1, "Efectivo caja", "5700000000", 10);
  // An account of blanks is stored as NULL, just like the empty one below, and on reading the
  // payment then answers with the account of method 4.
  Pago(*t, 4, "Tarjeta", "   ", 5.5);
  Pago(*t, 2, "Recibo", "", 2);
  t->Insertar(Sql());
  EXPECT_EQ(Filas("SELECT NUMERO, FORMAPAGO_, DESCFORMAPAGO, CTACONTABLEFP, IMPORTE FROM TICKET_FP WHERE TICKET_ = "
                  "201 ORDER BY NUMERO"),
            (TFilas{{"0", "1", "Efectivo caja", "5700000000", "10"},
                    {"1", "4", "Tarjeta", "NULL", "5.5"},
                    {"2", "2", "Recibo", "NULL", "2"}}));
  EXPECT_EQ(Valor("SELECT OTRASFP FROM TICKET WHERE TICKET_ = 201"), "17.5");

  auto leido = Nuevo(201);
  ASSERT_EQ(leido->Consultar(Query()), 1);
  const TConjuntoImportesFP& formas = *leido->GetFormasPago();
  ASSERT_EQ(formas.GetCount(), 3);
  EXPECT_EQ(formas.GetTotal(), 17.5);
  EXPECT_EQ(formas.GetItem(0).FormaPago->Datos().Descripcion, "Efectivo caja") << "the stored description";
  EXPECT_EQ(formas.GetItem(1).FormaPago->Datos().CtaContable, "5720000001") << "a blank account is the method's own";

  // A ticket without payments still answers with a set, empty and with total 0, so callers need
  // not tell it from one with payments.
  auto vacio = Nuevo(200);
  EXPECT_EQ(vacio->CargarFormasPago(Query()), 0);
  EXPECT_EQ(vacio->GetFormasPago()->GetCount(), 0);
  EXPECT_EQ(vacio->GetFormasPago()->GetTotal(), 0);
}

// Creating the due date only builds it in memory; it is stored when the ticket is. Its concept
// pads the register to three digits, the series to four and the number to seven, so 2, 1 and 153
// give 002/0001/0000153.
TEST_F(TicketCobrosTest, TheDueDateOfATicketNamesItsRegisterSeriesAndNumber) {
  auto t = Nuevo(153);
  t->GetCliente().Datos().Nombre = "Bar";
  t->CrearVencimientoTPV(12.5);
  const TVencimientoTPV* v = t->GetVencimientoTPV();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->Datos().Importe, 12.5);
  EXPECT_EQ(v->Datos().Numero, 1);
  EXPECT_EQ(v->Datos().Fecha, FechaCierre());
  EXPECT_EQ(v->Datos().Concepto, "Vto. Ticket: 002/0001/0000153");
  EXPECT_EQ(v->GetCliente().Datos().Nombre, "Bar");
  ASSERT_NE(v->GetTicket(), nullptr);
  EXPECT_EQ(v->GetTicket()->Datos().Numero, 153);
  EXPECT_EQ(Vencimientos(153), TFilas{}) << "nothing is written";
}

// The same charge of 12.5 is saved twice in a row: were the due date added instead of replaced,
// the second step would show two of them and a balance of 25. The step with 0 must remove it and
// leave the balance at 0.
TEST_F(TicketCobrosTest, EachUpdateReplacesTheDueDatesAndTheBalanceFollows) {
  auto t = Nuevo(210);
  t->Insertar(Sql());
  struct TPaso {
    double cuenta;
    TFilas vencimientos;
    TFilas saldo;
  };
  const TPaso pasos[] = {
      {12.5, {{"12.5", "1", "Vto. Ticket: 002/0001/0000210", "701"}}, {{"12.5", "0", "12.5"}}},
      {12.5, {{"12.5", "1", "Vto. Ticket: 002/0001/0000210", "701"}}, {{"12.5", "0", "12.5"}}},
      {0, {}, {{"0", "0", "0"}}},
  };
  for (const TPaso& paso : pasos) {
    SCOPED_TRACE(paso.cuenta);
    t->Datos().Cuenta = paso.cuenta;
    EXPECT_EQ(t->Modificar(Sql()), 1);
    EXPECT_EQ(Vencimientos(210), paso.vencimientos);
    EXPECT_EQ(Saldo(), paso.saldo);
    // Deleting a due date must take its ledger movements along; any that stayed would point to a
    // VENCIMIENTO_ that no longer exists.
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM MOVIMIENTOCARTERA M WHERE NOT EXISTS (SELECT 1 FROM VENCIMIENTO V WHERE "
                    "V.VENCIMIENTO_ = M.VENCIMIENTO_)"),
              "0")
        << "no movement outlives its due date";
  }
  // This second document is loaded only after the next update, so the 3 it shows comes from the
  // database and not from the object that wrote it.
  auto leido = Nuevo(210);
  t->Datos().Cuenta = 3;
  t->Modificar(Sql());
  leido->Consultar(Query());
  ASSERT_NE(leido->GetVencimientoTPV(), nullptr);
  EXPECT_EQ(leido->GetVencimientoTPV()->Datos().Importe, 3);
  EXPECT_EQ(leido->GetVencimientoTPV()->GetCliente().Datos().Cliente, kCliente);
}

// A ticket charged to the account owes its due date from the insert on.
TEST_F(TicketCobrosTest, AnAccountChargeIsReceivableFromTheInsert) {
  // Ten coffees at 1.25 make the 12.5 charged. No due date is created by hand here: the insert
  // derives it from Cuenta.
  auto t = Nuevo(215);
  Linea(*t, "CAFE", 10, 1.25);
  t->Datos().Cuenta = 12.5;
  ASSERT_EQ(t->Insertar(Sql()), 1);
  EXPECT_EQ(Vencimientos(215), (TFilas{{"12.5", "1", "Vto. Ticket: 002/0001/0000215", "701"}}));
  EXPECT_EQ(Saldo(), (TFilas{{"12.5", "0", "12.5"}}));
  auto leido = Nuevo(215);
  ASSERT_EQ(leido->Consultar(Query()), 1);
  ASSERT_NE(leido->GetVencimientoTPV(), nullptr);
  EXPECT_EQ(leido->GetVencimientoTPV()->Datos().Importe, 12.5);

  auto sinCuenta = Nuevo(216);
  sinCuenta->Insertar(Sql());
  EXPECT_EQ(Vencimientos(216), TFilas{}) << "nothing charged, nothing owed";
}

// The charge collected at the till (a settlement naming the cash movement) or
// remitted: a rewrite raises and a delete answers 0, and neither touches the due
// date, its movements or the balance.
TEST_F(TicketCobrosTest, ACollectedChargeRefusesTheRewriteAndTheDelete) {
  for (const char* caso : {"collected at the till", "remitted"}) {
    SCOPED_TRACE(caso);
    // Both cases use ticket 217, so the rows of the previous one are rolled back before it is
    // inserted again.
    Deshacer();
    auto t = Nuevo(217);
    Linea(*t, "CAFE", 10, 1.25);
    t->Datos().Cuenta = 12.5;
    ASSERT_EQ(t->Insertar(Sql()), 1);
    const std::string vencimiento = Valor("SELECT VENCIMIENTO_ FROM VENCIMIENTOTPV WHERE TICKET_ = 217");
    if (std::string(caso) == "remitted") {
      Exec("UPDATE VENCIMIENTO SET REMESADO = 'S' WHERE VENCIMIENTO_ = " + vencimiento);
    } else {
      // Stands for the collection: a second movement that credits the full 12.5 and names cash
      // movement 7. The customer's row is then set by hand to match, with DEBE 12.5, HABER 12.5
      // and balance 0.
      Exec("INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, TIPO_, HABER, SUBTIPO, SERIE_MOV_, MOVIMIENTOCAJA_) "
           "VALUES (" + vencimiento + ", 2, 'C', 12.5, 'T', 1, 7)");
      Exec("UPDATE CLIENTE SET HABER = 12.5, SALDO = 0 WHERE CLIENTE_ = 701");
    }
    // Balance and movements are noted after the collection is in place, because the refused calls
    // must leave that state and not the one from before it.
    const TFilas saldo = Saldo();
    const std::string movimientos = "SELECT NUMERO, DEBE, HABER, MOVIMIENTOCAJA_ FROM MOVIMIENTOCARTERA "
                                    "WHERE VENCIMIENTO_ = " + vencimiento + " ORDER BY NUMERO";
    const TFilas antes = Filas(movimientos);

    t->Datos().Cuenta = 12.5;
    // Gives the rewrite something to store: the single row counted in LINEAVENTA at the end shows
    // that this second line did not get in.
    Linea(*t, "LECHE", 1, 0.5);
    try {
      t->Modificar(Sql());
      ADD_FAILURE() << "the rewrite went on";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "No se puede modificar el ticket 0001/0000217 ya que tiene vencimientos cobrados y/o "
                             "remesados");
    }
    // The delete reports the refusal by its result and does not raise, so a caller has to look at
    // the 0.
    EXPECT_EQ(t->Eliminar(Sql()), 0);
    EXPECT_EQ(Filas(movimientos), antes);
    EXPECT_EQ(Vencimientos(217), (TFilas{{"12.5", "1", "Vto. Ticket: 002/0001/0000217", "701"}}));
    EXPECT_EQ(Saldo(), saldo);
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM LINEAVENTA WHERE TICKET_ = 217"), "1");
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM TICKET WHERE TICKET_ = 217"), "1");
  }
}

// The customer object holds zeros while its row holds 100 and 40. The charge of 7 must be added to
// the stored figures, giving 107, 40 and 67; writing from the object would have left 7, 0 and 7.
TEST_F(TicketCobrosTest, ACustomerHeldByItsKeyAloneLeavesTheStoredBalanceRight) {
  auto t = Nuevo(220, kCaja, kOtroCliente);  // DEBE 100, HABER 40 stored
  t->GetCliente().Datos().Debe = 0;
  t->GetCliente().Datos().Haber = 0;
  t->CrearVencimientoTPV(7);
  t->Insertar(Sql());
  EXPECT_EQ(Saldo(kOtroCliente), (TFilas{{"107", "40", "67"}}));
  EXPECT_EQ(t->GetCliente().Datos().Debe, 107) << "the stored values come back";
  EXPECT_EQ(t->GetCliente().Datos().Saldo, 67);
  // The balance is updated once more by a direct call, and the delete must still return the
  // customer to exactly 100, 40 and 60.
  EXPECT_EQ(t->ActualizarSaldoCliente(Sql()), 1);
  t->Eliminar(Sql());
  EXPECT_EQ(Saldo(kOtroCliente), (TFilas{{"100", "40", "60"}})) << "both due dates taken off";

  // With no due date in the document there is nothing to add, so the call answers 0 and the stored
  // balance does not move.
  auto sinVencimiento = Nuevo(221, kCaja, kOtroCliente);
  EXPECT_EQ(sinVencimiento->ActualizarSaldoCliente(Sql()), 0);
  EXPECT_EQ(Saldo(kOtroCliente), (TFilas{{"100", "40", "60"}}));
}

// Numbers are reused: once ticket 1 is deleted, the next one of the series gets 1 again. Any
// payment, line or due date left behind would therefore be read as part of the new ticket.
TEST_F(TicketCobrosTest, ADeleteLeavesNoRowButTheTicketBaiRecordAndTheGapIsRefilledClean) {
  Exec("INSERT INTO TICKETBAI (TICKETBAI_ID, TIPO_DOC, SERIE_, NUMERO_) VALUES (9001, 'TI', 1, 1)");
  auto t = Nuevo(1);
  t->Datos().TicketBaiId = 9001;
  Linea(*t, "CAFE", 1, 1.3);
  Pago(*t, 1, "Efectivo", "", 1.3);
  t->Datos().Cuenta = 2;
  t->Insertar(Sql());
  t->Modificar(Sql());  // the due date for CUENTA
  ASSERT_EQ(Vencimientos(1).size(), 1u);
  EXPECT_EQ(Saldo(), (TFilas{{"2", "0", "2"}}));

  EXPECT_EQ(t->Eliminar(Sql()), 1);
  for (const char* tabla : {"TICKET", "LINEAVENTA", "VAL_PROP_LINEAVENTA", "TICKET_FP", "VENCIMIENTOTPV"})
    EXPECT_EQ(Valor(std::string("SELECT COUNT(*) FROM ") + tabla + " WHERE TICKET_ = 1"), "0") << tabla;
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM VENCIMIENTO"), "0");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM MOVIMIENTOCARTERA"), "0");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TICKETBAI WHERE TICKETBAI_ID = 9001"), "1") << "a fiscal record stays";
  EXPECT_EQ(Saldo(), (TFilas{{"0", "0", "0"}}));

  auto siguiente = Nuevo(0);
  EXPECT_EQ(siguiente->NuevoNumero(Query()), 1);
  siguiente->Insertar(Sql());
  siguiente->Consultar(Query());
  EXPECT_EQ(siguiente->GetFormasPago()->GetCount(), 0) << "no payment of the deleted ticket";
  EXPECT_EQ(siguiente->GetCount(), 0);

  // Neither call finds a header row for 404, and both answer 0. The update must stop there, as
  // going on would store a line without a ticket.
  auto falta = Nuevo(404);
  Linea(*falta, "CAFE", 1, 1.3);
  EXPECT_EQ(falta->Eliminar(Sql()), 0);
  EXPECT_EQ(falta->Modificar(Sql()), 0) << "an update of no row";
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM LINEAVENTA WHERE TICKET_ = 404"), "0") << "writes no line";
}

// The save does not undo its own work: it lets the error out, and the caller's rollback is what
// removes the header, line, due date and balance change made before the failing row.
TEST_F(TicketCobrosTest, AFailureReachesTheCallerAndTheRollbackLeavesNothing) {
  db_->Transaction().Commit();
  db_->Transaction().StartTransaction();
  auto t = Nuevo(230);
  Linea(*t, "CAFE", 1, 1.3);
  t->CrearVencimientoTPV(1.3);
  Pago(*t, 4, std::string(61, 'x'), "", 1.3);  // longer than DESCFORMAPAGO: its row fails
  EXPECT_THROW(t->Insertar(Sql()), EIBError);
  Deshacer();
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TICKET WHERE TICKET_ = 230"), "0");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM LINEAVENTA WHERE TICKET_ = 230"), "0");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM VENCIMIENTOTPV WHERE TICKET_ = 230"), "0");
  EXPECT_EQ(Saldo(), (TFilas{{"0", "0", "0"}}));

  // An update failing at its third line: the stored ticket is as it was.
  auto guardado = Nuevo(231);
  Linea(*guardado, "CAFE", 1, 1.3);
  Linea(*guardado, "CAFE", 2, 1.3);
  guardado->Insertar(Sql());
  // The two lines are committed so that the rollback after the failed update returns to them
  // instead of removing the whole ticket.
  db_->Transaction().Commit();
  db_->Transaction().StartTransaction();
  Linea(*guardado, "LECHE", 1, 0.5);
  Linea(*guardado, std::string(20, 'X'), 1, 1);  // longer than ARTICULO_
  guardado->Datos().Cuenta = 4;
  EXPECT_THROW(guardado->Modificar(Sql()), EIBError);
  Deshacer();
  EXPECT_EQ(Filas("SELECT NUM_LIN, ARTICULO_, CANTIDAD FROM LINEAVENTA WHERE TICKET_ = 231 ORDER BY NUM_LIN"),
            (TFilas{{"0", "CAFE", "1"}, {"1", "CAFE", "2"}}));
  EXPECT_EQ(Saldo(), (TFilas{{"0", "0", "0"}}));
  Exec("DELETE FROM LINEAVENTA WHERE TICKET_ = 231");
  Exec("DELETE FROM TICKET WHERE TICKET_ = 231");
}

// The number is worked out from what each connection can see and is not reserved, so both get 1
// although their registers differ. What keeps the series free of duplicates is the key of TICKET,
// which lets only one of the inserts through.
TEST_F(TicketCobrosTest, TwoTicketsOfOneSeriesAtOnceGetTwoNumbersOrOneCleanError) {
  db_->Transaction().Commit();
  db_->Transaction().StartTransaction();
  TOtraConexion otra(*db_);
  auto uno = Nuevo(0);
  auto dos = Nuevo(0, kOtraCaja);
  ASSERT_EQ(uno->NuevoNumero(Query()), 1);
  ASSERT_EQ(dos->NuevoNumero(otra.query), 1);
  uno->Insertar(Sql());
  EXPECT_THROW(dos->Insertar(otra.sql), EIBError) << "the second insert fails at once on the key";
  otra.transaccion.Rollback();
  Deshacer();
}

// The tickets have different numbers, so the clash is over the customer's row, which both charges
// change. The second has to fail while the first is uncommitted; had it written its own sum, one
// of the two amounts would be lost.
TEST_F(TicketCobrosTest, TwoChargesToOneCustomerAtOnceNeverLoseAnAmount) {
  db_->Transaction().Commit();
  db_->Transaction().StartTransaction();
  {
    TOtraConexion otra(*db_);
    auto uno = Nuevo(240);
    auto dos = Nuevo(241);
    uno->CrearVencimientoTPV(10);
    dos->CrearVencimientoTPV(5);
    uno->Insertar(Sql());
    EXPECT_THROW(dos->Insertar(otra.sql), EIBError) << "the second charge fails cleanly";
    otra.transaccion.Rollback();
    db_->Transaction().Commit();
    db_->Transaction().StartTransaction();
    EXPECT_EQ(Saldo(), (TFilas{{"10", "0", "10"}}));
  }
  {
    // One after the other, each from its own stale customer object: both count.
    TOtraConexion otra(*db_);
    // This document is new and has not read the 10 already owed, yet the result must be 10 + 5 =
    // 15, so the sum has to be made on the stored balance.
    auto tres = Nuevo(242);
    tres->CrearVencimientoTPV(5);
    tres->Insertar(otra.sql);
    otra.transaccion.Commit();
  }
  // Starts a new transaction before reading, so that the charge committed by the other connection
  // is in view.
  db_->Transaction().Commit();
  db_->Transaction().StartTransaction();
  EXPECT_EQ(Saldo(), (TFilas{{"15", "0", "15"}}));
  // The charges were committed and cannot be rolled back. These documents hold the key but have
  // not been loaded, so the delete must find the due dates in the database to bring the balance
  // back to 0. Ticket 241 was never stored.
  for (int numero : {240, 242}) Nuevo(numero)->Eliminar(Sql());
  EXPECT_EQ(Saldo(), (TFilas{{"0", "0", "0"}}));
}

// A ticket's insert and update run a fixed number of statements besides one
// insert per line (and, on the update, the lines' delete): pinned for 1 and 50
// lines so that no per-line read comes back.
TEST_F(TicketCobrosTest, ASavesStatementsGrowOnlyByTheRowsItsLinesWrite) {
  // Returns the statements run by the insert and by the update. The counter is read right before
  // and after each call, which keeps the checking query out of the figures.
  const auto contar = [&](std::int32_t numero, int lineas) {
    auto t = Nuevo(numero);
    for (int i = 0; i < lineas; ++i) Linea(*t, "CAFE", 1, 1.3);
    Pago(*t, 1, "Efectivo", "5700000000", 1);
    // A charge and a payment are included so that the due date, balance and payment statements
    // form part of the fixed cost.
    t->Datos().Cuenta = 2;
    std::uint64_t antes = SentenciasEjecutadas();
    EXPECT_EQ(t->Insertar(Sql()), 1);
    const std::uint64_t insertar = SentenciasEjecutadas() - antes;
    antes = SentenciasEjecutadas();
    EXPECT_EQ(t->Modificar(Sql()), 1);
    const std::uint64_t modificar = SentenciasEjecutadas() - antes;
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM LINEAVENTA WHERE TICKET_ = " + std::to_string(numero)),
              std::to_string(lineas));
    return std::pair{insertar, modificar};
  };
  const auto una = contar(300, 1);
  const auto cincuenta = contar(301, 50);
  // One line costs 11 statements to insert and 18 to update; fifty lines must cost 11 + 49 = 60
  // and 18 + 49 = 67. The update's equal growth also shows that the old lines go in a number of
  // deletes that does not depend on how many there are.
  EXPECT_EQ(una, (std::pair<std::uint64_t, std::uint64_t>{11, 18}));
  EXPECT_EQ(cincuenta.first - una.first, 49u) << "one insert per further line";
  EXPECT_EQ(cincuenta.second - una.second, 49u) << "one insert per further line";
}

}  // namespace
