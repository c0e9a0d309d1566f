// Properties and breakdowns: their records on the generated catalogue, and on a
// small fixture the breakdowns without warehouse rows and without family.
#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "tests/methods/exportaciones.h"
#include "tests/service/log_capture.h"

namespace {

using json = nlohmann::ordered_json;
using V = std::vector<std::string>;

// Earlier than the fecha_alta of the warehouse rows compared below, the first of which is of
// 14/03/2024.
constexpr const char* kFecha = "2024-01-01 00:00:00.000";

// Each inner pair starts with a text, so nlohmann builds an object from the list and not an array.
// FIELD_ITER goes as the text "0" here; the calls that write their filter by hand also send it as
// the number 0, and both forms are accepted.
json Filtro(const char* desde, const char* hasta, const char* familia, const char* almacenes, const char* tipo) {
  return {{"FIELD_ART_INI", desde}, {"FIELD_ART_FIN", hasta},  {"FIELD_FAMILIA", familia},
          {"FIELD_ALMACEN", almacenes}, {"FIELD_TIPO_DESGLOSE", tipo}, {"FIELD_ITER", "0"}};
}

// The objects of `lista` whose `clave` is `valor`.
json Donde(const json& lista, const char* clave, const std::string& valor) {
  // Starts as an array and not as null, so that no match gives [] and the comparisons with dumped
  // arrays still make sense.
  json elegidos = json::array();
  for (const json& o : lista)
    if (o.at(clave) == valor) elegidos.push_back(o);
  return elegidos;
}

// Runs on the generated catalogue that the base class provides, through the client it sets up.
class MetodosDesglosesTest : public TCatalogoTest {
 protected:
  void SetUp() override {
    TCatalogoTest::SetUp();
    // The tests read one answer, at iteration 0, and then count or search it, so the page must be
    // large enough for the whole list. It comes after the base SetUp because it uses the client.
    cliente_->TamanoPagina("NumItems", 100000);
  }
};

TEST_F(MetodosDesglosesTest, PropertiesSendTheirFlagsAsStored) {
  LogCapture log;
  json lista = cliente_->Llamar("GetPropiedadesJSON").lista;
  // front() of an object is the value of its first key, here propiedad_. Sorting by it makes the
  // comparison independent of the order in which the rows arrive.
  std::sort(lista.begin(), lista.end(), [](const json& a, const json& b) { return a.front() < b.front(); });
  // Comparing dumps checks key order and types as well; parsing the literal first removes its line
  // breaks and blanks. The counter 127 of LOTE shows that the value is sent as it is, not reduced
  // to 0 or 1.
  EXPECT_EQ(lista.dump(), json::parse(R"([
      {"propiedad_":"CADUCA","nombre":"Caducidad","descripcion":"","contador":"0","digitos_contador":"0",
       "mascara":"","valoresvariables":"1","valoresdinamicos":"0","valoresnumericos":"0","valoresfechas":"1",
       "valoresfechacaducidad":"1"},
      {"propiedad_":"COLOR","nombre":"Color","descripcion":"","contador":"0","digitos_contador":"0","mascara":"",
       "valoresvariables":"0","valoresdinamicos":"0","valoresnumericos":"0","valoresfechas":"0",
       "valoresfechacaducidad":"0"},
      {"propiedad_":"LOTE","nombre":"Lote","descripcion":"Lote de fabricación","contador":"127",
       "digitos_contador":"5","mascara":"L-#####","valoresvariables":"1","valoresdinamicos":"1",
       "valoresnumericos":"1","valoresfechas":"0","valoresfechacaducidad":"0"},
      {"propiedad_":"TALLA","nombre":"Talla","descripcion":"Talla de la prenda","contador":"0",
       "digitos_contador":"0","mascara":"","valoresvariables":"0","valoresdinamicos":"0","valoresnumericos":"0",
       "valoresfechas":"0","valoresfechacaducidad":"0"}])")
                              .dump());
  EXPECT_EQ(log.Records().at(0).mensaje, "Exportadas 4 propiedades.");
}

