/*
 * Tests TBono in its two roles: a voucher definition, stored as an article plus its own row and
 * component rows, and a voucher sold to a customer, stored in CLIBONO and ARTCLIBONO. Most tests
 * save the definition BSPA with SQL, load it through Vender, sell it, and then compare both the
 * tables and a second object read back from them. Everything runs in the transaction opened by the
 * base fixture, so GuardarBono has to come before Vender within the same test.
 */
#include "business/catalogue/bono.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/business/catalogue/base_datos_catalogo.h"

namespace {

class BonoTest : public BaseDatosCatalogo {
 protected:
  void SetUp() override {
    // The base goes first because it opens the transaction that must contain these inserts.
    BaseDatosCatalogo::SetUp();
    Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, PRECIOCOSTE) VALUES ('SESION', 'Sesión de spa', 10)");
    Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, PRECIOCOSTE) VALUES ('MASAJE', 'Masaje', 20)");
  }

  // Stores one voucher under the same code in ARTICULO, BONO and ARTBONO. The two names differ on
  // purpose of comparison: a loaded "Bono spa" can only have come from BONO, while the price 150
  // exists only in ARTICULO.
  static void GuardarBono() {
    Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, TARIFA1) VALUES ('BSPA', 'Bono en ARTICULO', 150)");
    Exec("INSERT INTO BONO (BONO_, NOMBRE, DIASCADUCIDAD) VALUES ('BSPA', 'Bono spa', 90)");
    Exec("INSERT INTO ARTBONO (BONO_, ARTICULO_, FACTOR) VALUES ('BSPA', 'SESION', 10)");
    Exec("INSERT INTO ARTBONO (BONO_, ARTICULO_, FACTOR) VALUES ('BSPA', 'MASAJE', 2)");
  }

  static void InsertarIds(const std::vector<int>& ids) {
    for (int id : ids) Exec("INSERT INTO CLIBONO (IDCLIBONO_, CLIENTE_) VALUES (" + std::to_string(id) + ", 1)");
  }

  // A loaded voucher definition, ready to be sold.
  static void Vender(TBono& b, const std::string& docVenta) {
    b.SetArticulo("BSPA");
    // A failed ASSERT leaves only this helper, not the calling test. The load expects the two
    // components saved by GuardarBono.
    ASSERT_EQ(b.Consultar(Query()), 2);
    TDatosBonoCliente& c = b.DatosCliente();
    // Id 7 is fixed here, and the queries and reloads of the sale tests look for it.
    c.IdCliBono = 7;
    c.DocVenta = docVenta;
    c.Serie = 3;
    c.NumDoc = 1234;
    c.Delegacion = 2;
    c.Observaciones = "Regalo";
  }
};

TEST_F(BonoTest, NewCustomerVoucherIdsTakeTheFirstFreeOneOfTheirBlock) {
  struct Caso {
    std::vector<int> ocupados;
    int bloque, delegacion, esperado;
  };
  // A block spans a million ids and starts at block * 1000000 + 1, so block 3 with branch 7 begins
  // at 3000001. With 3000001, 3000002 and 3000004 taken, the gap 3000003 is chosen rather than the
  // number after the highest. With branch 0 or -1 the block is ignored and the search starts at 1.
  const Caso casos[] = {
      {{}, 0, -1, 1},
      {{}, 5, 0, 1},  // without a branch the block does not count
      {{}, 3, 7, 3000001},
      {{1, 2, 4}, 0, -1, 3},
      {{1, 2, 3}, 0, 0, 4},
      {{1, 2, 3, 3000001, 3000002, 3000004}, 3, 7, 3000003},
      {{3000000, 4000001}, 3, 1, 3000001},  // neighbours' ids are not in the way
      {{3000001, 3000002, 4000001}, 0, -1, 1},
      {{1, 2}, 0, 9, 3},                    // block 0 of a branch: 1 .. 999999
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(testing::Message() << "bloque " << c.bloque << " delegacion " << c.delegacion << " esperado "
                                    << c.esperado);
    // All cases share one transaction, so the ids of the previous case must go before the next set
    // is inserted.
    Exec("DELETE FROM CLIBONO");
    InsertarIds(c.ocupados);
    TBono b;
    EXPECT_EQ(b.NuevoIdCliBono(Sql(), c.bloque, c.delegacion), c.esperado);
    // The new id is also kept in the object, not just returned.
    EXPECT_EQ(b.DatosCliente().IdCliBono, c.esperado);
  }
}

