// The sales quote: its numbering and refusals, the columns only a quote has as
// insert and update store them and a load reads them back, the short header
// re-read, and a quote whose own columns cannot be read.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "business/documents/presupuesto.h"
#include "business/parties/posible_cliente.h"
#include "tests/business/documents/albaran_venta_prueba.h"
#include "tests/support/company_database.h"

using namespace albaran_venta_test;

namespace {

class PresupuestoTest : public TAlbaranVentaBD {
 protected:
  void SetUp() override {
    TAlbaranVentaBD::SetUp();
    Exec("INSERT INTO POSIBLECLIENTE (POSIBLECLIENTE_, NOMBRE) VALUES (7, 'Posible Siete')");
  }
  static std::string Cabecera(const std::string& columnas, std::int32_t numero) {
    return Valor("SELECT " + columnas + " FROM SALIDAALMACEN WHERE TIPO_ = 8 AND SERIE_ = 90 AND NUMEROSALIDA_ = " +
                 std::to_string(numero));
  }
  static std::string Contador() { return Valor("SELECT SIGPRESUPUESTOVENTA FROM SERIE WHERE SERIE_ = 90"); }
};

}  // namespace

// Number 0 takes the first free quote number from the counter (5 and 6 taken:
// 7) and moves the counter past it; a missing series or warehouse is refused
// before any number is taken.
TEST_F(PresupuestoTest, ANewQuoteTakesTheFirstFreeNumberAfterItsChecks) {
  Exec("UPDATE SERIE SET SIGPRESUPUESTOVENTA = 5 WHERE SERIE_ = 90");
  for (const std::int32_t numero : {5, 6}) Nuevo<TPresupuesto>(numero)->Insertar(Sql());
  EXPECT_EQ(Contador(), "5") << "a number of its own moves no counter";

  auto sinAlmacen = Nuevo<TPresupuesto>();
  sinAlmacen->GetAlmacen().Datos().Almacen = "99";
  auto sinSerie = Nuevo<TPresupuesto>();
  sinSerie->GetSerie().Datos().Serie = 91;
  for (const auto& [q, error] : {std::pair{sinAlmacen.get(), "¡El almacén indicado no existe!"},
                                 {sinSerie.get(), "¡La serie indicada no existe!"}}) {
    SCOPED_TRACE(error);
    EXPECT_EQ(Mensaje([&] { q->Insertar(Sql()); }), error);
    EXPECT_EQ(q->Datos().Numero, 0);
    EXPECT_EQ(Contador(), "5");
  }

  auto q = Nuevo<TPresupuesto>();
  Linea(*q, "SIMPLE");
  EXPECT_EQ(q->Insertar(Sql()), 1);
  EXPECT_EQ(q->Datos().Numero, 7);
  EXPECT_EQ(Contador(), "8");
  EXPECT_EQ(Contar("FROM LINEASALIDA WHERE TIPO_ = 8 AND SERIE_ = 90 AND NUMERO_ = 7"), 1);
}

// Dates of day 0 and no prospect are stored NULL and 0; the state as held on
// insert, 1 on an update once ordered in part; the ordered state follows the
// lines. A load reads every column back, the prospect loaded.
TEST_F(PresupuestoTest, TheQuotesColumnsFollowItsLinesOnInsertUpdateAndLoad) {
  auto vacio = Nuevo<TPresupuesto>(10);
  vacio->Insertar(Sql());
  EXPECT_EQ(Cabecera("FECHAVIGENCIA", 10), "NULL");
  EXPECT_EQ(Cabecera("FECHAENTREGA", 10), "NULL");
  EXPECT_EQ(Cabecera("POSIBLECLIENTE_ || '/' || PEDIDO || '/' || ESTADOPRESUPUESTO", 10), "0/0/0");

  const TDateTime vigencia = EncodeDateTime({2026, 4, 30, 0, 0, 0, 0});
  auto q = Nuevo<TPresupuesto>(11);
  Linea(*q, "SIMPLE", 5).Datos().Pedido = 1;
  Linea(*q, "SIMPLE", 5);
  q->SetFechaVigencia(vigencia);
  q->SetFechaEntrega(vigencia - 10);
  q->SetEstadoPresupuesto(4);
  q->GetPosibleCliente()->Datos().PosibleCliente = 7;
  q->Datos().Finalizado = true;
  q->Insertar(Sql());
  EXPECT_EQ(Cabecera("PEDIDO || '/' || ESTADOPRESUPUESTO || '/' || POSIBLECLIENTE_ || '/' || FINALIZADO || '/' || "
                     "FECHAVIGENCIA || '/' || FECHAENTREGA",
                     11),
            "2/4/7/S/2026-04-30 00:00:00.0000/2026-04-20 00:00:00.0000");

  auto leido = Cargado<TPresupuesto>(11);
  EXPECT_EQ(leido->GetErrorLectura(), "");
  EXPECT_EQ(leido->Datos().Pedido, 2);
  EXPECT_EQ(leido->GetEstadoPresupuesto(), 4);
  EXPECT_EQ(leido->GetFechaVigencia(), vigencia);
  EXPECT_EQ(leido->GetFechaEntrega(), vigencia - 10);
  EXPECT_EQ(leido->GetPosibleCliente()->Datos().Nombre, "Posible Siete");
  EXPECT_EQ(leido->GetDescripcion(), "Presupuesto de Venta : 0090/0000011");
  EXPECT_EQ(leido->Modificar(Sql()), 1);
  EXPECT_EQ(Cabecera("PEDIDO || '/' || ESTADOPRESUPUESTO", 11), "2/1");
  EXPECT_EQ(leido->GetEstadoPresupuesto(), 4) << "kept in memory while ordered in part";
  leido->Lineas().GetItem(1).Datos().Pedido = 1;
  leido->Modificar(Sql());
  EXPECT_EQ(Cabecera("PEDIDO || '/' || ESTADOPRESUPUESTO", 11), "1/1");
  EXPECT_EQ(leido->GetEstadoPresupuesto(), 1);

  // The short re-read: the header's columns, no line and no object loaded.
  TPresupuesto corto;
  corto.GetSerie().Datos().Serie = 90;
  corto.Datos().Numero = 11;
  EXPECT_EQ(corto.ConsultarCabecera(Query()), 1);
  EXPECT_EQ(corto.GetPosibleCliente()->Datos().PosibleCliente, 7);
  EXPECT_EQ(corto.GetPosibleCliente()->Datos().Nombre, "");
  EXPECT_EQ(corto.GetEstadoPresupuesto(), 1);
  EXPECT_EQ(corto.NumeroCliente(), kCliente);
  EXPECT_EQ(corto.GetCliente().Datos().Nombre, "");
  EXPECT_EQ(corto.Lineas().GetCount(), 0);
  EXPECT_FALSE(corto.GetNuevo());
  corto.Datos().Numero = 12;
  EXPECT_EQ(corto.ConsultarCabecera(Query()), 0);
}

