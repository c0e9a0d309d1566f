// A document kind declared in the tests alone (documento_muestra.h) gets its
// statements, its save sequence, its line synchronisation, its loads and its lock
// from its declaration, with no statement of its own.
#include "business/documents/documento_declarado.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "business/core/avisos.h"
#include "business/core/ficheros.h"
#include "business/documents/articulos_guardado.h"
#include "business/documents/documento_gemelo.h"
#include "business/documents/serie.h"
#include "platform/rtl/datetime.h"
#include "tests/business/documents/documento_muestra.h"
#include "tests/business/documents/otra_conexion.h"
#include "tests/business/empresa_test.h"
#include "tests/support/sentencias_vistas.h"

namespace {

// Some statements below write 77 as a literal, so changing this value means changing them too.
constexpr int kSerie = 77;

// Works on a database of its own with the sample kind's tables. Helpers that write with plain SQL
// stay apart from those that build objects, so a load can be checked without relying on a save,
// and the reverse. A test that commits has to put the tables and the counter back itself.
class DocumentoDeclaradoTest : public TEmpresaTest {
 protected:
  // It does not call the base's set-up: it creates another database, then the sample tables, then
  // the one series. Both steps are committed, so the rollbacks of the tests do not take them away.
  static void SetUpTestSuite() {
    db_ = new TCompanyTestDatabase("documento_declarado", false);
    for (const std::string& tabla : TablasMuestra()) db_->Exec(tabla);
    db_->Transaction().Commit();
    db_->Transaction().StartTransaction();
    // The series counter starts at 1. Tests that number documents move it or set it first.
    db_->Exec("INSERT INTO SERIE (SERIE_, SIGORDENREPARACION) VALUES (" + std::to_string(kSerie) + ", 1)");
    db_->Transaction().Commit();
  }