TEST_F(BonoTest, BlocksOutsideTheIdRangeAreRefused) {
  TBono b;
  EXPECT_THROW(b.NuevoIdCliBono(Sql(), -1, 4), std::out_of_range);
  // Block 2148 would start at 2148000001, above the 32-bit maximum of 2147483647. Block 2147 still
  // has room at its start, which the last check uses.
  EXPECT_THROW(b.NuevoIdCliBono(Sql(), 2148, 4), std::out_of_range);
  InsertarIds({2147000001, 2147000002});
  EXPECT_EQ(b.NuevoIdCliBono(Sql(), 2147, 4), 2147000003);
}

TEST_F(BonoTest, DefinitionLoadsWithDaysAndComponents) {
  GuardarBono();
  TBono b;
  b.SetArticulo("BSPA");
  ASSERT_TRUE(b.Existe(Query()));
  EXPECT_EQ(b.Consultar(Query()), 2);
  ExpectFlags(b, {false, false, true}, "loaded");
  EXPECT_EQ(b.GetDescripcion(), "Bono spa");
  EXPECT_EQ(b.Datos().DiasCaducidad, 90);
  EXPECT_EQ(b.GetPrecio(), 150);
  // The components come out by code, MASAJE first, although SESION was inserted first.
  EXPECT_EQ(ComponentesKit(b), "MASAJEx2 SESIONx10");
  EXPECT_EQ(ComponenteKit(b, "SESION").Datos().Nombre, "Sesión de spa");

  // Loading just the components on a fresh object also brings the name and the days of the
  // voucher.
  TBono ligero;
  ligero.SetArticulo("BSPA");
  EXPECT_EQ(ligero.CargarComponentes(Query()), 2);
  EXPECT_EQ(ligero.DatosKit().Nombre, "Bono spa");
  EXPECT_EQ(ligero.Datos().DiasCaducidad, 90);
  EXPECT_EQ(ComponentesKit(ligero), "MASAJEx2 SESIONx10");
}

