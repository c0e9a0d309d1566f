// Set menus and their courses in a company database made by erp/.
#include "business/catalogue/menu_tpv.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "business/catalogue/familia.h"
#include "business/catalogue/magnitud.h"
#include "business/catalogue/subfamilia.h"
#include "business/core/bloqueo.h"
#include "tests/business/empresa_test.h"

namespace {

// Builds small set menus in memory and drives them through costing, copying, clearing, saving,
// loading and deleting, then compares the objects with rows read straight from the tables. The
// tests named GrupoTest need no database, while those on the fixture get connection, queries and
// transactions from its base. Both kinds share one sample menu, whose builder can store each
// dish's article before adding the dish. The two last tests commit their data so that it outlives
// a rollback, and so must delete it themselves before they end.
struct TPlato {
  const char* codigo;
  double coste;
  double cantidad;
};

class MenuTPVTest : public TEmpresaTest {
 protected:
  // Static so that it can be handed to the menu builder as a plain function. Only the article row
  // is written; the quantity belongs to the dish row, which saving the menu creates.
  static void Articulo(const TPlato& p) {
    Exec(std::string("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, PRECIOCOSTE) VALUES ('") + p.codigo + "', 'Plato " +
         p.codigo + "', " + std::to_string(p.coste) + ")");
  }
};

TArticulo& Plato(TGrupo& grupo, const TPlato& p) {
  TArticulo& a = grupo.NuevoArticulo();
  a.Datos().Articulo = p.codigo;
  a.Datos().Nombre = std::string("Plato ") + p.codigo;
  a.Datos().PrecioCoste = p.coste;
  a.Datos().Cantidad = p.cantidad;
  // The price increment and the order are the same for every dish, so the stored rows can be
  // checked for INCPRECIO 0.5 and MORDART 3 throughout.
  a.Datos().IncPrecio = 0.5;
  a.Datos().OrdArt = 3;
  return a;
}

// Menu MD1: "Primeros" of three dishes (cost x quantity 2, 4 and 3) and "Segundos"
// of two (6 and 6).
std::unique_ptr<TMenuTPV> Menu(const std::function<void(const TPlato&)>& guardar = {}) {
  const std::vector<std::vector<TPlato>> cursos = {{{"P1", 2, 1}, {"P2", 2, 2}, {"P3", 3, 1}},
                                                   {{"S1", 6, 1}, {"S2", 3, 2}}};
  auto menu = std::make_unique<TMenuTPV>();
  menu->SetArticulo("MD1");
  menu->SetNombre("Menú del día");
  menu->SetPrecio(12);
  menu->Datos().NPlatos = 2;
  const char* nombres[] = {"Primeros", "Segundos"};
  for (std::size_t g = 0; g < cursos.size(); ++g) {
    TGrupo& grupo = menu->NuevoGrupo();
    grupo.Datos().Grupo = nombres[g];
    // The minimum is left untouched, which is why the stored rows are expected to show MINPLATOS 0
    // beside MAXPLATOS 2.
    grupo.Datos().MaxPlatos = 2;
    for (const TPlato& p : cursos[g]) {
      // An empty function tests false, so a menu built without an argument stays wholly in memory.
      // Tests that store the menu pass the fixture's inserter, or rely on articles already stored.
      if (guardar) guardar(p);
      Plato(grupo, p);
    }
  }
  return menu;
}

TEST(GrupoTest, KitchenNumbersComeFromTheCoursesBlock) {
  TGrupo grupo;
  for (std::int32_t n : {1000, 1002, -1}) grupo.NuevoArticulo().Datos().NumLinComanda = n;
  // The first course's numbers start at 1000. With 1000 and 1002 taken and -1 outside the block,
  // the gap at 1001 is the one handed out.
  EXPECT_EQ(grupo.NuevoNumLinComanda(0), 1001);
  // The search answers with the dish's position, not its number: 1002 sits second, so 1. A number
  // nobody has gives -1.
  EXPECT_EQ(grupo.BuscarNumLinComanda(1002), 1);
  EXPECT_EQ(grupo.BuscarNumLinComanda(5), -1);
  TGrupo sinNumeros;
  sinNumeros.NuevoArticulo();
  // The course's position picks the block: position 0 starts at 1000, so position 2 starts at
  // 3000.
  EXPECT_EQ(sinNumeros.NuevoNumLinComanda(2), 3000);
  // Every candidate taken: just past the block.
  TGrupo lleno;
  // Given out of order on purpose: the result must not depend on the dishes being sorted by
  // number.
  for (std::int32_t n : {1001, 1000, 1002}) lleno.NuevoArticulo().Datos().NumLinComanda = n;
  EXPECT_EQ(lleno.NuevoNumLinComanda(0), 1003);
  // Three dishes occupy positions 0 to 2, so 3 is the first position that must throw.
  EXPECT_THROW(lleno.GetArticulo(3), std::out_of_range);
  TMenuTPV menu;
  EXPECT_THROW(menu.GetGrupo(0), std::out_of_range);
}

TEST(GrupoTest, TheCostIsTheSumOfTheCoursesAverages) {
  TMenuTPV menu;
  TGrupo& primeros = menu.NuevoGrupo();
  Plato(primeros, {"A", 2, 1});
  Plato(primeros, {"B", 2, 2});
  Plato(menu.NuevoGrupo(), {"C", 3, 2});
  menu.NuevoGrupo();  // a course without dishes counts nothing
  // The first course averages (2x1 + 2x2) / 2 = 3 and the second costs 3x2 = 6, so the menu costs
  // 9. The empty course must add 0 rather than divide by its zero dishes.
  EXPECT_DOUBLE_EQ(menu.CalcularCoste(), 9);
  // Calculating also writes the total into the menu's own article, which is where a save takes
  // PRECIOCOSTE from.
  EXPECT_DOUBLE_EQ(menu.GetArticulo().Datos().PrecioCoste, 9);
}

TEST(GrupoTest, ACopyOwnsCoursesAndDishesThatPointToIt) {
  auto origen = Menu();
  origen->Datos().Fijo = true;
  origen->GetGrupo(1).GetArticulo(0).Datos().NumLinComanda = 2000;
  TMenuTPV copia;
  copia.Copiar(*origen);
  // The source is destroyed before anything is checked, so a copy that still shared its courses or
  // dishes would be reading freed objects.
  origen.reset();
  ASSERT_EQ(copia.GetCountGrupos(), 2);
  EXPECT_EQ(copia.DatosKit().Codigo, "MD1");
  EXPECT_EQ(copia.GetArticulo().Datos().Articulo, "MD1");
  EXPECT_DOUBLE_EQ(copia.GetPrecio(), 12);
  EXPECT_TRUE(copia.Datos().Fijo);
  for (int g = 0; g < 2; ++g) {
    TGrupo& grupo = copia.GetGrupo(g);
    // The back pointers must be redirected as well: each course to the copied menu and each dish
    // to the copied course, not to those of the source.
    EXPECT_EQ(grupo.GetMenu(), &copia);
    for (int j = 0; j < grupo.GetCount(); ++j) EXPECT_EQ(grupo.GetArticulo(j).GetGrupoMenu(), &grupo);
  }
  EXPECT_EQ(copia.GetGrupo(1).GetArticulo(0).Datos().NumLinComanda, 2000);
  EXPECT_DOUBLE_EQ(copia.GetGrupo(0).GetArticulo(1).Datos().IncPrecio, 0.5);
}

TEST(GrupoTest, ClearingKeepsTheFixedAndIndividualFlags) {
  auto menu = Menu();
  menu->Datos().Fijo = menu->Datos().ArtIndividual = true;
  // Turned off first so that the final check shows clearing sets it again, rather than finding it
  // still set from construction.
  menu->SetNuevo(false);
  menu->Limpiar();
  EXPECT_TRUE(menu->Datos().Fijo && menu->Datos().ArtIndividual);
  EXPECT_EQ(menu->Datos().NPlatos, 0);
  EXPECT_EQ(menu->GetCountGrupos(), 0);
  EXPECT_EQ(menu->DatosKit().Codigo, "");
  // Clearing doesn't leave the article blank: it ends with the family, subfamily, tax and unit
  // that a menu starts from.
  EXPECT_EQ(menu->GetArticulo().GetFamilia()->Datos().Familia, "MEN");
  EXPECT_EQ(menu->GetArticulo().GetSubFamilia()->Datos().SubFamilia, "MENU");
  EXPECT_EQ(menu->GetArticulo().GetIva()->Datos().Iva, 10);
  EXPECT_EQ(menu->GetArticulo().GetMagnitud()->Datos().Magnitud, "U");
  EXPECT_TRUE(menu->GetNuevo());
}

// Ordered by course and then dish position, because without it the server may return rows in any
// order and the comparisons are made row by row.
const std::string kDishes =
    "SELECT ORDGRUPO, GORDART, ARTICULO_, DESGLOSE_, CANTIDAD, DESCRIPCION, MINPLATOS, MAXPLATOS, INCPRECIO, MORDART "
    "FROM ARTMENU WHERE MENU_ = 'MD1' ORDER BY ORDGRUPO, GORDART";

TEST_F(MenuTPVTest, CoursesAndDishesAreStoredByTheirPositions) {
  auto menu = Menu(Articulo);
  // This makes P3 cost 3x0.1 = 0.3, so the first course averages (2 + 4 + 0.3) / 3 = 2.1. With the
  // second course's 6, the stored cost below is 8.1.
  menu->GetGrupo(0).GetArticulo(2).Datos().Cantidad = 0.1;
  // The result counts the menu, not the five dish rows written with it.
  EXPECT_EQ(menu->Insertar(Sql()), 1);
  // Inserting clears the new and modified marks but doesn't mark the menu as loaded; the later
  // modification does.
  EXPECT_FALSE(menu->GetNuevo() || menu->GetModificado() || menu->GetCargado());
  EXPECT_EQ(Filas("SELECT MENU_, NOMBRE, NPLATOS, FIJO, ARTINDIVIDUAL FROM MENU"),
            (TFilas{{"MD1", "Menú del día", "2", "0", "0"}}));
  EXPECT_EQ(Filas("SELECT NOMBRE, FAMILIA_, SUBFAMILIA_, IVA_, TARIFA1, PRECIOCOSTE FROM ARTICULO WHERE ARTICULO_ = "
                  "'MD1'"),
            (TFilas{{"Menú del día", "MEN", "MENU", "10", "12", "8.1"}}));
  EXPECT_EQ(Filas(kDishes), (TFilas{{"0", "0", "P1", "NULL", "1", "Primeros", "0", "2", "0.5", "3"},
                                    {"0", "1", "P2", "NULL", "2", "Primeros", "0", "2", "0.5", "3"},
                                    {"0", "2", "P3", "NULL", "0.1", "Primeros", "0", "2", "0.5", "3"},
                                    {"1", "0", "S1", "NULL", "1", "Segundos", "0", "2", "0.5", "3"},
                                    {"1", "1", "S2", "NULL", "2", "Segundos", "0", "2", "0.5", "3"}}));

  // The courses reordered and saved again; the quantity written as a double both times.
  menu->MoverGrupo(1, 0);
  // Renamed as well as moved, so the rows show both the new position and the new text.
  menu->GetGrupo(0).Datos().Grupo = "Segundos primero";
  EXPECT_EQ(menu->Modificar(Sql()), 1);
  EXPECT_TRUE(menu->GetCargado());
  EXPECT_EQ(Filas("SELECT ORDGRUPO, GORDART, ARTICULO_, DESCRIPCION FROM ARTMENU ORDER BY ORDGRUPO, GORDART"),
            (TFilas{{"0", "0", "S1", "Segundos primero"},
                    {"0", "1", "S2", "Segundos primero"},
                    {"1", "0", "P1", "Primeros"},
                    {"1", "1", "P2", "Primeros"},
                    {"1", "2", "P3", "Primeros"}}));
  // Saving also renumbers the courses in memory: the one pushed down from position 0 now holds 1.
  EXPECT_EQ(menu->GetGrupo(1).Datos().OrdGrupo, 1);
  // The comparison is made by the server. A quantity passed through single precision would no
  // longer equal 0.1 and no row would come back.
  EXPECT_EQ(Filas("SELECT CANTIDAD FROM ARTMENU WHERE ARTICULO_ = 'P3' AND CANTIDAD = 0.1"), (TFilas{{"0.1"}}));

  // A course loads its own dishes.
  TGrupo& grupo = menu->GetGrupo(1);
  // Emptied so that the name found afterwards can only have come from the stored rows.
  grupo.Datos().Grupo.clear();
  EXPECT_EQ(grupo.CargarArticulos(Query()), 3);
  EXPECT_EQ(grupo.Datos().Grupo, "Primeros");
  EXPECT_EQ(grupo.Datos().MaxPlatos, 2);
  // Still three and not six: loading replaces the dishes the course already held.
  ASSERT_EQ(grupo.GetCount(), 3);
  EXPECT_EQ(grupo.GetArticulo(2).Datos().Articulo, "P3");
  EXPECT_DOUBLE_EQ(grupo.GetArticulo(2).Datos().Cantidad, 0.1);
  EXPECT_EQ(grupo.GetArticulo(2).Datos().OrdArt, 3);
  TGrupo suelto;
  EXPECT_EQ(suelto.CargarArticulos(Query()), 0) << "no menu, no dishes";

  // Deleting leaves the menu's article.
  EXPECT_EQ(menu->Eliminar(Sql()), 1);
  EXPECT_EQ(menu->GetCountGrupos(), 0);
  // RDB$DATABASE is Firebird's one-row system table, so the three counts arrive as a single row.
  EXPECT_EQ(Filas("SELECT (SELECT COUNT(*) FROM MENU), (SELECT COUNT(*) FROM ARTMENU), (SELECT COUNT(*) FROM "
                  "ARTICULO WHERE ARTICULO_ = 'MD1') FROM RDB$DATABASE"),
            (TFilas{{"0", "0", "1"}}));
}

TEST_F(MenuTPVTest, ItLoadsWholeInOneSelect) {
  auto guardado = Menu(Articulo);
  guardado->Datos().Fijo = true;
  guardado->Insertar(Sql());
  TMenuTPV menu;
  menu.SetArticulo("MD1");
  // The result is the number of rows read, one per dish here: three and two.
  EXPECT_EQ(menu.Consultar(Query()), 5);
  EXPECT_TRUE(menu.GetCargado());
  EXPECT_EQ(menu.GetDescripcion(), "Menú del día");
  EXPECT_TRUE(menu.Datos().Fijo);
  EXPECT_EQ(menu.Datos().NPlatos, 2);
  EXPECT_DOUBLE_EQ(menu.GetPrecio(), 12) << "the menu's article loaded";
  ASSERT_EQ(menu.GetCountGrupos(), 2);
  EXPECT_EQ(menu.GetGrupo(1).Datos().Grupo, "Segundos");
  EXPECT_EQ(menu.GetGrupo(1).Datos().OrdGrupo, 1);
  EXPECT_EQ(menu.GetGrupo(1).GetMenu(), &menu);
  ASSERT_EQ(menu.GetGrupo(1).GetCount(), 2);
  const TArticulo& s2 = menu.GetGrupo(1).GetArticulo(1);
  EXPECT_EQ(s2.Datos().Nombre, "Plato S2");
  EXPECT_DOUBLE_EQ(s2.Datos().Cantidad, 2);
  EXPECT_DOUBLE_EQ(s2.Datos().IncPrecio, 0.5);
  EXPECT_EQ(s2.GetGrupoMenu(), &menu.GetGrupo(1));
  EXPECT_EQ(menu.CargarGruposExtra(Query()), 5);

  // A dropped article leaves its dish out; a menu whose dishes are all dropped is
  // not found; a menu without dishes is found without courses.
  Exec("UPDATE ARTICULO SET FECHABAJA = '2024-01-01' WHERE ARTICULO_ = 'S1'");
  // Four rows remain once S1's article has a drop date; its course stays, with S2 alone.
  EXPECT_EQ(menu.Consultar(Query()), 4);
  EXPECT_EQ(menu.GetGrupo(1).GetCount(), 1);
  Exec("UPDATE ARTICULO SET FECHABAJA = '2024-01-01' WHERE ARTICULO_ STARTING WITH 'P' OR ARTICULO_ = 'S2'");
  // A menu that isn't found must also lose the courses left from the previous load.
  EXPECT_EQ(menu.Consultar(Query()), 0);
  EXPECT_EQ(menu.GetCountGrupos(), 0);
  Exec("DELETE FROM ARTMENU");
  // The count is of rows, not dishes: a menu with no dish rows still yields one row for itself.
  EXPECT_EQ(menu.Consultar(Query()), 1);
  EXPECT_EQ(menu.GetCountGrupos(), 0);
  EXPECT_EQ(menu.GetDescripcion(), "Menú del día");
}

TEST_F(MenuTPVTest, ADishWithABreakdownComesWithItSelectedAndNamedAfterIt) {
  Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('CAM', 'Camiseta')");
  Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('SOPA', 'Sopa')");
  Exec("INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('TALLA', 'Talla')");
  Exec("INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('COLOR', 'Color')");
  Exec("INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION) VALUES ('TALLA', 'M', 'Mediana')");
  Exec("INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION) VALUES ('COLOR', 'ROJO', 'Rojo')");
  // These two rows give the article its properties. SOPA gets none, and that is what sets the two
  // dishes apart when they load.
  Exec("INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('CAM', 'COLOR')");
  Exec("INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('CAM', 'TALLA')");
  Exec("INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_) VALUES (4, 'CAM')");
  Exec("INSERT INTO DESG_PROP_VAL (ARTICULO_, DESGLOSE_, PROPIEDAD_, VALOR_) VALUES ('CAM', 4, 'TALLA', 'M')");
  Exec("INSERT INTO DESG_PROP_VAL (ARTICULO_, DESGLOSE_, PROPIEDAD_, VALOR_) VALUES ('CAM', 4, 'COLOR', 'ROJO')");
  Exec("INSERT INTO MENU (MENU_, NOMBRE) VALUES ('MD2', 'Menú')");
  Exec("INSERT INTO ARTMENU (MENU_, ORDGRUPO, GORDART, ARTICULO_, DESGLOSE_, DESCRIPCION) VALUES "
       "('MD2', 0, 0, 'CAM', 4, 'Regalo')");
  // A breakdown number on a dish whose article has no properties: a plain dish, once
  // per row of its breakdown.
  Exec("INSERT INTO DESG_PROP_VAL (ARTICULO_, DESGLOSE_, PROPIEDAD_, VALOR_) VALUES ('SOPA', 1, 'TALLA', 'M')");
  Exec("INSERT INTO DESG_PROP_VAL (ARTICULO_, DESGLOSE_, PROPIEDAD_, VALOR_) VALUES ('SOPA', 1, 'COLOR', 'ROJO')");
  Exec("INSERT INTO ARTMENU (MENU_, ORDGRUPO, GORDART, ARTICULO_, DESGLOSE_, DESCRIPCION) VALUES "
       "('MD2', 1, 0, 'SOPA', 1, 'Primeros')");
  TMenuTPV menu;
  menu.SetArticulo("MD2");
  // Each dish is joined to two property values, so the select gives 2 + 2 = 4 rows. The first pair
  // folds into one dish with two values, while the second pair becomes two dishes.
  EXPECT_EQ(menu.Consultar(Query()), 4);
  ASSERT_EQ(menu.GetCountGrupos(), 2);
  ASSERT_EQ(menu.GetGrupo(0).GetCount(), 1);
  const TArticulo& camiseta = menu.GetGrupo(0).GetArticulo(0);
  const TDesglose* d = camiseta.GetDesgloses().GetSeleccionado();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(camiseta.GetDesgloses().GetCount(), 1);
  EXPECT_EQ(d->Datos().Desglose, 4);
  ASSERT_EQ(d->Valores().GetCount(), 2);
  // The values come in the rows' order, which the select leaves to the server.
  std::map<std::string, std::pair<std::string, std::string>> valores;
  // Collected into a map keyed by value, so the comparison holds whichever row came first.
  for (int i = 0; i < 2; ++i) {
    const TValorPropiedad& v = d->GetValorPropiedad(i);
    valores[v.Datos().Valor] = {v.GetPropiedad()->Datos().Nombre, v.Datos().Descripcion};
  }
  EXPECT_EQ(valores, (std::map<std::string, std::pair<std::string, std::string>>{{"M", {"Talla", "Mediana"}},
                                                                                {"ROJO", {"Color", "Rojo"}}}));
  EXPECT_FALSE(d->GetNuevo());
  EXPECT_EQ(camiseta.Datos().Nombre, "Camiseta " + d->GetDescripcion());
  EXPECT_TRUE(d->GetDescripcion() == "M, ROJO" || d->GetDescripcion() == "ROJO, M") << d->GetDescripcion();
  ASSERT_EQ(menu.GetGrupo(1).GetCount(), 2);
  EXPECT_EQ(menu.GetGrupo(1).GetArticulo(1).Datos().Nombre, "Sopa");
  EXPECT_EQ(menu.GetGrupo(1).GetArticulo(1).GetDesgloses().GetCount(), 0);
}

TEST_F(MenuTPVTest, TheHeaderReadTouchesTheKitAloneTheRowReadTheArticleToo) {
  // ARTINDIVIDUAL is 2 rather than 1 to show that the flag is read as non-zero, not as equal to
  // one.
  Exec("INSERT INTO MENU (MENU_, NOMBRE, NPLATOS, FIJO, ARTINDIVIDUAL) VALUES ('MD3', 'Menú noche', 3, 1, 2)");
  struct Caso {
    const char* nombre;
    bool cabecera;
    const char* articulo;
  };
  for (const Caso& c : {Caso{"LeerCabecera", true, "ANTES"}, Caso{"LeerDeDataSet", false, "MD3"}}) {
    SCOPED_TRACE(c.nombre);
    TMenuTPV menu;
    // A marker code: it survives the header read, which fills only the kit, and is overwritten by
    // the row read.
    menu.SetArticulo("ANTES");
    Abrir("SELECT * FROM MENU");
    if (c.cabecera)
      menu.LeerCabecera(Query());
    else
      menu.LeerDeDataSet(Query());
    EXPECT_EQ(menu.DatosKit().Codigo, "MD3");
    EXPECT_EQ(menu.GetDescripcion(), "Menú noche");
    EXPECT_EQ(menu.GetArticulo().Datos().Articulo, c.articulo);
    EXPECT_EQ(menu.Datos().NPlatos, 3);
    EXPECT_TRUE(menu.GetCargado());
    if (!c.cabecera) {
      EXPECT_TRUE(menu.Datos().Fijo && menu.Datos().ArtIndividual) << "any value but 0";
    }
  }
}

// A save that fails at a dish after the stored dishes were deleted leaves the
// stored menu as it was once the caller rolls back.
TEST_F(MenuTPVTest, AFailedSaveLeavesTheStoredDishesOnceRolledBack) {
  auto menu = Menu(Articulo);
  menu->Insertar(Sql());
  // Committed so that the rollback below undoes only the failed save and not the menu itself.
  db_->Transaction().Commit();
  db_->Transaction().StartTransaction();
  const TFilas antes = Filas(kDishes);
  // Too long for its column, and on the last dish of the last course, so the save gets as far as
  // the dishes before failing.
  menu->GetGrupo(1).GetArticulo(1).Datos().Articulo = "UN CODIGO DEMASIADO LARGO";
  EXPECT_THROW(menu->Modificar(Sql()), EIBError);
  Deshacer();
  EXPECT_EQ(Filas(kDishes), antes);
  // The rollback can't remove what was committed, so the rows are deleted and that deletion
  // committed too. A transaction is then started again, as the test found one.
  Exec("DELETE FROM ARTMENU");
  Exec("DELETE FROM MENU");
  db_->Transaction().Commit();
  db_->Transaction().StartTransaction();
}

// Two saves of one menu at the same moment: the second fails at once, and what is
// stored is the first's.
TEST_F(MenuTPVTest, ASecondSaveOfTheSameMenuFailsAtOnce) {
  auto menu = Menu(Articulo);
  menu->Insertar(Sql());
  db_->Transaction().Commit();

  // A second connection stands for another user. It is declared before its transaction and
  // statement, so it is destroyed after them.
  const std::unique_ptr<TIBDatabase> otra = db_->Connect();
  TIBTransaction transaccion(otra.get());
  TIBSQL sql(otra.get(), &transaccion);
  transaccion.StartTransaction();
  auto primero = Menu();
  primero->GetGrupo(0).Datos().Grupo = "Del primero";
  // Left uncommitted on purpose: the first save must still hold the menu when the second one
  // tries.
  primero->Modificar(sql);

  db_->Transaction().StartTransaction();
  auto segundo = Menu();
  segundo->GetGrupo(0).Datos().Grupo = "Del segundo";
  // The conflict has to surface as an exception at once. If the save waited for the other
  // transaction it would hang, since that one is committed only further down in this same test.
  EXPECT_THROW(segundo->Modificar(Sql()), ERegistroOcupado);
  Deshacer();
  transaccion.Commit();
  // DISTINCT reduces the course's three dishes to one row only if they all carry the same name, so
  // a mixture of both saves would show up.
  EXPECT_EQ(Filas("SELECT DISTINCT DESCRIPCION FROM ARTMENU WHERE ORDGRUPO = 0"), (TFilas{{"Del primero"}}));
  Exec("DELETE FROM ARTMENU");
  Exec("DELETE FROM MENU");
  db_->Transaction().Commit();
  db_->Transaction().StartTransaction();
}

}  // namespace
