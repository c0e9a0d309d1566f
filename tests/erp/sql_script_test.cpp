/*
 * Checks the splitting of SQL scripts into statements and the recognition of those that change
 * metadata; no database is used. A table of scripts runs as one parameterized test, where
 * SplitSqlScript cuts the text and Texts reduces the result to what the table lists. Separate
 * tests cover the starting line kept with each statement and the line named in the error for a
 * script that cannot be split. IsDdlStatement is tried on single statements without terminator,
 * the form in which the splitter returns them.
 */
#include "erp/sql_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Keeps the order of the statements and leaves out their line numbers, which have a test of their
// own.
std::vector<std::string> Texts(const std::vector<TSqlStatement>& statements) {
  std::vector<std::string> texts;
  for (const TSqlStatement& statement : statements) texts.push_back(statement.text);
  return texts;
}

struct SplitCase {
  const char* name;
  const char* script;
  // Statements in script order, without terminator, comments or surrounding blanks. SET TERM lines
  // are obeyed by the splitter and do not appear here.
  std::vector<std::string> expected;
};

const SplitCase kSplitCases[] = {
    {"plain", "CREATE TABLE A (X INTEGER);\n  INSERT INTO A VALUES (1) ;\n",
     {"CREATE TABLE A (X INTEGER)", "INSERT INTO A VALUES (1)"}},
    {"last statement without terminator", "SELECT 1 FROM A;\nSELECT 2 FROM A\n",
     {"SELECT 1 FROM A", "SELECT 2 FROM A"}},
    {"empty statements skipped", ";;\n ; SELECT 1 FROM A;;", {"SELECT 1 FROM A"}},
    {"terminator inside a literal", "INSERT INTO A VALUES ('a;b');",
     {"INSERT INTO A VALUES ('a;b')"}},
    {"doubled quote inside a literal", "INSERT INTO A VALUES ('it''s; ok');SELECT 1 FROM A;",
     {"INSERT INTO A VALUES ('it''s; ok')", "SELECT 1 FROM A"}},
    {"comment markers inside a literal", "INSERT INTO A VALUES ('--x /* y */');",
     {"INSERT INTO A VALUES ('--x /* y */')"}},
    {"terminator inside a quoted identifier", "CREATE TABLE \"A;B\" (\"X;\" INTEGER);",
     {"CREATE TABLE \"A;B\" (\"X;\" INTEGER)"}},
    {"terminator inside comments",
     "-- first; still a comment\nSELECT 1 /* ; */ FROM A; -- tail;\nSELECT 2 FROM A;",
     {"SELECT 1   FROM A", "SELECT 2 FROM A"}},
    {"block comment keeps tokens apart", "SELECT/**/1 FROM A;", {"SELECT 1 FROM A"}},
    {"multi-line block comment", "/* a;\n b; */ DELETE FROM A;", {"DELETE FROM A"}},
    {"quote inside a comment", "-- don't\nSELECT 1 FROM A;", {"SELECT 1 FROM A"}},
    {"SET TERM around a trigger",
     "SET TERM ^ ;\n"
     "CREATE TRIGGER T FOR A BEFORE INSERT AS\nBEGIN\n  NEW.X = 1;\n  NEW.Y = ';';\nEND^\n"
     "SET TERM ; ^\n"
     "INSERT INTO A (X) VALUES (2);",
     {"CREATE TRIGGER T FOR A BEFORE INSERT AS\nBEGIN\n  NEW.X = 1;\n  NEW.Y = ';';\nEND",
      "INSERT INTO A (X) VALUES (2)"}},
    {"SET TERM in lower case with a long terminator",
     "set term !! ;\nEXECUTE BLOCK AS BEGIN END!!\nSELECT 1 FROM A!!\nset term ;!!\nSELECT 2 FROM A;",
     {"EXECUTE BLOCK AS BEGIN END", "SELECT 1 FROM A", "SELECT 2 FROM A"}},
    {"terminator written against the new one", "SET TERM ^;\nSELECT 1 FROM A^\nSET TERM ;^\n",
     {"SELECT 1 FROM A"}},
};

class SplitSqlScriptTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitSqlScriptTest, SplitsIntoStatements) {
  EXPECT_EQ(Texts(SplitSqlScript(GetParam().script)), GetParam().expected);
}

// GoogleTest refuses blanks and punctuation in a parameter's name, so "SET TERM around a trigger"
// runs as SET_TERM_around_a_trigger. Two case names that become equal this way would clash.
INSTANTIATE_TEST_SUITE_P(Scripts, SplitSqlScriptTest, ::testing::ValuesIn(kSplitCases),
                         [](const auto& info) {
                           std::string name;
                           for (const char* c = info.param.name; *c; ++c) {
                             // The cast matters because std::isalnum is undefined for negative
                             // values, which a plain char may hold.
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           }
                           return name;
                         });

TEST(SplitSqlScript, ReportsTheLineWhereEachStatementStarts) {
  const char* script =
      "-- header\n"
      "\n"
      "CREATE TABLE A (\n  X INTEGER\n);\n"
      "/* note\n   more */ INSERT INTO A VALUES ('x\ny');\n"
      "SET TERM ^ ;\n"
      "\n"
      "EXECUTE BLOCK AS BEGIN END^";
  std::vector<TSqlStatement> statements = SplitSqlScript(script);
  // Stops the test here on a wrong count, since the checks below index the vector.
  ASSERT_EQ(statements.size(), 3u);
  EXPECT_EQ(statements[0].line, 3);
  EXPECT_EQ(statements[1].line, 7);
  EXPECT_EQ(statements[2].line, 11);
}

// Covers a literal, a block comment and a quoted identifier left open, and a SET TERM with no new
// terminator or with two.
TEST(SplitSqlScript, RefusesScriptsThatCannotBeSplit) {
  struct Case {
    const char* script;
    const char* where;
  };
  const Case cases[] = {
      {"SELECT 1 FROM A;\nINSERT INTO A VALUES ('open;", "line 2"},
      {"SELECT 1 FROM A;\n\n/* never closed; SELECT 2 FROM A;", "line 3"},
      {"CREATE TABLE \"A (X INTEGER);", "line 1"},
      {"SELECT 1 FROM A;\nSET TERM ;", "line 2"},
      {"SET TERM ^ ! ;", "line 1"},
  };
  for (const Case& c : cases) {
    try {
      SplitSqlScript(c.script);
      // Reached only when no exception came, which is the failure being looked for.
      ADD_FAILURE() << "accepted: " << c.script;
    } catch (const ESqlScriptError& error) {
      // Only the line reference is checked, so the rest of the message can be reworded freely.
      EXPECT_NE(std::string(error.what()).find(c.where), std::string::npos)
          << error.what() << " for: " << c.script;
    }
  }
}

// The word that opens the statement decides, in upper or lower case: CREATE inside a table name or
// a literal does not make an INSERT a metadata change. SET GENERATOR counts as one, EXECUTE BLOCK
// does not.
TEST(IsDdlStatement, TellsMetadataChangesFromDataChanges) {
  struct Case {
    const char* statement;
    bool ddl;
  };
  const Case cases[] = {
      {"CREATE TABLE A (X INTEGER)", true},
      {"create index I on A (X)", true},
      {"ALTER TABLE A ADD Y INTEGER", true},
      {"RECREATE VIEW V AS SELECT 1 FROM A", true},
      {"DROP TABLE A", true},
      {"COMMENT ON TABLE A IS 'x'", true},
      {"GRANT SELECT ON A TO PUBLIC", true},
      {"SET GENERATOR G TO 5", true},
      {"INSERT INTO A VALUES (1)", false},
      {"UPDATE OR INSERT INTO A (X) VALUES (1) MATCHING (X)", false},
      {"DELETE FROM A", false},
      {"EXECUTE BLOCK AS BEGIN END", false},
      {"SELECT 1 FROM RDB$DATABASE", false},
      {"INSERT INTO CREATE_LOG VALUES ('CREATE')", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsDdlStatement(c.statement), c.ddl) << c.statement;
  }
}

}  // namespace
