/*
 * Creates system, company and demo databases on a Firebird server and reads them back through SQL
 * to check their schema, their starting rows and the way existing files are treated. Most tests
 * share one system and one company database made once for the suite, so a test that adds rows to
 * them deletes those rows before it ends; others compare whole tables and would fail on leftovers.
 * Each statement sent through the helpers commits on its own, so the next query sees its effect.
 * Tests that run scripts or replace files work on databases of their own.
 */
#include "erp/erp_databases.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "erp/script_runner.h"
#include "platform/db/ibx.h"
#include "tests/erp/erp_scratch_folder.h"
#include "tests/support/firebird_test_env.h"

namespace fs = std::filesystem;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Every row of a select, each column as text, in a transaction of its own.
Rows Query(TIBDatabase& database, const std::string& sql) {
  TIBTransaction transaction(&database);
  TIBQuery query(&database, &transaction);
  query.SetSQL(sql);
  query.Open();
  Rows rows;
  // A select without rows gives an empty Rows, which is not equal to one row holding an empty
  // text.
  for (; !query.Eof(); query.Next()) {
    std::vector<std::string> row;
    for (int i = 0; i < query.FieldCount(); ++i) row.push_back(query.Fields(i).AsString());
    rows.push_back(row);
  }
  query.Close();
  transaction.Commit();
  return rows;
}

// An open connection to one database file.
class Connection {
 public:
  // The connection opens in the constructor, so a Connection that exists is ready to use, and a
  // temporary one closes at the end of its full expression.
  Connection(const TErpServer& server, const fs::path& file) {
    database_.SetDatabaseName(server.DatabaseName(file));
    database_.SetUserName(server.user);
    database_.SetPassword(server.password);
    database_.Open();
  }

  // The leading :: selects the free function. Without it the name would find this member, which
  // does not take a database.
  Rows Query(const std::string& sql) { return ::Query(database_, sql); }

  // Runs one statement in its own transaction.
  void Execute(const std::string& sql) {
    // A statement the server refuses throws from ExecQuery, so Commit is not reached and the
    // EIBError goes to the caller. The tests for refused rows depend on this.
    TIBTransaction transaction(&database_);
    transaction.StartTransaction();
    TIBSQL statement(&database_, &transaction);
    statement.SetSQL(sql);
    statement.ExecQuery();
    statement.Close();
    transaction.Commit();
  }

 private:
  TIBDatabase database_;
};

// Primary-key columns of every user table, in key order.
std::map<std::string, std::vector<std::string>> PrimaryKeys(Connection& db) {
  std::map<std::string, std::vector<std::string>> keys;
  // The two left joins keep tables that have no primary key, and the RDB$VIEW_BLR condition leaves
  // out views. Sorting by segment position puts the columns of a composite key in key order.
  for (const auto& row : db.Query(
           "SELECT TRIM(R.RDB$RELATION_NAME), TRIM(S.RDB$FIELD_NAME) "
           "FROM RDB$RELATIONS R "
           "LEFT JOIN RDB$RELATION_CONSTRAINTS C ON C.RDB$RELATION_NAME = R.RDB$RELATION_NAME "
           "  AND C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' "
           "LEFT JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = C.RDB$INDEX_NAME "
           "WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 AND R.RDB$VIEW_BLR IS NULL "
           "ORDER BY 1, S.RDB$FIELD_POSITION")) {
    // Indexing the map creates the entry even when the table has no key. Its column name then
    // arrives as empty text and is skipped, so the table stays in the result with an empty list.
    std::vector<std::string>& columns = keys[row[0]];
    if (!row[1].empty()) columns.push_back(row[1]);
  }
  return keys;
}

