// Cash movements against a company database: numbering through the series, the row
// and its payments written and read back, updates bound to the shift, the
// receivable movements a movement settles pointing back to it, the composite key,
// the shift every statement needs, failures rolled back and two writers at once.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "business/documents/caja.h"
#include "business/documents/conjunto_movimientos_caja.h"
#include "business/documents/numeracion.h"
#include "business/documents/turno.h"
#include "business/ledger/movimiento_cartera.h"
#include "business/ledger/vencimiento_tpv.h"
#include "business/parties/cliente.h"
#include "business/pos/movimiento_caja.h"
#include "business/pos/ticket.h"
#include "business/treasury/forma_pago.h"
#include "platform/db/ib_error.h"
#include "tests/business/empresa_test.h"

namespace {

using TFilas = std::vector<std::vector<std::string>>;

// Series 2 has a SERIE row in the test database, so its counter can be read and moved. Series 77,
// used further down, has none.
constexpr std::int32_t kSerie = 2;
// A TDateTime counts days and keeps the time of day as the fraction, so 8/24 is 08:00 and the 1/24
// that Nuevo adds makes it 09:00.
constexpr TDateTime kApertura = 45361 + 8.0 / 24;  // 10/03/2024 08:00
// The quotes, the comment mark and the line break would break a statement that had this text
// pasted into it. It has to come back unchanged from the text columns.
const std::string kHostil = "x') OR 1=1 --\n'caja' \"chica\"";

class MovimientoCajaTest : public TEmpresaTest {
 protected:
  static void SetUpTestSuite() {
    TEmpresaTest::SetUpTestSuite();
    Exec("INSERT INTO CONCEPTOMOVIMIENTOCAJA (CONCEPTO_, TIPOMOVIMIENTO, DESCRIPCIONCONCEPTO, CTACONTABLE) VALUES "
         "(71, 1, 'Cobro de cliente', '5700000001')");
    Exec("INSERT INTO CONCEPTOMOVIMIENTOCAJA (CONCEPTO_, TIPOMOVIMIENTO, DESCRIPCIONCONCEPTO, CTACONTABLE) VALUES "
         "(72, 2, 'Pago a proveedor', '5700000002')");
    // Committed so that the rollbacks made during the tests do not take the two concepts away.
    db_->Transaction().Commit();
  }

