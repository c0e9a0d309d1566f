/*
 * Turns nlohmann values into JSON text and lets text that is already written travel inside such
 * values. Finished text is held as a binary value whose subtype tags it as a whole value, a run of
 * list elements or a key with its value; Write recognises the tag and copies the bytes as they
 * stand, without parsing or checking them. The same templates fill a std::string or a byte vector,
 * so objects and lists can be written piece by piece. A list may also live in the answer string
 * itself, the value then holding only a marker with the count, until WrapListText puts the head
 * and the end around it.
 */
#include "platform/remote/json_writer.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/remote/heap.h"
#include "platform/rtl/utf8.h"

namespace {

// Where the writer writes: a std::string, or the bytes of a prewritten value
// (ByteText), so a written object becomes a value without a copy.
class ByteText {
 public:
  // Keeps a reference only, so the vector must outlive this object; what is written shows in the
  // vector at once.
  explicit ByteText(std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  std::size_t size() const { return bytes_.size(); }
  void reserve(std::size_t size) { bytes_.reserve(size); }
  void resize(std::size_t size) { bytes_.resize(size); }
  char* data() { return reinterpret_cast<char*>(bytes_.data()); }
  void append(const char* text, std::size_t size) { bytes_.insert(bytes_.end(), text, text + size); }
  void append(const char* first, const char* last) { bytes_.insert(bytes_.end(), first, last); }
  ByteText& operator+=(char c) {
    bytes_.push_back(static_cast<std::uint8_t>(c));
    return *this;
  }
  // Stops at the first zero byte, so it suits literals only; texts of values go through append
  // with their size.
  ByteText& operator+=(const char* text) {
    append(text, std::strlen(text));
    return *this;
  }

 private:
  std::vector<std::uint8_t>& bytes_;
};

template <class Out>
void AppendUnicodeEscape(Out& out, unsigned unit) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
}

// The characters written as they are: printable ASCII that needs no escape.
constexpr auto kLiteral = [] {
  std::array<bool, 256> literal{};
  for (unsigned c = 0x20; c < 0x80; ++c) literal[c] = c != '"' && c != '\\' && c != '/';
  return literal;
}();

// The binary subtype that marks a prewritten value.
constexpr std::uint64_t kPrewritten = 0x4A534F4E;  // "JSON"
constexpr std::uint64_t kPairInPlace = 0x50414952;  // "PAIR": a pair written in place
// A run of elements' texts: "RUNS" in the upper half, the elements in the lower.
constexpr std::uint64_t kRun = 0x52554E53ULL << 32;
// Masks the element count in the lower half of a subtype; its complement leaves the tag. A run of
// three elements has the subtype kRun | 3.
constexpr std::uint64_t kRunCount = 0xFFFFFFFFULL;
// A list written in the call's answer text: "LIST" in the upper half, its
// elements in the lower.
constexpr std::uint64_t kListText = 0x4C495354ULL << 32;

bool IsRun(const nlohmann::ordered_json& value) {
  return value.is_binary() && value.get_binary().has_subtype() && (value.get_binary().subtype() & ~kRunCount) == kRun;
}

// Text written as it is: a prewritten value or a run.
bool IsText(const nlohmann::ordered_json& value) { return IsPrewrittenJson(value) || IsRun(value); }

// Frees what a written text held, when the writer consumes it.
void Release(const nlohmann::ordered_json& value, bool consume) {
  // The swap gives the block back at once, where clear() would keep its capacity. The cast relies
  // on `consume` being set only for a value its caller gave up as an rvalue.
  if (consume) std::vector<std::uint8_t>().swap(const_cast<nlohmann::ordered_json&>(value).get_binary());
}

template <class Out>
void AppendString(Out& out, std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && kLiteral[static_cast<unsigned char>(text[pos])]) ++pos;
  if (pos == text.size()) {  // most texts: quotes around the text as it is (no fill of the room first)
    out += '"';
    out.append(text.data(), text.size());
    out += '"';
    return;
  }
  out += '"';
  out.append(text.data(), pos);
  while (pos < text.size()) {
    // Runs of literal characters in one append.
    std::size_t fin = pos;
    while (fin < text.size() && kLiteral[static_cast<unsigned char>(text[fin])]) ++fin;
    out.append(text.data() + pos, fin - pos);
    pos = fin;
    if (pos == text.size()) break;
    if (text[pos] == '/') {  // a date's or a path's: the one escape most texts have
      out.append("\\/", 2);
      ++pos;
      continue;
    }
    // Moves `pos` past the whole character, which is what carries the loop forward here.
    const char32_t cp = NextCodePoint(text, pos);
    switch (cp) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '/': out += "\\/"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (cp < 0x20 || (cp >= 0x80 && cp < 0x10000)) {
          AppendUnicodeEscape(out, static_cast<unsigned>(cp));
        } else if (cp >= 0x10000) {
          // Above 0xFFFF JSON needs a surrogate pair. For U+1F600, v is 0xF600: the upper ten bits
          // give 0xD83D, the lower ten 0xDE00.
          const char32_t v = cp - 0x10000;
          AppendUnicodeEscape(out, static_cast<unsigned>(0xD800 + (v >> 10)));
          AppendUnicodeEscape(out, static_cast<unsigned>(0xDC00 + (v & 0x3FF)));
        } else {
          out += static_cast<char>(cp);
        }
    }
  }
  out += '"';
}

