/*
 * Checks three small catalogue records: VAT rates, units of measure and brands. Rows are written
 * through the object and read back with plain SQL, or selected by hand and passed to a reader, so
 * that each direction is tested apart from the other. The records differ in ways that matter to
 * callers: which columns a read requires, which values survive when a column is absent, and what
 * the state flags say after a write. The VAT part also covers the choice of a free code, the rate
 * text and moving along an open cursor.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "business/catalogue/iva.h"
#include "business/catalogue/magnitud.h"
#include "business/catalogue/marca.h"
#include "tests/business/catalogue/base_datos_catalogo.h"

namespace {

class IvaTest : public BaseDatosCatalogo {
 protected:
  // Replaces the whole table, so a call leaves exactly the given codes, and an empty list leaves
  // no rows. Without the delete, codes from an earlier case would fill the gaps that the next one
  // looks for.
  static void Ivas(const std::vector<int>& codigos) {
    Exec("DELETE FROM IVA");
    for (int c : codigos) Exec("INSERT INTO IVA (IVA_, IVA, REC) VALUES (" + std::to_string(c) + ", 21, 5.2)");
  }
};

TEST_F(IvaTest, BuiltWithCodeMinusOneClearedToZeroAndSetCodigoHasNoEffect) {
  TIva iva;
  // A new object has code -1 and a cleared one has 0, so the two states can be told apart. As
  // SetCodigo does nothing here, the code has to be set through Datos().
  EXPECT_EQ(iva.Datos().Iva, -1);
  iva.SetCodigo(TVariant(7));
  EXPECT_EQ(iva.Datos().Iva, -1);
  iva.Datos().PorIva = 21;
  iva.Limpiar();
  EXPECT_EQ(iva.Datos().Iva, 0);
  EXPECT_EQ(iva.Datos().PorIva, 0);
  ExpectFlags(iva, {true, false, false}, "cleared");
}

TEST_F(IvaTest, NuevoCodigoIsTheSmallestFreePositiveCodeUpToTheCap) {
  // The lists 1 to 98 and 1 to 99 sit on both sides of the cap: the first still yields 99, the
  // second has to throw.
  std::vector<int> hasta98;
  for (int i = 1; i <= 98; ++i) hasta98.push_back(i);
  std::vector<int> hasta99 = hasta98;
  hasta99.push_back(99);
  struct Caso {
    const char* nombre;
    std::vector<int> codigos;
    int nuevo;
  };
  // With {1, 2, 4} the answer is 3, not 5: the search fills gaps and does not add one to the
  // highest code. With {-1, 0, 1} it is 2, since codes below 1 do not count.
  const Caso casos[] = {
      {"gap", {1, 2, 4}, 3},      {"first missing", {2, 3}, 1}, {"full run", {1, 2, 3}, 4},
      {"empty table", {}, 1},     {"up to 98", hasta98, 99},    {"zero and negatives ignored", {-1, 0, 1}, 2},
  };
  for (const Caso& c : casos) {
    Ivas(c.codigos);
    TIva iva;
    EXPECT_EQ(iva.NuevoCodigo(Query()).AsInteger(), c.nuevo) << c.nombre;
  }
  Ivas(hasta99);
  TIva iva;
  EXPECT_THROW(iva.NuevoCodigo(Query()), std::runtime_error) << "no free code up to 99";
}

TEST_F(IvaTest, FourReadersTakeTheirColumnsFromOneJoinedRow) {
  Exec("INSERT INTO IVA (IVA_, IVA, REC) VALUES (1, 21, 5.2)");
  Exec("INSERT INTO IVA (IVA_, IVA, REC) VALUES (2, 10, 1.4)");
  Exec("INSERT INTO IVA (IVA_, IVA, REC) VALUES (3, 4, 0.5)");
  Exec("INSERT INTO IVA (IVA_, IVA, REC) VALUES (4, 0, 0)");
  // The fee uses rate 4 for sales and 3 for purchases, while the article uses 1 and 2. Each reader
  // thus has a different right answer, and one that took another's columns would show.
  Exec("INSERT INTO TASAS (TASA_, NOMBRE_TASA, IVAVENTA_TASA_, IVACOMPRA_TASA_) VALUES (1, 'Envase', 4, 3)");
  Exec("INSERT INTO ARTICULO (ARTICULO_, IVA_, IVACOMPRA_, TASA_) VALUES ('A1', 1, 2, 1)");
  TIBQuery& q = Query();
  // IVA is joined four times, so its column names repeat within the row. Telling the copies apart
  // is what the four readers are tested for.
  q.SQL().SetText(
      "SELECT A.*, I.*, IC.*, T.*, ICT.*, IVT.* FROM ARTICULO A "
      "LEFT OUTER JOIN IVA I ON A.IVA_ = I.IVA_ LEFT OUTER JOIN IVA IC ON A.IVACOMPRA_ = IC.IVA_ "
      "LEFT OUTER JOIN TASAS T ON T.TASA_ = A.TASA_ LEFT OUTER JOIN IVA ICT ON ICT.IVA_ = T.IVACOMPRA_TASA_ "
      "LEFT OUTER JOIN IVA IVT ON IVT.IVA_ = T.IVAVENTA_TASA_ WHERE A.ARTICULO_ = 'A1'");
  q.Open();
  TIva venta, compra, compraTasa, ventaTasa;
  venta.LeerDeDataSet(q);
  compra.LeerIvaCompra(q);
  compraTasa.LeerIvaCompraTasa(q);
  ventaTasa.LeerIvaVentaTasa(q);
  q.Close();
  struct Esperado {
    const char* lector;
    // A reference is enough, because the four objects outlive the loop.
    const TIva& iva;
    int codigo;
    double porIva, porRec;
  };
  for (const Esperado& e : {Esperado{"LeerDeDataSet", venta, 1, 21, 5.2}, Esperado{"LeerIvaCompra", compra, 2, 10, 1.4},
                            Esperado{"LeerIvaCompraTasa", compraTasa, 3, 4, 0.5},
                            Esperado{"LeerIvaVentaTasa", ventaTasa, 4, 0, 0}}) {
    EXPECT_EQ(e.iva.Datos().Iva, e.codigo) << e.lector;
    EXPECT_DOUBLE_EQ(e.iva.Datos().PorIva, e.porIva) << e.lector;
    EXPECT_DOUBLE_EQ(e.iva.Datos().PorRec, e.porRec) << e.lector;
    ExpectFlags(e.iva, {false, false, true}, e.lector);
  }
}

TEST_F(IvaTest, MissingRateColumnsKeepThePreviousRates) {
  TIva iva;
  iva.Datos().PorIva = 21;
  iva.Datos().PorRec = 5.2;
  Query().SQL().SetText("SELECT 7 AS IVA_ FROM RDB$DATABASE");
  Query().Open();
  // The row has a code but no rates, so the code becomes 7 while 21 and 5.2 stay. An object reused
  // for such a row keeps the rates of its former code.
  iva.LeerDeDataSet(Query());
  iva.LeerIvaCompraTasa(Query());  // no column of its own at all: nothing changes
  EXPECT_EQ(iva.Datos().Iva, 7);
  EXPECT_EQ(iva.Datos().PorIva, 21);
  EXPECT_EQ(iva.Datos().PorRec, 5.2);
  EXPECT_THROW(iva.LeerIvaCompra(Query()), EIBError) << "ivacompra_ is required";
  Query().Close();
}

TEST_F(IvaTest, DescriptionIsTheRateWithAtMostTwoDecimalsAndAPercentSign) {
  // The value 4.125 is exact in binary, so it is a true half and shows rounding up to 4.13. The
  // others show that trailing zeros are dropped, that thousands get no separator and that 0.004
  // rounds to "0%".
  const std::pair<double, const char*> casos[] = {
      {21, "21%"}, {10.5, "10.5%"}, {0, "0%"}, {4.125, "4.13%"}, {1234.5, "1234.5%"}, {0.004, "0%"}};
  for (const auto& [tipo, texto] : casos) {
    TIva iva;
    iva.Datos().PorIva = tipo;
    EXPECT_EQ(iva.GetDescripcion(), texto) << tipo;
  }
}

TEST_F(IvaTest, WritesAndTheirFlags) {
  TIva iva;
  iva.Datos().Iva = 9;
  iva.Datos().PorIva = 21;
  iva.Datos().PorRec = 5.2;
  EXPECT_EQ(iva.Insertar(Sql()), 1);
  ExpectFlags(iva, {false, false, false}, "inserted");
  iva.Datos().PorIva = 10;
  EXPECT_EQ(iva.Modificar(Sql()), 1);
  // An update after an insert leaves the loaded flag off here, whereas a subfamily turns it on in
  // the same sequence.
  ExpectFlags(iva, {false, false, false}, "updated: not loaded");
  EXPECT_EQ(Valor("SELECT IVA FROM IVA WHERE IVA_ = 9"), "10");

  TIva leido;
  leido.Datos().Iva = 9;
  EXPECT_EQ(leido.Consultar(Query()), 1);
  EXPECT_EQ(leido.Datos().PorRec, 5.2);
  EXPECT_EQ(leido.GetDescripcion(), "10%");
  ExpectFlags(leido, {false, false, true}, "loaded");

  EXPECT_EQ(leido.Eliminar(Sql()), 1);
  ExpectFlags(leido, {false, false, true}, "deleted: loaded");
  TIva ausente;
  ausente.Datos().Iva = 9;
  // A load that finds no row returns 0 and leaves the rate as it was, so callers must check the
  // result before using the values.
  ausente.Datos().PorIva = 3;
  EXPECT_EQ(ausente.Consultar(Query()), 0);
  EXPECT_EQ(ausente.Datos().PorIva, 3);
}

TEST_F(IvaTest, CursorMovesTakeOnlyTheCode) {
  Ivas({1, 2, 3});
  Query().SQL().SetText("SELECT * FROM IVA ORDER BY IVA_");
  Query().Open();
  TIva iva;
  // The object moves the caller's query, which must be open and stay so until the last move. The
  // ORDER BY gives the codes expected below.
  iva.SetCursor(&Query());
  ASSERT_TRUE(iva.Primero());
  EXPECT_EQ(iva.Datos().Iva, 1);
  EXPECT_EQ(iva.Datos().PorIva, 0) << "the rates are not read on a move";
  ASSERT_TRUE(iva.Siguiente());
  EXPECT_EQ(iva.Datos().Iva, 2);
  ASSERT_TRUE(iva.Ultimo());
  EXPECT_EQ(iva.Datos().Iva, 3);
  // Moves refresh the code alone. After a full read, a further move would leave the code of one
  // row beside the rates of another.
  ASSERT_TRUE(iva.Anterior());
  EXPECT_EQ(iva.Datos().Iva, 2);
  ASSERT_TRUE(iva.BuscarPrimero());
  EXPECT_EQ(iva.Datos().PorIva, 21) << "BuscarPrimero reads the whole row";
  Query().Close();
}

using MagnitudMarcaTest = BaseDatosCatalogo;

TEST_F(MagnitudMarcaTest, UnitCodeIsStoredUpperCasedAndFlagsAsSN) {
  TMagnitud m;
  m.Datos().Magnitud = "lt";
  m.Datos().Descripcion = "Unidades";
  m.Datos().PorCajas = true;
  EXPECT_EQ(m.Insertar(Sql()), 1);
  EXPECT_EQ(m.Datos().Magnitud, "lt") << "the object keeps its code";
  // The text joins the code LT, N for the sexagesimal flag left false and S for PorCajas set to
  // true.
  EXPECT_EQ(Valor("SELECT MAGNITUD_ || SEXAGESIMAL || PORCAJAS FROM MAGNITUD WHERE MAGNITUD_ = 'LT'"), "LTNS");

  TMagnitud leida;
  leida.Datos().Magnitud = "LT";
  ASSERT_EQ(leida.Consultar(Query()), 1);
  EXPECT_TRUE(leida.Datos().PorCajas);
  leida.Datos().Descripcion = "Uds.";
  leida.Datos().Sexagesimal = true;
  EXPECT_EQ(leida.Modificar(Sql()), 1);
  ExpectFlags(leida, {false, false, true}, "updated");
  EXPECT_EQ(Valor("SELECT DESCRIPCION || SEXAGESIMAL FROM MAGNITUD WHERE MAGNITUD_ = 'LT'"), "Uds.S");
}

TEST_F(MagnitudMarcaTest, UnitRowWithoutAFlagColumnKeepsTheFlag) {
  TMagnitud m;
  m.Datos().PorCajas = true;
  // Neither flag column is in this row. The flag set beforehand must stay true, so a missing
  // column does not count as false.
  Query().SQL().SetText("SELECT 'KG' AS MAGNITUD_, 'Kilos' AS DESCRIPCION FROM RDB$DATABASE");
  Query().Open();
  m.LeerDeDataSet(Query());
  Query().Close();
  EXPECT_EQ(m.Datos().Magnitud, "KG");
  EXPECT_TRUE(m.Datos().PorCajas);
  TMagnitud copia;
  copia.Copiar(m);
  EXPECT_EQ(copia.Datos().Descripcion, "Kilos");
  EXPECT_TRUE(copia.Datos().PorCajas);
}

TEST_F(MagnitudMarcaTest, BrandDescriptionIsNotItsNameAndCopyCarriesTheHoldersValues) {
  TMarca marca;
  marca.Datos().Marca = "ACME";
  marca.Datos().Nombre = "Acme S.A.";
  EXPECT_EQ(marca.GetDescripcion(), "") << "the description, even when only the name is set";
  marca.Datos().Descripcion = "Herramientas";
  marca.Datos().IncOferta = 1.5;
  marca.SetEntero1(1);
  marca.SetEntero2(2);
  EXPECT_EQ(marca.Insertar(Sql()), 1);

  TMarca leida;
  leida.Datos().Marca = "ACME";
  ASSERT_EQ(leida.Consultar(Query()), 1);
  EXPECT_EQ(leida.Datos().Nombre, "Acme S.A.");
  EXPECT_EQ(leida.GetDescripcion(), "Herramientas");
  leida.Datos().Nombre = "Acme";
  EXPECT_EQ(leida.Modificar(Sql()), 1);
  // The brand's name is stored in the column MARCA of the table with the same name; the key is
  // MARCA_.
  EXPECT_EQ(Valor("SELECT MARCA FROM MARCA WHERE MARCA_ = 'ACME'"), "Acme");

  // The source is the object that was given the offer increment and the two integers, not the one
  // loaded from the table.
  TMarca copia;
  copia.Copiar(marca);
  EXPECT_EQ(copia.Datos().IncOferta, 1.5);
  EXPECT_EQ(copia.GetEntero1(), 1);
  EXPECT_EQ(copia.GetEntero2(), 2);
  copia.Limpiar();
  EXPECT_EQ(copia.Datos().IncOferta, 0);
  EXPECT_EQ(copia.GetEntero1(), 0);
  EXPECT_EQ(copia.GetEntero2(), 0);
  EXPECT_EQ(copia.Datos().Marca, "");

  // The description column is missing, and for a brand that raises, where a unit with missing flag
  // columns is still read.
  Query().SQL().SetText("SELECT 'X' AS MARCA_, 'Y' AS MARCA FROM RDB$DATABASE");
  Query().Open();
  EXPECT_THROW(copia.LeerDeDataSet(Query()), EIBError) << "every brand column is required";
  Query().Close();
}

}  // namespace
