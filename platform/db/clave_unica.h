// The names under which the engine reports a duplicate of a table's key, read
// from the system tables (present in every database), so that no constraint
// name of one schema is assumed: an ERP database names its keys as it likes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class TIBQuery;

// Every unique constraint (primary or unique key) and every unique index of
// `tabla` whose columns are exactly `columnas`, in that order: the constraint's
// name, and the index's name where no constraint declares it. Runs one query on
// `query`, in its transaction; database errors raise.
std::vector<std::string> NombresDeClave(TIBQuery& query, std::string_view tabla,
                                        const std::vector<std::string>& columnas);
