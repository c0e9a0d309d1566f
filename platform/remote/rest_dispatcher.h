// The REST protocol of the remote-method server, apart from HTTP framing: turns a
// request (verb, raw target, Pragma header, body) into the answer the clients
// expect. Thread-safe: one dispatcher serves all worker threads.
//
//  - Sessions first: "Pragma: dssession=<id>" must name a live session, else 403
//    {"SessionExpired":"The session has expired or the session ID is not valid"}
//    without a Pragma; no id creates a session. Every other answer carries
//    "Pragma: dssession=<id>,dssessionexpires=<idle ms>".
//  - Verbs other than GET/POST/PUT/DELETE: 405; targets outside the context: 404;
//    unknown class or method: 500 "<Class>.<Method> method not found in the server
//    method list" (the method as mapped from the verb).
//  - Decoding, handler and result errors: 500 {"error":"<message>"}.
//  - Success: 200 {"result":[<outputs in declaration order>, <result>]}; for a
//    stream result, 200 with the stream's bytes as application/octet-stream
//    (an empty body for no stream).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/remote/json_reader.h"
#include "platform/remote/method_table.h"
#include "platform/remote/remote_log.h"
#include "platform/remote/request_budget.h"
#include "platform/remote/session_store.h"

struct RestRequest {
  std::string_view verb;
  std::string_view target;  // raw, undecoded
  std::string_view pragma;  // empty when absent
  std::string_view body;
  // What the parsed body may take from the server's request memory (null: not
  // counted), charged to the peer's share; the charge lasts until Handle returns.
  std::shared_ptr<RequestBudget> budget = nullptr;
  std::string_view peer = {};  // the client's address (HttpRequest::peer)
  // Bytes a JSON answer's body leaves free before its text (RestAnswer::body_from).
  std::size_t head_room = 0;
  // The text `body` views, when the dispatcher may free it: it does once the
  // body is parsed, so that a call does not hold a large body's text beside
  // its parsed form and what it builds from it (`body` is read no more then).
  std::string* body_text = nullptr;
};

struct RestAnswer {
  int status = 200;
  std::string body;    // JSON text (ASCII), or a stream's bytes, from body_from on
  std::size_t body_from = 0;
  const char* content_type = "application/json";
  std::string pragma;  // the Pragma header; empty for none
  // The most the parsed body and what the call built from it held (0: not
  // counted); for a call that failed, what it was charged of the request memory.
  std::size_t parsed_memory = 0;
};

inline constexpr std::string_view kDefaultRestContext = "/datasnap/rest/";

class RestDispatcher {
 public:
  RestDispatcher(std::shared_ptr<const MethodTable> table, std::shared_ptr<SessionStore> sessions,
                 std::string context, RemoteLog log, JsonLimits json_limits = {});

  RestAnswer Handle(const RestRequest& request) const;

  // Whether the request calls a method declared `immediate`.
  bool Immediate(std::string_view verb, std::string_view target) const;

  // The answer to a request that the HTTP layer refuses (too large, malformed):
  // {"error":"<message>"} with `status`, and the session header like any answer.
  RestAnswer Refuse(int status, std::string_view message, std::string_view pragma, std::string_view peer = {}) const;

 private:
  // The call's session, held for the call, or none after filling `answer` with
  // the 403.
  SessionStore::Held Session(std::string_view pragma, std::string_view peer, RestAnswer& answer) const;
  void Call(const RestRequest& request, RestAnswer& answer, const std::shared_ptr<RemoteSession>& session) const;
  void Notice(const std::string& text) const;

  std::shared_ptr<const MethodTable> table_;
  std::shared_ptr<SessionStore> sessions_;
  std::string context_;
  RemoteLog log_;
  JsonLimits json_limits_;
};

// The dssession id of a Pragma header ("dssession=<id>[,...]"); empty when none.
std::string_view SessionIdFromPragma(std::string_view pragma);
