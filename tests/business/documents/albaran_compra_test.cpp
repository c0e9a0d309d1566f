// The purchase delivery note on a company database: its loads (lines grouped by
// number, breakdowns matched or added, quantities by kind, the document's
// warehouse, served state, a header that cannot be read whole) and its writes
// (advance check, supplier checks, numbering, update and delete with every row
// keyed by the note, failures after the header, hostile text).
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "business/catalogue/conjunto_desgloses.h"
#include "business/catalogue/desglose.h"
#include "business/core/ficheros.h"
#include "business/documents/carga_pagina.h"
#include "business/documents/numeracion.h"
#include "business/documents/pedido_compra.h"
#include "business/parties/forma_envio.h"
#include "business/parties/posible_proveedor.h"
#include "business/treasury/forma_pago.h"
#include "tests/business/documents/albaran_compra_test.h"
#include "tests/business/documents/otra_conexion.h"
#include "tests/support/sentencias_vistas.h"

using namespace albaran_compra_test;

namespace {

// Adds to the common database an article with three properties, POLO, so that the loads can be
// tried on a breakdown wider than the colour and size of CAMISA.
class AlbaranCompraTest : public TAlbaranCompraBD {
 protected:
  void SetUp() override {
    TAlbaranCompraBD::SetUp();
    // POLO: an article of three properties.
    Exec("INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('MANGA', 'Manga')");
    Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, MAGNITUD_) VALUES ('POLO', 'Polo', 'UD')");
    for (const char* p : {"COLOR", "TALLA", "MANGA"})
      Exec(std::string("INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('POLO', '") + p + "')");
  }
};

TEST_F(AlbaranCompraTest, ALoadGroupsTheValueRowsOfALineAndMatchesOrAddsItsBreakdown) {
  Exec("INSERT INTO ENTRADAALMACEN (TIPO_, SERIE_, NUMEROENTRADA_, PROVEEDOR_, ALMACEN_, REFERENCIA, FORMAENVIO_) "
       "VALUES (10, 1, 50, 'P001', '01', 'R-50', 'PROPIO')");
  // After the warehouse come the quantity, the served quantity and the served mark, then the
  // values, each with the breakdown number it was stored under. Warehouses 02 and 03 are there to
  // show that the loaded lines take the document's 01 instead.
  LineaGuardada(50, 0, "CAMISA", "02", 4, 0, 1, {{"COLOR", "ROJO", 1}, {"TALLA", "S", 1}});
  LineaGuardada(50, 1, "CAMISA", "03", 4, 2.5, 1, {{"COLOR", "VERDE", 0}, {"TALLA", "L", 0}});
  LineaGuardada(50, 2, "SIMPLE", "01", 1, 0, 0, {{"COLOR", "ROJO", 0}, {"TALLA", "S", 0}, {"MANGA", "CORTA", 0}});
  LineaGuardada(50, 3, "POLO", "01", 1, 0, 0, {{"COLOR", "ROJO", 0}, {"TALLA", "S", 0}, {"MANGA", "CORTA", 0}});

  TAlbaranCompra n;
  n.GetSerie().Datos().Serie = 1;
  n.Datos().Numero = 50;
  ASSERT_EQ(n.Consultar(Query()), 1);
  EXPECT_EQ(n.GetErrorLectura(), "");
  EXPECT_EQ(n.Datos().Referencia, "R-50");
  EXPECT_EQ(n.GetFormaEnvio().Datos().FormaEnvio, "PROPIO");
  EXPECT_EQ(n.GetProveedor().Datos().Nombre, "Distribuciones Levante S.A.") << "supplier loaded";
  ASSERT_EQ(n.Lineas().GetCount(), 4) << "one line per number, also for an article without properties";
  // The four lines have ten value rows between them (2 + 2 + 3 + 3), yet the answer counts lines
  // only. Loading again must replace the lines held, not append to them.
  EXPECT_EQ(n.CargarLineas(Query()), 4) << "the rows of the lines' read: their values are read apart";
  ASSERT_EQ(n.Lineas().GetCount(), 4) << "loaded again, the same lines";

  const TLineaAlmacen& casada = n.Lineas().GetItem(0);
  ASSERT_NE(casada.GetArticulo().GetDesgloses().GetSeleccionado(), nullptr);
  EXPECT_EQ(casada.GetArticulo().GetDesgloses().GetSeleccionado()->Datos().Desglose, 1) << "the stored one matched";
  EXPECT_EQ(casada.GetArticulo().GetDesgloses().GetCount(), 2) << "none added";
  // VERDE and L match neither of CAMISA's two stored breakdowns, so a third is added and selected.
  // It is added for this line alone: the first line, of the same article, still counts two.
  const TLineaAlmacen& nueva = n.Lineas().GetItem(1);
  EXPECT_EQ(nueva.GetArticulo().GetDesgloses().GetCount(), 3) << "the unmatched values added";
  EXPECT_EQ(nueva.GetArticulo().GetDesgloses().GetSeleccionado()->GetValorPropiedad(0).Datos().Valor, "VERDE");
  // SIMPLE has no properties, so its three stored values select nothing. POLO has all three, and
  // the same values give it a selected breakdown of three.
  EXPECT_EQ(n.Lineas().GetItem(2).GetArticulo().GetDesgloses().GetSeleccionado(), nullptr) << "no properties";
  EXPECT_EQ(n.Lineas().GetItem(3).GetArticulo().GetDesgloses().GetSeleccionado()->Valores().GetCount(), 3);

  EXPECT_EQ(casada.Datos().Cantidad, 4) << "nothing served: the quantity";
  EXPECT_EQ(nueva.Datos().Cantidad, 2.5) << "served: the served quantity";
  for (int i = 0; i < 4; ++i) EXPECT_EQ(n.Lineas().GetItem(i).GetAlmacen().Datos().Almacen, "01") << i;
  // The marks of the lines are 1, 1, 0 and 0. A mixture gives state 2, even though the first line
  // has no served quantity.
  EXPECT_EQ(n.Datos().Servido, 2) << "served in part";
}

