// The full article record through the clients' calls: one article by its code,
// and the articles of a range, family and warehouses page by page with their
// documents flag. On the generated catalogue (article An: family F(n mod 12 + 1),
// none for n mod 50 = 0 (NULL) and 25 (''); warehouses w = 1..4 where
// (n + w) mod 4 <> 0; breakdowns when n mod 5 = 0), and on a company of documents.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "methods/documentos_articulo.h"
#include "platform/rtl/ini_file.h"
#include "tests/methods/exportaciones.h"
#include "tests/service/log_capture.h"

namespace fs = std::filesystem;

namespace {

using json = nlohmann::ordered_json;
using V = std::vector<std::string>;

using MetodosArticulosTest = TCatalogoTest;

// The tests compare this record through dump(), so the order of the keys counts as well as their
// values; ordered_json keeps the order written here. Figures and dates travel as texts. The
// fechabaja of 30/12/1899 is the zero date of Delphi and means that the article has no end date.
const json kA00001 = json::parse(R"({"articulo_":"A00001","magnitud_":"UD","subfamilia_":"F02B","familia_":"F02",
    "magnitud":"Unidades","subfamilia":"","familia":"","nombre":"Artículo 00001","alias":"ART1","iva_":"10",
    "iva":"10","rec":"1.4","tarifa1":"6.85","tarifa1s":"6.165","tarifa2":"5.48","tarifa2s":"5.1375",
    "tarifa3":"4.795","tarifa3s":"4.4525","ivacompra_":"21","ivacompra":"21","reccompra":"5.2",
    "preciocoste":"3.425","litros":"0","dto_max":"-1","peso":"0.125","factorventa":"1","texto":"",
    "texto_ampliado":"","path_imagen":"","fechaalta":"02/01/2020 00:00:00","fechabaja":"30/12/1899 00:00:00",
    "dto_material_rep":"0","marca_":"M2","marca":"Marca 2","afecta_stock":"S"})");

// Calls the single read once per code and checks the answer and the log together. A code that is
// not found is no failure: status 200, an empty error, the object {} and the same success line in
// the log.
TEST_F(MetodosArticulosTest, OneArticleByItsCode) {
  // `logueado` is the code as the log line must show it: without carets, but with its blanks and
  // quotes as sent. `encontrado` chooses between the whole record and {}.
  struct Caso {
    const char* codigo;
    const char* logueado;
    bool encontrado;
  } casos[] = {
      {"A00001", "A00001", true},
      {"^A00001^", "A00001", true},  // carets removed first
      {"a00001", "a00001", false},   // codes are exact
      {"Z99999", "Z99999", false},
      {"", "", false},
      {"^", "", false},
      {"A0000", "A0000", false},  // a shorter code is another code
      {"A00001   ", "A00001   ", true},  // trailing blanks compare equal within the column
      {"A00001        ", "A00001        ", true},  // 14 characters
      {"A00001        X", "A00001        X", false},  // 15: longer than the column
      {"A00001         ", "A00001         ", true},  // blanks past the column do not count
      {"A00001                              ", "A00001                              ", true},
      {"A00001         X", "A00001         X", false},
      {"A00001XXXXXXXXXXXXXXXXXXXX", "A00001XXXXXXXXXXXXXXXXXXXX", false},
      {"A00001'", "A00001'", false},
      {"'A00001'", "'A00001'", false},
      {"A00001' OR ''='", "A00001' OR ''='", false},
  };
  for (const Caso& c : casos) {
    // A fresh capture for each case, so that the count of one record below speaks of this call
    // alone.
    LogCapture log;
    const TExportado e = cliente_->Llamar("GetArticuloJSON", {c.codigo});
    ASSERT_EQ(e.estado, 200) << c.codigo;
    EXPECT_EQ(e.error, "") << c.codigo;
    EXPECT_EQ(e.lista.dump(), c.encontrado ? kA00001.dump() : "{}") << c.codigo;
    ASSERT_EQ(log.Records().size(), 1u) << c.codigo;
    EXPECT_EQ(log.Records()[0].nivel, 3);
    EXPECT_EQ(log.Records()[0].mensaje, "Exportado artículo " + std::string(c.logueado));
  }
  // The same code with false as the last argument is answered as an invalid user: the text goes in
  // the first place of `result` and an empty object in the second, even though the article exists.
  LogCapture log;
  EXPECT_EQ(cliente_->Llamar("GetArticuloJSON", {"A00001"}, false).cuerpo,
            json::parse(R"({"result":["Usuario no válido",{}]})"));
  EXPECT_EQ(log.Records().at(0).mensaje, "Usuario no válido. Sesión expirada.");
}