TEST_F(BonoTest, DefinitionWritesAndDeleteLeavesItsComponentRows) {
  TBono b;
  b.SetArticulo("BNUEVO");
  b.SetNombre("Bono nuevo");
  b.Datos().DiasCaducidad = 30;
  TArticulo& sesion = b.AgregarComponente();
  sesion.Datos().Articulo = "SESION";
  sesion.Datos().PrecioCoste = 10;
  sesion.Datos().Factor = 5;
  EXPECT_EQ(b.Insertar(Sql()), 1);
  // Inserting leaves all three flags down, whereas the update further on ends with cargado raised.
  ExpectFlags(b, {false, false, false}, "inserted");
  EXPECT_EQ(Fila("SELECT NOMBRE, DIASCADUCIDAD FROM BONO WHERE BONO_ = 'BNUEVO'"), "Bono nuevo/30");
  // The cost is derived from the component: 10 * 5 = 50. Family and subfamily were never set and
  // are stored as null, not as empty text.
  EXPECT_EQ(Fila("SELECT PRECIOCOSTE, FAMILIA_, SUBFAMILIA_, IVA_, IVACOMPRA_, MAGNITUD_ FROM ARTICULO "
                 "WHERE ARTICULO_ = 'BNUEVO'"),
            "50/<null>/<null>/21/21/U");
  EXPECT_EQ(Filas("SELECT ARTICULO_, FACTOR FROM ARTBONO WHERE BONO_ = 'BNUEVO'"),
            (std::vector<std::string>{"SESION/5"}));

  // Zero days must be stored as 0 and not turned into null.
  b.Datos().DiasCaducidad = 0;
  b.LimpiarComponentes();
  // No Factor is given, and the row is expected with 1. The update replaces the component rows, so
  // SESION disappears.
  b.AgregarComponente().Datos().Articulo = "MASAJE";
  EXPECT_EQ(b.Modificar(Sql()), 1);
  ExpectFlags(b, {false, false, true}, "updated");
  EXPECT_EQ(Valor("SELECT DIASCADUCIDAD FROM BONO WHERE BONO_ = 'BNUEVO'"), "0");
  EXPECT_EQ(Filas("SELECT ARTICULO_, FACTOR FROM ARTBONO WHERE BONO_ = 'BNUEVO'"),
            (std::vector<std::string>{"MASAJE/1"}));

  // Only the BONO row is deleted. The object's component list is emptied, yet the ARTBONO row and
  // the article stay in the database.
  EXPECT_EQ(b.Eliminar(Sql()), 1);
  ExpectFlags(b, {false, false, true}, "deleted");
  EXPECT_EQ(b.GetCountComponentes(), 0);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM BONO"), 0);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM ARTBONO WHERE BONO_ = 'BNUEVO'"), 1);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM ARTICULO WHERE ARTICULO_ = 'BNUEVO'"), 1);
}

TEST_F(BonoTest, SoldVoucherStoresTheDocumentNumberInItsColumn) {
  GuardarBono();
  struct Caso {
    const char* docVenta;
    const char* columnas;  // TICKET_/FACTURA_
    const char* palabra;   // DocVenta once loaded
  };
  // DocVenta names the destination column, in either case and with its final underscore. After
  // loading it holds the bare word instead, so "ticket_" comes back as "TICKET".
  const Caso casos[] = {{"ticket_", "1234/<null>", "TICKET"},
                        {"factura_", "<null>/1234", "FACTURA"},
                        {"FACTURA_", "<null>/1234", "FACTURA"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.docVenta);
    // Each round sells under the same id 7, so the rows of the previous round are removed first.
    Exec("DELETE FROM CLIBONO");
    Exec("DELETE FROM ARTCLIBONO");
    TBono b;
    Vender(b, c.docVenta);
    EXPECT_EQ(b.InsertarBonoCliente(Sql(), 42), 2);
    // The sale date varies from run to run, so the query only asks whether it is less than a day
    // old. The expiry stays null: the 90 days of the definition do not fill it in.
    EXPECT_EQ(Fila("SELECT CLIENTE_, BONO_, NOMBRE, SERIE_, TICKET_, FACTURA_, DELEGACION, OBSERVACIONES, "
                   "FECHACADUCIDAD, IIF(FECHA > CURRENT_TIMESTAMP - 1, 1, 0) FROM CLIBONO WHERE IDCLIBONO_ = 7"),
              std::string("42/BSPA/Bono spa/3/") + c.columnas + "/2/Regalo/<null>/1");
    // The units sold are the component factors, with nothing consumed yet.
    EXPECT_EQ(Filas("SELECT ARTICULO_, UDS, UDS_CONSUMIDAS FROM ARTCLIBONO WHERE IDCLIBONO_ = 7 ORDER BY 1"),
              (std::vector<std::string>{"MASAJE/2/0", "SESION/10/0"}));

    TBono leido;
    EXPECT_EQ(leido.ConsultarBonoCliente(Query(), 7), 2);
    EXPECT_EQ(leido.DatosCliente().DocVenta, c.palabra);
    EXPECT_EQ(leido.DatosCliente().NumDoc, 1234);
    // To sell again from a loaded object, DocVenta has to be set back to a column name.
    EXPECT_THROW(leido.InsertarBonoCliente(Sql(), 42), std::invalid_argument);  // a word, not a column
  }
}

