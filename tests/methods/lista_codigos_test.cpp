// Comma lists of codes and their SQL filter.
#include "methods/lista_codigos.h"

#include <gtest/gtest.h>

#include "platform/db/ibx.h"

namespace {

TEST(SepararTextoComas, SplitsAsTheErpsStringListsReadCommaText) {
  using V = std::vector<std::string>;
  struct Caso {
    const char* texto;
    V items;
  } casos[] = {
      {"", {}},
      {"   ", {}},
      {"01", {"01"}},
      {"01,03", {"01", "03"}},
      {"01, 03", {"01", "03"}},
      {" 01 , 03 ", {"01", "03"}},
      {"01 03", {"01", "03"}},  // a blank separates too
      {"01,,03", {"01", "", "03"}},
      {"01,", {"01", ""}},
      {"01, ", {"01"}},
      {",01", {"", "01"}},
      {"\"A B\",C", {"A B", "C"}},
      {"\"A,B\"", {"A,B"}},
      {"\"di\"\"jo\"", {"di\"jo"}},
      {"\"abierto", {"abierto"}},
      {"\"A\"B", {"A", "B"}},
      {"01\t03\n04", {"01", "03", "04"}},
      {"Ñu,ça", {"Ñu", "ça"}},  // bytes above the space are text
  };
  for (const Caso& c : casos) EXPECT_EQ(SepararTextoComas(c.texto), c.items) << c.texto;
}

TEST(FiltroCodigos, AddsOneBoundParameterPerCodeAndNothingWithoutCodes) {
  TIBQuery q;
  q.SQL().Add("SELECT 1 FROM VENDEDOR V WHERE 1=1");
  AnadirFiltroCodigos(q.SQL(), "V.VENDEDOR_", "VENDEDOR", 0);
  EXPECT_EQ(q.SQL().Count(), 1);
  AnadirFiltroCodigos(q.SQL(), "V.VENDEDOR_", "VENDEDOR", 2);
  EXPECT_EQ(q.SQL().Text(),
            "SELECT 1 FROM VENDEDOR V WHERE 1=1\n and ( 1=0 \n"
            " OR UPPER(V.VENDEDOR_)=UPPER(CAST(:VENDEDOR0 AS VARCHAR(8191)))\n"
            " OR UPPER(V.VENDEDOR_)=UPPER(CAST(:VENDEDOR1 AS VARCHAR(8191)))\n )");
  AsignarFiltroCodigos(q, "VENDEDOR", {"01", "x' OR '1'='1"});
  EXPECT_EQ(q.ParamCount(), 2);
  EXPECT_FALSE(q.ParamByName("VENDEDOR0").IsNull());
  EXPECT_FALSE(q.ParamByName("VENDEDOR1").IsNull());
}

}  // namespace
