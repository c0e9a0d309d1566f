// Comma lists of codes and their SQL filter.
#include "methods/lista_codigos.h"

#include <gtest/gtest.h>

#include "platform/db/ibx.h"

namespace {

TEST(FiltroCodigos, AddsOneBoundParameterPerCodeAndNothingWithoutCodes) {
  TIBQuery q;
  q.SQL().Add("SELECT 1 FROM VENDEDOR V WHERE 1=1");
  // A count of 0 must add no line at all: the 1=0 that opens the group would otherwise match no
  // row.
  AnadirFiltroCodigos(q.SQL(), "V.VENDEDOR_", "VENDEDOR", 0);
  EXPECT_EQ(q.SQL().Count(), 1);
  AnadirFiltroCodigos(q.SQL(), "V.VENDEDOR_", "VENDEDOR", 2);
  // Starting from 1=0 lets each code join with the same OR; a count of 2 numbers the parameters 0
  // and 1.
  EXPECT_EQ(q.SQL().Text(),
            "SELECT 1 FROM VENDEDOR V WHERE 1=1\n and ( 1=0 \n"
            " OR UPPER(V.VENDEDOR_)=UPPER(CAST(:VENDEDOR0 AS VARCHAR(8191)))\n"
            " OR UPPER(V.VENDEDOR_)=UPPER(CAST(:VENDEDOR1 AS VARCHAR(8191)))\n )");
  // The second code's quotes stay data because it is bound as a value.
  AsignarFiltroCodigos(q, "VENDEDOR", {"01", "x' OR '1'='1"});
  EXPECT_EQ(q.ParamCount(), 2);
  EXPECT_FALSE(q.ParamByName("VENDEDOR0").IsNull());
  EXPECT_FALSE(q.ParamByName("VENDEDOR1").IsNull());
}

}  // namespace
