// The orders and quotes a sales delivery note serves, their served state, and the
// note moved to another number with every row keyed by it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "business/documents/pedido_cliente.h"
#include "business/documents/presupuesto.h"
#include "business/parties/direccion_envio.h"
#include "business/parties/posible_cliente.h"
#include "tests/business/documents/albaran_venta_prueba.h"
#include "tests/business/sentencia_update.h"

using namespace albaran_venta_test;

namespace {

using AlbaranVentaServidosTest = TAlbaranVentaBD;

// Callers append one parenthesised tuple in this column order: the first four values key the line
// that holds the row, the next four the line it points at. ES and ES_REF hold 'S' or 'E' for the
// two sides, so equal type, series and number on the sales and purchase sides stay apart.
const std::string kRefSalida =
    "INSERT INTO REFERENCIASSALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, TIPO_REF, SERIE_REF, NUMERO_REF, NUM_LIN_REF, "
    "ES, ES_REF) VALUES ";

// Gives the filter with its leading space, so it can follow a table name directly and take a
// further " AND ...". DeDocumento(3, 9) yields " WHERE TIPO_ = 9 AND SERIE_ = 90 AND NUMERO_ = 3".
// It fits only tables whose number column is NUMERO_; SALIDAALMACEN is keyed by NUMEROSALIDA_, so
// its filters are spelled out in the tests.
std::string DeDocumento(std::int32_t numero, std::int32_t tipo = 10) {
  return " WHERE TIPO_ = " + std::to_string(tipo) + " AND SERIE_ = 90 AND NUMERO_ = " + std::to_string(numero);
}

}  // namespace

TEST_F(AlbaranVentaServidosTest, TheReferencedOrdersAndQuotesAreListedEachByItsKind) {
  auto nota = Nota(20);
  Linea(*nota, "SIMPLE");
  Linea(*nota, "SIMPLE");
  nota->Insertar(Sql());
  // Two different lines of the note point at order 9/90/3, so the order loader has to list a
  // document once however many rows name it. The third row is of type 8 and belongs to the quotes
  // alone.
  Exec(kRefSalida + "(10, 90, 20, 0, 9, 90, 3, 0, 'S', 'S')");
  Exec(kRefSalida + "(10, 90, 20, 1, 9, 90, 3, 1, 'S', 'S')");
  Exec(kRefSalida + "(10, 90, 20, 1, 8, 90, 4, 0, 'S', 'S')");

  std::vector<std::unique_ptr<TPedidoCliente>> pedidos;
  nota->CargarPedidosReferenciados(Sql(), pedidos);
  // The assertion stops the test on a wrong size, since the lines below index the first element.
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0]->Datos().Tipo, 9);
  EXPECT_EQ(pedidos[0]->GetSerie().Datos().Serie, 90);
  EXPECT_EQ(pedidos[0]->Datos().Numero, 3);
  std::vector<std::unique_ptr<TPresupuesto>> presupuestos;
  nota->CargarPresupuestosReferenciados(Sql(), presupuestos);
  ASSERT_EQ(presupuestos.size(), 1u);
  EXPECT_EQ(presupuestos[0]->Datos().Numero, 4);
}