TEST_F(MetodosDesglosesTest, ValuesOfAPropertyAreThoseItsBreakdownsUse) {
  LogCapture log;
  const json datos = {{"FIELD_PROPIEDAD", "TALLA"}, {"FIELD_TIPO_DESGLOSE", "TODOS"}, {"FIELD_ITER", "0"}};
  // The rows come by value (L, M, S, XL) and not by their orden, which would put S first.
  EXPECT_EQ(cliente_->Llamar("GetValoresPropiedadesJSON_V2", {datos, kFecha}).lista.dump(),
            json::parse(R"([{"propiedad_":"TALLA","valor":"L","descripcion":"Grande","orden":"3"},
                            {"propiedad_":"TALLA","valor":"M","descripcion":"Mediana","orden":"2"},
                            {"propiedad_":"TALLA","valor":"S","descripcion":"Pequeña","orden":"1"},
                            {"propiedad_":"TALLA","valor":"XL","descripcion":"Muy grande","orden":"4"}])")
                .dump());  // never XXL, which no breakdown has
  // The line gives the position where the page starts and the number reached: 0 and 4 for four
  // values from the start.
  EXPECT_EQ(log.Records().at(0).mensaje, "Exportados valores del 0 al 4 de la propiedad TALLA");
  json minusculas = datos;
  minusculas["FIELD_PROPIEDAD"] = "talla";  // compared with case
  EXPECT_TRUE(cliente_->Llamar("GetValoresPropiedadesJSON_V2", {minusculas, kFecha}).lista.empty());
}

TEST_F(MetodosDesglosesTest, ArticlePropertiesOfARange) {
  LogCapture log;
  // The lower bound is written in small letters and still takes in A00005, so the range ignores
  // case, unlike the property code in the test above.
  const json lista =
      cliente_->Llamar("GetArtPropJSON_V2", {{{"FIELD_ART_INI", "a00001"}, {"FIELD_ART_FIN", "A00010"}}}).lista;
  V pares;
  for (const json& o : lista) pares.push_back(o.at("articulo_").get<std::string>() + "/" + o.at("propiedad_").get<std::string>());
  // Sorted here, so the test says nothing about the order of the answer.
  std::sort(pares.begin(), pares.end());
  EXPECT_EQ(pares, (V{"A00005/COLOR", "A00005/TALLA", "A00010/COLOR", "A00010/TALLA"}));
  EXPECT_EQ(log.Records().at(0).mensaje, "Exportadas 4 propiedades de articulos.");
  LogCapture vacia;
  EXPECT_TRUE(cliente_->Llamar("GetArtPropJSON_V2", {{{"FIELD_ART_INI", "B"}, {"FIELD_ART_FIN", "C"}}}).lista.empty());
  // This method logs its line even with nothing to send, with a count of 0.
  EXPECT_EQ(vacia.Records().at(0).mensaje, "Exportadas 0 propiedades de articulos.");
}

