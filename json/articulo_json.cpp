/*
 * Turns a loaded article into one flat JSON object by walking tables of key, value type and
 * getter. The getter of a row fetches a raw value and ValorJSON gives it the form its type asks
 * for, so adding a key means adding a row. Anadir walks one table, and ArticuloToJSON runs the
 * three in sequence, leaving out the fee's when the article has none. An ordered_json keeps
 * insertion order, so the order of the rows is the order of the keys the clients receive.
 */
#include "json/articulo_json.h"

#include <nlohmann/json.hpp>

#include "business/catalogue/articulo.h"
#include "business/catalogue/familia.h"
#include "business/catalogue/magnitud.h"
#include "business/catalogue/subfamilia.h"
#include "business/pricing/tasa.h"
#include "json/json_valores.h"

namespace {

using A = TArticulo;
using T = TTipoValorJSON;

// One output key. Lambdas without captures convert to the plain function pointer, which lets the
// tables be constexpr; a getter therefore has to take everything it needs from the article it is
// given.
struct TClave {
  const char* clave;
  T tipo;
  // The conversion to this pointer needs the exact return type, so lambdas that return a bare
  // field spell out "-> TValorCampo"; those that go through De or Flag get it from the call.
  TValorCampo (*valor)(const A&);
};

// Booleans leave as the text "S" or "N", not as JSON true and false.
TValorCampo Flag(bool valor) { return std::string(valor ? "S" : "N"); }

// A held object's member, or the empty value when the object is not attached.
template <class O, class F>
TValorCampo De(const O* objeto, F campo) {
  // With a null object the getter is not called at all. Both branches name TValorCampo so that the
  // conditional has a single type.
  return objeto != nullptr ? TValorCampo(campo(objeto->Datos())) : TValorCampo();
}

// Keys in the clients' order; the fee's keys are inserted after "preciocoste".
constexpr TClave kAntesTasa[] = {
    {"articulo_", T::Texto, [](const A& a) -> TValorCampo { return a.Datos().Articulo; }},
    {"magnitud_", T::Texto, [](const A& a) { return De(a.GetMagnitud(), [](auto& d) { return d.Magnitud; }); }},
    {"subfamilia_", T::Texto, [](const A& a) { return De(a.GetSubFamilia(), [](auto& d) { return d.SubFamilia; }); }},
    {"familia_", T::Texto, [](const A& a) { return De(a.GetFamilia(), [](auto& d) { return d.Familia; }); }},
    {"magnitud", T::Texto, [](const A& a) { return De(a.GetMagnitud(), [](auto& d) { return d.Descripcion; }); }},
    {"subfamilia", T::Texto, [](const A& a) { return De(a.GetSubFamilia(), [](auto& d) { return d.Nombre; }); }},
    {"familia", T::Texto, [](const A& a) { return De(a.GetFamilia(), [](auto& d) { return d.Nombre; }); }},
    {"nombre", T::Texto, [](const A& a) -> TValorCampo { return a.Datos().Nombre; }},
    {"alias", T::Texto, [](const A& a) -> TValorCampo { return a.Datos().ArtAlias; }},
    {"iva_", T::EnteroTexto, [](const A& a) { return De(a.GetIva(), [](auto& d) { return std::int64_t{d.Iva}; }); }},
    {"iva", T::Decimal, [](const A& a) { return De(a.GetIva(), [](auto& d) { return d.PorIva; }); }},
    {"rec", T::Decimal, [](const A& a) { return De(a.GetIva(), [](auto& d) { return d.PorRec; }); }},
    {"tarifa1", T::Decimal, [](const A& a) -> TValorCampo { return a.Datos().Tarifa1; }},
    {"tarifa1s", T::Decimal, [](const A& a) -> TValorCampo { return a.Datos().Tarifa1S; }},
    {"tarifa2", T::Decimal, [](const A& a) -> TValorCampo { return a.Datos().Tarifa2; }},
    {"tarifa2s", T::Decimal, [](const A& a) -> TValorCampo { return a.Datos().Tarifa2S; }},
    {"tarifa3", T::Decimal, [](const A& a) -> TValorCampo { return a.Datos().Tarifa3; }},
    {"tarifa3s", T::Decimal, [](const A& a) -> TValorCampo { return a.Datos().Tarifa3S; }},
    {"ivacompra_", T::EnteroTexto,
     [](const A& a) -> TValorCampo { return std::int64_t{a.GetIvaCompra().Datos().Iva}; }},
    {"ivacompra", T::Decimal, [](const A& a) -> TValorCampo { return a.GetIvaCompra().Datos().PorIva; }},
    {"reccompra", T::Decimal, [](const A& a) -> TValorCampo { return a.GetIvaCompra().Datos().PorRec; }},
    {"preciocoste", T::Decimal, [](const A& a) -> TValorCampo { return a.Datos().PrecioCoste; }},
};

// Walk this table only for an article with a fee: the first three rows tolerate a null fee through
// De, but "tasa_inc" dereferences GetTasa directly.
constexpr TClave kTasa[] = {
    {"desc_tasa", T::Texto, [](const A& a) { return De(a.GetTasa(), [](auto& d) { return d.NombreTasa; }); }},
    {"portasa", T::Decimal, [](const A& a) { return De(a.GetTasa(), [](auto& d) { return d.PorcentajeTasa; }); }},
    {"imptasa", T::Decimal, [](const A& a) { return De(a.GetTasa(), [](auto& d) { return d.ImporteTasa; }); }},
    {"tasa_inc", T::Texto, [](const A& a) { return Flag(a.GetTasa()->Datos().TasaIncluida); }},
};

// GetMarca gives the brand itself and not a pointer, so its two rows need no null test, unlike
// those of the unit or the family.
constexpr TClave kTrasTasa[] = {
    {"litros", T::Decimal, [](const A& a) -> TValorCampo { return a.Datos().Litros; }},
    {"dto_max", T::Decimal, [](const A& a) -> TValorCampo { return a.Datos().PorDtoMaximo; }},
    {"peso", T::Decimal, [](const A& a) -> TValorCampo { return a.Datos().Peso; }},
    {"factorventa", T::Decimal, [](const A& a) -> TValorCampo { return a.Datos().Factor; }},
    {"texto", T::Texto, [](const A& a) -> TValorCampo { return a.Datos().Texto; }},
    {"texto_ampliado", T::Texto, [](const A& a) -> TValorCampo { return a.Datos().TextoAmpliado; }},
    {"path_imagen", T::Texto, [](const A& a) -> TValorCampo { return a.Datos().Imagen; }},
    {"fechaalta", T::FechaHora, [](const A& a) -> TValorCampo { return a.Datos().FechaAlta; }},
    {"fechabaja", T::FechaHora, [](const A& a) -> TValorCampo { return a.Datos().FechaBaja; }},
    {"dto_material_rep", T::Decimal, [](const A& a) -> TValorCampo { return a.Datos().DtoMaterialRep; }},
    {"marca_", T::Texto, [](const A& a) -> TValorCampo { return a.GetMarca().Datos().Marca; }},
    {"marca", T::Texto, [](const A& a) -> TValorCampo { return a.GetMarca().Datos().Nombre; }},
    {"afecta_stock", T::Texto, [](const A& a) { return Flag(a.Datos().AfectaStock); }},
};

// Taking the array by reference lets the compiler deduce its length, so tables of different sizes
// share this code and no count has to be kept in step with the rows.
template <std::size_t N>
void Anadir(nlohmann::ordered_json& json, const TClave (&claves)[N], const A& articulo) {
  // A new key goes to the end of the object. A key repeated in a later row or table would keep its
  // first place but take the later value, so keys must be unique across the three tables.
  for (const TClave& c : claves) json[c.clave] = ValorJSON(c.valor(articulo), c.tipo);
}

}  // namespace

nlohmann::ordered_json ArticuloToJSON(const TArticulo& articulo) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  Anadir(json, kAntesTasa, articulo);
  // Without a fee its keys are absent rather than empty, and "litros" comes straight after
  // "preciocoste".
  if (articulo.GetTasa() != nullptr) Anadir(json, kTasa, articulo);
  Anadir(json, kTrasTasa, articulo);
  return json;
}