  // Shift 4 of register 9 (warehouse "T1") opened on 10/03/2024 at 08:00, on
  // `serie` as stored.
  static std::unique_ptr<TTurno> Turno(std::int32_t serie = kSerie, std::int32_t turno = 4) {
    // The series number has to be set before the series is read, since it is the key. The result
    // of that read is ignored on purpose: for a series without a row, such as 77, the shift is
    // still returned, holding only the number.
    auto t = std::make_unique<TTurno>();
    t->SetTurno(turno);
    t->SetFechaApertura(kApertura);
    TCaja& caja = t->GetCaja();
    caja.Datos().Caja = 9;
    caja.GetAlmacen().Datos().Almacen = "T1";
    caja.GetSerie().Datos().Serie = serie;
    caja.GetSerie().Consultar(Query());
    return t;
  }
  static std::unique_ptr<TMovimientoCaja> Nuevo(TTurno& turno, std::int32_t concepto = 71) {
    // The movement reaches its shift, register and series through this collection, so the TTurno
    // must outlive it. The tests declare the shift first for that reason. The amount of 50 is the
    // 30 in cash plus the 20 by card, and payments added with Pago are counted apart from these.
    auto m = std::make_unique<TMovimientoCaja>(&turno.GetMovimientos());
    m->GetConcepto().Datos().Concepto = concepto;
    m->Datos().FechaHora = kApertura + 1.0 / 24;
    m->Datos().Descripcion = "Entrada de cambio";
    m->Datos().Importe = 50;
    m->Datos().Contado = 30;
    m->Datos().Tarjeta = 20;
    return m;
  }
  // Adds a payment of `importe` with payment method `forma` (description and
  // account as given).
  static void Pago(TMovimientoCaja& m, std::int16_t forma, const std::string& descripcion, const std::string& cuenta,
                   double importe) {
    // RDB$DATABASE is Firebird's one-row system table, so selecting literals from it yields
    // exactly one row shaped like a payment method for Anadir to read. The texts are pasted in as
    // they are and must not contain a single quote. The shared query is closed afterwards so that
    // the next user can open it.
    Abrir("SELECT " + std::to_string(forma) + " AS FORMAPAGO_, '" + descripcion + "' AS DESCRIPCION, '" + cuenta +
          "' AS CTACONTABLE FROM RDB$DATABASE");
    m.GetFormasPago().Anadir(Query(), importe);
    Query().Close();
  }
  // Inserts the row directly instead of through Insertar, so the series counter does not move and
  // gaps in the numbering can be set up. The opening time is the same instant as kApertura, which
  // makes the row belong to the shift that Turno builds with the same shift number.
  static void Guardado(std::int32_t serie, std::int32_t numero, std::int32_t turno = 4) {
    Exec("INSERT INTO MOVIMIENTOCAJA (CAJA_, TURNO_, ALMACEN_, SERIE_, FECHA_APERTURA_, MOVIMIENTO_, CONCEPTO_, "
         "IMPORTE) VALUES (9, " + std::to_string(turno) + ", 'T1', " + std::to_string(serie) +
         ", '2024-03-10 08:00:00', " + std::to_string(numero) + ", 71, 1)");
  }
  static std::string Valor(const std::string& select) { return db_->Valor(select); }
  static std::string Contador(std::int32_t serie) {
    return Valor("SELECT SIGMOVIMIENTOCAJA FROM SERIE WHERE SERIE_ = " + std::to_string(serie));
  }
  static TFilas Pagos(std::int32_t serie, std::int32_t numero) {
    return Filas("SELECT NUMERO, FORMAPAGO_, DESCFORMAPAGO, CTACONTABLEFP, IMPORTE FROM MOVIMIENTOCAJA_FP WHERE SERIE_ = " +
                 std::to_string(serie) + " AND MOVIMIENTO_ = " + std::to_string(numero) + " ORDER BY NUMERO");
  }
  // Due date `vencimiento` of a point-of-sale ticket, charged with movement 1.
  static void VencimientoTPV(std::int32_t vencimiento, double importe) {
    const std::string v = std::to_string(vencimiento);
    Exec("INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, FECHA, CONCEPTO, IMPORTE, ESTADO) VALUES (" + v +
         ", 'C', '2024-03-10', 'Vto. Ticket', " + std::to_string(importe) + ", 'N')");
    // The charge takes number 1 of the due date with the amount in DEBE, so a collection added
    // later becomes number 2.
    Exec("INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, FECHA, TIPO_, CONCEPTO, DEBE, HABER) VALUES (" + v +
         ", 1, '2024-03-10', 'C', 'Vto. Ticket', " + std::to_string(importe) + ", 0)");
  }
};

TEST_F(MovimientoCajaTest, NewMovementsTakeTheFirstFreeNumberOfTheirSeriesAndMoveItsCounter) {
  struct TCaso {
    const char* nombre;
    std::vector<int> guardados;
    std::int32_t nuevo;
  };
  // With 1 and 3 stored the answer is 2: the lowest gap is filled, where the highest number plus
  // one would give 4.
  const TCaso casos[] = {{"none", {}, 1}, {"1, 2 and 3", {1, 2, 3}, 4}, {"1 and 3", {1, 3}, 2}};
  for (const TCaso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    for (int numero : caso.guardados) Guardado(kSerie, numero);
    Guardado(1, 1);  // another series' numbers count for nothing
    Guardado(1, 2);
    auto turno = Turno();
    auto m = Nuevo(*turno);
    // Asking for the number does not use it up, since Insertar takes the same one right after.
    EXPECT_EQ(m->NuevoCodigo(Query()).AsInt64(), caso.nuevo);
    EXPECT_EQ(m->Insertar(Sql()), 1);
    EXPECT_EQ(m->Datos().Movimiento, caso.nuevo);
    // The counter follows the number just taken, not the highest stored. In the last case movement
    // 2 leaves the counter at 3, although 3 is already in use.
    EXPECT_EQ(Contador(kSerie), std::to_string(caso.nuevo + 1));
    EXPECT_FALSE(m->GetNuevo() || m->GetModificado() || m->GetCargado());
    // Undoes the case, so the next one starts with no stored movements and the original counter.
    Deshacer();
  }

  // A series without a SERIE row keeps its loaded counter and the movement takes
  // that counter minus one.
  auto turno = Turno(77);
  // The movement becomes 7 - 1 = 6, although series 77 has no movements and its first free number
  // would be 1.
  turno->GetCaja().GetSerie().Datos().Contador(TContadorSerie::SigMovimientoCaja) = 7;
  auto m = Nuevo(*turno);
  EXPECT_EQ(m->Insertar(Sql()), 1);
  EXPECT_EQ(m->Datos().Movimiento, 6);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM MOVIMIENTOCAJA WHERE SERIE_ = 77 AND MOVIMIENTO_ = 6"), "1");
}

TEST_F(MovimientoCajaTest, TheRowIsWrittenFromTheShiftAndReadBackWithItsConceptCustomerAndPayments) {
  auto turno = Turno();
  auto m = Nuevo(*turno);
  m->Datos().Descripcion = kHostil;
  m->Datos().Referencia = kHostil;
  m->Datos().CtaContable = "5700000009";
  m->Datos().Contabilizado = true;
  m->Datos().TpvpcCecabank = "CECA;1234";
  m->Datos().TpvpcRedsys = "REDSYS;5678";
  m->GetRecuento().Datos().Cant001C = 3;
  m->GetRecuento().Datos().Cant500E = 2;
  Pago(*m, 1, "Efectivo", "", 12.5);  // blank account: stored NULL
  Pago(*m, 2, "Recibo", "4300000001", 7.5);
  ASSERT_EQ(m->Insertar(Sql()), 1);
  // OTRASFP is not set by the test: it is the total of the payments, 12.5 + 7.5 = 20, and only by
  // coincidence equals the 20 of TARJETA. CANT002C was left alone and is written as 0, not NULL.
  EXPECT_EQ(Filas("SELECT CAJA_, TURNO_, ALMACEN_, FECHA_APERTURA_, CONCEPTO_, IMPORTE, CONTADO, TARJETA, OTRASFP, "
                  "SINCRONIZADO, CTACONTABLE, CONTABILIZADO, CLIENTE_, CANT001C, CANT002C, CANT500E "
                  "FROM MOVIMIENTOCAJA WHERE SERIE_ = 2 AND MOVIMIENTO_ = 1"),
            (TFilas{{"9", "4", "T1", "10/03/2024 08:00:00", "71", "50", "30", "20", "20", "N", "5700000009", "S",
                     "NULL", "3", "0", "2"}}));
  // Payments are numbered from 0 in the order they were added.
  EXPECT_EQ(Pagos(2, 1), (TFilas{{"0", "1", "Efectivo", "NULL", "12.5"}, {"1", "2", "Recibo", "4300000001", "7.5"}}));

  // Read back into a movement that already has a customer: a row without one keeps it.
  auto leido = std::make_unique<TMovimientoCaja>(&turno->GetMovimientos());
  auto cliente = std::make_unique<TCliente>();
  cliente->Datos().Cliente = 55;
  leido->SetCliente(std::move(cliente));
  leido->SetCodigo(TVariant(1));
  ASSERT_EQ(leido->Consultar(Query()), 1);
  EXPECT_FALSE(leido->GetCargado()) << "reading leaves the flags";
  const TDatosMovimientoCaja& d = leido->Datos();
  EXPECT_EQ(d.Descripcion, kHostil);
  EXPECT_EQ(d.Referencia, kHostil);
  // The type was not set on either movement. It comes from the row of concept 71, which Consultar
  // reads together with the movement.
  EXPECT_EQ(d.TipoMovimiento, 1);
  EXPECT_EQ(leido->GetConcepto().Datos().DescripcionConcepto, "Cobro de cliente");
  EXPECT_TRUE(d.Contabilizado);
  EXPECT_EQ(d.TpvpcCecabank, "CECA;1234");
  EXPECT_EQ(d.TpvpcRedsys, "REDSYS;5678");
  EXPECT_EQ(leido->GetRecuento().Datos().Cant500E, 2);
  ASSERT_NE(leido->GetCliente(), nullptr);
  EXPECT_EQ(leido->GetCliente()->Datos().Cliente, 55);
  ASSERT_EQ(leido->GetFormasPago().GetCount(), 2);
  EXPECT_EQ(leido->GetFormasPago().GetItem(0).FormaPago->Datos().CtaContable, "5700000000")
      << "a blank account reads back as the payment method's own";
  EXPECT_EQ(leido->GetFormasPago().GetItem(1).FormaPago->Datos().CtaContable, "4300000001");
  EXPECT_EQ(leido->GetFormasPago().GetItem(1).FormaPago->Datos().Descripcion, "Recibo");
  EXPECT_DOUBLE_EQ(leido->GetFormasPago().GetTotal(), 20);

  // With a customer: written by code, read with its NIF and name.
  auto conCliente = Nuevo(*turno);
  // Only the code is filled in, so the name compared after the read must come from the CLIENTE
  // table.
  auto demo = std::make_unique<TCliente>();
  demo->Datos().Cliente = 1;
  conCliente->SetCliente(std::move(demo));
  ASSERT_EQ(conCliente->Insertar(Sql()), 1);
  EXPECT_EQ(Valor("SELECT CLIENTE_ FROM MOVIMIENTOCAJA WHERE SERIE_ = 2 AND MOVIMIENTO_ = 2"), "1");
  // The same object is used again on purpose. It still holds customer 55 and two payments, so the
  // checks show the customer being replaced and the old payments being dropped.
  leido->SetCodigo(TVariant(2));
  ASSERT_EQ(leido->Consultar(Query()), 1);
  ASSERT_NE(leido->GetCliente(), nullptr);
  EXPECT_EQ(leido->GetCliente()->Datos().Cliente, 1);
  EXPECT_EQ(leido->GetCliente()->Datos().Nombre, Valor("SELECT NOMBRE FROM CLIENTE WHERE CLIENTE_ = 1"));
  EXPECT_EQ(leido->GetFormasPago().GetCount(), 0) << "an empty payment list";
  EXPECT_EQ(Valor("SELECT OTRASFP FROM MOVIMIENTOCAJA WHERE SERIE_ = 2 AND MOVIMIENTO_ = 2"), "0");
  EXPECT_EQ(Pagos(2, 2), TFilas{});

  // A number without a row: 0, the fields stay, the lists are emptied and reloaded.
  leido->SetCodigo(TVariant(9));
  // Gives the list something to lose, since the previous read left it empty.
  Pago(*leido, 1, "Efectivo", "", 1);
  EXPECT_EQ(leido->Consultar(Query()), 0);
  EXPECT_EQ(leido->Datos().Movimiento, 9);
  EXPECT_EQ(leido->Datos().TipoMovimiento, 1);
  EXPECT_EQ(leido->GetFormasPago().GetCount(), 0);
  EXPECT_DOUBLE_EQ(leido->GetFormasPago().GetTotal(), 0);
}

TEST_F(MovimientoCajaTest, AnUpdateRewritesThePaymentsOfItsShiftsMovementOnly) {
  auto turno = Turno();
  auto m = Nuevo(*turno);
  Pago(*m, 1, "Efectivo", "", 1);
  Pago(*m, 2, "Recibo", "", 2);
  Pago(*m, 1, "Efectivo", "", 3);
  ASSERT_EQ(m->Insertar(Sql()), 1);

  // Three stored payments become two. If Modificar only overwrote rows by number, the old payment
  // number 2 would remain and show up in the comparison below.
  m->GetFormasPago().Limpiar();
  Pago(*m, 2, "Recibo", "4300", 4);
  Pago(*m, 1, "Caja", "", 5);
  m->Datos().Importe = 9;
  EXPECT_EQ(m->Modificar(Sql()), 1);
  EXPECT_TRUE(m->GetCargado());
  EXPECT_EQ(Pagos(2, 1), (TFilas{{"0", "2", "Recibo", "4300", "4"}, {"1", "1", "Caja", "NULL", "5"}}));
  // The update works out OTRASFP again from the new payments: 4 + 5 = 9.
  EXPECT_EQ(Filas("SELECT IMPORTE, OTRASFP FROM MOVIMIENTOCAJA WHERE SERIE_ = 2 AND MOVIMIENTO_ = 1"),
            (TFilas{{"9", "9"}}));

  // The same number on another shift matches no row: nothing is written.
  auto otroTurno = Turno(kSerie, 5);
  auto ajeno = Nuevo(*otroTurno);
  ajeno->SetCodigo(TVariant(1));
  ajeno->Datos().Importe = 99;
  EXPECT_EQ(ajeno->Modificar(Sql()), 0);
  // The foreign movement has no payments of its own, so replacing them without first matching the
  // shift would have left 0 rows here instead of 2.
  EXPECT_EQ(Pagos(2, 1).size(), 2u);
  EXPECT_EQ(Valor("SELECT IMPORTE FROM MOVIMIENTOCAJA WHERE SERIE_ = 2 AND MOVIMIENTO_ = 1"), "9");
}

TEST_F(MovimientoCajaTest, TheReceivableMovementsItSettlesPointBackToIt) {
  VencimientoTPV(8101, 10);
  VencimientoTPV(8102, 6);
  // The collections are given plain pointers to these two, so they are declared before the
  // movement in order to outlive it.
  TVencimientoTPV primero, segundo;
  primero.SetVencimiento(8101);
  segundo.SetVencimiento(8102);
  auto turno = Turno();
  auto m = Nuevo(*turno);
  for (TVencimientoTPV* v : {&primero, &segundo}) {
    // The reference points into the vector and is good only until the next insertion, so it is
    // used within this pass alone.
    auto& cobro = m->GetMovimientosCartera().emplace_back(std::make_unique<TMvtoCarteraCobro>());
    cobro->SetVencimiento(v);
    cobro->Datos().Fecha = 45361;
    cobro->Datos().Concepto = "Cobro en caja";
    cobro->Datos().Haber = v == &primero ? 10 : 6;
  }
  m->GetMovimientosCartera().push_back(nullptr);  // an empty entry is skipped
  // Number 1 is taken, so the new movement gets 2. The collections must carry the number assigned
  // during Insertar, not one read from the movement beforehand.
  Guardado(kSerie, 1);
  ASSERT_EQ(m->Insertar(Sql()), 1);
  ASSERT_EQ(m->Datos().Movimiento, 2);
  // The charges keep number 1 and their NULL references. Each collection is added as number 2 of
  // its due date, with SERIE_MOV_ and MOVIMIENTOCAJA_ holding the key of the cash movement.
  EXPECT_EQ(Filas("SELECT VENCIMIENTO_, NUMERO, HABER, SUBTIPO, SERIE_MOV_, MOVIMIENTOCAJA_ FROM MOVIMIENTOCARTERA "
                  "WHERE VENCIMIENTO_ IN (8101, 8102) ORDER BY VENCIMIENTO_, NUMERO"),
            (TFilas{{"8101", "1", "0", "NULL", "NULL", "NULL"},
                    {"8101", "2", "10", "T", "2", "2"},
                    {"8102", "1", "0", "NULL", "NULL", "NULL"},
                    {"8102", "2", "6", "T", "2", "2"}}));

  // A receivable movement of no cash movement still writes NULL in both.
  TMvtoCarteraCobro suelto;
  suelto.SetVencimiento(&primero);
  // Numbers 1 and 2 of due date 8101 are already in use.
  suelto.Datos().Numero = 3;
  suelto.Datos().Haber = 1;
  ASSERT_EQ(suelto.Insertar(Sql()), 1);
  EXPECT_EQ(Filas("SELECT SERIE_MOV_, MOVIMIENTOCAJA_ FROM MOVIMIENTOCARTERA WHERE VENCIMIENTO_ = 8101 AND NUMERO = 3"),
            (TFilas{{"NULL", "NULL"}}));

  // Read back with the movement, each given a due date of its own.
  TMovimientoCaja leido(&turno->GetMovimientos());
  leido.SetCodigo(TVariant(2));
  ASSERT_EQ(leido.Consultar(Query()), 1);
  ASSERT_EQ(leido.GetMovimientosCartera().size(), 2u);
  EXPECT_EQ(leido.GetMovimientosCartera()[0]->GetVencimiento()->GetVencimiento(), 8101);
  EXPECT_EQ(leido.GetMovimientosCartera()[1]->GetVencimiento()->GetVencimiento(), 8102);
  EXPECT_EQ(leido.GetMovimientosCartera()[1]->Datos().Numero, 2);
  EXPECT_EQ(leido.GetMovimientosCartera()[1]->GetMovimientoCaja(), &leido);

  // The update leaves them; the delete refuses while they point at it.
  EXPECT_EQ(leido.Modificar(Sql()), 1);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM MOVIMIENTOCARTERA WHERE MOVIMIENTOCAJA_ = 2 AND SERIE_MOV_ = 2"), "2");
  try {
    leido.Eliminar(Sql());
    // Reached only if Eliminar returns normally. ADD_FAILURE records the failure without throwing,
    // so the test goes on to the checks that follow.
    ADD_FAILURE() << "a movement with collections is not deleted";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "El movimiento de caja tiene cobros asociados y no se puede eliminar");
  }
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM MOVIMIENTOCAJA WHERE SERIE_ = 2 AND MOVIMIENTO_ = 2"), "1");
  // Returns how many entries were dropped.
  EXPECT_EQ(leido.LimpiarMovimientosCartera(), 2);
  EXPECT_TRUE(leido.GetMovimientosCartera().empty());
}