// Lines that share their articles: each line holds its own properties, pack and
// breakdowns, while the articles' rows are read once for the note.
TEST_F(AlbaranCompraTest, LinesSharingArticlesEachGetTheirOwnBreakdownFromOneReadPerArticle) {
  Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, MAGNITUD_) VALUES ('LOTE3', 'Lote de tres', 'UD')");
  Exec("INSERT INTO PACK (PACK_, NOMBRE) VALUES ('LOTE3', 'Lote de tres')");
  Exec("INSERT INTO ENTRADAALMACEN (TIPO_, SERIE_, NUMEROENTRADA_, PROVEEDOR_, ALMACEN_) "
       "VALUES (10, 1, 51, 'P001', '01')");
  LineaGuardada(51, 0, "CAMISA", "01", 1, 0, 0, {{"COLOR", "ROJO", 1}, {"TALLA", "S", 1}});
  LineaGuardada(51, 1, "CAMISA", "01", 1, 0, 0, {{"COLOR", "AZUL", 2}, {"TALLA", "M", 2}});
  LineaGuardada(51, 2, "CAMISA", "01", 1, 0, 0, {{"COLOR", "VERDE", 0}, {"TALLA", "L", 0}});
  LineaGuardada(51, 3, "CAMISA", "01", 1, 0, 0);
  LineaGuardada(51, 4, "LOTE3", "01", 1, 0, 0);
  LineaGuardada(51, 5, "SIMPLE", "01", 1, 0, 0);
  LineaGuardada(51, 6, "LOTE3", "01", 1, 0, 0);
  LineaGuardada(51, 7, "POLO", "01", 1, 0, 0, {{"COLOR", "ROJO", 0}, {"TALLA", "S", 0}, {"MANGA", "CORTA", 0}});

  TAlbaranCompra n;
  n.GetSerie().Datos().Serie = 1;
  n.Datos().Numero = 51;
  int encontrados = 0;
  // Counts the statements of the whole load. The note has eight lines but only four different
  // articles, so reading an article's rows once per line would push the count above the one
  // expected. A change that adds or saves a statement anywhere in Consultar has to update that
  // number.
  const TSentenciasVistas vistas = SentenciasDe([&] { encontrados = n.Consultar(Query()); });
  ASSERT_EQ(encontrados, 1);
  EXPECT_EQ(n.GetErrorLectura(), "");
  EXPECT_EQ(vistas, 24u);

  struct Caso {
    int propiedades;
    int desgloses;
    int seleccionado;  // its number; -1 none
    const char* valores;
    bool pack;
  };
  // One row per line, in line order. The first three share CAMISA but select breakdowns 1, 2 and
  // an added one numbered 0, and only the third counts three. The fourth, without values, holds no
  // breakdowns at all, and just the two LOTE3 lines have a pack.
  const Caso casos[] = {
      {2, 2, 1, "ROJO", false},  {2, 2, 2, "AZUL", false}, {2, 3, 0, "VERDE", false}, {2, 0, -1, "", false},
      {0, 0, -1, "", true},      {0, 0, -1, "", false},    {0, 0, -1, "", true},      {3, 1, 0, "ROJO", false},
  };
  ASSERT_EQ(n.Lineas().GetCount(), 8);
  for (int i = 0; i < 8; ++i) {
    const Caso& c = casos[i];
    const TLineaAlmacen& l = n.Lineas().GetItem(i);
    const TArticulo& a = l.GetArticulo();
    EXPECT_EQ(a.GetPropiedades().GetCount(), c.propiedades) << i;
    EXPECT_EQ(a.GetDesgloses().GetCount(), c.desgloses) << i;
    EXPECT_EQ(l.GetKit() != nullptr, c.pack) << i;
    const TDesglose* s = a.GetDesgloses().GetSeleccionado();
    // Fatal on a mismatch because the pointer is used right below. Lines that expect no breakdown
    // stop at the continue.
    ASSERT_EQ(s != nullptr, c.seleccionado >= 0) << i;
    if (s == nullptr) continue;
    EXPECT_EQ(s->Datos().Desglose, c.seleccionado) << i;
    EXPECT_EQ(s->GetValorPropiedad(0).Datos().Valor, c.valores) << i;
  }
}

