// References between lines of stock documents, served, ordered and bought
// quantities, the seller's commission, the rebate and the e-invoice row.
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <thread>

#include "business/core/bloqueo.h"
#include "business/users/vendedor.h"
#include "platform/db/ambito_punto_guardado.h"
#include "tests/business/lines/lineas_almacen_bd_test.h"

using namespace lineas_almacen_test;

namespace {

// Checks what the lines of stock documents write to and read from a database: references between
// lines, quantity columns, the commission lookup, the rebate and the e-invoice row. The fixture
// builds four documents, and the tests make lines on them with LineaDe (in memory) or Guardada
// (also inserted). A test calls the method under test with Sql() or Query() and then compares its
// return value, the stored row and often the line object, because some methods change the row and
// leave the object as it was. The concurrency test works with committed data instead, since other
// connections must see its line.
class LineaAlmacenReferenciasTest : public TLineasAlmacenBD {
 protected:
  // Sales order 9/1/5, sales note 10/1/7, purchase order 9/1/3, purchase note 10/1/8.
  void SetUp() override {
    TLineasAlmacenBD::SetUp();
    // Types 9 and 10 occur on the sales and on the purchase side, so a type alone does not tell
    // the side of a reference. The numbers 5, 7, 3 and 8 all differ, which lets each expected row
    // be traced to one document.
    pedido_ = Venta(9, 1, 5);
    albaran_ = Venta(10, 1, 7);
    pedidoCompra_ = Compra(9, 1, 3);
    albaranCompra_ = Compra(10, 1, 8);
  }

  // A stored line of `documento`.
  template <class Documento>
  std::unique_ptr<TLineaAlmacen> Guardada(Documento& documento, std::int32_t numLin) {
    auto l = LineaDe(documento, numLin);
    // The line number doubles as a marker in the served quantity: a line that is later loaded
    // through a reference must show it again, which proves that its data came from its own stored
    // row.
    l->Datos().CantServida = numLin;
    // ASSERT_EQ needs a function returning void, so a failed insert is only recorded here and the
    // test goes on.
    EXPECT_EQ(l->Insertar(Sql()), 1);
    return l;
  }

  // The first four columns name the line pointed to and the next four the line that points; ES is
  // the side of the pointing line and ES_REF that of the other. The sort order makes comparisons
  // independent of the order of insertion.
  static std::string Referencias(const char* tabla, const std::string& donde) {
    return std::string("SELECT TIPO_REF, SERIE_REF, NUMERO_REF, NUM_LIN_REF, TIPO_, SERIE_, NUMERO_, NUM_LIN, ES, "
                       "ES_REF FROM ") + tabla + " WHERE " + donde + " ORDER BY TIPO_, NUM_LIN, TIPO_REF, NUM_LIN_REF";
  }

  // As members of the fixture the documents outlive the lines that a test body holds as locals.
  std::unique_ptr<TSalidaAlmacen> pedido_, albaran_;
  std::unique_ptr<TEntradaAlmacen> pedidoCompra_, albaranCompra_;
};

}  // namespace

