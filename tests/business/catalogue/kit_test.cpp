/*
 * Checks kits, which are articles made of other articles with a factor each: packs, combined
 * articles and, in part, vouchers. A kit has a header, an article of its own and a list of
 * component articles, and the tests follow these three through load, cost, insert, update, delete
 * and copy. The names and prices stored in the header and in ARTICULO differ on purpose, so that
 * each check shows which source won. Copies are compared through text portraits of every part of a
 * kit, built by the free functions in the middle. Combined articles come last, with a fixture that
 * adds a base article and properties.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "business/catalogue/almacen.h"
#include "business/catalogue/bono.h"
#include "business/catalogue/combinado.h"
#include "business/catalogue/familia.h"
#include "business/catalogue/iva.h"
#include "business/catalogue/magnitud.h"
#include "business/catalogue/pack.h"
#include "business/catalogue/subfamilia.h"
#include "business/core/declaracion.h"
#include "business/documents/articulos_pagina.h"
#include "business/parties/proveedor.h"
#include "business/pricing/tasa.h"
#include "platform/db/ib_statement.h"
#include "platform/db/valor_campo.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/number_text.h"
#include "tests/business/catalogue/base_datos_catalogo.h"
#include "tests/support/manual_clock.h"

namespace {

class KitTest : public BaseDatosCatalogo {
 protected:
  // The three articles differ in what the tests need: costs of 2.5, 1 and none, stock flags S, s
  // and N, and VAT only on the first.
  void SetUp() override {
    BaseDatosCatalogo::SetUp();
    Exec("INSERT INTO IVA (IVA_, IVA, REC) VALUES (21, 21, 5.2)");
    Exec("INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('K1', 'Almacén kits')");
    Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, PRECIOCOSTE, AFECTA_STOCK) "
         "VALUES ('TORNILLO', 'Tornillo', 21, 2.5, 'S')");
    Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, PRECIOCOSTE, AFECTA_STOCK) VALUES ('TUERCA', 'Tuerca', 1, 's')");
    Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, AFECTA_STOCK) VALUES ('ARANDELA', 'Arandela', 'N')");
  }

  // A stored pack (with its own ARTICULO row) and its component rows.
  static void GuardarPack(const std::string& pack, std::initializer_list<std::pair<const char*, double>> componentes) {
    // The article row has another name than the pack row, so a test can see which one is used. The
    // 30 in TARIFA1 is what GetPrecio later returns.
    Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, TARIFA1) VALUES ('" + pack + "', 'Nombre en ARTICULO', 30)");
    Exec("INSERT INTO PACK (PACK_, NOMBRE) VALUES ('" + pack + "', 'Pack ferretería')");
    for (const auto& [articulo, factor] : componentes)
      Exec("INSERT INTO ARTPACK (PACK_, ARTICULO_, FACTOR) VALUES ('" + pack + "', '" + articulo + "', " +
           std::to_string(factor) + ")");
  }
};

TEST_F(KitTest, PackLoadsItsArticleThenHeaderAndComponents) {
  GuardarPack("PK1", {{"TORNILLO", 2}, {"TUERCA", 3}});
  Exec("INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('PK1', 'K1', 7)");
  TPack p;
  p.SetArticulo("PK1");
  ASSERT_TRUE(p.Existe(Query()));
  // The result counts the joined rows, here one for each of the two components.
  EXPECT_EQ(p.Consultar(Query()), 2);
  ExpectFlags(p, {false, false, true}, "loaded");
  EXPECT_EQ(p.GetDescripcion(), "Pack ferretería");
  // The pack's name wins over the article's; prices and stock rows are the article's.
  EXPECT_EQ(p.GetArticulo().Datos().Nombre, "Pack ferretería");
  EXPECT_EQ(p.GetPrecio(), 30);
  ASSERT_EQ(p.GetArticulo().Almacenes().GetCount(), 1);
  EXPECT_EQ(p.GetArticulo().Almacenes().GetItem(0).Datos().Stock, 7);
  EXPECT_EQ(ComponentesKit(p), "TORNILLOx2 TUERCAx3");
  const TArticulo& tornillo = ComponenteKit(p, "TORNILLO");
  EXPECT_EQ(tornillo.Datos().Nombre, "Tornillo");
  EXPECT_EQ(tornillo.Datos().PrecioCoste, 2.5);
  EXPECT_EQ(tornillo.GetIva()->Datos().PorIva, 21);
  // If the components shared classification objects, a change to one would show in the other.
  EXPECT_NE(tornillo.GetSubFamilia(), ComponenteKit(p, "TUERCA").GetSubFamilia());  // each owns its objects
}

TEST_F(KitTest, PackLoadEdgeCases) {
  GuardarPack("VACIO", {});
  struct Caso {
    const char* codigo;
    bool existe;
    int filas;
    const char* nombre;  // after the load, from a kit named "Antes" with one component
  };
  // The result is not the number of components: the empty pack returns 1 because its header still
  // gives a row. A code with no pack returns 0, keeps the name and drops the components, and an
  // overlong code behaves the same way and does not raise.
  const Caso casos[] = {
      {"VACIO", true, 1, "Pack ferretería"},  // one joined row with a null component
      {"NOHAY", false, 0, "Antes"},           // header kept, components dropped
      {"CODIGO-DEMASIADO-LARGO", false, 0, "Antes"},
  };
  for (const Caso& c : casos) {
    TPack p;
    p.SetArticulo(c.codigo);
    // The name and the component are set before the load so that the checks can tell what it
    // replaces, keeps or drops.
    p.SetNombre("Antes");
    p.AgregarComponente().Datos().Articulo = "TORNILLO";
    EXPECT_EQ(p.Existe(Query()), c.existe) << c.codigo;
    EXPECT_EQ(p.Consultar(Query()), c.filas) << c.codigo;
    EXPECT_EQ(p.DatosKit().Nombre, c.nombre) << c.codigo;
    EXPECT_EQ(p.GetCountComponentes(), 0) << c.codigo;
  }
}

TEST_F(KitTest, LightLoadListsStoredComponentsWithTheirStockFlag) {
  // The rows go in out of code order, so the sorted result must come from the load. Of the four,
  // BORRADO is left out because it has no article row.
  GuardarPack("PK1", {{"TUERCA", 3}, {"TORNILLO", 2}, {"ARANDELA", 1}, {"BORRADO", 4}});
  TPack p;
  p.SetArticulo("PK1");
  p.SetNombre("Sin cambiar");
  EXPECT_EQ(p.CargarComponentes(Query()), 3);  // BORRADO has no ARTICULO row
  EXPECT_EQ(ComponentesKit(p), "ARANDELAx1 TORNILLOx2 TUERCAx3");
  EXPECT_EQ(p.GetComponente(0).Datos().Articulo, "ARANDELA");  // in code order
  // Only 'S' moves stock ('s' does not).
  EXPECT_FALSE(p.GetComponente(0).Datos().AfectaStock);
  EXPECT_TRUE(p.GetComponente(1).Datos().AfectaStock);
  EXPECT_FALSE(p.GetComponente(2).Datos().AfectaStock);
  EXPECT_EQ(p.GetComponente(1).Datos().Nombre, "");  // code, factor and flag only
  EXPECT_EQ(p.DatosKit().Nombre, "Sin cambiar");
}

TEST_F(KitTest, CostIsTheSumOfComponentCostsTimesFactors) {
  TPack p;
  EXPECT_EQ(p.CalcularCoste(), 0);
  TArticulo& a = p.AgregarComponente();
  a.Datos().PrecioCoste = 2.5;
  a.Datos().Factor = 2;
  TArticulo& b = p.AgregarComponente();
  b.Datos().PrecioCoste = 1;
  b.Datos().Factor = 3;
  // The sum is 2.5 x 2 + 1 x 3 = 8. The call also stores it as the cost of the kit's own article,
  // so it is more than a query.
  EXPECT_EQ(p.CalcularCoste(), 8);
  EXPECT_EQ(p.GetArticulo().Datos().PrecioCoste, 8);
}

TEST_F(KitTest, EachKindClearsItsArticleToItsDefaults) {
  TPack pack;
  TCombinado combinado;
  TBono bono;
  struct Caso {
    TKit* kit;
    const char *familia, *subfamilia;
    int iva;
  };
  // A pack goes back to family PAC, subfamily PACK and VAT 21, a combined article to COM, COMB and
  // 10, and a voucher to no family and VAT 21.
  const Caso casos[] = {{&pack, "PAC", "PACK", 21}, {&combinado, "COM", "COMB", 10}, {&bono, "", "", 21}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.familia);
    TKit& k = *c.kit;
    ExpectFlags(k, {true, false, false}, "built");
    k.SetArticulo("X1");
    k.SetNombre("Algo");
    k.SetPrecio(4);
    k.AgregarComponente();
    // Putting in a foreign family shows that Limpiar restores the default of the kind and does not
    // merely leave it alone.
    k.GetArticulo().GetFamilia()->Datos().Familia = "OTR";
    k.Limpiar();
    ExpectFlags(k, {true, false, false}, "cleared");
    const TArticulo& a = k.GetArticulo();
    EXPECT_EQ(k.DatosKit().Codigo, "");
    EXPECT_EQ(a.Datos().Articulo, "");
    EXPECT_EQ(a.Datos().Nombre, "");
    EXPECT_EQ(k.GetPrecio(), 0);
    EXPECT_EQ(k.GetCountComponentes(), 0);
    EXPECT_EQ(a.GetFamilia()->Datos().Familia, c.familia);
    // The subfamily must point to the very family object that the article holds, not to an equal
    // one; otherwise a change to one would miss the other.
    EXPECT_EQ(a.GetSubFamilia()->GetFamilia(), a.GetFamilia());
    EXPECT_EQ(a.GetSubFamilia()->Datos().SubFamilia, c.subfamilia);
    EXPECT_EQ(a.GetIva()->Datos().Iva, c.iva);
    EXPECT_EQ(a.GetIvaCompra().Datos().Iva, c.iva);
    EXPECT_EQ(a.GetMagnitud()->Datos().Magnitud, "U");
  }
}

TEST_F(KitTest, HeaderReadTakesCodeAndNameIntoTheKitAlone) {
  GuardarPack("PK1", {});
  Exec("INSERT INTO BONO (BONO_, NOMBRE, DIASCADUCIDAD) VALUES ('B1', 'Bono', 30)");
  Exec("INSERT INTO COMBINADO (COMBINADO_, NOMBRE) VALUES ('C1', 'Combinado')");
  TPack pack;
  TBono bono;
  TCombinado combinado;
  struct Caso {
    TKit* kit;
    const char *select, *codigo, *nombre;
    bool cargado;
  };
  // The selects have no WHERE and the first row is the one read, so each table must hold just the
  // row stored above. Only the combined article marks itself as loaded after a header read.
  const Caso casos[] = {{&pack, "SELECT * FROM PACK", "PK1", "Pack ferretería", false},
                        {&bono, "SELECT * FROM BONO", "B1", "Bono", false},
                        {&combinado, "SELECT * FROM COMBINADO", "C1", "Combinado", true}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.select);
    // The old code and name must survive in the kit's article, since LeerCabecera fills the header
    // and leaves the article to the caller.
    c.kit->SetArticulo("ANTES");
    c.kit->SetNombre("Antes");
    Query().Close();
    Query().SQL().SetText(c.select);
    Query().Open();
    c.kit->LeerCabecera(Query());
    Query().Close();
    EXPECT_EQ(c.kit->DatosKit().Codigo, c.codigo);
    EXPECT_EQ(c.kit->GetDescripcion(), c.nombre);
    EXPECT_EQ(c.kit->GetArticulo().Datos().Articulo, "ANTES");
    EXPECT_EQ(c.kit->GetArticulo().Datos().Nombre, "Antes");
    EXPECT_EQ(c.kit->GetCargado(), c.cargado);
  }
  EXPECT_EQ(bono.Datos().DiasCaducidad, 30);
}

TEST_F(KitTest, CodeSettersAndDescription) {
  TPack p;
  p.SetArticulo("PK9");
  p.SetCodigo(TVariant(std::string("OTRO")));
  EXPECT_EQ(p.GetCodigo().AsString(), "OTRO");
  EXPECT_EQ(p.GetArticulo().Datos().Articulo, "PK9");  // SetCodigo leaves the article
  // SetNombre changes the header and the article together, while SetCodigo changes the header
  // alone. Use SetArticulo when the article's code has to change.
  p.SetNombre("Caja");
  EXPECT_EQ(p.GetDescripcion(), "Caja");
  EXPECT_EQ(p.GetArticulo().Datos().Nombre, "Caja");
}

TEST_F(KitTest, PackInsertStoresAMissingArticleAndLeavesAStoredOne) {
  // The first pass has no article row for the pack and the second has one, which the insert must
  // not overwrite.
  for (const bool articuloGuardado : {false, true}) {
    SCOPED_TRACE(articuloGuardado);
    const std::string codigo = articuloGuardado ? "PKB" : "PKA";
    if (articuloGuardado)
      Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, PRECIOCOSTE) VALUES ('PKB', 'Ya estaba', 99)");
    TPack p;
    p.SetArticulo(codigo);
    p.SetNombre("Pack nuevo");
    p.SetPrecio(12);
    TArticulo& t = p.AgregarComponente();
    t.Datos().Articulo = "TORNILLO";
    t.Datos().PrecioCoste = 2.5;
    t.Datos().Factor = 2;
    TArticulo& u = p.AgregarComponente();
    u.Datos().Articulo = "TUERCA";
    u.Datos().PrecioCoste = 1;
    u.Datos().Factor = 3;
    EXPECT_EQ(p.Insertar(Sql()), 1);
    ExpectFlags(p, {false, false, false}, "inserted");
    EXPECT_EQ(p.GetArticulo().Datos().PrecioCoste, 8);  // recomputed either way
    EXPECT_EQ(Fila("SELECT NOMBRE FROM PACK WHERE PACK_ = '" + codigo + "'"), "Pack nuevo");
    EXPECT_EQ(Filas("SELECT ARTICULO_, FACTOR FROM ARTPACK WHERE PACK_ = '" + codigo + "' ORDER BY ARTICULO_"),
              (std::vector<std::string>{"TORNILLO/2", "TUERCA/3"}));
    const std::string articulo = Fila("SELECT NOMBRE, PRECIOCOSTE, TARIFA1, FAMILIA_, SUBFAMILIA_, IVA_, IVACOMPRA_, "
                                      "MAGNITUD_ FROM ARTICULO WHERE ARTICULO_ = '" + codigo + "'");
    // The new row takes its name and price from the kit, its cost from the components (8), and
    // family, VAT and unit from the defaults of a pack. The row that already existed keeps its
    // cost of 99 and its empty fields, although the object in memory has the recomputed 8.
    EXPECT_EQ(articulo, articuloGuardado ? "Ya estaba/99/0/<null>/<null>/<null>/<null>/<null>"
                                         : "Pack nuevo/8/12/PAC/PACK/21/21/U");
  }
}

TEST_F(KitTest, PackUpdateRewritesArticleAndComponentsButNotStock) {
  GuardarPack("PK1", {{"TORNILLO", 2}, {"TUERCA", 3}});
  Exec("INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('PK1', 'K1', 7)");
  TPack p;
  p.SetArticulo("PK1");
  ASSERT_EQ(p.Consultar(Query()), 2);
  p.SetNombre("Pack renombrado");
  p.SetPrecio(40);
  // This change must not reach the table: updating a pack leaves the stored stock at 7.
  p.GetArticulo().Almacenes().GetItem(0).Datos().Stock = 100;
  ComponenteKit(p, "TUERCA").Datos().Factor = 5;
  p.AgregarComponente().Datos().Articulo = "ARANDELA";
  EXPECT_EQ(p.Modificar(Sql()), 1);
  ExpectFlags(p, {false, false, true}, "updated");
  EXPECT_EQ(Fila("SELECT NOMBRE FROM PACK WHERE PACK_ = 'PK1'"), "Pack renombrado");
  // The cost is worked out again: 2.5 x 2 + 1 x 5 = 10. The added component contributes 0, because
  // only its code was set, and it is stored with the default factor of 1.
  EXPECT_EQ(Fila("SELECT NOMBRE, TARIFA1, PRECIOCOSTE FROM ARTICULO WHERE ARTICULO_ = 'PK1'"), "Pack renombrado/40/10");
  EXPECT_EQ(Valor("SELECT STOCK FROM ARTALMACEN WHERE ARTICULO_ = 'PK1'"), "7");
  EXPECT_EQ(Filas("SELECT ARTICULO_, FACTOR FROM ARTPACK WHERE PACK_ = 'PK1' ORDER BY ARTICULO_"),
            (std::vector<std::string>{"ARANDELA/1", "TORNILLO/2", "TUERCA/5"}));
}

TEST_F(KitTest, PackDeleteRemovesComponentRowsAndKeepsTheArticle) {
  GuardarPack("PK1", {{"TORNILLO", 2}, {"TUERCA", 3}});
  // A second pack with a shared component shows that the delete goes by pack code and not by
  // article.
  GuardarPack("PK2", {{"TORNILLO", 1}});
  TPack p;
  p.SetArticulo("PK1");
  ASSERT_EQ(p.Consultar(Query()), 2);
  EXPECT_EQ(p.Eliminar(Sql()), 1);
  // The object still counts as loaded after the delete although its components are gone, so the
  // flag does not prove that a row exists.
  ExpectFlags(p, {false, false, true}, "deleted");
  EXPECT_EQ(p.GetCountComponentes(), 0);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM PACK WHERE PACK_ = 'PK1'"), 0);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM ARTPACK WHERE PACK_ = 'PK1'"), 0);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM ARTPACK WHERE PACK_ = 'PK2'"), 1);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM ARTICULO WHERE ARTICULO_ = 'PK1'"), 1);
}

TEST_F(KitTest, CopyIsDeepAndIndependent) {
  GuardarPack("PK1", {{"TORNILLO", 2}, {"TUERCA", 3}});
  TPack origen;
  origen.SetArticulo("PK1");
  ASSERT_EQ(origen.Consultar(Query()), 2);
  auto copia = std::make_unique<TPack>();
  // This component has to disappear: Copiar replaces the list and does not add to it.
  copia->AgregarComponente().Datos().Articulo = "VIEJO";
  copia->Copiar(origen);
  EXPECT_EQ(copia->DatosKit().Codigo, "PK1");
  EXPECT_EQ(copia->GetDescripcion(), "Pack ferretería");
  EXPECT_EQ(copia->GetPrecio(), 30);
  EXPECT_EQ(ComponentesKit(*copia), "TORNILLOx2 TUERCAx3");
  EXPECT_EQ(ComponenteKit(*copia, "TORNILLO").Datos().Nombre, "Tornillo");
  EXPECT_NE(&ComponenteKit(*copia, "TORNILLO"), &ComponenteKit(origen, "TORNILLO"));
  EXPECT_NE(ComponenteKit(*copia, "TORNILLO").GetIva(), ComponenteKit(origen, "TORNILLO").GetIva());
  copia.reset();  // the origin's components outlive the copy
  EXPECT_EQ(ComponenteKit(origen, "TORNILLO").GetIva()->Datos().PorIva, 21);
}

// Every value an article holds as the record declarations write them: its own
// columns, its classification objects, purchase VAT, brand, fee, stock rows,
// properties and breakdowns; a missing object shows as "-".
std::string Registro(const TObjetoGestion* o) {
  // Optional parts such as the supplier may be null, and a dash lets them stay in the portrait.
  if (o == nullptr) return "-";
  std::string s;
  // Goes through the declared columns and adds "name=value;" for each. Columns without a write
  // function are skipped, so a value held only in such a column has to be added by the caller.
  // NULL is spelled out, which keeps it distinct from empty text.
  for (const TColumna& c : o->Declaracion().Columnas()) {
    if (!c.escribir) continue;
    const TValorCampo v = c.escribir(*o);
    s += c.nombre + "=" + (std::holds_alternative<std::monostate>(v) ? "NULL" : TextoDeValor(v)) + ";";
  }
  return s;
}

// Gives three characters, one for each flag; an object that is only loaded shows as "--C".
std::string Marcas(const TObjetoGestion& o) {
  return std::string(o.GetNuevo() ? "N" : "-") + (o.GetModificado() ? "M" : "-") + (o.GetCargado() ? "C" : "-");
}

// Adds the factors, the price options, the increment, the profile and the flags by hand to the
// declared columns. A new article field that is not among those columns needs a place here, or the
// copy tests will not notice when it is lost. The factors are shown with at most four decimals, so
// smaller differences go unseen.
std::string RetratoArticulo(const TArticulo& a) {
  const TDatosArticulo& d = a.Datos();
  std::string s = Registro(&a) + " factor=" + FormatFloat("0.####", d.Factor) +
                  " compra=" + FormatFloat("0.####", d.FactorCompra) + " marcas=" + Marcas(a) +
                  " opciones=" + std::to_string(d.IvaIncPrecios) + std::to_string(d.IvaIncPreciosCompras) +
                  std::to_string(d.RecIncPrecios) + std::to_string(d.RecIncPreciosCompras) +
                  " inc=" + FormatFloat("0.##", d.IncPrecio) + " perfil=" + d.Perfil;
  // The order is fixed and absent objects still take a place, so equal positions in two portraits
  // mean the same object.
  for (const TObjetoGestion* o : std::initializer_list<const TObjetoGestion*>{
           a.GetSubFamilia(), a.GetFamilia(), a.GetMagnitud(), a.GetIva(), a.GetProveedor(), &a.GetIvaCompra(),
           &a.GetMarca(), a.GetTasa()})
    s += " | " + Registro(o);
  for (const auto& fila : a.Almacenes()) s += " | almacen " + Registro(fila.get());
  for (int i = 0; i < a.GetPropiedades().GetCount(); ++i) s += " | propiedad " + Registro(&a.GetPropiedades().GetItem(i));
  for (int i = 0; i < a.GetDesgloses().GetCount(); ++i) s += " | desglose " + Registro(&a.GetDesgloses().GetItem(i));
  return s;
}

// Part 0 is the header with its flags, part 1 the kit's own article, and the components follow
// from part 2 in list order. The number at the start of a reported difference is this index.
std::vector<std::string> RetratoKit(const TKit& k) {
  std::vector<std::string> r{k.DatosKit().Codigo + "/" + k.DatosKit().Nombre + " " + Marcas(k),
                             RetratoArticulo(k.GetArticulo())};
  for (int i = 0; i < k.GetCountComponentes(); ++i) r.push_back(RetratoArticulo(k.GetComponente(i)));
  return r;
}

// The values of `a` that `b` does not hold, value by value.
std::vector<std::string> Diferencias(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  // Cuts a part at semicolons and spaces: "a=1;b=2;" gives a=1, b=2 and an empty last piece. Runs
  // of separators count as one. A name with a space becomes several pieces, which does no harm as
  // both sides are cut alike.
  const auto valores = [](const std::string& parte) {
    std::vector<std::string> v{""};
    for (const char ch : parte) {
      if (ch != ';' && ch != ' ') v.back() += ch;
      else if (!v.back().empty()) v.emplace_back();
    }
    return v;
  };
  std::vector<std::string> d;
  // A different number of parts is reported on its own, and the parts that both sides have are
  // still compared.
  if (a.size() != b.size()) d.push_back(std::to_string(a.size()) + " != " + std::to_string(b.size()) + " parts");
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    const std::vector<std::string> va = valores(a[i]), vb = valores(b[i]);
    for (std::size_t j = 0; j < std::max(va.size(), vb.size()); ++j) {
      // The shorter side is filled up with empty text. The comparison goes by position, so one
      // extra piece can make those after it differ too; the first difference reported is the one
      // to look at.
      const std::string x = j < va.size() ? va[j] : "", y = j < vb.size() ? vb[j] : "";
      if (x != y) d.push_back(std::to_string(i) + ": " + x + " != " + y);
    }
  }
  return d;
}

// Components with a factor of their own in the article (FACTOR 6 and 4) and in
// the pack, each with unit, family, subfamily, supplier, VAT and stock rows.
TEST_F(KitTest, CopyHoldsEveryComponentValueAndSharesNothingWithItsSource) {
  Exec("INSERT INTO MAGNITUD (MAGNITUD_, DESCRIPCION, PORCAJAS) VALUES ('KJ', 'Cajas', 'S')");
  Exec("INSERT INTO FAMILIA VALUES ('KFE', 'Ferreteria', '700', '600')");
  Exec("INSERT INTO SUBFAMILIA VALUES ('KTOR', 'KFE', 'Tornilleria', '7001', '6001', NULL)");
  Exec("INSERT INTO PROVEEDOR (PROVEEDOR_, NOMBRE) VALUES ('KP1', 'Suministros')");
  // The article's own factor of 6 differs from the 2.5 in the pack, so a copy that took the wrong
  // one would be seen.
  Exec("UPDATE ARTICULO SET MAGNITUD_ = 'KJ', FAMILIA_ = 'KFE', SUBFAMILIA_ = 'KTOR', PROVEEDOR_ = 'KP1', "
       "FACTOR = 6, FACTORCOMPRA = 12, TARIFA1 = 4.5, PRECIOCOSTE = 2.25 WHERE ARTICULO_ = 'TORNILLO'");
  Exec("UPDATE ARTICULO SET FACTOR = 4, IVA_ = 21 WHERE ARTICULO_ = 'TUERCA'");
  Exec("INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('PK1', 'K1', 7)");
  GuardarPack("PK1", {{"TORNILLO", 2.5}, {"TUERCA", 3}, {"ARANDELA", 0.25}});
  // With no WHERE this reaches every article, including the pack's own row, which is why it must
  // follow GuardarPack.
  Exec("UPDATE ARTICULO SET FECHAALTA = '2030-01-02 10:00:00', FONTNAME = 'Arial', FONTSIZE = 7, FONTSTYLE = 1");

  TPack origen;
  origen.SetArticulo("PK1");
  ASSERT_EQ(origen.Consultar(Query()), 3);
  // The portrait is text taken before any copy is made, so later damage to the source cannot
  // change what it is compared with.
  const std::vector<std::string> retrato = RetratoKit(origen);
  // Two missing units would both show as a dash and compare as equal. These checks make sure that
  // there is a unit to copy.
  ASSERT_NE(ComponenteKit(origen, "TORNILLO").GetMagnitud(), nullptr);
  ASSERT_EQ(ComponenteKit(origen, "TORNILLO").GetMagnitud()->Datos().Magnitud, "KJ");

  // The second pass copies over a pack that was already loaded, where leftovers of its old article
  // or component could survive.
  for (const bool sobreOtra : {false, true}) {
    SCOPED_TRACE(sobreOtra ? "over a loaded pack" : "into a new pack");
    auto copia = std::make_unique<TPack>();
    if (sobreOtra) {
      GuardarPack("PK2", {{"TUERCA", 9}});
      copia->SetArticulo("PK2");
      ASSERT_EQ(copia->Consultar(Query()), 1);
      Exec("DELETE FROM ARTPACK WHERE PACK_ = 'PK2'");
      Exec("DELETE FROM PACK WHERE PACK_ = 'PK2'");
      Exec("DELETE FROM ARTICULO WHERE ARTICULO_ = 'PK2'");
    }
    copia->Copiar(origen);
    EXPECT_EQ(Diferencias(RetratoKit(*copia), retrato), std::vector<std::string>{});

    // A change to the copy, its objects or its rows leaves the source as loaded.
    TArticulo& tornillo = ComponenteKit(*copia, "TORNILLO");
    // Each change hits an object that a shallow copy would share: the component itself, its unit,
    // subfamily, family, VAT and supplier, then a stock row of the pack's article and the
    // component list.
    tornillo.Datos().Factor = 99;
    tornillo.Datos().Nombre = "Otro";
    tornillo.GetMagnitud()->Datos().Magnitud = "XX";
    tornillo.GetSubFamilia()->Datos().SubFamilia = "XXXX";
    tornillo.GetFamilia()->Datos().Familia = "XXX";
    tornillo.GetIva()->Datos().PorIva = 99;
    tornillo.GetProveedor()->Datos().Proveedor = "XX";
    copia->GetArticulo().Almacenes().GetItem(0).Datos().Stock = 99;
    copia->AgregarComponente().Datos().Articulo = "EXTRA";
    EXPECT_EQ(Diferencias(RetratoKit(origen), retrato), std::vector<std::string>{});
    // With the copy destroyed, the source is read once more; an object owned by both would be gone
    // by now.
    copia.reset();
    EXPECT_EQ(Diferencias(RetratoKit(origen), retrato), std::vector<std::string>{});
  }
}

// A page of lines loads a pack once; each line's pack is a copy of its own that
// answers as the line's own load.
TEST_F(KitTest, APageLoadsEachPackOnceAndGivesEachLineItsOwnCopy) {
  TManualClock reloj;  // the kit article keeps the moment it was built
  // The manual clock is not moved, so kits built at different points of the test carry the same
  // moment and their portraits can match. The clock is declared before the scope that refers to it
  // and so outlives it.
  TAmbitoReloj ambito{reloj};
  GuardarPack("PK1", {{"TORNILLO", 2.5}, {"TUERCA", 3}});
  TPack propia;
  propia.SetArticulo("PK1");
  ASSERT_EQ(propia.Consultar(Query()), 2);
  const std::vector<std::string> retrato = RetratoKit(propia);

  TArticulosPagina pagina;
  pagina.Precargar(Query(), {"PK1", "TUERCA"});
  const auto primera = pagina.Pack("PK1", Query());
  ASSERT_NE(primera, nullptr);
  EXPECT_EQ(Diferencias(RetratoKit(*primera), retrato), std::vector<std::string>{});
  // The first line's copy is changed before the second is requested. If the page handed out its
  // own pack, the change would show up in the second.
  ComponenteKit(*primera, "TORNILLO").Datos().Factor = 99;
  ComponenteKit(*primera, "TORNILLO").GetIva()->Datos().PorIva = 99;

  // The counter must not move during the next two calls: the second copy comes from memory, and
  // the page already knows that TUERCA is not a pack and answers with null.
  const std::uint64_t antes = SentenciasEjecutadas();
  const auto segunda = pagina.Pack("PK1", Query());
  EXPECT_EQ(pagina.Pack("TUERCA", Query()), nullptr);
  EXPECT_EQ(SentenciasEjecutadas(), antes);
  ASSERT_NE(segunda, nullptr);
  EXPECT_EQ(Diferencias(RetratoKit(*segunda), retrato), std::vector<std::string>{});
}

// Combined articles ----------------------------------------------------------------

class CombinadoTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    PropiedadesTallaYTono();
    // The base price of 99 differs from the 12 used for the combined article, so the tests can
    // tell whose row was read.
    Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, TARIFA1) VALUES ('BASE', 'Camisa base', 99)");
  }
};

TEST_F(CombinadoTest, LoadsItsOwnArticleAndReportsTheBaseCode) {
  Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, TARIFA1) VALUES ('CMB1', 'Camisa M en ARTICULO', 12)");
  Exec("INSERT INTO COMBINADO (COMBINADO_, ARTICULO_, NOMBRE, PROPIEDAD_, VALOR_PROP) "
       "VALUES ('CMB1', 'BASE', 'Camisa talla M', 'TALLA', 'M')");
  Exec("INSERT INTO ARTCOMBINADO (COMBINADO_, ARTICULO_, FACTOR) VALUES ('CMB1', 'TORNILLO', 1)");
  TCombinado c;
  c.SetArticulo("CMB1");
  ASSERT_TRUE(c.Existe(Query()));
  EXPECT_EQ(c.Consultar(Query()), 1);
  ExpectFlags(c, {false, false, true}, "loaded");
  EXPECT_EQ(c.DatosKit().Codigo, "CMB1");
  // The header keeps the code CMB1 while the article reports BASE, yet the price of 12 comes from
  // the ARTICULO row of CMB1. Do not use the article's code to find the row that its price came
  // from.
  EXPECT_EQ(c.GetArticulo().Datos().Articulo, "BASE");
  EXPECT_EQ(c.GetPrecio(), 12);  // the row of its own code
  EXPECT_EQ(c.GetArticulo().Datos().Nombre, "Camisa talla M");
  EXPECT_EQ(c.GetPropiedad().Datos().Propiedad, "TALLA");
  EXPECT_EQ(c.GetValorPropiedad().Datos().Valor, "M");
  EXPECT_EQ(ComponentesKit(c), "TORNILLOx1");

  TCombinado ligero;
  ligero.SetArticulo("CMB1");
  // For a combined article the light load also fills in the base code and the name, whereas for a
  // pack it leaves the name as it was.
  EXPECT_EQ(ligero.CargarComponentes(Query()), 1);
  EXPECT_EQ(ligero.GetArticulo().Datos().Articulo, "BASE");
  EXPECT_EQ(ligero.DatosKit().Nombre, "Camisa talla M");
  EXPECT_TRUE(ligero.GetComponente(0).Datos().AfectaStock);
}

TEST_F(CombinadoTest, InsertStoresPropertyOnlyWithItsValueAndABlankBaseAsNull) {
  struct Caso {
    const char *codigo, *base, *propiedad, *valor;
    const char* cabecera;  // ARTICULO_/PROPIEDAD_/VALOR_PROP
    bool articuloNuevo;
  };
  // Property and value are stored as a pair or not at all: C2 lacks the property and C3 has a
  // blank value, so both columns become NULL. C4 has a blank base, stored as NULL. The last field
  // says whether a new article row is checked under the kit's own code.
  const Caso casos[] = {
      {"C1", "C1", "TALLA", "M", "C1/TALLA/M", true},
      {"C2", "C2", "", "M", "C2/<null>/<null>", true},
      {"C3", "C3", "TALLA", "  ", "C3/<null>/<null>", true},
      {"C4", "  ", "TALLA", "S", "<null>/TALLA/S", false},
      {"C5", "BASE", "", "", "BASE/<null>/<null>", false},  // stored base: untouched
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.codigo);
    TCombinado k;
    k.SetArticulo(c.codigo);
    // SetArticulo has just given the article the kit's code, so the base must be set after it.
    k.GetArticulo().Datos().Articulo = c.base;
    k.SetNombre("Combinación");
    // The insert must replace both this flag and the date below, so they are given values that the
    // stored row may not show.
    k.GetArticulo().Datos().Sincronizado = true;
    k.GetArticulo().Datos().FechaAlta = 1000;  // a 1902 date the insert replaces
    k.GetPropiedad().Datos().Propiedad = c.propiedad;
    k.GetValorPropiedad().Datos().Valor = c.valor;
    k.AgregarComponente().Datos().Articulo = "TUERCA";
    EXPECT_EQ(k.Insertar(Sql()), 1);
    EXPECT_EQ(Fila(std::string("SELECT ARTICULO_, PROPIEDAD_, VALOR_PROP FROM COMBINADO WHERE COMBINADO_ = '") +
                   c.codigo + "'"),
              c.cabecera);
    EXPECT_EQ(Contar(std::string("SELECT COUNT(*) FROM ARTCOMBINADO WHERE COMBINADO_ = '") + c.codigo + "'"), 1);
    if (c.articuloNuevo) {
      // The date is checked as later than yesterday, which still holds if midnight passes during
      // the test. The expected "N/COM/10/1" means not synchronised, family COM, VAT 10 and a
      // recent date.
      EXPECT_EQ(Fila(std::string("SELECT SINCRONIZADO, FAMILIA_, IVA_, IIF(FECHAALTA > CURRENT_DATE - 1, 1, 0) "
                                 "FROM ARTICULO WHERE ARTICULO_ = '") + c.codigo + "'"),
                "N/COM/10/1");
    }
  }
  // BASE was the base of C5 and must come through that insert with its name and price unchanged.
  EXPECT_EQ(Fila("SELECT NOMBRE, TARIFA1 FROM ARTICULO WHERE ARTICULO_ = 'BASE'"), "Camisa base/99");
}

TEST_F(CombinadoTest, UpdateTouchesTheBaseArticleOnlyWhenItIsItsOwnCode) {
  Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, SINCRONIZADO) VALUES ('PROPIO', 'Propio', 'S')");
  Exec("INSERT INTO COMBINADO (COMBINADO_, ARTICULO_, NOMBRE) VALUES ('PROPIO', 'PROPIO', 'Propio')");
  Exec("INSERT INTO COMBINADO (COMBINADO_, ARTICULO_, NOMBRE) VALUES ('AJENO', 'BASE', 'Ajeno')");
  Exec("INSERT INTO ARTCOMBINADO (COMBINADO_, ARTICULO_, FACTOR) VALUES ('AJENO', 'TORNILLO', 1)");
  // PROPIO is its own base, so its article is renamed and marked as not synchronised. AJENO rests
  // on BASE, an article in its own right, and the update must leave it alone.
  for (const char* codigo : {"PROPIO", "AJENO"}) {
    TCombinado k;
    k.SetArticulo(codigo);
    // Only a positive result is asked for, as PROPIO has no components and its header alone gives
    // the row.
    ASSERT_GT(k.Consultar(Query()), 0) << codigo;
    k.SetNombre("Renombrado");
    k.GetPropiedad().Datos().Propiedad = "TONO";
    k.GetValorPropiedad().Datos().Valor = "R";
    // With the list emptied, the update must also delete the stored component of AJENO, which the
    // final count of 0 confirms.
    k.LimpiarComponentes();
    EXPECT_EQ(k.Modificar(Sql()), 1) << codigo;
    ExpectFlags(k, {false, false, true}, codigo);
  }
  EXPECT_EQ(Filas("SELECT COMBINADO_, ARTICULO_, NOMBRE, PROPIEDAD_, VALOR_PROP FROM COMBINADO ORDER BY 1"),
            (std::vector<std::string>{"AJENO/BASE/Renombrado/TONO/R", "PROPIO/PROPIO/Renombrado/TONO/R"}));
  EXPECT_EQ(Fila("SELECT NOMBRE, SINCRONIZADO FROM ARTICULO WHERE ARTICULO_ = 'PROPIO'"), "Renombrado/N");
  EXPECT_EQ(Fila("SELECT NOMBRE, TARIFA1 FROM ARTICULO WHERE ARTICULO_ = 'BASE'"), "Camisa base/99");
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM ARTCOMBINADO"), 0);
}

TEST_F(CombinadoTest, DeleteAndCopy) {
  Exec("INSERT INTO COMBINADO (COMBINADO_, ARTICULO_, NOMBRE, PROPIEDAD_, VALOR_PROP) "
       "VALUES ('CMB1', 'BASE', 'Camisa talla M', 'TALLA', 'M')");
  Exec("INSERT INTO ARTCOMBINADO (COMBINADO_, ARTICULO_, FACTOR) VALUES ('CMB1', 'TORNILLO', 2)");
  TCombinado c;
  c.SetArticulo("CMB1");
  // CMB1 has no article row of its own here, and the load still returns its one component row.
  ASSERT_EQ(c.Consultar(Query()), 1);
  TCombinado copia;
  copia.Copiar(c);
  EXPECT_EQ(copia.GetArticulo().Datos().Articulo, "BASE");
  EXPECT_EQ(copia.GetPropiedad().Datos().Propiedad, "TALLA");
  EXPECT_EQ(copia.GetValorPropiedad().Datos().Valor, "M");
  EXPECT_EQ(ComponentesKit(copia), "TORNILLOx2");
  // The copy needs its own property object, or an edit to one kit would change the other.
  EXPECT_NE(&copia.GetPropiedad(), &c.GetPropiedad());

  EXPECT_EQ(c.Eliminar(Sql()), 1);
  ExpectFlags(c, {false, false, true}, "deleted");
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM COMBINADO"), 0);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM ARTCOMBINADO"), 0);
  // Deleting a combined article removes its header and component rows but not the base, which
  // other combinations may use.
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM ARTICULO WHERE ARTICULO_ = 'BASE'"), 1);
}

}  // namespace
