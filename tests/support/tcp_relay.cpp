#include "tests/support/tcp_relay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace {

int Connect(const std::string& host, std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  ::inet_pton(AF_INET, host.c_str(), &address.sin_addr);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

// Moves what is readable on `from` to `to`; false when `from` ended or failed.
bool Forward(int from, int to) {
  char buffer[65536];
  const ssize_t n = ::read(from, buffer, sizeof buffer);
  if (n <= 0) return false;
  for (ssize_t sent = 0; sent < n;) {
    const ssize_t w = ::write(to, buffer + sent, static_cast<std::size_t>(n - sent));
    if (w <= 0) return false;
    sent += w;
  }
  return true;
}

}  // namespace

TTcpRelay::TTcpRelay(std::string target_host, std::uint16_t target_port)
    : host_(std::move(target_host)), target_port_(target_port) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 512) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 || ::pipe2(wake_, O_CLOEXEC) != 0)
    throw std::runtime_error("the relay cannot listen");
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { Run(); });
}

TTcpRelay::~TTcpRelay() {
  stop_ = true;
  const char byte = 0;
  (void)!::write(wake_[1], &byte, 1);
  thread_.join();
  CloseAll();
  ::close(listener_);
  ::close(wake_[0]);
  ::close(wake_[1]);
}

void TTcpRelay::SetMode(Mode mode) {
  holds_ = false;
  mode_ = mode;
  const char byte = 0;
  (void)!::write(wake_[1], &byte, 1);
}

void TTcpRelay::CloseAll() {
  for (const Pair& pair : pairs_) {
    ::close(pair.client);
    ::close(pair.server);
  }
  pairs_.clear();
}

void TTcpRelay::Run() {
  while (!stop_) {
    const Mode mode = mode_;
    if (mode == Mode::Cut) CloseAll();
    std::vector<pollfd> fds{{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
    // Stalled, the clients are watched (not read) until one has sent bytes.
    const bool watch = mode == Mode::Stall && !holds_;
    if (mode == Mode::Pass)
      for (const Pair& pair : pairs_) {
        fds.push_back({pair.client, POLLIN, 0});
        fds.push_back({pair.server, POLLIN, 0});
      }
    else if (watch)
      for (const Pair& pair : pairs_) fds.push_back({pair.client, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), -1) <= 0) continue;
    if (fds[0].revents) {
      char drain[64];
      (void)!::read(wake_[0], drain, sizeof drain);
      continue;  // the mode may have changed: look again
    }
    if (fds[1].revents) {
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client >= 0) {
        ++accepted_;
        const int server = mode_ == Mode::Cut ? -1 : Connect(host_, target_port_);
        if (server < 0)
          ::close(client);
        else
          pairs_.push_back({client, server});
      }
    }
    if (watch) {
      for (std::size_t i = 2; i < fds.size(); ++i)
        if (fds[i].revents) holds_ = true;
      continue;
    }
    for (std::size_t i = 2; i < fds.size(); i += 2) {
      Pair& pair = pairs_[(i - 2) / 2];
      bool alive = true;
      if (fds[i].revents) alive = Forward(pair.client, pair.server);
      if (alive && fds[i + 1].revents) alive = Forward(pair.server, pair.client);
      if (!alive) {
        ::close(pair.client);
        ::close(pair.server);
        pair.client = pair.server = -1;
      }
    }
    std::erase_if(pairs_, [](const Pair& pair) { return pair.client < 0; });
  }
}