TEST_F(AlbaranCompraTest, TheServedStateAndTheOrderQuantityFollowTheLines) {
  struct Caso {
    std::int32_t tipo;
    std::vector<int> servidos;
    std::int32_t servido;
  };
  // All lines served gives 1, none served or no lines gives 0, and a mixture gives 2. The last
  // case is an order (type 9), whose lines must show the ordered 7 and not the stored quantity of
  // 3.
  for (const Caso& c : {Caso{10, {1, 1}, 1}, Caso{10, {}, 0}, Caso{10, {0, 0}, 0}, Caso{9, {1, 0}, 2}}) {
    Exec("INSERT INTO ENTRADAALMACEN (TIPO_, SERIE_, NUMEROENTRADA_, PROVEEDOR_, ALMACEN_) VALUES (" +
         std::to_string(c.tipo) + ", 1, 60, 'P001', '01')");
    for (std::size_t i = 0; i < c.servidos.size(); ++i)
      Exec("INSERT INTO LINEAENTRADA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, CANTIDAD, CANT_PEDIDA, SERVIDO) "
           "VALUES (" + std::to_string(c.tipo) + ", 1, 60, " + std::to_string(i) + ", 'SIMPLE', 3, 7, " +
           std::to_string(c.servidos[i]) + ")");
    auto n = c.tipo == 9 ? std::unique_ptr<TAlbaranCompra>(Nota<TPedidoCompra>(60)) : Nota(60);
    ASSERT_EQ(n->Consultar(Query()), 1);
    EXPECT_EQ(n->Datos().Servido, c.servido) << c.tipo << "/" << c.servidos.size();
    if (c.tipo == 9) {
      EXPECT_EQ(n->Lineas().GetItem(0).Datos().Cantidad, 7) << "an order's quantity is the ordered one";
    }
    // The cases reuse number 60, so each one's rows are rolled back before the next inserts its
    // own.
    Deshacer();
  }
}

TEST_F(AlbaranCompraTest, AMissingHeaderStillLoadsLinesAndAttachmentsAndLeavesTheHeader) {
  LineaGuardada(51, 0, "SIMPLE", "01", 1, 0, 0);
  Exec("INSERT INTO FICHERO_ENTRADAALMACEN (TIPO_, SERIE_, NUMERO_, DESCRIPCION) VALUES (10, 1, 51, 'albarán.pdf')");
  auto n = Nota(51);
  // A value set beforehand shows whether the load touches the header. With no header row the
  // answer is 0 and the text stays, while the lines and the attachment are still found by the
  // note's key.
  n->Datos().Referencia = "antes";
  EXPECT_EQ(n->Consultar(Query()), 0);
  EXPECT_EQ(n->Datos().Referencia, "antes");
  EXPECT_EQ(n->Lineas().GetCount(), 1);
  EXPECT_EQ(n->GetFicheros()->GetCount(), 1);
}

