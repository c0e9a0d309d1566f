#include "tests/business/catalogue/base_datos_catalogo.h"

#include <memory>

namespace {

std::unique_ptr<TCompanyTestDatabase> gDb;

// Drops the database before main returns, while the client library still stands.
class EntornoCatalogo : public ::testing::Environment {
 public:
  void TearDown() override { gDb.reset(); }
};
[[maybe_unused]] ::testing::Environment* const gEntorno = ::testing::AddGlobalTestEnvironment(new EntornoCatalogo);

}  // namespace

TCompanyTestDatabase& BaseDatosCatalogo::Db() {
  if (!gDb) gDb = std::make_unique<TCompanyTestDatabase>("catalogo", true);
  return *gDb;
}

void BaseDatosCatalogo::SetUp() {
  if (!Db().Transaction().InTransaction()) Db().Transaction().StartTransaction();
}

void BaseDatosCatalogo::TearDown() {
  Query().Close();
  Sql().Close();
  Db().Transaction().Rollback();
}

void ExpectFlags(const TObjetoGestion& o, Flags f, const char* momento) {
  EXPECT_EQ(o.GetNuevo(), f.nuevo) << momento;
  EXPECT_EQ(o.GetModificado(), f.modificado) << momento;
  EXPECT_EQ(o.GetCargado(), f.cargado) << momento;
}
