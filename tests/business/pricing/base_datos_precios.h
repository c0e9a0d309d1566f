// The fixture of the pricing tests: one company database (schema only) for the
// whole binary, each test in its own transaction rolled back at its end, and small
// readers of stored values.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "business/core/objeto_gestion.h"
#include "tests/support/company_database.h"

class BaseDatosPrecios : public ::testing::Test {
 protected:
  static TCompanyTestDatabase& Db();
  static TIBQuery& Query() { return Db().Query(); }
  static TIBSQL& Sql() { return Db().Sql(); }
  static void Exec(const std::string& sql) { Db().Exec(sql); }
  static std::string Valor(const std::string& select) { return Db().Valor(select); }
  static std::string Fila(const std::string& select) { return Db().Fila(select); }
  static int Contar(const std::string& select) { return std::stoi(Valor(select)); }

  void SetUp() override;
  void TearDown() override;

  // Another connection holding the rows that `update` touches, until it goes. The
  // test's rows so far are committed first (a test that uses it cleans up after
  // itself) and the test goes on in a new transaction.
  class TBloqueo;
  static std::unique_ptr<TBloqueo> Bloquear(const std::string& update);
};

class BaseDatosPrecios::TBloqueo {
 public:
  explicit TBloqueo(const std::string& update);
  ~TBloqueo();

 private:
  std::unique_ptr<TIBDatabase> base_;
  std::unique_ptr<TIBTransaction> transaccion_;
};

// Runs `f` and expects it to raise std::runtime_error with exactly `texto`.
template <class F>
void ExpectError(F f, const char* texto) {
  try {
    f();
    ADD_FAILURE() << "expected the error " << texto;
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), texto);
  }
}

struct Flags {
  bool nuevo, modificado, cargado;
};
void ExpectFlags(const TObjetoGestion& o, Flags f, const char* momento);
