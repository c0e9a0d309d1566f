// The delivery note against hostile texts, a schema that cannot be read whole,
// a line that cannot be written, and two transactions at once.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "business/core/bloqueo.h"
#include "business/core/ficheros.h"
#include "business/documents/numeracion.h"
#include "business/documents/pedido_cliente.h"
#include "business/documents/presupuesto.h"
#include "business/parties/posible_cliente.h"
#include "business/ledger/anticipos.h"
#include "business/parties/direccion_envio.h"
#include "tests/business/documents/albaran_venta_prueba.h"
#include "tests/support/company_database.h"

using namespace albaran_venta_test;

namespace {

using AlbaranVentaRobustezTest = TAlbaranVentaBD;

// Each text goes through five text fields, three of the header and two of the delivery address,
// and is compared on a second object loaded from the database, so the values checked are the
// stored ones and not those left in memory.
TEST_F(AlbaranVentaRobustezTest, HostileTextsAndPathsAreStoredAndReadBackLiterally) {
  const std::string textos[] = {"O'Brien \"dice\"", "x') OR 1=1 --", "línea uno\nlínea dos"};
  std::int32_t numero = 200;
  for (const std::string& t : textos) {
    SCOPED_TRACE(t);
    auto a = Nota(numero);
    a->Datos().Observaciones = t;
    a->Datos().Referencia = t;
    a->Datos().NomCli = t;
    a->GetDireccionEnvio().Datos().Direccion = t;
    a->GetDireccionEnvio().Datos().Obra = t;
    a->Insertar(Sql());
    auto b = Cargada(numero);
    EXPECT_EQ(b->Datos().Observaciones, t);
    EXPECT_EQ(b->Datos().Referencia, t);
    EXPECT_EQ(b->Datos().NomCli, t);
    EXPECT_EQ(b->GetDireccionEnvio().Datos().Direccion, t);
    EXPECT_EQ(b->GetDireccionEnvio().Datos().Obra, t);
    ++numero;
  }
  // Exactly one row per text, numbers 200, 201 and 202. The count is taken before note 210 is
  // inserted below, so moving it further down would make it 4.
  EXPECT_EQ(Contar("FROM SALIDAALMACEN WHERE SERIE_ = 90"), 3);

  // 61440 characters with a line break at positions 0, 97, 194 and so on. The text therefore
  // begins with a break, and the comparison after loading would show a cut, a trim or a converted
  // line end.
  std::string largo(60 * 1024, 'x');
  for (std::size_t i = 0; i < largo.size(); i += 97) largo[i] = '\n';
  auto a = Nota(210);
  a->Datos().Observaciones = largo;
  // The paths are stored as plain text and must come back unchanged, in the order they were added;
  // the second one must also load with no content.
  for (const char* ruta : {"..\\..\\boot.ini", "/etc/passwd"}) {
    auto f = std::make_unique<TFicheroAdjunto>();
    f->SetPath(ruta);
    f->SetDescripcion(ruta);
    a->GetFicheros()->Agregar(std::move(f));
  }
  a->Insertar(Sql());
  auto b = Cargada(210);
  EXPECT_EQ(b->Datos().Observaciones, largo);
  ASSERT_EQ(b->GetFicheros()->GetCount(), 2);
  EXPECT_EQ(b->GetFicheros()->GetItem(0).GetPath(), "..\\..\\boot.ini");
  EXPECT_EQ(b->GetFicheros()->GetItem(1).GetPath(), "/etc/passwd");
  EXPECT_FALSE(b->GetFicheros()->GetItem(1).TieneContenido());
}

// The company's SALIDAALMACEN.NUMBULTOS made a text, so that a header can hold a
// count that does not read as a number.
void NumeroDeBultosEnTexto(TCompanyTestDatabase& db) {
  // The new column type is committed and a fresh transaction opened, so that the rows a caller
  // inserts next already meet the text column and can hold 'x' as a count.
  db.Exec("ALTER TABLE SALIDAALMACEN ALTER COLUMN NUMBULTOS TYPE VARCHAR(11)");
  db.Transaction().Commit();
  db.Transaction().StartTransaction();
}

// A company whose header holds a count its column no longer reads as a number:
// the note is served, marked read in part, and refuses to move stock.
TEST(AlbaranVentaLecturaParcial, ANoteReadOnlyInPartIsServedButNotBooked) {
  // This test has a database of its own because it alters a column of SALIDAALMACEN. The shared
  // fixture's rows are not there, so the warehouse, customer, series, article and stock it needs
  // are inserted by hand.
  TCompanyTestDatabase db("AlbaranVentaLecturaParcial");
  NumeroDeBultosEnTexto(db);
  db.Exec("UPDATE OR INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('01', 'Central') MATCHING (ALMACEN_)");
  db.Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (900, 'Cliente')");
  db.Exec("INSERT INTO SERIE (SERIE_, DESCRIPCION) VALUES (90, 'Pruebas')");
  db.Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, MAGNITUD_, AFECTA_STOCK) VALUES ('SIMPLE', 'Simple', 'UD', 'S')");
  db.Exec("INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('SIMPLE', '01', 100)");
  // The 'x' in NUMBULTOS is the value that cannot be read as a number. STOCK 'N' stores the note
  // as not yet booked, which is checked again after the refused calls.
  db.Exec("INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, CLIENTE_, ALMACEN_, STOCK, NUMBULTOS) VALUES (10, "
          "90, 1, 900, '01', 'N', 'x')");
  db.Exec("INSERT INTO LINEASALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, CANTIDAD) VALUES (10, 90, 1, 0, "
          "'SIMPLE', 4)");
  if (!db.Transaction().InTransaction()) db.Transaction().StartTransaction();
  TAlbaranVenta a;
  a.GetSerie().Datos().Serie = 90;
  a.Datos().Numero = 1;
  EXPECT_EQ(a.Consultar(db.Query()), 1);
  EXPECT_EQ(a.Lineas().GetCount(), 1);
  EXPECT_EQ(a.GetCliente().Datos().Cliente, 900);
  // The message is kept because each refused call below must raise this very text, which shows
  // that the reading error stopped it and not some later failure.
  const std::string error = a.GetErrorLectura();
  EXPECT_NE(error, "");
  // The flag in memory is set to suit each call: with 1 the note counts as not booked before
  // ActualizarStock, with -1 as booked before DeshacerStock. Neither call can then be passing
  // merely because there was nothing to do.
  for (int signo : {1, -1}) {
    a.Datos().Stock = signo < 0;
    try {
      if (signo > 0)
        a.ActualizarStock(db.Sql());
      else
        a.DeshacerStock(db.Sql());
      ADD_FAILURE() << "moved stock";
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), error);
    }
  }
  // The line has quantity 4, so a booking let through would leave 96 and an undo 104.
  EXPECT_EQ(db.Valor("SELECT STOCK FROM ARTALMACEN WHERE ARTICULO_ = 'SIMPLE'"), "100");
  EXPECT_EQ(db.Valor("SELECT STOCK FROM SALIDAALMACEN WHERE NUMEROSALIDA_ = 1"), "N");
  // Nor is it rewritten or deleted: each refuses with the reading error first.
  a.Datos().Referencia = "CAMBIADA";
  // Pending changes in memory make a late refusal visible: if the update wrote the line before
  // failing, the stored quantity would read 9 instead of 4, and the reference would no longer be
  // empty.
  a.Lineas().GetItem(0).Datos().Cantidad = 9;
  // The three writing calls run one after another on the same object, so each must refuse by
  // itself, and the rows read afterwards must have survived all of them.
  for (const auto& escribir : std::vector<std::function<void()>>{[&] { a.Modificar(db.Sql()); },
                                                                  [&] { a.Eliminar(db.Sql()); },
                                                                  [&] { a.EliminarReferenciasYLineas(db.Sql()); }}) {
    try {
      escribir();
      ADD_FAILURE() << "wrote";
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), error);
    }
  }
  EXPECT_EQ(db.Valor("SELECT COALESCE(REFERENCIA, '') FROM SALIDAALMACEN WHERE NUMEROSALIDA_ = 1"), "");
  EXPECT_EQ(db.Valor("SELECT CANTIDAD FROM LINEASALIDA WHERE NUMERO_ = 1"), "4");
  db.Transaction().Rollback();
}

