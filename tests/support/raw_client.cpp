/*
 * Opens blocking loopback sockets whose source address the test picks, and keeps in one buffer
 * what the server sends back. Reading goes through Pump, which either adds bytes or marks the
 * connection closed. The two waiting methods call it in a loop until their condition holds or the
 * time is up. Once closed, a client stays closed and further sends fail at once.
 */
#include "tests/support/raw_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

using namespace std::chrono_literals;

int ConnectFrom(std::uint16_t port, const std::string& source) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  ::inet_pton(AF_INET, source.c_str(), &from.sin_addr);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
      ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0)
    return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

RawClient::RawClient(std::uint16_t port, const std::string& source) : fd_(ConnectFrom(port, source)) {
  closed_ = fd_ < 0;
}

RawClient::~RawClient() {
  if (fd_ >= 0) ::close(fd_);
}

bool RawClient::Send(const std::string& bytes) {
  if (closed_) return false;
  for (std::size_t sent = 0; sent < bytes.size();) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error, where SIGPIPE would end the test
    // process. A send may take only part of the bytes, hence the loop.
    const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) {
      closed_ = true;
      return false;
    }
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

bool RawClient::Pump(std::chrono::milliseconds wait) {
  if (closed_) return false;
  pollfd ready{fd_, POLLIN, 0};
  // A wait that runs out also gives true: it says nothing about the connection, so callers look at
  // closed_ or at the buffer.
  if (::poll(&ready, 1, static_cast<int>(wait.count())) <= 0) return true;
  char buffer[65536];
  const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
  if (n <= 0) {
    closed_ = true;
    return false;
  }
  received_.append(buffer, static_cast<std::size_t>(n));
  return true;
}

bool RawClient::ClosedWithin(std::chrono::milliseconds wait) {
  // What is there is read even when the wait is over (or was none): a close the
  // server already made is seen.
  const auto end = std::chrono::steady_clock::now() + wait;
  while (!closed_) {
    const auto left = std::max(
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()), 0ms);
    const std::size_t before = received_.size();
    Pump(left);
    // Only a read with no time left that brought nothing ends the wait. With a wait of 0 and 100
    // bytes pending before the close, the first round takes the bytes and the second sees the
    // close.
    if (!closed_ && received_.size() == before && left.count() == 0) return false;
  }
  return true;
}

std::size_t RawClient::Count(const std::string& text) const {
  std::size_t count = 0;
  // Matches do not overlap: "aa" is found twice in "aaaa". The text must not be empty, as the
  // search moves on by its length.
  for (auto at = received_.find(text); at != std::string::npos; at = received_.find(text, at + text.size())) ++count;
  return count;
}

bool RawClient::ReceivedWithin(const std::string& text, std::chrono::milliseconds wait, std::size_t times) {
  const auto end = std::chrono::steady_clock::now() + wait;
  while (Count(text) < times) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    // Counted again here, because the last bytes may have completed the text just before the
    // close.
    if (left.count() <= 0 || !Pump(left)) return Count(text) >= times;
  }
  return true;
}

bool EnoughDescriptors(int needed) {
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
  ::getrlimit(RLIMIT_NOFILE, &limit);
  return limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= static_cast<rlim_t>(needed);
}