template <class Out, typename Number>
void AppendNumber(Out& out, Number value) {
  // Enough for the longest 64-bit integer (20 characters) and the shortest exact form of a double
  // (at most 24). A whole double gets no decimal point: 1.0 is written as 1.
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

// With `consume`, the written texts of `value` are freed as they are copied
// (AppendJson of an rvalue).
template <class Out>
void Write(Out& out, const nlohmann::ordered_json& value, bool consume = false) {
  using Type = nlohmann::ordered_json::value_t;
  switch (value.type()) {
    case Type::null:
    case Type::discarded:
      out += "null";
      break;
    case Type::boolean:
      out += value.get<bool>() ? "true" : "false";
      break;
    case Type::number_integer:
      AppendNumber(out, value.get<std::int64_t>());
      break;
    case Type::number_unsigned:
      AppendNumber(out, value.get<std::uint64_t>());
      break;
    case Type::number_float: {
      const double number = value.get<double>();
      // JSON has no form for NaN or the infinities, and to_chars would write them as bare words.
      if (std::isfinite(number))
        AppendNumber(out, number);
      else
        out += "null";
      break;
    }
    case Type::string:
      AppendString(out, value.get_ref<const std::string&>());
      break;
    case Type::array: {
      // Room for the prewritten elements at once (and a little for what closes
      // around the list): a long list's answer grows in one step, not by
      // repeated copies of what it holds so far.
      std::size_t room = 0;
      // Each text counts one byte more for its comma: texts of 100 and 50 bytes give 152, and 64
      // are added below. Other elements are not counted and grow the output as usual.
      for (const auto& element : value)
        if (IsText(element)) room += element.get_binary().size() + 1;
      if (room > 0) out.reserve(out.size() + room + 64);
      out += '[';
      bool first = true;
      for (const auto& element : value) {
        if (!first) out += ',';
        first = false;
        Write(out, element, consume);
      }
      out += ']';
      break;
    }
    case Type::object: {
      out += '{';
      bool first = true;
      for (const auto& [key, element] : value.items()) {
        if (!first) out += ',';
        first = false;
        // The bytes already hold the key, the colon and the value, so the member's own key is
        // skipped; only the comma is added here.
        if (IsPairInPlace(element)) {
          const auto& bytes = element.get_binary();
          out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
          continue;
        }
        AppendString(out, key);
        out += ':';
        Write(out, element, consume);
      }
      out += '}';
      break;
    }
    case Type::binary: {
      if (IsText(value)) {
        const auto& bytes = value.get_binary();
        out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        // Freed right after the copy, so a long list does not stay in memory twice until the whole
        // answer is written.
        Release(value, consume);
        break;
      }
      // Not produced by the server; written as the byte array JSON knows.
      out += '[';
      bool first = true;
      for (const auto byte : value.get_binary()) {
        if (!first) out += ',';
        first = false;
        AppendNumber(out, static_cast<unsigned>(byte));
      }
      out += ']';
      break;
    }
  }
}

}  // namespace