TEST_F(MovimientoCajaTest, ExistsAndDeleteFindTheMovementInItsOwnSeriesOnly) {
  Guardado(1, 5);
  Guardado(kSerie, 5);
  // Both series get a movement 5 with a payment, so a delete that looked at the number alone would
  // show up in either table.
  Exec("INSERT INTO MOVIMIENTOCAJA_FP (SERIE_, MOVIMIENTO_, NUMERO, FORMAPAGO_, IMPORTE) VALUES (1, 5, 0, 1, 1)");
  Exec("INSERT INTO MOVIMIENTOCAJA_FP (SERIE_, MOVIMIENTO_, NUMERO, FORMAPAGO_, IMPORTE) VALUES (2, 5, 0, 1, 1)");
  auto turno = Turno();
  TMovimientoCaja m(&turno->GetMovimientos());
  m.SetCodigo(TVariant(5));
  EXPECT_TRUE(m.Existe(Query()));
  EXPECT_EQ(m.GetCodigo().AsInt64(), 5);
  m.SetCodigo(TVariant(6));
  EXPECT_FALSE(m.Existe(Query())) << "number 6 is in no series";
  m.SetCodigo(TVariant(5));
  EXPECT_EQ(m.Eliminar(Sql()), 1);
  EXPECT_EQ(Filas("SELECT SERIE_, MOVIMIENTO_ FROM MOVIMIENTOCAJA WHERE MOVIMIENTO_ = 5"), (TFilas{{"1", "5"}}));
  EXPECT_EQ(Filas("SELECT SERIE_ FROM MOVIMIENTOCAJA_FP WHERE MOVIMIENTO_ = 5"), (TFilas{{"1"}}));
  EXPECT_FALSE(m.Existe(Query()));
}