// The system database and a demo company database, made once for the suite.
class ErpDatabasesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new ErpScratchFolder("erp_databases");
    systemFile_ = folder_->Path() / kSystemDatabaseFile;
    companyFile_ = folder_->Path() / "EMPRESA1.FDB";
    CreateSystemDatabase(folder_->Server(), systemFile_, TExistingFile::kRefuse);
    CreateCompanyDatabase(folder_->Server(), companyFile_, true, TExistingFile::kRefuse);
    // Set last, so if either creation throws the flag stays false and SetUp can tell.
    ready_ = true;
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
    ready_ = false;
  }
  // A fatal assertion here keeps the test body from running against databases that do not exist.
  void SetUp() override { ASSERT_TRUE(ready_) << "the suite's databases were not created"; }
  static const TErpServer& Server() { return folder_->Server(); }

  // These are static because googletest builds a new fixture object for each test, while the
  // databases have to outlive them all.
  static ErpScratchFolder* folder_;
  static bool ready_;
  static fs::path systemFile_;
  static fs::path companyFile_;
};

ErpScratchFolder* ErpDatabasesTest::folder_ = nullptr;
bool ErpDatabasesTest::ready_ = false;
fs::path ErpDatabasesTest::systemFile_;
fs::path ErpDatabasesTest::companyFile_;

TEST_F(ErpDatabasesTest, SystemDatabaseHasItsTablesWithTheirKeys) {
  Connection db(Server(), systemFile_);
  const std::map<std::string, std::vector<std::string>> expected = {
      {"CONEXIONBD", {"ID"}},
      {"CONFIG", {"ID"}},
  };
  // Comparing the whole map also catches an extra table, not just a missing one or a changed key.
  EXPECT_EQ(PrimaryKeys(db), expected);
  EXPECT_EQ(db.Query("SELECT COUNT(*) FROM CONFIG"), Rows{{"0"}});
  EXPECT_EQ(db.Query("SELECT TRIM(RDB$CHARACTER_SET_NAME) FROM RDB$DATABASE"), Rows{{"WIN1252"}});
}

// Every table has a primary key (the business objects find their rows by it; views
// have none); the keys the code relies on most are checked by the tests of those
// objects.
TEST_F(ErpDatabasesTest, EveryCompanyTableHasAPrimaryKey) {
  Connection db(Server(), companyFile_);
  const auto keys = PrimaryKeys(db);
  EXPECT_GT(keys.size(), 30u);
  // Kitchen-order rows share their identifier with their extras and a dish's
  // values are written again on every send: neither table has a unique key.
  const std::set<std::string> sinClave = {"LINEACOMANDA", "VAL_PROP_LINEACOMANDA"};
  // The comparison works both ways: a table without a key must be in the set, and a table in the
  // set must really have no key.
  for (const auto& [table, columns] : keys) EXPECT_EQ(columns.empty(), sinClave.count(table) == 1) << table;
  // The extra parentheses keep the macro from taking the comma inside the braces as an argument
  // separator.
  EXPECT_EQ(keys.at("PERF_PERM"), (std::vector<std::string>{"PERFIL_", "PERMISO_"}));
}

