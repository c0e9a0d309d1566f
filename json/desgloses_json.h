// The breakdowns of the articles as the clients rebuild them: properties and their
// values, the properties of each article, the breakdowns with their prices, their
// stock per warehouse and their property values. One key table per record.
#pragma once

#include <nlohmann/json_fwd.hpp>

class JsonObjectWriter;
class TDesglose;
class TFormatoJSON;

const TFormatoJSON& FormatoPropiedad();          // PROPIEDAD; its five value flags as the integers stored
const TFormatoJSON& FormatoValorPropiedad();     // VALOR_PROP
const TFormatoJSON& FormatoArticuloPropiedad();  // ART_PROP
const TFormatoJSON& FormatoDesglose();           // DESGLOSE
const TFormatoJSON& FormatoDesgloseAlmacen();    // DESG_ALMACEN
const TFormatoJSON& FormatoValorDesglose();      // DESG_PROP_VAL

// A breakdown chosen on a line: "articulo_", "desglose_" and "valores" (always
// present), each value's "propiedad_", "valor", "descripcion" and "orden"; every
// value a string. The breakdown needs its article.
nlohmann::ordered_json DesgloseToJSON(const TDesglose& desglose);
// The same keys written into `objeto`, an object being written.
void EscribirDesgloseJSON(const TDesglose& desglose, JsonObjectWriter& objeto);
