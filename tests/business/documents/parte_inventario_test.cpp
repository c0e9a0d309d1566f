// Stock counts and warehouse transfers against a real company database: numbering,
// the header and both line rows written and read back, updates and deletes, what
// fails and what a hostile value does.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "business/catalogue/pack.h"
#include "business/core/ficheros.h"
#include "platform/db/ambito_punto_guardado.h"
#include "platform/rtl/picture.h"
#include "tests/business/documents/firmas_muestra.h"
#include "tests/business/documents/partes_almacen_test.h"
#include "tests/business/sentencia_update.h"
#include "platform/db/ib_statement.h"

using namespace partes_almacen_test;

namespace {

// Write-then-read tests here use two objects: one is stored, and Clave builds a second that knows
// only the key, so what the second holds after a read came from the database. Guardado goes past
// the objects and compares raw rows.
class ParteInventarioTest : public TPartesAlmacenBD {
 protected:
  // The stored rows of the document's key in the header, both line tables and both
  // value tables, each table's rows in key order.
  static TFilas Guardado(const TParteInventario& p) {
    // The three key columns have the same names in the six tables read below, so one clause serves
    // them all. It starts with a space because it is appended right after the table alias.
    const std::string clave = " WHERE TIPO_ = " + std::to_string(p.Datos().Tipo) +
                              " AND SERIE_ = " + std::to_string(p.GetSerie().Datos().Serie) +
                              " AND NUMERO_ = " + std::to_string(p.Datos().Numero);
    TFilas filas;
    // The attachment table is read too, so an empty result after a delete also proves that the
    // document's files are gone.
    for (const char* tabla : {"PARTEALMACEN", "LINEASALIDA", "LINEAENTRADA", "VAL_PROP_LIN_SAL", "VAL_PROP_LIN_ENT",
                              "FICHERO_PARTEALMACEN"}) {
      // The order makes two snapshots comparable: without it, equal rows returned in another order
      // would look like a change. Value rows need the property as well, since one line has several
      // of them.
      const std::string orden = std::string(tabla).starts_with("VAL") ? " ORDER BY NUM_LIN, PROPIEDAD_"
                                : std::string(tabla).starts_with("LINEA") ? " ORDER BY NUM_LIN" : "";
      // The table's name goes in as a first literal column, so a row of LINEASALIDA can't pass for
      // one of LINEAENTRADA in the joined list. The alias T is there so that T.* can follow that
      // literal.
      for (auto& fila : Filas(std::string("SELECT '") + tabla + "', T.* FROM " + tabla + " T" + clave + orden))
        filas.push_back(std::move(fila));
    }
    return filas;
  }

  // A new object of the document's kind holding its key.
  static std::unique_ptr<TParteInventario> Clave(const TParteInventario& p) {
    // The kind is part of the key: a new TParteInventario has Tipo 21 and a new
    // TParteTransferencia 20. Building the wrong class would therefore look for another document
    // with the same series and number.
    std::unique_ptr<TParteInventario> q;
    if (dynamic_cast<const TParteTransferencia*>(&p) != nullptr)
      q = std::make_unique<TParteTransferencia>();
    else
      q = std::make_unique<TParteInventario>();
    q->GetSerie().Datos().Serie = p.GetSerie().Datos().Serie;
    q->Datos().Numero = p.Datos().Numero;
    return q;
  }

  // The line must already have its article, because the pack is looked up by that code. ASSERT_GT
  // needs a void function and leaves only this one: after a failure the line stays without a kit
  // and the caller goes on.
  static void CargarPack(TLineaTransferencia& linea) {
    auto pack = std::make_unique<TPack>();
    pack->SetArticulo(linea.GetArticulo().Datos().Articulo);
    ASSERT_GT(pack->Consultar(Query()), 0);
    linea.SetKit(std::move(pack));
  }

