#include "platform/remote/json_reader.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/remote/heap.h"
#include "platform/rtl/base64.h"

namespace {

using Json = nlohmann::ordered_json;
using Members = Json::object_t::Container;

// The budget is charged in steps, not for every value.
constexpr std::size_t kChargeStep = 64 * 1024;
// Objects up to this size look for a repeated key by scanning; larger ones
// through a hash index.
constexpr std::size_t kScanLimit = 8;
// The parser's own blocks (its stack of open containers, the builder's frames).
constexpr std::size_t kParserState = 4096;

// What the allocator holds for a string's own buffer (short ones live inside it).
std::size_t StringBytes(const std::string& text) {
  return text.capacity() > 15 ? heap::BlockBytes(text.capacity() + 1) : 0;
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
// counted with both its old and its new block while it moves) plus the
// parser's own state; the charge follows the highest cost reached.
class Builder {
 public:
  // `beside`: the bytes held beside the parsed form (its text).
  Builder(std::size_t max_depth, std::size_t max_cost, BudgetCharge* charge, std::size_t beside, Json& root)
      : max_depth_(max_depth), max_cost_(max_cost), charge_(charge), beside_(beside), root_(root) {}

  JsonParseStatus Status() const { return status_; }
  bool Start() {
    state_ = kParserState;
    return Grow(state_);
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
  // A string that `Base64Key` named, decoded as it was read.
  bool bytes(std::vector<std::uint8_t>&& value) {
    const std::size_t bytes = heap::BlockBytes(sizeof(Json::binary_t)) +
                              (value.capacity() ? heap::BlockBytes(value.capacity()) : 0);
    return Put(Json::binary(std::move(value)), bytes);
  }
  // Whether the value that comes next is the value of a key whose strings are
  // Base64 to decode.
  bool Base64Key(const std::vector<std::string>* keys) const {
    if (keys == nullptr || stack_.empty() || !stack_.back().value->is_object()) return false;
    const Members& members = stack_.back().value->get_ref<const Json::object_t&>();
    const std::string& name = members[stack_.back().slot].first;
    return std::find(keys->begin(), keys->end(), name) != keys->end();
  }
  // Whether a value that will take `bytes` fits the bounds, asked before it is
  // allocated (the charge rises to cover it).
  bool Expect(std::size_t bytes) {
    cost_ += bytes;
    const bool fits = (cost_ < charged_ + kChargeStep || Settle()) && Fits();
    cost_ -= bytes;
    return fits;
  }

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

  bool Invalid() { return Fail(status_ == JsonParseStatus::Ok ? JsonParseStatus::Invalid : status_); }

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
      if (!charge_->Add(cost_ - charged_))
        return Fail(charge_->CouldEverAdd(cost_ - charged_, beside_) ? JsonParseStatus::NoMemory
                                                                     : JsonParseStatus::NeverFits);
      charged_ = cost_;
    }
    return true;
  }
  // The parsed form (the parser's state aside) against the bound its text allows.
  bool Fits() { return cost_ - state_ <= max_cost_ || Fail(JsonParseStatus::TooLarge); }

  bool Fail(JsonParseStatus status) {
    status_ = status;
    return false;
  }

  const std::size_t max_depth_;
  const std::size_t max_cost_;
  BudgetCharge* const charge_;
  const std::size_t beside_;
  Json& root_;
  std::vector<Frame> stack_;
  std::size_t state_ = 0;
  std::size_t cost_ = 0;
  std::size_t charged_ = 0;
  JsonParseStatus status_ = JsonParseStatus::Ok;
};


// Reads the text into the builder's events without copies of its own: a
// string's size is found first and its bytes written once, where they stay.
// Iterative, so that nesting costs no stack; what it accepts and the values it
// gives are nlohmann's (RFC 8259: UTF-8 checked, surrogate pairs joined, a
// non-negative integer unsigned when it fits, a negative one signed, any other
// number a double, an infinite one refused).
class Scanner {
 public:
  Scanner(std::string_view text, Builder& builder, const std::vector<std::string>* base64_keys)
      : text_(text), builder_(builder), base64_keys_(base64_keys) {}

