/*
 * Exercises TConjuntoDesgloses, the set of breakdowns of an article, against the catalogue test
 * database. Rows are stored first, then an article with its properties loaded fills its set
 * through Cargar, which reads the stored breakdowns and, unless told otherwise, adds the missing
 * combinations of property values. Most checks compare the whole set as short texts such as
 * "1:S,R", so order, number and values are verified together. The rest follow bar codes,
 * selection, copies, writes back to the database and the loading of several articles from one
 * shared cursor.
 */
#include "business/catalogue/conjunto_desgloses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "business/catalogue/articulo.h"
#include "business/catalogue/magnitud.h"
#include "business/catalogue/stock.h"
#include "business/core/consulta.h"
#include "platform/db/ibx.h"
#include "tests/business/catalogue/base_datos_catalogo.h"

namespace {

// "número:valores" of each breakdown of the set, in order.
std::vector<std::string> Contenido(const TConjuntoDesgloses& set) {
  // The texts follow the set's own order, without sorting, so a comparison fails when a breakdown
  // sits in the wrong place as well as when its number or values differ.
  std::vector<std::string> contenido;
  for (int i = 0; i < set.GetCount(); ++i) {
    const TDesglose& d = set.GetItem(i);
    std::string texto = std::to_string(d.Datos().Desglose) + ":";
    // A breakdown without values leaves just its number and the colon, for example "2:", which
    // keeps it visible in a failed comparison.
    for (int j = 0; j < d.Valores().GetCount(); ++j)
      texto += (j > 0 ? "," : "") + d.GetValorPropiedad(j).Datos().Valor;
    contenido.push_back(texto);
  }
  return contenido;
}

class ConjuntoDesglosesTest : public BaseDatosCatalogo {
 protected:
  void SetUp() override {
    BaseDatosCatalogo::SetUp();
    ArticuloConTallaYTono("CAM");
  }

  // The article loaded as the complete load does before its breakdowns.
  TArticulo& Articulo() {
    // The code must be there before CargarPropiedades, and the properties before the set loads: a
    // set whose article has no properties stays empty.
    ao_.articulo.Datos().Articulo = "CAM";
    // Sale and purchase factors differ from each other, so a generated breakdown that took the
    // wrong one would show.
    ao_.articulo.Datos().Factor = 2;
    ao_.articulo.Datos().FactorCompra = 3;
    ao_.articulo.CargarPropiedades(Query());
    // Starting unmodified lets a test see whether loading the set marks the article.
    ao_.articulo.SetModificado(false);
    return ao_.articulo;
  }

