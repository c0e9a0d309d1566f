// Splitting an isql-style SQL script into the statements it holds.
//
// Statements end with the current terminator (";" at first). "SET TERM x ;" changes
// the terminator to x (ended by the terminator in force), so procedure and trigger
// bodies can hold ";". Terminators inside '...' literals, "..." identifiers,
// "--" line comments and "/* */" block comments do not count. Comments are
// removed from the statements; SET TERM lines are consumed and not returned.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct TSqlStatement {
  std::string text;  // trimmed, without its terminator or comments
  int line = 0;      // 1-based line where the statement starts
};

// A script that cannot be split: an unterminated literal, identifier or comment,
// or a SET TERM without a terminator.
class ESqlScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Text after the last terminator counts as one more statement when it is not
// blank. Raises ESqlScriptError.
std::vector<TSqlStatement> SplitSqlScript(std::string_view script);

// True for statements that change metadata (CREATE, ALTER, DROP, RECREATE,
// COMMENT ON, GRANT, REVOKE, DECLARE, SET GENERATOR/STATISTICS), which run each in a
// transaction of its own.
bool IsDdlStatement(std::string_view statement);
