// The JSON text of the server's answers, byte for byte as the clients know it:
// compact; every character outside ASCII written as \uXXXX with upper-case hex
// (surrogate pairs above U+FFFF), so the body is pure ASCII whatever charset a
// client assumes; "/" written as "\/"; control characters as \b \t \n \f \r or
// \u00XX; integers without a fraction and floats in their shortest round-trip form
// with "." (NaN and infinities, which JSON lacks, become null).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

// Ill-formed UTF-8 inside a string is written as U+FFFD.
std::string WriteJson(const nlohmann::ordered_json& value);
void AppendJson(std::string& out, const nlohmann::ordered_json& value);
// The same consuming `value`: each prewritten text is freed once copied, so an
// answer's text and the list it is written from are not held whole at once.
void AppendJson(std::string& out, nlohmann::ordered_json&& value);

// A value holding JSON text this writer already wrote (JsonTextObject), written
// as it is wherever it stands in a tree: a list of many records carries its
// elements so, without a tree per element to build, write and free.
nlohmann::ordered_json PrewrittenJson(std::string_view text);
// `value` written now into a prewritten value: an element of a long list that
// holds its text instead of its tree until the answer is written.
nlohmann::ordered_json WrittenJson(const nlohmann::ordered_json& value);
bool IsPrewrittenJson(const nlohmann::ordered_json& value);

// Appends `value`, written now, to the array `list` (null: made an array): its
// text joins the run of elements' texts the array ends with, or begins the next
// once that run holds kRunBytes. A long list then holds its elements' text in a
// few large blocks, each its own mapping that goes back to the system when freed,
// rather than a block per element; the array is written as if each element stood
// in it.
void AppendWritten(nlohmann::ordered_json& list, const nlohmann::ordered_json& value);
inline constexpr std::size_t kRunBytes = 1 << 20;
// The elements of `list`, each of its runs counted by the elements written into it.
std::size_t ListElements(const nlohmann::ordered_json& list);

// A list whose elements' text is written once, straight into the text its
// answer goes out in (RemoteCall::ListText, TListaJSON::EscribirObjeto): the
// list's value is this marker, counting the elements, and the text holds `room`
// bytes free, then '[' and the elements, comma-separated and not closed.
nlohmann::ordered_json ListTextMarker(std::size_t elements);
bool IsListText(const nlohmann::ordered_json& value);
// Room in a list's text for `expected` bytes more and `more` beyond them: in a
// text set aside by an earlier answer when one holds them (heap::ReserveText),
// else with the pages the expected bytes fill, and those a new block copies
// the text into, made resident at once (heap::Populate).
void ReserveListText(std::string& text, std::size_t expected, std::size_t more);
// Counts one element more in `list`: the marker, made of any other value.
void AddListTextElement(nlohmann::ordered_json& list);
// The answer {"result":[<outputs…>,<list>]} made of such a text in place: the
// outputs' written text `before` ({"result":[ and each output with its comma)
// goes into the room right before the '[', the closing brackets after the text.
// `from` is where the answer begins; at least `head_room` bytes stay free before
// it. When `before` does not fit the room the answer is made anew (a copy).
void WrapListText(std::string& text, std::size_t room, std::string_view before, std::size_t head_room,
                  std::size_t& from);

// A pair an object writes in place of the entry holding it, with its own key
// and whatever the entry's key: how an answer carries one key twice in order
// (a delivery note's two "tipo_firma"), which a tree keeps only once.
nlohmann::ordered_json PairInPlace(std::string_view key, const nlohmann::ordered_json& value);
bool IsPairInPlace(const nlohmann::ordered_json& value);

// An object written key by key at the end of `out`, byte for byte as
// JsonTextObject writes the same keys, in no block of its own: an element
// written where the list's text stays. Close writes the closing brace.
class JsonObjectWriter {
 public:
  explicit JsonObjectWriter(std::string& out);
  void Text(std::string_view key, std::string_view value);
  void Value(std::string_view key, const nlohmann::ordered_json& value);
  // The pairs of the object `pairs` in its order, as its tree writes them (a
  // pair in place, PairInPlace, with its own key).
  void Pairs(const nlohmann::ordered_json& pairs);
  // An array of `count` objects under `key`, object i written by write(object, i).
  template <class F>
  void Objects(std::string_view key, std::size_t count, F&& write) {
    Key(key);
    WriteObjects(out_, count, write);
  }
  void Close() { out_ += '}'; }

  // The array alone, at the end of `out`.
  template <class F>
  static void WriteObjects(std::string& out, std::size_t count, F& write) {
    out += '[';
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) out += ',';
      JsonObjectWriter object(out);
      write(object, i);
      object.Close();
    }
    out += ']';
  }

 private:
  void Key(std::string_view key);
  std::string& out_;
  bool first_ = true;
};

// An object written key by key, byte for byte as WriteJson writes the tree of the
// same keys in the same order. Each key is added once (a tree would keep only the
// last value of a repeated key, in the first one's place).
class JsonTextObject {
 public:
  JsonTextObject();
  void Text(std::string_view key, std::string_view value);
  void Value(std::string_view key, const nlohmann::ordered_json& value);
  template <class F>
  void Objects(std::string_view key, std::size_t count, F&& write) {
    std::string text;
    JsonObjectWriter::WriteObjects(text, count, write);
    Written(key, text);
  }
  // The object as a prewritten value; its bytes move into it, uncopied.
  nlohmann::ordered_json Take() &&;

 private:
  void Key(std::string_view key);
  void Written(std::string_view key, std::string_view text);
  std::vector<std::uint8_t> bytes_;
};

// The same calls building the tree.
class JsonTreeObject {
 public:
  void Text(std::string_view key, std::string value) { json_[key] = std::move(value); }
  void Value(std::string_view key, nlohmann::ordered_json value) { json_[key] = std::move(value); }
  template <class F>
  void Objects(std::string_view key, std::size_t count, F&& write) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < count; ++i) {
      JsonTreeObject object;
      write(object, i);
      list.push_back(std::move(object).Take());
    }
    json_[key] = std::move(list);
  }
  nlohmann::ordered_json Take() && { return std::move(json_); }

 private:
  nlohmann::ordered_json json_ = nlohmann::ordered_json::object();
};
