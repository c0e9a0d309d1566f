// A TCP relay on 127.0.0.1 in front of a real server (Firebird), which a test
// stalls, cuts and restores to play a database that hangs, goes away and comes
// back, without touching the shared server.
//   Pass:  bytes flow both ways.
//   Stall: connections are accepted, nothing flows (existing ones freeze too):
//          a server that accepts and never answers.
//   Cut:   every relayed connection is closed and new ones are closed at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TTcpRelay {
 public:
  enum class Mode { Pass, Stall, Cut };

  TTcpRelay(std::string target_host, std::uint16_t target_port);
  ~TTcpRelay();
  TTcpRelay(const TTcpRelay&) = delete;
  TTcpRelay& operator=(const TTcpRelay&) = delete;

  std::uint16_t Port() const { return port_; }
  void SetMode(Mode mode);
  // Connections accepted so far.
  int Accepted() const { return accepted_; }
  // Stalled: whether a client has sent bytes that wait to flow.
  bool Holds() const { return holds_; }

 private:
  struct Pair {
    int client;
    int server;
  };
  void Run();
  void CloseAll();

  std::string host_;
  std::uint16_t target_port_;
  int listener_ = -1;
  int wake_[2] = {-1, -1};
  std::uint16_t port_ = 0;
  std::atomic<Mode> mode_{Mode::Pass};
  std::atomic<bool> stop_{false};
  std::atomic<int> accepted_{0};
  std::atomic<bool> holds_{false};
  std::vector<Pair> pairs_;  // only the relay's thread touches it
  std::thread thread_;
};
