// The memory the server lets requests hold at once: bytes of request heads and
// bodies it buffers beyond a small allowance per connection, and the parsed form
// of large bodies. Many large requests at once then stay within one bound (the
// service derives it from its memory limit) instead of each taking what it wants.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>

class RequestBudget {
 public:
  explicit RequestBudget(std::size_t capacity) : capacity_(capacity) {}

  // Takes `bytes` when that many are free; false (nothing taken) otherwise.
  bool TryTake(std::size_t bytes);
  void Give(std::size_t bytes);

  std::size_t Capacity() const { return capacity_; }
  std::size_t InUse() const { return used_.load(); }

 private:
  const std::size_t capacity_;
  std::atomic<std::size_t> used_{0};
};

// Bytes taken from a budget on behalf of one request, given back when the charge
// is cleared or destroyed. A charge without a budget accepts everything.
class BudgetCharge {
 public:
  BudgetCharge() = default;
  explicit BudgetCharge(std::shared_ptr<RequestBudget> budget) : budget_(std::move(budget)) {}
  ~BudgetCharge() { Clear(); }
  BudgetCharge(BudgetCharge&& other) noexcept;
  BudgetCharge& operator=(BudgetCharge&& other) noexcept;
  BudgetCharge(const BudgetCharge&) = delete;
  BudgetCharge& operator=(const BudgetCharge&) = delete;

  bool Add(std::size_t bytes);
  void Clear();
  std::size_t Bytes() const { return bytes_; }

 private:
  std::shared_ptr<RequestBudget> budget_;
  std::size_t bytes_ = 0;
};