// The advance check, the supplier checks and the payment form as a table: each
// refusal raises its text and writes nothing.
TEST_F(AlbaranCompraTest, TheWriteChecksSettleRefuseOrPass) {
  struct Caso {
    const char* nombre;
    // The note is built by a function, not stored in the table, so that it is created in its own
    // turn, after the previous case has been rolled back.
    std::function<std::unique_ptr<TAlbaranCompra>()> nota;
    bool comprobarProveedor;
    const char* error;  // null: stored
  };
  const auto conAnticipo = [](double anticipo) {
    auto n = Nota(70);
    Agregar(*n, "SIMPLE", 1, 100);
    n->Datos().AnticipoTotal = anticipo;
    n->GetProveedor().Datos().Cee = 'S';  // no VAT: the total is 100
    return n;
  };
  // The advance is compared with the total to the cent: 100.004 counts as 100.00 and settles the
  // note, while 100.01 exceeds it and is refused. The supplier flag decides whether an empty
  // supplier is refused; an order may name a prospect instead, which then has to exist.
  const Caso casos[] = {
      {"advance 100.004", [&] { return conAnticipo(100.004); }, true, nullptr},
      {"advance 100.01", [&] { return conAnticipo(100.01); }, true, "El anticipo no puede superar el total del documento"},
      {"empty supplier", [] { return Nota(70, ""); }, true, "¡El proveedor indicado no existe!"},
      {"empty supplier unchecked", [] { return Nota(70, ""); }, false, nullptr},
      {"order without supplier, unchecked", [] { return std::unique_ptr<TAlbaranCompra>(Nota<TPedidoCompra>(70, "")); },
       false, nullptr},
      {"order without supplier nor prospect",
       [] { return std::unique_ptr<TAlbaranCompra>(Nota<TPedidoCompra>(70, "")); }, true,
       "¡Indique un proveedor/posible proveedor!"},
      {"order of an unknown prospect",
       [] {
         auto p = Nota<TPedidoCompra>(70, "");
         p->GetPosibleProveedor()->Datos().PosibleProveedor = "NOPE";
         return std::unique_ptr<TAlbaranCompra>(std::move(p));
       },
       true, "¡El posible proveedor indicado no existe!"},
      {"unknown series",
       [] {
         auto n = Nota(70);
         n->GetSerie().Datos().Serie = 99;
         return n;
       },
       true, "¡La serie indicada no existe!"},
      {"unknown payment form",
       [] {
         auto n = Nota(70);
         n->GetFormaPago().Datos().FormaPago = 99;
         return n;
       },
       true, "¡La forma de pago indicada no existe!"},
      {"unknown warehouse",
       [] {
         auto n = Nota(70);
         n->GetAlmacen().Datos().Almacen = "99";
         return n;
       },
       true, "¡El almacén indicado no existe!"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    auto n = c.nota();
    int cambios = 0;
    n->SetOnCambio([&](TDocumento*) { ++cambios; });
    TIBQuery q(Sql().Database(), Sql().Transaction());
    n->CalcularTotales(q);
    // CalcularTotales may notify changes of its own, so the counter is reset to make the final
    // check count only what InsertarDocumento notifies, which must be one, whether it stores or
    // refuses.
    cambios = 0;
    if (c.error == nullptr) {
      EXPECT_EQ(n->InsertarDocumento(Sql(), c.comprobarProveedor), 1);
      EXPECT_FALSE(n->GetNuevo());
    } else {
      try {
        n->InsertarDocumento(Sql(), c.comprobarProveedor);
        ADD_FAILURE() << "not refused";
      } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), c.error);
      }
      // A refused note must still be new and have no header row, so that it can be corrected and
      // inserted again.
      EXPECT_TRUE(n->GetNuevo());
      EXPECT_EQ(Contar("FROM ENTRADAALMACEN WHERE NUMEROENTRADA_=70"), 0);
    }
    EXPECT_EQ(cambios, 1) << "the change is notified either way";
    Deshacer();
  }
  // The settled note and the payment form 0 as stored.
  auto n = conAnticipo(100.004);
  TIBQuery q(Sql().Database(), Sql().Transaction());
  n->CalcularTotales(q);
  // The invoice's columns are left to the invoice, whatever the note holds.
  n->Datos().Factura = 7;
  n->Datos().SerieFac = 3;
  n->Datos().FechaFac = 46083;
  n->Insertar(Sql());
  // PAGADO is 'S' because the advance of 100.004 covers the total of 100. The payment form 0 is
  // stored as NULL, and so are the three invoice columns in spite of the values just set on the
  // note.
  EXPECT_EQ(Cabecera("PAGADO, FORMAPAGO_, CCARTANTICIPO, PORRETENCION, SERVIDO, PEDIDO, FACTURA_, SERIEFAC_, FECHAFAC", 70),
            (TFilas{{"S", "NULL", "NULL", "0", "0", "0", "NULL", "NULL", "NULL"}}));
}

TEST_F(AlbaranCompraTest, NumberZeroTakesTheFirstFreeNumberFromTheCounter) {
  struct Caso {
    std::vector<int> guardadas;
    std::int32_t numero;
  };
  // The counter starts at 5 in both cases. With 5 and 6 taken the first free number is 7; with 5
  // and 7 taken it is the gap at 6. The counter is then left one past the number given, 8 and 7,
  // even though 7 is already in use in the second case.
  for (const Caso& c : {Caso{{5, 6}, 7}, Caso{{5, 7}, 6}}) {
    Exec("UPDATE SERIE SET SIGALBARANCOMPRA = 5 WHERE SERIE_ = 1");
    for (int g : c.guardadas) Guardada(g);
    auto n = Guardada(0);
    EXPECT_EQ(n->Datos().Numero, c.numero);
    EXPECT_EQ(Valor("SELECT SIGALBARANCOMPRA FROM SERIE WHERE SERIE_=1"), std::to_string(c.numero + 1));
    Deshacer();
  }
}

