// Article codes, stock and bar codes on the generated catalogue: the range, the
// active-article rule, the family and warehouse filters and the success lines.
// Article An: family F(n mod 12 + 1), none for n mod 50 = 0 (NULL) and 25 (''); in
// warehouses w = 1..4 where (n + w) mod 4 <> 0; breakdowns when n mod 5 = 0.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/methods/exportaciones.h"
#include "tests/service/log_capture.h"

namespace {

using json = nlohmann::ordered_json;
using V = std::vector<std::string>;

using MetodosStockTest = TCatalogoTest;

TEST_F(MetodosStockTest, ArticleListHoldsTheActiveArticlesOfTheRangeAndFamily) {
  struct Caso {
    const char* desde;
    const char* hasta;
    const char* familia;
    V codigos;
  } casos[] = {
      {"A00001", "A00030", "F02", {"A00001", "A00013"}},  // A00025 has the empty family
      {"a00001", "a00030", "f02", {"A00001", "A00013"}},
      {"A00001", "A00100", "^", {"A00025", "A00050", "A00075", "A00100"}},  // '' and NULL, never all
      {"A00001", "A00100", "", {"A00025", "A00050", "A00075", "A00100"}},
      {"A00088", "A00088", "F05", {"A00088"}},  // ends on the ERP's empty date 30/12/1899
      {"A00091", "A00091", "F08", {"A00091"}},  // ends in 2999, no start date
      {"A00089", "A00089", "F06", {}},          // ended in 2021
      {"A00097", "A00097", "F02", {}},          // starts in 2999
      {"A00001", "", "F02", {}},                // an empty end selects only empty codes
      {"A00001", "^", "F02", {}},
      {"A00001", "A00030", "F02') OR 1=1 --", {}},
  };
  for (const Caso& c : casos) {
    LogCapture log;
    const TExportado e = cliente_->Llamar("GetListaArticulosJSON", {c.desde, c.hasta, c.familia});
    EXPECT_EQ(e.error, "") << c.desde << " " << c.familia;
    EXPECT_EQ(Valores(e.lista, "articulo_"), c.codigos) << c.desde << " " << c.familia;
    if (c.codigos.empty()) {
      EXPECT_TRUE(log.Records().empty());
    } else {
      ASSERT_EQ(log.Records().size(), 1u);
      EXPECT_EQ(log.Records()[0].mensaje, "Exportada lista de " + std::to_string(c.codigos.size()) +
                                              " artículos de la familia " + std::string(c.familia == std::string("^") ? "" : c.familia));
    }
  }
}

TEST_F(MetodosStockTest, StockOfAnArticleInEachOfItsWarehouses) {
  LogCapture log;
  const TExportado e = cliente_->Llamar("GetStockArticulosAlmacenJSON_V2", {"A00001", "A00001", "F02", "", 0});
  EXPECT_EQ(e.cuerpo.dump(), json::parse(R"({"result":["",[
      {"almacen_":"01","articulo_":"A00001","stock":"15.25","ubicacion":"P1-1"},
      {"almacen_":"02","articulo_":"A00001","stock":"28.25","ubicacion":"P2-1"},
      {"almacen_":"04","articulo_":"A00001","stock":"54.25","ubicacion":"P4-1"}]]})")
                                 .dump());
  ASSERT_EQ(log.Records().size(), 1u);
  EXPECT_EQ(log.Records()[0].mensaje, "Exportados stocks de artículos del 0 al 3 de la familia F02");
  EXPECT_EQ(Valores(cliente_->Llamar("GetStockArticulosAlmacenJSON_V2", {"A00006", "A00006", "F07", "", 0}).lista,
                    "ubicacion"),
            (V{"", "", ""}));  // no place
}

TEST_F(MetodosStockTest, StockFollowsTheWarehouseListAndTheFamily) {
  struct Caso {
    const char* familia;
    const char* almacenes;
    std::size_t filas;
    const char* linea;  // the success line after its range
  } casos[] = {
      {"F02", "", 3, " de la familia F02"},
      {"F02", "01, 04", 2, " de la familia F02"},
      {"F02", "^04^,\"01\"", 2, " de la familia F02"},
      {"F02", "03", 0, nullptr},
      {"F02", "01,,04", 2, " de la familia F02"},
      {"F02", "01') OR ('1'='1", 0, nullptr},
      {"", "", 12, ""},   // A00025, A00050, A00075, A00100: '' and NULL
      {" ", "", 6, ""},   // blanks: '' only; nothing after the range once trimmed
      {"^", "02", 3, ""},
  };
  for (const Caso& c : casos) {
    LogCapture log;
    const std::string hasta = std::string(c.familia) == "F02" ? "A00001" : "A00100";
    const TExportado e =
        cliente_->Llamar("GetStockArticulosAlmacenJSON_V2", {"A00001", hasta, c.familia, c.almacenes, 0});
    EXPECT_EQ(e.error, "") << c.familia << "/" << c.almacenes;
    EXPECT_EQ(e.lista.size(), c.filas) << c.familia << "/" << c.almacenes;
    if (c.linea == nullptr) {
      EXPECT_TRUE(log.Records().empty());
    } else {
      ASSERT_EQ(log.Records().size(), 1u);
      EXPECT_EQ(log.Records()[0].mensaje,
                "Exportados stocks de artículos del 0 al " + std::to_string(c.filas) + c.linea);
    }
  }
}

TEST_F(MetodosStockTest, BarCodesOfAnArticleAndItsBreakdownsComeOnceWhateverTheWarehouses) {
  for (const char* almacenes : {"", "01,02", "01,02,04,02"}) {
    LogCapture log;
    const TExportado e = cliente_->Llamar("GetCodigosBarrasAlmacenJSON_V2", {"A00005", "A00005", "F06", almacenes, 0});
    ASSERT_EQ(e.lista.size(), 13u) << almacenes;
    EXPECT_EQ(e.lista[0].dump(), R"({"codigo_":"8400000000005","tipo":"EAN13","articulo_":"A00005","desglose_":"0"})");
    EXPECT_EQ(e.lista[12].dump(),
              R"({"codigo_":"99000005012","tipo":"INTERNO","articulo_":"A00005","desglose_":"12"})");
    ASSERT_EQ(log.Records().size(), 1u);
    EXPECT_EQ(log.Records()[0].mensaje, "Exportados códigos de barras del 0 al 13 de la familia F06");
  }
  EXPECT_TRUE(cliente_->Llamar("GetCodigosBarrasAlmacenJSON_V2", {"A00005", "A00005", "F06", "03", 0}).lista.empty());
  // A blank family is not trimmed in this line.
  LogCapture log;
  EXPECT_EQ(cliente_->Llamar("GetCodigosBarrasAlmacenJSON_V2", {"A00025", "A00025", " ", "", 0}).lista.size(), 13u);
  EXPECT_EQ(log.Records().at(0).mensaje, "Exportados códigos de barras del 0 al 13 de la familia  ");
}

}  // namespace
