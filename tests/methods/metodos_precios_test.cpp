// Tariffs and offers on small fixtures: folded tariff lines, the family of a sale
// tariff, article-tariff lines and their articles' dates, offers of the three
// kinds with their windows, orphan kind rows, and the offers module switched off.
#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "tests/methods/exportaciones.h"
#include "tests/service/log_capture.h"

namespace {

using json = nlohmann::ordered_json;
using V = std::vector<std::string>;

// Runs the price and offer exports through a test client against two small companies and checks
// the exact JSON and log messages that come back. The fixture creates the environment, the
// companies and their rows once, and the tests share them through static pointers. A test usually
// opens a log capture, calls an export by name with its argument list, then compares the list and
// the message. Page size is state kept in the shared client, so it is set again before each test.
// The second company holds offers but not the setting that turns them on, so an empty answer there
// comes from the setting and not from lack of data.
constexpr const char* kPrecios = "PRECIOS";
constexpr const char* kSinOfertas = "SIN OFERTAS";

// Orders tariff lines by number so the tests don't depend on the order the export returns. The
// number arrives as text and is compared as an integer, so 10 would follow 9 instead of 1. The
// list is taken by value, which leaves the caller's copy as it was; a line without numlin_ throws.
json PorLinea(json lista) {
  std::sort(lista.begin(), lista.end(),
            [](const json& a, const json& b) { return std::stoi(a.at("numlin_").get<std::string>()) < std::stoi(b.at("numlin_").get<std::string>()); });
  return lista;
}

// The rows are inserted once and the tests only call exports, so expected counts hold in whatever
// order the tests run. A new row here can change the lists, page limits and logged totals of
// several tests.
class MetodosPreciosTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    entorno_ = new TEntornoServicio("metodos_precios");
    entorno_->AnadirEmpresa(kPrecios);
    entorno_->AnadirEmpresa(kSinOfertas);
    // Tariff 1 gets seven lines: 2 and 7 differ only in number, 0, 2, 4 and 7 carry no family, 5
    // has an empty one, and 6 repeats family F1 in lower case. Tariff 2 has one line without a
    // family, there to show up if a family filter reached beyond its tariff. Article tariffs and
    // offer windows are inserted out of order so that the expected order must come from the
    // export.
    entorno_->Ejecutar(kPrecios, {
        "INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('General', 'ActivarOfertasAlmacen', 'TRUE')",
        "INSERT INTO TARIFASVENTA (TARIFA_, NUMLIN_, ARTICULO_, DESGLOSE_, CONCEPTO, PTV, DTO, IMPDTO, FECHAINICIAL, "
        "FECHAFINAL, IVA_) VALUES (1, 0, 'A1', 0, 'Oferta', 10.5, 5, 0.25, '2024-01-01', '2024-12-31', 21)",
        "INSERT INTO TARIFASVENTA (TARIFA_, NUMLIN_, FAMILIA_, DTO) VALUES (1, 1, 'F1', 3)",
        "INSERT INTO TARIFASVENTA (TARIFA_, NUMLIN_, ARTICULO_, PTV) VALUES (1, 2, 'A2', 12.5)",
        "INSERT INTO TARIFASVENTA (TARIFA_, NUMLIN_, ARTICULO_, PTV) VALUES (1, 7, 'A2', 12.5)",
        "INSERT INTO TARIFASVENTA (TARIFA_, NUMLIN_, FAMILIA_, SUBFAMILIA_) VALUES (1, 4, NULL, 'S1')",
        "INSERT INTO TARIFASVENTA (TARIFA_, NUMLIN_, FAMILIA_, CONCEPTO) VALUES (1, 5, '', 'vacía')",
        "INSERT INTO TARIFASVENTA (TARIFA_, NUMLIN_, FAMILIA_, DTO) VALUES (1, 6, 'f1', 4)",
        "INSERT INTO TARIFASVENTA (TARIFA_, NUMLIN_, FAMILIA_, DTO) VALUES (2, 0, NULL, 9)",
        "INSERT INTO TARIFARTICULO (TARIFART_, DESCTARIFART) VALUES ('T3', 'Tres')",
        "INSERT INTO TARIFARTICULO (TARIFART_, DESCTARIFART) VALUES ('T1', 'Uno')",
        "INSERT INTO TARIFARTICULO (TARIFART_, DESCTARIFART) VALUES ('T2', NULL)",
        "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, FECHAALTA) VALUES ('A1', 'Uno', '2020-01-01')",
        "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, FECHAALTA, FECHABAJA) VALUES ('A2', 'Baja', NULL, '2021-01-01')",
        "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, FECHAALTA) VALUES ('A3', 'Futuro', '2999-01-01')",
        "INSERT INTO TARIFARTLIN (TARIFART_, ARTICULO_, DESGLOSE_, CONCEPTO, PTV, PTVS) VALUES ('T1', 'A1', 0, 'Normal', 2.5, 2)",
        "INSERT INTO TARIFARTLIN (TARIFART_, ARTICULO_, DESGLOSE_, PTV, PTVS) VALUES ('T1', 'A2', 3, 1.25, 1)",
        "INSERT INTO TARIFARTLIN (TARIFART_, ARTICULO_, DESGLOSE_, PTV, PTVS) VALUES ('T1', 'A3', 0, 9, 9)",
        "INSERT INTO TARIFARTLIN (TARIFART_, ARTICULO_, DESGLOSE_, PTV, PTVS) VALUES ('T1', 'Z9', 0, 9, 9)",
        "INSERT INTO TARIFARTLIN (TARIFART_, ARTICULO_, DESGLOSE_, PTV, PTVS) VALUES ('T2', 'A1', 0, 7, 6)",
        "INSERT INTO MARCA (MARCA_, MARCA) VALUES ('M1', 'Marca uno')",
        "INSERT INTO OFERTA (OFERTA_, TIPO_, CODIGO_PROMOCION, ACUMULA_POR_ART) VALUES (1, 1, 'VERANO', 'S')",
        "INSERT INTO OFERTA_DTO (OFERTA_, FECHAINI, HORAINI, FECHAFIN, HORAFIN, DTO, PRECIO, DIASEMANA) "
        "VALUES (1, '2024-06-01', '08:30:00', '2024-08-31', NULL, 15, NULL, '1111100')",
        "INSERT INTO OFERTAHORARIO (OFERTA_, DESDE, HASTA) VALUES (1, '17:00:00', '20:00:00')",
        "INSERT INTO OFERTAHORARIO (OFERTA_, DESDE, HASTA) VALUES (1, '09:00:00', NULL)",
        "INSERT INTO OFERTA (OFERTA_, TIPO_, CODIGO_PROMOCION, ACUMULA_POR_ART) VALUES (2, 2, NULL, 'N')",
        "INSERT INTO OFERTA_XY (OFERTA_, FECHAINI, HORAINI, FECHAFIN, HORAFIN, X, Y, TIPO2X1DTOARTCHECKED, DIASEMANA) "
        "VALUES (2, '2024-01-01', NULL, NULL, NULL, 3, 2, 1, '1111111')",
        "INSERT INTO OFERTA (OFERTA_, TIPO_) VALUES (3, 3)",
        "INSERT INTO OFERTA_VOL (OFERTA_, FECHAINI, FECHAFIN, VOLVENTAMIN, VOLVENTAMAX, DTO, PRECIO, DIASEMANA) "
        "VALUES (3, '2024-01-01', '2024-12-31', 10, 99.5, 7.5, NULL, '0000011')",
        "INSERT INTO OFERTA_DTO (OFERTA_, FECHAINI, DTO, DIASEMANA) VALUES (4, '2025-01-01', 1, '1000000')",  // no OFERTA row
        "INSERT INTO OFERTADETALLE (OFERTA_, TIPO, TIPO_, SUBFAMILIA, ARTICULO, MARCA_, APLICADTO) "
        "VALUES (1, 'DTO', 1, NULL, 'A1', NULL, 1)",
        "INSERT INTO OFERTADETALLE (OFERTA_, TIPO, TIPO_, SUBFAMILIA, ARTICULO, MARCA_, APLICADTO) "
        "VALUES (1, 'DTO', 1, NULL, NULL, 'M1', 0)",
        "INSERT INTO OFERTADETALLE (OFERTA_, TIPO, TIPO_, SUBFAMILIA, ARTICULO, MARCA_, APLICADTO) "
        "VALUES (1, 'DTO', 1, 'S1', NULL, NULL, NULL)",
    });
    // A complete offer with its detail, but no ActivarOfertasAlmacen row in CONFIG. Without this
    // data the empty lists expected from this company would prove nothing.
    entorno_->Ejecutar(kSinOfertas, {
        "INSERT INTO OFERTA (OFERTA_, TIPO_) VALUES (1, 1)",
        "INSERT INTO OFERTA_DTO (OFERTA_, DTO) VALUES (1, 5)",
        "INSERT INTO OFERTADETALLE (OFERTA_, TIPO, TIPO_) VALUES (1, 'DTO', 1)",
    });
    precios_ = new TClienteExportaciones(*entorno_, kPrecios);
    sinOfertas_ = new TClienteExportaciones(*entorno_, kSinOfertas);
  }
  // The clients were built from the environment, so they go first and the environment last, the
  // reverse of their creation.
  static void TearDownTestSuite() {
    delete sinOfertas_;
    delete precios_;
    delete entorno_;
  }
  // Some tests shrink the page to 1 or 2 rows, and the client outlives them. Going back to 500
  // lets the fixture's lists fit on one page.
  void SetUp() override { precios_->TamanoPagina("NumItems", 500); }

  // Static because the suite-level set-up and tear-down are static and gtest builds a new fixture
  // object for each test.
  static TEntornoServicio* entorno_;
  static TClienteExportaciones* precios_;
  static TClienteExportaciones* sinOfertas_;
};
TEntornoServicio* MetodosPreciosTest::entorno_ = nullptr;
TClienteExportaciones* MetodosPreciosTest::precios_ = nullptr;
TClienteExportaciones* MetodosPreciosTest::sinOfertas_ = nullptr;

