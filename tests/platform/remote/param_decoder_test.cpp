/*
 * Checks how the inputs of a remote call become typed values, first one value at a time and then a
 * whole call. Texts from the URL and values from the JSON body go through separate converters, and
 * both report a refusal as an EConvertError whose message quotes the input. Body splitting and the
 * filling of slots in declaration order are tested on top of that, with a fixture that supplies a
 * sample method and collects what the decoder logs. Expected values are compared as text, so one
 * table can cover kinds that are stored differently.
 */
#include "platform/remote/param_decoder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/rtl/exceptions.h"

namespace {

using Json = nlohmann::ordered_json;

// The decoded value as text, whichever member holds it.
std::string Shown(ParamKind kind, const RemoteValue& value) {
  // Several kinds share one member of the value: the two integer widths both use integer, while
  // floats, dates and times all use number. The kind must therefore be the one used for decoding,
  // or the wrong member is read.
  switch (kind) {
    case ParamKind::Text:
    case ParamKind::OutText: return value.text;
    case ParamKind::Integer:
    case ParamKind::Int64: return std::to_string(value.integer);
    case ParamKind::Boolean: return value.boolean ? "true" : "false";
    // Dumping through JSON keeps a fraction on whole numbers, so 2 shows as 2.0 and an integer
    // cannot pass for a float.
    case ParamKind::Float: return Json(value.number).dump();
    case ParamKind::DateTime: return RemoteDateTimeText(value.number);
    case ParamKind::Date: return RemoteDateText(value.number);
    case ParamKind::Time: return RemoteTimeText(value.number);
    // The pointer is tested first because a JSON kind may be left without a value. An empty
    // pointer and a held JSON null both show as null.
    default: return value.json ? value.json->dump() : "null";
  }
}

struct TextCase {
  ParamKind kind;
  const char* text;
  const char* expected;  // the decoded value, or the error message
  // The default lets rows for accepted texts leave the flag out.
  bool fails = false;
};

TEST(ValueFromText, ConvertsUrlTextsOrRaisesTheRuntimeMessage) {
  using K = ParamKind;
  // The rows sit on the edges of each kind. 2147483647 is the largest 32-bit signed integer and
  // the next one is refused; 9007199254740993 is 2^53 + 1, which a double cannot hold, so it shows
  // that Int64 does not pass through floating point. A comma works as the decimal sign, but not
  // together with a point. 24:05:09 wraps to 00:05:09 while hour 25 is refused, and February 29
  // depends on the year.
  const TextCase cases[] = {
      {K::Text, "", ""},
      {K::Text, "12x", "12x"},
      {K::Integer, "-12", "-12"},
      {K::Integer, "2147483647", "2147483647"},
      {K::Integer, "12x", "'12x' is not a valid integer value", true},
      {K::Integer, "", "'' is not a valid integer value", true},
      {K::Integer, "2147483648", "'2147483648' is not a valid integer value", true},
      {K::Int64, "9007199254740993", "9007199254740993"},
      {K::Boolean, "true", "true"},
      {K::Boolean, "False", "false"},
      {K::Boolean, "yes", "'yes' is not a valid boolean value", true},
      {K::Float, "12.5", "12.5"},
      {K::Float, "12,5", "12.5"},
      {K::Float, "-0,25", "-0.25"},
      {K::Float, "12.5000", "12.5"},
      {K::Float, "1.0E10", "10000000000.0"},
      {K::Float, "1.234,5", "'1.234,5' is not a valid floating point value", true},
      {K::DateTime, "2024-05-31 13:45:00.000", "2024-05-31 13:45:00.000"},
      {K::DateTime, "2024-05-31 13:45:07.250", "2024-05-31 13:45:07.250"},
      {K::DateTime, "2024-05-31 13:45:07", "2024-05-31 13:45:07.000"},
      {K::DateTime, "2024-05-31", "2024-05-31 00:00:00.000"},
      {K::DateTime, "1899-12-29 06:00:00.000", "1899-12-29 06:00:00.000"},
      {K::DateTime, "2024-02-30 10:00:00.000", "'2024-02-30 10:00:00.000' is not a valid date and time", true},
      {K::DateTime, "31/05/2024", "'31/05/2024' is not a valid date and time", true},
      {K::Date, "2024-02-29", "2024-02-29"},
      {K::Date, "2023-02-29", "'2023-02-29' is not a valid date", true},
      {K::Time, "13:45:00", "13:45:00"},
      {K::Time, "24:05:09", "00:05:09"},
      {K::Time, "25:00:00", "'25:00:00' is not a valid time", true},
      {K::JsonObject, R"({"a":1})", R"({"a":1})"},
      {K::JsonArray, "[1,2]", "[1,2]"},
      {K::JsonArray, "{}", "'{}' is not a valid JSON array", true},
      {K::JsonValue, "nope", "'nope' is not a valid JSON value", true},
  };
  for (const TextCase& c : cases) {
    if (c.fails) {
      try {
        ValueFromText(c.kind, c.text);
        // ADD_FAILURE records the failure without leaving the test, so the remaining rows still
        // run.
        ADD_FAILURE() << c.text << " was accepted";
      } catch (const EConvertError& error) {
        EXPECT_STREQ(error.what(), c.expected);
      }
    } else {
      EXPECT_EQ(Shown(c.kind, ValueFromText(c.kind, c.text)), c.expected) << c.text;
    }
  }
}

TEST(ValueFromJson, AcceptsTheBodyFormsOfEachKind) {
  using K = ParamKind;
  // A JSON number or its text form can supply a numeric kind, but 1.5 is refused for an integer
  // rather than rounded. 4294967296 is 2^32, too large for Integer and accepted by Int64. Null
  // becomes an empty text, or stays null for an object.
  const struct {
    ParamKind kind;
    Json value;
    const char* expected;
    bool fails = false;
  } cases[] = {
      {K::Text, Json("caf\u00e9"), "caf\u00e9"},
      {K::Text, Json(), ""},
      {K::Integer, Json(125), "125"},
      {K::Integer, Json("125"), "125"},
      {K::Integer, Json(1.5), "'1.5' is not a valid integer value", true},
      {K::Integer, Json(4294967296), "'4294967296' is not a valid integer value", true},
      {K::Int64, Json(4294967296), "4294967296"},
      {K::Float, Json(2), "2.0"},
      {K::Float, Json("2,5"), "2.5"},
      {K::Boolean, Json(true), "true"},
      {K::DateTime, Json("2024-05-31 13:45:00.123"), "2024-05-31 13:45:00.123"},
      {K::DateTime, Json(5), "'5' is not a valid date and time", true},
      {K::JsonObject, Json::parse(R"({"CODE":"A1"})"), R"({"CODE":"A1"})"},
      {K::JsonObject, Json(), "null"},
      {K::JsonObject, Json::array(), "'[]' is not a valid JSON object", true},
      {K::JsonArray, Json::parse("[{}]"), "[{}]"},
      {K::JsonValue, Json("text"), R"("text")"},
  };
  for (const auto& c : cases) {
    if (c.fails) {
      // The inner catch compares the message and throws again, because EXPECT_THROW has to see the
      // exception to check its type.
      EXPECT_THROW(
          {
            try {
              ValueFromJson(c.kind, c.value);
            } catch (const EConvertError& error) {
              EXPECT_STREQ(error.what(), c.expected);
              throw;
            }
          },
          EConvertError);
    } else {
      EXPECT_EQ(Shown(c.kind, ValueFromJson(c.kind, c.value)), c.expected) << c.value.dump();
    }
  }
}

TEST(BodyValues, UnpacksParametersOrTakesTheBodyAsOneValue) {
  // A blank body holds no values, yet the word null holds one null value. The _parameters wrapper
  // is unpacked when it is the sole key and holds an array; with another key beside it, or a text
  // inside it, the whole object counts as a single value.
  const struct {
    const char* body;
    std::vector<Json> values;
  } cases[] = {
      {"", {}},
      {" \r\n", {}},
      {R"({"CODE":"A1"})", {Json::parse(R"({"CODE":"A1"})")}},
      {"[1,2]", {Json::parse("[1,2]")}},
      {R"("text")", {Json("text")}},
      {"null", {Json()}},
      {R"({"_parameters":[[1],"urgent"]})", {Json::parse("[1]"), Json("urgent")}},
      {R"({"_parameters":[{"a":1}]})", {Json::parse(R"({"a":1})")}},
      {R"({"_parameters":[1],"other":2})", {Json::parse(R"({"_parameters":[1],"other":2})")}},
      {R"({"_parameters":"x"})", {Json::parse(R"({"_parameters":"x"})")}},
  };
  for (const auto& c : cases) EXPECT_EQ(BodyValues(c.body), c.values) << c.body;
  EXPECT_THROW(BodyValues("{broken"), std::runtime_error);
}

class DecodeInputsTest : public ::testing::Test {
 protected:
  // F(S: string; N: Integer; J: TJSONArray; B: Boolean; out error: string)
  RemoteMethod method_{"F",
                       {{"S", ParamKind::Text},
                        {"N", ParamKind::Integer},
                        {"J", ParamKind::JsonArray},
                        {"B", ParamKind::Boolean},
                        {"error", ParamKind::OutText}},
                       ResultKind::Boolean,
                       false,
                       [](RemoteCall&) { return Json(true); }};
  // The log callback appends here and drops the kind of the message, so tests can check only the
  // number of lines and their text.
  std::vector<std::string> logged_;
  RemoteLog log_ = [this](RemoteLogKind, const std::string& text) { logged_.push_back(text); };
};

TEST_F(DecodeInputsTest, UrlValuesThenBodyValuesInDeclarationOrder) {
  // The URL fills S and N, then the wrapped body fills J and B. The output parameter has a slot of
  // its own, which makes five slots for four inputs.
  const auto slots = DecodeInputs(method_, "C", {"A", "125"}, R"({"_parameters":[[1],true]})", log_);
  ASSERT_EQ(slots.size(), 5u);
  EXPECT_EQ(slots[0].text, "A");
  EXPECT_EQ(slots[1].integer, 125);
  EXPECT_EQ(slots[2].json->dump(), "[1]");
  EXPECT_TRUE(slots[3].boolean);
  EXPECT_TRUE(logged_.empty());
}

TEST_F(DecodeInputsTest, MissingTrailingInputsTakeEmptyValuesAndADroppedBooleanIsLogged) {
  const auto slots = DecodeInputs(method_, "C", {"A"}, "", log_);
  EXPECT_EQ(slots[1].integer, 0);
  // An absent JSON input stays a null pointer, not an empty array, so a method has to test it
  // before use.
  EXPECT_EQ(slots[2].json, nullptr);
  EXPECT_FALSE(slots[3].boolean);
  // N and J are absent too, but a single line is expected: the boolean is the one reported.
  ASSERT_EQ(logged_.size(), 1u);
  EXPECT_NE(logged_[0].find("B"), std::string::npos);
}

TEST_F(DecodeInputsTest, TooManyInputsGiveTheClientsMessage) {
  try {
    // Two URL values and three body values make five, one more than the four inputs, since the
    // output parameter takes none.
    DecodeInputs(method_, "C", {"A", "1"}, R"({"_parameters":[[],true,"x"]})", log_);
    FAIL() << "accepted five inputs";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(),
                 "Server method C.F consumed only 4 input parameters out of 5. Either call with more parameters or "
                 "change method definition.");
  }
}

TEST(RemoteDateTimeText, AlwaysCarriesMilliseconds) {
  // The date and the time of day add up to one number. Seven milliseconds must be padded to .007,
  // and a bare date still prints its zero time.
  EXPECT_EQ(RemoteDateTimeText(EncodeDate(2025, 2, 3) + EncodeTime(9, 5, 0, 7)), "2025-02-03 09:05:00.007");
  EXPECT_EQ(RemoteDateTimeText(EncodeDate(2025, 2, 3)), "2025-02-03 00:00:00.000");
}

}  // namespace