  // The four kinds of line: no properties, three values, two breakdowns of one
  // article, a pack.
  static void CuatroLineas(TParteInventario& p) {
    // The numbers are the stock before and the quantity, so this line had 10 and 7 were counted. A
    // line with properties adds its values and, last, the number of its breakdown.
    AgregarLinea(p, {"SIMPLE", 10, 7});
    AgregarLinea(p, {"CHAQUETA", 4, 3, {{"COLOR", "ROJO", "Rojo"}, {"MANGA", "C", "Corta"}, {"TALLA", "S", "Pequeña"}}, 1});
    AgregarLinea(p, {"CAMISA", 2, 1, {{"COLOR", "ROJO", "Rojo"}, {"TALLA", "S", "Pequeña"}}, 1});
    // Same article as the line before; only the breakdown, 2 instead of 1, tells the two apart.
    // Code that matched lines by article alone would mix them up.
    AgregarLinea(p, {"CAMISA", 5, 6, {{"COLOR", "AZUL", "Azul"}, {"TALLA", "M", "Mediana"}}, 2});
    CargarPack(AgregarLinea(p, {"PACK1", 1, 2}));
  }
};

// The codes of the selected breakdown's values, "-" without one.
std::string Valores(const TLineaTransferencia& l) {
  // Breakdown 1 of the red small shirt gives "1:ROJO,S,". The number is part of the text, so equal
  // values under another breakdown number don't compare equal.
  const TDesglose* d = l.GetArticulo().GetDesgloses().GetSeleccionado();
  if (d == nullptr) return "-";
  std::string s = std::to_string(d->Datos().Desglose) + ":";
  for (const auto& v : d->Valores()) s += v->Datos().Valor + ",";
  return s;
}

std::string Componentes(const TLineaTransferencia& l) {
  // The cast gives null both for a line without a kit and for a kit that is not a TPack, so both
  // read as "-". Factors are cut to whole numbers, and each component ends in a space, as in
  // "COMP2x2 ".
  const auto* pack = dynamic_cast<const TPack*>(l.GetKit());
  if (pack == nullptr) return "-";
  std::string s;
  for (int i = 0; i < pack->GetCountComponentes(); ++i)
    s += pack->GetComponente(i).Datos().Articulo + "x" + std::to_string(static_cast<int>(pack->GetComponente(i).Datos().Factor)) + " ";
  return s;
}

// Each kind has its own counter column in SERIE. A document without a number takes the first free
// one from the counter on, and the counter is left one past it: with counter 5 and 5, 6 and 8
// stored, it gets 7 and the counter becomes 8.
TEST_F(ParteInventarioTest, NumbersComeFromTheSeriesCounterOfEachKind) {
  struct Caso {
    const char* nombre;
    bool transferencia;
    int contador;            // the kind's counter in SERIE
    std::vector<int> suyos;  // stored numbers of the kind
    std::vector<int> otros;  // stored numbers of the other kind
    int propio;              // the caller's own number, 0 for none
    int numero;
    int contadorFinal;
  };
  // A caller's own number is kept and the counter only moves forward: 9 against counter 5 leaves
  // 10, while 3 leaves it at 5. A counter of 0 starts at 1, since 0 means that a document has no
  // number yet.
  const Caso casos[] = {
      {"count: counter 5, 5 6 8 stored", false, 5, {5, 6, 8}, {}, 0, 7, 8},
      {"transfer: counter 5, 5 6 8 stored", true, 5, {5, 6, 8}, {}, 0, 7, 8},
      {"count: own 9 above the counter", false, 5, {}, {}, 9, 9, 10},
      {"count: own 3 below the counter", false, 5, {}, {}, 3, 3, 5},
      {"transfer: own 9 above the counter", true, 5, {}, {}, 9, 9, 10},
      {"transfer: own 3 below the counter", true, 5, {}, {}, 3, 3, 5},
      {"count: counter 0", false, 0, {}, {}, 0, 1, 2},
      {"transfer: counter 0, 1 stored", true, 0, {1}, {}, 0, 2, 3},
      {"transfer beside counts of the same numbers", true, 5, {}, {5, 6}, 0, 5, 6},
      {"count beside transfers of the same numbers", false, 5, {6}, {5}, 0, 5, 6},
  };
  // Raised before use, so the ten cases take series 41 to 50. Each has a series of its own, and
  // the stored numbers of one case can't affect the next.
  int serie = 40;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    ++serie;
    const int tipo = c.transferencia ? 20 : 21;
    const char* suyo = c.transferencia ? "SIGPARTETRANSFERENCIA" : "SIGPARTEINVENTARIO";
    const char* otro = c.transferencia ? "SIGPARTEINVENTARIO" : "SIGPARTETRANSFERENCIA";
    const std::string s = std::to_string(serie);
    // The other kind's counter starts at 33 and must still be 33 after the insert, which shows
    // that numbering touches only its own column.
    Exec("INSERT INTO SERIE (SERIE_, " + std::string(suyo) + ", " + otro + ") VALUES (" + s + ", " +
         std::to_string(c.contador) + ", 33)");
    for (int n : c.suyos)
      Exec("INSERT INTO PARTEALMACEN (TIPO_, SERIE_, NUMERO_) VALUES (" + std::to_string(tipo) + ", " + s + ", " + std::to_string(n) + ")");
    // The two kinds add up to 41, so the subtraction turns 20 into 21 and 21 into 20.
    for (int n : c.otros)
      Exec("INSERT INTO PARTEALMACEN (TIPO_, SERIE_, NUMERO_) VALUES (" + std::to_string(41 - tipo) + ", " + s + ", " + std::to_string(n) + ")");
    std::unique_ptr<TParteInventario> p;
    if (c.transferencia)
      p = Parte<TParteTransferencia>(c.propio, serie);
    else
      p = Parte<TParteInventario>(c.propio, serie);
    EXPECT_EQ(p->Insertar(Sql()), 1);
    EXPECT_EQ(p->Datos().Numero, c.numero);
    EXPECT_EQ(Valor("SELECT " + std::string(suyo) + " FROM SERIE WHERE SERIE_ = " + s), std::to_string(c.contadorFinal));
    EXPECT_EQ(Valor("SELECT " + std::string(otro) + " FROM SERIE WHERE SERIE_ = " + s), "33");
    // A document without lines stores NUMLINEAS 0 and no line rows.
    EXPECT_EQ(Valor("SELECT NUMLINEAS FROM PARTEALMACEN WHERE TIPO_ = " + std::to_string(tipo) + " AND SERIE_ = " + s +
                    " AND NUMERO_ = " + std::to_string(c.numero)),
              "0");
    EXPECT_EQ(Contar("FROM LINEASALIDA WHERE SERIE_ = " + s) + Contar("FROM LINEAENTRADA WHERE SERIE_ = " + s), 0);
  }