// The record of the page is the record of the single read, with the flag after it.
TEST_F(MetodosArticulosTest, ThePageSendsEachArticleWholeWithItsDocumentsFlag) {
  // The range holds five articles, but the family leaves one: n = 1 gives F02 (1 mod 12 + 1),
  // while 2 to 5 give F03 to F06.
  const TExportado e =
      cliente_->Llamar("GetArticulosAlmacenJSON_V3", json::array({DatosArticulos("A00001", "A00005", "F02", "")}));
  ASSERT_EQ(e.error, "");
  json esperado = kA00001;
  // A new key of an ordered_json goes to the end, which is where the page must put the flag for
  // the two dumps to be equal.
  esperado["tiene_docs"] = "N";
  ASSERT_EQ(e.lista.size(), 1u);
  EXPECT_EQ(e.lista[0].dump(), esperado.dump());
  // An article with breakdowns, brand and family of its own.
  const TExportado desglosado =
      cliente_->Llamar("GetArticulosAlmacenJSON_V3", json::array({DatosArticulos("A00005", "A00005", "F06", "")}));
  ASSERT_EQ(desglosado.lista.size(), 1u);
  // A copy that is not const, because the flag is added to it below. A00005 is in F06 (5 mod 12 +
  // 1) and has breakdowns (5 mod 5 = 0), so this covers a record with more in it than kA00001.
  json solo = cliente_->Llamar("GetArticuloJSON", {"A00005"}).lista;
  EXPECT_EQ(solo["marca"], "Marca 6");
  solo["tiene_docs"] = "N";
  EXPECT_EQ(desglosado.lista[0].dump(), solo.dump());
}

