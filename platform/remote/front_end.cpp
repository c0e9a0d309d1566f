/*
 * Counts connections in and out, and turns the dispatcher's answers into complete HTTP/1.1
 * responses. A connection first goes through Admit; each one admitted needs a single Release with
 * the same address, since WaitClosed waits for the total to reach 0. Answer runs a request through
 * the dispatcher, decides whether the connection stays open, compresses large bodies where a
 * coding is chosen and puts the head before the body. Refusal builds a closing response without
 * needing a parsed request.
 */
#include "platform/remote/front_end.h"

#include <algorithm>

#include "platform/remote/http_compression.h"

namespace remote_detail {

namespace {

// What a body leaves free before it for the head: a head is under 300 bytes
// (its Pragma holds a session id of 38); a larger one is written in front.
constexpr std::size_t kHeadRoom = 512;

const char* Reason(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Request Entity Too Large";
    case 414: return "Request-URI Too Long";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    // A status without a case still goes out with its number; just the phrase is generic.
    default: return "Error";
  }
}

std::string Head(const RestAnswer& answer, std::size_t length, ContentCoding coding, bool keep_alive) {
  std::string head = "HTTP/1.1 " + std::to_string(answer.status) + " " + Reason(answer.status) + "\r\n";
  head += std::string("Content-Type: ") + answer.content_type + "\r\nContent-Length: " + std::to_string(length) + "\r\n";
  if (!answer.pragma.empty()) head += "Pragma: " + answer.pragma + "\r\n";
  if (coding != ContentCoding::Identity) head += std::string("Content-Encoding: ") + CodingName(coding) + "\r\n";
  if (answer.status == 405) head += "Allow: GET, POST, PUT, DELETE\r\n";
  head += keep_alive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
  return head;
}

}  // namespace

FrontEnd::FrontEnd(std::shared_ptr<const RemoteServerSettings> settings,
                   std::shared_ptr<const RestDispatcher> dispatcher, std::shared_ptr<RequestBudget> budget,
                   std::shared_ptr<TlsServerContext> tls, int max_connections)
    : settings_(std::move(settings)),
      dispatcher_(std::move(dispatcher)),
      budget_(std::move(budget)),
      tls_(std::move(tls)),
      clock_(settings_->clock ? *settings_->clock : SystemClock()),
      max_connections_(max_connections),
      workers_(settings_->max_threads) {}

Admission FrontEnd::Admit(const std::string& address) {
  std::lock_guard lock(mutex_);
  const auto found = per_address_.find(address);
  // The address is tested before the total, so an address at its limit gets AddressFull even when
  // the server is full. A refusal changes no count.
  if (found != per_address_.end() && found->second >= settings_->max_connections_per_address)
    return Admission::AddressFull;
  if (open_ >= max_connections_) return Admission::AtCap;
  ++per_address_[address];
  ++open_;
  return Admission::Admitted;
}

void FrontEnd::Release(const std::string& address) {
  std::lock_guard lock(mutex_);
  const auto found = per_address_.find(address);
  // Dropping the entry at zero keeps the map to addresses with open connections.
  if (found != per_address_.end() && --found->second <= 0) per_address_.erase(found);
  if (--open_ == 0) closed_.notify_all();
}

int FrontEnd::Open() const {
  std::lock_guard lock(mutex_);
  return open_;
}

int FrontEnd::WaitClosed(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // The condition is tested before waiting, so with nothing open this returns at once. After a
  // timeout the result is how many are still open.
  closed_.wait_for(lock, timeout, [&] { return open_ == 0; });
  return open_;
}

void FrontEnd::Notice(const std::string& text) const {
  if (settings_->log) settings_->log(RemoteLogKind::Notice, text);
}

std::string FrontEnd::Answer(HttpRequest& request, int served, bool& keep_alive, std::size_t& memory,
                             std::size_t& from) const {
  RestAnswer answer = dispatcher_->Handle(RestRequest{request.verb, request.target, request.HeaderOr("Pragma"),
                                                      request.body, budget_, request.peer, kHeadRoom,
                                                      &request.body});
  // A large answer was built from larger objects the call has freed: it
  // counts as what the call held.
  memory = std::max(answer.parsed_memory, answer.body.size());
  from = 0;
  const RemoteServerSettings& settings = *settings_;
  // With a limit of 100, the answer given at `served` 99 closes the connection; a limit of 0 or
  // less means none.
  keep_alive = settings.keep_alive && !Stopping() &&
               (settings.max_keep_alive_requests <= 0 || served + 1 < settings.max_keep_alive_requests);
  if (keep_alive) {
    const std::string_view connection = request.HeaderOr("Connection");
    // HTTP/1.0 closes unless asked to keep alive; other versions keep alive unless asked to close.
    keep_alive = request.version == "HTTP/1.0" ? ContainsTokenNoCase(connection, "keep-alive")
                                               : !ContainsTokenNoCase(connection, "close");
  }
  const bool head_only = request.verb == "HEAD";
  const std::string_view body = std::string_view(answer.body).substr(answer.body_from);
  ContentCoding coding = ContentCoding::Identity;
  if (body.size() > settings.compress_above) coding = ChooseCoding(request.HeaderOr("Accept-Encoding"));
  if (coding != ContentCoding::Identity) {
    // HEAD reports the length and coding its body would have had, so the compression runs even
    // when its bytes are then dropped.
    const std::string compressed = Compress(body, coding);
    return Head(answer, compressed.size(), coding, keep_alive) + (head_only ? std::string() : compressed);
  }
  std::string head = Head(answer, body.size(), coding, keep_alive);
  if (head_only) return head;
  // Too little room in front: the parts are joined in a new string, and `from` stays 0.
  if (head.size() > answer.body_from) return head + std::string(body);
  // The head goes into the room the body left before it.
  from = answer.body_from - head.size();
  // As many bytes go in as come out, so the body does not move. With body_from 512 and a head of
  // 200 bytes, the head fills 312 to 511 and the response starts at 312.
  answer.body.replace(from, head.size(), head);
  return std::move(answer.body);
}

std::string FrontEnd::Refusal(int status, const std::string& message, std::string_view pragma,
                              std::string_view peer) const {
  const RestAnswer answer = dispatcher_->Refuse(status, message, pragma, peer);
  // The false announces that the connection closes, and the body goes out uncompressed whatever
  // its size.
  return Head(answer, answer.body.size(), ContentCoding::Identity, false) + answer.body;
}

}  // namespace remote_detail
