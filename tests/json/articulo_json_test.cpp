// The article record from an article and the objects it holds: every key in the
// clients' order and form, the fee's keys only with a fee.
#include "json/articulo_json.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "business/catalogue/articulo.h"
#include "business/catalogue/familia.h"
#include "business/catalogue/magnitud.h"
#include "business/catalogue/objetos_articulo.h"
#include "business/catalogue/subfamilia.h"
#include "business/pricing/tasa.h"
#include "platform/rtl/datetime.h"

namespace {

using json = nlohmann::ordered_json;

// An article with its held objects attached and values chosen for their text form. What is left
// unset matters too: Tarifa2S comes out as "0", and the names of the family and subfamily as empty
// texts.
struct ArticuloCompleto {
  // Declared before the article, so it is built first and destroyed last, outliving the article
  // attached to it.
  TObjetosArticulo objetos;
  TArticulo articulo;

  ArticuloCompleto() {
    objetos.Adjuntar(articulo);
    TDatosArticulo& d = articulo.Datos();
    d.Articulo = "A00007";
    d.Nombre = "Camiseta \"básica\"";
    d.ArtAlias = "CAM";
    d.Tarifa1 = 12.5;
    // More digits than the record carries: it is written with 15 significant ones, as
    // 10.3305785123967.
    d.Tarifa1S = 10.330578512396694;
    d.Tarifa2 = 11;
    // This value and the next one reach the exponent form, "1E15" and "1E-6".
    d.Tarifa3 = 1e15;
    d.Tarifa3S = 0.000001;
    d.PrecioCoste = 4.25;
    d.Litros = 0.33;
    d.PorDtoMaximo = -1;  // no limit: NULL in the row
    d.Peso = 0.2;
    d.Factor = 6;
    d.Texto = "texto";
    d.TextoAmpliado = "línea 1\r\nlínea 2";
    d.Imagen = "C:\\Fotos\\cam.jpg";
    d.FechaAlta = EncodeDateTime({2024, 3, 5, 9, 30, 15, 0});
    // Zero is the day the date count starts from, so the record shows 30/12/1899 00:00:00 instead
    // of an empty text.
    d.FechaBaja = 0;
    d.DtoMaterialRep = 7.5;
    d.AfectaStock = false;
    objetos.Magnitud().Datos() = {};
    objetos.Magnitud().Datos().Magnitud = "UD";
    objetos.Magnitud().Datos().Descripcion = "Unidades";
    objetos.SubFamilia().Datos().SubFamilia = "F08B";
    objetos.Familia().Datos().Familia = "F08";
    objetos.Iva().Datos() = {.Iva = 21, .PorIva = 21, .PorRec = 5.2};
    // The purchase tax and the brand are reached through the article itself, not through objetos.
    articulo.GetIvaCompra().Datos() = {.Iva = 10, .PorIva = 10, .PorRec = 1.4};
    articulo.GetMarca().Datos().Marca = "M8";
    articulo.GetMarca().Datos().Nombre = "Marca 8";
  }
};

TEST(ArticuloJSON, EveryKeyInTheClientsOrderWithoutFee) {
  ArticuloCompleto a;
  // Comparing the dumps checks the order of the keys as well as the values, since ordered_json
  // keeps them as inserted. Parsing the expected text first removes the line breaks and
  // indentation of the literal.
  EXPECT_EQ(ArticuloToJSON(a.articulo).dump(),
            json::parse(R"({"articulo_":"A00007","magnitud_":"UD","subfamilia_":"F08B","familia_":"F08",
              "magnitud":"Unidades","subfamilia":"","familia":"","nombre":"Camiseta \"básica\"","alias":"CAM",
              "iva_":"21","iva":"21","rec":"5.2","tarifa1":"12.5","tarifa1s":"10.3305785123967","tarifa2":"11",
              "tarifa2s":"0","tarifa3":"1E15","tarifa3s":"1E-6","ivacompra_":"10","ivacompra":"10",
              "reccompra":"1.4","preciocoste":"4.25","litros":"0.33","dto_max":"-1","peso":"0.2",
              "factorventa":"6","texto":"texto","texto_ampliado":"línea 1\r\nlínea 2",
              "path_imagen":"C:\\Fotos\\cam.jpg","fechaalta":"05/03/2024 09:30:15",
              "fechabaja":"30/12/1899 00:00:00","dto_material_rep":"7.5","marca_":"M8","marca":"Marca 8",
              "afecta_stock":"N"})")
                .dump());
}

TEST(ArticuloJSON, AFeeAddsItsFourKeysAfterTheCostPrice) {
  ArticuloCompleto a;
  // Both passes use the same article, so the second also shows that calling CrearTasa again does
  // not repeat the keys.
  for (const bool incluida : {true, false}) {
    TDatosTasa& tasa = a.articulo.CrearTasa().Datos();
    // Clears what the previous pass left before the new values go in.
    tasa = {};
    tasa.Tasa = 3;
    tasa.NombreTasa = "Envases";
    tasa.PorcentajeTasa = 1.5;
    tasa.ImporteTasa = 0.1;
    tasa.TasaIncluida = incluida;
    const json j = ArticuloToJSON(a.articulo);
    std::vector<std::string> claves;
    for (const auto& [clave, valor] : j.items()) claves.push_back(clave);
    const auto coste = std::find(claves.begin(), claves.end(), "preciocoste");
    ASSERT_NE(coste, claves.end());
    // Takes the five keys after the cost price: the four of the fee and then "litros", which shows
    // that nothing else slipped in between.
    EXPECT_EQ(std::vector<std::string>(coste + 1, coste + 6),
              (std::vector<std::string>{"desc_tasa", "portasa", "imptasa", "tasa_inc", "litros"}));
    EXPECT_EQ(j["desc_tasa"], "Envases");
    EXPECT_EQ(j["portasa"], "1.5");
    EXPECT_EQ(j["imptasa"], "0.1");
    EXPECT_EQ(j["tasa_inc"], incluida ? "S" : "N");
    // The 35 keys of the record without fee plus these four.
    EXPECT_EQ(j.size(), 39u);
  }
}

// A lone article still gives the keys of the objects it lacks: codes and names as empty texts, tax
// figures as "0".
TEST(ArticuloJSON, HeldObjectsNotAttachedGiveEmptyValues) {
  TArticulo solo;
  solo.Datos().Articulo = "X";
  const json j = ArticuloToJSON(solo);
  for (const char* clave : {"magnitud_", "subfamilia_", "familia_", "magnitud", "subfamilia", "familia"})
    EXPECT_EQ(j[clave], "") << clave;
  EXPECT_EQ(j["iva_"], "0");
  EXPECT_EQ(j["iva"], "0");
  // Affecting stock is the default of a new article; the full record above turns it off to get
  // "N".
  EXPECT_EQ(j["afecta_stock"], "S");
}

}  // namespace