TEST_F(MetodosPreciosTest, SaleTariffLinesFoldWhenTheyDifferOnlyInTheirNumber) {
  LogCapture log;
  const json lista = PorLinea(precios_->Llamar("GetTarifasVentaJSON", {1}).lista);
  EXPECT_EQ(Valores(lista, "numlin_"), (V{"0", "1", "4", "5", "6", "7"}));  // 2 and 7 are one line
  // Comparing dumps also fixes the order of the keys, since ordered_json keeps them as they were
  // written. Numbers and dates are expected as text.
  EXPECT_EQ(lista[0].dump(), json::parse(R"({"tarifa_":"1","numlin_":"0","articulo_":"A1","familia_":"",
      "subfamilia_":"","desglose_":"0","concepto":"Oferta","ptv":"10.5","dto":"5","impdto":"0.25",
      "fechainicial":"01/01/2024 00:00:00","fechafinal":"31/12/2024 00:00:00","iva_":"21"})")
                                 .dump());
  EXPECT_EQ(lista[5].at("fechainicial"), "30/12/1899 00:00:00");  // no validity dates
  EXPECT_EQ(lista[5].at("iva_"), "0");
  EXPECT_EQ(log.Records().at(0).mensaje, "Exportadas 6 lineas de la tarifa de venta 1");

  // A fresh capture keeps the message of the first call out of this check. Tariff 9 has no lines,
  // and an empty export logs nothing.
  LogCapture nada;
  EXPECT_EQ(precios_->Llamar("GetTarifasVentaJSON", {9}).cuerpo, json::parse(R"({"result":["",[]]})"));
  EXPECT_TRUE(nada.Records().empty());
}