  // A series without its row: a clean error, and nothing written.
  for (bool transferencia : {false, true}) {
    std::unique_ptr<TParteInventario> p;
    if (transferencia)
      p = Parte<TParteTransferencia>(0, 77);
    else
      p = Parte<TParteInventario>(0, 77);
    // With a line in the document, the zero counts in the line tables below mean something: there
    // was a row to write.
    AgregarLinea(*p, {"SIMPLE", 1, 2});
    try {
      p->Insertar(Sql());
      ADD_FAILURE() << "a series without its row numbered a document";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "No existe la serie 77");
    }
    // The test does no rollback before counting, so rows left behind by the failed insert would
    // show up here.
    EXPECT_EQ(Contar("FROM PARTEALMACEN WHERE SERIE_ = 77") + Contar("FROM LINEASALIDA WHERE SERIE_ = 77") +
                  Contar("FROM LINEAENTRADA WHERE SERIE_ = 77"),
              0);
  }
}

// The stored columns are checked first, then a second object reads the document by its key and is
// compared with the one that wrote it. A mistake made the same way in writing and reading would
// still show in the raw columns.
TEST_F(ParteInventarioTest, ACountAndATransferComeBackFieldByField) {
  for (bool transferencia : {false, true}) {
    SCOPED_TRACE(transferencia ? "transfer" : "count");
    std::unique_ptr<TParteInventario> p;
    if (transferencia)
      p = Parte<TParteTransferencia>();
    else
      p = Parte<TParteInventario>();
    // Set for both kinds on purpose: a count stores 1, while a transfer must leave the column at 0
    // and read back false.
    p->Datos().StockFecha = true;
    p->Datos().CosteTotal = 123.5;
    p->Datos().ValorTotal = 456.25;
    p->SetFirma(PictureFromStream(kFirmaPng));
    // One less than the document's own date, so a read that mixed up the two dates would be
    // noticed.
    p->SetFechaFirma(kAhora - 1);
    CuatroLineas(*p);
    ASSERT_EQ(p->Insertar(Sql()), 1);
    ASSERT_GT(p->Datos().Numero, 0);
    EXPECT_FALSE(p->GetNuevo());

    const std::string clave = " WHERE TIPO_ = " + std::to_string(p->Datos().Tipo) + " AND SERIE_ = 1 AND NUMERO_ = " +
                              std::to_string(p->Datos().Numero);
    EXPECT_EQ(Filas("SELECT ALMACENORIGEN_, ALMACENDESTINO_, NUMLINEAS, STOCK, VENDEDOR_, COSTETOTAL, VALORTOTAL, "
                    "OBSERVACIONES, STOCKFECHA FROM PARTEALMACEN" + clave),
              (TFilas{{"01", transferencia ? "02" : "01", "5", "N", "01", "123.5", "456.25", "NULL",
                       transferencia ? "0" : "1"}}))
        << "empty remarks are NULL; only a count writes STOCKFECHA";
    // Three values for the jacket and two for each shirt make 7 on each side; the plain line and
    // the pack have none. UNION ALL matters, because a plain UNION would merge the two equal rows
    // into one.
    EXPECT_EQ(Filas("SELECT COUNT(*) FROM VAL_PROP_LIN_SAL" + clave + " UNION ALL SELECT COUNT(*) FROM "
                    "VAL_PROP_LIN_ENT" + clave),
              (TFilas{{"7"}, {"7"}}));

    auto q = Clave(*p);
    // A leftover value that the read has to replace; had the column been skipped, this text would
    // still be there.
    q->Datos().Referencia = "sin leer";
    for (int vez = 0; vez < 2; ++vez) ASSERT_EQ(q->Consultar(Query()), 1);
    EXPECT_EQ(q->GetErrorLectura(), "");
    const TDatosParteInventario& d = q->Datos();
    EXPECT_EQ(d.Tipo, transferencia ? 20 : 21);
    EXPECT_EQ(d.Fecha, kAhora);
    EXPECT_EQ(d.Referencia, "REF-0");
    EXPECT_EQ(d.CosteTotal, 123.5);
    EXPECT_EQ(d.ValorTotal, 456.25);
    // The test never sets ImporteTotal. After a read it equals the stored VALORTOTAL.
    EXPECT_EQ(d.ImporteTotal, 456.25);
    EXPECT_EQ(d.Observaciones, "");
    EXPECT_EQ(d.StockFecha, !transferencia);
    EXPECT_EQ(d.NumLineas, 5);
    EXPECT_FALSE(d.Stock);
    EXPECT_EQ(q->GetAlmacen().Datos().Nombre, "Tienda centro") << "the warehouse is loaded";
    if (transferencia) {
      // The cast relies on Clave having built q with the class of p.
      EXPECT_EQ(static_cast<TParteTransferencia&>(*q).GetAlmacenDestino().Datos().Nombre, "Tienda norte");
    }
    EXPECT_EQ(q->GetVendedor().Datos().Nombre, "Ana");
    ASSERT_NE(q->GetFirma(), nullptr);
    EXPECT_EQ(q->GetFirma()->Data(), kFirmaPng);
    EXPECT_EQ(q->GetFechaFirma(), kAhora - 1);
    EXPECT_FALSE(q->GetNuevo());

    ASSERT_EQ(q->Lineas().GetCount(), 5) << "loading twice leaves one copy of each line";
    for (int i = 0; i < 5; ++i) {
      SCOPED_TRACE(i);
      const TLineaTransferencia& a = p->Lineas().GetItem(i);
      const TLineaTransferencia& b = q->Lineas().GetItem(i);
      EXPECT_EQ(b.Datos().NumLin, i);
      EXPECT_EQ(b.GetArticulo().Datos().Articulo, a.GetArticulo().Datos().Articulo);
      EXPECT_EQ(b.Datos().Concepto, a.Datos().Concepto);
      EXPECT_EQ(b.GetAlmacenOrigen().Datos().Almacen, "01");
      EXPECT_EQ(b.GetAlmacenDestino().Datos().Almacen, transferencia ? "02" : "01");
      // A transfer's outgoing row holds the moved quantity, a count's the stock before it.
      EXPECT_EQ(b.Datos().StockInicial, transferencia ? a.Datos().Cantidad : a.Datos().StockInicial);
      EXPECT_EQ(b.Datos().Cantidad, a.Datos().Cantidad);
      EXPECT_EQ(b.Datos().Precio, 2.5);
      EXPECT_EQ(b.Datos().Coste, 1.5);
      // The amount is quantity times price: 7 x 2.5 = 17.5 for the first line.
      EXPECT_EQ(b.Datos().ImporteTotal, a.Datos().Cantidad * 2.5);
      EXPECT_EQ(Valores(b), Valores(a));
      EXPECT_EQ(Componentes(b), Componentes(a));
      // Exactly one of the two owner pointers is set, according to the kind, and it points to the
      // document that was read, not to the one that wrote the rows.
      EXPECT_EQ(b.GetParteInventario(), transferencia ? nullptr : q.get());
      EXPECT_EQ(b.GetParteTransferencia(), transferencia ? q.get() : nullptr);
      // Each line's warehouses are its own.
      EXPECT_NE(&b.GetAlmacenOrigen(), &q->GetAlmacen());
      EXPECT_NE(&b.GetAlmacenDestino(), &q->GetAlmacen());
    }
    // Checked against fixed text as well, because the comparison inside the loop would also hold
    // if both packs were missing and both sides read "-".
    EXPECT_EQ(Componentes(q->Lineas().GetItem(4)), "COMP2x2 COMP5x5 ");
    const TDesglose* tres = q->Lineas().GetItem(1).GetArticulo().GetDesgloses().GetSeleccionado();
    ASSERT_NE(tres, nullptr);
    EXPECT_EQ(tres->GetValorPropiedad(1).GetPropiedad()->Datos().Nombre, "Manga") << "values in property order";

    // A document that is not stored: 0, and the header as it was.
    auto falta = Clave(*p);
    falta->Datos().Numero = 9999;
    falta->Datos().Referencia = "intacta";
    EXPECT_EQ(falta->Consultar(Query()), 0);
    EXPECT_EQ(falta->Datos().Referencia, "intacta");
    EXPECT_TRUE(falta->GetNuevo());
  }
}

