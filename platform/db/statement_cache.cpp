// Prepared statements and the idle ones a connection keeps.
#include "platform/db/ib_internal.h"

namespace ibx_detail {

// A successful free also releases the statement interface; after an error it still holds its
// reference, so it is released here.
Prepared::~Prepared() {
  auto* quiet = Quiet();
  if (inFormat != nullptr) inFormat->release();
  if (inMeta != nullptr) inMeta->release();
  if (outMeta != nullptr) outMeta->release();
  if (statement != nullptr) {
    statement->free(quiet);
    if (quiet->getState() & Firebird::IStatus::STATE_ERRORS) statement->release();
  }
}

// The entry leaves the list, so a statement in use cannot be handed out twice.
std::unique_ptr<Prepared> StatementCache::Take(const std::string& key, bool parsed) {
  for (auto it = idle_.begin(); it != idle_.end(); ++it) {
    if ((*it)->key == key && ((*it)->parse != nullptr) == parsed) {
      std::unique_ptr<Prepared> found = std::move(*it);
      idle_.erase(it);
      return found;
    }
  }
  return nullptr;
}

// Newest go in front, so the one dropped is the one idle longest.
void StatementCache::Put(std::unique_ptr<Prepared> prepared) {
  idle_.push_front(std::move(prepared));
  if (idle_.size() > kMaxIdle) idle_.pop_back();
}

}  // namespace ibx_detail
