#include "platform/remote/json_reader.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/remote/param_decoder.h"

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
  const std::string big = "\"" + std::string(2 << 20, 'x') + "\"";
  {
    BudgetCharge charge(budget);
    EXPECT_EQ(Parse(big, parsed, &charge), JsonParseStatus::NoMemory);
  }
  EXPECT_EQ(budget->InUse(), 0u);
  {
    BudgetCharge charge(budget);
    ASSERT_EQ(Parse("\"" + std::string(500 << 10, 'x') + "\"", parsed, &charge), JsonParseStatus::Ok);
    EXPECT_GT(charge.Bytes(), 500u << 10);
    EXPECT_EQ(budget->InUse(), charge.Bytes());
    // Taken while the charge lives: a second one finds the budget short.
    BudgetCharge second(budget);
    EXPECT_EQ(Parse("\"" + std::string(600 << 10, 'y') + "\"", parsed, &second), JsonParseStatus::NoMemory);
  }
  EXPECT_EQ(budget->InUse(), 0u);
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