TEST_F(MovimientoCajaTest, TheCursorMovesByMovementNumber) {
  for (int numero : {3, 5, 8}) Guardado(kSerie, numero);
  // Number 4 of the other series would fall between 3 and 5 if the cursor did not filter by
  // series.
  Guardado(1, 4);
  TIBQuery cursor(&db_->Database(), &db_->Transaction());
  // The concept join supplies the movement's type. The customer join must be a LEFT JOIN, because
  // these rows have no customer and an inner join would return none of them.
  cursor.SQL().SetText(
      "SELECT * FROM MOVIMIENTOCAJA M JOIN CONCEPTOMOVIMIENTOCAJA CM ON CM.CONCEPTO_ = M.CONCEPTO_ "
      "LEFT JOIN CLIENTE C ON C.CLIENTE_ = M.CLIENTE_ WHERE M.SERIE_ = 2 ORDER BY M.MOVIMIENTO_");
  cursor.Open();
  auto turno = Turno();
  TMovimientoCaja m(&turno->GetMovimientos());
  // The movement reads from this cursor without opening it, so it has to be open already and stay
  // alive while the movement moves along it.
  m.SetCursor(&cursor);
  ASSERT_TRUE(m.BuscarPrimero());
  EXPECT_EQ(m.Datos().Movimiento, 3);
  EXPECT_EQ(m.Datos().TipoMovimiento, 1);
  ASSERT_TRUE(m.Siguiente());
  EXPECT_EQ(m.Datos().Movimiento, 5);
  // The steps visit 3, 5, 8, 5 and 3. From 8, the last row, Anterior lands on 5, which shows that
  // Ultimo moved the cursor itself and not just the loaded data.
  ASSERT_TRUE(m.Ultimo());
  EXPECT_EQ(m.Datos().Movimiento, 8);
  ASSERT_TRUE(m.Anterior());
  EXPECT_EQ(m.Datos().Movimiento, 5);
  ASSERT_TRUE(m.Primero());
  EXPECT_EQ(m.Datos().Movimiento, 3);
  cursor.Close();
}

