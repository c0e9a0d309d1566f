// The purchase invoice's payable instalments: made from its delivery notes
// (grouped or not, with an advance, the 'M' method, the balance), written with
// the supplier's balance added to, an advance of its note settling the advance
// instalment once, the advances loaded back, two writers of one supplier, and an
// insert failing at its instalments rolled back whole.
#include <gtest/gtest.h>

#include <cfenv>
#include <memory>
#include <string>
#include <vector>

#include "business/documents/albaran_compra.h"
#include "business/invoices/factura_entrada_almacen.h"
#include "business/ledger/anticipos.h"
#include "business/ledger/vencimientos_factura.h"
#include "business/parties/proveedor.h"
#include "business/treasury/forma_pago.h"
#include "platform/db/ib_error.h"
#include "platform/db/ibx.h"
#include "tests/business/empresa_test.h"
#include "tests/business/invoices/vencimientos_generados.h"

namespace {

using namespace vencimientos_generados;

// Builds purchase invoices in memory, gives them delivery notes and instalments, and checks the
// result in the objects and in the tables. An invoice gets its key from Factura and its notes
// through AnadirAlbaran; GenerarVencimientos then turns the notes into instalments, and
// GuardarVencimientos writes instalments with their ledger movements and the supplier's balance.
// Statements run in the transaction of db_ unless a test opens a second connection to play another
// user. The tests that do so commit their starting rows through Confirmar, because the other
// connection could not see them otherwise, and delete them at the end.
constexpr std::int32_t kSerie = 57;

class FacturaPagosTest : public TEmpresaTest {
 protected:
  // Fills the key and the date and returns the same object, so a call can go on to set a total or
  // add instalments. Date 46030 is 8 January 2026.
  static TFacturaEntradaAlmacen& Factura(TFacturaEntradaAlmacen& f, std::int32_t numero, const char* proveedor) {
    f.GetSerie().Datos().Serie = kSerie;
    f.Datos().Numero = numero;
    f.Datos().Fecha = 46030;
    f.GetProveedor().Datos().Proveedor = proveedor;
    return f;
  }
  // SALDO is derived as HABER less DEBE, so the stored row starts out consistent: 10 and 40 give
  // 30. The code goes into the SQL text as it is and must not hold a quote.
  static void Proveedor(const char* codigo, double debe, double haber) {
    Exec(std::string("INSERT INTO PROVEEDOR (PROVEEDOR_, NOMBRE, DEBE, HABER, SALDO) VALUES ('") + codigo + "', '" +
         codigo + "', " + std::to_string(debe) + ", " + std::to_string(haber) + ", " + std::to_string(haber - debe) +
         ")");
  }
  // Makes the rows written so far visible to other connections and leaves a new transaction open
  // for the statements that follow. What it commits outlives a rollback, so the calling test has
  // to delete it.
  static void Confirmar() {
    db_->Transaction().Commit();
    db_->Transaction().StartTransaction();
  }
};

// Delivery note `numero` of `proveedor` in series 57, by its key.
std::unique_ptr<TAlbaranCompra> NotaDe(int numero, const char* proveedor) {
  auto a = std::make_unique<TAlbaranCompra>();
  a->GetSerie().Datos().Serie = kSerie;
  a->Datos().Numero = numero;
  a->GetProveedor().Datos().Proveedor = proveedor;
  return a;
}

// A delivery note of supplier P57 (vencimientos_generados.h).
std::unique_ptr<TAlbaranCompra> Nota(int numero, const TNota& n) {
  auto a = NotaDe(numero, "P57");
  a->Datos().ImporteTotal = n.total;
  // The payment method comes from the case, as it decides how many instalments the note yields: a
  // last value of 3 gives three, and 'M' gives none.
  FormaPago(a->GetFormaPago(), n);
  return a;
}

// A short name for the one instantiation used here; it is called with amount, number and concept,
// in that order.
constexpr auto Nuevo = &NuevoVencimiento<TVencimientoPago>;

TEST_F(FacturaPagosTest, InstalmentsFromTheNotesGroupedOrNotWithAnAdvanceAndBalancedToTheTotal) {
  const TNota tres{300, 1, 'I', 3}, otraTres{150, 1, 'I', 3};
  // An expected row is amount, number and concept. Grouping adds by position: 300 and 150 in three
  // parts are 100 + 50 = 150 each. 100 in three parts is 33.33, 33.33 and 33.34, and the last
  // takes any difference, so a total of 100.01 makes it 33.35 and 101 makes it 34.34. With an
  // advance of 40, the other 60 is split into three times 20, and the advance takes number 1 and
  // moves the others up by one.
  const std::vector<TCaso> casos = {
      {"two notes of one method, grouped: summed by position", {tres, otraTres}, 450, 0, true, 6,
       {{150, 1, "-01"}, {150, 2, "-02"}, {150, 3, "-03"}}},
      {"two notes of one method, not grouped: as the notes made them", {tres, otraTres}, 450, 0, false, 6,
       {{100, 1, "-01"}, {100, 2, "-02"}, {100, 3, "-03"}, {50, 4, "-04"}, {50, 5, "-05"}, {50, 6, "-06"}}},
      {"grouped, advance 100 of 1000", {{1000, 1, 'I', 1}}, 1000, 100, true, 1,
       {{900, 2, "-01"}, {100, 1, "Pago por Anticipo"}}},
      {"grouped, the 'M' method with advance 200 of 500", {{500, 3, 'M', 3}}, 500, 200, true, 0,
       {{300, 2, "Vto. Fra. 0057/0000012-02"}, {200, 1, "Pago por Anticipo"}}},
      {"a cent short of the total, no advance: the last gains it", {{100, 1, 'I', 3}}, 100.01, 0, true, 3,
       {{33.33, 1, "-01"}, {33.33, 2, "-02"}, {33.35, 3, "-03"}}},
      {"advance 40, grouped: taken off the others evenly", {{100, 1, 'I', 3}}, 100, 40, true, 3,
       {{20, 2, "-01"}, {20, 3, "-02"}, {20, 4, "-03"}, {40, 1, "Pago por Anticipo"}}},
      {"advance 40, not grouped: no advance instalment, the difference to the last", {{100, 1, 'I', 3}}, 101, 40,
       false, 3, {{33.33, 1, "-01"}, {33.33, 2, "-02"}, {34.34, 3, "-03"}}},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // Declared before the invoice, so the notes are destroyed after it; the invoice is handed only
    // raw pointers to them.
    std::vector<std::unique_ptr<TAlbaranCompra>> notas;
    TFacturaEntradaAlmacen f;
    for (std::size_t i = 0; i < c.notas.size(); ++i) {
      notas.push_back(Nota(static_cast<int>(i) + 1, c.notas[i]));
      ASSERT_TRUE(f.AnadirAlbaran(notas.back().get(), Query()));
    }
    // The total is set by hand after the notes are in, so a case can make it differ from their
    // sum, as with 100.01 against a note of 100.
    Factura(f, 12, "P57").Datos().ImporteTotal = c.total;
    f.Datos().AnticipoTotal = c.anticipo;
    f.Vencimientos().Agregar(std::make_unique<TVencimientoPago>());  // replaced
    // The result counts the instalments the notes made, not those left in the list: two notes of
    // three give 6 although grouping leaves three, and the 'M' case gives 0 although two are
    // appended.
    EXPECT_EQ(f.GenerarVencimientos(Query(), c.agrupar), c.generados);
    // The rounding mode belongs to the thread, so a mode left changed by the calculation would
    // alter the arithmetic of whatever runs next.
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
    Comprobar(f, c.esperado, "Vto. Fra. 0057/0000012");
    for (const auto& v : f.Vencimientos()) {
      EXPECT_EQ(v->GetProveedor().Datos().Proveedor, "P57");
      // Concepts numbered like "-01" are passed over, which includes the 'M' case's "-02"; the
      // date check therefore falls on the advance instalment alone.
      if (v->Datos().Concepto.find("-0") == std::string::npos) {
        EXPECT_EQ(v->Datos().Fecha, 46030) << "an appended one takes the invoice's date";
      }
    }
    // The notes outlive the invoice, so their pointer to it is cleared before it goes out of
    // scope.
    for (const auto& n : notas) n->SetFactura(nullptr);
    // Once the invoice has its instalments, its notes must hold none of their own, or the same
    // amounts would exist twice.
    for (const auto& a : f.Albaranes()) EXPECT_EQ(a->GetVencimientosPropios(), nullptr);
  }
}

// Without an advance every instalment is written, one of 0 too; with one, those
// rounding to 0 are not. The supplier's HABER takes the instalments, SALDO
// becomes HABER - DEBE, added to what is stored.
TEST_F(FacturaPagosTest, WritesItsInstalmentsAndAddsThemToTheSuppliersBalance) {
  // This local type hides the TCaso used by the test above; numeros and proveedor are the rows
  // expected back from the two tables.
  struct TCaso {
    const char* nombre;
    double anticipo;
    int filas;
    TFilas numeros, proveedor;
    double saldo;
  };
  // Starting from HABER 40 and DEBE 10, the instalments 40, 0.001 and 20 give HABER 100.001 and
  // SALDO 90.001. In the second case the 0.001 rounds to 0 and is skipped, so HABER is 100 and
  // SALDO 90.
  const std::vector<TCaso> casos = {
      {"no advance: all, 0 included", 0, 3, {{"1"}, {"2"}, {"3"}}, {{"10", "100.001", "90.001"}}, 90.001},
      {"an advance: none that rounds to 0", 0.001, 2, {{"1"}, {"2"}}, {{"10", "100", "90"}}, 90},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // Both cases insert supplier P57 and write invoice 57/11, so the second needs the rows of the
    // first gone.
    Deshacer();
    Proveedor("P57", 10, 40);
    TFacturaEntradaAlmacen f;
    Factura(f, 11, "P57").Datos().AnticipoTotal = c.anticipo;
    // The instalments are added in the order 1, 3, 2, so the small one is not the last in the list
    // when it is skipped.
    f.Vencimientos().Agregar(Nuevo(40, 1, "Vto. 1"));
    f.Vencimientos().Agregar(Nuevo(0.001, 3, "Vto. 3"));
    f.Vencimientos().Agregar(Nuevo(20, 2, "Vto. 2"));
    EXPECT_EQ(f.GuardarVencimientos(Sql()), c.filas);
    EXPECT_EQ(Filas("SELECT P.NUMERO FROM VENCIMIENTOPAGO P WHERE P.SERIE_ = 57 AND P.FACTURA_ = 11 "
                    "AND P.PROVEEDOR_ = 'P57' ORDER BY P.NUMERO"),
              c.numeros);
    // Joins the movements numbered 1 to their instalments: as many must exist as instalments were
    // written, so a skipped instalment leaves no movement either.
    EXPECT_EQ(Filas("SELECT COUNT(*) FROM MOVIMIENTOCARTERA M JOIN VENCIMIENTOPAGO P ON P.VENCIMIENTO_ = M.VENCIMIENTO_ "
                    "WHERE P.SERIE_ = 57 AND P.FACTURA_ = 11 AND M.NUMERO = 1")[0][0],
              std::to_string(c.filas));
    EXPECT_EQ(Filas("SELECT DEBE, HABER, SALDO FROM PROVEEDOR WHERE PROVEEDOR_ = 'P57'"), c.proveedor);
    // The invoice's supplier was given only its code, so this balance can come only from the
    // write. The comparison allows for binary fractions.
    EXPECT_NEAR(f.GetProveedor().Datos().Saldo, c.saldo, 1e-9) << "the stored balance taken back";
  }
}

// The advance of a delivery note with two settlement movements (2 and 3) settles
// the advance instalment once, is referred to the invoice (ES 'E') and debited
// to the supplier once; loaded back, each advance comes once.
TEST_F(FacturaPagosTest, AnAdvanceOfItsNoteWithTwoMovementsIsSettledAndLoadedOnce) {
  Proveedor("P57", 0, 0);
  Exec("INSERT INTO CONCEPTOCARTERA (CONCEPTO_, TIPO_, DESCRIPCION, PARTIDA) VALUES (96, 'P', 'Anticipo', 'D')");
  Exec("INSERT INTO ENTRADAALMACEN (TIPO_, SERIE_, NUMEROENTRADA_, PROVEEDOR_, FECHA) VALUES (10, 57, 20, 'P57', "
       "'2026-01-05')");
  // The advance: due date 9571 of 50, tied by the next insert to note 57/20 of type 10.
  Exec("INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, FECHA, IMPORTE, CONCEPTO) VALUES (9571, 'B', '2026-01-05', 50, 'Ant')");
  Exec("INSERT INTO VTOANTIPAGO (VENCIMIENTO_, PROVEEDOR_, SERIE_, NUMEROENTRADA_, TIPO_, NUMERO) "
       "VALUES (9571, 'P57', 57, 20, 10, 1)");
  Exec("INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, TIPO_, DEBE, HABER, SUBTIPO) VALUES (9571, 1, 'P', 0, 50, 'A')");
  // Both movements join to the same advance, but only number 2 carries money, 50 against 0. Code
  // that took one advance per movement would count it twice.
  for (const int numero : {2, 3})
    Exec("INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, FECHA, TIPO_, CONCEPTO_, DEBE, HABER, SUBTIPO, USADO) "
         "VALUES (9571, " + std::to_string(numero) + ", '2026-01-05', 'P', 96, " + (numero == 2 ? "50" : "0") +
         ", 0, 'A', 0)");

  auto nota = NotaDe(20, "P57");
  TFacturaEntradaAlmacen f;
  ASSERT_TRUE(f.AnadirAlbaran(nota.get(), Query()));
  Factura(f, 12, "P57").Datos().ImporteTotal = 100;
  f.Datos().AnticipoTotal = 50;
  // The advance instalment is added second although its number is 1, so it cannot be picked out by
  // its place in the list.
  f.Vencimientos().Agregar(Nuevo(50, 2, "Vto. 2"));
  f.Vencimientos().Agregar(Nuevo(50, 1, "Pago por Anticipo"));
  EXPECT_EQ(f.GuardarVencimientos(Sql()), 2);

  // Movement 1 charges the 50 and movement 2 settles it. VTO_REF and NUM_REF name the advance's
  // own movement, 9571 number 2, that paid for it.
  EXPECT_EQ(Filas("SELECT M.NUMERO, M.DEBE, M.HABER, M.VTO_REF, M.NUM_REF FROM MOVIMIENTOCARTERA M "
                  "JOIN VENCIMIENTOPAGO P ON P.VENCIMIENTO_ = M.VENCIMIENTO_ WHERE P.SERIE_ = 57 AND P.FACTURA_ = 12 "
                  "AND P.NUMERO = 1 ORDER BY M.NUMERO"),
            (TFilas{{"1", "0", "50", "NULL", "NULL"}, {"2", "50", "0", "9571", "2"}}));
  // USADO rises from 0 to 50 on the movement that gave the money, so nothing of it is left for
  // another invoice; the empty movement 3 stays at 0.
  EXPECT_EQ(Filas("SELECT NUMERO, USADO FROM MOVIMIENTOCARTERA WHERE VENCIMIENTO_ = 9571 AND NUMERO > 1 ORDER BY NUMERO"),
            (TFilas{{"2", "50"}, {"3", "0"}}));
  EXPECT_EQ(Filas("SELECT SERIE_, NUMERODOC_, TIPODOC_, TIPO_REF, SERIE_REF, NUMDOC_REF, FACTURA_REF, IMPORTE_REF, ES "
                  "FROM REFERENCIASVTO WHERE VENCIMIENTO_ = 9571"),
            (TFilas{{"57", "20", "10", "NULL", "57", "NULL", "12", "50", "E"}}));
  // HABER takes both instalments, 50 + 50, and DEBE the advance once. Settled once per movement,
  // DEBE would be 100 and SALDO 0.
  EXPECT_EQ(Filas("SELECT DEBE, HABER, SALDO FROM PROVEEDOR WHERE PROVEEDOR_ = 'P57'"), (TFilas{{"50", "100", "50"}}));
  ASSERT_EQ(f.ReferenciasVto().GetCount(), 1);
  EXPECT_EQ(f.ReferenciasVto().GetItem(0).GetDocumento()->Datos().Numero, 20);
  nota->SetFactura(nullptr);

  // Loaded back with the invoice's header: the note's advance once, and an
  // order's passed on to the note once the note points at the invoice.
  Exec("INSERT INTO FACTURACOMPRA (SERIEFAC_, FACTURA_, PROVEEDOR_) VALUES (57, 12, 'P57')");
  // GuardarVencimientos wrote only the instalments, so the header row and the note's link to it
  // are made by hand for the load to find.
  Exec("UPDATE ENTRADAALMACEN SET SERIEFAC_ = 57, FACTURA_ = 12 WHERE SERIE_ = 57 AND NUMEROENTRADA_ = 20");
  Exec("INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, FECHA, IMPORTE, CONCEPTO) VALUES (9572, 'B', '2026-01-04', 30, 'Ant')");
  Exec("INSERT INTO VTOANTIPAGO (VENCIMIENTO_, PROVEEDOR_, SERIE_, NUMEROENTRADA_, TIPO_, NUMERO) "
       "VALUES (9572, 'P57', 57, 5, 9, 1)");
  // This advance belongs to document 5 of type 9. Only this row leads from it to note 20, and
  // through the note to the invoice.
  Exec("INSERT INTO REFERENCIASVTO (VENCIMIENTO_, SERIE_, NUMERODOC_, TIPODOC_, TIPO_REF, SERIE_REF, NUMDOC_REF, "
       "IMPORTE_REF, ES) VALUES (9572, 57, 5, 9, 10, 57, 20, 30, 'E')");
  TFacturaEntradaAlmacen leida;
  leida.GetSerie().Datos().Serie = kSerie;
  leida.Datos().Numero = 12;
  leida.Anticipos().Agregar(std::make_unique<TVtoAnticipoPago>());  // replaced
  ASSERT_EQ(leida.Consultar(Query()), 1);
  // Two movements on 9571 and none on 9572 must still give one entry each.
  ASSERT_EQ(leida.Anticipos().GetCount(), 2);
  const TVtoAnticipoPago& propio = leida.Anticipos().GetItem(0);
  EXPECT_EQ(propio.GetVencimiento(), 9571);
  EXPECT_EQ(propio.GetConcepto(), 96);
  EXPECT_EQ(propio.GetReferencia().ImporteRef, 50);
  EXPECT_EQ(propio.GetProveedor().Datos().Proveedor, "P57");
  ASSERT_NE(propio.GetDocumento(), nullptr);
  EXPECT_EQ(propio.GetDocumento()->Datos().Tipo, 10);
  EXPECT_EQ(propio.GetDocumento()->GetProveedor().Datos().Proveedor, "P57");
  const TVtoAnticipoPago& pedido = leida.Anticipos().GetItem(1);
  EXPECT_EQ(pedido.GetVencimiento(), 9572) << "an advance without a settlement is loaded too";
  ASSERT_NE(pedido.GetDocumento(), nullptr);
  // The advance keeps the document it was made for, type 9 number 5, and not the note it was
  // passed on to.
  EXPECT_EQ(pedido.GetDocumento()->Datos().Tipo, 9);
  EXPECT_EQ(pedido.GetDocumento()->Datos().Numero, 5);

}

// Two transactions writing instalments of one supplier at once: the second fails
// cleanly at once, its rollback leaves nothing of it, and run again after the
// first commits it adds to the balance: no amount is lost.
TEST_F(FacturaPagosTest, TwoInvoicesOfOneSupplierWrittenAtOnceNeverLoseAnAmount) {
  Proveedor("P58", 0, 0);
  Confirmar();
  auto otraBase = db_->Connect();
  TIBTransaction otraTransaccion(otraBase.get());
  TIBSQL otraSql(otraBase.get(), &otraTransaccion);

  TFacturaEntradaAlmacen primera, segunda;
  Factura(primera, 21, "P58").Vencimientos().Agregar(Nuevo(70, 1, "Vto. 1"));
  Factura(segunda, 22, "P58");
  // This write stays uncommitted while the second invoice is tried, which is what sets up the
  // conflict.
  EXPECT_EQ(primera.GuardarVencimientos(Sql()), 1);

  otraTransaccion.StartTransaction();
  segunda.Vencimientos().Agregar(Nuevo(30, 1, "Vto. 1"));
  // Both writers run in one thread, so a second writer that waited for the first to commit would
  // wait for good; it has to fail instead.
  EXPECT_THROW(segunda.GuardarVencimientos(otraSql), EIBError);
  otraTransaccion.Rollback();
  db_->Transaction().Commit();

  // Started after the first commit, so the second run finds the balance at 70 and adds 30 to it.
  otraTransaccion.StartTransaction();
  // The list is rebuilt, so no instalment object from the failed write is used again.
  segunda.Vencimientos().Limpiar();
  segunda.Vencimientos().Agregar(Nuevo(30, 1, "Vto. 1"));
  EXPECT_EQ(segunda.GuardarVencimientos(otraSql), 1);
  otraTransaccion.Commit();
  db_->Transaction().StartTransaction();
  EXPECT_EQ(Filas("SELECT DEBE, HABER, SALDO FROM PROVEEDOR WHERE PROVEEDOR_ = 'P58'"), (TFilas{{"0", "100", "100"}}));
  EXPECT_EQ(Filas("SELECT FACTURA_, COUNT(*) FROM VENCIMIENTOPAGO WHERE SERIE_ = 57 AND FACTURA_ IN (21, 22) "
                  "GROUP BY FACTURA_ ORDER BY FACTURA_"),
            (TFilas{{"21", "1"}, {"22", "1"}}));

  // The committed rows go.
  primera.EliminarVencimientos(Sql());
  segunda.EliminarVencimientos(Sql());
  Exec("DELETE FROM PROVEEDOR WHERE PROVEEDOR_ = 'P58'");
  // The deletes need a commit as well; undone by a rollback, they would leave the rows for later
  // runs.
  Confirmar();
}

// The due-date key the insert's instalment takes is held by another
// transaction's uncommitted row: the failure reaches the caller, and after the
// rollback the invoice row, the note's link, the instalments and the supplier's
// balance are as before.
TEST_F(FacturaPagosTest, AnInsertFailingAtItsInstalmentsLeavesNothingAfterTheRollback) {
  Proveedor("P59", 5, 20);
  Exec("INSERT INTO ENTRADAALMACEN (TIPO_, SERIE_, NUMEROENTRADA_, PROVEEDOR_, FACTURADO, PAGADO, FECHA) "
       "VALUES (10, 57, 31, 'P59', 'N', 'N', '2026-01-05')");
  // Committed, so the rollback further down takes back only the insert's work and the checks have
  // a stored state to compare with.
  Confirmar();
  TVencimientoPago libre;
  // Asks for the next free key without storing a row. The test relies on the invoice's instalment
  // being given this same key, so nothing in between may take one.
  const auto clave = libre.NuevoCodigo(Query()).AsInt64();
  auto otraBase = db_->Connect();
  TIBTransaction otraTransaccion(otraBase.get());
  TIBSQL otraSql(otraBase.get(), &otraTransaccion);
  otraTransaccion.StartTransaction();
  otraSql.SQL().SetText("INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, FECHA, IMPORTE) VALUES (:V, 'P', '2026-01-05', 1)");
  otraSql.ParamByName("V").SetAsInteger(static_cast<std::int32_t>(clave));
  otraSql.ExecQuery();
  // Closes the statement only; the transaction stays open and keeps the key occupied without
  // showing the row to others.
  otraSql.Close();

  auto nota = NotaDe(31, "P59");
  TFacturaEntradaAlmacen f;
  ASSERT_TRUE(f.AnadirAlbaran(nota.get(), Query()));
  Factura(f, 31, "P59").Datos().ImporteTotal = 121;
  f.Vencimientos().Agregar(Nuevo(121, 1, "Vto. 1"));
  EXPECT_THROW(f.Insertar(Sql()), EIBError);
  // The invoice's own work is undone first, then the row that blocked it; after that a new
  // transaction reads what is really stored.
  db_->Transaction().Rollback();
  otraTransaccion.Rollback();
  db_->Transaction().StartTransaction();
  nota->SetFactura(nullptr);

  EXPECT_EQ(Filas("SELECT COUNT(*) FROM FACTURACOMPRA WHERE SERIEFAC_ = 57 AND FACTURA_ = 31")[0][0], "0");
  // COALESCE turns the missing invoice number into 0, so an unlinked note reads as 0 and 'N'.
  EXPECT_EQ(Filas("SELECT COALESCE(FACTURA_, 0), FACTURADO FROM ENTRADAALMACEN WHERE SERIE_ = 57 AND NUMEROENTRADA_ = 31"),
            (TFilas{{"0", "N"}}));
  EXPECT_EQ(Filas("SELECT COUNT(*) FROM VENCIMIENTOPAGO WHERE SERIE_ = 57 AND FACTURA_ = 31")[0][0], "0");
  // SALDO is still 20 - 5 = 15, with nothing of the 121 added.
  EXPECT_EQ(Filas("SELECT DEBE, HABER, SALDO FROM PROVEEDOR WHERE PROVEEDOR_ = 'P59'"), (TFilas{{"5", "20", "15"}}));

  // The committed rows go.
  Exec("DELETE FROM ENTRADAALMACEN WHERE SERIE_ = 57 AND NUMEROENTRADA_ = 31");
  Exec("DELETE FROM PROVEEDOR WHERE PROVEEDOR_ = 'P59'");
  Confirmar();
}

}  // namespace
