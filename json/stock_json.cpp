/*
 * Fixed key tables that turn rows of article, stock and barcode queries into JSON records, each
 * built on its first call and shared by reference afterwards.
 */
#include "json/stock_json.h"

#include "json/registro_json.h"

namespace {
using T = TTipoValorJSON;
}  // namespace

const TFormatoJSON& FormatoCodigoArticulo() {
  static const TFormatoJSON f({{"articulo_", "ARTICULO_"}});
  return f;
}

const TFormatoJSON& FormatoStockArticulo() {
  // Only `stock` is written as a Decimal; the codes and `ubicacion` default to Texto.
  static const TFormatoJSON f({{"almacen_", "ALMACEN_"},
                               {"articulo_", "ARTICULO_"},
                               {"stock", "STOCK", T::Decimal},
                               {"ubicacion", "UBICART"}});
  return f;
}

const TFormatoJSON& FormatoCodigoBarras() {
  static const TFormatoJSON f({{"codigo_", "CODIGO_"},
                               {"tipo", "TIPO"},
                               {"articulo_", "ARTICULO_"},
                               {"desglose_", "DESGLOSE_", T::EnteroTexto}});
  return f;
}
