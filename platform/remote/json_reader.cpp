#include "platform/remote/json_reader.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/remote/heap.h"

namespace {

using Json = nlohmann::ordered_json;
using Members = Json::object_t::Container;

// The budget is charged in steps, not for every value.
constexpr std::size_t kChargeStep = 64 * 1024;
// Objects up to this size look for a repeated key by scanning; larger ones
// through a hash index.
constexpr std::size_t kScanLimit = 8;
// The SAX parser's own blocks (its state stack, the builder's frames).
constexpr std::size_t kParserState = 4096;

// What the allocator holds for a string's own buffer (short ones live inside it).
std::size_t StringBytes(const std::string& text) {
  return text.capacity() > 15 ? heap::BlockBytes(text.capacity() + 1) : 0;
}

// The longest stretches nlohmann's lexer copies as it reads `text`: into its
// token buffer a string's or number's text; into its raw buffer every byte read
// since the last string or number began (structure, blanks and literals in
// between pile up there).
struct LexerSpans {
  std::size_t token = 0;
  std::size_t raw = 0;
};

LexerSpans Spans(std::string_view text) {
  LexerSpans spans;
  std::size_t reset = 0;  // where the raw buffer was last emptied
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    const std::size_t start = i;
    if (c == '"') {
      for (++i; i < text.size() && text[i] != '"'; ++i)
        if (text[i] == '\\') ++i;
      ++i;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      while (i < text.size() && std::string_view("0123456789+-.eE").find(text[i]) != std::string_view::npos) ++i;
    } else {
      ++i;
      continue;
    }
    spans.raw = std::max(spans.raw, start - reset);
    spans.token = std::max(spans.token, i - start);
    reset = start;
  }
  spans.raw = std::max({spans.raw, text.size() - reset, spans.token + 1});
  return spans;
}

// Open addressing over a large object's members: slots hold a member's index + 1.
class KeyIndex {
 public:
  // Bytes the allocator holds for the table.
  std::size_t Bytes() const { return slots_.empty() ? 0 : heap::BlockBytes(slots_.size() * sizeof(std::uint32_t)); }
  // Bytes the table would hold after the next insert, when that grows it.
  std::size_t BytesAfterInsert() const {
    const std::size_t size = Size(count_ + 1);
    return size == slots_.size() ? Bytes() : heap::BlockBytes(size * sizeof(std::uint32_t));
  }

  std::size_t Find(const Members& members, const std::string& name) const {
    if (slots_.empty()) return members.size();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = std::hash<std::string>()(name) & mask; slots_[i] != 0; i = (i + 1) & mask)
      if (members[slots_[i] - 1].first == name) return slots_[i] - 1;
    return members.size();
  }

  void Insert(const Members& members, std::size_t index) {
    const std::size_t size = Size(count_ + 1);
    if (size != slots_.size()) {
      std::vector<std::uint32_t> old(size, 0);
      old.swap(slots_);
      for (const std::uint32_t slot : old)
        if (slot != 0) Place(members, slot - 1);
    }
    Place(members, index);
    ++count_;
  }

 private:
  // At most half full.
  static std::size_t Size(std::size_t count) {
    std::size_t size = 16;
    while (size < 2 * count) size *= 2;
    return size;
  }
  void Place(const Members& members, std::size_t index) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = std::hash<std::string>()(members[index].first) & mask;
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = static_cast<std::uint32_t>(index + 1);
  }

  std::vector<std::uint32_t> slots_;
  std::size_t count_ = 0;
};

// Builds the value from nlohmann's SAX events, keeping `cost_` equal to what the
// allocator holds for it (every block by its real size, a container's growth
// counted with both its old and its new block while it moves) plus the lexer's
// token buffers; the charge follows the highest cost reached.
class Builder {
 public:
  Builder(std::size_t max_depth, std::size_t max_cost, BudgetCharge* charge, Json& root)
      : max_depth_(max_depth), max_cost_(max_cost), charge_(charge), root_(root) {}

  JsonParseStatus Status() const { return status_; }
  // The lexer's two buffers and the parser's own state: a buffer grows by
  // doubling, so it holds at most twice its longest stretch, and thrice while it
  // moves to a larger block (one buffer moves at a time).
  bool Start(const LexerSpans& spans) {
    const std::size_t large = heap::BlockBytes(std::max(spans.token, spans.raw) + 1);
    const std::size_t small = heap::BlockBytes(std::min(spans.token, spans.raw) + 1);
    lexer_ = 3 * large + 2 * small + kParserState;
    return Grow(lexer_);
  }
  bool Finish() { return Settle(); }