TEST_F(AlbaranCompraTest, AnUpdateThatLostTheLastLineDeletesItAndKeepsTheRest) {
  auto n = Guardada(80, 3);
  auto leida = Nota(80);
  ASSERT_EQ(leida->Consultar(Query()), 1);
  // Taking the third line out of the loaded note must delete row 2 from the table. Saving only the
  // lines still held would leave that row behind with NUMLINEAS at 2.
  leida->Lineas().Extraer(2);
  leida->Lineas().GetItem(1).Datos().Concepto = "cambiada";
  leida->Datos().Referencia = "R";
  EXPECT_EQ(leida->Modificar(Sql()), 1);
  EXPECT_EQ(Filas("SELECT NUM_LIN, CONCEPTO FROM LINEAENTRADA" + DeNota(80) + " ORDER BY NUM_LIN"),
            (TFilas{{"0", "L0"}, {"1", "cambiada"}}));
  EXPECT_EQ(Cabecera("REFERENCIA, NUMLINEAS", 80), (TFilas{{"R", "2"}}));
}

// Each line is written back with the packages and the purchase factor it was
// stored with: a line whose values match one of the article's breakdowns keeps
// its own factor, not the one the breakdown's master row holds.
TEST_F(AlbaranCompraTest, AnUpdateWritesBackThePackagesAndTheFactorOfEachLine) {
  Exec("INSERT INTO ENTRADAALMACEN (TIPO_, SERIE_, NUMEROENTRADA_, PROVEEDOR_, ALMACEN_) VALUES (10, 1, 55, 'P001', '01')");
  // The master breakdowns get factor 1, different from the 2.5, 6 and 4 given to the lines. If
  // loading took the factor from the matched breakdown, the first line would be written back as 1.
  Exec("UPDATE DESGLOSE SET FACTORCOMPRA = 1 WHERE ARTICULO_ = 'CAMISA'");
  LineaGuardada(55, 0, "CAMISA", "01", 4, 0, 0, {{"COLOR", "ROJO", 1}, {"TALLA", "S", 1}});
  LineaGuardada(55, 1, "CAMISA", "01", 4, 0, 0, {{"COLOR", "VERDE", 0}, {"TALLA", "L", 0}});
  LineaGuardada(55, 2, "SIMPLE", "01", 1, 0, 0);
  const TFilas guardadas = {{"0", "3", "2.5"}, {"1", "1", "6"}, {"2", "7", "4"}};
  for (const auto& f : guardadas)
    Exec("UPDATE LINEAENTRADA SET BULTOSLIN = " + f[1] + ", FACTORC = " + f[2] + DeNota(55) + " AND NUM_LIN = " + f[0]);
  const std::string lineas = "SELECT NUM_LIN, BULTOSLIN, FACTORC FROM LINEAENTRADA" + DeNota(55) + " ORDER BY NUM_LIN";
  // Confirms that the set-up reached the table; otherwise the final comparison could not tell a
  // faithful write from values that were missing all along.
  ASSERT_EQ(Filas(lineas), guardadas);

  auto n = Nota(55);
  ASSERT_EQ(n->Consultar(Query()), 1);
  const TDesglose* casado = n->Lineas().GetItem(0).GetArticulo().GetDesgloses().GetSeleccionado();
  ASSERT_NE(casado, nullptr);
  EXPECT_EQ(casado->Datos().Desglose, 1) << "the article's own breakdown";
  EXPECT_EQ(n->Lineas().GetItem(0).FactorLado(), 2.5);
  EXPECT_EQ(n->Lineas().GetItem(2).Datos().BultosLin, 7);
  // Nothing was edited between load and update, so the update must be a faithful round trip: each
  // line's packages and factor end exactly as they were stored.
  EXPECT_EQ(n->Modificar(Sql()), 1);
  EXPECT_EQ(Filas(lineas), guardadas);
}

TEST_F(AlbaranCompraTest, AnUpdateLeavesTheAdvanceLinkAndTheInvoiceMarksAsStored) {
  Guardada(81);
  Exec("UPDATE ENTRADAALMACEN SET CCARTANTICIPO = 12, FACTURADO = 'S', SERVIDO = 1 WHERE NUMEROENTRADA_ = 81");
  auto n = Nota(81);
  ASSERT_EQ(n->Consultar(Query()), 1);
  // Clears the invoiced mark in memory only. The update must not write it, nor the advance link or
  // served state, so the row keeps 'S', 12 and 1.
  n->Datos().Facturado = false;
  n->Modificar(Sql());
  EXPECT_EQ(Cabecera("CCARTANTICIPO, FACTURADO, SERVIDO", 81), (TFilas{{"12", "S", "1"}}));
}

// A note loaded, then invoiced by another writer, then updated from the copy
// loaded before: the invoice stays linked.
TEST_F(AlbaranCompraTest, AnInvoiceLinkedBetweenLoadAndUpdateSurvivesTheUpdate) {
  Guardada(82);
  auto n = Nota(82);
  ASSERT_EQ(n->Consultar(Query()), 1);
  // Runs after the load, so the copy in memory still shows the note as not invoiced. An update
  // that wrote every column it holds would wipe the link; only the reference may change.
  Exec("UPDATE ENTRADAALMACEN SET FACTURADO = 'S', FACTURA_ = 7, SERIEFAC_ = 3, FECHAFAC = '2026-03-02' "
       "WHERE NUMEROENTRADA_ = 82");
  n->Datos().Referencia = "tras facturar";
  EXPECT_EQ(n->Modificar(Sql()), 1);
  EXPECT_EQ(Cabecera("REFERENCIA, FACTURADO, FACTURA_, SERIEFAC_, CAST(FECHAFAC AS DATE)", 82),
            (TFilas{{"tras facturar", "S", "7", "3", "02/03/2026"}}));
}

