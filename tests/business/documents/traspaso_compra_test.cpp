// A purchase delivery note taking over a purchase order's pending lines, on a
// company database: what it takes, what it skips or refuses, the served
// quantities and reference rows it writes, breakdown splitting and the prospect
// supplier turned into a supplier.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "business/catalogue/conjunto_desgloses.h"
#include "business/catalogue/desglose.h"
#include "business/documents/pedido_compra.h"
#include "business/parties/posible_proveedor.h"
#include "tests/business/documents/albaran_compra_test.h"
#include "tests/business/documents/otra_conexion.h"

using namespace albaran_compra_test;

namespace {

// Runs purchase order takeovers through TraspasarDocumento and checks each outcome twice: in the
// note and order objects, and in the LINEAENTRADA and REFERENCIASENTRADA rows. The fixture stores
// an order with chosen served quantities and loads it back, so a takeover starts from stored data.
// Every order has the same key, so a test that needs a second one rolls back first. The locking
// test has to commit its order and therefore deletes it by hand at the end.
class TraspasoCompraTest : public TAlbaranCompraBD {
 protected:
  // Order 9/1/7 from P001 stored with lines of CANTIDAD 10 and the served
  // quantities `servidas` (10: served), then loaded.
  static std::unique_ptr<TPedidoCompra> Pedido(const std::vector<double>& servidas) {
    auto p = Nota<TPedidoCompra>(7);
    for (double s : servidas) {
      TLineaAlmacen& l = Agregar(*p, "SIMPLE", 10, 10);
      l.Datos().CantServida = s;
      // The mark follows the quantity: 10 gives 1 (served), 4 gives 2 (served in part), 0 gives 0
      // (pending).
      l.Datos().Servido = s >= 10 ? 1 : s > 0 ? 2 : 0;
    }
    p->Insertar(Sql());
    auto leido = Nota<TPedidoCompra>(7);
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be used
    // in a function that returns one.
    EXPECT_EQ(leido->Consultar(Query()), 1);
    return leido;
  }
  // The condition names no order number, so the lines of any other stored order would show up here
  // too.
  static TFilas Servidas() { return Filas("SELECT NUM_LIN, CANT_SERVIDA FROM LINEAENTRADA WHERE TIPO_=9 ORDER BY NUM_LIN"); }
  // Counts the whole table, so the expected figures hold only if it has no rows when the test
  // starts.
  static int Referencias() { return Contar("FROM REFERENCIASENTRADA"); }
};

TEST_F(TraspasoCompraTest, PendingLinesAreTakenWithTheirServedQuantitiesAndTwoReferencesEach) {
  // Pending quantities are 10 - 4 = 6, 10 - 10 = 0 and 10 - 0 = 10, so two of the three lines are
  // left to take.
  auto pedido = Pedido({4, 10, 0});
  TAlbaranCompra nota;
  ASSERT_EQ(nota.TraspasarDocumento(pedido.get(), Query(), Sql()), 1);
  EXPECT_TRUE(nota.GetNuevo());
  EXPECT_EQ(nota.GetProveedor().Datos().Proveedor, "P001");
  EXPECT_EQ(nota.Datos().Numero, 9) << "the first free number, from the counter";
  EXPECT_EQ(Valor("SELECT SIGALBARANCOMPRA FROM SERIE WHERE SERIE_=1"), "9") << "no counter moved";
  ASSERT_EQ(nota.Lineas().GetCount(), 2) << "the served line skipped";
  EXPECT_EQ(nota.Lineas().GetItem(0).Datos().Cantidad, 6);
  EXPECT_EQ(nota.Lineas().GetItem(0).Datos().CantServida, 6);
  EXPECT_EQ(nota.Lineas().GetItem(1).Datos().Cantidad, 10);
  EXPECT_EQ(pedido->Lineas().GetItem(0).Datos().CantServida, 10);
  EXPECT_EQ(pedido->Lineas().GetItem(0).Datos().Servido, 1);
  // The takeover itself has written these rows (4 + 6, 10 untouched, 0 + 10), before the note is
  // inserted.
  EXPECT_EQ(Servidas(), (TFilas{{"0", "10"}, {"1", "10"}, {"2", "10"}}));
  EXPECT_EQ(Referencias(), 4);
  EXPECT_EQ(Filas("SELECT NUM_LIN, NUM_LIN_REF FROM REFERENCIASENTRADA WHERE TIPO_=10 AND NUMERO_=9 ORDER BY NUM_LIN"),
            (TFilas{{"0", "0"}, {"1", "2"}}));
  EXPECT_EQ(nota.Lineas().GetItem(0).GetLineaEnlazada(), nullptr) << "links cleared";
  nota.Insertar(Sql());
  EXPECT_EQ(Contar("FROM LINEAENTRADA WHERE TIPO_=10 AND NUMERO_=9"), 2);
}

TEST_F(TraspasoCompraTest, AServedOrderOrOneOfAnotherSupplierIsNotTaken) {
  auto servido = Pedido({10});
  TAlbaranCompra nota;
  EXPECT_EQ(nota.TraspasarDocumento(servido.get(), Query(), Sql()), 0);
  EXPECT_EQ(nota.TraspasarDocumento(nullptr, Query(), Sql()), 0);
  // Drops the first order; the next Pedido inserts the same key again.
  Deshacer();

  auto pedido = Pedido({0});
  auto mismo = Nota(20);
  // The note has a line of its own beforehand, so a count of 2 below means one kept and one taken.
  Agregar(*mismo);
  EXPECT_EQ(mismo->TraspasarDocumento(pedido.get(), Query(), Sql()), 1) << "same series and supplier";
  EXPECT_EQ(mismo->Lineas().GetCount(), 2);
  EXPECT_EQ(mismo->Datos().Numero, 20);
  auto otro = Nota(21, "P002");
  Agregar(*otro);
  EXPECT_EQ(otro->TraspasarDocumento(pedido.get(), Query(), Sql()), 0);
  EXPECT_EQ(otro->Lineas().GetCount(), 1);
}

TEST_F(TraspasoCompraTest, ALineOfQuantitiesPerBreakdownBecomesOneLinePerBreakdown) {
  // Has to come before CargarPropiedades, which reads the article's properties from the database.
  Exec("UPDATE PROPIEDAD SET VALORESDINAMICOS = 1 WHERE PROPIEDAD_ = 'LOTE'");
  auto pedido = Pedido({0});
  // Only the loaded order is changed; its stored line still names SIMPLE.
  TLineaAlmacen& l = pedido->Lineas().GetItem(0);
  TArticulo& calcetin = l.GetArticulo();
  calcetin.Datos().Articulo = "CALCETIN";
  calcetin.Datos().Nombre = "Calcetín";
  calcetin.CargarPropiedades(Query());
  // One quantity per lot L1, L2 and L3. The 0 of L2 must give no line, which leaves L1 with 2 and
  // L3 with 5.
  const double cantidades[] = {2, 0, 5};
  for (int i = 0; i < 3; ++i) {
    const std::string lote = "L" + std::to_string(i + 1);
    Desglose(calcetin, 0, {{"LOTE", lote, lote, true}}, false).Datos().CantidadSeleccionada = cantidades[i];
  }
  ASSERT_TRUE(calcetin.TieneValoresDinamicos());
  TAlbaranCompra nota;
  ASSERT_EQ(nota.TraspasarDocumento(pedido.get(), Query(), Sql()), 1);
  ASSERT_EQ(nota.Lineas().GetCount(), 2);
  for (int i = 0; i < 2; ++i) {
    const TLineaAlmacen& n = nota.Lineas().GetItem(i);
    // Numbers run 0, 1 with no gap where the lot of quantity 0 was passed over.
    EXPECT_EQ(n.Datos().NumLin, i);
    EXPECT_EQ(n.Datos().Cantidad, i == 0 ? 2 : 5);
    EXPECT_EQ(n.Datos().CantServida, n.Datos().Cantidad);
    ASSERT_NE(n.GetArticulo().GetDesgloses().GetSeleccionado(), nullptr);
    EXPECT_NE(n.Datos().Concepto.find(i == 0 ? "L1" : "L3"), std::string::npos) << n.Datos().Concepto;
  }
  EXPECT_EQ(Filas("SELECT NUM_LIN, NUM_LIN_REF FROM REFERENCIASENTRADA WHERE TIPO_=10 ORDER BY NUM_LIN"),
            (TFilas{{"0", "0"}, {"1", "0"}}))
      << "both point to the same order line";
}

// The order's prospect supplier: turned into a supplier, already turned, or of a
// code a supplier holds (the takeover raises and the rollback leaves nothing).
TEST_F(TraspasoCompraTest, AnOrdersProspectSupplierBecomesTheNotesSupplier) {
  // A null `convertido` stores NULL in the prospect's row; a null `error` means the takeover is
  // expected to succeed.
  struct Caso {
    const char* nombre;
    const char* codigo;
    const char* convertido;  // PROVEEDOR_ of the prospect row
    const char* error;
  };
  const Caso casos[] = {
      {"turned here", "PP7", nullptr, nullptr},
      {"already turned", "PP8", "P001", nullptr},
      {"a supplier's code", "P002", nullptr, "El código del posible proveedor ya existe en la tabla proveedores."},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    Exec(std::string("INSERT INTO POSIBLEPROVEEDOR (POSIBLEPROVEEDOR_, NOMBRE, PROVEEDOR_) VALUES ('") + c.codigo +
         "', 'Posible " + c.codigo + "', " + (c.convertido ? std::string("'") + c.convertido + "'" : "NULL") + ")");
    auto pedido = Pedido({0});
    // The order was stored with supplier P001; blanking it in memory leaves the prospect as its
    // only party.
    pedido->GetProveedor().Datos().Proveedor = "";
    pedido->GetPosibleProveedor()->Datos().PosibleProveedor = c.codigo;
    const int proveedores = Contar("FROM PROVEEDOR");
    TAlbaranCompra nota;
    if (c.error != nullptr) {
      // Caught by hand because the message is checked as well as the type, which EXPECT_THROW
      // alone would not do.
      try {
        nota.TraspasarDocumento(pedido.get(), Query(), Sql());
        ADD_FAILURE() << "taken";
      } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), c.error);
      }
      // A rollback restores rows, not objects: the order in memory stays marked as modified after
      // the failure.
      EXPECT_TRUE(pedido->GetModificado());
      Deshacer();
      EXPECT_EQ(Contar("FROM PROVEEDOR"), proveedores);
      EXPECT_EQ(Referencias(), 0);
      EXPECT_EQ(Contar("FROM LINEAENTRADA WHERE CANT_SERVIDA <> 0"), 0);
      continue;
    }
    ASSERT_EQ(nota.TraspasarDocumento(pedido.get(), Query(), Sql()), 1);
    // PP7 becomes a supplier under its own code, while PP8 resolves to P001, the supplier its row
    // already names.
    const std::string esperado = c.convertido ? c.convertido : c.codigo;
    EXPECT_EQ(nota.GetProveedor().Datos().Proveedor, esperado);
    // One supplier more for PP7, none for PP8.
    EXPECT_EQ(Contar("FROM PROVEEDOR"), proveedores + (c.convertido ? 0 : 1));
    EXPECT_EQ(Valor(std::string("SELECT PROVEEDOR_ FROM POSIBLEPROVEEDOR WHERE POSIBLEPROVEEDOR_='") + c.codigo + "'"),
              esperado);
    // Clears the order and the prospect so that the next case can store order 7 again.
    Deshacer();
  }
}

