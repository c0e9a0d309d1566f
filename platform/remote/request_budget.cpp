/*
 * Counts the memory charged to requests against a shared capacity, a share per owner and, when a
 * meter is set, what the process holds. One mutex guards the counts; FitsLocked decides and
 * TakeLocked records, both with it held. TryTake refuses at once what does not fit, while Take may
 * wait on `given_` until Give, Leave or a new capacity wakes it. A call gets its ticket from Enter
 * and ends it with Leave, which lets Take see when all running calls are waiting. BudgetCharge
 * remembers what one holder took, so that it can be given back.
 */
#include "platform/remote/request_budget.h"

#include <algorithm>

namespace {

// Divides before multiplying, so a large capacity cannot overflow, at the cost of rounding down:
// 1050 at 25 percent gives 250. A percent of 0 counts as 1.
std::size_t ShareOf(std::size_t capacity, unsigned percent) {
  return percent >= 100 ? capacity : capacity / 100 * std::max(percent, 1u);
}

}  // namespace

RequestBudget::RequestBudget(std::size_t capacity, unsigned share_percent)
    : capacity_(capacity), share_(ShareOf(capacity, share_percent)), share_percent_(share_percent) {}

RequestBudget::~RequestBudget() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock so the giver thread cannot miss it between testing its condition and
    // going to sleep; a give-back under way is finished before the join returns.
    ending_ = true;
  }
  give_asked_.notify_all();
  if (giver_.joinable()) giver_.join();
}

void RequestBudget::SetCapacity(std::size_t capacity) {
  {
    std::lock_guard lock(mutex_);
    capacity_ = capacity;
    share_ = ShareOf(capacity, share_percent_);
  }
  given_.notify_all();
}

void RequestBudget::SetWaitBound(std::chrono::milliseconds bound) {
  std::lock_guard lock(mutex_);
  wait_bound_ = bound;
}

std::chrono::milliseconds RequestBudget::WaitBound() const {
  std::lock_guard lock(mutex_);
  return wait_bound_;
}

std::size_t RequestBudget::Capacity() const {
  std::lock_guard lock(mutex_);
  return capacity_;
}

std::size_t RequestBudget::ArrivingCapacity() const {
  std::lock_guard lock(mutex_);
  return capacity_ - capacity_ / 8;
}

std::size_t RequestBudget::Share() const {
  std::lock_guard lock(mutex_);
  return share_;
}

std::size_t RequestBudget::Waiting() const {
  std::lock_guard lock(mutex_);
  return waiting_.size();
}

void RequestBudget::Measure(ProcessMeter meter, std::size_t rest) {
  {
    std::lock_guard lock(mutex_);
    meter_ = std::move(meter);
    rest_ = rest;
    measured_at_ = {};
  }
  given_.notify_all();
}

void RequestBudget::SetCapacity(std::size_t capacity, std::size_t rest) {
  {
    std::lock_guard lock(mutex_);
    rest_ = rest;
    measured_at_ = {};
  }
  SetCapacity(capacity);
}

// With a meter, the larger of the charges and the last reading above `rest_` plus what was taken
// since. Held 900 with rest 200 reads 700; 50 taken later makes 750, which counts even if only 600
// is charged. A meter that gives no value leaves the old reading until the next interval.
std::size_t RequestBudget::TakenLocked() const {
  if (!meter_.held) return used_;
  const auto now = std::chrono::steady_clock::now();
  if (now - measured_at_ >= kMeasureEvery) {
    if (const std::optional<std::size_t> held = meter_.held()) {
      measured_ = *held - std::min(*held, rest_);
      taken_since_ = 0;
    }
    measured_at_ = now;
  }
  return std::max(used_, measured_ + taken_since_);
}

std::size_t RequestBudget::Held() const {
  std::lock_guard lock(mutex_);
  return TakenLocked();
}

// Returns true only when memory was given back here, with the lock released meanwhile, so the
// caller must test the fit again.
bool RequestBudget::GiveBack(std::unique_lock<std::mutex>& lock, BudgetTaker taker) {
  const auto now = std::chrono::steady_clock::now();
  // Worth it when the process holds a 32nd of the capacity more than is charged
  // (well within the eighth that arriving bytes leave to the others).
  if (!meter_.give_back || now - given_back_at_ < kGiveBackEvery || measured_ + taken_since_ < used_ + capacity_ / 32)
    return false;
  given_back_at_ = now;
  // Arriving bytes do not wait for the work: the giver thread does it, and this attempt is
  // refused.
  if (taker == BudgetTaker::Arriving) {
    give_back_asked_ = true;
    if (!giver_.joinable()) giver_ = std::thread([this] { GiveBackWhenAsked(); });
    give_asked_.notify_all();
    return false;
  }
  // Copied because Measure may replace the meter while the lock is open.
  const std::function<void()> give_back = meter_.give_back;
  lock.unlock();
  give_back();
  lock.lock();
  measured_at_ = {};
  return true;
}

