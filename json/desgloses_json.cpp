#include "json/desgloses_json.h"

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "business/catalogue/desglose.h"
#include "business/catalogue/propiedad.h"
#include "json/registro_json.h"

namespace {
using T = TTipoValorJSON;
}  // namespace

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

nlohmann::ordered_json DesgloseToJSON(const TDesglose& desglose) {
  nlohmann::ordered_json valores = nlohmann::ordered_json::array();
  for (int i = 0; i < desglose.Valores().GetCount(); ++i) {
    const TValorPropiedad& v = desglose.GetValorPropiedad(i);
    valores.push_back({{"propiedad_", v.GetPropiedad() != nullptr ? v.GetPropiedad()->Datos().Propiedad : ""},
                       {"valor", v.Datos().Valor},
                       {"descripcion", v.Datos().Descripcion},
                       {"orden", std::to_string(static_cast<std::uint16_t>(v.Datos().Orden))}});
  }
  return {{"articulo_", desglose.CodigoArticulo()},
          {"desglose_", std::to_string(desglose.Datos().Desglose)},
          {"valores", std::move(valores)}};
}
