/*
 * Checks profiles, permissions and terminal profiles by writing them through the business objects
 * and reading the rows back with plain SQL. A profile carries a collection of permission values
 * that is saved with it but loaded by a separate call. The database tests share one database, and
 * each runs in a transaction that is rolled back, so none sees another's rows. After the main
 * steps the new, modified and loaded flags are compared as well, since saving and loading move
 * them differently.
 */
#include "business/users/perfil.h"

#include <gtest/gtest.h>

#include "business/users/perfil_terminal.h"
#include "business/users/permiso.h"
#include "tests/support/company_database.h"

namespace {

// One database serves the whole suite, created before its first test and deleted after its last.
// Tests must not commit, because isolation rests on the rollback in TearDown.
class PerfilTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { db_ = new TCompanyTestDatabase("perfil", true); }
  static void TearDownTestSuite() { delete db_; }
  void SetUp() override {
    // The previous test's rollback ends the transaction, so a new one is started, unless one is
    // already active.
    if (!db_->Transaction().InTransaction()) db_->Transaction().StartTransaction();
  }
  void TearDown() override { db_->Transaction().Rollback(); }

  static std::string Valor(const std::string& sql) {
    TIBQuery& q = db_->Query();
    q.Close();
    q.SQL().SetText(sql);
    q.Open();
    const std::string v = q.IsEmpty() ? "<none>" : q.Fields(0).IsNull() ? "<null>" : q.Fields(0).AsString();
    q.Close();
    return v;
  }
  // Adds a permission with its value to the profile in memory. The collection takes ownership
  // through the moved pointer, and nothing is written until the profile is saved.
  static void Agregar(TPerfil& p, const std::string& codigo, int valor) {
    auto permiso = std::make_unique<TPermiso>();
    permiso->Datos().Permiso = (codigo);
    permiso->Datos().Valor = (valor);
    p.GetPermisos().Agregar(std::move(permiso));
  }

  static TCompanyTestDatabase* db_;
};
TCompanyTestDatabase* PerfilTest::db_ = nullptr;

struct Flags { bool nuevo, modificado, cargado; };
// Takes the common base class, so the same check serves profiles, permissions and terminal
// profiles. The label tells which step of the test failed.
void ExpectFlags(const TObjetoGestion& o, Flags f, const char* momento) {
  EXPECT_EQ(o.GetNuevo(), f.nuevo) << momento;
  EXPECT_EQ(o.GetModificado(), f.modificado) << momento;
  EXPECT_EQ(o.GetCargado(), f.cargado) << momento;
}

// Saves a profile with two values, one for a permission that does not exist yet, then a second
// profile sharing it, and finally updates the first.
TEST_F(PerfilTest, ProfileLifeWithItsPermissionValues) {
  TPerfil p;
  ExpectFlags(p, {true, false, false}, "constructed");
  EXPECT_EQ(p.GetPermisos().GetPropietario(), &p);
  p.Datos().Perfil = ("JEFE");
  p.Datos().Nombre = ("Jefe de tienda");
  Agregar(p, "ARTICULO", 15);
  Agregar(p, "NUEVO_P", 3);  // not in PERMISO yet: created on the fly
  EXPECT_EQ(p.Insertar(db_->Sql()), 1);
  // Inserting clears the new flag but does not mark the object as loaded; loading and updating do.
  ExpectFlags(p, {false, false, false}, "inserted");
  EXPECT_EQ(Valor("SELECT NOMBRE FROM PERMISO WHERE PERMISO_ = 'NUEVO_P'"), "NUEVO_P");
  EXPECT_EQ(Valor("SELECT VALOR FROM PERF_PERM WHERE PERFIL_ = 'JEFE' AND PERMISO_ = 'NUEVO_P'"), "3");
  EXPECT_EQ(Valor("SELECT VALOR FROM PERF_PERM WHERE PERFIL_ = 'JEFE' AND PERMISO_ = 'ARTICULO'"), "15");

  // A second profile finds the permission and writes only its value.
  TPerfil otro;
  otro.Datos().Perfil = ("OTRO");
  Agregar(otro, "NUEVO_P", 1);
  EXPECT_EQ(otro.Insertar(db_->Sql()), 1);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PERMISO WHERE PERMISO_ = 'NUEVO_P'"), "1");

  TPerfil leido;
  leido.Datos().Perfil = ("JEFE");
  EXPECT_EQ(leido.Consultar(db_->Query()), 1);
  ExpectFlags(leido, {false, false, true}, "loaded");
  EXPECT_EQ(leido.Datos().Nombre, "Jefe de tienda");
  EXPECT_EQ(leido.GetPermisos().GetCount(), 0) << "Consultar does not load the values";

  // Saving again updates the rows instead of duplicating them.
  p.Datos().Nombre = ("Encargado");
  // Item 0 is ARTICULO, the first one added; its stored value goes from 15 to 7 while the row
  // count stays at 2.
  p.GetPermisos().GetItem(0).Datos().Valor = (7);
  EXPECT_EQ(p.Modificar(db_->Sql()), 1);
  ExpectFlags(p, {false, false, true}, "updated");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PERF_PERM WHERE PERFIL_ = 'JEFE'"), "2");
  EXPECT_EQ(Valor("SELECT VALOR FROM PERF_PERM WHERE PERFIL_ = 'JEFE' AND PERMISO_ = 'ARTICULO'"), "7");
  EXPECT_EQ(Valor("SELECT NOMBRE FROM PERFIL WHERE PERFIL_ = 'JEFE'"), "Encargado");

}