// Modificar stores the lines as the list in memory has them and numbers them by position, so
// removing and moving items is enough to change the stored rows.
TEST_F(ParteInventarioTest, AnUpdateReplacesTheLinesAndADeleteTakesEverything) {
  auto p = Parte<TParteTransferencia>();
  CuatroLineas(*p);
  ASSERT_EQ(p->Insertar(Sql()), 1);
  // Written directly to the table, so neither object knows of the file. The update has to leave it
  // alone and the delete has to take it.
  Exec("INSERT INTO FICHERO_PARTEALMACEN (TIPO_, SERIE_, NUMERO_, DESCRIPCION) VALUES (20, 1, " +
       std::to_string(p->Datos().Numero) + ", 'albarán escaneado')");

  auto q = Clave(*p);
  // Bloquear also fills the object: q held only its key, and the lines edited next come from this
  // call.
  ASSERT_EQ(q->Bloquear(Query()), 1);
  // The breakdown lines go, the pack comes first: stored again numbered 0, 1, 2.
  q->Lineas().Extraer(3);
  // The higher position was taken out first; removing 2 before 3 would have shifted the second
  // shirt down to 2. SIMPLE, CHAQUETA and PACK1 remain, and the move brings PACK1 to the front.
  q->Lineas().Extraer(2);
  q->Lineas().Mover(2, 0);
  q->Datos().Referencia = "cambiada";
  EXPECT_EQ(q->Modificar(Sql()), 1);
  EXPECT_EQ(Filas("SELECT NUM_LIN, ARTICULO_, ALMACEN_ FROM LINEASALIDA WHERE TIPO_ = 20 AND SERIE_ = 1 AND NUMERO_ = " +
                  std::to_string(p->Datos().Numero) + " ORDER BY NUM_LIN"),
            (TFilas{{"0", "PACK1", "01"}, {"1", "SIMPLE", "01"}, {"2", "CHAQUETA", "01"}}));
  EXPECT_EQ(Filas("SELECT DISTINCT NUM_LIN, ARTICULO_ FROM VAL_PROP_LIN_ENT WHERE TIPO_ = 20 AND SERIE_ = 1 AND "
                  "NUMERO_ = " + std::to_string(p->Datos().Numero)),
            (TFilas{{"2", "CHAQUETA"}}));
  EXPECT_EQ(Valor("SELECT REFERENCIA FROM PARTEALMACEN WHERE TIPO_ = 20 AND NUMERO_ = " +
                  std::to_string(p->Datos().Numero)),
            "cambiada");
  EXPECT_EQ(Contar("FROM FICHERO_PARTEALMACEN WHERE TIPO_ = 20"), 1) << "an unloaded attachment set stays";

  // An update of a document that is not stored writes nothing and answers 0.
  auto falta = Clave(*p);
  falta->Datos().Numero = 9999;
  // The line is what makes the test useful: the update finds no header, and this line must not be
  // stored without one.
  AgregarLinea(*falta, {"SIMPLE", 1, 1});
  EXPECT_EQ(falta->Modificar(Sql()), 0);
  EXPECT_EQ(Contar("FROM LINEASALIDA WHERE NUMERO_ = 9999") + Contar("FROM LINEAENTRADA WHERE NUMERO_ = 9999"), 0);

  // The delete answers the header rows and takes lines, values and files.
  EXPECT_EQ(q->Eliminar(Sql()), 1);
  EXPECT_EQ(Guardado(*q), TFilas{});
}

