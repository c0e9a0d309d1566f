/*
 * Describes a series record in two halves that meet by key name: a key table read from each row,
 * and an object holding the values of the keys whose column is empty. Both halves go to the
 * format's DeFila with `deLlamada`, which looks up each columnless key in that object and raises
 * json::out_of_range if one is missing. A columnless key added or renamed in the table therefore
 * needs the same change in OpcionesSerieJSON.
 */
#include "json/serie_json.h"

#include <cstdint>

#include <nlohmann/json.hpp>

#include "business/config/config_almacen.h"
#include "json/maestros_json.h"
#include "json/registro_json.h"
#include "platform/rtl/number_text.h"

namespace {

using T = TTipoValorJSON;

const char* Flag(bool valor) { return valor ? "S" : "N"; }

}  // namespace

// The table is built on the first call and shared by every later one. It is const because
// InsertarTras, Convertir and the like change a format in place, so a variant has to start from a
// copy.
const TFormatoJSON& FormatoSerie() {
  // The order here is the order of the keys in the record, including the columnless ones, whatever
  // their order in OpcionesSerieJSON. A key given no kind is Texto.
  static const TFormatoJSON f({{"serie_", "SERIE_", T::EnteroTexto},
                               {"nombre", "DESCRIPCION"},
                               {"nif", "NIF"},
                               {"nombre_fiscal", "NOMBRE_FISCAL"},
                               {"nombre_comercial", "NOMBRE_COMERCIAL"},
                               {"direccion", "DIRECCION"},
                               {"poblacion", "POBLACION"},
                               {"provincia_", "PROVINCIA_", T::EnteroTexto},
                               {"cpostal", "CPOSTAL"},
                               {"telefono1", "TELEFONO1"},
                               {"telefono2", "TELEFONO2"},
                               {"fax", "FAX"},
                               {"email", "EMAIL"},
                               {"www", "WWW"},
                               {"reg_mercantil", "REG_MERCANTIL"},
                               {"factura_siguiente", "SIGUIENTEFACTURA", T::EnteroTexto},
                               {"albaran_siguiente", "SIGALBARANVENTA", T::EnteroTexto},
                               {"pedido_siguiente", "SIGPEDIDOVENTA", T::EnteroTexto},
                               {"factura_inicial", "INIFACTURAVENTA", T::EnteroTexto},
                               {"albaran_inicial", "INIALBARANVENTA", T::EnteroTexto},
                               {"pedido_inicial", "INIPEDIDOCLI", T::EnteroTexto},
                               {"orden_siguiente", "SIGORDENREPARACION", T::EnteroTexto},
                               {"fabricacion_siguiente", "SIGPARTEFABRICACION", T::EnteroTexto},
                               {"ndecimales", ""},
                               {"redondear_lineas", ""},
                               {"redondear_documentos", ""},
                               {"tasas", "TASAS"},
                               {"rectificativa", "RECTIFICATIVA"},
                               {"iva_incluido", ""},
                               {"rec_incluido", ""},
                               {"cliente_crm", ""},
                               {"iva_def_ventas", ""},
                               {"iva_def_compras", ""},
                               {"iva_compra_incluido", ""},
                               {"rec_compra_incluido", ""},
                               {"texto_rgpd", "TEXTORGPD"},
                               {"prefijo", "PREFIJO"},
                               {"sufijo", "SUFIJO"},
                               {"conrecargo", "CONRECARGO"},
                               CampoIdDispositivo()});
  return f;
}

// The outer braces become a JSON object only while each element is a pair starting with a string;
// one element of another shape would turn the whole value into an array.
nlohmann::ordered_json OpcionesSerieJSON(const TConfigAlmacen& config) {
  // Numbers go out as texts and switches as "S" or "N": two decimals give "2", not 2.
  return {{"ndecimales", IntToStr(static_cast<std::uint16_t>(config.NDecimales))},
          {"redondear_lineas", Flag(config.RedondearLineasVentas)},
          {"redondear_documentos", Flag(config.RedondearTotalesVentas)},
          {"iva_incluido", Flag(config.IvaIncPrecios)},
          {"rec_incluido", Flag(config.RecIncPrecios)},
          {"cliente_crm", IntToStr(config.GetClienteDefecto())},
          {"iva_def_ventas", IntToStr(config.GetIVAAltaArticuloVentas())},
          {"iva_def_compras", IntToStr(config.GetIVAAltaArticuloCompras())},
          {"iva_compra_incluido", Flag(config.IvaIncPreciosCompras)},
          {"rec_compra_incluido", Flag(config.RecIncPreciosCompras)}};
}
