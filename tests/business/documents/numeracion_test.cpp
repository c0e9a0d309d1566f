/*
 * Checks how documents get their numbers from a series: the search for a free number starts at a
 * floor taken from the series' counter, for some kinds raised by a start number, and the counter
 * is then stored as the number plus one. A test usually inserts a SERIE row, loads it into a
 * TSerie and numbers with it, then compares the counter in the object with the stored one. The
 * tests share one database and run in a transaction that is rolled back afterwards, so a test that
 * commits must delete its own rows.
 */
#include "business/documents/numeracion.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/company_database.h"

namespace {

// The database is made once for the suite, while the rows of a test last as long as its
// transaction. Series numbers therefore need to differ only within a test, unless it commits.
class NumeracionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { db_ = new TCompanyTestDatabase("numeracion", false); }
  static void TearDownTestSuite() { delete db_; }
  void SetUp() override {
    // The transaction object is shared by the tests, so it is started only if it is not already
    // active.
    if (!db_->Transaction().InTransaction()) db_->Transaction().StartTransaction();
  }
  void TearDown() override {
    if (db_->Transaction().InTransaction()) db_->Transaction().Rollback();
  }

  static void NuevaSerie(int serie, TContadorSerie contador, int valor,
                         std::optional<std::pair<TContadorSerie, int>> inicio = std::nullopt) {
    // The column names come from ColumnaContador, so the tests set the same columns that the
    // numbering reads. A start number is added only when the case gives one; other counters are
    // left to the table's defaults.
    std::string cols = std::string("SERIE_, ") + ColumnaContador(contador);
    std::string vals = std::to_string(serie) + ", " + std::to_string(valor);
    if (inicio) {
      cols += std::string(", ") + ColumnaContador(inicio->first);
      vals += ", " + std::to_string(inicio->second);
    }
    db_->Exec("INSERT INTO SERIE (" + cols + ") VALUES (" + vals + ")");
  }

  // A stored document of the kind with that number.
  static void Documento(const TClaseNumeracion& clase, int serie, int numero) {
    using K = TClaseNumeracion;
    const std::string s = std::to_string(serie), n = std::to_string(numero);
    if (clase == K::FacturaVenta) return db_->Exec("INSERT INTO FACTURA (SERIE_, FACTURA_) VALUES (" + s + ", " + n + ")");
    if (clase == K::FacturaCompra)
      return db_->Exec("INSERT INTO FACTURACOMPRA (SERIEFAC_, FACTURA_) VALUES (" + s + ", " + n + ")");
    // Sales and purchases use the same codes, 10, 9 and 8, in different tables, so a number is
    // taken only for its table, kind and series together.
    if (clase == K::AlbaranVenta) return Salida(10, s, n);
    if (clase == K::PedidoVenta) return Salida(9, s, n);
    if (clase == K::PresupuestoVenta) return Salida(8, s, n);
    if (clase == K::AlbaranCompra) return Entrada(10, s, n);
    if (clase == K::PedidoCompra) return Entrada(9, s, n);
    if (clase == K::PresupuestoCompra) return Entrada(8, s, n);
    if (clase == K::ParteTransferencia) return Parte(20, s, n);
    if (clase == K::ParteInventario) return Parte(21, s, n);
    if (clase == K::ParteFabricacion) return Parte(22, s, n);
    if (clase == K::OrdenReparacion)
      return db_->Exec("INSERT INTO ORDEN_REPARACION (TIPO_, SERIE_, NUMERO_) VALUES (24, " + s + ", " + n + ")");
    if (clase == K::MovimientoCaja)
      return db_->Exec("INSERT INTO MOVIMIENTOCAJA (SERIE_, MOVIMIENTO_) VALUES (" + s + ", " + n + ")");
    // FAIL leaves only this helper, not the test that called it, and it compiles only in a
    // function returning void.
    FAIL() << "kind without a stored document in this test";
  }
  static void Salida(int tipo, const std::string& s, const std::string& n) {
    db_->Exec("INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_) VALUES (" + std::to_string(tipo) + ", " + s + ", " + n + ")");
  }
  static void Entrada(int tipo, const std::string& s, const std::string& n) {
    db_->Exec("INSERT INTO ENTRADAALMACEN (TIPO_, SERIE_, NUMEROENTRADA_) VALUES (" + std::to_string(tipo) + ", " + s + ", " + n + ")");
  }
  static void Parte(int tipo, const std::string& s, const std::string& n) {
    db_->Exec("INSERT INTO PARTEALMACEN (TIPO_, SERIE_, NUMERO_) VALUES (" + std::to_string(tipo) + ", " + s + ", " + n + ")");
  }

