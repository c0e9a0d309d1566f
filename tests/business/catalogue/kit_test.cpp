#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "business/catalogue/almacen.h"
#include "business/catalogue/bono.h"
#include "business/catalogue/combinado.h"
#include "business/catalogue/familia.h"
#include "business/catalogue/iva.h"
#include "business/catalogue/magnitud.h"
#include "business/catalogue/pack.h"
#include "business/catalogue/subfamilia.h"
#include "tests/business/catalogue/base_datos_catalogo.h"

namespace {

class KitTest : public BaseDatosCatalogo {
 protected:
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
  const Caso casos[] = {
      {"VACIO", true, 1, "Pack ferretería"},  // one joined row with a null component
      {"NOHAY", false, 0, "Antes"},           // header kept, components dropped
      {"CODIGO-DEMASIADO-LARGO", false, 0, "Antes"},
  };
  for (const Caso& c : casos) {
    TPack p;
    p.SetArticulo(c.codigo);
    p.SetNombre("Antes");
    p.AgregarComponente().Datos().Articulo = "TORNILLO";
    EXPECT_EQ(p.Existe(Query()), c.existe) << c.codigo;
    EXPECT_EQ(p.Consultar(Query()), c.filas) << c.codigo;
    EXPECT_EQ(p.DatosKit().Nombre, c.nombre) << c.codigo;
    EXPECT_EQ(p.GetCountComponentes(), 0) << c.codigo;
  }
}

TEST_F(KitTest, LightLoadListsStoredComponentsWithTheirStockFlag) {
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
  const Caso casos[] = {{&pack, "PAC", "PACK", 21}, {&combinado, "COM", "COMB", 10}, {&bono, "", "", 21}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.familia);
    TKit& k = *c.kit;
    ExpectFlags(k, {true, false, false}, "built");
    k.SetArticulo("X1");
    k.SetNombre("Algo");
    k.SetPrecio(4);
    k.AgregarComponente();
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
  const Caso casos[] = {{&pack, "SELECT * FROM PACK", "PK1", "Pack ferretería", false},
                        {&bono, "SELECT * FROM BONO", "B1", "Bono", false},
                        {&combinado, "SELECT * FROM COMBINADO", "C1", "Combinado", true}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.select);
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
  p.SetNombre("Caja");
  EXPECT_EQ(p.GetDescripcion(), "Caja");
  EXPECT_EQ(p.GetArticulo().Datos().Nombre, "Caja");
}

TEST_F(KitTest, PackInsertStoresAMissingArticleAndLeavesAStoredOne) {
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
  p.GetArticulo().Almacenes().GetItem(0).Datos().Stock = 100;
  ComponenteKit(p, "TUERCA").Datos().Factor = 5;
  p.AgregarComponente().Datos().Articulo = "ARANDELA";
  EXPECT_EQ(p.Modificar(Sql()), 1);
  ExpectFlags(p, {false, false, true}, "updated");
  EXPECT_EQ(Fila("SELECT NOMBRE FROM PACK WHERE PACK_ = 'PK1'"), "Pack renombrado");
  EXPECT_EQ(Fila("SELECT NOMBRE, TARIFA1, PRECIOCOSTE FROM ARTICULO WHERE ARTICULO_ = 'PK1'"), "Pack renombrado/40/10");
  EXPECT_EQ(Valor("SELECT STOCK FROM ARTALMACEN WHERE ARTICULO_ = 'PK1'"), "7");
  EXPECT_EQ(Filas("SELECT ARTICULO_, FACTOR FROM ARTPACK WHERE PACK_ = 'PK1' ORDER BY ARTICULO_"),
            (std::vector<std::string>{"ARANDELA/1", "TORNILLO/2", "TUERCA/5"}));
}

TEST_F(KitTest, PackDeleteRemovesComponentRowsAndKeepsTheArticle) {
  GuardarPack("PK1", {{"TORNILLO", 2}, {"TUERCA", 3}});
  GuardarPack("PK2", {{"TORNILLO", 1}});
  TPack p;
  p.SetArticulo("PK1");
  ASSERT_EQ(p.Consultar(Query()), 2);
  EXPECT_EQ(p.Eliminar(Sql()), 1);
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

// Combined articles ----------------------------------------------------------------

class CombinadoTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    PropiedadesTallaYTono();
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
  EXPECT_EQ(c.GetArticulo().Datos().Articulo, "BASE");
  EXPECT_EQ(c.GetPrecio(), 12);  // the row of its own code
  EXPECT_EQ(c.GetArticulo().Datos().Nombre, "Camisa talla M");
  EXPECT_EQ(c.GetPropiedad().Datos().Propiedad, "TALLA");
  EXPECT_EQ(c.GetValorPropiedad().Datos().Valor, "M");
  EXPECT_EQ(ComponentesKit(c), "TORNILLOx1");

  TCombinado ligero;
  ligero.SetArticulo("CMB1");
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
    k.GetArticulo().Datos().Articulo = c.base;
    k.SetNombre("Combinación");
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
      EXPECT_EQ(Fila(std::string("SELECT SINCRONIZADO, FAMILIA_, IVA_, IIF(FECHAALTA > CURRENT_DATE - 1, 1, 0) "
                                 "FROM ARTICULO WHERE ARTICULO_ = '") + c.codigo + "'"),
                "N/COM/10/1");
    }
  }
  EXPECT_EQ(Fila("SELECT NOMBRE, TARIFA1 FROM ARTICULO WHERE ARTICULO_ = 'BASE'"), "Camisa base/99");
}

TEST_F(CombinadoTest, UpdateTouchesTheBaseArticleOnlyWhenItIsItsOwnCode) {
  Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, SINCRONIZADO) VALUES ('PROPIO', 'Propio', 'S')");
  Exec("INSERT INTO COMBINADO (COMBINADO_, ARTICULO_, NOMBRE) VALUES ('PROPIO', 'PROPIO', 'Propio')");
  Exec("INSERT INTO COMBINADO (COMBINADO_, ARTICULO_, NOMBRE) VALUES ('AJENO', 'BASE', 'Ajeno')");
  Exec("INSERT INTO ARTCOMBINADO (COMBINADO_, ARTICULO_, FACTOR) VALUES ('AJENO', 'TORNILLO', 1)");
  for (const char* codigo : {"PROPIO", "AJENO"}) {
    TCombinado k;
    k.SetArticulo(codigo);
    ASSERT_GT(k.Consultar(Query()), 0) << codigo;
    k.SetNombre("Renombrado");
    k.GetPropiedad().Datos().Propiedad = "TONO";
    k.GetValorPropiedad().Datos().Valor = "R";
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
  ASSERT_EQ(c.Consultar(Query()), 1);
  TCombinado copia;
  copia.Copiar(c);
  EXPECT_EQ(copia.GetArticulo().Datos().Articulo, "BASE");
  EXPECT_EQ(copia.GetPropiedad().Datos().Propiedad, "TALLA");
  EXPECT_EQ(copia.GetValorPropiedad().Datos().Valor, "M");
  EXPECT_EQ(ComponentesKit(copia), "TORNILLOx2");
  EXPECT_NE(&copia.GetPropiedad(), &c.GetPropiedad());

  EXPECT_EQ(c.Eliminar(Sql()), 1);
  ExpectFlags(c, {false, false, true}, "deleted");
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM COMBINADO"), 0);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM ARTCOMBINADO"), 0);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM ARTICULO WHERE ARTICULO_ = 'BASE'"), 1);
}

}  // namespace
