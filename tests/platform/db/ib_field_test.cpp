/*
 * Checks how a field converts a column's value to text, numbers, dates and booleans, and how it
 * describes its column. The cases are expressions the server evaluates in a one-row select, so no
 * table is needed. Value runs the expression and returns the field for the test to convert.
 */
#include <gtest/gtest.h>
#include <ibase.h>

#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "tests/platform/db/db_test_fixture.h"

namespace {

class FieldTest : public DbTest {
 protected:
  // Opens "SELECT <expression> FROM RDB$DATABASE" and returns its only field.
  TField& Value(const std::string& expression) {
    // Replaces the query of the previous call, which destroys the field that call returned. Finish
    // with one result before asking for the next.
    query_ = std::make_unique<TIBQuery>(&Db(), tr_.get());
    query_->SetSQL("SELECT " + expression + " AS V FROM RDB$DATABASE");
    query_->Open();
    return query_->FieldByName("V");
  }

  std::unique_ptr<TIBQuery> query_;
};

struct TextCase {
  const char* expression;
  const char* text;
};

TEST_F(FieldTest, AsStringIsPlainAndLocaleFree) {
  // Trailing zeros of the scale are dropped (12.5000 gives 12.5), CHAR loses its padding while
  // VARCHAR keeps its blanks, and a timestamp at midnight shows the date alone. FLOAT keeps seven
  // digits, so 12345678 becomes 1.234568E7. The -922337203685477.5808 case is the lowest 64-bit
  // value, which has no positive counterpart to format from.
  const std::vector<TextCase> cases = {
      {"CAST(12.5 AS NUMERIC(15,4))", "12.5"},
      {"CAST(3 AS NUMERIC(15,2))", "3"},
      {"CAST(-0.0001 AS NUMERIC(15,4))", "-0.0001"},
      {"CAST(-922337203685477.5808 AS NUMERIC(18,4))", "-922337203685477.5808"},
      {"CAST(123456789.12 AS DECIMAL(18,2))", "123456789.12"},
      {"CAST(-32768 AS SMALLINT)", "-32768"},
      {"CAST(9223372036854775807 AS BIGINT)", "9223372036854775807"},
      {"CAST(0.1 AS DOUBLE PRECISION)", "0.1"},
      {"CAST(1.0E20 AS DOUBLE PRECISION)", "1E20"},
      {"CAST(0.00001 AS DOUBLE PRECISION)", "0.00001"},  // the number writer of the JSON mappers
      {"CAST(0.000001 AS DOUBLE PRECISION)", "1E-6"},
      {"CAST(12345678 AS FLOAT)", "1.234568E7"},
      {"CAST(0.1 AS FLOAT)", "0.1"},
      {"CAST('2024-07-05' AS DATE)", "05/07/2024"},
      {"CAST('13:04:05' AS TIME)", "13:04:05"},
      {"CAST('2024-07-05 13:04:05' AS TIMESTAMP)", "05/07/2024 13:04:05"},
      {"CAST('2024-07-05' AS TIMESTAMP)", "05/07/2024"},
      {"TRUE", "True"},
      {"CAST('ab' AS CHAR(5))", "ab"},
      {"CAST('  ab  ' AS VARCHAR(10))", "  ab  "},
      {"CAST('Ñ' AS CHAR(3))", "Ñ"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(Value(c.expression).AsString(), c.text) << c.expression;
}

struct NumberCase {
  const char* expression;
  std::int64_t integer;  // AsInt64
  double real;           // AsDouble
};

TEST_F(FieldTest, NumbersFromEveryColumnType) {
  const std::vector<NumberCase> cases = {
      {"CAST(2.5 AS NUMERIC(9,2))", 2, 2.5},  // halves to even, as Delphi's Round
      {"CAST(3.5 AS NUMERIC(9,2))", 4, 3.5},
      {"CAST(-2.51 AS NUMERIC(9,2))", -3, -2.51},
      {"CAST(1234.5678 AS NUMERIC(15,4))", 1235, 1234.5678},
      {"CAST(7.5 AS DOUBLE PRECISION)", 8, 7.5},
      {"CAST(' 42 ' AS VARCHAR(10))", 42, 42},
      {"CAST('-17' AS CHAR(6))", -17, -17},
      {"CAST('+8' AS VARCHAR(3))", 8, 8},
      {"CAST(5000000000 AS BIGINT)", 5000000000LL, 5e9},
      {"FALSE", 0, 0},
  };
  for (const NumberCase& c : cases) {
    // One field serves both conversions, which is fine as long as Value is not called in between.
    TField& f = Value(c.expression);
    EXPECT_EQ(f.AsInt64(), c.integer) << c.expression;
    EXPECT_DOUBLE_EQ(f.AsDouble(), c.real) << c.expression;
  }
  EXPECT_EQ(Value("CAST(1.5 AS NUMERIC(9,1))").AsInteger(), 2);
  EXPECT_FLOAT_EQ(Value("CAST(0.25 AS FLOAT)").AsFloat(), 0.25f);
}

TEST_F(FieldTest, BadConversionsRaiseEConvertError) {
  // Text is not rounded as a NUMERIC is, so '12.5' fails, and empty text is not taken as 0.
  // 5000000000 does not fit 32 bits and raises instead of being cut, though AsInt64 returns it
  // whole.
  const std::vector<std::string> notIntegers = {"'4x'", "'12.5'", "''", "CAST(5000000000 AS BIGINT)",
                                                "CAST('2024-01-01' AS DATE)"};
  for (const std::string& e : notIntegers) EXPECT_THROW(Value(e).AsInteger(), EConvertError) << e;
  EXPECT_THROW(Value("'1,5'").AsDouble(), EConvertError);
  EXPECT_THROW(Value("'31/02/2024'").AsDateTime(), EConvertError);
  EXPECT_THROW(Value("'mañana'").AsDateTime(), EConvertError);
}

TEST_F(FieldTest, DatesAndBooleansFromText) {
  EXPECT_EQ(Value("'2024-02-29'").AsDateTime(), EncodeDate(2024, 2, 29));
  EXPECT_EQ(Value("'29/02/2024 10:30'").AsDateTime(), EncodeDate(2024, 2, 29) + EncodeTime(10, 30, 0, 0));
  EXPECT_EQ(Value("'2024-02-29 10:30:15.250'").AsDateTime(),
            EncodeDate(2024, 2, 29) + EncodeTime(10, 30, 15, 250));
  EXPECT_EQ(Value("'06:00'").AsDateTime(), 0.25);
  // Days count from 30/12/1899 and the time of day adds to the magnitude: 29/12/1899 is -1 and
  // 06:00 is 0.25, giving -1.25, not -0.75.
  EXPECT_DOUBLE_EQ(Value("CAST('1899-12-29 06:00' AS TIMESTAMP)").AsDateTime(), -1.25);

  // 'S' reads as false, although the query tests use it as a yes mark.
  const std::vector<std::pair<std::string, bool>> booleans = {
      {"'T'", true}, {"'yes'", true}, {"'Y'", true}, {"'N'", false}, {"'F'", false}, {"'S'", false},
      {"1", true},   {"0", false},    {"TRUE", true}};
  for (const auto& [e, expected] : booleans) EXPECT_EQ(Value(e).AsBoolean(), expected) << e;
}

TEST_F(FieldTest, DescribesItsColumn) {
  TField& price = Value("CAST(1 AS NUMERIC(15,2))");
  EXPECT_EQ(price.FieldName(), "V");
  // NUMERIC(15,2) travels as a 64-bit integer with a scale of -2, so the value 1 is held as 100.
  EXPECT_EQ(price.SQLType(), static_cast<unsigned>(SQL_INT64));
  EXPECT_EQ(price.Scale(), -2);
  EXPECT_FALSE(price.IsBlob());
}

}  // namespace
