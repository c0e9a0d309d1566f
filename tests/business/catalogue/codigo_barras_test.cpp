/*
 * Tests how bar codes, supplier references and allergens are stored and found. Bar codes and
 * references copy the article's classification (unit, tax, subfamily, family) into their own rows
 * at the time of writing, so the fixture prepares one article with these objects attached. The
 * tests then write through the classes and compare the rows as text, or insert rows with SQL and
 * look them up. Allergens differ: their class reads, copies and deletes, but its insert and update
 * write nothing.
 */
#include "business/catalogue/codigo_barras.h"

#include <gtest/gtest.h>

#include "business/catalogue/alergeno.h"
#include "business/catalogue/articulo.h"
#include "business/catalogue/desglose.h"
#include "business/catalogue/familia.h"
#include "business/catalogue/magnitud.h"
#include "business/catalogue/objetos_articulo.h"
#include "business/catalogue/ref_proveedor.h"
#include "business/parties/proveedor.h"
#include "tests/business/catalogue/base_datos_catalogo.h"

namespace {

class CodigoBarrasTest : public BaseDatosCatalogo {
 protected:
  void SetUp() override {
    BaseDatosCatalogo::SetUp();
    // The attached objects supply the classification copied into the rows; the values set below
    // are the ones expected in each stored row.
    objetos_.Adjuntar(articulo_);
    articulo_.Datos().Articulo = "A1";
    objetos_.Magnitud().Datos().Magnitud = "UD";
    objetos_.Iva().Datos().Iva = 1;
    objetos_.SubFamilia().Datos().SubFamilia = "REFR";
    objetos_.FamiliaSubFamilia().Datos().Familia = "BEB";
  }

  // Gives the matching row as slash-separated text in the order of the columns selected, ending
  // with the breakdown number.
  static std::string Codigo(const std::string& where) {
    return Fila("SELECT CODIGO_, TIPO, ARTICULO_, SUBFAMILIA_, FAMILIA_, IVA_, MAGNITUD_, DESGLOSE_ FROM CODIGOBARRAS "
                "WHERE " + where);
  }

