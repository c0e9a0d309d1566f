#include "platform/remote/json_reader.h"

#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;
using Members = Json::object_t::Container;

// Estimated bytes of the parsed form, generous for what nlohmann allocates
// (a value, vector slack, a member pair, a string's heap block).
constexpr std::size_t kValueCost = 32;
constexpr std::size_t kMemberCost = 128;
constexpr std::size_t kContainerCost = 24;
constexpr std::size_t kStringCost = 32;
// The budget is charged in steps, not for every value.
constexpr std::size_t kChargeStep = 64 * 1024;
// Objects up to this size look for a repeated key by scanning; larger ones
// through a hash index.
constexpr std::size_t kScanLimit = 8;

std::size_t HeapBytes(const std::string& text) { return text.size() > 15 ? text.size() + 1 : 0; }

class Builder {
 public:
  Builder(std::size_t max_depth, std::size_t max_cost, BudgetCharge* charge, Json& root)
      : max_depth_(max_depth), max_cost_(max_cost), charge_(charge), root_(root) {}

  JsonParseStatus Status() const { return status_; }
  bool Finish() { return Charge(0, true); }

  bool null() { return Put(Json(nullptr), 0); }
  bool boolean(bool value) { return Put(Json(value), 0); }
  bool number_integer(Json::number_integer_t value) { return Put(Json(value), 0); }
  bool number_unsigned(Json::number_unsigned_t value) { return Put(Json(value), 0); }
  bool number_float(Json::number_float_t value, const std::string&) { return Put(Json(value), 0); }
  bool string(std::string& value) {
    const std::size_t heap = kStringCost + HeapBytes(value);
    return Put(Json(std::move(value)), heap);
  }
  bool binary(Json::binary_t&) { return Fail(JsonParseStatus::Invalid); }

  bool start_object(std::size_t) { return Open(Json::object()); }
  bool start_array(std::size_t) { return Open(Json::array()); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }

  bool key(std::string& name) {
    Frame& frame = stack_.back();
    Members& members = frame.value->get_ref<Json::object_t&>();
    frame.slot = FindKey(frame, members, name);
    if (frame.slot == members.size()) {
      if (!Charge(kMemberCost + HeapBytes(name))) return false;
      members.emplace_back(std::move(name), nullptr);
      if (frame.index) frame.index->emplace(std::hash<std::string>()(members.back().first), frame.slot);
    }
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    if (status_ == JsonParseStatus::Ok) status_ = JsonParseStatus::Invalid;
    return false;
  }

 private:
  struct Frame {
    Json* value;
    std::size_t slot = 0;  // objects: the member the next value goes to
    std::unique_ptr<std::unordered_multimap<std::size_t, std::size_t>> index;
  };

  std::size_t FindKey(Frame& frame, const Members& members, const std::string& name) {
    if (members.size() <= kScanLimit) {
      for (std::size_t i = 0; i < members.size(); ++i)
        if (members[i].first == name) return i;
      if (members.size() == kScanLimit) {
        frame.index = std::make_unique<std::unordered_multimap<std::size_t, std::size_t>>();
        for (std::size_t i = 0; i < members.size(); ++i)
          frame.index->emplace(std::hash<std::string>()(members[i].first), i);
      }
      return members.size();
    }
    const auto [first, last] = frame.index->equal_range(std::hash<std::string>()(name));
    for (auto it = first; it != last; ++it)
      if (members[it->second].first == name) return it->second;
    return members.size();
  }

  // Where the next value goes: the root, the end of an array or an object's slot.
  Json* Place(Json&& value) {
    if (stack_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Frame& frame = stack_.back();
    if (frame.value->is_array()) {
      auto& elements = frame.value->get_ref<Json::array_t&>();
      elements.push_back(std::move(value));
      return &elements.back();
    }
    Members& members = frame.value->get_ref<Json::object_t&>();
    Json& member = members[frame.slot].second;
    member = std::move(value);
    return &member;
  }

  bool Put(Json&& value, std::size_t heap) {
    if (!Charge(kValueCost + heap)) return false;
    Place(std::move(value));
    return true;
  }

  bool Open(Json&& container) {
    if (stack_.size() >= max_depth_) return Fail(JsonParseStatus::TooDeep);
    if (!Charge(kValueCost + kContainerCost)) return false;
    stack_.push_back(Frame{Place(std::move(container)), 0, nullptr});
    return true;
  }

  bool Close() {
    stack_.pop_back();
    return true;
  }

  bool Charge(std::size_t bytes, bool settle = false) {
    cost_ += bytes;
    if (cost_ > max_cost_) return Fail(JsonParseStatus::TooLarge);
    if (charge_ && (settle || cost_ >= charged_ + kChargeStep)) {
      if (!charge_->Add(cost_ - charged_)) return Fail(JsonParseStatus::NoMemory);
      charged_ = cost_;
    }
    return true;
  }

  bool Fail(JsonParseStatus status) {
    status_ = status;
    return false;
  }

  const std::size_t max_depth_;
  const std::size_t max_cost_;
  BudgetCharge* const charge_;
  Json& root_;
  std::vector<Frame> stack_;
  std::size_t cost_ = 0;
  std::size_t charged_ = 0;
  JsonParseStatus status_ = JsonParseStatus::Ok;
};

}  // namespace

JsonParseStatus ParseClientJson(std::string_view text, const JsonLimits& limits, Json& out, BudgetCharge* charge) {
  Json parsed;
  const std::size_t max_cost = kParsedFactor * text.size() + kParsedBase;
  JsonParseStatus status;
  {
    Builder builder(limits.max_depth, max_cost, charge, parsed);
    const bool ok = Json::sax_parse(text.begin(), text.end(), &builder) && builder.Finish();
    status = ok ? JsonParseStatus::Ok : builder.Status() == JsonParseStatus::Ok ? JsonParseStatus::Invalid
                                                                                : builder.Status();
  }
  if (status == JsonParseStatus::Ok) out = std::move(parsed);
  return status;
}

std::string JsonParseError(JsonParseStatus status, const JsonLimits& limits) {
  switch (status) {
    case JsonParseStatus::Ok: return {};
    case JsonParseStatus::TooDeep:
      return "The request body is nested more than " + std::to_string(limits.max_depth) + " levels deep";
    case JsonParseStatus::TooLarge: return "The request body holds too many JSON values for its size";
    case JsonParseStatus::NoMemory: return "The server has no memory free for this request now; try again later";
    case JsonParseStatus::Invalid: break;
  }
  return "The request body is not valid JSON";
}
