/*
 * Exercises a property with its list of values, and the set that holds properties, against the
 * tables PROPIEDAD, VALOR_PROP and DESG_PROP_VAL. The fixture stores LOTE with three values that
 * breakdowns of two articles use, and MEDIDA without values. Tests give an object its code, let it
 * load through Query() or write through Sql(), and then compare its fields or read the tables
 * directly. Counter masks and code comparisons work in memory, so they run as plain tests without
 * the fixture.
 */
#include "business/catalogue/propiedad.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "business/catalogue/conjunto_propiedades.h"
#include "tests/business/catalogue/base_datos_catalogo.h"

namespace {

class PropiedadTest : public BaseDatosCatalogo {
 protected:
  void SetUp() override {
    BaseDatosCatalogo::SetUp();
    // No digit count is given here, so the 4 that the load test expects in NumDigitContador does
    // not come from this statement. VALORESVARIABLES is left out too and has to read back as
    // false.
    Exec("INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE, DESCRIPCION, VALORESDINAMICOS, CONTADOR_GA, MASCARA_GA) "
         "VALUES ('LOTE', 'Lote', 'Lote de fabricación', 1, 7, 'L<ANO>')");
    Exec("INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE, DESCRIPCION, VALORESVARIABLES) VALUES ('MEDIDA', 'Medida', '', 1)");
    // The values go in as Z, X, Y with order numbers 3, 1, 2. A load that followed insertion order
    // would give Z, X, Y and fail against the expected X, Y, Z. The inserts name no columns, so
    // they depend on the column order of VALOR_PROP.
    Exec("INSERT INTO VALOR_PROP VALUES ('LOTE', 'Z', 'Tercero', 3, 0)");
    Exec("INSERT INTO VALOR_PROP VALUES ('LOTE', 'X', 'Primero', 1, 1)");
    Exec("INSERT INTO VALOR_PROP VALUES ('LOTE', 'Y', 'Segundo', 2, 0)");
    // Breakdowns 1 and 2 of A1 use X, breakdown 3 uses Y; A2 uses Z.
    Exec("INSERT INTO DESG_PROP_VAL VALUES ('A1', 1, 'LOTE', 'X')");
    // The second use of X by A1 is deliberate data: a load that took one value per breakdown row
    // would answer X, X, Y instead of X, Y.
    Exec("INSERT INTO DESG_PROP_VAL VALUES ('A1', 2, 'LOTE', 'X')");
    Exec("INSERT INTO DESG_PROP_VAL VALUES ('A1', 3, 'LOTE', 'Y')");
    Exec("INSERT INTO DESG_PROP_VAL VALUES ('A2', 1, 'LOTE', 'Z')");
  }