// Each row sends one filter and expects the exact codes in their order, so an article that came
// twice, for instance once per warehouse, would fail the comparison. Routes through the filter
// that match nothing must answer an empty list without an error, not a failure.
TEST_F(MetodosArticulosTest, ThePageFollowsRangeActiveRuleFamilyAndWarehouses) {
  struct Caso {
    const char* desde;
    const char* hasta;
    const char* familia;
    const char* almacenes;
    // With 1 the articles whose end date has passed come too (A00089), but not those that have yet
    // to start (A00097).
    int inactivos;
    V codigos;
    // Null means that no line at all is expected, because an empty page logs nothing; "" means a
    // line that names no family.
    const char* familiaLog;  // after the range in the success line
  } casos[] = {
      {"A00001", "A00030", "F02", "", 0, {"A00001", "A00013"}, " de la familia F02"},  // A00025 has ''
      {"a00001", "a00030", "f02", "", 0, {"A00001", "A00013"}, " de la familia f02"},
      {"A00001", "A00100", "", "", 0, {"A00025", "A00050", "A00075", "A00100"}, ""},  // '' and NULL
      {"A00001", "A00100", " ", "", 0, {"A00025", "A00075"}, ""},            // blanks: '' only, no family in the line
      {"A00088", "A00088", "F05", "", 0, {"A00088"}, " de la familia F05"},  // ends 30/12/1899
      {"A00091", "A00091", "F08", "", 0, {"A00091"}, " de la familia F08"},  // ends in 2999
      {"A00089", "A00089", "F06", "", 0, {}, nullptr},                       // ended in 2021
      {"A00089", "A00089", "F06", "", 1, {"A00089"}, " de la familia F06"},
      {"A00097", "A00097", "F02", "", 1, {}, nullptr},                                // starts in 2999: never
      {"A00001", "A00001", "F02", "03", 0, {}, nullptr},                              // not in warehouse 03
      {"A00001", "A00001", "F02", "01, 02,04", 0, {"A00001"}, " de la familia F02"},  // once in three
      {"A00001", "A00001", "F02", "03,\"04\"", 0, {"A00001"}, " de la familia F02"},
      {"A00001", "A00030", "F02') OR 1=1 --", "", 0, {}, nullptr},
      {"A00001", "A00001", "F02", "01') OR ('1'='1", 0, {}, nullptr},
  };
  // Warehouses follow the catalogue's rule: A00001 is missing from 03 because (1 + 3) mod 4 = 0,
  // and is in 01, 02 and 04. The list "03,\"04\"" therefore finds it through 04 alone, and shows
  // that quotes around a code are accepted.
  for (const Caso& c : casos) {
    LogCapture log;
    const TExportado e =
        cliente_->Llamar("GetArticulosAlmacenJSON_V3",
                         json::array({DatosArticulos(c.desde, c.hasta, c.familia, c.almacenes, 0, c.inactivos)}));
    const std::string caso = std::string(c.desde) + " " + c.familia + " " + c.almacenes;
    ASSERT_EQ(e.estado, 200) << caso << e.cuerpo.dump();
    EXPECT_EQ(e.error, "") << caso;
    EXPECT_EQ(Valores(e.lista, "articulo_"), c.codigos) << caso;
    if (c.familiaLog == nullptr) {
      EXPECT_TRUE(log.Records().empty()) << caso;
    } else {
      ASSERT_EQ(log.Records().size(), 1u) << caso;
      // The line gives the position before the first article and that of the last one: two
      // articles on page 0 of F02 read "del 0 al 2 de la familia F02".
      EXPECT_EQ(log.Records()[0].mensaje,
                "Exportados artículos del 0 al " + std::to_string(c.codigos.size()) + c.familiaLog);
    }
  }
}

// The articles without family are the multiples of 25, so A00300 closes the selection at 300 / 25
// = 12. The same selection is read with two page sizes and must give the same codes in the same
// order, with none lost or repeated where pages meet.
TEST_F(MetodosArticulosTest, PagesAddUpToTheWholeSelection) {
  // The 12 articles without family among A00001…A00300.
  const auto codigos = [](int tamano) {
    // The page size is a setting of the environment and stays after the lambda returns. The calls
    // at the end of the test rely on the 5 left by its last use.
    cliente_->TamanoPagina("NumArticulos", tamano);
    return Valores(
        cliente_->TodasLasPaginas("GetArticulosAlmacenJSON_V3",
                                  [](int p) { return json::array({DatosArticulos("A00001", "A00300", "", "", p)}); }),
        "articulo_");
  };
  // With 100 a page the 12 articles fit in the first one, so this list is the reference for the
  // paged read.
  const V todos = codigos(100);
  ASSERT_EQ(todos.size(), 12u);
  EXPECT_EQ(todos.front(), "A00025");
  EXPECT_EQ(todos.back(), "A00300");
  EXPECT_EQ(codigos(5), todos);

  LogCapture log;
  // Pages count from 0: page 2 of 5 starts after 2 * 5 = 10 articles and holds the last two, hence
  // "del 10 al 12".
  EXPECT_EQ(cliente_->Llamar("GetArticulosAlmacenJSON_V3", json::array({DatosArticulos("A00001", "A00300", "", "", 2)}))
                .lista.size(),
            2u);
  EXPECT_EQ(log.Records().at(0).mensaje, "Exportados artículos del 10 al 12");
  LogCapture vacia;
  // Page 3 would start after 15 articles, past the 12 there are. The client gets an empty list
  // without an error, which tells it to stop asking.
  const TExportado fuera =
      cliente_->Llamar("GetArticulosAlmacenJSON_V3", json::array({DatosArticulos("A00001", "A00300", "", "", 3)}));
  EXPECT_EQ(fuera.cuerpo, json::parse(R"({"result":["",[]]})"));
  EXPECT_TRUE(vacia.Records().empty());
}

