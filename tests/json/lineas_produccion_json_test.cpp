// The cost lines of repair jobs and production processes to and from the
// clients' objects, on the demo company's workshop: repair order 24/2/1 with job
// 1 (operator 02 Luis, machine ELEVADOR, item RESIDUOS), and the owners held in
// memory.
#include "json/lineas_produccion_json.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "json/claves_json.h"
#include "tests/business/production/produccion_test.h"

using namespace produccion_test;

namespace {

using json = nlohmann::ordered_json;
using LineasProduccionJSONTest = TProduccionBD;

// Takes a string and not a char because "ñ" is two bytes in UTF-8 and would not fit the
// std::string fill constructor.
std::string Repetir(const std::string& texto, int veces) {
  std::string r;
  for (int i = 0; i < veces; ++i) r += texto;
  return r;
}

TEST_F(LineasProduccionJSONTest, TheDemoJobsLinesGoOutWithTheirOwnersKeysAndValueForms) {
  TDuenos d;
  d.orden.Datos().Numero = 1;
  // The demo order's jobs as its detail reads them (job 1, articles and totals left alone).
  d.orden.TDocumento::CargarLineas(Query());
  // The checks below take the first line of each kind from this job, so the test stops here if the
  // job was not loaded.
  ASSERT_EQ(d.orden.Trabajos().GetCount(), 1);
  TTrabajoReparacion& trabajo = d.orden.GetTrabajo(0);

  const json mo = LineaManoObraToJSON(*trabajo.LineasManoObra().begin()->get());
  // The keys are compared as a list, which fixes their order as well as their names.
  EXPECT_EQ(Claves(mo), (std::vector<std::string>{
                            "tipo_", "serie_", "documento_", "trabajo_", "iva_", "tipo_linea_", "id_", "concepto",
                            "magnitud_", "fecha_ini", "fecha_fin", "cantidad", "coste_ud", "coste_total", "venta_ud",
                            "venta_total", "fecha_consumo", "comentario", "observaciones", "por_iva", "imp_iva",
                            "por_rec", "imp_rec", "por_dto", "base", "facturable"}));
  // The figures follow from each other: 09:45 to 11:15 is 1.5 hours, at 18.5 costs 27.75 and at 40
  // sells for 60. VAT of 21% adds 12.6, giving 72.6. Times go out without a date, and the
  // consumption date without a time.
  EXPECT_EQ(mo, json::parse(R"({"tipo_":"24","serie_":"2","documento_":"1","trabajo_":"1","iva_":"31",
      "tipo_linea_":"2","id_":"02","concepto":"Luis","magnitud_":"1","fecha_ini":"09:45:00","fecha_fin":"11:15:00",
      "cantidad":"1.5","coste_ud":"18.5","coste_total":"27.75","venta_ud":"40","venta_total":"72.6",
      "fecha_consumo":"06/05/2024","comentario":"Montaje y equilibrado","observaciones":"","por_iva":"21",
      "imp_iva":"12.6","por_rec":"0","imp_rec":"0","por_dto":"0","base":"60","facturable":"S"})",
                                    nullptr, true, false));

  const json maq = LineaMaquinariaToJSON(*trabajo.LineasMaquinaria().begin()->get());
  EXPECT_EQ(maq["tipo_linea_"], "3");
  EXPECT_EQ(maq["id_"], "ELEVADOR");
  EXPECT_EQ(maq["concepto"], "Elevador de dos columnas");
  // Machine lines have no magnitud_ key at all, where labour lines send one.
  EXPECT_FALSE(maq.contains("magnitud_"));
  EXPECT_FALSE(maq.contains("num_linea_")) << "the order adds it";
  const json ot = LineaOtrosToJSON(*trabajo.LineasOtros().begin()->get());
  EXPECT_EQ(ot["tipo_linea_"], "4");
  EXPECT_EQ(ot["concepto"], "Gestión de residuos");
  EXPECT_EQ(ot["facturable"], "N");
  EXPECT_EQ(ot["cantidad"], "4");
}