TEST_F(LineaAlmacenReferenciasTest, LinesOfBothSidesThatPointToALine) {
  auto pedido = Guardada(*pedido_, 0);
  auto nota1 = Guardada(*albaran_, 1);
  auto nota3 = Guardada(*albaran_, 3);
  auto compra = Guardada(*pedidoCompra_, 0);
  auto notaCompra = Guardada(*albaranCompra_, 5);
  // Two delivery-note lines served the order line (written in reverse order), a
  // purchase order bought it, a purchase delivery note names it.
  for (TLineaAlmacen* l : {nota3.get(), nota1.get(), compra.get(), notaCompra.get()})
    pedido->InsertarReferencia(Sql(), l, pedido.get());
  // Only the two purchase lines appear, because the table follows the side of the line that
  // points: references from the two sales lines go to REFERENCIASSALIDA.
  EXPECT_EQ(Filas(Referencias("REFERENCIASENTRADA", "TIPO_REF=9")),
            (TFilas{{"9", "1", "5", "0", "9", "1", "3", "0", "E", "S"}, {"9", "1", "5", "0", "10", "1", "8", "5", "E", "S"}}));

  // Gathers the pointing lines from both reference tables, two from each.
  EXPECT_EQ(pedido->ConsultarReferencias(Query()), 4);
  const TListaPropia<TLineaAlmacen>& refs = pedido->Referencias();
  // Fatal on purpose: the loop below indexes four items.
  ASSERT_EQ(refs.GetCount(), 4);
  struct {
    const char* clase;
    std::int32_t tipo, numero, numLin;
    char letra;
  } esperadas[] = {
      {"TPedidoCompra", 9, 3, 0, 'E'},  // type 9 by the row's letter
      {"TAlbaranVenta", 10, 7, 1, 'S'},
      {"TAlbaranVenta", 10, 7, 3, 'S'},
      {"TAlbaranVenta", 10, 8, 5, 'E'},  // type 10 by this line's side
  };
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const TLineaAlmacen& r = refs.GetItem(i);
    ASSERT_NE(r.Documento(), nullptr);
    EXPECT_EQ(r.Documento()->ClaseDocumento(), esperadas[i].clase);
    EXPECT_EQ(r.Documento()->ClaveTipo(), esperadas[i].tipo);
    EXPECT_EQ(r.Documento()->ClaveSerie(), 1);
    EXPECT_EQ(r.Documento()->ClaveNumero(), esperadas[i].numero);
    EXPECT_EQ(r.Datos().NumLin, esperadas[i].numLin);
    EXPECT_EQ(r.Datos().CantServida, esperadas[i].numLin);
    EXPECT_EQ(r.Datos().Cantidad, 2);
    EXPECT_EQ(r.Datos().Concepto, "Línea " + std::to_string(esperadas[i].numLin));
    EXPECT_EQ(r.GetArticulo().Datos().Articulo, "SIMPLE");
    EXPECT_EQ(r.GetLetraReferencia(), esperadas[i].letra);
  }
  // The linked line is the last of the list, compared by address: it is the listed object itself
  // and not a copy.
  EXPECT_EQ(pedido->GetLineaEnlazada(), &refs.GetItem(3));

  // A line nobody points to.
  EXPECT_EQ(nota1->ConsultarReferencias(Query()), 0);
  EXPECT_EQ(nota1->Referencias().GetCount(), 0);
}

TEST_F(LineaAlmacenReferenciasTest, SavingTheReferencesOfALine) {
  auto pedido = Guardada(*pedido_, 0);
  auto nota = Guardada(*albaran_, 1);
  auto notaCompra = Guardada(*albaranCompra_, 5);
  // Across sides: a sales line pointing to a purchase line.
  pedido->InsertarReferencia(Sql(), nota.get(), notaCompra.get());
  // Filters on the pointing line, so the query returns the references that the note itself holds.
  const std::string deLaNota = "TIPO_=10 AND NUMERO_=7 AND NUM_LIN=1";
  EXPECT_EQ(Filas(Referencias("REFERENCIASSALIDA", deLaNota)),
            (TFilas{{"10", "1", "8", "5", "10", "1", "7", "1", "S", "E"}}));

  // An empty list leaves the stored rows.
  nota->GuardarReferencias(Sql());
  EXPECT_EQ(Contar("FROM REFERENCIASSALIDA WHERE " + deLaNota), 1);

  // Two listed lines: the rows of the line are exactly theirs.
  auto r1 = std::make_unique<TLineaAlmacen>();
  // The document key and the line number are enough for a listed line to be saved as a reference;
  // neither r1 nor r2 is inserted as a line.
  r1->CrearDocumento(TLado::Venta, 9, 1, 5);
  r1->Datos().NumLin = 0;
  auto r2 = std::make_unique<TLineaAlmacen>();
  r2->CrearDocumento(TLado::Compra, 9, 1, 3);
  r2->Datos().NumLin = 2;
  nota->Referencias().Agregar(std::move(r1));
  // r2 is empty after the move, so the reference returned by Agregar is kept for the address
  // comparison at the end.
  TLineaAlmacen& ultima = nota->Referencias().Agregar(std::move(r2));
  nota->GuardarReferencias(Sql());
  EXPECT_EQ(Filas(Referencias("REFERENCIASSALIDA", deLaNota)),
            (TFilas{{"9", "1", "5", "0", "10", "1", "7", "1", "S", "S"}, {"9", "1", "3", "2", "10", "1", "7", "1", "S", "E"}}));
  EXPECT_EQ(nota->GetLineaEnlazada(), &ultima);
}

