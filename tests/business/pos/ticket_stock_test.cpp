// A ticket's stock booked out of its register's warehouse and given back, case by
// case over the stored rows; the customer's rebates written on its lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/db/ib_error.h"
#include "tests/business/pos/tickets_test.h"

namespace {

using namespace tickets_test;

// Gives the articles of warehouse T1 a known stock and compares just the rows that moved away from
// it, so a case has to name all that a booking touches. The lines are stored as a closed ticket
// and loaded into an object, on which ActualizarStock and then DeshacerStock run. The same two
// calls write and clear the customer's rebate on the lines. The last test has its own database,
// where a trigger rejects the rebate and a rollback must bring the stock back.
class TicketStockTest : public TTicketsTest {
 protected:
  void SetUp() override {
    // Goes first, because the rows below rely on base data such as the measure UD and the article
    // CAMISETA.
    TTicketsTest::SetUp();
    for (const char* fila : {
             "INSERT INTO MAGNITUD (MAGNITUD_, DESCRIPCION, PORCAJAS) VALUES ('C6', 'Caja de seis', 'S')",
             "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, MAGNITUD_, AFECTA_STOCK) VALUES ('CAJA6', 'Seis botellas', "
             "21, 'C6', 'S')",
             "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE, VALORESVARIABLES) VALUES ('MEDIDA', 'Medida', 1)",
             "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, MAGNITUD_, AFECTA_STOCK) VALUES ('CORTINA', 'Cortina', 21, "
             "'UD', 'S')",
             "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('CORTINA', 'MEDIDA')",
             "INSERT INTO DESG_ALMACEN (ALMACEN_, DESGLOSE_, ARTICULO_, STOCK) VALUES ('T1', 1, 'CAMISETA', 10)",
         })
      Exec(fila);
    // The 100 here and the 10 of the breakdown are the values Movido filters on. If one is changed
    // without the other, unmoved rows are reported as moved.
    for (const char* articulo : {"CAFE", "LECHE", "QUESO", "HAMBURG", "SOPA", "CAMISETA", "COMBI", "CAJA6", "CORTINA"})
      Exec(std::string("INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('") + articulo + "', 'T1', 100)");
  }
  // The warehouse rows that moved: article and stock, then the breakdown row.
  static TFilas Movido() {
    TFilas filas = Filas("SELECT ARTICULO_, STOCK FROM ARTALMACEN WHERE ALMACEN_ = 'T1' AND STOCK <> 100 ORDER BY 1");
    // The breakdown rows are appended after the sorted articles, so an expected table lists
    // CAMISETA/1 last. The label is fixed, which works because the fixture adds a single breakdown
    // row.
    for (auto& f : Filas("SELECT 'CAMISETA/1', STOCK FROM DESG_ALMACEN WHERE STOCK <> 10")) filas.push_back(f);
    return filas;
  }
  std::unique_ptr<TTicket> Cargado(int numero) {
    auto t = Nuevo(numero);
    // Only the lines are loaded, not the header, so the date has to be put on the object by hand.
    t->Datos().FechaApertura = FechaCierre();
    t->CargarLineasCerrado(Query());
    return t;
  }
};

TEST_F(TicketStockTest, ABookingTakesEachKindOfLineAndItsUndoGivesEverythingBack) {
  struct TCaso {
    const char* nombre;
    std::vector<TFila> filas;
    std::vector<TValor> valores;
    TFilas reservado;
  };
  // Coffee takes quantity by factor, 2 x 1.5 = 3, and goes to 97, but an article measured in boxes
  // takes its 2 units whatever the factor. The extra goes with its burger: 1 x 2 = 2 cheeses. A
  // kit moves itself and its parts, with two milks in each, so 2 kits take 4. Dishes are
  // multiplied by their menus: -1 x 2 = -2, which gives soup back and ends at 102.
  const TCaso casos[] = {
      {"no breakdown", {{0, "ARTICULO_, CANTIDAD, FACTORV", "'CAFE', 2, 1.5"}}, {}, {{"CAFE", "97"}}},
      {"a unit priced per box", {{0, "ARTICULO_, CANTIDAD, FACTORV", "'CAJA6', 2, 6"}}, {}, {{"CAJA6", "98"}}},
      {"a fixed-values breakdown",
       {{0, "ARTICULO_, CANTIDAD, FACTORV", "'CAMISETA', 3, 1"}},
       {{0, "TALLA", "M"}, {0, "COLOR", "ROJO"}},
       {{"CAMISETA", "97"}, {"CAMISETA/1", "7"}}},
      {"a free-values breakdown",
       {{0, "ARTICULO_, CANTIDAD, FACTORV", "'CORTINA', 2, 1"}},
       {{0, "MEDIDA", "150"}},
       {{"CORTINA", "98"}}},
      {"an extra",
       {{0, "ARTICULO_, CANTIDAD, FACTORV", "'HAMBURG', 2, 1"},
        {1, "ARTICULO_, ESEXTRA, NUM_LIN_REF, FACTORV", "'QUESO', 1, 0, 1"}},
       {},
       {{"HAMBURG", "98"}, {"QUESO", "98"}}},
      {"a kit",
       {{0, "ARTICULO_, COMBINADO_, CANTIDAD, FACTORV", "'COMBI', 'COMBI', 2, 1"}},
       {},
       {{"CAFE", "98"}, {"COMBI", "98"}, {"LECHE", "96"}}},
      {"a set menu of -1 menus with a dish of 2 units",
       {{0, "ARTICULO_, CODIGOMENU, CANTIDAD", "'MENU1', 'MENU1', -1"},
        {1, "ARTICULO_, CODIGOMENU, GRUPO, CANTIDAD, FACTORV", "'SOPA', 'MENU1', 'Primeros', 2, 1"}},
       {},
       {{"SOPA", "102"}}},
      {"a combined dish",
       {{0, "ARTICULO_, CODIGOMENU, CANTIDAD", "'MENU1', 'MENU1', 1"},
        {1, "ARTICULO_, CODIGOMENU, GRUPO, CANTIDAD, FACTORV", "'COMBI', 'MENU1', 'Primeros', 1, 1"}},
       {},
       {{"CAFE", "99"}, {"COMBI", "99"}, {"LECHE", "98"}}},
  };
  int numero = 600;
  for (const TCaso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    // Earlier tickets stay stored, so each case takes the next number. The stock needs no reset,
    // as the undo at the end of a case restores it.
    GuardarFilas(TLugarTicket::Cerrado, ++numero, caso.filas, caso.valores);
    auto t = Cargado(numero);
    // Stops the test when the lines were not read whole, as the stock figures would then say
    // nothing.
    ASSERT_EQ(t->GetErrorLectura(), "");
    t->ActualizarStock(Sql());
    EXPECT_EQ(Movido(), caso.reservado);
    t->DeshacerStock(Sql());
    EXPECT_EQ(Movido(), TFilas{}) << "every row back where it started";
  }
}

TEST_F(TicketStockTest, TheCustomersRebateIsWrittenOnTheLinesAndClearedByTheUndo) {
  // Bound to customer 701, to coffee and to the dates of 2024, so the milk line earns nothing.
  Exec("INSERT INTO RAPEL (RAPEL_, NOMBRE, CLIENTE_, FECHAINI, FECHAFIN, ARTICULO_, TIPO_RAPEL) VALUES (8, 'Cafés', 701, "
       "'2024-01-01', '2024-12-31', 'CAFE', 1)");
  Exec("INSERT INTO RAPEL_TRAMO (RAPEL_, TRAMO_, UDS_INICIAL, UDS_FINAL, CUANTIA) VALUES (8, 1, 0, 0, 0.1)");
  // Both lines start with code 3, which tells a line that was written from one that was left
  // alone.
  GuardarFilas(TLugarTicket::Cerrado, 700, {{0, "ARTICULO_, CANTIDAD, RAPEL_CODIGO", "'CAFE', 2, 3"},
                                            {1, "ARTICULO_, CANTIDAD, RAPEL_CODIGO", "'LECHE', 1, 3"}},
               {});
  auto t = Cargado(700);
  t->ActualizarStock(Sql());
  // This ticket is the only sale accumulated, so the total kept in the rebate must equal the
  // amount on its coffee line.
  const std::string generado = Valor("SELECT IMPORTE_GENERADO FROM RAPEL WHERE RAPEL_ = 8");
  EXPECT_EQ(Filas("SELECT NUM_LIN, RAPEL_GENERADO, RAPEL_CODIGO FROM LINEAVENTA WHERE TICKET_ = 700 ORDER BY 1"),
            (TFilas{{"0", generado, "8"}, {"1", "0", "3"}}))
      << "a line without a rebate is not written";
  // The undo puts 0 in both columns of the coffee line; it does not bring back the 3 it had before
  // the booking.
  t->DeshacerStock(Sql());
  EXPECT_EQ(Filas("SELECT NUM_LIN, RAPEL_GENERADO, RAPEL_CODIGO FROM LINEAVENTA WHERE TICKET_ = 700 ORDER BY 1"),
            (TFilas{{"0", "0", "0"}, {"1", "0", "3"}}));

  // Another customer has no rebate: nothing is written.
  auto otro = Nuevo(700, kCaja, kOtroCliente);
  otro->Datos().FechaApertura = FechaCierre();
  otro->CargarLineasCerrado(Query());
  // Written after the load as a mark: both lines must still carry the 5 once the booking has run.
  Exec("UPDATE LINEAVENTA SET RAPEL_CODIGO = 5 WHERE TICKET_ = 700");
  otro->ActualizarStock(Sql());
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM LINEAVENTA WHERE TICKET_ = 700 AND RAPEL_CODIGO = 5"), "2");
}

// A company whose rebates refuse to be written back: the accumulation raises.
TEST(TicketStockRapelTest, AFailingRebateFailsTheBookingAndTheRollbackLeavesTheStock) {
  TCompanyTestDatabase db("ticket_rapel_rechazado", false);
  db.Exec("CREATE EXCEPTION E_RAPEL 'rapel rechazado'");
  // Fires on updates alone, so the rebate can still be inserted below and fails when the booking
  // accumulates on it.
  db.Exec("CREATE TRIGGER RECHAZA_RAPEL FOR RAPEL BEFORE UPDATE AS BEGIN EXCEPTION E_RAPEL; END");
  db.Transaction().Commit();
  db.Transaction().StartTransaction();
  for (const std::string& fila : FilasBase()) db.Exec(fila);
  db.Exec("INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('CAFE', 'T1', 100)");
  db.Exec("INSERT INTO RAPEL (RAPEL_, NOMBRE, CLIENTE_, FECHAINI, FECHAFIN, ARTICULO_, TIPO_RAPEL) VALUES (9, 'Cafés', "
          "701, '2024-01-01', '2024-12-31', 'CAFE', 1)");
  db.Exec("INSERT INTO LINEAVENTA (TICKET_, SERIE_, CAJA_, NUM_LIN, ARTICULO_, CANTIDAD) VALUES (5, 1, 2, 0, 'CAFE', 2)");
  // The base rows are committed apart from the booking. Otherwise the rollback below would take
  // them away too, and there would be no stock left to check.
  db.Transaction().Commit();
  db.Transaction().StartTransaction();
  TTicket t;
  t.Datos().Numero = 5;
  t.Datos().FechaApertura = 45361;
  t.GetTurno().GetCaja().Datos().Caja = kCaja;
  t.GetTurno().GetCaja().GetSerie().Datos().Serie = kSerie;
  t.GetTurno().GetCaja().GetAlmacen().Datos().Almacen = "T1";
  t.GetCliente().Datos().Cliente = kCliente;
  ASSERT_EQ(t.CargarLineasCerrado(db.Query()), 1);
  // The database error has to reach the caller, who owns the transaction and must roll it back;
  // the booking does not undo its own work here.
  EXPECT_THROW(t.ActualizarStock(db.Sql()), EIBError);
  db.Transaction().Rollback();
  db.Transaction().StartTransaction();
  EXPECT_EQ(db.Fila("SELECT STOCK FROM ARTALMACEN WHERE ARTICULO_ = 'CAFE'"), "100");
  EXPECT_EQ(db.Fila("SELECT RAPEL_CODIGO FROM LINEAVENTA WHERE TICKET_ = 5"), "0");
}

}  // namespace
