// The memory the server lets requests hold at once: what the allocator holds for
// the request heads and bodies a connection has received beyond a small allowance,
// and for the parsed form of bodies, charged as it grows. Many large requests at
// once then stay within one bound (the service derives it from its memory limit)
// instead of each taking what it wants, and no one address holds more than its
// share of that bound, so that a few clients cannot keep it for themselves.
//
// What is charged is what the requests asked for; what the process holds can be
// more (freed blocks the allocator keeps resident, memory no charge names). A
// budget given a meter of the process (Measure) counts as taken whichever is
// more: what is charged, or what the process holds above its memory at rest,
// read the way the memory watch reads it (bytes still arriving then stop at
// three quarters of the capacity); when the process holds much more than is
// charged and nothing more fits, it has freed memory handed back first (for
// bytes still arriving, on a thread of its own: see GiveBack).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>

// Who takes: the bytes of a request still arriving may not take the last
// eighth of the capacity, which stays for requests that have arrived (their
// parsed form, what the call builds), so that bodies sent slowly by many
// addresses never leave a login without the little it needs.
enum class BudgetTaker { Arrived, Arriving };

// How a budget reads the process: the bytes of private memory it holds now
// (nullopt: unread), and a way to hand the allocator's free memory back to the
// system (may be empty).
struct ProcessMeter {
  std::function<std::optional<std::size_t>()> held;
  std::function<void()> give_back;
};

class RequestBudget {
 public:
  // One address may hold at most `share_percent` of `capacity` (100: no share).
  explicit RequestBudget(std::size_t capacity, unsigned share_percent = 100);
  ~RequestBudget();
  RequestBudget(const RequestBudget&) = delete;
  RequestBudget& operator=(const RequestBudget&) = delete;

  // Takes `bytes` for `owner` (an address; empty: no share applies) when they fit
  // both the capacity (what `taker` may use of it) and the owner's share; false
  // (nothing taken) otherwise.
  bool TryTake(std::size_t bytes, std::string_view owner = {}, BudgetTaker taker = BudgetTaker::Arrived);
  void Give(std::size_t bytes, std::string_view owner = {});
  // Charges `bytes` the process holds already, without a check: memory whose
  // holder changes (a body's pages waiting to be returned). Given back with Give.
  void Keep(std::size_t bytes);
  // Whether `bytes` more would fit for `owner` now (nothing is taken).
  bool Fits(std::size_t bytes, std::string_view owner = {}, BudgetTaker taker = BudgetTaker::Arrived) const;
  // Whether `bytes` more for a request of `owner`, beside `own` bytes it holds
  // already (charged or not), would fit were every other request (the owner's
  // others too) to hold nothing: within the capacity and the owner's share.
  // What is free now does not count: false means they never fit.
  bool CouldEverFit(std::size_t bytes, std::size_t own, std::string_view owner = {}) const;

  // The calls that build under the budget, each known by its ticket (in the
  // order they began), from Enter to Leave. A call that grows takes its bytes
  // with Take, waiting while another call runs that could give memory back.
  std::uint64_t Enter();
  void Leave(std::uint64_t ticket);
  // Takes `bytes` for the call `ticket` (Arrived), waiting while they do not fit
  // (at most `WaitBound`, nothing when `wait` is false). False (nothing taken)
  // when the wait ends without them: its time is up, or every other call that
  // runs waits too and this one is the youngest of the waiting, which gives way
  // so that the older ones go on.
  bool Take(std::size_t bytes, std::string_view owner, std::uint64_t ticket, bool wait);

  // Resizes the budget (the memory the service leaves the requests changes with
  // what it holds at rest); the share keeps its percentage. What is taken stays.
  void SetCapacity(std::size_t capacity);
  // From now on also counts as taken what the process holds above `rest` bytes
  // (its memory at rest, beside the requests), read by `meter` at most every
  // kMeasureEvery (what was taken since the last reading is added to it).
  void Measure(ProcessMeter meter, std::size_t rest);
  // The capacity and the process's memory at rest, together.
  void SetCapacity(std::size_t capacity, std::size_t rest);
  static constexpr std::chrono::milliseconds kMeasureEvery{10};
  // The most often freed memory is handed back to make room.
  static constexpr std::chrono::milliseconds kGiveBackEvery{1000};
  void SetWaitBound(std::chrono::milliseconds bound);
  std::chrono::milliseconds WaitBound() const;

  std::size_t Capacity() const;
  // What arriving bytes may hold at most.
  std::size_t ArrivingCapacity() const;
  std::size_t Share() const;
  // What is charged.
  std::size_t InUse() const;
  // What counts as taken: what is charged, or what the process holds above its
  // memory at rest when that is more (as last read).
  std::size_t Held() const;
  std::size_t InUseBy(std::string_view owner) const;
  // Calls that wait for memory now.
  std::size_t Waiting() const;