TEST_F(MetodosPreciosTest, TheFamilyOfASaleTariffStaysUnderTheTariff) {
  struct Caso {
    const char* familia;
    V lineas;
    const char* exito;
  } casos[] = {
      {"F1", {"1", "6"}, "Exportadas 2 lineas de la tarifa de venta 1 y familia F1"},
      {"", {"0", "4", "5", "7"}, "Exportadas 4 lineas de la tarifa de venta 1 y familia "},  // never tariff 2
      {"^", {"0", "4", "5", "7"}, "Exportadas 4 lineas de la tarifa de venta 1 y familia "},
      {"^f1", {"1", "6"}, "Exportadas 2 lineas de la tarifa de venta 1 y familia f1"},
      {"F1') OR (1=1", {}, nullptr},
  };
  for (const Caso& c : casos) {
    LogCapture log;
    const json lista = PorLinea(precios_->Llamar("GetTarifasVentaFamiliaJSON", {1, c.familia}).lista);
    EXPECT_EQ(Valores(lista, "numlin_"), c.lineas) << c.familia;
    // Unlike the whole-tariff export, this one leaves the IVA key out altogether.
    for (const json& o : lista) EXPECT_FALSE(o.contains("iva_"));
    // A null exito marks a case that must leave the log empty.
    if (c.exito) {
      EXPECT_EQ(log.Records().at(0).mensaje, c.exito);
    }
    if (!c.exito) {
      EXPECT_TRUE(log.Records().empty());
    }
  }
}

