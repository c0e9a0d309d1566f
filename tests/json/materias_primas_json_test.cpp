// The raw-material lines of repair jobs and production processes, and a formula
// process's raw material, to and from the clients' objects, on the demo
// company's workshop: repair order 24/2/1 whose job 1 uses four tyres of size
// 205/55 R16 (TLR-NEUMATICO, breakdown 1), and the owners held in memory.
#include "json/materias_primas_json.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "business/catalogue/articulo.h"
#include "business/catalogue/conjunto_desgloses.h"
#include "business/catalogue/desglose.h"
#include "business/catalogue/iva.h"
#include "business/production/linea_formula.h"
#include "business/production/linea_materia_prima.h"
#include "tests/business/production/produccion_test.h"

using namespace produccion_test;

namespace {

using json = nlohmann::ordered_json;
using MateriasPrimasJSONTest = TProduccionBD;

// The expected object fixes key order as well as values, because an ordered_json object compares
// as a sequence of pairs. The amounts tie together: 4 × 85 = 340, less 5 % gives the base of 323,
// 21 % of that is 67.83, and both add up to venta_total 390.83. The cost side is 4 × 55 = 220.
TEST_F(MateriasPrimasJSONTest, TheDemoJobsRawMaterialGoesOutWithItsBreakdown) {
  TDuenos d;
  d.orden.Datos().Numero = 1;
  // The demo order's jobs as its detail reads them (job 1, articles and totals left alone).
  d.orden.TDocumento::CargarLineas(Query());
  // A fatal check, so that GetTrabajo(0) below is not reached when the order loaded no job.
  ASSERT_EQ(d.orden.Trabajos().GetCount(), 1);
  const json j = LineaMateriaPrimaToJSON(*d.orden.GetTrabajo(0).LineasMateriaPrima().begin()->get());
  EXPECT_EQ(j, json::parse(R"({"tipo_":"24","serie_":"2","documento_":"1","trabajo_":"1","tipo_linea_":"1",
      "num_linea_":"101","id_":"TLR-NEUMATICO","concepto":"Neumático 205/55 R16","almacen_":"01","cantidad":"4",
      "iva_":"31","por_iva":"21","imp_iva":"67.83","por_rec":"0","imp_rec":"0","por_dto":"5","imp_dto":"0",
      "coste_ud":"55","coste_total":"220","imp_tasas":"0","tasa_ud":"0","base":"323","comentario":"",
      "observaciones":"","fecha_consumo":"06/05/2024","venta_ud":"85","venta_total":"390.83","facturable":"S",
      "tipo_formula_":"0","serie_formula_":"-1","numero_formula_":"0","numlin_formula_":"-1",
      "desglose_seleccionado":{"articulo_":"TLR-NEUMATICO","desglose_":"1","valores":[{"propiedad_":"MEDIDA",
      "valor":"205/55R16","descripcion":"205/55 R16","orden":"1"}]}})",
                               nullptr, true, false));
}