void AppendJson(std::string& out, const nlohmann::ordered_json& value) { Write(out, value); }

void AppendJson(std::string& out, nlohmann::ordered_json&& value) {
  Write(out, value, true);
  // The tree still has its tags but its texts are emptied, so it must not be written again; null
  // leaves nothing half valid behind.
  value = nullptr;
}

std::string WriteJson(const nlohmann::ordered_json& value) {
  std::string out;
  AppendJson(out, value);
  return out;
}

// Copies `text` unchecked. It must be exactly one complete JSON value, or every answer it is
// placed in becomes invalid.
nlohmann::ordered_json PrewrittenJson(std::string_view text) {
  return nlohmann::ordered_json::binary(std::vector<std::uint8_t>(text.begin(), text.end()), kPrewritten);
}

nlohmann::ordered_json WrittenJson(const nlohmann::ordered_json& value) {
  std::vector<std::uint8_t> bytes;
  ByteText text(bytes);
  Write(text, value);
  return nlohmann::ordered_json::binary(std::move(bytes), kPrewritten);
}

// Builds the member's text without a comma, such as "a":1, which the writer of the surrounding
// object adds.
nlohmann::ordered_json PairInPlace(std::string_view key, const nlohmann::ordered_json& value) {
  std::string text;
  AppendString(text, key);
  text += ':';
  AppendJson(text, value);
  return nlohmann::ordered_json::binary(std::vector<std::uint8_t>(text.begin(), text.end()), kPairInPlace);
}

// Write looks for this tag only among an object's members. Anywhere else a pair would come out as
// an array of byte numbers.
bool IsPairInPlace(const nlohmann::ordered_json& value) {
  return value.is_binary() && value.get_binary().has_subtype() && value.get_binary().subtype() == kPairInPlace;
}

void AppendWritten(nlohmann::ordered_json& list, const nlohmann::ordered_json& value) {
  if (list.is_null()) list = nlohmann::ordered_json::array();
  // The size is tested before the element is added, so a run may pass kRunBytes by its last
  // element; the extra eighth reserved below leaves room for that.
  if (list.empty() || !IsRun(list.back()) || list.back().get_binary().size() >= kRunBytes) {
    // A run after the first is known to be long: its block is taken at once.
    const bool later = !list.empty() && IsRun(list.back());
    list.push_back(nlohmann::ordered_json::binary({}, kRun));
    if (later) list.back().get_binary().reserve(kRunBytes + kRunBytes / 8);
  }
  auto& run = list.back().get_binary();
  const std::uint64_t count = run.subtype() & kRunCount;
  ByteText text(run);
  // The count, not the bytes, decides on the comma. After 1 and 2 the run holds 1,2 with count 2
  // and no brackets, since the surrounding array writes those.
  if (count > 0) text += ',';
  Write(text, value);
  run.set_subtype(kRun | (count + 1));
}

// Runs of 3 and 2 elements beside one plain value give 6; null gives 0. The marker is tested first
// because iterating a binary value yields the value itself once, which would count as 1.
std::size_t ListElements(const nlohmann::ordered_json& list) {
  if (IsListText(list)) return list.get_binary().subtype() & kRunCount;
  std::size_t count = 0;
  for (const auto& element : list) count += IsRun(element) ? element.get_binary().subtype() & kRunCount : 1;
  return count;
}

bool IsPrewrittenJson(const nlohmann::ordered_json& value) {
  return value.is_binary() && value.get_binary().has_subtype() && value.get_binary().subtype() == kPrewritten;
}

JsonTextObject::JsonTextObject() {
  bytes_.reserve(1024);  // a record's text, mostly without growing
  bytes_.push_back('{');
}

void JsonTextObject::Key(std::string_view key) {
  ByteText text(bytes_);
  // More than the opening brace means a member came before. This holds only if each key is
  // followed by exactly one value.
  if (text.size() > 1) text += ',';
  AppendString(text, key);
  text += ':';
}

void JsonTextObject::Text(std::string_view key, std::string_view value) {
  Key(key);
  ByteText text(bytes_);
  AppendString(text, value);
}

