// A suite of document mappers on a company database of its own, made once for
// the suite (named Suite::kBaseDatos; Suite::Preparar(db), when declared, fills
// it before the tests run); each test runs in a transaction rolled back at its
// end, `registro_` a statement in it.
#pragma once

#include <gtest/gtest.h>

#include "platform/db/ibx.h"
#include "tests/support/company_database.h"

template <class Suite>
class TSuiteDocumentoJSON : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    db_ = new TCompanyTestDatabase(Suite::kBaseDatos);
    db_->Transaction().Commit();
    if constexpr (requires { Suite::Preparar(*db_); }) Suite::Preparar(*db_);
    registro_ = new TIBSQL(&db_->Database(), &db_->Transaction());
  }
  static void TearDownTestSuite() {
    delete registro_;
    delete db_;
    registro_ = nullptr;
    db_ = nullptr;
  }
  void SetUp() override { db_->Transaction().StartTransaction(); }
  void TearDown() override { db_->Transaction().Rollback(); }

  static inline TCompanyTestDatabase* db_ = nullptr;
  static inline TIBSQL* registro_ = nullptr;
};
