#include "tests/business/pricing/base_datos_precios.h"

#include <memory>

namespace {

std::unique_ptr<TCompanyTestDatabase> gDb;

// Drops the database before main returns, while the client library still stands.
class EntornoPrecios : public ::testing::Environment {
 public:
  void TearDown() override { gDb.reset(); }
};
[[maybe_unused]] ::testing::Environment* const gEntorno = ::testing::AddGlobalTestEnvironment(new EntornoPrecios);

}  // namespace

TCompanyTestDatabase& BaseDatosPrecios::Db() {
  if (!gDb) gDb = std::make_unique<TCompanyTestDatabase>("precios", false);
  return *gDb;
}

void BaseDatosPrecios::SetUp() {
  if (!Db().Transaction().InTransaction()) Db().Transaction().StartTransaction();
}

void BaseDatosPrecios::TearDown() {
  Query().Close();
  Sql().Close();
  if (Db().Transaction().InTransaction()) Db().Transaction().Rollback();
}

void ExpectFlags(const TObjetoGestion& o, Flags f, const char* momento) {
  EXPECT_EQ(o.GetNuevo(), f.nuevo) << momento;
  EXPECT_EQ(o.GetModificado(), f.modificado) << momento;
  EXPECT_EQ(o.GetCargado(), f.cargado) << momento;
}
