/*
 * Checks the family and subfamily records: how they read their columns, what they write, and how a
 * subfamily works with the family object attached to it. SetFamilia links the two by pointer, so
 * loads, copies and clears of the subfamily also reach the caller's family object, and its writes
 * take the family code from there. Some tests load seeded rows through Consultar; others pass a
 * handmade one-row select to LeerDeDataSet to control which columns are present. The last test
 * needs a database of its own because it drops a table.
 */
#include "business/catalogue/familia.h"

#include <gtest/gtest.h>

#include "tests/business/catalogue/base_datos_catalogo.h"

namespace {

class FamiliaTest : public BaseDatosCatalogo {
 protected:
  // HUER has a NULL family and FANT names a family with no row. Both are stored subfamilies that a
  // join with FAMILIA cannot match.
  void SetUp() override {
    BaseDatosCatalogo::SetUp();
    Exec("INSERT INTO FAMILIA VALUES ('BEB', 'Bebidas', '700', '600')");
    Exec("INSERT INTO FAMILIA VALUES ('ALI', 'Alimentos', '701', '601')");
    Exec("INSERT INTO SUBFAMILIA VALUES ('REFR', 'BEB', 'Refrescos', '7001', '6001', 'p1*p2')");
    Exec("INSERT INTO SUBFAMILIA VALUES ('AGUA', 'BEB', 'Aguas', '7002', '6002', NULL)");
    Exec("INSERT INTO SUBFAMILIA VALUES ('PAN', 'ALI', 'Pan', '7011', '6011', NULL)");
    Exec("INSERT INTO SUBFAMILIA VALUES ('HUER', NULL, 'Sin familia', '', '', NULL)");
    Exec("INSERT INTO SUBFAMILIA VALUES ('FANT', 'XXX', 'Familia que no existe', '', '', NULL)");
    Exec("INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('TALLA', 'Talla')");
    Exec("INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('COLOR', 'Color')");
  }

