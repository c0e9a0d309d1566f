#include "platform/remote/rest_dispatcher.h"

#include <algorithm>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/remote/json_reader.h"
#include "platform/remote/json_writer.h"
#include "platform/remote/param_decoder.h"
#include "platform/remote/remote_call.h"
#include "platform/remote/rest_path.h"
#include "platform/rtl/call_memory.h"

namespace {

using Json = nlohmann::ordered_json;

// What a list's outputs take before it in the body, at most, to be written in place.
constexpr std::size_t kListOutputsRoom = 256;

constexpr std::string_view kSessionExpired = "The session has expired or the session ID is not valid";

std::string OneKeyBody(const char* key, std::string_view text) {
  Json body = Json::object();
  body[key] = std::string(text);
  return WriteJson(body);
}

void Fail(RestAnswer& answer, int status, std::string_view message) {
  answer.status = status;
  answer.body = OneKeyBody("error", message);
  answer.body_from = 0;
}

const char* ResultKindName(ResultKind kind) {
  switch (kind) {
    case ResultKind::Boolean: return "a boolean";
    case ResultKind::Integer: return "an integer";
    case ResultKind::Float: return "a number";
    case ResultKind::Text: return "a text";
    case ResultKind::JsonObject: return "a JSON object";
    case ResultKind::JsonArray: return "a JSON array";
    case ResultKind::Stream: return "a stream";
    case ResultKind::None: break;
  }
  return "nothing";
}

// The handler's result as the clients cast it: strictly of the declared kind, and
// an object or array never null.
Json CheckedResult(const RemoteMethod& method, std::string_view class_name, Json value) {
  bool fits = false;
  switch (method.result) {
    case ResultKind::Boolean: fits = value.is_boolean(); break;
    case ResultKind::Integer: fits = value.is_number_integer(); break;
    case ResultKind::Float: fits = value.is_number(); break;
    case ResultKind::Text: fits = value.is_string(); break;
    case ResultKind::JsonObject:
      if (value.is_null()) value = Json::object();
      fits = value.is_object();
      break;
    case ResultKind::JsonArray:
      if (value.is_null()) value = Json::array();
      fits = value.is_array() || IsListText(value);
      break;
    case ResultKind::None:
    case ResultKind::Stream: fits = true; break;
  }
  if (!fits)
    throw std::logic_error("Server method " + std::string(class_name) + "." + method.name + " returned " +
                           value.type_name() + " instead of " + ResultKindName(method.result));
  return value;
}

std::string_view Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::string_view SessionIdFromPragma(std::string_view pragma) {
  while (!pragma.empty()) {
    const std::size_t end = pragma.find_first_of(",;");
    const std::string_view directive = Trim(pragma.substr(0, end));
    pragma = end == std::string_view::npos ? std::string_view() : pragma.substr(end + 1);
    const std::size_t equals = directive.find('=');
    if (equals == std::string_view::npos) continue;
    std::string_view key = Trim(directive.substr(0, equals));
    constexpr std::string_view kKey = "dssession";
    bool matches = key.size() == kKey.size();
    for (std::size_t i = 0; matches && i < key.size(); ++i) matches = (key[i] | 0x20) == kKey[i];
    if (matches) return Trim(directive.substr(equals + 1));
  }
  return {};
}

RestDispatcher::RestDispatcher(std::shared_ptr<const MethodTable> table, std::shared_ptr<SessionStore> sessions,
                               std::string context, RemoteLog log, JsonLimits json_limits)
    : table_(std::move(table)),
      sessions_(std::move(sessions)),
      context_(std::move(context)),
      log_(std::move(log)),
      json_limits_(json_limits) {}

bool RestDispatcher::Immediate(std::string_view verb, std::string_view target) const {
  const std::optional<RestPath> path = SplitRestPath(target, context_);
  const std::optional<std::string> mapped = path ? MappedMethodName(verb, path->method) : std::nullopt;
  if (!mapped || !table_->IsClass(path->class_name)) return false;
  const RemoteMethod* method = table_->Find(*mapped);
  return method && method->immediate;
}

void RestDispatcher::Notice(const std::string& text) const {
  if (log_) log_(RemoteLogKind::Notice, text);
}

SessionStore::Held RestDispatcher::Session(std::string_view pragma, std::string_view peer, RestAnswer& answer) const {
  const std::string_view id = SessionIdFromPragma(pragma);
  SessionStore::Held session = id.empty() ? sessions_->CreateHeld(peer) : sessions_->UseHeld(id);
  if (!session) {
    answer.status = 403;
    answer.body = OneKeyBody("SessionExpired", kSessionExpired);
    answer.pragma.clear();
    return {};
  }
  answer.pragma = "dssession=" + session->Id() + ",dssessionexpires=" + std::to_string(sessions_->IdleMs());
  return session;
}

RestAnswer RestDispatcher::Refuse(int status, std::string_view message, std::string_view pragma,
                                  std::string_view peer) const {
  RestAnswer answer;
  if (Session(pragma, peer, answer)) Fail(answer, status, message);
  return answer;
}

RestAnswer RestDispatcher::Handle(const RestRequest& request) const {
  RestAnswer answer;
  const SessionStore::Held session = Session(request.pragma, request.peer, answer);
  if (!session) return answer;
  Call(request, answer, session.Session());
  return answer;
}

void RestDispatcher::Call(const RestRequest& request, RestAnswer& answer,
                          const std::shared_ptr<RemoteSession>& session) const {
  const std::optional<RestPath> path = SplitRestPath(request.target, context_);
  const std::optional<std::string> mapped = path ? MappedMethodName(request.verb, path->method) : std::nullopt;
  if (!path || !mapped) {
    const bool known_verb = MappedMethodName(request.verb, "x").has_value();
    // The query string stays out of the log: it may carry what the client keeps secret.
    const std::string_view shown = request.target.substr(0, std::min<std::size_t>(request.target.find('?'), 200));
    Notice((known_verb ? "Request outside the REST context: " : "HTTP method not allowed: ") +
           std::string(request.verb) + " " + std::string(shown));
    if (known_verb)
      Fail(answer, 404, "Not found: " + std::string(request.target.substr(0, request.target.find('?'))));
    else
      Fail(answer, 405, "HTTP method " + std::string(request.verb) + " is not allowed");
    return;
  }

  const RemoteMethod* method = table_->IsClass(path->class_name) ? table_->Find(*mapped) : nullptr;
  if (!method) {
    const std::string message = path->class_name + "." + *mapped + " method not found in the server method list";
    Notice(message);
    Fail(answer, 500, message);
    return;
  }

  const std::string& class_name = table_->ClassName();
  std::vector<RemoteValue> values;
  // Leaves the budget's calls after the charge has gone back (declared first).
  const BudgetCall under_budget(request.budget);
  BudgetCharge charge(request.budget, std::string(request.peer));
  // A read's growth: held to the whole request memory, not the address's share.
  BudgetCharge whole(request.budget);
  // A body that never fits the request memory, refused by the handler: it is
  // called without the body's inputs (RemoteMethod::refuses_in_handler).
  bool refused = false;
  try {
    try {
      values = DecodeInputs(*method, class_name, path->params, request.body, log_, json_limits_, &charge);
    } catch (const EBodyNeverFits&) {
      if (!method->refuses_in_handler) throw;
      answer.parsed_memory = charge.Bytes();
      charge.Clear();
      refused = true;
      values = DecodeInputs(*method, class_name, path->params, {}, log_, json_limits_, &charge);
    }
    answer.parsed_memory = std::max(answer.parsed_memory, charge.Bytes());
  } catch (const std::exception& error) {
    answer.parsed_memory = charge.Bytes();
    Notice(class_name + "." + method->name + ": " + error.what());
    Fail(answer, 500, error.what());
    return;
  }

  const std::size_t body_size = request.body.size();
  if (request.body_text != nullptr) std::string().swap(*request.body_text);
  try {
    RemoteCall call(*method, std::move(values), method->needs_session ? session : nullptr);
    call.SetPeer(std::string(request.peer));
    // Room before a list written where the answer goes: the head, then what
    // comes before the list in the body (its outputs).
    call.SetListRoom(request.head_room + kListOutputsRoom);
    Json result;
    {
      // What the handler builds is charged beside the parsed body (call_memory.h);
      // the most it may ever take is what its address's share leaves beside the
      // body and its parsed form, as the share is when the call meets it (it
      // follows what the service holds at rest, which may change while the call
      // runs). A growth that does not fit now waits for the other calls to give
      // memory back. A read is held to the whole request memory instead
      // (call_memory::Share).
      const std::size_t parsed = charge.Bytes();
      // The body's text stays charged (to its connection) while the call runs.
      const std::size_t held = parsed + body_size;
      const RequestBudget* budget = request.budget.get();
      const auto beside = [held](std::size_t bound) -> std::size_t {
        return bound == 0 ? 0 : bound > held ? bound - held : 1;
      };
      const call_memory::Scope memory(
          {.cover = [&](std::size_t bytes) { return charge.Cover(parsed + bytes, under_budget, false); },
           .most_now = [&] { return beside(budget ? budget->Share() : 0); },
           .wait = [&](std::size_t bytes) { return charge.Cover(parsed + bytes, under_budget, true); },
           .whole_cover = [&](std::size_t bytes) { return whole.Cover(bytes, under_budget, false); },
           .whole_most_now = [&] { return beside(budget ? budget->Capacity() : 0); },
           .whole_wait = [&](std::size_t bytes) { return whole.Cover(bytes, under_budget, true); },
           .refused = refused});
      result = CheckedResult(*method, class_name, method->handler(call));
      // What it held, not what it was charged: the charge goes in steps.
      answer.parsed_memory = std::max(answer.parsed_memory, parsed + memory.Peak());
    }
    if (method->result == ResultKind::Stream) {
      answer.status = 200;
      answer.content_type = "application/octet-stream";
      if (call.Stream()) answer.body = std::move(*call.Stream());
      return;
    }
    answer.status = 200;
    if (IsListText(result) && !call.ListText().empty()) {
      // The list's text is the body: the outputs go into the room before it.
      std::string before = "{\"result\":[";
      for (std::size_t i = 0; i < method->params.size(); ++i)
        if (IsOutputKind(method->params[i].kind)) {
          AppendJson(before, Json(call.Output(i)));
          before += ',';
        }
      answer.body = std::move(call.ListText());
      WrapListText(answer.body, call.ListRoom(), before, request.head_room, answer.body_from);
      return;
    }
    Json list = Json::array();
    for (std::size_t i = 0; i < method->params.size(); ++i)
      if (IsOutputKind(method->params[i].kind)) list.push_back(call.Output(i));
    if (method->result != ResultKind::None) list.push_back(std::move(result));
    answer.body.assign(request.head_room, ' ');
    answer.body_from = request.head_room;
    answer.body += "{\"result\":";
    // The result's written texts are freed as they are copied into the body.
    AppendJson(answer.body, std::move(list));
    answer.body += '}';
  } catch (const std::exception& error) {
    // a refused call may have built much
    answer.parsed_memory = std::max(answer.parsed_memory, charge.Bytes() + whole.Bytes());
    if (log_) log_(RemoteLogKind::MethodError, error.what());
    Fail(answer, 500, error.what());
  } catch (...) {
    constexpr std::string_view kUnknown = "Unknown exception in a server method";
    if (log_) log_(RemoteLogKind::MethodError, std::string(kUnknown));
    Fail(answer, 500, kUnknown);
  }
}