TEST_F(ErpDatabasesTest, WideTablesHoldEveryColumnTheBusinessCodeWrites) {
  Connection db(Server(), companyFile_);
  // These lists are put into a select, so a single missing column makes the server refuse the
  // query, even when the table has no rows.
  const std::string sellerColumns =
      "VENDEDOR_, NOMBRE, COMISION, LOGIN, PASS, PIN, MAGNITUD_, COSTEMO, IMAGEN, TABLACOMISION, "
      "CATEGORIA, NIF, NOMBRE_COMPLETO, DIRECCION, POBLACION, PROVINCIA, CPOSTAL, PAIS, TLFFIJO, "
      "TLFMOVIL, EMAIL, PUESTO, COSTEMO_2, TARIFAMO_1, TARIFAMO_2, MAGNITUD2_, PROVINCIA_, PAIS_, "
      "USRTAGID, DEPARTAMENTO_, GOOGLE_CALENDAR_ID, AVISO_ACCIONES, AVISO_ANTELACION_MIN, "
      "EMAILCC, FECHAALTA, FECHABAJA, CTACONTABLE, PERFIL_, REPARTIDOR";
  std::string seriesColumns =
      "SERIE_, PREFIJO, SUFIJO, RECTIFICATIVA, RETENCIONES, DESCRIPCION, NIF, NOMBRE_FISCAL, "
      "NOMBRE_COMERCIAL, DIRECCION, POBLACION, PROVINCIA, CPOSTAL, EMAIL, WWW, TELEFONO1, "
      "TELEFONO2, FAX, CTACON_VENTAS, CTACON_IVA_REP, CTACON_RETENCIONES, CTACON_COMPRAS, "
      "CTACON_IVA_SOP, CTACON_RETEN_COMPRAS, REG_MERCANTIL, SIGUIENTETICKET, SIGUIENTEFACTURA, "
      "SIGFACTURACOMPRA, SIGALBARANVENTA, SIGALBARANCOMPRA, SIGPEDIDOVENTA, SIGPEDIDOCOMPRA, "
      "SIGPRESUPUESTOVENTA, SIGPRESUPUESTOCOMPRA, SIGPARTEENTRADA, SIGPARTESALIDA, "
      "SIGPARTETRANSFERENCIA, SIGPARTEINVENTARIO, SIGPARTEFABRICACION, SIGMOVIMIENTOCAJA, "
      "SIGNUMCOMANDA, SIGORDENREPARACION, SIGRESERVAHOTEL, INIFACTURAVENTA, INIFACTURACOMPRA, "
      "INIALBARANVENTA, INIALBARANCOMPRA, INIPEDIDOCLI, INIPEDIDOCOM, INIOFERTACLI, "
      "INIOFERTACOM, INIRESERVAHOTEL, FmtRecibo, PrinterFmtRecibo, FmtPagare, PrinterFmtPagare, "
      "FmtReservaHotel, PrinterFmtReservaHotel, FmtCartaBienvenida, PrinterFmtCartaBienvenida, "
      "TASAS, IMPESPECIALES, EAN13, PROVINCIA_, PAIS_, MUNICIPIO_, MUNICIPIO, TAVENOR, "
      "IDDISPOSITIVO, RetSobreTotal, CRITERIOCAJA, TEXTORGPD, ROPO, CONRECARGO";
  // Each kind adds two columns, so the 16 kinds add 32. The first one appends ", FmtAlbaranVenta,
  // PrinterFmtAlbaranVenta".
  for (const char* kind :
       {"AlbaranVenta", "AlbaranCompra", "FacturaVenta", "FacturaCompra", "ParteInventario",
        "ParteSalida", "ParteEntrada", "PedidoProveedor", "PedidoCliente", "PresupuestoVenta",
        "PropuestaCompra", "ParteTransferencia", "FormulaFabricacion", "ParteFabricacion",
        "OrdenReparacion", "UdsClienteArticulo"}) {
    seriesColumns += std::string(", Fmt") + kind + ", PrinterFmt" + kind;
  }
  EXPECT_NO_THROW(db.Query("SELECT " + sellerColumns + " FROM VENDEDOR"));
  EXPECT_NO_THROW(db.Query("SELECT " + seriesColumns + " FROM SERIE"));
}

TEST_F(ErpDatabasesTest, PermissionValuesAreUniquePerProfileAndNeedTheirPermission) {
  Connection db(Server(), companyFile_);
  // The statement is run twice on purpose: the second run has to find the pair through MATCHING
  // and update it, leaving a single row with 15.
  const std::string upsert =
      "UPDATE OR INSERT INTO PERF_PERM (PERFIL_, PERMISO_, VALOR) "
      "VALUES ('TECNICO', 'COSTE', '15') MATCHING (PERFIL_, PERMISO_)";
  db.Execute(upsert);
  db.Execute(upsert);
  EXPECT_EQ(db.Query("SELECT VALOR FROM PERF_PERM WHERE PERFIL_ = 'TECNICO' AND PERMISO_ = 'COSTE'"),
            Rows{{"15"}});
  // A plain insert of the same pair must fail on the key. Its value differs from the stored one,
  // so only the pair can be what collides.
  EXPECT_THROW(db.Execute("INSERT INTO PERF_PERM (PERFIL_, PERMISO_, VALOR) "
                          "VALUES ('TECNICO', 'COSTE', 1)"),
               EIBError);

  // The error of a missing permission names the constraint, which the profile's
  // save recognises to create the permission.
  try {
    db.Execute(
        "UPDATE OR INSERT INTO PERF_PERM (PERFIL_, PERMISO_, VALOR) "
        "VALUES ('TECNICO', 'NUEVO', '1') MATCHING (PERFIL_, PERMISO_)");
    ADD_FAILURE() << "a value for a missing permission was stored";
  } catch (const EIBError& error) {
    EXPECT_NE(error.Message().find("PERF_PERM_PERMISO"), std::string::npos) << error.Message();
  }
  // The seller-list test expects COSTE to read as 0 for this profile, which a leftover row of 15
  // would change.
  db.Execute("DELETE FROM PERF_PERM WHERE PERFIL_ = 'TECNICO' AND PERMISO_ = 'COSTE'");
}