void RequestBudget::GiveBackWhenAsked() {
  std::unique_lock lock(mutex_);
  for (;;) {
    give_asked_.wait(lock, [this] { return give_back_asked_ || ending_; });
    if (ending_) return;
    // Cleared before the work, so a request made during it causes another round.
    give_back_asked_ = false;
    const std::function<void()> give_back = meter_.give_back;
    lock.unlock();
    give_back();
    lock.lock();
    measured_at_ = {};
    given_.notify_all();  // the waiting calls look again
  }
}

// Tests the charges, then the process reading, then the owner's share. With capacity 800 and 650
// charged, 60 more bytes pass the first test for an arrived request (710 of 800) but not for an
// arriving one, whose limit is 700. The subtractions are clamped, since Keep or a lowered capacity
// can leave more in use than the limit and the unsigned result would wrap.
bool RequestBudget::FitsLocked(std::size_t bytes, std::string_view owner, BudgetTaker taker) const {
  const bool arriving = taker == BudgetTaker::Arriving;
  const std::size_t capacity = arriving ? capacity_ - capacity_ / 8 : capacity_;
  const std::size_t taken = TakenLocked();
  if (bytes > capacity - std::min(used_, capacity)) return false;
  // Against what the process holds, arriving bytes leave a quarter: besides the
  // requests that have arrived it holds what no charge names (a connection's
  // allowance, freed blocks not yet handed back).
  const std::size_t measured = arriving ? capacity_ - capacity_ / 4 : capacity_;
  if (taken > used_ && bytes > measured - std::min(taken, measured)) return false;
  if (owner.empty() || share_ >= capacity_) return true;
  const auto found = by_owner_.find(std::string(owner));
  const std::size_t held = found == by_owner_.end() ? 0 : found->second;
  return bytes <= share_ - std::min(held, share_);
}

bool RequestBudget::Fits(std::size_t bytes, std::string_view owner, BudgetTaker taker) const {
  std::lock_guard lock(mutex_);
  return FitsLocked(bytes, owner, taker);
}

bool RequestBudget::CouldEverFit(std::size_t bytes, std::size_t own, std::string_view owner) const {
  std::lock_guard lock(mutex_);
  // What others hold now is ignored: with capacity 800 and share 200, an owner holding 150 cannot
  // add 60, however long it waits.
  const std::size_t most = owner.empty() ? capacity_ : std::min(share_, capacity_);
  return own <= most && bytes <= most - own;
}

void RequestBudget::TakeLocked(std::size_t bytes, std::string_view owner) {
  used_ += bytes;
  taken_since_ += bytes;
  // Recorded only when the share limits anything, so InUseBy gives 0 at a share of 100 percent.
  if (!owner.empty() && share_ < capacity_) by_owner_[std::string(owner)] += bytes;
}

bool RequestBudget::TryTake(std::size_t bytes, std::string_view owner, BudgetTaker taker) {
  std::unique_lock lock(mutex_);
  if (!FitsLocked(bytes, owner, taker) && !(GiveBack(lock, taker) && FitsLocked(bytes, owner, taker))) return false;
  TakeLocked(bytes, owner);
  return true;
}

void RequestBudget::Give(std::size_t bytes, std::string_view owner) {
  {
    std::lock_guard lock(mutex_);
    used_ -= std::min(bytes, used_);
    const auto found = owner.empty() ? by_owner_.end() : by_owner_.find(std::string(owner));
    if (found != by_owner_.end()) {
      found->second -= std::min(bytes, found->second);
      if (found->second == 0) by_owner_.erase(found);
    }
  }
  given_.notify_all();
}

// Charges without testing the fit or naming an owner, so the total may pass the capacity.
void RequestBudget::Keep(std::size_t bytes) {
  std::lock_guard lock(mutex_);
  used_ += bytes;
}