// The advances are kept by the note's key alone: a note read in part carries
// them, loaded alone or in a page.
TEST(AlbaranVentaLecturaParcial, ANoteReadInPartCarriesItsAdvances) {
  TCompanyTestDatabase db("AlbaranVentaParcialAnticipos");
  NumeroDeBultosEnTexto(db);
  db.Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (900, 'Cliente')");
  // Note 1 has the unreadable count 'x' and note 2 the readable '3', so one page mixes a note read
  // in part with one read whole.
  for (const char* fila : {"(10, 90, 1, 900, 'x')", "(10, 90, 2, 900, '3')"})
    db.Exec(std::string("INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, CLIENTE_, NUMBULTOS) VALUES ") + fila);
  // Each note gets one advance whose amount depends on its number: note 1 has due date 9101 with
  // 10, note 2 has 9102 with 20. Advances handed to the wrong note of the page would show as a
  // wrong amount.
  for (const int n : {1, 2}) {
    const std::string vto = std::to_string(9100 + n);
    db.Exec("INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, FECHA, CONCEPTO, IMPORTE) VALUES (" + vto +
            ", 'C', '2026-03-01', 'Anticipo', " + std::to_string(10 * n) + ")");
    db.Exec("INSERT INTO VTOANTICOBRO (VENCIMIENTO_, CLIENTE_, SERIE_, NUMEROSALIDA_, TIPO_, NUMERO) VALUES (" + vto +
            ", 900, 90, " + std::to_string(n) + ", 10, 1)");
  }
  if (!db.Transaction().InTransaction()) db.Transaction().StartTransaction();
  TAlbaranVenta solo;
  solo.GetSerie().Datos().Serie = 90;
  solo.Datos().Numero = 1;
  EXPECT_EQ(solo.Consultar(db.Query()), 1);
  EXPECT_NE(solo.GetErrorLectura(), "");
  // The order by number fixes the positions: index 0 is note 1 and index 1 is note 2. The checks
  // below rely on it, and they also require that one unreadable row does not mark its neighbour.
  const auto pagina = CargarDocumentos<TAlbaranVenta>(
      db.Query(), TConsulta("SELECT * FROM SALIDAALMACEN WHERE TIPO_ = 10 AND SERIE_ = 90 ORDER BY NUMEROSALIDA_"));
  ASSERT_EQ(pagina.size(), 2u);
  EXPECT_NE(pagina[0]->GetErrorLectura(), "");
  EXPECT_EQ(pagina[1]->GetErrorLectura(), "");
  // Note 1 is checked twice, loaded alone and as part of the page, so both ways of loading must
  // give it the same advance of 10.
  for (const TAlbaranVenta* nota : {&solo, pagina[0].get(), pagina[1].get()}) {
    SCOPED_TRACE(nota->Datos().Numero);
    ASSERT_EQ(nota->Anticipos().GetCount(), 1);
    EXPECT_EQ(nota->Anticipos().GetItem(0).Datos().Importe, 10.0 * nota->Datos().Numero);
  }
  db.Transaction().Rollback();
}