  // The key as a condition, with an optional prefix for a table alias. Clave(40) gives "TIPO_ = 24
  // AND SERIE_ = 77 AND NUMERO_ = 40".
  static std::string Clave(int numero, const std::string& prefijo = "") {
    return prefijo + "TIPO_ = 24 AND " + prefijo + "SERIE_ = " + std::to_string(kSerie) + " AND " + prefijo +
           "NUMERO_ = " + std::to_string(numero);
  }
  // Stored rows of document `numero`: its header, its sales lines ("NUM_LIN ARTICULO"),
  // their values, and the linked rows in both roles.
  static void Cabecera(int numero, const std::string& nombre = "Ana") {
    // The amount is written as text. The column accepts any text, which the tests of half-read
    // documents use to store an amount that cannot be read.
    Exec("INSERT INTO PRUEBA_DOC (TIPO_, SERIE_, NUMERO_, NOMBRE, IMPORTETOTAL) VALUES (24, " +
         std::to_string(kSerie) + ", " + std::to_string(numero) + ", '" + nombre + "', '10')");
  }
  static void LineaGuardada(int numero, int numLin, const std::string& articulo) {
    const std::string n = std::to_string(numLin), doc = std::to_string(numero), s = std::to_string(kSerie);
    Exec("INSERT INTO PRUEBA_LIN_V (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO, CANTIDAD, FACTOR) VALUES (24, " + s +
         ", " + doc + ", " + n + ", '" + articulo + "', '2', 1)");
    // Two values for each line, named after its article: line "A" stores A1 and A2. The values
    // therefore show which line they belong to after a move.
    for (int v : {1, 2})
      Exec("INSERT INTO PRUEBA_VAL (TIPO_, SERIE_, NUMERO_, NUM_LIN, NUM_VAL, VALOR) VALUES (24, " + s + ", " + doc +
           ", " + n + ", " + std::to_string(v) + ", '" + articulo + std::to_string(v) + "')");
    // This line names line 1 of document 900; line 1 of document 901 names it.
    Exec("INSERT INTO PRUEBA_REF VALUES (24, " + s + ", " + doc + ", " + n + ", 24, " + s + ", 900, 1, 'N')");
    // The reverse role: here the tested line is in the referred key and ES_REF is 'S', while in
    // the row above it is in the owner's key with 'N'.
    Exec("INSERT INTO PRUEBA_REF VALUES (24, " + s + ", 901, 1, 24, " + s + ", " + doc + ", " + n + ", 'S')");
  }
  // Stores a whole document with plain SQL, so the line numbers can have gaps or come out of
  // order, which a save would not leave.
  static void Guardado(int numero, const std::vector<std::pair<int, std::string>>& lineas) {
    Cabecera(numero);
    for (const auto& [numLin, articulo] : lineas) LineaGuardada(numero, numLin, articulo);
  }
  static TFilas Lineas(int numero) {
    return Filas("SELECT NUM_LIN, ARTICULO FROM PRUEBA_LIN_V WHERE " + Clave(numero) + " ORDER BY NUM_LIN");
  }
  static TFilas Valores(int numero) {
    return Filas("SELECT NUM_LIN, VALOR FROM PRUEBA_VAL WHERE " + Clave(numero) + " ORDER BY NUM_LIN, NUM_VAL");
  }
  // "role line": "N 3" names line 3 as its own, "S 3" as the line it refers to.
  static TFilas Vinculadas(int numero) {
    // Two selects, one for each role. The second returns ES_REF as stored, so a row that points
    // here without being a link would show up as N and not as S.
    return Filas("SELECT 'N', NUM_LIN FROM PRUEBA_REF WHERE " + Clave(numero) +
                 " UNION ALL SELECT ES_REF, NUM_LIN_REF FROM PRUEBA_REF WHERE TIPO_REF = 24 AND SERIE_REF = " + std::to_string(kSerie) + " AND NUMERO_REF = " +
                 std::to_string(numero) + " ORDER BY 1, 2");
  }
  // Fills the object and stores nothing. It returns the same document so that a test can go on
  // setting fields in one expression.
  static TDocumentoMuestra& Nueva(TDocumentoMuestra& doc, int numero, const std::vector<std::string>& articulos) {
    doc.GetSerie().Datos().Serie = kSerie;
    doc.Datos().Numero = numero;
    doc.Datos().Nombre = "Ana";
    for (const std::string& a : articulos) Agregar(doc, a);
    return doc;
  }
  static TLineaMuestra& Agregar(TDocumentoMuestra& doc, const std::string& articulo, double cantidad = 2) {
    TLineaMuestra& l = doc.Lineas().Agregar(std::make_unique<TLineaMuestra>());
    l.Datos().Articulo = articulo;
    l.Datos().Cantidad = cantidad;
    // The values follow the same naming as LineaGuardada, so rows saved from objects and rows
    // stored with SQL compare alike.
    for (int v : {1, 2}) l.Valores().Agregar(std::make_unique<TValorMuestra>()).Datos().Valor = articulo + std::to_string(v);
    return l;
  }
  // Answers what Consultar answers: 1 when the header is stored, 0 when it is not.
  static int Cargar(TDocumentoMuestra& doc, int numero) {
    doc.GetSerie().Datos().Serie = kSerie;
    doc.Datos().Numero = numero;
    return doc.Consultar(Query());
  }
};

// Statements -----------------------------------------------------------------------------

TEST_F(DocumentoDeclaradoTest, StatementsCarryExactlyTheDeclaredColumnsOfEachVariant) {
  const TDeclaracionDocumento& cabecera = TDocumentoMuestra::Declaracion();
  EXPECT_EQ(cabecera.SqlInsertar(),
            "INSERT INTO PRUEBA_DOC (TIPO_, SERIE_, NUMERO_, FECHA, BASE1, BASE2, BASE3, IMPORTETOTAL, NOMBRE, "
            "ENTREGA) VALUES (:TIPO_, :SERIE_, :NUMERO_, :FECHA, :BASE1, :BASE2, :BASE3, :IMPORTETOTAL, :NOMBRE, "
            ":ENTREGA)");
  EXPECT_EQ(cabecera.SqlModificar(),
            "UPDATE PRUEBA_DOC SET FECHA = :FECHA, BASE1 = :BASE1, BASE2 = :BASE2, BASE3 = :BASE3, "
            "IMPORTETOTAL = :IMPORTETOTAL, NOMBRE = :NOMBRE, ENTREGA = :ENTREGA "
            "WHERE TIPO_ = :TIPO_ AND SERIE_ = :SERIE_ AND NUMERO_ = :NUMERO_");
  EXPECT_EQ(cabecera.SqlConsultar(), "SELECT * FROM PRUEBA_DOC WHERE TIPO_ = :TIPO_ AND SERIE_ = :SERIE_ AND NUMERO_ = :NUMERO_");
  EXPECT_EQ(cabecera.SqlEliminar(), "DELETE FROM PRUEBA_DOC WHERE TIPO_ = :TIPO_ AND SERIE_ = :SERIE_ AND NUMERO_ = :NUMERO_");
  // The lock selects the key columns alone. Reading the document is a separate step after it.
  EXPECT_EQ(cabecera.SqlBloquear(),
            "SELECT TIPO_, SERIE_, NUMERO_ FROM PRUEBA_DOC WHERE TIPO_ = :TIPO_ AND SERIE_ = :SERIE_ AND "
            "NUMERO_ = :NUMERO_ WITH LOCK");

  // A line has no key columns of its own declaration in these texts: the key is handed in, the
  // header's three columns followed by the line number.
  const std::vector<std::string> fila = {"TIPO_", "SERIE_", "NUMERO_", "NUM_LIN"};
  const TDeclaracion& linea = TLineaMuestra::Declaracion();
  const int venta = static_cast<int>(TLadoMuestra::Venta), compra = static_cast<int>(TLadoMuestra::Compra);
  EXPECT_EQ(linea.TextoInsertar(venta, fila),
            "INSERT INTO PRUEBA_LIN_V (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO, CANTIDAD, FACTOR, NOTA) "
            "VALUES (:TIPO_, :SERIE_, :NUMERO_, :NUM_LIN, :ARTICULO, :CANTIDAD, :FACTOR, :NOTA)");
  // The purchase side differs in two ways: the factor's column is FACTORC while its parameter
  // stays :FACTOR, and there is no NOTA column.
  EXPECT_EQ(linea.TextoInsertar(compra, fila),
            "INSERT INTO PRUEBA_LIN_C (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO, CANTIDAD, FACTORC) "
            "VALUES (:TIPO_, :SERIE_, :NUMERO_, :NUM_LIN, :ARTICULO, :CANTIDAD, :FACTOR)");
  EXPECT_EQ(linea.TextoModificar(compra, fila),
            "UPDATE PRUEBA_LIN_C SET ARTICULO = :ARTICULO, CANTIDAD = :CANTIDAD, FACTORC = :FACTOR "
            "WHERE TIPO_ = :TIPO_ AND SERIE_ = :SERIE_ AND NUMERO_ = :NUMERO_ AND NUM_LIN = :NUM_LIN");
  EXPECT_EQ(TValorMuestra::Declaracion().TextoInsertar(compra, {"TIPO_", "SERIE_", "NUMERO_", "NUM_LIN", "NUM_VAL"}),
            "INSERT INTO PRUEBA_VAL (TIPO_, SERIE_, NUMERO_, NUM_LIN, NUM_VAL, VALOR) "
            "VALUES (:TIPO_, :SERIE_, :NUMERO_, :NUM_LIN, :NUM_VAL, :VALOR)")
      << "one table serves both variants";

  // What runs is what the declaration says: each side in its own table and columns.
  for (TLadoMuestra lado : {TLadoMuestra::Venta, TLadoMuestra::Compra}) {
    TDocumentoMuestra doc(lado);
    // The side is added to 40, so the sales document is 40 and the purchase one 41, which the
    // queries after the loop rely on.
    Nueva(doc, 40 + static_cast<int>(lado), {"A"}).Lineas().GetItem(0).Datos().Factor = 2.5;
    doc.Lineas().GetItem(0).Datos().Nota = "nota";
    doc.Guardar(Sql());
    TDocumentoMuestra leido(lado);
    ASSERT_EQ(Cargar(leido, 40 + static_cast<int>(lado)), 1);
    EXPECT_EQ(leido.Lineas().GetItem(0).Datos().Factor, 2.5);
    // The note is set on both sides, but the purchase table has no column for it, so there it is
    // lost and reads back empty.
    EXPECT_EQ(leido.Lineas().GetItem(0).Datos().Nota, lado == TLadoMuestra::Venta ? "nota" : "");
  }
  EXPECT_EQ(Filas("SELECT ARTICULO, FACTOR, NOTA FROM PRUEBA_LIN_V WHERE " + Clave(40)), (TFilas{{"A", "2.5", "nota"}}));
  EXPECT_EQ(Filas("SELECT ARTICULO, FACTORC FROM PRUEBA_LIN_C WHERE " + Clave(41)), (TFilas{{"A", "2.5"}}));
  // The purchase document's values are found in the table that the sales side uses as well.
  EXPECT_EQ(Filas("SELECT NUM_LIN, VALOR FROM PRUEBA_VAL WHERE " + Clave(41)), (TFilas{{"0", "A1"}, {"0", "A2"}}));
}

TEST_F(DocumentoDeclaradoTest, ARepeatedGroupIsThreeColumnsBothWays) {
  TDocumentoMuestra doc;
  Nueva(doc, 50, {}).Datos().Bases = {1.5, 2.25, -3};
  doc.Guardar(Sql());
  EXPECT_EQ(Filas("SELECT BASE1, BASE2, BASE3 FROM PRUEBA_DOC WHERE " + Clave(50)), (TFilas{{"1.5", "2.25", "-3"}}));
  // Just the middle column is changed behind the object's back, so the load shows which element
  // each column fills: 1.5, 7, -3.
  Exec("UPDATE PRUEBA_DOC SET BASE2 = 7 WHERE " + Clave(50));
  TDocumentoMuestra leido;
  ASSERT_EQ(Cargar(leido, 50), 1);
  EXPECT_EQ(leido.Datos().Bases, (std::array<double, 3>{1.5, 7, -3}));
}

// Synchronisation of the lines ----------------------------------------------------------

struct TCasoSincronizacion {
  // One starting set of stored lines, one change to the loaded document, and the rows expected in
  // three tables after the save.
  const char* nombre;
  std::vector<std::pair<int, std::string>> guardadas;  // NUM_LIN, article
  std::function<void(TDocumentoMuestra&)> cambio;      // on the loaded document
  TFilas lineas, valores, vinculadas;
};

TEST_F(DocumentoDeclaradoTest, TheLinesAreSynchronisedByPositionWithTheRowsThatNameThem) {
  using L = TConjuntoDetalle<TLineaMuestra>;
  // The expected numbers are always 0, 1, 2 and so on, by position. Linked rows come from the
  // stored lines alone, so in the second case the added line C brings none and the list stops at
  // 1.
  const TCasoSincronizacion casos[] = {
      {"the empty list", {{0, "A"}, {1, "B"}}, [](TDocumentoMuestra& d) { d.Lineas().Limpiar(); }, {}, {}, {}},
      {"0, 1, 2 with 0 and 1 stored",
       {{0, "A"}, {1, "B"}},
       [](TDocumentoMuestra& d) { Agregar(d, "C"); },
       {{"0", "A"}, {"1", "B"}, {"2", "C"}},
       {{"0", "A1"}, {"0", "A2"}, {"1", "B1"}, {"1", "B2"}, {"2", "C1"}, {"2", "C2"}},
       {{"N", "0"}, {"N", "1"}, {"S", "0"}, {"S", "1"}}},
      {"the middle line removed: its linked rows go, the last line's follow it",
       {{0, "A"}, {1, "B"}, {2, "C"}},
       [](TDocumentoMuestra& d) { d.Lineas().Extraer(1); },
       {{"0", "A"}, {"1", "C"}},
       {{"0", "A1"}, {"0", "A2"}, {"1", "C1"}, {"1", "C2"}},
       {{"N", "0"}, {"N", "1"}, {"S", "0"}, {"S", "1"}}},
      {"the lines reordered",
       {{0, "A"}, {1, "B"}, {2, "C"}},
       [](TDocumentoMuestra& d) { d.Lineas().Mover(2, 0); },
       {{"0", "C"}, {"1", "A"}, {"2", "B"}},
       {{"0", "C1"}, {"0", "C2"}, {"1", "A1"}, {"1", "A2"}, {"2", "B1"}, {"2", "B2"}},
       {{"N", "0"}, {"N", "1"}, {"N", "2"}, {"S", "0"}, {"S", "1"}, {"S", "2"}}},
      {"lines stored as 7, 3, 9 come back 0, 1, 2 in their order",
       {{7, "A"}, {3, "B"}, {9, "C"}},
       [](TDocumentoMuestra&) {},
       {{"0", "B"}, {"1", "A"}, {"2", "C"}},
       {{"0", "B1"}, {"0", "B2"}, {"1", "A1"}, {"1", "A2"}, {"2", "C1"}, {"2", "C2"}},
       {{"N", "0"}, {"N", "1"}, {"N", "2"}, {"S", "0"}, {"S", "1"}, {"S", "2"}}},
      {"every other line of five removed",
       {{0, "A"}, {1, "B"}, {2, "C"}, {3, "D"}, {4, "E"}},
       [](TDocumentoMuestra& d) {
         // Removed from the highest index down, so that the lower indexes still mean the same
         // lines. Of A to E, B and D remain.
         for (int i : {4, 2, 0}) d.Lineas().Extraer(i);
       },
       {{"0", "B"}, {"1", "D"}},
       {{"0", "B1"}, {"0", "B2"}, {"1", "D1"}, {"1", "D2"}},
       {{"N", "0"}, {"N", "1"}, {"S", "0"}, {"S", "1"}}},
      {"five lines reversed",
       {{0, "A"}, {1, "B"}, {2, "C"}, {3, "D"}, {4, "E"}},
       [](TDocumentoMuestra& d) {
         L& l = d.Lineas();
         // Moving the last line to position i each time reverses the list: ABCDE, EABCD, EDABC,
         // EDCAB, EDCBA.
         for (int i = 0; i < 4; ++i) l.Mover(4, i);
       },
       {{"0", "E"}, {"1", "D"}, {"2", "C"}, {"3", "B"}, {"4", "A"}},
       {{"0", "E1"}, {"0", "E2"}, {"1", "D1"}, {"1", "D2"}, {"2", "C1"}, {"2", "C2"}, {"3", "B1"}, {"3", "B2"},
        {"4", "A1"}, {"4", "A2"}},
       {{"N", "0"}, {"N", "1"}, {"N", "2"}, {"N", "3"}, {"N", "4"}, {"S", "0"}, {"S", "1"}, {"S", "2"}, {"S", "3"},
        {"S", "4"}}},
  };
  int numero = 100;
  for (const TCasoSincronizacion& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    // Each case gets its own document number, from 101 on, so no case sees the rows of another.
    ++numero;
    Guardado(numero, caso.guardadas);
    TDocumentoMuestra doc;
    ASSERT_EQ(Cargar(doc, numero), 1);
    // The change is made on a loaded document, whose lines know the number they were stored under.
    // That is what lets the save tell a moved line from a new one.
    caso.cambio(doc);
    doc.Guardar(Sql());
    EXPECT_EQ(Lineas(numero), caso.lineas);
    EXPECT_EQ(Valores(numero), caso.valores);
    EXPECT_EQ(Vinculadas(numero), caso.vinculadas);
  }
}

TEST_F(DocumentoDeclaradoTest, EachMovedLineTakesItsOwnLinkedRows) {
  Guardado(130, {{0, "A"}, {1, "B"}, {2, "C"}});
  // Tell the rows apart: the other document's line is 10 + the line's number.
  Exec("UPDATE PRUEBA_REF SET NUM_LIN = 10 + NUM_LIN_REF WHERE NUMERO_ = 901 AND NUMERO_REF = 130");
  // Now both roles of a line carry the same mark: A has 10, B has 11 and C has 12, whatever number
  // the line takes later.
  Exec("UPDATE PRUEBA_REF SET NUM_LIN_REF = 10 + NUM_LIN WHERE " + Clave(130));
  TDocumentoMuestra doc;
  ASSERT_EQ(Cargar(doc, 130), 1);
  doc.Lineas().Extraer(0);  // B, C
  doc.Lineas().Mover(1, 0);  // C, B
  doc.Guardar(Sql());
  EXPECT_EQ(Lineas(130), (TFilas{{"0", "C"}, {"1", "B"}}));
  EXPECT_EQ(Filas("SELECT NUM_LIN, NUM_LIN_REF FROM PRUEBA_REF WHERE " + Clave(130) + " ORDER BY 1"),
            (TFilas{{"0", "12"}, {"1", "11"}}));
  // The same check for the rows that belong to document 901: their reference follows the line,
  // while their own number stays.
  EXPECT_EQ(Filas("SELECT NUM_LIN_REF, NUM_LIN FROM PRUEBA_REF WHERE NUMERO_ = 901 AND NUMERO_REF = 130 ORDER BY 1"),
            (TFilas{{"0", "12"}, {"1", "11"}}));
  // A is the single line traced as removed, so moving B and C is not treated as deleting and
  // inserting them.
  EXPECT_EQ(Filas("SELECT QUE, ARTICULO FROM PRUEBA_TRAZA"), (TFilas{{"eliminada", "A"}}))
      << "the removed line's hook saw it as stored";
}

// The half-read rule --------------------------------------------------------------------

TEST_F(DocumentoDeclaradoTest, ADocumentReadOnlyInPartLoadsMarkedAndIsNeverWritten) {
  Guardado(60, {{0, "A"}, {1, "B"}});
  Guardado(61, {{0, "A"}, {1, "B"}});
  // Document 60 has an unreadable amount in its header and 61 an unreadable quantity in its second
  // line. Either is enough to mark the whole document.
  Exec("UPDATE PRUEBA_DOC SET IMPORTETOTAL = 'x' WHERE " + Clave(60));
  Exec("UPDATE PRUEBA_LIN_V SET CANTIDAD = 'y' WHERE NUM_LIN = 1 AND " + Clave(61));
  for (int numero : {60, 61}) {
    SCOPED_TRACE(numero);
    TDocumentoMuestra doc;
    // A value that cannot be read does not make the load fail. It answers 1 and leaves the reason
    // in GetErrorLectura, so the caller has to look there.
    ASSERT_EQ(Cargar(doc, numero), 1);
    EXPECT_NE(doc.GetErrorLectura(), "");
    EXPECT_EQ(doc.Lineas().GetCount(), 2) << "the rest is read";
    const TFilas antes = Filas("SELECT COUNT(*) FROM PRUEBA_LIN_V WHERE " + Clave(numero));
    doc.Datos().Nombre = "cambiado";
    // Read after the counting query above, so that query is not included. The five refusals below
    // must leave this counter unchanged.
    const std::uint64_t sentencias = SentenciasEjecutadas();
    EXPECT_THROW(doc.Modificar(Sql()), std::runtime_error);
    EXPECT_THROW(doc.Eliminar(Sql()), std::runtime_error);
    EXPECT_THROW(doc.EliminarLineas(Sql()), std::runtime_error);
    EXPECT_THROW(doc.ActualizarStock(Sql()), std::runtime_error);
    EXPECT_THROW(doc.DeshacerStock(Sql()), std::runtime_error);
    EXPECT_EQ(SentenciasEjecutadas(), sentencias) << "nothing ran";
    // The name changed in memory did not reach the row, which still has the one it was stored
    // with.
    EXPECT_EQ(Filas("SELECT NOMBRE FROM PRUEBA_DOC WHERE " + Clave(numero)), (TFilas{{"Ana"}}));
    EXPECT_EQ(Filas("SELECT COUNT(*) FROM PRUEBA_LIN_V WHERE " + Clave(numero)), antes);
  }
}

// Numbering, the sequence and transactions ---------------------------------------------

TEST_F(DocumentoDeclaradoTest, NumberZeroTakesTheFirstFreeNumberAndAnOwnNumberIsKept) {
  Exec("UPDATE SERIE SET SIGORDENREPARACION = 3 WHERE SERIE_ = " + std::to_string(kSerie));
  // The numbers are searched in the kind's own table, among the rows of its
  // series and type: another type's and another kind's do not count.
  for (int usado : {3, 4, 6}) Exec("INSERT INTO PRUEBA_DOC (TIPO_, SERIE_, NUMERO_) VALUES (24, 77, " + std::to_string(usado) + ")");
  // Another type has number 5 in the same table, and the next line puts a 5 in another kind's
  // table. Neither may stop this document from taking 5.
  Exec("INSERT INTO PRUEBA_DOC (TIPO_, SERIE_, NUMERO_) VALUES (25, 77, 5)");
  Exec("INSERT INTO ORDEN_REPARACION (TIPO_, SERIE_, NUMERO_) VALUES (24, 77, 5)");
  TDocumentoMuestra nuevo;
  Nueva(nuevo, 0, {"A"});
  nuevo.Guardar(Sql());
  EXPECT_EQ(nuevo.Datos().Numero, 5);
  // The counter goes to the number after the one given, even though 6 is already used. Passing
  // over it is left to the next search.
  EXPECT_EQ(Filas("SELECT SIGORDENREPARACION FROM SERIE WHERE SERIE_ = 77"), (TFilas{{"6"}}));
  EXPECT_EQ(Lineas(5), (TFilas{{"0", "A"}}));

  TDocumentoMuestra propio;
  Nueva(propio, 90, {});
  propio.Guardar(Sql());
  EXPECT_EQ(propio.Datos().Numero, 90);
  // A document that brings its own number, 90, does not touch the counter, which stays at 6.
  EXPECT_EQ(Filas("SELECT SIGORDENREPARACION FROM SERIE WHERE SERIE_ = 77"), (TFilas{{"6"}})) << "no counter moves";
}

TEST_F(DocumentoDeclaradoTest, ASaveFailingAtItsThirdLineLeavesNothingAfterTheRollback) {
  TDocumentoMuestra doc;
  // The third article is too long for its column, so the engine raises its error when the header
  // and two lines have already been sent.
  Nueva(doc, 0, {"A", "B", "demasiado largo"});
  doc.GetFicheros()->Agregar(std::make_unique<TFicheroAdjunto>()).SetPath("a.pdf");
  // The counter is read before the save, because the save moves it before it fails.
  const TFilas contador = Filas("SELECT SIGORDENREPARACION FROM SERIE WHERE SERIE_ = 77");
  EXPECT_THROW(doc.Guardar(Sql()), EIBError);
  // What is promised is the state after the rollback: no header, lines, values, links or files,
  // and the counter as it was.
  Deshacer();
  for (const char* tabla : {"PRUEBA_DOC", "PRUEBA_LIN_V", "PRUEBA_VAL", "PRUEBA_REF", "PRUEBA_FICHERO"})
    EXPECT_EQ(Filas(std::string("SELECT COUNT(*) FROM ") + tabla), (TFilas{{"0"}})) << tabla;
  EXPECT_EQ(Filas("SELECT SIGORDENREPARACION FROM SERIE WHERE SERIE_ = 77"), contador);
}

TEST_F(DocumentoDeclaradoTest, ARefusingCheckRaisesBeforeANumberIsTaken) {
  TDocumentoMuestra doc;
  // This member of the sample kind makes its own check refuse the save. The number stays at 0 and
  // no statement runs, so a refused document uses up no number.
  Nueva(doc, 0, {"A"}).rechazar = true;
  const std::uint64_t sentencias = SentenciasEjecutadas();
  EXPECT_THROW(doc.Guardar(Sql()), std::runtime_error);
  EXPECT_EQ(SentenciasEjecutadas(), sentencias);
  EXPECT_EQ(doc.Datos().Numero, 0);
}

TEST_F(DocumentoDeclaradoTest, AnUpdateOfAHeaderThatIsNotStoredWritesNothingElse) {
  TDocumentoMuestra doc;
  Nueva(doc, 70, {"A"});
  doc.GetFicheros()->Agregar(std::make_unique<TFicheroAdjunto>()).SetPath("a.pdf");
  // Makes the document pass for a stored one, so the update is tried and finds no header.
  doc.SetNuevo(false);
  // An update that touches no header row stops there. Without that rule it would leave lines and
  // files that belong to no document.
  EXPECT_EQ(doc.Modificar(Sql()), 0);
  for (const char* tabla : {"PRUEBA_DOC", "PRUEBA_LIN_V", "PRUEBA_VAL", "PRUEBA_FICHERO"})
    EXPECT_EQ(Filas(std::string("SELECT COUNT(*) FROM ") + tabla), (TFilas{{"0"}})) << tabla;
}

TEST_F(DocumentoDeclaradoTest, EveryWriteEndsTheEditingAndGuardarAnswersWhatItRan) {
  // What a kind that keeps the sequence's end gets: each write, found or not,
  // but an update of no row, leaves the document not new, not modified and
  // notified once.
  struct TPaso {
    // One write in the life of a document: what it runs, the rows it answers, and whether it
    // leaves the editing finished.
    const char* nombre;
    std::function<int(TDocumentoMuestra&)> escribir;
    int filas;
    bool termina;
  };
  // The steps share one document and their order matters. The first inserts it, the fourth deletes
  // it, and the last two act on a document that is gone. There an update of no row leaves the
  // editing open, but a delete of no row ends it.
  const TPaso pasos[] = {
      {"Guardar of a new one inserts", [](TDocumentoMuestra& d) { return d.Guardar(Sql()); }, 1, true},
      {"Guardar of a stored one updates", [](TDocumentoMuestra& d) { return d.Guardar(Sql()); }, 1, true},
      {"Modificar", [](TDocumentoMuestra& d) { return d.Modificar(Sql()); }, 1, true},
      {"Eliminar", [](TDocumentoMuestra& d) { return d.Eliminar(Sql()); }, 1, true},
      {"Guardar of one no longer stored", [](TDocumentoMuestra& d) { return d.Guardar(Sql()); }, 0, false},
      {"Eliminar of one no longer stored", [](TDocumentoMuestra& d) { return d.Eliminar(Sql()); }, 0, true},
  };
  TDocumentoMuestra doc;
  Nueva(doc, 72, {"A"});
  int cambios = 0;
  doc.SetOnCambio([&](TDocumento*) { ++cambios; });
  for (const TPaso& paso : pasos) {
    SCOPED_TRACE(paso.nombre);
    // Kept because an update that finds nothing must leave the document's newness as it was.
    const bool nuevo = doc.GetNuevo();
    doc.SetModificado(true);
    // Set to zero after marking the document as modified, so that just the notifications of the
    // write itself are counted.
    cambios = 0;
    EXPECT_EQ(paso.escribir(doc), paso.filas);
    EXPECT_EQ(doc.GetNuevo(), paso.termina ? false : nuevo);
    EXPECT_EQ(doc.GetModificado(), !paso.termina);
    EXPECT_EQ(cambios, paso.termina ? 1 : 0);
  }
}

TEST_F(DocumentoDeclaradoTest, WithoutAnActiveTransactionNothingRuns) {
  Deshacer();
  // From here on no transaction is active, which is the state that the operations below must
  // refuse.
  db_->Transaction().Rollback();
  TDocumentoMuestra doc;
  Nueva(doc, 71, {"A"});
  for (const auto& op : std::vector<std::function<void()>>{[&] { doc.Guardar(Sql()); },
                                                          [&] { doc.Insertar(Sql()); },
                                                          [&] { doc.Modificar(Sql()); },
                                                          [&] { doc.Eliminar(Sql()); },
                                                          [&] { doc.Bloquear(Query()); }}) {
    try {
      op();
      // Reached just when the operation did not throw, since the exception would have left the try
      // block.
      ADD_FAILURE() << "ran without a transaction";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "La transacción no está activa");
    }
  }
  // Leaves a transaction active again after the test has ended the earlier one.
  db_->Transaction().StartTransaction();
}

