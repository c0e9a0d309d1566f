// The sales documents' objects read from the clients' form, on a company with
// the catalogue: the header keys through the declaration and what the mappers
// add to them (payment form kept at 0, shipping form padded, advance rounded
// into both columns, the year rule, required keys), and the quote's ordered
// state taken from "estado".
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "business/documents/albaran_venta.h"
#include "business/documents/pedido_cliente.h"
#include "business/documents/presupuesto.h"
#include "business/lines/linea_almacen.h"
#include "business/parties/forma_envio.h"
#include "business/parties/subcuenta.h"
#include "business/treasury/forma_pago.h"
#include "json/albaran_json.h"
#include "json/claves_json.h"
#include "json/documento_venta_json.h"
#include "json/pedido_json.h"
#include "json/presupuesto_json.h"
#include "platform/db/ibx.h"
#include "platform/remote/json_writer.h"
#include "platform/rtl/datetime.h"
#include "tests/json/suite_documento_json.h"
#include "tests/support/company_database.h"

namespace {

using json = nlohmann::ordered_json;

// A header as the clients send it, without lines or advances.
json Cabecera(json mas = json::object()) {
  json j = {{"cliente_", "1"},     {"vendedor_", "01"},   {"serie_", "1"},      {"formapago_", "0"},
            {"formaenvio_", "5"},  {"almacen_", "01"},    {"observaciones", "o"}, {"referencia", "r"},
            {"fecha", "02/03/2026 10:11:12"}, {"imp_iva", "0"}, {"imp_rec", "0"}, {"por_dto", "0"},
            {"imp_dto", "0"},      {"imp_tasas", "0"},    {"base", "0"},        {"subtotal", "0"},
            {"total", "99"},       {"anticipo", "12.345"}, {"cobrado", "S"},   {"lineas_documento", json::array()},
            {"anticipos", json::array()}};
  j.merge_patch(mas);  // null removes a key
  return j;
}

class DocumentoVentaJSONTest : public TSuiteDocumentoJSON<DocumentoVentaJSONTest> {
 public:
  static constexpr const char* kBaseDatos = "documento_venta_json";
};

TEST_F(DocumentoVentaJSONTest, AnOrdersHeaderIsReadThroughItsDeclarationAndTheMappersRules) {
  TPedidoCliente pedido;
  pedido.GetFormaPago().Datos().FormaPago = 7;
  JSONToPedido(Cabecera({{"fecha_vigencia", "05/03/1900 00:00:00"}, {"subcuenta_", "4300001"},
                         {"repartidor_", "02"}, {"id_terminal", "T1"}}),
               pedido, db_->Query(), *registro_);
  EXPECT_EQ(pedido.NumeroCliente(), 1);
  EXPECT_EQ(pedido.GetSerie().Datos().Serie, 1);
  EXPECT_EQ(pedido.GetFormaPago().Datos().FormaPago, 7) << "0 keeps the order's";
  EXPECT_EQ(pedido.GetFormaEnvio().Datos().FormaEnvio, "05");
  EXPECT_EQ(pedido.GetRepartidor().DatosUsuario().Vendedor, "02");
  EXPECT_EQ(pedido.Datos().Referencia, "r");
  EXPECT_EQ(pedido.Datos().Fecha, EncodeDate(2026, 3, 2) + EncodeTime(10, 11, 12, 0));
  EXPECT_EQ(pedido.Datos().Anticipo, 12.35);
  EXPECT_EQ(pedido.Datos().AnticipoTotal, 12.35);
  EXPECT_EQ(pedido.GetFechaPrevEntrega(), 0) << "the year 1900 clears it";
  EXPECT_EQ(pedido.GetSubcuenta().Datos().Numero, 4300001);
  EXPECT_EQ(pedido.Datos().IdTerminal, "T1");
  EXPECT_EQ(pedido.Datos().ImporteTotal, 0) << "the totals are the lines'";

  struct TCaso {
    const char* nombre;
    json cambios;
    const char* error;
  };
  const TCaso casos[] = {
      {"customer missing", {{"cliente_", nullptr}}, "Falta la clave cliente_ en el JSON"},
      {"shipping form missing", {{"formaenvio_", nullptr}}, "Falta la clave formaenvio_ en el JSON"},
      {"advances missing", {{"anticipos", nullptr}}, "Falta la clave anticipos en el JSON"},
      {"customer not a number", {{"cliente_", "uno"}}, "Valor no válido para la clave cliente_: 'uno'"},
      {"amount with a comma", {{"total", "1,5"}}, "Valor no válido para la clave total: '1,5'"},
  };
  for (const TCaso& c : casos) {
    TPedidoCliente otro;
    try {
      JSONToPedido(Cabecera(c.cambios), otro, db_->Query(), *registro_);
      ADD_FAILURE() << c.nombre << ": accepted";
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), c.error) << c.nombre;
    }
    EXPECT_EQ(otro.NumeroCliente(), 0) << c.nombre << ": nothing set";
  }
}

