// One scratch database per test suite, with a running transaction per test. A suite
// that cannot create its database (no server settings, server down) fails every test
// with the reason instead of skipping them.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "platform/db/ibx.h"
#include "tests/support/firebird_test_env.h"

class DbTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SetUpSuite({}); }
  // Creates the suite's database and runs `statements` in it, each committed.
  static void SetUpSuite(std::initializer_list<const char*> statements);
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // Runs one statement in its own committed transaction.
  static void Exec(const std::string& sql);

  static TIBDatabase& Db() { return scratch_->Database(); }
  static TScratchDatabase& Scratch() { return *scratch_; }

  std::unique_ptr<TIBTransaction> tr_;

 private:
  static std::unique_ptr<TScratchDatabase> scratch_;
  static std::string setupError_;
};
