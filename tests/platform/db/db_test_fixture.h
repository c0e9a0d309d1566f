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

  // The suite's database; without one (its set-up failed) they raise
  // std::runtime_error with the reason, so that a fixture's own set-up or
  // tear-down fails the test cleanly instead of reaching a null database.
  static TIBDatabase& Db() { return Scratch().Database(); }
  static TScratchDatabase& Scratch();

  std::unique_ptr<TIBTransaction> tr_;

 private:
  static std::unique_ptr<TScratchDatabase> scratch_;
  static std::string setupError_;
};