// A sales line named by a purchase delivery note lists it on a sales delivery note
// (type 10 follows the line's side); saved back, the row keeps the side it was
// read with.
TEST_F(LineaAlmacenReferenciasTest, LoadThenSaveKeepsTheSideOfTheReferencedLine) {
  auto nota = Guardada(*albaran_, 1);
  auto notaCompra = Guardada(*albaranCompra_, 5);
  // The two rows run in opposite directions. The query finds the first, in which the purchase note
  // names this line; the second is the line's own row, which the save below replaces.
  nota->InsertarReferencia(Sql(), notaCompra.get(), nota.get());
  nota->InsertarReferencia(Sql(), nota.get(), notaCompra.get());
  ASSERT_EQ(nota->ConsultarReferencias(Query()), 1);
  EXPECT_EQ(nota->Referencias().GetItem(0).Documento()->ClaseDocumento(), "TAlbaranVenta");
  // If the side were derived from the class of the loaded document, TAlbaranVenta, the row would
  // come back with ES_REF 'S' instead of 'E'.
  nota->GuardarReferencias(Sql());
  EXPECT_EQ(Filas(Referencias("REFERENCIASSALIDA", "TIPO_=10 AND NUMERO_=7")),
            (TFilas{{"10", "1", "8", "5", "10", "1", "7", "1", "S", "E"}}));
}

TEST_F(LineaAlmacenReferenciasTest, ALineWithoutDocumentWritesNoReference) {
  auto nota = Guardada(*albaran_, 1);
  auto pedido = Guardada(*pedido_, 0);
  // One valid row goes in first, so the final count shows that the failing calls neither added a
  // row nor removed this one.
  nota->InsertarReferencia(Sql(), nota.get(), pedido.get());
  TLineaAlmacen sinDocumento;
  EXPECT_THROW(nota->InsertarReferencia(Sql(), nota.get(), &sinDocumento), std::runtime_error);
  EXPECT_THROW(nota->InsertarReferencia(Sql(), &sinDocumento, nota.get()), std::runtime_error);
  nota->InsertarReferencia(Sql(), nullptr, nota.get());  // nothing without both
  nota->Referencias().Agregar(std::make_unique<TLineaAlmacen>());
  EXPECT_THROW(nota->GuardarReferencias(Sql()), std::runtime_error);
  EXPECT_EQ(Contar("FROM REFERENCIASSALIDA"), 1);  // the stored row stays
}

TEST_F(LineaAlmacenReferenciasTest, ServedOrderedAndBoughtQuantities) {
  auto l = Guardada(*pedido_, 2);  // CANT_SERVIDA 2
  // The addition is made on the stored row: 2 + 3 = 5 served, and 0 + 4 = 4 ordered below. The
  // return value is the number of rows changed.
  EXPECT_EQ(l->SumarCantServida(Sql(), 3), 1);
  EXPECT_EQ(l->SumarCantPedida(Sql(), 4), 1);
  EXPECT_EQ(Filas("SELECT CANT_SERVIDA, CANT_PEDIDA FROM LINEASALIDA WHERE TIPO_=9 AND NUM_LIN=2"),
            (TFilas{{"5", "4"}}));
  // The object still holds the quantities from before the additions, so its copy is behind the row
  // from here on.
  EXPECT_EQ(l->Datos().CantServida, 2);
  EXPECT_EQ(l->Datos().CantPedida, 0);

  // A 7 is planted so that replacing can be told from adding: the stored result must be 4, not 11.
  Exec("UPDATE LINEASALIDA SET CANT_COMPRADA=7 WHERE TIPO_=9 AND NUM_LIN=2");
  l->Datos().Comercial.Cambiar().Comprado = 2;
  EXPECT_EQ(l->GuardarCantComprada(Sql(), 4), 1);
  EXPECT_EQ(Filas("SELECT CANT_COMPRADA, COMPRADO FROM LINEASALIDA WHERE TIPO_=9 AND NUM_LIN=2"), (TFilas{{"4", "2"}}));
  // Unlike the two additions, this method also updates the object.
  EXPECT_EQ(l->Datos().Comercial->CantComprada, 4);

  auto compra = Guardada(*pedidoCompra_, 0);
  // For a purchase line it writes nothing, returns 0 and leaves the object's value alone.
  EXPECT_EQ(compra->GuardarCantComprada(Sql(), 4), 0);
  EXPECT_EQ(compra->Datos().Comercial->CantComprada, 0);
  EXPECT_EQ(compra->SumarCantServida(Sql(), 1.5), 1);
  EXPECT_EQ(Valor("SELECT CANT_SERVIDA FROM LINEAENTRADA WHERE TIPO_=9 AND NUMERO_=3"), "1.5");
  // Never inserted, so the update matches no row and returns 0 without throwing.
  auto sinGuardar = LineaDe(*pedido_, 8);
  EXPECT_EQ(sinGuardar->SumarCantServida(Sql(), 1), 0);
}

