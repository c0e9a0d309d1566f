// The advance record both ways: which movements give one, and the values as text.
#include "json/cartera_json.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "business/ledger/anticipos.h"
#include "business/ledger/concepto_cartera.h"
#include "business/ledger/movimiento_cartera.h"
#include "json/claves_json.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "tests/support/company_database.h"

namespace {

using json = nlohmann::ordered_json;

// The record needs subtype 'A' together with number 2. Number 1 of the same subtype gives an empty
// object, not an error, and so does subtype 'F' with number 3.
TEST(CarteraJSON, OnlyTheReceiptOfAnAdvanceGivesTheRecord) {
  TVtoAnticipoCobro anticipo;
  anticipo.Datos().Vencimiento = 41;
  TMvtoCarteraCobro movimiento;
  // The movement receives a pointer, so the advance is declared first and outlives it. Its number,
  // 41, is what the record shows as "vencimiento_".
  movimiento.SetVencimiento(&anticipo);
  TDatosMovimientoCartera& d = movimiento.Datos();
  d.SubTipo = 'A';
  d.Numero = 2;
  d.Fecha = EncodeDateTime({2024, 3, 5, 17, 30, 0, 0});
  d.Vendedor = "V1";
  d.Concepto = "Señal";
  d.Haber = 150.5;
  movimiento.GetConcepto().Datos().Concepto = 7;
  // Numbers and flags go out as texts, the date loses its 17:30, and the unset debit becomes "0".
  // The concept's code comes from the held object, while "descripcion" is the movement's own text.
  EXPECT_EQ(VencimientoToJSON(movimiento),
            (json{{"tipo", "A"}, {"saldado", "false"}, {"fecha", "05/03/2024"}, {"vencimiento_", "41"},
                  {"numero_", "2"}, {"vendedor_", "V1"}, {"concepto_", "7"}, {"descripcion", "Señal"},
                  {"cobrado", "S"}, {"debe", "0"}, {"haber", "150.5"}}));
  d.Numero = 1;
  EXPECT_EQ(VencimientoToJSON(movimiento), json::object());
  d.Numero = 3;
  d.SubTipo = 'F';
  EXPECT_EQ(VencimientoToJSON(movimiento), json::object());
}

// The concepts the records name: 7 of credit ('H'), 8 of debit ('D'); 9 has no row.
class CarteraJSONTest : public ::testing::Test {
 protected:
  // One database serves all the tests of the suite, as they only need these rows to look concepts
  // up.
  static void SetUpTestSuite() {
    db_ = new TCompanyTestDatabase("cartera_json");
    db_->Exec("INSERT INTO CONCEPTOCARTERA (CONCEPTO_, TIPO_, DESCRIPCION, PARTIDA) VALUES (7, 'C', 'Cobro', 'H')");
    db_->Exec("INSERT INTO CONCEPTOCARTERA (CONCEPTO_, TIPO_, DESCRIPCION, PARTIDA) VALUES (8, 'C', 'Cargo', 'D')");
    db_->Transaction().Commit();
    // The commit ended the transaction, so another is opened for the queries of the tests.
    db_->Transaction().StartTransaction();
  }
  static void TearDownTestSuite() {
    delete db_;
    db_ = nullptr;
  }
  static TIBQuery& Query() { return db_->Query(); }
  // Static because the suite's set-up and tear-down are static and run outside any test object.
  static TCompanyTestDatabase* db_;
};
TCompanyTestDatabase* CarteraJSONTest::db_ = nullptr;

// Reads the same record with JSON numbers and with texts, then spoils one key at a time. A value
// that cannot be converted raises EConvertError; a missing key raises EClaveJSON.
TEST_F(CarteraJSONTest, AnAdvanceTakesTheRecordsValuesInOrder) {
  const json registro = {{"fecha", "05/03/2024 10:00:00"}, {"concepto_", 7}, {"descripcion", "Señal"},
                         {"haber", 150.5}, {"vendedor_", "V1"}};
  TVtoAnticipoCobro anticipo;
  JSONToVtoAnticipoCobro(registro, anticipo, Query());
  EXPECT_EQ(anticipo.Datos().Fecha, EncodeDateTime({2024, 3, 5, 10, 0, 0, 0}));
  EXPECT_EQ(anticipo.GetConcepto(), 7);
  EXPECT_EQ(anticipo.Datos().Concepto, "Señal");
  EXPECT_DOUBLE_EQ(anticipo.Datos().Importe, 150.5);
  EXPECT_EQ(anticipo.Datos().Vendedor, "V1");

  json texto = registro;
  texto["haber"] = "150.5";
  texto["fecha"] = "06/03/2024";
  TVtoAnticipoCobro otro;
  JSONToVtoAnticipoCobro(texto, otro, Query());
  EXPECT_DOUBLE_EQ(otro.Datos().Importe, 150.5);
  // A date sent without a time is read as midnight of that day.
  EXPECT_EQ(otro.Datos().Fecha, EncodeDate(2024, 3, 6));

  json coma = registro;
  // The decimal mark is the point, so "150,5" is refused rather than read as 150 or 1505.
  coma["haber"] = "150,5";
  EXPECT_THROW(JSONToVtoAnticipoCobro(coma, otro, Query()), EConvertError);
  // A bad concept fails after the date was set.
  json concepto = registro;
  concepto["fecha"] = "07/03/2024";
  concepto["concepto_"] = "x";
  EXPECT_THROW(JSONToVtoAnticipoCobro(concepto, otro, Query()), EConvertError);
  // Keys are applied one by one and not undone: after the failure on the concept the object
  // already holds 7 March. A caller that catches the error is left with a partly filled advance.
  EXPECT_EQ(otro.Datos().Fecha, EncodeDate(2024, 3, 7));
  json sinVendedor = registro;
  sinVendedor.erase("vendedor_");
  EXPECT_THROW(JSONToVtoAnticipoCobro(sinVendedor, otro, Query()), EClaveJSON);
  json sinHaber = registro;
  sinHaber.erase("haber");
  // A debit amount does not stand in for the missing "haber", which is required in every record.
  sinHaber["debe"] = "150.5";
  EXPECT_THROW(JSONToVtoAnticipoCobro(sinHaber, otro, Query()), EClaveJSON);
}

// A receipt read back (its record carries "debe" and "haber") gives the amount
// of its concept's side, or of the other side when that one is 0; a record
// without "debe" gives "haber" whatever its concept.
TEST_F(CarteraJSONTest, AReceiptReadBackGivesTheAmountOfItsConceptsSide) {
  struct Caso {
    int concepto;
    json debe;  // null: no key
    const char* haber;
    double importe;
  };
  // With concept 8, of debit, 40 and 15 give 40, but 0 and 15 give 15 because its own side is
  // zero. With concept 7, of credit, 40 and 15 give 15, and 40 and 0 give 40. Concept 9, which has
  // no row, behaves as a credit one.
  const Caso casos[] = {
      {8, "40", "0", 40},   {8, "40", "15", 40}, {8, "0", "15", 15}, {8, nullptr, "15", 15},
      {7, "40", "15", 15},  {7, "40", "0", 40},  {7, "0", "15", 15}, {9, "40", "15", 15},
      {9, "40", "0", 40},
  };
  for (const Caso& c : casos) {
    // Names the row in a failure message, as the loop runs them all inside one test.
    SCOPED_TRACE(std::to_string(c.concepto) + " " + c.debe.dump() + " " + c.haber);
    json registro = {{"fecha", "05/03/2024"}, {"concepto_", c.concepto}, {"descripcion", "Cobro"},
                     {"haber", c.haber},      {"vendedor_", "V1"}};
    // A null leaves the key out altogether, which is different from sending "0": the record then
    // looks like a new advance, not a receipt read back.
    if (!c.debe.is_null()) registro["debe"] = c.debe;
    TVtoAnticipoCobro anticipo;
    // The query is passed in because the side of the concept is stored in the database, not in the
    // record.
    JSONToVtoAnticipoCobro(registro, anticipo, Query());
    EXPECT_DOUBLE_EQ(anticipo.Datos().Importe, c.importe);
  }
}

}  // namespace