  // The collection takes ownership of the new property, and the returned reference lets the caller
  // go on filling in the object. The code is set after adding, so the collection cannot rely on it
  // at that moment.
  static TPropiedad& AgregarPropiedad(TSubFamilia& s, const char* codigo) {
    TPropiedad& p = s.GetPropiedades().Agregar(std::make_unique<TPropiedad>());
    p.Datos().Propiedad = codigo;
    return p;
  }
};

TEST_F(FamiliaTest, FamilyReadsItsJoinAliasesOrItsOwnColumns) {
  TFamilia f;
  f.Datos().Familia = "BEB";
  ASSERT_EQ(f.Consultar(Query()), 1);
  EXPECT_EQ(f.Datos().Nombre, "Bebidas");
  EXPECT_EQ(f.Datos().CtaConVentas, "700");
  EXPECT_EQ(f.Datos().CtaConCompras, "600");
  ExpectFlags(f, {false, false, true}, "loaded");

  // RDB$DATABASE is Firebird's one-row system table, so selecting literals from it gives one row
  // with just these columns. Name and sales account appear in both forms with different values, to
  // show which form wins; the purchase account has only the table's own form.
  Query().SQL().SetText(
      "SELECT 'X' AS FAMILIA_, 'Alias' AS NOMFAM, 'Tabla' AS NOMBRE, '1' AS CTACON, '2' AS CTACONF_VENTAS, "
      "'3' AS CTACON_COMPRAS FROM RDB$DATABASE");
  Query().Open();
  f.LeerDeDataSet(Query());
  Query().Close();
  EXPECT_EQ(f.Datos().Nombre, "Alias") << "the alias wins when present";
  EXPECT_EQ(f.Datos().CtaConVentas, "2");
  EXPECT_EQ(f.Datos().CtaConCompras, "3") << "no alias: the table's column";

  Query().SQL().SetText("SELECT 'X' AS FAMILIA_, 'N' AS NOMBRE FROM RDB$DATABASE");
  Query().Open();
  EXPECT_THROW(f.LeerDeDataSet(Query()), EIBError) << "an account missing in both forms";
  Query().Close();
}

TEST_F(FamiliaTest, FamilyCodeIsStoredUpperCased) {
  TFamilia f;
  // The code goes in as "ab" and is looked up as 'AB', so the upper-casing must happen on the way
  // to the table.
  f.Datos().Familia = "ab";
  f.Datos().Nombre = "Nueva";
  EXPECT_EQ(f.Insertar(Sql()), 1);
  ExpectFlags(f, {false, false, false}, "inserted");
  EXPECT_EQ(Valor("SELECT NOMBRE FROM FAMILIA WHERE FAMILIA_ = 'AB'"), "Nueva");
  f.Datos().Familia = "AB";
  f.Datos().CtaConCompras = "609";
  EXPECT_EQ(f.Modificar(Sql()), 1);
  EXPECT_EQ(Valor("SELECT CTACON_COMPRAS FROM FAMILIA WHERE FAMILIA_ = 'AB'"), "609");
}

TEST_F(FamiliaTest, FamilyListsEverySubfamilyAndAppendsOnEachLoad) {
  TFamilia f;
  f.Datos().Familia = "BEB";
  // The five rows are all the seeded subfamilies, including PAN of family ALI: the code set on the
  // family does not filter the list.
  EXPECT_EQ(f.CargarSubFamilias(Query()), 5);
  ASSERT_EQ(f.GetSubFamilias().GetCount(), 5);
  const char* orden[] = {"AGUA", "FANT", "HUER", "PAN", "REFR"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(f.GetSubFamilia(i).Datos().SubFamilia, orden[i]) << i;
    EXPECT_EQ(f.GetSubFamilia(i).GetFamilia(), nullptr);
  }
  EXPECT_EQ(f.GetSubFamilia(3).Datos().CtaConVentas, "7011");
  EXPECT_EQ(f.GetSubFamilias().Cargar(Query()), 5) << "the collection interface is the same load";
  // A second load adds to the list, 5 + 5 = 10. Call Limpiar first when a fresh list is wanted.
  EXPECT_EQ(f.GetSubFamilias().GetCount(), 10);
  TFamilia copia;
  copia.Copiar(f);
  EXPECT_EQ(copia.Datos().Nombre, f.Datos().Nombre);
  EXPECT_EQ(copia.GetSubFamilias().GetCount(), 0) << "Copiar leaves the list";
  f.Limpiar();
  EXPECT_EQ(f.GetSubFamilias().GetCount(), 0);
  EXPECT_EQ(f.Datos().Familia, "");
}

TEST_F(FamiliaTest, SubfamilyLoadsWithItsFamilyThroughTheJoin) {
  TFamilia familia;
  TSubFamilia s;
  // The subfamily only points to this family and fills it during its load. Being declared first,
  // the family is destroyed after the subfamily that uses it.
  s.SetFamilia(&familia);
  s.Datos().SubFamilia = "REFR";
  ASSERT_EQ(s.Consultar(Query()), 1);
  EXPECT_EQ(s.Datos().Nombre, "Refrescos");
  EXPECT_EQ(s.Datos().CtaConVentas, "7001");
  EXPECT_EQ(s.Datos().CtaConCompras, "6001");
  EXPECT_EQ(s.Datos().FormulaStock, "p1*p2");
  EXPECT_EQ(familia.Datos().Familia, "BEB");
  EXPECT_EQ(familia.Datos().Nombre, "Bebidas");
  EXPECT_EQ(familia.Datos().CtaConVentas, "700");
  ExpectFlags(s, {false, false, true}, "loaded");

  // A NULL family, a family code without a row and an unknown subfamily all give 0 and leave the
  // name empty. A subfamily stored without a valid family therefore cannot be loaded through
  // Consultar.
  for (const char* sinFamilia : {"HUER", "FANT", "NADA"}) {
    TSubFamilia otra;
    otra.Datos().SubFamilia = sinFamilia;
    EXPECT_EQ(otra.Consultar(Query()), 0) << sinFamilia;
    EXPECT_EQ(otra.Datos().Nombre, "") << sinFamilia;
  }
}

TEST_F(FamiliaTest, SubfamilyRowWithoutFormulaOrFamilyColumnsStillReads) {
  TFamilia familia;
  // This marker shows whether the family was touched. The row has no family columns, so its read
  // fails, and that failure must neither reach the caller nor change the name.
  familia.Datos().Nombre = "Antes";
  TSubFamilia s;
  s.SetFamilia(&familia);
  s.Datos().FormulaStock = "p1";
  Query().SQL().SetText("SELECT 'S1' AS SUBFAMILIA_, 'Uno' AS NOMBRE, 'a' AS CTACON, 'b' AS CTACON_COMPRAS "
                        "FROM RDB$DATABASE");
  Query().Open();
  s.LeerDeDataSet(Query());
  Query().Close();
  EXPECT_EQ(s.Datos().Nombre, "Uno");
  EXPECT_EQ(s.Datos().FormulaStock, "p1") << "kept without FORMULASTOCK";
  EXPECT_EQ(familia.Datos().Nombre, "Antes") << "the family's failed read is ignored";
  ExpectFlags(s, {false, false, true}, "read");
}

TEST_F(FamiliaTest, SubfamilyWritesStoreTheAttachedFamilyAndRewriteThePropertyLinks) {
  TFamilia familia;
  familia.Datos().Familia = "ALI";
  TSubFamilia s;
  s.SetFamilia(&familia);
  s.Datos().SubFamilia = "BOLL";
  s.Datos().Nombre = "Bollería";
  s.Datos().FormulaStock = "p1";
  AgregarPropiedad(s, "TALLA");
  AgregarPropiedad(s, "COLOR");
  EXPECT_EQ(s.Insertar(Sql()), 1);
  ExpectFlags(s, {false, false, false}, "inserted");
  EXPECT_EQ(Valor("SELECT FAMILIA_ || '/' || NOMBRE FROM SUBFAMILIA WHERE SUBFAMILIA_ = 'BOLL'"), "ALI/Bollería");
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM SUBF_PROP WHERE SUBFAMILIA_ = 'BOLL'"), 2);

  // Emptying the set in memory deletes nothing yet. Modificar replaces the stored links with the
  // current set, so an update on an object whose properties were never filled in removes its
  // links.
  s.GetPropiedades().Limpiar();
  // Changing the attached object is enough to move the subfamily, as the update writes the code
  // found there.
  familia.Datos().Familia = "BEB";
  EXPECT_EQ(s.Modificar(Sql()), 1);
  ExpectFlags(s, {false, false, true}, "updated");
  EXPECT_EQ(Valor("SELECT FAMILIA_ FROM SUBFAMILIA WHERE SUBFAMILIA_ = 'BOLL'"), "BEB");
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM SUBF_PROP WHERE SUBFAMILIA_ = 'BOLL'"), 0) << "an empty set deletes all";

  TSubFamilia huerfana;
  huerfana.Datos().SubFamilia = "SOLA";
  EXPECT_EQ(huerfana.Insertar(Sql()), 1);
  EXPECT_EQ(Valor("SELECT FAMILIA_ FROM SUBFAMILIA WHERE SUBFAMILIA_ = 'SOLA'"), "") << "empty text, not NULL";
}

TEST_F(FamiliaTest, AFailingReinsertOfThePropertyLinksRaises) {
  TFamilia familia;
  TSubFamilia s;
  s.SetFamilia(&familia);
  s.Datos().SubFamilia = "REFR";
  AgregarPropiedad(s, "TALLA");
  AgregarPropiedad(s, "TALLA");  // the second link breaks the key
  // REFR has no stored links, so the error can only come from inserting TALLA twice. Such a
  // failure has to raise, unlike a missing link table, which an update tolerates.
  EXPECT_THROW(s.Modificar(Sql()), EIBError);
}

TEST_F(FamiliaTest, SubfamilyCopyAndClear) {
  // Each side has a family of its own, so the checks can tell copied values from a copied pointer.
  TFamilia familiaOrigen, familiaDestino;
  familiaOrigen.Datos().Familia = "BEB";
  familiaOrigen.Datos().Nombre = "Bebidas";
  TSubFamilia origen, destino, sinFamilia;
  origen.SetFamilia(&familiaOrigen);
  destino.SetFamilia(&familiaDestino);
  origen.Datos().SubFamilia = "REFR";
  origen.Datos().FormulaStock = "p1";
  origen.Datos().IncOferta = 2.5;
  origen.SetEntero1(4);
  AgregarPropiedad(origen, "TALLA").Datos().ValoresVariables = true;

  destino.Copiar(origen);
  EXPECT_EQ(destino.Datos().SubFamilia, "REFR");
  EXPECT_EQ(destino.Datos().IncOferta, 2.5);
  EXPECT_EQ(destino.GetEntero1(), 4);
  EXPECT_EQ(destino.GetFamilia(), &familiaDestino) << "the family pointer is not copied";
  EXPECT_EQ(familiaDestino.Datos().Nombre, "Bebidas");
  ASSERT_EQ(destino.GetPropiedades().GetCount(), 1);
  EXPECT_NE(&destino.GetPropiedades().GetItem(0), &origen.GetPropiedades().GetItem(0));
  EXPECT_TRUE(destino.GetPropiedades().GetItem(0).Datos().ValoresVariables);

  // Copying into a subfamily with no family attached must neither take over the source's pointer
  // nor fail.
  sinFamilia.Copiar(origen);
  EXPECT_EQ(sinFamilia.GetFamilia(), nullptr);

  // Clearing empties the caller's family object as well but keeps the link to it, so do not clear
  // a subfamily while that family's data is still needed.
  destino.Limpiar();
  EXPECT_EQ(destino.Datos().FormulaStock, "");
  EXPECT_EQ(destino.Datos().IncOferta, 0);
  EXPECT_EQ(destino.GetEntero1(), 0);
  EXPECT_EQ(destino.GetPropiedades().GetCount(), 0);
  EXPECT_EQ(familiaDestino.Datos().Nombre, "") << "the attached family is cleared too";
  EXPECT_EQ(destino.GetFamilia(), &familiaDestino);
}

// A company database whose SUBF_PROP table is missing: the links are skipped.
TEST(SubFamiliaSinTablaTest, AMissingLinkTableIsToleratedOnUpdate) {
  TCompanyTestDatabase db("subfamilia_sin_tabla", false);
  db.Exec("DROP TABLE SUBF_PROP");
  // Firebird carries out the drop at commit, so a new transaction is started before the table is
  // missed. The rollback at the end undoes the row inserted later, not the drop.
  db.Transaction().Commit();
  db.Transaction().StartTransaction();
  db.Exec("INSERT INTO SUBFAMILIA (SUBFAMILIA_, NOMBRE) VALUES ('S1', 'Antes')");
  TFamilia familia;
  TSubFamilia s;
  s.SetFamilia(&familia);
  s.Datos().SubFamilia = "S1";
  s.Datos().Nombre = "Despues";
  s.GetPropiedades().Agregar(std::make_unique<TPropiedad>()).Datos().Propiedad = "TALLA";
  EXPECT_EQ(s.Modificar(db.Sql()), 1);
  db.Query().SQL().SetText("SELECT NOMBRE FROM SUBFAMILIA WHERE SUBFAMILIA_ = 'S1'");
  db.Query().Open();
  EXPECT_EQ(db.Query().Fields(0).AsString(), "Despues");
  db.Query().Close();
  s.Datos().SubFamilia = "S2";
  EXPECT_THROW(s.Insertar(db.Sql()), EIBError) << "an insert has no such tolerance";
  db.Transaction().Rollback();
}

}  // namespace