// Two connections add 3 and 4 to a stored 2 at once: 9 once both commit, or the
// one that met the other's lock fails at once and added nothing.
TEST_F(LineaAlmacenReferenciasTest, ConcurrentAdditionsToTheServedQuantity) {
  SinFixture();
  // Number 902 belongs to no document of the fixture, so the queries by number find this line
  // only.
  auto pedido = Venta(9, 1, 902);
  auto l = LineaDe(*pedido, 0);
  l->Datos().CantServida = 2;
  l->Insertar(Sql());
  // The connections opened below can see the line only once it is committed.
  Confirmar();

  // Interleaved: the second meets the first's uncommitted row.
  {
    auto c1 = db_->Connect();
    auto c2 = db_->Connect();
    // Locals are destroyed in reverse order: statements first, then their transactions, then the
    // connections.
    TIBTransaction t1(c1.get()), t2(c2.get());
    t1.StartTransaction();
    t2.StartTransaction();
    TIBSQL s1(c1.get(), &t1), s2(c2.get(), &t2);
    EXPECT_EQ(l->SumarCantServida(s1, 3), 1);
    EXPECT_THROW(l->SumarCantServida(s2, 4), ERegistroOcupado);
    t2.Rollback();
    t1.Commit();
  }
  EXPECT_EQ(Valor("SELECT CANT_SERVIDA FROM LINEASALIDA WHERE NUMERO_=902"), "5");

  // At the same moment, on two threads, several times.
  double esperado = 5;
  for (int vuelta = 0; vuelta < 10; ++vuelta) {
    // Both threads open their transactions before either goes past the barrier, so the two updates
    // really compete.
    std::barrier salida(2);
    std::atomic<int> ocupados = 0;
    // Each thread writes only its own slot, and the slot stays 0 if its addition did not go
    // through.
    double sumado[2] = {0, 0};
    const auto sumar = [&](int i, double cantidad) {
      auto c = db_->Connect();
      TIBTransaction t(c.get());
      t.StartTransaction();
      TIBSQL s(c.get(), &t);
      salida.arrive_and_wait();
      try {
        l->SumarCantServida(s, cantidad);
        t.Commit();
        // Set after the commit, so an addition counts only once it is permanent.
        sumado[i] = cantidad;
      } catch (const ERegistroOcupado&) {
        ++ocupados;
        t.Rollback();
      }
    };
    std::thread a(sumar, 0, 3.0), b(sumar, 1, 4.0);
    // Both joins must come before the slots are read and before the variables captured by
    // reference go out of scope.
    a.join();
    b.join();
    // From 5, a round in which both commit gives 5 + 3 + 4 = 12; if the thread adding 4 finds the
    // row busy, it gives 8.
    esperado += sumado[0] + sumado[1];
    EXPECT_LE(ocupados.load(), 1);
    Confirmar();
    EXPECT_EQ(std::stod(Valor("SELECT CANT_SERVIDA FROM LINEASALIDA WHERE NUMERO_=902")), esperado) << vuelta;
  }
  // Committed rows survive a rollback, so they are removed explicitly.
  BorrarConfirmado();
}

