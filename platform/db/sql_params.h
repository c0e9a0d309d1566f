// Internal: the parser of ":NAME" parameters (exposed for the tests).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ibx_detail {

struct ParsedSql {
  std::string sql;                 // the text with "?" in place of each parameter
  std::vector<std::string> names;  // distinct parameters in order of first use, upper
                                   // case; "" for each "?" of the original text
  std::vector<unsigned> slots;     // for each "?" of `sql`, its index in `names`
};

// Replaces ":NAME" (letters, digits, "_" and "$"; non-ASCII bytes too) by "?" outside
// string literals ('…' and Q'x…x'), quoted identifiers and comments.
ParsedSql ParseSqlParams(std::string_view sql);
// Texts parsed so far by this process (a connection parses a text once while it
// keeps the text's statement prepared).
std::uint64_t TextosAnalizados();

// True for texts whose first word is CREATE, ALTER or RECREATE, or that start with
// EXECUTE BLOCK: their PSQL bodies use ":name" for variables, so they are not parsed.
bool IsPsqlText(std::string_view sql);

// ASCII upper case (other bytes unchanged).
std::string UpperAscii(std::string_view text);
bool SameTextAscii(std::string_view a, std::string_view b);

}  // namespace ibx_detail