TEST_F(DocumentoDeclaradoTest, DeletingADocumentTakesItsLinesChildrenLinkedRowsAndFiles) {
  TDocumentoMuestra doc;
  Nueva(doc, 80, {"A", "B"});
  doc.GetFicheros()->Agregar(std::make_unique<TFicheroAdjunto>()).SetPath("a.pdf");
  doc.Guardar(Sql());
  // Line C is added with SQL after the save, together with its linked rows in both roles. The
  // object doc does not know it, so the document is loaded again before deleting.
  LineaGuardada(80, 2, "C");
  Exec("INSERT INTO PRUEBA_REF VALUES (24, 77, 902, 1, 24, 77, 80, 0, 'N')");  // not a link: ES_REF is N
  TDocumentoMuestra cargado;
  ASSERT_EQ(Cargar(cargado, 80), 1);
  EXPECT_EQ(cargado.Eliminar(Sql()), 1);
  for (const char* tabla : {"PRUEBA_DOC", "PRUEBA_LIN_V", "PRUEBA_VAL", "PRUEBA_FICHERO"})
    EXPECT_EQ(Filas(std::string("SELECT COUNT(*) FROM ") + tabla + " WHERE " + Clave(80)), (TFilas{{"0"}})) << tabla;
  // The links of line C are gone in both roles. The row of document 902 also points at this
  // document, but its flag is N, so it is not a link and stays.
  EXPECT_EQ(Filas("SELECT NUMERO_, NUMERO_REF, ES_REF FROM PRUEBA_REF"), (TFilas{{"902", "80", "N"}}));
  // The removal hook ran for each of the three lines, including the one stored with SQL.
  EXPECT_EQ(Filas("SELECT QUE, ARTICULO FROM PRUEBA_TRAZA ORDER BY ARTICULO"),
            (TFilas{{"eliminada", "A"}, {"eliminada", "B"}, {"eliminada", "C"}}));
}

