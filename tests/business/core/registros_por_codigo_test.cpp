// The records a list page names, each read once by its code: the codes compared
// as the database compares a key, codes no row can have never sent, and the IN
// lists of a page's keys.
#include "business/core/registros_por_codigo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "business/users/departamento.h"
#include "tests/support/company_database.h"

namespace {

TEST(ConsultaTramos, ListsOfAtMost256PaddedWithTheirLastValueToAPowerOfTwo) {
  const struct {
    int valores;
    std::vector<std::size_t> tramos;
  } casos[] = {{0, {}}, {1, {1}}, {3, {4}}, {256, {256}}, {257, {256, 1}}, {600, {256, 256, 128}}};
  for (const auto& c : casos) {
    std::vector<TValorSQL> valores;
    for (int i = 0; i < c.valores; ++i) valores.push_back(TValorSQL::Entero(i));
    const auto tramos = TConsulta::Tramos(valores);
    std::vector<std::size_t> tamanos;
    std::vector<std::int64_t> vistos;
    for (const auto& t : tramos) {
      tamanos.push_back(t.size());
      for (const TValorSQL& v : t)
        if (vistos.empty() || vistos.back() != EnteroDeValor(v.valor)) vistos.push_back(EnteroDeValor(v.valor));
    }
    EXPECT_EQ(tamanos, c.tramos) << c.valores;
    // Every value once, in order: the padding repeats a list's last value.
    ASSERT_EQ(vistos.size(), static_cast<std::size_t>(c.valores)) << c.valores;
    for (int i = 0; i < c.valores; ++i) EXPECT_EQ(vistos[static_cast<std::size_t>(i)], i);
  }
}

class RegistrosPorCodigoTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    db_ = new TCompanyTestDatabase("registros_por_codigo", false);
    db_->Exec("INSERT INTO DEPARTAMENTO (DEPARTAMENTO_, DESCRIPCION) VALUES ('01', 'Ventas')");
    db_->Exec("INSERT INTO DEPARTAMENTO (DEPARTAMENTO_, DESCRIPCION) VALUES ('ab', 'Taller')");
    db_->Exec("INSERT INTO DEPARTAMENTO (DEPARTAMENTO_, DESCRIPCION) VALUES ('Z999', 'Último')");
  }
  static void TearDownTestSuite() { delete db_; }
  static TCompanyTestDatabase* db_;
};
TCompanyTestDatabase* RegistrosPorCodigoTest::db_ = nullptr;

TEST_F(RegistrosPorCodigoTest, EachCodeIsReadOnceAsTheDatabaseComparesIt) {
  TRegistrosPorCodigo<TDepartamento> departamentos("SELECT * FROM DEPARTAMENTO",
                                                   TDepartamento::Declaracion().Identidad());
  // Trailing blanks do not count; case does; a code longer than any key is never
  // sent (it would fail the statement); 300 codes no row has take two lists.
  for (const char* codigo : {"01 ", "AB", "ab", "Z999", "12345", "01"}) departamentos.Pedir(codigo);
  for (int i = 0; i < 300; ++i) departamentos.Pedir("n" + std::to_string(i));
  const std::uint64_t antes = SentenciasEjecutadas();
  departamentos.Cargar(db_->Sql());
  EXPECT_EQ(SentenciasEjecutadas() - antes, 2u);
  ASSERT_NE(departamentos.Buscar("01"), nullptr);
  EXPECT_EQ(departamentos.Buscar("01  ")->Datos().Descripcion, "Ventas");
  EXPECT_EQ(departamentos.Buscar("01")->Datos().Departamento, "01");
  EXPECT_EQ(departamentos.Buscar("ab")->Datos().Descripcion, "Taller");
  EXPECT_EQ(departamentos.Buscar("Z999")->Datos().Descripcion, "Último");
  for (const char* nada : {"AB", "12345", "n7", ""}) EXPECT_EQ(departamentos.Buscar(nada), nullptr) << nada;

  // Codes asked before are not read again.
  departamentos.Pedir("ab");
  departamentos.Pedir("01");
  departamentos.Cargar(db_->Sql());
  EXPECT_EQ(SentenciasEjecutadas() - antes, 2u);
}

}  // namespace
