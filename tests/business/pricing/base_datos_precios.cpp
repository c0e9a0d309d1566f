/*
 * Ends each pricing test by closing the shared query and statement and rolling back what is open,
 * and lets a test hold rows locked through an uncommitted update on a second connection.
 */
#include "tests/business/pricing/base_datos_precios.h"

void BaseDatosPrecios::TearDown() {
  Query().Close();
  Sql().Close();
  if (Db().Transaction().InTransaction()) Db().Transaction().Rollback();
}

BaseDatosPrecios::TBloqueo::TBloqueo(const std::string& update)
    : base_(Db().Connect()), transaccion_(std::make_unique<TIBTransaction>(base_.get())) {
  // A change of the test still uncommitted on the same row would make the update below clash with
  // it.
  Db().Transaction().Commit();
  transaccion_->StartTransaction();
  TIBSQL sql(base_.get(), transaccion_.get());
  sql.SQL().SetText(update);
  sql.ExecQuery();
  Db().Transaction().StartTransaction();
}

BaseDatosPrecios::TBloqueo::~TBloqueo() { transaccion_->Rollback(); }

std::unique_ptr<BaseDatosPrecios::TBloqueo> BaseDatosPrecios::Bloquear(const std::string& update) {
  return std::make_unique<TBloqueo>(update);
}

void ExpectFlags(const TObjetoGestion& o, Flags f, const char* momento) {
  EXPECT_EQ(o.GetNuevo(), f.nuevo) << momento;
  EXPECT_EQ(o.GetModificado(), f.modificado) << momento;
  EXPECT_EQ(o.GetCargado(), f.cargado) << momento;
}
