#include "platform/db/ib_error.h"

#include <algorithm>
#include <utility>

EIBError::EIBError(const std::string& message) : std::runtime_error(message) {}

EIBError::EIBError(const std::string& message, std::vector<std::int64_t> gdsCodes, int sqlCode,
                   std::string sqlState)
    : std::runtime_error(message),
      gdsCodes_(std::move(gdsCodes)),
      sqlCode_(sqlCode),
      sqlState_(std::move(sqlState)) {}

bool EIBError::HasGdsCode(std::int64_t code) const {
  return std::find(gdsCodes_.begin(), gdsCodes_.end(), code) != gdsCodes_.end();
}