// An older company without the loyalty columns: the note loads and keeps them.
TEST(AlbaranVentaLecturaParcial, ARowWithoutTheLoyaltyColumnsLoadsAndKeepsThem) {
  TCompanyTestDatabase db("AlbaranVentaSinFidelizacion");
  db.Exec("ALTER TABLE SALIDAALMACEN DROP TFIDE_NUMERO_, DROP TFIDE_MOV_PUNTOS");
  db.Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (900, 'Cliente')");
  db.Exec("INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, CLIENTE_, NOMCLI) VALUES (10, 1, 1, 900, 'Uno')");
  if (!db.Transaction().InTransaction()) db.Transaction().StartTransaction();
  TAlbaranVenta a;
  a.GetSerie().Datos().Serie = 1;
  a.Datos().Numero = 1;
  // Both values are set before loading. With the columns gone from the row, the load has to leave
  // them alone rather than reset them to empty and 0, while NomCli shows that the rest of the row
  // was read.
  a.Datos().TfideNumero = "CARD";
  a.Datos().TfideMovPuntos = 7;
  EXPECT_EQ(a.Consultar(db.Query()), 1);
  EXPECT_EQ(a.Datos().NomCli, "Uno");
  EXPECT_EQ(a.Datos().TfideNumero, "CARD");
  EXPECT_EQ(a.Datos().TfideMovPuntos, 7);
  // A column the table does not have is no reading error, unlike a column whose value cannot be
  // converted.
  EXPECT_EQ(a.GetErrorLectura(), "");
  db.Transaction().Rollback();
}

// --- Two transactions -----------------------------------------------------------------

