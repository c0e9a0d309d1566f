/*
 * Turns a call's URL segments and body into one RemoteValue per declared parameter, and writes
 * date and time values back as text. DecodeInputs gets the body's values from BodyValues, then
 * walks the parameters in order, giving URL segments to ValueFromText and body values to
 * ValueFromJson. A JSON string meant for a kind that isn't JSON goes on to ValueFromText, so both
 * sources share one syntax. A value that doesn't convert ends in Invalid, which raises
 * EConvertError; a bad body or too many values are refused before any slot is filled.
 */
#include "platform/remote/param_decoder.h"

#include <charconv>
#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/remote/json_reader.h"
#include "platform/remote/json_writer.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/number_text.h"

namespace {

using Json = nlohmann::ordered_json;

// How a client's text shows in an error: a NUL written as \u0000 (an exception's
// text ends at a NUL), and a long text cut at a character boundary.
std::string Shown(std::string_view text) {
  constexpr std::size_t kShown = 256;
  bool cut = false;
  if (text.size() > kShown) {
    // Steps back over continuation bytes (10xxxxxx) so the cut never splits a character: with a
    // two-byte character at bytes 255 and 256, end goes from 256 to 255 and the whole character is
    // dropped.
    std::size_t end = kShown;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text = text.substr(0, end);
    cut = true;
  }
  std::string shown;
  shown.reserve(text.size() + 3);
  for (const char c : text) {
    if (c == '\0')
      shown += "\\u0000";
    else
      shown += c;
  }
  if (cut) shown += "...";
  return shown;
}

// Being noreturn lets callers end a branch or a switch case with this call, with no return or
// break after it.
[[noreturn]] void Invalid(std::string_view text, std::string_view what) {
  throw EConvertError("'" + Shown(text) + "' is not a valid " + std::string(what));
}

const char* KindWord(ParamKind kind) {
  switch (kind) {
    case ParamKind::Integer:
    case ParamKind::Int64: return "integer value";
    case ParamKind::Float: return "floating point value";
    case ParamKind::Boolean: return "boolean value";
    case ParamKind::DateTime: return "date and time";
    case ParamKind::Date: return "date";
    case ParamKind::Time: return "time";
    case ParamKind::JsonObject: return "JSON object";
    case ParamKind::JsonArray: return "JSON array";
    case ParamKind::JsonValue: return "JSON value";
    case ParamKind::Text:
    case ParamKind::OutText:
    case ParamKind::VarText: break;
  }
  return "text";
}

// Reads exactly `digits` decimal digits at `pos`.
bool ReadFixed(std::string_view text, std::size_t& pos, std::size_t digits, int& value) {
  // The digits are checked first because from_chars would accept "-5" or stop early at "1x". On
  // failure pos stays put, which lets ReadTime try for one more fraction digit and carry on.
  if (pos + digits > text.size()) return false;
  const char* first = text.data() + pos;
  for (std::size_t i = 0; i < digits; ++i)
    if (first[i] < '0' || first[i] > '9') return false;
  std::from_chars(first, first + digits, value);
  pos += digits;
  return true;
}

bool ReadChar(std::string_view text, std::size_t& pos, char c) {
  if (pos >= text.size() || text[pos] != c) return false;
  ++pos;
  return true;
}

// yyyy-MM-dd at `pos`.
bool ReadDate(std::string_view text, std::size_t& pos, TDateTime& value) {
  // The chain stops at the first part that fails and may leave pos partway through, so a caller
  // must then give up the whole text.
  int year = 0, month = 0, day = 0;
  return ReadFixed(text, pos, 4, year) && ReadChar(text, pos, '-') && ReadFixed(text, pos, 2, month) &&
         ReadChar(text, pos, '-') && ReadFixed(text, pos, 2, day) && TryEncodeDate(year, month, day, value);
}

// HH:mm[:ss[.S[S[S]]]] at `pos`; an hour of 24 is midnight when `hour24` is set.
bool ReadTime(std::string_view text, std::size_t& pos, bool hour24, TDateTime& value) {
  int hour = 0, minute = 0, second = 0, msec = 0;
  if (!ReadFixed(text, pos, 2, hour) || !ReadChar(text, pos, ':') || !ReadFixed(text, pos, 2, minute))
    return false;
  // Seconds may be missing, but once the second colon is read two digits must follow, so "10:30:"
  // is refused.
  if (ReadChar(text, pos, ':')) {
    if (!ReadFixed(text, pos, 2, second)) return false;
    if (ReadChar(text, pos, '.')) {
      // The first fraction digit counts hundreds of milliseconds: ".5" gives 500 and ".05" gives
      // 50. A fourth digit stays unread, and the callers' check that pos reached the end then
      // refuses the text.
      int scale = 100, digits = 0, digit = 0;
      while (digits < 3 && ReadFixed(text, pos, 1, digit)) msec += digit * scale, scale /= 10, ++digits;
      if (digits == 0) return false;
    }
  }
  // Only the hour changes, so "24:15" becomes 00:15.
  if (hour24 && hour == 24) hour = 0;
  return TryEncodeTime(hour, minute, second, msec, value);
}

TDateTime ParseDateTime(std::string_view text) {
  std::size_t pos = 0;
  TDateTime date = 0, time = 0;
  if (!ReadDate(text, pos, date)) Invalid(text, "date and time");
  // A date alone means midnight. A failed ReadChar doesn't move pos, so the space and the "T" are
  // tried at the same place. An hour of 24 isn't accepted here, since it would fall on the wrong
  // day.
  if (pos < text.size() && !((ReadChar(text, pos, ' ') || ReadChar(text, pos, 'T')) && ReadTime(text, pos, false, time)))
    Invalid(text, "date and time");
  if (pos != text.size()) Invalid(text, "date and time");
  // Before day zero (30/12/1899) the fraction of a TDateTime still counts forward through the day
  // but carries the date's minus sign. 28/12/1899 06:00 is -2 - 0.25 = -2.25; adding would give
  // -1.75, which is 18:00 on the 29th.
  return date < 0 ? date - time : date + time;
}

TDateTime ParseDate(std::string_view text) {
  std::size_t pos = 0;
  TDateTime date = 0;
  if (!ReadDate(text, pos, date) || pos != text.size()) Invalid(text, "date");
  return date;
}

TDateTime ParseTime(std::string_view text) {
  std::size_t pos = 0;
  TDateTime time = 0;
  // ReadTime is shared with the date-time form, so seconds may be left out and a fraction may
  // follow them here too.
  if (!ReadTime(text, pos, true, time) || pos != text.size()) Invalid(text, "time");
  return time;
}

bool ParseBoolean(std::string_view text) {
  const auto equals = [&](std::string_view word) {
    if (text.size() != word.size()) return false;
    // Setting bit 0x20 lowers an ASCII letter, and no other byte lands on a lower-case letter, so
    // "TRUE" matches while word must itself be lower case.
    for (std::size_t i = 0; i < word.size(); ++i)
      if ((text[i] | 0x20) != word[i]) return false;
    return true;
  };
  if (equals("true")) return true;
  if (equals("false")) return false;
  std::int64_t number = 0;
  // Any whole number other than 0 is true, so "-3" is true and "0" false.
  if (TryStrToInt64(text, number)) return number != 0;
  Invalid(text, "boolean value");
}

bool JsonFits(ParamKind kind, const Json& value) {
  // Null suits each JSON kind, since JsonSlot keeps it as a null pointer.
  if (value.is_null()) return true;
  if (kind == ParamKind::JsonObject) return value.is_object();
  if (kind == ParamKind::JsonArray) return value.is_array();
  return true;
}

RemoteValue JsonSlot(ParamKind kind, Json&& value) {
  // Checked before the move below, as the message is written from the value itself.
  if (!JsonFits(kind, value)) Invalid(WriteJson(value), KindWord(kind));
  RemoteValue slot;
  if (!value.is_null()) slot.json = std::make_shared<Json>(std::move(value));
  return slot;
}

std::int64_t IntegerFromJson(ParamKind kind, const Json& value) {
  const auto shown = [&] { return WriteJson(value); };
  std::int64_t number = 0;
  // is_number_integer is also true for unsigned numbers, so they are excluded here and get their
  // own range check.
  if (value.is_number_integer() && !value.is_number_unsigned()) {
    number = value.get<std::int64_t>();
  } else if (value.is_number_unsigned()) {
    const auto unsigned_number = value.get<std::uint64_t>();
    // A larger number would turn negative in the cast: 9223372036854775808 is refused, not read as
    // the lowest Int64.
    if (unsigned_number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      Invalid(shown(), "integer value");
    number = static_cast<std::int64_t>(unsigned_number);
  } else {
    // A number held as floating point ends here too, even with nothing after its point.
    Invalid(shown(), "integer value");
  }
  // 3000000000 passes for Int64 but is refused for Integer.
  if (kind == ParamKind::Integer &&
      (number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::int32_t>::max()))
    Invalid(shown(), "integer value");
  return number;
}

}  // namespace

// The member defaults of RemoteValue serve each kind alike, so the kind isn't read.
RemoteValue EmptyValue(ParamKind) { return RemoteValue{}; }

RemoteValue ValueFromText(ParamKind kind, std::string_view text) {
  RemoteValue value;
  // Only texts may hold a NUL; for other kinds it is refused up front, so no conversion has to
  // deal with one.
  if (kind != ParamKind::Text && kind != ParamKind::OutText && kind != ParamKind::VarText && text.find('\0') != std::string_view::npos)
    Invalid(text, KindWord(kind));
  // Errors raised inside, those from Invalid included, are caught below and raised again from the
  // whole text and the kind's word, so the message has one form whichever conversion failed.
  try {
    switch (kind) {
      case ParamKind::Text:
      case ParamKind::OutText:
      case ParamKind::VarText:
        value.text = text;
        break;
      case ParamKind::Integer:
        value.integer = StrToInt(text);
        break;
      case ParamKind::Int64:
        value.integer = StrToInt64(text);
        break;
      case ParamKind::Boolean:
        value.boolean = ParseBoolean(text);
        break;
      case ParamKind::Float:
        value.number = StrToFloat(text);
        break;
      case ParamKind::DateTime:
        value.number = ParseDateTime(text);
        break;
      case ParamKind::Date:
        value.number = ParseDate(text);
        break;
      case ParamKind::Time:
        value.number = ParseTime(text);
        break;
      case ParamKind::JsonObject:
      case ParamKind::JsonArray:
      case ParamKind::JsonValue: {
        Json parsed;
        // Text that parses but has the wrong shape, such as "[1]" for a JsonObject, is refused
        // like text that doesn't parse.
        if (ParseClientJson(text, JsonLimits{}, parsed) != JsonParseStatus::Ok || !JsonFits(kind, parsed))
          Invalid(text, KindWord(kind));
        return JsonSlot(kind, std::move(parsed));
      }
    }
  } catch (const EConvertError&) {
    // The run-time's message again, with the text shown as Shown() does.
    Invalid(text, KindWord(kind));
  }
  return value;
}

// Works on a copy, because the other overload may move the value into the slot.
RemoteValue ValueFromJson(ParamKind kind, const Json& value) { return ValueFromJson(kind, Json(value)); }

RemoteValue ValueFromJson(ParamKind kind, Json&& value) {
  // This comes before the null and string tests so that a JSON string stays a JSON value:
  // JsonValue keeps it as a string, and JsonObject refuses it without parsing its contents.
  if (IsJsonKind(kind)) return JsonSlot(kind, std::move(value));
  if (value.is_null()) return EmptyValue(kind);
  // A quoted number is read as a URL segment would be: "12" for an Integer gives 12.
  if (value.is_string()) return ValueFromText(kind, value.get_ref<const std::string&>());
  RemoteValue slot;
  switch (kind) {
    case ParamKind::Text:
    case ParamKind::OutText:
    case ParamKind::VarText:
      // Strings have already returned, so a number sent for a text becomes its digits and an
      // object its compact JSON.
      slot.text = WriteJson(value);
      break;
    case ParamKind::Integer:
    case ParamKind::Int64:
      slot.integer = IntegerFromJson(kind, value);
      break;
    case ParamKind::Boolean:
      // A number counts as true unless it is zero, so 0.5 is true; arrays and objects are refused.
      if (value.is_boolean())
        slot.boolean = value.get<bool>();
      else if (value.is_number())
        slot.boolean = value.get<double>() != 0;
      else
        Invalid(WriteJson(value), "boolean value");
      break;
    case ParamKind::Float:
      if (!value.is_number()) Invalid(WriteJson(value), "floating point value");
      slot.number = value.get<double>();
      break;
    // Dates and times are accepted only as strings, handled above, so whatever reaches these three
    // cases is refused.
    case ParamKind::DateTime:
      Invalid(WriteJson(value), "date and time");
    case ParamKind::Date:
      Invalid(WriteJson(value), "date");
    case ParamKind::Time:
      Invalid(WriteJson(value), "time");
    default:
      break;
  }
  return slot;
}

namespace {

// Fills the buffer from the last digit back, padding with zeros: 7 in 3 digits gives "007". number
// must not be negative, and digits must not exceed the buffer's 4.
void AppendDigits(std::string& out, int number, int digits) {
  char buffer[4];
  for (int i = digits - 1; i >= 0; --i, number /= 10) buffer[i] = static_cast<char>('0' + number % 10);
  out.append(buffer, static_cast<std::size_t>(digits));
}

void AppendDate(std::string& out, const TDateTimeParts& parts) {
  AppendDigits(out, parts.year, 4);
  out += '-';
  AppendDigits(out, parts.month, 2);
  out += '-';
  AppendDigits(out, parts.day, 2);
}

void AppendTime(std::string& out, const TDateTimeParts& parts) {
  AppendDigits(out, parts.hour, 2);
  out += ':';
  AppendDigits(out, parts.minute, 2);
  out += ':';
  AppendDigits(out, parts.second, 2);
}

}  // namespace

std::string RemoteDateTimeText(TDateTime value) {
  const TDateTimeParts parts = DecodeDateTime(value);
  std::string text;
  AppendDate(text, parts);
  text += ' ';
  AppendTime(text, parts);
  text += '.';
  AppendDigits(text, parts.msec, 3);
  return text;
}

std::string RemoteDateText(TDateTime value) {
  std::string text;
  AppendDate(text, DecodeDateTime(value));
  return text;
}

// Milliseconds are left out, not rounded into the seconds: 10:00:59.900 gives "10:00:59".
std::string RemoteTimeText(TDateTime value) {
  std::string text;
  AppendTime(text, DecodeDateTime(value));
  return text;
}

std::vector<Json> BodyValues(std::string_view body) { return BodyValues(body, JsonLimits{}, nullptr); }

std::vector<Json> BodyValues(std::string_view body, const JsonLimits& limits, BudgetCharge* charge) {
  // A body of blanks alone counts as empty and gives no values, where the parser would report an
  // error.
  std::size_t first = body.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  Json parsed;
  const JsonParseStatus status = ParseClientJson(body, limits, parsed, charge);
  // Tested before the general failure, so that a caller can tell this case by its exception type.
  if (status == JsonParseStatus::NeverFits) throw EBodyNeverFits(JsonParseError(status, limits));
  if (status != JsonParseStatus::Ok) throw std::runtime_error(JsonParseError(status, limits));
  // The wrapper counts only when "_parameters" is the sole key and holds an array.
  // {"_parameters":[1,2]} gives two values; with a second key beside it, the whole object is one
  // value, and so is a bare [1,2].
  if (parsed.is_object() && parsed.size() == 1) {
    // An ordered_json object keeps its pairs in a vector, so front() is the only pair. The
    // reference isn't const, so the elements are moved out without copying their trees.
    auto& only = parsed.get_ref<Json::object_t&>().front();
    if (only.first == "_parameters" && only.second.is_array())
      return std::move(only.second.get_ref<Json::array_t&>());
  }
  std::vector<Json> values;
  // Moved in with push_back, since a braced initializer list would copy the tree.
  values.push_back(std::move(parsed));
  return values;
}

std::vector<RemoteValue> DecodeInputs(const RemoteMethod& method, std::string_view class_name,
                                      const std::vector<std::string>& url_values, std::string_view body,
                                      const RemoteLog& log) {
  return DecodeInputs(method, class_name, url_values, body, log, JsonLimits{}, nullptr);
}

std::vector<RemoteValue> DecodeInputs(const RemoteMethod& method, std::string_view class_name,
                                      const std::vector<std::string>& url_values, std::string_view body,
                                      const RemoteLog& log, const JsonLimits& limits, BudgetCharge* charge) {
  // Copied because the caller's limits are const and the key list belongs to this method; the
  // pointer refers to the method's own vector.
  JsonLimits method_limits = limits;
  if (!method.base64_keys.empty()) method_limits.base64_keys = &method.base64_keys;
  std::vector<Json> body_values = BodyValues(body, method_limits, charge);
  std::size_t input_count = 0;
  for (const RemoteParam& param : method.params) input_count += IsInputKind(param.kind) ? 1 : 0;
  const std::size_t given = url_values.size() + body_values.size();
  // Checked before any conversion, so a surplus value is reported even when an earlier one is also
  // invalid.
  if (given > input_count)
    throw std::runtime_error("Server method " + std::string(class_name) + "." + method.name + " consumed only " +
                             std::to_string(input_count) + " input parameters out of " + std::to_string(given) +
                             ". Either call with more parameters or change method definition.");

  std::vector<RemoteValue> slots;
  slots.reserve(method.params.size());
  // Counts inputs only, so an output between two inputs uses up no value. For (Text a, OutText b,
  // Integer c) with one URL segment "x" and the body 5, a takes index 0 from the URL, b stays
  // empty, and c takes index 1, which is body value 1 - 1 = 0.
  std::size_t next = 0;
  bool after_json = false;
  for (const RemoteParam& param : method.params) {
    if (!IsInputKind(param.kind)) {
      // An output still gets a slot, so slot i belongs to parameter i.
      slots.push_back(EmptyValue(param.kind));
      continue;
    }
    const std::size_t index = next++;
    if (index < url_values.size()) {
      slots.push_back(ValueFromText(param.kind, url_values[index]));
    } else if (index < given) {
      // index grows with each input, so a body value is moved from at most once.
      slots.push_back(ValueFromJson(param.kind, std::move(body_values[index - url_values.size()])));
    } else {
      if (param.kind == ParamKind::Boolean && after_json && log)
        log(RemoteLogKind::Notice, "Boolean input " + param.name + " of " + std::string(class_name) + "." +
                                       method.name + " missing after a JSON input; taken as false");
      slots.push_back(EmptyValue(param.kind));
    }
    // Updated last, so it tells the next parameter about the inputs before it. It follows the
    // declared kind, so a JSON input that was itself missing counts too.
    after_json = after_json || IsJsonKind(param.kind);
  }
  return slots;
}
