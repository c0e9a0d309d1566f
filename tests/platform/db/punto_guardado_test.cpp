// The savepoint scope and the duplicate a key refuses: what a refused part of a
// unit of work leaves (nothing), what the unit keeps (everything else), and how the
// refusal is told from other errors by the engine's code and the constraint name.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/db/ambito_punto_guardado.h"
#include "platform/db/clave_unica.h"
#include "platform/db/espera_bloqueo.h"
#include "tests/platform/db/db_test_fixture.h"

namespace {

class PuntoGuardadoTest : public DbTest {
 protected:
  static void SetUpTestSuite() {
    SetUpSuite({
        "CREATE TABLE FICHA (ID INTEGER NOT NULL, NOMBRE VARCHAR(20), CONSTRAINT PK_FICHA PRIMARY KEY (ID))",
        "CREATE UNIQUE INDEX UX_FICHA_NOMBRE ON FICHA (NOMBRE)",
        "CREATE TABLE LINEA (ID INTEGER NOT NULL, FICHA INTEGER, NUM INTEGER NOT NULL, "
        "PRIMARY KEY (ID), UNIQUE (FICHA, NUM), CONSTRAINT FK_LINEA_FICHA FOREIGN KEY (FICHA) REFERENCES FICHA (ID), "
        "CONSTRAINT CK_LINEA_NUM CHECK (NUM >= 0))",
    });
  }
  void TearDown() override {
    tr_.reset();
    Exec("DELETE FROM LINEA");
    Exec("DELETE FROM FICHA");
  }

