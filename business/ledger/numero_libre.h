// The first free number of an ordered list of numbers, as the ledger numbers its
// concepts, due dates, movements and instalments: nothing is reserved, so two
// callers may get the same number and the second insert then fails on the key.
#pragma once

#include "platform/db/ibx.h"

// Opens `query` (its SQL set and bound, one numeric column in ascending order),
// walks it and closes it. A counter starts at 1 and grows by one for every row
// that does not lie above it: 1 for no rows, the first gap, else one more than the
// count of rows (0, 1 give 3: every row counts, NULL as 0).
int PrimerNumeroLibre(TIBQuery& query);