// A00005 comes in 12 breakdowns (4 sizes x 3 colours), stocked in warehouses 01,
// 02 and 04; breakdown 1 has a picture and an expiry date, breakdown 3 a fee and
// no expiry date.
TEST_F(MetodosDesglosesTest, BreakdownsOnceWithPricesAndOncePerWarehouseWithStock) {
  LogCapture log;
  const json desgloses =
      cliente_->Llamar("GetDesglosesJSON_V4", {Filtro("A00005", "A00005", "F06", "", "TODOS"), kFecha}).lista;
  // ASSERT, since the searches below are of use only on the full set.
  ASSERT_EQ(desgloses.size(), 12u);
  // The tariffs keep all their decimals, as 9.975 shows, and in each of the three pairs the s
  // value is 0.5 lower: 14.25 and 13.75, 11.4 and 10.9, 9.975 and 9.475.
  EXPECT_EQ(Donde(desgloses, "desglose_", "1").dump(),
            json::parse(R"([{"desglose_":"1","articulo_":"A00005","tarifa1":"14.25","tarifa1s":"13.75",
                "tarifa2":"11.4","tarifa2s":"10.9","tarifa3":"9.975","tarifa3s":"9.475","portasa":"0","imptasa":"0",
                "path_imagen":"img/A00005-1.jpg","fechacad":"07/01/2026"}])")
                .dump());
  const json tercero = Donde(desgloses, "desglose_", "3").at(0);
  EXPECT_EQ(tercero.at("portasa"), "1.5");
  EXPECT_EQ(tercero.at("imptasa"), "0.25");
  EXPECT_EQ(tercero.at("path_imagen"), "");
  // A missing expiry date is sent as the zero date, without a time, in the same form as a real
  // one.
  EXPECT_EQ(tercero.at("fechacad"), "30/12/1899");
  EXPECT_EQ(log.Records().at(0).mensaje, "Exportados desgloses del 0 al 12 de la familia F06");

  // With both article bounds empty the family alone selects, so the answer holds other articles
  // too and has to be narrowed down.
  const json almacenes = cliente_->Llamar("GetDesglosesAlmacenJSON_V4", {Filtro("", "", "F06", "", "TODOS"), kFecha}).lista;
  json primero = json::array();
  // Breakdown numbers start again with each article, so the article is picked first and then the
  // number.
  for (const json& o : Donde(almacenes, "articulo_", "A00005"))
    if (o.at("desglose_") == "1") primero.push_back(o);
  EXPECT_EQ(primero.dump(), json::parse(R"([
      {"almacen_":"01","desglose_":"1","articulo_":"A00005","stock":"0","fecha_alta":"14/03/2024 09:37:00"},
      {"almacen_":"02","desglose_":"1","articulo_":"A00005","stock":"1","fecha_alta":"15/03/2024 09:37:00"},
      {"almacen_":"04","desglose_":"1","articulo_":"A00005","stock":"3","fecha_alta":"17/03/2024 09:37:00"}])")
                                .dump());

  const json valores = cliente_->Llamar("GetDesgPropValJSON_V4", {Filtro("", "", "F06", "", "TODOS"), kFecha}).lista;
  json deUno = json::array();
  for (const json& o : Donde(valores, "articulo_", "A00005"))
    if (o.at("desglose_") == "1") deUno.push_back(o);
  // One object per property of the breakdown: a size and a colour make two.
  EXPECT_EQ(deUno.dump(), json::parse(R"([{"propiedad_":"COLOR","valor_":"ROJO","desglose_":"1","articulo_":"A00005"},
                                          {"propiedad_":"TALLA","valor_":"S","desglose_":"1","articulo_":"A00005"}])")
                              .dump());
}

// Both calls ask for a single article, so 12 against none is due to the article's dates and not to
// the range.
TEST_F(MetodosDesglosesTest, OnlyTheStartDateKeepsBreakdownsOut) {
  // A00445 ended in 2021 and keeps its breakdowns; A00485 starts in 2999.
  EXPECT_EQ(cliente_->Llamar("GetDesglosesJSON_V4", {Filtro("A00445", "A00445", "F02", "", "TODOS"), kFecha}).lista.size(),
            12u);
  EXPECT_TRUE(
      cliente_->Llamar("GetDesglosesJSON_V4", {Filtro("A00485", "A00485", "F06", "", "TODOS"), kFecha}).lista.empty());
}

