/*
 * Builds the suite's database once, remembers the reason when that fails, and wraps a test in a
 * started transaction. SetUpSuite swallows the exception, and SetUp and Scratch report its text
 * later.
 */
#include "tests/platform/db/db_test_fixture.h"

#include <stdexcept>

std::unique_ptr<TScratchDatabase> DbTest::scratch_;
std::string DbTest::setupError_;

void DbTest::SetUpSuite(std::initializer_list<const char*> statements) {
  setupError_.clear();
  try {
    scratch_ = std::make_unique<TScratchDatabase>("dbtest");
    for (const char* sql : statements) Exec(sql);
  } catch (const std::exception& e) {
    // A failing statement drops the database too, so no test runs on a half-built schema.
    scratch_.reset();
    setupError_ = e.what();
  }
}

void DbTest::TearDownTestSuite() { scratch_.reset(); }

TScratchDatabase& DbTest::Scratch() {
  if (scratch_ == nullptr) throw std::runtime_error("no test database: " + setupError_);
  return *scratch_;
}

void DbTest::SetUp() {
  ASSERT_NE(scratch_, nullptr) << "no test database: " << setupError_;
  // Never committed here: a test that wants its work kept commits tr_ itself.
  tr_ = std::make_unique<TIBTransaction>(&Db());
  tr_->StartTransaction();
}

void DbTest::TearDown() { tr_.reset(); }

void DbTest::Exec(const std::string& sql) {
  TIBTransaction tr(&Db());
  tr.StartTransaction();
  TIBSQL statement(&Db(), &tr);
  statement.SetSQL(sql);
  statement.ExecQuery();
  tr.Commit();
}