  bool Run() {
    Blanks();
    for (;;) {
      bool opened = false;
      if (!Value(opened)) return false;
      if (opened) continue;  // its first value (or member) comes next
      // After a value: close what ends here, then find where the next one goes.
      for (;;) {
        Blanks();
        if (open_.empty()) return at_ == text_.size() || builder_.Invalid();
        const char close = open_.back() ? '}' : ']';
        if (More() && text_[at_] == ',') {
          ++at_;
          Blanks();
          if (open_.back() && !Key()) return false;
          break;
        }
        if (!More() || text_[at_] != close) return builder_.Invalid();
        ++at_;
        open_.pop_back();
        if (!(close == '}' ? builder_.end_object() : builder_.end_array())) return false;
      }
    }
  }

 private:
  bool More() const { return at_ < text_.size(); }
  void Blanks() {
    while (More() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) ++at_;
  }

  // One value; a container that is not empty is opened (`opened`) and its first
  // member's name read, for Run to go on with its values.
  bool Value(bool& opened) {
    if (!More()) return builder_.Invalid();
    switch (text_[at_]) {
      case '{': return Open(true, opened);
      case '[': return Open(false, opened);
      case '"':
        return builder_.Base64Key(base64_keys_) ? Base64String() : String();
      case 't': return Literal("true") && builder_.boolean(true);
      case 'f': return Literal("false") && builder_.boolean(false);
      case 'n': return Literal("null") && builder_.null();
      default: return Number();
    }
  }

  // An object or array: an empty one is closed at once, another stays open.
  bool Open(bool object, bool& opened) {
    ++at_;
    if (!(object ? builder_.start_object(0) : builder_.start_array(0))) return false;
    Blanks();
    if (More() && text_[at_] == (object ? '}' : ']')) {
      ++at_;
      return object ? builder_.end_object() : builder_.end_array();
    }
    open_.push_back(object);
    opened = true;
    return !object || Key();
  }

  // A member's name and its colon; its value follows.
  bool Key() {
    if (!More() || text_[at_] != '"') return builder_.Invalid();
    std::string name;
    if (!ReadString(name) || !builder_.key(name)) return false;
    Blanks();
    if (!More() || text_[at_] != ':') return builder_.Invalid();
    ++at_;
    Blanks();
    return true;
  }

  bool Literal(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return builder_.Invalid();
    at_ += word.size();
    return true;
  }

  // The string at `at_` (its opening quote): its size first, then its bytes.
  bool ReadString(std::string& out) {
    std::size_t end = 0, size = 0;
    if (!Measure(at_ + 1, end, size)) return builder_.Invalid();
    if (size > 15 && !builder_.Expect(heap::BlockBytes(size + 1))) return false;
    out.reserve(size);
    Unescape(at_ + 1, end, [&](char c) { out.push_back(c); });
    at_ = end + 1;
    return true;
  }

  bool String() {
    std::string value;
    return ReadString(value) && builder_.string(value);
  }

  // The value of a Base64 key: its characters go to the decoder as they are
  // unescaped; a text that is not Base64 stays a string, for the method to
  // refuse as it refuses any.
  bool Base64String() {
    std::size_t end = 0, size = 0;
    if (!Measure(at_ + 1, end, size)) return builder_.Invalid();
    TLongitudBase64 length;
    Unescape(at_ + 1, end, [&](char c) { length.Anadir(c); });
    const std::optional<std::size_t> bytes = length.Bytes();
    if (!bytes) return String();
    if (!builder_.Expect(heap::BlockBytes(sizeof(Json::binary_t)) + heap::BlockBytes(*bytes))) return false;
    std::vector<std::uint8_t> value(*bytes);
    TEscritorBase64 writer(reinterpret_cast<char*>(value.data()));
    Unescape(at_ + 1, end, [&](char c) { writer.Anadir(c); });
    writer.Terminar();
    at_ = end + 1;
    return builder_.bytes(std::move(value));
  }