// Each order's SERVIDO is stored as its lines give it: one of two lines served
// makes it served in part.
TEST_F(AlbaranVentaServidosTest, ActualizarServidoPedidosStoresEachOrdersServedState) {
  // Each order gets two lines of quantity 2, so that one can be left half served and the other
  // served whole.
  for (const std::int32_t numero : {3, 4}) {
    auto pedido = Nota(numero, TDocumento::kTipoPedido);
    Linea(*pedido, "SIMPLE", 2);
    Linea(*pedido, "SIMPLE", 2);
    pedido->Insertar(Sql());
  }
  Exec("UPDATE LINEASALIDA SET CANT_SERVIDA = 2, SERVIDO = 1" + DeDocumento(3, 9) + " AND NUM_LIN = 0");
  Exec("UPDATE LINEASALIDA SET CANT_SERVIDA = 2, SERVIDO = 1" + DeDocumento(4, 9));
  // An empty list is accepted and gives 0.
  std::vector<std::unique_ptr<TPedidoCliente>> vacia;
  EXPECT_EQ(TAlbaranVenta::ActualizarServidoPedidos(Sql(), vacia), 0);
  std::vector<std::unique_ptr<TPedidoCliente>> pedidos;
  for (const std::int32_t numero : {3, 4}) {
    // These orders get a series and a number and no lines, so the state has to be worked out from
    // the stored lines and not from the objects.
    pedidos.push_back(std::make_unique<TPedidoCliente>());
    pedidos.back()->GetSerie().Datos().Serie = 90;
    pedidos.back()->Datos().Numero = numero;
  }
  // The result is 1 although two orders go in, so it must not be read as a count of orders.
  EXPECT_EQ(TAlbaranVenta::ActualizarServidoPedidos(Sql(), pedidos), 1);
  // The last statement left in the shared object sets SERVIDO alone and filters by the full key; a
  // narrower key could reach a document of another type with the same number.
  EXPECT_EQ(PartesUpdate(Sql().SQL().Text()),
            (TPartesUpdate{"SALIDAALMACEN", {"SERVIDO"}, {"TIPO_", "SERIE_", "NUMEROSALIDA_"}}));
  // Order 3 has one of its two lines served and gets 2; order 4 has both and gets 1.
  EXPECT_EQ(Filas("SELECT NUMEROSALIDA_, SERVIDO FROM SALIDAALMACEN WHERE TIPO_ = 9 AND SERIE_ = 90 ORDER BY 1"),
            (TFilas{{"3", "2"}, {"4", "1"}}));
}

TEST_F(AlbaranVentaServidosTest, ActualizarNumeracionMovesTheNoteWithEveryRowKeyedByIt) {
  auto nota = Nota(100);
  Linea(*nota, "SIMPLE");
  nota->Insertar(Sql());
  Exec("INSERT INTO VAL_PROP_LIN_SAL (TIPO_, SERIE_, NUMERO_, NUM_LIN, PROPIEDAD_, DESGLOSE_, ARTICULO_, VALOR_) "
       "VALUES (10, 90, 100, 0, 'COLOR', 1, 'CAMISA', 'ROJO')");
  // This table also carries ES in its rows, so the check further down filters by it as well as by
  // the document key.
  Exec("INSERT INTO INTST_DECLARACION (ES, TIPO_, SERIE_, NUMERO_, NUM_LIN) VALUES ('S', 10, 90, 100, 0)");
  Exec("INSERT INTO FACE_AMP_LIN_FAC (TIPO_, SERIE_, NUMERO_, NUM_LIN, REF_OPE_EMI, INDICAR_NUM_ALB) "
       "VALUES (10, 90, 100, 0, 'OP', 'N')");
  Exec("INSERT INTO FICHERO_SALIDAALMACEN (TIPO_, SERIE_, NUMERO_, DESCRIPCION) VALUES (10, 90, 100, 'plano')");
  Exec(kRefSalida + "(10, 90, 100, 0, 9, 90, 3, 0, 'S', 'S')");  // the note's line serves an order
  Exec(kRefSalida + "(8, 90, 7, 0, 10, 90, 100, 0, 'S', 'S')");  // a sales line names the note
  Exec(kRefSalida + "(8, 90, 8, 0, 10, 90, 100, 0, 'S', 'E')");  // ...and one names purchase note 90/100
  // A purchase row can name the sales note too: its own side is 'E' and the side it refers to is
  // 'S', so its reference has to follow the new number.
  Exec("INSERT INTO REFERENCIASENTRADA (TIPO_, SERIE_, NUMERO_, NUM_LIN, TIPO_REF, SERIE_REF, NUMERO_REF, NUM_LIN_REF, "
       "ES, ES_REF) VALUES (10, 90, 6, 0, 10, 90, 100, 0, 'E', 'S')");
  Exec("INSERT INTO VTOANTICOBRO (VENCIMIENTO_, CLIENTE_, SERIE_, NUMEROSALIDA_, TIPO_) VALUES (900, 900, 90, 100, 10)");
  // This one row names the note twice, in NUMERODOC_ and in NUMDOC_REF, and both must change;
  // moving one alone would leave the row half on the old key.
  Exec("INSERT INTO REFERENCIASVTO (VENCIMIENTO_, SERIE_, NUMERODOC_, TIPODOC_, TIPO_REF, SERIE_REF, NUMDOC_REF, ES) "
       "VALUES (900, 90, 100, 10, 10, 90, 100, 'S')");

  // The object carries the new number before the call, while the old series and number go in as
  // arguments; without them the rows to move could not be found.
  nota->Datos().Numero = 101;
  EXPECT_EQ(nota->ActualizarNumeracion(Sql(), 90, 100), 1);
  EXPECT_EQ(nota->ActualizarNumeracion(Sql(), 90, 100), 0) << "nothing left at the old key";
  // Zero rows at 100 and exactly one at 101 shows that the rows are moved, neither copied nor
  // dropped.
  for (const char* tabla : {"LINEASALIDA", "VAL_PROP_LIN_SAL", "FACE_AMP_LIN_FAC", "FICHERO_SALIDAALMACEN"}) {
    EXPECT_EQ(Contar(std::string("FROM ") + tabla + DeDocumento(100)), 0) << tabla;
    EXPECT_EQ(Contar(std::string("FROM ") + tabla + DeDocumento(101)), 1) << tabla;
  }
  EXPECT_EQ(Contar("FROM INTST_DECLARACION" + DeDocumento(101) + " AND ES = 'S'"), 1);
  EXPECT_EQ(Contar("FROM REFERENCIASSALIDA" + DeDocumento(101)), 1);
  EXPECT_EQ(Valor("SELECT NUMERO_REF FROM REFERENCIASSALIDA WHERE NUMERO_ = 7"), "101");
  EXPECT_EQ(Valor("SELECT NUMERO_REF FROM REFERENCIASSALIDA WHERE NUMERO_ = 8"), "100") << "a purchase note's key";
  EXPECT_EQ(Valor("SELECT NUMERO_REF FROM REFERENCIASENTRADA WHERE NUMERO_ = 6"), "101");
  EXPECT_EQ(Valor("SELECT NUMEROSALIDA_ FROM VTOANTICOBRO WHERE VENCIMIENTO_ = 900"), "101");
  EXPECT_EQ(Filas("SELECT NUMERODOC_, NUMDOC_REF FROM REFERENCIASVTO WHERE VENCIMIENTO_ = 900"), (TFilas{{"101", "101"}}));
  EXPECT_EQ(Contar("FROM SALIDAALMACEN WHERE SERIE_ = 90 AND NUMEROSALIDA_ = 101"), 1);
  // The new number is already stored by the call, so the object is not left marked as having
  // changes to save.
  EXPECT_FALSE(nota->GetModificado());
}

