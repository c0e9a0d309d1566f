// TAmbitoTransaccion: the transaction of one unit of work. It starts the
// transaction when it is not active, and at its end rolls back what was not
// confirmed, so that a failure after a partial write leaves nothing written.
//
//   TAmbitoTransaccion t(sesion.IBTransaction);
//   documento.Guardar(sesion.IBSQL);
//   t.Confirmar();  // commits; without it the destructor rolls back
#pragma once

#include "platform/db/ib_transaction.h"

class TAmbitoTransaccion {
 public:
  explicit TAmbitoTransaccion(TIBTransaction& transaccion) : FTransaccion(transaccion) {
    if (!FTransaccion.InTransaction()) FTransaccion.StartTransaction();
  }
  // Rolls back an unconfirmed transaction; a failure of the rollback itself is
  // swallowed (the connection is then unusable and the pool drops it).
  ~TAmbitoTransaccion() {
    if (FConfirmada) return;
    try {
      if (FTransaccion.InTransaction()) FTransaccion.Rollback();
    } catch (...) {
    }
  }
  TAmbitoTransaccion(const TAmbitoTransaccion&) = delete;
  TAmbitoTransaccion& operator=(const TAmbitoTransaccion&) = delete;

  // Commits; a failing commit raises and the destructor then rolls back.
  void Confirmar() {
    if (FTransaccion.InTransaction()) FTransaccion.Commit();
    FConfirmada = true;
  }

 private:
  TIBTransaction& FTransaccion;
  bool FConfirmada = false;
};
