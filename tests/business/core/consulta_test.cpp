// The query builder on a real company database: every value bound, lists of codes
// one parameter per code, and client texts that cannot fail the statement.
#include "business/core/consulta.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/rtl/exceptions.h"
#include "tests/support/company_database.h"

namespace {

// The tests share four departments and only read them. Their descriptions cover a text, NULL, the
// empty text and the first text again in another case.
class ConsultaTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    db_ = new TCompanyTestDatabase("consulta", false);
    db_->Exec("INSERT INTO DEPARTAMENTO (DEPARTAMENTO_, DESCRIPCION) VALUES ('01', 'Ventas')");
    db_->Exec("INSERT INTO DEPARTAMENTO (DEPARTAMENTO_, DESCRIPCION) VALUES ('02', NULL)");
    db_->Exec("INSERT INTO DEPARTAMENTO (DEPARTAMENTO_, DESCRIPCION) VALUES ('ab', '')");
    // The doubled quote is SQL's escape, so the stored code is x'y, three characters long. It is
    // the one code whose length is not 2.
    db_->Exec("INSERT INTO DEPARTAMENTO (DEPARTAMENTO_, DESCRIPCION) VALUES ('x''y', 'ventas')");
  }
  static void TearDownTestSuite() { delete db_; }

  // The codes the query finds, in code order.
  static std::vector<std::string> Codigos(TConsulta consulta) {
    // The query is taken by value, so this line goes to a copy: the caller's Texto() stays without
    // the ORDER BY.
    consulta.Linea("ORDER BY DEPARTAMENTO_");
    TIBSQL& sql = db_->Sql();
    consulta.Ejecutar(sql);
    std::vector<std::string> codigos;
    for (; !sql.Eof(); sql.Next()) codigos.push_back(sql.Fields(0).AsString());
    // The statement object is shared by the whole suite, so its cursor is closed before the next
    // query uses it.
    sql.Close();
    return codigos;
  }

  static TCompanyTestDatabase* db_;
};
TCompanyTestDatabase* ConsultaTest::db_ = nullptr;

// An empty list filters nothing and gives all four rows. "01,AB" also finds the stored ab, so case
// is disregarded, and a text with quotes and parentheses is just one code that no row has.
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
    // Pasted as a literal, a code would have a quote after it. For the empty list the search is
    // for a lone quote, so the statement may contain none at all.
    EXPECT_EQ(consulta.Texto().find(c.texto.substr(0, 5) + "'"), std::string::npos);  // never in the text
  }
}

TEST_F(ConsultaTest, TextsAndOptionalFiltersAreBound) {
  EXPECT_EQ(Codigos(TConsulta("SELECT DEPARTAMENTO_ FROM DEPARTAMENTO WHERE").TextoIgual("DEPARTAMENTO_", "x'y")),
            std::vector<std::string>{"x'y"});
  // A text of 10000 characters must give no rows instead of an error about its length.
  EXPECT_TRUE(Codigos(TConsulta("SELECT DEPARTAMENTO_ FROM DEPARTAMENTO WHERE")
                          .TextoIgual("DEPARTAMENTO_", std::string(10000, 'x')))
                  .empty());
  for (const bool filtrar : {false, true}) {
    TConsulta consulta("SELECT DEPARTAMENTO_ FROM DEPARTAMENTO WHERE 1=1");
    // When filtrar is true both marks are bound, and strictly between 01 and ab only 02 remains.
    // When it is false the condition is dropped along with its two values, and the four rows come
    // back.
    consulta.Si(filtrar, " AND DEPARTAMENTO_ > :? AND DEPARTAMENTO_ < :?", {TValorSQL::Texto("01"), TValorSQL::Texto("ab")});
    EXPECT_EQ(Codigos(consulta).size(), filtrar ? 1u : 4u);
  }
}

TEST_F(ConsultaTest, AListOfValuesBindsOneParameterPerValue) {
  TConsulta consulta("SELECT DEPARTAMENTO_ FROM DEPARTAMENTO WHERE 1=1");
  // Leaving out 02 and x'y keeps 01 and ab. The opening and closing texts are the caller's; the
  // builder puts the numbered parameters between them, separated by commas.
  consulta.Lista(" AND DEPARTAMENTO_ NOT IN (", {TValorSQL::Texto("02"), TValorSQL::Texto("x'y")}, ")");
  EXPECT_EQ(Codigos(consulta), (std::vector<std::string>{"01", "ab"}));
  EXPECT_NE(consulta.Texto().find("NOT IN (:P1, :P2)"), std::string::npos) << consulta.Texto();
  EXPECT_THROW(TConsulta().Lista(" AND A IN (", {}, ")"), std::logic_error) << "an empty IN list is not SQL";
}

