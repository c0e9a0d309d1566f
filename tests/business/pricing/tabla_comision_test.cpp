/*
 * Checks how a commission table is stored in and read from COMISIONVENDEDOR, where a table has no
 * header row of its own. Rows get in through raw SQL or through the object's own insert and
 * update, and the result is compared as one string holding every stored row, so a stray or missing
 * row fails the test too. A table without lines is kept as a single row numbered -1, and the tests
 * follow that row through inserting, loading, emptying and numbering.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "business/users/tabla_comision.h"
#include "tests/business/pricing/base_datos_precios.h"

namespace {

class TablaComisionTest : public BaseDatosPrecios {
 protected:
  // Gives one token per row, with fields split by colons and rows by spaces, ordered by table and
  // line. COALESCE is needed because one NULL would turn the whole concatenation into NULL and
  // LIST would drop the row. The cast fixes two decimals, so 7.5 reads 7.50.
  static std::string Filas() {
    return Valor("SELECT LIST(TABLACOMISION_ || ':' || NUM_LIN || ':' || COALESCE(ARTICULO_, '-') || ':' || "
                 "COALESCE(SUBFAMILIA_, '-') || ':' || COALESCE(FAMILIA_, '-') || ':' || CAST(COALESCE(COMISION, 0) AS NUMERIC(9, 2)), ' ') "
                 "FROM (SELECT * FROM COMISIONVENDEDOR ORDER BY TABLACOMISION_, NUM_LIN)");
  }
};

std::unique_ptr<TLineaTablaComision> Linea(const char* articulo, const char* subfamilia, const char* familia,
                                           double comision) {
  // An empty code means the line does not use that level; it is stored as NULL and shows as '-' in
  // Filas.
  auto linea = std::make_unique<TLineaTablaComision>();
  linea->GetArticulo().Datos().Articulo = articulo;
  linea->GetSubFamilia().Datos().SubFamilia = subfamilia;
  linea->GetFamilia().Datos().Familia = familia;
  linea->Datos().Comision = comision;
  return linea;
}

TEST_F(TablaComisionTest, ATableWithoutLinesIsOnePlaceholderRow) {
  TTablaComision t;
  t.Datos().TablaComision = 3;
  EXPECT_EQ(t.Insertar(Sql()), 1);
  ExpectFlags(t, {true, false, false}, "an insert keeps the flags");
  EXPECT_EQ(Filas(), "3:-1:-:-:-:0.00");

  TTablaComision leida;
  leida.Datos().TablaComision = 3;
  // The placeholder counts as a row read, so the result is 1 although no line is created from it.
  EXPECT_EQ(leida.Consultar(Query()), 1);
  ExpectFlags(leida, {false, false, true}, "loaded");
  EXPECT_EQ(leida.Lineas().GetCount(), 0);
  EXPECT_EQ(leida.GetDescripcion(), "");
  EXPECT_EQ(leida.GetDescripcionAux(), "");
}

TEST_F(TablaComisionTest, LinesAreReadWithTheirNamesAndRenumbered) {
  Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('A1', 'Camisa')");
  Exec("INSERT INTO FAMILIA (FAMILIA_, NOMBRE) VALUES ('ROP', 'Ropa')");
  Exec("INSERT INTO SUBFAMILIA (SUBFAMILIA_, NOMBRE) VALUES ('S1', 'Sub')");
  // Stored as 9, 4, 7 on purpose: loading by ascending NUM_LIN must give article, subfamily,
  // family.
  Exec("INSERT INTO COMISIONVENDEDOR VALUES (5, 9, NULL, NULL, 'ROP', 2)");
  Exec("INSERT INTO COMISIONVENDEDOR VALUES (5, 4, 'A1', NULL, NULL, 7.5)");
  Exec("INSERT INTO COMISIONVENDEDOR VALUES (5, 7, NULL, 'S1', NULL, 3)");
  Exec("INSERT INTO COMISIONVENDEDOR VALUES (6, 0, 'A1', NULL, NULL, 1)");
  TTablaComision t;
  t.Datos().TablaComision = 5;
  EXPECT_EQ(t.Consultar(Query()), 3);
  ASSERT_EQ(t.Lineas().GetCount(), 3);
  EXPECT_EQ(t.GetLinea(0).GetArticulo().Datos().Nombre, "Camisa");
  EXPECT_EQ(t.GetLinea(1).GetSubFamilia().Datos().Nombre, "Sub");
  EXPECT_EQ(t.GetLinea(2).GetFamilia().Datos().Nombre, "Ropa");
  for (int i = 0; i < 3; ++i) {
    // Loading already replaces the stored 4, 7 and 9 with the positions 0, 1 and 2.
    EXPECT_EQ(t.GetLinea(i).Datos().NumLin, i);
    EXPECT_EQ(t.GetLinea(i).GetTabla(), &t);
  }

  EXPECT_EQ(t.Modificar(Sql()), 3);
  ExpectFlags(t, {false, false, true}, "updated");
  // The update rewrites the rows of table 5 only; the row of table 6 is there to prove it.
  EXPECT_EQ(Filas(), "5:0:A1:-:-:7.50 5:1:-:S1:-:3.00 5:2:-:-:ROP:2.00 6:0:A1:-:-:1.00");

  // Emptied, the table is stored as its placeholder again.
  t.LimpiarLineas();
  EXPECT_EQ(t.Modificar(Sql()), 1);
  EXPECT_EQ(Filas(), "5:-1:-:-:-:0.00 6:0:A1:-:-:1.00");
}

TEST_F(TablaComisionTest, ACopyWritesItsLinesUnderItsOwnNumber) {
  TTablaComision origen;
  origen.Datos().TablaComision = 1;
  origen.AgregarLinea(Linea("A1", "", "", 4));
  origen.AgregarLinea(Linea("", "", "ROP", 2));
  TTablaComision copia;
  copia.Copiar(origen);
  // The number changes after the copy, so the lines must take it from the table that now holds
  // them, not from the source.
  copia.Datos().TablaComision = 2;
  ASSERT_EQ(copia.Lineas().GetCount(), 2);
  EXPECT_EQ(copia.GetLinea(1).GetTabla(), &copia);
  EXPECT_EQ(copia.Insertar(Sql()), 2);
  EXPECT_EQ(Filas(), "2:0:A1:-:-:4.00 2:1:-:-:ROP:2.00");
}

TEST_F(TablaComisionTest, NewNumbersAndTheirCap) {
  TTablaComision t;
  EXPECT_EQ(t.NuevoCodigo(Query()).AsInt64(), 1);
  // Placeholder rows take up their number as well: with 1, 2 and 5 in use the first gap is 3. The
  // second row of table 1 must not alter that.
  for (int n : {1, 2, 5}) Exec("INSERT INTO COMISIONVENDEDOR (TABLACOMISION_, NUM_LIN) VALUES (" + std::to_string(n) + ", -1)");
  Exec("INSERT INTO COMISIONVENDEDOR (TABLACOMISION_, NUM_LIN) VALUES (1, 0)");
  EXPECT_EQ(t.NuevoCodigo(Query()).AsInt64(), 3);

  // Fills every number up to 32767. UPDATE OR INSERT is needed because the rows for 1, 2 and 5
  // already exist.
  Exec("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 32767) DO BEGIN "
       "UPDATE OR INSERT INTO COMISIONVENDEDOR (TABLACOMISION_, NUM_LIN) VALUES (:I, -1); I = I + 1; END END");
  ExpectError([&] { t.NuevoCodigo(Query()); }, "No quedan números de tabla de comisiones libres");
}

TEST_F(TablaComisionTest, AFailingDeleteWritesNoLine) {
  Exec("INSERT INTO COMISIONVENDEDOR (TABLACOMISION_, NUM_LIN) VALUES (8, -1)");
  {
    // Another connection holds the row: the update's delete fails, nothing is added.
    const auto bloqueo = Bloquear("UPDATE COMISIONVENDEDOR SET COMISION = 1 WHERE TABLACOMISION_ = 8");
    TTablaComision t;
    t.Datos().TablaComision = 8;
    t.AgregarLinea(Linea("A1", "", "", 1));
    EXPECT_THROW(t.Modificar(Sql()), EIBError);
  }
  EXPECT_EQ(Filas(), "8:-1:-:-:-:0.00");

  // The other connection could only lock a committed row, which a rollback no longer removes; the
  // delete is therefore committed too.
  Exec("DELETE FROM COMISIONVENDEDOR");
  Db().Transaction().Commit();
}

}  // namespace

