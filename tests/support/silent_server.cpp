#include "tests/support/silent_server.h"

#include <Poco/Net/SocketAddress.h>
#include <Poco/Timespan.h>

TSilentServer::TSilentServer() : socket_(Poco::Net::SocketAddress("127.0.0.1", 0)) {
  thread_ = std::thread([this] {
    while (!stop_) {
      if (!socket_.poll(Poco::Timespan(0, 50000), Poco::Net::Socket::SELECT_READ)) continue;
      held_.push_back(socket_.acceptConnection());
      ++accepted_;
    }
    for (auto& s : held_) s.close();
  });
}

TSilentServer::~TSilentServer() {
  stop_ = true;
  thread_.join();
  socket_.close();
}
