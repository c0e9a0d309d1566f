/*
 * Checks how an article is read from the database, by code or name, in full, from an open result
 * set, or through the small separate loaders. The fixture stores two articles, and each test adds
 * the rows it needs. Most tests put a code in the article's data, run the load through the shared
 * query object, then compare data, held objects and flags. Loads write into the same article
 * object, so values set beforehand show which fields a load overwrites and which it leaves. The
 * last test builds its own database, because it removes a table.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/almacen.h"
#include "business/catalogue/articulo.h"
#include "business/catalogue/familia.h"
#include "business/catalogue/grupo_extra_articulo.h"
#include "business/catalogue/magnitud.h"
#include "business/core/avisos.h"
#include "business/core/ficheros.h"
#include "business/parties/proveedor.h"
#include "business/pricing/tasa.h"
#include "tests/business/catalogue/base_datos_catalogo.h"

namespace {

// Common stock of rows: X1 fills its button, font, discount and brand columns with values of its
// own, and the second article has nothing but a code and a name.
class ArticuloCargaTest : public BaseDatosCatalogo {
 protected:
  void SetUp() override {
    BaseDatosCatalogo::SetUp();
    // The later tests fall back on these values: group ART and position 3 are what a profile
    // without its own placement must show.
    Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, GRUPO_, POSICION, COLORBOTON, FONTNAME, FONTCOLOR, FONTSIZE, "
         "FONTSTYLE, PORDTO_MAXIMO, MARCA_) VALUES ('X1', 'ABC', 'ART', 3, 255, 'Tahoma', 16, 9, 1, 20, 'M1')");
    // The code has 14 letters. Searches with the same letters plus blanks must find it, while a
    // fifteenth letter must not.
    Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('ABCDEFGHIJKLMN', 'Largo')");
  }
};

// With a code present the name plays no part in the search; the name is tried when the code is
// empty. A hit replaces both fields with the stored ones and a miss leaves them as typed.
TEST_F(ArticuloCargaTest, TheSearchTakesTheCodeOrElseTheName) {
  struct Caso {
    const char* codigo;
    const char* nombre;
    int encontrados;
    const char* codigoFinal;
    const char* nombreFinal;
  };
  // Examples: an empty code with "abc" finds X1 whatever the case of the letters, X1 with "otro
  // nombre" still finds X1 and takes the name ABC, and NADA with "ABC" finds nothing although the
  // name alone would match.
  const Caso casos[] = {
      {"", "", 0, "", ""},
      {"", "abc", 1, "X1", "ABC"},
      {"X1", "otro nombre", 1, "X1", "ABC"},
      {"ABCDEFGHIJKLMNOPQRST", "", 0, "ABCDEFGHIJKLMNOPQRST", ""},  // longer than the column
      // Blanks past the column do not count: the stored code is found.
      {"X1                   ", "", 1, "X1", "ABC"},
      {"ABCDEFGHIJKLMN      ", "", 1, "ABCDEFGHIJKLMN", "Largo"},
      {"ABCDEFGHIJKLMNO     ", "", 0, "ABCDEFGHIJKLMNO     ", ""},
      {"NADA", "ABC", 0, "NADA", "ABC"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.codigo) + "|" + c.nombre);
    ArticuloConObjetos ao;
    ao.articulo.Datos().Articulo = c.codigo;
    ao.articulo.Datos().Nombre = c.nombre;
    EXPECT_EQ(ao.articulo.Consultar(Query()), c.encontrados);
    EXPECT_EQ(ao.articulo.Datos().Articulo, c.codigoFinal);
    EXPECT_EQ(ao.articulo.Datos().Nombre, c.nombreFinal);
    // The loaded flag has to follow the result, so an article that was not found cannot pass for a
    // stored one.
    EXPECT_EQ(ao.articulo.GetCargado(), c.encontrados > 0);
  }
}

TEST_F(ArticuloCargaTest, ThePlacementOfTheProfileWinsColumnByColumn) {
  // The position is NULL on purpose: the group must come from the profile row and the position
  // from the article, giving BEBIDAS and 3.
  Exec("INSERT INTO ART_PERFIL (PERFIL_, ARTICULO_, GRUPO_, POSICION) VALUES ('BARRA', 'X1', 'BEBIDAS', NULL)");
  // An empty profile is a key like the others, so a search without profile takes this row, GENERAL
  // and 9, rather than the article's own columns.
  Exec("INSERT INTO ART_PERFIL (PERFIL_, ARTICULO_, GRUPO_, POSICION) VALUES ('', 'X1', 'GENERAL', 9)");
  // The stored profile has 10 characters. Asking for TERRAZA-1234 must reach it, which shows that
  // a longer profile is cut to 10 before it is compared.
  Exec("INSERT INTO ART_PERFIL (PERFIL_, ARTICULO_, GRUPO_, POSICION) VALUES ('TERRAZA-12', 'X1', 'FUERA', 1)");
  struct Caso {
    const char* perfil;
    const char* grupo;
    int posicion;
  };
  // SALA has no placement row, so both columns fall back to those of X1.
  const Caso casos[] = {
      {"BARRA", "BEBIDAS", 3}, {"", "GENERAL", 9}, {"SALA", "ART", 3}, {"TERRAZA-1234", "FUERA", 1}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.perfil);
    ArticuloConObjetos ao;
    ao.articulo.Datos().Articulo = "X1";
    ao.articulo.Datos().Perfil = c.perfil;
    ASSERT_EQ(ao.articulo.ConsultarCompleto(Query(), true), 1);
    EXPECT_EQ(ao.articulo.Datos().Grupo, c.grupo);
    EXPECT_EQ(ao.articulo.Datos().Posicion, c.posicion);
  }
}

TEST_F(ArticuloCargaTest, StoredNullsAndFonts) {
  // The empty font name makes the load ignore the rest of the stored font: size 30 and style 3
  // come back as Arial, 7 and bold.
  Exec("INSERT INTO ARTICULO (ARTICULO_, FONTNAME, FONTCOLOR, FONTSIZE, FONTSTYLE) VALUES ('SINFUENTE', '', 4, 30, 3)");
  // Style 5 matches no known style and must load as Ninguno; the name and size of the same row are
  // still used.
  Exec("INSERT INTO ARTICULO (ARTICULO_, FONTNAME, FONTSIZE, FONTSTYLE) VALUES ('RARA', 'Courier', 12, 5)");
  // A NULL style also loads as Ninguno, although the row does have a font name.
  Exec("INSERT INTO ARTICULO (ARTICULO_, FONTNAME, FONTSIZE, FONTSTYLE) VALUES ('LLANA', 'Courier', 12, NULL)");
  struct Caso {
    const char* codigo;
    std::int32_t color;
    double dtoMaximo;
    const char* marca;
    TFuenteBoton fuente;
  };
  // Rows stored without colour, maximum discount and brand come back as 6266376, -1 and an empty
  // text. The -1 keeps "no maximum" apart from a maximum of 0.
  const Caso casos[] = {
      {"X1", 255, 20, "M1", {"Tahoma", 16, 9, TEstiloFuente::Cursiva}},
      {"SINFUENTE", 6266376, -1, "", {"Arial", 0, 7, TEstiloFuente::Negrita}},
      {"RARA", 6266376, -1, "", {"Courier", 0, 12, TEstiloFuente::Ninguno}},
      {"LLANA", 6266376, -1, "", {"Courier", 0, 12, TEstiloFuente::Ninguno}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.codigo);
    ArticuloConObjetos ao;
    ao.articulo.Datos().Articulo = c.codigo;
    // Gives the font colour a known start. Three cases end at 0, SINFUENTE among them despite its
    // stored 4; X1, with a font name and a colour, ends at 16.
    ao.articulo.Datos().Fuente.Color = 0;
    ASSERT_EQ(ao.articulo.ConsultarCompleto(Query(), true), 1);
    const TDatosArticulo& d = ao.articulo.Datos();
    EXPECT_EQ(d.ColorBoton, c.color);
    EXPECT_EQ(d.PorDtoMaximo, c.dtoMaximo);
    EXPECT_EQ(ao.articulo.GetMarca().Datos().Marca, c.marca);
    EXPECT_EQ(d.Fuente.Nombre, c.fuente.Nombre);
    EXPECT_EQ(d.Fuente.Color, c.fuente.Color);
    EXPECT_EQ(d.Fuente.Tamano, c.fuente.Tamano);
    EXPECT_EQ(d.Fuente.Estilo, c.fuente.Estilo);
  }
}

TEST_F(ArticuloCargaTest, HeldObjectsAndTheFeeReadTheSameRow) {
  // The three VAT types have different rates, so a load that mixed up sale and purchase, or the
  // article's types and the fee's, would give a wrong number below.
  Exec("INSERT INTO IVA (IVA_, IVA, REC) VALUES (1, 21, 5.2)");
  Exec("INSERT INTO IVA (IVA_, IVA, REC) VALUES (2, 10, 1.4)");
  Exec("INSERT INTO IVA (IVA_, IVA, REC) VALUES (3, 4, 0.5)");
  // The fee sells with type 3 and buys with type 2, while the article sells with type 1. The
  // expected fee rates are therefore 4 and 10, not the article's 21.
  Exec("INSERT INTO TASAS (TASA_, NOMBRE_TASA, IVAVENTA_TASA_, IVACOMPRA_TASA_, PORCENTAJE_TASA) "
       "VALUES (7, 'Ecotasa', 3, 2, 1.5)");
  // The last columns try the conversion to flags: -1 and 2 must read as true, 0 as false, an empty
  // FACTURABLE as the null character and 'S' as true.
  Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, MAGNITUD_, IVA_, IVACOMPRA_, SUBFAMILIA_, FAMILIA_, ULTPROVEEDOR, "
       "TASA_, PORTASA, MARGENFIJO, ARTWEB, EXTRASAUTO, FACTURABLE, SINCRONIZADO) "
       "VALUES ('T1', 'Con tasa', 'CJ', 1, 2, 'SF1', 'F1', 'P9', 7, 1.5, -1, 2, 0, '', 'S')");
  ArticuloConObjetos ao;
  TArticulo& a = ao.articulo;
  a.Datos().Articulo = "T1";
  ASSERT_EQ(a.ConsultarCompleto(Query(), false), 1);
  EXPECT_EQ(ao.objetos.Magnitud().Datos().Descripcion, "Cajas");
  EXPECT_TRUE(ao.objetos.Magnitud().Datos().PorCajas);
  EXPECT_EQ(ao.objetos.Iva().Datos().PorIva, 21);
  EXPECT_EQ(a.GetIvaCompra().Datos().Iva, 2);
  EXPECT_EQ(a.GetIvaCompra().Datos().PorRec, 1.4);
  EXPECT_EQ(ao.objetos.SubFamilia().Datos().SubFamilia, "SF1");
  EXPECT_EQ(ao.objetos.Familia().Datos().Familia, "F1");
  EXPECT_EQ(ao.objetos.FamiliaSubFamilia().Datos().Familia, "F1") << "the subfamily's own family takes the code";
  EXPECT_EQ(ao.objetos.Proveedor().Datos().Proveedor, "P9");
  // The check has to stop the test here, since the lines below dereference the fee.
  ASSERT_NE(a.GetTasa(), nullptr);
  EXPECT_EQ(a.GetTasa()->Datos().NombreTasa, "Ecotasa");
  EXPECT_EQ(a.GetTasa()->GetIvaVenta().Datos().PorIva, 4);
  EXPECT_EQ(a.GetTasa()->GetIvaCompra().Datos().PorIva, 10);
  EXPECT_EQ(a.Datos().PorTasa, 1.5);
  EXPECT_TRUE(a.Datos().MargenFijo) << "any value but 0";
  EXPECT_TRUE(a.Datos().ArtWeb);
  EXPECT_FALSE(a.Datos().ExtrasAuto);
  EXPECT_EQ(a.Datos().Facturable, '\0');
  EXPECT_TRUE(a.Datos().Sincronizado);

  // A row without fee frees the one the article had.
  a.Datos().Articulo = "X1";
  // The same object is loaded again on purpose. X1 has no fee, so a load that merely skipped the
  // missing fee would leave Ecotasa attached to the wrong article.
  ASSERT_EQ(a.ConsultarCompleto(Query(), false), 1);
  EXPECT_EQ(a.GetTasa(), nullptr);
}

// A query may leave out the columns declared optional. Reading such a row must neither fail nor
// reset the fields behind those columns.
TEST_F(ArticuloCargaTest, ColumnsReadWhenPresentKeepTheirValuesOtherwise) {
  std::string columnas;
  // Builds the select list from the article's own column declaration, so a new mandatory column
  // joins the test by itself and a new optional one stays out of it.
  for (const TColumna& c : TArticulo::Declaracion().Columnas())
    if (!c.opcional) columnas += (columnas.empty() ? "" : ", ") + c.nombre;
  Query().SQL().SetText("SELECT " + columnas + " FROM ARTICULO WHERE ARTICULO_ = 'X1'");
  Query().Open();
  ArticuloConObjetos ao;
  TDatosArticulo& d = ao.articulo.Datos();
  // These values are set before the read so that a field the read resets would be noticed
  // afterwards.
  d.OrdArt = 5;
  d.AfectaStock = false;
  d.Canjeable = true;
  d.Facturable = 'X';
  // Reads the row the query stands on, so the query has to be open at this point.
  ao.articulo.LeerDeDataSet(Query());
  Query().Close();
  EXPECT_EQ(d.Nombre, "ABC");
  EXPECT_EQ(d.OrdArt, 5);
  EXPECT_TRUE(d.ExtrasAuto);
  EXPECT_FALSE(d.AfectaStock);
  EXPECT_TRUE(d.Canjeable);
  EXPECT_EQ(d.Facturable, 'X');
  // The three flags are new, modified and loaded, in that order. Reading from a row is enough to
  // mark the article as loaded.
  ExpectFlags(ao.articulo, {false, false, true}, "read");
}

// A page's lines copy the article read once from its row: each copy is what
// reading that row would have left it, its objects, font, flags and reading
// error too.
TEST_F(ArticuloCargaTest, ACopyOfTheArticleReadFromARowIsWhatReadingTheRowLeaves) {
  Exec("INSERT INTO IVA (IVA_, IVA, REC) VALUES (1, 21, 5.2)");
  Exec("INSERT INTO IVA (IVA_, IVA, REC) VALUES (2, 10, 1.4)");
  Exec("INSERT INTO TASAS (TASA_, NOMBRE_TASA, IVAVENTA_TASA_, IVACOMPRA_TASA_, PORCENTAJE_TASA) "
       "VALUES (7, 'Ecotasa', 1, 2, 1.5)");
  Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, MAGNITUD_, IVA_, IVACOMPRA_, SUBFAMILIA_, FAMILIA_, ULTPROVEEDOR, "
       "TASA_, PORTASA, FONTNAME, FONTSIZE, FONTSTYLE) "
       "VALUES ('T1', 'Con tasa', 'CJ', 1, 2, 'SF1', 'F1', 'P9', 7, 1.5, 'Courier', 12, 2)");
  // IVA is joined twice, for the sale and the purchase type, so its column names appear twice in
  // the row. The outer joins keep X1 in the result although it has no VAT types, unit or fee.
  const std::string juntas =
      " FROM ARTICULO A LEFT OUTER JOIN IVA I ON A.IVA_=I.IVA_ LEFT OUTER JOIN IVA IC ON A.IVACOMPRA_=IC.IVA_ "
      "LEFT OUTER JOIN MAGNITUD M ON A.MAGNITUD_=M.MAGNITUD_ LEFT OUTER JOIN TASAS T ON T.TASA_=A.TASA_ "
      "WHERE A.ARTICULO_ = ";
  struct Caso {
    const char* nombre;
    std::string sql;
  };
  // The third query puts a text named COLORBOTON ahead of A.*, so the name occurs twice and the
  // first one does not convert to a number. It is there to compare the reading error that results.
  const Caso casos[] = {
      {"font and brand", "SELECT A.*,I.*,IC.*,M.*,T.*" + juntas + "'X1'"},
      {"unit, VAT types, classification, supplier and fee", "SELECT A.*,I.*,IC.*,M.*,T.*" + juntas + "'T1'"},
      {"a value that does not convert", "SELECT 'rojo' AS COLORBOTON, A.*,I.*,IC.*,M.*,T.*" + juntas + "'T1'"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    Query().SQL().SetText(c.sql);
    Query().Open();
    // One article is the source of the copy and another is read straight from the same row as the
    // reference. The copy is made after the query closes, so it cannot lean on the open row.
    ArticuloConObjetos leido, directo, copia;
    leido.articulo.LeerDeDataSet(Query());
    directo.articulo.LeerDeDataSet(Query());
    Query().Close();
    copia.articulo.CopiarDeFila(leido.articulo);

    // Goes through every declared column and compares what each article would write, so columns
    // added later are covered without changing the test.
    for (const TColumna& col : TArticulo::Declaracion().Columnas()) {
      EXPECT_EQ(col.escribir(copia.articulo), col.escribir(directo.articulo)) << col.nombre;
    }
    const TDatosArticulo& a = copia.articulo.Datos();
    const TDatosArticulo& b = directo.articulo.Datos();
    EXPECT_EQ(a.Fuente.Nombre, b.Fuente.Nombre);
    EXPECT_EQ(a.Fuente.Tamano, b.Fuente.Tamano);
    EXPECT_EQ(a.Fuente.Estilo, b.Fuente.Estilo);
    EXPECT_EQ(copia.articulo.GetErrorLectura(), directo.articulo.GetErrorLectura());
    // The flags are compared with those of the direct read instead of fixed values, so the case
    // with the reading error needs no expectation of its own.
    ExpectFlags(copia.articulo, {directo.articulo.GetNuevo(), directo.articulo.GetModificado(),
                                 directo.articulo.GetCargado()}, "copied");
    EXPECT_EQ(copia.objetos.Magnitud().Datos().PorCajas, directo.objetos.Magnitud().Datos().PorCajas);
    EXPECT_EQ(copia.objetos.Magnitud().Datos().Descripcion, directo.objetos.Magnitud().Datos().Descripcion);
    EXPECT_EQ(copia.objetos.Iva().Datos().PorIva, directo.objetos.Iva().Datos().PorIva);
    EXPECT_EQ(copia.articulo.GetIvaCompra().Datos().PorIva, directo.articulo.GetIvaCompra().Datos().PorIva);
    EXPECT_EQ(copia.objetos.SubFamilia().Datos().SubFamilia, directo.objetos.SubFamilia().Datos().SubFamilia);
    EXPECT_EQ(copia.objetos.Familia().Datos().Familia, directo.objetos.Familia().Datos().Familia);
    EXPECT_EQ(copia.articulo.CodigoProveedor(), directo.articulo.CodigoProveedor());
    // Both must have a fee or both must lack it. X1 has none, so its fee name is not compared.
    ASSERT_EQ(copia.articulo.GetTasa() != nullptr, directo.articulo.GetTasa() != nullptr);
    if (directo.articulo.GetTasa() != nullptr) {
      EXPECT_EQ(copia.articulo.GetTasa()->Datos().NombreTasa, directo.articulo.GetTasa()->Datos().NombreTasa);
    }
  }
}

TEST_F(ArticuloCargaTest, SmallLoaders) {
  // Warehouse 02 goes in before 01, so finding Central at index 0 shows that the loader orders the
  // rows.
  Exec("INSERT INTO ALMACEN (ALMACEN_, NOMBRE, PROVINCIA) VALUES ('02', 'Tienda', 'Cádiz')");
  Exec("INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('01', 'Central')");
  Exec("INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK, EXMIN, EXMAX, UBICART) VALUES ('X1', '02', 4, 1, 8, 'P2')");
  Exec("INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('X1', '01', 2.5)");
  Exec("INSERT INTO GRUPOEXTRA (GRUPOEXTRA_, DESCGRUPOEXTRA, MINIMO, MAXIMO) VALUES ('SALSAS', 'Salsas', 1, 3)");
  Exec("INSERT INTO GRUPOEXTRA (GRUPOEXTRA_, DESCGRUPOEXTRA, MINIMO, MAXIMO) VALUES ('PAN', 'Pan', 1, 1)");
  // The minimum is NULL and the maximum is 5, against 1 and 3 in the group. The loaded limits must
  // be 1 and 5, each decided separately.
  Exec("INSERT INTO ARTGRUPOEXTRA (GRUPOEXTRA_, ARTICULO_, ORDENEXTRA, MINEXTRAS, MAXEXTRAS) "
       "VALUES ('SALSAS', 'X1', 2, NULL, 5)");
  Exec("INSERT INTO ARTGRUPOEXTRA (GRUPOEXTRA_, ARTICULO_, ORDENEXTRA) VALUES ('PAN', 'X1', 1)");
  // The three cost columns differ from one another, so the 3.3 expected below can only be
  // COSTE_BRUTO.
  Exec("UPDATE ARTICULO SET PRECIOCOSTE = 3, DTO_COMPRA = 10, COSTE_BRUTO = 3.3 WHERE ARTICULO_ = 'X1'");
  // A row with the article's code in COMBINADO_ is enough to count as combined, even with no
  // component in ARTICULO_.
  Exec("INSERT INTO COMBINADO (COMBINADO_, ARTICULO_) VALUES ('X1', NULL)");

  TArticulo a;
  a.Datos().Articulo = "X1";
  ASSERT_EQ(a.CargarAlmacenes(Query()), 2);
  EXPECT_EQ(a.Almacenes().GetItem(0).Datos().Nombre, "Central");
  const TAlmacen& tienda = a.Almacenes().GetItem(1);
  EXPECT_EQ(tienda.Datos().NombreProvincia, "Cádiz");
  EXPECT_EQ(tienda.Datos().Stock, 4);
  EXPECT_EQ(tienda.Datos().ExMax, 8);
  EXPECT_EQ(tienda.Datos().Ubicart, "P2");
  // Each loaded warehouse points back to the article that loaded it, so the article has to stay in
  // place while its list is in use.
  EXPECT_EQ(tienda.GetArticulo(), &a);

  ASSERT_EQ(a.CargarGruposExtra(Query()), 2);
  EXPECT_EQ(a.GetGrupoExtra(0).Datos().GrupoExtra, "PAN");
  const TDatosGrupoExtraArticulo& salsas = a.GetGrupoExtra(1).Datos();
  EXPECT_EQ(salsas.DescGrupoExtra, "Salsas");
  EXPECT_EQ(salsas.Minimo, 1) << "the group's limit where the article has none";
  EXPECT_EQ(salsas.Maximo, 5) << "the article's own limit";

  EXPECT_EQ(a.ConsultarCoste(Query()), 3.3);
  EXPECT_EQ(a.Datos().DtoCompra, 10);
  EXPECT_TRUE(a.EsCombinado(Query()));
  // A new article would normally lose this flag on being loaded; setting it first shows that
  // Existe takes the stored name but leaves the state alone.
  a.SetNuevo(true);
  EXPECT_TRUE(a.Existe(Query()));
  EXPECT_EQ(a.Datos().Nombre, "ABC");
  EXPECT_TRUE(a.GetNuevo()) << "Existe leaves the flags";

  TArticulo otro;
  otro.Datos().Articulo = "NADA";
  // The cost lookup must return 0 for an unknown code without overwriting the cost already held,
  // so the 8 has to survive.
  otro.Datos().PrecioCoste = 8;
  EXPECT_EQ(otro.ConsultarCoste(Query()), 0);
  EXPECT_EQ(otro.Datos().PrecioCoste, 8);
  EXPECT_FALSE(otro.EsCombinado(Query()));
  EXPECT_FALSE(otro.Existe(Query()));
  otro.Datos().Articulo = "ABCDEFGHIJKLMNOP";
  EXPECT_FALSE(otro.Existe(Query())) << "a code longer than the column";
  otro.Datos().Articulo = "ABCDEFGHIJKLMN   ";
  EXPECT_TRUE(otro.Existe(Query())) << "blanks past the column do not count";
  EXPECT_EQ(otro.Datos().Articulo, "ABCDEFGHIJKLMN") << "the stored code";
}

// A company database without DESG_ALMACEN: the breakdowns cannot load.
TEST(ArticuloCargaSinTablaTest, AFailingBreakdownLoadIsLoggedAndTheArticleStillLoads) {
  // Needs a database of its own: the dropped table would break the other tests if they shared it.
  TCompanyTestDatabase db("articulo_sin_desg_almacen", false);
  db.Exec("DROP TABLE DESG_ALMACEN");
  // The drop is committed on its own, so the rollback at the end undoes the inserted rows and not
  // the missing table.
  db.Transaction().Commit();
  db.Transaction().StartTransaction();
  db.Exec("INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('TALLA', 'Talla')");
  db.Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('X1', 'Con desgloses')");
  db.Exec("INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('X1', 'TALLA')");
  db.Exec("INSERT INTO FICHERO_ARTICULO (ARTICULO_, PATH) VALUES ('X1', 'foto.jpg')");
  // Declared before the scope that fills it, because the handler keeps a reference and must be
  // gone before the list is destroyed.
  std::vector<std::pair<TNivelLog, std::string>> avisos;
  TAmbitoAvisos ambito([&avisos](TNivelLog nivel, const std::string& mensaje) { avisos.emplace_back(nivel, mensaje); });
  ArticuloConObjetos ao;
  ao.articulo.Datos().Articulo = "X1";
  // The load must still return 1. The property is loaded, the breakdowns fail and are logged, and
  // the attachments follow.
  EXPECT_EQ(ao.articulo.ConsultarCompleto(db.Query(), false), 1);
  ExpectFlags(ao.articulo, {false, false, true}, "loaded");
  EXPECT_EQ(ao.articulo.Datos().Nombre, "Con desgloses");
  EXPECT_EQ(ao.articulo.GetPropiedades().GetCount(), 1);
  EXPECT_EQ(ao.articulo.GetFicheros()->GetCount(), 1) << "the attachments load after the failure";
  // Exactly one notice is expected, and the test must stop otherwise, since the next lines index
  // the list.
  ASSERT_EQ(avisos.size(), 1u);
  EXPECT_EQ(avisos[0].first, TNivelLog::Excepcion);
  EXPECT_NE(avisos[0].second.find("Error cargando los desgloses del artículo X1"), std::string::npos)
      << avisos[0].second;
  db.Transaction().Rollback();
}

}  // namespace
