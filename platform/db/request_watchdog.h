// Internal to platform/db: the bound on one request to the server. While a
// RequestDeadline lives, a watchdog thread cancels the attachment's running
// request once the deadline passes (fb_cancel_raise), and cuts the connection
// when the server does not even answer that within a grace period
// (fb_cancel_abort): a stalled server then costs the call a database error, not
// an endless wait.
#pragma once

#include <chrono>
#include <cstdint>

namespace Firebird {
class IAttachment;
}  // namespace Firebird

class TIBDatabase;

namespace ibx_detail {

class RequestDeadline {
 public:
  // Nothing is watched when the database has no request time-out or is closed.
  explicit RequestDeadline(const TIBDatabase* database);
  RequestDeadline(Firebird::IAttachment* attachment, std::chrono::milliseconds timeout);
  // Waits for a cancel that is running on this attachment.
  ~RequestDeadline();
  RequestDeadline(const RequestDeadline&) = delete;
  RequestDeadline& operator=(const RequestDeadline&) = delete;

 private:
  std::uint64_t id_ = 0;  // 0: not watched
};

}  // namespace ibx_detail