TEST_F(DocumentoDeclaradoTest, TheStockWalkGoesOverTheLinesBothWays) {
  TDocumentoMuestra doc;
  // The quantities differ, 2 and 3, so the trace shows which line each movement comes from.
  Nueva(doc, 85, {"A", "B"}).Lineas().GetItem(1).Datos().Cantidad = 3;
  doc.ActualizarStock(Sql());
  // Undoing walks the lines in the same order, not backwards, with the sign of each quantity
  // changed.
  doc.DeshacerStock(Sql());
  EXPECT_EQ(Filas("SELECT QUE, ARTICULO, CANTIDAD FROM PRUEBA_TRAZA"),
            (TFilas{{"stock", "A", "2"}, {"stock", "B", "3"}, {"stock", "A", "-2"}, {"stock", "B", "-3"}}));
}

// The single load of a kind with attachments reads them with nothing of its own,
// in one statement past its header and lines; a number not stored reads nothing.
TEST_F(DocumentoDeclaradoTest, ASingleLoadReadsTheAttachmentsWithTheHeaderAndLines) {
  TDocumentoMuestra doc;
  Nueva(doc, 90, {"A"});
  doc.GetFicheros()->Agregar(std::make_unique<TFicheroAdjunto>()).SetPath("a.pdf");
  doc.GetFicheros()->Agregar(std::make_unique<TFicheroAdjunto>()).SetPath("b.pdf");
  doc.Guardar(Sql());
  TDocumentoMuestra cargado;
  std::uint64_t antes = SentenciasEjecutadas();
  ASSERT_EQ(Cargar(cargado, 90), 1);
  // Two attachments are read by one statement, so the number of statements does not grow with the
  // files.
  EXPECT_EQ(SentenciasEjecutadas() - antes, 4u) << "header, lines, values, attachments";
  ASSERT_EQ(cargado.GetFicheros()->GetCount(), 2);
  EXPECT_EQ(cargado.GetFicheros()->GetItem(1).GetPath(), "b.pdf");
  EXPECT_TRUE(cargado.GetFicheros()->GetCargado());
  EXPECT_EQ(cargado.Lineas().GetCount(), 1);

  TDocumentoMuestra ausente;
  antes = SentenciasEjecutadas();
  EXPECT_EQ(Cargar(ausente, 91), 0);
  EXPECT_EQ(SentenciasEjecutadas() - antes, 1u) << "the header alone";
  // GetCargado tells attachments that were not read from a document that has none: here nothing
  // was read.
  EXPECT_FALSE(ausente.GetFicheros()->GetCargado());
}

