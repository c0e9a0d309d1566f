// Internal to platform/db: the bound on one request to the server. While a
// RequestDeadline lives, a watchdog thread cancels the attachment's running
// request once the deadline passes (fb_cancel_raise), and cuts the connection
// when the server does not even answer that within a grace period (shuts down
// the socket the request waits on; fb_cancel_abort as the last resort): a
// stalled server then costs the call a database error, not an endless wait.
//
// A pooled database learns from its deadlines that its server stalled: the
// connection it had to cut is never given back, and the pool marks the server
// unreachable (ib_pool.h). While it is, a request of any other database on that
// server is cut at once instead of waiting out its own deadline, so a call that
// holds several attachments pays one stall, not one per attachment.
#pragma once

#include <chrono>

namespace Firebird {
class IAttachment;
}  // namespace Firebird

class TIBDatabase;

namespace ibx_detail {

// Begun and ended on one thread (the watch takes a slot of that thread's).
class RequestDeadline {
 public:
  // Nothing is watched when the database has no request time-out or is closed.
  explicit RequestDeadline(TIBDatabase* database);
  // The same with a bound of its own instead of the database's request time-out.
  RequestDeadline(TIBDatabase* database, std::chrono::milliseconds timeout);
  RequestDeadline(Firebird::IAttachment* attachment, std::chrono::milliseconds timeout);
  // Ends the watch (see End).
  ~RequestDeadline();
  RequestDeadline(const RequestDeadline&) = delete;
  RequestDeadline& operator=(const RequestDeadline&) = delete;

  // Ends the watch, waiting for a cancel that is running on the attachment;
  // true when the connection had to be cut. Then the database (when one was
  // given) is marked cut and its server unreachable.
  bool End();

 private:
  void* slot_ = nullptr;  // the watch's slot on this thread; null: not watched
  TIBDatabase* database_ = nullptr;
};

}  // namespace ibx_detail