// The owners in `d` are linked by pointer and shared by all the cases, so `d` is declared before
// the lines and outlives them. What one case links to d.proceso is still there for the code after
// the loop.
TEST_F(MateriasPrimasJSONTest, TheOwnerKeysFollowTheOwnerAndAFormulaLineAlwaysWritesItsFormulas) {
  TDuenos d;
  struct TCaso {
    const char* nombre;
    std::function<void(TLineaMateriaPrima&)> enlazar;
    // The keys the object must begin with, in order. The keys after them are not compared.
    std::vector<std::string> claves;
  };
  const std::vector<std::string> proceso{"tipo_", "serie_", "documento_", "proceso_", "tipo_linea_"};
  const std::vector<TCaso> casos{
      {"job", [&](TLineaMateriaPrima& l) { l.SetTrabajo(&d.trabajo); },
       {"tipo_", "serie_", "documento_", "trabajo_", "tipo_linea_"}},
      {"report's process",
       [&](TLineaMateriaPrima& l) {
         // The process needs its own owner first: the document keys of the line come from the
         // report behind the process, and "proceso_" from the process itself.
         d.proceso.SetParte(&d.parte);
         l.SetProceso(&d.proceso);
       },
       proceso},
      {"none", [](TLineaMateriaPrima&) {}, {"tipo_linea_"}},
  };
  for (const TCaso& c : casos) {
    TLineaMateriaPrima linea;
    c.enlazar(linea);
    const json j = LineaMateriaPrimaToJSON(linea);
    std::vector<std::string> claves = Claves(j);
    // Cuts the keys to the length of the expected prefix. A shorter list would be padded with
    // empty strings and so fail the comparison instead of being read past its end.
    claves.resize(c.claves.size());
    EXPECT_EQ(claves, c.claves) << c.nombre;
    EXPECT_FALSE(j.contains("desglose_seleccionado")) << c.nombre;
  }
  // The report linked by the second case is taken off before the formula is set, so that the
  // formula is the process's one owner when the line is written.
  d.proceso.SetParte(nullptr);
  d.proceso.SetFormula(&d.formula);
  TLineaFormula formula;
  formula.SetProceso(&d.proceso);
  formula.Datos().PrecioCoste = 2.5;
  formula.Datos().CosteTotal = 12.5;
  formula.Datos().Cantidad = 5;
  const json f = LineaFormulaToJSON(formula);
  // Here the whole key list is compared, not just its start. A formula's line has no warehouse,
  // consumption date, sale or formula-reference keys, unlike the job's line in the test above.
  EXPECT_EQ(Claves(f), (std::vector<std::string>{"tipo_", "serie_", "documento_", "proceso_", "tipo_linea_",
                                                 "num_linea_", "id_", "concepto", "cantidad", "iva_", "por_iva",
                                                 "imp_iva", "por_rec", "imp_rec", "por_dto", "imp_dto", "coste_ud",
                                                 "coste_total", "imp_tasas", "base", "comentario"}));
  // These three values come from the fixture's formula and process through the link made above.
  // The cost figures are the ones set on the line, 5 × 2.5 = 12.5, written as text without
  // trailing zeros.
  EXPECT_EQ(f["tipo_"], "26");
  EXPECT_EQ(f["documento_"], "3");
  EXPECT_EQ(f["proceso_"], "4");
  EXPECT_EQ(f["coste_ud"], "2.5");
  EXPECT_EQ(f["coste_total"], "12.5");
  d.proceso.SetFormula(nullptr);
}

