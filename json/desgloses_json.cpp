/*
 * Pairs the JSON keys of property and breakdown records with their database columns, and writes
 * one breakdown with its values straight from the object. The record tables are function-local
 * statics: each is built on the first call and the same constant object is returned from then on,
 * so callers may keep the reference. The breakdown itself uses no table; one template writes its
 * keys for both the tree and the text output, which keeps the two alike.
 */
#include "json/desgloses_json.h"

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "business/catalogue/desglose.h"
#include "business/catalogue/propiedad.h"
#include "json/registro_json.h"
#include "platform/remote/json_writer.h"

namespace {
using T = TTipoValorJSON;
}  // namespace

// Each entry gives the JSON key, the column and, where needed, the value type. Key and column
// often differ, as "contador" and CONTADOR_GA do, so renaming one side must leave the other as it
// is.
const TFormatoJSON& FormatoPropiedad() {
  static const TFormatoJSON f({{"propiedad_", "PROPIEDAD_"},
                               {"nombre", "NOMBRE"},
                               {"descripcion", "DESCRIPCION"},
                               {"contador", "CONTADOR_GA", T::EnteroTexto},
                               {"digitos_contador", "NUMDIGITCONTADOR", T::EnteroTexto},
                               {"mascara", "MASCARA_GA"},
                               {"valoresvariables", "VALORESVARIABLES", T::EnteroTexto},
                               {"valoresdinamicos", "VALORESDINAMICOS", T::EnteroTexto},
                               {"valoresnumericos", "VALORESNUMERICOS", T::EnteroTexto},
                               {"valoresfechas", "VALORESFECHA", T::EnteroTexto},
                               {"valoresfechacaducidad", "VALORESFECHACAD", T::EnteroTexto}});
  return f;
}

// The value's key is "valor" here but "valor_" in FormatoValorDesglose, following the two column
// names VALOR and VALOR_; the two are not interchangeable.
const TFormatoJSON& FormatoValorPropiedad() {
  static const TFormatoJSON f({{"propiedad_", "PROPIEDAD_"},
                               {"valor", "VALOR"},
                               {"descripcion", "DESCRIPCION"},
                               {"orden", "ORDEN", T::EnteroTexto}});
  return f;
}

const TFormatoJSON& FormatoArticuloPropiedad() {
  static const TFormatoJSON f({{"articulo_", "ARTICULO_"}, {"propiedad_", "PROPIEDAD_"}});
  return f;
}

// "path_imagen" maps to the column IMAGEN, and "fechacad" is typed as a date, unlike "fecha_alta"
// of FormatoDesgloseAlmacen, which is typed as a date with time.
const TFormatoJSON& FormatoDesglose() {
  static const TFormatoJSON f({{"desglose_", "DESGLOSE_", T::EnteroTexto},
                               {"articulo_", "ARTICULO_"},
                               {"tarifa1", "TARIFA1", T::Decimal},
                               {"tarifa1s", "TARIFA1S", T::Decimal},
                               {"tarifa2", "TARIFA2", T::Decimal},
                               {"tarifa2s", "TARIFA2S", T::Decimal},
                               {"tarifa3", "TARIFA3", T::Decimal},
                               {"tarifa3s", "TARIFA3S", T::Decimal},
                               {"portasa", "PORTASA", T::Decimal},
                               {"imptasa", "IMPTASA", T::Decimal},
                               {"path_imagen", "IMAGEN"},
                               {"fechacad", "FECHACAD", T::Fecha}});
  return f;
}

const TFormatoJSON& FormatoDesgloseAlmacen() {
  static const TFormatoJSON f({{"almacen_", "ALMACEN_"},
                               {"desglose_", "DESGLOSE_", T::EnteroTexto},
                               {"articulo_", "ARTICULO_"},
                               {"stock", "STOCK", T::Decimal},
                               {"fecha_alta", "DESGFECHAALTA", T::FechaHora}});
  return f;
}

const TFormatoJSON& FormatoValorDesglose() {
  static const TFormatoJSON f({{"propiedad_", "PROPIEDAD_"},
                               {"valor_", "VALOR_"},
                               {"desglose_", "DESGLOSE_", T::EnteroTexto},
                               {"articulo_", "ARTICULO_"}});
  return f;
}

namespace {

// The breakdown's keys through `o`: its tree (JsonTreeObject) or its text.
template <class O>
void Desglose(const TDesglose& desglose, O& o) {
  o.Text("articulo_", desglose.CodigoArticulo());
  o.Text("desglose_", std::to_string(desglose.Datos().Desglose));
  o.Objects("valores", static_cast<std::size_t>(desglose.Valores().GetCount()), [&](auto& valor, std::size_t i) {
    const TValorPropiedad& v = desglose.GetValorPropiedad(static_cast<int>(i));
    // A value with no property attached still writes the key, with an empty text, so each element
    // has the same four keys.
    valor.Text("propiedad_", v.GetPropiedad() != nullptr ? v.GetPropiedad()->Datos().Propiedad : std::string());
    valor.Text("valor", v.Datos().Valor);
    valor.Text("descripcion", v.Datos().Descripcion);
    // The order is written as an unsigned 16-bit number: 7 gives "7", while a stored -1 gives
    // "65535".
    valor.Text("orden", std::to_string(static_cast<std::uint16_t>(v.Datos().Orden)));
  });
}

}  // namespace

nlohmann::ordered_json DesgloseToJSON(const TDesglose& desglose) {
  JsonTreeObject o;
  Desglose(desglose, o);
  // Take is called on the moved object, so `o` must not be used after this.
  return std::move(o).Take();
}

void EscribirDesgloseJSON(const TDesglose& desglose, JsonObjectWriter& objeto) { Desglose(desglose, objeto); }
