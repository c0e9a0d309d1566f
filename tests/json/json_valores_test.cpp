// The values every JSON mapper sends: number texts, columns by kind, client keys.
#include "json/json_valores.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/db/ibx.h"
#include "tests/support/firebird_test_env.h"

namespace {

// Values are rounded to 15 significant digits and trailing zeros are dropped: 12345678901234567
// becomes 1.23456789012346E16. The exponent appears from 1E15 upwards and below 0.00001, without a
// plus sign or padding, and negative zero loses its sign.
TEST(TextoDecimal, WritesTheGeneralFormWithFifteenSignificantDigits) {
  struct Caso {
    double valor;
    const char* texto;
  } casos[] = {
      {0, "0"},
      {-0.0, "0"},
      {12.5, "12.5"},
      {7.25, "7.25"},
      {-2.5, "-2.5"},
      {100, "100"},
      {0.1 + 0.2, "0.3"},  // rounded to 15 digits, not 0.30000000000000004
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {123456.789, "123456.789"},
      {99999999999999.9, "99999999999999.9"},
      {999999999999999, "999999999999999"},
      {1e14, "100000000000000"},
      {1e15, "1E15"},
      {1.5e20, "1.5E20"},
      {-1e15, "-1E15"},
      {0.0001, "0.0001"},
      {0.00012, "0.00012"},
      {0.00001, "0.00001"},
      {0.000001, "1E-6"},
      {-2.5e-7, "-2.5E-7"},
      {12345678901234567.0, "1.23456789012346E16"},
  };
  for (const Caso& c : casos) EXPECT_EQ(TextoDecimal(c.valor), c.texto) << c.texto;
}

// The boundaries of the plain form as the client receives them: each literal is
// read from a real column and sent as a mapper sends a decimal key.
TEST(ValorJSON, SendsDecimalColumnsPlainFrom1EMinus5ToBelow1E15) {
  // The literal is kept as text because it is pasted into the SQL, so the server converts it and
  // not the C++ compiler.
  struct Caso {
    const char* literal;
    const char* texto;
  } casos[] = {
      {"0.00001", "0.00001"},
      {"0.00005", "0.00005"},
      {"0.0000099999", "9.9999E-6"},
      {"0.000001", "1E-6"},
      {"999999999999999", "999999999999999"},
      {"1E15", "1E15"},
      {"123456789012345678", "1.23456789012346E17"},
      {"-0.00001", "-0.00001"},
      {"-0.0000099999", "-9.9999E-6"},
      {"-999999999999999", "-999999999999999"},
      {"-1E15", "-1E15"},
      {"0.1", "0.1"},
      {"0", "0"},
  };
  // Builds one column for each case, named by its position: CAST(0.00001 AS DOUBLE PRECISION) AS
  // C0, then C1 and so on. The loop below finds them by the same names.
  std::string columnas;
  for (std::size_t i = 0; i < std::size(casos); ++i)
    columnas += (i ? ", CAST(" : "CAST(") + std::string(casos[i].literal) + " AS DOUBLE PRECISION) AS C" +
                std::to_string(i);
  TScratchDatabase bd("json_numeros");
  TIBTransaction transaccion(&bd.Database());
  TIBQuery q(&bd.Database(), &transaccion);
  // RDB$DATABASE holds a single row, so the query returns each expression once.
  q.SQL().SetText("SELECT " + columnas + " FROM RDB$DATABASE");
  q.Open();
  for (std::size_t i = 0; i < std::size(casos); ++i) {
    // The value is placed in an object and dumped to check the text the client receives: the
    // decimal travels inside quotes, not as a JSON number.
    const nlohmann::ordered_json registro = {
        {"comision", ValorJSON(q.FieldByName("C" + std::to_string(i)), TTipoValorJSON::Decimal)}};
    EXPECT_EQ(registro.dump(), std::string(R"({"comision":")") + casos[i].texto + "\"}") << casos[i].literal;
  }
}

// Numbers and booleans are turned into their JSON text, so 12 gives "12" and true gives "true",
// while a string comes without its quotes.
TEST(TextoClaveJSON, TakesTheClientsTextAsSentAndTellsAMissingKey) {
  const auto objeto = nlohmann::ordered_json::parse(
      R"({"FIELD_BD":"EMPRESA^1","FIELD_N":12,"FIELD_F":1.5,"FIELD_B":true,"FIELD_NULL":null,"FIELD_VACIO":""})");
  struct Caso {
    const char* clave;
    // No value means that the key is absent. A key that is present with null gives an empty text,
    // so the caller can tell the two apart.
    std::optional<std::string> texto;
  } casos[] = {
      {"FIELD_BD", "EMPRESA^1"}, {"FIELD_N", "12"},        {"FIELD_F", "1.5"},      {"FIELD_B", "true"},
      {"FIELD_NULL", ""},        {"FIELD_VACIO", ""},      {"FIELD_OTRA", std::nullopt},
      {"field_bd", std::nullopt},  // keys match exactly
  };
  for (const Caso& c : casos) EXPECT_EQ(TextoClaveJSON(objeto, c.clave), c.texto) << c.clave;
  // A null value or an array has no keys, so the answer is a missing key and not an exception,
  // even when the array contains the name as an element.
  EXPECT_EQ(TextoClaveJSON(nlohmann::ordered_json(), "FIELD_BD"), std::nullopt);
  EXPECT_EQ(TextoClaveJSON(nlohmann::ordered_json::array({"FIELD_BD"}), "FIELD_BD"), std::nullopt);
}

// Columns of each SQL type, with and without a value, read by each kind.
TEST(ValorJSON, ReadsEachKindFromRealColumnsAndNulls) {
  TScratchDatabase bd("json_valores");
  TIBTransaction transaccion(&bd.Database());
  TIBQuery q(&bd.Database(), &transaccion);
  q.SQL().SetText(
      "SELECT CAST('Ana' AS VARCHAR(10)) AS T, CAST(NULL AS VARCHAR(10)) AS TN,"
      " CAST(12.5 AS DOUBLE PRECISION) AS D, CAST(NULL AS DOUBLE PRECISION) AS DN,"
      " CAST(0.000001 AS DOUBLE PRECISION) AS DE, CAST(7.25 AS NUMERIC(15,4)) AS DC,"
      " CAST(15 AS INTEGER) AS I, CAST(NULL AS INTEGER) AS INUL, CAST(1 AS SMALLINT) AS S,"
      " TIMESTAMP '2024-02-29 07:05:09' AS TS, CAST(NULL AS TIMESTAMP) AS TSN, DATE '2024-12-31' AS F,"
      " CAST(NULL AS DATE) AS FN, TIME '23:59:58' AS H, CAST(NULL AS TIME) AS HN"
      " FROM RDB$DATABASE");
  q.Open();
  using T = TTipoValorJSON;
  struct Caso {
    const char* columna;
    T tipo;
    nlohmann::ordered_json valor;
  } casos[] = {
      {"T", T::Texto, "Ana"},        {"TN", T::Texto, ""},          {"D", T::Decimal, "12.5"},
      {"DN", T::Decimal, "0"},       {"DE", T::Decimal, "1E-6"},    {"DC", T::Decimal, "7.25"},
      {"I", T::EnteroTexto, "15"},   {"INUL", T::EnteroTexto, "0"}, {"S", T::EnteroTexto, "1"},
      {"I", T::Entero, 15},          {"INUL", T::Entero, 0},
      // NULL dates and times are the ERP's zero date-time, 30/12/1899 00:00:00.
      {"TS", T::FechaHora, "29/02/2024 07:05:09"}, {"TSN", T::FechaHora, "30/12/1899 00:00:00"},
      {"F", T::FechaHora, "31/12/2024 00:00:00"},  {"TS", T::Fecha, "29/02/2024"},
      {"FN", T::Fecha, "30/12/1899"},              {"TS", T::Hora, "07:05:09"},
      {"H", T::Hora, "23:59:58"},                  {"HN", T::Hora, "00:00:00"},
  };
  // One column may be read by several kinds. TS gives the date and time, the date alone or the
  // time alone, and a NULL gives an empty text, a zero or the zero date according to the kind.
  for (const Caso& c : casos) {
    const nlohmann::ordered_json valor = ValorJSON(q.FieldByName(c.columna), c.tipo);
    EXPECT_EQ(valor, c.valor) << c.columna;
    // The library treats 15 and 15.0 as equal, so comparing values alone would not notice an
    // integer sent as a floating number.
    EXPECT_EQ(valor.type(), c.valor.type()) << c.columna;
  }
}

}  // namespace
