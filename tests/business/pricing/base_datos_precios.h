// The fixture of the pricing tests: one company database (schema only) for the
// whole binary, each test in its own transaction rolled back at its end, and small
// readers of stored values.
#pragma once

#include <gtest/gtest.h>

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
};

struct Flags {
  bool nuevo, modificado, cargado;
};
void ExpectFlags(const TObjetoGestion& o, Flags f, const char* momento);
