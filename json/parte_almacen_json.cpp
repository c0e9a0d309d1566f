#include "json/parte_almacen_json.h"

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

// The breakdown of the article with the values sent, selected.
void SeleccionarDesglose(const Json& objeto, TArticulo& articulo, std::int32_t codigo) {
  auto desglose = std::make_unique<TDesglose>();
  desglose->Datos().Desglose = codigo;
  desglose->SetArticulo(&articulo);
  desglose->SetNuevo(false);
  const auto valores = objeto.find("valores");
  if (valores == objeto.end() || !valores->is_array()) throw EClaveJSON("Falta la clave valores en el JSON");
  for (const Json& v : *valores) {
    auto valor = std::make_unique<TValorPropiedad>();
    valor->CrearPropiedad().Datos().Propiedad = Requerida(v, "propiedad_");
    valor->Datos().Valor = valor->Datos().Descripcion = Requerida(v, "valor");
    desglose->AgregarValor(std::move(valor));
  }
  TConjuntoDesgloses& conjunto = articulo.GetDesgloses();
  if (conjunto.BuscarPorCodigo(codigo) < 0) conjunto.Agregar(std::move(desglose));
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

// The line of the document whose warehouse (a count's, a transfer's origin) is
// `referencia`.
void LeerLinea(const Json& json, TLineaTransferencia& linea, bool recalcular, const std::string& referencia,
               TIBQuery& query, TLecturasGuardado* articulos) {
  TDatosLineaTransferencia& d = linea.Datos();
  ArticuloDeLinea(json, linea, query, articulos);
  d.Concepto = Requerida(json, "concepto");
  d.Cantidad = DecimalDe(json, "stock_final");
  d.Precio = DecimalDe(json, "precio");
  d.Coste = DecimalDe(json, "coste");
  // A selected breakdown and the stock read are the line's: its own copy of the
  // article then; otherwise the line keeps the save's shared one.
  const std::int32_t desglose = CodigoDesglose(json);
  if (desglose != 0 && desglose != -1)
    SeleccionarDesglose(json["desglose_seleccionado"], linea.GetArticulo(), desglose);
  d.StockInicial =
      recalcular ? StockGuardado(linea.GetArticulo(), referencia, query) : DecimalDe(json, "stock_inicial");
  d.Comentario = Requerida(json, "observaciones");
}

const TParteInventario& Propietario(const TLineaTransferencia& linea) {
  const auto* parte = dynamic_cast<const TParteInventario*>(linea.Parte());
  if (parte == nullptr) throw std::logic_error("Línea de parte sin documento");
  return *parte;
}

// The header and the lines; `destino` is the transfer's destination, null for a
// count.
template <class P>
void LeerParte(const Json& json, P& parte, TIBQuery& query, TAlmacen* destino,
               void (*leerLinea)(const Json&, TLineaTransferencia&, bool, TIBQuery&, TLecturasGuardado*),
               Json* liberar) {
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
  // The lines' articles, read once for all of them, one object per code.
  TLecturasGuardado articulos;
  articulos.LeerArticulos(query, claves_json::CodigosDistintos(*lineas, "articulo_"),
                          PerfilArticuloCompleto(TArticulo()));
  Json* liberables = liberar != nullptr ? &liberar->at("lineas_documento") : nullptr;
  parte.Lineas().Reservar(lineas->size());
  for (std::size_t i = 0; i < lineas->size(); ++i) {
    auto nueva = std::make_unique<TLineaTransferencia>();
    parte.EnlazarLinea(*nueva);
    leerLinea((*lineas)[i], *nueva, recalcular, query, &articulos);
    nueva->CodigoAlmacen() = origen;
    nueva->CodigoAlmacenOrigen() = origen;
    nueva->CodigoAlmacenDestino() = destino ? destino->Datos().Almacen : origen;
    parte.Lineas().Agregar(std::move(nueva)).CalcularImportes();
    if (liberables != nullptr) (*liberables)[i] = nullptr;
  }
}

}  // namespace

void JSONToLineaInventario(const Json& json, TLineaTransferencia& linea, bool recalcular, TIBQuery& query,
                           TLecturasGuardado* articulos) {
  LeerLinea(json, linea, recalcular, Propietario(linea).GetAlmacen().Datos().Almacen, query, articulos);
}

void JSONToLineaTransferencia(const Json& json, TLineaTransferencia& linea, bool recalcular, TIBQuery& query,
                              TLecturasGuardado* articulos) {
  LeerLinea(json, linea, recalcular, Propietario(linea).GetAlmacen().Datos().Almacen, query, articulos);
}

void JSONToParteInventario(const Json& json, TParteInventario& parte, TIBQuery& query, Json* liberar) {
  LeerParte(json, parte, query, nullptr, &JSONToLineaInventario, liberar);
}

void JSONToParteTransferencia(const Json& json, TParteTransferencia& parte, TIBQuery& query, Json* liberar) {
  LeerParte(json, parte, query, &parte.GetAlmacenDestino(), &JSONToLineaTransferencia, liberar);
}