// One object is mapped onto lines with different owners, then its fields are checked one by one on
// a job's line. Quantities may come as a number (3) or as text ("7.25").
TEST_F(MateriasPrimasJSONTest, IncomingRawMaterialsCutTheirTextsAndApplyTheirRules) {
  const std::string largo(60 * 1024, 'x');
  const json base{{"id_", "TLR-PASTILLA"},  {"concepto", largo},       {"almacen_", "02"},
                  {"cantidad", 3},          {"iva_", "21.7"},          {"por_iva", "21"},
                  {"coste_ud", "7.25"},     {"comentario", largo},     {"observaciones", "a\nb" + largo},
                  {"venta_ud", "15"},       {"facturable", "N"},       {"fecha_consumo", "01/01/1901"},
                  {"serie_formula_", "-1"}, {"numlin_formula_", "-1"}, {"total", "21.75"}};
  TDuenos d;
  // "coste_ud" is the unit price the row stores for a job's and a report's line.
  struct TCaso {
    const char* nombre;
    std::function<void(TLineaMateriaPrima&)> enlazar;
    double precio;
  };
  // The owner has to be linked before the mapping, which decides by it whether "coste_ud" reaches
  // Precio: 7.25 for a job or a report, 0 without an owner. Fabricacion().CosteUd gets 7.25 in the
  // three cases.
  for (const TCaso& c : std::vector<TCaso>{{"job", [&](TLineaMateriaPrima& l) { l.SetTrabajo(&d.trabajo); }, 7.25},
                                           {"report", [&](TLineaMateriaPrima& l) { l.SetParte(&d.parte); }, 7.25},
                                           {"none", [](TLineaMateriaPrima&) {}, 0}}) {
    TLineaMateriaPrima l;
    c.enlazar(l);
    JSONToLineaMateriaPrima(base, l, Query());
    EXPECT_DOUBLE_EQ(l.Datos().Precio, c.precio) << c.nombre;
    EXPECT_DOUBLE_EQ(l.Fabricacion().CosteUd, 7.25) << c.nombre;
  }
  TLineaMateriaPrima l;
  l.SetTrabajo(&d.trabajo);
  JSONToLineaMateriaPrima(base, l, Query());
  const TDatosMateriaPrima& m = l.Datos();
  EXPECT_EQ(l.GetArticulo().Datos().Nombre, "Pastilla de freno");
  // The texts are cut to 99 characters without an error, however long they arrive. In
  // Observaciones the three characters "a\nb" count too, which leaves room for 96 of the x's.
  EXPECT_EQ(m.Concepto, largo.substr(0, 99));
  EXPECT_EQ(m.Comentario, largo.substr(0, 99));
  EXPECT_EQ(m.Observaciones, ("a\nb" + largo).substr(0, 99)) << "line feeds kept";
  EXPECT_EQ(l.GetAlmacen().Datos().Almacen, "02");
  EXPECT_DOUBLE_EQ(m.Cantidad, 3);
  ASSERT_NE(l.GetArticulo().GetIva(), nullptr);
  EXPECT_EQ(l.GetArticulo().GetIva()->Datos().Iva, 21) << "cut toward zero";
  // "venta_ud" was sent as 15, but with "facturable" set to "N" the sale price is stored as 0.
  EXPECT_EQ(m.PrecioVenta, 0) << "not billable";
  EXPECT_FALSE(m.Facturable);
  EXPECT_EQ(m.FechaConsumo, EncodeDate(1901, 1, 1));
  // The "total" sent, which is also 3 × 7.25.
  EXPECT_DOUBLE_EQ(m.ImporteTotal, 21.75);
  EXPECT_EQ(l.Fabricacion().SerieFormula, -1);
  EXPECT_EQ(LineaMateriaPrimaToJSON(l)["almacen_"], "02");

  // The year decides whether a date counts: 01/01/1901 was kept above, while the day before it and
  // a date in 1899 are stored as 0, the time of day included.
  for (const char* fecha : {"31/12/1900", "01/01/1899 10:00:00"}) {
    json j = base;
    j["fecha_consumo"] = fecha;
    TLineaMateriaPrima otra;
    JSONToLineaMateriaPrima(j, otra, Query());
    EXPECT_EQ(otra.Datos().FechaConsumo, 0) << fecha;
  }
}

TEST_F(MateriasPrimasJSONTest, TheBreakdownSentIsSelectedInTheArticle) {
  const json base{{"id_", "TLR-NEUMATICO"}, {"concepto", "Neumático"}, {"almacen_", "01"}, {"cantidad", "1"}};
  // Two values for the same property, so that the number of values found afterwards tells whether
  // the sent list was taken in.
  const auto valores = [](const char* valor) {
    return json::array({{{"propiedad_", "MEDIDA"}, {"valor", valor}}, {{"propiedad_", "MEDIDA"}, {"valor", "X"}}});
  };
  struct TCaso {
    json desglose;
    int seleccionado;  // -1 none
    int desgloses;     // the article's breakdowns after it
    int valoresSel;
  };
  // A plain zero, a null, or a breakdown number of 0 or -1 selects nothing, and with -1 not even
  // "valores" is required. Number 2 is one of the article's two breakdowns: the count stays at 2
  // and it has one value although two were sent. Numbers 5 and 6 are not among them, so each is
  // added, giving 3, with the values sent: none and two.
  const std::vector<TCaso> casos{
      {"0", -1, 2, 0},
      {0, -1, 2, 0},
      {nullptr, -1, 2, 0},
      {{{"desglose_", "-1"}}, -1, 2, 0},
      {{{"desglose_", "0"}, {"valores", json::array()}}, -1, 2, 0},
      {{{"desglose_", "5"}, {"valores", json::array()}}, 5, 3, 0},
      {{{"desglose_", "2"}, {"valores", valores("195/65R15")}}, 2, 2, 1},
      {{{"desglose_", "6"}, {"valores", valores("205/55R16")}}, 6, 3, 2},
  };
  // Each case maps onto a new line. The breakdown that case 5 adds does not carry over: the next
  // case counts 2 again.
  for (const TCaso& c : casos) {
    json j = base;
    j["desglose_seleccionado"] = c.desglose;
    TLineaMateriaPrima l;
    JSONToLineaMateriaPrima(j, l, Query());
    const TConjuntoDesgloses& desgloses = l.GetArticulo().GetDesgloses();
    EXPECT_EQ(desgloses.GetCount(), c.desgloses) << c.desglose.dump();
    const TDesglose* sel = desgloses.GetSeleccionado();
    // Nothing selected leaves a null pointer, so the checks below, which dereference it, are
    // skipped.
    if (c.seleccionado < 0) {
      EXPECT_EQ(sel, nullptr) << c.desglose.dump();
      continue;
    }
    ASSERT_NE(sel, nullptr) << c.desglose.dump();
    EXPECT_EQ(sel->Datos().Desglose, c.seleccionado);
    EXPECT_EQ(sel->Valores().GetCount(), c.valoresSel) << c.desglose.dump();
    EXPECT_EQ(LineaMateriaPrimaToJSON(l)["desglose_seleccionado"]["desglose_"], std::to_string(c.seleccionado));
  }
}