std::uint64_t RequestBudget::Enter() {
  std::lock_guard lock(mutex_);
  running_.insert(++next_ticket_);
  return next_ticket_;
}

void RequestBudget::Leave(std::uint64_t ticket) {
  {
    std::lock_guard lock(mutex_);
    running_.erase(ticket);
    waiting_.erase(ticket);
    if (giving_way_ == ticket) giving_way_ = 0;
  }
  given_.notify_all();  // those left may all be waiting now
}

bool RequestBudget::Take(std::size_t bytes, std::string_view owner, std::uint64_t ticket, bool wait) {
  std::unique_lock lock(mutex_);
  const auto deadline = std::chrono::steady_clock::now() + wait_bound_;
  // Leaves the waiting calls; the others look again.
  const auto leave = [&](bool taken) {
    if (giving_way_ == ticket) giving_way_ = 0;
    if (waiting_.erase(ticket) > 0) given_.notify_all();
    return taken;
  };
  for (;;) {
    // Tested before the fit: a call told to give way fails even if memory has come free meanwhile.
    if (giving_way_ == ticket) {
      giving_way_ = 0;
      return leave(false);
    }
    if (FitsLocked(bytes, owner, BudgetTaker::Arrived) ||
        (GiveBack(lock, BudgetTaker::Arrived) && FitsLocked(bytes, owner, BudgetTaker::Arrived))) {
      TakeLocked(bytes, owner);
      return leave(true);
    }
    // Comes after the fit test, so a call past its deadline still gets one last try.
    if (!wait || std::chrono::steady_clock::now() >= deadline) return leave(false);
    waiting_.insert(ticket);
    // No call runs that could give memory back: the youngest waiting one gives way
    // (what it holds goes back as it ends), unless one already does.
    if (giving_way_ == 0 && waiting_.size() >= running_.size()) {
      // Tickets grow, so the highest is the youngest: with 3, 5 and 8 running and all waiting, 8
      // gives way, at once if it is this call, else when woken.
      const std::uint64_t youngest = *waiting_.rbegin();
      if (youngest == ticket) return leave(false);
      giving_way_ = youngest;
      given_.notify_all();
    }
    // A measured process may free what was never charged: read it again now and then.
    given_.wait_until(lock, meter_.held ? std::min(deadline, std::chrono::steady_clock::now() + kMeasureEvery * 10)
                                        : deadline);
  }
}

std::size_t RequestBudget::InUse() const {
  std::lock_guard lock(mutex_);
  return used_;
}

std::size_t RequestBudget::InUseBy(std::string_view owner) const {
  std::lock_guard lock(mutex_);
  const auto found = by_owner_.find(std::string(owner));
  return found == by_owner_.end() ? 0 : found->second;
}

BudgetCharge::BudgetCharge(BudgetCharge&& other) noexcept
    : budget_(std::move(other.budget_)), owner_(std::move(other.owner_)), taker_(other.taker_), bytes_(other.bytes_) {
  other.bytes_ = 0;
}

BudgetCharge& BudgetCharge::operator=(BudgetCharge&& other) noexcept {
  if (this != &other) {
    // Done while `budget_` and `owner_` still name where the old bytes were charged.
    Clear();
    budget_ = std::move(other.budget_);
    owner_ = std::move(other.owner_);
    taker_ = other.taker_;
    bytes_ = other.bytes_;
    other.bytes_ = 0;
  }
  return *this;
}

bool BudgetCharge::Add(std::size_t bytes) {
  if (budget_ && !budget_->TryTake(bytes, owner_, taker_)) return false;
  bytes_ += bytes;
  return true;
}

// `bytes` is the total wanted, not an addition: holding 100, Cover(160) takes 60 more and
// Cover(80) changes nothing. On refusal the charge stays as it was.
bool BudgetCharge::Cover(std::size_t bytes, const BudgetCall& call, bool wait) {
  if (bytes <= bytes_) return true;
  if (budget_ && !budget_->Take(bytes - bytes_, owner_, call.Ticket(), wait)) return false;
  bytes_ = bytes;
  return true;
}

bool BudgetCharge::CouldEverAdd(std::size_t bytes, std::size_t beside) const {
  return !budget_ || budget_->CouldEverFit(bytes, bytes_ + beside, owner_);
}

void BudgetCharge::Clear() {
  if (budget_ && bytes_ > 0) budget_->Give(bytes_, owner_);
  bytes_ = 0;
}