class AlbaranVentaConcurrenciaTest : public TAlbaranVentaBD {
 protected:
  void SetUp() override {
    TAlbaranVentaBD::SetUp();
    Confirmar();  // the second connection sees the fixture
  }
  // These tests commit, so a rollback cannot remove their rows and they are deleted here. Rows
  // that belong to a note or a customer go before the note or customer itself; a test that commits
  // rows in further tables has to clear those on its own.
  void TearDown() override {
    for (const char* sql : {"DELETE FROM FICHERO_SALIDAALMACEN", "DELETE FROM VTOANTICOBRO", "DELETE FROM LINEASALIDA",
                            "DELETE FROM SALIDAALMACEN", "DELETE FROM SERIE WHERE SERIE_ = 90",
                            "DELETE FROM CONTACTOCLI WHERE CLIENTE_ = 900", "DELETE FROM CLIENTE WHERE CLIENTE_ = 900",
                            "DELETE FROM DESG_ALMACEN", "DELETE FROM ARTALMACEN"})
      Exec(sql);
    BorrarConfirmado();
    TAlbaranVentaBD::TearDown();
  }
  // A second connection with its own transaction, already started. The members are built in the
  // order declared and each one uses those above it, so the order must stay: connection,
  // transaction, statement. They are destroyed in reverse.
  struct TOtra {
    std::unique_ptr<TIBDatabase> db = db_->Connect();
    TIBTransaction t{db.get()};
    TIBSQL sql{db.get(), &t};
    TOtra() { t.StartTransaction(); }
  };
};

TEST_F(AlbaranVentaConcurrenciaTest, TwoNotesOfOneSeriesNeverShareANumber) {
  TOtra otra;
  auto a = Nota();
  Linea(*a, "SIMPLE");
  auto b = Nota();
  Linea(*b, "SIMPLE");
  // The first insert stays uncommitted until Confirmar, so the second one, on the other
  // connection, meets a series still in use. Committing in between would remove the conflict under
  // test.
  a->Insertar(Sql());
  std::string error;
  try {
    b->Insertar(otra.sql);
  } catch (const ESerieOcupada& e) {
    error = e.what();
  }
  // The second transaction is committed, not rolled back, even though its insert was refused.
  // Anything the refused insert had written would thus be stored and appear in the query below.
  otra.t.Commit();
  Confirmar();
  EXPECT_EQ(error, "La serie 90 está siendo numerada por otra operación. Vuelva a intentarlo.");
  // One note with number 5, the fixture's counter for the series, and its single line. The inner
  // count would also show a second note's line stored under the same number.
  EXPECT_EQ(Filas("SELECT NUMEROSALIDA_, (SELECT COUNT(*) FROM LINEASALIDA L WHERE L.SERIE_ = 90 AND "
                  "L.NUMERO_ = S.NUMEROSALIDA_) FROM SALIDAALMACEN S WHERE SERIE_ = 90"),
            (TFilas{{"5", "1"}}));
}

// Two new orders (or quotes) of one series saved at once by two connections: two
// numbers, or the second refused cleanly with the series busy and nothing of it
// written.
TEST_F(AlbaranVentaConcurrenciaTest, TwoOrdersOrQuotesOfOneSeriesSavedAtOnceNeverShareANumber) {
  // The parameters are generic so that the same steps serve orders and quotes. The given kind
  // filters each query, which keeps the second run from counting the documents the first one
  // committed.
  auto guardar = [](auto a, auto b, const char* tipo) {
    SCOPED_TRACE(tipo);
    TOtra otra;
    Linea(*a, "SIMPLE");
    Linea(*b, "SIMPLE");
    a->Insertar(Sql());
    const std::string error = Mensaje([&] { b->Insertar(otra.sql); });
    otra.t.Commit();
    Confirmar();
    const TFilas numeros = Filas(std::string("SELECT NUMEROSALIDA_ FROM SALIDAALMACEN WHERE SERIE_ = 90 AND TIPO_ = ") +
                                 tipo + " ORDER BY 1");
    // Both outcomes are accepted: two documents with different numbers, or one document and the
    // busy message. What is ruled out is a shared number or any other error.
    if (error == "<ninguno>") {
      ASSERT_EQ(numeros.size(), 2u);
      EXPECT_NE(numeros[0], numeros[1]);
    } else {
      EXPECT_EQ(error, "La serie 90 está siendo numerada por otra operación. Vuelva a intentarlo.");
      EXPECT_EQ(numeros.size(), 1u);
    }
    // Each document has one line, so the line count must equal the document count. A line left by
    // a refused insert would make it one higher.
    EXPECT_EQ(Contar(std::string("FROM LINEASALIDA WHERE SERIE_ = 90 AND TIPO_ = ") + tipo),
              static_cast<int>(numeros.size()));
  };
  guardar(Nuevo<TPedidoCliente>(), Nuevo<TPedidoCliente>(), "9");
  guardar(Nuevo<TPresupuesto>(), Nuevo<TPresupuesto>(), "8");
}