TEST_F(LineasProduccionJSONTest, TheOwnerKeysFollowTheOwner) {
  TDuenos d;
  // Lines of a process carry proceso_ where a job's carry trabajo_, and have no iva_ among these
  // leading keys.
  const std::vector<std::string> proceso{"tipo_", "serie_", "documento_", "proceso_", "tipo_linea_"};
  struct TCaso {
    const char* nombre;
    std::function<void(TLineaCoste&)> enlazar;
    std::vector<std::string> claves;
    const char* tipo;
  };
  // The cases share the process held in `d` and run in this order, each one setting the links it
  // needs. A null tipo marks the case without an owner.
  const std::vector<TCaso> casos{
      {"job", [&](TLineaCoste& l) { l.SetTrabajo(&d.trabajo); },
       {"tipo_", "serie_", "documento_", "trabajo_", "iva_", "tipo_linea_"}, "24"},
      {"report's process",
       [&](TLineaCoste& l) {
         d.proceso.SetParte(&d.parte);
         l.SetProceso(&d.proceso);
       },
       proceso, "22"},
      {"formula's process",
       [&](TLineaCoste& l) {
         // The case before left the process linked to the report, so that link is cleared before
         // the formula is set. The type then changes from 22 to 26.
         d.proceso.SetParte(nullptr);
         d.proceso.SetFormula(&d.formula);
         l.SetProceso(&d.proceso);
       },
       proceso, "26"},
      {"none", [](TLineaCoste&) {}, {"tipo_linea_"}, nullptr},
  };
  for (const TCaso& c : casos) {
    TLineaManoObra linea;
    c.enlazar(linea);
    const json j = LineaManoObraToJSON(linea);
    std::vector<std::string> claves = Claves(j);
    // Cuts the list to the length expected, so only the leading keys are compared. An output with
    // too few keys is padded with empty names and fails.
    claves.resize(c.claves.size());
    EXPECT_EQ(claves, c.claves) << c.nombre;
    // A line without an owner has no type to compare; its keys start directly at tipo_linea_.
    if (c.tipo != nullptr) {
      EXPECT_EQ(j["tipo_"], c.tipo) << c.nombre;
    }
  }
  d.proceso.SetFormula(nullptr);
}

TEST_F(LineasProduccionJSONTest, IncomingCostLinesCutTheirCommentsAndApplyTheirRules) {
  const std::string largo(60, 'x');
  TLineaManoObra mo;
  // Numbers are accepted both as JSON numbers, like cantidad 1.75, and as text, like por_iva "21".
  JSONToLineaManoObra(json{{"id_", "02"},
                           {"magnitud_", 2},
                           {"fecha_ini", "08:30:00"},
                           {"fecha_fin", "10:15"},
                           {"cantidad", 1.75},
                           {"comentario", largo},
                           {"observaciones", "línea 1\nlínea 2"},
                           {"iva_", "21.7"},
                           {"por_iva", "21"},
                           {"venta_ud", "40"},
                           {"fecha_consumo", "31/12/1900"},
                           {"facturable", "N"}},
                      mo, Query());
  // The client sends only the code 02; the name comes from the look-up in the database.
  EXPECT_EQ(mo.GetOperario().Datos().Nombre, "Luis");
  EXPECT_EQ(mo.Datos().MagOperario, 2);
  EXPECT_EQ(LineaManoObraToJSON(mo)["fecha_ini"], "08:30:00") << "read back as written";
  // A time without seconds is accepted, and they count as 0.
  EXPECT_EQ(mo.Datos().Fin, EncodeTime(10, 15, 0, 0));
  EXPECT_DOUBLE_EQ(mo.Datos().Cantidad, 1.75);
  // A labour line keeps 49 characters of the 60 sent, one fewer than the machine lines further
  // down.
  EXPECT_EQ(mo.Datos().Comentario, largo.substr(0, 49));
  EXPECT_EQ(mo.Datos().Observaciones, "línea 1\nlínea 2") << "stored as sent";
  EXPECT_EQ(mo.GetIva().Datos().Iva, 21) << "cut toward zero";
  EXPECT_DOUBLE_EQ(mo.GetIva().Datos().PorIva, 21);
  EXPECT_EQ(mo.Datos().FechaConsumo, 0);
  EXPECT_FALSE(mo.Datos().Facturable);
  // A sale price of 40 was sent, but "facturable" N wins and the price stays at 0.
  EXPECT_EQ(mo.Datos().VentaUd, 0) << "not billable";

  // Dates by the year rule, "facturable" exactly "S", comments cut by characters.
  struct TCaso {
    const char* fecha;
    TDateTime esperada;
    const char* facturable;
    bool billable;
  };
  // Dates in 1899 and 1900 become 0, even at the last second of 1900, and 1901 is the first year
  // kept. A lower-case "s" does not make the line billable, so its price of 30 is dropped.
  for (const TCaso& c : std::vector<TCaso>{{"01/01/1899", 0, "s", false},
                                          {"31/12/1900 23:59:59", 0, "S", true},
                                          {"01/01/1901", EncodeDate(1901, 1, 1), "S", true}}) {
    TLineaMaquinaria maq;
    JSONToLineaMaquinaria(json{{"id_", "ELEVADOR"}, {"cantidad", "2"}, {"comentario", Repetir("n", 30) + Repetir("ñ", 30)},
                               {"fecha_consumo", c.fecha}, {"venta_ud", "30"}, {"facturable", c.facturable}},
                          maq, Query());
    EXPECT_EQ(maq.Datos().FechaConsumo, c.esperada) << c.fecha;
    EXPECT_EQ(maq.Datos().Facturable, c.billable) << c.facturable;
    EXPECT_EQ(maq.Datos().VentaUd, c.billable ? 30 : 0) << c.facturable;
    // 50 characters are kept out of 60: the 30 "n" and the first 20 "ñ", which is 70 bytes.
    EXPECT_EQ(maq.Datos().Comentario, Repetir("n", 30) + Repetir("ñ", 20));
  }
  TLineaOtros ot;
  JSONToLineaOtros(json{{"id_", "GRUA"}, {"cantidad", "1"}, {"coste_ud", "35"}}, ot, Query());
  EXPECT_EQ(ot.GetItem().GetDescripcionItem(), "Servicio de grúa");
  // The unit cost is read through Fabricacion(), not through Datos() like the values of the other
  // lines.
  EXPECT_DOUBLE_EQ(ot.Fabricacion().CosteUd, 35);
}