TEST_F(ErpDatabasesTest, SeriesTakeTableDefaultsForWhatAnInsertLeavesOut) {
  Connection db(Server(), companyFile_);
  db.Execute("INSERT INTO SERIE (SERIE_, DESCRIPCION) VALUES (90, 'Prueba')");
  EXPECT_EQ(db.Query("SELECT SIGMOVIMIENTOCAJA, SIGUIENTEFACTURA, INIFACTURAVENTA, "
                     "INIRESERVAHOTEL, CRITERIOCAJA, TAVENOR FROM SERIE WHERE SERIE_ = 90"),
            (Rows{{"1", "1", "1", "1", "N", "N"}}));
  // A default only fills a column that the insert leaves out. An explicit NULL is kept as NULL, so
  // the column's NOT NULL rule has to refuse it, and no row 91 remains to delete.
  EXPECT_THROW(db.Execute("INSERT INTO SERIE (SERIE_, CRITERIOCAJA) VALUES (91, NULL)"), EIBError);
  // Another test compares the complete list of series, so row 90 must not stay.
  db.Execute("DELETE FROM SERIE WHERE SERIE_ = 90");
}

TEST_F(ErpDatabasesTest, UnicodeColumnsAreStoredAsUtf8) {
  Connection db(Server(), companyFile_);
  db.Execute("INSERT INTO SERIE (SERIE_, SUFIJO) VALUES (92, 'é')");
  // The letter takes two bytes in UTF-8 and one in WIN1252, so a length of 2 shows how the column
  // stores it, while the first column shows that it reads back unchanged.
  EXPECT_EQ(db.Query("SELECT SUFIJO, OCTET_LENGTH(SUFIJO) FROM SERIE WHERE SERIE_ = 92"),
            (Rows{{"é", "2"}}));
  db.Execute("DELETE FROM SERIE WHERE SERIE_ = 92");
}

TEST_F(ErpDatabasesTest, DemoDataLetsTheAdministratorAndTheSellersLogIn) {
  Connection db(Server(), companyFile_);
  EXPECT_EQ(db.Query("SELECT LOGIN FROM USR WHERE login = 'admin' AND pass = 'admin'"),
            Rows{{"admin"}});

  // What one demo seller must be able to log in with, and the seller code and profile the log-in
  // must return.
  struct Seller {
    const char* login;
    const char* pass;
    const char* pin;
    const char* code;
    const char* profile;
  };
  const Seller sellers[] = {
      {"ana", "ana123", "1111", "01", "VENTAS"},
      {"luis", "luis123", "2222", "02", "TECNICO"},
      {"marta", "marta123", "3333", "03", "VENTAS"},
      {"jorge", "jorge123", "4444", "04", "VENTAS"},
  };
  // Each seller is looked up by login with password and by login with PIN. The join with PERFIL
  // then has to give exactly one row, which shows that the seller's profile exists.
  for (const Seller& s : sellers) {
    const std::string login = std::string("'") + s.login + "'";
    EXPECT_EQ(db.Query("SELECT VENDEDOR_, PERFIL_ FROM VENDEDOR WHERE login = " + login +
                       " AND pass = '" + s.pass + "'"),
              (Rows{{s.code, s.profile}}))
        << s.login;
    EXPECT_EQ(db.Query("SELECT VENDEDOR_ FROM VENDEDOR WHERE login = " + login + " AND pin = '" +
                       s.pin + "'"),
              Rows{{s.code}})
        << s.login;
    EXPECT_EQ(db.Query("SELECT COUNT(*) FROM VENDEDOR V JOIN PERFIL P "
                       "ON P.PERFIL_ = V.PERFIL_ WHERE V.LOGIN = " + login),
              Rows{{"1"}})
        << s.login;
  }
  // The default series found here is one of the two that the demo data defines.
  EXPECT_EQ(db.Query("SELECT DV.SERIE_ FROM VEND_DEFVAL DV JOIN VENDEDOR V "
                     "ON V.VENDEDOR_ = DV.VENDEDOR_ WHERE V.LOGIN = 'luis'"),
            Rows{{"2"}});
}

