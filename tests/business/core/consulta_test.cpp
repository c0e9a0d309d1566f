// The query builder on a real company database: every value bound, lists of codes
// one parameter per code, and client texts that cannot fail the statement.
#include "business/core/consulta.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/support/company_database.h"

namespace {

class ConsultaTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    db_ = new TCompanyTestDatabase("consulta", false);
    for (const char* d : {"01", "02", "ab", "x'y"})
      db_->Exec(std::string("INSERT INTO DEPARTAMENTO (DEPARTAMENTO_, DESCRIPCION) VALUES ('") +
                (std::string(d) == "x'y" ? "x''y" : d) + "', 'd')");
  }
  static void TearDownTestSuite() { delete db_; }

  // The codes the query finds, in code order.
  static std::vector<std::string> Codigos(TConsulta consulta) {
    consulta.Linea("ORDER BY DEPARTAMENTO_");
    TIBSQL& sql = db_->Sql();
    consulta.Ejecutar(sql);
    std::vector<std::string> codigos;
    for (; !sql.Eof(); sql.Next()) codigos.push_back(sql.Fields(0).AsString());
    sql.Close();
    return codigos;
  }

  static TCompanyTestDatabase* db_;
};
TCompanyTestDatabase* ConsultaTest::db_ = nullptr;

TEST_F(ConsultaTest, ListsOfCodesBindOneParameterPerCode) {
  using V = std::vector<std::string>;
  const std::string largo(9000, 'a');
  struct Caso {
    std::string texto;
    V codigos;
  } casos[] = {
      {"", {"01", "02", "ab", "x'y"}},
      {"01,AB", {"01", "ab"}},
      {"x'y", {"x'y"}},
      {"01') OR ('1'='1", {}},
      {"01," + largo + ",02", {"01", "02"}},  // a code longer than any column matches nothing
      {largo, {}},
  };
  for (const Caso& c : casos) {
    TConsulta consulta("SELECT DEPARTAMENTO_ FROM DEPARTAMENTO WHERE 1=1");
    consulta.CodigosEnTexto("DEPARTAMENTO_", c.texto);
    EXPECT_EQ(Codigos(consulta), c.codigos) << c.texto.substr(0, 20);
    EXPECT_EQ(consulta.Texto().find(c.texto.substr(0, 5) + "'"), std::string::npos);  // never in the text
  }
}

TEST_F(ConsultaTest, TextsAndOptionalFiltersAreBound) {
  EXPECT_EQ(Codigos(TConsulta("SELECT DEPARTAMENTO_ FROM DEPARTAMENTO WHERE").TextoIgual("DEPARTAMENTO_", "x'y")),
            std::vector<std::string>{"x'y"});
  EXPECT_TRUE(Codigos(TConsulta("SELECT DEPARTAMENTO_ FROM DEPARTAMENTO WHERE")
                          .TextoIgual("DEPARTAMENTO_", std::string(10000, 'x')))
                  .empty());
  for (const bool filtrar : {false, true}) {
    TConsulta consulta("SELECT DEPARTAMENTO_ FROM DEPARTAMENTO WHERE 1=1");
    consulta.Si(filtrar, " AND DEPARTAMENTO_ > :? AND DEPARTAMENTO_ < :?", {TValorSQL::Texto("01"), TValorSQL::Texto("ab")});
    EXPECT_EQ(Codigos(consulta).size(), filtrar ? 1u : 4u);
  }
}

TEST_F(ConsultaTest, AListOfValuesBindsOneParameterPerValue) {
  TConsulta consulta("SELECT DEPARTAMENTO_ FROM DEPARTAMENTO WHERE 1=1");
  consulta.Lista(" AND DEPARTAMENTO_ NOT IN (", {TValorSQL::Texto("02"), TValorSQL::Texto("x'y")}, ")");
  EXPECT_EQ(Codigos(consulta), (std::vector<std::string>{"01", "ab"}));
  EXPECT_NE(consulta.Texto().find("NOT IN (:P1, :P2)"), std::string::npos) << consulta.Texto();
}

TEST(ConsultaMarcas, EachMarkNeedsItsValue) {
  TConsulta consulta;
  EXPECT_THROW(consulta.Linea("A = :? AND B = :?", {TValorSQL::Entero(1)}), std::logic_error);
  EXPECT_THROW(consulta.Linea("A = 1", {TValorSQL::Entero(1)}), std::logic_error);
  consulta.Linea("A = :?", {TValorSQL::Entero(1)}).Linea("AND B = :?", {TValorSQL::Texto("b")});
  EXPECT_EQ(consulta.Texto(), "A = :P1\nAND B = :P2");
}

}  // namespace
