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

std::string BaseDatosCatalogo::Valor(const std::string& select) {
  TIBQuery& q = Query();
  q.Close();
  q.SQL().SetText(select);
  q.Open();
  const std::string v = q.IsEmpty() ? "<none>" : q.Fields(0).IsNull() ? "<null>" : q.Fields(0).AsString();
  q.Close();
  return v;
}

void ExpectFlags(const TObjetoGestion& o, Flags f, const char* momento) {
  EXPECT_EQ(o.GetNuevo(), f.nuevo) << momento;
  EXPECT_EQ(o.GetModificado(), f.modificado) << momento;
  EXPECT_EQ(o.GetCargado(), f.cargado) << momento;
}