TEST_F(MovimientoCajaTest, AMovementWithoutAShiftRaisesBeforeAnyStatement) {
  Guardado(kSerie, 1);
  const std::string antes = Contador(kSerie);
  TConjuntoMovimientosCaja deCaja;  // a register's own collection: no shift
  // Covers the two ways of having no shift: no collection at all, and a collection that does not
  // belong to one.
  for (TConjuntoMovimientosCaja* conjunto : {static_cast<TConjuntoMovimientosCaja*>(nullptr), &deCaja}) {
    TMovimientoCaja m(conjunto);
    m.SetCodigo(TVariant(1));
    // Runs one operation and expects the shift error with its exact text. Another kind of
    // exception is not caught here and fails the whole test.
    const auto falla = [&](auto operacion, const char* nombre) {
      SCOPED_TRACE(nombre);
      try {
        operacion();
        ADD_FAILURE() << "no shift";
      } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "El movimiento de caja no pertenece a ningún turno");
      }
    };
    falla([&] { m.Insertar(Sql()); }, "Insertar");
    falla([&] { m.Modificar(Sql()); }, "Modificar");
    falla([&] { m.Consultar(Query()); }, "Consultar");
    falla([&] { m.Eliminar(Sql()); }, "Eliminar");
    falla([&] { m.Existe(Query()); }, "Existe");
    falla([&] { m.NuevoCodigo(Query()); }, "NuevoCodigo");
  }
  // The row stored at the start survives Eliminar and no second one appears. Together with the
  // unchanged counter, this shows that the check comes before any write.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM MOVIMIENTOCAJA"), "1");
  EXPECT_EQ(Contador(kSerie), antes);
}

