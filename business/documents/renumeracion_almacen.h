// Moving a stored stock document to another series and number: every row keyed
// by it follows — the header, its lines with the rows each line holds and the
// reference rows that name its lines (both roles, as the line's declaration
// describes them; in the pointed-to role only the rows of the document's side),
// its advances with their uses and its attachments. Side-generic.
#pragma once

#include <cstdint>

#include "platform/db/ibx.h"

class TDocumentoAlmacen;

// Moves the rows of `documento`'s kind keyed by (serieAnterior, numeroAnterior)
// to the document's current series and number, in the caller's active
// transaction; returns the header rows moved (0 when none had the old key).
// Database errors reach the caller, a lock conflict as ERegistroOcupado.
int RenumerarDocumentoAlmacen(TIBSQL& sql, const TDocumentoAlmacen& documento, std::int32_t serieAnterior,
                              std::int32_t numeroAnterior);