TEST_F(MetodosArticulosTest, TheFilterObjectFailsTheCallBeforeAnySession) {
  // One filter lacks the key and the other holds a text that is no integer; the rest of both is a
  // filter that would find A00001, so the error can only come from FIELD_INACTIVOS.
  json sinInactivos = DatosArticulos("A00001", "A00001", "F02", "");
  sinInactivos.erase("FIELD_INACTIVOS");
  json inactivosTexto = DatosArticulos("A00001", "A00001", "F02", "");
  inactivosTexto["FIELD_INACTIVOS"] = "no";
  const std::pair<json, std::string> casos[] = {
      {sinInactivos, "Falta FIELD_INACTIVOS en JSONDatos"},
      {inactivosTexto, "'no' is not a valid integer value"},
  };
  for (const auto& [datos, error] : casos) {
    LogCapture log;
    // Sent with false, like the call that is answered as an invalid user in the first test.
    // Getting the filter's error instead shows that the filter is read before the user is checked.
    const TExportado e = cliente_->Llamar("GetArticulosAlmacenJSON_V3", json::array({datos}), false);
    EXPECT_EQ(e.estado, 500);
    // The body is a bare "error" object with status 500, not the `result` pair in which the other
    // refusals travel.
    EXPECT_EQ(e.cuerpo, json({{"error", error}}));
    EXPECT_TRUE(log.Records().empty());
  }
}

// A company whose article documents lie on a share of the ERP's Windows server,
// mapped to a local folder by the settings.
class ArticulosDocumentosTest : public ::testing::Test {
 protected:
  // Runs once for all the tests of the class. The company must exist before its rows are inserted,
  // and the folders and the mapping are ready before the client makes its first call.
  static void SetUpTestSuite() {
    entorno_ = new TEntornoServicio("articulos_documentos");
    entorno_->AnadirEmpresa(kEmpresa);
    entorno_->Ejecutar(
        kEmpresa, {"INSERT INTO TASAS (TASA_, NOMBRE_TASA, PORCENTAJE_TASA, IMPORTE_TASA, TASA_INCLUIDA) "
                   "VALUES (1, 'Envases', 1.5, 0.1, 'S')",
                   "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, TASA_, PORDTO_MAXIMO) VALUES ('D1', 'Con ficha', 1, 12.5)",
                   "INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('D2', 'Sin carpeta')",
                   "INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('D3', 'Ocultos y subcarpeta')",
                   "INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('..\\D1', 'Sube de la raíz')",
                   "INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('../D1', 'Sube de la raíz')",
                   "INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) "
                   "VALUES ('Almacen', 'ArtDocsPath', '\\\\SERVIDOR\\Datos\\Articulos')"});
    const fs::path datos = entorno_->Raiz() / "datos";
    // Articulos is the documents root and D1 beside it lies outside. Both codes that climb with
    // ".." lead to that outer D1, which does hold a visible file; their "N" therefore comes from
    // the place of the folder and not from its being empty.
    for (const char* c : {"Articulos/D1", "Articulos/D3/fotos", "D1"}) fs::create_directories(datos / c);
    std::ofstream(datos / "Articulos/D1/ficha.pdf") << "pdf";
    std::ofstream(datos / "Articulos/D3/.DS_Store") << "x";
    std::ofstream(datos / "Articulos/D3/fotos/frente.jpg") << "jpg";
    std::ofstream(datos / "D1/fuera.txt") << "fuera de la raíz";
    Mapear(datos.string());
    cliente_ = new TClienteExportaciones(*entorno_, kEmpresa);
  }
  // The client goes first because it was built on the environment.
  static void TearDownTestSuite() {
    delete cliente_;
    delete entorno_;
  }

