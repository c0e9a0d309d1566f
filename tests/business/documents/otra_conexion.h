// A second connection to a suite's company database, with its transaction
// started: the other party of the concurrency tests.
#pragma once

#include <memory>

#include "platform/db/ibx.h"
#include "tests/support/company_database.h"

struct TOtraConexion {
  explicit TOtraConexion(TCompanyTestDatabase& db) : base(db.Connect()) { transaccion.StartTransaction(); }
  ~TOtraConexion() {
    if (transaccion.InTransaction()) transaccion.Rollback();
  }
  std::unique_ptr<TIBDatabase> base;
  TIBTransaction transaccion{base.get()};
  TIBQuery query{base.get(), &transaccion};
  TIBSQL sql{base.get(), &transaccion};
};
