/*
 * Keeps one demo company database for the whole test binary and wraps each test in a transaction
 * that is rolled back, so rows written by one test never reach the next. The first call to Db()
 * creates the database, SetUp opens the transaction, and a global GoogleTest environment destroys
 * the database after the last test. The remaining helpers write fixture rows through Exec and read
 * results back as text, all inside that transaction.
 */
#include "tests/business/catalogue/base_datos_catalogo.h"

#include <memory>

namespace {

std::unique_ptr<TCompanyTestDatabase> gDb;

// Drops the database before main returns, while the client library still stands.
class EntornoCatalogo : public ::testing::Environment {
 public:
  // GoogleTest calls this inside RUN_ALL_TESTS, ahead of static destruction; resetting an empty
  // pointer is harmless when no test asked for the database.
  void TearDown() override { gDb.reset(); }
};
// GoogleTest takes ownership of the object. Registration happens during static initialization, so
// it is in place before the tests run.
[[maybe_unused]] ::testing::Environment* const gEntorno = ::testing::AddGlobalTestEnvironment(new EntornoCatalogo);

}  // namespace

TCompanyTestDatabase& BaseDatosCatalogo::Db() {
  if (!gDb) gDb = std::make_unique<TCompanyTestDatabase>("catalogo", true);
  return *gDb;
}

void BaseDatosCatalogo::SetUp() {
  // A transaction that is already active is reused rather than started twice.
  if (!Db().Transaction().InTransaction()) Db().Transaction().StartTransaction();
}

void BaseDatosCatalogo::TearDown() {
  // Both statements are closed first, so neither still has a cursor open on the transaction being
  // rolled back.
  Query().Close();
  Sql().Close();
  Db().Transaction().Rollback();
}

void ExpectFlags(const TObjetoGestion& o, Flags f, const char* momento) {
  EXPECT_EQ(o.GetNuevo(), f.nuevo) << momento;
  EXPECT_EQ(o.GetModificado(), f.modificado) << momento;
  EXPECT_EQ(o.GetCargado(), f.cargado) << momento;
}

std::vector<std::string> BaseDatosCatalogo::Filas(const std::string& select) {
  TIBQuery& q = Query();
  q.Close();
  q.SQL().SetText(select);
  q.Open();
  std::vector<std::string> filas;
  for (; !q.Eof(); q.Next()) {
    std::string fila;
    // Columns are joined with a slash: a row holding SESION and 5 becomes "SESION/5". A null reads
    // "<null>", which keeps it distinct from empty text.
    for (int i = 0; i < q.FieldCount(); ++i)
      fila += (i > 0 ? "/" : "") + (q.Fields(i).IsNull() ? std::string("<null>") : q.Fields(i).AsString());
    filas.push_back(fila);
  }
  q.Close();
  return filas;
}

void BaseDatosCatalogo::PropiedadesTallaYTono() {
  // TALLA stands for the whole set, since all these rows are inserted together; a second article
  // in the same test therefore adds no duplicates.
  if (Contar("SELECT COUNT(*) FROM PROPIEDAD WHERE PROPIEDAD_ = 'TALLA'") == 0) {
    Exec("INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE, DESCRIPCION) VALUES ('TALLA', 'Talla', 'Talla de la prenda')");
    Exec("INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE, DESCRIPCION) VALUES ('TONO', 'Color', 'Color de la prenda')");
    Exec("INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('TALLA', 'S', 'Pequeña', 1)");
    Exec("INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('TALLA', 'M', 'Mediana', 2)");
    Exec("INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('TONO', 'R', 'Rojo', 1)");
    Exec("INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('TONO', 'A', 'Azul', 2)");
    Exec("INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('TONO', 'V', 'Verde', 3)");
  }
}

void BaseDatosCatalogo::ArticuloConTallaYTono(const std::string& articulo) {
  PropiedadesTallaYTono();
  Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, MARGENT1, FACTOR, FACTORCOMPRA) VALUES ('" + articulo +
       "', 'Camiseta', 30, 1, 1)");
  Exec("INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('" + articulo + "', 'TALLA')");
  Exec("INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('" + articulo + "', 'TONO')");
}

void BaseDatosCatalogo::GuardarDesglose(const std::string& articulo, int numero, const std::string& talla,
                                        const std::string& tono, const std::vector<std::string>& almacenes) {
  const std::string clave = "'" + articulo + "', " + std::to_string(numero);
  // The price follows the number, so breakdown 3 gets TARIFA1 30 and breakdowns can be told apart
  // by price.
  Exec("INSERT INTO DESGLOSE (ARTICULO_, DESGLOSE_, TARIFA1) VALUES (" + clave + ", " + std::to_string(numero * 10) +
       ")");
  if (!talla.empty())
    Exec("INSERT INTO DESG_PROP_VAL (ARTICULO_, DESGLOSE_, PROPIEDAD_, VALOR_) VALUES (" + clave + ", 'TALLA', '" +
         talla + "')");
  if (!tono.empty())
    Exec("INSERT INTO DESG_PROP_VAL (ARTICULO_, DESGLOSE_, PROPIEDAD_, VALOR_) VALUES (" + clave + ", 'TONO', '" +
         tono + "')");
  for (const std::string& almacen : almacenes)
    Exec("INSERT INTO DESG_ALMACEN (ARTICULO_, DESGLOSE_, ALMACEN_, STOCK, EXMIN, EXMAX) VALUES (" + clave + ", '" +
         almacen + "', 5, 1, 9)");
}