  bool null() { return Put(Json(nullptr), 0); }
  bool boolean(bool value) { return Put(Json(value), 0); }
  bool number_integer(Json::number_integer_t value) { return Put(Json(value), 0); }
  bool number_unsigned(Json::number_unsigned_t value) { return Put(Json(value), 0); }
  bool number_float(Json::number_float_t value, const std::string&) { return Put(Json(value), 0); }
  bool string(std::string& value) {
    const std::size_t bytes = heap::BlockBytes(sizeof(std::string)) + StringBytes(value);
    return Put(Json(std::move(value)), bytes);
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
    if (frame.slot < members.size()) return true;
    const std::size_t index_before = frame.index ? frame.index->Bytes() : 0;
    const std::size_t index_after = frame.index ? frame.index->BytesAfterInsert() : 0;
    if (!Grow(StringBytes(name) + index_after)) return false;
    if (!Append(members, [&] { members.emplace_back(std::move(name), nullptr); })) return false;
    if (frame.index) frame.index->Insert(members, frame.slot);
    Shrink(index_before);
    return Fits();
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    if (status_ == JsonParseStatus::Ok) status_ = JsonParseStatus::Invalid;
    return false;
  }

 private:
  struct Frame {
    Json* value;
    std::size_t slot = 0;  // objects: the member the next value goes to
    std::unique_ptr<KeyIndex> index;
  };

  std::size_t FindKey(Frame& frame, const Members& members, const std::string& name) {
    if (frame.index) return frame.index->Find(members, name);
    for (std::size_t i = 0; i < members.size(); ++i)
      if (members[i].first == name) return i;
    if (members.size() == kScanLimit) {
      frame.index = std::make_unique<KeyIndex>();
      for (std::size_t i = 0; i < members.size(); ++i) frame.index->Insert(members, i);
      cost_ += heap::BlockBytes(sizeof(KeyIndex)) + frame.index->Bytes();
    }
    return members.size();
  }

  // Runs `add`, which appends one element to `items`, counting the move to a
  // larger block when the vector is full.
  template <class Vector, class Add>
  bool Append(Vector& items, Add add) {
    const std::size_t capacity = items.capacity();
    if (items.size() < capacity) {
      add();
      return true;
    }
    const std::size_t grown = capacity == 0 ? 1 : 2 * capacity;
    if (!Grow(heap::BlockBytes(grown * sizeof(typename Vector::value_type)))) return false;
    add();
    if (capacity > 0) Shrink(heap::BlockBytes(capacity * sizeof(typename Vector::value_type)));
    return true;
  }

  // Puts the value where it goes: the root, the end of an array or an object's
  // slot; `placed` gets its address.
  bool Place(Json&& value, Json*& placed) {
    if (stack_.empty()) {
      root_ = std::move(value);
      placed = &root_;
      return true;
    }
    Frame& frame = stack_.back();
    if (frame.value->is_array()) {
      auto& elements = frame.value->get_ref<Json::array_t&>();
      if (!Append(elements, [&] { elements.push_back(std::move(value)); })) return false;
      placed = &elements.back();
      return true;
    }
    Json& member = frame.value->get_ref<Json::object_t&>().Container::operator[](frame.slot).second;
    // A repeated key's old value goes.
    member = std::move(value);
    placed = &member;
    return true;
  }

  bool Put(Json&& value, std::size_t bytes) {
    if (!Grow(bytes)) return false;
    Json* placed = nullptr;
    return Place(std::move(value), placed) && Fits();
  }

  bool Open(Json&& container) {
    if (stack_.size() >= max_depth_) return Fail(JsonParseStatus::TooDeep);
    // The container's own object (a vector, or nlohmann's ordered map over one).
    if (!Grow(heap::BlockBytes(sizeof(Json::array_t)))) return false;
    Json* placed = nullptr;
    if (!Place(std::move(container), placed)) return false;
    stack_.push_back(Frame{placed, 0, nullptr});
    return Fits();
  }

  bool Close() {
    stack_.pop_back();
    return true;
  }

  bool Grow(std::size_t bytes) {
    cost_ += bytes;
    return cost_ < charged_ + kChargeStep || Settle();
  }
  void Shrink(std::size_t bytes) { cost_ -= std::min(bytes, cost_); }
  bool Settle() {
    if (charge_ && cost_ > charged_) {
      if (!charge_->Add(cost_ - charged_)) return Fail(JsonParseStatus::NoMemory);
      charged_ = cost_;
    }
    return true;
  }
  // The parsed form (the lexer aside) against the bound its text allows.
  bool Fits() { return cost_ - lexer_ <= max_cost_ || Fail(JsonParseStatus::TooLarge); }

  bool Fail(JsonParseStatus status) {
    status_ = status;
    return false;
  }

  const std::size_t max_depth_;
  const std::size_t max_cost_;
  BudgetCharge* const charge_;
  Json& root_;
  std::vector<Frame> stack_;
  std::size_t lexer_ = 0;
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
    const bool ok = builder.Start(Spans(text)) && Json::sax_parse(text.begin(), text.end(), &builder) &&
                    builder.Finish();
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