// Serving order lines: the first builds and stores the note's header, each takes
// the quantity into a new line (a copy of the order line as it was before this
// serving) and raises the order line's served quantity, with the two reference
// rows; another customer's order and a served line give 0.
TEST_F(AlbaranVentaServidosTest, TraspasarLineaServesOrderLinesIntoOneNote) {
  Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE, CEE) VALUES (901, 'Otro', 'N')");
  for (const std::int32_t cliente : {kCliente, 901}) {
    // Customer 900 owns order 3 and customer 901 owns order 4, each with two lines of 5. The
    // second order serves only to be refused later.
    auto pedido = Nota(cliente == kCliente ? 3 : 4, TDocumento::kTipoPedido);
    pedido->NumeroCliente() = cliente;
    Linea(*pedido, "SIMPLE", 5);
    Linea(*pedido, "SIMPLE", 5);
    pedido->Insertar(Sql());
  }
  auto pedido = Cargada(3, TDocumento::kTipoPedido);
  auto otro = Cargada(4, TDocumento::kTipoPedido);
  ASSERT_EQ(pedido->Lineas().GetCount(), 2);

  // The note starts with no series, number or customer; the first line served supplies them
  // through its order.
  TAlbaranVenta nota;
  // A null line gives 0 and leaves the note untouched, so the next call still counts as the first
  // serving.
  EXPECT_EQ(nota.TraspasarLinea(nullptr, Query(), 1), 0);
  EXPECT_EQ(nota.TraspasarLinea(&pedido->Lineas().GetItem(0), Query(), 2), 1);
  EXPECT_FALSE(nota.GetNuevo());
  EXPECT_TRUE(nota.GetModificado());
  // The number is known only after the first serving has stored the header, so the key is taken
  // here and not earlier.
  const std::string clave = std::to_string(nota.Datos().Numero);
  EXPECT_EQ(Filas("SELECT CLIENTE_, ALMACEN_, TIPO_ FROM SALIDAALMACEN WHERE SERIE_ = 90 AND NUMEROSALIDA_ = " + clave +
                  " AND TIPO_ = 10"),
            (TFilas{{"900", "01", "10"}}));
  EXPECT_EQ(nota.TraspasarLinea(&pedido->Lineas().GetItem(1), Query(), 5), 1) << "a second line of the order";
  EXPECT_EQ(nota.TraspasarLinea(&otro->Lineas().GetItem(0), Query(), 1), 0) << "another customer's order";
  pedido->Lineas().GetItem(1).Datos().Servido = 1;
  EXPECT_EQ(nota.TraspasarLinea(&pedido->Lineas().GetItem(1), Query(), 1), 0) << "a fully served line";

  ASSERT_EQ(nota.Lineas().GetCount(), 2);
  // The new line takes the 2 asked for and not the 5 ordered.
  EXPECT_EQ(nota.Lineas().GetItem(0).Datos().Cantidad, 2);
  EXPECT_EQ(nota.Lineas().GetItem(1).Datos().CantServida, 5);
  EXPECT_EQ(Filas("SELECT NUM_LIN, CANT_SERVIDA, SERVIDO FROM LINEASALIDA WHERE TIPO_ = 9 AND SERIE_ = 90 AND "
                  "NUMERO_ = 3 ORDER BY 1"),
            (TFilas{{"0", "2", "2"}, {"1", "5", "1"}}));
  // Each of the two servings writes one reference from the note to the order and one back, hence
  // two rows in each direction.
  EXPECT_EQ(Contar("FROM REFERENCIASSALIDA WHERE TIPO_ = 10 AND NUMERO_ = " + clave + " AND TIPO_REF = 9"), 2);
  EXPECT_EQ(Contar("FROM REFERENCIASSALIDA WHERE TIPO_ = 9 AND NUMERO_ = 3 AND TIPO_REF = 10"), 2);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(nota.Lineas().GetItem(i).Datos().Servido, 0) << "served before: nothing";
  // Saving the note again must keep its own lines at 0: the order lines' served state must not
  // leak into the copies.
  EXPECT_EQ(nota.Modificar(Sql()), 1);
  EXPECT_EQ(Filas("SELECT NUM_LIN, SERVIDO FROM LINEASALIDA WHERE TIPO_ = 10 AND SERIE_ = 90 AND NUMERO_ = " + clave +
                  " ORDER BY 1"),
            (TFilas{{"0", "0"}, {"1", "0"}}));
}

