#include "platform/remote/json_reader.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/remote/param_decoder.h"
#include "platform/rtl/base64.h"

namespace {

using Json = nlohmann::ordered_json;

std::string Nested(std::size_t depth, const std::string& inner = "1") {
  return std::string(depth, '[') + inner + std::string(depth, ']');
}

JsonParseStatus Parse(const std::string& text, Json& out, BudgetCharge* charge = nullptr) {
  return ParseClientJson(text, JsonLimits{}, out, charge);
}

TEST(JsonReader, ReadsWhatTheClientsSendAsNlohmannDoes) {
  const char* texts[] = {
      R"({"FIELD_BD":"EMPRESA DEMO","FIELD_LOGIN":"ana","FIELD_PASS":"1tbZiIiJ"})",
      R"({"_parameters":[[{"ART":"X1","QTY":2,"P":12.5,"N":-3,"U":18446744073709551615}],"urgent",null,true]})",
      R"(["caf\u00e9","\ud83d\ude00","a\/b","\u0000"])",
      R"({"z":{},"y":[],"x":[{}],"w":1e-3})",
      "  \"text\"  ",
  };
  for (const char* text : texts) {
    Json parsed;
    ASSERT_EQ(Parse(text, parsed), JsonParseStatus::Ok) << text;
    EXPECT_EQ(parsed, Json::parse(text)) << text;
    EXPECT_EQ(parsed.dump(), Json::parse(text).dump()) << text;  // key order too
  }
}

TEST(JsonReader, RefusesWhatIsNotOneJsonValue) {
  for (const char* text : {"{broken", "[1,]", "[1] [2]", "", "tru", R"({"a" 1})", "\"\\x\""}) {
    Json parsed = "untouched";
    EXPECT_EQ(Parse(text, parsed), JsonParseStatus::Invalid) << text;
    EXPECT_EQ(parsed, "untouched");
  }
}

TEST(JsonReader, NestingStopsAtTheLimitWhereverItIs) {
  Json parsed;
  EXPECT_EQ(Parse(Nested(kDefaultJsonDepth), parsed), JsonParseStatus::Ok);
  EXPECT_EQ(Parse(Nested(kDefaultJsonDepth + 1), parsed), JsonParseStatus::TooDeep);
  // The attacks: tens of thousands of brackets, opened and never closed, or
  // objects inside _parameters.
  EXPECT_EQ(Parse(std::string(23000, '['), parsed), JsonParseStatus::TooDeep);
  std::string objects = R"({"_parameters":[)";
  for (int i = 0; i < 52000; ++i) objects += R"({"a":)";
  EXPECT_EQ(Parse(objects, parsed), JsonParseStatus::TooDeep);
  const JsonLimits shallow{3};
  EXPECT_EQ(ParseClientJson("[[[1]]]", shallow, parsed), JsonParseStatus::Ok);
  EXPECT_EQ(ParseClientJson(R"([[{"a":1}]])", shallow, parsed), JsonParseStatus::Ok);
  EXPECT_EQ(ParseClientJson(R"([[{"a":[]}]])", shallow, parsed), JsonParseStatus::TooDeep);
  EXPECT_EQ(JsonParseError(JsonParseStatus::TooDeep, shallow), "The request body is nested more than 3 levels deep");
}

TEST(JsonReader, ARepeatedKeyKeepsItsFirstPlaceAndTakesTheLastValue) {
  // Small objects are scanned, large ones indexed: both behave the same.
  for (int filler : {0, 20}) {
    std::string text = R"({"b":1,"a":2)";
    Json expected = Json::object();
    expected["b"] = 3;
    expected["a"] = 2;
    for (int i = 0; i < filler; ++i) {
      text += ",\"k" + std::to_string(i) + "\":" + std::to_string(i);
      expected["k" + std::to_string(i)] = i;
    }
    text += R"(,"b":3})";
    Json parsed;
    ASSERT_EQ(Parse(text, parsed), JsonParseStatus::Ok);
    EXPECT_EQ(parsed.dump(), expected.dump()) << filler;
    EXPECT_EQ(parsed.dump(), Json::parse(text).dump()) << filler;
  }
}

TEST(JsonReader, ManyKeysAreReadInTheirOrder) {
  // 160,000 keys: quadratic insertion took tens of seconds here.
  std::string text = "{";
  for (int i = 0; i < 160000; ++i) text += (i ? ",\"" : "\"") + std::to_string(i) + "\":0";
  text += "}";
  Json parsed;
  ASSERT_EQ(Parse(text, parsed), JsonParseStatus::Ok);
  ASSERT_EQ(parsed.size(), 160000u);
  int expected = 0;
  for (const auto& [key, value] : parsed.items()) ASSERT_EQ(key, std::to_string(expected++));
}

TEST(JsonReader, TheParsedFormIsBoundedByTheTextAndTheBudget) {
  // Empty strings cost more than their three bytes allow; compact objects of
  // short keys (about 14 times their text) still fit.
  std::string tiny = "[";
  for (int i = 0; i < 100000; ++i) tiny += i ? R"(,"")" : R"("")";
  tiny += "]";
  Json parsed;
  EXPECT_EQ(Parse(tiny, parsed), JsonParseStatus::TooLarge);
  std::string compact = "{";
  for (int i = 0; i < 10000; ++i) compact += (i ? ",\"" : "\"") + std::to_string(i) + "\":0";
  compact += "}";
  EXPECT_EQ(Parse(compact, parsed), JsonParseStatus::Ok);

  auto budget = std::make_shared<RequestBudget>(4 << 20);
  const std::string big = "\"" + std::string(5 << 20, 'x') + "\"";
  {
    // More than the whole budget: never.
    BudgetCharge charge(budget);
    EXPECT_EQ(Parse(big, parsed, &charge), JsonParseStatus::NeverFits);
  }
  EXPECT_EQ(budget->InUse(), 0u);
  {
    BudgetCharge charge(budget);
    ASSERT_EQ(Parse("\"" + std::string(2500 << 10, 'x') + "\"", parsed, &charge), JsonParseStatus::Ok);
    EXPECT_GT(charge.Bytes(), 2500u << 10);
    EXPECT_EQ(budget->InUse(), charge.Bytes());
    // Taken while the charge lives: a second one finds the budget short now,
    // or for ever when with its text it needs more than the whole budget.
    BudgetCharge second(budget);
    EXPECT_EQ(Parse("\"" + std::string(1800 << 10, 'y') + "\"", parsed, &second), JsonParseStatus::NoMemory);
    EXPECT_EQ(Parse("\"" + std::string(2100 << 10, 'y') + "\"", parsed, &second), JsonParseStatus::NeverFits);
  }
  EXPECT_EQ(budget->InUse(), 0u);
  // A long string costs its length once: 24 MB of text within a 32 MB budget.
  {
    auto room = std::make_shared<RequestBudget>(32 << 20);
    BudgetCharge charge(room);
    ASSERT_EQ(Parse("\"" + std::string(24 << 20, 'z') + "\"", parsed, &charge), JsonParseStatus::Ok);
    EXPECT_EQ(parsed.get_ref<const std::string&>().size(), 24u << 20);
  }
}

// What this reader accepts and the values it gives are nlohmann's, case by case:
// numbers at the edges of their kinds, escapes, UTF-8 and what breaks them.
TEST(JsonReader, AgreesWithNlohmannOnValuesAndRefusals) {
  const std::string texts[] = {
      // numbers
      "0", "-0", "-0.0", "1", "-1", "9223372036854775807", "-9223372036854775808", "-9223372036854775809",
      "18446744073709551615", "18446744073709551616", "123456789012345678901234567890", "1e308", "-1e308",
      "1.7976931348623157e308", "1e-320", "4.9e-324", "2e-324", "1e-400", "-1e-400", "0.000001e-330",
      "1E+2", "1e-2", "12.5", "0.5e1", "1e400", "-1e400", "1e99999999999999999999", "01", "1.", ".5", "+1", "-",
      "1e", "1e+", "--1", "0x10", "1.5.2", "Infinity", "NaN", "-Infinity",
      // strings
      R"("")", R"("a\"b\\c\/d\b\f\n\r\t")", R"("\u00e9\u20AC\ud83d\ude00")", "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\"",
      R"("\u0000")", R"("\ud83d")", R"("\ude00")", R"("\ud83d\u0041")", R"("\u12")", R"("\uZZZZ")", R"("\x")",
      "\"a\x01\"", "\"\x7F\"", "\"\xC0\xAF\"", "\"\xED\xA0\x80\"", "\"\xF4\x90\x80\x80\"", "\"\xE2\x82\"", "\"\xFF\"",
      "\"unterminated", "\"a\"b\"",
      // structure
      "[]", "{}", " [ 1 , [ ] , { } ] ", R"({"a":{"b":[1,{"c":null}]},"d":true,"e":false})", "[1,]", "[,1]", "{,}",
      R"({"a"})", R"({"a":})", R"({1:2})", "[1 2]", "nul", "truex", "[true", "{\"a\":1", "[1]]", "\t\r\n1\n",
      "", " ", "[1] [2]",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    Json expected;
    bool valid = true;
    try {
      expected = Json::parse(text);
    } catch (const Json::exception&) {
      valid = false;
    }
    Json parsed;
    const JsonParseStatus status = Parse(text, parsed);
    ASSERT_EQ(status == JsonParseStatus::Ok, valid);
    if (!valid) continue;
    EXPECT_EQ(parsed.type(), expected.type());
    EXPECT_EQ(parsed.dump(), expected.dump());
    if (expected.is_number_float()) {
      EXPECT_EQ(std::signbit(parsed.get<double>()), std::signbit(expected.get<double>()));
    }
  }
}

