/*
 * Checks who can log in, by password, PIN or tag, and what the user object holds afterwards. A
 * login answers the number of matches, 0 meaning refusal, and fills in the seller code, the
 * profile and the default series and warehouse. Rights need a separate call after the login,
 * because they depend on the profile it found. The tests add sellers to a shared database within a
 * transaction that is rolled back at the end of each test.
 */
#include "business/users/usuario.h"

#include <gtest/gtest.h>

#include "business/users/vendedor.h"
#include "tests/support/company_database.h"

namespace {

// Shares one database across the suite. The rollback also restores rows that a test deletes or
// updates, such as the administrator's rights and password.
class UsuarioTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { db_ = new TCompanyTestDatabase("usuario", true); }
  static void TearDownTestSuite() { delete db_; }
  void SetUp() override {
    if (!db_->Transaction().InTransaction()) db_->Transaction().StartTransaction();
  }
  void TearDown() override { db_->Transaction().Rollback(); }

  // Adds a seller with PIN 9 and profile VENTAS. The leaving date is inserted as a bare SQL
  // expression, so callers can pass NULL or CURRENT_DATE - 1; the other arguments go between
  // quotes and must not contain any.
  static void Vendedor(const std::string& codigo, const std::string& login, const std::string& pass,
                       const std::string& fechaBaja) {
    db_->Exec("INSERT INTO VENDEDOR (VENDEDOR_, NOMBRE, LOGIN, PASS, PIN, PERFIL_, FECHABAJA) VALUES ('" + codigo +
              "', 'V" + codigo + "', '" + login + "', '" + pass + "', '9', 'VENTAS', " + fechaBaja + ")");
  }

  static TCompanyTestDatabase* db_;
};
TCompanyTestDatabase* UsuarioTest::db_ = nullptr;

// The administrator gets profile ADM and empty defaults: series 0 and no warehouse.
TEST_F(UsuarioTest, AdministratorLogsInWithProfileAdmAndNoDefaults) {
  TUsuario u;
  u.DatosUsuario().Login = ("admin");
  u.DatosUsuario().Pass = ("admin");
  // This seller code belongs to ana, whose default series is 1. The series of 0 expected below
  // shows that an administrator does not pick up a seller's defaults.
  u.DatosUsuario().Vendedor = ("01");
  EXPECT_EQ(u.LoginUsuario(db_->Query()), 1);
  EXPECT_TRUE(u.EsAdministrador());
  EXPECT_EQ(u.DatosUsuario().Login, "admin");
  EXPECT_EQ(u.GetPerfil().Datos().Perfil, "ADM");
  EXPECT_EQ(u.GetValoresDefecto().serie, 0);
  EXPECT_EQ(u.GetValoresDefecto().almacen, "");

  // The administrator has every right, whatever PERF_PERM holds.
  db_->Exec("DELETE FROM PERF_PERM WHERE PERFIL_ = 'ADM'");
  EXPECT_GT(u.CargarPermisos(db_->Query()), 0);
  EXPECT_EQ(u.GetPerfil().GetValorPermiso("ACTUALIZAR"), TPerfil::kValorTotal);
}

// Three ways of identifying the same seller must lead to the same code, login, profile and
// defaults.
TEST_F(UsuarioTest, SellerLogsInByPasswordPinAndTag) {
  struct Caso { const char* nombre; const char* login; const char* pass; const char* pin; bool porPin; const char* tag; };
  const Caso casos[] = {
      {"password", "ana", "ana123", "", false, ""},
      {"pin", "ana", "", "1111", true, ""},
      {"tag ignores login and password", "x", "y", "z", false, "TAG-ANA"},
  };
  for (const Caso& c : casos) {
    TUsuario u;
    u.DatosUsuario().Login = (c.login);
    u.DatosUsuario().Pass = (c.pass);
    u.DatosUsuario().Pin = (c.pin);
    // A given tag decides alone: the login "x" is replaced by the stored "ana". With porPin the
    // PIN is compared and the empty password does not matter.
    EXPECT_EQ(u.LoginUsuario(db_->Query(), c.porPin, c.tag), 1) << c.nombre;
    EXPECT_FALSE(u.EsAdministrador()) << c.nombre;
    EXPECT_EQ(u.DatosUsuario().Vendedor, "01") << c.nombre;
    EXPECT_EQ(u.DatosUsuario().Login, "ana") << c.nombre;
    EXPECT_EQ(u.GetPerfil().Datos().Perfil, "VENTAS") << c.nombre;
    EXPECT_EQ(u.GetValoresDefecto().serie, 1) << c.nombre;
  }

  TUsuario u;
  u.DatosUsuario().Login = ("ana");
  u.DatosUsuario().Pass = ("ana123");
  ASSERT_EQ(u.LoginUsuario(db_->Query()), 1);
  // Rights are read for the profile set by the login, here VENTAS, which has 3 for DOC_STOCK and
  // nothing for ORDEN_REP.
  u.CargarPermisos(db_->Query());
  EXPECT_EQ(u.GetPerfil().GetValorPermiso("DOC_STOCK"), 3);
  EXPECT_EQ(u.GetPerfil().GetValorPermiso("ORDEN_REP"), 0);
}