// The sample kind under a declaration of the test's (its own with more words).
class TMuestraDeclarada : public TDocumentoMuestra {
 public:
  // Just a reference to the declaration is kept, so it must live longer than the documents made
  // with it.
  explicit TMuestraDeclarada(const TDeclaracionDocumento& declaracion) : FDeclaracion(declaracion) {}
  // This override is how the given declaration replaces the sample's own in the loads.
  const TDeclaracionDocumento* DeclaracionDocumento() const override { return &FDeclaracion; }

 private:
  const TDeclaracionDocumento& FDeclaracion;
};

// A key whose header is gone reads what its kind declares of it and never the
// extras; a stored header reads its extras right after its own values.
TEST_F(DocumentoDeclaradoTest, AKeyWithoutAHeaderReadsWhatItsKindDeclaresOfIt) {
  TDocumentoMuestra guardado;
  Nueva(guardado, 95, {"A", "B"});
  guardado.GetFicheros()->Agregar(std::make_unique<TFicheroAdjunto>()).SetPath("a.pdf");
  guardado.Guardar(Sql());
  TDocumentoMuestra conCabecera;
  Nueva(conCabecera, 96, {"C"});
  conCabecera.Guardar(Sql());
  // Document 95 loses its header alone. Its two lines, their values and its file are still stored.
  Exec("DELETE FROM PRUEBA_DOC WHERE " + Clave(95));

  struct TCaso {
    // What the kind declares should be read when the header is missing, followed by the state
    // expected after such a load.
    TSinCabecera sinCabecera;
    bool nuevo;
    int lineas;  // the document held one line before the load
    int ficheros;
    std::uint64_t sentencias;
  };
  // Nada stops at the header: one statement, line X kept and the document still new. Ficheros adds
  // one statement and drops X. DetallesYFicheros reads the header, lines, values and files in four
  // and finds the two stored lines.
  for (const TCaso& c : {TCaso{TSinCabecera::Nada, true, 1, 0, 1}, TCaso{TSinCabecera::Ficheros, false, 0, 1, 2},
                         TCaso{TSinCabecera::DetallesYFicheros, false, 2, 1, 4}}) {
    SCOPED_TRACE(static_cast<int>(c.sinCabecera));
    std::vector<std::string> extras;
    // The declaration is built anew for each case and includes the sample's columns, so the cases
    // differ just in what they declare for a missing header.
    auto declaracion = TRegistroDocumento<TDocumentoMuestra>({.nombre = "Muestra"}, "PRUEBA_DOC");
    declaracion.Incluir(TDocumentoMuestra::Declaracion())
        .SinCabecera(c.sinCabecera)
        .Extras([&extras](TIBQuery&, std::span<TDocumentoMuestra* const> documentos) {
          // The name and the number of lines are noted at the moment of the call, which shows how
          // far the load had got.
          for (TDocumentoMuestra* d : documentos)
            extras.push_back(d->Datos().Nombre + " " + std::to_string(d->Lineas().GetCount()));
        });
    TMuestraDeclarada ausente(declaracion);
    Agregar(ausente, "X");
    const std::uint64_t antes = SentenciasEjecutadas();
    EXPECT_EQ(Cargar(ausente, 95), 0);
    EXPECT_EQ(SentenciasEjecutadas() - antes, c.sentencias);
    EXPECT_EQ(ausente.GetNuevo(), c.nuevo);
    EXPECT_FALSE(ausente.GetModificado());
    EXPECT_EQ(ausente.Lineas().GetCount(), c.lineas);
    EXPECT_EQ(ausente.GetFicheros()->GetCount(), c.ficheros);
    EXPECT_EQ(ausente.Datos().Nombre, "") << "no header read";
    EXPECT_TRUE(extras.empty());

    TMuestraDeclarada hallado(declaracion);
    ASSERT_EQ(Cargar(hallado, 96), 1);
    // The name is already there and the count is 0, although the document ends with one line.
    // Extras therefore cannot count on the lines.
    EXPECT_EQ(extras, std::vector<std::string>{"Ana 0"}) << "right after the header, before the lines";
    EXPECT_EQ(hallado.Lineas().GetCount(), 1);
  }
}