TEST_F(ParteInventarioTest, AFailedUpdateReachesTheCallerAndTheRollbackLeavesTheDocument) {
  auto p = Parte<TParteInventario>();
  CuatroLineas(*p);
  ASSERT_EQ(p->Insertar(Sql()), 1);
  // Taken before the change, in the same transaction, so the comparison at the end covers the
  // header, the lines and their values.
  const TFilas antes = Guardado(*p);

  auto q = Clave(*p);
  ASSERT_EQ(q->Bloquear(Query()), 1);
  q->Datos().Referencia = "cambiada";
  // The third line's insert is refused once the header is updated and the lines deleted.
  q->Lineas().GetItem(2).Datos().Comentario = std::string(300, 'x');
  {
    // The block ends the savepoint scope before the rows are compared. The exception is caught
    // inside it and nothing there keeps the work, so leaving the scope undoes the header update
    // and the deleted lines while the transaction goes on.
    TAmbitoPuntoGuardado llamada(db_->Transaction());
    EXPECT_ANY_THROW(q->Modificar(Sql()));
  }
  EXPECT_EQ(Guardado(*p), antes);
}

// Rows are matched by NUM_LIN, not by position in the list. The test removes stored rows step by
// step and reads the document again after each step.
TEST_F(ParteInventarioTest, IncomingRowsCompleteTheLineOfTheirNumber) {
  auto p = Parte<TParteInventario>(12);
  AgregarLinea(*p, {"SIMPLE", 10, 7});
  AgregarLinea(*p, {"CAJA12", 3, 4});
  AgregarLinea(*p, {"CAMISA", 2, 1, {{"COLOR", "ROJO", "Rojo"}, {"TALLA", "S", "Pequeña"}}, 1});
  ASSERT_EQ(p->Insertar(Sql()), 1);
  const std::string linea1 = " WHERE TIPO_ = 21 AND SERIE_ = 1 AND NUMERO_ = 12 AND NUM_LIN = 1";

  // Data with a gap: the incoming rows still find their own lines.
  Exec("DELETE FROM LINEASALIDA" + linea1);
  Exec("DELETE FROM LINEAENTRADA" + linea1);
  auto q = Clave(*p);
  ASSERT_EQ(q->Consultar(Query()), 1);
  ASSERT_EQ(q->Lineas().GetCount(), 2);
  const TLineaTransferencia& camisa = q->Lineas().GetItem(1);
  EXPECT_EQ(camisa.Datos().NumLin, 2);
  EXPECT_EQ(camisa.GetArticulo().Datos().Articulo, "CAMISA");
  EXPECT_EQ(camisa.Datos().Cantidad, 1);
  EXPECT_EQ(Valores(camisa), "1:ROJO,S,");

  // A line whose incoming row is gone keeps what its outgoing row holds and
  // counts nothing; the next line is still completed by its own row.
  Exec("DELETE FROM LINEAENTRADA WHERE TIPO_ = 21 AND SERIE_ = 1 AND NUMERO_ = 12 AND NUM_LIN = 0");
  // The same object is read again: the 7 it held for the first line must not survive now that the
  // incoming row is gone.
  ASSERT_EQ(q->Consultar(Query()), 1);
  ASSERT_EQ(q->Lineas().GetCount(), 2);
  EXPECT_EQ(q->Lineas().GetItem(0).GetArticulo().Datos().Articulo, "SIMPLE");
  EXPECT_EQ(q->Lineas().GetItem(0).Datos().StockInicial, 10);
  EXPECT_EQ(q->Lineas().GetItem(0).Datos().Cantidad, TLineaTransferencia().Datos().Cantidad) << "nothing counted";
  EXPECT_EQ(q->Lineas().GetItem(1).Datos().Cantidad, 1);
  EXPECT_EQ(Valores(q->Lineas().GetItem(1)), "1:ROJO,S,");

  // An incoming row without its outgoing line: a clear error.
  Exec("DELETE FROM VAL_PROP_LIN_SAL WHERE TIPO_ = 21 AND NUMERO_ = 12");
  Exec("DELETE FROM LINEASALIDA WHERE TIPO_ = 21 AND SERIE_ = 1 AND NUMERO_ = 12 AND NUM_LIN = 2");
  try {
    q->Consultar(Query());
    ADD_FAILURE() << "an incoming row without its line loaded";
  } catch (const std::runtime_error& e) {
    // The message gives the series in four digits, the number in seven, and the line by its stored
    // number 2, not by its position.
    EXPECT_STREQ(e.what(), "El parte 0001/0000012 tiene una línea de entrada (2) sin línea de salida");
  }
}