TEST_F(MovimientoCajaTest, APaymentThatFailsAfterTheRowIsRolledBackWithTheCounter) {
  const std::string antes = Contador(kSerie);
  auto turno = Turno();
  auto m = Nuevo(*turno);
  Pago(*m, 1, "Efectivo", "", 1);
  // The first payment is valid, so the failure comes late, once the movement row and the counter
  // have been written.
  Pago(*m, 4, std::string(61, 'x'), "", 2);  // longer than DESCFORMAPAGO: its row fails
  EXPECT_THROW(m->Insertar(Sql()), EIBError);
  // The new movement took number 1, so the counter stands at 1 + 1 = 2. Insertar does not undo its
  // own work on failure: the caller has to roll the transaction back, as Deshacer does next.
  EXPECT_EQ(Contador(kSerie), "2") << "the row and the counter were written before the failure";
  Deshacer();
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM MOVIMIENTOCAJA WHERE SERIE_ = 2"), "0");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM MOVIMIENTOCAJA_FP WHERE SERIE_ = 2"), "0");
  EXPECT_EQ(Contador(kSerie), antes);
}

TEST_F(MovimientoCajaTest, TwoMovementsOfOneSeriesAtOnceGetTwoNumbersOrOneCleanConflict) {
  auto turno = Turno();
  auto primero = Nuevo(*turno);
  // Left uncommitted, so its change to the series counter is still pending when the second writer
  // arrives.
  ASSERT_EQ(primero->Insertar(Sql()), 1);

  // The second writer needs its own connection and transaction. Inside the first transaction it
  // would simply see the pending changes and no conflict could arise.
  auto otraBase = db_->Connect();
  TIBTransaction otraTransaccion(otraBase.get());
  TIBQuery otraQuery(otraBase.get(), &otraTransaccion);
  TIBSQL otraSql(otraBase.get(), &otraTransaccion);
  otraTransaccion.StartTransaction();
  // Built by hand because Turno reads the series through the shared Query(), which belongs to the
  // first transaction.
  auto otroTurno = std::make_unique<TTurno>();
  otroTurno->SetTurno(4);
  otroTurno->SetFechaApertura(kApertura);
  otroTurno->GetCaja().Datos().Caja = 9;
  otroTurno->GetCaja().GetSerie().Datos().Serie = kSerie;
  ASSERT_EQ(otroTurno->GetCaja().GetSerie().Consultar(otraQuery), 1);
  auto segundo = Nuevo(*otroTurno);
  // Either outcome is accepted: a number different from the first writer's, or ESerieOcupada
  // naming the series. A duplicate number or any other exception fails the test.
  try {
    segundo->Insertar(otraSql);
    EXPECT_NE(segundo->Datos().Movimiento, primero->Datos().Movimiento);
  } catch (const ESerieOcupada& e) {
    EXPECT_EQ(e.Serie(), kSerie);
  }
  // Ends the second transaction explicitly, whichever way the insert went, before its connection
  // is destroyed.
  otraTransaccion.Rollback();
}

}  // namespace
