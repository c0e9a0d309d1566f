#include "tests/business/catalogue/base_datos_catalogo.h"

#include <memory>
#include <vector>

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

namespace {

std::vector<std::string> Columnas(TIBQuery& q, const std::string& select) {
  q.Close();
  q.SQL().SetText(select);
  q.Open();
  std::vector<std::string> columnas;
  for (int i = 0; !q.IsEmpty() && i < q.FieldCount(); ++i)
    columnas.push_back(q.Fields(i).IsNull() ? "<null>" : q.Fields(i).AsString());
  q.Close();
  if (columnas.empty()) columnas.push_back("<none>");
  return columnas;
}

}  // namespace

std::string BaseDatosCatalogo::Valor(const std::string& select) { return Columnas(Query(), select).front(); }

std::string BaseDatosCatalogo::Fila(const std::string& select) {
  const std::vector<std::string> columnas = Columnas(Query(), select);
  std::string fila = columnas.front();
  for (std::size_t i = 1; i < columnas.size(); ++i) fila += "/" + columnas[i];
  return fila;
}

void ExpectFlags(const TObjetoGestion& o, Flags f, const char* momento) {
  EXPECT_EQ(o.GetNuevo(), f.nuevo) << momento;
  EXPECT_EQ(o.GetModificado(), f.modificado) << momento;
  EXPECT_EQ(o.GetCargado(), f.cargado) << momento;
}