TEST_F(ErpDatabasesTest, DemoSellerListLeavesOutWhoHasLeftAndCarriesTheRights) {
  Connection db(Server(), companyFile_);
  // Each left join picks one permission of the seller's profile, and COALESCE turns a missing row
  // into 0, so a seller without a right is still listed. The date condition accepts no leaving
  // date, a future one, or 12/30/1899, which is day zero of a Delphi TDateTime and so stands for
  // an empty date.
  Rows rows = db.Query(
      "SELECT V.VENDEDOR_, COALESCE(A.VALOR, 0), COALESCE(C.VALOR, 0), COALESCE(U.VALOR, 0), "
      "COALESCE(R.VALOR, 0) "
      "FROM VENDEDOR V "
      "LEFT JOIN PERF_PERM A ON V.PERFIL_ = A.PERFIL_ AND A.PERMISO_ = 'ARTICULO' "
      "LEFT JOIN PERF_PERM C ON V.PERFIL_ = C.PERFIL_ AND C.PERMISO_ = 'COSTE' "
      "LEFT JOIN PERF_PERM U ON V.PERFIL_ = U.PERFIL_ AND U.PERMISO_ = 'ACTUALIZAR' "
      "LEFT JOIN PERF_PERM R ON V.PERFIL_ = R.PERFIL_ AND R.PERMISO_ = 'ORDEN_REP' "
      "WHERE V.VENDEDOR_ <> '' "
      "AND (FECHABAJA IS NULL OR FECHABAJA = '12/30/1899' OR FECHABAJA > CAST('Now' AS DATE)) "
      "ORDER BY 1");
  // After the code, the columns are ARTICULO, COSTE, ACTUALIZAR and ORDEN_REP. Seller 02 has the
  // TECNICO profile, hence 1 for articles and 15 for repair orders, where the VENTAS sellers have
  // 15 and 0. Seller 04 can log in but is missing here because of the leaving date.
  EXPECT_EQ(rows, (Rows{{"01", "15", "0", "1", "0"},
                        {"02", "1", "0", "0", "15"},
                        {"03", "15", "0", "1", "0"}}));

  // Every permission the seller list asks for exists, and the administrator's
  // profile grants each one.
  EXPECT_EQ(db.Query("SELECT COUNT(*) FROM PERMISO WHERE PERMISO_ IN ('ARTICULO', 'COSTE', "
                     "'CLIENTE', 'DOC_VENTA', 'DOC_STOCK', 'VENCIM', 'TARIFA_CLI', 'LIN_NEGAT', "
                     "'CUOT_CONT', 'CRM', 'ACC_ALL', 'ACC_DPTO', 'ACC', 'ACC_VALIDA', 'ORDEN_REP', "
                     "'TRABAJ_REP', 'OBJETO_REP', 'PRE_VENTA', 'PED_VENTA', 'ALB_VENTA', "
                     "'FAC_VENTA', 'TRS_STOCK', 'INV_STOCK', 'FAB_STOCK', 'PROCESO', 'FICH_DOCS', "
                     "'ACTUALIZAR')"),
            Rows{{"27"}});
  // A profile holds a permission at most once, so the join cannot count one twice. Equal counts
  // therefore mean that no permission is left without a value above 0 for ADM.
  EXPECT_EQ(db.Query("SELECT COUNT(*) FROM PERMISO P JOIN PERF_PERM PP "
                     "ON PP.PERMISO_ = P.PERMISO_ AND PP.PERFIL_ = 'ADM' AND PP.VALOR > 0"),
            db.Query("SELECT COUNT(*) FROM PERMISO"));
}

