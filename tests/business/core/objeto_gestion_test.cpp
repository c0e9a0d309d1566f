/*
 * Exercises the operations that business objects inherit for storing themselves: insert, read,
 * update, delete, existence check and movement along a cursor. Some tests use the real department
 * class; others use small classes whose declaration maps a plain data struct to columns, which
 * lets them try composite keys, unreadable values and columns written only under certain
 * conditions. The operations return the number of rows affected or found, keep the new, modified
 * and loaded flags up to date, and let database errors through. All tests share one database, and
 * each one's work is rolled back at its end.
 */
#include "business/users/departamento.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "platform/rtl/datetime.h"
#include "tests/support/company_database.h"

namespace {

class ObjetoGestionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { db_ = new TCompanyTestDatabase("objeto_gestion", false); }
  static void TearDownTestSuite() { delete db_; }
  void SetUp() override {
    // The suite set-up neither commits nor starts anything itself, so the transaction may already
    // be open on the first test; starting is limited to when none is active.
    if (!db_->Transaction().InTransaction()) db_->Transaction().StartTransaction();
  }
  void TearDown() override { db_->Transaction().Rollback(); }

  // Fills the object it is given and returns that same object, so that a call such as Insertar can
  // be chained to it.
  static TDepartamento& Nuevo(TDepartamento& d, const std::string& codigo, const std::string& descripcion) {
    d.Datos().Departamento = (codigo);
    d.Datos().Descripcion = (descripcion);
    d.Datos().Observaciones = ("obs " + codigo);
    return d;
  }

  static TCompanyTestDatabase* db_;
};
TCompanyTestDatabase* ObjetoGestionTest::db_ = nullptr;

// The tests fill this by position: new, modified, loaded.
struct Flags { bool nuevo, modificado, cargado; };
void ExpectFlags(const TObjetoGestion& o, Flags f, const char* momento) {
  EXPECT_EQ(o.GetNuevo(), f.nuevo) << momento;
  EXPECT_EQ(o.GetModificado(), f.modificado) << momento;
  EXPECT_EQ(o.GetCargado(), f.cargado) << momento;
}

TEST_F(ObjetoGestionTest, FlagsFollowTheLifeOfTheObject) {
  TDepartamento d;
  Nuevo(d, "COM", "Comercial");
  // Filling the data fields does not raise the modified flag, which is why the test sets it by
  // hand before the insert and the update.
  ExpectFlags(d, {true, false, false}, "constructed");
  d.SetModificado(true);
  EXPECT_EQ(d.Insertar(db_->Sql()), 1);
  ExpectFlags(d, {false, false, false}, "inserted");

  TDepartamento leido;
  // The key is all a read needs; the other fields are filled from the row.
  leido.SetCodigo(TVariant("COM"));
  EXPECT_EQ(leido.Consultar(db_->Query()), 1);
  ExpectFlags(leido, {false, false, true}, "loaded");
  EXPECT_EQ(leido.Datos().Descripcion, "Comercial");
  EXPECT_EQ(leido.Datos().Observaciones, "obs COM");

  leido.Datos().Descripcion = ("Ventas");
  leido.SetModificado(true);
  EXPECT_EQ(leido.Modificar(db_->Sql()), 1);
  ExpectFlags(leido, {false, false, true}, "updated");

  leido.Limpiar();
  ExpectFlags(leido, {true, false, false}, "cleared");
  EXPECT_EQ(leido.Datos().Departamento, "");

  // This object was inserted but never read, so the flag is raised by hand to show that the delete
  // lowers it.
  d.SetCargado(true);
  // The row now says "Ventas" while this object still holds "Comercial"; the delete finds it by
  // key alone.
  EXPECT_EQ(d.Eliminar(db_->Sql()), 1);
  // Deleting does not make the object new again; only Limpiar was seen to do that above.
  ExpectFlags(d, {false, false, false}, "deleted");
}