  // Reads the counter from the table and not from a TSerie, so a test can catch an object that
  // moved on while its row did not, or the reverse.
  static int ContadorGuardado(int serie, TContadorSerie contador) {
    TIBQuery& q = db_->Query();
    // The query is the one the numbering also uses, so it is closed before its text is replaced
    // and again after reading.
    q.Close();
    q.SQL().SetText(std::string("SELECT ") + ColumnaContador(contador) + " FROM SERIE WHERE SERIE_ = :S");
    q.ParamByName("S").SetAsInteger(serie);
    q.Open();
    const int valor = q.Fields(0).AsInteger();
    q.Close();
    return valor;
  }

  static TCompanyTestDatabase* db_;
};
TCompanyTestDatabase* NumeracionTest::db_ = nullptr;

using K = TClaseNumeracion;
using C = TContadorSerie;

struct CasoNumeracion {
  const char* nombre;
  TClaseNumeracion clase;
  // Value of the kind's counter before numbering.
  int contador;
  // Column and value of the start number, when the series has one.
  std::optional<std::pair<TContadorSerie, int>> inicio;
  std::vector<int> guardados;
  // The number to be given; the counter must end at this plus one.
  int numeroEsperado;
};

TEST_F(NumeracionTest, NewDocumentsTakeTheFirstFreeNumberAboveTheirFloor) {
  // With counter 5 and 5, 6 and 8 stored, the search gives 7. A start of 100 over a counter of 3
  // makes the floor 100, and with 100 and 101 taken the result is 102; a counter of 120 beats that
  // start. Orders and quotes ignore the start number. Cash movements search from 1 whatever the
  // counter says, so 1, 2 and 4 stored give 3 and the counter drops from 50 to 4.
  const CasoNumeracion casos[] = {
      {"invoice: counter free", K::FacturaVenta, 5, std::nullopt, {1, 2, 3, 4}, 5},
      {"invoice: counter taken, gap after", K::FacturaVenta, 5, std::nullopt, {5, 6, 8}, 7},
      {"invoice: start above counter", K::FacturaVenta, 3, {{C::IniFacturaVenta, 100}}, {100, 101}, 102},
      {"invoice: counter above start", K::FacturaVenta, 120, {{C::IniFacturaVenta, 100}}, {}, 120},
      {"purchase invoice: start number", K::FacturaCompra, 1, {{C::IniFacturaCompra, 50}}, {50}, 51},
      {"delivery note: start number", K::AlbaranVenta, 3, {{C::IniAlbaranVenta, 100}}, {100}, 101},
      {"delivery note: counter above start", K::AlbaranVenta, 120, {{C::IniAlbaranVenta, 100}}, {121}, 120},
      {"purchase note: 5 and 6 stored", K::AlbaranCompra, 5, std::nullopt, {5, 6}, 7},
      {"purchase note: 5 and 7 stored", K::AlbaranCompra, 5, std::nullopt, {5, 7}, 6},
      {"purchase note: start number", K::AlbaranCompra, 5, {{C::IniAlbaranCompra, 9}}, {9}, 10},
      {"order: start number ignored", K::PedidoVenta, 7, {{C::IniPedidoCli, 40}}, {7}, 8},
      {"purchase order: start number ignored", K::PedidoCompra, 7, {{C::IniPedidoCom, 40}}, {}, 7},
      {"quote", K::PresupuestoVenta, 2, {{C::IniOfertaCli, 40}}, {2, 3}, 4},
      {"purchase proposal", K::PresupuestoCompra, 1, std::nullopt, {1}, 2},
      {"transfer", K::ParteTransferencia, 10, std::nullopt, {10}, 11},
      {"stock count", K::ParteInventario, 10, std::nullopt, {10, 11}, 12},
      {"production report", K::ParteFabricacion, 4, std::nullopt, {}, 4},
      {"repair order", K::OrdenReparacion, 8, std::nullopt, {8, 9, 10}, 11},
      {"cash movement: from 1, counter ignored", K::MovimientoCaja, 50, std::nullopt, {1, 2, 4}, 3},
      {"counter 0 still gives 1 or more", K::PedidoVenta, 0, std::nullopt, {1}, 2},
  };
  int serie = 100;
  for (const CasoNumeracion& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    // There is no rollback between cases, so each takes a new series to keep clear of the earlier
    // documents.
    ++serie;
    const TContadorSerie contador = ContadorNumeracion(caso.clase);
    NuevaSerie(serie, contador, caso.contador, caso.inicio);
    for (int n : caso.guardados) Documento(caso.clase, serie, n);
    TSerie s;
    s.Datos().Serie = (serie);
    ASSERT_EQ(s.Consultar(db_->Query()), 1);
    EXPECT_EQ(NumerarDocumento(s, caso.clase, db_->Query(), db_->Sql()), caso.numeroEsperado);
    EXPECT_EQ(s.Datos().Contador(contador), caso.numeroEsperado + 1);
    EXPECT_EQ(ContadorGuardado(serie, contador), caso.numeroEsperado + 1);
  }
}