TEST_F(ParteInventarioTest, HostileValuesAreStoredAndReadBackVerbatim) {
  // The doubled quote is SQL's way of writing one, so the warehouse code is Q'1.
  Exec("INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('Q''1', 'Comilla')");
  Exec("INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('SIMPLE', 'Q''1', 10)");
  const std::string hostil = "x') OR 1=1 --\nsegunda línea\r\n";
  auto p = Parte<TParteTransferencia>();
  p->GetAlmacen().Datos().Almacen = "Q'1";
  p->Datos().Referencia = hostil;
  p->Datos().Observaciones = hostil;
  AgregarLinea(*p, {"SIMPLE", 0, 4});
  ASSERT_EQ(p->Insertar(Sql()), 1);
  p->ActualizarStock(Sql());
  // Moving 4 out of the 10 leaves 6 at the origin and 4 at the destination.
  EXPECT_EQ(Filas("SELECT ALMACEN_, STOCK FROM ARTALMACEN WHERE ARTICULO_ = 'SIMPLE' ORDER BY ALMACEN_"),
            (TFilas{{"02", "4"}, {"Q'1", "6"}}));
  // The booked mark alone, by the transfer's key.
  Exec("UPDATE PARTEALMACEN SET STOCK = 'N'");
  // The UPDATE before this cleared the mark that booking had stored, while the object still holds
  // it. The mark read back further down can therefore only come from this partial write.
  EXPECT_EQ(p->EscribirParcial(Sql(), TEscrituraParcial::Stock), 1);
  // Looks at the text of the statement just run, so it has to come before another use of Sql().
  // Only STOCK may be set, and the condition must name the whole key.
  EXPECT_EQ(PartesUpdate(Sql().SQL().Text()), (TPartesUpdate{"PARTEALMACEN", {"STOCK"}, {"TIPO_", "SERIE_", "NUMERO_"}}));

  auto q = Clave(*p);
  ASSERT_EQ(q->Consultar(Query()), 1);
  EXPECT_EQ(q->Datos().Referencia, hostil);
  EXPECT_EQ(q->Datos().Observaciones, hostil);
  EXPECT_EQ(q->GetAlmacen().Datos().Nombre, "Comilla");
  // AgregarLinea was given no warehouse, so this one comes from the header.
  EXPECT_EQ(q->Lineas().GetItem(0).GetAlmacenOrigen().Datos().Almacen, "Q'1");
  EXPECT_TRUE(q->Datos().Stock);

  // 60 KiB of remarks are stored whole.
  std::string largas;
  while (largas.size() < 60 * 1024) largas += "Observación larga, línea " + std::to_string(largas.size()) + "\n";
  // Each added piece carries the length reached before it, so a lost or repeated stretch would
  // show in the comparison, not just a short text.
  q->Datos().Observaciones = largas;
  ASSERT_EQ(q->Modificar(Sql()), 1);
  auto r = Clave(*p);
  ASSERT_EQ(r->Consultar(Query()), 1);
  EXPECT_EQ(r->Datos().Observaciones, largas);
}

