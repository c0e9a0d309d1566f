#include "platform/remote/request_budget.h"

#include <algorithm>

RequestBudget::RequestBudget(std::size_t capacity, unsigned share_percent)
    : capacity_(capacity),
      share_(share_percent >= 100 ? capacity : capacity / 100 * std::max(share_percent, 1u)) {}

bool RequestBudget::FitsLocked(std::size_t bytes, std::string_view owner, BudgetTaker taker) const {
  const std::size_t capacity = taker == BudgetTaker::Arriving ? ArrivingCapacity() : capacity_;
  if (bytes > capacity - std::min(used_, capacity)) return false;
  if (owner.empty() || share_ >= capacity_) return true;
  const auto found = by_owner_.find(std::string(owner));
  const std::size_t held = found == by_owner_.end() ? 0 : found->second;
  return bytes <= share_ - std::min(held, share_);
}

bool RequestBudget::Fits(std::size_t bytes, std::string_view owner, BudgetTaker taker) const {
  std::lock_guard lock(mutex_);
  return FitsLocked(bytes, owner, taker);
}

bool RequestBudget::TryTake(std::size_t bytes, std::string_view owner, BudgetTaker taker) {
  std::lock_guard lock(mutex_);
  if (!FitsLocked(bytes, owner, taker)) return false;
  used_ += bytes;
  if (!owner.empty() && share_ < capacity_) by_owner_[std::string(owner)] += bytes;
  return true;
}

void RequestBudget::Give(std::size_t bytes, std::string_view owner) {
  std::lock_guard lock(mutex_);
  used_ -= std::min(bytes, used_);
  if (owner.empty() || share_ >= capacity_) return;
  const auto found = by_owner_.find(std::string(owner));
  if (found == by_owner_.end()) return;
  found->second -= std::min(bytes, found->second);
  if (found->second == 0) by_owner_.erase(found);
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

void BudgetCharge::Clear() {
  if (budget_ && bytes_ > 0) budget_->Give(bytes_, owner_);
  bytes_ = 0;
}
