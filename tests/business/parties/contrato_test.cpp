// Service contracts against the demo company: the whole load, the next free
// number, the forms the insert and update store with the lines renumbered, and
// the actions of linked periodic series that a cancellation prunes and a delete
// removes, each after its calendar event.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "business/catalogue/articulo.h"
#include "business/catalogue/tipo_venta.h"
#include "business/core/ficheros.h"
#include "business/parties/cliente.h"
#include "business/parties/contrato.h"
#include "business/parties/maestros_codificados.h"
#include "business/parties/subcuenta.h"
#include "business/treasury/forma_pago.h"
#include "business/users/vendedor.h"
#include "platform/rtl/datetime.h"
#include "tests/business/empresa_test.h"

namespace {

// Adds two points of observation to the demo-company fixture. borrados_ fills through the callback
// that Registrar installs and shows which actions were handed over and in what order, while
// Acciones shows which rows are left in CERM_ACCION. The cancellation and delete tests compare
// both, since either one alone would miss half of the work. GoogleTest builds a new fixture object
// for each test, so borrados_ starts empty each time.
class ContratoTest : public TEmpresaTest {
 protected:
  // The contract with a calendar deletion that records, in order, the actions
  // it was handed.
  void Registrar(TContrato& c) {
    // The callback only notes the code, so rows missing from Acciones afterwards were deleted by
    // the contract itself. It captures the fixture, which must outlive the contract; the contracts
    // here are locals of the test body.
    c.SetBorradoCalendario([this](TAccion& a, TIBSQL&) { borrados_.push_back(a.Datos().Accion); });
  }
  // The rows are ordered in the inner query because LIST joins them in the order they reach it. An
  // aggregate without GROUP BY gives one row even over an empty table, so the first cell exists.
  static std::string Acciones() { return Filas("SELECT LIST(ACCION_, ',') FROM (SELECT ACCION_ FROM CERM_ACCION ORDER BY 1)")[0][0]; }