// A failure writing a quote's own columns (a trigger of the test database refuses
// that update; a line ordered in part makes the insert write them) reaches the
// caller; after its rollback nothing of the quote stays.
TEST_F(AlbaranVentaConcurrenciaTest, AFailureWritingTheQuoteColumnsRaisesAndNothingStays) {
  // The division by zero raises only when the row of kind 8 and number 32 is updated. The insert
  // of the header passes, and the failure comes later, when part of the quote is already written.
  // The trigger is committed, so the rollback below does not remove it and it is dropped
  // explicitly at the end.
  Exec("CREATE TRIGGER PRUEBA_FALLO_PRESUPUESTO FOR SALIDAALMACEN BEFORE UPDATE AS BEGIN IF (NEW.TIPO_ = 8 AND "
       "NEW.NUMEROSALIDA_ = 32) THEN NEW.PEDIDO = 1 / 0; END");
  Confirmar();
  auto q = Nuevo<TPresupuesto>(32);
  // The line has the default quantity 2, of which 1 is marked as ordered.
  Linea(*q, "SIMPLE").Datos().Pedido = 1;
  q->GetPosibleCliente()->Datos().PosibleCliente = 0;
  q->SetFechaVigencia(EncodeDateTime({2026, 4, 30, 0, 0, 0, 0}));
  EXPECT_NE(Mensaje([&] { q->Insertar(Sql()); }), "<ninguno>");
  Deshacer();
  EXPECT_EQ(Contar("FROM SALIDAALMACEN WHERE TIPO_ = 8 AND NUMEROSALIDA_ = 32"), 0);
  EXPECT_EQ(Contar("FROM LINEASALIDA WHERE TIPO_ = 8 AND NUMERO_ = 32"), 0);
  Exec("DROP TRIGGER PRUEBA_FALLO_PRESUPUESTO");
  Confirmar();
}

TEST_F(AlbaranVentaConcurrenciaTest, TwoSavesOfOneGivenNumberEndInOneCleanError) {
  // The second transaction starts before note 57 is committed by the first. The number is given by
  // hand, so the series counter plays no part in keeping the two apart.
  TOtra otra;
  Nota(57)->Insertar(Sql());
  Confirmar();
  EXPECT_ANY_THROW(Nota(57)->Insertar(otra.sql));
  otra.t.Rollback();
  EXPECT_EQ(Contar("FROM SALIDAALMACEN WHERE SERIE_ = 90 AND NUMEROSALIDA_ = 57"), 1);
}

TEST_F(AlbaranVentaConcurrenciaTest, TwoNotesOfOneArticleBookedAtOnceNeverLoseAMovement) {
  auto a = Nota(60);
  Linea(*a, "SIMPLE", 3);
  a->Insertar(Sql());
  auto b = Nota(61);
  Linea(*b, "SIMPLE", 4);
  b->Insertar(Sql());
  Confirmar();
  TOtra otra;
  // The booking is left uncommitted and holds the article's stock row while the other connection
  // tries to book the same article. Only ERegistroOcupado is accepted from that attempt; a
  // different exception leaves the test and fails it.
  a->ActualizarStock(Sql());
  bool segundaReservada = true;
  try {
    b->ActualizarStock(otra.sql);
  } catch (const ERegistroOcupado&) {
    segundaReservada = false;
  }
  if (segundaReservada) ADD_FAILURE() << "both booked the same row at once";
  otra.t.Rollback();
  Confirmar();
  // 100 less the 3 of the first note. A result of 96 would mean the second booking had overwritten
  // the first, and 93 that both had gone through.
  EXPECT_EQ(Stock("SIMPLE"), 97);
  EXPECT_EQ(Filas("SELECT NUMEROSALIDA_, STOCK FROM SALIDAALMACEN WHERE SERIE_ = 90 ORDER BY 1"),
            (TFilas{{"60", "S"}, {"61", "N"}}));
}

