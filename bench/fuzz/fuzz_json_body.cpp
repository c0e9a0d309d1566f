// libFuzzer target: a request body as the server decodes it for a method with one
// input of every kind. Where the bounded reader accepts a text, nlohmann's own
// parser must read the same value (and key order); whatever it accepts is decoded
// and written back.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/remote/json_writer.h"
#include "platform/remote/param_decoder.h"
#include "platform/rtl/base64.h"

namespace {

using Json = nlohmann::ordered_json;

void Check(bool condition) {
  if (!condition) std::abort();
}

const RemoteMethod& Method() {
  static const RemoteMethod method{"F",
                                   {{"T", ParamKind::Text},
                                    {"I", ParamKind::Integer},
                                    {"O", ParamKind::JsonObject},
                                    {"A", ParamKind::JsonArray},
                                    {"B", ParamKind::Boolean},
                                    {"N", ParamKind::Float},
                                    {"D", ParamKind::DateTime},
                                    {"V", ParamKind::JsonValue},
                                    {"error", ParamKind::OutText}},
                                   ResultKind::Boolean,
                                   false,
                                   [](RemoteCall&) { return Json(true); }};
  return method;
}

// `ours` read with Base64 keys against nlohmann's `theirs`: equal but where a
// key's string was sound Base64, which is its decoded bytes.
bool SameBut64(const Json& ours, const Json& theirs, bool keyed) {
  if (keyed && theirs.is_string()) {
    std::string bytes;
    try {
      bytes = DecodeBase64(theirs.get_ref<const std::string&>());
    } catch (const std::exception&) {
      return ours == theirs;
    }
    return ours.is_binary() && std::string(ours.get_binary().begin(), ours.get_binary().end()) == bytes;
  }
  if (ours.type() != theirs.type()) return false;
  if (ours.is_array()) {
    if (ours.size() != theirs.size()) return false;
    for (std::size_t i = 0; i < ours.size(); ++i)
      if (!SameBut64(ours[i], theirs[i], false)) return false;
    return true;
  }
  if (ours.is_object()) {
    if (ours.size() != theirs.size()) return false;
    auto o = ours.begin();
    for (auto t = theirs.begin(); t != theirs.end(); ++t, ++o)
      if (o.key() != t.key() || !SameBut64(o.value(), t.value(), t.key() == "a")) return false;
    return true;
  }
  return ours == theirs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const JsonLimits limits{16};
  auto budget = std::make_shared<RequestBudget>(64 << 20);
  {
    BudgetCharge charge(budget);
    Json ours;
    const JsonParseStatus status = ParseClientJson(text, limits, ours, &charge);
    if (status == JsonParseStatus::Ok) {
      const Json theirs = Json::parse(text);  // throws (and the fuzzer reports it) if it disagrees
      Check(ours == theirs);
      Check(WriteJson(ours) == WriteJson(theirs));
    }
  }
  Check(budget->InUse() == 0);
  {
    // With a key whose values are files in Base64, decoded as they are read.
    static const std::vector<std::string> keys{"a"};
    JsonLimits keyed = limits;
    keyed.base64_keys = &keys;
    Json ours;
    if (ParseClientJson(text, keyed, ours) == JsonParseStatus::Ok) Check(SameBut64(ours, Json::parse(text), false));
  }
  // The URL segments: the text cut at its first two "/".
  std::vector<std::string> url;
  std::string_view rest = text.substr(0, std::min<std::size_t>(text.size(), 64));
  for (int i = 0; i < 2 && !rest.empty(); ++i) {
    const std::size_t slash = rest.find('/');
    url.emplace_back(rest.substr(0, slash));
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
  }
  try {
    BudgetCharge charge(budget);
    for (const RemoteValue& value : DecodeInputs(Method(), "C", url, text, {}, limits, &charge))
      if (value.json) WriteJson(*value.json);
  } catch (const std::exception&) {
  }
  Check(budget->InUse() == 0);
  return 0;
}
