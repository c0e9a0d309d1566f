// The memory the server lets requests hold at once: what the allocator holds for
// the request heads and bodies a connection has received beyond a small allowance,
// and for the parsed form of bodies, charged as it grows. Many large requests at
// once then stay within one bound (the service derives it from its memory limit)
// instead of each taking what it wants, and no one address holds more than its
// share of that bound, so that a few clients cannot keep it for themselves.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

class RequestBudget {
 public:
  // One address may hold at most `share_percent` of `capacity` (100: no share).
  explicit RequestBudget(std::size_t capacity, unsigned share_percent = 100);

  // Takes `bytes` for `owner` (an address; empty: no share applies) when they fit
  // both the capacity and the owner's share; false (nothing taken) otherwise.
  bool TryTake(std::size_t bytes, std::string_view owner = {});
  void Give(std::size_t bytes, std::string_view owner = {});
  // Whether `bytes` more would fit for `owner` now (nothing is taken).
  bool Fits(std::size_t bytes, std::string_view owner = {}) const;

  std::size_t Capacity() const { return capacity_; }
  std::size_t Share() const { return share_; }
  std::size_t InUse() const;
  std::size_t InUseBy(std::string_view owner) const;

 private:
  bool FitsLocked(std::size_t bytes, std::string_view owner) const;

  const std::size_t capacity_;
  const std::size_t share_;
  mutable std::mutex mutex_;
  std::size_t used_ = 0;
  std::unordered_map<std::string, std::size_t> by_owner_;
};

// Bytes taken from a budget on behalf of one request of one owner, given back
// when the charge is cleared or destroyed. A charge without a budget accepts
// everything.
class BudgetCharge {
 public:
  BudgetCharge() = default;
  explicit BudgetCharge(std::shared_ptr<RequestBudget> budget, std::string owner = {})
      : budget_(std::move(budget)), owner_(std::move(owner)) {}
  ~BudgetCharge() { Clear(); }
  BudgetCharge(BudgetCharge&& other) noexcept;
  BudgetCharge& operator=(BudgetCharge&& other) noexcept;
  BudgetCharge(const BudgetCharge&) = delete;
  BudgetCharge& operator=(const BudgetCharge&) = delete;

  bool Add(std::size_t bytes);
  // Makes the charge cover `bytes` in all: takes what is missing, keeps any more
  // it holds. False (nothing taken) when the missing bytes do not fit.
  bool Cover(std::size_t bytes) { return bytes <= bytes_ || Add(bytes - bytes_); }
  void Clear();
  std::size_t Bytes() const { return bytes_; }
  const std::shared_ptr<RequestBudget>& Budget() const { return budget_; }
  const std::string& Owner() const { return owner_; }

 private:
  std::shared_ptr<RequestBudget> budget_;
  std::string owner_;
  std::size_t bytes_ = 0;
};
