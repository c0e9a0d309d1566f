// A line's value rows read in no order are put in the order the database sorts
// their keys in: a DB_KEY as the server orders it, byte by byte.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "business/lines/filas_valor.h"
#include "platform/db/ibx.h"
#include "tests/business/empresa_test.h"

namespace {

using FilasValorTest = TEmpresaTest;

// A row ordered by `orden`, its property `propiedad`.
TFilaValor Fila(std::string orden, std::string propiedad = "") {
  TFilaValor f;
  f.orden = std::move(orden);
  f.propiedad = std::move(propiedad);
  return f;
}

// The DB_KEYs of a table of some thousand rows, as the server orders them:
// their record numbers are stored low byte first, so the order is not theirs.
TEST_F(FilasValorTest, DbKeysInTheServersOrderWhateverTheReadsOrder) {
  TIBQuery& q = Query();
  q.Close();
  q.SQL().SetText("SELECT RDB$DB_KEY AS CLAVE FROM RDB$RELATION_FIELDS ORDER BY RDB$DB_KEY");
  q.Open();
  std::vector<std::string> delServidor;
  for (; !q.Eof(); q.Next()) delServidor.push_back(q.FieldByName("CLAVE").AsBytes());
  q.Close();
  ASSERT_GT(delServidor.size(), 256u) << "record numbers past one byte";

  std::vector<TFilaValor> filas;
  for (auto it = delServidor.rbegin(); it != delServidor.rend(); ++it) filas.push_back(Fila(*it));
  std::vector<std::string> ordenadas;
  for (const TFilaValor* f : FilasEnOrden(filas)) ordenadas.push_back(f->orden);
  EXPECT_EQ(ordenadas, delServidor);
}

// Rows without a key keep the order they were read in; bytes above 127 go
// after the others, as the database orders them.
TEST(FilasValor, RowsWithoutAKeyAsReadCodesAsTheDatabasesText) {
  const std::vector<TFilaValor> sinClave = {Fila("", "B"), Fila("", "A"), Fila("", "C")};
  std::string leidas;
  for (const TFilaValor* f : FilasEnOrden(sinClave)) leidas += f->propiedad;
  EXPECT_EQ(leidas, "BAC");

  const std::vector<TFilaValor> codigos = {Fila("\xC1"), Fila("A1"), Fila("A")};
  std::vector<std::string> orden;
  for (const TFilaValor* f : FilasEnOrden(codigos)) orden.push_back(f->orden);
  EXPECT_EQ(orden, (std::vector<std::string>{"A", "A1", "\xC1"}));
}

}  // namespace
