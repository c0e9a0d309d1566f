/*
 * Checks how a group of article extras is loaded, stored, copied and deleted, using real rows in a
 * test database. The fixture seeds one group, ING, with four extras of different shapes. Each test
 * sets the group code on an object, runs Consultar, Insertar, Modificar or Eliminar through the
 * shared query or statement object, and then looks at the object, at its state flags or at the
 * rows left behind. Stored extras are compared as one line of text that the fixture builds in SQL.
 */
#include "business/catalogue/grupo_extra_articulo.h"

#include <gtest/gtest.h>

#include "business/catalogue/articulo.h"
#include "tests/business/catalogue/base_datos_catalogo.h"

namespace {

class ExtrasTest : public BaseDatosCatalogo {
 protected:
  // The rows go in with ORDENEXTRA 2, 1, 3, 4, so a load that followed insertion order would fail.
  // They also cover the shapes an extra can take: an article with its own description, a comment
  // alone, neither of them, and an article without a description.
  void SetUp() override {
    BaseDatosCatalogo::SetUp();
    Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('QUESO', 'Queso extra')");
    Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('PIZZA', 'Pizza')");
    Exec("INSERT INTO GRUPOEXTRA VALUES ('ING', 'Ingredientes', 1, 3)");
    Exec("INSERT INTO EXTRAART (GRUPOEXTRA_, ORDENEXTRA, FACTOREXTRA, INCEXTRA, ARTICULO_, DESCEXTRA, COMENTARIO) "
         "VALUES ('ING', 2, 1, 0.5, 'QUESO', 'Doble queso', NULL)");
    Exec("INSERT INTO EXTRAART (GRUPOEXTRA_, ORDENEXTRA, FACTOREXTRA, INCEXTRA, ARTICULO_, DESCEXTRA, COMENTARIO) "
         "VALUES ('ING', 1, 2, 0, NULL, NULL, 'Sin sal')");
    Exec("INSERT INTO EXTRAART (GRUPOEXTRA_, ORDENEXTRA, FACTOREXTRA, INCEXTRA, ARTICULO_, DESCEXTRA, COMENTARIO) "
         "VALUES ('ING', 3, 1, 0, NULL, NULL, NULL)");
    Exec("INSERT INTO EXTRAART (GRUPOEXTRA_, ORDENEXTRA, FACTOREXTRA, INCEXTRA, ARTICULO_, DESCEXTRA, COMENTARIO) "
         "VALUES ('ING', 4, 1, 0.25, 'QUESO', NULL, NULL)");
  }

