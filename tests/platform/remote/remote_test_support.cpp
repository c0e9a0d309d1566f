/*
 * Gives tests a method table to serve over HTTP, a probe to watch and steer its handlers, and
 * clients to call it. Handlers run on server threads and share the probe with the test thread, so
 * its state sits behind one mutex and one condition variable. A test builds the table and settings
 * around the same probe, sends a request, then compares the reply with what the probe recorded or
 * logged. For held calls the order is WaitEntered, then Release; without the Release the handler
 * stays blocked.
 */
#include "remote_test_support.h"

#include <charconv>
#include <chrono>
#include <regex>
#include <sstream>
#include <stdexcept>

#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/StreamCopier.h>
#include <nlohmann/json.hpp>
#include <zlib.h>

#include "platform/remote/after_answer.h"
#include "platform/remote/param_decoder.h"
#include "platform/remote/remote_call.h"

using Json = nlohmann::ordered_json;

// Keeps just the latest call: a second Record overwrites the first, so tests must read LastCall
// before sending the next recorded request.
void TestProbe::Record(std::string call) {
  std::lock_guard lock(mutex_);
  last_call_ = std::move(call);
}

std::string TestProbe::LastCall() const {
  std::lock_guard lock(mutex_);
  return last_call_;
}

// Arrivals are counted and never subtracted, so the meeting works once per probe. With parties =
// 2, the first caller waits at count 1 and the second raises it to 2, releasing both; a third call
// would return true at once. A caller that times out stays counted too.
bool TestProbe::Meet(int parties) {
  std::unique_lock lock(mutex_);
  ++meeting_;
  // Waiters with different conditions share this variable, so every thread is woken and each
  // rechecks its own predicate.
  changed_.notify_all();
  return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return meeting_ >= parties; });
}

// The flags are latches that are never reset. Once Release has run, even before this call, Hold
// passes straight through, so a test needing a second blocked call needs a new probe.
void TestProbe::Hold() {
  std::unique_lock lock(mutex_);
  entered_ = true;
  changed_.notify_all();
  changed_.wait(lock, [&] { return released_; });
  // Set after the wait with the mutex held again, so HoldFinished stays false for as long as the
  // call is blocked.
  finished_ = true;
}

// Returns at once if a call has already entered, so no wake-up is lost when the handler is faster
// than the test. There is no timeout: if Hold is never reached, this blocks forever.
void TestProbe::WaitEntered() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return entered_; });
}

void TestProbe::Release() {
  std::lock_guard lock(mutex_);
  released_ = true;
  changed_.notify_all();
}

bool TestProbe::HoldFinished() const {
  std::lock_guard lock(mutex_);
  return finished_;
}

std::vector<std::string> TestProbe::Logged() const {
  std::lock_guard lock(mutex_);
  return logged_;
}

void TestProbe::Log(std::string line) {
  std::lock_guard lock(mutex_);
  logged_.push_back(std::move(line));
}