// Saving permissions with an empty collection answers 0 and writes no row. Deleting a profile
// removes only its PERFIL row.
TEST_F(PerfilTest, DeleteLeavesValuesAndEmptyCollectionWritesNothing) {
  TPerfil p;
  p.Datos().Perfil = ("SOLO");
  EXPECT_EQ(p.GuardarPermisos(db_->Sql()), 0);
  EXPECT_EQ(p.Insertar(db_->Sql()), 1);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PERF_PERM WHERE PERFIL_ = 'SOLO'"), "0");

  TPerfil libre;
  libre.Datos().Perfil = ("LIBRE");
  Agregar(libre, "CRM", 1);
  libre.Insertar(db_->Sql());
  // Set by hand, because an insert leaves the flag false. Otherwise the check after the delete
  // could not show that deleting clears it.
  libre.SetCargado(true);
  EXPECT_EQ(libre.Eliminar(db_->Sql()), 1);
  ExpectFlags(libre, {false, false, false}, "deleted");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PERFIL WHERE PERFIL_ = 'LIBRE'"), "0");
  // The value row outlives its profile, so a profile stored later under the same code would find
  // it.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PERF_PERM WHERE PERFIL_ = 'LIBRE'"), "1");
}

// The update matches no PERFIL row and answers 0. The values must then be skipped and the object
// must remain new, so that a later insert is still possible.
TEST_F(PerfilTest, AnUpdateOfAProfileThatIsNotStoredWritesNoValue) {
  TPerfil fantasma;
  fantasma.Datos().Perfil = "FANTASMA";
  Agregar(fantasma, "CRM", 1);
  EXPECT_EQ(fantasma.Modificar(db_->Sql()), 0);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PERF_PERM WHERE PERFIL_ = 'FANTASMA'"), "0") << "no orphan value";
  ExpectFlags(fantasma, {true, false, false}, "nothing was saved");
}

// Loading gives one item for each row of PERMISO, whether or not the profile has a value for it,
// which is why the returned count is compared with the whole table.
TEST_F(PerfilTest, RightsLoadFromProfileValuesAndAllForEverything) {
  const int permisos = std::stoi(Valor("SELECT COUNT(*) FROM PERMISO"));
  TPerfil tecnico;
  tecnico.Datos().Perfil = ("TECNICO");
  EXPECT_EQ(tecnico.CargarPermisos(db_->Query()), permisos);
  EXPECT_EQ(tecnico.GetValorPermiso("ORDEN_REP"), 15);
  EXPECT_EQ(tecnico.GetValorPermiso("ARTICULO"), 1);
  EXPECT_EQ(tecnico.GetValorPermiso("COSTE"), 0) << "no PERF_PERM row";
  // An unknown code answers 0 just like a permission without a value, so callers cannot tell the
  // two apart.
  EXPECT_EQ(tecnico.GetValorPermiso("NO_EXISTE"), 0);

  TPerfil todos;
  todos.Datos().Perfil = ("NINGUNO");
  // With true, each permission gets the full value regardless of what PERF_PERM holds for the
  // profile.
  EXPECT_EQ(todos.CargarPermisos(db_->Query(), true), permisos);
  for (int i = 0; i < todos.GetPermisos().GetCount(); ++i)
    EXPECT_EQ(todos.GetPermisos().GetItem(i).Datos().Valor, TPerfil::kValorTotal);
}

