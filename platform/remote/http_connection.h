// HTTP/1.1 framing of the remote-method server on Poco's TCP server (internal):
// reads requests with the server's own size limits (see remote_server.h), answers
// 100-continue, keeps connections alive, compresses on request and hands every
// request to the RestDispatcher.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include <Poco/Net/TCPServer.h>
#include <Poco/Net/TCPServerConnectionFactory.h>

#include "platform/remote/remote_server.h"
#include "platform/remote/rest_dispatcher.h"

namespace remote_detail {

// What the connections of one run of the server (Start to Stop) share. Connections
// that outlive Stop keep it alive.
class HttpServing {
 public:
  HttpServing(std::shared_ptr<const RestDispatcher> dispatcher, std::shared_ptr<const RemoteServerSettings> settings);

  const RestDispatcher& Dispatcher() const { return *dispatcher_; }
  const RemoteServerSettings& Settings() const { return *settings_; }

  void SetServer(const Poco::Net::TCPServer* server);
  // True when connections wait in the accept queue: an idle keep-alive
  // connection then gives its thread up.
  bool ConnectionsWaiting() const;

  bool Stopping() const { return stopping_.load(); }
  // Marks the run as stopping and waits up to `timeout` for open connections to
  // end; returns how many are still open.
  int StopAndWait(std::chrono::milliseconds timeout);

  void ConnectionOpened();
  void ConnectionClosed();

 private:
  std::shared_ptr<const RestDispatcher> dispatcher_;
  std::shared_ptr<const RemoteServerSettings> settings_;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::condition_variable closed_;
  int open_ = 0;
  const Poco::Net::TCPServer* server_ = nullptr;
};

class HttpConnectionFactory : public Poco::Net::TCPServerConnectionFactory {
 public:
  explicit HttpConnectionFactory(std::shared_ptr<HttpServing> serving) : serving_(std::move(serving)) {}
  Poco::Net::TCPServerConnection* createConnection(const Poco::Net::StreamSocket& socket) override;

 private:
  std::shared_ptr<HttpServing> serving_;
};

}  // namespace remote_detail