namespace {

RemoteParam In(const char* name, ParamKind kind) { return RemoteParam{name, kind}; }
RemoteParam Out(const char* name) { return RemoteParam{name, ParamKind::OutText}; }

// to_chars ignores the locale and writes the shortest text that reads back as the same double, so
// 1.5 gives "1.5" and 2.0 gives "2". It adds no terminator, hence the string is built from the end
// pointer.
std::string NumberText(double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace

// Handlers capture the shared_ptr by value, so the table keeps the probe alive for calls that
// outlast the test's own reference.
std::shared_ptr<MethodTable> MakeTestMethods(std::shared_ptr<TestProbe> probe) {
  auto table = std::make_shared<MethodTable>(kTestClass);
  // Covers the common case and leaves the last RemoteMethod field at its default; a method that
  // needs that field set must call table->Add directly, as the first one does.
  const auto add = [&](std::string name, std::vector<RemoteParam> params, ResultKind result, bool session,
                       RemoteHandler handler) {
    table->Add(RemoteMethod{std::move(name), std::move(params), result, session, std::move(handler)});
  };
  using K = ParamKind;
  using R = ResultKind;

  table->Add(RemoteMethod{"Conectado", {}, R::Boolean, false, [](RemoteCall&) { return Json(true); }, true});
  add("Echo", {In("Value", K::Text), Out("error")}, R::Text, false, [probe](RemoteCall& call) {
    probe->Record("Echo(" + call.Text(0) + ")");
    return Json(call.Text(0));
  });
  add("Describe",
      {In("T", K::Text), In("I", K::Integer), In("L", K::Int64), In("B", K::Boolean), In("F", K::Float),
       In("DT", K::DateTime), In("D", K::Date), In("TM", K::Time), Out("error")},
      R::Text, false, [](RemoteCall& call) {
        return Json(call.Text(0) + "|" + std::to_string(call.Integer(1)) + "|" + std::to_string(call.Int64(2)) + "|" +
                    (call.Boolean(3) ? "true" : "false") + "|" + NumberText(call.Float(4)) + "|" +
                    RemoteDateTimeText(call.DateTime(5)) + "|" + RemoteDateText(call.DateTime(6)) + "|" +
                    RemoteTimeText(call.DateTime(7)));
      });
  add("GetThingsJSON", {In("Filter", K::Text), Out("error")}, R::JsonArray, false, [probe](RemoteCall& call) {
    probe->Record("GetThingsJSON(" + call.Text(0) + ")");
    if (call.Text(0) == "closed") {
      // Out parameters share the numbering of the inputs: Filter is 0, so error is 1. Adding an
      // input before it would shift this index.
      call.SetOutput(1, "Database not open");
      return Json::array();
    }
    return Json::parse(R"([{"CODE":"A1","NAME":"Café"},{"CODE":"A2","NAME":"Niño"}])");
  });
  // The result depends on the input: {"CODE":"A1"} gives true and {"NAME":"x"} gives false. The
  // ordered JSON type keeps keys in arrival order, so the recorded text follows what the client
  // sent.
  add("SaveThingJSON", {In("Thing", K::JsonObject), Out("error")}, R::Boolean, false, [probe](RemoteCall& call) {
    probe->Record("SaveThingJSON(" + call.Json(0).dump() + ")");
    return Json(call.Json(0).contains("CODE"));
  });
  add("UpdateLinesJSON",
      {In("Serie", K::Text), In("Number", K::Integer), In("Lines", K::JsonArray), In("Note", K::Text), Out("error")},
      R::Boolean, false, [probe](RemoteCall& call) {
        probe->Record("UpdateLinesJSON(" + call.Text(0) + "|" + std::to_string(call.Integer(1)) + "|" +
                      call.Json(2).dump() + "|" + call.Text(3) + ")");
        return Json(call.Json(2).is_array());
      });
  add("SaveFlagged", {In("Thing", K::JsonObject), In("Flag", K::Boolean)}, R::Text, false, [](RemoteCall& call) {
    return Json(call.Json(0).dump() + (call.Boolean(1) ? "|true" : "|false"));
  });
  add("updateThing", {}, R::Text, false, [](RemoteCall&) { return Json("updated"); });
  add("acceptThing", {}, R::Text, false, [](RemoteCall&) { return Json("accepted"); });
  add("Nothing", {}, R::None, false, [probe](RemoteCall&) {
    probe->Record("Nothing()");
    return Json();
  });
  add("Fail", {}, R::Boolean, false,
      [](RemoteCall&) -> Json { throw std::runtime_error("Connection to the database was lost"); });
  // Returns the string "true", not the boolean, to contradict the declared result kind on purpose.
  add("WrongResult", {}, R::Boolean, false, [](RemoteCall&) { return Json("true"); });
  add("NullArray", {Out("error")}, R::JsonArray, false, [](RemoteCall&) { return Json(); });
  // N must not be negative: -1 cast to size_t becomes a huge length and the string constructor
  // throws.
  add("BigText", {In("N", K::Integer)}, R::Text, false,
      [](RemoteCall& call) { return Json(std::string(static_cast<std::size_t>(call.Integer(0)), 'x')); });
  add("SetKey", {In("Key", K::Text), In("Value", K::Text)}, R::None, true, [](RemoteCall& call) {
    call.Session().Set(call.Text(0), call.Text(1));
    return Json();
  });
  // A key that was never set reads as empty text, the same as one set to "".
  add("GetKey", {In("Key", K::Text)}, R::Text, true,
      [](RemoteCall& call) { return Json(call.Session().Get(call.Text(0)).value_or("")); });
  add("Meet", {}, R::Boolean, true, [probe](RemoteCall&) { return Json(probe->Meet(2)); });
  // The bytes named by the path: raw bytes for "bytes", none for anything else.
  add("Picture", {In("Path", K::Text)}, R::Stream, false, [](RemoteCall& call) {
    if (call.Text(0) == "bytes") call.SetStream(std::string("\x89PNG\0\xff{\"result\":1}", 15));
    return Json();
  });
  add("Hold", {}, R::Boolean, false, [probe](RemoteCall&) {
    probe->Hold();
    return Json(true);
  });
  add("HoldAfterAnswer", {}, R::Boolean, false, [probe](RemoteCall&) {
    // The deferred closure owns its own copy of the probe pointer, since it may run after this
    // handler has returned.
    after_answer::Defer([probe] { probe->Hold(); });
    return Json(true);
  });
  return table;
}

RemoteServerSettings LoopbackSettings(const std::shared_ptr<TestProbe>& probe) {
  RemoteServerSettings settings;
  settings.bind_address = "127.0.0.1";
  settings.port = 0;
  settings.max_threads = 16;
  // Captures a copy of the shared_ptr, although the parameter is a reference, so logging stays
  // valid for as long as the settings or their copies exist. Every kind other than MethodError is
  // logged as a notice.
  settings.log = [probe](RemoteLogKind kind, const std::string& text) {
    probe->Log((kind == RemoteLogKind::MethodError ? "error: " : "notice: ") + text);
  };
  return settings;
}

// The lookup is exact, so pass the name in lower case. A missing header and an empty one both
// return ""; use Has to tell them apart.
std::string Reply::Header(const std::string& name) const {
  const auto found = headers.find(name);
  return found == headers.end() ? std::string() : found->second;
}

// The comma is required: "dssession=12.34,dssessionexpires=500" gives "12.34", while
// "dssession=12.34" alone gives an empty string, as does a missing header.
std::string Reply::SessionId() const {
  static const std::regex kPattern("dssession=([^,]*),.*");
  std::smatch match;
  const std::string pragma = Header("pragma");
  return std::regex_match(pragma, match, kPattern) ? match[1].str() : std::string();
}

Reply Send(Poco::Net::HTTPClientSession& session, const std::string& verb, const std::string& target,
           const std::string& body, const std::map<std::string, std::string>& headers) {
  Poco::Net::HTTPRequest request(verb, target, Poco::Net::HTTPMessage::HTTP_1_1);
  // Asks for an uncompressed body by default. The caller's headers are set afterwards and replace
  // it, so a test can request gzip and pass the body to Inflate.
  request.set("Accept-Encoding", "identity");
  for (const auto& [name, value] : headers) request.set(name, value);
  // An empty POST or PUT still declares Content-Length: 0, while an empty GET carries no body
  // headers. These are set last, so they override a caller's Content-Type.
  if (!body.empty() || verb == "POST" || verb == "PUT") {
    request.setContentType("text/plain;charset=UTF-8");
    request.setContentLength(static_cast<std::streamsize>(body.size()));
  }
  session.sendRequest(request) << body;
  Poco::Net::HTTPResponse response;
  std::istream& in = session.receiveResponse(response);
  Reply reply;
  reply.status = response.getStatus();
  // Reads the body to its end before returning, so that a kept-alive session can carry the next
  // request.
  Poco::StreamCopier::copyToString(in, reply.body);
  for (const auto& [name, value] : response) {
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // If a header is repeated, the last value wins.
    reply.headers[lower] = value;
  }
  return reply;
}

Reply SendTo(std::uint16_t port, const std::string& verb, const std::string& target, const std::string& body,
             const std::map<std::string, std::string>& headers) {
  Poco::Net::HTTPClientSession session("127.0.0.1", port);
  session.setTimeout(Poco::Timespan(30, 0));
  return Send(session, verb, target, body, headers);
}

// Waits for the server to close, so the bytes sent should lead to that, for example with
// "Connection: close". On a connection left open, 30 seconds of silence raises a timeout exception
// and the partial answer is lost.
std::string RawExchange(std::uint16_t port, const std::string& bytes) {
  Poco::Net::StreamSocket socket(Poco::Net::SocketAddress("127.0.0.1", port));
  socket.setReceiveTimeout(Poco::Timespan(30, 0));
  socket.sendBytes(bytes.data(), static_cast<int>(bytes.size()));
  std::string answer;
  char buffer[4096];
  for (int n; (n = socket.receiveBytes(buffer, sizeof buffer)) > 0;) answer.append(buffer, static_cast<std::size_t>(n));
  return answer;
}

std::string Inflate(const std::string& compressed) {
  z_stream stream{};
  // 15 selects the largest window and adding 32 makes zlib detect a gzip or zlib header by itself.
  if (inflateInit2(&stream, 15 + 32) != Z_OK) throw std::runtime_error("inflateInit2");
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  stream.avail_in = static_cast<uInt>(compressed.size());
  std::string out;
  char buffer[4096];
  int result = Z_OK;
  // Each pass yields up to 4096 bytes, so 10000 bytes of output arrive as 4096, 4096 and 1808.
  // Truncated input ends the loop too, because inflate reports an error once it can make no
  // progress.
  while (result == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    result = inflate(&stream, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - stream.avail_out);
  }
  // Runs before the check so that the zlib state is freed on the throwing path as well.
  inflateEnd(&stream);
  if (result != Z_STREAM_END) throw std::runtime_error("not a complete compressed stream");
  return out;
}

// The whole text must match, and the expiry is compared as text, not as a number: "0500" does not
// equal "500".
bool IsSessionPragma(const std::string& pragma, const std::string& expires_ms) {
  static const std::regex kPattern(R"(dssession=\d{9}\.\d{9}\.\d{9}\.\d{9},dssessionexpires=(\d+))");
  std::smatch match;
  return std::regex_match(pragma, match, kPattern) && match[1].str() == expires_ms;
}