TEST_F(LineasProduccionJSONTest, RefusalsAndMalformedValuesEndTheMappingWithTheirTexts) {
  using TMapear = std::function<void(const json&)>;
  // Each call maps into a new line, so nothing is carried over from one refused case to the next.
  const TMapear manoObra = [](const json& j) {
    TLineaManoObra l;
    JSONToLineaManoObra(j, l, Query());
  };
  const TMapear maquinaria = [](const json& j) {
    TLineaMaquinaria l;
    JSONToLineaMaquinaria(j, l, Query());
  };
  const TMapear otros = [](const json& j) {
    TLineaOtros l;
    JSONToLineaOtros(j, l, Query());
  };
  struct TCaso {
    TMapear mapear;
    json entrada;
    std::string texto;
  };
  // Quotes in a code are plain data: the look-up finds no such row and the message repeats the
  // code unchanged. An array has no keys, so it is reported as lacking id_. An object given as
  // cantidad has a text of its own, different from that of a badly written number.
  const std::vector<TCaso> casos{
      {manoObra, {{"id_", "99"}}, "El operario 99 no existe en la BBDD. No se puede guardar el documento"},
      {manoObra, {{"id_", "x') OR 1=1 --"}},
       "El operario x') OR 1=1 -- no existe en la BBDD. No se puede guardar el documento"},
      {maquinaria, {{"id_", "O'B"}, {"cantidad", "1"}},
       "La máquina O'B no existe en la BBDD. No se puede guardar el documento"},
      {otros, {{"id_", "NADA"}, {"cantidad", "1"}}, "El item NADA no existe en la BBDD. No se puede guardar el documento"},
      {manoObra, {{"cantidad", "1"}}, "Falta la clave id_ en el JSON"},
      {maquinaria, {{"id_", "ELEVADOR"}}, "Falta la clave cantidad en el JSON"},
      {maquinaria, {{"id_", "ELEVADOR"}, {"cantidad", "1,5"}}, "Valor no válido para la clave cantidad: '1,5'"},
      {manoObra, {{"id_", "02"}, {"magnitud_", "2.5"}}, "Valor no válido para la clave magnitud_: '2.5'"},
      {otros, {{"id_", "GRUA"}, {"cantidad", {{"a", 1}}}}, "Valor no válido en \"cantidad\": {\"a\":1}"},
      {manoObra, {{"id_", "02"}, {"fecha_ini", "25:00"}}, "Valor no válido para la clave fecha_ini: '25:00'"},
      {manoObra, json::array({1, 2}), "Falta la clave id_ en el JSON"},
  };
  for (const TCaso& c : casos) {
    try {
      c.mapear(c.entrada);
      // Reaching this point means the mapping accepted the entry, which is a failure in every case
      // of the table.
      ADD_FAILURE() << "accepted " << c.entrada.dump();
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), c.texto) << c.entrada.dump();
    }
  }

  // After the look-up, a refused value leaves every other key of the line unset.
  TLineaManoObra mo;
  // Saved before the call, so the check compares with whatever a new line starts with instead of
  // assuming a value.
  const std::int32_t iva = mo.GetIva().Datos().Iva;
  // The bad value is in base, sent after a good comment and a good VAT type. Both must stay unset,
  // so all values have to be converted before the first one is stored.
  EXPECT_THROW(JSONToLineaManoObra(json{{"id_", "02"}, {"comentario", "nuevo"}, {"iva_", "21"}, {"base", "1,5"}}, mo,
                                   Query()),
               EClaveJSON);
  EXPECT_EQ(mo.Datos().Comentario, "");
  EXPECT_EQ(mo.GetIva().Datos().Iva, iva);
  TLineaOtros ot;
  // The same rule for item lines: a day 32 in the date leaves the valid quantity 2 unstored.
  EXPECT_THROW(JSONToLineaOtros(json{{"id_", "GRUA"}, {"cantidad", "2"}, {"fecha_consumo", "32/01/2026"}}, ot, Query()),
               EClaveJSON);
  EXPECT_EQ(ot.Datos().Cantidad, 0);
}

}  // namespace