// An order addressed to a prospect: serving its first line makes the prospect a
// customer — a new one with the first free code (1 to 3 taken: 4), inserted and
// linked to the prospect — or the customer it is already linked to, taking the
// prospect's data. Further lines of the order go to the same note.
TEST_F(AlbaranVentaServidosTest, ServingAProspectsOrderMakesTheProspectTheNotesCustomer) {
  // Matching on the code lets this work whether or not a customer already holds it, and guarantees
  // that 1, 2 and 3 are taken.
  for (const char* codigo : {"1", "2", "3"})
    Exec(std::string("UPDATE OR INSERT INTO CLIENTE (CLIENTE_, NOMBRE, CEE) VALUES (") + codigo +
         ", 'Ocupado', 'N') MATCHING (CLIENTE_)");
  // The expected new code rests on 4 being free, so that is checked before anything is served.
  ASSERT_EQ(Contar("FROM CLIENTE WHERE CLIENTE_ = 4"), 0);
  // Prospect 7 has no customer and must get a new one; prospect 8 is already linked to 900 and
  // must reuse it.
  Exec("INSERT INTO POSIBLECLIENTE (POSIBLECLIENTE_, NOMBRE, NIF, POBLACION) VALUES (7, 'Posible Siete', 'P7', 'Villa')");
  Exec("INSERT INTO POSIBLECLIENTE (POSIBLECLIENTE_, NOMBRE, CLIENTE_) VALUES (8, 'Ya Cliente', 900)");
  for (const std::int32_t posible : {7, 8}) {
    // The order takes the prospect's code as its number, so one value later keys both the order
    // and the prospect row.
    auto pedido = Nuevo<TPedidoCliente>(posible);
    // Customer 0 together with a prospect code is what makes this an order addressed to a
    // prospect.
    pedido->NumeroCliente() = 0;
    pedido->GetPosibleCliente()->Datos().PosibleCliente = posible;
    Linea(*pedido, "SIMPLE", 5);
    Linea(*pedido, "SIMPLE", 5);
    pedido->Insertar(Sql());
  }
  const struct {
    std::int32_t pedido, cliente;
    const char* nombre;
  } casos[] = {{7, 4, "Posible Siete"}, {8, kCliente, "Ya Cliente"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.pedido);
    auto pedido = Cargado<TPedidoCliente>(c.pedido);
    ASSERT_EQ(pedido->GetPosibleCliente()->Datos().Nombre, c.nombre);
    TAlbaranVenta nota;
    EXPECT_EQ(nota.TraspasarLinea(&pedido->Lineas().GetItem(0), Query(), 1), 1);
    // The order was stored with customer 0 while the note now has a real one; the refusal of
    // another customer's order must not fire here, nor may a second customer be created.
    EXPECT_EQ(nota.TraspasarLinea(&pedido->Lineas().GetItem(1), Query(), 1), 1) << "a second line of the order";
    EXPECT_EQ(nota.NumeroCliente(), c.cliente);
    EXPECT_EQ(nota.GetCliente().Datos().Nombre, c.nombre);
    // The header prints the prospect's name even for customer 900, whose own record keeps a
    // different one.
    EXPECT_EQ(Filas("SELECT CLIENTE_, NOMCLI FROM SALIDAALMACEN WHERE TIPO_ = 10 AND SERIE_ = 90 AND NUMEROSALIDA_ = " +
                    std::to_string(nota.Datos().Numero)),
              (TFilas{{std::to_string(c.cliente), c.nombre}}));
    EXPECT_EQ(Valor("SELECT CLIENTE_ FROM POSIBLECLIENTE WHERE POSIBLECLIENTE_ = " + std::to_string(c.pedido)),
              std::to_string(c.cliente));
  }
  EXPECT_EQ(Filas("SELECT NOMBRE, NIF, POBLACION FROM CLIENTE WHERE CLIENTE_ = 4"),
            (TFilas{{"Posible Siete", "P7", "Villa"}}));
  EXPECT_EQ(Valor("SELECT NOMBRE FROM CLIENTE WHERE CLIENTE_ = 900"), "Cliente Actual") << "the stored customer stays";
}

