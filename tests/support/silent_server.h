// A TCP server on 127.0.0.1 that accepts connections and never answers: what a
// client's read time-out is tested against. Connections close with the object.
#pragma once

#include <atomic>
#include <thread>
#include <vector>

#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/StreamSocket.h>

class TSilentServer {
 public:
  TSilentServer();
  ~TSilentServer();
  TSilentServer(const TSilentServer&) = delete;
  TSilentServer& operator=(const TSilentServer&) = delete;

  unsigned short Port() const { return socket_.address().port(); }
  int Accepted() const { return accepted_; }

 private:
  Poco::Net::ServerSocket socket_;
  std::vector<Poco::Net::StreamSocket> held_;  // only the accept thread touches it
  std::atomic<int> accepted_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};
