// Parsing of the JSON the clients send, bounded so that no request can exhaust
// the stack or the memory of the server:
//  - nesting deeper than `max_depth` stops the parse where it is found, before
//    anything recursive ever sees the value (the parse itself is iterative);
//  - objects are built in time linear in their size (a duplicate key keeps its
//    first place and takes the last value, as nlohmann's parser does), in the
//    clients' key order;
//  - the parsed form may take kParsedFactor times the text's size (plus
//    kParsedBase), and what the allocator holds for it is charged to the
//    request's budget as it grows, before it grows; a string's bytes are
//    allocated once, at their size, so a long text costs its length once more
//    (its Base64 decoded, three quarters of it) and no more.
// Every value this returns passed these checks, so recursive walks of it (copy,
// writer) stay shallow.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/remote/request_budget.h"

inline constexpr std::size_t kDefaultJsonDepth = 64;
inline constexpr std::size_t kParsedFactor = 20;
inline constexpr std::size_t kParsedBase = 64 * 1024;

struct JsonLimits {
  std::size_t max_depth = kDefaultJsonDepth;
  // Names of keys whose string values are the Base64 of a file: such a value is
  // decoded as it is read (a JSON binary value, the text never held); one that
  // is not Base64 (DecodeBase64's rules) stays a string. Null: none.
  const std::vector<std::string>* base64_keys = nullptr;
};

// NoMemory: the parse does not fit the request memory now, beside what the
// other requests hold; NeverFits: what it needed when refused (beside its text)
// is more than one request may ever hold.
enum class JsonParseStatus { Ok, Invalid, TooDeep, TooLarge, NoMemory, NeverFits };

// Parses `text` as one JSON value into `out`. `charge` (may be null) is charged
// with the memory the parse holds at its highest; NoMemory or NeverFits when it
// cannot be.
JsonParseStatus ParseClientJson(std::string_view text, const JsonLimits& limits, nlohmann::ordered_json& out,
                                BudgetCharge* charge = nullptr);

// The errors of ParseClientJson as the request's error text (TooDeep names the
// depth limit). Invalid: "The request body is not valid JSON".
std::string JsonParseError(JsonParseStatus status, const JsonLimits& limits);

// Raised for a body whose parse never fits the request memory (NeverFits).
class EBodyNeverFits : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
