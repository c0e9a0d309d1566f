// Raw TCP clients for the tests that play hostile or many clients.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

// A raw TCP connection for the hostile cases: connects from `source` (any
// 127.x.y.z address), sends what the test says and sees whether the server
// closed it.
class RawClient {
 public:
  RawClient(std::uint16_t port, const std::string& source = "127.0.0.1");
  ~RawClient();
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  // False when the connection is gone.
  bool Send(const std::string& bytes);
  // Waits up to `wait` for the server to close the connection (with no wait,
  // reads what is there and says whether it has closed); what it sent before
  // closing goes to Received().
  bool ClosedWithin(std::chrono::milliseconds wait);
  // Waits up to `wait` for `text` to be among the bytes received `times` times.
  bool ReceivedWithin(const std::string& text, std::chrono::milliseconds wait, std::size_t times = 1);
  const std::string& Received() const { return received_; }
  // The socket, for a test that speaks over it itself (TLS).
  int Fd() const { return fd_; }

 private:
  // Reads what is there, waiting up to `wait`; false once the server closed.
  bool Pump(std::chrono::milliseconds wait);
  std::size_t Count(const std::string& text) const;

  int fd_ = -1;
  bool closed_ = false;
  std::string received_;
};

// A TCP connection to 127.0.0.1:`port` from `source` (any 127.x.y.z address),
// blocking; -1 when it cannot be made.
int ConnectFrom(std::uint16_t port, const std::string& source);

// Raises the open-file limit to the hard limit; false when it stays below `needed`.
bool EnoughDescriptors(int needed);