TEST_F(ObjetoGestionTest, BaseOperationsBindTheKey) {
  TDepartamento d, otro;
  Nuevo(d, "A'B", "con comilla").Insertar(db_->Sql());
  Nuevo(otro, "OTRO", "otro").Insertar(db_->Sql());
  d.Limpiar();
  d.SetCodigo(TVariant("A'B"));
  // The qualified name calls the base class version even if the department class overrides it.
  EXPECT_TRUE(d.TObjetoGestion::Existe(db_->Query()));
  EXPECT_EQ(d.TObjetoGestion::Consultar(db_->Query()), 1);
  EXPECT_EQ(d.Datos().Descripcion, "con comilla");
  EXPECT_EQ(d.TObjetoGestion::Eliminar(db_->Sql()), 1);
  EXPECT_FALSE(d.TObjetoGestion::Existe(db_->Query()));

  // Pasted between quotes, the second code would make the condition true for all rows; bound as a
  // value it matches none, so the read and the delete report 0.
  for (const char* codigo : {"X'--", "X' OR '1'='1"}) {  // within and beyond the code length
    d.SetCodigo(TVariant(codigo));
    EXPECT_FALSE(d.TObjetoGestion::Existe(db_->Query())) << codigo;
    EXPECT_EQ(d.TObjetoGestion::Consultar(db_->Query()), 0) << codigo;
    EXPECT_EQ(d.TObjetoGestion::Eliminar(db_->Sql()), 0) << codigo;
  }
  // The unrelated row is still there after the deletes above.
  d.SetCodigo(TVariant("OTRO"));
  EXPECT_TRUE(d.TObjetoGestion::Existe(db_->Query()));
}

TEST_F(ObjetoGestionTest, AMissingRowLeavesTheFieldsAsTheyWere) {
  TDepartamento d;
  Nuevo(d, "NADA", "sin fila");
  // A read that finds no row reports 0 instead of throwing, and the object still counts as new.
  EXPECT_EQ(d.Consultar(db_->Query()), 0);
  EXPECT_EQ(d.Datos().Descripcion, "sin fila");
  ExpectFlags(d, {true, false, false}, "not found");
}

// A class over a table the database lacks.
struct TDatosPrueba {
  std::string Clave = "1";
};
class TPrueba : public TObjetoDeclarado<TPrueba, TDatosPrueba> {
 public:
  static const TRegistro<TPrueba>& Declaracion() {
    // Declaring a table does not check that it exists; the error appears only when an operation
    // runs a statement over it.
    static const auto d = TRegistro<TPrueba>({.nombre = "Prueba"}, "NO_EXISTE").Clave("K", &TDatosPrueba::Clave);
    return d;
  }
};

// A composite key: a profile's value of one permission.
struct TDatosValorPermiso {
  std::string Perfil, Permiso;
  std::int32_t Valor = 0;
};
class TValorPermiso : public TObjetoDeclarado<TValorPermiso, TDatosValorPermiso> {
 public:
  static const TRegistro<TValorPermiso>& Declaracion() {
    using D = TDatosValorPermiso;
    // Each Clave call adds one column to the key, and the operations must match on all of them
    // together.
    static const auto d = TRegistro<TValorPermiso>({.nombre = "Valor de permiso"}, "PERF_PERM")
                              .Clave("PERFIL_", &D::Perfil)
                              .Clave("PERMISO_", &D::Permiso)
                              .Entero("VALOR", &D::Valor);
    return d;
  }
};

// A department whose observations are read as a number, to show a row that
// cannot be read whole.
struct TDatosNumerico {
  std::string Departamento;
  // OBSERVACIONES holds text, so '12' reads as 12 while 'doce' cannot be converted and leaves a
  // read error on the object.
  std::int32_t Observaciones = 0;
};
class TDepartamentoNumerico : public TObjetoDeclarado<TDepartamentoNumerico, TDatosNumerico> {
 public:
  static const TRegistro<TDepartamentoNumerico>& Declaracion() {
    // Uses the department table itself, which allows the test to check the stored text afterwards
    // through TDepartamento.
    static const auto d = TRegistro<TDepartamentoNumerico>({.nombre = "Departamento"}, "DEPARTAMENTO")
                              .Clave("DEPARTAMENTO_", &TDatosNumerico::Departamento)
                              .Entero("OBSERVACIONES", &TDatosNumerico::Observaciones);
    return d;
  }
};

