/*
 * Feeds SQL text to two helpers and compares their results, with no database involved. Table rows
 * go through ParseSqlParams, which must return the rewritten text, a name list and a slot list
 * that agree with one another; the remaining checks call IsPsqlText directly. Rows share no state,
 * so a new syntax case is one more row.
 */
#include "platform/db/sql_params.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ibx_detail::IsPsqlText;
using ibx_detail::ParseSqlParams;

struct ParseCase {
  const char* name;
  const char* sql;
  const char* expectedSql;
  // Distinct names in order of first use, in upper case. A plain ? takes an entry of its own with
  // an empty name.
  std::vector<std::string> names;
  // One index into names per placeholder, in text order. For :code, :CODE and :Other the names are
  // CODE and OTHER and the slots 0, 0, 1, so one value serves both uses.
  std::vector<unsigned> slots;
};

class ParseSqlParamsTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseSqlParamsTest, ReplacesParametersOutsideLiteralsAndComments) {
  const ParseCase& c = GetParam();
  const auto parsed = ParseSqlParams(c.sql);
  EXPECT_EQ(parsed.sql, c.expectedSql);
  EXPECT_EQ(parsed.names, c.names);
  EXPECT_EQ(parsed.slots, c.slots);
}

// The closing lambda makes the name field the test's suffix, so names must be unique and use
// characters that GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseSqlParamsTest,
    ::testing::Values(
        ParseCase{"Plain", "SELECT * FROM T WHERE A = :A AND B = :b_2",
                  "SELECT * FROM T WHERE A = ? AND B = ?", {"A", "B_2"}, {0, 1}},
        ParseCase{"RepeatedNameAnyCase", "WHERE X = :code OR Y = :CODE OR Z = :Other",
                  "WHERE X = ? OR Y = ? OR Z = ?", {"CODE", "OTHER"}, {0, 0, 1}},
        ParseCase{"StringLiteral", "WHERE A = ':NOT' AND B = 'it''s :no' AND C = :YES",
                  "WHERE A = ':NOT' AND B = 'it''s :no' AND C = ?", {"YES"}, {0}},
        ParseCase{"QuotedIdentifier", "SELECT \":X\" FROM \"T\"\"Q:Y\" WHERE :P = 1",
                  "SELECT \":X\" FROM \"T\"\"Q:Y\" WHERE ? = 1", {"P"}, {0}},
        ParseCase{"LineComment", "SELECT 1 -- :NO here\nFROM T WHERE A = :A",
                  "SELECT 1 -- :NO here\nFROM T WHERE A = ?", {"A"}, {0}},
        ParseCase{"BlockComment", "SELECT /* :NO\n:NO */ :A FROM T",
                  "SELECT /* :NO\n:NO */ ? FROM T", {"A"}, {0}},
        ParseCase{"QString", "SELECT q'{it's :NO}' , Q'!:NO!' FROM T WHERE A=:A",
                  "SELECT q'{it's :NO}' , Q'!:NO!' FROM T WHERE A=?", {"A"}, {0}},
        ParseCase{"IdentifierEndingInQ", "SELECT SEQ':' FROM T", "SELECT SEQ':' FROM T", {}, {}},
        ParseCase{"QuestionMarks", "INSERT INTO T VALUES (?, :A, ?)",
                  "INSERT INTO T VALUES (?, ?, ?)", {"", "A", ""}, {0, 1, 2}},
        ParseCase{"NonAsciiAndDollar", "WHERE A = :AÑO AND B = :X$1",
                  "WHERE A = ? AND B = ?", {"AÑO", "X$1"}, {0, 1}},
        ParseCase{"ColonWithoutName", "SELECT 'a' || : FROM T", "SELECT 'a' || : FROM T", {}, {}},
        ParseCase{"UnterminatedLiteral", "SELECT ':A", "SELECT ':A", {}, {}}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return info.param.name; });

TEST(IsPsqlTextTest, RecognisesStatementsWithPsqlBodies) {
  EXPECT_TRUE(IsPsqlText("CREATE TRIGGER T FOR X BEFORE INSERT AS BEGIN NEW.A = :B; END"));
  EXPECT_TRUE(IsPsqlText("  /* c */ recreate procedure P AS BEGIN END"));
  EXPECT_TRUE(IsPsqlText("-- c\nALTER PROCEDURE P AS BEGIN END"));
  EXPECT_TRUE(IsPsqlText("execute   block as declare x int; begin select 1 from rdb$database into :x; end"));
  // Shares its first word with EXECUTE BLOCK but has no body, so the first keyword alone cannot
  // decide.
  EXPECT_FALSE(IsPsqlText("EXECUTE PROCEDURE P(:A)"));
  EXPECT_FALSE(IsPsqlText("SELECT * FROM T WHERE A = :A"));
  EXPECT_FALSE(IsPsqlText("'CREATE'"));
  EXPECT_FALSE(IsPsqlText(""));
}

}  // namespace
