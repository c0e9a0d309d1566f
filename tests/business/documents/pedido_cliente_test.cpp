// The sales order: its advance check, the columns only an order has (prospect,
// dates, states) as insert and update store them and a load reads them back,
// its deletion, the amount still to be served, and taking over a quote.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "business/documents/pedido_cliente.h"
#include "business/documents/presupuesto.h"
#include "business/ledger/anticipos.h"
#include "business/parties/posible_cliente.h"
#include "tests/business/documents/albaran_venta_prueba.h"

using namespace albaran_venta_test;

namespace {

class PedidoClienteTest : public TAlbaranVentaBD {
 protected:
  void SetUp() override {
    TAlbaranVentaBD::SetUp();
    Exec("INSERT INTO POSIBLECLIENTE (POSIBLECLIENTE_, NOMBRE) VALUES (7, 'Posible Siete')");
    Exec("UPDATE SERIE SET SIGPRESUPUESTOVENTA = 1 WHERE SERIE_ = 90");
  }
  static std::unique_ptr<TPedidoCliente> Pedido(std::int32_t numero) { return Nuevo<TPedidoCliente>(numero); }
  static std::string Cabecera(const std::string& columnas, std::int32_t numero, std::int32_t tipo = 9) {
    return Valor("SELECT " + columnas + " FROM SALIDAALMACEN WHERE TIPO_ = " + std::to_string(tipo) +
                 " AND SERIE_ = 90 AND NUMEROSALIDA_ = " + std::to_string(numero));
  }
  static void Anticipo(TPedidoCliente& p, double importe) {
    auto a = std::make_unique<TVtoAnticipoCobro>();
    a->Datos().Importe = importe;
    p.Anticipos().Agregar(std::move(a));
  }
};

std::string DeDocumento(std::int32_t numero, std::int32_t tipo = 9) {
  return " WHERE TIPO_ = " + std::to_string(tipo) + " AND SERIE_ = 90 AND NUMERO_ = " + std::to_string(numero);
}

}  // namespace

// The advance and the total are compared as cents: 100.004 fits a total of 100,
// 100.006 does not, and nothing was written then; an advance of 0 always fits.
TEST_F(PedidoClienteTest, TheAdvanceIsComparedWithTheTotalInCents) {
  const struct {
    double anticipo, total;
    bool aceptado;
  } casos[] = {{100.004, 100, true}, {100.006, 100, false}, {0, 0, true}, {0, -5, true}};
  std::int32_t numero = 10;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.anticipo);
    auto p = Pedido(++numero);
    Linea(*p, "SIMPLE");
    p->Datos().AnticipoTotal = c.anticipo;
    p->Datos().ImporteTotal = c.total;
    const std::string error = Mensaje([&] { p->Insertar(Sql()); });
    EXPECT_EQ(error, c.aceptado ? "<ninguno>" : "El anticipo no puede superar el total del documento");
    EXPECT_EQ(Contar("FROM SALIDAALMACEN WHERE TIPO_ = 9 AND NUMEROSALIDA_ = " + std::to_string(numero)),
              c.aceptado ? 1 : 0);
  }
}