TEST_F(AlbaranCompraTest, AFailureAfterTheHeaderRaisesAndTheRollbackLeavesNothing) {
  auto n = Nota(90);
  // The note itself is valid and the excess is in a line's article code, so the failure comes once
  // the header has been written. Removing that header is left to the caller's rollback, which the
  // next step performs.
  Agregar(*n).GetArticulo().Datos().Articulo = std::string(40, 'X');  // longer than the column
  EXPECT_ANY_THROW(n->Insertar(Sql()));
  Deshacer();
  EXPECT_EQ(Contar("FROM ENTRADAALMACEN WHERE NUMEROENTRADA_=90"), 0);
  EXPECT_EQ(Contar("FROM LINEAENTRADA" + DeNota(90)), 0);
}

// Deleting a note removes every row keyed by it: its lines' values and intrastat
// rows, the reference rows its lines hold and those that point to them (from
// both tables), its attachments; the references other purchase lines hold to a
// sales document of the same type, series and number stay.
TEST_F(AlbaranCompraTest, ADeleteRemovesEveryRowOfTheNoteAndNoOtherDocumentsReferences) {
  ConSatelites(95);
  // The note's line key as text, placed first in the columns that own a reference and later in
  // those that point to one, so the same line plays both roles.
  const std::string a = "10, 1, 95, 0";
  Exec("INSERT INTO REFERENCIASENTRADA (TIPO_, SERIE_, NUMERO_, NUM_LIN, TIPO_REF, SERIE_REF, NUMERO_REF, NUM_LIN_REF, "
       "ES, ES_REF) VALUES (" + a + ", 9, 1, 3, 0, 'E', 'E')");
  Exec("INSERT INTO REFERENCIASENTRADA (TIPO_, SERIE_, NUMERO_, NUM_LIN, TIPO_REF, SERIE_REF, NUMERO_REF, NUM_LIN_REF, "
       "ES, ES_REF) VALUES (10, 1, 96, 0, " + a + ", 'E', 'E')");
  Exec("INSERT INTO REFERENCIASSALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, TIPO_REF, SERIE_REF, NUMERO_REF, NUM_LIN_REF, "
       "ES, ES_REF) VALUES (10, 1, 7, 0, " + a + ", 'S', 'E')");
  // A purchase line pointing at sales delivery note 1/95.
  Exec("INSERT INTO REFERENCIASENTRADA (TIPO_, SERIE_, NUMERO_, NUM_LIN, TIPO_REF, SERIE_REF, NUMERO_REF, NUM_LIN_REF, "
       "ES, ES_REF) VALUES (10, 1, 97, 0, " + a + ", 'E', 'S')");
  // Confirms that the satellite rows exist before the delete, so that the zeros counted afterwards
  // mean they were removed.
  ASSERT_EQ(Contar("FROM VAL_PROP_LIN_ENT" + DeNota(95)), 2);
  ASSERT_EQ(Contar("FROM INTST_DECLARACION" + DeNota(95) + " AND ES='E'"), 1);

  auto leida = Nota(95);
  ASSERT_EQ(leida->Consultar(Query()), 1);
  EXPECT_EQ(leida->Eliminar(Sql()), 1);
  for (const char* tabla : {"LINEAENTRADA", "VAL_PROP_LIN_ENT", "INTST_DECLARACION", "FICHERO_ENTRADAALMACEN"})
    EXPECT_EQ(Contar(std::string("FROM ") + tabla + DeNota(95)), 0) << tabla;
  // Covers both roles: rows the note's line holds and rows that point to it as a purchase
  // document. Without the ES_REF condition the row that points to the sales note with the same
  // number would be counted too.
  EXPECT_EQ(Contar("FROM REFERENCIASENTRADA WHERE NUMERO_=95 OR (NUMERO_REF=95 AND ES_REF='E')"), 0);
  EXPECT_EQ(Contar("FROM REFERENCIASSALIDA WHERE NUMERO_REF=95 AND ES_REF='E'"), 0);
  EXPECT_EQ(Contar("FROM REFERENCIASENTRADA WHERE NUMERO_=97 AND ES_REF='S'"), 1) << "a sales document's reference";
  EXPECT_EQ(Contar("FROM ENTRADAALMACEN WHERE NUMEROENTRADA_=95"), 0);
}