  std::vector<int> borrados_;
};

TEST_F(ContratoTest, LoadsTheWholeContract) {
  TContrato c;
  c.SetContrato(1);
  ASSERT_EQ(c.Consultar(Query()), 1);
  EXPECT_TRUE(c.GetCargado());
  EXPECT_EQ(c.GetTipoContrato().Datos().Descripcion, "Mantenimiento");
  EXPECT_EQ(c.GetCliente().Datos().Nombre, "Bar Pepe");
  // An ASSERT rather than an EXPECT: the next line dereferences the pointer, so the test has to
  // stop here if it is null.
  ASSERT_NE(c.GetSubcuenta(), nullptr);
  EXPECT_EQ(c.GetSubcuenta()->Datos().Numero, 1);
  EXPECT_EQ(c.GetSubcuentaOrigen(), nullptr) << "NULL column: no sub-account";
  EXPECT_EQ(c.GetClienteOrigen().Datos().Cliente, 0);
  EXPECT_EQ(c.GetVendedor().Datos().Nombre, "Ana");
  EXPECT_EQ(c.GetOperador1().Datos().Nombre, "Luis");
  EXPECT_EQ(c.GetOperador2().DatosUsuario().Vendedor, "");
  EXPECT_EQ(c.GetFormaPago().Datos().FormaPago, 2);
  EXPECT_NE(c.GetFormaPago().Datos().Descripcion, "") << "the payment form is loaded";
  EXPECT_DOUBLE_EQ(c.Datos().FechaAlta, EncodeDate(2024, 1, 1));
  EXPECT_DOUBLE_EQ(c.Datos().FechaBaja, 0);
  EXPECT_TRUE(c.Datos().FacturaUnica);
  EXPECT_EQ(c.Observaciones(), "Revisión trimestral de la cafetera");
  ASSERT_EQ(c.Lineas().GetCount(), 2);
  const TLineaContrato& l1 = c.Lineas().GetItem(0);
  EXPECT_EQ(l1.Numeracion().Linea, 1);
  EXPECT_EQ(l1.GetEstado()->Datos().Descripcion, "Activo");
  EXPECT_EQ(l1.GetArticulo()->Datos().Articulo, "MANT01");
  EXPECT_DOUBLE_EQ(l1.Datos().PrecioEfectivo, 54);
  EXPECT_TRUE(l1.Datos().ObsFra);
  EXPECT_EQ(c.Lineas().GetItem(1).GetEstado()->Datos().Codigo, "") << "NULL state";

  // The text is set before the load so that a load that finds nothing can be seen to leave the
  // object's fields as they were.
  TContrato ausente;
  ausente.SetContrato(77);
  ausente.Observaciones() = "sin tocar";
  EXPECT_EQ(ausente.Consultar(Query()), 0);
  EXPECT_EQ(ausente.Observaciones(), "sin tocar");
}

TEST_F(ContratoTest, NextNumber) {
  struct Caso {
    const char* que;
    std::string claves;  // inserted by an EXECUTE BLOCK over 1..n, or listed
    int libre;
  } casos[] = {
      {"empty", "", 1},
      {"1, 2, 3", "1,2,3", 4},
      {"1, 3", "1,3", 2},
      {"2, 3", "2,3", 1},
  };
  for (const Caso& caso : casos) {
    // Emptying the table first makes the expected number depend on the listed keys alone, not on
    // the contracts of the demo company.
    Exec("DELETE FROM CONTRATO");
    std::size_t i = 0;
    while (i < caso.claves.size()) {
      // find returns npos after the last comma, and min cuts that to the length of the text. For
      // "1,3", i = 0 gives fin = 1 and inserts 1; i = 2 gives fin = 3 and inserts 3; i = 4 ends
      // the loop.
      const std::size_t fin = std::min(caso.claves.find(',', i), caso.claves.size());
      Exec("INSERT INTO CONTRATO (CONTRATO_) VALUES (" + caso.claves.substr(i, fin - i) + ")");
      i = fin + 1;
    }
    TContrato c;
    EXPECT_EQ(c.NuevoCodigo(Query()).AsInt64(), caso.libre) << caso.que;
    Deshacer();
  }
  Exec("DELETE FROM CONTRATO");
  // One block run by the server stores the 9,998 rows in a single statement instead of one call
  // for each row.
  Exec("EXECUTE BLOCK AS DECLARE i INTEGER = 1; BEGIN WHILE (i <= 9998) DO BEGIN "
       "INSERT INTO CONTRATO (CONTRATO_) VALUES (:i); i = i + 1; END END");
  TContrato c;
  EXPECT_EQ(c.NuevoCodigo(Query()).AsInt64(), TContrato::kUltimoCodigo) << "1 to 9,998 taken";
  Exec("INSERT INTO CONTRATO (CONTRATO_) VALUES (9999)");
  // With the last number taken as well the answer does not change, so at the ceiling the result is
  // no proof that the number is free.
  EXPECT_EQ(c.NuevoCodigo(Query()).AsInt64(), TContrato::kUltimoCodigo) << "never above the ceiling";
}

TEST_F(ContratoTest, InsertAndUpdateForms) {
  // Read after the insert and again after the update, so the two expected rows can be compared
  // column by column. The fixed key 3 rests on the number that NuevoCodigo gives below.
  const std::string fila =
      "SELECT TIPO_, CLIENTE_, CLIENTE_SUBCTA_, CLIORIGEN_, CLIORIGEN_SUBCTA_, VENDEDOR_, OPERADOR1_, FECHA_BAJA, "
      "FORMAPAGO_, TIPOVENTA_, DESCTIPOVENTA, FACTURAR_CLIORIGEN, FACTURA_UNICA FROM CONTRATO WHERE CONTRATO_ = 3";
  TContrato c;
  c.Limpiar();
  EXPECT_EQ(c.GetSubcuenta(), nullptr);
  c.SetCodigo(c.NuevoCodigo(Query()));
  EXPECT_EQ(c.Datos().Contrato, 3);
  c.GetCliente().Datos().Cliente = 1;
  c.NuevaSubcuenta(4);
  // A sale type of blanks counts as none: the insert stores NULL for it and drops its description
  // too, although "blancos" was set.
  c.GetTipoVenta().Datos().TipoVenta = "   ";
  c.GetTipoVenta().Datos().DescTipoVenta = "blancos";
  for (int i = 0; i < 2; ++i) {
    auto linea = std::make_unique<TLineaContrato>();
    linea->Limpiar();
    // Numbered 40 and 41 on purpose. The rows come back as 1 and 2, which shows that the insert
    // numbers lines by their position.
    linea->SetLinea(40 + i);
    linea->GetArticulo()->Datos().Articulo = i == 0 ? "MANT01" : "DESPL";
    c.Lineas().Agregar(std::move(linea));
  }
  ASSERT_EQ(c.Insertar(Sql()), 1);
  // Empty values are not all stored alike: no type and no origin customer become NULL, an empty
  // seller stays empty text, and a date of 0 is written as 30/12/1899, day zero of TDateTime.
  EXPECT_EQ(Filas(fila), (TFilas{{"NULL", "1", "4", "NULL", "NULL", "", "", "30/12/1899", "0", "NULL", "NULL",
                                  "N", "N"}}));
  EXPECT_EQ(Filas("SELECT LINEA_, ARTICULO_, ESTADO_, FECHA_AUX FROM CONTRATO_LINEA WHERE CONTRATO_ = 3 ORDER BY 1"),
            (TFilas{{"1", "MANT01", "NULL", "30/12/1899"}, {"2", "DESPL", "NULL", "30/12/1899"}}));

  TContrato leido;
  leido.SetContrato(3);
  ASSERT_EQ(leido.Consultar(Query()), 1);
  leido.GetClienteOrigen().Datos().Cliente = 2;
  leido.GetTipoVenta().Datos().TipoVenta = "TV1";
  leido.GetTipoVenta().Datos().DescTipoVenta = "Venta";
  leido.Datos().FacturarCliOrigen = true;
  leido.Lineas().GetItem(0).Datos().Cantidad = 2;
  EXPECT_EQ(leido.Modificar(Sql()), 1);
  EXPECT_EQ(Filas(fila), (TFilas{{"", "1", "4", "2", "NULL", "", "", "30/12/1899", "0", "TV1", "Venta", "S", "N"}}))
      << "the update writes an empty type as text";
  // Still two rows with the same numbers, so saving the lines again neither duplicates nor drops
  // them; the second keeps its quantity of 0.
  EXPECT_EQ(Filas("SELECT LINEA_, CANTIDAD FROM CONTRATO_LINEA WHERE CONTRATO_ = 3 ORDER BY 1"),
            (TFilas{{"1", "2"}, {"2", "0"}}));
  EXPECT_EQ(Acciones(), "1,2,3,4,5,6") << "a contract never cancelled prunes nothing";
}

TEST_F(ContratoTest, CancellationPrunesTheSeriesAfterTheDate) {
  // Sets up both sides of the limit: action 4 ends exactly at the cancellation moment, and the new
  // action 7, placed in the series of action 3, one second later.
  Exec("UPDATE CERM_ACCION SET FECHA_PREVISTA_FIN = '2024-10-15 00:00:00' WHERE ACCION_ = 4");
  Exec("INSERT INTO CERM_ACCION (ACCION_, ACCION_PERIODICA_, FECHA_PREVISTA_FIN) VALUES (7, 3, '2024-10-15 00:00:01')");
  TContrato c;
  c.SetContrato(2);
  ASSERT_EQ(c.Consultar(Query()), 1);
  // The recorder must be in place before Modificar, because the pruning runs inside that call.
  Registrar(c);
  EXPECT_EQ(c.Modificar(Sql()), 1);
  EXPECT_EQ(borrados_, (std::vector<int>{5, 7})) << "planned to end after 15/10/2024";
  EXPECT_EQ(Acciones(), "1,2,3,4,6") << "one ending exactly then stays";
}

TEST_F(ContratoTest, DeleteRemovesLinesAndTheWholeSeries) {
  TContrato c;
  c.SetContrato(2);
  ASSERT_EQ(c.Consultar(Query()), 1);
  Registrar(c);
  // Unlike the cancellation, which leaves action 3 and the earlier part of its series, the delete
  // applies no date limit and takes action 3 as well.
  EXPECT_EQ(c.Eliminar(Sql()), 1);
  EXPECT_EQ(borrados_, (std::vector<int>{3, 4, 5})) << "the linked action, then each of its series";
  EXPECT_EQ(Acciones(), "1,2,6");
  EXPECT_EQ(Filas("SELECT COUNT(*) FROM CONTRATO_LINEA WHERE CONTRATO_ = 2")[0][0], "0");
  EXPECT_EQ(Filas("SELECT COUNT(*) FROM CONTRATO WHERE CONTRATO_ = 2")[0][0], "0");
  EXPECT_EQ(Filas("SELECT COUNT(*) FROM CONTRATO_ACCION")[0][0], "1") << "links are the database's";
}

}  // namespace