// A new order without expected delivery date or prospect stores NULL and 0, its
// state as held, and the served and bought states of its lines: one line served
// of two is SERVIDO 2 with the actual delivery date; no lines is 0 and 2 bought.
// The load reads every column back; the update stores the state 1 while served.
TEST_F(PedidoClienteTest, TheOrdersColumnsFollowItsLinesOnInsertUpdateAndLoad) {
  const TDateTime entrega = EncodeDateTime({2026, 3, 20, 0, 0, 0, 0});
  auto vacio = Pedido(20);
  vacio->Insertar(Sql());
  EXPECT_EQ(Cabecera("FECHAPREVENTREGA", 20), "NULL");
  EXPECT_EQ(Cabecera("FECHAREALENTREGA", 20), "NULL");
  EXPECT_EQ(Cabecera("POSIBLECLIENTE_ || '/' || SERVIDO || '/' || COMPRADO", 20), "0/0/2");

  auto p = Pedido(21);
  TDatosLineaAlmacen& servida = Linea(*p, "SIMPLE", 4).Datos();
  servida.Servido = 1;
  servida.CantServida = 4;
  Linea(*p, "SIMPLE", 4);
  p->SetEstadoPedido(3);
  p->SetFechaRealEntrega(entrega);
  p->SetFechaPrevEntrega(entrega + 0.5);
  p->GetPosibleCliente()->Datos().PosibleCliente = 7;
  p->Insertar(Sql());
  EXPECT_FALSE(p->GetNuevo());
  EXPECT_EQ(Cabecera("SERVIDO || '/' || ESTADOPEDIDO || '/' || POSIBLECLIENTE_ || '/' || COMPRADO", 21), "2/3/7/0");
  EXPECT_EQ(Cabecera("CAST(FECHAREALENTREGA AS DATE)", 21), "20/03/2026");

  auto leido = Cargado<TPedidoCliente>(21);
  EXPECT_EQ(leido->Datos().Servido, 2);
  EXPECT_EQ(leido->GetEstadoPedido(), 3);
  EXPECT_EQ(leido->GetFechaPrevEntrega(), entrega + 0.5);
  EXPECT_EQ(leido->GetFechaRealEntrega(), entrega);
  EXPECT_EQ(leido->GetPosibleCliente()->Datos().Nombre, "Posible Siete");
  EXPECT_EQ(leido->GetDescripcion(), "Pedido de Venta : 0090/0000021");
  EXPECT_EQ(leido->Modificar(Sql()), 1);
  EXPECT_EQ(Cabecera("ESTADOPEDIDO", 21), "1");
  EXPECT_EQ(leido->GetEstadoPedido(), 3) << "kept in memory while served in part";

  // Served in full: 1 in memory too; a date no longer in service stays stored.
  leido->Lineas().GetItem(1).Datos().Servido = 1;
  leido->Lineas().GetItem(1).Datos().CantServida = 4;
  leido->SetFechaRealEntrega(entrega + 1);
  leido->Modificar(Sql());
  EXPECT_EQ(leido->GetEstadoPedido(), 1);
  EXPECT_EQ(Cabecera("SERVIDO || '/' || CAST(FECHAREALENTREGA AS DATE)", 21), "1/2026-03-21");
  for (int i = 0; i < 2; ++i) leido->Lineas().GetItem(i).Datos().Servido = 0;
  for (int i = 0; i < 2; ++i) leido->Lineas().GetItem(i).Datos().CantServida = 0;
  leido->SetFechaRealEntrega(0);
  leido->Modificar(Sql());
  EXPECT_EQ(Cabecera("SERVIDO || '/' || CAST(FECHAREALENTREGA AS DATE)", 21), "0/2026-03-21");

  // The short re-read: the header's columns and codes, no line and no object loaded.
  TPedidoCliente corto;
  corto.GetSerie().Datos().Serie = 90;
  corto.Datos().Numero = 21;
  EXPECT_EQ(corto.ConsultarCabecera(Query()), 1);
  EXPECT_EQ(corto.GetPosibleCliente()->Datos().PosibleCliente, 7);
  EXPECT_EQ(corto.GetPosibleCliente()->Datos().Nombre, "");
  EXPECT_EQ(corto.GetEstadoPedido(), 1);
  EXPECT_EQ(corto.GetComprado(), 0);
  EXPECT_EQ(corto.GetAlmacen().Datos().Almacen, "01");
  EXPECT_EQ(corto.Lineas().GetCount(), 0);
  EXPECT_FALSE(corto.GetNuevo());
}

// An order names a customer, a prospect, or both; each must exist.
TEST_F(PedidoClienteTest, AnOrderNeedsAnExistingCustomerOrProspect) {
  const struct {
    std::int32_t cliente, posible;
    const char* error;
  } casos[] = {{0, 7, "<ninguno>"},
               {0, 0, "¡Indique un cliente/posible cliente!"},
               {0, 8, "¡El posible cliente indicado no existe!"},
               {901, 7, "¡El cliente indicado no existe!"},
               {kCliente, 0, "<ninguno>"}};
  std::int32_t numero = 30;
  for (const auto& c : casos) {
    SCOPED_TRACE(std::to_string(c.cliente) + "/" + std::to_string(c.posible));
    auto p = Pedido(++numero);
    p->NumeroCliente() = c.cliente;
    p->GetPosibleCliente()->Datos().PosibleCliente = c.posible;
    EXPECT_EQ(Mensaje([&] { p->Insertar(Sql()); }), c.error);
  }
}