TEST_F(AlbaranVentaConcurrenciaTest, ALineThatCannotBeWrittenLeavesNothingAfterTheRollback) {
  auto a = Nota();
  Linea(*a, "SIMPLE");
  Linea(*a, "SIMPLE");
  // The 300-character text makes the third line the one that fails, after two lines that can be
  // written. The note also carries an advance and a file, so every kind of row is looked for after
  // the rollback.
  Linea(*a, "SIMPLE").Datos().Concepto = std::string(300, 'c');
  auto anticipo = std::make_unique<TVtoAnticipoCobro>();
  anticipo->Datos().Importe = 5;
  a->Anticipos().Agregar(std::move(anticipo));
  a->Datos().ImporteTotal = 60;
  auto f = std::make_unique<TFicheroAdjunto>();
  f->SetPath("a.pdf");
  a->GetFicheros()->Agregar(std::move(f));
  EXPECT_ANY_THROW(a->Insertar(Sql()));
  Deshacer();
  EXPECT_EQ(Contar("FROM SALIDAALMACEN WHERE SERIE_ = 90"), 0);
  EXPECT_EQ(Contar("FROM LINEASALIDA WHERE SERIE_ = 90"), 0);
  EXPECT_EQ(Contar("FROM VTOANTICOBRO WHERE SERIE_ = 90"), 0);
  EXPECT_EQ(Contar("FROM FICHERO_SALIDAALMACEN WHERE SERIE_ = 90"), 0);
  // The note took its number from the series, so the rollback has to give it back: the counter
  // reads 5 again and the next note leaves no gap.
  EXPECT_EQ(Valor("SELECT SIGALBARANVENTA FROM SERIE WHERE SERIE_ = 90"), "5");
}

// An update that fails at its second line leaves, after the rollback, the note,
// its lines and its advances as they were.
TEST_F(AlbaranVentaConcurrenciaTest, AnUpdateFailingAtItsSecondLineLeavesTheNoteAsItWas) {
  auto a = Nota(85);
  Linea(*a, "SIMPLE", 1);
  Linea(*a, "SIMPLE", 2);
  a->Datos().ImporteTotal = 60;
  auto anticipo = std::make_unique<TVtoAnticipoCobro>();
  anticipo->Datos().Importe = 5;
  a->Anticipos().Agregar(std::move(anticipo));
  a->Insertar(Sql());
  Confirmar();
  // Lines, header and advances are read into one list, each row tagged L, C or A. The tag and the
  // sort make the order fixed, so the states before and after can be compared as a whole.
  const auto estado = [] {
    return Filas("SELECT 'L', NUM_LIN, CANTIDAD FROM LINEASALIDA WHERE SERIE_ = 90 AND NUMERO_ = 85 UNION ALL "
                 "SELECT 'C', TOTAL, REFERENCIA FROM SALIDAALMACEN WHERE SERIE_ = 90 AND NUMEROSALIDA_ = 85 UNION ALL "
                 "SELECT 'A', VENCIMIENTO_, NUMEROSALIDA_ FROM VTOANTICOBRO WHERE SERIE_ = 90 ORDER BY 1, 2");
  };
  const TFilas antes = estado();
  auto b = Cargada(85);
  b->CargarAnticipos(Query());
  b->Datos().Referencia = "NUEVA";
  // The first line's change from 1 to 7 is valid and the second line's text is too long, so the
  // update fails with valid changes already pending. A partial write that survived would show as 7
  // in the list.
  b->Lineas().GetItem(0).Datos().Cantidad = 7;
  b->Lineas().GetItem(1).Datos().Concepto = std::string(300, 'c');
  EXPECT_ANY_THROW(b->Modificar(Sql()));
  Deshacer();
  EXPECT_EQ(estado(), antes);
  // The advance was committed, and TearDown clears VTOANTICOBRO but not VENCIMIENTO or the other
  // two tables. The key is read first because deleting the VTOANTICOBRO row would lose it.
  const std::string vencimiento = Valor("SELECT VENCIMIENTO_ FROM VTOANTICOBRO WHERE SERIE_ = 90");
  for (const char* tabla : {"REFERENCIASVTO", "MOVIMIENTOCARTERA", "VTOANTICOBRO", "VENCIMIENTO"})
    Exec(std::string("DELETE FROM ") + tabla + " WHERE VENCIMIENTO_ = " + vencimiento);
  Confirmar();
}

}  // namespace

