// Moving a stored stock document to another series and number: every row keyed
// by it follows — the header, its lines with the rows each line holds and the
// reference rows that name its lines (both roles, as the line's declaration
// describes them; in the pointed-to role only the rows of the document's side),
// its advances with their uses and its attachments. Side-generic.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/db/ibx.h"

class TDocumentoAlmacen;

// A table whose rows name a document by three columns (kind, series, number),
// with the fixed condition they meet besides (a fragment such as "ES = 'S'").
struct TFilasDocumento {
  std::string tabla;
  std::string tipo, serie, numero;
  std::string condicion;
};

// The key a document moves from and to, of its kind.
struct TMovimientoClave {
  std::int32_t tipo;
  std::int32_t serieAnterior, numeroAnterior;
  std::int32_t serie, numero;
};

// Moves the rows of each table of `filas`, in order, from the old key to the new,
// each by name (nothing relies on a cascade), in the caller's active
// transaction; returns the rows the last table moved. A lock conflict raises
// ERegistroOcupado naming `descripcion`; other database errors reach the caller.
int MoverFilasDocumento(TIBSQL& sql, const std::vector<TFilasDocumento>& filas, const TMovimientoClave& clave,
                        const std::string& descripcion);

// Moves the rows of `documento`'s kind keyed by (serieAnterior, numeroAnterior)
// to the document's current series and number, in the caller's active
// transaction; returns the header rows moved (0 when none had the old key).
// Database errors reach the caller, a lock conflict as ERegistroOcupado.
int RenumerarDocumentoAlmacen(TIBSQL& sql, const TDocumentoAlmacen& documento, std::int32_t serieAnterior,
                              std::int32_t numeroAnterior);