// A file's Base64 under a key the method names is decoded as it is read, its
// JSON escapes and line breaks as DecodeBase64 takes them; the same text under
// another key, and a text that is not Base64, stay strings.
TEST(JsonReader, Base64KeysAreDecodedAsTheyAreRead) {
  const std::vector<std::string> keys{"FIELD_FICHERO"};
  JsonLimits limits;
  limits.base64_keys = &keys;
  const std::string file("\x89PNG\r\n\x1A\n\0\xff binary", 18);
  std::string wrapped = EncodeBase64(file);
  wrapped.insert(8, "\\r\\n");  // a line break, as a JSON writer escapes it
  const struct {
    std::string value;
    bool decoded;
    std::string bytes;
  } cases[] = {
      {"\"" + EncodeBase64(file) + "\"", true, file},
      {"\"" + wrapped + "\"", true, file},
      {"\"" + EncodeBase64("ab") + "\\n\"", true, "ab"},
      {"\"\"", true, ""},
      {"\"no*es*base64\"", false, ""},
      {"\"QUJD=\"", false, ""},
      {"\"QQ==QQ==\"", false, ""},
      {"\"\\u00e9QUJD\"", false, ""},
      {"17", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const std::string text = R"({"_parameters":[{"FIELD_TIPO":"8","FIELD_FICHERO":)" + c.value +
                             R"(,"OTRO":")" + EncodeBase64("ab") + R"("},"x"]})";
    Json parsed;
    ASSERT_EQ(ParseClientJson(text, limits, parsed), JsonParseStatus::Ok);
    const Json& datos = parsed["_parameters"][0];
    ASSERT_EQ(datos["FIELD_FICHERO"].is_binary(), c.decoded);
    if (c.decoded) {
      const auto& bytes = datos["FIELD_FICHERO"].get_binary();
      EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.bytes);
    } else {
      EXPECT_EQ(datos["FIELD_FICHERO"], Json::parse(c.value));
    }
    EXPECT_EQ(datos["OTRO"], EncodeBase64("ab"));
  }
  // "/" escaped as some writers escape it: the decoder sees "/".
  const std::string slash = EncodeBase64(std::string("\xff\xff\xff", 3));  // "////"
  Json parsed;
  ASSERT_EQ(ParseClientJson(R"({"FIELD_FICHERO":"\/\/\/\/"})", limits, parsed), JsonParseStatus::Ok);
  EXPECT_EQ(slash, "////");
  const auto& bytes = parsed["FIELD_FICHERO"].get_binary();
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), std::string("\xff\xff\xff", 3));
  // A 24 MB file in Base64 (32 MB of text) is charged for its bytes, not its text.
  const std::string large(24 << 20, '\x5a');
  auto budget = std::make_shared<RequestBudget>(std::size_t(1) << 40);
  BudgetCharge charge(budget);
  ASSERT_EQ(ParseClientJson(R"({"FIELD_FICHERO":")" + EncodeBase64(large) + "\"}", limits, parsed, &charge),
            JsonParseStatus::Ok);
  EXPECT_EQ(parsed["FIELD_FICHERO"].get_binary().size(), large.size());
  EXPECT_LT(charge.Bytes(), large.size() + (1 << 20));
}

TEST(BodyValues, BrokenLimitsGiveTheirErrorText) {
  try {
    BodyValues(R"({"_parameters":)" + Nested(100) + "}");
    FAIL();
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "The request body is nested more than 64 levels deep");
  }
}

}  // namespace
