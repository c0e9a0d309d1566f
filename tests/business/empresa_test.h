// A test suite over one demo company database made for the suite; each test runs
// in a transaction that its end rolls back. Suites name it for their own:
//   using PaisTest = TEmpresaTest;
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/company_database.h"

class TEmpresaTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string nombre = ::testing::UnitTest::GetInstance()->current_test_suite()->name();
    for (char& c : nombre)
      if (c == '/') c = '_';  // typed suites: "MaestrosTest/0"
    db_ = new TCompanyTestDatabase(nombre);
  }
  static void TearDownTestSuite() {
    delete db_;
    db_ = nullptr;
  }
  void SetUp() override {
    if (!db_->Transaction().InTransaction()) db_->Transaction().StartTransaction();
  }
  void TearDown() override { db_->Transaction().Rollback(); }

  static TIBQuery& Query() { return db_->Query(); }
  static TIBSQL& Sql() { return db_->Sql(); }
  static void Exec(const std::string& sql) { db_->Exec(sql); }
  // Opens a select on the suite's query (a row to read objects from).
  static void Abrir(const std::string& select) {
    db_->Query().Close();
    db_->Query().SQL().SetText(select);
    db_->Query().Open();
  }
  // Rolls back what the test wrote so far and goes on in a new transaction.
  static void Deshacer() {
    db_->Transaction().Rollback();
    db_->Transaction().StartTransaction();
  }

  // The rows of a select, each column as text ("NULL" for NULL).
  static std::vector<std::vector<std::string>> Filas(const std::string& select) {
    TIBSQL& sql = db_->Sql();
    sql.Close();
    sql.SQL().SetText(select);
    sql.ExecQuery();
    std::vector<std::vector<std::string>> filas;
    for (; !sql.Eof(); sql.Next()) {
      std::vector<std::string> fila;
      for (int i = 0; i < sql.FieldCount(); ++i)
        fila.push_back(sql.Fields(i).IsNull() ? "NULL" : sql.Fields(i).AsString());
      filas.push_back(std::move(fila));
    }
    sql.Close();
    return filas;
  }

  inline static TCompanyTestDatabase* db_ = nullptr;
};

using TFilas = std::vector<std::vector<std::string>>;