// A kind that states only its counter is numbered where its declaration says
// (TLugarNumero); asked for by the counter alone it refuses before writing.
TEST_F(NumeracionTest, ACounterWithoutATableIsNotSearchedByItself) {
  NuevaSerie(230, C::SigParteSalida, 4);
  TSerie s;
  s.Datos().Serie = 230;
  ASSERT_EQ(s.Consultar(db_->Query()), 1);
  // Names a counter but no table to search for used numbers.
  const TClaseNumeracion propia{.contador = C::SigParteSalida};
  // The floor needs only the loaded counter, so it can be worked out even for a kind that cannot
  // be searched.
  EXPECT_EQ(SueloNumeracion(s, propia), 4);
  EXPECT_THROW(NumerarDocumento(s, propia, db_->Query(), db_->Sql()), std::logic_error);
  EXPECT_EQ(ContadorGuardado(230, C::SigParteSalida), 4) << "nothing written";
}

TEST_F(NumeracionTest, KindsAndSeriesAreNumberedApart) {
  NuevaSerie(201, C::SigParteTransferencia, 1);
  NuevaSerie(202, C::SigParteTransferencia, 1);
  Documento(K::ParteInventario, 201, 1);    // a count, not a transfer
  Documento(K::ParteTransferencia, 202, 1);  // another series
  Documento(K::PedidoVenta, 201, 1);         // same table, other kind
  TSerie s;
  s.Datos().Serie = (201);
  ASSERT_EQ(s.Consultar(db_->Query()), 1);
  // Three documents carry the number 1, but none has both this kind and this series, so 1 is free.
  EXPECT_EQ(NumerarDocumento(s, K::ParteTransferencia, db_->Query(), db_->Sql()), 1);
  EXPECT_EQ(NumerarDocumento(s, K::AlbaranVenta, db_->Query(), db_->Sql()), 1);
  // No delivery note was stored after the first call, so the 2 comes from the moved counter and
  // not from finding 1 taken.
  EXPECT_EQ(NumerarDocumento(s, K::AlbaranVenta, db_->Query(), db_->Sql()), 2);  // counter moved
}