  // Replaces the whole section, so that one mapping at most is in force; an empty `local` leaves
  // none. The key is in lower case while CONFIG holds \\SERVIDOR\Datos\Articulos: the match must
  // ignore case, and what follows the key, Articulos, is looked for below `local`.
  static void Mapear(const std::string& local) {
    TIniFile& ini = entorno_->Datos().IniServicio();
    ini.EraseSection(kSeccionRutasERP);
    if (!local.empty()) ini.WriteString(kSeccionRutasERP, "\\\\servidor\\datos", local);
  }

  // Reads the first page of every code up to ZZ, inactive ones included, and returns code and
  // flag. The map sorts by code, so the tests do not depend on the order of the page.
  static std::map<std::string, std::string> Documentos() {
    const TExportado e =
        cliente_->Llamar("GetArticulosAlmacenJSON_V3", json::array({DatosArticulos("", "ZZ", "", "", 0, 1)}));
    EXPECT_EQ(e.error, "");
    std::map<std::string, std::string> flags;
    for (const json& a : e.lista) flags[a.at("articulo_").get<std::string>()] = a.at("tiene_docs").get<std::string>();
    return flags;
  }

  static constexpr const char* kEmpresa = "DOCUMENTOS";
  static TEntornoServicio* entorno_;
  static TClienteExportaciones* cliente_;
};

TEntornoServicio* ArticulosDocumentosTest::entorno_ = nullptr;
TClienteExportaciones* ArticulosDocumentosTest::cliente_ = nullptr;

TEST_F(ArticulosDocumentosTest, OnlyAFolderInsideTheRootWithAVisibleFileHasDocuments) {
  EXPECT_EQ(Documentos(), (std::map<std::string, std::string>{{"../D1", "N"},  // outside the root
                                                              {"..\\D1", "N"},
                                                              {"D1", "S"},
                                                              {"D2", "N"},     // no folder
                                                              {"D3", "N"}}));  // hidden file and sub-folder only
  // Without the mapping the ERP's share is nowhere here; the next call sees it again.
  Mapear("");
  EXPECT_EQ(Documentos().at("D1"), "N");
  // Restores what the suite set up, since the environment is shared with the other tests, and
  // shows that the settings are read again at each call.
  Mapear((entorno_->Raiz() / "datos").string());
  EXPECT_EQ(Documentos().at("D1"), "S");
}

TEST_F(ArticulosDocumentosTest, AFeeAndADiscountLimitTravelWithTheArticle) {
  const json d1 = cliente_->Llamar("GetArticuloJSON", {"D1"}).lista;
  EXPECT_EQ(d1.at("desc_tasa"), "Envases");
  EXPECT_EQ(d1.at("portasa"), "1.5");
  EXPECT_EQ(d1.at("imptasa"), "0.1");
  EXPECT_EQ(d1.at("tasa_inc"), "S");
  EXPECT_EQ(d1.at("dto_max"), "12.5");
  EXPECT_EQ(d1.at("marca_"), "");
  EXPECT_FALSE(d1.contains("tiene_docs"));
  const json d2 = cliente_->Llamar("GetArticuloJSON", {"D2"}).lista;
  EXPECT_FALSE(d2.contains("desc_tasa"));
  EXPECT_EQ(d2.at("dto_max"), "-1");
  // The same 35 keys as kA00001: an article without a fee omits the keys of the fee instead of
  // sending them empty, and a limit that is null in the table travels as -1.
  EXPECT_EQ(d2.size(), 35u);
}

}  // namespace