TEST_F(ObjetoGestionTest, DatabaseErrorsReachTheCaller) {
  TPrueba sinTabla;
  EXPECT_THROW(sinTabla.Existe(db_->Query()), EIBError);
  EXPECT_THROW(sinTabla.Consultar(db_->Query()), EIBError);
  EXPECT_THROW(sinTabla.Eliminar(db_->Sql()), EIBError);
  TDepartamento demasiadoLargo;
  // The code's 22 characters do not fit the key column; the insert must fail and not store a
  // shortened code.
  Nuevo(demasiadoLargo, "CODIGO-DEMASIADO-LARGO", "x");
  EXPECT_THROW(demasiadoLargo.Insertar(db_->Sql()), EIBError);
}

TEST_F(ObjetoGestionTest, CompositeKeysBindEveryKeyColumn) {
  db_->Exec("INSERT INTO PERMISO (PERMISO_, NOMBRE) VALUES ('ARTICULO', 'Artículos')");
  db_->Exec("INSERT INTO PERFIL (PERFIL_, NOMBRE) VALUES ('P1', 'uno')");
  db_->Exec("INSERT INTO PERFIL (PERFIL_, NOMBRE) VALUES ('P2', 'dos')");
  // The control row: it shares the permission with the row under test, so a statement that bound
  // only PERMISO_ would read, change or delete it as well.
  db_->Exec("INSERT INTO PERF_PERM (PERFIL_, PERMISO_, VALOR) VALUES ('P2', 'ARTICULO', 9)");
  TValorPermiso v;
  v.Datos() = {"P1", "ARTICULO", 3};
  EXPECT_EQ(v.Insertar(db_->Sql()), 1);
  EXPECT_TRUE(v.GetCodigo().IsUnassigned());  // no single key
  // Null here against unassigned in the check before: the two empty results are distinct, and
  // callers may need to tell them apart.
  EXPECT_TRUE(v.NuevoCodigo(db_->Query()).IsNull());

  TValorPermiso leido;
  leido.Datos().Perfil = "P1";
  leido.Datos().Permiso = "ARTICULO";
  EXPECT_TRUE(leido.Existe(db_->Query()));
  EXPECT_EQ(leido.Consultar(db_->Query()), 1);
  EXPECT_EQ(leido.Datos().Valor, 3);
  leido.Datos().Valor = 5;
  EXPECT_EQ(leido.Modificar(db_->Sql()), 1);
  EXPECT_EQ(leido.Eliminar(db_->Sql()), 1);

  // The other profile's row with the same permission was never touched.
  TValorPermiso otro;
  otro.Datos().Perfil = "P2";
  otro.Datos().Permiso = "ARTICULO";
  EXPECT_EQ(otro.Consultar(db_->Query()), 1);
  EXPECT_EQ(otro.Datos().Valor, 9);
  leido.Datos().Perfil = "P1";
  EXPECT_FALSE(leido.Existe(db_->Query()));
}

TEST_F(ObjetoGestionTest, ARowReadInPartIsServedButNeverWrittenBack) {
  db_->Exec("INSERT INTO DEPARTAMENTO (DEPARTAMENTO_, DESCRIPCION, OBSERVACIONES) VALUES ('N1', 'a', '12')");
  db_->Exec("INSERT INTO DEPARTAMENTO (DEPARTAMENTO_, DESCRIPCION, OBSERVACIONES) VALUES ('N2', 'b', 'doce')");
  TDepartamentoNumerico bien, mal;
  bien.Datos().Departamento = "N1";
  mal.Datos().Departamento = "N2";
  ASSERT_EQ(bien.Consultar(db_->Query()), 1);
  EXPECT_EQ(bien.Datos().Observaciones, 12);
  EXPECT_EQ(bien.GetErrorLectura(), "");
  ASSERT_EQ(mal.Consultar(db_->Query()), 1);  // served: the key was read
  EXPECT_EQ(mal.Datos().Departamento, "N2");
  EXPECT_NE(mal.GetErrorLectura().find("OBSERVACIONES"), std::string::npos) << mal.GetErrorLectura();
  // After a partial read Observaciones does not hold what the row holds, so an update would
  // replace 'doce' with a value nobody entered. Both writing operations therefore refuse while the
  // read error stands.
  EXPECT_THROW(mal.Modificar(db_->Sql()), std::runtime_error);
  EXPECT_THROW(mal.Eliminar(db_->Sql()), std::runtime_error);
  TDepartamento comprobado;
  comprobado.SetCodigo(TVariant("N2"));
  ASSERT_EQ(comprobado.Consultar(db_->Query()), 1);
  EXPECT_EQ(comprobado.Datos().Observaciones, "doce");  // nothing was written
  // Clearing the object also clears the read error that belonged to the old row.
  mal.Limpiar();
  EXPECT_EQ(mal.GetErrorLectura(), "");
}