TEST_F(BonoTest, SellingDocumentOtherThanTheTwoColumnsWritesNothing) {
  GuardarBono();
  // The whole text must match a column name. "TICKET" lacks the underscore, and the last two
  // values start with a valid name but carry more text after it.
  for (const char* docVenta : {"", "TICKET", "serie_", "ticket_, cliente_", "factura_ --"}) {
    TBono b;
    Vender(b, docVenta);
    EXPECT_THROW(b.InsertarBonoCliente(Sql(), 42), std::invalid_argument) << docVenta;
  }
  // Counting after the loop shows that no refused sale left a row in either table.
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM CLIBONO"), 0);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM ARTCLIBONO"), 0);
}

TEST_F(BonoTest, SoldVoucherLoadsWithDatesUnitsAndConsumption) {
  GuardarBono();
  TBono b;
  Vender(b, "factura_");
  // Dates are day counts with the time as a fraction, 10:30 being 0.4375. The tolerance of 1e-6
  // days used below is about 0.09 seconds.
  b.DatosCliente().Fecha = (EncodeDate(2026, 3, 1) + EncodeTime(10, 30, 0, 0));
  b.DatosCliente().FechaCaducidad = EncodeDate(2026, 5, 30);
  b.InsertarBonoCliente(Sql(), 42);
  // Consumption is set directly in the tables, because InsertarConsumo leaves UDS_CONSUMIDAS
  // untouched.
  Exec("UPDATE ARTCLIBONO SET UDS_CONSUMIDAS = 1.5 WHERE ARTICULO_ = 'SESION'");
  Exec("UPDATE CLIBONO SET CONSUMIDO = 1");

  TBono leido;
  // The code and the days are set before loading to show which of the object's earlier values
  // survive it.
  leido.SetArticulo("BSPA");
  leido.Datos().DiasCaducidad = 45;
  EXPECT_EQ(leido.ConsultarBonoCliente(Query(), 7), 2);
  ExpectFlags(leido, {false, false, true}, "loaded");
  const TDatosBonoCliente& c = leido.DatosCliente();
  EXPECT_EQ(c.IdCliBono, 7);
  EXPECT_NEAR(c.Fecha, EncodeDate(2026, 3, 1) + EncodeTime(10, 30, 0, 0), 1e-6);
  EXPECT_NEAR(c.FechaCaducidad, EncodeDate(2026, 5, 30), 1e-6);
  EXPECT_TRUE(c.Consumido);
  EXPECT_EQ(c.Serie, 3);
  EXPECT_EQ(c.Delegacion, 2);
  EXPECT_EQ(c.Observaciones, "Regalo");
  EXPECT_EQ(leido.Datos().DiasCaducidad, 45);  // not in the customer voucher's row
  EXPECT_EQ(leido.GetPrecio(), 150);           // the kit article, by the code it had
  EXPECT_EQ(ComponentesKit(leido), "MASAJEx2 SESIONx10");
  const TDatosArticulo& sesion = ComponenteKit(leido, "SESION").Datos();
  EXPECT_EQ(sesion.Factor, 10);
  // After loading a sold voucher, Factor holds the units included and Cantidad those consumed: 10
  // and 1.5 here, so 8.5 remain.
  EXPECT_EQ(sesion.Cantidad, 1.5);
  EXPECT_EQ(sesion.Nombre, "Sesión de spa");
}