  // Owns the article whose set the tests hold by reference, so both live until the test ends.
  ArticuloConObjetos ao_;
};

TEST_F(ConjuntoDesglosesTest, MissingCombinationsAreAddedInOrderWithTheFirstFreeNumbers) {
  GuardarDesglose("CAM", 1, "S", "R", {"01", "02"});
  GuardarDesglose("CAM", 2, "M", "A");
  TArticulo& a = Articulo();
  TConjuntoDesgloses& set = a.GetDesgloses();
  // Breakdown 1: one row per warehouse and value (4), breakdown 2: one per value (2).
  EXPECT_EQ(set.Cargar(Query(), false), 6 + 4);
  // With sizes S, M and tones R, A, V the order is S,R S,A S,V M,R M,A M,V. Taking out the stored
  // 1 (S,R) and 2 (M,A) leaves S,A S,V M,R M,V, which receive 3, 4, 5 and 6.
  EXPECT_EQ(Contenido(set), (std::vector<std::string>{"1:S,R", "2:M,A", "3:S,A", "4:S,V", "5:M,R", "6:M,V"}));
  EXPECT_TRUE(a.GetModificado()) << "the completion marks the article";
  EXPECT_FALSE(set.GetGenerado()) << "only a generating set is marked";
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    ExpectFlags(set.GetItem(i), {false, false, true}, "loaded");
    EXPECT_FALSE(set.GetItem(i).Datos().Generado);
  }
  // The added breakdowns hold the numbers 3 to 6 at indexes 2 to 5. They start new but unmodified,
  // so saving the set passes them over until something marks them.
  for (int i = 2; i < 6; ++i) {
    SCOPED_TRACE(i);
    const TDesglose& nuevo = set.GetItem(i);
    ExpectFlags(nuevo, {true, false, false}, "added");
    EXPECT_TRUE(nuevo.Datos().Generado);
    EXPECT_EQ(nuevo.Datos().Factor, 2) << "the article's factors";
    EXPECT_EQ(nuevo.Datos().FactorCompra, 3);
    EXPECT_EQ(nuevo.GetArticulo(), &a);
    ASSERT_NE(nuevo.GetValorPropiedad(1).GetPropiedad(), nullptr);
    EXPECT_EQ(nuevo.GetValorPropiedad(1).GetPropiedad()->Datos().Propiedad, "TONO");
    EXPECT_EQ(nuevo.GetValorPropiedad(1).GetPropiedad()->Datos().Nombre, "Color");
  }
  // Four joined rows came back for this breakdown, two values times two warehouses. They must fold
  // into two stock rows and two values, without repeats.
  const TDesglose& primero = set.GetItem(0);
  ASSERT_EQ(primero.Stocks().GetCount(), 2) << "one stock row per warehouse";
  EXPECT_EQ(primero.GetStock(1).GetCodigoAlmacen(), "02");
  EXPECT_EQ(primero.GetStock(1).Datos().ExMax, 9);
  EXPECT_EQ(primero.GetValorPropiedad(1).Datos().Descripcion, "Rojo");
  EXPECT_EQ(primero.GetValorPropiedad(0).GetPropiedad()->Datos().Propiedad, "TALLA");
  // The margin falls back to a value held by the article, so the article must be filled before its
  // breakdowns are read.
  EXPECT_EQ(primero.Datos().MargenT1, 30) << "a NULL margin takes the article's";
  EXPECT_EQ(primero.Datos().Tarifa1, 10);
  EXPECT_EQ(set.GetItem(1).Stocks().GetCount(), 0);
  EXPECT_EQ(set.GetItem(1).Valores().GetCount(), 2);
}

TEST_F(ConjuntoDesglosesTest, AGapTakesTheFirstMissingCombination) {
  GuardarDesglose("CAM", 1, "S", "R");
  GuardarDesglose("CAM", 2, "S", "A");
  GuardarDesglose("CAM", 4, "S", "V");
  TConjuntoDesgloses& set = Articulo().GetDesgloses();
  // Three stored breakdowns of two values and no stock give 6 rows, and three combinations are
  // added.
  EXPECT_EQ(set.Cargar(Query(), false), 6 + 3);
  // M,R is the first combination missing and takes the free number 3, so it lands between two
  // stored breakdowns. M,A and M,V go on with 5 and 6. The set stays in number order, not in order
  // of combination.
  EXPECT_EQ(Contenido(set), (std::vector<std::string>{"1:S,R", "2:S,A", "3:M,R", "4:S,V", "5:M,A", "6:M,V"}));
}

// A stored breakdown the load skips (its value was deleted) keeps its number: no
// new combination takes it, nor its bar code, and the new ones insert.
TEST_F(ConjuntoDesglosesTest, NewCombinationsSkipTheNumbersOfStoredBreakdownsTheLoadLeftOut) {
  GuardarDesglose("CAM", 1, "S", "R");
  // Number 2 has a stock row but no values. The load drops it, yet its number is still in use in
  // the database.
  GuardarDesglose("CAM", 2, "", "", {"01"});
  GuardarDesglose("CAM", 4, "S", "A");
  Exec("INSERT INTO CODIGOBARRAS (CODIGO_, ARTICULO_, DESGLOSE_) VALUES ('84002', 'CAM', 2)");
  TConjuntoDesgloses& set = Articulo().GetDesgloses();
  set.Cargar(Query(), false);
  // The loaded set shows 2 and 3 as free, but 2 is stored, so S,V gets 3. The next free numbers
  // after 4 are 5, 6 and 7. Handing out 2 would collide with the stored row on insert.
  EXPECT_EQ(Contenido(set), (std::vector<std::string>{"1:S,R", "3:S,V", "4:S,A", "5:M,R", "6:M,A", "7:M,V"}));
  for (int i = 0; i < set.GetCount(); ++i) {
    EXPECT_EQ(set.GetItem(i).CodigosBarras().GetCount(), 0) << set.GetItem(i).Datos().Desglose;
    // Generated breakdowns are unmodified and saving writes modified ones, so they are marked here
    // to make Guardar insert them.
    if (set.GetItem(i).Datos().Generado) set.GetItem(i).SetModificado(true);
  }
  // Counts the four inserts of 3, 5, 6 and 7. The loaded 1 and 4 are unmodified and add nothing.
  EXPECT_EQ(set.Guardar(Sql()), 4);
  EXPECT_EQ(Filas("SELECT LIST(DESGLOSE_, ',') FROM (SELECT DESGLOSE_ FROM DESGLOSE WHERE ARTICULO_ = 'CAM' ORDER BY 1)"),
            (std::vector<std::string>{"1,2,3,4,5,6,7"}));
}