void JsonTextObject::Value(std::string_view key, const nlohmann::ordered_json& value) {
  Key(key);
  ByteText text(bytes_);
  Write(text, value);
}

// Closes the object and moves its bytes out uncopied, so this is the last call; the builder no
// longer has its opening brace afterwards.
nlohmann::ordered_json JsonTextObject::Take() && {
  bytes_.push_back('}');
  return nlohmann::ordered_json::binary(std::move(bytes_), kPrewritten);
}

// The text goes in unescaped and unchecked: it must be a complete JSON value, and an empty one
// would leave the key without a value.
void JsonTextObject::Written(std::string_view key, std::string_view text) {
  Key(key);
  ByteText(bytes_).append(text.data(), text.size());
}

JsonObjectWriter::JsonObjectWriter(std::string& out) : out_(out) { out_ += '{'; }

// A flag tracks the comma here, since the string may hold other text before the brace and its size
// tells nothing.
void JsonObjectWriter::Key(std::string_view key) {
  if (!first_) out_ += ',';
  first_ = false;
  AppendString(out_, key);
  out_ += ':';
}

void JsonObjectWriter::Text(std::string_view key, std::string_view value) {
  Key(key);
  AppendString(out_, value);
}

void JsonObjectWriter::Value(std::string_view key, const nlohmann::ordered_json& value) {
  Key(key);
  Write(out_, value);
}

// Adds the members to the object already open, in their order and without braces of their own.
// Pairs written in place bypass Key, so they must handle the comma and the flag themselves.
void JsonObjectWriter::Pairs(const nlohmann::ordered_json& pairs) {
  for (const auto& [key, value] : pairs.items()) {
    if (!IsPairInPlace(value)) {
      Value(key, value);
      continue;
    }
    if (!first_) out_ += ',';
    first_ = false;
    const auto& bytes = value.get_binary();
    out_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
}

// Holds a count and no text, so Write would give an empty list for it. `elements` must fit in 32
// bits, or it would run into the tag.
nlohmann::ordered_json ListTextMarker(std::size_t elements) {
  return nlohmann::ordered_json::binary({}, kListText | elements);
}

bool IsListText(const nlohmann::ordered_json& value) {
  return value.is_binary() && value.get_binary().has_subtype() &&
         (value.get_binary().subtype() & ~kRunCount) == kListText;
}

// `more` counts towards the capacity only, while `expected` alone is handed to the heap calls.
// With 100 bytes held, 1000 expected and 50 more, a capacity of 1150 keeps the present block.
void ReserveListText(std::string& text, std::size_t expected, std::size_t more) {
  const std::size_t size = text.size();
  if (size + expected + more <= text.capacity())
    heap::Populate(text.data() + size, expected);
  else
    heap::ReserveText(text, size + expected + more, expected);
}

// Counts one element; its text is not written here. Adding 1 to the subtype raises the lower half
// only. Whatever else `list` held, null or an array, is replaced by a marker of one.
void AddListTextElement(nlohmann::ordered_json& list) {
  if (IsListText(list))
    list.get_binary().set_subtype(list.get_binary().subtype() + 1);
  else
    list = ListTextMarker(1);
}

// `text` must start with `room` spare bytes, followed by the elements. If `before` fits with
// `head_room` bytes left ahead of it, it is set flush against the elements and nothing moves: room
// 256, before 40 and head room 100 give `from` 216. Otherwise a new string is built. Either way
// the answer starts at `from`, with at least `head_room` bytes free ahead of it.
void WrapListText(std::string& text, std::size_t room, std::string_view before, std::size_t head_room,
                  std::size_t& from) {
  if (before.size() + head_room <= room) {
    from = room - before.size();
    text.replace(from, before.size(), before);
    text += "]]}";
    return;
  }
  std::string answer(head_room, ' ');
  answer.reserve(head_room + before.size() + text.size() - room + 3);
  // With a std::string as first argument, `room` is the position to copy from, not a length: the
  // old spare bytes are dropped and the elements kept.
  answer.append(before).append(text, room).append("]]}");
  text = std::move(answer);
  from = head_room;
}