TEST_F(MetodosPreciosTest, ArticleTariffsPageInCodeOrderWithSingularLines) {
  // Three tariffs at two per page give T1 and T2 on page 0, T3 alone on page 1 and nothing on page
  // 2. Pages count from zero, and the message counts the rows of the page, not the total, hence
  // the singular on page 1.
  precios_->TamanoPagina("NumItems", 2);
  struct Caso {
    int pagina;
    const char* lista;
    const char* exito;
  } casos[] = {
      {0, R"([{"tarifa_articulo_":"T1","descripcion":"Uno"},{"tarifa_articulo_":"T2","descripcion":""}])",
       "Exportadas 2 tarifas de artículos"},
      {1, R"([{"tarifa_articulo_":"T3","descripcion":"Tres"}])", "Exportada 1 tarifa de artículos"},
      {2, "[]", nullptr},
  };
  for (const Caso& c : casos) {
    LogCapture log;
    EXPECT_EQ(precios_->Llamar("GetTarifasArticulosJSON", {c.pagina}).lista.dump(), json::parse(c.lista).dump());
    if (c.exito) {
      EXPECT_EQ(log.Records().at(0).mensaje, c.exito);
    }
    if (!c.exito) {
      EXPECT_TRUE(log.Records().empty());
    }
  }
}

TEST_F(MetodosPreciosTest, ArticleTariffLinesOfStartedArticlesOnly) {
  LogCapture log;
  // Builds an argument list with a single element, an object holding the filter fields. The
  // article limits are in lower case and still take in A1 and A2.
  const auto datos = [](const char* tarifa) {
    return json{{{"FIELD_TARIFA", tarifa}, {"FIELD_ART_INI", "a"}, {"FIELD_ART_FIN", "z"}, {"FIELD_ITER", "0"}}};
  };
  // A3 starts in 2999, Z9 does not exist; A2 has ended and is sent.
  EXPECT_EQ(precios_->Llamar("GetDetallesTarifasArticulosJSON_V2", datos("T1")).lista.dump(),
            json::parse(R"([{"tarifa_articulo_":"T1","articulo_":"A1","desglose_":"0","concepto":"Normal",
                "tarifa":"2.5","tarifa_especial":"2"},
                {"tarifa_articulo_":"T1","articulo_":"A2","desglose_":"3","concepto":"","tarifa":"1.25",
                "tarifa_especial":"1"}])")
                .dump());
  EXPECT_EQ(log.Records().at(0).mensaje, "Exportados 2 detalles de la tarifa T1");
  LogCapture uno;
  EXPECT_EQ(precios_->Llamar("GetDetallesTarifasArticulosJSON_V2", datos("T2")).lista.size(), 1u);
  EXPECT_EQ(uno.Records().at(0).mensaje, "Exportado 1 detalle de la tarifa T2");
  // The tariff code is matched with its case, unlike the article limits: t1 finds nothing although
  // T1 has lines.
  EXPECT_TRUE(precios_->Llamar("GetDetallesTarifasArticulosJSON_V2", datos("t1")).lista.empty());
}