  static int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }
  // The four hex digits at `at`, or -1.
  long Code(std::size_t at) const {
    if (at + 4 > text_.size()) return -1;
    long code = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
      const int digit = Hex(text_[i]);
      if (digit < 0) return -1;
      code = code * 16 + digit;
    }
    return code;
  }
  // The code point of the \u escape at `at` (its backslash) and the escape's
  // length; -1 for a broken one or a lone surrogate.
  long Escaped(std::size_t at, std::size_t& length) const {
    const long first = Code(at + 2);
    length = 6;
    if (first < 0 || (first >= 0xDC00 && first <= 0xDFFF)) return -1;
    if (first < 0xD800 || first > 0xDBFF) return first;
    if (at + 7 >= text_.size() || text_[at + 6] != '\\' || text_[at + 7] != 'u') return -1;
    const long second = Code(at + 8);
    if (second < 0xDC00 || second > 0xDFFF) return -1;
    length = 12;
    return 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00);
  }
  static std::size_t Utf8Size(long code) { return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4; }

  // The length of the UTF-8 sequence at `at`, or 0 when it is not a well-formed one.
  std::size_t Sequence(std::size_t at) const {
    const auto byte = [&](std::size_t i) { return i < text_.size() ? static_cast<unsigned char>(text_[i]) : 0u; };
    const auto in = [&](std::size_t i, unsigned low, unsigned high) { return byte(i) >= low && byte(i) <= high; };
    const unsigned b = byte(at);
    if (b < 0x80) return 1;
    if (b >= 0xC2 && b <= 0xDF) return in(at + 1, 0x80, 0xBF) ? 2 : 0;
    if (b == 0xE0) return in(at + 1, 0xA0, 0xBF) && in(at + 2, 0x80, 0xBF) ? 3 : 0;
    if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF)
      return in(at + 1, 0x80, 0xBF) && in(at + 2, 0x80, 0xBF) ? 3 : 0;
    if (b == 0xED) return in(at + 1, 0x80, 0x9F) && in(at + 2, 0x80, 0xBF) ? 3 : 0;
    if (b == 0xF0) return in(at + 1, 0x90, 0xBF) && in(at + 2, 0x80, 0xBF) && in(at + 3, 0x80, 0xBF) ? 4 : 0;
    if (b >= 0xF1 && b <= 0xF3) return in(at + 1, 0x80, 0xBF) && in(at + 2, 0x80, 0xBF) && in(at + 3, 0x80, 0xBF) ? 4 : 0;
    if (b == 0xF4) return in(at + 1, 0x80, 0x8F) && in(at + 2, 0x80, 0xBF) && in(at + 3, 0x80, 0xBF) ? 4 : 0;
    return 0;
  }

  // Checks the string that starts at `from` (after its quote): `end` gets its
  // closing quote, `size` its bytes once unescaped.
  bool Measure(std::size_t from, std::size_t& end, std::size_t& size) const {
    size = 0;
    for (std::size_t i = from; i < text_.size();) {
      const unsigned char c = static_cast<unsigned char>(text_[i]);
      if (c == '"') {
        end = i;
        return true;
      }
      if (c < 0x20) return false;
      if (c != '\\') {
        const std::size_t length = Sequence(i);
        if (length == 0) return false;
        i += length;
        size += length;
        continue;
      }
      if (i + 1 >= text_.size()) return false;
      const char e = text_[i + 1];
      if (e == 'u') {
        std::size_t length = 0;
        const long code = Escaped(i, length);
        if (code < 0) return false;
        size += Utf8Size(code);
        i += length;
      } else if (std::string_view("\"\\/bfnrt").find(e) != std::string_view::npos) {
        ++size;
        i += 2;
      } else {
        return false;
      }
    }
    return false;
  }

  // The bytes of a string Measure checked, one at a time to `put`.
  template <class Put>
  void Unescape(std::size_t from, std::size_t end, Put&& put) const {
    for (std::size_t i = from; i < end;) {
      const char c = text_[i];
      if (c != '\\') {
        put(c);
        ++i;
        continue;
      }
      const char e = text_[i + 1];
      if (e != 'u') {
        put(e == 'b' ? '\b' : e == 'f' ? '\f' : e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e);
        i += 2;
        continue;
      }
      std::size_t length = 0;
      const long code = Escaped(i, length);
      i += length;
      if (code < 0x80) {
        put(static_cast<char>(code));
      } else if (code < 0x800) {
        put(static_cast<char>(0xC0 | (code >> 6)));
        put(static_cast<char>(0x80 | (code & 0x3F)));
      } else if (code < 0x10000) {
        put(static_cast<char>(0xE0 | (code >> 12)));
        put(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        put(static_cast<char>(0x80 | (code & 0x3F)));
      } else {
        put(static_cast<char>(0xF0 | (code >> 18)));
        put(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        put(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        put(static_cast<char>(0x80 | (code & 0x3F)));
      }
    }
  }

  bool Number() {
    const std::size_t start = at_;
    const auto digits = [&] {
      const std::size_t from = at_;
      while (More() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
      return at_ - from;
    };
    const bool negative = More() && text_[at_] == '-';
    if (negative) ++at_;
    if (!More() || text_[at_] < '0' || text_[at_] > '9') return builder_.Invalid();
    if (text_[at_] == '0') ++at_;
    else digits();
    bool integer = true;
    if (More() && text_[at_] == '.') {
      ++at_;
      if (digits() == 0) return builder_.Invalid();
      integer = false;
    }
    if (More() && (text_[at_] == 'e' || text_[at_] == 'E')) {
      ++at_;
      if (More() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
      if (digits() == 0) return builder_.Invalid();
      integer = false;
    }
    const char* first = text_.data() + start;
    const char* last = text_.data() + at_;
    if (integer && negative) {
      std::int64_t value = 0;
      if (std::from_chars(first, last, value).ec == std::errc()) return builder_.number_integer(value);
    } else if (integer) {
      std::uint64_t value = 0;
      if (std::from_chars(first, last, value).ec == std::errc()) return builder_.number_unsigned(value);
    }
    double value = 0;
    const std::from_chars_result read = std::from_chars(first, last, value);
    if (read.ec == std::errc::result_out_of_range) {
      // Beyond a double: too large is refused, too small is a zero of its sign.
      if (!Underflows(std::string_view(first, static_cast<std::size_t>(last - first)))) return builder_.Invalid();
      value = negative ? -0.0 : 0.0;
    } else if (read.ec != std::errc()) {
      return builder_.Invalid();
    }
    return builder_.number_float(value, std::string());
  }

  // Whether a number text of the grammar above is below 1 in magnitude (its
  // first significant digit after the decimal point, counting the exponent).
  static bool Underflows(std::string_view number) {
    std::size_t i = number.front() == '-' ? 1 : 0;
    long long position = 0;  // of the first significant digit, relative to the point
    bool found = false, point = false;
    for (; i < number.size() && number[i] != 'e' && number[i] != 'E'; ++i) {
      if (number[i] == '.') {
        point = true;
        continue;
      }
      if (!found && number[i] != '0') {
        found = true;
      } else if (!found && point) {
        --position;
      }
      if (found && !point) ++position;
    }
    long long exponent = 0;
    if (i < number.size()) {
      ++i;
      const bool minus = number[i] == '-';
      if (number[i] == '+' || number[i] == '-') ++i;
      for (; i < number.size(); ++i) exponent = std::min<long long>(exponent * 10 + (number[i] - '0'), 1LL << 40);
      if (minus) exponent = -exponent;
    }
    return position + exponent <= 0;
  }

  std::string_view text_;
  std::size_t at_ = 0;
  Builder& builder_;
  const std::vector<std::string>* base64_keys_;
  std::vector<bool> open_;  // the containers open: true for an object
};

}  // namespace

JsonParseStatus ParseClientJson(std::string_view text, const JsonLimits& limits, Json& out, BudgetCharge* charge) {
  Json parsed;
  const std::size_t max_cost = kParsedFactor * text.size() + kParsedBase;
  JsonParseStatus status;
  {
    Builder builder(limits.max_depth, max_cost, charge, text.size(), parsed);
    const bool ok = builder.Start() && Scanner(text, builder, limits.base64_keys).Run() && builder.Finish();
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
    case JsonParseStatus::NeverFits: return "The request body needs more memory than the server gives a request";
    case JsonParseStatus::Invalid: break;
  }
  return "The request body is not valid JSON";
}