TEST_F(AlbaranCompraTest, EliminarReferenciasYLineasAnswersTheReferenceRowsOfBothRoles) {
  Guardada(98, 2);
  Exec("INSERT INTO REFERENCIASENTRADA (TIPO_, SERIE_, NUMERO_, NUM_LIN, TIPO_REF, SERIE_REF, NUMERO_REF, NUM_LIN_REF, "
       "ES, ES_REF) VALUES (10, 1, 98, 1, 9, 1, 3, 0, 'E', 'E')");
  Exec("INSERT INTO REFERENCIASENTRADA (TIPO_, SERIE_, NUMERO_, NUM_LIN, TIPO_REF, SERIE_REF, NUMERO_REF, NUM_LIN_REF, "
       "ES, ES_REF) VALUES (9, 1, 3, 0, 10, 1, 98, 1, 'E', 'E')");
  auto n = Nota(98);
  EXPECT_EQ(n->EliminarReferenciasYLineas(Sql()), 2);
  EXPECT_EQ(Contar("FROM LINEAENTRADA" + DeNota(98)), 0);
  EXPECT_EQ(Contar("FROM REFERENCIASENTRADA"), 0);
}

TEST_F(AlbaranCompraTest, HostileTextIsStoredAndReadBackLiterally) {
  const std::string hostil = "O'Brien x') OR 1=1 --\nsegunda";
  auto n = Nota(99);
  // The text is 29 characters long, so the cut at 30 keeps it whole, with its quote, comment
  // dashes and line break. These characters must come back unchanged, which holds only if they are
  // stored as data and not read as part of a statement.
  n->Datos().Referencia = hostil.substr(0, 30);
  n->Datos().Observaciones = hostil;
  // The name set on the supplier object is saved in the note's own row and comes back as
  // NomProveedor.
  n->GetProveedor().Datos().Nombre = hostil;
  n->Insertar(Sql());
  auto leida = Nota(99);
  ASSERT_EQ(leida->Consultar(Query()), 1);
  EXPECT_EQ(leida->Datos().Referencia, hostil.substr(0, 30));
  EXPECT_EQ(leida->Datos().Observaciones, hostil);
  EXPECT_EQ(leida->Datos().NomProveedor, hostil);
}

TEST_F(AlbaranCompraTest, TwoNotesNumberedInOneSeriesAtOnceGetTwoNumbersOrOneRefusal) {
  SinFixture();
  TOtraConexion otra(*db_);
  auto uno = Nota(0), dos = Nota(0);
  // Number 0 asks for a number from the series' counter. The insert is not committed, so the
  // counter stays held and the second connection must be refused with ESerieOcupada, its number
  // still 0 so that it can try again.
  uno->Insertar(Sql());
  EXPECT_THROW(dos->Insertar(otra.sql), ESerieOcupada);
  EXPECT_EQ(dos->Datos().Numero, 0) << "the second took no number";
  otra.transaccion.Rollback();
}

// A half-read note: a company whose header table lacks FINALIZADO.
class AlbaranCompraLecturaParcialTest : public TAlbaranCompraBD {
 protected:
  static void SetUpTestSuite() {
    TAlbaranCompraBD::SetUpTestSuite();
    // The column is dropped once for the whole suite and committed, since rolling a test back
    // could not restore it. A new transaction is then opened for the tests to work in.
    db_->Exec("ALTER TABLE ENTRADAALMACEN DROP FINALIZADO");
    db_->Transaction().Commit();
    db_->Transaction().StartTransaction();
  }
};

TEST_F(AlbaranCompraLecturaParcialTest, IsServedButRefusedForWritingAndStock) {
  Exec("INSERT INTO ENTRADAALMACEN (TIPO_, SERIE_, NUMEROENTRADA_, PROVEEDOR_, ALMACEN_, REFERENCIA) "
       "VALUES (10, 1, 5, 'P001', '01', 'R-5')");
  LineaGuardada(5, 0, "SIMPLE", "01", 1, 0, 0);
  auto n = Nota(5);
  ASSERT_EQ(n->Consultar(Query()), 1) << "served";
  EXPECT_EQ(n->Datos().Referencia, "R-5");
  EXPECT_EQ(n->Lineas().GetCount(), 1);
  // The load answers 1 and fills what it could read, but keeps the error. That text is what marks
  // the note as incomplete and what the write methods below must raise.
  ASSERT_NE(n->GetErrorLectura(), "");
  n->Datos().Referencia = "cambiada";
  // Writing from a partial copy could replace stored values with ones that were not read.
  // Updating, booking and deleting must therefore all refuse with the reading error, and the row
  // must keep 'R-5' and its 'N' stock mark.
  for (const auto& escribir : std::vector<std::function<void()>>{[&] { n->Modificar(Sql()); },
                                                                  [&] { n->ActualizarStock(Sql()); },
                                                                  [&] { n->Eliminar(Sql()); }}) {
    try {
      escribir();
      ADD_FAILURE() << "written";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(e.what(), n->GetErrorLectura());
    }
  }
  EXPECT_EQ(Cabecera("REFERENCIA, STOCK", 5), (TFilas{{"R-5", "N"}}));
}

