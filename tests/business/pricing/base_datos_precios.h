// The fixture of the pricing tests: the suite's own company database (see
// empresa_test.h), readers of stored values, flags and errors, and a second
// connection that holds rows locked.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "business/core/objeto_gestion.h"
#include "tests/business/empresa_test.h"

class BaseDatosPrecios : public TEmpresaTest {
 protected:
  static TCompanyTestDatabase& Db() { return *db_; }
  static std::string Valor(const std::string& select) { return db_->Valor(select); }
  static std::string Fila(const std::string& select) { return db_->Fila(select); }
  static int Contar(const std::string& select) { return std::stoi(Valor(select)); }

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

struct Flags {
  bool nuevo, modificado, cargado;
};
void ExpectFlags(const TObjetoGestion& o, Flags f, const char* momento);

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
