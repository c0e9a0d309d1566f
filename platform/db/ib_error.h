// EIBError: every failure of the database layer.
//
// A Firebird error (server or client library) carries the gds codes of its status
// vector in order, the SQLSTATE, the legacy SQLCODE and the full message text in
// UTF-8. An error of the layer itself (unknown parameter or field name, a closed
// dataset, no transaction) has a plain English message, no gds code, SQLCODE 0
// and an empty SQLSTATE.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

class EIBError : public std::runtime_error {
 public:
  explicit EIBError(const std::string& message);
  EIBError(const std::string& message, std::vector<std::int64_t> gdsCodes, int sqlCode,
           std::string sqlState);

  // Every isc_arg_gds code of the status vector, in order.
  const std::vector<std::int64_t>& GdsCodes() const { return gdsCodes_; }
  // The first gds code (IBX's IBErrorCode); 0 for an error of the layer.
  std::int64_t IBErrorCode() const { return gdsCodes_.empty() ? 0 : gdsCodes_.front(); }
  bool HasGdsCode(std::int64_t code) const;
  int SQLCode() const { return sqlCode_; }
  // Five characters ("40001", "23000"), or empty.
  const std::string& SQLState() const { return sqlState_; }
  std::string Message() const { return what(); }

 private:
  std::vector<std::int64_t> gdsCodes_;
  int sqlCode_ = 0;
  std::string sqlState_;
};

// True when `e` is a lock conflict: a no-wait transaction met a row that another
// transaction holds (update conflict, deadlock, lock time-out). Decided on the
// engine's codes, never on its English text.
bool EsConflictoDeBloqueo(const EIBError& e);

// The one text a lock conflict answers to a client.
inline constexpr const char* kTextoConflictoDeBloqueo =
    "El registro está siendo modificado por otra operación. Vuelva a intentarlo.";
