// EIBError: every failure of the database layer.
//
// A Firebird error (server or client library) carries the gds codes of its status
// vector in order, the SQLSTATE, the legacy SQLCODE and the full message text in
// UTF-8, and the name of the constraint it reports as violated. An error of the
// layer itself (unknown parameter or field name, a closed
// dataset, no transaction) has a plain English message, no gds code, SQLCODE 0
// and an empty SQLSTATE.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Firebird's "table unknown" (isc_dsql_relation_err): a table an older ERP
// database does not have.
inline constexpr std::int64_t kGdsTablaDesconocida = 335544580;

class EIBError : public std::runtime_error {
 public:
  explicit EIBError(const std::string& message);
  EIBError(const std::string& message, std::vector<std::int64_t> gdsCodes, int sqlCode,
           std::string sqlState, std::string constraintName = {});

  // Every isc_arg_gds code of the status vector, in order.
  const std::vector<std::int64_t>& GdsCodes() const { return gdsCodes_; }
  // The first gds code (IBX's IBErrorCode); 0 for an error of the layer.
  std::int64_t IBErrorCode() const { return gdsCodes_.empty() ? 0 : gdsCodes_.front(); }
  bool HasGdsCode(std::int64_t code) const;
  int SQLCode() const { return sqlCode_; }
  // Five characters ("40001", "23000"), or empty.
  const std::string& SQLState() const { return sqlState_; }
  std::string Message() const { return what(); }
  // The constraint the engine names as violated: of a primary or unique key, a
  // foreign key or a check, or the unique index of a duplicate that no
  // constraint declares. Empty for every other error.
  const std::string& ConstraintName() const { return constraintName_; }

 private:
  std::vector<std::int64_t> gdsCodes_;
  int sqlCode_ = 0;
  std::string sqlState_;
  std::string constraintName_;
};

// The engine's codes whose first argument is the violated constraint (or index).
inline constexpr std::int64_t kGdsClaveUnicaViolada = 335544665;  // isc_unique_key_violation
inline constexpr std::int64_t kGdsIndiceUnicoDuplicado = 335544349;  // isc_no_dup
inline constexpr std::int64_t kGdsClaveAjenaViolada = 335544466;  // isc_foreign_key
inline constexpr std::int64_t kGdsCheckViolado = 335544558;  // isc_check_constraint

// True when `e` is a refused duplicate (a primary or unique key, or a unique
// index) and the constraint it names contains `restriccion` (trailing blanks of
// either left out, as the system tables pad names). A part, because each ERP
// database names its keys as it likes around the stem the ERP gives them
// ("PK_ORDENREP" in "PK_ORDENREPARACION"). Decided on the engine's code and the
// name, never on its English text.
bool EsClaveDuplicada(const EIBError& e, std::string_view restriccion);

// True when `e` is a lock conflict: a no-wait transaction met a row that another
// transaction holds (update conflict, deadlock, lock time-out). Decided on the
// engine's codes, never on its English text.
bool EsConflictoDeBloqueo(const EIBError& e);

// The one text a lock conflict answers to a client.
inline constexpr const char* kTextoConflictoDeBloqueo =
    "El registro está siendo modificado por otra operación. Vuelva a intentarlo.";