  void Insertar(TIBTransaction& tr, int id, const std::string& nombre) {
    TIBSQL s(&Db(), &tr);
    s.SetSQL("INSERT INTO FICHA (ID, NOMBRE) VALUES (:ID, :NOMBRE)");
    s.ParamByName("ID").SetAsInteger(id);
    s.ParamByName("NOMBRE").SetAsString(nombre);
    s.ExecQuery();
  }
  // The stored rows, as a committed reader sees them.
  std::vector<std::string> Guardadas() {
    TIBTransaction tr(&Db());
    TIBQuery q(&Db(), &tr);
    q.SQL().SetText("SELECT ID || ':' || NOMBRE FROM FICHA ORDER BY ID");
    std::vector<std::string> filas;
    for (q.Open(); !q.Eof(); q.Next()) filas.push_back(q.Fields(0).AsString());
    return filas;
  }
  // The error of `sql`, run in the test's transaction.
  EIBError Error(const std::string& sql) {
    TIBSQL s(&Db(), tr_.get());
    s.SetSQL(sql);
    try {
      s.ExecQuery();
    } catch (const EIBError& e) {
      return e;
    }
    ADD_FAILURE() << "no error: " << sql;
    return EIBError("none");
  }
};

TEST_F(PuntoGuardadoTest, ARefusedDuplicateIsCaughtAndTheUnitGoesOn) {
  Insertar(*tr_, 1, "primera");
  try {
    TAmbitoPuntoGuardado p(*tr_);
    Insertar(*tr_, 2, "intento");   // written, then undone with the refused part
    Insertar(*tr_, 1, "duplicada");
    p.Liberar();
    FAIL() << "the duplicate was stored";
  } catch (const EIBError& e) {
    EXPECT_TRUE(EsClaveDuplicada(e, "PK_FICHA")) << e.what();
  }
  Insertar(*tr_, 3, "tras");
  tr_->Commit();
  EXPECT_EQ(Guardadas(), (std::vector<std::string>{"1:primera", "3:tras"}));
}

TEST_F(PuntoGuardadoTest, AScopeThatSucceedsIsReleasedAndCommitsWithTheUnit) {
  {
    TAmbitoPuntoGuardado p(*tr_);
    Insertar(*tr_, 1, "una");
    p.Liberar();
  }
  // Released: a later failure of another scope does not undo it.
  try {
    TAmbitoPuntoGuardado p(*tr_);
    Insertar(*tr_, 1, "otra");
  } catch (const EIBError&) {
  }
  tr_->Commit();
  EXPECT_EQ(Guardadas(), (std::vector<std::string>{"1:una"}));
}

TEST_F(PuntoGuardadoTest, ScopesNest) {
  Insertar(*tr_, 1, "fuera");
  {
    TAmbitoPuntoGuardado exterior(*tr_);
    Insertar(*tr_, 2, "exterior");
    try {
      TAmbitoPuntoGuardado interior(*tr_);
      Insertar(*tr_, 3, "interior");
      Insertar(*tr_, 2, "duplicada");
      interior.Liberar();
    } catch (const EIBError& e) {
      EXPECT_TRUE(EsClaveDuplicada(e, "PK_FICHA"));
    }
    {
      TAmbitoPuntoGuardado interior(*tr_);
      Insertar(*tr_, 4, "interior");
      interior.Liberar();
    }
    exterior.Liberar();
  }
  try {
    TAmbitoPuntoGuardado exterior(*tr_);
    {
      TAmbitoPuntoGuardado interior(*tr_);
      Insertar(*tr_, 5, "perdida");
      interior.Liberar();  // released into the outer scope, which then fails
    }
    Insertar(*tr_, 1, "duplicada");
    exterior.Liberar();
  } catch (const EIBError&) {
  }
  tr_->Commit();
  EXPECT_EQ(Guardadas(), (std::vector<std::string>{"1:fuera", "2:exterior", "4:interior"}));
}

// A part whose savepoint is gone (released with an earlier one) cannot be undone
// alone: the whole unit is undone rather than committing the part's rows.
TEST_F(PuntoGuardadoTest, APartThatCannotBeUndoneAloneUndoesTheWholeUnit) {
  Insertar(*tr_, 1, "antes");
  tr_->SetSavepoint("ANTERIOR");
  try {
    TAmbitoPuntoGuardado p(*tr_);
    Insertar(*tr_, 2, "parte");
    TIBSQL liberar(&Db(), tr_.get());
    liberar.SetSQL("RELEASE SAVEPOINT ANTERIOR");  // takes the scope's savepoint with it
    liberar.ExecQuery();
    Insertar(*tr_, 1, "duplicada");
    p.Liberar();
  } catch (const EIBError& e) {
    EXPECT_TRUE(EsClaveDuplicada(e, "PK_FICHA")) << e.what();
  }
  EXPECT_FALSE(tr_->InTransaction());
  EXPECT_ANY_THROW(Insertar(*tr_, 3, "tras"));
  EXPECT_EQ(Guardadas(), std::vector<std::string>{});
}

TEST_F(PuntoGuardadoTest, AScopeNeedsAnActiveTransaction) {
  tr_->Commit();
  EXPECT_THROW(TAmbitoPuntoGuardado p(*tr_), EIBError);
}

// Each violation names its constraint; only a duplicate of that constraint is one.
TEST_F(PuntoGuardadoTest, TheErrorCarriesTheViolatedConstraint) {
  Insertar(*tr_, 1, "uno");
  Exec("INSERT INTO FICHA (ID, NOMBRE) VALUES (9, 'nueve')");
  struct Caso {
    const char* sql;
    const char* restriccion;  // as the engine names it
    bool duplicada;
  };
  const Caso casos[] = {
      {"INSERT INTO FICHA (ID, NOMBRE) VALUES (1, 'otro')", "PK_FICHA", true},
      {"INSERT INTO FICHA (ID, NOMBRE) VALUES (2, 'uno')", "UX_FICHA_NOMBRE", true},
      {"INSERT INTO LINEA (ID, FICHA, NUM) VALUES (1, 7, 1)", "FK_LINEA_FICHA", false},
      {"INSERT INTO LINEA (ID, FICHA, NUM) VALUES (1, 1, -1)", "CK_LINEA_NUM", false},
      {"INSERT INTO FICHA (ID, NOMBRE) VALUES (NULL, 'x')", "", false},
  };
  for (const Caso& c : casos) {
    const EIBError e = Error(c.sql);
    EXPECT_EQ(e.ConstraintName(), c.restriccion) << c.sql;
    EXPECT_EQ(EsClaveDuplicada(e, c.restriccion), c.duplicada) << c.sql;
    EXPECT_FALSE(EsClaveDuplicada(e, "OTRA")) << c.sql;
  }
  // The names the system tables hold are padded; the comparison ignores it. A
  // stem is enough (each ERP database names its keys around the ERP's stem), an
  // empty one never is.
  const EIBError clave = Error("INSERT INTO FICHA (ID) VALUES (9)");
  for (const char* parte : {"PK_FICHA       ", "PK_FIC", "K_FICHA", "FICHA"})
    EXPECT_TRUE(EsClaveDuplicada(clave, parte)) << parte;
  for (const char* parte : {"PK_FICHAS", "UX_FICHA", "", "   "}) EXPECT_FALSE(EsClaveDuplicada(clave, parte)) << parte;
}

// Another transaction's insert, not yet committed, refuses the same key at once
// (the transactions do not wait), and the refusal is the same duplicate.
TEST_F(PuntoGuardadoTest, AConcurrentUncommittedKeyIsADuplicate) {
  TIBTransaction otra(&Db());
  otra.StartTransaction();
  Insertar(otra, 5, "otra");
  try {
    Insertar(*tr_, 5, "esta");
    FAIL() << "both transactions stored key 5";
  } catch (const EIBError& e) {
    EXPECT_TRUE(EsClaveDuplicada(e, "PK_FICHA")) << e.what();
  }
  otra.Commit();
}

TEST_F(PuntoGuardadoTest, TheKeysOfATableAreFoundByTheirColumns) {
  TIBQuery q(&Db(), tr_.get());
  EXPECT_EQ(NombresDeClave(q, "FICHA", {"ID"}), std::vector<std::string>{"PK_FICHA"});
  EXPECT_EQ(NombresDeClave(q, "FICHA", {"NOMBRE"}), std::vector<std::string>{"UX_FICHA_NOMBRE"});
  // An unnamed unique constraint has the engine's name; the columns decide.
  const std::vector<std::string> linea = NombresDeClave(q, "LINEA", {"FICHA", "NUM"});
  ASSERT_EQ(linea.size(), 1u);
  EXPECT_EQ(linea[0].rfind("INTEG_", 0), 0u) << linea[0];
  EXPECT_TRUE(NombresDeClave(q, "LINEA", {"NUM", "FICHA"}).empty());
  EXPECT_TRUE(NombresDeClave(q, "LINEA", {"FICHA"}).empty());
  EXPECT_TRUE(NombresDeClave(q, "NINGUNA", {"ID"}).empty());
}

// A lookup by a text longer than the column it meets finds nothing, in every
// kind of read and also when it locks; a write of such a text still fails with
// the server's truncation.
TEST_F(PuntoGuardadoTest, ALookupByATextLongerThanItsColumnFindsNothing) {
  Insertar(*tr_, 1, "uno");
  const std::string largo(21, 'u');
  for (const char* sql : {"SELECT ID FROM FICHA WHERE NOMBRE = :N", "SELECT ID FROM FICHA WHERE NOMBRE = :N WITH LOCK"}) {
    SCOPED_TRACE(sql);
    TIBQuery q(&Db(), tr_.get());
    q.SQL().SetText(sql);
    q.ParamByName("N").SetAsString(largo);
    q.Open();
    EXPECT_TRUE(q.Eof());
    q.Close();
    TIBSQL f(&Db(), tr_.get());
    f.SetSQL(sql);
    f.ParamByName("N").SetAsString(largo);
    f.ExecQuery();
    EXPECT_TRUE(f.Eof());
    // The same statement with a text that fits finds its row.
    f.Close();
    f.ParamByName("N").SetAsString("uno");
    f.ExecQuery();
    EXPECT_FALSE(f.Eof());
    f.Close();
  }
  for (const char* sql : {"INSERT INTO FICHA (ID, NOMBRE) VALUES (2, :N)", "UPDATE FICHA SET NOMBRE = :N"}) {
    TIBSQL s(&Db(), tr_.get());
    s.SetSQL(sql);
    s.ParamByName("N").SetAsString(largo);
    try {
      s.ExecQuery();
      ADD_FAILURE() << "stored: " << sql;
    } catch (const EIBError& e) {
      EXPECT_NE(std::string(e.what()).find("truncation"), std::string::npos) << e.what();
    }
  }
}

// A lock another transaction holds: no wait fails at once, a wait that runs out
// fails with the conflict, a wait long enough gets the lock once the holder ends.
TEST_F(PuntoGuardadoTest, ALockIsWaitedForAtMostTheWait) {
  Insertar(*tr_, 1, "uno");
  tr_->Commit();
  TIBTransaction titular(&Db());
  titular.StartTransaction();
  const auto bloquear = [&](TIBTransaction& tr) {
    TIBSQL s(&Db(), &tr);
    s.SetSQL("SELECT ID FROM FICHA WHERE ID = 1 WITH LOCK");
    s.ExecQuery();
    s.Close();
  };
  bloquear(titular);
  TIBTransaction espera(&Db());
  espera.StartTransaction();
  for (const int ms : {0, 30}) {
    try {
      EsperarBloqueo(std::chrono::milliseconds(ms), [&] { bloquear(espera); });
      ADD_FAILURE() << "locked while held, waiting " << ms << " ms";
    } catch (const EIBError& e) {
      EXPECT_TRUE(EsConflictoDeBloqueo(e)) << e.what();
    }
  }
  std::atomic<bool> terminado{false};
  std::thread fin([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    terminado = true;
    titular.Commit();
  });
  EXPECT_NO_THROW(EsperarBloqueo(std::chrono::minutes(1), [&] { bloquear(espera); }));
  EXPECT_TRUE(terminado) << "the lock was had before its holder ended";
  fin.join();
  // Any other error is not waited for.
  EXPECT_THROW(EsperarBloqueo(std::chrono::minutes(1), [&] {
                 TIBSQL s(&Db(), &espera);
                 s.SetSQL("SELECT NO_HAY FROM FICHA");
                 s.ExecQuery();
               }),
               EIBError);
  espera.Rollback();
}

}  // namespace