// Breakdowns without warehouse rows and articles without family, on rows of its own.
class DesglosesSinAlmacenTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    entorno_ = new TEntornoServicio("desgloses_sin_almacen");
    entorno_->AnadirEmpresa("DESGLOSES");
    // The rows set a NULL family (B1) against an empty one (B2) and a real one (B3), and breakdown
    // 2 of B1 has properties but no warehouse row. Stock 0, for B1/1, separates having a row from
    // having stock.
    entorno_->Ejecutar("DESGLOSES", {
        "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('TALLA', 'Talla')",
        "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('TALLA', 'S', 'Pequeña', 1)",
        "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('TALLA', 'XL', 'Muy grande', 2)",
        "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, FAMILIA_) VALUES ('B1', 'Sin familia', NULL)",
        "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, FAMILIA_) VALUES ('B2', 'Familia vacía', '')",
        "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, FAMILIA_) VALUES ('B3', 'Con familia', 'F1')",
        "INSERT INTO DESGLOSE (ARTICULO_, DESGLOSE_) VALUES ('B1', 1)",
        "INSERT INTO DESGLOSE (ARTICULO_, DESGLOSE_) VALUES ('B1', 2)",  // no warehouse row
        "INSERT INTO DESGLOSE (ARTICULO_, DESGLOSE_) VALUES ('B2', 1)",
        "INSERT INTO DESGLOSE (ARTICULO_, DESGLOSE_) VALUES ('B3', 1)",
        "INSERT INTO DESG_PROP_VAL (ARTICULO_, DESGLOSE_, PROPIEDAD_, VALOR_) VALUES ('B1', 1, 'TALLA', 'S')",
        "INSERT INTO DESG_PROP_VAL (ARTICULO_, DESGLOSE_, PROPIEDAD_, VALOR_) VALUES ('B1', 2, 'TALLA', 'XL')",
        "INSERT INTO DESG_ALMACEN (ALMACEN_, ARTICULO_, DESGLOSE_, STOCK) VALUES ('01', 'B1', 1, 0)",
        "INSERT INTO DESG_ALMACEN (ALMACEN_, ARTICULO_, DESGLOSE_, STOCK) VALUES ('01', 'B2', 1, 5)",
        "INSERT INTO DESG_ALMACEN (ALMACEN_, ARTICULO_, DESGLOSE_, STOCK) VALUES ('02', 'B2', 1, 2)",
        "INSERT INTO DESG_ALMACEN (ALMACEN_, ARTICULO_, DESGLOSE_, STOCK) VALUES ('01', 'B3', 1, 9)",
    });
    cliente_ = new TClienteExportaciones(*entorno_, "DESGLOSES");
  }
  static void TearDownTestSuite() {
    // The client refers to the environment, so it is deleted first.
    delete cliente_;
    delete entorno_;
  }
  // The range A to Z takes in B1, B2 and B3, so only the family, the warehouses and the kind
  // decide. Results are returned in the order received, as "article/breakdown".
  static V Desgloses(const char* familia, const char* almacenes, const char* tipo) {
    const TExportado e = cliente_->Llamar("GetDesglosesJSON_V4", {Filtro("A", "Z", familia, almacenes, tipo), kFecha});
    EXPECT_EQ(e.error, "");
    V claves;
    for (const json& o : e.lista) claves.push_back(o.at("articulo_").get<std::string>() + "/" + o.at("desglose_").get<std::string>());
    return claves;
  }
  static TEntornoServicio* entorno_;
  static TClienteExportaciones* cliente_;
};
TEntornoServicio* DesglosesSinAlmacenTest::entorno_ = nullptr;
TClienteExportaciones* DesglosesSinAlmacenTest::cliente_ = nullptr;

// The first call keeps B3 out because it has a family. STOCK then drops B1/1, with stock 0, and
// B1/2, with no row at all; naming warehouse 01 drops only B1/2, as a row is enough there.
TEST_F(DesglosesSinAlmacenTest, AnEmptyFamilyIsNoFamilyAndWarehouseRowsDecideTheRest) {
  EXPECT_EQ(Desgloses("", "", "TODOS"), (V{"B1/1", "B2/1", "B1/2"}));  // by breakdown, then article
  EXPECT_EQ(Desgloses("", "", "STOCK"), (V{"B2/1"}));                 // stock above zero only
  EXPECT_EQ(Desgloses("", "01", "TODOS"), (V{"B1/1", "B2/1"}));        // a warehouse needs the row
  EXPECT_EQ(Desgloses("f1", "", "TODOS"), (V{"B3/1"}));
  EXPECT_EQ(Desgloses(" ", "", "TODOS"), (V{"B2/1"}));  // blanks: the empty family, not NULL

  // B2/1 lies in two warehouses and is sent once here, twice per warehouse.
  const TExportado almacenes = cliente_->Llamar(
      "GetDesglosesAlmacenJSON_V4", {{{"FIELD_FAMILIA", ""}, {"FIELD_TIPO_DESGLOSE", "TODOS"}, {"FIELD_ITER", 0}}, kFecha});
  // One entry per warehouse row: B1 in 01, B2 in 01 and in 02. B1/2 has no row and B3 has a
  // family, so neither adds one.
  EXPECT_EQ(Valores(almacenes.lista, "articulo_"), (V{"B1", "B2", "B2"}));

  // The value XL belongs only to the breakdown without warehouse row: never sent.
  const TExportado valores = cliente_->Llamar(
      "GetValoresPropiedadesJSON_V2",
      {{{"FIELD_PROPIEDAD", "TALLA"}, {"FIELD_TIPO_DESGLOSE", "TODOS"}, {"FIELD_ITER", 0}}, kFecha});
  EXPECT_EQ(Valores(valores.lista, "valor"), (V{"S"}));
}

}  // namespace
