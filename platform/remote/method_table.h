// The table of remote methods of one server-methods class: what the REST layer
// needs to call a method by name (its parameters in declaration order, its result
// kind, its handler).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

class RemoteCall;

enum class ParamKind {
  Text,
  Integer,     // signed 32-bit
  Int64,
  Boolean,
  Float,       // double
  DateTime,    // sent as "yyyy-MM-dd HH:mm:ss.SSS"
  Date,        // "yyyy-MM-dd"
  Time,        // "HH:mm:ss"
  JsonObject,
  JsonArray,
  JsonValue,
  OutText,     // an `out` text: never sent, comes back in the result
  VarText,     // a `var` text: sent like a text, and comes back in the result too
};

// Stream: the method's bytes (RemoteCall::SetStream) are the whole body of the
// answer, as the clients read a stream that is a method's only output; a method
// with a stream result declares no output parameters.
enum class ResultKind { None, Boolean, Integer, Float, Text, JsonObject, JsonArray, Stream };

struct RemoteParam {
  std::string name;
  ParamKind kind = ParamKind::Text;
};

// Runs one call. Reads the inputs and writes the outputs through `call`; returns the
// method's result, which must be of the declared kind: a JSON boolean, integer,
// number, string, object or array (null stands for an empty object or array);
// ignored for ResultKind::None and ResultKind::Stream. An exception becomes the client's
// {"error":"<what()>"} answer with status 500.
using RemoteHandler = std::function<nlohmann::ordered_json(RemoteCall& call)>;

struct RemoteMethod {
  std::string name;
  std::vector<RemoteParam> params;  // declaration order, outputs included
  ResultKind result = ResultKind::None;
  // Whether the handler uses the call's session (RemoteCall::Session). Every call
  // gets a session all the same: the clients expect one on every answer.
  bool needs_session = false;
  RemoteHandler handler;
  // The handler answers at once from memory, never waiting on a database, a peer
  // or a lock held for long (the probes, the version). Such calls are served by
  // the thread that read the request, so they answer while every worker waits.
  bool immediate = false;
  // Keys of its JSON inputs whose values are files in Base64: the body's reader
  // decodes them as it reads them (JsonLimits::base64_keys).
  std::vector<std::string> base64_keys{};
  // A body whose parsed form could never fit the request memory is refused by
  // the handler itself: it is called without its inputs, and its
  // call_memory::Enforcement raises its too-large text as it begins
  // (Limits::refused), so that the client reads the method's own answer. False:
  // the dispatcher answers the refusal.
  bool refuses_in_handler = false;
};

bool IsInputKind(ParamKind kind);
// Outputs: `out` and `var` texts.
bool IsOutputKind(ParamKind kind);
bool IsJsonKind(ParamKind kind);

// Names are matched without regard to ASCII case, as the clients' URLs may differ in
// case from the declared names. Not thread-safe while being filled; read-only (and
// safe to share between threads) once the server runs.
class MethodTable {
 public:
  explicit MethodTable(std::string class_name);

  // Raises std::invalid_argument for a name already present (one name, one
  // signature), a method without a handler, or a stream result beside outputs.
  void Add(RemoteMethod method);

  // Null when there is no such method.
  const RemoteMethod* Find(std::string_view name) const;
  bool IsClass(std::string_view name) const;

  const std::string& ClassName() const { return class_name_; }

 private:
  std::string class_name_;
  std::unordered_map<std::string, std::unique_ptr<RemoteMethod>> methods_;
};