// The marks by which an INSERT and an UPDATE differ, over columns of CLIENTE.
struct TDatosMarcas {
  std::int32_t Clave = 0;
  std::int16_t Forma = 0;      // NULL on insert when negative
  TDateTime Nacimiento = 0;    // a zero date stored as the date zero
  TDateTime UltimaFactura = 0; // a zero date stored as NULL
  TDateTime Cambio = 0;        // a zero moment stored as the date zero
};
class TMarcas : public TObjetoDeclarado<TMarcas, TDatosMarcas> {
 public:
  static const TRegistro<TMarcas>& Declaracion() {
    using D = TDatosMarcas;
    // A mark such as AlInsertar or SoloInsertar applies to the column declared just before it.
    // Constante takes a piece of SQL, hence the inner quotes around E and the bare NULL.
    static const auto d =
        TRegistro<TMarcas>({.nombre = "Marcas"}, "CLIENTE")
            .ClaveEntera("CLIENTE_", &D::Clave)
            .Entero("FORMAPAGO_", &D::Forma)
            .AlInsertar([](const TMarcas& m) {
              // An empty TValorCampo stores NULL. With Forma at -1 the insert writes NULL while
              // the update, which ignores this function, writes -1.
              return m.Datos().Forma < 0 ? TValorCampo() : TValorCampo(std::int64_t{m.Datos().Forma});
            })
            .FechaCero("FECHA_NAC", &D::Nacimiento)
            .Fecha("FECHAULTFACTURA", &D::UltimaFactura)
            .FechaHoraCero("TIMEUPDATE", &D::Cambio)
            .Constante("INTST_TIPO", "'E'")
            .Constante("NOMBREPILA", "NULL").SoloInsertar();
    return d;
  }
};

TEST_F(ObjetoGestionTest, InsertAndUpdateDifferByTheMarksOfTheirColumns) {
  const std::string fila =
      "SELECT FORMAPAGO_, FECHA_NAC, FECHAULTFACTURA, TIMEUPDATE, INTST_TIPO, NOMBREPILA FROM CLIENTE";
  TMarcas m;
  m.Datos() = {7, -1, 0, 0, 0};
  EXPECT_EQ(m.Insertar(db_->Sql()), 1);
  // 30/12/1899 is day zero of TDateTime, so the columns marked to keep a zero show that date,
  // while FECHAULTFACTURA turns the same zero into NULL.
  EXPECT_EQ(db_->Fila(fila), "<null>/30/12/1899/<null>/30/12/1899/E/<null>");

  // Changes both constant columns behind the object's back: the update must put 'E' back but leave
  // 'Ana', as NOMBREPILA is written on insert only.
  db_->Exec("UPDATE CLIENTE SET INTST_TIPO = 'X', NOMBREPILA = 'Ana'");
  // The fraction of a TDateTime is the part of the day, so 0.5 is noon.
  m.Datos().Cambio = EncodeDate(2024, 6, 1) + 0.5;
  EXPECT_EQ(m.Modificar(db_->Sql()), 1);
  EXPECT_EQ(db_->Fila(fila), "-1/30/12/1899/<null>/01/06/2024 12:00:00/E/Ana")
      << "the update binds its own value and skips insert-only";

  // The query is shared and has to be closed before its text is replaced.
  db_->Query().Close();
  db_->Query().SQL().SetText("SELECT * FROM CLIENTE");
  db_->Query().Open();
  TMarcas leido;
  // Takes the row the dataset stands on, here the first after opening, without running a query of
  // its own.
  leido.LeerDeDataSet(db_->Query());
  db_->Query().Close();
  EXPECT_EQ(leido.Datos().Forma, -1);
  EXPECT_EQ(leido.Datos().Nacimiento, 0) << "the date zero reads as no date";
  EXPECT_DOUBLE_EQ(leido.Datos().Cambio, EncodeDate(2024, 6, 1) + 0.5);
  EXPECT_EQ(leido.GetErrorLectura(), "") << "constant columns are not read";
}