  // Gives one "number:article:description:comment" piece per row, with n for NULL. The COALESCE
  // calls are needed because joining text with NULL gives NULL in SQL, and LIST would then skip
  // the whole row. Sorting by ID instead of ORDENEXTRA keeps rows with equal numbers in a fixed
  // place.
  static std::string Extras(const std::string& grupo) {
    return Valor("SELECT LIST(COALESCE(ORDENEXTRA, 'n') || ':' || COALESCE(ARTICULO_, 'n') || ':' || "
                 "COALESCE(DESCEXTRA, 'n') || ':' || COALESCE(COMENTARIO, 'n'), ' ') FROM "
                 "(SELECT * FROM EXTRAART WHERE GRUPOEXTRA_ = '" + grupo + "' ORDER BY ID)");
  }
};

TEST_F(ExtrasTest, GroupLoadsItsExtrasInOrderWithArticlesOrComments) {
  TGrupoExtraArticulo g;
  g.Datos().GrupoExtra = "ING";
  ASSERT_EQ(g.Consultar(Query()), 1);
  EXPECT_EQ(g.GetDescripcion(), "Ingredientes");
  EXPECT_EQ(g.Datos().Minimo, 1);
  EXPECT_EQ(g.Datos().Maximo, 3);
  ExpectFlags(g, {false, false, true}, "loaded");
  ASSERT_EQ(g.GetCountExtras(), 4);
  struct Esperado {
    int numero;
    double factor, incremento;
    const char* descripcion;
    bool articulo, comentario;
  };
  // Row 4 has no DESCEXTRA, so its description is the article's name, "Queso extra"; row 2 has one
  // and shows "Doble queso". Row 3 has nothing to take a description from and gives empty text.
  const Esperado esperados[] = {{1, 2, 0, "Sin sal", false, true},
                                {2, 1, 0.5, "Doble queso", true, false},
                                {3, 1, 0, "", false, false},
                                {4, 1, 0.25, "Queso extra", true, false}};
  for (int i = 0; i < 4; ++i) {
    const TExtraArticulo& e = g.GetExtra(i);
    EXPECT_EQ(e.Datos().Numero, esperados[i].numero) << i;
    EXPECT_EQ(e.Datos().Factor, esperados[i].factor) << i;
    EXPECT_EQ(e.Datos().IncExtra, esperados[i].incremento) << i;
    EXPECT_EQ(e.GetDescripcion(), esperados[i].descripcion) << i;
    EXPECT_EQ(e.GetArticulo() != nullptr, esperados[i].articulo) << i;
    EXPECT_EQ(e.GetComentario() != nullptr, esperados[i].comentario) << i;
    if (e.GetArticulo() != nullptr) {
      EXPECT_EQ(e.GetArticulo()->Datos().Articulo, "QUESO");
    }
  }

  TGrupoExtraArticulo ausente;
  ausente.Datos().GrupoExtra = "NADA";
  // The extra added here must be gone afterwards: a load that finds no group still drops the
  // extras held.
  ausente.AgregarExtra(std::make_unique<TExtraArticulo>());
  EXPECT_EQ(ausente.Consultar(Query()), 0);
  EXPECT_EQ(ausente.GetCountExtras(), 0);
}

TEST_F(ExtrasTest, ExtrasWriteBackAsTheyRead) {
  TGrupoExtraArticulo g;
  g.Datos().GrupoExtra = "ING";
  g.Consultar(Query());
  g.GetExtra(0).CrearComentario("   ");      // blank comment: NULL
  g.GetExtra(2).Datos().Numero = 2;          // numbers are written as they are
  EXPECT_EQ(g.Modificar(Sql()), 1);
  ExpectFlags(g, {false, false, true}, "updated");
  // The last piece was seeded with a NULL description and comes back as "Queso extra", because the
  // load filled it from the article and the update stores what the object holds. The number 2
  // appears twice since the update does not renumber.
  EXPECT_EQ(Extras("ING"), "1:n:n:n 2:QUESO:Doble queso:n 2:n:n:n 4:QUESO:Queso extra:n");
}

TEST_F(ExtrasTest, LimitsOfZeroAreNullAndTheArticlesLimitsWin) {
  TGrupoExtraArticulo g;
  g.Datos().GrupoExtra = "BEB";
  g.Datos().DescGrupoExtra = "Bebidas";
  g.Datos().Maximo = 3;
  // No number is set on this extra, and its row is expected with ORDENEXTRA 1.
  g.AgregarExtra(std::make_unique<TExtraArticulo>()).CrearComentario("Con hielo");
  EXPECT_EQ(g.Insertar(Sql()), 1);
  ExpectFlags(g, {false, false, false}, "inserted");
  EXPECT_EQ(Fila("SELECT MINIMO, MAXIMO FROM GRUPOEXTRA WHERE GRUPOEXTRA_ = 'BEB'"), "<null>/3");
  EXPECT_EQ(Extras("BEB"), "1:n:n:Con hielo");
  TGrupoExtraArticulo leido;
  leido.Datos().GrupoExtra = "BEB";
  // Starting from 5 shows that a NULL limit is read as 0 and does not leave the earlier value in
  // place.
  leido.Datos().Minimo = 5;
  leido.Consultar(Query());
  EXPECT_EQ(leido.Datos().Minimo, 0);

  // The article's link rows as its load reads them: COALESCE of its own limits and
  // the group's.
  Exec("INSERT INTO ARTGRUPOEXTRA VALUES ('ING', 'PIZZA', 2, NULL, NULL)");
  // BEB's link has limits of its own, 2 and 4, which win over the group's NULL and 3. ING's link
  // has none, so the group's 1 and 3 show through.
  Exec("INSERT INTO ARTGRUPOEXTRA VALUES ('BEB', 'PIZZA', 1, 2, 4)");
  Query().SQL().SetText(
      "SELECT AG.GRUPOEXTRA_, AG.ARTICULO_, AG.ORDENEXTRA, COALESCE (AG.MINEXTRAS, G.MINIMO) AS MINEXTRAS, "
      "COALESCE (AG.MAXEXTRAS, G.MAXIMO) AS MAXEXTRAS, G.DESCGRUPOEXTRA FROM ARTGRUPOEXTRA AG "
      "JOIN GRUPOEXTRA G ON AG.GRUPOEXTRA_=G.GRUPOEXTRA_ WHERE AG.ARTICULO_ = 'PIZZA' ORDER BY AG.ORDENEXTRA ASC");
  Query().Open();
  struct Esperado {
    const char* grupo;
    int orden, minimo, maximo;
  };
  // BEB comes first because its link has order 1. Each pass reads the current row and then calls
  // Next, so this list must follow the ORDER BY of the select.
  for (const Esperado& e : {Esperado{"BEB", 1, 2, 4}, Esperado{"ING", 2, 1, 3}}) {
    TGrupoExtraArticulo desdeArticulo;
    desdeArticulo.LeerDeDataSet(Query());
    EXPECT_EQ(desdeArticulo.Datos().GrupoExtra, e.grupo);
    EXPECT_EQ(desdeArticulo.Datos().Orden, e.orden) << e.grupo;
    EXPECT_EQ(desdeArticulo.Datos().Minimo, e.minimo) << e.grupo;
    EXPECT_EQ(desdeArticulo.Datos().Maximo, e.maximo) << e.grupo;
    Query().Next();
  }
  Query().Close();
}

TEST_F(ExtrasTest, DeleteLeavesTheExtrasAndCopyKeepsItsOwnOrder) {
  TGrupoExtraArticulo g;
  g.Datos().GrupoExtra = "ING";
  g.Consultar(Query());
  // A value other than 1 is needed here, or the check on the copy could not tell a kept order from
  // a copied one.
  g.Datos().Orden = 3;

  TGrupoExtraArticulo copia;
  copia.Copiar(g);
  EXPECT_EQ(copia.Datos().Orden, 1);
  EXPECT_EQ(copia.Datos().Maximo, 3);
  ASSERT_EQ(copia.GetCountExtras(), 4);
  const TArticulo* articulo = copia.GetExtra(1).GetArticulo();
  ASSERT_NE(articulo, nullptr);
  EXPECT_NE(articulo, g.GetExtra(1).GetArticulo()) << "each extra has an article of its own";
  // The name is the extra's description, not the "Queso extra" stored in ARTICULO.
  EXPECT_EQ(articulo->Datos().Nombre, "Doble queso");
  EXPECT_NE(articulo->GetSubFamilia(), nullptr) << "with classification objects of its own";
  EXPECT_NE(articulo->GetSubFamilia(), g.GetExtra(1).GetArticulo()->GetSubFamilia());
  EXPECT_EQ(copia.GetExtra(0).GetComentario()->Texto, "Sin sal");

  EXPECT_EQ(g.Eliminar(Sql()), 1);
  ExpectFlags(g, {false, false, false}, "deleted");
  // Eliminar removes the group but not its extras; the four rows go only with the separate call to
  // EliminarExtras.
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM EXTRAART WHERE GRUPOEXTRA_ = 'ING'"), 4);
  EXPECT_EQ(g.EliminarExtras(Sql()), 4);

  copia.Limpiar();
  EXPECT_EQ(copia.GetCountExtras(), 0);
  EXPECT_EQ(copia.Datos().Orden, 1);
  ExpectFlags(copia, {true, false, false}, "cleared");
}

}  // namespace
