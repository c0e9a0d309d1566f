/*
 * Builds the database layer's exceptions and sorts them by cause. The two classifying functions
 * look at what the constructors stored (gds codes, SQLSTATE, constraint name), so a caller can
 * tell a lock conflict or a refused duplicate from other failures.
 */
#include "platform/db/ib_error.h"

#include <algorithm>
#include <utility>

EIBError::EIBError(const std::string& message) : std::runtime_error(message) {}

EIBError::EIBError(const std::string& message, std::vector<std::int64_t> gdsCodes, int sqlCode,
                   std::string sqlState, std::string constraintName)
    : std::runtime_error(message),
      gdsCodes_(std::move(gdsCodes)),
      sqlCode_(sqlCode),
      sqlState_(std::move(sqlState)),
      constraintName_(std::move(constraintName)) {}

bool EIBError::HasGdsCode(std::int64_t code) const {
  return std::find(gdsCodes_.begin(), gdsCodes_.end(), code) != gdsCodes_.end();
}

bool EsConflictoDeBloqueo(const EIBError& e) {
  // isc_deadlock, isc_lock_conflict, isc_lock_timeout; SQLSTATE 40001 covers the
  // update-conflict form of the same.
  return e.HasGdsCode(335544336) || e.HasGdsCode(335544345) || e.HasGdsCode(335544878) ||
         e.SQLState() == "40001";
}

bool EsClaveDuplicada(const EIBError& e, std::string_view restriccion) {
  // Either code is enough: a declared key and a bare unique index are reported differently.
  if (!e.HasGdsCode(kGdsClaveUnicaViolada) && !e.HasGdsCode(kGdsIndiceUnicoDuplicado)) return false;
  const auto sinBlancos = [](std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
  };
  const std::string_view nombre = sinBlancos(e.ConstraintName()), parte = sinBlancos(restriccion);
  // Empty names are ruled out first, because searching for an empty part succeeds at position 0
  // and would match every duplicate.
  return !nombre.empty() && !parte.empty() && nombre.find(parte) != std::string_view::npos;
}
