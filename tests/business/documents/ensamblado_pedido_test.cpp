// A purchase order assembled from purchase proposals and sales lines, on a
// company database: the lines taken, the sources' stored ordered and bought
// quantities, the reference rows written, and what is refused.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>

#include "business/core/bloqueo.h"
#include "business/documents/pedido_compra.h"
#include "business/documents/propuesta_compra.h"
#include "business/parties/proveedor.h"
#include "business/treasury/forma_pago.h"
#include "tests/business/documents/albaran_compra_test.h"
#include "tests/business/documents/documentos_almacen_prueba.h"
#include "tests/business/documents/otra_conexion.h"

using namespace albaran_compra_test;

namespace {

// The 16:00 hour matters: the tests compare the order's date with std::trunc of this value, so a
// time of day carried over would show as a difference.
const TDateTime kRecepcion = EncodeDateTime({2026, 4, 2, 16, 0, 0, 0});  // after kAhora

// Builds the two kinds of source, proposals and sales orders, and stores them through Sql(), so
// that a test can compare the source object, its stored rows and the order made from it.
class EnsambladoPedidoTest : public TAlbaranCompraBD {
 protected:
  // Proposal 8/1/`numero` from `proveedor` stored with lines of CANTIDAD 10 and
  // the ordered quantities `pedidas` (10: wholly ordered), then loaded.
  static std::unique_ptr<TPropuestaCompra> Propuesta(std::int32_t numero, const std::vector<double>& pedidas,
                                                     const std::string& proveedor = "P001") {
    auto p = Nota<TPropuestaCompra>(numero, proveedor);
    p->SetFechaRecepcion(kRecepcion);
    for (double c : pedidas) {
      TLineaAlmacen& l = Agregar(*p, "SIMPLE", 10, 10);
      l.Datos().CantPedida = c;
      // The line's state follows from the quantity: 10 or more gives 1, a part gives 2 and nothing
      // gives 0, so {10, 4, 0} stores the states 1, 2 and 0.
      l.Datos().Pedido = c >= 10 ? 1 : c > 0 ? 2 : 0;
    }
    p->Insertar(Sql());
    // A second object is loaded from the rows, so the tests work on what was stored and not on the
    // object that wrote it.
    auto leida = Nota<TPropuestaCompra>(numero, proveedor);
    EXPECT_EQ(leida->Consultar(Query()), 1);
    return leida;
  }
  // Sales order 9/`serie`/3 stored with a line of SIMPLE (cost 4.5) bought from P001.
  static std::unique_ptr<TSalidaPrueba> Venta(std::int32_t serie) {
    auto v = std::make_unique<TSalidaPrueba>(TDocumento::kTipoPedido);
    v->GetSerie().Datos().Serie = serie;
    v->Datos().Numero = 3;
    v->GetAlmacen().Datos().Almacen = "02";
    v->GetVendedor().DatosUsuario().Vendedor = "01";
    auto l = LineaDe(*v, 0, "SIMPLE");
    // The supplier is set on the line's article, and it is from there that the purchase order is
    // expected to take it.
    l->GetArticulo().GetProveedor()->Datos().Proveedor = "P001";
    // Cost and discount are both set so that a test can tell them apart in the purchase line: the
    // cost must arrive as its price, the discount of 10 must not arrive.
    l->GetArticulo().Datos().PrecioCoste = 4.5;
    l->Datos().Dto = 10;
    v->Lineas().Agregar(std::move(l));
    v->Insertar(Sql());
    return v;
  }
  // The filter is on kind and number and not on series, so proposals that exist at the same time
  // need different numbers.
  static TFilas Pedidas(std::int32_t numero) {
    return Filas("SELECT NUM_LIN, CANT_PEDIDA FROM LINEAENTRADA WHERE TIPO_=8 AND NUMERO_=" + std::to_string(numero) +
                 " ORDER BY NUM_LIN");
  }
  // Counts the whole table, so an expected count holds only when no earlier rows are left in it; a
  // test that commits reference rows has to delete them.
  static int Referencias(const char* tabla) { return Contar(std::string("FROM ") + tabla); }
};

TEST_F(EnsambladoPedidoTest, AProposalGivesItsPendingLinesAndOrdersThem) {
  auto propuesta = Propuesta(5, {10, 4, 0});
  TPedidoCompra pedido;
  ASSERT_EQ(pedido.AnadirPropuesta(propuesta.get(), Query()), 1);
  EXPECT_EQ(pedido.GetProveedor().Datos().Proveedor, "P001");
  EXPECT_GT(pedido.Datos().Numero, 0);
  ASSERT_EQ(pedido.Lineas().GetCount(), 2) << "the wholly ordered line left out";
  EXPECT_EQ(pedido.Lineas().GetItem(0).Datos().NumLin, 0);
  EXPECT_EQ(pedido.Lineas().GetItem(0).Datos().Cantidad, 6) << "10 with 4 ordered";
  EXPECT_EQ(pedido.Lineas().GetItem(1).Datos().Cantidad, 10);
  // The source is brought up to date twice, in the caller's object and in the stored row, and the
  // two must agree after the call.
  EXPECT_EQ(propuesta->Lineas().GetItem(1).Datos().CantPedida, 10);
  EXPECT_EQ(propuesta->Lineas().GetItem(1).Datos().Pedido, 1);
  EXPECT_EQ(Pedidas(5), (TFilas{{"0", "10"}, {"1", "10"}, {"2", "10"}}));
  EXPECT_EQ(Referencias("REFERENCIASENTRADA"), 4) << "two rows per new line";
  EXPECT_EQ(pedido.GetFechaPrevRecepcion(), std::trunc(kRecepcion));
  EXPECT_EQ(pedido.Lineas().GetItem(0).GetLineaEnlazada(), nullptr);
}

TEST_F(EnsambladoPedidoTest, AWhollyOrderedProposalOrOneOfAnotherSupplierAddsNothing) {
  auto pedida = Propuesta(6, {10});
  // Propuesta sets the state of the lines alone, so the proposal's own state is set here by hand,
  // on the loaded object.
  pedida->Datos().Pedido = 1;
  TPedidoCompra pedido;
  EXPECT_EQ(pedido.AnadirPropuesta(pedida.get(), Query()), 0);
  EXPECT_EQ(pedido.Lineas().GetCount(), 0);
  EXPECT_EQ(pedido.GetFechaPrevRecepcion(), std::trunc(kRecepcion)) << "the date is set all the same";

  // The first accepted proposal settles the order on supplier P001. The one from P002 then returns
  // 0, and its stored line keeps 0 ordered units, so a refusal writes nothing to the source.
  auto primera = Propuesta(7, {0});
  ASSERT_EQ(pedido.AnadirPropuesta(primera.get(), Query()), 1);
  auto otra = Propuesta(8, {0}, "P002");
  EXPECT_EQ(pedido.AnadirPropuesta(otra.get(), Query()), 0);
  EXPECT_EQ(pedido.Lineas().GetCount(), 1);
  EXPECT_EQ(Pedidas(8), (TFilas{{"0", "0"}}));
}

TEST_F(EnsambladoPedidoTest, AProposalLineIsOrderedForTheQuantityAsked) {
  auto propuesta = Propuesta(9, {8});
  TPedidoCompra pedido;
  // With 8 of 10 ordered just 2 are pending. Asking for 3 is still accepted and stores 8 + 3 = 11,
  // and the line's state stays 2 even though the total has passed 10.
  ASSERT_EQ(pedido.AnadirLineaPropuesta(&propuesta->Lineas().GetItem(0), Query(), 3), 1);
  EXPECT_EQ(pedido.Lineas().GetItem(0).Datos().Cantidad, 3) << "more than pending is accepted";
  EXPECT_EQ(Pedidas(9), (TFilas{{"0", "11"}}));
  EXPECT_EQ(propuesta->Lineas().GetItem(0).Datos().Pedido, 2) << "left alone";
  EXPECT_EQ(Referencias("REFERENCIASENTRADA"), 2);
}

TEST_F(EnsambladoPedidoTest, ASalesLineIsBoughtFromItsArticlesSupplier) {
  auto venta = Venta(2);
  // Nothing is set on the order beforehand, so the series, seller, supplier, payment method and
  // warehouse checked below all come from the call.
  TPedidoCompra pedido;
  ASSERT_EQ(pedido.AnadirLineaVenta(&venta->Lineas().GetItem(0), Query(), Sql(), 4), 1);
  EXPECT_EQ(pedido.GetSerie().Datos().Serie, 2);
  EXPECT_EQ(pedido.GetVendedor().DatosUsuario().Vendedor, "01");
  EXPECT_EQ(pedido.GetProveedor().Datos().Proveedor, "P001");
  EXPECT_EQ(pedido.GetFormaPago().Datos().FormaPago, 2) << "the supplier's payment method";
  EXPECT_EQ(pedido.GetAlmacen().Datos().Almacen, "02");
  const TDatosLineaAlmacen& l = pedido.Lineas().GetItem(0).Datos();
  EXPECT_EQ(l.Cantidad, 4);
  EXPECT_EQ(l.Precio, 4.5);
  EXPECT_EQ(l.Dto, 0);
  EXPECT_EQ(Filas("SELECT COMPRADO, CANT_COMPRADA FROM LINEASALIDA WHERE TIPO_=9 AND SERIE_=2 AND NUMERO_=3"),
            (TFilas{{"1", "4"}}));
  EXPECT_EQ(venta->Lineas().GetItem(0).GetLineaEnlazada(), nullptr) << "no link to the caller's line stays";

  // A sales line of another series is refused.
  auto otra = Venta(1);
  // The order took series 2 from its first line, so a line of series 1 returns 0 and leaves the
  // order as it was.
  EXPECT_EQ(pedido.AnadirLineaVenta(&otra->Lineas().GetItem(0), Query(), Sql(), 1), 0);
  EXPECT_EQ(pedido.Lineas().GetCount(), 1);
}

// A sales line, then a proposal of the same series and supplier, the sales
// document freed between the two: every new line has its two rows once.
TEST_F(EnsambladoPedidoTest, EachNewLineHasItsTwoRowsOnceAcrossSources) {
  TPedidoCompra pedido;
  {
    // The sales order dies with this block. If the order still pointed at its line, the next call
    // would follow a dangling pointer.
    auto venta = Venta(1);
    ASSERT_EQ(pedido.AnadirLineaVenta(&venta->Lineas().GetItem(0), Query(), Sql(), 2), 1);
  }
  auto propuesta = Propuesta(10, {0});
  ASSERT_EQ(pedido.AnadirPropuesta(propuesta.get(), Query()), 1);
  EXPECT_EQ(pedido.Lineas().GetCount(), 2);
  EXPECT_EQ(Referencias("REFERENCIASSALIDA"), 1);
  EXPECT_EQ(Referencias("REFERENCIASENTRADA"), 3);
  EXPECT_EQ(Contar("FROM REFERENCIASENTRADA WHERE TIPO_=9 AND NUM_LIN=0"), 1);
}

TEST_F(EnsambladoPedidoTest, TwoTransactionsOrderingFromOneProposalLineAddUpOrTheSecondFailsAtOnce) {
  SinFixture();
  Propuesta(12, {0});
  // The proposal has to be committed, or the second connection could not see it.
  Confirmar();
  {
    TOtraConexion otra(*db_);
    // Both objects are loaded before either writes, so each starts from 0 ordered units.
    auto suya = Nota<TPropuestaCompra>(12);
    ASSERT_EQ(suya->Consultar(otra.query), 1);
    auto mia = Nota<TPropuestaCompra>(12);
    ASSERT_EQ(mia->Consultar(Query()), 1);
    TPedidoCompra primero, segundo;
    // This update stays uncommitted while the other connection tries to write the same line.
    ASSERT_EQ(primero.AnadirLineaPropuesta(&mia->Lineas().GetItem(0), Query(), 3), 1);
    try {
      segundo.AnadirLineaPropuesta(&suya->Lineas().GetItem(0), otra.query, 4);
      ADD_FAILURE() << "both wrote";
    } catch (const ERegistroOcupado& e) {
      EXPECT_STREQ(e.what(), "El registro está siendo modificado por otra operación. Vuelva a intentarlo.");
    }
    otra.transaccion.Rollback();
  }
  Confirmar();
  // The refused 4 leaves no trace: the stored total is 3, neither 7 nor 4.
  EXPECT_EQ(Pedidas(12), (TFilas{{"0", "3"}})) << "the first's quantity alone";
  // These rows were committed, so a rollback cannot remove them, and leftover references would
  // upset the tests that count the whole table.
  Exec("DELETE FROM REFERENCIASENTRADA");
  Exec("DELETE FROM LINEAENTRADA WHERE TIPO_ = 8 AND NUMERO_ = 12");
  Exec("DELETE FROM ENTRADAALMACEN WHERE TIPO_ = 8 AND NUMEROENTRADA_ = 12");
  Confirmar();
}

TEST_F(EnsambladoPedidoTest, WithoutAnActiveTransactionNothingRuns) {
  SinFixture();
  auto propuesta = Propuesta(11, {0});
  // The commit keeps the proposal stored but leaves no transaction active, which is the state both
  // calls must refuse.
  Sql().Transaction()->Commit();
  TPedidoCompra pedido;
  for (const auto& anadir : std::vector<std::function<int()>>{
           [&] { return pedido.AnadirPropuesta(propuesta.get(), Query()); },
           [&] { return pedido.AnadirLineaPropuesta(&propuesta->Lineas().GetItem(0), Query(), 1); }}) {
    try {
      anadir();
      ADD_FAILURE() << "ran";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "La transacción no está activa");
    }
  }
  EXPECT_EQ(pedido.Lineas().GetCount(), 0);
  // A transaction is needed again to read the table and to delete the committed proposal.
  Sql().Transaction()->StartTransaction();
  EXPECT_EQ(Pedidas(11), (TFilas{{"0", "0"}}));
  Exec("DELETE FROM LINEAENTRADA WHERE TIPO_ = 8 AND NUMERO_ = 11");
  Exec("DELETE FROM ENTRADAALMACEN WHERE TIPO_ = 8 AND NUMEROENTRADA_ = 11");
  Confirmar();
}

}  // namespace