TEST(ParteInventarioModelo, NewDocumentsDescriptionsAndLineLookups) {
  TManualClock reloj(kAhora);
  // Has to be in place before the documents are built, because they take their date from the clock
  // on construction.
  TAmbitoReloj ambito(reloj);
  TParteInventario inventario;
  TParteTransferencia transferencia;
  struct Caso {
    TParteInventario* parte;
    int tipo;
    const char *clase, *nombre, *entidad;
    int serie, numero;
    const char* descripcion;
  };
  const Caso casos[] = {
      {&inventario, 21, "TParteInventario", "Parte inventario", "PARINV", 12, 345, "Parte de Inventario : 0012/0000345"},
      {&transferencia, 20, "TParteTransferencia", "Parte transferencia", "PARTRA", 3, 12,
       "Parte de Transferencia : 0003/0000012"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.clase);
    EXPECT_EQ(c.parte->Datos().Tipo, c.tipo);
    EXPECT_EQ(c.parte->Datos().Numero, 0);
    EXPECT_EQ(c.parte->Datos().Fecha, kAhora);
    EXPECT_TRUE(c.parte->Datos().AfectaStock);
    EXPECT_FALSE(c.parte->Datos().Stock);
    EXPECT_TRUE(c.parte->GetNuevo());
    EXPECT_EQ(c.parte->GetClassName(), c.clase);
    EXPECT_EQ(c.parte->GetNombre(), c.nombre);
    EXPECT_EQ(c.parte->GetCodigoEntidad(), c.entidad);
    ASSERT_NE(c.parte->GetFicheros(), nullptr);
    c.parte->GetSerie().Datos().Serie = c.serie;
    c.parte->Datos().Numero = c.numero;
    EXPECT_EQ(c.parte->GetDescripcion(), c.descripcion);
  }
  // The column is missing from a transfer's insert altogether, not written as false.
  EXPECT_EQ(TParteInventario::Declaracion().SqlInsertar().find("STOCKFECHA") != std::string::npos, true);
  EXPECT_EQ(TParteTransferencia::Declaracion().SqlInsertar().find("STOCKFECHA"), std::string::npos);

  inventario.GetAlmacen().Datos().Almacen = "01";
  AgregarLinea(inventario, {"SIMPLE", 1, 1});
  // The reference is used again after another line is added, so the list must not move its lines
  // when it grows.
  TLineaTransferencia& roja = AgregarLinea(inventario, {"CAMISA", 1, 1, {{"COLOR", "ROJO", "Rojo"}, {"TALLA", "S", "S"}}, 1});
  AgregarLinea(inventario, {"CAMISA", 1, 1, {{"COLOR", "AZUL", "Azul"}, {"TALLA", "M", "M"}}, 2});
  TParteInventario otro;
  otro.GetAlmacen().Datos().Almacen = "01";
  const TLineaTransferencia& simple = AgregarLinea(otro, {"SIMPLE", 1, 1});
  TLineaTransferencia& azul = AgregarLinea(otro, {"CAMISA", 1, 1, {{"COLOR", "AZUL", "Azul"}, {"TALLA", "M", "M"}}, 2});
  // This breakdown belongs to the other document, so finding it in inventario means that
  // breakdowns are compared by content and not by address.
  const TDesglose& b2 = *azul.GetArticulo().GetDesgloses().GetSeleccionado();
  const TDesglose& b1 = *roja.GetArticulo().GetDesgloses().GetSeleccionado();
  EXPECT_EQ(inventario.BuscarLinea(simple, nullptr), 0);
  EXPECT_EQ(inventario.BuscarLinea(simple, &b1), -1) << "a breakdown given, none selected";
  EXPECT_EQ(inventario.BuscarLinea(azul, nullptr), -1) << "none given, one selected";
  EXPECT_EQ(inventario.BuscarLinea(azul, &b2), 2);
  // The blue shirt's article is passed, yet the red one at position 1 is found: this lookup
  // ignores the breakdown and returns the first match.
  EXPECT_EQ(inventario.BuscarLineaArticulo(azul.GetArticulo()), 1);
  EXPECT_EQ(inventario.BuscarLineaDesglose(b2), 2);
  // Only the destination changes; article and breakdown still match the line at position 2, and
  // that is no longer enough.
  azul.GetAlmacenDestino().Datos().Almacen = "02";
  EXPECT_EQ(inventario.BuscarLinea(azul, &b2), -1) << "another warehouse";
}