// The advances are rewritten by every insert and update: the stored ones are the
// ones the order holds.
TEST_F(PedidoClienteTest, InsertAndUpdateRewriteTheAdvances) {
  const std::string kAnticipos =
      " FROM VENCIMIENTO V JOIN VTOANTICOBRO A ON V.VENCIMIENTO_ = A.VENCIMIENTO_ "
      "WHERE A.TIPO_ = 9 AND A.SERIE_ = 90 AND A.NUMEROSALIDA_ = 40";
  auto p = Pedido(40);
  Linea(*p, "SIMPLE");
  p->Datos().ImporteTotal = 100;
  Anticipo(*p, 30);
  p->Datos().AnticipoTotal = 30;
  p->Insertar(Sql());
  EXPECT_EQ(Valor("SELECT SUM(V.IMPORTE)" + kAnticipos), "30");
  auto leido = Cargado<TPedidoCliente>(40);
  ASSERT_EQ(leido->Anticipos().GetCount(), 1);
  EXPECT_EQ(leido->Datos().AnticipoTotal, 30);
  Anticipo(*leido, 20);
  leido->Datos().AnticipoTotal = 50;
  leido->Modificar(Sql());
  EXPECT_EQ(Valor("SELECT COUNT(*) || '/' || CAST(SUM(V.IMPORTE) AS INTEGER)" + kAnticipos),
            "2/50");
}

// A delete takes everything keyed by the order, whatever its loyalty points: the
// references it holds and those held to it in both tables, lines, advances and
// header; the quote it came from keeps its ordered state.
TEST_F(PedidoClienteTest, ADeleteRemovesTheOrderWithItsReferencesWhateverItsPoints) {
  auto p = Pedido(50);
  Linea(*p, "SIMPLE");
  p->Datos().ImporteTotal = 100;
  p->Datos().TfideMovPuntos = 12;
  Anticipo(*p, 10);
  p->Insertar(Sql());
  const std::string ref = "(TIPO_, SERIE_, NUMERO_, NUM_LIN, TIPO_REF, SERIE_REF, NUMERO_REF, NUM_LIN_REF, ES, ES_REF) VALUES ";
  Exec("INSERT INTO REFERENCIASSALIDA " + ref + "(9, 90, 50, 0, 8, 90, 3, 0, 'S', 'S')");
  Exec("INSERT INTO REFERENCIASSALIDA " + ref + "(10, 90, 4, 0, 9, 90, 50, 0, 'S', 'S')");
  Exec("INSERT INTO REFERENCIASENTRADA " + ref + "(9, 90, 50, 0, 9, 90, 50, 0, 'E', 'S')");
  Exec("INSERT INTO REFERENCIASENTRADA " + ref + "(9, 90, 60, 0, 9, 90, 50, 0, 'E', 'E')");
  Exec("INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, PEDIDO) VALUES (8, 90, 3, 1)");

  auto leido = Cargado<TPedidoCliente>(50);
  EXPECT_EQ(leido->Eliminar(Sql()), 1);
  EXPECT_EQ(Contar("FROM SALIDAALMACEN WHERE TIPO_ = 9 AND NUMEROSALIDA_ = 50"), 0);
  EXPECT_EQ(Contar("FROM LINEASALIDA" + DeDocumento(50)), 0);
  EXPECT_EQ(Contar("FROM VTOANTICOBRO WHERE TIPO_ = 9 AND NUMEROSALIDA_ = 50"), 0);
  EXPECT_EQ(Contar("FROM REFERENCIASSALIDA"), 0);
  EXPECT_EQ(Filas("SELECT NUMERO_, ES_REF FROM REFERENCIASENTRADA"), (TFilas{{"60", "E"}}))
      << "a purchase order's reference to purchase document 9/90/50";
  EXPECT_EQ(Cabecera("PEDIDO", 3, 8), "1");
}

// What is still to be served, tax included: TOTAL when nothing is, 0 when all is,
// else each line's pending share; a line of quantity 0 adds nothing.
TEST_F(PedidoClienteTest, ImportePendienteIsTheShareStillToBeServed) {
  auto p = Pedido(60);
  Linea(*p, "SIMPLE", 10);
  Linea(*p, "SIMPLE", 0);
  p->Datos().ImporteTotal = 121;
  p->Insertar(Sql());
  Exec("UPDATE LINEASALIDA SET CANT_SERVIDA = 4, IMPORTETOTAL = 100, IMPORTEIVA = 21, IMPORTERECARGO = 0" +
       DeDocumento(60) + " AND NUM_LIN = 0");
  Exec("UPDATE LINEASALIDA SET CANT_SERVIDA = -3, IMPORTETOTAL = 50" + DeDocumento(60) + " AND NUM_LIN = 1");
  for (const auto& [servido, pendiente] : {std::pair{0, 121.0}, {2, 72.6}, {1, 0.0}}) {
    SCOPED_TRACE(servido);
    p->Datos().Servido = servido;
    EXPECT_NEAR(p->ImportePendiente(Query()), pendiente, 1e-9);
  }
}