TEST_F(ErpDatabasesTest, DemoDataHoldsVersionSeriesPlacesAndSettings) {
  Connection db(Server(), companyFile_);
  Rows version = db.Query("SELECT V_MAYOR, V_MENOR, V_RELEASE, V_COMPILACION FROM APP_VERSION");
  // This has to be fatal, because the loop below reads the first row.
  ASSERT_EQ(version.size(), 1u);
  std::vector<int> parts;
  for (const std::string& part : version[0]) parts.push_back(std::stoi(part));
  EXPECT_GE(parts, (std::vector<int>{9, 0, 5, 1}));

  // The whole table is compared, so a series left behind by another test would make this fail.
  EXPECT_EQ(db.Query("SELECT SERIE_, DESCRIPCION, SIGUIENTEFACTURA, INIFACTURAVENTA, "
                     "SIGALBARANVENTA, INIALBARANVENTA FROM SERIE ORDER BY SERIE_"),
            (Rows{{"1", "Serie general", "15", "1", "42", "1"},
                  {"2", "Serie taller", "1", "1000", "1", "500"}}));

  EXPECT_EQ(db.Query("SELECT PAIS, ISO3166_2 FROM PAIS WHERE PAIS_ = 724"),
            (Rows{{"España", "ES"}}));
  // The join also checks that the province points at an existing region, and the accented names
  // show that the demo texts keep their characters.
  EXPECT_EQ(db.Query("SELECT P.PROVINCIA, A.AUTONOMIA FROM PROVINCIA P JOIN AUTONOMIA A "
                     "ON A.AUTONOMIA_ = P.AUTONOMIA_ WHERE P.PAIS_ = 724 AND P.PROVINCIA_ = 29"),
            (Rows{{"Málaga", "Andalucía"}}));
  EXPECT_EQ(db.Query("SELECT OPTIONVALUE FROM CONFIG WHERE SECTION = 'General' "
                     "AND OPTIONNAME = 'NDecimales'"),
            Rows{{"2"}});
  EXPECT_EQ(db.Query("SELECT MAGNITUD_, SEXAGESIMAL, PORCAJAS FROM MAGNITUD ORDER BY 1"),
            (Rows{{"CJ", "N", "S"}, {"HR", "S", "N"}, {"UD", "N", "N"}}));
  EXPECT_EQ(db.Query("SELECT COUNT(*) FROM DEPARTAMENTO"), Rows{{"2"}});
}

TEST_F(ErpDatabasesTest, RegisteredCompaniesPointAtTheirFilesInListOrder) {
  const TErpServer& server = Server();
  const fs::path second = folder_->Path() / "OTRA.FDB";
  // The fields are description, file, order and prefix. The first company gets order 5 and no
  // prefix, the second order 2 and prefix 40. OTRA.FDB is never created here: registering records
  // a path and does not need the file.
  int first = RegisterCompany(server, systemFile_, {"EMPRESA UNO", companyFile_, 5, std::nullopt});
  int other = RegisterCompany(server, systemFile_, {"EMPRESA DOS", second, 2, 40});
  EXPECT_NE(first, other);

  Connection db(server, systemFile_);
  // Order 2 comes before order 5, so the company registered last is listed first. The one
  // registered without a prefix gets its own ID as prefix.
  const Rows expected = {
      {std::to_string(other), "EMPRESA DOS", server.host, std::to_string(server.port),
       second.string(), "40", "2"},
      {std::to_string(first), "EMPRESA UNO", server.host, std::to_string(server.port),
       companyFile_.string(), std::to_string(first), "5"},
  };
  const std::string select =
      "SELECT ID, DESCRIPCION, IP, PORT, PATH, PREFIJOCFG, ORDEN FROM CONEXIONBD ORDER BY ORDEN";
  EXPECT_EQ(db.Query(select), expected);

  // Registering a file again updates its entry, keeping its ID and what is not given.
  EXPECT_EQ(RegisterCompany(server, systemFile_, {"EMPRESA 1", companyFile_, std::nullopt,
                                                  std::nullopt}),
            first);
  // The updated entry is still second because its order of 5 was kept. A repeated registration
  // that added an entry would show up as a third row.
  Rows again = db.Query(select);
  ASSERT_EQ(again.size(), 2u);
  EXPECT_EQ(again[1][1], "EMPRESA 1");
  EXPECT_EQ(again[1][6], "5");

  // Without an order a new entry goes last.
  int third = RegisterCompany(server, systemFile_,
                              {"EMPRESA TRES", folder_->Path() / "TRES.FDB", std::nullopt,
                               std::nullopt});
  // The highest order so far is 5, so the new entry gets 6.
  EXPECT_EQ(db.Query("SELECT ORDEN FROM CONEXIONBD WHERE ID = " + std::to_string(third)),
            Rows{{"6"}});

  // An empty description is refused even though the file is already registered.
  EXPECT_THROW(RegisterCompany(server, systemFile_, {"", second, 1, 1}), EErpDbError);
  // Empties the shared table, so that no other test finds these companies.
  db.Execute("DELETE FROM CONEXIONBD");
}