// The short re-read of a note's header brings its shipping address, and no line.
TEST_F(AlbaranVentaServidosTest, ConsultarCabeceraReadsTheShippingAddress) {
  auto nota = Nota(30);
  Linea(*nota, "SIMPLE");
  nota->Insertar(Sql());
  // The address is written by SQL after the insertion, so the values checked below can only come
  // from reading the row.
  Exec("UPDATE SALIDAALMACEN SET ENVIO_DIRECCION = 'Muelle 4', ENVIO_POBLACION = 'Gijón', ENVIO_CPOSTAL = '33201', "
       "ENVIO_TELEFONO1 = '985000000', REFERENCIA = 'R30' WHERE TIPO_ = 10 AND SERIE_ = 90 AND NUMEROSALIDA_ = 30");
  TAlbaranVenta corta;
  corta.SetTipoAlbaran();
  corta.GetSerie().Datos().Serie = 90;
  corta.Datos().Numero = 30;
  EXPECT_EQ(corta.ConsultarCabecera(Query()), 1);
  const TDatosDireccionEnvio& envio = corta.GetDireccionEnvio().Datos();
  EXPECT_EQ(envio.Direccion, "Muelle 4");
  EXPECT_EQ(envio.Poblacion, "Gijón");
  EXPECT_EQ(envio.CPostal, "33201");
  EXPECT_EQ(envio.Telefono1, "985000000");
  EXPECT_EQ(corta.Datos().Referencia, "R30");
  // The stored note has one line; a count of 0 shows that the short read leaves the lines alone.
  EXPECT_EQ(corta.Lineas().GetCount(), 0);
}

TEST_F(AlbaranVentaServidosTest, TraspasarLineaWithoutAnActiveTransactionRaisesBeforeAnything) {
  SinFixture();
  auto pedido = Nota(3, TDocumento::kTipoPedido);
  Linea(*pedido, "SIMPLE", 5);
  // The commit ends the active transaction, which is the state the refusal is about.
  Sql().Transaction()->Commit();
  TAlbaranVenta nota;
  EXPECT_EQ(Mensaje([&] { nota.TraspasarLinea(&pedido->Lineas().GetItem(0), Query(), 1); }),
            "La transacción no está activa");
  // A number still at 0 and no line show that the refusal comes before the note is numbered or
  // filled.
  EXPECT_EQ(nota.Datos().Numero, 0);
  EXPECT_EQ(nota.Lineas().GetCount(), 0);
  // A transaction is opened again so that whatever next uses this connection finds one active.
  Sql().Transaction()->StartTransaction();
}