struct CasoNumeroPropio {
  const char* nombre;
  TClaseNumeracion clase;
  int contador;
  int numero;
  // Rows updated, which is also the return value; 0 means the counter was left alone.
  int filas;
  int contadorDespues;
};

TEST_F(NumeracionTest, AClientsOwnNumberMovesTheCounterPastIt) {
  // Invoices, delivery notes, repair orders and production reports set the counter to the number
  // plus one even when that moves it back: 4 against a counter of 10 gives 5. Transfers and stock
  // counts move it only from the counter upwards: 10 against 10 gives 11, while 9 updates no row
  // and leaves 10.
  const CasoNumeroPropio casos[] = {
      {"invoice above", K::FacturaVenta, 10, 30, 1, 31},
      {"invoice below: moves back", K::FacturaVenta, 10, 4, 1, 5},
      {"delivery note", K::AlbaranVenta, 1, 15, 1, 16},
      {"repair order", K::OrdenReparacion, 3, 3, 1, 4},
      {"production report", K::ParteFabricacion, 9, 2, 1, 3},
      {"transfer at the counter", K::ParteTransferencia, 10, 10, 1, 11},
      {"transfer below the counter", K::ParteTransferencia, 10, 9, 0, 10},
      {"stock count below the counter", K::ParteInventario, 10, 2, 0, 10},
      {"stock count above", K::ParteInventario, 10, 12, 1, 13},
  };
  int serie = 300;
  for (const CasoNumeroPropio& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    ++serie;
    const TContadorSerie contador = ContadorNumeracion(caso.clase);
    NuevaSerie(serie, contador, caso.contador);
    TSerie s;
    s.Datos().Serie = (serie);
    ASSERT_EQ(s.Consultar(db_->Query()), 1);
    EXPECT_EQ(RegistrarNumeroPropio(s, caso.clase, caso.numero, db_->Sql()), caso.filas);
    EXPECT_EQ(ContadorGuardado(serie, contador), caso.contadorDespues);
    // The object has to follow the row in both outcomes, moved or left alone.
    EXPECT_EQ(s.Datos().Contador(contador), caso.contadorDespues);
  }
}

TEST_F(NumeracionTest, ASeriesWithoutRowKeepsItsCounter) {
  TSerie s;
  s.Datos().Serie = (999);
  // No row is inserted for series 999, so its counters are set by hand on the object and not
  // loaded.
  s.Datos().Contador(C::SigMovimientoCaja) = 6;
  // As the cash register does: the number is the loaded counter minus one.
  EXPECT_EQ(NumerarDocumento(s, K::MovimientoCaja, db_->Query(), db_->Sql()), 5);
  EXPECT_EQ(s.Datos().Contador(C::SigMovimientoCaja), 6);
  // Any other document would take a number nobody reserved: refused.
  s.Datos().Contador(C::SigAlbaranVenta) = 3;
  // Without a row there is no stored counter to move, so the call throws and gives no number.
  EXPECT_THROW(NumerarDocumento(s, K::AlbaranVenta, db_->Query(), db_->Sql()), std::runtime_error);
}