  // Keeps the object's own index order, so comparing the result checks order and number of values
  // as well as their codes.
  static std::vector<std::string> Valores(const TPropiedad& p) {
    std::vector<std::string> v;
    for (int i = 0; i < p.GetCountValores(); ++i) v.push_back(p.GetValor(i).Datos().Valor);
    return v;
  }
};

// The article narrows the list only while the property's values are dynamic. For A1 the dynamic
// property gives X and Y, but with the flag off the same article gives X, Y and Z; an empty
// article gives all three in either case's data.
TEST_F(PropiedadTest, ValuesInOrderAndDynamicValuesOncePerArticle) {
  struct Caso {
    const char* articulo;
    bool dinamica;
    std::vector<std::string> valores;
  };
  const Caso casos[] = {
      {"", true, {"X", "Y", "Z"}},
      {"A1", true, {"X", "Y"}},
      {"A2", true, {"Z"}},
      {"A1", false, {"X", "Y", "Z"}},
  };
  for (const Caso& c : casos) {
    // This update stays in force for the passes that follow, so the non-dynamic case has to remain
    // last in the table.
    if (!c.dinamica) Exec("UPDATE PROPIEDAD SET VALORESDINAMICOS = 0 WHERE PROPIEDAD_ = 'LOTE'");
    TPropiedad p;
    p.Datos().Propiedad = "LOTE";
    // The answer counts the property row and not its values: it is 1 for the article with one
    // value and for the full list of three.
    ASSERT_EQ(p.ConsultarPropiedad(Query(), c.articulo), 1) << c.articulo;
    EXPECT_EQ(Valores(p), c.valores) << c.articulo << " dynamic " << c.dinamica;
    // The third flag is true after a load; the write test expects it false after an insert and
    // after a delete.
    ExpectFlags(p, {false, false, true}, c.articulo);
    // Compares addresses, so a value pointing to another property with an equal code would not
    // pass.
    for (int i = 0; i < p.GetCountValores(); ++i) EXPECT_EQ(p.GetValor(i).GetPropiedad(), &p);
  }
}

TEST_F(PropiedadTest, LoadReadsEveryColumnAndAMissingPropertyLeavesTheObject) {
  TPropiedad p;
  p.Datos().Propiedad = "LOTE";
  ASSERT_EQ(p.Consultar(Query()), 1);
  EXPECT_EQ(p.Datos().Nombre, "Lote");
  EXPECT_EQ(p.GetDescripcion(), "Lote de fabricación");
  EXPECT_TRUE(p.Datos().ValoresDinamicos);
  EXPECT_FALSE(p.Datos().ValoresVariables);
  EXPECT_EQ(p.Datos().Contador, 7);
  EXPECT_EQ(p.Datos().NumDigitContador, 4);
  EXPECT_EQ(p.GetCountValores(), 3);
  // Index 0 is X, inserted second but with order number 1. It is also the one value stored with a
  // 1 in the last column, read here as Combinable.
  const TValorPropiedad& x = p.GetValor(0);
  EXPECT_EQ(x.Datos().Descripcion, "Primero");
  EXPECT_TRUE(x.Datos().Combinable);

  TPropiedad ausente;
  ausente.Datos().Propiedad = "NADA";
  // The name is set beforehand to show that a miss answers 0 without clearing the object. A load
  // that emptied the fields before looking for the row would lose it.
  ausente.Datos().Nombre = "Se queda";
  EXPECT_EQ(ausente.Consultar(Query()), 0);
  EXPECT_EQ(ausente.Datos().Nombre, "Se queda");
  EXPECT_FALSE(ausente.Existe(Query()));

  TPropiedad existe;
  existe.Datos().Propiedad = "MEDIDA";
  EXPECT_TRUE(existe.Existe(Query()));
  EXPECT_TRUE(existe.Datos().ValoresVariables) << "Existe reads the row";
}

TEST_F(PropiedadTest, WritesReplaceTheStoredValuesByThoseInMemory) {
  TPropiedad p;
  p.Datos().Propiedad = "TALLA";
  p.Datos().Nombre = "Talla";
  p.Datos().ValoresNumericos = true;
  // AgregarValor takes ownership of the new value and returns a reference to it, so the code is
  // filled in after the value has joined the list.
  for (const char* v : {"S", "M"}) p.AgregarValor(std::make_unique<TValorPropiedad>()).Datos().Valor = v;
  EXPECT_EQ(p.Insertar(Sql()), 1);
  ExpectFlags(p, {false, false, false}, "inserted");
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM VALOR_PROP WHERE PROPIEDAD_ = 'TALLA'"), 2);
  EXPECT_EQ(Valor("SELECT VALORESNUMERICOS FROM PROPIEDAD WHERE PROPIEDAD_ = 'TALLA'"), "1");

  // Clearing changes memory only; the stored S and M go when Modificar writes the list. LIST joins
  // all remaining codes, so the plain "XL" proves that no earlier value was left.
  p.LimpiarValores();
  p.AgregarValor(std::make_unique<TValorPropiedad>()).Datos().Valor = "XL";
  EXPECT_EQ(p.Modificar(Sql()), 1);
  EXPECT_EQ(Valor("SELECT LIST(VALOR) FROM VALOR_PROP WHERE PROPIEDAD_ = 'TALLA'"), "XL");
  p.LimpiarValores();
  EXPECT_EQ(p.Modificar(Sql()), 1);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM VALOR_PROP WHERE PROPIEDAD_ = 'TALLA'"), 0) << "an empty list deletes all";

  // InsertarValores writes the values on their own, without touching the property row. This puts
  // one value back so that the delete below has something to leave behind.
  p.AgregarValor(std::make_unique<TValorPropiedad>()).Datos().Valor = "S";
  p.InsertarValores(Sql());
  EXPECT_EQ(p.Eliminar(Sql()), 1);
  ExpectFlags(p, {false, false, false}, "deleted");
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM VALOR_PROP WHERE PROPIEDAD_ = 'TALLA'"), 1) << "values stay";

  TValorPropiedad suelto;
  suelto.Datos().Valor = "L";
  EXPECT_EQ(suelto.Insertar(Sql()), 0) << "without property nothing is written";
  TValorPropiedad conPropiedad;
  // A value finds its row by the code of its property plus its own. S is still stored because
  // deleting the property left it, while XXL was never written.
  conPropiedad.SetPropiedad(&p);
  conPropiedad.Datos().Valor = "S";
  EXPECT_TRUE(conPropiedad.Existe(Query()));
  conPropiedad.Datos().Valor = "XXL";
  EXPECT_FALSE(conPropiedad.Existe(Query()));
}

// The increment happens in the table, 7 to 8, and the object keeps the 7 it loaded. Code that
// needs the new number cannot take it from this object without loading it again.
TEST_F(PropiedadTest, CounterIncrementsTheStoredValueOnly) {
  TPropiedad p;
  p.Datos().Propiedad = "LOTE";
  p.Consultar(Query());
  EXPECT_EQ(p.IncrementarContador(Sql()), 1);
  EXPECT_EQ(Valor("SELECT CONTADOR_GA FROM PROPIEDAD WHERE PROPIEDAD_ = 'LOTE'"), "8");
  EXPECT_EQ(p.Datos().Contador, 7);
}

TEST(GenerarValorContadorTest, PlaceholdersAreReplacedWhereverTheyStand) {
  // Day, month, hour and minute are all below ten, so each placeholder has to show its leading
  // zero: 05, 03, 09 and 07.
  const TDateTime cinco = EncodeDate(2024, 3, 5) + EncodeTime(9, 7, 0, 0);
  struct Caso {
    const char* mascara;
    std::int32_t contador;
    std::int16_t digitos;
    const char* valor;
  };
  // The digit count is a minimum width: with 4 digits, 7 becomes 0007 but 123456 keeps its six
  // figures. A repeated placeholder is replaced each time, so 3 with 2 digits gives 0303.
  // Placeholders in other letter case stay as text.
  const Caso casos[] = {
      {"L<ANO><MES>-<CONTADOR>", 7, 4, "L202403-0007"},
      {"L<ANO><MES>-<CONTADOR>", 123456, 4, "L202403-123456"},
      {"<DIA>/<MES> <HORA>:<MIN> <CONTADOR><CONTADOR>", 3, 2, "05/03 09:07 0303"},
      {"FIJO", 7, 4, "FIJO"},
      {"<ano><Contador>", 7, 4, "<ano><Contador>"},
      {"", 7, 4, ""},
  };
  for (const Caso& c : casos) {
    TPropiedad p;
    p.Datos().Mascara = c.mascara;
    p.Datos().Contador = c.contador;
    p.Datos().NumDigitContador = c.digitos;
    EXPECT_EQ(p.GenerarValorContador(cinco), c.valor) << c.mascara;
  }
}

TEST(PropiedadComparacionTest, CodesCompareTrimmedAndCaseSensitive) {
  struct Caso {
    const char* a;
    const char* b;
    bool distintos;
  };
  // Blanks around a code do not count, so an empty code equals one of two spaces, while letter
  // case does count. The same table runs against properties and against values, which must agree.
  const Caso casos[] = {{"TALLA", " TALLA ", false}, {"TALLA", "talla", true}, {"TALLA", "COLOR", true},
                        {"", "  ", false}};
  for (const Caso& c : casos) {
    TPropiedad a, b;
    a.Datos().Propiedad = c.a;
    b.Datos().Propiedad = c.b;
    EXPECT_EQ(a.Distinta(b), c.distintos) << c.a << "|" << c.b;
    TValorPropiedad va, vb;
    va.Datos().Valor = c.a;
    vb.Datos().Valor = c.b;
    EXPECT_EQ(va.Distinto(vb), c.distintos) << c.a << "|" << c.b;
  }
}

TEST_F(PropiedadTest, ValueReaderTakesWhatTheRowHasAndPrefersValor_) {
  TValorPropiedad v;
  v.Datos().Descripcion = "Antes";
  // RDB$DATABASE holds exactly one row, which makes it a handy source for a row of literals. The
  // row carries both spellings of the value column and no description, so VALOR_ has to win and
  // "Antes" has to stay.
  Query().SQL().SetText("SELECT 'A' AS VALOR, 'B' AS VALOR_, 5 AS ORDEN FROM RDB$DATABASE");
  Query().Open();
  v.LeerDeDataSet(Query());
  Query().Close();
  EXPECT_EQ(v.Datos().Valor, "B");
  EXPECT_EQ(v.Datos().Orden, 5);
  EXPECT_EQ(v.Datos().Descripcion, "Antes");
}

TEST_F(PropiedadTest, PropertySetLoadsCopiesAndAnswersItsTests) {
  TConjuntoPropiedades vacio;
  EXPECT_TRUE(vacio.SinValoresVariables());
  EXPECT_FALSE(vacio.TieneValoresDinamicos());

  TConjuntoPropiedades todas;
  // One property of each kind is loaded: MEDIDA makes SinValoresVariables false and LOTE makes
  // TieneValoresDinamicos true. An empty set gives the opposite answers.
  EXPECT_EQ(todas.Cargar(Query()), 2);
  EXPECT_EQ(todas.GetPropiedad(0).Datos().Propiedad, "LOTE");
  EXPECT_EQ(todas.GetPropiedad(0).GetCountValores(), 0) << "the set loads no values";
  EXPECT_FALSE(todas.SinValoresVariables());
  EXPECT_TRUE(todas.TieneValoresDinamicos());

  // The set leaves value lists empty, so LOTE's three values are loaded explicitly to give the
  // copy something to duplicate.
  todas.GetPropiedad(0).CargarValores(Query(), "");
  TConjuntoPropiedades copia;
  copia.Copiar(todas);
  ASSERT_EQ(copia.GetCount(), 2);
  ASSERT_EQ(copia.GetPropiedad(0).GetCountValores(), 3);
  EXPECT_EQ(copia.GetPropiedad(0).GetValor(0).GetPropiedad(), &copia.GetPropiedad(0)) << "values point to the copy";

  TPropiedad buscada;
  // The search follows the comparison rules of the codes: blanks are trimmed and " MEDIDA " is
  // found at index 1, but "medida" answers -1.
  buscada.Datos().Propiedad = " MEDIDA ";
  EXPECT_EQ(copia.Buscar(buscada), 1);
  buscada.Datos().Propiedad = "medida";
  EXPECT_EQ(copia.Buscar(buscada), -1);
  EXPECT_EQ(copia.Limpiar(), 2);
}

}  // namespace