TEST_F(LineaAlmacenReferenciasTest, SellerCommissionByArticleSubfamilyOrFamily) {
  for (const char* sql : {
           "INSERT INTO COMISIONVENDEDOR (TABLACOMISION_, NUM_LIN, ARTICULO_, COMISION) VALUES (3, 0, 'SIMPLE', 7)",
           "INSERT INTO COMISIONVENDEDOR (TABLACOMISION_, NUM_LIN, FAMILIA_, COMISION) VALUES (3, 1, 'F01', 5)",
           "INSERT INTO COMISIONVENDEDOR (TABLACOMISION_, NUM_LIN, FAMILIA_, COMISION) VALUES (4, 0, 'F01', 5)",
           "INSERT INTO COMISIONVENDEDOR (TABLACOMISION_, NUM_LIN, FAMILIA_, COMISION) VALUES (5, 0, 'F01', 5)",
           "INSERT INTO COMISIONVENDEDOR (TABLACOMISION_, NUM_LIN, SUBFAMILIA_, COMISION) VALUES (5, 1, 'F01A', 6)",
           "INSERT INTO COMISIONVENDEDOR (TABLACOMISION_, NUM_LIN, ARTICULO_, COMISION) VALUES (6, 0, 'OTRO', 9)",
       })
    Exec(sql);
  auto l = LineaDe(*albaran_, 0);
  // A reference into the document, so the changes made here are what the line sees when it looks
  // up its seller.
  TVendedor& vendedor = albaran_->GetVendedor();
  vendedor.Datos().Comision = 2.5;
  const struct {
    std::int16_t tabla;
    // An article entry wins over a family one (table 3: 7, not 5), and a subfamily over a family
    // (table 5: 6, not 5). Table 6 names only another article and table 0 has no entries, so both
    // fall back to the seller's own 2.5.
    double comision;
  } casos[] = {{3, 7}, {4, 5}, {5, 6}, {6, 2.5}, {0, 2.5}};
  for (const auto& c : casos) {
    vendedor.GetTablaComision().Datos().TablaComision = c.tabla;
    EXPECT_EQ(l->GetComisionVendedor(Query()), c.comision) << c.tabla;
  }
  Query().Close();
  EXPECT_THROW(LineaDe(*pedidoCompra_, 0)->GetComisionVendedor(Query()), std::runtime_error);
}

TEST_F(LineaAlmacenReferenciasTest, TheRebateOfALine) {
  auto l = Guardada(*albaran_, 0);
  l->Datos().TPV.Cambiar().RapelGenerado = 12.5;
  // A code of 0 means no rebate code and is stored as NULL.
  l->Datos().TPV.Cambiar().RapelCodigo = 0;
  EXPECT_EQ(l->GuardarRapel(Sql()), 1);
  EXPECT_EQ(Filas("SELECT RAPEL_GENERADO, RAPEL_CODIGO FROM LINEASALIDA WHERE NUMERO_=7"), (TFilas{{"12.5", "NULL"}}));
  l->Datos().TPV.Cambiar().RapelCodigo = 5;
  l->GuardarRapel(Sql());
  EXPECT_EQ(Filas("SELECT RAPEL_GENERADO, RAPEL_CODIGO FROM LINEASALIDA WHERE NUMERO_=7"), (TFilas{{"12.5", "5"}}));
  EXPECT_EQ(LineaDe(*albaran_, 4)->GuardarRapel(Sql()), 0);
}

