// Decoding of a call's inputs from what the clients send: URL segments first, then
// the body's values, filling the method's input parameters in declaration order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/remote/json_reader.h"
#include "platform/remote/method_table.h"
#include "platform/remote/remote_log.h"
#include "platform/rtl/datetime.h"

// One parameter slot of a call. Which member holds the value follows the kind:
// text (Text, OutText), integer (Integer, Int64), boolean, number (Float; DateTime,
// Date and Time as TDateTime), json (the JSON kinds; null pointer for JSON null).
struct RemoteValue {
  std::string text;
  std::int64_t integer = 0;
  bool boolean = false;
  double number = 0;
  // The call's own: a method may consume it (RemoteCall::ConsumableJson).
  std::shared_ptr<nlohmann::ordered_json> json;
};

// Conversions raise EConvertError with the run-time's message, which the client
// gets as the error text: "'12x' is not a valid integer value", "... is not a valid
// floating point value" ("." or "," as the separator), "... boolean value",
// "... date and time" (yyyy-MM-dd HH:mm:ss.SSS, seconds and milliseconds optional),
// "... date" (yyyy-MM-dd), "... time" (HH:mm:ss, an hour of 24 read as 0),
// "... JSON value" / "JSON object" / "JSON array". The client's text shows in the
// message with a NUL written as \u0000 and cut after 256 bytes ("...").
RemoteValue ValueFromText(ParamKind kind, std::string_view text);
RemoteValue ValueFromJson(ParamKind kind, const nlohmann::ordered_json& value);
RemoteValue ValueFromJson(ParamKind kind, nlohmann::ordered_json&& value);
// The value of a missing input: "", 0, false, 30/12/1899 or JSON null.
RemoteValue EmptyValue(ParamKind kind);

// "yyyy-MM-dd HH:mm:ss.SSS", the date-time form the clients parse (milliseconds
// required); and the date and time forms "yyyy-MM-dd" and "HH:mm:ss".
std::string RemoteDateTimeText(TDateTime value);
std::string RemoteDateText(TDateTime value);
std::string RemoteTimeText(TDateTime value);

// The values a body carries: none for an empty body; the elements of
// {"_parameters":[...]}; otherwise the body itself as one value. Parsed as
// ParseClientJson does, within `limits`, its parsed form charged to `charge`
// (may be null); raises std::runtime_error with JsonParseError's text when the
// body is not JSON or breaks a limit.
std::vector<nlohmann::ordered_json> BodyValues(std::string_view body);
std::vector<nlohmann::ordered_json> BodyValues(std::string_view body, const JsonLimits& limits, BudgetCharge* charge);

// All parameter slots of `method` (outputs empty), from the URL segments and the
// body values. Missing trailing inputs take their empty value; a boolean missing
// after a JSON input is logged, since some clients drop booleans from the body.
// More values than inputs raise std::runtime_error with the text the clients know
// ("Server method C.M consumed only N input parameters out of M. ...").
std::vector<RemoteValue> DecodeInputs(const RemoteMethod& method, std::string_view class_name,
                                      const std::vector<std::string>& url_values, std::string_view body,
                                      const RemoteLog& log);
std::vector<RemoteValue> DecodeInputs(const RemoteMethod& method, std::string_view class_name,
                                      const std::vector<std::string>& url_values, std::string_view body,
                                      const RemoteLog& log, const JsonLimits& limits, BudgetCharge* charge);