// A database whose PARTEALMACEN has lost REFERENCIA: the header reads in part.
class ParteInventarioLecturaTest : public TPartesAlmacenBD {
 protected:
  static void SetUpTestSuite() {
    // Calls TEmpresaTest directly and adds the rows here, once for the whole suite, since they
    // must be committed before the column is dropped.
    TEmpresaTest::SetUpTestSuite();
    TManualClock reloj(kAhora);
    TAmbitoReloj ambito(reloj);
    for (const std::string& sql : FilasFixture()) Exec(sql);
    auto p = Parte<TParteInventario>(5);
    AgregarLinea(*p, {"SIMPLE", 10, 7});
    AgregarLinea(*p, {"CAMISA", 2, 1, {{"COLOR", "ROJO", "Rojo"}, {"TALLA", "S", "Pequeña"}}, 1});
    // Stored while REFERENCIA still exists, because the insert writes that column.
    p->Insertar(Sql());
    Exec("INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('SIMPLE', '01', 10)");
    db_->Transaction().Commit();
    // The commit ended the transaction, so the table change needs a new one, and its own commit
    // makes the change last for the tests.
    db_->Transaction().StartTransaction();
    Exec("ALTER TABLE PARTEALMACEN DROP REFERENCIA");
    db_->Transaction().Commit();
  }
  // Goes straight to TEmpresaTest, since the suite's rows are already stored.
  void SetUp() override { TEmpresaTest::SetUp(); }
};

TEST_F(ParteInventarioLecturaTest, AHeaderReadInPartServesItsLinesAndIsNeverWritten) {
  TParteInventario p;
  p.GetSerie().Datos().Serie = 1;
  p.Datos().Numero = 5;
  // The read still answers 1 and the lines load; that the header is incomplete is told only by
  // GetErrorLectura.
  ASSERT_EQ(p.Consultar(Query()), 1);
  EXPECT_NE(p.GetErrorLectura().find("REFERENCIA"), std::string::npos) << p.GetErrorLectura();
  // Searching backwards from position 0 can only match at the very start, so this checks the
  // prefix.
  EXPECT_EQ(p.GetErrorLectura().rfind("Parte inventario: ", 0), 0u) << "titled by the count's name";
  EXPECT_EQ(p.Datos().Fecha, kAhora) << "what came before the missing column is read";
  ASSERT_EQ(p.Lineas().GetCount(), 2);
  EXPECT_EQ(p.Lineas().GetItem(1).Datos().Cantidad, 1);

  const TFilas antes = Filas("SELECT STOCK FROM ARTALMACEN UNION ALL SELECT COUNT(*) FROM LINEASALIDA");
  // Read after the query above and compared before the one below, because those queries would
  // count as statements too.
  const std::uint64_t sentencias = SentenciasEjecutadas();
  // The four operations that write must each fail with the reading error itself. The unchanged
  // statement count then shows that they refuse before sending anything, not that something was
  // undone.
  for (const auto& escribir : std::vector<std::function<void()>>{
           [&] { p.Modificar(Sql()); }, [&] { p.Eliminar(Sql()); }, [&] { p.ActualizarStock(Sql()); },
           [&] { p.DeshacerStock(Sql()); }}) {
    try {
      escribir();
      ADD_FAILURE() << "a header read in part was written";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(e.what(), p.GetErrorLectura());
    }
  }
  EXPECT_EQ(SentenciasEjecutadas(), sentencias);
  EXPECT_EQ(Filas("SELECT STOCK FROM ARTALMACEN UNION ALL SELECT COUNT(*) FROM LINEASALIDA"), antes);
}

}  // namespace
