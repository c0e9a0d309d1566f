// TAmbitoPuntoGuardado: a part of a unit of work that may fail without failing the
// unit. It sets a savepoint in the caller's active transaction; Liberar() keeps
// what the part wrote; ending without it (an exception on its way out) rolls the
// transaction back to the savepoint, so the part leaves nothing and the
// transaction goes on. Scopes nest.
//
//   try {
//     TAmbitoPuntoGuardado p(sesion.IBTransaction);
//     cliente.Insertar(sesion.IBSQL);
//     p.Liberar();
//   } catch (const EIBError& e) {
//     if (!EsClaveDuplicada(e, restriccion)) throw;
//     // the refused insert left nothing; the transaction is still the caller's
//   }
#pragma once

#include <string>

#include "platform/db/ib_transaction.h"

class TAmbitoPuntoGuardado {
 public:
  // Raises EIBError when the transaction is not active.
  explicit TAmbitoPuntoGuardado(TIBTransaction& transaccion);
  // Rolls back to the savepoint unless released. When that rollback fails, the
  // whole transaction is rolled back instead (errors swallowed), so nothing the
  // part wrote can be committed; the caller's next statement or commit fails.
  ~TAmbitoPuntoGuardado();
  TAmbitoPuntoGuardado(const TAmbitoPuntoGuardado&) = delete;
  TAmbitoPuntoGuardado& operator=(const TAmbitoPuntoGuardado&) = delete;

  // Keeps what was written since the savepoint, in the caller's transaction.
  void Liberar();

 private:
  TIBTransaction& FTransaccion;
  std::string FNombre;
  bool FLiberado = false;
};
