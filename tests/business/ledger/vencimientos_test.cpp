// Ledger concepts, movements, due dates, invoice and point-of-sale instalments and
// advances against a demo company.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "business/documents/salida_almacen.h"
#include "business/invoices/factura_salida_almacen.h"
#include "business/invoices/factura_tpv.h"
#include "business/parties/cliente.h"
#include "business/pos/ticket.h"
#include "business/ledger/anticipos.h"
#include "business/documents/caja.h"
#include "business/ledger/concepto_cartera.h"
#include "business/ledger/vencimiento_tpv.h"
#include "business/ledger/vencimientos_factura.h"
#include "platform/db/ib_statement.h"
#include "tests/business/ledger/cartera_filas.h"

namespace {

using VencimientosTest = TCarteraTest;

// Concepts ---------------------------------------------------------------------------

TEST_F(VencimientosTest, AConceptIsLookedUpInItsOwnKindOnly) {
  // Number 3 exists both as customer ('C') and supplier ('P') concept, and 2 only as supplier, so
  // a lookup by number alone would return wrong rows or a false hit.
  Exec("INSERT INTO CONCEPTOCARTERA VALUES (1, 'C', 'Cobro', 'H', '5700000')");
  Exec("INSERT INTO CONCEPTOCARTERA VALUES (2, 'P', 'Pago', 'D', '5720000')");
  Exec("INSERT INTO CONCEPTOCARTERA VALUES (3, 'C', 'Cobro 3', 'D', '5700003')");
  Exec("INSERT INTO CONCEPTOCARTERA VALUES (3, 'P', 'Pago 3', 'H', '5720003')");
  struct Caso {
    int numero;
    int encontrados;
    std::string descripcion, contrapartida;
    char partida;
  };
  for (const Caso& caso : std::vector<Caso>{{1, 1, "Cobro", "5700000", 'H'},
                                            {2, 0, "", "", 'H'},  // only a supplier concept: left as built
                                            {3, 1, "Cobro 3", "5700003", 'D'},
                                            {4, 0, "", "", 'H'}}) {
    // A new object for each case: on a miss the expected values are the ones it was built with,
    // and a shared object would still hold the previous case's row.
    TConceptoCarteraCliente c;
    c.SetConcepto(caso.numero);
    EXPECT_EQ(c.Consultar(Query()), caso.encontrados) << caso.numero;
    EXPECT_EQ(c.Datos().Descripcion, caso.descripcion) << caso.numero;
    EXPECT_EQ(c.Datos().Contrapartida, caso.contrapartida) << caso.numero;
    EXPECT_EQ(c.Datos().Partida, caso.partida) << caso.numero;
    EXPECT_EQ(c.GetCargado(), caso.encontrados == 1) << caso.numero;
  }
  // The same number 3, read through the supplier class, gives the other row: the kind comes from
  // the class, not from the caller.
  TConceptoCarteraProveedor p;
  p.SetConcepto(3);
  EXPECT_EQ(p.Consultar(Query()), 1);
  EXPECT_EQ(p.Datos().Descripcion, "Pago 3");
  EXPECT_EQ(p.GetCodigo().AsInteger(), 3);
}

// Numbering takes the first gap within the kind: customers 1, 2, 3 give 4, removing 2 gives 2, and
// removing 1 as well gives 1.
TEST_F(VencimientosTest, ConceptsAreWrittenAndNumberedWithinTheirKind) {
  TConceptoCarteraProveedor p;
  EXPECT_EQ(p.Datos().Partida, 'D');
  EXPECT_EQ(p.NuevoCodigo(Query()).AsInteger(), 1);
  for (int n : {1, 2, 3}) Exec("INSERT INTO CONCEPTOCARTERA (CONCEPTO_, TIPO_) VALUES (" + std::to_string(n) + ", 'C')");
  EXPECT_EQ(p.NuevoCodigo(Query()).AsInteger(), 1) << "the customer concepts do not count";
  TConceptoCarteraCliente c;
  EXPECT_EQ(c.NuevoCodigo(Query()).AsInteger(), 4);
  Exec("DELETE FROM CONCEPTOCARTERA WHERE CONCEPTO_ = 2");
  EXPECT_EQ(c.NuevoCodigo(Query()).AsInteger(), 2);
  Exec("DELETE FROM CONCEPTOCARTERA WHERE CONCEPTO_ = 1");
  EXPECT_EQ(c.NuevoCodigo(Query()).AsInteger(), 1);

  // Customer concept 3 is still in the table, so writing supplier concept 3 beside it shows that
  // number and kind together identify a row.
  p.SetConcepto(3);
  p.Datos().Descripcion = "Pago";
  p.Datos().Contrapartida = "4000";
  EXPECT_EQ(p.Insertar(Sql()), 1);
  EXPECT_FALSE(p.GetNuevo());
  p.Datos().Partida = 'H';
  EXPECT_EQ(p.Modificar(Sql()), 1);
  // The customer row keeps its NULLs, which proves that Modificar narrows its update by kind.
  // Without that condition both rows would now read "Pago" and 'H'.
  EXPECT_EQ(Filas("SELECT TIPO_, DESCRIPCION, PARTIDA FROM CONCEPTOCARTERA WHERE CONCEPTO_ = 3 ORDER BY TIPO_"),
            (TFilas{{"C", "NULL", "NULL"}, {"P", "Pago", "H"}}));
  EXPECT_EQ(p.Eliminar(Sql()), 1);
  EXPECT_EQ(Filas("SELECT TIPO_ FROM CONCEPTOCARTERA WHERE CONCEPTO_ = 3"), (TFilas{{"C"}}));
  // Partida was 'H' since the update, so 'D' here means that clearing goes back to the supplier
  // class's own default and not to the 'H' of a customer concept.
  p.Limpiar();
  EXPECT_EQ(p.Datos().Partida, 'D');
}

// Due dates ----------------------------------------------------------------------------

TEST_F(VencimientosTest, ANewDueDateKeyIsTheFirstFreeOverEveryKind) {
  struct Caso {
    std::vector<int> claves;
    int nueva;
  };
  // A gap is filled first, {1, 2, 4} giving 3, and a full run continues at the end. A row with key
  // 0 shifts the result: {0, 1} gives 3.
  for (const Caso& caso : std::vector<Caso>{{{}, 1}, {{1, 2, 4}, 3}, {{1, 2, 3}, 4}, {{0, 1}, 3}}) {
    Exec("DELETE FROM VENCIMIENTO");
    char tipo = 'A';
    // Each key gets a different kind letter, so that a search limited to one kind would miss some
    // of them and return a taken key.
    for (int clave : caso.claves) Vencimiento(clave, tipo++, 1);
    TVencimientoCobro v;
    EXPECT_EQ(v.NuevoCodigo(Query()).AsInteger(), caso.nueva) << caso.claves.size();
  }
}

TEST_F(VencimientosTest, AnInsertKeepsAFreeKeyOrTakesANewOneAndWritesTheCharge) {
  // A free key is kept even when a lower one is available: 7 stays 7 although 2 is free. When 7 is
  // taken, the insert falls back to the first free key, which is 2 because 1 is occupied in both
  // passes.
  for (const bool ocupada : {false, true}) {
    // Both passes write the parties and due date 1, so the rows of the first must be gone before
    // the second begins.
    Deshacer();
    Terceros();
    if (ocupada) Vencimiento(7, 'P', 1);
    Vencimiento(1, 'P', 1);
    TVencimientoCobro v;
    v.SetVencimiento(7);
    v.Datos().Fecha = 46082;  // 2026-03-01
    v.Datos().Concepto = "Plazo 1";
    v.Datos().Importe = 120.5;
    v.Datos().Numero = 1;
    v.Datos().Vendedor = "01";
    v.GetCliente().Datos().Cliente = kCliente;
    // One call has to leave three rows under the same key: the due date, its customer detail and
    // movement 1. The key must therefore be settled before the dependent rows are written.
    EXPECT_EQ(v.Insertar(Sql()), 1);
    const std::string clave = ocupada ? "2" : "7";
    EXPECT_EQ(v.GetVencimiento(), ocupada ? 2 : 7);
    EXPECT_EQ(Filas("SELECT TIPO, CONCEPTO, IMPORTE, ESTADO, REMESADO, VENDEDOR_ FROM VENCIMIENTO WHERE "
                    "VENCIMIENTO_ = " + clave),
              (TFilas{{"C", "Plazo 1", "120.5", "N", "N", "01"}}));
    EXPECT_EQ(Filas("SELECT NUMERO, TIPO_, DEBE, HABER, SUBTIPO, VENDEDOR_, CONCEPTO_, VTO_REF, REMESA_, "
                    "CONTABILIZADO FROM MOVIMIENTOCARTERA WHERE VENCIMIENTO_ = " + clave),
              (TFilas{{"1", "C", "120.5", "0", "NULL", "01", "NULL", "NULL", "NULL", "N"}}))
        << "movement 1 carries the final key and the due date's seller";
    EXPECT_EQ(Filas("SELECT CLIENTE_, SERIE_, FACTURA_, NUMERO, COBRADO FROM VENCIMIENTOCOBRO WHERE VENCIMIENTO_ = " +
                    clave),
              (TFilas{{std::to_string(kCliente), "NULL", "NULL", "1", "N"}}));
    // The insert also fills the list in memory, and the movement there points back to this same
    // object, so v must outlive any use of that movement.
    ASSERT_EQ(v.Movimientos().GetCount(), 1);
    EXPECT_EQ(v.Movimientos().GetItem(0).GetVencimiento(), &v);
  }
}

TEST_F(VencimientosTest, ADueDateIsSettledWhenItsSumsAgreeToTheCent) {
  struct Caso {
    std::vector<std::pair<double, double>> movimientos;
    bool saldado;
  };
  // Both sums are rounded to cents before they are compared: 149.999 becomes 150.00 and settles,
  // 149.99 stays a cent short. A due date without movements is not settled, although its sums are
  // equal at zero. The value 0.125 is exact in binary, so it tests a true half.
  for (const Caso& caso : std::vector<Caso>{{{}, false},
                                            {{{150, 0}, {0, 149.999}}, true},
                                            {{{150, 0}, {0, 149.99}}, false},
                                            // Halfway rounds away from zero: 0.125 is 0.13.
                                            {{{0.125, 0}, {0, 0.13}}, true},
                                            {{{0.125, 0}, {0, 0.12}}, false},
                                            {{{100, 0}, {0, 60}, {0, 40}}, true}}) {
    // The cases share due date 50 and number their movements from 1, so leftovers would spoil the
    // sums and collide with the new numbers.
    Exec("DELETE FROM MOVIMIENTOCARTERA");
    int numero = 1;
    for (const auto& [debe, haber] : caso.movimientos) Movimiento(50, numero++, 'C', debe, haber);
    // Just the key is set and nothing is loaded: EstaSaldado gets its sums through the query, not
    // from the movement list in memory.
    TVencimientoCobro v;
    v.SetVencimiento(50);
    EXPECT_EQ(v.EstaSaldado(Query()), caso.saldado) << caso.movimientos.size();
  }
}

// The refusals are judged on the object in memory: each case changes v after loading it and leaves
// the stored row as it was. Eliminar answers 0 and puts the reason in GetAviso instead of
// throwing.
TEST_F(VencimientosTest, RefusedDeletesWriteNothingAndSayWhy) {
  Terceros();
  Serie(40, false);
  Factura(40, 12);
  struct Caso {
    const char* nombre;
    void (*preparar)(TVencimientoCobro&);
    std::string texto;
  };
  // The collected case still has its invoice, so the order of the checks matters: the collected
  // message wins. Keys are padded in the texts, due date and invoice number to seven digits and
  // the series to four, so 31 reads 0000031 and 40 reads 0040.
  const std::vector<Caso> casos{
      {"collected", [](TVencimientoCobro& v) { v.SetCobrado('S'); },
       "No se puede eliminar un vencimiento cobrado (0000031)"},
      {"invoice", [](TVencimientoCobro&) {},
       "No se puede eliminar el vencimiento 0000031.\r\nEstá asociado a la factura 0040/0000012"},
      {"remitted", [](TVencimientoCobro& v) { v.Datos().Remesado = true; },
       "No se puede eliminar un vencimiento remesado (0000031)"},
      {"posted", [](TVencimientoCobro& v) { v.Datos().Contabilizado = true; },
       "No se puede eliminar un vencimiento contabilizado (0000031)"},
  };
  Cobro(31, 80, 40, 12);
  for (const Caso& caso : casos) {
    TVencimientoCobro v;
    v.SetVencimiento(31);
    ASSERT_EQ(v.Consultar(Query()), 1);
    const std::string nombre = caso.nombre;
    // Loading attaches invoice 40/12, which is a reason to refuse by itself. It is detached here
    // so that the remitted and posted cases reach their own messages.
    if (nombre == "remitted" || nombre == "posted") v.SetFactura(nullptr);
    caso.preparar(v);
    EXPECT_EQ(v.Eliminar(Sql()), 0) << caso.nombre;
    EXPECT_EQ(v.GetAviso(), caso.texto) << caso.nombre;
    EXPECT_EQ(Filas("SELECT COUNT(*) FROM VENCIMIENTO WHERE VENCIMIENTO_ = 31"), (TFilas{{"1"}})) << caso.nombre;
  }
  // This object has just its key, with no invoice and no flags loaded, so no refusal applies. Code
  // that relies on the refusals has to call Consultar before Eliminar.
  TVencimientoCobro libre;
  libre.SetVencimiento(31);
  EXPECT_EQ(libre.Eliminar(Sql()), 1) << "only the VENCIMIENTO row goes";
  EXPECT_EQ(Filas("SELECT COUNT(*) FROM VENCIMIENTOCOBRO WHERE VENCIMIENTO_ = 31"), (TFilas{{"1"}}));

  // Movements: movement 1 of a collected instalment, a movement without concept
  // of a remitted due date whatever its number, a posted movement.
  TVencimientoCobro v;
  // The VENCIMIENTO row is already gone, so the movement's checks below can depend only on the
  // state of v, reached through the pointer given to SetVencimiento.
  v.SetVencimiento(31);
  v.SetCobrado('S');
  TMvtoCarteraCobro m;
  m.SetVencimiento(&v);
  m.Datos().Numero = 1;
  EXPECT_EQ(m.Eliminar(Sql()), 0);
  EXPECT_EQ(m.GetAviso(), "No se puede eliminar un movimiento de un vencimiento cobrado (0000031)");
  // The earlier reason is cleared before the next is set, so that each message can come from one
  // cause alone. The same is done with the remitted flag further down.
  v.SetCobrado('N');
  v.Datos().Remesado = true;
  m.Datos().Numero = 2;
  EXPECT_EQ(m.Eliminar(Sql()), 0);
  EXPECT_EQ(m.GetAviso(), "No se puede eliminar un movimiento de un vencimiento remesado (0000031)");
  v.Datos().Remesado = false;
  m.Datos().Contabilizado = true;
  EXPECT_EQ(m.Eliminar(Sql()), 0);
  EXPECT_EQ(m.GetAviso(), "No se puede eliminar un movimiento contabilizado");
  EXPECT_EQ(Filas("SELECT COUNT(*) FROM MOVIMIENTOCARTERA WHERE VENCIMIENTO_ = 31"), (TFilas{{"1"}}));
  // Movement 2 of a collected instalment with a concept goes.
  Movimiento(31, 2, 'C', 0, 80, "", 0, 1);
  // Collected and remitted are both set again, yet the delete passes: the movement is not number
  // 1, it has a concept and it is not posted, so none of the three refusals fits.
  v.SetCobrado('S');
  v.Datos().Remesado = true;
  m.Datos().Contabilizado = false;
  m.GetConcepto().SetConcepto(1);
  EXPECT_EQ(m.Eliminar(Sql()), 1);
}

// Movements ----------------------------------------------------------------------------

TEST_F(VencimientosTest, AMovementsSubtypeFollowsItsDueDatesKind) {
  TVencimientoCobro factura;
  TVencimientoTPV tpv;
  TVtoAnticipoCobro anticipoCliente;
  TVtoAnticipoPago anticipoProveedor;
  TVencimientoPago pago;
  struct Caso {
    TVencimiento* vencimiento;
    bool deCliente;
    char subtipo;
    std::string escrito;
  };
  // The due date's kind decides first: point of sale writes T and advances write A, even over a
  // letter set by the caller. On an invoice due date an explicit 'F' is kept, while 'A' and the
  // initial '\n' are written as NULL.
  for (const Caso& caso : std::vector<Caso>{{&tpv, true, '\n', "T"},
                                            {&tpv, true, 'A', "T"},
                                            {&anticipoCliente, true, '\n', "A"},
                                            {&anticipoProveedor, false, '\n', "A"},
                                            {&factura, true, 'A', "NULL"},
                                            {&factura, true, 'F', "F"},
                                            {&pago, false, 'F', "F"},
                                            {&factura, true, '\n', "NULL"}}) {
    caso.vencimiento->SetVencimiento(60);
    std::unique_ptr<TMovimientoCartera> m;
    // The movement class must match the side of the due date, because TIPO_ is written as C or P
    // according to that class.
    if (caso.deCliente)
      m = std::make_unique<TMvtoCarteraCobro>();
    else
      m = std::make_unique<TMvtoCarteraPago>();
    m->SetVencimiento(caso.vencimiento);
    m->Datos().Numero = 2;
    m->Datos().SubTipo = caso.subtipo;
    ASSERT_EQ(m->Insertar(Sql()), 1);
    EXPECT_EQ(Filas("SELECT TIPO_, SUBTIPO FROM MOVIMIENTOCARTERA WHERE VENCIMIENTO_ = 60"),
              (TFilas{{caso.deCliente ? "C" : "P", caso.escrito}}))
        << caso.vencimiento->GetTipo() << " " << int(caso.subtipo);
    // Every case writes movement 2 of due date 60, so the row has to go before the next case
    // inserts the same key.
    Exec("DELETE FROM MOVIMIENTOCARTERA");
  }
}

// The fallback goes into the row and not into the object: m's own seller stays blank, so the later
// Modificar writes NULL over "02". Code that updates a movement it has just inserted must set the
// seller first if it is to survive.
TEST_F(VencimientosTest, TheSellerFallsBackToTheDueDatesOnInsertOnly) {
  TVencimientoCobro v;
  v.SetVencimiento(61);
  v.Datos().Vendedor = "02";
  TMvtoCarteraCobro m;
  m.SetVencimiento(&v);
  m.Datos().Numero = 2;
  m.Datos().Remesa = 5;
  m.Datos().VtoRef = 9;
  ASSERT_EQ(m.Insertar(Sql()), 1);
  EXPECT_EQ(Filas("SELECT VENDEDOR_, REMESA_, VTO_REF, NUM_REF FROM MOVIMIENTOCARTERA WHERE VENCIMIENTO_ = 61"),
            (TFilas{{"02", "5", "9", "NULL"}}));
  // Zero stands for "no remittance" in memory and is stored as NULL, so this update clears the 5
  // written before.
  m.Datos().Remesa = 0;
  ASSERT_EQ(m.Modificar(Sql()), 1);
  EXPECT_EQ(Filas("SELECT VENDEDOR_, REMESA_ FROM MOVIMIENTOCARTERA WHERE VENCIMIENTO_ = 61"), (TFilas{{"NULL", "NULL"}}));

  TMvtoCarteraCobro leido;
  leido.SetVencimiento(&v);
  leido.Datos().Numero = 2;
  // Set before the read, so that a Consultar that reset the concept when CONCEPTO_ is NULL would
  // show up as a changed side.
  leido.GetConcepto().Datos().Partida = 'D';
  EXPECT_EQ(leido.Consultar(Query()), 1);
  // A subtype read as NULL becomes '\0', which differs from the '\n' of a cleared movement. Code
  // that tests for "no subtype" meets both values.
  EXPECT_EQ(leido.Datos().SubTipo, '\0') << "NULL reads as no letter";
  EXPECT_EQ(leido.Datos().VtoRef, 9);
  EXPECT_EQ(leido.GetConcepto().Datos().Partida, 'D') << "a movement without concept leaves it";
}

TEST_F(VencimientosTest, NumbersAndAmountsOfAMovement) {
  TVencimientoCobro v;
  v.SetVencimiento(62);
  TMvtoCarteraCobro m;
  m.SetVencimiento(&v);
  // Movement numbers take the first gap within their due date: {2, 3} gives 1 and {1, 3} gives 2.
  for (const auto& [numeros, nuevo] : std::vector<std::pair<std::vector<int>, int>>{
           {{}, 1}, {{1, 2, 3}, 4}, {{2, 3}, 1}, {{1, 3}, 2}}) {
    Exec("DELETE FROM MOVIMIENTOCARTERA");
    for (int n : numeros) Movimiento(62, n, 'C', 1, 0);
    EXPECT_EQ(m.NuevoNumero(Query()), nuevo) << numeros.size();
  }
  // SetImporte writes one side and leaves the other alone: with 'D' the pair 2/1 becomes 25/1,
  // with 'H' it becomes 2/25. For any other side tested the amount is dropped without an error, so
  // the concept's side must be set first.
  for (const auto& [partida, debe, haber] : std::vector<std::tuple<char, double, double>>{
           {'D', 25, 1}, {'H', 2, 25}, {'\0', 2, 1}, {'X', 2, 1}}) {
    m.Datos().Debe = 2;
    m.Datos().Haber = 1;
    m.GetConcepto().Datos().Partida = partida;
    m.SetImporte(25);
    EXPECT_EQ(m.Datos().Debe, debe) << int(partida);
    EXPECT_EQ(m.Datos().Haber, haber) << int(partida);
  }
  // Clearing a movement empties its data but keeps the link to its due date, so it can be filled
  // again without a new SetVencimiento.
  m.Limpiar();
  EXPECT_FALSE(m.GetNuevo());
  EXPECT_EQ(m.Datos().SubTipo, '\n');
  EXPECT_EQ(m.GetVencimiento(), &v);
}

TEST_F(VencimientosTest, UsedAmountsAddUpOnTheAdvancesReceipt) {
  Terceros();
  Anticipo(70, 300, 9, 1, 5, 0);
  Movimiento(70, 3, 'C', 0, 0, "A", 0);
  TVtoAnticipoCobro a;
  a.SetVencimiento(70);
  ASSERT_EQ(a.CargarMovimientos(Query()), 3);
  // The list counts from 0, so item 1 is movement 2, the receipt, and item 2 is movement 3.
  TMovimientoCartera& recibo = a.Movimientos().GetItem(1);
  TMovimientoCartera& tercero = a.Movimientos().GetItem(2);
  // Called on movement 3, but the amount lands on movement 2. The change is added to the stored
  // value instead of replacing it, so 50 + 70 - 20 leaves 100 there and the other rows stay at 0.
  EXPECT_EQ(tercero.ActualizarUsado(Sql(), 50), 1);
  EXPECT_EQ(recibo.ActualizarUsado(Sql(), 70), 1) << "a stale object keeps the first application";
  EXPECT_EQ(recibo.ActualizarUsado(Sql(), -20), 1);
  EXPECT_EQ(Filas("SELECT NUMERO, USADO FROM MOVIMIENTOCARTERA WHERE VENCIMIENTO_ = 70 ORDER BY NUMERO"),
            (TFilas{{"1", "0"}, {"2", "100"}, {"3", "0"}}));
  EXPECT_EQ(recibo.Datos().Usado, 0) << "the object's own value is not touched";
}

TEST_F(VencimientosTest, TwoApplicationsOfOneAdvanceAtOnceCollideCleanly) {
  Terceros();
  Anticipo(71, 300, 9, 1, 5, 0);
  // The second connection can see just what is committed, so the advance has to be committed
  // before that connection takes part.
  db_->Transaction().Commit();
  db_->Transaction().StartTransaction();

  auto otraBase = db_->Connect();
  TIBTransaction otraTransaccion(otraBase.get());
  TIBSQL otraSql(otraBase.get(), &otraTransaccion);
  otraTransaccion.StartTransaction();

  TVtoAnticipoCobro a;
  a.SetVencimiento(71);
  a.CargarMovimientos(Query());
  // This update stays uncommitted, so the row is still held when the other connection tries to
  // change it. The second call is expected to fail with EIBError, not to wait or overwrite the
  // 100.
  EXPECT_EQ(a.Movimientos().GetItem(1).ActualizarUsado(Sql(), 100), 1);
  EXPECT_THROW(a.Movimientos().GetItem(1).ActualizarUsado(otraSql, 50), EIBError);
  otraTransaccion.Rollback();
  db_->Transaction().Commit();

  // The retry runs in a new transaction begun after the first one has committed, so it builds on
  // the stored 100 and reaches 150.
  otraTransaccion.StartTransaction();
  EXPECT_EQ(a.Movimientos().GetItem(1).ActualizarUsado(otraSql, 50), 1);
  otraTransaccion.Commit();
  // Started after the other connection's commit, so that the read below sees its result.
  db_->Transaction().StartTransaction();
  EXPECT_EQ(Filas("SELECT USADO FROM MOVIMIENTOCARTERA WHERE VENCIMIENTO_ = 71 AND NUMERO = 2"), (TFilas{{"150"}}));
  // These rows were committed, so a rollback would no longer remove them and they would leak into
  // other tests. Detail rows are deleted before VENCIMIENTO and the parties come last.
  for (const char* t : {"MOVIMIENTOCARTERA", "VTOANTICOBRO", "VENCIMIENTO", "CLIENTE WHERE CLIENTE_ = 9001",
                        "PROVEEDOR WHERE PROVEEDOR_ = 'P901'"})
    Exec(std::string("DELETE FROM ") + t);
  // The cleanup needs a commit of its own, and the new transaction leaves the connection as the
  // test found it.
  db_->Transaction().Commit();
  db_->Transaction().StartTransaction();
}

// Instalments --------------------------------------------------------------------------

// A page reads each due date's movements once: asked again (a mapper after the
// page's load) it runs nothing and keeps them; the single load and a cleared
// list read them anew.
TEST_F(VencimientosTest, APageReadsTheMovementsOfTheDueDatesNotReadYet) {
  Terceros();
  Anticipo(72, 40, 9, 1, 6, 0);
  Anticipo(73, 50, 9, 1, 7, 0);
  // A third movement for due date 73 makes the two counts differ, so movements handed to the wrong
  // due date would be noticed.
  Movimiento(73, 3, 'C', 0, 0, "A");
  TVtoAnticipoCobro a, b;
  a.SetVencimiento(72);
  b.SetVencimiento(73);
  TVencimiento* const ambos[] = {&a, &b};
  // Returns how many statements the page load ran. One is expected for both due dates together,
  // and none when both lists are already loaded.
  const auto pagina = [&] {
    const std::uint64_t antes = SentenciasEjecutadas();
    TVencimiento::CargarMovimientosPagina(Query(), ambos);
    return SentenciasEjecutadas() - antes;
  };
  EXPECT_EQ(pagina(), 1u);
  EXPECT_EQ(a.Movimientos().GetCount(), 2);
  EXPECT_EQ(b.Movimientos().GetCount(), 3);
  EXPECT_EQ(b.Movimientos().GetItem(2).Datos().Numero, 3);

  // A row added behind the loaded list: the page load must not notice it, while the single load
  // must.
  Movimiento(72, 3, 'C', 0, 0, "A");
  EXPECT_EQ(pagina(), 0u);
  EXPECT_EQ(a.Movimientos().GetCount(), 2) << "read by the page, kept";
  EXPECT_EQ(a.CargarMovimientos(Query()), 3) << "the single load reads anew";
  EXPECT_EQ(pagina(), 0u);
  EXPECT_EQ(a.Movimientos().GetCount(), 3);

  Movimiento(72, 4, 'C', 0, 0, "A");
  // Clearing marks the list as unread, which an empty list alone would not tell apart from a due
  // date without movements. The next page load then reads a again and leaves b alone, so b keeps 3
  // movements instead of doubling them.
  a.LimpiarMovimientos();
  EXPECT_EQ(pagina(), 1u);
  EXPECT_EQ(a.Movimientos().GetCount(), 4);
  EXPECT_EQ(b.Movimientos().GetCount(), 3) << "not read twice";
}

TEST_F(VencimientosTest, ASalesInstalmentLoadsItsInvoiceAndSettles) {
  Terceros();
  Serie(40, false);
  Factura(40, 12, 0, 0, 3);
  Cobro(32, 100, 40, 12);
  Exec("UPDATE VENCIMIENTO SET CID = 'c-32', VENDEDOR_ = '01' WHERE VENCIMIENTO_ = 32");

  TVencimientoCobro v;
  v.SetVencimiento(32);
  ASSERT_EQ(v.Consultar(Query()), 1);
  EXPECT_EQ(v.Datos().Importe, 100);
  EXPECT_EQ(v.GetCobrado(), 'N');
  EXPECT_EQ(v.GetCID(), "c-32");
  EXPECT_EQ(v.GetCliente().Datos().Nombre, "Cartera");
  EXPECT_EQ(v.GetCliente().Datos().CtaContable, "4300009001");
  ASSERT_NE(v.GetFactura(), nullptr);
  EXPECT_TRUE(v.GetFacturaPropia());
  EXPECT_EQ(v.GetFactura()->Datos().Numero, 12);
  EXPECT_EQ(v.GetFactura()->GetSerie().Datos().Serie, 40);
  EXPECT_EQ(v.GetFactura()->GetTurno().GetCaja().Datos().Caja, 3);
  EXPECT_EQ(v.GetFactura()->GetCliente().Datos().Cliente, kCliente);

  ASSERT_EQ(v.CargarMovimientos(Query()), 1);
  // A template for the settlements: its due date and number become VTO_REF 32 and NUM_REF 1 in the
  // new rows, while the new movements get numbers of their own, 2 and 3. It is not used up, so it
  // serves twice.
  TMvtoCarteraCobro origen;
  origen.Datos().Fecha = 46090;
  origen.Datos().Concepto = "Cobro";
  origen.GetConcepto().SetConcepto(1);
  origen.SetVencimiento(&v);
  origen.Datos().Numero = 1;
  v.AnadirMovimiento(Query(), origen, 40);
  EXPECT_EQ(v.CalcularSaldo(Query()), 60);
  EXPECT_EQ(Filas("SELECT COBRADO FROM VENCIMIENTOCOBRO WHERE VENCIMIENTO_ = 32"), (TFilas{{"N"}}));
  // 100 - 40 - 60 leaves 0, and the same call that adds the last movement also marks the
  // instalment as collected in the database. After the first 40 the balance was 60 and the mark
  // stayed 'N'.
  v.AnadirMovimiento(Query(), origen, 60);
  EXPECT_EQ(Filas("SELECT NUMERO, HABER, SUBTIPO, VTO_REF, NUM_REF, CONCEPTO_ FROM MOVIMIENTOCARTERA WHERE "
                  "VENCIMIENTO_ = 32 ORDER BY NUMERO"),
            (TFilas{{"1", "0", "NULL", "NULL", "NULL", "NULL"},
                    {"2", "40", "F", "32", "1", "1"},
                    {"3", "60", "F", "32", "1", "1"}}));
  EXPECT_EQ(Filas("SELECT COBRADO FROM VENCIMIENTOCOBRO WHERE VENCIMIENTO_ = 32"), (TFilas{{"S"}}));
  // Two of the three movements are deleted, as many as there are F settlements; the original
  // charge is not among those counted.
  EXPECT_EQ(v.EliminarMovimientos(Sql()), 2);

  TVencimientoCobro ausente;
  ausente.SetVencimiento(99);
  EXPECT_EQ(ausente.Consultar(Query()), 0);
  EXPECT_EQ(ausente.GetFactura(), nullptr);
}

TEST_F(VencimientosTest, APointOfSaleInstalmentTakesTheRowThatFoundItsDocument) {
  Terceros();
  Factura(41, 8, 0, 0, 2);
  Exec("INSERT INTO TICKET (SERIE_, TICKET_, CAJA_, CLIENTE_, FECHACIERRE) VALUES (41, 15, 2, 9001, "
       "'2026-02-11 20:00:00')");
  // The last two arguments are the invoice and ticket numbers. One of them is 0 in each row, and
  // the other decides which document the load builds.
  CobroTPV(33, 20, 2, 41, 8, 0);
  CobroTPV(34, 30, 2, 41, 0, 15);

  TVencimientoTPV factura;
  factura.SetVencimiento(33);
  // A successful load answers 2 here, where the plain sales instalment answers 1, so callers
  // should not compare the result with 1.
  ASSERT_EQ(factura.Consultar(Query()), 2);
  ASSERT_NE(factura.GetFactura(), nullptr);
  EXPECT_EQ(factura.GetTicket(), nullptr);
  EXPECT_EQ(factura.GetFactura()->Datos().Numero, 8);
  EXPECT_EQ(factura.GetFactura()->GetTurno().GetCaja().GetSerie().Datos().Serie, 41);
  EXPECT_EQ(factura.GetFactura()->Datos().FechaCierre, 46063) << "2026-02-10";

  TVencimientoTPV ticket;
  ticket.SetVencimiento(34);
  ticket.Datos().TipoPago = "XX";
  ASSERT_EQ(ticket.Consultar(Query()), 2);
  ASSERT_NE(ticket.GetTicket(), nullptr);
  EXPECT_EQ(ticket.GetFactura(), nullptr);
  EXPECT_EQ(ticket.GetTicket()->Datos().Numero, 15);
  EXPECT_EQ(ticket.GetTicket()->Datos().FechaCierre, 46064) << "the ticket's closing date is kept";
  EXPECT_EQ(ticket.Datos().TipoPago, "XX") << "the row read skips the payment kind";
  EXPECT_EQ(ticket.GetCliente().Datos().Cliente, kCliente);

  // A copy owns documents of its own; the source keeps its.
  auto copia = std::make_unique<TVencimientoTPV>();
  copia->Copiar(ticket);
  ASSERT_NE(copia->GetTicket(), nullptr);
  EXPECT_TRUE(copia->GetTicketPropio());
  EXPECT_NE(copia->GetTicket(), ticket.GetTicket());
  EXPECT_EQ(copia->GetTicket()->Datos().Numero, 15);
  EXPECT_EQ(copia->GetTicket()->GetTurno().GetCaja().Datos().Caja, 2);
  EXPECT_EQ(copia->GetVencimiento(), 34);
  // Destroying the copy must not take the source's ticket with it; the read that follows would
  // fail if both shared one object.
  copia.reset();
  EXPECT_EQ(ticket.GetTicket()->Datos().Numero, 15);

  TVencimientoTPV vacio;
  // With neither invoice nor ticket there are no keys for the detail row, so the insert throws
  // before it writes. The two rows counted are 33 and 34.
  EXPECT_THROW(vacio.Insertar(Sql()), std::logic_error);
  EXPECT_EQ(Filas("SELECT COUNT(*) FROM VENCIMIENTO"), (TFilas{{"2"}})) << "nothing written";

  // Insert under the ticket's keys; settlements of other subtypes survive.
  TVencimientoTPV nuevo;
  TTicket t;
  t.Datos().Numero = 16;
  t.GetTurno().GetCaja().Datos().Caja = 2;
  t.GetTurno().GetCaja().GetSerie().Datos().Serie = 41;
  t.GetCliente().Datos().Cliente = kCliente;
  // t is a local variable, so nuevo must not take ownership of it, and its keys have to be
  // complete before Insertar copies them into the row.
  nuevo.SetTicket(&t);
  nuevo.Datos().Importe = 9;
  ASSERT_EQ(nuevo.Insertar(Sql()), 1);
  EXPECT_EQ(Filas("SELECT CLIENTE_, SERIE_, CAJA_, FACTURA_, TICKET_ FROM VENCIMIENTOTPV WHERE VENCIMIENTO_ = " +
                  std::to_string(nuevo.GetVencimiento())),
            (TFilas{{"9001", "41", "2", "NULL", "16"}}));
  Movimiento(nuevo.GetVencimiento(), 2, 'C', 0, 4, "T");
  Movimiento(nuevo.GetVencimiento(), 3, 'C', 0, 5, "F");
  // Of the charge, the T and the F movement, one is deleted: a point-of-sale due date clears
  // settlements of its own subtype.
  EXPECT_EQ(nuevo.EliminarMovimientos(Sql()), 1);
}

// Advances -------------------------------------------------------------------------------

TEST_F(VencimientosTest, AnAdvanceLoadsItsFirstApplicationAndItsDocument) {
  Terceros();
  Exec("INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, CLIENTE_, FECHA) VALUES (9, 1, 5, 9001, "
       "'2026-01-20')");
  // The document key 9/1/5 matches the delivery row above, and the used 250 equals the two
  // applications below, 100 + 150.
  Anticipo(72, 300, 9, 1, 5, 250);
  Exec("INSERT INTO REFERENCIASVTO (VENCIMIENTO_, SERIE_, NUMERODOC_, TIPODOC_, TIPO_REF, SERIE_REF, NUMDOC_REF, "
       "IMPORTE_REF, ES) VALUES (72, 1, 5, 9, 10, 1, 40, 100, 'S')");
  Exec("INSERT INTO REFERENCIASVTO (VENCIMIENTO_, SERIE_, NUMERODOC_, TIPODOC_, SERIE_REF, FACTURA_REF, "
       "IMPORTE_REF, ES) VALUES (72, 1, 5, 9, 1, 77, 150, 'S')");

  TVtoAnticipoCobro a;
  a.SetVencimiento(72);
  ASSERT_EQ(a.Consultar(Query()), 2);
  EXPECT_EQ(a.GetReferencia().TipoRef, 10);
  EXPECT_EQ(a.GetReferencia().ImporteRef, 100);
  EXPECT_EQ(a.GetReferencia().FacturaRef, 0) << "NULL reads as 0";
  ASSERT_NE(a.GetDocumento(), nullptr);
  EXPECT_TRUE(a.GetDocumentoPropio());
  EXPECT_EQ(a.GetDocumento()->Datos().Tipo, 9);
  EXPECT_EQ(a.GetDocumento()->Datos().Fecha, 46042);
  EXPECT_EQ(a.GetDocumento()->GetCliente().Datos().CtaConAnticipos, "4380009001");
  EXPECT_EQ(a.GetCliente().Datos().Nombre, "Cartera");
  // The balance comes from the movements' amounts; the 250 already used does not enter it.
  EXPECT_EQ(a.CalcularSaldo(Query()), 0);

  // A number or invoice of 0 means "no filter": 40 finds 100, 41 finds nothing, invoice 77 finds
  // 150, and 0/0 adds up both to 250. The invoice row counts although its TIPO_REF is NULL and
  // type 10 is asked for.
  for (const auto& [numero, factura, suma] : std::vector<std::tuple<int, int, double>>{
           {40, 0, 100}, {41, 0, 0}, {0, 77, 150}, {0, 0, 250}})
    EXPECT_EQ(a.SumaUsado(Query(), 10, 1, numero, factura, 'S'), suma) << numero << "/" << factura;
  EXPECT_EQ(a.SumaUsado(Query(), 10, 1, 0, 0, 'E'), 0);
}

TEST_F(VencimientosTest, AnAdvanceIsInsertedForItsDocumentOnly) {
  Terceros();
  TVtoAnticipoCobro sinDocumento;
  sinDocumento.Datos().Importe = 10;
  // The document supplies the keys of the advance's detail row, so without one the insert throws
  // and leaves no half-written due date behind.
  EXPECT_THROW(sinDocumento.Insertar(Sql()), std::logic_error);
  EXPECT_EQ(Filas("SELECT COUNT(*) FROM VENCIMIENTO"), (TFilas{{"0"}}));

  TDocumentoClave<TSalidaAlmacen> albaran;
  albaran.Datos().Tipo = TSalidaAlmacen::kTipoAlbaran;
  albaran.Datos().Numero = 6;
  albaran.GetSerie().Datos().Serie = 1;
  albaran.GetCliente().Datos().Cliente = kCliente;
  TVtoAnticipoCobro a;
  // The advance borrows the document and does not own it, as GetDocumentoPropio shows below, so
  // albaran must live as long as a uses it.
  a.SetDocumento(&albaran);
  a.Datos().Importe = 45;
  a.Datos().Concepto = "Anticipo";
  ASSERT_EQ(a.Insertar(Sql()), 1);
  EXPECT_FALSE(a.GetDocumentoPropio());
  // The joins give a single row only if the due date, its detail and its movement all share the
  // new key. The subtype A was never set here; it follows from the kind of due date.
  EXPECT_EQ(Filas("SELECT V.TIPO, VA.CLIENTE_, VA.SERIE_, VA.NUMEROSALIDA_, VA.TIPO_, M.DEBE, M.SUBTIPO FROM "
                  "VENCIMIENTO V JOIN VTOANTICOBRO VA ON VA.VENCIMIENTO_ = V.VENCIMIENTO_ JOIN MOVIMIENTOCARTERA M "
                  "ON M.VENCIMIENTO_ = V.VENCIMIENTO_"),
            (TFilas{{"A", "9001", "1", "6", "10", "45", "A"}}));
}

}  // namespace