TEST_F(BonoTest, SoldVoucherWithoutArticleRowsOrMissingLoadsWithoutComponents) {
  Exec("INSERT INTO CLIBONO (IDCLIBONO_, CLIENTE_, BONO_, NOMBRE) VALUES (5, 1, 'BSPA', 'Sin artículos')");
  TBono b;
  // A leftover component shows that loading empties the list even when there is nothing to put in
  // it.
  b.AgregarComponente();
  // The result is 1 with no components, so it tells that the voucher was found and cannot be used
  // as a component count.
  EXPECT_EQ(b.ConsultarBonoCliente(Query(), 5), 1);
  EXPECT_EQ(b.GetCountComponentes(), 0);
  EXPECT_EQ(b.DatosCliente().IdCliBono, 5);
  EXPECT_EQ(b.DatosKit().Nombre, "Sin artículos");

  TBono ausente;
  ausente.DatosCliente().IdCliBono = 99;
  ausente.AgregarComponente();
  // Without an id argument the one in DatosCliente is used. A miss returns 0 and keeps that id,
  // but still empties the components.
  EXPECT_EQ(ausente.ConsultarBonoCliente(Query()), 0);
  EXPECT_EQ(ausente.GetCountComponentes(), 0);
  EXPECT_EQ(ausente.DatosCliente().IdCliBono, 99);
}

TEST_F(BonoTest, ConsumptionAndDeleteOfASoldVoucher) {
  GuardarBono();
  TBono b;
  Vender(b, "ticket_");
  b.InsertarBonoCliente(Sql(), 42);
  // Here Cantidad is the input: the units to record as consumed for each component.
  ComponenteKit(b, "MASAJE").Datos().Cantidad = 1;
  ComponenteKit(b, "SESION").Datos().Cantidad = 30;  // more than included: not checked
  b.InsertarConsumo(Sql(), "V01");
  // The optional id replaces the object's own 7. Rows are written for 8 although this test has no
  // voucher with that id.
  b.InsertarConsumo(Sql(), "V02", 8);
  EXPECT_EQ(Filas("SELECT IDCLIBONO_, VENDEDOR_, ARTICULO_, UDS FROM CONSUMO_ARTCLIBONO ORDER BY 1, 3"),
            (std::vector<std::string>{"7/V01/MASAJE/1", "7/V01/SESION/30", "8/V02/MASAJE/1", "8/V02/SESION/30"}));
  // Recording consumption adds rows to CONSUMO_ARTCLIBONO but does not add up the units in
  // ARTCLIBONO.
  EXPECT_EQ(Valor("SELECT SUM(UDS_CONSUMIDAS) FROM ARTCLIBONO"), "0");

  // Only the CLIBONO row goes; the article and consumption rows of voucher 7 remain. Unlike
  // deleting a definition, this leaves the object flagged as new.
  EXPECT_EQ(b.EliminarBonoCliente(Sql()), 1);
  ExpectFlags(b, {true, false, false}, "deleted");
  EXPECT_EQ(b.DatosCliente().IdCliBono, 0);
  EXPECT_EQ(b.DatosCliente().DocVenta, "");
  EXPECT_EQ(b.DatosCliente().Delegacion, 2);  // kept by the clear
  EXPECT_EQ(b.DatosCliente().Observaciones, "Regalo");
  EXPECT_EQ(b.GetCountComponentes(), 0);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM CLIBONO"), 0);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM ARTCLIBONO WHERE IDCLIBONO_ = 7"), 2);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM CONSUMO_ARTCLIBONO WHERE IDCLIBONO_ = 7"), 2);
}

TEST_F(BonoTest, CopyTakesTheDefinitionNotTheSoldVoucher) {
  GuardarBono();
  TBono b;
  Vender(b, "ticket_");
  TBono copia;
  // A value of its own in the target shows that Copiar leaves the customer data alone: 55 stays,
  // and the source's id 7 is not taken over.
  copia.DatosCliente().NumDoc = 55;
  copia.Copiar(b);
  EXPECT_EQ(copia.DatosKit().Codigo, "BSPA");
  EXPECT_EQ(copia.Datos().DiasCaducidad, 90);
  EXPECT_EQ(copia.GetCountComponentes(), 2);
  EXPECT_EQ(copia.DatosCliente().IdCliBono, 0);
  EXPECT_EQ(copia.DatosCliente().NumDoc, 55);
}

}  // namespace