TEST_F(ErpDatabasesTest, ScriptRunnerRunsTriggersProceduresAndTrickyTexts) {
  // The scripts create tables, so they run in a database of their own and leave the suite's two
  // untouched.
  TScratchDatabase scratch("erp_script");
  TIBDatabase& database = scratch.Database();
  // SET TERM is an instruction to the script runner, not SQL for the server: it lets the trigger
  // and procedure bodies contain semicolons. The inserts carry semicolons, dashes and a colon
  // inside quotes, plus a semicolon inside a comment, none of which may end a statement, start a
  // comment or be taken as a parameter.
  RunSqlScript(database,
               "CREATE TABLE NOTA (ID INTEGER NOT NULL PRIMARY KEY, TEXTO VARCHAR(100));\n"
               "CREATE SEQUENCE GEN_NOTA;\n"
               "SET TERM ^ ;\n"
               "CREATE TRIGGER NOTA_BI FOR NOTA BEFORE INSERT AS\n"
               "BEGIN\n"
               "  IF (NEW.ID IS NULL) THEN NEW.ID = NEXT VALUE FOR GEN_NOTA;\n"
               "END^\n"
               "CREATE PROCEDURE CUENTA_NOTAS RETURNS (N INTEGER) AS\n"
               "BEGIN\n"
               "  SELECT COUNT(*) FROM NOTA INTO :N; -- ; inside a body\n"
               "  SUSPEND;\n"
               "END^\n"
               "SET TERM ; ^\n"
               "INSERT INTO NOTA (TEXTO) VALUES ('uno; con punto y coma');\n"
               "/* ; */ INSERT INTO NOTA (TEXTO) VALUES ('dos -- no es comentario');\n"
               "INSERT INTO NOTA (TEXTO) VALUES ('tres: :NOPARAM ''citado''');\n");
  // The inserts give no ID, so the values 1 to 3 also prove that the trigger was created whole and
  // fires.
  EXPECT_EQ(Query(database, "SELECT ID, TEXTO FROM NOTA ORDER BY ID"),
            (Rows{{"1", "uno; con punto y coma"},
                  {"2", "dos -- no es comentario"},
                  {"3", "tres: :NOPARAM 'citado'"}}));
  EXPECT_EQ(Query(database, "SELECT N FROM CUENTA_NOTAS"), Rows{{"3"}});

  // A failing statement names its line and takes the DML batch it belongs to with
  // it; the DDL before it stays.
  try {
    RunSqlScript(database,
                 "CREATE TABLE OTRA (X INTEGER);\n"
                 "INSERT INTO OTRA VALUES (1);\n"
                 "\n"
                 "INSERT INTO NO_EXISTE VALUES (1);\n");
    ADD_FAILURE() << "a script with a failing statement ran";
  } catch (const EIBError& error) {
    EXPECT_NE(error.Message().find("line 4"), std::string::npos) << error.Message();
    EXPECT_NE(error.Message().find("NO_EXISTE"), std::string::npos) << error.Message();
  }
  // The query works, so the table was kept, and it counts 0 because the earlier insert was undone
  // together with the failing one.
  EXPECT_EQ(Query(database, "SELECT COUNT(*) FROM OTRA"), Rows{{"0"}});
}