// The cursor operations over a bound dataset of departments ordered by code.
TEST_F(ObjetoGestionTest, CursorOperationsMoveAndTakeTheKeyOfTheRow) {
  for (const char* c : {"C1", "C2", "C3"}) {
    TDepartamento d;
    Nuevo(d, c, c).Insertar(db_->Sql());
  }
  TIBQuery cursor(&db_->Database(), &db_->Transaction());
  // Opening again puts the cursor on its first row, so a case never starts where the one before it
  // stopped. The condition "1=0" gives an empty cursor.
  auto abrir = [&](const char* where) {
    cursor.Close();
    cursor.SQL().SetText(std::string("SELECT * FROM DEPARTAMENTO WHERE ") + where + " ORDER BY DEPARTAMENTO_");
    cursor.Open();
  };
  using Op = bool (TObjetoGestion::*)();
  // On an empty cursor the operations split: Siguiente and Anterior report true and blank the key,
  // whereas Primero, Ultimo and BuscarPrimero report false and keep it. Moving past either end is
  // no failure: the key stays on the last or first row and the result is true.
  struct Caso {
    const char* nombre;
    const char* filas;   // the cursor's rows
    const char* codigo;  // the object's key before
    Op operacion;
    bool resultado;
    const char* despues;  // the key after
  } casos[] = {
      {"Siguiente, empty", "1=0", "C2", &TObjetoGestion::Siguiente, true, ""},
      {"Anterior, empty", "1=0", "C2", &TObjetoGestion::Anterior, true, ""},
      {"Primero, empty", "1=0", "C2", &TObjetoGestion::Primero, false, "C2"},
      {"Ultimo, empty", "1=0", "C2", &TObjetoGestion::Ultimo, false, "C2"},
      {"BuscarPrimero, empty", "1=0", "C2", &TObjetoGestion::BuscarPrimero, false, "C2"},
      {"Siguiente, first", "DEPARTAMENTO_ LIKE 'C%'", "C1", &TObjetoGestion::Siguiente, true, "C2"},
      {"Siguiente, middle", "DEPARTAMENTO_ LIKE 'C%'", "C2", &TObjetoGestion::Siguiente, true, "C3"},
      {"Siguiente, last", "DEPARTAMENTO_ LIKE 'C%'", "C3", &TObjetoGestion::Siguiente, true, "C3"},
      {"Anterior, first", "DEPARTAMENTO_ LIKE 'C%'", "C1", &TObjetoGestion::Anterior, true, "C1"},
      {"Anterior, last", "DEPARTAMENTO_ LIKE 'C%'", "C3", &TObjetoGestion::Anterior, true, "C2"},
      {"Primero, middle", "DEPARTAMENTO_ LIKE 'C%'", "C2", &TObjetoGestion::Primero, true, "C1"},
      {"Ultimo, first", "DEPARTAMENTO_ LIKE 'C%'", "C1", &TObjetoGestion::Ultimo, true, "C3"},
      {"BuscarPrimero, middle", "DEPARTAMENTO_ LIKE 'C%'", "C2", &TObjetoGestion::BuscarPrimero, true, "C1"},
      // A key the cursor lacks: the cursor stays on its first row.
      {"Siguiente, key absent", "DEPARTAMENTO_ LIKE 'C%'", "ZZ", &TObjetoGestion::Siguiente, true, "C2"},
  };
  for (const Caso& c : casos) {
    abrir(c.filas);
    TDepartamento d;
    d.SetCursor(&cursor);
    d.SetCodigo(TVariant(c.codigo));
    // Siguiente and Anterior start from the row of the object's key, not from where the cursor
    // stands: the cursor has just opened on C1, yet key C2 moves on to C3. With "ZZ" no row is
    // found, so the move starts at C1 and ends at C2.
    EXPECT_EQ((d.*c.operacion)(), c.resultado) << c.nombre;
    EXPECT_EQ(d.GetCodigo().AsString(), c.despues) << c.nombre;
  }
  TDepartamento sinCursor;
  // Without a cursor Siguiente gives false, unlike with an empty one, where it gives true.
  EXPECT_FALSE(sinCursor.Siguiente());
  EXPECT_FALSE(sinCursor.Primero());
}

}  // namespace