// The second note serving one order line meets the first one's row lock and fails
// at once; the stored served quantity is the first one's, never overwritten.
TEST_F(AlbaranVentaConcurrenciaTest, TwoNotesServingOneOrderLineNeverLoseAServedQuantity) {
  auto pedido = Nota(3, TDocumento::kTipoPedido);
  Linea(*pedido, "SIMPLE", 10);
  pedido->Insertar(Sql());
  Confirmar();
  // Both copies of the order are loaded before either note serves it, so both still hold the old
  // served quantity. A plain write from the second copy would replace the first one's figure.
  auto deA = Cargada(3, TDocumento::kTipoPedido);
  auto deB = Cargada(3, TDocumento::kTipoPedido);
  TOtra otra;
  TIBQuery queryB(otra.db.get(), &otra.t);
  TAlbaranVenta a;
  EXPECT_EQ(a.TraspasarLinea(&deA->Lineas().GetItem(0), Query(), 2), 1);
  auto b = Nota(70);
  Linea(*b, "SIMPLE", 1);
  const std::string error = Mensaje([&] { b->TraspasarLinea(&deB->Lineas().GetItem(0), queryB, 3); });
  otra.t.Rollback();
  Confirmar();
  EXPECT_EQ(error, "El registro está siendo modificado por otra operación. Vuelva a intentarlo.");
  // The first note served 2 of the 10. A stored 3 would mean the second had overwritten it, and 5
  // that both had been counted.
  EXPECT_EQ(Valor("SELECT CANT_SERVIDA FROM LINEASALIDA WHERE TIPO_ = 9 AND SERIE_ = 90 AND NUMERO_ = 3"), "2");
}

// Two writers each lock, load, add an advance and update one note: the second
// fails at once, the stored note carries the first one's advance only.
TEST_F(AlbaranVentaConcurrenciaTest, TwoAdvancesRecordedOnOneNoteAtOnceNeverLoseOne) {
  auto nota = Nota(80);
  Linea(*nota, "SIMPLE", 1);
  nota->Datos().ImporteTotal = 100;
  nota->Insertar(Sql());
  Confirmar();
  TOtra otra;
  TIBQuery queryB(otra.db.get(), &otra.t);
  // The lock comes before any change: the notes passed in hold only their key at that point, so a
  // second writer is stopped before it can work from a state the first is about to replace.
  const auto anotar = [](TAlbaranVenta& a, TIBQuery& query, TIBSQL& sql, double importe) {
    a.Bloquear(query);
    auto anticipo = std::make_unique<TVtoAnticipoCobro>();
    anticipo->Datos().Importe = importe;
    a.Anticipos().Agregar(std::move(anticipo));
    a.Datos().AnticipoTotal = importe;
    a.Modificar(sql);
  };
  TAlbaranVenta a, b;
  for (TAlbaranVenta* n : {&a, &b}) {
    n->GetSerie().Datos().Serie = kSerie;
    n->Datos().Numero = 80;
  }
  EXPECT_EQ(Mensaje([&] { anotar(a, Query(), Sql(), 10); }), "<ninguno>");
  // The first writer has not committed yet, so its lock is still held. The test asks only that
  // some error is raised; the join below then proves that the advance of 10 is the one stored.
  EXPECT_NE(Mensaje([&] { anotar(b, queryB, otra.sql, 20); }), "<ninguno>");
  otra.t.Rollback();
  Confirmar();
  EXPECT_EQ(Filas("SELECT V.NUMEROSALIDA_, D.IMPORTE FROM VTOANTICOBRO V JOIN VENCIMIENTO D ON "
                  "D.VENCIMIENTO_ = V.VENCIMIENTO_ WHERE V.SERIE_ = 90"),
            (TFilas{{"80", "10"}}));
  // As these advances were committed, their rows are removed by key here, with VENCIMIENTO last,
  // after the rows that refer to it.
  const std::string vencimiento = Valor("SELECT VENCIMIENTO_ FROM VTOANTICOBRO WHERE SERIE_ = 90");
  for (const char* tabla : {"REFERENCIASVTO", "MOVIMIENTOCARTERA", "VTOANTICOBRO", "VENCIMIENTO"})
    Exec(std::string("DELETE FROM ") + tabla + " WHERE VENCIMIENTO_ = " + vencimiento);
  Confirmar();
}
