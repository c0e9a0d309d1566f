// A company database (company CONFIG, PERFIL_TERM), a system database made from
// the system schema (system CONFIG, its own transaction) and a folder for the
// company's common and per-user ini files: the stores a terminal configuration
// reads and writes. Every test starts from empty, committed tables.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "erp/embedded_scripts.h"
#include "erp/script_runner.h"
#include "business/config/config_storage.h"
#include "tests/support/company_database.h"
#include "tests/support/firebird_test_env.h"

// One CONFIG row as the tests write it. Poner binds the three texts in this order to SECTION,
// OPTIONNAME and OPTIONVALUE.
struct Fila {
  std::string seccion, clave, valor;
};

class TConfigStoresTest : public ::testing::Test {
 protected:
  // Both databases are built once per suite and shared by its tests, which is why SetUp has to
  // empty the tables. The schema script runs before the system transaction is created, and that
  // transaction keeps the address of the system database.
  static void SetUpTestSuite() {
    empresa_ = new TCompanyTestDatabase("config_stores", false);
    sistema_ = new TScratchDatabase("config_stores_sys");
    RunSqlScript(sistema_->Database(), SystemSchemaScript());
    trSistema_ = new TIBTransaction(&sistema_->Database());
  }
  // The transaction refers to the system database, so it goes first.
  static void TearDownTestSuite() {
    delete trSistema_;
    delete sistema_;
    delete empresa_;
  }
  // The tables are emptied first, which leaves both transactions inactive when the storages are
  // built on them.
  void SetUp() override {
    VaciarTablas();
    storageEmpresa_ = std::make_unique<TAppDBStorage>(empresa_->Database(), empresa_->Transaction());
    storageSistema_ = std::make_unique<TAppDBStorage>(sistema_->Database(), *trSistema_);
    std::string pattern = (std::filesystem::path(::testing::TempDir()) / "config_stores_XXXXXX").string();
    // mkdtemp replaces the XXXXXX inside the buffer itself, so the folder's real name can be taken
    // from pattern only after this call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  // The storages use these transactions, so they are released before the rollbacks. Rows a test
  // left uncommitted vanish here; committed ones stay until the next VaciarTablas.
  void TearDown() override {
    storageEmpresa_.reset();
    storageSistema_.reset();
    if (empresa_->Transaction().InTransaction()) empresa_->Transaction().Rollback();
    if (trSistema_->InTransaction()) trSistema_->Rollback();
    std::filesystem::remove_all(dir_);
  }

  std::string Comun() const { return (dir_ / "EMP01.ini").string(); }
  std::string Usuario() const { return (dir_ / "EMP01_CAJERO.ini").string(); }
  // Writes an ini file as the ERP leaves it; an empty text means no file.
  static void Escribir(const std::string& ruta, const std::string& texto) {
    if (texto.empty())
      std::filesystem::remove(ruta);
    else
      std::ofstream(ruta, std::ios::binary | std::ios::trunc) << texto;
  }

  // Starts a transaction if none is active and leaves it open: the row is pending until Confirmar,
  // and without that TearDown rolls it back.
  static void Poner(TIBDatabase& db, TIBTransaction& tr, const Fila& f) {
    if (!tr.InTransaction()) tr.StartTransaction();
    TIBSQL sql(&db, &tr);
    sql.SetSQL("INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES (:S, :K, :V)");
    sql.ParamByName("S").SetAsString(f.seccion);
    sql.ParamByName("K").SetAsString(f.clave);
    sql.ParamByName("V").SetAsString(f.valor);
    sql.ExecQuery();
  }
  static void PonerEmpresa(const Fila& f) { Poner(empresa_->Database(), empresa_->Transaction(), f); }
  static void PonerSistema(const Fila& f) { Poner(sistema_->Database(), *trSistema_, f); }
  static void Confirmar() {
    if (empresa_->Transaction().InTransaction()) empresa_->Transaction().Commit();
    if (trSistema_->InTransaction()) trSistema_->Commit();
  }

  // "SECTION\OPTIONNAME" to OPTIONVALUE.
  static std::map<std::string, std::string> Tabla(TIBDatabase& db, TIBTransaction& tr) {
    // Reads in the same transaction Poner writes in, so rows not yet committed are included.
    if (!tr.InTransaction()) tr.StartTransaction();
    TIBSQL sql(&db, &tr);
    sql.SetSQL("SELECT SECTION, OPTIONNAME, OPTIONVALUE FROM CONFIG");
    sql.ExecQuery();
    std::map<std::string, std::string> filas;
    for (; !sql.Eof(); sql.Next()) {
      // Section "A" with option "B" becomes the key "A\B". If a pair were stored twice, only the
      // last row read would remain in the map.
      filas[sql.FieldByName("SECTION").AsString() + "\\" + sql.FieldByName("OPTIONNAME").AsString()] =
          sql.FieldByName("OPTIONVALUE").AsString();
    }
    return filas;
  }
  static std::map<std::string, std::string> TablaEmpresa() {
    return Tabla(empresa_->Database(), empresa_->Transaction());
  }
  static std::map<std::string, std::string> TablaSistema() { return Tabla(sistema_->Database(), *trSistema_); }

  static inline TCompanyTestDatabase* empresa_ = nullptr;
  static inline TScratchDatabase* sistema_ = nullptr;
  static inline TIBTransaction* trSistema_ = nullptr;
  std::unique_ptr<TAppDBStorage> storageEmpresa_;
  std::unique_ptr<TAppDBStorage> storageSistema_;
  std::filesystem::path dir_;

  static void VaciarTablas() {
    Vaciar(empresa_->Database(), empresa_->Transaction(), {"CONFIG", "PERFIL_TERM"});
    Vaciar(sistema_->Database(), *trSistema_, {"CONFIG"});
  }

 private:
  // Work left pending is rolled back first. The deletes then run in a transaction of their own,
  // whose commit makes the empty tables visible to other transactions and leaves none active.
  static void Vaciar(TIBDatabase& db, TIBTransaction& tr, std::initializer_list<const char*> tablas) {
    if (tr.InTransaction()) tr.Rollback();
    tr.StartTransaction();
    TIBSQL sql(&db, &tr);
    for (const char* tabla : tablas) {
      sql.SetSQL(std::string("DELETE FROM ") + tabla);
      sql.ExecQuery();
    }
    tr.Commit();
  }
};