// The page load -------------------------------------------------------------------------

TEST_F(DocumentoDeclaradoTest, APageEqualsItsSingleLoadsInAFixedNumberOfStatements) {
  // Fifty documents with n % 4 lines: 200 has none, 201 has one and 203 has three. The page has to
  // hand each line to the right document, including those without lines.
  for (int n = 200; n < 250; ++n) {
    Guardado(n, {});
    for (int l = 0; l < n % 4; ++l) LineaGuardada(n, l, std::string(1, static_cast<char>('A' + l)));
  }
  // One document on the page cannot be read in full, to check that a page marks it as a single
  // load does and still loads the others.
  Exec("UPDATE PRUEBA_DOC SET IMPORTETOTAL = 'x' WHERE " + Clave(210));
  // Null values are a case of their own: the page and the single load must give the same result
  // for them.
  Exec("UPDATE PRUEBA_VAL SET VALOR = NULL WHERE " + Clave(203));
  // The end of the range is left out, so 200 to 250 is fifty documents.
  const auto pagina = [](int desde, int hasta) {
    TConsulta c;
    c.Linea("SELECT * FROM PRUEBA_DOC WHERE TIPO_ = 24 AND SERIE_ = :? AND NUMERO_ >= :? AND NUMERO_ < :?",
            {TValorSQL::Entero(kSerie), TValorSQL::Entero(desde), TValorSQL::Entero(hasta)});
    // The order matters to the test, which takes position i of the result as document 200 + i.
    c.Linea(" ORDER BY NUMERO_");
    return c;
  };
  std::uint64_t antes = SentenciasEjecutadas();
  const auto documentos = CargarDocumentos<TDocumentoMuestra>(Query(), pagina(200, 250));
  EXPECT_EQ(SentenciasEjecutadas() - antes, 4u) << "headers, lines, values, attachments";
  antes = SentenciasEjecutadas();
  // Five documents cost the same four statements as fifty, so none of them is run per document.
  CargarDocumentos<TDocumentoMuestra>(Query(), pagina(200, 205));
  EXPECT_EQ(SentenciasEjecutadas() - antes, 4u) << "whatever the page size";

  ASSERT_EQ(documentos.size(), 50u);
  for (int i = 0; i < 50; ++i) {
    SCOPED_TRACE(200 + i);
    const TDocumentoMuestra& p = *documentos[static_cast<std::size_t>(i)];
    TDocumentoMuestra uno;
    ASSERT_EQ(Cargar(uno, 200 + i), 1);
    EXPECT_EQ(p.Datos().Numero, uno.Datos().Numero);
    EXPECT_EQ(p.Datos().Nombre, uno.Datos().Nombre);
    EXPECT_EQ(p.Datos().ImporteTotal, uno.Datos().ImporteTotal);
    EXPECT_EQ(p.GetErrorLectura(), uno.GetErrorLectura());
    EXPECT_EQ(p.GetNuevo(), uno.GetNuevo());
    ASSERT_EQ(p.Lineas().GetCount(), uno.Lineas().GetCount());
    for (int l = 0; l < p.Lineas().GetCount(); ++l) {
      const TLineaMuestra& a = p.Lineas().GetItem(l);
      const TLineaMuestra& b = uno.Lineas().GetItem(l);
      EXPECT_EQ(a.Datos().Articulo, b.Datos().Articulo);
      // Besides its position, the number a line is stored under has to match, because a later save
      // moves the stored rows starting from it.
      EXPECT_EQ(p.Lineas().NumeroGuardado(l), uno.Lineas().NumeroGuardado(l));
      ASSERT_EQ(a.Valores().GetCount(), 2);
      for (int v = 0; v < 2; ++v)
        EXPECT_EQ(a.Valores().GetItem(v).Datos().Valor,
                  b.Valores().GetItem(v).Datos().Valor);
    }
  }
  // Position 10 is document 210, the one with the unreadable amount.
  EXPECT_NE(documentos[10]->GetErrorLectura(), "");
}

TEST_F(DocumentoDeclaradoTest, APageCarriesTheAttachmentsOfTheDocumentsThatHaveThem) {
  // 260 none, 261 one, 262 two; 263 shares none of their rows.
  for (int n = 260; n < 264; ++n) {
    TDocumentoMuestra doc;
    Nueva(doc, n, {"A"});
    // The number of files is n - 260, and 263 is kept out of the rule. Each path names its
    // document, so 262 has 262-0 and 262-1 and a file given to the wrong one would show.
    for (int f = 0; f < n - 260 && n < 263; ++f)
      doc.GetFicheros()->Agregar(std::make_unique<TFicheroAdjunto>()).SetPath(std::to_string(n) + "-" + std::to_string(f));
    doc.Guardar(Sql());
  }
  TConsulta c;
  c.Linea("SELECT * FROM PRUEBA_DOC WHERE TIPO_ = 24 AND SERIE_ = :? AND NUMERO_ >= 260 AND NUMERO_ < 264",
          {TValorSQL::Entero(kSerie)});
  c.Linea(" ORDER BY NUMERO_");
  const auto documentos = CargarDocumentos<TDocumentoMuestra>(Query(), c);
  ASSERT_EQ(documentos.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(260 + i);
    const TConjuntoFicherosAdjuntos& ficheros = *documentos[static_cast<std::size_t>(i)]->GetFicheros();
    // Loaded is true even for the documents without files: the page did look for them.
    EXPECT_TRUE(ficheros.GetCargado());
    // Filling the list from the database does not count as a change to it.
    EXPECT_FALSE(ficheros.GetCambiado());
    std::vector<std::string> paths;
    for (int f = 0; f < ficheros.GetCount(); ++f) paths.push_back(ficheros.GetItem(f).GetPath());
    // The order of the files is not part of this check, so they are sorted before comparing.
    std::sort(paths.begin(), paths.end());
    std::vector<std::string> esperados;
    for (int f = 0; f < i && i < 3; ++f) esperados.push_back(std::to_string(260 + i) + "-" + std::to_string(f));
    EXPECT_EQ(paths, esperados);
  }
}