// "cobrado" settles a note only as "S".
TEST_F(DocumentoVentaJSONTest, ANoteIsSettledOnlyByS) {
  for (const auto& [cobrado, esperado] : {std::pair{"S", true}, {"s", false}, {"N", false}}) {
    TAlbaranVenta albaran;
    JSONToAlbaran(Cabecera({{"cobrado", cobrado}}), albaran, db_->Query(), *registro_);
    EXPECT_EQ(albaran.Datos().Cobrado, esperado) << cobrado;
  }
  TAlbaranVenta sin;
  EXPECT_THROW(JSONToAlbaran(Cabecera({{"cobrado", nullptr}}), sin, db_->Query(), *registro_), EClaveJSON);
}

// The third character of "estado" is the quote's ordered state; without it the
// fresh quote's own (nothing ordered); with fewer than three characters the
// quote is refused. The client's object is never changed.
TEST_F(DocumentoVentaJSONTest, AQuotesOrderedStateComesFromEstado) {
  struct TCaso {
    json estado;
    int pedido;
  };
  for (const TCaso& c : {TCaso{"102", 2}, TCaso{"111", 1}, TCaso{"120", 0}, TCaso{nullptr, 0}}) {
    const json enviado = Cabecera({{"estado", c.estado}, {"fecha_entrega", "01/01/1901 00:00:00"}});
    const std::string antes = enviado.dump();
    TPresupuesto presupuesto;
    JSONToPresupuesto(enviado, presupuesto, db_->Query(), *registro_);
    EXPECT_EQ(presupuesto.Datos().Pedido, c.pedido) << c.estado.dump();
    EXPECT_EQ(presupuesto.GetFechaEntrega(), EncodeDate(1901, 1, 1));
    EXPECT_EQ(enviado.dump(), antes);
  }
  TPresupuesto corto;
  EXPECT_ANY_THROW(JSONToPresupuesto(Cabecera({{"estado", "10"}}), corto, db_->Query(), *registro_));
}

// A document's lines go out through the line's keys, then the document's key
// as the line's owner gives it, then the kind's own quantity: served for an
// order, ordered for a quote, none for a note.
TEST(DocumentoVentaLineas, EachKindsLinesCarryTheLineKeysTheirDocumentsKeyAndItsQuantity) {
  using documento_venta_json::TCantidadAux;
  const std::vector<std::string> claves = {
      "num_linea_", "articulo_", "concepto",       "cantidad",     "precio",  "iva_",          "por_iva",
      "imp_iva",    "por_rec",   "imp_rec",        "por_dto",      "imp_dto", "imp_tasas",     "tasa_ud",
      "base",       "total",     "observaciones",  "magnitud_cajas", "articulo_factorventa", "texto_ampliado",
      "bultos",     "tarifa_",   "tipo_",          "serie_",       "documento_"};
  struct TCaso {
    TCantidadAux aux;
    const char* cantidadAux;  // null: no such key
  };
  for (const TCaso& c : {TCaso{TCantidadAux::Servida, "2"}, TCaso{TCantidadAux::Pedida, "3.5"},
                         TCaso{TCantidadAux::Ninguna, nullptr}}) {
    SCOPED_TRACE(c.cantidadAux != nullptr ? c.cantidadAux : "none");
    TAlbaranVenta documento;
    documento.Datos().Tipo = 9;
    documento.GetSerie().Datos().Serie = 4;
    documento.Datos().Numero = 77;
    for (const char* articulo : {"A1", "A2"}) {
      TLineaAlmacen& linea = documento.Lineas().Agregar(std::make_unique<TLineaAlmacen>());
      linea.SetSalidaAlmacen(&documento);
      TDatosLineaAlmacen& d = linea.Datos();
      d.NumLin = documento.Lineas().GetCount() - 1;
      linea.GetArticulo().Datos().Articulo = articulo;
      d.CantServida = 2;
      d.CantPedida = 3.5;
      d.Comentario = "obs";
      d.BultosLin = 4;
      linea.TextoAmpliado() = {"uno", "dos"};
    }
    const json lineas = documento_venta_json::Lineas(documento, c.aux);
    ASSERT_EQ(lineas.size(), 2u);
    // Written to their text, the same bytes, each line one prewritten value.
    const json escritas = documento_venta_json::Lineas(documento, c.aux, TFormaJSON::Escrita);
    EXPECT_EQ(WriteJson(escritas), WriteJson(lineas));
    for (const json& l : escritas) EXPECT_TRUE(IsPrewrittenJson(l));
    for (int i = 0; i < 2; ++i) {
      const json& l = lineas[static_cast<std::size_t>(i)];
      std::vector<std::string> enviadas;
      for (const auto& [clave, valor] : l.items()) enviadas.push_back(clave);
      std::vector<std::string> esperadas = claves;
      if (c.cantidadAux != nullptr) esperadas.push_back("cantidad_aux");
      EXPECT_EQ(enviadas, esperadas);
      EXPECT_EQ(l["num_linea_"], std::to_string(i));
      EXPECT_EQ(l["articulo_"], i == 0 ? "A1" : "A2");
      EXPECT_EQ(l["observaciones"], "obs");
      EXPECT_EQ(l["texto_ampliado"], "uno\ndos");
      EXPECT_EQ(l["bultos"], "4");
      EXPECT_EQ(l["tipo_"], "9");
      EXPECT_EQ(l["serie_"], "4");
      EXPECT_EQ(l["documento_"], "77");
      if (c.cantidadAux != nullptr) {
        EXPECT_EQ(l["cantidad_aux"], c.cantidadAux);
      }
    }
  }
}

}  // namespace
