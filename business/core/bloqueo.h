// Lock, then load: a caller that rewrites a stored row starts its transaction,
// locks the row (the declaration's SELECT of the key WITH LOCK, in the
// declaration's variant) and loads it in that same transaction, so that what it
// writes back is what it read. The transactions are no-wait: a second writer
// fails at once with ERegistroOcupado, whose text is the one lock-conflict text
// the clients see; the engine's text and the row's key go to the log through the
// warning list.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

#include "business/core/declaracion.h"
#include "platform/db/ibx.h"

class ERegistroOcupado : public std::runtime_error {
 public:
  ERegistroOcupado();
};

// Runs the write that `sql` holds and answers the rows it affected. A lock
// conflict (another transaction holds the row) goes to the warning list with
// `que` and the engine's text, and raises ERegistroOcupado; any other error
// reaches the caller as it is.
std::int64_t EscribirSinConflicto(TIBSQL& sql, const std::string& que);

// Logs a lock conflict met on `que` (with the engine's text) through the warning
// list and raises ERegistroOcupado.
[[noreturn]] void RegistroOcupado(const std::string& que, const EIBError& e);

// Runs `escrituras` (statements in the caller's transaction) and answers what it
// answers. A lock conflict in any of them is RegistroOcupado(que); any other
// error reaches the caller as it is.
template <class F>
decltype(auto) SinConflicto(const std::string& que, F&& escrituras) {
  try {
    return std::forward<F>(escrituras)();
  } catch (const EIBError& e) {
    if (!EsConflictoDeBloqueo(e)) throw;
    RegistroOcupado(que, e);
  }
}

// SinConflicto for writes that answer nothing.
void EjecutarSinConflicto(const std::string& que, const std::function<void()>& escrituras);

// Raises std::runtime_error("La transacción no está activa") when `sentencia`
// has no active transaction: writes and locks run inside the caller's.
void ExigirTransaccionActiva(const TIBCustomStatement& sentencia);

// How a row lock reports another transaction holding the row: as
// ERegistroOcupado, the engine's text and the row's key logged through the
// warning list (RegistroOcupado), or as the engine's error itself, which the
// method frame logs once with its text, as it does a write's conflict.
enum class TConflictoFila : std::uint8_t { Ocupado, Motor };

// Locks the row of `objeto`'s key in `variante`'s table inside the caller's
// transaction; returns the rows found (0: nothing stored, nothing locked).
// Raises as `conflicto` says when another transaction holds the row.
int BloquearFila(const TDeclaracion& declaracion, const TPortadorDatos& objeto, TIBQuery& query,
                 int variante = kVariantePrincipal, TConflictoFila conflicto = TConflictoFila::Ocupado);