TEST_F(TraspasoCompraTest, TwoTakeoversOfOneOrderLockItAndTheSecondFailsAtOnce) {
  SinFixture();
  Pedido({4});
  // The second connection can see and contend for the order only once it is committed.
  Confirmar();
  {
    TOtraConexion otra(*db_);
    auto uno = Nota<TPedidoCompra>(7), dos = Nota<TPedidoCompra>(7);
    ASSERT_EQ(uno->Bloquear(Query()), 1);
    TAlbaranCompra primera;
    ASSERT_EQ(primera.TraspasarDocumento(uno.get(), Query(), Sql()), 1);
    // `dos` asks for the same order through the other connection while the first transaction still
    // holds it, and must raise.
    EXPECT_THROW(dos->Bloquear(otra.query), EDocumentoOcupado);
    otra.transaccion.Rollback();
  }
  // 4 served before plus the 6 taken by the first makes 10.
  EXPECT_EQ(Servidas(), (TFilas{{"0", "10"}})) << "the first takeover's quantity alone";
  Deshacer();
  // The committed order is out of a rollback's reach. The takeover's own writes are undone first,
  // then the lines and the header are deleted and that is committed, so later tests do not find
  // them.
  Exec("DELETE FROM LINEAENTRADA WHERE TIPO_ = 9 AND NUMERO_ = 7");
  Exec("DELETE FROM ENTRADAALMACEN WHERE TIPO_ = 9 AND NUMEROENTRADA_ = 7");
  Confirmar();
}

}  // namespace