// A lock asked for the counters reads them as it finds the row, the rest of the
// series as loaded; a series without a row locks nothing and keeps them.
TEST_F(NumeracionTest, ALockReadsTheCountersItFinds) {
  NuevaSerie(401, C::SigAlbaranVenta, 5);
  TSerie serie;
  serie.Datos().Serie = 401;
  ASSERT_EQ(serie.Consultar(db_->Query()), 1);
  // Changes the row after the object was loaded, so the object is out of date: it holds 5 where
  // the row now has 9. The description is changed too, to show that a lock reads the counters and
  // nothing else.
  db_->Exec("UPDATE SERIE SET SIGALBARANVENTA = 9, SIGUIENTEFACTURA = 4, DESCRIPCION = 'Otra' WHERE SERIE_ = 401");
  EXPECT_TRUE(BloquearSerie(serie, db_->Query()));
  EXPECT_EQ(serie.Datos().Contador(C::SigAlbaranVenta), 5) << "a plain lock reads nothing";
  EXPECT_TRUE(BloquearSerie(serie, db_->Query(), true));
  EXPECT_EQ(serie.Datos().Contador(C::SigAlbaranVenta), 9);
  EXPECT_EQ(serie.Datos().Contador(C::SiguienteFactura), 4);
  EXPECT_EQ(serie.Datos().Descripcion, "");
  // The 9 read with the lock is used, not the 5 first loaded, and the row moves on to 10.
  EXPECT_EQ(NumerarDocumento(serie, K::AlbaranVenta, db_->Query(), db_->Sql(), true), 9);
  EXPECT_EQ(ContadorGuardado(401, C::SigAlbaranVenta), 10);

  TSerie sinFila;
  sinFila.Datos().Serie = 998;
  sinFila.Datos().Contador(C::SigAlbaranVenta) = 3;
  EXPECT_FALSE(BloquearSerie(sinFila, db_->Query(), true));
  EXPECT_EQ(sinFila.Datos().Contador(C::SigAlbaranVenta), 3);
}

TEST_F(NumeracionTest, TwoConnectionsNumberingOneSeriesCollideCleanly) {
  NuevaSerie(400, C::SiguienteFactura, 1);
  // The series must be committed for the second connection to see it.
  db_->Transaction().Commit();

  auto otraBase = db_->Connect();
  TIBTransaction otraTransaccion(otraBase.get());
  TIBQuery otraQuery(otraBase.get(), &otraTransaccion);
  TIBSQL otraSql(otraBase.get(), &otraTransaccion);

  db_->Transaction().StartTransaction();
  TSerie primera;
  primera.Datos().Serie = (400);
  ASSERT_EQ(primera.Consultar(db_->Query()), 1);
  EXPECT_EQ(NumerarDocumento(primera, K::FacturaVenta, db_->Query(), db_->Sql()), 1);
  db_->Exec("INSERT INTO FACTURA (SERIE_, FACTURA_) VALUES (400, 1)");

  // The second transaction begins while the first is still uncommitted, so it loads the old
  // counter, 1, and would give the same number as the first.
  otraTransaccion.StartTransaction();
  TSerie segunda;
  segunda.Datos().Serie = (400);
  ASSERT_EQ(segunda.Consultar(otraQuery), 1);
  try {
    NumerarDocumento(segunda, K::FacturaVenta, otraQuery, otraSql);
    ADD_FAILURE() << "the second numbering should fail on the locked series";
  } catch (const ESerieOcupada& e) {
    EXPECT_EQ(e.Serie(), 400);
    EXPECT_NE(std::string(e.what()).find("serie 400"), std::string::npos) << e.what();
  }
  // A failed numbering must leave the object's counter unmoved, so that the caller can try again.
  EXPECT_EQ(segunda.Datos().Contador(C::SiguienteFactura), 1);
  // The failed transaction is ended here; the retry runs in a new one, started after the first
  // connection has committed, and so it can see the moved counter.
  otraTransaccion.Rollback();

  db_->Transaction().Commit();
  db_->Transaction().StartTransaction();
  EXPECT_EQ(ContadorGuardado(400, C::SiguienteFactura), 2);

  // Once the first has committed the second goes on with the next number.
  otraTransaccion.StartTransaction();
  segunda.Datos().Serie = (400);
  // Loading again is essential, as the object still holds the old counter of 1.
  ASSERT_EQ(segunda.Consultar(otraQuery), 1);
  EXPECT_EQ(NumerarDocumento(segunda, K::FacturaVenta, otraQuery, otraSql), 2);
  otraTransaccion.Commit();

  // Both connections have committed, so the rollback in TearDown cannot undo these rows and they
  // are deleted and committed here.
  db_->Exec("DELETE FROM FACTURA WHERE SERIE_ = 400");
  db_->Exec("DELETE FROM SERIE WHERE SERIE_ = 400");
  db_->Transaction().Commit();
}

}  // namespace
