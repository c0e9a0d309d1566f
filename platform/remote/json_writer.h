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

// A pair an object writes in place of the entry holding it, with its own key
// and whatever the entry's key: how an answer carries one key twice in order
// (a delivery note's two "tipo_firma"), which a tree keeps only once.
nlohmann::ordered_json PairInPlace(std::string_view key, const nlohmann::ordered_json& value);
bool IsPairInPlace(const nlohmann::ordered_json& value);

// An object written key by key, byte for byte as WriteJson writes the tree of the
// same keys in the same order. Each key is added once (a tree would keep only the
// last value of a repeated key, in the first one's place).
class JsonTextObject {
 public:
  JsonTextObject();
  void Text(std::string_view key, std::string_view value);
  void Value(std::string_view key, const nlohmann::ordered_json& value);
  // The object as a prewritten value; its bytes move into it, uncopied.
  nlohmann::ordered_json Take() &&;

 private:
  void Key(std::string_view key);
  std::vector<std::uint8_t> bytes_;
};

// The same calls building the tree.
class JsonTreeObject {
 public:
  void Text(std::string_view key, std::string value) { json_[key] = std::move(value); }
  void Value(std::string_view key, nlohmann::ordered_json value) { json_[key] = std::move(value); }
  nlohmann::ordered_json Take() && { return std::move(json_); }

 private:
  nlohmann::ordered_json json_ = nlohmann::ordered_json::object();
};