TEST_F(LineaAlmacenReferenciasTest, TheEInvoiceRowOfALine) {
  auto l = Guardada(*albaran_, 0);
  const std::string fila =
      "SELECT REF_CONTRATO_EMI, FECHA_CONTRATO_EMI, REF_OPE_EMI, FECHA_OPE_EMI, REF_CONTRATO_REC, FECHA_CONTRATO_REC, "
      "REF_OPE_REC, FECHA_OPE_REC, REF_EXPEDIENTE, FECHA_EXPEDIENTE, INFO_ADICIONAL, NUM_LIN_PEDIDO, "
      "INDICAR_SERNUM_ALB, INDICAR_NUM_ALB, INDICAR_REF_ALB, PERIOD_INI, PERIOD_FIN FROM FACE_AMP_LIN_FAC "
      "WHERE TIPO_=10 AND SERIE_=1 AND NUMERO_=7 AND NUM_LIN=0";
  TFACeDeLinea& f = l->Datos().FACe;
  // A single flag is enough for the row to exist. Flags left false are stored as NULL, so in the
  // 17 selected columns only index 13, INDICAR_NUM_ALB, holds a value.
  f->IndicarNumAlb = true;
  EXPECT_EQ(l->GuardarDatosFACe(Sql()), 1);
  TFilas esperada = {std::vector<std::string>(17, "NULL")};
  esperada[0][13] = "S";
  EXPECT_EQ(Filas(fila), esperada);

  // A period start of 0.5 has no day: NULL; dates lose their time.
  f = TDatosFACeLinea{};
  f->InfoAdicional = "Pedido 7";
  f->PeriodIni = 0.5;
  // The fraction of a date is its time of day: 0.75 is 18:00 and the 0.25 below is 06:00. Only the
  // day is stored.
  f->PeriodFin = EncodeDate(2026, 3, 31) + 0.75;
  f->FechaOpeRec = EncodeDate(2026, 3, 1) + 0.25;
  l->GuardarDatosFACe(Sql());
  Abrir(fila);
  EXPECT_EQ(Query().FieldByName("INFO_ADICIONAL").AsString(), "Pedido 7");
  EXPECT_TRUE(Query().FieldByName("PERIOD_INI").IsNull());
  EXPECT_EQ(Query().FieldByName("PERIOD_FIN").AsDateTime(), EncodeDate(2026, 3, 31));
  EXPECT_EQ(Query().FieldByName("FECHA_OPE_REC").AsDateTime(), EncodeDate(2026, 3, 1));
  Query().Close();

  // No datum: the row goes.
  f = TDatosFACeLinea{};
  // A start without a day does not count as a datum, so the line has nothing to store: the
  // existing row is deleted and 0 returned.
  f->PeriodIni = 0.5;
  EXPECT_EQ(l->GuardarDatosFACe(Sql()), 0);
  EXPECT_EQ(Filas(fila), TFilas{});
}

TEST_F(LineaAlmacenReferenciasTest, HostileEInvoiceTextIsStoredLiterally) {
  auto l = Guardada(*albaran_, 0);
  TFACeDeLinea& f = l->Datos().FACe;
  const std::string textos[] = {"D'Alembert", "x') OR 1=1 --", "linea\notra"};
  for (const std::string& t : textos) {
    f->RefContratoEmi = f->RefOpeRec = f->RefExpediente = f->InfoAdicional = t;
    EXPECT_EQ(l->GuardarDatosFACe(Sql()), 1);
    // A fresh line is loaded, so the comparison is with what the table returns and not with the
    // values still held in f.
    auto c = LineaDe(*albaran_, 0);
    c->Consultar(Query(), false);
    EXPECT_EQ(c->Datos().FACe->RefContratoEmi, t);
    EXPECT_EQ(c->Datos().FACe->RefOpeRec, t);
    EXPECT_EQ(c->Datos().FACe->RefExpediente, t);
    EXPECT_EQ(c->Datos().FACe->InfoAdicional, t);
  }
  // A reference longer than its column: a clean error, and after the rollback
  // the row is the one stored before.
  f->RefExpediente = std::string(71, 'r');
  try {
    // Leaving the scope by exception, before Liberar, undoes the work back to the savepoint while
    // the test's transaction stays usable for the queries below.
    TAmbitoPuntoGuardado punto(db_->Transaction());
    l->GuardarDatosFACe(Sql());
    punto.Liberar();
    FAIL() << "the reference fits its column";
  } catch (const EIBError& e) {
    EXPECT_NE(std::string(e.what()).find("truncation"), std::string::npos) << e.what();
  }
  // The last text of the loop is still there, and in a single row, because each save replaced the
  // one before.
  EXPECT_EQ(Valor("SELECT REF_EXPEDIENTE FROM FACE_AMP_LIN_FAC WHERE NUMERO_=7"), "linea\notra");
  EXPECT_EQ(Contar("FROM FACE_AMP_LIN_FAC"), 1);
}
