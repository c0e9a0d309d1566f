#include "tests/business/catalogue/base_datos_catalogo.h"

#include <memory>

TCompanyTestDatabase& BaseDatosCatalogo::Db() {
  static const std::unique_ptr<TCompanyTestDatabase> db = std::make_unique<TCompanyTestDatabase>("catalogo", true);
  return *db;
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