// Locks ---------------------------------------------------------------------------------

TEST_F(DocumentoDeclaradoTest, OfTwoWritersOfOneDocumentOneWinsWholeAndTheOtherFailsAtOnce) {
  Guardado(300, {{0, "A"}, {1, "B"}});
  // The other connection works in a transaction of its own, so the document has to be committed
  // before that one can see it.
  db_->Transaction().Commit();
  db_->Transaction().StartTransaction();
  TOtraConexion otra(*db_);
  TDocumentoMuestra primero, segundo;
  primero.GetSerie().Datos().Serie = segundo.GetSerie().Datos().Serie = kSerie;
  primero.Datos().Numero = segundo.Datos().Numero = 300;
  // Bloquear both locks and loads: the object had just its key, and after the call it has its two
  // lines.
  ASSERT_EQ(primero.Bloquear(Query()), 1);
  EXPECT_EQ(primero.Lineas().GetCount(), 2) << "locked, then loaded";
  std::vector<std::string> avisos;
  try {
    // Collects the warnings just while this object lives, that is, during the second writer's
    // attempt.
    TAmbitoAvisos ambito([&](TNivelLog, const std::string& m) { avisos.push_back(m); });
    segundo.Bloquear(otra.query);
    ADD_FAILURE() << "the second writer should fail at once";
  } catch (const EDocumentoOcupado& e) {
    // The user's message is fixed and says nothing of the engine's error, which goes to the
    // warning checked below.
    EXPECT_STREQ(e.what(), "El registro está siendo modificado por otra operación. Vuelva a intentarlo.");
  }
  ASSERT_EQ(avisos.size(), 1u);
  // With position 0, rfind answers 0 just when the text starts with the prefix, which includes the
  // full key: type, series and number.
  EXPECT_EQ(avisos[0].rfind("Documento de muestra 24/77/300 bloqueado: ", 0), 0u) << avisos[0];
  EXPECT_NE(avisos[0].find("lock"), std::string::npos) << "the engine's text, in the log only: " << avisos[0];
  otra.transaccion.Rollback();
  primero.Lineas().Limpiar();
  Agregar(primero, "X");
  primero.Guardar(Sql());
  // This save is committed, not undone, to check what a later transaction sees: the whole work of
  // the first writer and nothing of the second.
  db_->Transaction().Commit();

  db_->Transaction().StartTransaction();
  EXPECT_EQ(Lineas(300), (TFilas{{"0", "X"}}));
  EXPECT_EQ(Valores(300), (TFilas{{"0", "X1"}, {"0", "X2"}}));
  // Committed rows survive the rollback of the test, and other tests expect these tables to be
  // empty, so they are deleted here and the deletion committed.
  for (const char* tabla : {"PRUEBA_REF", "PRUEBA_VAL", "PRUEBA_LIN_V", "PRUEBA_DOC", "PRUEBA_TRAZA"})
    Exec(std::string("DELETE FROM ") + tabla);
  db_->Transaction().Commit();
  db_->Transaction().StartTransaction();
}

TEST_F(DocumentoDeclaradoTest, LockingWhatIsNotStoredAnswersZeroAndLocksNothing) {
  TDocumentoMuestra doc;
  doc.GetSerie().Datos().Serie = kSerie;
  doc.Datos().Numero = 999;
  doc.Datos().Nombre = "sin cargar";
  EXPECT_EQ(doc.Bloquear(Query()), 0);
  // Nothing was found, so nothing was loaded either: the object keeps what it had.
  EXPECT_EQ(doc.Datos().Nombre, "sin cargar");

  // A declared record locks the same way.
  TSerie serie;
  serie.Datos().Serie = 9999;
  EXPECT_EQ(serie.Bloquear(Query()), 0);
}

TEST_F(DocumentoDeclaradoTest, ADeclaredRecordLockedByOneTransactionIsRefusedToAnother) {
  TOtraConexion otra(*db_);
  TSerie mia, suya;
  mia.Datos().Serie = suya.Datos().Serie = kSerie;
  ASSERT_EQ(mia.Bloquear(Query()), 1);
  // The lock of a record loads it as well, as it does with a document, and the counter read is the
  // one of the set-up.
  EXPECT_EQ(mia.Datos().Contador(TContadorSerie::SigOrdenReparacion), 1) << "loaded";
  // A record in use is refused with ERegistroOcupado, while a document has EDocumentoOcupado.
  EXPECT_THROW(suya.Bloquear(otra.query), ERegistroOcupado);
  otra.transaccion.Rollback();
}

TEST_F(DocumentoDeclaradoTest, TwoSavesNumberingOneSeriesGetTwoNumbersOrOneCleanRefusal) {
  db_->Transaction().Commit();
  db_->Transaction().StartTransaction();
  TOtraConexion otra(*db_);
  TDocumentoMuestra uno, dos;
  Nueva(uno, 0, {"A"});
  Nueva(dos, 0, {"B"});
  // This save takes its number and is not committed, so its transaction still holds the series
  // when the second save comes.
  uno.Guardar(Sql());
  // The second save is refused instead of waiting or taking the same number. The caller can try
  // again once the first has ended.
  EXPECT_THROW(dos.Guardar(otra.sql), ESerieOcupada);
  otra.transaccion.Rollback();
  db_->Transaction().Rollback();
  db_->Transaction().StartTransaction();
}

