#include "platform/remote/json_writer.h"

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

TEST(WriteJson, WritesTheClientsByteForm) {
  const struct {
    Json value;
    const char* expected;
  } cases[] = {
      {Json::parse(R"({"b":1,"a":[true,false,null]})"), R"({"b":1,"a":[true,false,null]})"},
      {Json("caf\u00e9 \u00f1 \u00c7"), R"("caf\u00E9 \u00F1 \u00C7")"},
      {Json("\u20ac"), R"("\u20AC")"},
      {Json("\U0001F600"), R"("\uD83D\uDE00")"},
      {Json("a/b"), R"("a\/b")"},
      {Json("q\"b\\"), R"("q\"b\\")"},
      {Json("\b\t\n\f\r\x01\x1f"), R"("\b\t\n\f\r\u0001\u001F")"},
      {Json("bad \xff byte"), R"("bad \uFFFD byte")"},
      {Json(-12), "-12"},
      {Json(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
      {Json(12.5), "12.5"},
      {Json(0.1), "0.1"},
      {Json(1e21), "1e+21"},
      {Json(std::nan("")), "null"},
      {Json::object(), "{}"},
      {Json::array(), "[]"},
      {Json::parse(R"({"NAME":"Ni\u00f1o","list":[{"x":"\/"}]})"), R"({"NAME":"Ni\u00F1o","list":[{"x":"\/"}]})"},
  };
  for (const auto& c : cases) EXPECT_EQ(WriteJson(c.value), c.expected) << c.value.dump();
}

TEST(WriteJson, OutputIsAsciiAndParsesBack) {
  const Json value = Json::parse(R"({"k\u00e9y":["\u00e1\u00e9\u00ed\u00f3\u00fa","\ud83d\ude00",1.25,"x/y"]})");
  const std::string text = WriteJson(value);
  for (const char c : text) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
  EXPECT_EQ(Json::parse(text), value);
}

// Objects written key by key, or trees written early, read as the trees do,
// wherever they stand in a tree; a byte array that is no written object keeps
// its form.
TEST(WriteJson, WrittenObjectsReadAsTheirTrees) {
  const auto fill = [](auto& object) {
    object.Text("caf\u00e9/", "Ni\u00f1o \"q\" \\ a/b \t \x01 \U0001F600 bad \xff");
    object.Text("", "");
    object.Value("n", -12);
    object.Value("list", Json::parse(R"([{"x":"\/"},1.5,null])"));
    return std::move(object).Take();
  };
  JsonTreeObject tree;
  JsonTextObject text;
  const Json fromTree = fill(tree);
  const Json written = fill(text);
  ASSERT_TRUE(IsPrewrittenJson(written));
  ASSERT_FALSE(IsPrewrittenJson(fromTree));
  EXPECT_EQ(WriteJson(written), WriteJson(fromTree));
  EXPECT_EQ(WriteJson(std::move(JsonTextObject()).Take()), "{}");

  Json list = Json::array({written, fromTree, PrewrittenJson("[]")});
  EXPECT_EQ(WriteJson(list), "[" + WriteJson(fromTree) + "," + WriteJson(fromTree) + ",[]]");
  const Json nested = {{"caf\u00e9/", "a/b \U0001F600"}, {"in", list}, {"pair", PairInPlace("k", 1)}, {"x", 1.5}};
  const Json early = WrittenJson(nested);
  ASSERT_TRUE(IsPrewrittenJson(early));
  EXPECT_EQ(WriteJson(early), WriteJson(nested));
  EXPECT_EQ(WriteJson(Json::array({early, early})), WriteJson(Json::array({nested, nested})));
  EXPECT_EQ(WriteJson(Json::binary({1, 2})), "[1,2]");
  EXPECT_EQ(WriteJson(Json::binary({1, 2}, 7)), "[1,2]");
}

// A pair in place writes its own key where its entry stands, so one object can
// carry a key twice, in order, escaped as every key and value is.
TEST(WriteJson, PairsInPlaceRepeatAKeyInOrder) {
  Json object = Json::object();
  object["tipo_firma"] = 1;
  object["firma_fac"] = "a/b";
  object["tipo_firma (factura)"] = PairInPlace("tipo_firma", 1);
  object["\u00f1"] = PairInPlace("\u00f1/", Json::array({"x"}));
  object["fin"] = "";
  ASSERT_TRUE(IsPairInPlace(object["tipo_firma (factura)"]));
  ASSERT_FALSE(IsPrewrittenJson(object["tipo_firma (factura)"]));
  EXPECT_EQ(WriteJson(object), R"({"tipo_firma":1,"firma_fac":"a\/b","tipo_firma":1,"\u00F1\/":["x"],"fin":""})");
  EXPECT_EQ(WriteJson(Json::array({object})), "[" + WriteJson(object) + "]");
}

// An object's pairs written into an object being written read as the tree
// holding the same pairs after the keys written before them: a pair in place
// with its own key, first or later, and nothing at all for an empty object.
TEST(JsonObjectWriter, PairsOfATreeReadAsThatTree) {
  const struct {
    const char* caso;
    Json antes;
    Json pares;
  } casos[] = {
      {"plain pairs after a key", {{"a", 1}}, {{"b", "c/d"}, {"e", Json::array({1})}}},
      {"a pair in place among others",
       {{"tipo_firma", 1}},
       {{"firma_fac", "x"}, {"tipo_firma_fac", PairInPlace("tipo_firma", 1)}, {"id", ""}}},
      {"a pair in place first", Json::object(), {{"k", PairInPlace("\u00f1/", 2)}, {"z", 0}}},
      {"no pairs", {{"a", 1}}, Json::object()},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    Json arbol = c.antes;
    for (const auto& [k, v] : c.pares.items()) arbol[k] = v;
    std::string texto;
    JsonObjectWriter objeto(texto);
    for (const auto& [k, v] : c.antes.items()) objeto.Value(k, v);
    objeto.Pairs(c.pares);
    objeto.Close();
    EXPECT_EQ(texto, WriteJson(arbol));
  }
}

// A list written element by element into runs reads, element for element, as
// the list of their trees: with plain elements before and between, across the
// runs' bound, counted one by one; an answer written from it consuming it has
// the same bytes and leaves nothing of the runs behind.
TEST(WriteJson, ListsWrittenIntoRunsReadAsTheirTrees) {
  const Json grande = {{"texto", std::string(300 << 10, 'x') + "\u00f1/"}, {"n", 1}};
  const std::vector<Json> elementos = {Json::object(), {{"a", "b/c"}}, grande, grande, grande, 1.5, grande, "\u20ac",
                                       Json::array({1, 2})};
  const std::vector<std::set<std::size_t>> llanos = {{}, {0}, {4}, {0, 5}};  // pushed as trees
  for (const std::set<std::size_t>& comoArbol : llanos) {
    Json arbol = Json::array();
    Json lista;  // null: AppendWritten makes it an array
    for (std::size_t i = 0; i < elementos.size(); ++i) {
      arbol.push_back(elementos[i]);
      if (comoArbol.contains(i)) {
        if (lista.is_null()) lista = Json::array();
        lista.push_back(elementos[i]);
      } else {
        AppendWritten(lista, elementos[i]);
      }
    }
    const std::string caso = ::testing::PrintToString(comoArbol);
    ASSERT_TRUE(lista.is_array());
    EXPECT_LT(lista.size(), elementos.size()) << caso;  // runs hold several
    EXPECT_EQ(ListElements(lista), elementos.size()) << caso;
    const std::string esperado = WriteJson(Json::array({"", arbol}));
    EXPECT_EQ(WriteJson(Json::array({"", lista})), esperado) << caso;
    Json respuesta = Json::array({"", std::move(lista)});
    std::string cuerpo = "{\"result\":";
    AppendJson(cuerpo, std::move(respuesta));
    EXPECT_EQ(cuerpo, "{\"result\":" + esperado) << caso;
    EXPECT_TRUE(respuesta.is_null());
  }
  Json vacia = Json::array();
  EXPECT_EQ(ListElements(vacia), 0u);
  EXPECT_EQ(WriteJson(vacia), "[]");
}

}  // namespace