// A quote's lines not wholly ordered are taken for what is pending: the quote
// lines' ordered quantity becomes their previous plus the pending one in memory
// and stored, each marked ordered; the expected delivery is the quote's day when
// not earlier than now. A wholly ordered quote takes nothing but gives the date.
TEST_F(PedidoClienteTest, TraspasarDocumentoTakesWhatIsPendingOfAQuote) {
  auto presupuesto = Nuevo<TPresupuesto>(3);
  Linea(*presupuesto, "SIMPLE", 5);
  Linea(*presupuesto, "SIMPLE", 5);
  presupuesto->GetPosibleCliente()->Datos().PosibleCliente = 7;
  presupuesto->Insertar(Sql());
  Exec("UPDATE LINEASALIDA SET CANT_PEDIDA = 2, PEDIDO = 2" + DeDocumento(3, 8) + " AND NUM_LIN = 1");
  auto origen = Cargado<TPresupuesto>(3);
  ASSERT_EQ(origen->Lineas().GetCount(), 2);
  const TDateTime hoy = std::trunc(kAhora);
  origen->SetFechaEntrega(hoy + 1.5);

  TPedidoCliente pedido;
  EXPECT_EQ(pedido.TraspasarDocumento(origen.get(), Query()), 1);
  EXPECT_TRUE(pedido.GetNuevo());
  EXPECT_EQ(pedido.NumeroCliente(), kCliente);
  EXPECT_EQ(pedido.GetPosibleCliente()->Datos().PosibleCliente, 7);
  EXPECT_EQ(pedido.GetFechaPrevEntrega(), hoy + 1);
  ASSERT_EQ(pedido.Lineas().GetCount(), 2);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(pedido.Lineas().GetItem(i).Datos().Cantidad, i == 0 ? 5 : 3);
    EXPECT_EQ(pedido.Lineas().GetItem(i).Datos().CantPedida, i == 0 ? 5 : 3);
    EXPECT_EQ(origen->Lineas().GetItem(i).Datos().CantPedida, 5);
    EXPECT_EQ(origen->Lineas().GetItem(i).Datos().Pedido, 1);
  }
  EXPECT_EQ(Filas("SELECT NUM_LIN, CANT_PEDIDA FROM LINEASALIDA" + DeDocumento(3, 8) + " ORDER BY 1"),
            (TFilas{{"0", "5"}, {"1", "5"}}));
  pedido.Insertar(Sql());
  const std::string numero = std::to_string(pedido.Datos().Numero);
  EXPECT_EQ(Contar("FROM REFERENCIASSALIDA WHERE TIPO_ = 9 AND NUMERO_ = " + numero + " AND TIPO_REF = 8"), 2);
  EXPECT_EQ(Contar("FROM REFERENCIASSALIDA WHERE TIPO_ = 8 AND NUMERO_ = 3 AND TIPO_REF = 9"), 2);
  EXPECT_EQ(Cabecera("CAST(FECHAPREVENTREGA AS DATE) || '/' || POSIBLECLIENTE_", pedido.Datos().Numero),
            "2026-03-15/7");

  // The quote now wholly ordered: nothing taken, the date set all the same.
  origen->Datos().Pedido = 1;
  for (const auto& [entrega, prevista] : {std::pair{hoy, 0.0}, {hoy - 3, 0.0}, {hoy + 2, hoy + 2}}) {
    SCOPED_TRACE(entrega);
    origen->SetFechaEntrega(entrega);
    EXPECT_EQ(pedido.TraspasarDocumento(origen.get(), Query()), 0);
    EXPECT_EQ(pedido.GetFechaPrevEntrega(), prevista);
    EXPECT_EQ(pedido.Lineas().GetCount(), 2);
  }
}