// A save that locked its series through its memo (TLecturasGuardado::BloquearSerie)
// numbers from the counter as the lock found it, a number another save committed
// meanwhile included, without locking the series again, and reads the series
// only when the memo had not read it before the lock. The mark lives with the
// memo: without it the next insert reads and locks the series as ever.
TEST_F(DocumentoDeclaradoTest, ASaveThatLockedItsSeriesNumbersFromTheCounterTheLockRead) {
  Deshacer();
  // Kept to be restored at the end, because the other connection commits its changes to this
  // counter.
  const TFilas contador = Filas("SELECT SIGORDENREPARACION FROM SERIE WHERE SERIE_ = 77");
  // Counts the statements seen whose text contains the given piece.
  const auto serie = [](const TSentenciasVistas& vistas, const char* que) {
    return std::count_if(vistas.textos.begin(), vistas.textos.end(),
                         [&](const std::string& t) { return t.find(que) != std::string::npos; });
  };
  const struct {
    bool leidaAntes;
    std::int32_t numero;
    long lecturas;  // of the series inside the save
  } casos[] = {{true, 40, 0}, {false, 41, 1}};
  // If the memo had read the series before the lock, the save reads it no more. If not, it reads
  // it once. In both cases the number is the one the other connection committed.
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.leidaAntes ? "read before the lock" : "not read before the lock");
    TDocumentoMuestra doc;
    Nueva(doc, 0, {"A"});
    // The memo stays alive through the save below, since the mark that the series is locked is
    // kept in it.
    TLecturasGuardado lecturas(doc);
    if (caso.leidaAntes) {
      ASSERT_EQ(doc.ConsultarSerie(Query()), 1);
    }
    {
      // The other connection has to commit before the lock is asked for, or its pending update
      // would hold the series.
      TOtraConexion otra(*db_);
      otra.sql.SQL().SetText("UPDATE SERIE SET SIGORDENREPARACION = " + std::to_string(caso.numero) +
                             " WHERE SERIE_ = 77");
      otra.sql.ExecQuery();
      otra.transaccion.Commit();
    }
    lecturas.BloquearSerie(doc.GetSerie(), Query());
    const TSentenciasVistas bloqueada = SentenciasDe([&] { doc.Guardar(Sql()); });
    // In the first case the document had read the series before this counter was committed, so
    // getting 40 shows that the older reading was not used.
    EXPECT_EQ(doc.Datos().Numero, caso.numero);
    EXPECT_EQ(Filas("SELECT SIGORDENREPARACION FROM SERIE WHERE SERIE_ = 77"),
              (TFilas{{std::to_string(caso.numero + 1)}}));
    EXPECT_EQ(serie(bloqueada, "FROM SERIE"), caso.lecturas) << ::testing::PrintToString(bloqueada);
    EXPECT_EQ(serie(bloqueada, "WITH LOCK"), 0) << ::testing::PrintToString(bloqueada);
    // Undoes the save and lets go of the series, so that the other connection can update it in the
    // next case.
    Deshacer();
  }

  TDocumentoMuestra doc;
  Nueva(doc, 0, {"A"});
  const TSentenciasVistas otra = SentenciasDe([&] { doc.Insertar(Sql()); });
  // The second case committed 41 as the counter and its save was undone, so 41 is free for this
  // one.
  EXPECT_EQ(doc.Datos().Numero, 41);
  // Both statements match this text, the plain read and the lock, and the next check tells that
  // one of the two is the lock.
  EXPECT_EQ(serie(otra, "FROM SERIE WHERE SERIE_ = ?"), 2) << ::testing::PrintToString(otra);
  EXPECT_EQ(serie(otra, "WITH LOCK"), 1) << ::testing::PrintToString(otra);

  Deshacer();
  // The test's rollback would not undo what the other connection committed, so the counter is put
  // back here and committed.
  Exec("UPDATE SERIE SET SIGORDENREPARACION = " + contador[0][0] + " WHERE SERIE_ = 77");
  db_->Transaction().Commit();
  db_->Transaction().StartTransaction();
}

// Twins ----------------------------------------------------------------------------------

// What tells a twin is declared with the kind (.Gemelo) and names declared
// columns; a kind that includes another's declaration tells its twins as it does.
TEST_F(DocumentoDeclaradoTest, ATwinIsDeclaredWithTheKindAndTakenByTheKindsThatIncludeIt) {
  // Built from the base columns alone, so it starts without a twin and later has none to offer.
  auto sin = TRegistroDocumento<TDocumentoMuestra>({.nombre = "Sin gemelo"}, "PRUEBA_DOC");
  sin.Incluir(TMuestraBase::Columnas());
  EXPECT_EQ(sin.Gemelo(), nullptr);
  // Each wrong declaration is refused when it is made, and the kind is left without a twin instead
  // of with half of one.
  EXPECT_THROW(sin.Gemelo("FECHA", "NUMERO_", {.columnas = {"NO_DECLARADA"}}), std::logic_error);
  EXPECT_THROW(sin.Gemelo("NO_DECLARADA", "NUMERO_", {}), std::logic_error);
  EXPECT_THROW(sin.Gemelo(sin), std::logic_error);  // it declares none to take
  EXPECT_EQ(sin.Gemelo(), nullptr);

  const TGemeloDeclarado* declarado = TDocumentoMuestra::Declaracion().Gemelo();
  ASSERT_NE(declarado, nullptr);
  auto incluye = TRegistroDocumento<TDocumentoMuestra>({.nombre = "Incluye"}, "PRUEBA_DOC");
  incluye.Incluir(TDocumentoMuestra::Declaracion());
  // There are two ways to take a twin. Including the whole declaration brings it along, while this
  // kind declares the columns itself and then asks for the other's twin.
  auto como = TRegistroDocumento<TDocumentoMuestra>({.nombre = "Como"}, "PRUEBA_DOC");
  como.Incluir(TMuestraBase::Columnas())
      .Texto("NOMBRE", &TDatosMuestra::Nombre)
      .Gemelo(TDocumentoMuestra::Declaracion());
  for (const TDeclaracionDocumento* d : {static_cast<const TDeclaracionDocumento*>(&incluye),
                                         static_cast<const TDeclaracionDocumento*>(&como)}) {
    ASSERT_NE(d->Gemelo(), nullptr);
    EXPECT_EQ(d->Gemelo()->momento, "FECHA");
    EXPECT_EQ(d->Gemelo()->numero, "NUMERO_");
    EXPECT_EQ(d->Gemelo()->gemelo.columnas, declarado->gemelo.columnas);
    ASSERT_EQ(d->Gemelo()->gemelo.listas.size(), 1u);
    // The list refers to the line's declaration itself, so the address is compared.
    EXPECT_EQ(d->Gemelo()->gemelo.listas[0].item, &TLineaMuestra::Declaracion());
  }
}

// A kind that declares its twin gets the resend look-up with nothing else: the
// stored document of the moment whose header and lines (each with its values)
// are the sent one's, and no look-alike.
TEST_F(DocumentoDeclaradoTest, ADeclaredTwinFindsTheStoredDocumentThatIsTheSentOneAndNoOther) {
  // The moment goes down to the second, which is the difference tried in one of the cases below.
  const TDateTime momento = EncodeDateTime({.year = 2026, .month = 3, .day = 4, .hour = 10, .minute = 20, .second = 30});
  TDocumentoMuestra guardado;
  Nueva(guardado, 960, {"A", "B"}).Datos().Fecha = momento;
  guardado.Guardar(Sql());
  // A change to the document that is sent again, and the numbers of the stored ones that should be
  // taken for it.
  struct TCaso {
    const char* nombre;
    std::function<void(TDocumentoMuestra&)> cambiar;
    std::vector<std::int32_t> gemelos;
  };
  // A second is 1/86400 of a day, and that is enough for another moment. The quantity is the
  // exception: it is not part of what the sample declares for its twin, so changing it still finds
  // 960.
  const std::vector<TCaso> casos = {
      {"the same", [](TDocumentoMuestra&) {}, {960}},
      {"another name", [](TDocumentoMuestra& d) { d.Datos().Nombre = "Eva"; }, {}},
      {"another moment", [](TDocumentoMuestra& d) { d.Datos().Fecha += 1.0 / 86400; }, {}},
      {"a line more", [](TDocumentoMuestra& d) { Agregar(d, "C"); }, {}},
      {"another article", [](TDocumentoMuestra& d) { d.Lineas().GetItem(1).Datos().Articulo = "C"; }, {}},
      {"another value of a line",
       [](TDocumentoMuestra& d) { d.Lineas().GetItem(1).Valores().GetItem(0).Datos().Valor = "B9"; }, {}},
      {"another quantity, not compared", [](TDocumentoMuestra& d) { d.Lineas().GetItem(0).Datos().Cantidad = 5; },
       {960}},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.nombre);
    TDocumentoMuestra enviado;
    // The sent document has no number yet. It has to be recognised by its contents.
    Nueva(enviado, 0, {"A", "B"}).Datos().Fecha = momento;
    c.cambiar(enviado);
    EXPECT_EQ(DocumentosGemelos(Query(), enviado), c.gemelos);
    // A number as third argument narrows the search to that document. With 960 the answer is the
    // same, and with 961 it is empty even for an identical document.
    EXPECT_EQ(DocumentosGemelos(Query(), enviado, 960), c.gemelos);
    EXPECT_TRUE(DocumentosGemelos(Query(), enviado, 961).empty());
  }
}

}  // namespace
