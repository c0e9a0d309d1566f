// The light views of the catalogue: article codes, stock per warehouse and bar
// codes, one key table per record.
#pragma once

class TFormatoJSON;

const TFormatoJSON& FormatoCodigoArticulo();  // ARTICULO
const TFormatoJSON& FormatoStockArticulo();   // ARTALMACEN
const TFormatoJSON& FormatoCodigoBarras();    // CODIGOBARRAS; desglose_ 0 is the article itself
