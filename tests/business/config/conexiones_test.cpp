/*
 * Checks the stored database connections: the form in which paths are held, the name used to open
 * a database, the ordered list with its lookup and logos, and the writes of a single connection.
 * One scratch database with a CONEXIONBD table serves the whole suite. Each fixture test inserts
 * its rows and reads them inside one transaction that is rolled back at the end, so the next test
 * finds the table empty. The path and name tests need no database.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "business/config/conjunto_conexiones.h"
#include "erp/erp_databases.h"
#include "tests/support/firebird_test_env.h"

namespace {

// A 1x1 24-bit bitmap.
std::string BitmapDeUnPixel() {
  // The 58 bytes are 54 of headers and one pixel row. A 24-bit pixel takes 3 bytes and bitmap rows
  // are padded to a multiple of 4, so the last byte stays zero.
  std::string b(58, '\0');
  // Writes the lowest byte first, as the bitmap format requires: 58 at offset 2 becomes 3A 00 00
  // 00.
  auto put32 = [&b](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, 58);   // file size
  put32(10, 54);  // pixel offset
  put32(14, 40);  // header size
  put32(18, 1);   // width
  put32(22, 1);   // height
  b[26] = 1;      // planes
  b[28] = 24;     // bits per pixel
  b[54] = '\x10';
  b[55] = '\x20';
  b[56] = '\x30';
  return b;
}

// A system database of its own, with CONEXIONBD rows written by the test.
class ConexionesTest : public ::testing::Test {
 protected:
  // The table is committed here because the tests work in transactions of their own, which would
  // not see it otherwise.
  static void SetUpTestSuite() {
    db_ = new TScratchDatabase("conexiones");
    TIBTransaction tr(&db_->Database());
    tr.StartTransaction();
    TIBSQL sql(&db_->Database(), &tr);
    sql.SQL().SetText(
        "CREATE TABLE CONEXIONBD (ID INTEGER NOT NULL PRIMARY KEY, DESCRIPCION VARCHAR(100), IP VARCHAR(40), "
        "PORT INTEGER, PATH VARCHAR(255), PREFIJOCFG INTEGER, LOGOEMPRESA BLOB SUB_TYPE 0, ORDEN INTEGER)");
    sql.ExecQuery();
    tr.Commit();
  }
  static void TearDownTestSuite() { delete db_; }
  void SetUp() override {
    // Query and statement share one transaction, so a load sees the rows that Fila has inserted
    // but nobody has committed.
    tr_.SetDefaultDatabase(&db_->Database());
    tr_.StartTransaction();
    query_.SetDatabase(&db_->Database());
    query_.SetTransaction(&tr_);
    sql_.SetDatabase(&db_->Database());
    sql_.SetTransaction(&tr_);
  }
  void TearDown() override { tr_.Rollback(); }

  // The id is also stored as PREFIJOCFG, and the port is fixed at 3051, which differs from the
  // 3050 a cleared connection shows.
  void Fila(int id, const std::string& descripcion, const std::string& ip, const std::string& path, int orden,
            const std::string& logo = "") {
    sql_.SQL().SetText(
        "INSERT INTO CONEXIONBD (ID, DESCRIPCION, IP, PORT, PATH, PREFIJOCFG, LOGOEMPRESA, ORDEN) "
        "VALUES (:ID, :D, :IP, 3051, :PATH, :ID, :LOGO, :ORDEN)");
    sql_.ParamByName("ID").SetAsInteger(id);
    sql_.ParamByName("D").SetAsString(descripcion);
    sql_.ParamByName("IP").SetAsString(ip);
    sql_.ParamByName("PATH").SetAsString(path);
    // An empty logo is stored as NULL and not as a blob of length zero.
    logo.empty() ? sql_.ParamByName("LOGO").Clear() : sql_.ParamByName("LOGO").SetAsBlob(logo);
    sql_.ParamByName("ORDEN").SetAsInteger(orden);
    sql_.ExecQuery();
    sql_.Close();
  }

  static TScratchDatabase* db_;
  TIBTransaction tr_;
  TIBQuery query_;
  TIBSQL sql_;
};
TScratchDatabase* ConexionesTest::db_ = nullptr;

TEST(ConexionBD, PathsAreHeldInNormalForm) {
  // The C++ literals double each backslash. The third case really holds four between a and b:
  // SetPath leaves two and GetPath one. Surrounding quotes are dropped, and a path with forward
  // slashes comes back as it was.
  struct Caso { const char* guardada; const char* normal; } casos[] = {
      {"\"D:\\\\Datos\\\\EMPRESA1.FDB\"", "D:\\Datos\\EMPRESA1.FDB"},
      {"\\\\servidor\\datos\\E.FDB", "\\servidor\\datos\\E.FDB"},
      {"a\\\\\\\\b", "a\\b"},  // halved when set and again when read
      {"/var/lib/erp/E1.FDB", "/var/lib/erp/E1.FDB"},
  };
  for (const auto& c : casos) {
    TConexionBD conexion;
    conexion.SetPath(c.guardada);
    EXPECT_EQ(conexion.GetPath(), c.normal) << c.guardada;
  }
}

TEST(ConexionBD, OpensByServerAndPathOrByPathAlone) {
  struct Caso { const char* ip; const char* esperado; } casos[] = {
      {"10.0.0.5", "10.0.0.5:D:\\Datos\\E1.FDB"},
      {"0.0.0.0", "D:\\Datos\\E1.FDB"},
      {"", "D:\\Datos\\E1.FDB"},
  };
  for (const auto& c : casos) {
    TConexionBD conexion;
    conexion.Datos().IP = (c.ip);
    conexion.Datos().Port = (3051);
    conexion.SetPath("D:\\Datos\\E1.FDB");
    EXPECT_EQ(conexion.NombreConexion(), c.esperado) << c.ip;
  }
}

TEST_F(ConexionesTest, ListLoadsInOrderAndStartsAfresh) {
  TConjuntoConexiones lista;
  EXPECT_EQ(lista.Cargar(query_), 0);
  EXPECT_EQ(lista.GetCount(), 0);

  // Ids and order numbers disagree on purpose: id 1 has order 3 and must come out at index 2. A
  // list sorted by id would start with TERCERA.
  Fila(1, "TERCERA", "127.0.0.1", "/d/3.FDB", 3);
  Fila(2, "PRIMERA", "0.0.0.0", "\"/d/1.FDB\"", 1);
  Fila(3, "SEGUNDA", "", "/d/2.FDB", 2);
  EXPECT_EQ(lista.Cargar(query_), 3);
  EXPECT_EQ(lista.Cargar(query_), 3);  // twice: only the second load's entries
  ASSERT_EQ(lista.GetCount(), 3);
  EXPECT_EQ(lista.GetItem(0).Datos().Descripcion, "PRIMERA");
  EXPECT_EQ(lista.GetItem(0).GetPath(), "/d/1.FDB");
  EXPECT_EQ(lista.GetItem(1).Datos().Descripcion, "SEGUNDA");
  EXPECT_EQ(lista.GetItem(2).Datos().Descripcion, "TERCERA");
  EXPECT_EQ(lista.GetItem(2).Datos().Port, 3051);
  // Confirms which row this is: Fila stored the id as the prefix, so index 2 holds id 1.
  EXPECT_EQ(lista.GetItem(2).Datos().PrefijoCfg, 1);
  EXPECT_TRUE(lista.GetItem(2).GetCargado());
  // With three entries the valid indexes are 0 to 2; the first one past the end throws instead of
  // answering an empty connection.
  EXPECT_THROW(lista.GetItem(3), std::out_of_range);
}

TEST_F(ConexionesTest, LookupByDescriptionIgnoresCaseAndTakesTheLast) {
  // The two descriptions differ in letter case alone, including Ñ and Ú, so folding plain ASCII
  // letters would not match them both. The row with order 2 is loaded last and wins.
  Fila(1, "Empresa Ñandú", "127.0.0.1", "/d/a.FDB", 1);
  Fila(2, "EMPRESA ÑANDÚ", "127.0.0.1", "/d/b.FDB", 2);
  TConjuntoConexiones lista;
  lista.Cargar(query_);
  const TConexionBD* encontrada = lista.BuscarPorDescripcion("empresa ñandú");
  ASSERT_NE(encontrada, nullptr);
  EXPECT_EQ(encontrada->GetPath(), "/d/b.FDB");
  // Quotes in the text are compared like any other characters, so no entry matches and the answer
  // is null.
  EXPECT_EQ(lista.BuscarPorDescripcion("x' OR '1'='1"), nullptr);
}

TEST_F(ConexionesTest, LogoLoadsWhenItIsAPictureAndIsIgnoredOtherwise) {
  // Begins with the two letters of a bitmap but has no valid header after them, so a check of the
  // first two bytes would not be enough to reject it.
  const std::string bmpInvalido = "BM-no-es-un-bitmap";
  Fila(1, "MALA", "127.0.0.1", "/d/a.FDB", 1, bmpInvalido);
  Fila(2, "SIN LOGO", "127.0.0.1", "/d/b.FDB", 2);
  Fila(3, "BUENA", "127.0.0.1", "/d/c.FDB", 3, BitmapDeUnPixel());
  TConjuntoConexiones lista;
  lista.Cargar(query_);
  ASSERT_EQ(lista.GetCount(), 3);
  EXPECT_EQ(lista.GetItem(2).Datos().LogoEmpresa.Format(), TPictureFormat::Bmp);
  // The picture keeps the stored bytes exactly, without encoding them again.
  EXPECT_EQ(lista.GetItem(2).Datos().LogoEmpresa.Data(), BitmapDeUnPixel());
  EXPECT_EQ(lista.GetItem(0).Datos().LogoEmpresa.Format(), TPictureFormat::None);
  EXPECT_EQ(lista.GetItem(0).Datos().Descripcion, "MALA");  // the rest of the row loaded
  EXPECT_EQ(lista.GetItem(1).Datos().LogoEmpresa.Format(), TPictureFormat::None);
}

TEST_F(ConexionesTest, InsertWritesTheOrderAndUpdateLeavesIt) {
  TConexionBD nueva;
  nueva.Datos().ID = (7);
  nueva.Datos().Descripcion = ("NUEVA");
  nueva.SetPath("\"/d/n.FDB\"");
  nueva.Datos().Orden = (4);
  EXPECT_EQ(nueva.Insertar(sql_), 1);
  EXPECT_FALSE(nueva.GetNuevo());

  // The new order number stays in the object only. The update writes the description but not the
  // order, so the fresh read below gets the 4 of the insert.
  nueva.Datos().Orden = (9);
  nueva.Datos().Descripcion = ("RENOMBRADA");
  EXPECT_EQ(nueva.Modificar(sql_), 1);

  TConexionBD leida;
  // The code is the key that Consultar searches by, so it has to be set before the load.
  leida.SetCodigo(TVariant(7));
  ASSERT_EQ(leida.Consultar(query_), 1);
  EXPECT_EQ(leida.Datos().Descripcion, "RENOMBRADA");
  EXPECT_EQ(leida.Datos().Orden, 4);
  EXPECT_EQ(leida.GetPath(), "/d/n.FDB");

  leida.Limpiar();
  EXPECT_EQ(leida.Datos().Orden, 4);  // the list position survives clearing
  EXPECT_EQ(leida.Datos().IP, "127.0.0.1");
  EXPECT_EQ(leida.Datos().Port, 3050);
}

}  // namespace