TEST_F(PerfilTest, PermissionInsertConsultAndOptionalValue) {
  TPermiso p;
  p.Datos().Permiso = ("EXPORT");
  p.Datos().Nombre = ("Exportar");
  p.Datos().Descripcion = ("Exportar datos");
  p.Datos().Valor = (9);
  EXPECT_EQ(p.Insertar(db_->Sql()), 1);
  ExpectFlags(p, {false, false, false}, "inserted");
  // Update and delete answer 0 for a permission. The load below still finds the row, so the delete
  // has removed nothing.
  EXPECT_EQ(p.Modificar(db_->Sql()), 0);
  EXPECT_EQ(p.Eliminar(db_->Sql()), 0);

  TPermiso leido;
  leido.Datos().Permiso = ("EXPORT");
  // Different from the 9 held by the inserted object: the 4 must survive the load, as the value
  // belongs to a profile and not to the permission's own row.
  leido.Datos().Valor = (4);
  EXPECT_EQ(leido.Consultar(db_->Query()), 1);
  ExpectFlags(leido, {false, false, true}, "loaded");
  EXPECT_EQ(leido.Datos().Nombre, "Exportar");
  EXPECT_EQ(leido.Datos().Descripcion, "Exportar datos");
  EXPECT_EQ(leido.Datos().Valor, 4) << "a result without PERM_VALOR leaves the value";
}

// Needs no database, hence no fixture. Cargar answers 0 on a query without connection and keeps
// the three items, while Limpiar returns how many it removed.
TEST(ConjuntoPermisosTest, OwnsItsItemsAndLoadsNothing) {
  TConjuntoPermisos c;
  for (int i = 0; i < 3; ++i) c.Agregar(std::make_unique<TPermiso>());
  TIBQuery sinConexion;
  EXPECT_EQ(c.Cargar(sinConexion), 0);
  EXPECT_EQ(c.GetCount(), 3);
  EXPECT_THROW(c.GetItem(3), std::out_of_range);
  EXPECT_THROW(c.GetItem(-1), std::out_of_range);
  EXPECT_EQ(c.Limpiar(), 3);
  EXPECT_EQ(c.GetCount(), 0);
}

// The same life cycle for a terminal profile, with Existe checked before the insert, after it and
// after the delete.
TEST_F(PerfilTest, TerminalProfileLife) {
  TPerfilTerminal t;
  t.Datos().Perfil = ("BARRA");
  t.Datos().DescPerfil = ("Terminal de barra");
  EXPECT_FALSE(t.Existe(db_->Query()));
  EXPECT_EQ(t.Insertar(db_->Sql()), 1);
  ExpectFlags(t, {false, false, false}, "inserted");
  EXPECT_TRUE(t.Existe(db_->Query()));

  TPerfilTerminal leido;
  leido.Datos().Perfil = ("NADA");
  leido.Datos().DescPerfil = ("sin tocar");
  EXPECT_EQ(leido.Consultar(db_->Query()), 0);
  EXPECT_EQ(leido.Datos().DescPerfil, "sin tocar");
  // The same object is reused after the failed load: changing the key is enough for the next load
  // to succeed and replace the description.
  leido.Datos().Perfil = ("BARRA");
  EXPECT_EQ(leido.Consultar(db_->Query()), 1);
  ExpectFlags(leido, {false, false, true}, "loaded");
  EXPECT_EQ(leido.Datos().DescPerfil, "Terminal de barra");

  leido.Datos().DescPerfil = ("Barra 2");
  EXPECT_EQ(leido.Modificar(db_->Sql()), 1);
  ExpectFlags(leido, {false, false, true}, "updated");
  EXPECT_EQ(Valor("SELECT DESCPERFIL FROM PERFIL_TERM WHERE PERFIL_ = 'BARRA'"), "Barra 2");
  // Another profile's row keeps its text, so the update is limited to the object's own key.
  EXPECT_EQ(Valor("SELECT DESCPERFIL FROM PERFIL_TERM WHERE PERFIL_ = 'TIENDA'"), "Terminal de tienda");

  EXPECT_EQ(leido.Eliminar(db_->Sql()), 1);
  ExpectFlags(leido, {false, false, false}, "deleted");
  EXPECT_FALSE(leido.Existe(db_->Query()));
}

}  // namespace