// A quote serves no order line.
TEST_F(PresupuestoTest, AQuoteTakesNoLine) {
  auto pedido = Nota(3, TDocumento::kTipoPedido);
  Linea(*pedido, "SIMPLE", 5);
  pedido->Insertar(Sql());
  TPresupuesto q;
  EXPECT_EQ(q.TraspasarLinea(&pedido->Lineas().GetItem(0), Query(), 1), 0);
  EXPECT_EQ(q.Lineas().GetCount(), 0);
  EXPECT_EQ(Contar("FROM SALIDAALMACEN WHERE TIPO_ = 8"), 0);
}

// A company without one of the quote's own columns: the quote is served with
// its lines, marked read in part, and neither rewritten nor deleted.
TEST(PresupuestoLecturaParcial, AQuoteWhoseOwnColumnsCannotBeReadIsServedButNotWritten) {
  TCompanyTestDatabase db("PresupuestoLecturaParcial");
  db.Exec("ALTER TABLE SALIDAALMACEN DROP FECHAVIGENCIA");
  db.Exec("UPDATE OR INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('01', 'Central') MATCHING (ALMACEN_)");
  db.Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (900, 'Cliente')");
  db.Exec("INSERT INTO SERIE (SERIE_, DESCRIPCION) VALUES (90, 'Pruebas')");
  db.Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, MAGNITUD_) VALUES ('SIMPLE', 'Simple', 'UD')");
  db.Exec("INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, CLIENTE_, ALMACEN_, REFERENCIA, ESTADOPRESUPUESTO) "
          "VALUES (8, 90, 1, 900, '01', 'ORIGINAL', 3)");
  db.Exec("INSERT INTO LINEASALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, CANTIDAD) VALUES (8, 90, 1, 0, "
          "'SIMPLE', 4)");
  if (!db.Transaction().InTransaction()) db.Transaction().StartTransaction();
  TPresupuesto q;
  q.GetSerie().Datos().Serie = 90;
  q.Datos().Numero = 1;
  EXPECT_EQ(q.Consultar(db.Query()), 1);
  EXPECT_EQ(q.Lineas().GetCount(), 1);
  EXPECT_EQ(q.Datos().Referencia, "ORIGINAL");
  const std::string error = q.GetErrorLectura();
  EXPECT_NE(error.find("FECHAVIGENCIA"), std::string::npos) << error;

  q.Datos().Referencia = "CAMBIADA";
  q.Lineas().GetItem(0).Datos().Cantidad = 9;
  for (const auto& escribir :
       std::vector<std::function<void()>>{[&] { q.Modificar(db.Sql()); }, [&] { q.Eliminar(db.Sql()); }}) {
    EXPECT_EQ(Mensaje(escribir), error);
  }
  EXPECT_EQ(db.Valor("SELECT REFERENCIA || '/' || ESTADOPRESUPUESTO FROM SALIDAALMACEN WHERE NUMEROSALIDA_ = 1"),
            "ORIGINAL/3");
  EXPECT_EQ(db.Valor("SELECT CANTIDAD FROM LINEASALIDA WHERE NUMERO_ = 1"), "4");
  db.Transaction().Rollback();
}