TEST_F(MetodosPreciosTest, OffersOfTheThreeKindsOneRowPerWindow) {
  LogCapture log;
  // Five rows come from four offers, because offer 1 is repeated for each of its two windows,
  // sorted by start. The discount row numbered 4 has no offer behind it, so it goes out with
  // number and kind 0 and comes first. Date and time are joined: 2024-06-01 with 08:30:00 gives
  // 01/06/2024 08:30:00, and a null time gives midnight. A window without an end drops the hasta
  // key, and an offer without windows has neither key.
  EXPECT_EQ(precios_->Llamar("GetOfertasJSON", {0}).lista.dump(), json::parse(R"([
      {"oferta_":"0","tipo_":"0","codigo_promocion":"","acumula_articulo":"","fecha_inicial":"01/01/2025 00:00:00",
       "fecha_final":"30/12/1899 00:00:00","dto":"1","precio":"0","uds_x":"0","uds_y":"0","vol_min":"0",
       "vol_max":"0","dto_en_seleccionados":"","dias_semana":"1000000"},
      {"oferta_":"1","tipo_":"1","codigo_promocion":"VERANO","acumula_articulo":"S",
       "fecha_inicial":"01/06/2024 08:30:00","fecha_final":"31/08/2024 00:00:00","dto":"15","precio":"0",
       "uds_x":"0","uds_y":"0","vol_min":"0","vol_max":"0","dto_en_seleccionados":"","dias_semana":"1111100",
       "desde":"09:00:00"},
      {"oferta_":"1","tipo_":"1","codigo_promocion":"VERANO","acumula_articulo":"S",
       "fecha_inicial":"01/06/2024 08:30:00","fecha_final":"31/08/2024 00:00:00","dto":"15","precio":"0",
       "uds_x":"0","uds_y":"0","vol_min":"0","vol_max":"0","dto_en_seleccionados":"","dias_semana":"1111100",
       "desde":"17:00:00","hasta":"20:00:00"},
      {"oferta_":"2","tipo_":"2","codigo_promocion":"","acumula_articulo":"N",
       "fecha_inicial":"01/01/2024 00:00:00","fecha_final":"30/12/1899 00:00:00","dto":"0","precio":"0",
       "uds_x":"3","uds_y":"2","vol_min":"0","vol_max":"0","dto_en_seleccionados":"1","dias_semana":"1111111"},
      {"oferta_":"3","tipo_":"3","codigo_promocion":"","acumula_articulo":"S",
       "fecha_inicial":"01/01/2024 00:00:00","fecha_final":"31/12/2024 00:00:00","dto":"7.5","precio":"0",
       "uds_x":"0","uds_y":"0","vol_min":"10","vol_max":"99.5","dto_en_seleccionados":"","dias_semana":"0000011"}])")
                                                                 .dump());
  EXPECT_EQ(log.Records().at(0).mensaje, "Exportadas 5 ofertas");

  // Two windows of one offer fall on two pages.
  precios_->TamanoPagina("NumItems", 2);
  // Paging counts rows, not offers. Page 0 holds the orphan and the 09:00 window; page 1 holds the
  // 17:00 window and offer 2. The mark <falta> stands for a row without the key.
  EXPECT_EQ(Valores(precios_->Llamar("GetOfertasJSON", {0}).lista, "desde"), (V{"<falta>", "09:00:00"}));
  LogCapture una;
  EXPECT_EQ(Valores(precios_->Llamar("GetOfertasJSON", {1}).lista, "desde"), (V{"17:00:00", "<falta>"}));
  precios_->TamanoPagina("NumItems", 1);
  // With one row per page, page 4 is the fifth and last row, offer 3. The capture already holds
  // the message of the previous call, so the check below reads the last record.
  precios_->Llamar("GetOfertasJSON", {4});
  EXPECT_EQ(una.Records().back().mensaje, "Exportada 1 oferta");
}