TEST_F(UsuarioTest, RefusalsAnswerZero) {
  // The dates are relative to the server's current day, so the boundary holds whenever the test
  // runs: a seller leaving today is already refused, one leaving tomorrow is still admitted.
  Vendedor("90", "ayer", "p", "CURRENT_DATE - 1");
  Vendedor("91", "hoy", "p", "CURRENT_DATE");
  Vendedor("92", "manana", "p", "CURRENT_DATE + 1");
  // The same credentials go into both tables. If the login went on to the sellers after finding
  // the USR row it would answer 1, not the expected 0.
  Vendedor("93", "Admin", "x", "NULL");
  db_->Exec("INSERT INTO USR (LOGIN, PASS) VALUES ('Admin', 'x')");
  struct Caso { const char* login; const char* pass; int esperado; };
  const Caso casos[] = {
      {"ana", "mal", 0},           // wrong password
      {"nadie", "ana123", 0},      // unknown login
      {"admin", "Admin", 0},       // the administrator with a wrong password
      {"jorge", "jorge123", 0},    // left in 2023
      {"ayer", "p", 0},            // left yesterday
      {"hoy", "p", 0},             // leaves today
      {"manana", "p", 1},          // leaves tomorrow: still here
      {"luis", "luis123", 1},      // the "none" leaving date
      {"marta", "marta123", 1},    // leaves in 2099
      {"Admin", "x", 0},           // a USR row that is not exactly "admin": sellers not consulted
      {"ana' OR '1'='1", "x' OR '1'='1", 0},
  };
  // Credentials are compared as plain text: the last pair, which contains quotes, matches nobody.
  for (const Caso& c : casos) {
    TUsuario u;
    u.DatosUsuario().Login = (c.login);
    u.DatosUsuario().Pass = (c.pass);
    EXPECT_EQ(u.LoginUsuario(db_->Query()), c.esperado) << c.login;
    EXPECT_FALSE(u.EsAdministrador()) << c.login;
  }
}

// The login answers 2 when two sellers match, so callers should not take 1 as the only success.
// Either seller may be read first, but the defaults have to be that seller's own.
TEST_F(UsuarioTest, TwoSellersSharingCredentialsReadTheFirstWithItsOwnDefaults) {
  Vendedor("80", "doble", "p", "NULL");
  Vendedor("81", "doble", "p", "NULL");
  // Inserted in the opposite order to the sellers, so that defaults paired by position instead of
  // by code can show up as a mismatch.
  db_->Exec("INSERT INTO VEND_DEFVAL (VENDEDOR_, SERIE_, ALMACEN_) VALUES ('81', 2, 'A2')");
  db_->Exec("INSERT INTO VEND_DEFVAL (VENDEDOR_, SERIE_, ALMACEN_) VALUES ('80', 1, 'A1')");
  TUsuario u;
  u.DatosUsuario().Login = ("doble");
  u.DatosUsuario().Pass = ("p");
  EXPECT_EQ(u.LoginUsuario(db_->Query()), 2);
  const std::string codigo = u.DatosUsuario().Vendedor;
  ASSERT_TRUE(codigo == "80" || codigo == "81");
  EXPECT_EQ(u.GetValoresDefecto().serie, codigo == "80" ? 1 : 2) << "defaults by seller code";
  EXPECT_EQ(u.GetValoresDefecto().almacen, codigo == "80" ? "A1" : "A2");
}

// Here the user object reads and writes the administrator's row without any login or key being
// set. Insert and delete answer 0.
TEST_F(UsuarioTest, AdministratorRowReadAndWritten) {
  TUsuario u;
  u.DatosUsuario().Pass = ("nueva");
  EXPECT_EQ(u.Modificar(db_->Sql()), 1);
  TUsuario leido;
  // A leftover value that the load must replace: the NULL stored for an empty tag comes back as an
  // empty string.
  leido.DatosUsuario().UsrTagId = ("x");
  EXPECT_EQ(leido.Consultar(db_->Query()), 1);
  EXPECT_EQ(leido.DatosUsuario().Pass, "nueva");
  EXPECT_EQ(leido.DatosUsuario().UsrTagId, "") << "empty tag is NULL";
  EXPECT_EQ(leido.Insertar(db_->Sql()), 0);
  EXPECT_EQ(leido.Eliminar(db_->Sql()), 0);

  TUsuario copia;
  // These changes stay in memory. The copy must take them along with the password set earlier,
  // including the nested profile and the defaults.
  u.DatosUsuario().Login = ("l");
  u.DatosUsuario().Vendedor = ("02");
  u.GetPerfil().Datos().Perfil = ("TECNICO");
  u.GetValoresDefecto().serie = 3;
  copia.Copiar(u);
  EXPECT_EQ(copia.DatosUsuario().Login, "l");
  EXPECT_EQ(copia.DatosUsuario().Pass, "nueva");
  EXPECT_EQ(copia.DatosUsuario().Vendedor, "02");
  EXPECT_EQ(copia.GetPerfil().Datos().Perfil, "TECNICO");
  EXPECT_EQ(copia.GetValoresDefecto().serie, 3);
}

}  // namespace