// Each input is refused by an exception whose text is compared whole, since that text is what
// tells the client which key or code was wrong.
TEST_F(MateriasPrimasJSONTest, RefusalsAndMalformedValuesEndTheMappingWithTheirTexts) {
  Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, MAGNITUD_, IVA_, IVACOMPRA_, FORMULASTOCK) "
       "VALUES ('JS-FORMULA', 'Con fórmula', 'UD', 21, 21, 'CANTIDAD * 2')");
  const json base{{"concepto", "c"}, {"almacen_", "01"}, {"cantidad", "1"}};
  // Returns a copy of the base with the given keys added or replaced, so the cases do not affect
  // one another.
  const auto con = [&](json cambios) {
    json j = base;
    j.update(cambios);
    return j;
  };
  const std::string noExiste = " no existe en la BBDD. No se puede guardar el documento";
  // Two texts tell bad values apart: "para la clave" quotes a text that does not convert, such as
  // '1,5' with its comma, and "en" dumps a value of the wrong JSON type. An id with quotes is
  // looked up as it stands and repeated unchanged. An array in place of the object is reported as
  // an object lacking its first required key, "id_".
  const std::vector<std::pair<json, std::string>> casos{
      {con({{"id_", "NO-EXISTE"}}), "El artículo NO-EXISTE" + noExiste},
      {con({{"id_", "O'B"}}), "El artículo O'B" + noExiste},
      {con({{"id_", "x') OR 1=1 --"}}), "El artículo x') OR 1=1 --" + noExiste},
      {con({{"id_", "JS-FORMULA"}}),
       "El artículo JS-FORMULA pertenece a una subfamilia con fórmula de stock. Las fórmulas de stock no están "
       "soportadas para Tavenor."},
      {base, "Falta la clave id_ en el JSON"},
      {json{{"id_", "TLR-DISCO"}, {"almacen_", "01"}, {"cantidad", "1"}}, "Falta la clave concepto en el JSON"},
      {con({{"id_", "TLR-DISCO"}, {"cantidad", "1,5"}}), "Valor no válido para la clave cantidad: '1,5'"},
      {con({{"id_", "TLR-DISCO"}, {"cantidad", {{"a", 1}}}}), "Valor no válido en \"cantidad\": {\"a\":1}"},
      {con({{"id_", "TLR-DISCO"}, {"serie_formula_", "2.5"}}), "Valor no válido para la clave serie_formula_: '2.5'"},
      {con({{"id_", "TLR-DISCO"}, {"desglose_seleccionado", json::array()}}),
       "Valor no válido en \"desglose_seleccionado\": []"},
      {con({{"id_", "TLR-DISCO"}, {"desglose_seleccionado", {{"desglose_", "1"}}}}),
       "Falta la clave valores en el JSON"},
      {json::array({1, 2}), "Falta la clave id_ en el JSON"},
  };
  for (const auto& [entrada, texto] : casos) {
    TLineaMateriaPrima l;
    try {
      JSONToLineaMateriaPrima(entrada, l, Query());
      // Reached only when nothing was thrown. It records a failure without leaving the loop, so
      // the remaining cases still run.
      ADD_FAILURE() << "accepted " << entrada.dump();
    } catch (const std::exception& e) {
      EXPECT_EQ(e.what(), texto) << entrada.dump();
    }
  }
}

}  // namespace