TEST_F(ErpDatabasesTest, CreatingInAFolderTheServerCannotWriteSaysWhy) {
  // The parent folder is never made, so the creation has to fail. Only EErpDbError is caught, so a
  // bare database error would escape and fail the test.
  const fs::path file = folder_->Path() / "no-such-folder" / kSystemDatabaseFile;
  try {
    CreateSystemDatabase(Server(), file, TExistingFile::kRefuse);
    ADD_FAILURE() << "created a database in a missing folder";
  } catch (const EErpDbError& error) {
    EXPECT_NE(std::string(error.what()).find("writable by the firebird user"), std::string::npos)
        << error.what();
  }
}

TEST_F(ErpDatabasesTest, DemoRefusesExistingFilesUnlessAskedToReplaceThem) {
  // CreateDemo uses fixed file names and this test replaces them, so it needs a folder apart from
  // the suite's.
  ErpScratchFolder demo("erp_demo");
  const TErpServer& server = demo.Server();
  const fs::path systemFile = demo.Path() / kSystemDatabaseFile;
  CreateDemo(server, demo.Path(), TExistingFile::kRefuse);

  // Each call opens its own connection and closes it on return, so none is left open when the
  // files are replaced later.
  auto entries = [&] {
    Connection db(server, systemFile);
    return db.Query("SELECT DESCRIPCION, PATH, ORDEN FROM CONEXIONBD ORDER BY ORDEN");
  };
  const Rows expected = {
      {"EMPRESA DEMO", (demo.Path() / "EMPRESA1.FDB").string(), "1"},
      {"EMPRESA PRUEBAS", (demo.Path() / "EMPRESA2.FDB").string(), "2"},
  };
  EXPECT_EQ(entries(), expected);
  for (const char* company : {"EMPRESA1.FDB", "EMPRESA2.FDB"}) {
    Connection db(server, demo.Path() / company);
    EXPECT_EQ(db.Query("SELECT COUNT(*) FROM USR WHERE LOGIN = 'admin'"), Rows{{"1"}});
  }

  // A mark that only survives when the file is kept.
  Connection(server, demo.Path() / "EMPRESA2.FDB")
      .Execute("INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('X', 'Y', 'Z')");
  try {
    CreateDemo(server, demo.Path(), TExistingFile::kRefuse);
    ADD_FAILURE() << "existing demo files were overwritten";
  } catch (const EDatabaseExists& error) {
    // The message has to name the file that is in the way. The check after it shows that the
    // refusal came before anything in that database was lost.
    EXPECT_NE(std::string(error.what()).find("EMPRESA2.FDB"), std::string::npos) << error.what();
  }
  EXPECT_EQ(Connection(server, demo.Path() / "EMPRESA2.FDB")
                .Query("SELECT COUNT(*) FROM CONFIG WHERE SECTION = 'X'"),
            Rows{{"1"}});

  CreateDemo(server, demo.Path(), TExistingFile::kReplace);
  // The list has the same two entries as before and not four, so the system database was made anew
  // along with the companies.
  EXPECT_EQ(entries(), expected);
  // The mark is gone, which shows that the file was created again and not merely refilled.
  EXPECT_EQ(Connection(server, demo.Path() / "EMPRESA2.FDB")
                .Query("SELECT COUNT(*) FROM CONFIG WHERE SECTION = 'X'"),
            Rows{{"0"}});

  // A single database is refused or replaced the same way.
  EXPECT_THROW(CreateSystemDatabase(server, systemFile, TExistingFile::kRefuse), EDatabaseExists);
  CreateSystemDatabase(server, systemFile, TExistingFile::kReplace);
  // A replaced system database starts without companies, since it was CreateDemo that had
  // registered them.
  EXPECT_EQ(entries(), Rows{});
}

}  // namespace