// A note whose reading fails at one step after another: the suite's company
// loses, step by step from the last, what each step reads.
class AlbaranCompraLecturaPorPasosTest : public TAlbaranCompraBD {};

TEST_F(AlbaranCompraLecturaPorPasosTest, AReadStopsAtTheFirstStepThatFailsAndKeepsWhatWasRead) {
  Exec("INSERT INTO ENTRADAALMACEN (TIPO_, SERIE_, NUMEROENTRADA_, PROVEEDOR_, ALMACEN_, REFERENCIA, FORMAENVIO_) "
       "VALUES (10, 1, 60, 'P001', '01', 'R-60', 'PROPIO')");
  LineaGuardada(60, 0, "SIMPLE", "01", 1, 0, 0);
  Exec("INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, FECHA, CONCEPTO, IMPORTE) VALUES (9601, 'B', '2026-03-01', "
       "'Anticipo', 30)");
  Exec("INSERT INTO VTOANTIPAGO (VENCIMIENTO_, PROVEEDOR_, SERIE_, NUMEROENTRADA_, TIPO_, NUMERO) VALUES (9601, "
       "'P001', 1, 60, 10, 1)");
  Exec("INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, FECHA, TIPO_, DEBE, HABER, SUBTIPO) VALUES (9601, 1, "
       "'2026-03-01', 'P', 0, 30, 'A')");
  // Committed because each case below commits a structural change and reads the same note again.
  Confirmar();
  struct Caso {
    const char* nombre;
    const char* quitar;  // what the company loses before the read; null: nothing
    // What the read leaves: the reading error, the reference (before the lost
    // column), the shipping form (after it), the objects and the advances.
    bool enParte;
    std::string referencia, formaEnvio, proveedor, almacen;
    int anticipos;
  };
  // The order matters: each loss is permanent and adds to the previous ones, so the cases go from
  // the last reading step back to the first. When the warehouse fails, the supplier is already
  // read but the advances are not reached; when a header column fails, only what precedes it, the
  // reference, remains.
  const std::vector<Caso> casos{
      {"read whole", nullptr, false, "R-60", "PROPIO", "Distribuciones Levante S.A.", "Almacén 01", 1},
      {"the advances fail", "ALTER TABLE VTOANTIPAGO DROP NUMERO", true, "R-60", "PROPIO",
       "Distribuciones Levante S.A.", "Almacén 01", 0},
      {"the warehouse fails", "ALTER TABLE ALMACEN DROP NOMBRE", true, "R-60", "PROPIO", "Distribuciones Levante S.A.",
       "", 0},
      {"a header column fails", "ALTER TABLE ENTRADAALMACEN DROP FINALIZADO", true, "R-60", "", "", "", 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    if (c.quitar != nullptr) {
      Exec(c.quitar);
      Confirmar();
    }
    // Its single load, and its load in a page (as an invoice's notes load).
    auto sola = Nota(60), enPagina = Nota(60);
    ASSERT_EQ(sola->Consultar(Query()), 1);
    TCargaPagina carga;
    carga.cabeceras = TAlbaranCompra::Declaracion().SelectLectura() + " ";
    carga.alias = TAlbaranCompra::Declaracion().AliasLectura();
    // A page of a single note must leave the same result as loading it alone, in the complete read
    // and in every partial one, so both go through the same checks.
    TDocumento* const pagina[] = {enPagina.get()};
    ASSERT_EQ(TDocumento::CargarPagina(Query(), pagina, carga), std::vector<bool>{true});
    for (TAlbaranCompra* n : {sola.get(), enPagina.get()}) {
      SCOPED_TRACE(n == sola.get() ? "single" : "page");
      EXPECT_EQ(n->Datos().Referencia, c.referencia);
      EXPECT_EQ(n->GetFormaEnvio().Datos().FormaEnvio, c.formaEnvio);
      EXPECT_EQ(n->GetProveedor().Datos().Nombre, c.proveedor);
      EXPECT_EQ(n->GetAlmacen().Datos().Nombre, c.almacen);
      EXPECT_EQ(n->Anticipos().GetCount(), c.anticipos);
      EXPECT_EQ(n->Lineas().GetCount(), 1) << "the lines load whatever the header's read";
      // A partial read must give an error that begins with the note's description and a colon:
      // rfind from position 0 answers 0 only when the text starts that way. A whole read leaves
      // the error empty.
      if (c.enParte)
        EXPECT_EQ(n->GetErrorLectura().rfind(n->GetDescripcion() + ": ", 0), 0u) << n->GetErrorLectura();
      else
        EXPECT_EQ(n->GetErrorLectura(), "");
    }
  }
}

}  // namespace
