#include "json/parte_almacen_json.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "business/catalogue/almacen.h"
#include "business/catalogue/articulo.h"
#include "business/catalogue/articulo_completo.h"
#include "business/catalogue/conjunto_desgloses.h"
#include "business/catalogue/desglose.h"
#include "business/catalogue/propiedad.h"
#include "business/catalogue/stock.h"
#include "business/documents/articulos_guardado.h"
#include "business/documents/parte_transferencia.h"
#include "business/lines/linea_transferencia.h"
#include "business/users/vendedor.h"
#include "json/claves_json.h"
#include "json/linea_venta_json.h"
#include "platform/rtl/number_text.h"

using Json = nlohmann::ordered_json;
using claves_json::DecimalDe;
using claves_json::Requerida;

namespace {

// The breakdown code "desglose_seleccionado" names: 0 when absent, "0" or "-1".
std::int32_t CodigoDesglose(const Json& json) {
  const auto desglose = json.find("desglose_seleccionado");
  if (desglose == json.end() || !desglose->is_object()) return 0;
  return claves_json::EnteroDe(*desglose, "desglose_");
}

// The breakdown "desglose_seleccionado" sends, with its values.
std::unique_ptr<TDesglose> DesgloseEnviado(const Json& objeto, std::int32_t codigo) {
  auto desglose = std::make_unique<TDesglose>();
  desglose->Datos().Desglose = codigo;
  desglose->SetNuevo(false);
  const auto valores = objeto.find("valores");
  if (valores == objeto.end() || !valores->is_array()) throw EClaveJSON("Falta la clave valores en el JSON");
  for (const Json& v : *valores) {
    auto valor = std::make_unique<TValorPropiedad>();
    valor->CrearPropiedad().Datos().Propiedad = Requerida(v, "propiedad_");
    valor->Datos().Valor = valor->Datos().Descripcion = Requerida(v, "valor");
    desglose->AgregarValor(std::move(valor));
  }
  return desglose;
}

// The article's breakdown of the code sent selected: the stored one, else the
// one sent.
void SeleccionarDesglose(std::unique_ptr<TDesglose> enviado, TArticulo& articulo) {
  const std::int32_t codigo = enviado->Datos().Desglose;
  enviado->SetArticulo(&articulo);
  TConjuntoDesgloses& conjunto = articulo.GetDesgloses();
  if (conjunto.BuscarPorCodigo(codigo) < 0) conjunto.Agregar(std::move(enviado));
  conjunto.Seleccionar(codigo);
}

// The stored stock of the selected breakdown, or else of the article, in `almacen`.
double StockGuardado(TArticulo& articulo, const std::string& almacen, TIBQuery& query) {
  if (TDesglose* desglose = articulo.GetDesgloses().GetSeleccionado()) {
    desglose->CargarStock(query);
    for (const auto& stock : desglose->Stocks())
      if (stock->GetCodigoAlmacen() == almacen) return stock->Datos().Stock;
    return 0;
  }
  articulo.CargarAlmacenes(query);
  for (const auto& fila : articulo.Almacenes())
    if (fila->Datos().Almacen == almacen) return fila->Datos().Stock;
  return 0;
}

// What a line's JSON names beside its own columns, kept while the JSON is freed
// and until the save's articles are read.
struct TLineaEnviada {
  std::string articulo;
  std::unique_ptr<TDesglose> desglose;  // the one it selects; null without one
};

// A line's keys in the order they are checked: "articulo_" (its code), "concepto",
// "stock_final", "precio", "coste", "desglose_seleccionado", "stock_inicial"
// (unless `recalcular`) and "observaciones".
TLineaEnviada LeerLinea(const Json& json, TLineaTransferencia& linea, bool recalcular) {
  TDatosLineaTransferencia& d = linea.Datos();
  std::string articulo = CodigoArticuloDe(json);
  d.Concepto = Requerida(json, "concepto");
  d.Cantidad = DecimalDe(json, "stock_final");
  d.Precio = DecimalDe(json, "precio");
  d.Coste = DecimalDe(json, "coste");
  const std::int32_t codigo = CodigoDesglose(json);
  std::unique_ptr<TDesglose> desglose;
  if (codigo != 0 && codigo != -1) desglose = DesgloseEnviado(json["desglose_seleccionado"], codigo);
  if (!recalcular) d.StockInicial = DecimalDe(json, "stock_inicial");
  d.Comentario = Requerida(json, "observaciones");
  return {std::move(articulo), std::move(desglose)};
}

// The line's article: the save's shared one, or its own copy with the breakdown
// it selects and the stock read in `almacen` when `recalcular`.
void CompletarLinea(TLineaEnviada enviada, TLineaTransferencia& linea, bool recalcular, const std::string& almacen,
                    TIBQuery& query, TLecturasGuardado& articulos) {
  ArticuloDeCodigo(enviada.articulo, linea, query, &articulos);
  if (enviada.desglose) SeleccionarDesglose(std::move(enviada.desglose), linea.GetArticulo());
  if (recalcular) linea.Datos().StockInicial = StockGuardado(linea.GetArticulo(), almacen, query);
}

// The header and the lines; `destino` is the transfer's destination, null for a
// count. Every line's keys are read (and its JSON freed) before the articles the
// lines name are read, so that the parsed body and the save's memo are not held
// at once.
template <class P>
void LeerParte(const Json& json, P& parte, TIBQuery& query, TAlmacen* destino, Json* liberar) {
  TDatosParteInventario& d = parte.Datos();
  parte.GetSerie().Datos().Serie = claves_json::EnteroDe(json, "serie_");
  d.Fecha = claves_json::FechaDocumentoDe(json, "fecha");
  d.Referencia = Requerida(json, "referencia");
  claves_json::ExigirLargo("referencia", d.Referencia, *TParteAlmacen::Columnas().Columna("REFERENCIA"));
  parte.GetAlmacen().Datos().Almacen = Requerida(json, "almacen_origen_");
  if (destino) destino->Datos().Almacen = Requerida(json, "almacen_destino_");
  parte.GetVendedor().DatosUsuario().Vendedor = Requerida(json, "vendedor_");
  d.CosteTotal = DecimalDe(json, "coste");
  d.ValorTotal = DecimalDe(json, "valor");
  d.Observaciones = Requerida(json, "observaciones");
  const bool recalcular = claves_json::Booleano(Requerida(json, "recalcular_stock"));
  const auto lineas = json.find("lineas_documento");
  if (lineas == json.end() || !lineas->is_array())
    throw EClaveJSON("Falta la clave lineas_documento en el JSON");
  const std::string& origen = parte.GetAlmacen().Datos().Almacen;
  const std::vector<std::string> codigos = claves_json::CodigosDistintos(*lineas, "articulo_");
  Json* liberables = liberar != nullptr ? &liberar->at("lineas_documento") : nullptr;
  std::vector<TLineaEnviada> enviadas;
  enviadas.reserve(lineas->size());
  const int primera = parte.Lineas().GetCount();
  parte.Lineas().Reservar(lineas->size());
  for (std::size_t i = 0; i < lineas->size(); ++i) {
    auto nueva = std::make_unique<TLineaTransferencia>();
    parte.EnlazarLinea(*nueva);
    enviadas.push_back(LeerLinea((*lineas)[i], *nueva, recalcular));
    nueva->CodigoAlmacen() = origen;
    nueva->CodigoAlmacenOrigen() = origen;
    nueva->CodigoAlmacenDestino() = destino ? destino->Datos().Almacen : origen;
    parte.Lineas().Agregar(std::move(nueva));
    if (liberables != nullptr) (*liberables)[i] = nullptr;
  }
  if (liberables != nullptr) *liberables = Json::array();
  // The lines' articles, read once for all of them, one object per code.
  TLecturasGuardado articulos;
  articulos.LeerArticulos(query, codigos, PerfilArticuloCompleto(TArticulo()));
  for (std::size_t i = 0; i < enviadas.size(); ++i) {
    TLineaTransferencia& linea = parte.Lineas().GetItem(primera + static_cast<int>(i));
    CompletarLinea(std::move(enviadas[i]), linea, recalcular, origen, query, articulos);
    linea.CalcularImportes();
  }
}

}  // namespace

void JSONToParteInventario(const Json& json, TParteInventario& parte, TIBQuery& query, Json* liberar) {
  LeerParte(json, parte, query, nullptr, liberar);
}

void JSONToParteTransferencia(const Json& json, TParteTransferencia& parte, TIBQuery& query, Json* liberar) {
  LeerParte(json, parte, query, &parte.GetAlmacenDestino(), liberar);
}