TEST_F(MetodosPreciosTest, WhatAnOfferAppliesToWithItsBrandsName) {
  LogCapture log;
  // Rows are expected by subfamily and then article, with blanks first, so the brand row precedes
  // A1 although it was inserted later. The brand's name comes from MARCA and is empty when the row
  // has no brand. A zero aplica_dto stays 0 while a null one becomes empty text, so the two can be
  // told apart.
  EXPECT_EQ(precios_->Llamar("GetDetallesOfertaJSON", {1, 0}).lista.dump(), json::parse(R"([
      {"oferta_":"1","tipo_":"1","subfamilia_":"","articulo_":"","marca_":"M1","marca":"Marca uno","aplica_dto":"0"},
      {"oferta_":"1","tipo_":"1","subfamilia_":"","articulo_":"A1","marca_":"","marca":"","aplica_dto":"1"},
      {"oferta_":"1","tipo_":"1","subfamilia_":"S1","articulo_":"","marca_":"","marca":"","aplica_dto":""}])")
                                                                        .dump());
  EXPECT_EQ(log.Records().at(0).mensaje, "Exportados 3 detalles de la oferta 1");
  precios_->TamanoPagina("NumItems", 2);
  LogCapture uno;
  // The arguments are the offer and then the page; of three rows at two per page, page 1 keeps
  // one.
  EXPECT_EQ(precios_->Llamar("GetDetallesOfertaJSON", {1, 1}).lista.size(), 1u);
  EXPECT_EQ(uno.Records().at(0).mensaje, "Exportado 1 detalle de la oferta 1");
  LogCapture nada;
  // Offer 2 exists but has no detail rows, which gives an empty list and no message.
  EXPECT_TRUE(precios_->Llamar("GetDetallesOfertaJSON", {2, 0}).lista.empty());
  EXPECT_TRUE(nada.Records().empty());
}

TEST_F(MetodosPreciosTest, WithTheOffersModuleOffThereAreNoOffers) {
  LogCapture log;
  EXPECT_EQ(sinOfertas_->Llamar("GetOfertasJSON", {0}).cuerpo, json::parse(R"({"result":["",[]]})"));
  // Exactly one record is expected, so the notice replaces the usual export message. It carries
  // the user and the company's database name.
  ASSERT_EQ(log.Records().size(), 1u);
  EXPECT_EQ(log.Records()[0].nivel, 2);
  EXPECT_EQ(log.Records()[0].usuario, "ana");
  EXPECT_EQ(log.Records()[0].bd, kSinOfertas);
  EXPECT_EQ(log.Records()[0].mensaje, "Ofertas no activas");
  LogCapture nada;
  // Offer 1 has a detail row in this company, yet the list is empty. Only the offers export
  // reports that the module is off; the detail export stays silent.
  EXPECT_EQ(sinOfertas_->Llamar("GetDetallesOfertaJSON", {1, 0}).cuerpo, json::parse(R"({"result":["",[]]})"));
  EXPECT_TRUE(nada.Records().empty());
}

}  // namespace
