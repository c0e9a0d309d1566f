// The breakdowns of the articles as the clients rebuild them: properties and their
// values, the properties of each article, the breakdowns with their prices, their
// stock per warehouse and their property values. One key table per record.
#pragma once

class TFormatoJSON;

const TFormatoJSON& FormatoPropiedad();          // PROPIEDAD; its five value flags as the integers stored
const TFormatoJSON& FormatoValorPropiedad();     // VALOR_PROP
const TFormatoJSON& FormatoArticuloPropiedad();  // ART_PROP
const TFormatoJSON& FormatoDesglose();           // DESGLOSE
const TFormatoJSON& FormatoDesgloseAlmacen();    // DESG_ALMACEN
const TFormatoJSON& FormatoValorDesglose();      // DESG_PROP_VAL
