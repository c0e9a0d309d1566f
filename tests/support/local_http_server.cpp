/*
 * Runs a Poco server on a loopback port and answers from a script. For each request the factory
 * makes a THandler, which reads the request in full and passes it to TImpl::Answer; that records
 * it and picks the reply, and the handler then writes it out with the pacing or cut the reply asks
 * for. Server threads and the test share the reply queue, the fallback handler and the request
 * list, guarded by one mutex. Queue replies before the client sends, or the request falls to the
 * handler or the 404.
 */
#include "tests/support/local_http_server.h"

#include <algorithm>
#include <deque>
#include <istream>
#include <mutex>
#include <sstream>
#include <thread>

#include <Poco/Net/Context.h>
#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServer.h>
#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/NetSSL.h>
#include <Poco/Net/SecureServerSocket.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/StreamCopier.h>

#include "tests/support/test_certificates.h"

namespace {

bool SameNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

std::string TRecordedRequest::Header(const std::string& name) const {
  for (const auto& [key, value] : Headers)
    if (SameNoCase(key, name)) return value;
  return {};
}

struct TLocalHttpServer::TImpl {
  std::mutex mutex;
  std::deque<TScriptedReply> queue;
  std::function<TScriptedReply(const TRecordedRequest&)> handler;
  std::vector<TRecordedRequest> requests;
  std::string scheme;
  std::unique_ptr<Poco::Net::HTTPServer> server;

  void Start(const Poco::Net::ServerSocket& socket);

  // Runs on a server thread, and up to eight may be here at once. The lock covers only the
  // recording and the choice, so a queued reply serves one request, and the request is recorded
  // before its reply goes out.
  TScriptedReply Answer(TRecordedRequest request) {
    std::function<TScriptedReply(const TRecordedRequest&)> h;
    TScriptedReply reply;
    bool scripted = false;
    {
      std::lock_guard lock(mutex);
      requests.push_back(request);
      if (!queue.empty()) {
        reply = std::move(queue.front());
        queue.pop_front();
        scripted = true;
      } else {
        // Copied so that it can run after the lock is released: it may then call Enqueue or
        // Requests without deadlock, but must cope with parallel calls itself.
        h = handler;
      }
    }
    if (scripted) return reply;
    if (h) return h(request);
    reply.Status = 404;
    reply.Body = "no scripted reply";
    return reply;
  }
};

namespace {

using TAnswer = std::function<TScriptedReply(TRecordedRequest)>;

class THandler : public Poco::Net::HTTPRequestHandler {
 public:
  explicit THandler(TAnswer answer) : answer_(std::move(answer)) {}
  void handleRequest(Poco::Net::HTTPServerRequest& in, Poco::Net::HTTPServerResponse& out) override {
    TRecordedRequest request;
    request.Method = in.getMethod();
    request.Uri = in.getURI();
    for (const auto& [name, value] : in) request.Headers.emplace_back(name, value);
    std::ostringstream body;
    Poco::StreamCopier::copyStream(in.stream(), body);
    request.Body = body.str();
    TScriptedReply reply = answer_(std::move(request));
    out.setStatusAndReason(static_cast<Poco::Net::HTTPResponse::HTTPStatus>(reply.Status));
    // add keeps repeated names, such as two Set-Cookie lines. The content type and length are set
    // afterwards and replace any given among the headers.
    for (const auto& [name, value] : reply.Headers) out.add(name, value);
    out.setContentType(reply.ContentType);
    // The full length is announced even when CutAfter sends less, which lets the client notice the
    // cut.
    out.setContentLength(static_cast<std::streamsize>(reply.Body.size()));
    std::ostream& stream = out.send();
    const std::size_t total = reply.CutAfter ? std::min(*reply.CutAfter, reply.Body.size()) : reply.Body.size();
    // Without ChunkBytes the body is one piece. With 10 bytes and pieces of 4 the loop sends 4, 4
    // and 2; an empty body does not enter it, so a step of 0 cannot loop forever.
    const std::size_t piece = reply.ChunkBytes > 0 ? reply.ChunkBytes : total;
    for (std::size_t at = 0; at < total && stream; at += piece) {
      stream.write(reply.Body.data() + at, static_cast<std::streamsize>(std::min(piece, total - at)));
      stream.flush();
      if (reply.ChunkDelay.count() > 0) std::this_thread::sleep_for(reply.ChunkDelay);
    }
  }

 private:
  TAnswer answer_;
};

class TFactory : public Poco::Net::HTTPRequestHandlerFactory {
 public:
  explicit TFactory(TAnswer answer) : answer_(std::move(answer)) {}
  Poco::Net::HTTPRequestHandler* createRequestHandler(const Poco::Net::HTTPServerRequest&) override {
    return new THandler(answer_);
  }

 private:
  TAnswer answer_;
};

Poco::Net::HTTPServerParams::Ptr ServerParams() {
  Poco::Net::HTTPServerParams::Ptr params = new Poco::Net::HTTPServerParams;
  params->setMaxThreads(8);
  // One request per connection: the close after the reply is what ends a cut transfer.
  params->setKeepAlive(false);
  params->setTimeout(Poco::Timespan(10, 0));
  return params;
}

}  // namespace

void TLocalHttpServer::TImpl::Start(const Poco::Net::ServerSocket& socket) {
  TAnswer answer = [this](TRecordedRequest r) { return Answer(std::move(r)); };
  server = std::make_unique<Poco::Net::HTTPServer>(new TFactory(answer), socket, ServerParams());
  server->start();
}

TLocalHttpServer::TLocalHttpServer() : impl_(std::make_unique<TImpl>()) {
  impl_->scheme = "http";
  // Port 0 lets the system choose a free port, which Port() then reports.
  Poco::Net::ServerSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0));
  impl_->Start(socket);
}

TLocalHttpServer::TLocalHttpServer(const TTestCertificates& certificates) : impl_(std::make_unique<TImpl>()) {
  Poco::Net::initializeSSL();
  impl_->scheme = "https";
  Poco::Net::Context::Ptr context = new Poco::Net::Context(
      Poco::Net::Context::TLS_SERVER_USE, certificates.ServerKeyFile(), certificates.ServerCertFile(), "",
      Poco::Net::Context::VERIFY_NONE);
  Poco::Net::SecureServerSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0), 64, context);
  impl_->Start(socket);
}

// Stopped while the TImpl that Answer uses still exists.
TLocalHttpServer::~TLocalHttpServer() { impl_->server->stopAll(true); }

unsigned short TLocalHttpServer::Port() const { return impl_->server->port(); }

std::string TLocalHttpServer::BaseUrl() const {
  return impl_->scheme + "://127.0.0.1:" + std::to_string(Port());
}

void TLocalHttpServer::Enqueue(TScriptedReply reply) {
  std::lock_guard lock(impl_->mutex);
  impl_->queue.push_back(std::move(reply));
}

void TLocalHttpServer::SetHandler(std::function<TScriptedReply(const TRecordedRequest&)> handler) {
  std::lock_guard lock(impl_->mutex);
  impl_->handler = std::move(handler);
}

std::vector<TRecordedRequest> TLocalHttpServer::Requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}
