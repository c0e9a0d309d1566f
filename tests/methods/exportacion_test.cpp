// What every catalogue export shares, on the generated catalogue: no session,
// pages past the end, pages that add up to the whole ordered query, the filter
// object checked before any session, the breakdown selection, hostile filters.
#include <gtest/gtest.h>

#include <set>

#include <nlohmann/json.hpp>

#include "tests/methods/exportaciones.h"
#include "tests/service/log_capture.h"

namespace {

using json = nlohmann::ordered_json;
using V = std::vector<std::string>;

constexpr const char* kFecha = kFechaCliente;
using TMetodo = TMetodoCatalogo;

// Each test starts with the default page sizes, since the inherited SetUp writes them again; a
// test may therefore shrink them and leave them so.
class ExportacionTest : public TCatalogoTest {
 protected:
  // `sql` has to select one number in its first column, as in SELECT COUNT(*): the text of the
  // first row is converted, and at() throws if there is no row.
  static std::size_t Cuenta(const std::string& sql) {
    return std::stoul(Filas(EntornoCatalogo(), kCatalogo, sql).at(0).at(0));
  }
};

// With `conSesion` false, Llamar sends an empty object in the login's place and an empty session,
// so the service has nothing to find or rebuild a session from.
TEST_F(ExportacionTest, WithoutSessionEveryMethodRefusesTheUser) {
  for (const TMetodo& m : MetodosCatalogo()) {
    LogCapture log;
    const TExportado e = cliente_->Llamar(m.nombre, m.entradas, false);
    // The refusal is an ordinary result, with the error text first and an empty list after it. The
    // log line is longer than the text the client gets, and carries neither user nor company
    // because none is known yet.
    EXPECT_EQ(e.cuerpo, json::parse(R"({"result":["Usuario no válido",[]]})")) << m.nombre;
    ASSERT_EQ(log.Records().size(), 1u) << m.nombre;
    const TLogRecord r = log.Records()[0];
    EXPECT_EQ(r.nivel, 0);
    EXPECT_EQ(r.usuario, "");
    EXPECT_EQ(r.bd, "");
    EXPECT_EQ(r.mensaje, "Usuario no válido. Sesión expirada.");
  }
}

// The list must not be empty, so a method added to MetodosCatalogo needs inputs that find rows in
// the catalogue.
TEST_F(ExportacionTest, EveryMethodAnswersInItsSession) {
  for (const TMetodo& m : MetodosCatalogo()) {
    const TExportado e = cliente_->Llamar(m.nombre, m.entradas);
    EXPECT_EQ(e.estado, 200) << m.nombre << e.cuerpo.dump();
    EXPECT_EQ(e.error, "") << m.nombre;
    EXPECT_FALSE(e.lista.empty()) << m.nombre;
  }
}

TEST_F(ExportacionTest, APagePastTheEndIsEmptyAndWritesNoLine) {
  // The last number of each entry is the page, counted from 0. At 100 rows a page, page 1000 would
  // start after row 100000. For the article tariffs and for offer 5, page 1 is already past the
  // end, because all their rows fit in page 0.
  const std::vector<TMetodo> paginas = {
      {"GetStockArticulosAlmacenJSON_V2", {"A00001", "A00100", "F02", "", 1000}},
      {"GetCodigosBarrasAlmacenJSON_V2", {"A00001", "A00100", "F02", "", 1000}},
      {"GetDesglosesAlmacenJSON_V4", {DatosDesgloses("F06", "TODOS", 1000), kFecha}},
      {"GetTarifasArticulosJSON", {1}},
      {"GetOfertasJSON", {1000}},
      {"GetDetallesOfertaJSON", {5, 1}},
  };
  for (const TMetodo& m : paginas) {
    // A capture for each call, so that a line written by one method is not charged to the next.
    LogCapture log;
    EXPECT_EQ(cliente_->Llamar(m.nombre, m.entradas).cuerpo, json::parse(R"({"result":["",[]]})")) << m.nombre;
    EXPECT_TRUE(log.Records().empty()) << m.nombre;
  }
  // A negative page is a negative skip, which the database refuses.
  LogCapture log;
  // The refusal reaches the client inside the result, with an empty list, and the log at level 4.
  // The log line is a fixed prefix followed by the very text the client received.
  const TExportado e = cliente_->Llamar("GetStockArticulosAlmacenJSON_V2", {"A00001", "A00100", "F02", "", -1});
  EXPECT_NE(e.error, "");
  EXPECT_TRUE(e.lista.empty());
  ASSERT_EQ(log.Records().size(), 1u);
  EXPECT_EQ(log.Records()[0].nivel, 4);
  EXPECT_EQ(log.Records()[0].mensaje, "Error exportando stock de articulos: " + e.error);
}

TEST_F(ExportacionTest, PageSizesAreReadAtEveryCallAndRangesLogged) {
  // Both sizes are used in one session, so a size remembered from the first call would show in the
  // second. For page 2 the logged range runs from 2 * size to 3 * size: "del 4 al 6" with size 2,
  // "del 6 al 9" with size 3.
  for (int tamano : {2, 3}) {
    cliente_->TamanoPagina("NumArticulos", tamano);
    LogCapture log;
    const TExportado e = cliente_->Llamar("GetStockArticulosAlmacenJSON_V2", {"A00001", "A00100", "F02", "", 2});
    EXPECT_EQ(e.lista.size(), static_cast<std::size_t>(tamano));
    EXPECT_EQ(log.Records().at(0).mensaje, "Exportados stocks de artículos del " + std::to_string(2 * tamano) +
                                               " al " + std::to_string(3 * tamano) + " de la familia F02");
  }
}

// Paged in small pages, each export gives exactly the rows of the whole query in
// its order: no row skipped or repeated at the edges of the pages.
TEST_F(ExportacionTest, ConcatenatedPagesEqualTheWholeOrderedQuery) {
  // One paged method and the query that gives its whole answer. The filters of the two are paired
  // by meaning, not by spelling: family "f03" is expected to find the rows of 'F03', and an empty
  // breakdown selection those with STOCK > 0.
  struct Caso {
    const char* metodo;
    int tamano;  // of its page
    std::function<json(int)> entradas;
    // Listed in the order of the columns of `sql`, because the rows are compared by position and
    // not by name.
    V claves;
    std::string sql;  // the same rows, keys in the same order
  } casos[] = {
      {"GetStockArticulosAlmacenJSON_V2", 37, [](int p) { return json{"A", "B", "F03", "", p}; },
       {"almacen_", "articulo_"},
       "SELECT ALMACEN_, ARTICULO_ FROM ARTALMACEN WHERE FAMILIA_ = 'F03' ORDER BY 1, 2"},
      {"GetCodigosBarrasAlmacenJSON_V2", 97, [](int p) { return json{"A", "B", "f03", "01,03", p}; },
       {"codigo_"},
       "SELECT CODIGO_ FROM CODIGOBARRAS CB WHERE FAMILIA_ = 'F03' AND EXISTS (SELECT 1 FROM ARTALMACEN AA "
       "WHERE AA.ARTICULO_ = CB.ARTICULO_ AND AA.ALMACEN_ IN ('01', '03')) ORDER BY 1"},
      {"GetValoresPropiedadesJSON_V2", 3,
       [](int p) {
         return json{{{"FIELD_PROPIEDAD", "TALLA"}, {"FIELD_TIPO_DESGLOSE", "TODOS"}, {"FIELD_ITER", p}}, kFecha};
       },
       {"valor"},
       "SELECT VALOR FROM VALOR_PROP WHERE PROPIEDAD_ = 'TALLA' AND VALOR <> 'XXL' ORDER BY 1"},
      {"GetDesglosesJSON_V4", 97, [](int p) { return json{DatosDesgloses("F06", "TODOS", p), kFecha}; },
       {"desglose_", "articulo_"},
       "SELECT D.DESGLOSE_, D.ARTICULO_ FROM DESGLOSE D JOIN ARTICULO A ON A.ARTICULO_ = D.ARTICULO_ "
       "WHERE A.FAMILIA_ = 'F06' AND (A.FECHAALTA IS NULL OR A.FECHAALTA <= CURRENT_DATE) ORDER BY 1, 2"},
      {"GetDesglosesAlmacenJSON_V4", 97, [](int p) { return json{DatosDesgloses("F06", "", p), kFecha}; },
       {"almacen_", "desglose_", "articulo_"},
       "SELECT DA.ALMACEN_, DA.DESGLOSE_, DA.ARTICULO_ FROM DESG_ALMACEN DA JOIN ARTICULO A "
       "ON A.ARTICULO_ = DA.ARTICULO_ WHERE A.FAMILIA_ = 'F06' AND DA.STOCK > 0 ORDER BY 1, 2, 3"},
      {"GetDesgPropValJSON_V4", 97, [](int p) { return json{DatosDesgloses("F06", "TODOS", p), kFecha}; },
       {"propiedad_", "valor_", "desglose_", "articulo_"},
       "SELECT DPV.PROPIEDAD_, DPV.VALOR_, DPV.DESGLOSE_, DPV.ARTICULO_ FROM DESG_PROP_VAL DPV JOIN ARTICULO A "
       "ON A.ARTICULO_ = DPV.ARTICULO_ WHERE A.FAMILIA_ = 'F06' ORDER BY 1, 2, 3, 4"},
      {"GetTarifasArticulosJSON", 2, [](int p) { return json{p}; }, {"tarifa_articulo_"},
       "SELECT TARIFART_ FROM TARIFARTICULO ORDER BY 1"},
      {"GetDetallesTarifasArticulosJSON_V2", 97,
       [](int p) {
         return json{{{"FIELD_TARIFA", "T2"}, {"FIELD_ART_INI", "A"}, {"FIELD_ART_FIN", "B"}, {"FIELD_ITER", p}}};
       },
       {"articulo_", "desglose_"},
       "SELECT TAL.ARTICULO_, TAL.DESGLOSE_ FROM TARIFARTLIN TAL JOIN ARTICULO A ON A.ARTICULO_ = TAL.ARTICULO_ "
       "WHERE TAL.TARIFART_ = 'T2' AND (A.FECHAALTA IS NULL OR A.FECHAALTA <= CURRENT_DATE) ORDER BY 1, 2"},
      // An offer with two windows sends one row per window.
      {"GetOfertasJSON", 4, [](int p) { return json{p}; }, {"oferta_", "desde"},
       "SELECT O.OFERTA_, COALESCE(SUBSTRING(CAST(OH.DESDE AS VARCHAR(20)) FROM 1 FOR 8), '<falta>') "
       "FROM OFERTA O LEFT JOIN OFERTAHORARIO OH ON OH.OFERTA_ = O.OFERTA_ ORDER BY 1, OH.DESDE"},
      {"GetDetallesOfertaJSON", 2, [](int p) { return json{8, p}; }, {"subfamilia_", "articulo_", "marca_"},
       "SELECT COALESCE(SUBFAMILIA, ''), COALESCE(ARTICULO, ''), COALESCE(MARCA_, '') FROM OFERTADETALLE "
       "WHERE OFERTA_ = 8 ORDER BY SUBFAMILIA NULLS FIRST, ARTICULO NULLS FIRST, MARCA_ NULLS FIRST"},
  };
  for (const Caso& c : casos) {
    // Both settings get the size, so a case need not say which of the two its method reads.
    cliente_->TamanoPagina("NumArticulos", c.tamano);
    cliente_->TamanoPagina("NumItems", c.tamano);
    // Reading goes on until an empty page, so a row repeated or lost at a page edge makes the two
    // lists differ.
    const json todas = cliente_->TodasLasPaginas(c.metodo, c.entradas);
    std::vector<V> filas;
    for (const json& o : todas) {
      V fila;
      // A key the object lacks becomes "<falta>", the same mark the offers query gives an offer
      // without a window. A NULL left to Filas would read "<null>" and never match.
      for (const std::string& clave : c.claves) fila.push_back(o.contains(clave) ? o.at(clave).get<std::string>() : "<falta>");
      filas.push_back(fila);
    }
    const auto esperadas = Filas(EntornoCatalogo(), kCatalogo, c.sql);
    // With no more rows than one page holds, the comparison would pass without crossing any page
    // edge.
    EXPECT_GT(esperadas.size(), static_cast<std::size_t>(c.tamano)) << c.metodo;  // more than one page
    EXPECT_EQ(filas, esperadas) << c.metodo;
  }
}

// A bad filter object gives status 500 and a body with only "error", unlike a refused session,
// which answers 200 with the error inside "result". With several keys missing the family is named
// first, as the empty object shows. Key names are matched in exact case, and a number is read
// through its text, so 1.5 is reported as '1.5'.
TEST_F(ExportacionTest, TheFilterObjectFailsTheCallBeforeAnySession) {
  struct Caso {
    json datos;
    std::string error;
  } casos[] = {
      {json::object(), "Falta FIELD_FAMILIA en JSONDatos"},
      {nullptr, "Falta FIELD_FAMILIA en JSONDatos"},
      {{{"FIELD_FAMILIA", "F06"}, {"FIELD_ITER", "0"}}, "Falta FIELD_TIPO_DESGLOSE en JSONDatos"},
      {{{"FIELD_FAMILIA", "F06"}, {"FIELD_TIPO_DESGLOSE", "TODOS"}}, "Falta FIELD_ITER en JSONDatos"},
      {{{"FIELD_FAMILIA", "F06"}, {"FIELD_TIPO_DESGLOSE", "TODOS"}, {"FIELD_ITER", "x"}},
       "'x' is not a valid integer value"},
      {{{"FIELD_FAMILIA", "F06"}, {"FIELD_TIPO_DESGLOSE", "TODOS"}, {"FIELD_ITER", 1.5}},
       "'1.5' is not a valid integer value"},
      {{{"field_familia", "F06"}, {"FIELD_TIPO_DESGLOSE", "TODOS"}, {"FIELD_ITER", 0}},
       "Falta FIELD_FAMILIA en JSONDatos"},
  };
  for (const Caso& c : casos) {
    LogCapture log;
    // Without a live session: a session built from the login object would log its restoration.
    const TExportado e = cliente_->Llamar("GetDesglosesAlmacenJSON_V4", {c.datos, kFecha}, false);
    EXPECT_EQ(e.estado, 500) << c.datos.dump();
    // The whole body is compared because Llamar fills `error` and `lista` only for a 200.
    EXPECT_EQ(e.cuerpo, json({{"error", c.error}})) << c.datos.dump();
    EXPECT_TRUE(log.Records().empty()) << c.datos.dump();
  }
  // Not an object at all: the framework refuses the input.
  for (const json& datos : {json("FIELD_ITER"), json::array({1, 2}), json(7)}) {
    const TExportado e = cliente_->Llamar("GetDesgPropValJSON_V4", {datos, kFecha});
    EXPECT_EQ(e.estado, 500) << datos.dump();
    EXPECT_TRUE(e.cuerpo.contains("error")) << datos.dump();
  }
  // The same session still answers a correct object after the refused ones.
  EXPECT_EQ(cliente_->Llamar("GetDesgPropValJSON_V4", {DatosDesgloses("F06", "TODOS"), kFecha}).error, "");
}

// "FIELD_TIPO_DESGLOSE", read exactly as sent.
TEST_F(ExportacionTest, BreakdownSelectionFollowsTheExactText) {
  // A page large enough for the whole family, so that the size of the list can be compared with a
  // COUNT.
  cliente_->TamanoPagina("NumItems", 100000);
  const std::string desde =
      "SELECT COUNT(*) FROM DESG_ALMACEN DA JOIN ARTICULO A ON A.ARTICULO_ = DA.ARTICULO_ WHERE A.FAMILIA_ = 'F06' ";
  // A day with rows registered before 18:00: the date alone counts, not the hour.
  const std::string dia = Filas(EntornoCatalogo(), kCatalogo,
                                "SELECT FIRST 1 CAST(DESGFECHAALTA AS DATE) FROM DESG_ALMACEN DA JOIN ARTICULO A "
                                "ON A.ARTICULO_ = DA.ARTICULO_ WHERE A.FAMILIA_ = 'F06' AND "
                                "EXTRACT(HOUR FROM DESGFECHAALTA) < 18 AND DESGFECHAALTA > '2024-06-01' ORDER BY 1")
                              .at(0)
                              .at(0);  // dd/mm/yyyy
  // Turns dd/mm/yyyy into yyyy-mm-dd: "15/06/2024" gives "2024" + "06" + "15", that is
  // "2024-06-15".
  const std::string iso = dia.substr(6, 4) + "-" + dia.substr(3, 2) + "-" + dia.substr(0, 2);
  const std::size_t porFecha = Cuenta(desde + "AND CAST(DA.DESGFECHAALTA AS DATE) >= '" + iso + "'");
  // If counting from the date and counting from 18:00 gave the same number, the FECHA case below
  // could not tell which of the two the service does.
  ASSERT_NE(porFecha, Cuenta(desde + "AND DA.DESGFECHAALTA >= '" + iso + " 18:00'"));
  struct Caso {
    const char* tipo;
    std::size_t filas;
  } casos[] = {
      {"TODOS", Cuenta(desde)},
      {"NINGUNO", 0},
      {"FECHA", porFecha},
      {"todos", Cuenta(desde + "AND DA.STOCK > 0")},
      {"", Cuenta(desde + "AND DA.STOCK > 0")},
      {"TODOS ", Cuenta(desde + "AND DA.STOCK > 0")},
  };
  for (const Caso& c : casos) {
    LogCapture log;
    // The date goes with 18:00 in it, yet a row registered at 09:00 that day must still be
    // counted.
    const TExportado e = cliente_->Llamar("GetDesglosesAlmacenJSON_V4", {DatosDesgloses("F06", c.tipo), iso + " 18:00:00.000"});
    EXPECT_EQ(e.error, "") << c.tipo;
    EXPECT_EQ(e.lista.size(), c.filas) << c.tipo;
    // The export is logged only when it sends rows, so NINGUNO leaves no line.
    EXPECT_EQ(log.Records().size(), c.filas ? 1u : 0u) << c.tipo;
  }
  for (const char* metodo : {"GetDesglosesJSON_V4", "GetDesgPropValJSON_V4", "GetValoresPropiedadesJSON_V2"}) {
    // One object serves the three methods; the property is added for the one that exports property
    // values.
    json datos = DatosDesgloses("F06", "NINGUNO");
    datos["FIELD_PROPIEDAD"] = "TALLA";
    EXPECT_EQ(cliente_->Llamar(metodo, {datos, kFecha}).cuerpo, json::parse(R"({"result":["",[]]})")) << metodo;
  }
}

// Hostile filters reach the database only as bound values: they match literally
// (nothing here) or the call ends with a clean error; the service answers after.
TEST_F(ExportacionTest, HostileFiltersMatchOnlyLiterally) {
  std::string largo;
  // Builds "Z0,Z1,…,Z2999,", a list of 3000 codes and 16890 characters, for the filters that take
  // codes separated by commas.
  for (int i = 0; i < 3000; ++i) largo += "Z" + std::to_string(i) + ",";
  const std::vector<std::string> hostiles = {
      "x') OR 1=1 --", "' OR ''='", "F02'); DELETE FROM ARTALMACEN; --", "F0%", std::string(10000, 'F'), "F02\n",
      "✓ ☃", largo};
  for (const std::string& h : hostiles) {
    // Keeps failure messages readable, since two of the texts run to 10000 characters or more.
    const std::string muestra = h.substr(0, 20);
    // Each text is tried as family, warehouse list, article range, tariff, property and breakdown
    // selection, both as a plain input and inside a filter object.
    for (const TMetodo& m : std::vector<TMetodo>{
             {"GetStockArticulosAlmacenJSON_V2", {"A00001", "A00100", h, "", 0}},
             {"GetStockArticulosAlmacenJSON_V2", {"A00001", "A00100", "F02", h, 0}},
             {"GetStockArticulosAlmacenJSON_V2", {h, h, "F02", "", 0}},
             {"GetListaArticulosJSON", {"A00001", h, h}},
             {"GetCodigosBarrasAlmacenJSON_V2", {"A00001", "A00100", h, h, 0}},
             {"GetAlmacenesJSON", {h}},
             {"GetTarifasVentaFamiliaJSON", {2, h}},
             {"GetDesglosesJSON_V4", {DatosDesgloses(h.c_str(), "TODOS"), kFecha}},
             {"GetValoresPropiedadesJSON_V2",
              {json{{"FIELD_PROPIEDAD", h}, {"FIELD_TIPO_DESGLOSE", h}, {"FIELD_ITER", 0}}, kFecha}},
             {"GetDetallesTarifasArticulosJSON_V2",
              {json{{"FIELD_TARIFA", h}, {"FIELD_ART_INI", h}, {"FIELD_ART_FIN", h}, {"FIELD_ITER", 0}}}},
         }) {
      const TExportado e = cliente_->Llamar(m.nombre, m.entradas);
      ASSERT_EQ(e.estado, 200) << m.nombre << " " << muestra << e.cuerpo.dump();
      // Both outcomes need an empty list, and an error text fails the test as well, with the
      // method and the start of the filter in the message.
      if (e.error.empty()) {
        EXPECT_TRUE(e.lista.empty()) << m.nombre << " " << muestra << e.lista.dump().substr(0, 200);
      } else {
        EXPECT_TRUE(e.lista.empty()) << m.nombre << " " << muestra;
        ADD_FAILURE() << m.nombre << " " << muestra << ": " << e.error;
      }
    }
  }
  // The stock table still has all its rows, so the DELETE carried by one of the filters was never
  // run.
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM ARTALMACEN"), 9000u);
  // A plain request in the same session still finds the three stock rows of one article.
  EXPECT_EQ(cliente_->Llamar("GetStockArticulosAlmacenJSON_V2", {"A00001", "A00001", "F02", "", 0}).lista.size(), 3u);
}

}  // namespace
