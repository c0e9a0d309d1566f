// The prices the clients download: lines of a sale tariff, article tariffs and
// their lines, one key table per record.
#pragma once

class TFormatoJSON;

// A line of a sale tariff (TARIFASVENTA as TV), with its VAT type or without it
// (the family export), the lines that agree in every other column folded into
// one: `numlin_` is their highest line number (MAX, the rest is the grouping).
const TFormatoJSON& FormatoLineaTarifaVenta();
const TFormatoJSON& FormatoLineaTarifaVentaSinIva();

const TFormatoJSON& FormatoTarifaArticulo();       // TARIFARTICULO
const TFormatoJSON& FormatoLineaTarifaArticulo();  // TARIFARTLIN