  // Declared before the article, so it is destroyed after it.
  TObjetosArticulo objetos_;
  TArticulo articulo_;
};

TEST_F(CodigoBarrasTest, InsertWritesTheArticlesOrTheBreakdownsCodes) {
  TCodigoBarras vacio;
  vacio.SetArticulo(&articulo_);
  EXPECT_EQ(vacio.Insertar(Sql()), 0) << "empty code";
  TObjetosArticulo otrosObjetos;
  TArticulo sinCodigo;
  // This article has its own attached objects, so the missing code is the only reason for the
  // refusal.
  otrosObjetos.Adjuntar(sinCodigo);
  TCodigoBarras deSinCodigo;
  deSinCodigo.Datos().Codigo = "111";
  deSinCodigo.SetArticulo(&sinCodigo);
  EXPECT_EQ(deSinCodigo.Insertar(Sql()), 0) << "article without code";
  TCodigoBarras sinArticulo;
  sinArticulo.Datos().Codigo = "111";
  EXPECT_EQ(sinArticulo.Insertar(Sql()), 0) << "no article at all";
  // The three refused inserts must leave the table empty, not just return 0.
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM CODIGOBARRAS"), 0);

  TCodigoBarras propio;
  propio.SetArticulo(&articulo_);
  propio.Datos().Codigo = "8400000000017";
  propio.Datos().Tipo = "EAN13";
  EXPECT_EQ(propio.Insertar(Sql()), 1);
  // The final 0 is the breakdown of a code that belongs to the article itself.
  EXPECT_EQ(Codigo("CODIGO_ = '8400000000017'"), "8400000000017/EAN13/A1/REFR/BEB/1/UD/0");

  TDesglose desglose;
  desglose.Datos().Desglose = 3;
  desglose.SetArticulo(&articulo_);
  TCodigoBarras deDesglose;
  deDesglose.SetDesglose(&desglose);
  // If this article were used, the insert would return 0, as it did above for an article without
  // code.
  deDesglose.SetArticulo(&sinCodigo);  // the breakdown's article wins
  deDesglose.Datos().Codigo = "8400000000024";
  EXPECT_EQ(deDesglose.Insertar(Sql()), 1);
  // Tipo was not set and is stored as empty text, hence the two slashes in a row; the 3 is the
  // breakdown number.
  EXPECT_EQ(Codigo("CODIGO_ = '8400000000024'"), "8400000000024//A1/REFR/BEB/1/UD/3");
}

TEST_F(CodigoBarrasTest, LookupsAndUpdateByArticleAndCode) {
  Exec("INSERT INTO CODIGOBARRAS (CODIGO_, TIPO, ARTICULO_, DESGLOSE_) VALUES ('777', 'EAN', 'A1', 2)");
  Exec("INSERT INTO CODIGOBARRAS (CODIGO_, TIPO, ARTICULO_, DESGLOSE_) VALUES ('888', 'EAN', 'A1', 0)");
  // Code 888 now belongs to two articles, so a search by code alone is ambiguous and is expected
  // to find nothing.
  Exec("INSERT INTO CODIGOBARRAS (CODIGO_, TIPO, ARTICULO_, DESGLOSE_) VALUES ('888', 'EAN', 'A2', 0)");

  TCodigoBarras c;
  struct Busqueda {
    const char* codigo;
    bool encontrado;
    const char* articulo;
    int desglose;
  };
  for (const Busqueda& b : {Busqueda{"777", true, "A1", 2}, Busqueda{"888", false, "", 0},
                            Busqueda{"999", false, "", 0}}) {
    // Leftover values show that a failed search clears both results, so a caller cannot pick up
    // those of an earlier one.
    c.Datos().ArticuloEncontrado = "previo";
    c.Datos().DesgloseEncontrado = 9;
    EXPECT_EQ(c.BuscarCodigo(Query(), b.codigo), b.encontrado) << b.codigo;
    EXPECT_EQ(c.Datos().ArticuloEncontrado, b.articulo) << b.codigo;
    EXPECT_EQ(c.Datos().DesgloseEncontrado, b.desglose) << b.codigo;
  }

  // "777" is stored under breakdown 2: the article's own code (breakdown 0) is not
  // there, but the update, which does not filter by breakdown, reaches that row.
  c.SetArticulo(&articulo_);
  c.Datos().Codigo = "777";
  c.Datos().Tipo = "UPC";
  EXPECT_FALSE(c.ExisteCodigo(Query()));
  EXPECT_EQ(c.Modificar(Sql()), 1);
  // The update also rewrites the classification and moves the row from breakdown 2 to 0, which is
  // why ExisteCodigo finds it afterwards.
  EXPECT_EQ(Codigo("CODIGO_ = '777'"), "777/UPC/A1/REFR/BEB/1/UD/0");
  EXPECT_TRUE(c.ExisteCodigo(Query()));
}

TEST_F(CodigoBarrasTest, SupplierReferenceCopiesTheClassificationAndTheUsualSupplier) {
  TRefProveedor vacia;
  vacia.SetArticulo(&articulo_);
  EXPECT_EQ(vacia.Insertar(Sql()), 0) << "empty reference";
  TRefProveedor sinArticulo;
  sinArticulo.Datos().RefArticulo = "R-1";
  EXPECT_EQ(sinArticulo.Insertar(Sql()), 0) << "no article";

  TRefProveedor ref;
  // The reference carries its own article and supplier codes; the attached article adds the
  // classification.
  ref.Datos().Articulo = "A1";
  ref.Datos().Proveedor = "P01";
  ref.Datos().RefArticulo = "R-1";
  ref.SetArticulo(&articulo_);
  EXPECT_FALSE(ref.Existe(Query()));
  EXPECT_EQ(ref.Insertar(Sql()), 1);
  EXPECT_TRUE(ref.Existe(Query()));
  const char* columnas =
      "SELECT ARTICULO_, PROVEEDOR_, REFARTICULO_, MAGNITUD_, IVA_, SUBFAMILIA_, FAMILIA_, PROVEEDORHABITUAL_ "
      "FROM REFSPROVEEDOR WHERE REFARTICULO_ = ";
  EXPECT_EQ(Fila(std::string(columnas) + "'R-1'"), "A1/P01/R-1/UD/1/REFR/BEB/") << "no usual supplier: empty text";

  // The article's supplier goes to PROVEEDORHABITUAL_, apart from the reference's own P01.
  objetos_.Proveedor().Datos().Proveedor = "P09";
  // A tax code of 0 is stored as null, whereas the missing supplier above was stored as empty
  // text.
  objetos_.Iva().Datos().Iva = 0;
  ref.Datos().RefArticulo = "R-2";
  EXPECT_EQ(ref.Insertar(Sql()), 1);
  EXPECT_EQ(Fila(std::string(columnas) + "'R-2'"), "A1/P01/R-2/UD/<null>/REFR/BEB/P09");
}

TEST_F(CodigoBarrasTest, AllergensAreReadCopiedAndNeverClearedOrWritten) {
  // There is no column list, so the values depend on the column order of ALERGENO.
  Exec("INSERT INTO ALERGENO VALUES ('SESAMO', 'Sésamo', 'sesamo.png')");
  TAlergeno a;
  a.DatosDispositivo().Codigo = "SESAMO";
  EXPECT_EQ(a.Consultar(Query()), 1);
  EXPECT_EQ(a.GetDescripcion(), "Sésamo");
  EXPECT_EQ(a.Datos().PathImg, "sesamo.png");
  EXPECT_EQ(a.GetCodigo().AsString(), "SESAMO");
  EXPECT_EQ(a.GetTablaArticulos(), "ARTALER");

  // Limpiar changes nothing here: code, image path and flags all stay as loaded.
  a.Limpiar();
  EXPECT_EQ(a.DatosDispositivo().Codigo, "SESAMO");
  EXPECT_EQ(a.Datos().PathImg, "sesamo.png");
  ExpectFlags(a, {false, false, true}, "Limpiar leaves the flags too");

  TAlergeno copia;
  copia.Copiar(a);
  EXPECT_EQ(copia.DatosDispositivo().Descripcion, "Sésamo");
  EXPECT_EQ(copia.Datos().PathImg, "sesamo.png");
  // A code not yet stored, so the 0 from Insertar cannot be put down to a duplicate.
  copia.DatosDispositivo().Codigo = "SOJA";
  EXPECT_EQ(copia.Insertar(Sql()), 0);
  EXPECT_EQ(copia.Modificar(Sql()), 0);
  // Only SESAMO is counted; SOJA was never written.
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM ALERGENO WHERE CODALER_ IN ('SESAMO', 'SOJA')"), 1);

  // Deleting does reach the table, unlike inserting and updating, and a later load with the same
  // object finds no row.
  EXPECT_EQ(a.Eliminar(Sql()), 1);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM ALERGENO WHERE CODALER_ IN ('SESAMO', 'SOJA')"), 0);
  EXPECT_EQ(a.Consultar(Query()), 0);
}

}  // namespace
