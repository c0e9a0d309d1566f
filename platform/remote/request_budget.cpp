#include "platform/remote/request_budget.h"

bool RequestBudget::TryTake(std::size_t bytes) {
  std::size_t used = used_.load();
  do {
    if (bytes > capacity_ || used > capacity_ - bytes) return false;
  } while (!used_.compare_exchange_weak(used, used + bytes));
  return true;
}

void RequestBudget::Give(std::size_t bytes) { used_.fetch_sub(bytes); }

BudgetCharge::BudgetCharge(BudgetCharge&& other) noexcept
    : budget_(std::move(other.budget_)), bytes_(other.bytes_) {
  other.bytes_ = 0;
}

BudgetCharge& BudgetCharge::operator=(BudgetCharge&& other) noexcept {
  if (this != &other) {
    Clear();
    budget_ = std::move(other.budget_);
    bytes_ = other.bytes_;
    other.bytes_ = 0;
  }
  return *this;
}

bool BudgetCharge::Add(std::size_t bytes) {
  if (budget_ && !budget_->TryTake(bytes)) return false;
  bytes_ += bytes;
  return true;
}

void BudgetCharge::Clear() {
  if (budget_ && bytes_ > 0) budget_->Give(bytes_);
  bytes_ = 0;
}