 private:
  bool FitsLocked(std::size_t bytes, std::string_view owner, BudgetTaker taker) const;
  void TakeLocked(std::size_t bytes, std::string_view owner);
  // What counts as taken (reading the process when the last reading is old).
  std::size_t TakenLocked() const;
  // When `bytes` do not fit because the process holds much more than is
  // charged: hands freed memory back (the lock released meanwhile) and reads the
  // process again; true when it did. For bytes still arriving it only asks the
  // budget's giver thread (false): an event loop reads them, and every other
  // client of that loop would wait for the allocator's trim (seconds on a large
  // fragmented heap).
  bool GiveBack(std::unique_lock<std::mutex>& lock, BudgetTaker taker);
  // The giver thread: hands freed memory back whenever asked, until the budget ends.
  void GiveBackWhenAsked();

  std::size_t capacity_;
  std::size_t share_;
  const unsigned share_percent_;
  mutable std::mutex mutex_;
  std::condition_variable given_;
  std::size_t used_ = 0;
  std::unordered_map<std::string, std::size_t> by_owner_;
  std::uint64_t next_ticket_ = 0;
  std::set<std::uint64_t> running_, waiting_;
  std::uint64_t giving_way_ = 0;  // the waiting call told to give way (0: none)
  std::chrono::milliseconds wait_bound_{30'000};
  // The process, when measured: its memory at rest, the last reading and what
  // was taken since.
  ProcessMeter meter_;
  std::size_t rest_ = 0;
  mutable std::size_t measured_ = 0;
  mutable std::size_t taken_since_ = 0;
  mutable std::chrono::steady_clock::time_point measured_at_{};
  std::chrono::steady_clock::time_point given_back_at_{};
  std::thread giver_;  // started at the first give back asked for arriving bytes
  std::condition_variable give_asked_;
  bool give_back_asked_ = false;
  bool ending_ = false;
};

// A call's presence under a budget (Enter to Leave); without a budget, nothing.
class BudgetCall {
 public:
  explicit BudgetCall(std::shared_ptr<RequestBudget> budget)
      : budget_(std::move(budget)), ticket_(budget_ ? budget_->Enter() : 0) {}
  ~BudgetCall() {
    if (budget_) budget_->Leave(ticket_);
  }
  BudgetCall(const BudgetCall&) = delete;
  BudgetCall& operator=(const BudgetCall&) = delete;
  std::uint64_t Ticket() const { return ticket_; }

 private:
  std::shared_ptr<RequestBudget> budget_;
  std::uint64_t ticket_;
};

// Bytes taken from a budget on behalf of one request of one owner, given back
// when the charge is cleared or destroyed. A charge without a budget accepts
// everything.
class BudgetCharge {
 public:
  BudgetCharge() = default;
  explicit BudgetCharge(std::shared_ptr<RequestBudget> budget, std::string owner = {},
                        BudgetTaker taker = BudgetTaker::Arrived)
      : budget_(std::move(budget)), owner_(std::move(owner)), taker_(taker) {}
  ~BudgetCharge() { Clear(); }
  BudgetCharge(BudgetCharge&& other) noexcept;
  BudgetCharge& operator=(BudgetCharge&& other) noexcept;
  BudgetCharge(const BudgetCharge&) = delete;
  BudgetCharge& operator=(const BudgetCharge&) = delete;

  bool Add(std::size_t bytes);
  // Makes the charge cover `bytes` in all: takes what is missing, keeps any more
  // it holds. False (nothing taken) when the missing bytes do not fit.
  bool Cover(std::size_t bytes) { return bytes <= bytes_ || Add(bytes - bytes_); }
  // Cover for the call `call` of the budget (RequestBudget::Take), waiting or not.
  bool Cover(std::size_t bytes, const BudgetCall& call, bool wait);
  // Whether `bytes` more could ever be added, beside the charge and `beside`
  // bytes more its request holds (RequestBudget::CouldEverFit).
  bool CouldEverAdd(std::size_t bytes, std::size_t beside = 0) const;
  void Clear();
  std::size_t Bytes() const { return bytes_; }
  const std::shared_ptr<RequestBudget>& Budget() const { return budget_; }
  const std::string& Owner() const { return owner_; }

 private:
  std::shared_ptr<RequestBudget> budget_;
  std::string owner_;
  BudgetTaker taker_ = BudgetTaker::Arrived;
  std::size_t bytes_ = 0;
};