// Single quote lines: the first gives an empty order its header, a line of the
// same quote is added, a wholly ordered line or another customer's gives 0.
TEST_F(PedidoClienteTest, TraspasarLineaOrdersAQuantityOfAQuoteLine) {
  Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE, CEE) VALUES (901, 'Otro', 'N')");
  for (const std::int32_t numero : {3, 4}) {
    auto q = Nuevo<TPresupuesto>(numero);
    q->NumeroCliente() = numero == 3 ? kCliente : 901;
    Linea(*q, "SIMPLE", 5);
    Linea(*q, "SIMPLE", 5);
    q->Insertar(Sql());
  }
  auto q = Cargado<TPresupuesto>(3);
  auto otro = Cargado<TPresupuesto>(4);
  TPedidoCliente pedido;
  EXPECT_EQ(pedido.TraspasarLinea(nullptr, Query(), 1), 0);
  EXPECT_EQ(pedido.TraspasarLinea(&q->Lineas().GetItem(0), Query(), 2), 1);
  EXPECT_EQ(pedido.TraspasarLinea(&q->Lineas().GetItem(1), Query(), 5), 1);
  EXPECT_EQ(pedido.TraspasarLinea(&otro->Lineas().GetItem(0), Query(), 1), 0) << "another customer's quote";
  q->Lineas().GetItem(1).Datos().Pedido = 1;
  EXPECT_EQ(pedido.TraspasarLinea(&q->Lineas().GetItem(1), Query(), 1), 0) << "a wholly ordered line";
  ASSERT_EQ(pedido.Lineas().GetCount(), 2);
  EXPECT_EQ(pedido.Lineas().GetItem(0).Datos().Cantidad, 2);
  EXPECT_EQ(q->Lineas().GetItem(0).Datos().CantPedida, 2);
  EXPECT_EQ(Filas("SELECT NUM_LIN, CANT_PEDIDA FROM LINEASALIDA" + DeDocumento(3, 8) + " ORDER BY 1"),
            (TFilas{{"0", "2"}, {"1", "5"}}));
  EXPECT_EQ(Contar("FROM REFERENCIASSALIDA WHERE TIPO_ = 8 AND NUMERO_ = 3 AND TIPO_REF = 9"), 2);
}

// Quotes without a customer are told apart by their prospect: another
// prospect's quote is not added to the order.
TEST_F(PedidoClienteTest, AnotherProspectsQuoteIsNotTaken) {
  Exec("INSERT INTO POSIBLECLIENTE (POSIBLECLIENTE_, NOMBRE) VALUES (8, 'Posible Ocho')");
  for (const std::int32_t posible : {7, 8}) {
    auto q = Nuevo<TPresupuesto>(posible);
    q->NumeroCliente() = 0;
    q->GetPosibleCliente()->Datos().PosibleCliente = posible;
    Linea(*q, "SIMPLE", 5);
    q->Insertar(Sql());
  }
  auto siete = Cargado<TPresupuesto>(7);
  auto ocho = Cargado<TPresupuesto>(8);
  TPedidoCliente pedido;
  EXPECT_EQ(pedido.TraspasarDocumento(siete.get(), Query()), 1);
  EXPECT_EQ(pedido.TraspasarDocumento(ocho.get(), Query()), 0);
  EXPECT_EQ(pedido.TraspasarLinea(&ocho->Lineas().GetItem(0), Query(), 1), 0);
  EXPECT_EQ(pedido.Lineas().GetCount(), 1);
  EXPECT_EQ(pedido.GetPosibleCliente()->Datos().PosibleCliente, 7);
  EXPECT_EQ(Valor("SELECT CANT_PEDIDA FROM LINEASALIDA WHERE TIPO_ = 8 AND NUMERO_ = 8"), "0");
}

// Without the caller's transaction nothing is taken and nothing written.
TEST_F(PedidoClienteTest, TakingOverAQuoteWithoutAnActiveTransactionRaisesBeforeAnything) {
  SinFixture();
  auto q = Nuevo<TPresupuesto>(3);
  Linea(*q, "SIMPLE", 5);
  Sql().Transaction()->Commit();
  TPedidoCliente pedido;
  EXPECT_EQ(Mensaje([&] { pedido.TraspasarDocumento(q.get(), Query()); }), "La transacción no está activa");
  EXPECT_EQ(Mensaje([&] { pedido.TraspasarLinea(&q->Lineas().GetItem(0), Query(), 1); }),
            "La transacción no está activa");
  EXPECT_EQ(pedido.Lineas().GetCount(), 0);
  EXPECT_EQ(pedido.Datos().Numero, 0);
  EXPECT_EQ(q->Lineas().GetItem(0).Datos().CantPedida, 0);
  Sql().Transaction()->StartTransaction();
}