// A column the UPDATE writes only while its condition holds (a flag recomputed
// from what the object holds), over columns of CLIENTE.
struct TDatosCondicional {
  std::int32_t Clave = 0;
  std::string Nombre;
  std::string Tipo;          // written by the update only while Abierto
  bool Abierto = false;
};
// Declared outside the unnamed namespace, so its name is visible to the whole test program and
// must stay unique there.
class TCondicional : public TObjetoDeclarado<TCondicional, TDatosCondicional> {
 public:
  static const TRegistro<TCondicional>& Declaracion() {
    using D = TDatosCondicional;
    // ModificarSi governs the column before it, INTST_TIPO, and looks at the object being saved,
    // so two objects of this class may update different columns.
    static const auto d = TRegistro<TCondicional>({.nombre = "Condicional"}, "CLIENTE")
                              .ClaveEntera("CLIENTE_", &D::Clave)
                              .Texto("INTST_TIPO", &D::Tipo)
                              .ModificarSi([](const TCondicional& c) { return c.Datos().Abierto; })
                              .Texto("NOMBREPILA", &D::Nombre);
    return d;
  }
};

TEST_F(ObjetoGestionTest, AConditionalColumnIsUpdatedOnlyWhileItsConditionHolds) {
  const std::string fila = "SELECT INTST_TIPO, NOMBREPILA FROM CLIENTE WHERE CLIENTE_ = 8";
  TCondicional c;
  // Filled in member order (Clave, Nombre, Tipo, Abierto), whereas the query returns the type
  // first, hence "A/Ana".
  c.Datos() = {8, "Ana", "A", false};
  EXPECT_EQ(c.Insertar(db_->Sql()), 1);
  EXPECT_EQ(db_->Fila(fila), "A/Ana") << "the insert writes it whatever the condition";

  struct Caso {
    bool abierto;
    const char* esperado;
  };
  // The order matters, as each case starts from the row the last one left. Closed, the type "C" is
  // not written and A stays; open, "B" is stored; closed again, "C" is skipped and B stays. The
  // name is written in all three.
  for (const Caso& caso : {Caso{false, "A/Eva"}, Caso{true, "B/Eva"}, Caso{false, "B/Eva"}}) {
    c.Datos().Abierto = caso.abierto;
    c.Datos().Tipo = caso.abierto ? "B" : "C";
    c.Datos().Nombre = "Eva";
    EXPECT_EQ(c.Modificar(db_->Sql()), 1);
    EXPECT_EQ(db_->Fila(fila), caso.esperado) << "abierto " << caso.abierto;
  }
  // The shared text lacks the conditional column, so an update whose condition holds needs a
  // statement that differs from it.
  EXPECT_EQ(TCondicional::Declaracion().SqlModificar().find("INTST_TIPO"), std::string::npos)
      << "the statement shared by every object leaves it out";

  // No client 9 exists; with the condition true, this covers the update that includes the extra
  // column.
  c.Datos().Clave = 9;
  c.Datos().Abierto = true;
  EXPECT_EQ(c.Modificar(db_->Sql()), 0) << "no row: nothing written, whichever columns";
}