TEST_F(ConjuntoDesglosesTest, WhatTheLoadLeavesOut) {
  // One row of the table: preparar changes the stored data, sinGenerar is handed to Cargar, and
  // esperado lists the set in the form Contenido gives.
  struct Caso {
    const char* que;
    std::function<void(ConjuntoDesglosesTest&)> preparar;
    bool sinGenerar;
    std::vector<std::string> esperado;
  };
  const Caso casos[] = {
      {"without generating: stored ones only, still in number order",
       [](ConjuntoDesglosesTest&) {
         // Stored in descending order, so the expected 2 before 5 comes from the load and not from
         // the order of insertion.
         GuardarDesglose("CAM", 5, "M", "V");
         GuardarDesglose("CAM", 2, "S", "R");
         Exec("INSERT INTO CODIGOBARRAS (CODIGO_, ARTICULO_, DESGLOSE_) VALUES ('84000', 'CAM', 5)");
       },
       true, {"2:S,R", "5:M,V"}},
      {"a property of variable values generates nothing",
       [](ConjuntoDesglosesTest&) {
         // One property with variable values is enough to stop generation, although TALLA still
         // has its fixed ones: combinations cannot be listed in advance.
         Exec("UPDATE PROPIEDAD SET VALORESVARIABLES = 1 WHERE PROPIEDAD_ = 'TONO'");
         GuardarDesglose("CAM", 1, "S", "R");
       },
       false, {"1:S,R"}},
      {"properties without values generate nothing",
       [](ConjuntoDesglosesTest&) {
         // TONO keeps just R, and the values of TALLA move to another property, which leaves TALLA
         // with none. The stored breakdown still loads with its single value.
         Exec("DELETE FROM VALOR_PROP WHERE PROPIEDAD_ = 'TONO' AND VALOR <> 'R'");
         Exec("UPDATE VALOR_PROP SET PROPIEDAD_ = 'OTRA' WHERE PROPIEDAD_ = 'TALLA'");
         GuardarDesglose("CAM", 1, "", "R");
       },
       false, {"1:R"}},
      {"a breakdown with a stock row but no value does not load",
       [](ConjuntoDesglosesTest&) {
         GuardarDesglose("CAM", 1, "", "", {"01"});
         GuardarDesglose("CAM", 2, "S", "R", {"01"});
       },
       true, {"2:S,R"}},
      {"a breakdown missing a property added later still matches the later ones",
       [](ConjuntoDesglosesTest&) {
         // With one size left there are three combinations. Breakdown 1 has no size, so its first
         // value belongs to the second property, and reading it must not shift the values of 2 and
         // 3. Only S,V is missing and becomes 4.
         Exec("DELETE FROM VALOR_PROP WHERE PROPIEDAD_ = 'TALLA' AND VALOR = 'M'");
         GuardarDesglose("CAM", 1, "", "R");
         GuardarDesglose("CAM", 2, "S", "R");
         GuardarDesglose("CAM", 3, "S", "A");
       },
       false, {"1:R", "2:S,R", "3:S,A", "4:S,V"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    // Each case edits the same article's rows and properties, so its changes are undone at the end
    // and the next case starts from the data of SetUp.
    Exec("SAVEPOINT CASO");
    c.preparar(*this);
    // A fresh article per case, because the rollback restores the database but not objects in
    // memory.
    ArticuloConObjetos ao;
    ao.articulo.Datos().Articulo = "CAM";
    ao.articulo.CargarPropiedades(Query());
    ao.articulo.GetDesgloses().Cargar(Query(), c.sinGenerar);
    EXPECT_EQ(Contenido(ao.articulo.GetDesgloses()), c.esperado);
    for (int i = 0; i < ao.articulo.GetDesgloses().GetCount(); ++i)
      EXPECT_EQ(ao.articulo.GetDesglose(i).CodigosBarras().GetCount(), 0) << "no bar codes without generating";
    Exec("ROLLBACK TO SAVEPOINT CASO");
  }
}

TEST_F(ConjuntoDesglosesTest, BarCodesGoToTheBreakdownOfTheirNumber) {
  GuardarDesglose("CAM", 1, "S", "R");
  GuardarDesglose("CAM", 2, "S", "A");
  GuardarDesglose("CAM", 5, "M", "V");
  // Two codes for one breakdown check that the second joins the first instead of replacing it.
  Exec("INSERT INTO CODIGOBARRAS (CODIGO_, TIPO, ARTICULO_, DESGLOSE_) VALUES ('84001', 'EAN13', 'CAM', 5)");
  Exec("INSERT INTO CODIGOBARRAS (CODIGO_, ARTICULO_, DESGLOSE_) VALUES ('84002', 'CAM', 5)");
  // Number 0 belongs to no breakdown of the set, so this code must not end up on any of them.
  Exec("INSERT INTO CODIGOBARRAS (CODIGO_, ARTICULO_, DESGLOSE_) VALUES ('84009', 'CAM', 0)");
  TConjuntoDesgloses& set = Articulo().GetDesgloses();
  set.Cargar(Query(), false);
  // BuscarPorCodigo turns a breakdown number into an index. Here 3 and 4 are generated, so number
  // 5 sits at index 4.
  const TDesglose& cinco = set.GetItem(set.BuscarPorCodigo(5));
  ASSERT_EQ(cinco.CodigosBarras().GetCount(), 2);
  EXPECT_EQ(cinco.CodigosBarras().GetItem(0).Datos().Codigo, "84001");
  EXPECT_EQ(cinco.CodigosBarras().GetItem(0).Datos().Tipo, "EAN13");
  EXPECT_EQ(cinco.CodigosBarras().GetItem(0).GetDesglose(), &cinco);
  for (int i = 0; i < set.GetCount(); ++i)
    if (&set.GetItem(i) != &cinco) {
      EXPECT_EQ(set.GetItem(i).CodigosBarras().GetCount(), 0) << i;
    }
  // A number not in the set gives -1, which must be tested before it is used with GetItem.
  EXPECT_EQ(set.BuscarPorCodigo(9), -1);
}

TEST_F(ConjuntoDesglosesTest, LoadNeedsAnArticleWithPropertiesAndGenerationASubfamily) {
  GuardarDesglose("CAM", 1, "S", "R");
  // A set with no article behind it has nothing to look up, and returns 0 instead of failing.
  TConjuntoDesgloses suelto;
  EXPECT_EQ(suelto.Cargar(Query(), false), 0);

  TArticulo sinPropiedades;
  sinPropiedades.Datos().Articulo = "CAM";
  EXPECT_EQ(sinPropiedades.GetDesgloses().Cargar(Query(), false), 0) << "no properties loaded: no breakdowns";

  // Without a subfamily object the generator adds nothing; the stored ones load.
  TArticulo sinObjetos;
  sinObjetos.Datos().Articulo = "CAM";
  sinObjetos.CargarPropiedades(Query());
  // The 2 are the rows read, one for each value of breakdown 1; nothing is added to them although
  // generating was asked for.
  EXPECT_EQ(sinObjetos.GetDesgloses().Cargar(Query(), false), 2);
  EXPECT_EQ(Contenido(sinObjetos.GetDesgloses()), std::vector<std::string>{"1:S,R"});
  EXPECT_EQ(sinObjetos.GetDesgloses().GenerarDesgloses(), 0);
}

TEST_F(ConjuntoDesglosesTest, GenerationOrdersTheFirstPropertySlowest) {
  TConjuntoDesgloses& set = Articulo().GetDesgloses();
  // Called directly, the generator works on values already in memory, so each property has to load
  // its own first. The other tests leave that to Cargar.
  for (int i = 0; i < ao_.articulo.GetPropiedades().GetCount(); ++i)
    ao_.articulo.GetPropiedades().GetPropiedad(i).CargarValores(Query(), "");
  EXPECT_EQ(set.GenerarDesgloses(), 6);
  EXPECT_TRUE(set.GetGenerado());
  // The last property moves fastest, like the inner loop of two, so two sizes by three tones run S
  // with R, A, V and then M with the same. Changing this order would change the numbers given to
  // new breakdowns.
  EXPECT_EQ(Contenido(set), (std::vector<std::string>{"1:S,R", "2:S,A", "3:S,V", "4:M,R", "5:M,A", "6:M,V"}));
  EXPECT_EQ(set.GetItem(5).GetValorPropiedad(1).Datos().Descripcion, "Verde");
}

TEST_F(ConjuntoDesglosesTest, SelectionSearchAndCopy) {
  GuardarDesglose("CAM", 1, "S", "R");
  GuardarDesglose("CAM", 3, "M", "A");
  TConjuntoDesgloses& set = Articulo().GetDesgloses();
  set.Cargar(Query(), true);
  set.GetItem(1).Datos().CantidadSeleccionada = 4;

  // Takes the breakdown's number, not its index: 3 is at index 1 because nothing was generated.
  set.Seleccionar(3);
  EXPECT_EQ(set.GetCodigoSeleccionado(), 3);
  EXPECT_EQ(set.GetSeleccionado(), &set.GetItem(1));
  // The argument decides whether the chosen quantities go too. With false just the selection is
  // dropped and the 4 stays.
  set.LimpiarSeleccion(false);
  EXPECT_EQ(set.GetCodigoSeleccionado(), 0);
  EXPECT_EQ(set.GetSeleccionado(), nullptr);
  EXPECT_EQ(set.GetItem(1).Datos().CantidadSeleccionada, 4);
  set.LimpiarSeleccion(true);
  EXPECT_EQ(set.GetItem(1).Datos().CantidadSeleccionada, 0);

  TConjuntoDesgloses copia;
  copia.Copiar(set);
  EXPECT_EQ(copia.GetArticulo(), &ao_.articulo);
  EXPECT_EQ(Contenido(copia), Contenido(set));
  EXPECT_NE(copia.GetItem(0).GetValorPropiedad(0).GetPropiedad(), set.GetItem(0).GetValorPropiedad(0).GetPropiedad())
      << "each value carries a property object of its own";
  EXPECT_EQ(copia.GetItem(0).GetValorPropiedad(0).GetPropiedad()->Datos().Propiedad, "TALLA");
  // The two objects are different, so the match is made on contents and not on addresses.
  EXPECT_EQ(copia.BuscarDesglose(&set.GetItem(1)), 1);
  EXPECT_EQ(copia.BuscarDesglose(nullptr), -1);

  // The same value of another property does not match.
  TDesglose otro;
  // Copying a breakdown does not bring the property objects of its values, so they are created
  // here: first a wrong one for the second value, then the right one for the first.
  otro.Copiar(set.GetItem(1));
  otro.GetValorPropiedad(1).CrearPropiedad().Datos().Propiedad = "OTRA";
  otro.GetValorPropiedad(0).CrearPropiedad().Datos().Propiedad = "TALLA";
  EXPECT_EQ(copia.BuscarDesglose(&otro), -1);
  // A breakdown without values must not count as equal to the first one found.
  TDesglose sinValores;
  EXPECT_EQ(copia.BuscarDesglose(&sinValores), -1);
}

TEST_F(ConjuntoDesglosesTest, WritesFollowTheArticleAndTheBreakdownFlags) {
  TArticulo& a = Articulo();
  TConjuntoDesgloses& set = a.GetDesgloses();
  GuardarDesglose("CAM", 1, "S", "R");
  set.Cargar(Query(), false);
  ASSERT_EQ(set.GetCount(), 6);

  // While the article is new, Insertar writes nothing. The count of 1 below is the row stored at
  // the start of the test.
  a.SetNuevo(true);
  EXPECT_EQ(set.Insertar(Sql()), 0) << "the article is still new";
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM DESGLOSE WHERE ARTICULO_ = 'CAM'"), 1);

  // Only modified breakdowns are written: new ones inserted, stored ones updated.
  set.GetItem(0).Datos().Tarifa1 = 99;
  set.GetItem(0).SetModificado(true);
  // Index 3 is the generated number 4 (M,R). The generated 2, 3, 5 and 6 stay unmarked and must
  // not reach the table.
  set.GetItem(3).SetModificado(true);
  // The article is still marked new at this point, and Guardar writes all the same, unlike
  // Insertar above.
  EXPECT_EQ(set.Guardar(Sql()), 2);
  EXPECT_EQ(Filas("SELECT DESGLOSE_, TARIFA1 FROM DESGLOSE WHERE ARTICULO_ = 'CAM' ORDER BY 1"),
            (std::vector<std::string>{"1/99", "4/0"}));
  EXPECT_EQ(Filas("SELECT PROPIEDAD_, VALOR_ FROM DESG_PROP_VAL WHERE ARTICULO_ = 'CAM' AND DESGLOSE_ = 4 ORDER BY 1"),
            (std::vector<std::string>{"TALLA/M", "TONO/R"}));
}

// What the page of several articles' breakdowns loads for each is what the
// article's own load gives, even where one article's last breakdown has the
// number of the next one's first: values, stock rows and prices alike.
TEST_F(ConjuntoDesglosesTest, APageLoadsEachArticleAsItsOwnLoadDoes) {
  ArticuloConTallaYTono("CAM2");
  ArticuloConTallaYTono("CAM3");
  GuardarDesglose("CAM", 1, "S", "R", {"01", "02"});
  GuardarDesglose("CAM", 2, "M", "A");
  // CAM ends with number 2 and CAM2 begins with it, so a reader that watched just the number would
  // run the two together.
  GuardarDesglose("CAM2", 2, "M", "V", {"02"});
  GuardarDesglose("CAM2", 3, "S", "A");
  Exec("UPDATE DESGLOSE SET TARIFA1 = 7 WHERE ARTICULO_ = 'CAM2' AND DESGLOSE_ = 2");
  // "número:valores:almacén/stock/mín/máx…:tarifa" of each breakdown.
  const auto todo = [](const TConjuntoDesgloses& set) {
    std::vector<std::string> texto = Contenido(set);
    for (int i = 0; i < set.GetCount(); ++i) {
      const TDesglose& d = set.GetItem(i);
      for (int k = 0; k < d.Stocks().GetCount(); ++k) {
        const TStock& s = d.GetStock(k);
        // Contenido gives one text per breakdown in set order, so index i names the same breakdown
        // in both.
        texto[static_cast<std::size_t>(i)] += ":" + s.GetCodigoAlmacen() + "/" + std::to_string(s.Datos().Stock) + "/" +
                                              std::to_string(s.Datos().ExMin) + "/" + std::to_string(s.Datos().ExMax);
      }
      texto[static_cast<std::size_t>(i)] += ":" + std::to_string(d.Datos().Tarifa1);
      EXPECT_EQ(d.GetArticulo(), set.GetArticulo());
    }
    return texto;
  };
  const auto cargar = [](ArticuloConObjetos& ao, const std::string& codigo) {
    ao.articulo.Datos().Articulo = codigo;
    ao.articulo.CargarPropiedades(Query());
    return &ao.articulo.GetDesgloses();
  };

  // Three articles fit in a single query, which is then read once from front to back.
  std::vector<TConsulta> consultas = TConjuntoDesgloses::ConsultasPagina({"CAM", "CAM2", "CAM3"});
  ASSERT_EQ(consultas.size(), 1u);
  // A second query on the same transaction, so it sees the rows written there and stays open while
  // Query() serves the loads compared with it.
  TIBQuery pagina(Query().Database(), Query().Transaction());
  consultas.front().Abrir(pagina);
  for (const std::string codigo : {"CAM", "CAM2", "CAM3"}) {
    SCOPED_TRACE(codigo);
    ArticuloConObjetos propia, dePagina;
    TConjuntoDesgloses* esperado = cargar(propia, codigo);
    esperado->Cargar(Query(), true);
    TConjuntoDesgloses* leido = cargar(dePagina, codigo);
    // The cursor must rest on the first row of this article. CAM3 has no breakdowns, so the cursor
    // is at its end, and Eof is asked before the field is read.
    const bool tiene = !pagina.Eof() && pagina.FieldByName("ARTICULO_").AsString() == codigo;
    // Reads this article's rows and leaves the cursor on the next article's first one, so the
    // articles must be visited in the order of the rows. Null stands for no rows and gives an
    // empty set.
    leido->CargarDeFilas(tiene ? &pagina : nullptr);
    EXPECT_EQ(todo(*leido), todo(*esperado));
    for (int i = 0; i < leido->GetCount(); ++i) ExpectFlags(leido->GetItem(i), {false, false, true}, "read");
  }
  EXPECT_TRUE(pagina.Eof()) << "every row belongs to one of them";
}

}  // namespace