// VENTAS finds both 'Ventas' and 'ventas', the descriptions of 01 and x'y.
TEST_F(ConsultaTest, CodesWithoutRegardToCaseOrNoCodeAtAll) {
  using V = std::vector<std::string>;
  struct Caso {
    std::string codigo;
    V codigos;
  } casos[] = {
      {"VENTAS", {"01", "x'y"}},
      {"", {"02", "ab"}},  // empty or NULL, never every row
      {" ", {"ab"}},  // blanks compare as the empty text, but only "" adds NULL
      {"x') OR 1=1 --", {}},
      {std::string(9000, 'v'), {}},
  };
  for (const Caso& c : casos) {
    TConsulta consulta("SELECT DEPARTAMENTO_ FROM DEPARTAMENTO");
    // No department has the code 99, so this condition removes nothing; it shows that the
    // statement can go on after the condition on the code.
    consulta.CodigoONulo("WHERE", "DESCRIPCION", c.codigo).Linea("AND DEPARTAMENTO_ <> '99'");
    EXPECT_EQ(Codigos(consulta), c.codigos) << c.codigo.substr(0, 20);
  }
}

// An empty upper bound is still a bound: from "A" to "" there is nothing. The long bound ab
// followed by z's sorts after ab and before x'y, so three codes fall within it.
TEST_F(ConsultaTest, RangesOfTextsIncludeBothEndsWithoutRegardToCase) {
  using V = std::vector<std::string>;
  struct Caso {
    std::string desde, hasta;
    V codigos;
  } casos[] = {
      {"01", "AB", {"01", "02", "ab"}},
      {"02", "02", {"02"}},
      {"A", "", {}},
      {"", "zz", {"01", "02", "ab", "x'y"}},
      {"0", "ab" + std::string(9000, 'z'), {"01", "02", "ab"}},  // a bound longer than any column still orders
      {"' OR ''='", "~", {"01", "02", "ab", "x'y"}},
  };
  for (const Caso& c : casos) {
    TConsulta consulta("SELECT DEPARTAMENTO_ FROM DEPARTAMENTO");
    consulta.EntreTextos("WHERE", "DEPARTAMENTO_", c.desde, c.hasta);
    EXPECT_EQ(Codigos(consulta), c.codigos) << c.desde << ".." << c.hasta.substr(0, 10);
  }
}

// The filter is on the length of the code: 01, 02 and ab measure 2 and x'y measures 3, so the
// number of rows tells which integers were bound.
TEST_F(ConsultaTest, ListsOfIntegersBindWholeNumbersOrFailBeforeRunningOnNoNumber) {
  const auto longitudes = [](const std::string& texto) {
    TConsulta consulta("SELECT DEPARTAMENTO_ FROM DEPARTAMENTO");
    consulta.EnterosEnTexto("CHAR_LENGTH(DEPARTAMENTO_)", texto, "WHERE");
    return Codigos(consulta);
  };
  EXPECT_EQ(longitudes("3"), std::vector<std::string>{"x'y"});
  EXPECT_EQ(longitudes("2, 9").size(), 3u);
  EXPECT_EQ(longitudes("").size(), 4u);
  // Numbers no integer equals match nothing, as they would written into the statement.
  EXPECT_EQ(longitudes("1.5"), std::vector<std::string>{});
  // Blanks separate numbers too. 3.0 equals 3 and finds x'y, while the second number is beyond 32
  // bits and simply matches no length.
  EXPECT_EQ(longitudes("3.0 99999999999"), std::vector<std::string>{"x'y"});
  // A client's list of thousands of numbers (60 KiB) is one parameter, not one each.
  std::string muchos;
  // The numbers start at 10, so none equals a length in the table and only the one appended
  // decides the result. Each ends in a comma, ready for that last number.
  for (int n = 10; muchos.size() < 60 * 1024; ++n) muchos += std::to_string(n) + ",";
  EXPECT_EQ(longitudes(muchos + "3"), std::vector<std::string>{"x'y"});
  EXPECT_EQ(longitudes(muchos + "-3").size(), 0u);
  // A repeated number does not repeat rows.
  EXPECT_EQ(longitudes(muchos + "2,2").size(), 3u);
  for (const char* malo : {"1,,2", "2,", "x", "1.5x", "2) OR (1=1"}) {
    TConsulta consulta("SELECT DEPARTAMENTO_ FROM DEPARTAMENTO");
    EXPECT_THROW(consulta.EnterosEnTexto("CHAR_LENGTH(DEPARTAMENTO_)", malo, "WHERE"), EConvertError) << malo;
    // The list is checked before anything is added, so a caller that catches the error still has
    // its query as it was.
    EXPECT_EQ(consulta.Texto(), "SELECT DEPARTAMENTO_ FROM DEPARTAMENTO") << malo;
  }
}

TEST(ConsultaMarcas, EachMarkNeedsItsValue) {
  TConsulta consulta;
  EXPECT_THROW(consulta.Linea("A = :? AND B = :?", {TValorSQL::Entero(1)}), std::logic_error);
  EXPECT_THROW(consulta.Linea("A = 1", {TValorSQL::Entero(1)}), std::logic_error);
  consulta.Linea("A = :?", {TValorSQL::Entero(1)}).Linea("AND B = :?", {TValorSQL::Texto("b")});
  // Numbering starts at P1 because the two calls that threw left neither text nor values behind.
  // It then runs on from one line to the next.
  EXPECT_EQ(consulta.Texto(), "A = :P1\nAND B = :P2");
}

}  // namespace
