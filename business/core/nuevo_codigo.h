// The next free key of a business object's table, proposed without reserving it
// (two callers may get the same key; the second insert then fails on the key).
//
// - Composite key (columns joined by ";"): NULL, nothing is run.
// - Tables MENU, PACK and BONO share the key space of ARTICULO.ARTICULO_.
// - Integer key: the first value from 1 upward that no row holds; keys below 1 and
//   NULL are "none" rows and do not count (0, 1, 2 give 3).
// - Text key, continuing `actual` (the object's current code):
//   * a code with a non-numeric prefix gets the first free number from 1 at that
//     prefix and width, each candidate checked by a lookup, at most four attempts
//     (AB05 with AB01..AB04 stored gives AB05, with AB01, AB02, AB04 gives AB03);
//     a prefix as long as the code length falls back to the plain numbering;
//   * a zero-padded number the first free one above it at its width (0005 with
//     0006, 0007, 0009 stored gives 0008);
//   * no code the first free plain number from 1, ignoring zero-padded codes.
//   Empty when four attempts met only taken candidates.
// Database errors (and a code length of 0 on the numeric path) raise to the caller.
#pragma once

#include <cstdint>
#include <functional>

#include "business/core/objeto_gestion.h"

TVariant NuevoCodigoObjeto(const TIdentidadObjeto& identidad, const TVariant& actual, TIBQuery& query);

// The first free integer key from 1 as above, walked up to `maximo` at most:
// `maximo` is the answer when every key below it is taken, whether it is or not.
std::int32_t NuevoCodigoHasta(const TIdentidadObjeto& identidad, TIBQuery& query, std::int32_t maximo);

// How many numbers one insert tries: as many as the service runs calls at once,
// so that every concurrent insert that met the same first free number finds one.
inline constexpr int kIntentosNumeroLibre = 100;

// Inserts a new row under the first free number of the integer key of
// `identidad`, safe against a concurrent insert that found the same number free:
// `insertar(numero)` writes the row and what goes with it, in a savepoint of the
// caller's transaction. When the key refuses the number as a duplicate (another
// transaction took it, committed or not, after it was found free), the attempt
// leaves nothing and the first free number above it is tried, up to `hasta` and
// kIntentosNumeroLibre attempts; past them the duplicate raises. `primero` is
// the first candidate, found by the record's own rule. Any other error raises at
// once. Answers the number stored.
std::int32_t InsertarConNumeroLibre(TIBSQL& sql, const TIdentidadObjeto& identidad, std::int32_t primero,
                                    std::int32_t hasta, const std::function<void(std::int32_t numero)>& insertar);
